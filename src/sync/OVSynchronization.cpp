// The steps of a run and what moves it from one to the next (executeNextSyncStep decides, with
// executeHandleIsStopping for a stop; enterSyncStep refuses anything else):
//
//   from                         to                    when
//   Idle                         Connect               synchronize() starts the run
//   Connect ... LoadMetadata     the next step         the step ended well
//   SynchronizeModules           SynchronizeLogger     the modules ended, an error or a stop
//   Idle ... SynchronizeModules  SynchronizeLogger     an error, or a stop (first generation);
//                                                      from Idle: one that came before step 1
//   Idle ... SynchronizeModules  Cancel                a stop (second generation: no log upload)
//   SynchronizeLogger            Finalize              the logs went up, or an error
//   SynchronizeLogger            Cancel                a stop
//   Finalize, Cancel             (none)                the run has ended; the next one resets
//                                                      to Idle before it starts
#include "sync/OVSynchronization.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVDeviceRegistration.h"
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVServerStatusNames.h"
#include "network/OVBackendConnectivity.h"
#include "network/OVInternetReachability.h"
#include "network/OVLogUploadObject.h"
#include "network/OVLogger.h"
#include "network/OVSessionCredentials.h"
#include "network/OVURLError.h"
#include "network/OVUploadOperation.h"
#include "network/OVUploadOperationObserver.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVLoggerProvider.h"
#include "preferences/OVPreferences.h"
#include "sync/OVDownloadMenuXMLAutomatedSync.h"
#include "sync/OVEnvironmentVarsAutomatedSync.h"
#include "sync/OVEnvironmentVarsRequesting.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVSynchronizationManager.h"
#include "sync/OVSynchronizeEnvironment.h"
#include "sync/OVSystemFileSynchronizer.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <thread>

namespace {

// The string is both the factory key and the text used to find the module, and
// onlyEnvironmentModuleActive compares it exactly with name().
const char *const OVSynchronizationEnvironmentModule = "OVSynchronizeEnvironment";

// Guards the class map, the menu loader and the confirmations provider. Callers copy the function
// they need under the lock and call it after releasing it, because a QMutex is not recursive and a
// hook that set another hook would otherwise deadlock.
QMutex &OVSynchronizationHookMutex()
{
    static QMutex mutex;
    return mutex;
}

std::map<QString, OVSynchronization::ModuleFactory> &OVSynchronizationModuleClasses()
{
    // The environment and system-file modules, the run's own.
    static std::map<QString, OVSynchronization::ModuleFactory> classes = {
        {QString::fromLatin1(OVSynchronizationEnvironmentModule), [] { return new OVSynchronizeEnvironment(); }},
        {QStringLiteral("OVSystemFileSynchronizer"), [] { return new OVSystemFileSynchronizer(); }},
    };
    return classes;
}

// Stays empty until setMenuXMLLoader fills it. loadMetadataInThread then moves straight to the
// next step instead of failing the run.
std::function<std::optional<OVError>()> &OVSynchronizationMenuLoader()
{
    static std::function<std::optional<OVError>()> loader;
    return loader;
}

// The provider hands out a plain pointer. The run neither reparents nor deletes that module, so
// sendConfirmation watches it through a QPointer.
std::function<OVSynchronizeModule *()> &OVSynchronizationConfirmationsProvider()
{
    static std::function<OVSynchronizeModule *()> provider;
    return provider;
}

// Decides three things: whether a failed device registration ends the run, whether the log upload
// is skipped, and whether the login screen is requested at the end. No error counts as false.
bool OVSynchronizationIsAuthenticationError(const std::optional<OVError> &error)
{
    // 401: the second generation's refusal of a token that the session could not renew (the
    // transfer layer has tried once).
    return error && (error->code() == 905 || error->code() == 906 || error->code() == 908 || error->code() == 401);
}

}

// The shared instance belongs to the manager, so callers going through either class reach the same
// object and the same run state.
OVSynchronization *OVSynchronization::sharedSynchronize()
{
    return OVSynchronizationManager::shared();
}

OVSynchronization::OVSynchronization()
    : m_ovUploadObserver(std::make_unique<OVUploadOperationObserver>())
{
    // The session must be installed before the first can-synchronise question.
    OVAuthenticationController::sharedAuthenticationController();
    // Two separate countdowns: this one runs while the network is gone, whatever the step, while
    // m_stepTimer limits the wait for one step's answer and is stopped at each step change.
    m_connectivityAbortTimer = new OVClockTimer(this);
    connect(m_connectivityAbortTimer, &OVClockTimer::timeout, this, &OVSynchronization::stopSynchronizationBecauseOfConnectivity);
    m_stepTimer = new OVClockTimer(this);
    connect(m_stepTimer, &OVClockTimer::timeout, this, &OVSynchronization::stepTimedOut);

    registerModules();
    // The reachability callback only copies the QPointer and posts. The pointer is tested on the
    // GUI thread, so a change reported while this object goes away ends in nothing.
    QPointer<OVSynchronization> self = this;
    m_internetReachability20 = std::make_unique<OVInternetReachability>([self](OVInternetReachabilityStatus status) {
        OVDispatch::async([self, status] {
            if (self)
                self->handleReachabilityChange(status);
        });
    });
    // The logout observer is added regardless of the preferences. The one for the server status
    // depends on the preference as it stands at construction; synchronizeEnvironemntIfNeeded reads
    // the preference again on each notification, so switching it off later also takes effect.
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVSessionCredentials::userWillLogoutNotification(), [this](const OVNotification &notification) {
        userWillLogoutNotification(notification.value);
    });
    if (OVPreferences::sharedInstance()->checkServerStatusEnabled())
        center->addObserver(this, OVServerStatusNames::serverStatusChangedNotification(),
                            [this](const OVNotification &) { synchronizeEnvironemntIfNeeded(); });
}

OVSynchronization::~OVSynchronization()
{
    // The controller's destructor stops the modules, and a stopping module reports its progress:
    // that must not reach this object once it is being destroyed.
    for (OVSynchronizeModule *module : synchronizeModules())
        disconnect(module, nullptr, this, nullptr);
    // The queue exists only once a run has uploaded logs.
    if (m_uploadQueue)
        m_uploadQueue->cancelAllOperations();
    // The observer is a member and outlives this body, so its delegate is cleared here to keep a
    // late upload callback from reaching a half-destroyed object.
    m_ovUploadObserver->setUploadOperationObserverDelegate(nullptr);
}

// ---- Registry

void OVSynchronization::setMenuXMLLoader(std::function<std::optional<OVError>()> loader)
{
    // A run that has already copied the previous loader finishes with it; the new one counts from
    // the next metadata step.
    QMutexLocker locker(&OVSynchronizationHookMutex());
    OVSynchronizationMenuLoader() = std::move(loader);
}

void OVSynchronization::setConfirmationsModuleProvider(std::function<OVSynchronizeModule *()> provider)
{
    QMutexLocker locker(&OVSynchronizationHookMutex());
    OVSynchronizationConfirmationsProvider() = std::move(provider);
}

// The app's root fills both; a test leaves the menu XML out by emptying its loader, which the
// run then skips, saying so once.
OV_SEAM(OVSynchronization::setMenuXMLLoader, OVSynchronizationMenuLoader(), OVSynchronization::setMenuXMLLoader({}));
OV_SEAM(OVSynchronization::setConfirmationsModuleProvider, OVSynchronizationConfirmationsProvider(),
        OVSynchronization::setConfirmationsModuleProvider({}));

