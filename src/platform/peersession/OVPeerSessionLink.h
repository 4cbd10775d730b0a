#pragma once

#include "OVPeerSessionPeerID.h"
#include "platform/peerstore/OVPeerStoreFrame.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class OVClockTimer;
class OVPeerSession;
class OVPeerSessionProgress;
class QFile;
class QSslSocket;

// One TLS connection of the radio session, from the greeting to its end. The session owns it and
// hears of it through the session's own signals.
class OVPeerSessionLink : public QObject
{
    Q_OBJECT
public:
    enum class Role { Inviter, Invited };
    enum FrameType : quint8 {
        Hello = 1,
        Accept = 2,
        Refuse = 3,
        Ready = 4,
        Data = 5,
        ResourceStart = 6,
        ResourceChunk = 7,
        ResourceEnd = 8,
        ResourceAck = 9,
    };
    static constexpr qint64 resourceChunkBytes = 256 * 1024;

    OVPeerSessionLink(OVPeerSession *session, Role role, QSslSocket *socket);
    ~OVPeerSessionLink() override;

    // Inviter: connects to the address and invites the expected peer.
    void startInviting(const OVPeerSessionPeerID &expected, const QHostAddress &address, quint16 port, int timeoutMs);
    // Invited: starts TLS on the accepted socket.
    void startInvited(int greetingTimeoutMs);

    Role role() const { return m_role; }
    OVPeerSessionPeerID peer() const { return m_peer; }
    int state() const { return m_state; }
    bool isClosed() const { return m_closed; }

    void sendData(const QByteArray &data);
    OVPeerSessionProgress *sendResource(const QString &path, const QString &name, std::function<void(const QString &)> completion);
    void close(const QString &reason);

private:
    struct Incoming
    {
        QString name;
        qint64 size = 0;
        qint64 received = 0;
        std::shared_ptr<QFile> file;
        QPointer<OVPeerSessionProgress> progress;
    };
    struct Outgoing
    {
        quint32 id = 0;
        QString name;
        std::unique_ptr<QFile> file;
        qint64 size = 0;
        qint64 sent = 0;
        bool ended = false;
        QPointer<OVPeerSessionProgress> progress;
        std::function<void(const QString &)> completion;
    };

    void configureSocket();
    void onEncrypted();
    void onReadyRead();
    void handleFrame(const OVPeerStoreFrame &frame);
    void handleResourceFrame(const OVPeerStoreFrame &frame);
    void sendFrame(quint8 type, const QByteArray &payload);
    void setState(int state);
    void answerInvitation(bool accept);
    void pumpResources();
    void finishOutgoing(quint32 id, const QString &error);
    void refuseResource(quint32 id, qint64 size, const QString &name);

    OVPeerSession *m_session;
    Role m_role;
    QPointer<QSslSocket> m_socket;
    OVPeerStoreFrameReader m_reader;
    quint64 m_nextSequence = 0;
    OVPeerSessionPeerID m_expected;
    OVPeerSessionPeerID m_peer;
    QByteArray m_peerDigest;
    int m_state = 0;
    bool m_encrypted = false;
    bool m_helloReceived = false;
    bool m_answered = false;
    bool m_closed = false;
    OVClockTimer *m_deadline = nullptr;
    QHash<quint32, Incoming> m_incoming;
    // Resources refused at their start, with the bytes they may still bring until their end.
    QHash<quint32, qint64> m_refused;
    int m_refusalsLogged = 0;
    QList<std::shared_ptr<Outgoing>> m_outgoing;
    quint32 m_nextResourceId = 1;
};
