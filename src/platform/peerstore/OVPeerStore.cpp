#include "OVPeerStore.h"

#include "OVPeerStoreAnnouncement.h"
#include "OVPeerStoreDiscovery.h"
#include "OVPeerStoreRecordCodec.h"
#include "OVPeerStoreTlsServer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"

#include <QNetworkProxy>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSslSocket>
#include <QThread>
#include <QTimer>

namespace {

constexpr qint64 OVPeerStore_redialDelayMs = 3000;
constexpr qsizetype OVPeerStore_changesFrameBytes = 512 * 1024;
const QString OVPeerStore_transport = QStringLiteral("TLS over TCP (local network)");

OVError OVPeerStore_error(int code, const QString &title, const QString &text)
{
    return OVError(OVError::appDomain(), code, title, text);
}

}

std::unique_ptr<OVPeerStore> OVPeerStore::open(Configuration configuration, OVError *error)
{
    if (configuration.appID.isEmpty() || configuration.sharedKey.isEmpty() || configuration.folder.isEmpty()) {
        OVError::fail(error, OVPeerStore_error(ErrorSync, QStringLiteral("The store cannot open"),
                                               QStringLiteral("An app id, a shared key and a folder are needed.")));
        return nullptr;
    }
    std::unique_ptr<OVPeerStore> store(new OVPeerStore(std::move(configuration)));
    if (!store->m_documents.open(QDir(store->m_configuration.folder).filePath(QStringLiteral("peerstore.sqlite")), error))
        return nullptr;
    store->m_documents.setMaximumDocumentBytes(store->m_configuration.maximumDocumentBytes);
    QPointer<OVPeerStore> guard(store.get());
    OVPeerStore *self = store.get();
    store->m_documents.setCommitHandler(
        [guard, self](const QString &collection, const QList<OVPeerStoreRecord> &records, bool replicate) {
            // A merge of a peer's records runs on the instance's thread; note whom they came from,
            // so they are not sent straight back.
            QPointer<OVPeerStoreSession> origin;
            if (QThread::currentThread() == self->thread())
                origin = self->m_mergingFrom;
            QMetaObject::invokeMethod(
                self,
                [guard, collection, records, replicate, origin] {
                    if (guard)
                        guard->onCommit(collection, records, replicate, origin.data());
                },
                Qt::QueuedConnection);
        });
    return store;
}

OVPeerStore::OVPeerStore(Configuration configuration)
    : m_configuration(std::move(configuration))
    , m_appDigest(OVPeerStoreAnnouncement::appDigestFor(m_configuration.appID))
    , m_attachments(QDir(m_configuration.folder).filePath(QStringLiteral("attachments")))
{
}

OVPeerStore::~OVPeerStore()
{
    {
        std::unique_lock<std::mutex> hold(m_asyncWork->lock);
        m_asyncWork->closed = true;
        m_asyncWork->ended.wait(hold, [this] { return m_asyncWork->running == 0; });
    }
    m_documents.setCommitHandler(nullptr);
    stopSync();
    for (auto &download : m_downloads) {
        if (download.file)
            download.file->close();
        if (!download.temporaryPath.isEmpty())
            QFile::remove(download.temporaryPath);
    }
}

void OVPeerStore::setDeviceName(const QString &name)
{
    m_configuration.deviceName = name;
    if (m_discovery) {
        OVPeerStoreAnnouncement announcement{m_appDigest, peerKey(), name, syncPort()};
        m_discovery->setAnnouncement(announcement);
    }
    presenceChanged();
}

quint16 OVPeerStore::syncPort() const
{
    return m_server ? m_server->serverPort() : 0;
}

quint16 OVPeerStore::discoveryPort() const
{
    return m_discovery ? m_discovery->boundPort() : 0;
}

