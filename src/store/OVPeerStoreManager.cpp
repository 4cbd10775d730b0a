/*
 * Opens the peer store for the signed-in user, runs its collection managers and closes it again as
 * login, logout and the preference switch demand. start() only queues the opening;
 * initializePeerStore() then opens the store and builds the managers, and finishInitialization()
 * runs whatever was postponed meanwhile. Stops and restarts that come during an opening wait in
 * that list, so a half-built store is never torn down. Presence changes feed the peer count, its
 * notifications and the snackbar. Hooks, configuration and test sources are process-wide and
 * guarded by one mutex.
 */
#include "store/OVPeerStoreManager.h"

#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "store/OVPeerStoreFolder.h"
#include "store/OVPeerStoreBriefingTransferCollection.h"
#include "store/OVPeerStoreCollectionManager.h"

#include <QDir>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <utility>

namespace {

// Shared by the whole process and independent of the manager instance, so the values survive
// resetShared() and can be set before shared() is first called.
struct OVPeerStoreManagerStatics
{
    QMutex mutex;
    OVPeerStoreManagerHooks *hooks = nullptr;
    std::function<OVBluetoothAuthorization()> bluetooth;
    std::function<OVPeerStore::Configuration(const QString &, const QByteArray &)> configuration;
    std::function<std::optional<OVError>(const QString &)> interceptor;
};

OVPeerStoreManagerStatics &peerStoreManagerStatics()
{
    static OVPeerStoreManagerStatics statics;
    return statics;
}

// A missing or null setting comes back empty, so a number parsed from it fails and the caller
// keeps its default.
QString OVPeerStoreManagerSetting(const QString &key)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QVariant value = preferences->objectForKey(key);
    return value.isValid() && !value.isNull() ? preferences->stringForKey(key).trimmed() : QString();
}

}

OVPeerStoreManager *OVPeerStoreManager::shared()
{
    return OVSharedInstance<OVPeerStoreManager>::get([] { return new OVPeerStoreManager; });
}

void OVPeerStoreManager::resetShared()
{
    OVSharedInstance<OVPeerStoreManager>::reset();
}

OVPeerStoreManager::OVPeerStoreManager()
{
    // The earlier state has to be known before the first change report, since
    // preferenceDidChange() treats "off" as switching off only when the switch was on before.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Read without filling in the default: that write comes through preferenceDidChange.
    m_peerStoreWasOn = OVUserDefaults::standardUserDefaults()->boolForKey(peerStoreEnabledPropertyName());
    if (!preferences->signedInUser().isEmpty() && preferences->peerStoreEnabled())
        start();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVSessionCredentials::userDidLoginNotification(), [this](const OVNotification &) {
        if (OVPreferences::sharedInstance()->peerStoreEnabled())
            start();
    });
    // Logout can arrive while an opening is still queued or running, so the stop is postponed
    // until it has ended.
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                        [this](const OVNotification &) { stopAfterInitialization(); });
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this,
            &OVPeerStoreManager::preferenceDidChange);
}

OVPeerStoreManager::~OVPeerStoreManager()
{
    // The observer and the managers go before the store they were made with. Unlike stop(), this
    // evicts nothing and does not cancel the handles explicitly.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    m_observer.reset();
    m_transferManager.reset();
    m_arincDocumentXMLManager.reset();
    m_arincDocumentManager.reset();
    m_briefingDocumentManager.reset();
    m_briefingManager.reset();
    m_peerStore.reset();
}

QStringList OVPeerStoreManager::evictedCollectionNames()
{
    // stop() runs one EVICT for each of these names. The ARINC XML documents and the briefing
    // transfers are not listed, so it issues none for them.
    return {peerStoreBriefingDefinitionsCollectionName(), peerStoreBriefingCollectionName(),
            peerStoreBriefingDocumentsCollectionName(), peerStoreArincDocumentsCollectionName()};
}

