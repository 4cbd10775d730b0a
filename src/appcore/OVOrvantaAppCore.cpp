/*
 * Brings the app's services up in a fixed order and then keeps them in step with the app's
 * lifecycle, the sign-in state and the synchronisation. configureCore prepares folders, store,
 * modules and observers, and leaves server checks, indexing and device links until the first
 * screen has painted. After that, notifications drive everything: going to the background stops
 * work and saves, coming back starts the core tasks again, and a synchronisation pauses indexing
 * and server checks until it ends. The lifecycle handlers remove and re-arm one another's
 * observers, so their tokens and flags must change together. Work that is queued or timed holds
 * the core through a guarded pointer or names it as context.
 */
#include "appcore/OVOrvantaAppCore.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVPowerManagerDefault.h"
#include "appcore/OVStartUpSteps.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "documentation/search/OVIndexManager.h"
#include "network/OVSessionCredentials.h"
#include "model/OVPersistency.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVBackgroundTaskScheduler.h"
#include "platform/application/OVUserNotificationCenter.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/peersession/OVPeerSessionPeerID.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "sync/OVEnvironmentVars.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVServerStatusManager20.h"
#include "sync/OVSynchronizationManager.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVBriefingInterDeviceCommunication.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVAlertController.h"


#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QUuid>

namespace {

// Counted from the start of the background work and again from the end of each synchronisation,
// since both schedule the icon.
constexpr int kAppIconDelayMilliseconds = 4000;
// The routine copy of the store starts a while after the first screen has painted; it runs off
// the GUI thread.
constexpr int kStoreBackupDelayMilliseconds = 3000;
// A lower bound only: the scheduler is told not to begin the refresh earlier than five minutes
// after the request.
constexpr int kRefreshEarliestBeginSeconds = 300;
// What a desktop without a location service answers: the service is not available.
constexpr int kLocationAuthorizationRestricted = 1;

// The compact form has no line breaks, so a status takes a single line in the log.
QString describe(const QVariantMap &dictionary)
{
    return QString::fromUtf8(QJsonDocument::fromVariant(dictionary).toJson(QJsonDocument::Compact));
}

void configureAppIconLater(QObject *core)
{
    OVDispatch::after(kAppIconDelayMilliseconds, [] { OVThemeManager::sharedThemeManager()->configureAppIcon(); }, core);
}

void scheduleStoreBackup(QObject *core)
{
    OVDispatch::after(kStoreBackupDelayMilliseconds, [] {
        OVPersistency::sharedPersistency()->startRoutineBackup([](OVPersistency::BackupResult result) {
            // Other results write nothing here.
            if (result == OVPersistency::BackupResult::Made)
                OVLog::info(QStringLiteral("The store was backed up"));
        });
    }, core);
}

}

OVOrvantaAppCore *OVOrvantaAppCore::shared()
{
    return OVSharedInstance<OVOrvantaAppCore>::get([] { return new OVOrvantaAppCore; },
                                                   [](OVOrvantaAppCore *instance) { delete instance; });
}

void OVOrvantaAppCore::resetShared()
{
    OVSharedInstance<OVOrvantaAppCore>::reset();
}

OVOrvantaAppCore::OVOrvantaAppCore()
    : m_powerManager(new OVPowerManagerDefault(this)), m_appURLHandler(std::make_unique<OVAppURLHandler>()),
      m_checkServerChangesTask(QStringLiteral("com.orvanta.app.checkServerChanges"))
{
}