bool OVPeerStore::startSync(OVError *error)
{
    if (m_syncActive)
        return true;
    if (!QSslSocket::supportsSsl()) {
        return OVError::fail(error, OVPeerStore_error(ErrorSync, QStringLiteral("Sync cannot start"),
                                                      QStringLiteral("TLS is not available.")));
    }
    if (!m_tlsIdentity.isValid())
        m_tlsIdentity = OVPeerStoreTlsIdentity::generate();
    if (!m_tlsIdentity.isValid()) {
        return OVError::fail(error, OVPeerStore_error(ErrorSync, QStringLiteral("Sync cannot start"),
                                                      QStringLiteral("No certificate could be made.")));
    }
    m_server = new OVPeerStoreTlsServer([this](QSslSocket *socket) { acceptConnection(socket); }, this);
    m_server->setProxy(QNetworkProxy::NoProxy);
    if (!m_server->listen(m_configuration.bindAddress, 0)) {
        const QString why = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return OVError::fail(error, OVPeerStore_error(ErrorSync, QStringLiteral("Sync cannot start"), why));
    }
    OVPeerStoreDiscovery::Configuration discovery;
    discovery.bindAddress = m_configuration.bindAddress;
    discovery.port = m_configuration.discoveryPort;
    discovery.multicastGroup = m_configuration.multicastGroup;
    discovery.targets = m_configuration.discoveryTargets;
    discovery.intervalMs = m_configuration.announceIntervalMs;
    m_discovery = new OVPeerStoreDiscovery(discovery, this);
    m_discovery->setAnnouncementHandler(
        [this](const OVPeerStoreAnnouncement &announcement, const QHostAddress &sender) { onAnnouncement(announcement, sender); });
    QString why;
    if (!m_discovery->start(&why)) {
        delete m_discovery;
        m_discovery = nullptr;
        delete m_server;
        m_server = nullptr;
        return OVError::fail(error, OVPeerStore_error(ErrorSync, QStringLiteral("Sync cannot start"),
                                                      QStringLiteral("Discovery failed: %1").arg(why)));
    }
    m_discovery->setAnnouncement({m_appDigest, peerKey(), m_configuration.deviceName, syncPort()});
    m_syncActive = true;
    m_discovery->announceNow();
    OVLog::info(QStringLiteral("Peer store sync started on port %1").arg(syncPort()));
    return true;
}

void OVPeerStore::stopSync()
{
    if (!m_syncActive)
        return;
    m_syncActive = false;
    delete m_discovery;
    m_discovery = nullptr;
    delete m_server;
    m_server = nullptr;
    const auto sessions = m_sessions;
    for (const QPointer<OVPeerStoreSession> &session : sessions) {
        if (session)
            session->close(QStringLiteral("sync stopped"));
    }
    presenceChanged();
}

// Statements ---------------------------------------------------------------------------------------

std::optional<OVPeerStoreQueryResult> OVPeerStore::execute(const QString &statement, const QVariantMap &arguments,
                                                           OVError *error)
{
    return m_documents.execute(statement, arguments, error);
}

void OVPeerStore::executeAsync(
    const QString &statement, const QVariantMap &arguments,
    std::function<void(std::optional<OVPeerStoreQueryResult>, std::optional<OVError>)> completion)
{
    QPointer<OVPeerStore> guard(this);
    std::shared_ptr<AsyncWork> work = m_asyncWork;
    OVDispatch::asyncGlobal([this, guard, work, statement, arguments, completion = std::move(completion)] {
        // A QPointer cannot be read off the main thread: the instance's own gate says whether it
        // is still there, and keeps it there until the statement has run.
        {
            std::lock_guard<std::mutex> hold(work->lock);
            if (work->closed)
                return;
            ++work->running;
        }
        OVError error;
        std::optional<OVPeerStoreQueryResult> result = m_documents.execute(statement, arguments, &error);
        {
            std::lock_guard<std::mutex> hold(work->lock);
            --work->running;
        }
        work->ended.notify_all();
        OVDispatch::async([guard, result, error, completion] {
            if (guard && completion)
                completion(result, result ? std::nullopt : std::optional<OVError>(error));
        });
    });
}