// The modules come before the automated synchronisations that refer to them by name. The menu one
// is created only if its interval is above 0 at construction, so raising the preference from 0
// later does not create it here.
void OVSynchronization::registerModules()
{
    registerModuleForClassName(QString::fromLatin1(OVSynchronizationEnvironmentModule));
    registerModuleForClassName(QStringLiteral("OVSystemFileSynchronizer"));
    m_environmentVarsAutomatedSync = new OVEnvironmentVarsAutomatedSync(QString::fromLatin1(OVSynchronizationEnvironmentModule), this);
    if (OVPreferences::sharedInstance()->timeIntervalForMenuXMLDownloadAutomatedSync() > 0)
        m_downloadMenuXMLAutomatedSync = new OVDownloadMenuXMLAutomatedSync(QStringLiteral("OVSynchronizeDocuments"), this);
}

// Creates the module through its factory and hands it to registerSynchronizeModule. A class name
// without a factory, or a factory that returns null, is passed over silently.
void OVSynchronization::registerModuleForClassName(const QString &className)
{
    // Copied out so that the factory runs without the hook mutex held.
    ModuleFactory factory;
    {
        QMutexLocker locker(&OVSynchronizationHookMutex());
        const auto found = OVSynchronizationModuleClasses().find(className);
        if (found != OVSynchronizationModuleClasses().end())
            factory = found->second;
    }
    if (!factory)
        return;
    if (OVSynchronizeModule *module = factory()) {
        // Parenting comes first, so a module that registration then refuses is still deleted
        // together with this object.
        module->setParent(this);
        registerSynchronizeModule(module);
    }
}

// Makes a module part of the run: the delegate calls tell when it ended, the signals carry
// progress and texts. The early return keeps a null or refused module from getting a delegate or
// any connections.
void OVSynchronization::registerSynchronizeModule(OVSynchronizeModule *module)
{
    if (!module || !addSynchronizeModule(module))
        return;
    module->setDelegate(this);
    // Modules report from any thread; the run follows on the GUI thread.
    connect(module, &OVSynchronizeModule::progressChanged, this, &OVSynchronization::updateProgressFromModules);
    connect(module, &OVSynchronizeModule::reportChanged, this, [this](const QString &text) { setReport(text); });
    connect(module, &OVSynchronizeModule::secondaryReportChanged, this,
            [this](const QString &text) { setSecondaryReport(text); });
}

// Looks the module up by substring like synchronizeModuleByName, so an abbreviated name removes
// the first match. The module is detached but not deleted here.
void OVSynchronization::unregisterModule(const QString &name)
{
    OVSynchronizeModule *module = synchronizeModuleByName(name);
    if (!module)
        return;
    disconnect(module, nullptr, this, nullptr);
    // The delegate is cleared only while it is still this object; one that somebody else has set
    // since then stays.
    if (module->delegate() == this)
        module->setDelegate(nullptr);
    removeSynchronizeModule(module);
}

// Matches by substring and returns the first hit in registration order: "Documents" finds a module
// named "OVSynchronizeDocuments". An empty text is contained in every name and so yields the first
// module.
OVSynchronizeModule *OVSynchronization::synchronizeModuleByName(const QString &text) const
{
    for (OVSynchronizeModule *module : synchronizeModules())
        if (module->name().contains(text))
            return module;
    return nullptr;
}

// Compares the whole name, unlike synchronizeModuleByName, and looks only at the modules of the
// current run. A name that is merely part of another therefore finds nothing here.
OVSynchronizeModule *OVSynchronization::activeSynchronizeModuleByName(const QString &name) const
{
    for (OVSynchronizeModule *module : activeSynchronizeModules())
        if (module->name() == name)
            return module;
    return nullptr;
}

// Built on first use and kept, so the connection step and the device registration go through the
// same object.
OVBackendConnectivity *OVSynchronization::backendConnectivity()
{
    if (!m_backendConnectivity)
        m_backendConnectivity = std::make_unique<OVBackendConnectivity>();
    return m_backendConnectivity.get();
}

// Built on first use, which is the application log written after the confirmations. It shares the
// persistent store coordinator of the app's persistency but has a private queue of its own.
OVManagedObjectContext *OVSynchronization::syncContext()
{
    if (!m_syncContext) {
        m_syncContext = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::PrivateQueueConcurrencyType);
        m_syncContext->setPersistentStoreCoordinator(OVPersistency::sharedPersistency()->persistentStoreCoordinator());
    }
    return m_syncContext.get();
}

// ---- Starting and stopping

OVCanSyncState OVSynchronization::canSynchronizeState() const
{
    // Being offline wins over the other answers. The null test is needed because the constructor
    // registers modules before it creates the reachability object.
    if (m_internetReachability20 && m_internetReachability20->status() == OVInternetReachabilityStatus::notReachable)
        return OVCanSyncStateNoInternet;
    // A run that is winding down after a stop still counts as running, so no new run can reset its
    // state underneath it.
    if (m_isStopping)
        return OVCanSyncStateRunning;
    return OVSynchronizeModule::canSynchronizeState();
}

void OVSynchronization::synchronize()
{
    OVLog::info(QStringLiteral("Synchronization starts"));
    synchronizeSynchronizeModules(synchronizeModules());
}

// Names that match nothing are dropped. Even an empty result can start a run, because the
// environment module is added below if it is registered.
void OVSynchronization::synchronizeSynchronizeModulesByName(const QStringList &names)
{
    QList<OVSynchronizeModule *> modules;
    for (const QString &name : names)
        if (OVSynchronizeModule *module = synchronizeModuleByName(name))
            modules.append(module);
    synchronizeSynchronizeModules(modules);
}

// Starts a run: it refuses when synchronising is not possible, clears what the last run left,
// activates the modules and launches the first step. Must be called on the GUI thread; a refusal
// is silent, so callers see it only from the unchanged state.
void OVSynchronization::synchronizeSynchronizeModules(const QList<OVSynchronizeModule *> &modules)
{
    OV_ASSERT_MAIN_THREAD();
    // Held until the function returns, and so also while the first step is launched. A connection
    // answer that comes back at once on the GUI thread runs the following steps under this lock
    // too.
    QMutexLocker locker(&m_runLock);
    if (!canSynchronize())
        return;
    QStringList names;
    for (OVSynchronizeModule *module : modules)
        names.append(module->name());
    OVLog::info(QStringLiteral("synchronization modules: (%1)").arg(names.join(QStringLiteral(", "))));
    // executeNextSyncStep, stop and the module reports act only in the Synchronizing state, so
    // Waiting keeps them from moving the run while it is being set up.
    setSyncState(OVSyncStateWaiting);
    OVPreferences::sharedInstance()->setSynchronizeLastSyncStartDate(OVClock::now());
    // Must come before the activation below, since it empties the list of active modules.
    resetSynchronize();

    // Works on a copy so that the environment module can join runs that did not ask for it. This
    // is why executeStepLoadMetadata counts it among the active modules.
    QList<OVSynchronizeModule *> list = modules;
    OVSynchronizeModule *environment = synchronizeModuleByName(QString::fromLatin1(OVSynchronizationEnvironmentModule));
    if (environment && !list.contains(environment))
        list.append(environment);
    activateSynchronizeModules(list);

    // The state must change first: executeNextSyncStep returns at once in any other state.
    setSyncState(OVSyncStateSynchronizing);
    executeNextSyncStep();
}

