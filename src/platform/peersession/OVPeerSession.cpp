/*
 * Keeps TLS connections to peers, each run by a link object, and sends data and files over the
 * connected ones. Links arise in two ways, from a socket the server accepts or from an invitation
 * sent out, and both are adopted into m_links before they start. Sending finds its link by peer
 * through linkFor(), which passes over closed links. m_links holds guarded pointers that turn null
 * when a link is destroyed, so each walk tests its entries. Certificate digests live apart from
 * this, in a JSON file keyed by hash value.
 */
#include "OVPeerSession.h"

#include "OVPeerSessionLink.h"
#include "OVPeerSessionProgress.h"
#include "platform/peerstore/OVPeerStoreTlsServer.h"

#include <QNetworkProxy>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSslSocket>

OVPeerSession::OVPeerSession(const OVPeerSessionIdentity &identity, const QString &displayName, Configuration configuration,
                             QObject *parent)
    : QObject(parent), m_identity(identity), m_myPeerID(identity.peerID(displayName)), m_configuration(std::move(configuration))
{
    // Registration lets peer IDs travel through queued signal connections.
    qRegisterMetaType<OVPeerSessionPeerID>();
}

OVPeerSession::~OVPeerSession()
{
    // Connections end quietly with the session: nobody is told.
    for (const QPointer<OVPeerSessionLink> &link : std::as_const(m_links)) {
        // All links are cut off before the first one is closed; otherwise closing could signal
        // into a session that is being destroyed.
        if (link)
            link->disconnect(this);
    }
    // The class has its own disconnect(), which hides the one from QObject, hence the qualified
    // call.
    QObject::disconnect(this, nullptr, nullptr, nullptr);
    for (const QPointer<OVPeerSessionLink> &link : std::as_const(m_links)) {
        if (link)
            link->close(QStringLiteral("session ended"));
    }
}

// Calling this again while listening succeeds without change. On failure why receives the reason,
// so it must not be null; the server object is kept and the next call tries it again.
bool OVPeerSession::listen(QString *why)
{
    if (m_server && m_server->isListening())
        return true;
    if (!m_server)
        m_server = new OVPeerStoreTlsServer([this](QSslSocket *socket) { acceptSocket(socket); }, this);
    m_server->setProxy(QNetworkProxy::NoProxy);
    if (!m_server->listen(m_configuration.listenAddress, m_configuration.listenPort)) {
        *why = m_server->errorString();
        return false;
    }
    return true;
}

quint16 OVPeerSession::listenPort() const
{
    // This is the port actually bound, which matters when the configured port is 0 and the system
    // picks one.
    return m_server ? m_server->serverPort() : 0;
}

void OVPeerSession::acceptSocket(QSslSocket *socket)
{
    // The server keeps listening while invitations are off; the socket is dropped before a link
    // exists for it.
    if (!m_acceptsInvitations) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    auto *link = new OVPeerSessionLink(this, OVPeerSessionLink::Role::Invited, socket);
    adopt(link);
    link->startInvited(m_configuration.greetingTimeoutMs);
}

void OVPeerSession::invitePeer(const OVPeerSessionPeerID &peer, const QHostAddress &address, quint16 port, int timeoutMs)
{
    // A connected peer is left alone. A link still being set up is closed and replaced, so the new
    // address and timeout take effect.
    if (OVPeerSessionLink *existing = linkFor(peer)) {
        if (existing->state() == Connected)
            return;
        existing->close(QStringLiteral("invited again"));
    }
    auto *socket = new QSslSocket;
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    socket->setProxy(QNetworkProxy::NoProxy);
    auto *link = new OVPeerSessionLink(this, OVPeerSessionLink::Role::Inviter, socket);
    adopt(link);
    link->startInviting(peer, address, port, timeoutMs);
}

void OVPeerSession::adopt(OVPeerSessionLink *link)
{
    // Entries of destroyed links are cleared whenever a new one arrives, which keeps the list from
    // growing.
    m_links.removeAll(nullptr);
    m_links << link;
}

OVPeerSessionLink *OVPeerSession::linkFor(const OVPeerSessionPeerID &peer) const
{
    OVPeerSessionLink *found = nullptr;
    for (const QPointer<OVPeerSessionLink> &link : m_links) {
        if (!link || link->isClosed() || link->peer() != peer)
            continue;
        // A connected link wins over one still being set up.
        if (!found || link->state() > found->state())
            found = link;
    }
    return found;
}