void OVPeerStore::deliver(QObject *context, bool hasContext, std::function<void()> function)
{
    if (hasContext && !context)
        return;
    QMetaObject::invokeMethod(hasContext ? context : this, std::move(function), Qt::QueuedConnection);
}

std::shared_ptr<OVPeerStoreHandle> OVPeerStore::registerObserver(const QString &statement, const QVariantMap &arguments,
                                                                 QObject *context, ObserverHandler handler,
                                                                 OVError *error)
{
    std::optional<OVPeerStoreStatement> parsed = OVPeerStoreStatement::parse(statement, error);
    if (!parsed)
        return nullptr;
    if (parsed->kind() != OVPeerStoreStatement::Kind::Select) {
        OVError::fail(error, OVPeerStore_error(ErrorRegistration, QStringLiteral("Invalid live query"),
                                               QStringLiteral("A live query must be a SELECT.")));
        return nullptr;
    }
    for (const QString &name : parsed->argumentNames()) {
        if (!arguments.contains(name)) {
            OVError::fail(error, OVPeerStore_error(OVPeerStoreStatement::ErrorMissingArgument,
                                                   QStringLiteral("Invalid live query"),
                                                   QStringLiteral("The argument \"%1\" is missing.").arg(name)));
            return nullptr;
        }
    }
    const quint64 id = m_nextID++;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_liveQueries.insert(id, LiveQuery{*parsed, arguments, context, context != nullptr, std::move(handler), cancelled, true});
    scheduleFlush();
    QPointer<OVPeerStore> guard(this);
    return std::make_shared<OVPeerStoreHandle>([guard, id, cancelled] {
        cancelled->store(true);
        if (guard)
            guard->m_liveQueries.remove(id);
    });
}

std::shared_ptr<OVPeerStoreHandle> OVPeerStore::registerSubscription(const QString &statement,
                                                                     const QVariantMap &arguments, OVError *error)
{
    Q_UNUSED(arguments)
    std::optional<OVPeerStoreStatement> parsed = OVPeerStoreStatement::parse(statement, error);
    if (!parsed)
        return nullptr;
    if (parsed->kind() != OVPeerStoreStatement::Kind::Select) {
        OVError::fail(error, OVPeerStore_error(ErrorRegistration, QStringLiteral("Invalid subscription"),
                                               QStringLiteral("A subscription must be a SELECT.")));
        return nullptr;
    }
    const QStringList before = subscribedCollections();
    const quint64 id = m_nextID++;
    m_subscriptions.insert(id, parsed->collection());
    if (subscribedCollections() != before)
        broadcastSubscriptions();
    QPointer<OVPeerStore> guard(this);
    return std::make_shared<OVPeerStoreHandle>([guard, id] {
        if (!guard)
            return;
        const QStringList previous = guard->subscribedCollections();
        guard->m_subscriptions.remove(id);
        if (guard->subscribedCollections() != previous)
            guard->broadcastSubscriptions();
    });
}

QStringList OVPeerStore::subscribedCollections() const
{
    QStringList collections(m_subscriptions.begin(), m_subscriptions.end());
    collections.removeDuplicates();
    collections.sort();
    return collections;
}

// Commits, live queries and the outgoing changes ------------------------------------------------------

void OVPeerStore::onCommit(const QString &collection, const QList<OVPeerStoreRecord> &records, bool replicate,
                           OVPeerStoreSession *origin)
{
    for (LiveQuery &query : m_liveQueries) {
        if (query.statement.collection() == collection)
            query.dirty = true;
    }
    if (replicate) {
        for (OVPeerStoreSession *session : authenticatedSessions()) {
            if (session != origin && session->remoteCollections().contains(collection))
                m_outboxes[session].append(records);
        }
    }
    scheduleFlush();
}

