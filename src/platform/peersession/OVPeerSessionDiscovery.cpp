/*
 * Finds peers by small UDP announcements, sent by one side and collected by the other. The
 * advertiser first gets the session listening, so there is a port to announce, then sends one JSON
 * datagram at once and one per timer tick. The browser parses what arrives, keeps one entry per
 * peer key with the latest address and port, and a second timer drops entries that have gone
 * quiet. Both open their socket through the same helper, and a non-null m_socket is what marks
 * each as running. An invitation uses the stored entry, so it reaches only peers heard recently.
 */
#include "OVPeerSessionDiscovery.h"

#include "OVPeerSession.h"
#include "platform/peerstore/OVPeerStoreWire.h"

#include <QNetworkProxy>
#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QUdpSocket>
#include <QVariant>

namespace {

// Looks for the interface that carries exactly this address. When none does, the result is a
// default-constructed interface, which callers must test with isValid() before use.
QNetworkInterface OVPeerSessionDiscovery_interfaceOf(const QHostAddress &address)
{
    for (const QNetworkInterface &candidate : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : candidate.addressEntries()) {
            if (entry.ip() == address)
                return candidate;
        }
    }
    return {};
}

// A socket for announcements: bound to the group's port and joined to the group when it listens
// in multicast mode; bound to its own port in address-list mode; sending only otherwise.
QUdpSocket *OVPeerSessionDiscovery_openSocket(const OVPeerSessionDiscoveryConfiguration &configuration, bool listen,
                                              QObject *parent, QString *why)
{
    // The parent owns the socket from here, but the failure paths below still delete it at once;
    // otherwise each failed start would leave one behind for as long as the parent lives.
    auto *socket = new QUdpSocket(parent);
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    socket->setProxy(QNetworkProxy::NoProxy);
    const QHostAddress local = configuration.interfaceAddress.isNull() ? QHostAddress(QHostAddress::AnyIPv4)
                                                                       : configuration.interfaceAddress;
    bool bound = true;
    if (configuration.usesMulticast()) {
        // The listener shares the port so that several programs on this machine can hear the group
        // together. A sender needs no fixed port and takes any free one (0) on the chosen
        // interface.
        bound = listen ? socket->bind(QHostAddress::AnyIPv4, configuration.port,
                                      QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)
                       : socket->bind(local, 0);
    } else {
        // Without multicast the listener binds the configured port unshared; port 0 lets the
        // system pick one, which boundPort() then tells.
        bound = socket->bind(local, listen ? configuration.port : 0);
    }
    if (!bound) {
        *why = socket->errorString();
        delete socket;
        return nullptr;
    }
    if (configuration.usesMulticast()) {
        const QNetworkInterface linkInterface = configuration.interfaceAddress.isNull()
                                                    ? QNetworkInterface()
                                                    : OVPeerSessionDiscovery_interfaceOf(configuration.interfaceAddress);
        // Joining needs a socket that is already bound, so it comes after the bind. A sender does
        // not join, since sending to a group takes no membership.
        if (listen) {
            const bool joined = linkInterface.isValid()
                                    ? socket->joinMulticastGroup(configuration.multicastGroup, linkInterface)
                                    : socket->joinMulticastGroup(configuration.multicastGroup);
            if (!joined) {
                *why = QStringLiteral("cannot join %1: %2").arg(configuration.multicastGroup.toString(), socket->errorString());
                delete socket;
                return nullptr;
            }
        }
        if (linkInterface.isValid())
            socket->setMulticastInterface(linkInterface);
        // Announcements stay on the local link, and reach other instances on this machine.
        socket->setSocketOption(QAbstractSocket::MulticastTtlOption, QVariant(1));
        socket->setSocketOption(QAbstractSocket::MulticastLoopbackOption, QVariant(1));
    }
    return socket;
}

}