void OVSynchronization::resetSynchronize()
{
    // An error left over from the last run would send the new one from Idle straight to
    // SynchronizeLogger, and a leftover m_isStopping would cancel it. Note that m_stepSerial is
    // not reset, so answers belonging to an earlier run stay invalid.
    setError(std::nullopt);
    setWarning(std::nullopt);
    setActiveSynchronizeModules({});
    // The run has ended (or never started): a reset, not a step.
    m_syncStep = OVSyncStep::Idle;
    m_isStopping = false;
    // Progress starts again with the run and only grows from here.
    OVSynchronizeModule::setProgress(0);
}

// A name that is already active is skipped, so a module listed twice is activated and started
// once.
void OVSynchronization::activateSynchronizeModules(const QList<OVSynchronizeModule *> &modules)
{
    for (OVSynchronizeModule *module : modules) {
        if (!module || activeSynchronizeModuleByName(module->name()))
            continue;
        module->activate();
        appendActiveSynchronizeModule(module);
    }
}

// Outside step 7 this only raises the flag. The current step ends by its answer or its timeout,
// and executeNextSyncStep then takes the stopping path. A second call during the same stop does
// nothing.
void OVSynchronization::stop()
{
    OV_ASSERT_MAIN_THREAD();
    if (syncState() != OVSyncStateSynchronizing || m_isStopping)
        return;
    setReport(OVLocalizedString("synchronization canceled"));
    m_isStopping = true;
    if (m_syncStep != OVSyncStep::SynchronizeModules)
        return;
    // Waiting modules were never started and would never report an end, so they are marked
    // cancelled here; otherwise isActiveModulesSynching would hold the run for ever. If the last
    // running module reports its stop inside this loop, the run may already be over when the loop
    // ends, and the extra executeNextSyncStep then returns at its state check.
    for (OVSynchronizeModule *module : activeSynchronizeModules()) {
        if (module->syncState() == OVSyncStateSynchronizing)
            module->stop();
        else if (module->syncState() == OVSyncStateWaiting)
            module->setSyncState(OVSyncStateCancelled);
    }
    // Nothing was running: no module end will move the run on.
    if (!isActiveModulesSynching())
        executeNextSyncStep();
}

void OVSynchronization::synchronizeEnvironemnt()
{
    if (canSynchronize())
        synchronizeSynchronizeModulesByName({QString::fromLatin1(OVSynchronizationEnvironmentModule)});
}

void OVSynchronization::synchronizeEnvironemntIfNeeded()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // With automated synchronisation of the environment switched on, that mechanism is left to do
    // the work and a status change starts nothing here.
    if (!preferences->checkServerStatusEnabled() || preferences->isEnvironmentVarsAutomatedSyncEnabled())
        return;
    // Without a stored status, or with a count of 0 for the environment, there is nothing to
    // fetch.
    const std::optional<OVServerStatus> status = OVServerStatusManager::sharedServerStatusManager()->latestServerStatus();
    if (status && status->newContentEnvironment() > 0)
        synchronizeEnvironemnt();
}

void OVSynchronization::userWillLogoutNotification(const QVariant &object)
{
    // A notification whose value is not a string leaves the stored dates alone.
    if (object.typeId() != QMetaType::QString)
        return;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Null dates erase the trace of earlier runs, so they are not shown or used for the next user.
    preferences->setSynchronizeLastSyncFinishDate(QDateTime());
    preferences->setSynchronizeLastSyncStartDate(QDateTime());
    preferences->setSynchronizeLastSyncState(0);
    preferences->setSynchronizeLastSuccessfulSyncDate(QDateTime());
}

// ---- Progress

double OVSynchronization::progressSumOfActiveModules() const
{
    // The mean of the modules' progress, weighted by totalDuration. A module of duration 3 at 0.5
    // and one of duration 1 at 1.0 give (1.5 + 1) / 4 = 0.625.
    double sum = 0;
    double weights = 0;
    for (OVSynchronizeModule *module : activeSynchronizeModules()) {
        const double progress = module->progress();
        // A module whose progress lies outside 0 to 1 is left out together with its weight, so it
        // does not pull the mean down.
        if (progress < 0 || progress > 1)
            continue;
        sum += progress * module->totalDuration();
        weights += module->totalDuration();
    }
    // With no usable module, or durations that add up to 0, the result is 0 instead of a division
    // by zero.
    return weights > 0 ? sum / weights : 0;
}

// Waiting counts as busy. When the first module ends before the second has been started, the run
// must not yet leave step 7. An empty list is not busy.
bool OVSynchronization::isActiveModulesSynching() const
{
    for (OVSynchronizeModule *module : activeSynchronizeModules())
        if (module->syncState() == OVSyncStateWaiting || module->syncState() == OVSyncStateSynchronizing)
            return true;
    return false;
}

void OVSynchronization::setRunProgress(double progress)
{
    // Progress never falls within a run. Device registration sets 0.05, so the 0.03 that the
    // status check sets afterwards is ignored.
    if (syncState() == OVSyncStateSynchronizing && progress < this->progress())
        return;
    OVSynchronizeModule::setProgress(progress);
}

void OVSynchronization::updateProgressFromModules()
{
    // The modules' share counts only while they work: before step 7 their activation (progress
    // 0) says nothing about the run, after it the fixed values of the late steps apply.
    if (syncState() != OVSyncStateSynchronizing || m_syncStep != OVSyncStep::SynchronizeModules)
        return;
    // With m at 0.8, modules that are half done give 0.2 + 0.8 * 0.5 = 0.6.
    const double m = m_maxProgressOfSynchronizeModules;
    setRunProgress((1 - m) + m * progressSumOfActiveModules());
}

// Replaces whatever error the run holds, and nullopt clears it. A successful connection answer
// relies on that, since it passes its empty error through here.
void OVSynchronization::setRunError(const std::optional<OVError> &error)
{
    setError(error);
}

// ---- Transitions

void OVSynchronization::executeNextSyncStep()
{
    // Step changes happen on the GUI thread only; a call from elsewhere is posted there. The state
    // is tested after the hop, so a run that ended in the meantime is not moved.
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronization> self = this;
        OVDispatch::async([self] {
            if (self)
                self->executeNextSyncStep();
        });
        return;
    }
    if (syncState() != OVSyncStateSynchronizing)
        return;
    // Leaving a step ends its countdown, and the new serial invalidates the answers still under
    // way for it: continueStep drops closures that carry the old number.
    m_stepTimer->stop();
    ++m_stepSerial;
    const OVSyncStep before = m_syncStep;
    // An error takes precedence over a stop, and both over the normal order. A connection error in
    // step 1 therefore skips to SynchronizeLogger, so that the logs of a failed run can still go
    // up, and the next call leads to Finalize.
    if (error())
        enterSyncStep(m_syncStep == OVSyncStep::SynchronizeLogger ? OVSyncStep::Finalize : OVSyncStep::SynchronizeLogger);
    else if (m_isStopping)
        executeHandleIsStopping();
    else
        enterSyncStep(OVSyncStep(int(m_syncStep) + 1));
    // The step is compared instead of a return value, which covers all three branches above,
    // including executeHandleIsStopping, which returns nothing.
    if (m_syncStep == before) {
        // A refused step: nothing would move the run on any more, so it ends here as failed
        // rather than stay "synchronizing" for ever.
        setReport(OVLocalizedString("synchronization failed"));
        finalizeSynchronization(OVSyncStateFailed);
        return;
    }
    Q_EMIT syncStepChanged(m_syncStep);
    // A step that finishes at once calls executeNextSyncStep from inside this call, so several
    // steps, even the rest of the run, can be nested here. Code added after this line could not
    // rely on m_syncStep or the state.
    runStep(m_syncStep);
}