void OVPeerStoreManager::setHooks(OVPeerStoreManagerHooks *hooks)
{
    QMutexLocker lock(&peerStoreManagerStatics().mutex);
    peerStoreManagerStatics().hooks = hooks;
}

OVPeerStoreManagerHooks *OVPeerStoreManager::hooks()
{
    QMutexLocker lock(&peerStoreManagerStatics().mutex);
    return peerStoreManagerStatics().hooks;
}

void OVPeerStoreManager::setBluetoothAuthorizationSource(std::function<OVBluetoothAuthorization()> source)
{
    QMutexLocker lock(&peerStoreManagerStatics().mutex);
    peerStoreManagerStatics().bluetooth = std::move(source);
}

OVBluetoothAuthorization OVPeerStoreManager::bluetoothAuthorization()
{
    // The source is copied under the lock and called after its release, so it may itself use the
    // static setters; QMutex is not recursive and would deadlock otherwise. With no source set,
    // the authorization counts as granted.
    std::function<OVBluetoothAuthorization()> source;
    {
        QMutexLocker lock(&peerStoreManagerStatics().mutex);
        source = peerStoreManagerStatics().bluetooth;
    }
    return source ? source() : OVBluetoothAuthorization::Granted;
}

void OVPeerStoreManager::setConfigurationProvider(
    std::function<OVPeerStore::Configuration(const QString &, const QByteArray &)> provider)
{
    QMutexLocker lock(&peerStoreManagerStatics().mutex);
    peerStoreManagerStatics().configuration = std::move(provider);
}

void OVPeerStoreManager::setStatementInterceptor(std::function<std::optional<OVError>(const QString &)> interceptor)
{
    // runStatement() asks the interceptor first, and an error it returns is logged in place of
    // running the statement. The strict-mode statement sent at opening does not pass through it.
    QMutexLocker lock(&peerStoreManagerStatics().mutex);
    peerStoreManagerStatics().interceptor = std::move(interceptor);
}

// The store file lives in the app home. Announcements go to a multicast group of the local
// link unless "peerStoreDiscoveryTargets" ("host:port,...") names the devices to announce to;
// the test home's ORVANTA_TRANSFER_LOOPBACK keeps everything on 127.0.0.1.
OVPeerStore::Configuration OVPeerStoreManager::storeConfiguration(const QString &appID, const QByteArray &sharedKey)
{
    {
        QMutexLocker lock(&peerStoreManagerStatics().mutex);
        if (peerStoreManagerStatics().configuration)
            return peerStoreManagerStatics().configuration(appID, sharedKey);
    }
    OVPeerStore::Configuration configuration;
    configuration.appID = appID;
    configuration.sharedKey = sharedKey;
    configuration.folder = QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("PeerStore"));
    configuration.discoveryPort = 45871;
    // The default port stays unless the setting is a whole number from 1 to 65535: "50000" is
    // taken, while "0", "70000", "abc" and an empty setting are ignored.
    bool ok = false;
    const int port = OVPeerStoreManagerSetting(QStringLiteral("peerStoreDiscoveryPort")).toInt(&ok);
    if (ok && port > 0 && port <= 65535)
        configuration.discoveryPort = quint16(port);
    const bool loopback = qEnvironmentVariableIsSet("ORVANTA_TRANSFER_LOOPBACK");
    configuration.bindAddress = loopback ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(QHostAddress::AnyIPv4);
    const QStringList targets = OVPeerStoreManagerSetting(QStringLiteral("peerStoreDiscoveryTargets"))
                                    .split(QLatin1Char(','), Qt::SkipEmptyParts);
    // Each entry is split at its last colon. An entry without a colon, or with nothing before it,
    // gets port 0 and is skipped. QHostAddress parses address literals and looks up no names, so a
    // host name gives a null address and is skipped too. In loopback mode an entry outside the
    // loopback range is also left out.
    for (const QString &target : targets) {
        const int colon = target.lastIndexOf(QLatin1Char(':'));
        bool portOk = false;
        const int targetPort = colon > 0 ? target.mid(colon + 1).toInt(&portOk) : 0;
        const QHostAddress address(target.left(colon).trimmed());
        if (portOk && targetPort > 0 && targetPort <= 65535 && !address.isNull()
            && (!loopback || address.isLoopback()))
            configuration.discoveryTargets.append({address, quint16(targetPort)});
    }
    // Multicast is the fallback when no entry passed the checks, so a setting made up only of bad
    // entries behaves like an empty one. In loopback mode the group stays unset even then.
    if (configuration.discoveryTargets.isEmpty() && !loopback)
        configuration.multicastGroup = QHostAddress(QStringLiteral("239.255.74.71"));
    return configuration;
}