void OVPeerStore::scheduleFlush()
{
    if (m_flushScheduled)
        return;
    m_flushScheduled = true;
    QTimer::singleShot(0, this, &OVPeerStore::flush);
}

void OVPeerStore::flush()
{
    m_flushScheduled = false;
    sendOutboxes();
    runLiveQueries();
}

void OVPeerStore::runLiveQueries()
{
    const QList<quint64> ids = m_liveQueries.keys();
    for (quint64 id : ids) {
        auto it = m_liveQueries.find(id);
        if (it == m_liveQueries.end() || !it->dirty)
            continue;
        it->dirty = false;
        OVError error;
        const std::optional<OVPeerStoreQueryResult> result = m_documents.execute(it->statement, it->arguments, &error);
        if (!result) {
            OVLog::info(QStringLiteral("Peer store live query failed: %1").arg(error.description()));
            continue;
        }
        ObserverHandler handler = it->handler;
        std::shared_ptr<std::atomic_bool> cancelled = it->cancelled;
        QList<OVPeerStoreQueryResultItem> items = result->items;
        deliver(it->context, it->hasContext, [handler, cancelled, items] {
            if (!cancelled->load() && handler)
                handler(items);
        });
    }
}

void OVPeerStore::sendOutboxes()
{
    const auto outboxes = std::exchange(m_outboxes, {});
    for (auto it = outboxes.constBegin(); it != outboxes.constEnd(); ++it) {
        OVPeerStoreSession *session = it.key();
        if (!m_sessions.contains(session) || !session->isAuthenticated())
            continue;
        OVPeerStoreSyncMessage message;
        message.type = OVPeerStoreFrame::Changes;
        qsizetype bytes = 0;
        for (const OVPeerStoreRecord &record : it.value()) {
            const qsizetype size = OVPeerStoreRecordCodec::recordSize(record) + 1;
            if (!message.records.isEmpty()
                && (bytes + size > OVPeerStore_changesFrameBytes
                    || message.records.size() >= OVPeerStoreSyncMessage::maximumRecordsPerFrame)) {
                session->send(message);
                message.records.clear();
                bytes = 0;
            }
            message.records.append(record);
            bytes += size;
        }
        if (!message.records.isEmpty())
            session->send(message);
    }
}

// Discovery and sessions ---------------------------------------------------------------------------

void OVPeerStore::onAnnouncement(const OVPeerStoreAnnouncement &announcement, const QHostAddress &sender)
{
    if (!m_syncActive || announcement.appDigest != m_appDigest)
        return;
    // Of two peers, the one with the smaller key dials: one session per pair.
    if (!(peerKey() < announcement.peerKey))
        return;
    for (const QPointer<OVPeerStoreSession> &session : std::as_const(m_sessions)) {
        if (session && (session->remotePeerKey() == announcement.peerKey
                        || m_expectedPeerKeys.value(session.data()) == announcement.peerKey))
            return;
    }
    if (m_retryAfter.value(announcement.peerKey) > QDateTime::currentMSecsSinceEpoch())
        return;
    auto *socket = new QSslSocket;
    // The local network is reached directly: an HTTP proxy the application sets is for the servers.
    socket->setProxy(QNetworkProxy::NoProxy);
    OVPeerStoreSession *session = makeSession(OVPeerStoreSession::Role::Client, socket);
    m_expectedPeerKeys.insert(session, announcement.peerKey);
    session->startClient(sender, announcement.port);
}

void OVPeerStore::acceptConnection(QSslSocket *socket)
{
    if (!m_syncActive) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    makeSession(OVPeerStoreSession::Role::Server, socket)->startServer();
}