// A stop takes two moves: first to SynchronizeLogger, which ends the log and, seeing m_isStopping,
// skips the upload, then from there to Cancel.
void OVSynchronization::executeHandleIsStopping()
{
    enterSyncStep(m_syncStep == OVSyncStep::SynchronizeLogger ? OVSyncStep::Cancel : OVSyncStep::SynchronizeLogger);
}

// Relies on the numeric order of OVSyncStep. Steps up to SynchronizeModules must follow their
// direct predecessor, so a new step inserted into the enumeration changes which moves are allowed
// here and what the "+ 1" in executeNextSyncStep reaches.
bool OVSynchronization::isSyncStepTransitionAllowed(OVSyncStep from, OVSyncStep to)
{
    const int step = int(from);
    switch (to) {
    // Idle is never entered as a step; resetSynchronize assigns it directly between runs.
    case OVSyncStep::Idle: return false;
    case OVSyncStep::Connect: return from == OVSyncStep::Idle;
    case OVSyncStep::StartLogger:
    case OVSyncStep::RegisterDevice:
    case OVSyncStep::CheckStatus:
    case OVSyncStep::UploadConfirmations:
    case OVSyncStep::LoadMetadata:
    case OVSyncStep::SynchronizeModules: return step + 1 == int(to);
    // Reachable from Idle and steps 1 to 7, because errors and stops jump here from wherever the
    // run stands.
    case OVSyncStep::SynchronizeLogger: return step <= int(OVSyncStep::SynchronizeModules);
    case OVSyncStep::Finalize: return from == OVSyncStep::SynchronizeLogger;
    case OVSyncStep::Cancel: return step <= int(OVSyncStep::SynchronizeLogger);
    }
    return false;
}

// The one place the step changes within a run. Release builds keep the check (a wrong step would
// run work out of order, e.g. upload before registering): the step is refused with an error in
// the log; a debug build stops at once.
bool OVSynchronization::enterSyncStep(OVSyncStep step)
{
    if (!isSyncStepTransitionAllowed(m_syncStep, step)) {
        OVLog::error(QStringLiteral("Synchronization step %1 may not follow step %2: refused")
                         .arg(int(step))
                         .arg(int(m_syncStep)));
        Q_ASSERT_X(false, "OVSynchronization::enterSyncStep", "a synchronization step that may not follow the current one");
        return false;
    }
    m_syncStep = step;
    return true;
}

void OVSynchronization::runStep(OVSyncStep step)
{
    // Without a default case, compilers that check switches over enumerations can point out a step
    // that was added without its work.
    switch (step) {
    case OVSyncStep::Idle: break;
    case OVSyncStep::Connect: executeConnectionStep(); break;
    case OVSyncStep::StartLogger: executeStartLoggerStep(); break;
    case OVSyncStep::RegisterDevice: executeRegisterDeviceStep(); break;
    case OVSyncStep::CheckStatus: executeCheckStatusStep(); break;
    case OVSyncStep::UploadConfirmations: executeStepUploadConfirmations(); break;
    case OVSyncStep::LoadMetadata: executeStepLoadMetadata(); break;
    case OVSyncStep::SynchronizeModules: executeStepSynchronizeModules(); break;
    case OVSyncStep::SynchronizeLogger: executeStepSynchronizeLogger(); break;
    case OVSyncStep::Finalize: executeStepFinalizeSynchronization(); break;
    case OVSyncStep::Cancel: executeStepCancelSynchronization(); break;
    }
}

// The gate for asynchronous answers: the caller captures m_stepSerial when it sends its request,
// and the function runs only while that serial is current and the run is still going. If step 1
// starts as serial 1 and times out, the run moves on to serial 2, and an answer arriving later
// with 1 is dropped.
void OVSynchronization::continueStep(quint64 serial, std::function<void()> function)
{
    QPointer<OVSynchronization> self = this;
    // The tests sit inside the closure, so for a posted answer they are made when it runs and not
    // when it was posted. On the GUI thread it runs at once, within the caller's stack.
    auto run = [self, serial, function = std::move(function)] {
        if (!self || self->syncState() != OVSyncStateSynchronizing || self->m_stepSerial != serial)
            return;
        if (function)
            function();
    };
    if (OVDispatch::isMainThread())
        run();
    else
        OVDispatch::async(std::move(run));
}

// Calling it again within a step grants a whole new wait, as loadMetadataInThread does. The module
// step and the log upload do not arm it, so they may take as long as they need.
void OVSynchronization::armStepTimeout()
{
    m_stepTimer->start(stepTimeoutMilliseconds);
}

// Ends a step whose answer did not come. The error sends the run to the log upload and then to
// Finalize, where it counts as failed unless it was being stopped.
void OVSynchronization::stepTimedOut()
{
    if (syncState() != OVSyncStateSynchronizing)
        return;
    OVLog::error(QStringLiteral("Synchronization step %1 did not end in time").arg(int(m_syncStep)));
    OVError timeout(OVPreferences::sharedInstance()->errorDomain(), OVURLError::TimedOut,
                    OVLocalizedString("Synchronization Error"),
                    OVLocalizedString("The server did not answer in time. Please try again later."));
    // An error the run already holds is the earlier cause and is kept.
    if (!error())
        setRunError(timeout);
    // The late answer of the step that timed out is dropped (its serial is gone).
    executeNextSyncStep();
}

// ---- Steps 1 to 6

void OVSynchronization::executeConnectionStep()
{
    // Taken before the request goes out; read inside the completion, it would be the serial of
    // whatever step is current by then and would prove nothing.
    const quint64 serial = m_stepSerial;
    armStepTimeout();
    QPointer<OVSynchronization> self = this;
    backendConnectivity()->configureConnectionWithCompletionHandler(
        [self, serial](const std::optional<QUrl> &, const std::optional<OVError> &error) {
            if (!self)
                return;
            self->continueStep(serial, [self, error] {
                self->setRunError(error);
                self->executeNextSyncStep();
            });
        });
}

void OVSynchronization::executeStartLoggerStep()
{
    setReport(OVLocalizedString("start logger"));
    OVLog::info(QStringLiteral("Synchronization step: logger initialization"));
    OVLogger *logger = OVLogger::sharedLogger();
    // The logger is started before it is given the network status and asked for its connection ID.
    // This step waits for no answer, so it arms no timeout.
    logger->start();
    logger->setNetworkStatusString(m_internetReachability20->stringForReachability());
    OVLog::info(QStringLiteral("ConnectionID:%1").arg(logger->connectionID()));
    setRunProgress(0.02);
    executeNextSyncStep();
}

void OVSynchronization::executeRegisterDeviceStep()
{
    setReport(OVLocalizedString("register device"));
    OVLog::info(QStringLiteral("Synchronization step: device registration"));
    armStepTimeout();
    registerDevice();
    setRunProgress(0.05);
}