bool OVPeerStoreManager::isPeerStoreInitializing() const
{
    // The flag covers the whole time from the accepted start() to finishInitialization(),
    // including the wait in the event loop before the opening begins.
    QMutexLocker lock(&m_initGuard);
    return m_isInitializing;
}

void OVPeerStoreManager::start()
{
    // Nothing starts without a signed-in user, the switch on and a shared key. Callers can
    // therefore call this freely: it also does nothing when the store is open and syncing, or when
    // an opening is already under way.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->signedInUser().isEmpty() || !preferences->peerStoreEnabled()
        || preferences->peerStoreSharedKey().isEmpty())
        return;
    QPointer<OVPeerStoreManager> self(this);
    // An open store is not opened again; if only its sync has ended, the restart is queued.
    // restartSync() checks the state once more, so two queued restarts start sync once.
    if (m_peerStore) {
        if (!m_peerStore->isSyncActive())
            QMetaObject::invokeMethod(this, [self] { if (self) self->restartSync(); }, Qt::QueuedConnection);
        return;
    }
    {
        // Test and set happen under one lock, so of two calls made before the queued task runs,
        // only the first queues an opening.
        QMutexLocker lock(&m_initGuard);
        if (m_isInitializing)
            return;
        m_isInitializing = true;
    }
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // finishInitialization() follows every way out of initializePeerStore(), failures
            // included. Without it the initializing flag would stay set, and later starts would
            // return early while stops would wait for good.
            self->m_initTaskRunning = true;
            self->initializePeerStore();
            self->finishInitialization();
        },
        Qt::QueuedConnection);
}

void OVPeerStoreManager::initializePeerStore()
{
    OV_ASSERT_MAIN_THREAD();
    // The desktop asks for no Bluetooth permission: an undetermined or denied authorisation only
    // shows through the source tests can set, and the switch handler deals with it.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The peer store and the multi-peer mode do not run together, so the other mode is switched
    // off before the store opens.
    if (preferences->peerStoreEnabled() && preferences->multiPeerModeEnabled())
        preferences->setBool(false, multiPeerModeEnabledPropertyName());
    const QString appID = preferences->peerStoreAppID();
    const QString sharedKey = preferences->peerStoreSharedKey();
    // The missing app id is logged once per manager, though each start() comes through here again.
    if (appID.isEmpty()) {
        if (!m_loggedMissingAppID)
            OVLog::info(QStringLiteral("PeerStore not started: no app id is configured"));
        m_loggedMissingAppID = true;
        return;
    }
    OVPeerStore::Configuration configuration = storeConfiguration(appID, sharedKey.toUtf8());
    configuration.deviceName = OVPreferencesUtilities::generatedDeviceName();
    OVError error;
    std::unique_ptr<OVPeerStore> instance = OVPeerStore::open(std::move(configuration), &error);
    if (!instance) {
        OVLog::error(QStringLiteral("PeerStore could not be created: ") + error.description());
        return;
    }
    // Failures from here on are only logged and the store is kept. If sync did not start,
    // isSyncActive() stays false, and a later start() takes the restartSync() path instead of
    // opening a second store.
    if (!instance->execute(QStringLiteral("ALTER SYSTEM SET DQL_STRICT_MODE = false"), {}, &error))
        OVLog::info(QStringLiteral("PeerStore DQL strict mode disable error: ") + error.description());
    if (!instance->startSync(&error))
        OVLog::info(QStringLiteral("PeerStore error:") + error.description());
    // The member must be set before createSubManagers(), which reads the store from it for the
    // presence observer and for every collection manager.
    m_peerStore = std::move(instance);
    setSyncActive(m_peerStore->isSyncActive());
    createSubManagers();
}