OVPeerStoreSession *OVPeerStore::makeSession(OVPeerStoreSession::Role role, QSslSocket *socket)
{
    OVPeerStoreSession::Identity identity{m_appDigest, m_configuration.sharedKey, peerKey(),
                                          m_configuration.deviceName, m_tlsIdentity,
                                          m_configuration.maximumDocumentBytes};
    auto *session = new OVPeerStoreSession(role, socket, std::move(identity), this);
    m_sessions.append(session);
    connect(session, &OVPeerStoreSession::authenticated, this, [this, session] { onSessionAuthenticated(session); });
    connect(session, &OVPeerStoreSession::closed, this,
            [this, session](const QString &reason) { onSessionClosed(session, reason); });
    connect(session, &OVPeerStoreSession::messageReceived, this,
            [this, session](const OVPeerStoreSyncMessage &message) { onSessionMessage(session, message); });
    return session;
}

QList<OVPeerStoreSession *> OVPeerStore::authenticatedSessions() const
{
    QList<OVPeerStoreSession *> sessions;
    for (const QPointer<OVPeerStoreSession> &session : m_sessions) {
        if (session && session->isAuthenticated() && !session->isClosed())
            sessions.append(session.data());
    }
    return sessions;
}

void OVPeerStore::onSessionAuthenticated(OVPeerStoreSession *session)
{
    const QString expected = m_expectedPeerKeys.value(session);
    if (!expected.isEmpty() && expected != session->remotePeerKey()) {
        session->close(QStringLiteral("peer answered with another key than it announced"));
        return;
    }
    for (OVPeerStoreSession *other : authenticatedSessions()) {
        if (other != session && other->remotePeerKey() == session->remotePeerKey()) {
            session->close(QStringLiteral("already connected to this peer"));
            return;
        }
    }
    m_retryAfter.remove(session->remotePeerKey());
    OVLog::info(QStringLiteral("Peer store connected to %1").arg(session->remoteDeviceName()));
    sendSubscriptions(session);
    presenceChanged();
    requestDownloads();
}

void OVPeerStore::onSessionClosed(OVPeerStoreSession *session, const QString &reason)
{
    const bool wasAuthenticated = session->isAuthenticated();
    const QString expected = m_expectedPeerKeys.take(session);
    OVLog::info(QStringLiteral("Peer store session ended: %1").arg(reason));
    if (!wasAuthenticated && !expected.isEmpty())
        m_retryAfter.insert(expected, QDateTime::currentMSecsSinceEpoch() + OVPeerStore_redialDelayMs);
    m_sessions.removeAll(session);
    m_outboxes.remove(session);
    session->deleteLater();
    for (auto it = m_downloads.begin(); it != m_downloads.end(); ++it) {
        if (it->source == session) {
            // Cut off in the middle: that peer may be asked again once it is back.
            it->askedPeers.remove(session->remotePeerKey());
            resetDownload(it.key(), it.value());
        }
    }
    if (wasAuthenticated)
        presenceChanged();
    requestDownloads();
}

void OVPeerStore::sendSubscriptions(OVPeerStoreSession *session)
{
    OVPeerStoreSyncMessage message;
    message.type = OVPeerStoreFrame::Subscribe;
    message.collections = subscribedCollections();
    session->send(message);
}

void OVPeerStore::broadcastSubscriptions()
{
    for (OVPeerStoreSession *session : authenticatedSessions())
        sendSubscriptions(session);
}

void OVPeerStore::onSessionMessage(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message)
{
    switch (message.type) {
    case OVPeerStoreFrame::Subscribe: {
        const QSet<QString> collections(message.collections.begin(), message.collections.end());
        const QSet<QString> added = collections - session->remoteCollections();
        session->setRemoteCollections(collections);
        // What the peer starts to follow, it gets whole, deletions included.
        for (const QString &collection : added)
            m_outboxes[session].append(m_documents.records(collection));
        if (!added.isEmpty())
            scheduleFlush();
        break;
    }
    case OVPeerStoreFrame::Changes:
        onChanges(session, message);
        break;
    case OVPeerStoreFrame::AttachmentRequest:
        if (m_attachments.contains(message.hash, QFileInfo(m_attachments.pathForHash(message.hash)).size()))
            session->sendFile(message.hash, m_attachments.pathForHash(message.hash));
        else {
            OVPeerStoreSyncMessage missing;
            missing.type = OVPeerStoreFrame::AttachmentMissing;
            missing.hash = message.hash;
            session->send(missing);
        }
        break;
    case OVPeerStoreFrame::AttachmentData:
        onAttachmentData(session, message);
        break;
    case OVPeerStoreFrame::AttachmentEnd:
        onAttachmentEnd(session, message);
        break;
    case OVPeerStoreFrame::AttachmentMissing: {
        auto it = m_downloads.find(message.hash);
        if (it != m_downloads.end() && it->source == session) {
            resetDownload(it.key(), it.value());
            requestDownloads();
        }
        break;
    }
    default:
        break;
    }
}