// Two requests in a row, the connection and then the registration, share one serial and one
// countdown, so both together must finish within a single step timeout.
void OVSynchronization::registerDevice()
{
    const quint64 serial = m_stepSerial;
    QPointer<OVSynchronization> self = this;
    backendConnectivity()->configureConnectionWithCompletionHandler([self, serial](const std::optional<QUrl> &url,
                                                                                   const std::optional<OVError> &error) {
        if (!self)
            return;
        self->continueStep(serial, [self, serial, url, error] {
            if (error) {
                OVLog::error(QStringLiteral("Configuring URL %1 connection failed due to error %2")
                                 .arg(url ? url->toString(QUrl::RemoveUserInfo) : QString(), error->description()));
                const QString text = OVLocalizedString(
                    "Connection to the Orvanta server could not be established. This might be a network connectivity "
                    "issue, please try again later. Original error: \"%1\"");
                // The new error keeps the original code, because the later checks for
                // authentication errors look at the code alone.
                self->setRunError(OVUtilities::errorWithTitle(OVLocalizedString("Connection failed"),
                                                              text.arg(error->title()), error->code()));
                self->executeNextSyncStep();
                return;
            }
            // Kept as a member because the registration answers later; a local object would be
            // destroyed before its completion is called.
            self->m_ovDeviceRegistration = std::make_unique<OVDeviceRegistration>();
            self->m_ovDeviceRegistration->registerDeviceWithCompletionHandler([self, serial](const std::optional<OVError> &failure) {
                if (!self)
                    return;
                self->continueStep(serial, [self, failure] {
                    if (failure) {
                        OVLog::error(QStringLiteral("Device registration failed %1").arg(failure->description()));
                        // Other registration failures are only logged and the run goes on. An
                        // authentication error is kept, so the run ends early and Finalize
                        // requests the login screen.
                        if (OVSynchronizationIsAuthenticationError(failure))
                            self->setRunError(failure);
                    } else {
                        OVLog::info(QStringLiteral("Device registered successfully"));
                        // The user is recorded as signed in only after the registration succeeded.
                        OVPreferences::sharedInstance()->setSignedInUser(
                            OVAuthenticationController::sharedAuthenticationController()->user());
                    }
                    self->executeNextSyncStep();
                });
            });
        });
    });
}

void OVSynchronization::executeCheckStatusStep()
{
    const quint64 serial = m_stepSerial;
    armStepTimeout();
    QPointer<OVSynchronization> self = this;
    // The answer's value is ignored, so a negative one does not end the run. Only a missing answer
    // does, through the step timeout.
    OVServerStatusManager::sharedServerStatusManager()->checkStatusWithCompletionHandler([self, serial](bool) {
        if (!self)
            return;
        self->continueStep(serial, [self] {
            self->setRunProgress(0.03);
            self->executeNextSyncStep();
        });
    });
}

void OVSynchronization::executeStepUploadConfirmations()
{
    setReport(OVLocalizedString("send confirmations"));
    OVLog::info(QStringLiteral("Synchronization step: sending confirmations"));
    QPointer<OVSynchronization> self = this;
    // Shared ending for both branches below. It also runs after a failed upload: the application
    // log is still written, and executeNextSyncStep then finds the error.
    auto next = [self] {
        if (!self)
            return;
        self->setRunProgress(0.07);
        OVLogger::sharedLogger()->logApplication(self->syncContext());
        self->executeNextSyncStep();
    };
    // Asks for a registered documents module, not an active one, so a run limited to other modules
    // sends confirmations too.
    if (synchronizeModuleByName(QStringLiteral("OVSynchronizeDocuments")))
        sendConfirmation(next);
    else
        next();
}

// Runs the confirmations module outside the list of active modules and calls then once its outcome
// is known. Without a provider, or when the provider returns null, then is called at once.
void OVSynchronization::sendConfirmation(std::function<void()> then)
{
    std::function<OVSynchronizeModule *()> provider;
    {
        QMutexLocker locker(&OVSynchronizationHookMutex());
        provider = OVSynchronizationConfirmationsProvider();
    }
    OVSynchronizeModule *confirmations =
        OVSeams::filled(provider, "OVSynchronization::setConfirmationsModuleProvider") ? provider() : nullptr;
    if (!confirmations) {
        then();
        return;
    }
    const quint64 serial = m_stepSerial;
    armStepTimeout();
    QPointer<OVSynchronization> self = this;
    QPointer<OVSynchronizeModule> module = confirmations;
    // The outcome can be noticed twice, by the signal and by the direct call at the end; the flag
    // lets the first one count. Both arrive on the GUI thread, so a plain bool is enough.
    auto ended = std::make_shared<bool>(false);
    // Shared because takeOutcome must disconnect a connection that exists only after takeOutcome
    // has been built.
    auto connection = std::make_shared<QMetaObject::Connection>();
    // The module uploads on a queue of its own: its outcome is known once it leaves state 2.
    auto takeOutcome = [self, module, ended, connection, serial, then] {
        if (*ended || !module || module->syncState() == OVSyncStateSynchronizing || module->syncState() == OVSyncStateWaiting)
            return;
        *ended = true;
        // The module may be used again by a later run, whose state changes must not reach this
        // closure. After a timeout the connection remains until the module ends, and continueStep
        // then drops the outcome.
        QObject::disconnect(*connection);
        const std::optional<OVError> failure = module->error();
        if (!self)
            return;
        self->continueStep(serial, [self, failure, then] {
            if (failure) {
                self->setRunError(failure);
                OVLog::error(QStringLiteral("Could not upload confirmations: %1").arg(failure->description()));
            } else {
                OVLog::info(QStringLiteral("Confirmations successfully uploaded"));
            }
            then();
        });
    };
    *connection = connect(confirmations, &OVSynchronizeModule::syncStateChanged, this, [takeOutcome](int, int) { takeOutcome(); });
    confirmations->activate();
    confirmations->synchronize();
    // Covers a module that ended inside synchronize() or never changed its state: no further
    // signal would come, and the step would wait for its timeout.
    takeOutcome();
}

// Such a run stays silent about error 951 and leaves the new-content status alone when it ends.
bool OVSynchronization::onlyEnvironmentModuleActive() const
{
    const QList<OVSynchronizeModule *> active = activeSynchronizeModules();
    return active.size() == 1 && active.first()->name() == QLatin1String(OVSynchronizationEnvironmentModule);
}

void OVSynchronization::executeStepLoadMetadata()
{
    setReport(OVLocalizedString("fetch sync info"));
    OVLog::info(QStringLiteral("Synchronization step: loading menu.xml"));
    const quint64 serial = m_stepSerial;
    armStepTimeout();
    const QList<OVSynchronizeModule *> active = activeSynchronizeModules();
    const auto isActive = [this](const char *name) { return activeSynchronizeModuleByName(QString::fromLatin1(name)) != nullptr; };
    // The result is null when the module is not registered or does not offer this interface. The
    // request then counts as answered without an error.
    auto *environment = dynamic_cast<OVEnvironmentVarsRequesting *>(
        synchronizeModuleByName(QString::fromLatin1(OVSynchronizationEnvironmentModule)));
    QPointer<OVSynchronization> self = this;
    // Asks for the environment variables, then goes on with the menu when "thenMenu" says so.
    const auto requestEnvironment = [self, serial, environment](std::function<bool(bool failed)> thenMenu) {
        const auto answered = [self, serial, thenMenu](const std::optional<OVError> &error) {
            if (!self)
                return;
            // The error of the environment request is not recorded as a run error. It only tells
            // thenMenu that the request failed, which can make the menu load as well.
            self->continueStep(serial, [self, thenMenu, error] {
                if (thenMenu(error.has_value()))
                    self->loadMetadata();
                else
                    self->executeNextSyncStep();
            });
        };
        if (environment)
            environment->requestEnvironmentVarsWithCompletionHandler(answered);
        else
            answered(std::nullopt);
    };

    // The counts include the environment module. Alone, or together with briefings or e-reports,
    // the run loads the menu only if the environment request failed. Two active modules with the
    // weblinks among them request neither, and all other combinations request both. For documents
    // plus environment, for example, the last branch applies and the menu follows whatever the
    // environment answered.
    if (active.size() == 1
        || (active.size() == 2 && (isActive("OVSynchronizeBriefings") || isActive("OVSynchronizeEReports")))) {
        requestEnvironment([](bool failed) { return failed; });
    } else if (active.size() == 2 && isActive("OVWeblinkSynchronizer")) {
        executeNextSyncStep();
    } else {
        requestEnvironment([](bool) { return true; });
    }
}