// Both flags are cleared before the signal and the postponed work, so that work can stop the store
// or start a new opening at once instead of being postponed again.
void OVPeerStoreManager::finishInitialization()
{
    {
        QMutexLocker lock(&m_initGuard);
        m_isInitializing = false;
    }
    m_initTaskRunning = false;
    Q_EMIT initializationFinished(bool(m_peerStore));
    // The list is emptied before it runs, so work added by one of its entries goes to a fresh list
    // and does not alter the one being walked.
    const QList<std::function<void()>> pending = std::exchange(m_afterInitialization, {});
    for (const auto &work : pending)
        work();
}

namespace {

// The full manager of one collection from its maker; a maker nobody filled is a seam reached
// empty, and the collection is kept in its least form.
template<typename Maker>
auto makeFullManager(const Maker &maker, const char *seam, OVPeerStore *instance) -> decltype(maker(instance))
{
    // The null result tells createSubManagers() to make the least form itself. A maker that is
    // filled but returns null ends the same way.
    if (!OVSeams::filled(maker, seam))
        return nullptr;
    return maker(instance);
}

}

// Each collection gets its full manager if a maker delivers one, else its least form, so all five
// managers exist afterwards and the code below uses them without checks.
void OVPeerStoreManager::createSubManagers()
{
    observePeers();
    OVPeerStore *instance = m_peerStore.get();
    const OVPeerStoreCollectionMakers &makers = OVPeerStoreCollectionMakers::shared();
    m_briefingManager = makeFullManager(makers.makeBriefingManager, "OVPeerStoreCollectionMakers::makeBriefingManager", instance);
    if (!m_briefingManager)
        m_briefingManager = std::make_unique<OVPeerStoreCollectionManager>(instance, peerStoreBriefingCollectionName());
    m_briefingDocumentManager =
        makeFullManager(makers.makeBriefingDocumentManager, "OVPeerStoreCollectionMakers::makeBriefingDocumentManager", instance);
    if (!m_briefingDocumentManager)
        m_briefingDocumentManager =
            std::make_unique<OVPeerStoreCollectionManager>(instance, peerStoreBriefingDocumentsCollectionName());
    m_arincDocumentManager =
        makeFullManager(makers.makeArincDocumentManager, "OVPeerStoreCollectionMakers::makeArincDocumentManager", instance);
    if (!m_arincDocumentManager)
        m_arincDocumentManager = std::make_unique<OVPeerStoreCollectionManager>(instance, peerStoreArincDocumentsCollectionName());
    m_arincDocumentXMLManager =
        makeFullManager(makers.makeArincDocumentXMLManager, "OVPeerStoreCollectionMakers::makeArincDocumentXMLManager", instance);
    if (!m_arincDocumentXMLManager)
        m_arincDocumentXMLManager =
            std::make_unique<OVPeerStoreCollectionManager>(instance, peerStoreArincDocumentsXMLCollectionName());
    m_transferManager =
        makeFullManager(makers.makeBriefingTransferManager, "OVPeerStoreCollectionMakers::makeBriefingTransferManager", instance);
    if (!m_transferManager)
        m_transferManager = std::make_unique<OVPeerStoreBriefingTransferCollection>(instance);
    // The receive observer is registered before the collections are set up, so it is in place when
    // the first live query delivers.
    if (OVPeerStoreManagerHooks *installedHooks = hooks())
        installedHooks->ensureBriefingReceiveObserverRegistered();
    setUpCollections();
    m_transferManager->startObserving();
    m_transferManager->observePeers();
}