void OVPeerStore::onChanges(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message)
{
    const QStringList followed = subscribedCollections();
    QList<OVPeerStoreRecord> records;
    const qint64 latest = (QDateTime::currentMSecsSinceEpoch() + OVPeerStoreHybridClock::maximumDriftMs);
    for (const OVPeerStoreRecord &record : message.records) {
        auto tooLate = [latest](const QString &clock) {
            return qint64(OVPeerStoreHybridClock::ticks(clock) >> 16) > latest;
        };
        if (std::any_of(record.clocks.begin(), record.clocks.end(), tooLate)
            || (!record.deletedClock.isEmpty() && tooLate(record.deletedClock))) {
            session->close(QStringLiteral("peer sent times far in the future"));
            return;
        }
        // Rows of collections this device does not follow are not taken in.
        if (followed.contains(record.collection))
            records.append(record);
    }
    if (records.isEmpty())
        return;
    OVError error;
    m_mergingFrom = session;
    const bool merged = m_documents.mergeRecords(records, &error).has_value();
    m_mergingFrom = nullptr;
    if (!merged)
        OVLog::info(QStringLiteral("Peer store could not take in a peer's changes: %1").arg(error.description()));
}

// Presence ---------------------------------------------------------------------------------------------

OVPeerStorePresenceGraph OVPeerStore::presenceGraph() const
{
    OVPeerStorePresenceGraph graph;
    graph.localPeer.peerKey = peerKey();
    graph.localPeer.deviceName = m_configuration.deviceName;
    for (OVPeerStoreSession *session : authenticatedSessions()) {
        OVPeerStorePeer peer;
        peer.peerKey = session->remotePeerKey();
        peer.deviceName = session->remoteDeviceName();
        QHostAddress address = session->remoteAddress();
        bool ok = false;
        const QHostAddress v4(address.toIPv4Address(&ok));
        peer.address = ok ? v4.toString() : address.toString();
        const OVPeerStoreConnection connection{OVPeerStore_transport, graph.localPeer.peerKey, peer.peerKey};
        peer.connections.append(connection);
        graph.localPeer.connections.append(connection);
        graph.remotePeers.append(peer);
    }
    return graph;
}

std::shared_ptr<OVPeerStoreHandle> OVPeerStore::observePresence(QObject *context, PresenceHandler handler)
{
    const quint64 id = m_nextID++;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_presenceObservers.insert(id, PresenceObserver{context, context != nullptr, handler, cancelled});
    const OVPeerStorePresenceGraph graph = presenceGraph();
    deliver(context, context != nullptr, [handler, cancelled, graph] {
        if (!cancelled->load())
            handler(graph);
    });
    QPointer<OVPeerStore> guard(this);
    return std::make_shared<OVPeerStoreHandle>([guard, id, cancelled] {
        cancelled->store(true);
        if (guard)
            guard->m_presenceObservers.remove(id);
    });
}