void OVSynchronization::loadMetadata()
{
    if (synchronizeModules().isEmpty()) {
        executeNextSyncStep();
        return;
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const qint64 interval = preferences->timeIntervalForMenuXMLDownloadAutomatedSync();
    const QDateTime last = preferences->menuXMLDownloadTimeStamp();
    // The interval is in minutes. With 30, a menu loaded at 11:45 is still fresh at 12:00, since
    // it is later than 11:30, and the download is skipped. An interval of 0 or no valid timestamp
    // leads to a load.
    if (interval != 0 && last.isValid() && last > OVClock::now().addSecs(-interval * 60)) {
        // Clearing the timestamp uses up the skip: the next run that gets here loads the menu even
        // within the interval.
        preferences->setMenuXMLDownloadTimeStamp(QDateTime());
        executeNextSyncStep();
        return;
    }
    loadMetadataInThread();
}

void OVSynchronization::loadMetadataInThread()
{
    std::function<std::optional<OVError>()> loader;
    {
        QMutexLocker locker(&OVSynchronizationHookMutex());
        loader = OVSynchronizationMenuLoader();
    }
    if (!OVSeams::filled(loader, "OVSynchronization::setMenuXMLLoader")) {
        executeNextSyncStep();
        return;
    }
    const quint64 serial = m_stepSerial;
    // The menu is a request of its own after the environment's: it gets a whole wait.
    armStepTimeout();
    // Worked out here on the GUI thread, so that the worker thread does not have to read the list
    // of active modules.
    const bool contentNeedsMenu = activeSynchronizeModuleByName(QStringLiteral("OVSynchronizeDocuments"))
        || activeSynchronizeModuleByName(QStringLiteral("OVSynchronizeConfirmations"));
    QPointer<OVSynchronization> self = this;
    // The loader blocks, hence a thread of its own. The thread captures values and uses self only
    // after returning to the GUI thread. Being detached, it cannot be cancelled: after a timeout
    // it runs on, and its result is dropped by the serial.
    std::thread([self, serial, loader, contentNeedsMenu] {
        const std::optional<OVError> failure = loader();
        OVDispatch::async([self, serial, failure, contentNeedsMenu] {
            if (!self)
                return;
            self->continueStep(serial, [self, failure, contentNeedsMenu] {
                if (failure) {
                    OVLog::error(QStringLiteral("Loading menu.xml failed: %1").arg(failure->description()));
                    // Code 951 is put up with when neither documents nor confirmations are active;
                    // it is then only logged. With either of them active it fails the run, as the
                    // other codes do in both cases.
                    if (failure->code() != 951 || contentNeedsMenu) {
                        OVError menuError(failure->domain(), failure->code(), OVLocalizedString("Synchronization Error"),
                                          OVLocalizedString("Could not load menu.xml \n %1").arg(failure->title()));
                        menuError.setUnderlyingError(*failure);
                        // Passing the run's own name makes wrapError label the error as the
                        // synchronisation itself instead of a module.
                        self->setRunError(self->wrapError(menuError, self->name()));
                    }
                } else {
                    OVLog::info(QStringLiteral("Menu.xml was successfully loaded"));
                    // Written only after a successful load whose step is still current; it opens
                    // the interval that loadMetadata checks.
                    OVPreferences::sharedInstance()->setMenuXMLDownloadTimeStamp(OVClock::now());
                }
                self->executeNextSyncStep();
            });
        });
    }).detach();
}

// ---- Step 7: the modules

void OVSynchronization::executeStepSynchronizeModules()
{
    setReport(OVLocalizedString("synchronize modules"));
    OVLog::info(QStringLiteral("Synchronization step: module synchronization"));
    setRunProgress(0.15);
    // 1 - 0.15 - 0.05 = 0.8. It must be set before the modules start, because their progress
    // signals are scaled with it.
    m_maxProgressOfSynchronizeModules = 1 - 0.15 - 0.05;
    startSynchronizeModules();
}

// Starts the modules one after the other without waiting for each to end. While later modules are
// still Waiting, a module that ends at once does not move the run on; if the last one does so from
// its report, the step test after the loop prevents a second advance.
void OVSynchronization::startSynchronizeModules()
{
    for (OVSynchronizeModule *module : activeSynchronizeModules()) {
        // Tested on each pass because synchronize() can report back at once, and a listener may
        // stop the run in the middle of the loop.
        if (m_isStopping || syncState() != OVSyncStateSynchronizing)
            break;
        if (module->syncState() == OVSyncStateWaiting)
            module->synchronize();
    }
    // Modules that ended at once (or none at all) leave nobody to move the run on.
    if (syncState() == OVSyncStateSynchronizing && m_syncStep == OVSyncStep::SynchronizeModules && !isActiveModulesSynching())
        executeNextSyncStep();
}

// Called when a module has ended. It records the result and moves the run on once no active module
// is waiting or synchronising, so an error in one module does not interrupt the others.
void OVSynchronization::synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error)
{
    QPointer<OVSynchronization> self = this;
    // The report may be handled later on the GUI thread, by which time the module can be gone; the
    // error is then wrapped with an empty name.
    QPointer<OVSynchronizeModule> reporter = module;
    auto handle = [self, reporter, error] {
        if (!self || self->syncState() != OVSyncStateSynchronizing)
            return;
        // Errors and warnings that arrive after a stop are ignored here, so the modules' reaction
        // to being stopped does not turn a cancelled run into a failed one.
        if (!self->m_isStopping) {
            const QString name = reporter ? reporter->name() : QString();
            if (error) {
                // With several failing modules, the error reported last is the one the run ends
                // with.
                self->setRunError(self->wrapError(error, name));
                OVLog::error(QStringLiteral("Synchronization failed with error: %1").arg(error->description()));
            }
            if (reporter && reporter->warning())
                self->setWarning(self->wrapWarning(reporter->warning(), name));
            self->setSecondaryReport(QString(QLatin1String("")));
        }
        // The step test keeps a late report from pushing the run on once it has left step 7.
        if (self->m_syncStep == OVSyncStep::SynchronizeModules && !self->isActiveModulesSynching())
            self->executeNextSyncStep();
    };
    if (OVDispatch::isMainThread())
        handle();
    else
        OVDispatch::async(std::move(handle));
}

// An error reported with a stop is kept as it is, without wrapping. The run then goes through
// SynchronizeLogger to Finalize instead of Cancel, where m_isStopping still makes the outcome
// Cancelled and no alert is shown.
void OVSynchronization::synchronizeDidStopWithError(OVSynchronizeModule *, const std::optional<OVError> &error)
{
    QPointer<OVSynchronization> self = this;
    auto handle = [self, error] {
        if (!self || self->syncState() != OVSyncStateSynchronizing)
            return;
        if (error)
            self->setRunError(error);
        if (self->m_syncStep == OVSyncStep::SynchronizeModules && !self->isActiveModulesSynching())
            self->executeNextSyncStep();
    };
    if (OVDispatch::isMainThread())
        handle();
    else
        OVDispatch::async(std::move(handle));
}

