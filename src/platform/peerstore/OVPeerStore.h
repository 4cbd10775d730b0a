#pragma once

#include "OVPeerStoreAttachment.h"
#include "OVPeerStoreDocumentStore.h"
#include "OVPeerStoreHandle.h"
#include "OVPeerStorePresence.h"
#include "OVPeerStoreQueryResult.h"
#include "OVPeerStoreSession.h"
#include "platform/foundation/OVError.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class OVPeerStoreDiscovery;
class OVPeerStoreTlsServer;
struct OVPeerStoreAnnouncement;

// What an attachment fetch reports: progress with the bytes so far, completion with the verified
// file, or that no connected peer holds the attachment any more.
struct OVPeerStoreAttachmentFetchEvent
{
    enum class Type { Progress, Completed, Deleted };
    Type type = Type::Progress;
    qint64 downloadedBytes = 0;
    qint64 totalBytes = 0;
    OVPeerStoreAttachment attachment; // Completed only
};

// One instance of the peer-to-peer document store: the documents of a crew's devices in one file
// of a folder, kept in step with the other devices of the same app id that know the same shared
// key. Devices find each other by discovery datagrams on the local link, talk over TLS, prove the
// shared key to each other and then exchange the collections each side subscribes to. Every
// field is resolved on its own: the write with the later hybrid-clock time wins, so concurrent
// changes of different fields all survive. DELETE travels to the peers, EVICT stays local.
//
// The instance lives on the thread that opened it (the main thread): start and stop of sync,
// registrations and cancellations run there, and results of live queries, presence changes and
// fetch events are delivered through its event loop (or that of a given context object).
// execute() may be called from any thread.
class OVPeerStore : public QObject
{
    Q_OBJECT
public:
    struct Configuration
    {
        QString appID;
        QByteArray sharedKey;
        QString deviceName;
        QString folder; // holds the store file and the attachments
        // Discovery: the local link's address; a multicast group to announce on, or (where the
        // link has no multicast) a list of addresses and ports to announce to.
        QHostAddress bindAddress = QHostAddress::LocalHost;
        quint16 discoveryPort = 0;
        QHostAddress multicastGroup;
        QList<QPair<QHostAddress, quint16>> discoveryTargets;
        int announceIntervalMs = 1000;
        qint64 maximumDocumentBytes = 4 * 1024 * 1024;
        qint64 maximumAttachmentBytes = 512LL * 1024 * 1024;
    };

    // Error codes beyond those of OVPeerStoreStatement.
    static constexpr int ErrorSync = 3820;
    static constexpr int ErrorAttachment = 3821;
    static constexpr int ErrorRegistration = 3822;

    static std::unique_ptr<OVPeerStore> open(Configuration configuration, OVError *error = nullptr);
    ~OVPeerStore() override;

    QString peerKey() const { return m_documents.peerKey(); }
    QString deviceName() const { return m_configuration.deviceName; }
    void setDeviceName(const QString &name);

    // Sync: discovery and the TLS listener. Statements work whether sync runs or not.
    bool startSync(OVError *error = nullptr);
    void stopSync();
    bool isSyncActive() const { return m_syncActive; }
    quint16 syncPort() const;
    quint16 discoveryPort() const;

    std::optional<OVPeerStoreQueryResult> execute(const QString &statement, const QVariantMap &arguments = {},
                                                  OVError *error = nullptr);
    // Runs the statement on a worker; the completion runs on the instance's thread.
    void executeAsync(const QString &statement, const QVariantMap &arguments,
                      std::function<void(std::optional<OVPeerStoreQueryResult>, std::optional<OVError>)> completion);

    // A live query: the handler gets the complete result now and after every commit that touches
    // the collection (coalesced), on the context's thread (the instance's without one).
    using ObserverHandler = std::function<void(const QList<OVPeerStoreQueryResultItem> &items)>;
    std::shared_ptr<OVPeerStoreHandle> registerObserver(const QString &statement, const QVariantMap &arguments,
                                                        QObject *context, ObserverHandler handler,
                                                        OVError *error = nullptr);
    // A sync subscription: this device follows the statement's whole collection from its peers.
    std::shared_ptr<OVPeerStoreHandle> registerSubscription(const QString &statement, const QVariantMap &arguments = {},
                                                            OVError *error = nullptr);
    QStringList subscribedCollections() const;

    using PresenceHandler = std::function<void(const OVPeerStorePresenceGraph &graph)>;
    std::shared_ptr<OVPeerStoreHandle> observePresence(QObject *context, PresenceHandler handler);
    OVPeerStorePresenceGraph presenceGraph() const;