void OVPeerStore::presenceChanged()
{
    const OVPeerStorePresenceGraph graph = presenceGraph();
    for (const PresenceObserver &observer : std::as_const(m_presenceObservers)) {
        PresenceHandler handler = observer.handler;
        std::shared_ptr<std::atomic_bool> cancelled = observer.cancelled;
        deliver(observer.context, observer.hasContext, [handler, cancelled, graph] {
            if (!cancelled->load())
                handler(graph);
        });
    }
}

// Attachments ------------------------------------------------------------------------------------------

std::optional<QVariantMap> OVPeerStore::newAttachment(const QString &filePath, const QMap<QString, QString> &metadata,
                                                      OVError *error)
{
    return m_attachments.create(filePath, metadata, m_configuration.maximumAttachmentBytes, error);
}

OVPeerStore::AttachmentMaker OVPeerStore::attachmentMaker() const
{
    return [attachments = m_attachments, maximum = m_configuration.maximumAttachmentBytes](
               const QString &filePath, const QMap<QString, QString> &metadata, OVError *error) mutable {
        return attachments.create(filePath, metadata, maximum, error);
    };
}

std::shared_ptr<OVPeerStoreHandle> OVPeerStore::fetchAttachment(const QVariant &token, QObject *context,
                                                                FetchHandler handler, OVError *error)
{
    if (!OVPeerStoreAttachmentToken::isToken(token)) {
        OVError::fail(error, OVPeerStore_error(ErrorAttachment, QStringLiteral("Attachment failed"),
                                               QStringLiteral("The value is not an attachment token.")));
        return nullptr;
    }
    const QByteArray hash = OVPeerStoreAttachmentToken::hash(token);
    const qint64 length = OVPeerStoreAttachmentToken::length(token);
    if (length > m_configuration.maximumAttachmentBytes) {
        OVError::fail(error, OVPeerStore_error(ErrorAttachment, QStringLiteral("Attachment failed"),
                                               QStringLiteral("The attachment is larger than allowed.")));
        return nullptr;
    }
    const quint64 id = m_nextID++;
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_fetchers.insert(id, Fetcher{hash, length, OVPeerStoreAttachmentToken::metadata(token), context,
                                  context != nullptr, std::move(handler), cancelled});
    QPointer<OVPeerStore> guard(this);
    auto handle = std::make_shared<OVPeerStoreHandle>([guard, id, cancelled] {
        cancelled->store(true);
        if (guard)
            guard->m_fetchers.remove(id);
    });
    if (m_attachments.contains(hash, length)) {
        finishFetchers(hash);
        return handle;
    }
    if (!m_downloads.contains(hash))
        m_downloads.insert(hash, Download{length, {}, {}, 0, {}, {}});
    requestDownloads();
    return handle;
}

void OVPeerStore::notifyFetchers(const QByteArray &hash, const OVPeerStoreAttachmentFetchEvent &event)
{
    for (const Fetcher &fetcher : std::as_const(m_fetchers)) {
        if (fetcher.hash != hash)
            continue;
        FetchHandler handler = fetcher.handler;
        std::shared_ptr<std::atomic_bool> cancelled = fetcher.cancelled;
        OVPeerStoreAttachmentFetchEvent own = event;
        if (own.type == OVPeerStoreAttachmentFetchEvent::Type::Completed)
            own.attachment = OVPeerStoreAttachment(m_attachments.pathForHash(hash), hash, fetcher.length, fetcher.metadata);
        deliver(fetcher.context, fetcher.hasContext, [handler, cancelled, own] {
            if (!cancelled->load())
                handler(own);
        });
    }
}

void OVPeerStore::finishFetchers(const QByteArray &hash)
{
    OVPeerStoreAttachmentFetchEvent event;
    event.type = OVPeerStoreAttachmentFetchEvent::Type::Completed;
    event.totalBytes = event.downloadedBytes = QFileInfo(m_attachments.pathForHash(hash)).size();
    notifyFetchers(hash, event);
    for (auto it = m_fetchers.begin(); it != m_fetchers.end();) {
        if (it->hash == hash)
            it = m_fetchers.erase(it);
        else
            ++it;
    }
}