// Used for the first set-up and again by restartSync(). All four managers must exist.
void OVPeerStoreManager::setUpCollections()
{
    const QList<OVPeerStoreCollectionManager *> managers = {m_briefingManager.get(), m_briefingDocumentManager.get(),
                                                            m_arincDocumentManager.get(), m_arincDocumentXMLManager.get()};
    for (OVPeerStoreCollectionManager *manager : managers) {
        QPointer<OVPeerStoreCollectionManager> guarded(manager);
        manager->setupFetchedResultsController();
        // The completion runs from the event loop, after this method has returned. stop() may have
        // released the manager by then, hence the guarded pointer; no handle is registered in that
        // case.
        manager->setupPeerStoreCollection([guarded] {
            if (guarded)
                guarded->finishInitialCollectionSetup();
        });
    }
}

void OVPeerStoreManager::restartSync()
{
    // This is checked again because the call was queued: the store may have been closed or its
    // sync started in the meantime.
    if (!m_peerStore || m_peerStore->isSyncActive())
        return;
    // The name is generated anew, since the one given at opening may be out of date by now.
    m_peerStore->setDeviceName(OVPreferencesUtilities::generatedDeviceName());
    OVError error;
    if (!m_peerStore->startSync(&error)) {
        OVLog::info(QStringLiteral("PeerStore start sync error: ") + error.description());
        return;
    }
    setSyncActive(true);
    observePeers();
    // The managers are kept across a sync restart. Their subscriptions and live queries are
    // registered afresh, replacing the former handles, and the presence observer was renewed just
    // above.
    if (m_briefingManager && m_transferManager) {
        setUpCollections();
        m_transferManager->startObserving();
    }
}

void OVPeerStoreManager::stopAfterInitialization()
{
    // Both the queued and the running opening count. If logout comes right after start(), the
    // store is still opened, and finishInitialization() then runs this stop.
    if (m_initTaskRunning || isPeerStoreInitializing()) {
        QPointer<OVPeerStoreManager> self(this);
        m_afterInitialization.append([self] { if (self) self->stop(); });
        return;
    }
    stop();
}

// Takes everything down in the order handles, managers, presence observer, sync, rows, store. Each
// part is checked for null, so a call with nothing open is harmless and only resets the peer count
// and the sync state.
void OVPeerStoreManager::stop()
{
    OV_ASSERT_MAIN_THREAD();
    // The briefings have both handles cancelled, the briefing documents have the subscription
    // cancelled and the live query released, and the two ARINC collections have both handles
    // released only.
    if (m_briefingManager) {
        m_briefingManager->cancelSubscription();
        m_briefingManager->cancelLiveQuery();
    }
    if (m_briefingDocumentManager) {
        m_briefingDocumentManager->cancelSubscription();
        m_briefingDocumentManager->dropLiveQuery();
    }
    for (OVPeerStoreCollectionManager *manager :
         {static_cast<OVPeerStoreCollectionManager *>(m_arincDocumentManager.get()),
          static_cast<OVPeerStoreCollectionManager *>(m_arincDocumentXMLManager.get())}) {
        if (manager) {
            manager->dropSubscription();
            manager->dropLiveQuery();
        }
    }
    if (m_transferManager)
        m_transferManager->stopObserving();
    m_transferManager.reset();
    m_arincDocumentXMLManager.reset();
    m_arincDocumentManager.reset();
    m_briefingDocumentManager.reset();
    // The briefing manager goes last of the managers, and a running receive is ended while the
    // manager that runs it still exists.
    if (m_briefingManager)
        m_briefingManager->cancelActiveBriefingWorkflow();
    m_briefingManager.reset();
    if (m_observer)
        m_observer->cancel();
    m_observer.reset();
    // The count is reset directly and not through handlePresenceChange(), so the signal is emitted
    // but no lost-connection notification is posted and no snackbar appears.
    setConnectedPeersCount(0);
    if (m_peerStore) {
        // Sync ends before the eviction so that peers cannot deliver the rows again while they are
        // removed. The store is released only afterwards, because runStatement() executes on it.
        m_peerStore->stopSync();
        for (const QString &collection : evictedCollectionNames())
            runStatement(QStringLiteral("EVICT FROM ") + collection);
    }
    m_peerStore.reset();
    setSyncActive(false);
}