OVOrvantaAppCore::~OVOrvantaAppCore()
{
    // Removes by owner, which also covers the session and peer observers whose tokens are not
    // kept. Several of those callbacks hold a bare this, so one left registered would run on a
    // deleted object.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void OVOrvantaAppCore::applyIdleTimerRule()
{
    m_powerManager->applyIdleTimerRule();
}

void OVOrvantaAppCore::configureCore()
{
    if (m_configured)
        return;
    // Set before the work begins, so a call that comes back in while the core is being configured
    // returns at once instead of starting a second round.
    m_configured = true;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVAppCoreServices &services = OVAppCoreServices::current();

    OVLog::info(QStringLiteral("==== Starting OrvantaApp ===="));
    // What the app did not install runs the core's fallback or nothing; say so once.
    services.logMissingServices();
    // The idle timer stays off for the length of the start; applyIdleTimerRule near the end puts
    // the normal rule back.
    m_powerManager->setIdleTimerEnabledAndApply(false);

    // The managed configuration may carry passwords and keys: their values reach the log redacted.
    preferences->logMDMValues();

    OVLog::info(QStringLiteral("Configuring core.."));
    if (OVSeams::filled(services.configureCredentialsItems, "OVAppCoreServices::configureCredentialsItems"))
        services.configureCredentialsItems();
    OVLog::info(QStringLiteral("Signed in user: ") + preferences->signedInUser());

    OVLog::info(QStringLiteral("Creating Orvanta folders"));
    OVPathUtilities::createOrvantaFolders();

    OVLog::info(QStringLiteral("Initializing database"));
    // The returned context is not used here. The call is made so that the store is up before the
    // modules are loaded.
    OVPersistency::sharedPersistency()->managedObjectContext();
    OVStartUpSteps::mark("store");

    OVLog::info(QStringLiteral("Loading modules"));
    OVModuleManager::sharedModuleManager()->reloadModules();
    OVStartUpSteps::mark("modules");

    // Hands the stored status to the manager, so that modulesWithServerChanges, which reads the
    // manager's latest status, has something to work with before the first check of this run.
    if (preferences->checkServerStatusEnabled())
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(OVServerStatusManager::lastServerStatus());

    OVLog::info(QStringLiteral("Registering notifications"));
    // The observers are in place before coreConfigured is emitted, so a receiver that signs in or
    // starts a synchronisation is already noticed.
    registerNotifications();

    OVLog::info(QStringLiteral("Core is configured and running!"));
    applyIdleTimerRule();
    Q_EMIT coreConfigured();
    OVFirstPaintGate::runAfterFirstPaint(this, [this] { startBackgroundWork(); });
}

void OVOrvantaAppCore::startBackgroundWork()
{
    // Needs a configured core and runs once. Returning to the foreground calls startCoreTasks
    // directly instead, so the store backup is not scheduled again on each return.
    if (!m_configured || m_backgroundWorkStarted)
        return;
    m_backgroundWorkStarted = true;
    OVLog::info(QStringLiteral("Starting core tasks"));
    startCoreTasks();
    scheduleStoreBackup(this);
    configureAppIconLater(this);
}

// Takes the token and flag by reference so that one routine serves all three lifecycle observers;
// the flag makes a repeated call harmless. Any name other than the first two falls to the
// background handler, so a further notification needs a branch of its own.
void OVOrvantaAppCore::addLifecycleObserver(const QString &name, int &token, bool &flag)
{
    if (flag)
        return;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    if (name == OVApplication::didBecomeActiveNotification())
        token = center->addObserver(this, name, [this](const OVNotification &n) { appDidBecomeActiveWithNotification(n); });
    else if (name == OVApplication::willEnterForegroundNotification())
        token = center->addObserver(this, name, [this](const OVNotification &n) { appWillEnterForegroundWithNotification(n); });
    else
        token = center->addObserver(this, name, [this](const OVNotification &n) { appDidEnterBackgroundWithNotification(n); });
    flag = true;
}

// May be called with nothing registered. Token and flag are cleared together, because a flag left
// set would make the next addLifecycleObserver return without registering.
void OVOrvantaAppCore::removeLifecycleObserver(int &token, bool &flag)
{
    if (flag && token > 0)
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    token = 0;
    flag = false;
}

void OVOrvantaAppCore::registerNotifications()
{
    if (m_notificationsRegistered)
        return;
    m_notificationsRegistered = true;
    addLifecycleObserver(OVApplication::didBecomeActiveNotification(), m_didBecomeActiveToken, m_isAppDidBecomeActiveSet);
    addLifecycleObserver(OVApplication::willEnterForegroundNotification(), m_willEnterForegroundToken,
                         m_isWillEnterForegroundNotificationSet);
    addLifecycleObserver(OVApplication::didEnterBackgroundNotification(), m_didEnterBackgroundToken,
                         m_isDidEnterBackgroundNotificationSet);
    // The application object must exist to turn the platform's state changes into notifications.
    OVApplication::sharedApplication();

    // Qt calls slots in the order of their connection, so the core reacts to a state change before
    // the peer store below hears of it.
    connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, this,
            &OVOrvantaAppCore::synchronizationStateChanged);
    // The store follows the session, its switch and the end of every server synchronisation.
    OVPeerStoreManager::shared();
    connect(OVSynchronizationManager::shared(), &OVSynchronizationManager::syncStateChanged, this,
            [](int oldState, int newState) {
                OVPeerStoreManager::shared()->syncStateDidChange(
                    {{QStringLiteral("old"), oldState}, {QStringLiteral("new"), newState}});
            });

    // The tokens of these observers are dropped on purpose of their lifetime: they stay until the
    // destructor removes them by owner, unlike the lifecycle observers, which come and go.
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVSessionCredentials::userDidLoginNotification(),
                        [this](const OVNotification &n) { userDidLoginNotificationWithNotification(n); });
    center->addObserver(this, OVSessionCredentials::userWillLogoutNotification(),
                        [this](const OVNotification &n) { userWillLogoutNotificationWithNotification(n); });
    center->addObserver(this, OVSessionCredentials::userDidLogoutNotification(),
                        [this](const OVNotification &n) { userDidLogoutNotificationWithNotification(n); });
    // The radio session invites the last connected device again on its next start.
    center->addObserver(this, OVDeviceLinkNames::peerSessionDidChangeStateNotification(), [](const OVNotification &n) {
        const QVariant peer = n.userInfo.value(QStringLiteral("peerID"));
        // A missing state reads as 0 and is ignored, as is a peer that does not hold the expected
        // type, so the remembered key is replaced only by a complete notification.
        if (n.userInfo.value(QStringLiteral("state")).toInt() == 2 && peer.canConvert<OVPeerSessionPeerID>())
            OVPreferences::sharedInstance()->setLastConnectedPeerID(peer.value<OVPeerSessionPeerID>().peerKey());
    });
}