    // Attachments: a file copied in under its content hash; the token goes into a row field.
    std::optional<QVariantMap> newAttachment(const QString &filePath, const QMap<QString, QString> &metadata,
                                             OVError *error = nullptr);
    // newAttachment for any thread, and for as long as the caller likes: it holds what it needs of
    // the instance, not the instance. For copying a large file in on a worker.
    using AttachmentMaker = std::function<std::optional<QVariantMap>(const QString &filePath, const QMap<QString, QString> &metadata,
                                                                     OVError *error)>;
    AttachmentMaker attachmentMaker() const;
    using FetchHandler = std::function<void(const OVPeerStoreAttachmentFetchEvent &event)>;
    std::shared_ptr<OVPeerStoreHandle> fetchAttachment(const QVariant &token, QObject *context, FetchHandler handler,
                                                       OVError *error = nullptr);

    const Configuration &configuration() const { return m_configuration; }

private:
    explicit OVPeerStore(Configuration configuration);

    struct LiveQuery
    {
        OVPeerStoreStatement statement;
        QVariantMap arguments;
        QPointer<QObject> context;
        bool hasContext = false;
        ObserverHandler handler;
        std::shared_ptr<std::atomic_bool> cancelled;
        bool dirty = true;
    };
    struct PresenceObserver
    {
        QPointer<QObject> context;
        bool hasContext = false;
        PresenceHandler handler;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    struct Fetcher
    {
        QByteArray hash;
        qint64 length = 0;
        QMap<QString, QString> metadata;
        QPointer<QObject> context;
        bool hasContext = false;
        FetchHandler handler;
        std::shared_ptr<std::atomic_bool> cancelled;
    };
    struct Download
    {
        qint64 length = 0;
        QString temporaryPath;
        std::shared_ptr<QFile> file;
        qint64 received = 0;
        QPointer<OVPeerStoreSession> source;
        QSet<QString> askedPeers;
    };

    void deliver(QObject *context, bool hasContext, std::function<void()> function);
    void onCommit(const QString &collection, const QList<OVPeerStoreRecord> &records, bool replicate,
                  OVPeerStoreSession *origin);
    void scheduleFlush();
    void flush();
    void runLiveQueries();
    void sendOutboxes();

    void onAnnouncement(const OVPeerStoreAnnouncement &announcement, const QHostAddress &sender);
    void acceptConnection(QSslSocket *socket);
    OVPeerStoreSession *makeSession(OVPeerStoreSession::Role role, QSslSocket *socket);
    void onSessionAuthenticated(OVPeerStoreSession *session);
    void onSessionClosed(OVPeerStoreSession *session, const QString &reason);
    void onSessionMessage(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message);
    void onChanges(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message);
    void onAttachmentData(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message);
    void onAttachmentEnd(OVPeerStoreSession *session, const OVPeerStoreSyncMessage &message);
    void sendSubscriptions(OVPeerStoreSession *session);
    void broadcastSubscriptions();
    void presenceChanged();
    QList<OVPeerStoreSession *> authenticatedSessions() const;

    void requestDownloads();
    void resetDownload(const QByteArray &hash, Download &download);
    void notifyFetchers(const QByteArray &hash, const OVPeerStoreAttachmentFetchEvent &event);
    void finishFetchers(const QByteArray &hash);

    Configuration m_configuration;
    QByteArray m_appDigest;
    OVPeerStoreDocumentStore m_documents;
    // Statements run off the main thread by executeAsync: the instance goes only once they have
    // ended, and none starts after it began to go.
    struct AsyncWork
    {
        std::mutex lock;
        std::condition_variable ended;
        int running = 0;
        bool closed = false;
    };
    std::shared_ptr<AsyncWork> m_asyncWork = std::make_shared<AsyncWork>();
    OVPeerStoreAttachmentStore m_attachments;
    OVPeerStoreTlsIdentity m_tlsIdentity;

    bool m_syncActive = false;
    OVPeerStoreTlsServer *m_server = nullptr;
    OVPeerStoreDiscovery *m_discovery = nullptr;
    QList<QPointer<OVPeerStoreSession>> m_sessions;
    QHash<OVPeerStoreSession *, QString> m_expectedPeerKeys; // client sessions: whom we dialled
    QHash<QString, qint64> m_retryAfter;                     // peer key -> earliest next dial (ms)
    QPointer<OVPeerStoreSession> m_mergingFrom;
    QHash<OVPeerStoreSession *, QList<OVPeerStoreRecord>> m_outboxes;

    quint64 m_nextID = 1;
    QHash<quint64, LiveQuery> m_liveQueries;
    QHash<quint64, QString> m_subscriptions;
    QHash<quint64, PresenceObserver> m_presenceObservers;
    QHash<quint64, Fetcher> m_fetchers;
    QHash<QByteArray, Download> m_downloads;
    bool m_flushScheduled = false;
};
