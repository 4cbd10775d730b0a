#pragma once

#include "OVPeerSession.h"
#include "OVPeerSessionPeerID.h"

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QTimer>
#include <optional>

class QUdpSocket;

// Where the radio session's announcements go and are heard. By default a multicast group on the
// local link (time to live 1, looped back so two instances on one machine hear each other). A
// list of targets replaces the group: announcements then go to each listed address and port, and
// the browser listens on its own port (for links without multicast).
struct OVPeerSessionDiscoveryConfiguration
{
    QHostAddress multicastGroup{QStringLiteral("239.255.42.99")};
    quint16 port = 15001;
    // The interface address announcements leave from and the group is joined on; null: the
    // system's choice.
    QHostAddress interfaceAddress;
    QList<QPair<QHostAddress, quint16>> targets;
    int intervalMs = 1000;

    bool usesMulticast() const { return targets.isEmpty(); }
};

// One announcement: service type, peer key, name and the port the session listens on.
struct OVPeerSessionAnnouncement
{
    QString serviceType;
    OVPeerSessionPeerID peer;
    quint16 port = 0;

    QByteArray encode() const;
    // Nothing for anything that is not a whole, well-formed announcement.
    static std::optional<OVPeerSessionAnnouncement> parse(const QByteArray &datagram);
    static constexpr int maximumDatagramBytes = 1024;
};

// Announces this device under a service type at a fixed interval while advertising, and lets the
// session take invitations while it does.
class OVPeerSessionAdvertiser : public QObject
{
    Q_OBJECT
public:
    OVPeerSessionAdvertiser(OVPeerSession *session, const QString &serviceType,
                            OVPeerSessionDiscoveryConfiguration configuration, QObject *parent = nullptr);
    ~OVPeerSessionAdvertiser() override;

    void startAdvertisingPeer();
    void stopAdvertisingPeer();
    bool isAdvertising() const { return m_socket != nullptr; }

Q_SIGNALS:
    void didNotStartAdvertisingPeer(const QString &error);

private:
    void announce();

    // A sibling under the same owner, which may be destroyed first.
    QPointer<OVPeerSession> m_session;
    QString m_serviceType;
    OVPeerSessionDiscoveryConfiguration m_configuration;
    QUdpSocket *m_socket = nullptr;
    QTimer m_timer;
};

// Listens for the announcements of one service type and reports the peers found and lost; a peer
// is lost after three announcements in a row did not come. Invites a found peer into a session.
class OVPeerSessionBrowser : public QObject
{
    Q_OBJECT
public:
    OVPeerSessionBrowser(const OVPeerSessionPeerID &myPeerID, const QString &serviceType,
                         OVPeerSessionDiscoveryConfiguration configuration, QObject *parent = nullptr);
    ~OVPeerSessionBrowser() override;

    void startBrowsingForPeers();
    void stopBrowsingForPeers();
    bool isBrowsing() const { return m_socket != nullptr; }
    // The port the browser listens on (address-list mode with port 0 picks a free one).
    quint16 boundPort() const;

    // Asks the session to connect to a found peer; false when the peer is not (or no longer) found.
    bool invitePeer(const OVPeerSessionPeerID &peer, OVPeerSession *session, int timeoutMs);

Q_SIGNALS:
    void foundPeer(const OVPeerSessionPeerID &peer);
    void lostPeer(const OVPeerSessionPeerID &peer);
    void didNotStartBrowsingForPeers(const QString &error);

private:
    void readDatagrams();
    void dropSilentPeers();

    struct Found
    {
        OVPeerSessionPeerID peer;
        QHostAddress address;
        quint16 port = 0;
        qint64 lastHeardMs = 0;
    };

    OVPeerSessionPeerID m_myPeerID;
    QString m_serviceType;
    OVPeerSessionDiscoveryConfiguration m_configuration;
    QUdpSocket *m_socket = nullptr;
    QTimer m_lossTimer;
    QHash<quint64, Found> m_found;
};