// Runs after the first paint and again on each return to the foreground, so whatever is added here
// must bear being started more than once. The preferences are read anew each time, and a change
// made meanwhile takes effect on the next return.
void OVOrvantaAppCore::startCoreTasks()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVLog::info(QStringLiteral("startCoreTasks, checkStatusIntervalMinutes: ")
                + QString::number(preferences->checkStatusIntervalMinutes()));
    if (const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus())
        OVLog::info(QStringLiteral("startCoreTasks, lastServerStatus: ") + describe(status->encodeWithCoder()));

    startCheckingServerChanges();

    if (preferences->isPrioritySyncEnabled())
        startLocationUpdatesForPrioritySync();

    OVIndexManager *indexManager = OVIndexManager::sharedIndexManager();
    if (preferences->isFTSEnabled()) {
        // No crash reporter says whether the last run crashed: indexing starts whenever the
        // session could synchronise.
        if (OVSynchronizationManager::shared()->canSynchronize())
            indexManager->startAll();
    } else {
        indexManager->stopAll();
    }

    // The peer store takes the place of both other links: with it enabled the method ends here and
    // neither the radio session nor the TCP server is started, whatever their preferences say.
    // Without it the two are independent and can both run.
    if (preferences->peerStoreEnabled()) {
        OVPeerStoreManager::shared()->start();
        return;
    }
    if (preferences->multiPeerModeEnabled()) {
        // The radio session's edit hand-over and its protocol-message hand-overs have their
        // receivers before the first peer can reach this device.
        OVBriefingIOSDeviceCommunication::shared();
        OVBriefingInterDeviceCommunication::sharedReceiver();
        OVMultiPeerHandler::shared()->start();
    }
    if (preferences->tcpModeEnabled()) {
        OVBriefingInterDeviceCommunication::sharedReceiver();
        OVDeviceConnectionManager *connections = OVDeviceConnectionManager::shared();
        connections->observeTcpModeEnabledPreference();
        // The preference is read again once its observer is in place, so the server starts by the
        // value of this moment and not by the one read before.
        if (preferences->tcpModeEnabled())
            connections->startSendingBroadcastMessagesAndCreateTCPServer();
    }
}