namespace {

// The name the crew reads for a module of a run: the title of the app module that owns it (as the
// module list names it), never the class name a run knows it by.
QString synchronizationShownModuleTitle(const QString &moduleName, const QString &runName)
{
    // The run reports its own errors, such as a failed menu load, under its own name.
    if (moduleName == runName)
        return OVLocalizedString("Synchronization");
    if (const auto &modules = OVAppCoreServices::current().modules; OVSeams::filled(modules, "OVAppCoreServices::modules")) {
        for (OVModule *module : modules()) {
            OVSynchronizeModule *owned = module ? module->synchronizeModule() : nullptr;
            if (owned && owned->name() == moduleName && !module->title().isEmpty())
                return OVLocalizedString(module->title());
        }
    }
    // Reached when no app module owns this one, its title is empty or the module list is not
    // filled in.
    return OVLocalizedString(moduleName);
}

}

std::optional<OVError> OVSynchronization::wrapError(const std::optional<OVError> &error, const QString &moduleName) const
{
    if (!error)
        return std::nullopt;
    QString title = OVLocalizedString("Synchronization Error");
    QString detail = error->title();
    if (!error->text().isEmpty())
        detail = QStringLiteral("%1 - %2").arg(error->title(), error->text());
    QString text = OVLocalizedString("Module: %1 \n %2").arg(synchronizationShownModuleTitle(moduleName, name()), detail);
    // Domain and code must both match. The timeout made by stepTimedOut carries the app's own
    // domain and so would not take this branch.
    if (error->domain() == OVURLError::domain() && error->code() == OVURLError::TimedOut) {
        title = OVLocalizedString("Warning");
        text = QStringLiteral("%1 \n %2").arg(
            OVLocalizedString("Some items could not be synchronize because of a connection timeout. Please try again later."),
            text);
    } else if (error->code() == 951) {
        title = OVLocalizedString("Server busy");
        text = OVLocalizedString("Content release in progress. \n Synchronization will be aborted. \n Please try again later \n");
    }
    // The code is carried over although the domain changes, because later decisions depend on it:
    // a module's 401 still skips the log upload and requests the login screen. The original error
    // stays reachable as the underlying one.
    OVError wrapped(OVPreferences::sharedInstance()->errorDomain(), error->code(), title, text);
    wrapped.setUnderlyingError(*error);
    return wrapped;
}

// Builds the same module text as wrapError but without the special cases for timeouts and 951. The
// result is shown only if the run ends without an error.
std::optional<OVError> OVSynchronization::wrapWarning(const std::optional<OVError> &warning, const QString &moduleName) const
{
    if (!warning)
        return std::nullopt;
    QString detail = warning->title();
    if (!warning->text().isEmpty())
        detail = QStringLiteral("%1 - %2").arg(warning->title(), warning->text());
    OVError wrapped(OVPreferences::sharedInstance()->errorDomain(), warning->code(), OVLocalizedString("Warning"),
                    OVLocalizedString("Module: %1 \n %2").arg(synchronizationShownModuleTitle(moduleName, name()), detail));
    wrapped.setUnderlyingError(*warning);
    return wrapped;
}

// ---- Step 8: the log upload

void OVSynchronization::executeStepSynchronizeLogger()
{
    // The modules may already have reported more than 0.95, so the larger value is kept; this call
    // goes past setRunProgress and would otherwise lower it.
    OVSynchronizeModule::setProgress(std::max(progress(), 0.95));
    // Comes before the test for a stop, so a stopped run ends its log as well.
    OVLogger::sharedLogger()->logEnd();
    if (m_isStopping) {
        executeNextSyncStep();
        return;
    }
    setReport(OVLocalizedString("send logfile"));
    OVLog::info(QStringLiteral("Synchronization step: uploading logfiles to server"));
    sendLog();
}

void OVSynchronization::sendLog()
{
    // The upload is pointless while the session is refused. The run goes on to Finalize, which
    // requests the login screen.
    if (OVSynchronizationIsAuthenticationError(error())) {
        executeNextSyncStep();
        return;
    }
    // Without a known server address there is nowhere to send the logs (they stay for the next run).
    if (OVPreferences::sharedInstance()->lastValidServerUrl().isEmpty()) {
        executeNextSyncStep();
        return;
    }
    const QString folder = OVPathUtilities::orvantaLogsFolderPath();
    QList<std::shared_ptr<OVUploadObject>> objects;
    // The text log's running file is not sent: a sent file is removed, and the running one
    // goes on receiving lines (it is sent once a later file has taken over).
    const QString running = QFileInfo(OVLoggerProvider::shared()->currentLogFilePath()).fileName();
    // Only whole log files: a write cut off by the end of the process leaves its temporary
    // sibling, which is no log.
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.log")}, QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString &name : names) {
        if (name == running)
            continue;
        auto object = std::make_shared<OVLogUploadObject>();
        object->setFileName(name);
        object->setFilePath(QDir(folder).filePath(name));
        // Each upload object acts as its own delegate, so what happens to a file is handled by the
        // object that describes it.
        object->setDelegate(object.get());
        objects.append(object);
    }
    uploadLogFilesWithObjects(objects, OVUploadObject::Log);
}

void OVSynchronization::uploadLogFilesWithObjects(const QList<std::shared_ptr<OVUploadObject>> &objects, int)
{
    // With nothing queued, no operation would ever end and call back, so the run has to be moved
    // on from here.
    if (objects.isEmpty()) {
        OVLog::info(QStringLiteral("No log files to upload"));
        executeNextSyncStep();
        return;
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // The two parts are joined without a separator, so the slash between them must come from the
    // stored values.
    const QUrl url(preferences->lastValidServerUrl() + preferences->putDataRelativeUrl(), QUrl::TolerantMode);
    // An address without a scheme, such as "server/path", parses as a valid but relative URL,
    // which is why validity alone is not enough.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) {
        OVLog::error(QStringLiteral("No server address to upload the log files to"));
        executeNextSyncStep();
        return;
    }
    m_uploadQueue = std::make_shared<OVOperationQueue>();
    m_uploadQueue->setName(QStringLiteral("OVLogUpload"));
    m_uploadQueue->setMaxConcurrentOperationCount(maxConcurrentLogUploads);
    // Delegate and queue are set before the operations are added, so that no end of an upload is
    // missed.
    m_ovUploadObserver->setUploadOperationObserverDelegate(this);
    m_ovUploadObserver->setUploadOperationQueue(m_uploadQueue);
    QList<OVOperation::Pointer> operations;
    for (const std::shared_ptr<OVUploadObject> &object : objects) {
        OVLog::info(QStringLiteral("Uploading log file with URL: %1").arg(url.toString(QUrl::RemoveUserInfo)));
        // The member ends up holding only the last operation; the list and then the queue keep the
        // others alive.
        m_ovUploadOperation = std::make_shared<OVUploadOperation>(url, object);
        m_ovUploadObserver->addObserverForOperation(m_ovUploadOperation);
        operations.append(m_ovUploadOperation);
    }
    // Queued in a second loop, after all operations have been registered with the observer. An
    // upload that ended quickly could otherwise pass for the last one while others were still
    // unknown.
    for (const OVOperation::Pointer &operation : operations)
        m_uploadQueue->addOperation(operation);
}

// A failed upload becomes the run's error, replacing one that is already set, so even a run whose
// modules all succeeded then ends as failed. The remaining uploads go on.
void OVSynchronization::didFinishOperation(OVUploadOperation *, const std::optional<OVError> &error)
{
    if (!error)
        return;
    QPointer<OVSynchronization> self = this;
    const std::optional<OVError> failure = error;
    auto record = [self, failure] {
        // Failures that arrive once the run has left step 8, for instance after a loss of
        // connectivity, are ignored.
        if (self && self->syncState() == OVSyncStateSynchronizing && self->m_syncStep == OVSyncStep::SynchronizeLogger)
            self->setRunError(failure);
    };
    if (OVDispatch::isMainThread())
        record();
    else
        OVDispatch::async(std::move(record));
}