QList<OVPeerSessionPeerID> OVPeerSession::connectedPeers() const
{
    QList<OVPeerSessionPeerID> peers;
    for (const QPointer<OVPeerSessionLink> &link : m_links) {
        // Two links to one peer, say after both sides invited each other, count once.
        if (link && !link->isClosed() && link->state() == Connected && !peers.contains(link->peer()))
            peers << link->peer();
    }
    return peers;
}

bool OVPeerSession::sendData(const QByteArray &data, const QList<OVPeerSessionPeerID> &peers, QString *why)
{
    if (data.size() > m_configuration.maximumDataBytes) {
        *why = QStringLiteral("data larger than allowed");
        return false;
    }
    QList<OVPeerSessionLink *> links;
    // Every peer is checked before anything is sent: if A is connected and B is not, A gets
    // nothing either. A peer listed twice gets the data twice.
    for (const OVPeerSessionPeerID &peer : peers) {
        OVPeerSessionLink *link = linkFor(peer);
        if (!link || link->state() != Connected) {
            *why = QStringLiteral("%1 is not connected").arg(peer.displayName());
            return false;
        }
        links << link;
    }
    if (links.isEmpty()) {
        *why = QStringLiteral("no peer");
        return false;
    }
    for (OVPeerSessionLink *link : std::as_const(links))
        link->sendData(data);
    return true;
}

OVPeerSessionProgress *OVPeerSession::sendResource(const QString &path, const QString &resourceName, const OVPeerSessionPeerID &peer,
                                                   std::function<void(const QString &)> completion)
{
    OVPeerSessionLink *link = linkFor(peer);
    if (!link || link->state() != Connected) {
        // On refusal the completion runs before this method returns, and the caller gets null.
        if (completion)
            completion(QStringLiteral("%1 is not connected").arg(peer.displayName()));
        return nullptr;
    }
    // A missing file has size 0 and passes this check, so it reaches the link.
    if (QFileInfo(path).size() > m_configuration.maximumResourceBytes) {
        if (completion)
            completion(QStringLiteral("resource larger than allowed"));
        return nullptr;
    }
    return link->sendResource(path, resourceName, std::move(completion));
}

void OVPeerSession::disconnect()
{
    // The list is emptied first, so anything that calls back during close() finds no links and
    // cannot alter the list being walked.
    const QList<QPointer<OVPeerSessionLink>> links = std::exchange(m_links, {});
    for (const QPointer<OVPeerSessionLink> &link : links) {
        if (link)
            link->close(QStringLiteral("disconnected by this device"));
    }
}

bool OVPeerSession::isKnownCertificate(quint64 hashValue, const QByteArray &digest) const
{
    QFile file(m_configuration.knownPeersPath);
    // False comes back only when a different digest is stored for this hash value. No path, an
    // unreadable file or an unknown hash all count as a match.
    if (m_configuration.knownPeersPath.isEmpty() || !file.open(QIODevice::ReadOnly))
        return true;
    const QJsonObject known = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue stored = known.value(QString::number(hashValue));
    return !stored.isString() || QByteArray::fromHex(stored.toString().toLatin1()) == digest;
}

void OVPeerSession::rememberCertificate(quint64 hashValue, const QByteArray &digest)
{
    if (m_configuration.knownPeersPath.isEmpty())
        return;
    QJsonObject known;
    QFile file(m_configuration.knownPeersPath);
    if (file.open(QIODevice::ReadOnly))
        known = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    const QString key = QString::number(hashValue);
    // The first digest stays; a later one never overwrites it.
    if (known.contains(key))
        return;
    known.insert(key, QString::fromLatin1(digest.toHex()));
    QDir().mkpath(QFileInfo(m_configuration.knownPeersPath).absolutePath());
    // QSaveFile replaces the old file only on commit(), so a failed write leaves the earlier
    // entries intact.
    QSaveFile save(m_configuration.knownPeersPath);
    if (save.open(QIODevice::WriteOnly)) {
        save.write(QJsonDocument(known).toJson());
        save.commit();
    }
}