void OVOrvantaAppCore::startLocationUpdatesForPrioritySync()
{
    // No location service serves this desktop; priority synchronisation goes on without
    // positions, as it does where the user has denied them.
    OVLog::info(QStringLiteral("Location service is not available, authorizationStatus: ")
                + QString::number(kLocationAuthorizationRestricted));
    OVLog::info(QStringLiteral("current SSID: ")
                + QStringLiteral("; authorizationStatus: ") + QString::number(kLocationAuthorizationRestricted));
}

// Called from the core tasks and after a sign-in; without a signed-in user it does nothing, and
// the sign-in handler makes up for that later.
void OVOrvantaAppCore::startCheckingServerChanges()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->checkServerStatusEnabled() || preferences->signedInUser().isEmpty())
        return;
    // Only one of the two checkers is started. An interval of 0 or less keeps the older periodic
    // check off, while the other checker is started without regard to the interval.
    if (preferences->isOrvanta20())
        OVServerStatusManager20::shared()->startServerChangesChecker();
    else if (preferences->checkStatusIntervalMinutes() > 0)
        OVServerStatusManager::sharedServerStatusManager()->checkStatusPeriodically();
    OVLog::info(QStringLiteral("starting periodic server status check"));
}

void OVOrvantaAppCore::stopCheckingServerChanges()
{
    if (!OVPreferences::sharedInstance()->checkServerStatusEnabled())
        return;
    // Both checkers are stopped, whichever is in use, so a change of isOrvanta20 since the start
    // cannot leave the other one running.
    OVServerStatusManager20::shared()->stopServerChangesChecker();
    OVServerStatusManager::sharedServerStatusManager()->stopPeriodicCheck();
}

void OVOrvantaAppCore::registerCheckServerChangesBackgroundTask()
{
    OVBackgroundTaskScheduler *scheduler = OVBackgroundTaskScheduler::sharedScheduler();
    // Keeps a second call from registering the same identifier twice.
    if (scheduler->isRegistered(m_checkServerChangesTask))
        return;
    QPointer<OVOrvantaAppCore> self = this;
    scheduler->registerForTaskWithIdentifier(m_checkServerChangesTask, [self](std::shared_ptr<OVBackgroundTask> task) {
        // The scheduler can outlive the core. With the core gone there is nothing to check, but
        // the task is still completed so that it does not stay open.
        if (self)
            self->handleCheckServerChangesBackgroundTask(task);
        else if (task)
            task->setTaskCompletedWithSuccess(true);
    });
}

void OVOrvantaAppCore::scheduleCheckServerChangesBackgroundTask()
{
    OVError error;
    // A request made at 10:00:00 asks for 10:05:00 at the earliest. A refusal is only logged; the
    // next move to the background submits a new request.
    const QDateTime earliest = OVClock::now().addSecs(kRefreshEarliestBeginSeconds);
    if (!OVBackgroundTaskScheduler::sharedScheduler()->submitTaskRequest(m_checkServerChangesTask, earliest, &error))
        OVLog::info(QStringLiteral("Could not schedule app background refresh: ") + error.description());
}