void OVPeerStore::resetDownload(const QByteArray &hash, Download &download)
{
    Q_UNUSED(hash)
    if (download.file)
        download.file->close();
    download.file.reset();
    if (!download.temporaryPath.isEmpty())
        QFile::remove(download.temporaryPath);
    download.temporaryPath.clear();
    download.received = 0;
    download.source = nullptr;
}

void OVPeerStore::requestDownloads()
{
    const QList<OVPeerStoreSession *> sessions = authenticatedSessions();
    const QList<QByteArray> hashes = m_downloads.keys();
    for (const QByteArray &hash : hashes) {
        auto it = m_downloads.find(hash);
        const bool wanted = std::any_of(m_fetchers.cbegin(), m_fetchers.cend(),
                                        [&](const Fetcher &fetcher) { return fetcher.hash == hash; });
        if (!wanted) {
            resetDownload(hash, it.value());
            m_downloads.erase(it);
            continue;
        }
        if (it->source)
            continue;
        OVPeerStoreSession *next = nullptr;
        for (OVPeerStoreSession *session : sessions) {
            if (!it->askedPeers.contains(session->remotePeerKey())) {
                next = session;
                break;
            }
        }
        if (!next) {
            // Every connected peer said it no longer has the attachment.
            const bool allAsked = !sessions.isEmpty();
            if (allAsked) {
                OVPeerStoreAttachmentFetchEvent event;
                event.type = OVPeerStoreAttachmentFetchEvent::Type::Deleted;
                notifyFetchers(hash, event);
                for (auto f = m_fetchers.begin(); f != m_fetchers.end();)
                    f = f->hash == hash ? m_fetchers.erase(f) : std::next(f);
                m_downloads.erase(it);
            }
            continue;
        }
        it->askedPeers.insert(next->remotePeerKey());
        it->source = next;
        it->temporaryPath = m_attachments.temporaryPathForHash(hash);
        it->file = std::make_shared<QFile>(it->temporaryPath);
        if (!it->file->open(QIODevice::WriteOnly)) {
            OVLog::info(QStringLiteral("Peer store cannot write an attachment: %1").arg(it->file->errorString()));
            resetDownload(hash, it.value());
            continue;
        }
        OVPeerStoreSyncMessage request;
        request.type = OVPeerStoreFrame::AttachmentRequest;
        request.hash = hash;
        next->send(request);
    }
}

void OVPeerStore::onAttachmentData(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message)
{
    auto it = m_downloads.find(message.hash);
    if (it == m_downloads.end() || it->source != session || !it->file)
        return; // a fetch that was stopped meanwhile
    if (message.offset != quint64(it->received) || it->received + message.data.size() > it->length) {
        session->close(QStringLiteral("peer sent attachment bytes out of place or beyond its size"));
        return;
    }
    if (it->file->write(message.data) != message.data.size()) {
        OVLog::info(QStringLiteral("Peer store cannot write an attachment: %1").arg(it->file->errorString()));
        resetDownload(it.key(), it.value());
        return;
    }
    it->received += message.data.size();
    OVPeerStoreAttachmentFetchEvent event;
    event.type = OVPeerStoreAttachmentFetchEvent::Type::Progress;
    event.downloadedBytes = it->received;
    event.totalBytes = it->length;
    notifyFetchers(message.hash, event);
}

void OVPeerStore::onAttachmentEnd(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message)
{
    auto it = m_downloads.find(message.hash);
    if (it == m_downloads.end() || it->source != session || !it->file)
        return;
    it->file->close();
    const QString temporary = it->temporaryPath;
    it->temporaryPath.clear();
    if (it->received != it->length || !m_attachments.adopt(temporary, message.hash, it->length)) {
        QFile::remove(temporary);
        session->close(QStringLiteral("peer sent an attachment that does not match its hash"));
        return;
    }
    m_downloads.erase(it);
    finishFetchers(message.hash);
}