QByteArray OVPeerSessionAnnouncement::encode() const
{
    // The key travels as text because a JSON number is commonly read as a double, which is exact
    // only up to 2^53 (9007199254740992), while a peer key uses all 64 bits.
    const QJsonObject object{{QStringLiteral("service"), serviceType},
                             {QStringLiteral("key"), peer.peerKey()},
                             {QStringLiteral("name"), peer.displayName()},
                             {QStringLiteral("port"), int(port)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<OVPeerSessionAnnouncement> OVPeerSessionAnnouncement::parse(const QByteArray &datagram)
{
    // The size limit is handed on with the datagram, and every field is checked for its type
    // before it is used, so a wrong or absent field gives nothing instead of a default value.
    const std::optional<QJsonObject> read = OVPeerStoreWire::datagramObject(datagram, maximumDatagramBytes);
    if (!read)
        return std::nullopt;
    const QJsonObject &object = *read;
    const QJsonValue service = object.value(QStringLiteral("service"));
    const QJsonValue key = object.value(QStringLiteral("key"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue port = object.value(QStringLiteral("port"));
    if (!service.isString() || !key.isString() || !name.isString())
        return std::nullopt;
    bool ok = false;
    const quint64 hashValue = key.toString().toULongLong(&ok);
    const std::optional<quint16> portNumber = OVPeerStoreWire::port(port);
    // The key must be a whole decimal number: "12ab" leaves ok false. Zero is refused as well, so
    // no announced peer carries the key 0.
    if (!ok || hashValue == 0 || !portNumber)
        return std::nullopt;
    OVPeerSessionAnnouncement announcement;
    announcement.serviceType = service.toString();
    announcement.peer = OVPeerSessionPeerID(name.toString(), hashValue);
    announcement.port = *portNumber;
    return announcement;
}

OVPeerSessionAdvertiser::OVPeerSessionAdvertiser(OVPeerSession *session, const QString &serviceType,
                                                 OVPeerSessionDiscoveryConfiguration configuration, QObject *parent)
    : QObject(parent), m_session(session), m_serviceType(serviceType), m_configuration(std::move(configuration))
{
    connect(&m_timer, &QTimer::timeout, this, &OVPeerSessionAdvertiser::announce);
}

OVPeerSessionAdvertiser::~OVPeerSessionAdvertiser()
{
    stopAdvertisingPeer();
}

void OVPeerSessionAdvertiser::startAdvertisingPeer()
{
    // A second start while advertising changes nothing; the socket doubles as the running flag.
    if (m_socket)
        return;
    QString why;
    // The session must listen first, because announce() puts its port into the datagram.
    if (!m_session || !m_session->listen(&why)) {
        Q_EMIT didNotStartAdvertisingPeer(why);
        return;
    }
    m_socket = OVPeerSessionDiscovery_openSocket(m_configuration, false, this, &why);
    if (!m_socket) {
        Q_EMIT didNotStartAdvertisingPeer(why);
        return;
    }
    // Invitations are taken before the first announcement goes out, so a peer that answers it at
    // once is not refused.
    m_session->setAcceptsInvitations(true);
    m_timer.start(m_configuration.intervalMs);
    // The timer fires only after a full interval; this call makes the device visible right away.
    announce();
}

void OVPeerSessionAdvertiser::stopAdvertisingPeer()
{
    // Also runs from the destructor and when nothing was started, so each part copes with being
    // stopped already, and with a session that was destroyed first.
    m_timer.stop();
    if (m_session)
        m_session->setAcceptsInvitations(false);
    if (m_socket) {
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
}

void OVPeerSessionAdvertiser::announce()
{
    if (!m_socket || !m_session)
        return;
    // Built anew for every tick, so it carries the name, key and port the session has at that
    // moment.
    OVPeerSessionAnnouncement announcement;
    announcement.serviceType = m_serviceType;
    announcement.peer = m_session->myPeerID();
    announcement.port = m_session->listenPort();
    const QByteArray datagram = announcement.encode();
    if (m_configuration.usesMulticast()) {
        m_socket->writeDatagram(datagram, m_configuration.multicastGroup, m_configuration.port);
        return;
    }
    for (const auto &target : std::as_const(m_configuration.targets))
        m_socket->writeDatagram(datagram, target.first, target.second);
}

OVPeerSessionBrowser::OVPeerSessionBrowser(const OVPeerSessionPeerID &myPeerID, const QString &serviceType,
                                           OVPeerSessionDiscoveryConfiguration configuration, QObject *parent)
    : QObject(parent), m_myPeerID(myPeerID), m_serviceType(serviceType), m_configuration(std::move(configuration))
{
    connect(&m_lossTimer, &QTimer::timeout, this, &OVPeerSessionBrowser::dropSilentPeers);
}

OVPeerSessionBrowser::~OVPeerSessionBrowser()
{
    stopBrowsingForPeers();
}

quint16 OVPeerSessionBrowser::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void OVPeerSessionBrowser::startBrowsingForPeers()
{
    if (m_socket)
        return;
    QString why;
    m_socket = OVPeerSessionDiscovery_openSocket(m_configuration, true, this, &why);
    if (!m_socket) {
        Q_EMIT didNotStartBrowsingForPeers(why);
        return;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &OVPeerSessionBrowser::readDatagrams);
    // Checks twice per interval but at most every 50 ms: an interval of 1000 gives 500, one of 60
    // gives 50 instead of 30.
    m_lossTimer.start(qMax(50, m_configuration.intervalMs / 2));
}

void OVPeerSessionBrowser::stopBrowsingForPeers()
{
    m_lossTimer.stop();
    if (m_socket) {
        m_socket->close();
        // Stopping may be called from a slot of foundPeer, while this socket's readyRead is still
        // being handled, so the socket is deleted later and not here.
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    // What is found again after a restart is reported again.
    m_found.clear();
}

void OVPeerSessionBrowser::readDatagrams()
{
    // m_socket is tested on each round because a slot of foundPeer may have stopped the browser.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // Reads one byte beyond the limit: a datagram that is too long then shows as 1025 bytes
        // and cannot pass for a whole one cut to 1024.
        const QNetworkDatagram datagram = m_socket->receiveDatagram(OVPeerSessionAnnouncement::maximumDatagramBytes + 1);
        const std::optional<OVPeerSessionAnnouncement> announcement = OVPeerSessionAnnouncement::parse(datagram.data());
        // Multicast loopback also brings back this device's own announcements; they are dropped
        // here with those of other services.
        if (!announcement || announcement->serviceType != m_serviceType || announcement->peer == m_myPeerID)
            continue;
        const quint64 key = announcement->peer.hashValue();
        const bool known = m_found.contains(key);
        Found &found = m_found[key];
        if (!known)
            found.peer = announcement->peer;
        // Address and port follow every announcement, so a peer that moved is invited at its new
        // place. The peer itself, with its name, stays as first heard.
        found.address = datagram.senderAddress();
        found.port = announcement->port;
        found.lastHeardMs = QDateTime::currentMSecsSinceEpoch();
        // Emitted once the entry is complete, so a slot may call invitePeer() directly.
        if (!known)
            Q_EMIT foundPeer(found.peer);
    }
}

void OVPeerSessionBrowser::dropSilentPeers()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Three announcements missed, with half an interval of slack for a late one.
    const qint64 silence = 3 * qint64(m_configuration.intervalMs) + m_configuration.intervalMs / 2;
    // Lost peers are gathered first and reported after the loop, because a slot that starts, stops
    // or invites could change m_found under the iterator.
    QList<OVPeerSessionPeerID> lost;
    for (auto it = m_found.begin(); it != m_found.end();) {
        if (now - it->lastHeardMs > silence) {
            lost << it->peer;
            it = m_found.erase(it);
        } else {
            ++it;
        }
    }
    for (const OVPeerSessionPeerID &peer : std::as_const(lost))
        Q_EMIT lostPeer(peer);
}

bool OVPeerSessionBrowser::invitePeer(const OVPeerSessionPeerID &peer, OVPeerSession *session, int timeoutMs)
{
    const auto it = m_found.constFind(peer.hashValue());
    if (it == m_found.constEnd() || !session)
        return false;
    // The entry's own peer, address and port are used; the argument only supplies the key. True
    // means the session was asked, not that a connection exists.
    session->invitePeer(it->peer, it->address, it->port, timeoutMs);
    return true;
}