void OVOrvantaAppCore::handleCheckServerChangesBackgroundTask(const std::shared_ptr<OVBackgroundTask> &task)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QPointer<OVOrvantaAppCore> self = this;
    // Completes the task and submits the next request, so each run arranges its successor. It is
    // captured by value in the callbacks below, which keeps the task alive until an answer
    // arrives. Every path that handles the task itself must run it exactly once.
    auto finish = [self, task] {
        if (task)
            task->setTaskCompletedWithSuccess(true);
        if (self)
            self->scheduleCheckServerChangesBackgroundTask();
    };
    // Nothing is checked without the feature or a user, but the next refresh is still requested,
    // so checks resume by themselves after a later sign-in.
    if (!preferences->checkServerStatusEnabled() || preferences->signedInUser().isEmpty()) {
        finish();
        return;
    }
    OVUserNotificationCenter::currentNotificationCenter()->getDeliveredNotifications(
        [self, task, finish](const QList<OVNotificationRequest> &delivered) {
            // While an earlier notification is still shown, another would add nothing, so the
            // server is not asked at all.
            if (!delivered.isEmpty() || !self) {
                finish();
                return;
            }
            if (OVPreferences::sharedInstance()->isOrvanta20()) {
                // Here the task and the core are handed on and finish is not run, because running
                // it as well would complete the task before the check has been made.
                OVServerStatusManager20::shared()->handleCheckServerChangesBackgroundTask(task, self.data());
                return;
            }
            OVServerStatusManager::sharedServerStatusManager()->checkStatusWithBackgroundTask(
                task, [self, finish](bool newContent) {
                    // The notification is posted before finish completes the task, as the time
                    // granted for background work may end with it.
                    if (newContent && self)
                        self->scheduleServerHasChangesNotificationWithModulesWithServerChangesArray(modulesWithServerChanges());
                    finish();
                });
        });
}

QStringList OVOrvantaAppCore::modulesWithServerChanges()
{
    // Reads the manager's status in memory, not the stored one. Without a status the list is
    // empty.
    const std::optional<OVServerStatus> status = OVServerStatusManager::sharedServerStatusManager()->latestServerStatus();
    QStringList labels;
    if (!status)
        return labels;
    // The table is rebuilt on every call because it holds this status's counts. QT_TRANSLATE_NOOP
    // only marks the labels for the translation tools; the loop below does the translating.
    const QList<QPair<qint64, const char *>> table = {
        {status->newContentNewsTicker(), QT_TRANSLATE_NOOP("Localizable", "News")},
        {status->newContentLibrary(), QT_TRANSLATE_NOOP("Localizable", "Documents")},
        {status->newContentEForms(), QT_TRANSLATE_NOOP("Localizable", "eForms")},
        {status->newContentAppStore(), QT_TRANSLATE_NOOP("Localizable", "AppStore")},
        {status->newContentWebLinks(), QT_TRANSLATE_NOOP("Localizable", "Web Links")},
        {status->newContentBriefing(), QT_TRANSLATE_NOOP("Localizable", "Briefing")},
        {status->newContentNotices(), QT_TRANSLATE_NOOP("Localizable", "Notices")},
        {status->newContentCrewMemo(), QT_TRANSLATE_NOOP("Localizable", "Crew memo")},
        {status->newContentStatusMessages(), QT_TRANSLATE_NOOP("Localizable", "Notifications")},
    };
    // Labels keep the table's order: 3 for the library, 1 for briefings and 0 elsewhere give
    // "Documents" and "Briefing" in the current language. The size of a count does not show.
    for (const auto &[count, label] : table)
        if (count > 0)
            labels.append(OVLocalizedString(label));
    return labels;
}

void OVOrvantaAppCore::scheduleServerHasChangesNotificationWithModulesWithServerChangesArray(
    const std::optional<QStringList> &labels)
{
    OVNotificationRequest request;
    request.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    request.title = OVLocalizedString("New content available.");
    // Only std::nullopt selects the general text. The labels "Documents" and "Briefing" give
    // "Released content: Documents,Briefing". Both values go through one arg call, so a percent
    // sign in a label is not taken for a placeholder.
    request.body = labels ? QStringLiteral("%1: %2").arg(OVLocalizedString("Released content"), labels->join(QLatin1Char(',')))
                          : OVLocalizedString("Please open the OrvantaApp and start synchronization.");
    request.categoryIdentifier = QStringLiteral("alarm");
    request.defaultSound = true;
    OVUserNotificationCenter::currentNotificationCenter()->addNotificationRequest(request);
}