// Needs an open store. A failure is logged and not returned, so the remaining evictions in stop()
// still run.
void OVPeerStoreManager::runStatement(const QString &statement)
{
    std::function<std::optional<OVError>(const QString &)> interceptor;
    {
        QMutexLocker lock(&peerStoreManagerStatics().mutex);
        interceptor = peerStoreManagerStatics().interceptor;
    }
    if (interceptor) {
        if (const std::optional<OVError> failure = interceptor(statement)) {
            OVLog::info(QStringLiteral("PeerStore statement failed: ") + failure->description());
            return;
        }
    }
    OVError error;
    if (!m_peerStore->execute(statement, {}, &error))
        OVLog::info(QStringLiteral("PeerStore statement failed: ") + error.description());
}

// Ends sync alone: the store, the managers and their handles stay, and the next start() finds the
// store inactive and queues restartSync().
void OVPeerStoreManager::stopSync()
{
    if (m_peerStore)
        m_peerStore->stopSync();
    setSyncActive(false);
}

void OVPeerStoreManager::observePeers()
{
    if (!m_peerStore) {
        m_observer.reset();
        return;
    }
    QPointer<OVPeerStoreManager> self(this);
    // Assigning the new handle releases the former one, so a repeated call after a sync restart
    // leaves a single observer.
    m_observer = m_peerStore->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        if (self)
            self->handlePresenceChange(graph);
    });
}

void OVPeerStoreManager::handlePresenceChange(const OVPeerStorePresenceGraph &graph)
{
    const int count = int(graph.remotePeers.size());
    // Only the number of peers is compared. If one peer leaves and another joins within the same
    // graph, the count stays equal and nothing is reported.
    if (count == m_connectedPeersCount)
        return;
    setConnectedPeersCount(count);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Every change to a count above zero posts the gain notification, so going from 1 to 2 peers
    // posts it, and so does going from 3 to 2. The loss branch runs only at zero.
    if (count > 0) {
        center->postNotification(peerStoreGainConnectionNotification());
    } else {
        center->postNotification(peerStoreLostConnectionNotification());
        // With no peer left the running synchronization cannot go on, so its end is announced as
        // well and an active briefing receive is cancelled.
        center->postNotification(peerStoreSynchronizeFinished());
        if (m_briefingManager)
            m_briefingManager->cancelActiveBriefingWorkflow();
    }
    QPointer<OVPeerStoreManager> self(this);
    QMetaObject::invokeMethod(this, [self] { if (self) self->showConnectionSnackbar(); }, Qt::QueuedConnection);
}

void OVPeerStoreManager::showConnectionSnackbar()
{
    // The count is read when the queued call runs, so the text tells the state at that moment and
    // not the one that queued it.
    const bool connected = m_connectedPeersCount > 0;
    const QString text = OVLocalizedString(connected ? "Connection established" : "Connection lost");
    const QString image = connected ? QStringLiteral("checkmark.circle") : QStringLiteral("xmark.circle");
    if (OVPeerStoreManagerHooks *installed = hooks())
        installed->showSnackbar(text, image);
    else
        OVLog::info(text);
}

