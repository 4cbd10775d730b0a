#pragma once

#include "OVPeerStoreFrame.h"
#include "OVPeerStoreSyncMessage.h"
#include "OVPeerStoreTlsIdentity.h"

#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <memory>

class QFile;
class QSslSocket;

// One sync session with one peer over TLS. Both sides greet with the app id's digest and a fresh
// nonce, then prove the shared key: each sends HMAC-SHA256 under the key over its role, both
// nonces and both certificates' digests, so a proof is worth nothing on another connection or
// for the other side. Until the peer's proof checked out, every other frame, a wrong app, a
// wrong proof, a malformed, oversized or out-of-sequence frame ends the session; nothing it sent
// reaches the store. Lives on the thread that made it (the store instance's).
class OVPeerStoreSession : public QObject
{
    Q_OBJECT
public:
    enum class Role { Client, Server };

    struct Identity
    {
        QByteArray appDigest;
        QByteArray sharedKey;
        QString peerKey;
        QString deviceName;
        OVPeerStoreTlsIdentity tls;
        qint64 maximumDocumentBytes = 0;
    };

    // Takes the socket: connected (server side) or to be connected (client side).
    OVPeerStoreSession(Role role, QSslSocket *socket, Identity identity, QObject *parent = nullptr);
    ~OVPeerStoreSession() override;

    // Client: connects and starts TLS. Server: starts TLS on the accepted socket.
    void startClient(const QHostAddress &address, quint16 port);
    void startServer();

    Role role() const { return m_role; }
    bool isAuthenticated() const { return m_authenticated; }
    bool isClosed() const { return m_closed; }
    QString remotePeerKey() const { return m_remote.peerKey; }
    QString remoteDeviceName() const { return m_remote.deviceName; }
    QHostAddress remoteAddress() const;

    // What the peer follows, from its last Subscribe.
    const QSet<QString> &remoteCollections() const { return m_remoteCollections; }
    void setRemoteCollections(QSet<QString> collections) { m_remoteCollections = std::move(collections); }

    // Sends a message; only once authenticated.
    void send(const OVPeerStoreSyncMessage &message);
    // Streams a file as attachment data frames followed by the end frame, at the pace the socket
    // takes them.
    void sendFile(const QByteArray &hash, const QString &path);
    void close(const QString &reason);

    // The proof one side sends: HMAC-SHA256 under the shared key.
    static QByteArray proof(const QByteArray &sharedKey, Role senderRole, const QByteArray &appDigest,
                            const QByteArray &clientNonce, const QByteArray &serverNonce,
                            const QByteArray &clientCertificateDigest, const QByteArray &serverCertificateDigest);

    static constexpr int handshakeTimeoutMs = 10000;

Q_SIGNALS:
    void authenticated();
    void messageReceived(const OVPeerStoreSyncMessage &message);
    void closed(const QString &reason);

private:
    void onEncrypted();
    void onReadyRead();
    void handleFrame(const OVPeerStoreFrame &frame);
    void sendFrame(quint8 type, const QByteArray &payload);
    void sendProofIfReady();
    void pumpFiles();

    struct OutgoingFile
    {
        QByteArray hash;
        std::shared_ptr<QFile> file;
        quint64 offset = 0;
    };

    Role m_role;
    QPointer<QSslSocket> m_socket;
    Identity m_identity;
    OVPeerStoreFrameReader m_reader;
    quint64 m_nextSequence = 0;
    QByteArray m_localNonce;
    OVPeerStoreSyncMessage m_remote;
    bool m_encrypted = false;
    bool m_helloReceived = false;
    bool m_proofSent = false;
    bool m_authenticated = false;
    bool m_closed = false;
    QSet<QString> m_remoteCollections;
    QList<OutgoingFile> m_outgoingFiles;
    QTimer m_handshakeTimer;
};