void OVOrvantaAppCore::appDidBecomeActiveWithNotification(const OVNotification &)
{
    // The handler removes itself and is armed again only by a move to the background. Becoming
    // active repeatedly without such a move, for instance by switching windows, therefore does not
    // ask for authentication again.
    removeLifecycleObserver(m_didBecomeActiveToken, m_isAppDidBecomeActiveSet);
    addLifecycleObserver(OVApplication::didEnterBackgroundNotification(), m_didEnterBackgroundToken,
                         m_isDidEnterBackgroundNotificationSet);

    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->isPasscodeEnabled()) {
        if (const auto &gate = OVAppCoreServices::current().authenticateWithBioMetrics; OVSeams::filled(gate, "OVAppCoreServices::authenticateWithBioMetrics"))
            gate();
    }
    if (preferences->checkServerStatusEnabled())
        OVSynchronizationManager::shared()->synchronizeEnvironemntIfNeeded();
    showUpdateAvailableAlertIfNeeded();
}

void OVOrvantaAppCore::appWillEnterForegroundWithNotification(const OVNotification &)
{
    removeLifecycleObserver(m_willEnterForegroundToken, m_isWillEnterForegroundNotificationSet);

    // The move to the background stopped the server checks and the advertising, so the core tasks
    // are started again here.
    startCoreTasks();
    const auto task = m_powerManager->backgroundTaskIdentifier();
    // An empty identifier means that none was ever set, and the invalid one that no task was
    // granted; neither is to be ended. A running task is no longer needed in the foreground.
    if (task && *task != OVApplication::invalidBackgroundTaskIdentifier)
        m_powerManager->endBackgroundTask();
    checkProvisioningProfile();
}

void OVOrvantaAppCore::appDidEnterBackgroundWithNotification(const OVNotification &)
{
    removeLifecycleObserver(m_didEnterBackgroundToken, m_isDidEnterBackgroundNotificationSet);
    // Arms the two handlers for the way back. Their flags make this harmless on the first move,
    // when the observers from registerNotifications may still be in place.
    addLifecycleObserver(OVApplication::willEnterForegroundNotification(), m_willEnterForegroundToken,
                         m_isWillEnterForegroundNotificationSet);
    addLifecycleObserver(OVApplication::didBecomeActiveNotification(), m_didBecomeActiveToken, m_isAppDidBecomeActiveSet);

    OVDeviceConnectionManager::shared()->protocolMessageHandler()->closeConnection();
    OVMultiPeerHandler::shared()->stopAdvertising();
    stopCheckingServerChanges();
    {
        // A failed save keeps the changes in the context for the next one.
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        // The context may be null, and an unchanged one is not written.
        if (context && context->hasChanges())
            context->save();
    }
    if (OVPreferences::sharedInstance()->peerStoreEnabled()) {
        OVPeerStoreManager *store = OVPeerStoreManager::shared();
        // The count is cleared in any case, but synchronisation is stopped only where a store
        // instance exists.
        store->setConnectedPeersCount(0);
        if (store->hasStoreInstance())
            store->stopSync();
    }

    // Extra time is requested only while a synchronisation or indexing is under way. The task ends
    // in one of three ways: the synchronisation finishes, the app returns to the foreground, or
    // the time runs out and the callback ends it. That callback guards the power manager, which
    // may be gone by then.
    if (OVSynchronizationManager::shared()->syncState() == OVSyncStateSynchronizing
        || OVIndexManager::sharedIndexManager()->indexState() == 1) {
        QPointer<OVPowerManagerDefault> power = m_powerManager;
        const auto identifier = OVApplication::sharedApplication()->beginBackgroundTask(
            QStringLiteral("Finish Network Tasks"), [power] {
                if (power)
                    power->endBackgroundTask();
            });
        m_powerManager->setBackgroundTaskIdentifier(identifier);
    }
    scheduleCheckServerChangesBackgroundTask();
}

