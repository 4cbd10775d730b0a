#pragma once

#include "OVPeerStoreAnnouncement.h"

#include <QHostAddress>
#include <QObject>
#include <QPair>
#include <QTimer>
#include <functional>

class QUdpSocket;

// Finds the peers of the same app on the local link: announces this device at a fixed interval and
// reports the announcements of others. With a multicast group it sends to and listens on that
// group; where the link has no multicast (a loopback interface without it) it sends to a fixed
// list of addresses instead and listens on its own port. Lives on the store instance's thread.
class OVPeerStoreDiscovery : public QObject
{
    Q_OBJECT
public:
    struct Configuration
    {
        QHostAddress bindAddress = QHostAddress::LocalHost;
        quint16 port = 0;                           // 0: any free port (address-list mode)
        QHostAddress multicastGroup;                // null: address-list mode
        QList<QPair<QHostAddress, quint16>> targets; // where announcements go in address-list mode
        int intervalMs = 1000;
    };

    explicit OVPeerStoreDiscovery(Configuration configuration, QObject *parent = nullptr);
    ~OVPeerStoreDiscovery() override;

    bool start(QString *why);
    void stop();
    quint16 boundPort() const;
    void setAnnouncement(const OVPeerStoreAnnouncement &announcement) { m_announcement = announcement; }
    void announceNow();
    // Called for each announcement of another device, with the address it came from. (A handler,
    // not a signal: a signal's address argument would bind the library to Qt Network's
    // meta-object, and Qt Network loads on first use.)
    void setAnnouncementHandler(std::function<void(const OVPeerStoreAnnouncement &, const QHostAddress &)> handler)
    {
        m_announcementHandler = std::move(handler);
    }

private:
    void readDatagrams();

    Configuration m_configuration;
    QUdpSocket *m_socket = nullptr;
    QTimer m_timer;
    OVPeerStoreAnnouncement m_announcement;
    std::function<void(const OVPeerStoreAnnouncement &, const QHostAddress &)> m_announcementHandler;
};
