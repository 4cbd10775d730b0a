#pragma once

#include "OVPeerSessionIdentity.h"
#include "OVPeerSessionLink.h"
#include "OVPeerSessionPeerID.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <functional>

class OVPeerSessionLink;
class OVPeerSessionProgress;
class OVPeerStoreTlsServer;
class QSslSocket;

// The radio session of this device: TLS connections to other devices, each shown with this
// device's certificate. A connection starts as an invitation (the inviting side connects and
// greets; the invited side answers yes or no within the invitation's time) and then carries data
// packets and resources (files with a name, streamed with progress) both ways.
//
// A peer is known by the certificate it showed first: a later connection under the same peer key
// with another certificate is refused. A connection that has not been accepted yet may send
// nothing but its greeting and answer; anything else, a frame larger than allowed, one out of
// sequence or a resource that grows beyond what it announced ends the connection, and nothing it
// carried is handed on.
//
// Lives on the thread that made it; every signal comes on that thread.
class OVPeerSession : public QObject
{
    Q_OBJECT
public:
    enum State { NotConnected = 0, Connecting = 1, Connected = 2 };

    struct Configuration
    {
        QHostAddress listenAddress{QHostAddress::AnyIPv4};
        quint16 listenPort = 0;
        qint64 maximumDataBytes = 256LL * 1024 * 1024;
        qint64 maximumResourceBytes = 1024LL * 1024 * 1024;
        // Received resources are written here, each under a name of its own.
        QString resourceFolder;
        // The certificates first seen for each peer key.
        QString knownPeersPath;
        // How long the invited side waits for the greeting of a new connection, and then for
        // its user's answer.
        int greetingTimeoutMs = 10000;
    };

    OVPeerSession(const OVPeerSessionIdentity &identity, const QString &displayName, Configuration configuration,
                  QObject *parent = nullptr);
    ~OVPeerSession() override;

    OVPeerSessionPeerID myPeerID() const { return m_myPeerID; }
    const Configuration &configuration() const { return m_configuration; }

    // Starts listening (once); the advertiser does this before it announces the port.
    bool listen(QString *why);
    quint16 listenPort() const;
    void setAcceptsInvitations(bool accepts) { m_acceptsInvitations = accepts; }
    bool acceptsInvitations() const { return m_acceptsInvitations; }

    // Asked for each invitation while invitations are taken; answer(true) accepts. Without a
    // handler every invitation is refused.
    using InvitationHandler = std::function<void(const OVPeerSessionPeerID &peer, std::function<void(bool accept)> answer)>;
    void setInvitationHandler(InvitationHandler handler) { m_invitationHandler = std::move(handler); }
    InvitationHandler invitationHandler() const { return m_invitationHandler; }

    // Connects to the peer at the address and invites it; the invitation lapses after the time.
    void invitePeer(const OVPeerSessionPeerID &peer, const QHostAddress &address, quint16 port, int timeoutMs);

    QList<OVPeerSessionPeerID> connectedPeers() const;

    // Sends one data packet to each peer, in order with the peer's other packets; false with the
    // reason when a peer is not connected or the packet is too large (nothing is then sent).
    bool sendData(const QByteArray &data, const QList<OVPeerSessionPeerID> &peers, QString *why);
    // Streams a file to a connected peer under the name. The completion runs once: with an empty
    // text when the peer has the whole file, else with the reason. Null when it cannot start (the
    // completion has then run).
    OVPeerSessionProgress *sendResource(const QString &path, const QString &resourceName, const OVPeerSessionPeerID &peer,
                                        std::function<void(const QString &error)> completion);

    // Ends every connection.
    void disconnect();

Q_SIGNALS:
    void peerDidChangeState(const OVPeerSessionPeerID &peer, int state);
    void didReceiveData(const QByteArray &data, const OVPeerSessionPeerID &peer);
    void didStartReceivingResource(const QString &resourceName, const OVPeerSessionPeerID &peer, OVPeerSessionProgress *progress);
    // localPath is empty when the resource failed; error is empty when it arrived whole.
    void didFinishReceivingResource(const QString &resourceName, const OVPeerSessionPeerID &peer, const QString &localPath,
                                    const QString &error);

private:
    friend class OVPeerSessionLink;
    void acceptSocket(QSslSocket *socket);
    OVPeerSessionLink *linkFor(const OVPeerSessionPeerID &peer) const;
    void adopt(OVPeerSessionLink *link);
    // Whether the certificate may stand for its peer key; remembers it when asked.
    bool isKnownCertificate(quint64 hashValue, const QByteArray &digest) const;
    void rememberCertificate(quint64 hashValue, const QByteArray &digest);

    OVPeerSessionIdentity m_identity;
    OVPeerSessionPeerID m_myPeerID;
    Configuration m_configuration;
    OVPeerStoreTlsServer *m_server = nullptr;
    bool m_acceptsInvitations = false;
    InvitationHandler m_invitationHandler;
    QList<QPointer<OVPeerSessionLink>> m_links;
};