void OVOrvantaAppCore::synchronizationStateChanged(int oldState, int newState)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Only entering and leaving the synchronising state matter. A change between two other states
    // matches neither branch and does nothing.
    if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing) {
        const auto task = m_powerManager->backgroundTaskIdentifier();
        if (task && *task != OVApplication::invalidBackgroundTaskIdentifier)
            m_powerManager->endBackgroundTask();
        applyIdleTimerRule();
        // Starts again the indexing that the beginning of the synchronisation stopped, now over
        // the new contents.
        if (preferences->isFTSEnabled())
            OVIndexManager::sharedIndexManager()->startAll();
        if (preferences->checkServerStatusEnabled()) {
            if (preferences->isOrvanta20()) {
                OVServerStatusManager20::shared()->startServerChangesChecker();
            } else if (preferences->checkStatusIntervalMinutes() > 0) {
                OVLog::info(QStringLiteral("sync finished, continue periodic server status check"));
                if (std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus()) {
                    // The status is a copy, so it is changed and written back. With the stamp
                    // moved to now, the periodic check started below finds the end of this run and
                    // not the time of an older check.
                    status->setTimeStamp(OVClock::now());
                    OVServerStatusManager::setLastServerStatus(status);
                }
                OVServerStatusManager::sharedServerStatusManager()->checkStatusPeriodically();
            }
            OVLog::info(QStringLiteral("checkStatusIntervalMinutes: ")
                        + QString::number(preferences->checkStatusIntervalMinutes()));
        }
        showUpdateAvailableAlertIfNeeded();
        configureAppIconLater(this);
    } else if (oldState != OVSyncStateSynchronizing && newState == OVSyncStateSynchronizing) {
        // Counterpart of the branch above: the idle timer is off, and indexing and server checks
        // rest until the run ends. What is stopped here has to be started again there.
        m_powerManager->setIdleTimerEnabledAndApply(false);
        OVIndexManager::sharedIndexManager()->stopAll();
        stopCheckingServerChanges();
    }
}

void OVOrvantaAppCore::restartRadioSession()
{
    if (!OVPreferences::sharedInstance()->multiPeerModeEnabled())
        return;
    OVMultiPeerHandler *handler = OVMultiPeerHandler::shared();
    // The old session is stopped before a new peer and session are set up, and only the new one is
    // advertised. Used after both sign-in and sign-out, so the link never carries on from the
    // previous user's session.
    handler->stop();
    handler->setupPeerAndSession();
    handler->startAdvertising();
}

void OVOrvantaAppCore::userDidLoginNotificationWithNotification(const OVNotification &notification)
{
    if (notification.name != OVSessionCredentials::userDidLoginNotification())
        return;
    QPointer<OVOrvantaAppCore> self = this;
    // The restart is queued instead of running inside the notification, so the other observers are
    // not held up by it. The core may be gone when the queue gets there, hence the guarded
    // pointer.
    OVDispatch::async([self] {
        if (!self)
            return;
        self->restartRadioSession();
        self->startCheckingServerChanges();
    });
}

void OVOrvantaAppCore::userWillLogoutNotificationWithNotification(const OVNotification &)
{
    // Runs at once, before the sign-out goes on, whereas the work after the sign-out is queued.
    OVEnvironmentVars::resetEnvironmentVars();
}

void OVOrvantaAppCore::userDidLogoutNotificationWithNotification(const OVNotification &)
{
    QPointer<OVOrvantaAppCore> self = this;
    OVDispatch::async([self] {
        if (!self)
            return;
        self->restartRadioSession();
        self->stopCheckingServerChanges();
    });
}