void OVPeerStoreManager::syncStateDidChange(const QVariantMap &change)
{
    const QVariant newValue = change.value(QStringLiteral("new"));
    bool fedOk = false;
    const int fedState = newValue.toInt(&fedOk);
    // The last state is updated only from a usable number, while the signal passes on every
    // change, even one without valid states.
    if (newValue.isValid() && fedOk)
        m_lastSyncState = fedState;
    Q_EMIT syncStateChangeReceived(change);
    // Only a change from state 2 to another state goes on, for instance 2 to 0. With the switch
    // on, start() then opens a missing store or restarts an inactive sync.
    if (!OVPeerStoreCollectionManager::endsSynchronization(change))
        return;
    if (!OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    if (!m_peerStore || !m_peerStore->isSyncActive())
        start();
}

void OVPeerStoreManager::preferenceDidChange(const QString &key)
{
    if (key != peerStoreEnabledPropertyName())
        return;
    const bool on = OVPreferences::sharedInstance()->peerStoreEnabled();
    // The stored state is replaced before either handler runs, because both handlers write
    // preferences and may bring a further change through here. If peerStoreSwitchedOn() turns the
    // switch back off, that change finds the earlier state "on" and is handled as a real
    // switch-off.
    const bool wasOn = std::exchange(m_peerStoreWasOn, on);
    if (on)
        peerStoreSwitchedOn();
    else if (wasOn)
        peerStoreSwitchedOff();
    // Off after off (the switch's default filled in on a first read, or written again) switches
    // nothing off: the radio and TCP modes keep what the operator or the user set.
}

void OVPeerStoreManager::peerStoreSwitchedOn()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (bluetoothAuthorization() == OVBluetoothAuthorization::Denied) {
        // Switching back off here keeps the switch and the store in step: the store does not
        // start and the other modes stay as the alert leaves them.
        showBluetoothPermissionAlert();
        return;
    }
    // With a key present start() is called first, but it only queues the opening, so both other
    // modes are already off when the store opens.
    if (!preferences->peerStoreSharedKey().isEmpty()) {
        start();
        preferences->setBool(false, multiPeerModeEnabledPropertyName());
        preferences->setBool(false, tcpModeEnabledPropertyName());
        return;
    }
    // Without a shared key the store cannot start, so the switch goes back off. The alert is
    // queued, so it opens after the preference change has been dealt with.
    preferences->setBool(false, peerStoreEnabledPropertyName());
    QMetaObject::invokeMethod(
        this,
        [] {
            OVAlertPresenter::presentAlert(OVLocalizedString("Error"),
                                           OVLocalizedString("Automated briefing transfer is not available. Please, "
                                                             "contact your EFB administrator for assistance."));
        },
        Qt::QueuedConnection);
}

void OVPeerStoreManager::showBluetoothPermissionAlert()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The switch goes off before the multi-peer mode goes on, so the two are never both on here.
    // The alert follows from the event loop and uses the hooks installed at that time, or the
    // plain alert when there are none.
    preferences->setBool(false, peerStoreEnabledPropertyName());
    preferences->setBool(true, multiPeerModeEnabledPropertyName());
    QMetaObject::invokeMethod(
        this,
        [] {
            const QString title = OVLocalizedString("Bluetooth permissions needs to be activated for Automatic Briefing Transfer");
            const QString message = OVLocalizedString("Allow bluetooth permissions in settings");
            if (OVPeerStoreManagerHooks *installed = hooks())
                installed->showAlertToSettings(title, message);
            else
                OVAlertPresenter::presentAlert(title, message);
        },
        Qt::QueuedConnection);
}