void OVSynchronization::didFinishLastOperation()
{
    // The end of the last upload moves step 8 on. A stop during the upload does not interrupt it;
    // the run then goes to Cancel from here, or to Finalize if an upload failed.
    QPointer<OVSynchronization> self = this;
    const quint64 serial = m_stepSerial;
    // After the error of the last operation has been recorded (both come in this order).
    OVDispatch::async([self, serial] {
        if (self && self->m_syncStep == OVSyncStep::SynchronizeLogger)
            self->continueStep(serial, [self] { self->executeNextSyncStep(); });
    });
}

// ---- Steps 9 and 10

void OVSynchronization::executeStepFinalizeSynchronization()
{
    OVLog::info(QStringLiteral("Synchronization step: finishing synchronization"));
    const std::optional<OVError> failure = error();
    int outcome = OVSyncStateFinished;
    if (!failure) {
        setReport(OVLocalizedString("synchronization finished"));
        OVLog::info(QStringLiteral("Synchronization was successfully finished!"));
        // A warning is shown only on success; after a failure the error alert takes its place.
        if (warning())
            showSyncWarningIfNeeded(*warning());
    } else if (m_isStopping) {
        setReport(OVLocalizedString("synchronization canceled"));
        outcome = OVSyncStateCancelled;
    } else {
        setReport(OVLocalizedString("synchronization failed"));
        OVLog::error(QStringLiteral("Synchronization failed with error: %1").arg(failure->description()));
        // Emitted while the state is still Synchronizing, since finalizeSynchronization sets the
        // outcome later.
        if (OVSynchronizationIsAuthenticationError(failure))
            Q_EMIT loginScreenRequested();
        showSyncErrorIfNeeded(*failure);
        outcome = OVSyncStateFailed;
    }
    finalizeSynchronization(outcome);
}

// Reached by a stopped run without an error. One with an error passes through Finalize and gets
// the same outcome.
void OVSynchronization::executeStepCancelSynchronization()
{
    OVLog::info(QStringLiteral("Synchronization was canceled by the user"));
    setReport(OVLocalizedString("synchronization canceled"));
    finalizeSynchronization(OVSyncStateCancelled);
}

// The common end of all runs, whether finished, failed, cancelled or refused a step. Results are
// stored before the state changes, so whoever reacts to the new state reads the dates of this run.
void OVSynchronization::finalizeSynchronization(int outcome)
{
    m_stepTimer->stop();
    m_connectivityAbortTimer->stop();
    OVSynchronizeModule::setProgress(1.0);
    // Cleared before setSyncState, because canSynchronizeState answers Running while it is set and
    // a listener could not start a new run.
    m_isStopping = false;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Must be decided while the list of active modules still describes this run; the next reset
    // empties it.
    if (preferences->checkServerStatusEnabled() && !onlyEnvironmentModuleActive())
        resetNewContentServerStatus();
    {
        // The run's dates and outcome reach the settings file in one write.
        const OVUserDefaults::WriteBatch runEnd(OVUserDefaults::standardUserDefaults());
        const QDateTime now = OVClock::now();
        // The finish date is written for every outcome, the date of the last success only for a
        // finished run.
        if (outcome == OVSyncStateFinished)
            preferences->setSynchronizeLastSuccessfulSyncDate(now);
        preferences->setSynchronizeLastSyncFinishDate(now);
        preferences->setSynchronizeLastSyncState(outcome);
    }
    // From here on, late answers, timers and module reports find the run over and return.
    setSyncState(outcome);
    QString text = OVLocalizedString("synchronization finished");
    if (outcome == OVSyncStateFailed)
        text = OVLocalizedString("synchronization failed");
    else if (outcome == OVSyncStateCancelled)
        text = OVLocalizedString("synchronization canceled");
    QPointer<OVSynchronization> self = this;
    // Posted, so the message appears after the nested step calls have returned, not in the middle
    // of them.
    OVDispatch::async([self, text] {
        if (self)
            Q_EMIT self->snackbarRequested(text);
    });
}

void OVSynchronization::resetNewContentServerStatus()
{
    OVServerStatusManager *manager = OVServerStatusManager::sharedServerStatusManager();
    std::optional<OVServerStatus> status = manager->latestServerStatus();
    if (!status)
        return;
    // Only the count for the logs is cleared; the others are stored back as they were.
    status->setUploadLogs(0);
    manager->setLatestServerStatus(status);
}

void OVSynchronization::showSyncErrorIfNeeded(const OVError &failure)
{
    // A run that only refreshed the environment does not bother the user with 951.
    if (onlyEnvironmentModuleActive() && failure.code() == 951)
        return;
    QString message = failure.title();
    const QString failingURL = failure.userInfo().value(QStringLiteral("NSErrorFailingURLStringKey")).toString();
    // For a host that cannot be found, the failing address is appended to the title if it is
    // known. Other errors get their text appended, and if the extra part is empty the title stands
    // alone.
    if (failure.code() == OVURLError::CannotFindHost && !failingURL.isEmpty())
        message = QStringLiteral("%1 %2").arg(failure.title(), failingURL);
    else if (failure.code() != OVURLError::CannotFindHost && !failure.text().isEmpty())
        message = QStringLiteral("%1 %2").arg(failure.title(), failure.text());
    OVAlertPresenter::presentAlert(failure.title(), message);
}

void OVSynchronization::showSyncWarningIfNeeded(const OVError &warning)
{
    OVAlertPresenter::presentAlert(warning.title(), warning.text());
}

// ---- Connectivity

void OVSynchronization::handleReachabilityChange(OVInternetReachabilityStatus status)
{
    if (!OVDispatch::isMainThread()) {
        QPointer<OVSynchronization> self = this;
        OVDispatch::async([self, status] {
            if (self)
                self->handleReachabilityChange(status);
        });
        return;
    }
    // Without a run there is nothing to abort; canSynchronizeState checks the network itself
    // before the next start.
    if (syncState() != OVSyncStateSynchronizing)
        return;
    if (status == OVInternetReachabilityStatus::notReachable) {
        // Repeated reports of a lost network do not restart the countdown, so it measures from the
        // first loss. A change to a usable network stops it.
        if (!m_connectivityAbortTimer->isActive())
            m_connectivityAbortTimer->start(connectivityAbortMilliseconds);
    } else {
        m_connectivityAbortTimer->stop();
    }
}

void OVSynchronization::stopSynchronizationBecauseOfConnectivity()
{
    if (syncState() != OVSyncStateSynchronizing)
        return;
    // The code of an earlier error survives in the new one, so an authentication failure still
    // leads to the login check in sendLog; without an earlier error it is 0.
    const int code = error() ? error()->code() : 0;
    setRunError(OVError(OVPreferences::sharedInstance()->errorDomain(), code, OVLocalizedString("Synchronization error"),
                        OVLocalizedString("No Internet connection. Synchronization was aborted.")));
    // In step 7 this stops the modules and can end the run before it returns, hence the new state
    // test below. In step 5, for example, it only raises the flag; the forced advance then goes to
    // SynchronizeLogger, which skips the upload, and on to Finalize with the outcome Cancelled.
    stop();
    // Without a network the answer a step waits for will not come in time: the run ends now,
    // and that answer is dropped when it comes (its serial is gone). The modules of step 7 end
    // through their own stop.
    if (syncState() == OVSyncStateSynchronizing && m_syncStep != OVSyncStep::SynchronizeModules
        && m_syncStep != OVSyncStep::Finalize && m_syncStep != OVSyncStep::Cancel)
        executeNextSyncStep();
}