// Compares the minimum version in the stored status with the running one. If either is unknown the
// answer is no, so a missing status never raises a notice.
bool OVOrvantaAppCore::isAppUpdateAvailable() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
    if (!status || status->minAppVersion().isEmpty())
        return false;
    const QString current = preferences->currentAppVersion();
    if (current.isEmpty())
        return false;
    // Only a result of 1, the minimum being the newer of the two, counts; equal versions give no
    // notice.
    return OVUtilities::compareVersion(status->minAppVersion(), current) == 1;
}

void OVOrvantaAppCore::showUpdateAvailableAlertIfNeeded()
{
    if (!isAppUpdateAvailable() || m_updateAlertWaiting)
        return;
    // The update is a notice, never a modal alert: it comes while the crew member may be typing
    // or clicking in a screen, and must take none of that. It waits until no alert of the run
    // (its end, its error) is up, so that it is not hidden behind one, then says it once.
    m_updateAlertWaiting = true;
    QPointer<OVOrvantaAppCore> self = this;
    // The function must be able to schedule itself again. It holds itself only weakly, as a strong
    // pointer would form a cycle and never be freed; the pending timer holds the strong one, so
    // the function goes when no further attempt is scheduled.
    std::shared_ptr<std::function<void()>> attempt = std::make_shared<std::function<void()>>();
    *attempt = [self, weak = std::weak_ptr<std::function<void()>>(attempt)] {
        if (!self)
            return;
        const QWidgetList windows = QApplication::topLevelWidgets();
        const bool alertUp = std::any_of(windows.cbegin(), windows.cend(), [](QWidget *widget) {
            return widget->isVisible() && qobject_cast<OVAlertController *>(widget);
        });
        // Tries again every 500 ms while an alert is visible. With the first attempt at 300 ms and
        // an alert closed at 1000 ms, the attempts at 300 and 800 are put off and the one at about
        // 1300 shows the notice.
        if (alertUp) {
            if (const std::shared_ptr<std::function<void()>> again = weak.lock())
                OVDispatch::after(500, [again] { (*again)(); });
            return;
        }
        // Cleared before the second check, so that a later trigger can start a new wait even if
        // this one ends without a notice. The check is repeated because the stored status may have
        // changed during the wait.
        self->m_updateAlertWaiting = false;
        if (!self->isAppUpdateAvailable())
            return;
        const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
        OVAlertPresenter::presentNotice(OVLocalizedString("OrvantaApp Update"),
                                        OVLocalizedString("New update of the OrvantaApp is available: %1")
                                            .arg(status ? status->minAppVersion() : QString()));
    };
    // The run's alert is queued behind the state change that brought us here.
    OVDispatch::after(300, [attempt] { (*attempt)(); });
}

void OVOrvantaAppCore::checkProvisioningProfile()
{
    // Empty text means there is no expiry date to judge, which differs from a text that cannot be
    // read.
    const QString text = OVUtilities::checkProfileExpirationDate();
    if (text.isEmpty())
        return;
    const QDateTime expiry = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(text);
    // An unreadable date counts as already passed: the user is warned rather than surprised.
    const int days = expiry.isValid() ? OVDateFormatter::daysBetweenDate(OVClock::now(), expiry) : 0;
    // The limit is inclusive: 5 days left warns, 6 does not. An unreadable date was set to 0 and
    // so warns as well.
    if (days <= 5)
        OVAlertPresenter::presentAlert(OVLocalizedString("OrvantaApp Warning"),
                                       OVLocalizedString("Your application will expire in few days, please update!"));
}

std::optional<QString> OVOrvantaAppCore::moduleDataWarningBeforeSignOut() const
{
    const QString warning = OVModuleManager::sharedModuleManager()->checkModuleDataBeforeSignOut();
    // Turns the registry's empty text into std::nullopt, so the caller can test for a warning
    // without looking at the text. A warning keeps the line break it begins with.
    if (warning.isEmpty())
        return std::nullopt;
    return warning;
}
