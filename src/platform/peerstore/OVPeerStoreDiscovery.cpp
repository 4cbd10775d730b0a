/*
 * Sends this device's announcement over UDP at each timer tick and passes the announcements it
 * hears to a handler. start builds the socket for one of two modes, multicast or address list, and
 * announceNow picks its destination by the same test. A null socket means stopped: announceNow,
 * readDatagrams and boundPort all check for it.
 */
#include "OVPeerStoreDiscovery.h"

#include <QNetworkProxy>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

OVPeerStoreDiscovery::OVPeerStoreDiscovery(Configuration configuration, QObject *parent)
    : QObject(parent), m_configuration(std::move(configuration))
{
    connect(&m_timer, &QTimer::timeout, this, &OVPeerStoreDiscovery::announceNow);
}

OVPeerStoreDiscovery::~OVPeerStoreDiscovery() = default;

quint16 OVPeerStoreDiscovery::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

// Can be called again to restart. On failure it writes to why, which must not be null, and leaves
// everything stopped. The first announcement goes out one interval later unless announceNow is
// called.
bool OVPeerStoreDiscovery::start(QString *why)
{
    stop();
    m_socket = new QUdpSocket(this);
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    const bool multicast = !m_configuration.multicastGroup.isNull();
    // Sharing the address lets several processes on one machine listen on the same multicast port.
    const bool bound = multicast
        ? m_socket->bind(QHostAddress::AnyIPv4, m_configuration.port,
                         QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
        : m_socket->bind(m_configuration.bindAddress, m_configuration.port);
    if (!bound) {
        *why = m_socket->errorString();
        stop();
        return false;
    }
    if (multicast) {
        // Only the interface of the bind address: announcements stay on the local link.
        QNetworkInterface linkInterface;
        for (const QNetworkInterface &candidate : QNetworkInterface::allInterfaces()) {
            for (const QNetworkAddressEntry &entry : candidate.addressEntries()) {
                if (entry.ip() == m_configuration.bindAddress)
                    linkInterface = candidate;
            }
        }
        // If no interface carries the bind address, linkInterface is still invalid and the start
        // fails here.
        if (!linkInterface.isValid() || !(linkInterface.flags() & QNetworkInterface::CanMulticast)
            || !m_socket->joinMulticastGroup(m_configuration.multicastGroup, linkInterface)) {
            *why = QStringLiteral("the interface of %1 has no multicast").arg(m_configuration.bindAddress.toString());
            stop();
            return false;
        }
        m_socket->setMulticastInterface(linkInterface);
        // Loopback lets other instances on this machine hear the datagrams; our own come back as
        // well and are dropped in readDatagrams by their peer key. A time to live of 1 keeps
        // routers from forwarding them.
        m_socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
        m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(1));
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &OVPeerStoreDiscovery::readDatagrams);
    m_timer.start(m_configuration.intervalMs);
    return true;
}

void OVPeerStoreDiscovery::stop()
{
    m_timer.stop();
    if (m_socket) {
        m_socket->close();
        // Deleted later, not at once, because the announcement handler may call stop while the
        // socket's own readyRead signal is still running.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void OVPeerStoreDiscovery::announceNow()
{
    // Port 0 means no announcement with a port has been set yet, so there is nothing a peer could
    // connect to.
    if (!m_socket || m_announcement.port == 0)
        return;
    const QByteArray datagram = m_announcement.encode();
    if (!m_configuration.multicastGroup.isNull()) {
        m_socket->writeDatagram(datagram, m_configuration.multicastGroup, m_configuration.port);
        return;
    }
    for (const auto &target : std::as_const(m_configuration.targets)) {
        // Leaves out our own address, so all instances can be given the same target list.
        if (target.first == m_configuration.bindAddress && target.second == m_socket->localPort())
            continue;
        m_socket->writeDatagram(datagram, target.first, target.second);
    }
}

void OVPeerStoreDiscovery::readDatagrams()
{
    // The socket is tested on each turn because the handler may have called stop.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // One byte more than allowed is read so that an oversized datagram stays recognisable: one
        // of 3000 bytes arrives as 1025, not as a seemingly fitting 1024.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(OVPeerStoreAnnouncement::maximumDatagramBytes + 1);
        const std::optional<OVPeerStoreAnnouncement> announcement = OVPeerStoreAnnouncement::parse(datagram.data());
        if (announcement && announcement->peerKey != m_announcement.peerKey && m_announcementHandler)
            m_announcementHandler(*announcement, datagram.senderAddress());
    }
}
