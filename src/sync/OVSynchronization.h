#pragma once

#include "network/OVUploadOperationObserverDelegate.h"
#include "sync/OVSynchronizeController.h"

#include <QMutex>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

class OVBackendConnectivity;
class OVClockTimer;
class OVDeviceRegistration;
class OVDownloadMenuXMLAutomatedSync;
class OVEnvironmentVarsAutomatedSync;
class OVInternetReachability;
class OVManagedObjectContext;
class OVOperationQueue;
class OVUploadObject;
class OVUploadOperation;
class OVUploadOperationObserver;
enum class OVInternetReachabilityStatus;

// The steps of one synchronisation run, in the order a run goes through them; the numbers are
// the ones the log has always shown (idle is 0). Which step may follow which is the table at the
// head of OVSynchronization.cpp.
enum class OVSyncStep : int {
    Idle = 0,
    Connect = 1,
    StartLogger = 2,
    RegisterDevice = 3,
    CheckStatus = 4,
    UploadConfirmations = 5,
    LoadMetadata = 6,
    SynchronizeModules = 7,
    SynchronizeLogger = 8,
    Finalize = 9,
    Cancel = 10,
};

// The step machine of one synchronisation run over the registered synchronisation modules:
//  1 server connection, 2 usage log, 3 device registration, 4 server status, 5 confirmations,
//  6 metadata (environment variables, menu), 7 the modules, 8 log upload, 9 finish, 10 cancel.
// To its observers the whole run looks like one module (state, progress, report, error, warning).
// An error in any step goes to step 8 and then 9 (failed, with an alert); a stop goes to step 8
// and then 10 (cancelled); a network path lost for 30 s ends the run as cancelled, without alert,
// whatever the step waits for.
// Every step that waits for an answer has a time-out, so no run waits for ever.
//
// Runs on the GUI thread and never blocks it: calls from other threads (completions, module ends)
// are moved there. Timers go through OVClock. The one instance is OVSynchronizationManager::shared().
class OVSynchronization : public OVSynchronizeController, public OVUploadOperationObserverDelegate
{
    Q_OBJECT
public:
    // How long a step may wait for the answer of one request it started (the modules of step 7
    // and the uploads of step 8 have their own time-outs): longer than the longest request, a
    // SOAP action's 180 s, so a slow but valid answer is never cut. A step that waits for two
    // requests in turn (the environment, then the menu) gives each its own wait.
    static constexpr qint64 stepTimeoutMilliseconds = 240 * 1000;
    static constexpr qint64 connectivityAbortMilliseconds = 30 * 1000;
    static constexpr int maxConcurrentLogUploads = 2;

    ~OVSynchronization() override;

    static OVSynchronization *sharedSynchronize();

    // Module classes that the run creates by name (the environment module, the system files).
    using ModuleFactory = std::function<OVSynchronizeModule *()>;
    void registerModules();
    void registerModuleForClassName(const QString &className);

    // Adds the module once, becomes its delegate and follows its progress and reports.
    void registerSynchronizeModule(OVSynchronizeModule *module);
    void unregisterModule(const QString &name);
    // The first registered module whose name contains the text.
    OVSynchronizeModule *synchronizeModuleByName(const QString &text) const;
    // The active module of exactly this name.
    OVSynchronizeModule *activeSynchronizeModuleByName(const QString &name) const;

    bool isStopping() const { return m_isStopping; }
    OVSyncStep syncStep() const { return m_syncStep; }
    // Whether a run may go from the one step straight to the other.
    static bool isSyncStepTransitionAllowed(OVSyncStep from, OVSyncStep to);
    double maxProgressOfSynchronizeModules() const { return m_maxProgressOfSynchronizeModules; }
    OVInternetReachability *internetReachability20() const { return m_internetReachability20.get(); }
    OVBackendConnectivity *backendConnectivity();
    OVManagedObjectContext *syncContext();
    std::shared_ptr<OVOperationQueue> uploadQueue() const { return m_uploadQueue; }
    // The automated tasks the run keeps: the environment refresh, and the menu download when its
    // interval is set.
    OVEnvironmentVarsAutomatedSync *environmentVarsAutomatedSync() const { return m_environmentVarsAutomatedSync; }
    OVDownloadMenuXMLAutomatedSync *downloadMenuXMLAutomatedSync() const { return m_downloadMenuXMLAutomatedSync; }

    OVCanSyncState canSynchronizeState() const override;
    bool canSynchronize() const override { return canSynchronizeState() == OVCanSyncStateReady; }

    void synchronize() override;
    void synchronizeSynchronizeModulesByName(const QStringList &names);
    void synchronizeSynchronizeModules(const QList<OVSynchronizeModule *> &modules);
    void stop() override;
    void synchronizeEnvironemnt();
    void synchronizeEnvironemntIfNeeded();

    // The weighted progress of the active modules whose progress lies in 0 to 1; 0 when their
    // weights sum to 0.
    double progressSumOfActiveModules() const;
    bool isActiveModulesSynching() const;