void OVPeerStoreManager::peerStoreSwitchedOff()
{
    // The stop may be postponed by a running opening, while the multi-peer preference is set at
    // once.
    stopAfterInitialization();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setBool(true, multiPeerModeEnabledPropertyName());
    // The radio session (with its identity, made on a first launch) and the TCP mode are
    // background work: a first launch writes this switch's default before its first screen has
    // painted, and they start once it has.
    OVFirstPaintGate::runAfterFirstPaint(this, [] {
        // Preferences and hooks are read when this runs and not when it was queued, so a mode
        // switched off before the first paint is not started. Without hooks neither mode starts.
        OVPreferences *current = OVPreferences::sharedInstance();
        OVPeerStoreManagerHooks *installed = hooks();
        if (current->multiPeerModeEnabled() && installed)
            installed->startMultiPeerHandler();
        if (current->tcpModeEnabled() && installed)
            installed->startTCPMode();
    });
}

// Restarts the live queries alone; the subscriptions stay registered throughout, so the
// collections go on syncing. Each new query delivers its whole result again.
void OVPeerStoreManager::reloadPeerStoreCollections()
{
    if (m_briefingManager) {
        // The old query ends before the set-up is queued, so no delivery arrives between here and
        // finishCollectionReload(). The briefings cancel their query, while the other three
        // collections below only release theirs.
        m_briefingManager->cancelLiveQuery();
        QPointer<OVPeerStoreCollectionManager> guarded(m_briefingManager.get());
        m_briefingManager->setupPeerStoreCollection([guarded] {
            if (guarded)
                guarded->finishCollectionReload();
        });
    }
    for (OVPeerStoreCollectionManager *manager :
         {static_cast<OVPeerStoreCollectionManager *>(m_briefingDocumentManager.get()),
          static_cast<OVPeerStoreCollectionManager *>(m_arincDocumentManager.get()),
          static_cast<OVPeerStoreCollectionManager *>(m_arincDocumentXMLManager.get())}) {
        if (!manager)
            continue;
        manager->dropLiveQuery();
        QPointer<OVPeerStoreCollectionManager> guarded(manager);
        manager->setupPeerStoreCollection([guarded] {
            if (guarded)
                guarded->finishCollectionReload();
        });
    }
}

// Closes the store, deletes the folder in the documents and starts again, in that order. An empty
// documents path skips the deletion, and its failure does not prevent the start.
void OVPeerStoreManager::restartPeerStoreCollections(std::function<void()> completionHandler)
{
    QPointer<OVPeerStoreManager> self(this);
    auto restart = [self, completionHandler = std::move(completionHandler)] {
        if (!self)
            return;
        self->stop();
        const QString documents = OVPathUtilities::applicationDocumentsFolderPath();
        if (!documents.isEmpty())
            OVPeerStoreFolder(documents).remove();
        self->start();
        // start() posts its opening to this same object first, and Qt delivers posted calls to one
        // receiver in order, so the handler runs after the opening was tried. It also runs if
        // start() found nothing to do, so it does not prove that a store is open.
        if (completionHandler)
            QMetaObject::invokeMethod(self, completionHandler, Qt::QueuedConnection);
    };
    // During an opening the whole restart waits for finishInitialization(), as the store to be
    // closed does not fully exist yet.
    if (m_initTaskRunning || isPeerStoreInitializing())
        m_afterInitialization.append(std::move(restart));
    else
        restart();
}

void OVPeerStoreManager::setSyncActive(bool active)
{
    // The signal marks real changes only. The member is set before it is emitted, so a slot that
    // asks the manager reads the new value.
    if (m_syncActive == active)
        return;
    m_syncActive = active;
    Q_EMIT syncActiveChanged(active);
}

void OVPeerStoreManager::setConnectedPeersCount(int count)
{
    // Equal counts emit nothing, so stop() with no peers connected stays silent.
    if (m_connectedPeersCount == count)
        return;
    m_connectedPeersCount = count;
    Q_EMIT connectedPeersCountChanged(count);
}

OV_SEAM(OVPeerStoreManager::hooks, OVPeerStoreManager::hooks(), OVPeerStoreManager::setHooks(nullptr));