    // Reachability reports (any thread): a lost path stops the run 30 s later unless it returns.
    void handleReachabilityChange(OVInternetReachabilityStatus status);
    void stopSynchronizationBecauseOfConnectivity();

    // Module reports (any thread).
    void synchronizeDidSynchWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;
    void synchronizeDidStopWithError(OVSynchronizeModule *module, const std::optional<OVError> &error) override;

    // Upload reports.
    void didFinishOperation(OVUploadOperation *operation, const std::optional<OVError> &error) override;
    void didFinishLastOperation() override;

    std::optional<OVError> wrapError(const std::optional<OVError> &error, const QString &moduleName) const;
    std::optional<OVError> wrapWarning(const std::optional<OVError> &warning, const QString &moduleName) const;

    // What the run cannot do itself, installed by the app (and by tests):
    // loads the menu XML synchronously (on a thread of its own); an error, or none on success.
    static void setMenuXMLLoader(std::function<std::optional<OVError>()> loader);
    // the shared confirmations module of step 5; none when confirmations are not available. The
    // step waits until the module leaves the synchronising state and takes its error.
    static void setConfirmationsModuleProvider(std::function<OVSynchronizeModule *()> provider);

    // The steps, in order; a subclass replaces what a server generation does differently.
    void executeNextSyncStep();
    virtual void executeConnectionStep();
    virtual void executeStartLoggerStep();
    virtual void executeRegisterDeviceStep();
    virtual void executeCheckStatusStep();
    virtual void executeStepUploadConfirmations();
    virtual void executeStepLoadMetadata();
    virtual void executeStepSynchronizeModules();
    virtual void executeStepSynchronizeLogger();
    virtual void executeStepFinalizeSynchronization();
    virtual void executeStepCancelSynchronization();
    virtual void executeHandleIsStopping();

    // Step work.
    void registerDevice();
    // Runs the confirmations module and calls then (on the main thread) once it has ended.
    void sendConfirmation(std::function<void()> then);
    void loadMetadata();
    virtual void loadMetadataInThread();
    void sendLog();
    void uploadLogFilesWithObjects(const QList<std::shared_ptr<OVUploadObject>> &objects, int type);

Q_SIGNALS:
    // A run ended; the text to show in the snackbar ("synchronization finished", "... failed",
    // "... canceled").
    void snackbarRequested(const QString &text);
    // The user, password or tenant was refused: the login screen should come up.
    void loginScreenRequested();
    // The run moved to this step.
    void syncStepChanged(OVSyncStep step);

protected:
    OVSynchronization();

    // Runs the function on the main thread when the step that started it is still current;
    // a late answer (after a time-out, a stop or the end of the run) is dropped.
    void continueStep(quint64 stepSerial, std::function<void()> function);
    quint64 stepSerial() const { return m_stepSerial; }
    // Sets the run's progress, never lower than it already is within a run.
    void setRunProgress(double progress);
    void setRunError(const std::optional<OVError> &error);
    // Watches the current step: when it has not continued in time, the run fails with a time-out.
    void armStepTimeout();
    // The step a stop goes to (for executeHandleIsStopping of a subclass). A step that may not
    // follow the current one is refused, with an error in the log: false.
    bool setSyncStepForStop(OVSyncStep step) { return enterSyncStep(step); }

private:
    void resetSynchronize();
    void activateSynchronizeModules(const QList<OVSynchronizeModule *> &modules);
    void startSynchronizeModules();
    void updateProgressFromModules();
    void finalizeSynchronization(int outcome);
    void resetNewContentServerStatus();
    void showSyncErrorIfNeeded(const OVError &error);
    void showSyncWarningIfNeeded(const OVError &warning);
    void userWillLogoutNotification(const QVariant &object);
    void stepTimedOut();
    bool onlyEnvironmentModuleActive() const;
    void runStep(OVSyncStep step);
    bool enterSyncStep(OVSyncStep step);

    bool m_isStopping = false;
    OVSyncStep m_syncStep = OVSyncStep::Idle;
    quint64 m_stepSerial = 0;
    double m_maxProgressOfSynchronizeModules = 1.0;
    QRecursiveMutex m_runLock;
    std::unique_ptr<OVUploadOperationObserver> m_ovUploadObserver;
    std::unique_ptr<OVManagedObjectContext> m_syncContext;
    std::shared_ptr<OVOperationQueue> m_uploadQueue;
    std::shared_ptr<OVUploadOperation> m_ovUploadOperation;
    std::unique_ptr<OVDeviceRegistration> m_ovDeviceRegistration;
    std::unique_ptr<OVInternetReachability> m_internetReachability20;
    std::unique_ptr<OVBackendConnectivity> m_backendConnectivity;
    OVClockTimer *m_connectivityAbortTimer = nullptr;
    OVClockTimer *m_stepTimer = nullptr;
    QList<OVSynchronizeModule *> m_ownedModules;
    OVEnvironmentVarsAutomatedSync *m_environmentVarsAutomatedSync = nullptr;
    OVDownloadMenuXMLAutomatedSync *m_downloadMenuXMLAutomatedSync = nullptr;
};
