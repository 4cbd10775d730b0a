/*
 * Runs whole synchronizations against the fixture's local test server and checks what each leaves
 * behind: the steps passed, the end state and error, alerts, snackbars, saved preferences and log
 * files. A typical test attaches a RunTrace, calls synchronize(), brings the run to a known point,
 * changes something there and then waits for the end. The known point comes from a module's gate,
 * a status callback that the test keeps, or a menu loader that blocks. Time-outs are reached by
 * moving the fixture's clock, not by real waiting. The transition rules are also tested alone, on
 * a machine that starts no run.
 */
#include "SyncFixture.h"

#include "core/OVAppCoreServices.h"
#include "module/OVModule.h"
#include "network/OVURLError.h"
#include "network/SOAPRequest.h"
#include "support/TestLogCapture.h"
#include "sync/OVServerStatusManager.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using enum OVSyncStep;

namespace {

// Follows one run: the steps it passes and every progress value it reports.
struct RunTrace
{
    // Must be constructed before synchronize(), since a signal emitted earlier is lost and the
    // step list would then lack Connect. The lambdas hold this, so the trace has to stay where it
    // was built; the QObject member already rules out copying it.
    explicit RunTrace(OVSynchronization *run)
    {
        QObject::connect(run, &OVSynchronization::syncStepChanged, &owner, [this](OVSyncStep step) { steps.append(step); });
        QObject::connect(run, &OVSynchronizeModule::progressChanged, &owner,
                         [this](double value) { progress.append(value); });
        QObject::connect(run, &OVSynchronization::snackbarRequested, &owner,
                         [this](const QString &text) { snackbars.append(text); });
        QObject::connect(run, &OVSynchronization::loginScreenRequested, &owner, [this] { ++loginScreens; });
    }
    // Compares neighbours, so equal values pass: 0.2, 0.2, 0.5 is fine, 0.5, 0.4 is not. NaN needs
    // its own check because every < comparison with it is false. A list with no or one value
    // returns true, so a test that needs proof of any progress must also check that the list is
    // not empty.
    bool progressNeverFalls() const
    {
        for (qsizetype i = 1; i < progress.size(); ++i)
            if (progress.at(i) < progress.at(i - 1) || std::isnan(progress.at(i)))
                return false;
        return true;
    }
    // Context object of the four connections. They end when it is destroyed, so the run may
    // outlive the trace and go on emitting. A signal sent from another thread is queued to this
    // object's thread, which keeps the lists below on the test's thread.
    QObject owner;
    QList<OVSyncStep> steps;
    QList<double> progress;
    QStringList snackbars;
    int loginScreens = 0;
};

// The order counts: it is fed step by step to the bare machine and compared as a whole with the
// trace of a full run. Cancel is missing because it ends a stopped run in place of Finalize.
const QList<OVSyncStep> allFirstGenerationSteps{Connect, StartLogger, RegisterDevice, CheckStatus,
                                                 UploadConfirmations, LoadMetadata, SynchronizeModules,
                                                 SynchronizeLogger, Finalize};

}

class SynchronizationRunTest : public SyncFixture
{
};

namespace {

// The step machine alone: a subclass may move the steps (as a stop does), nothing else runs.
class StepMachine : public OVSynchronization
{
public:
    // Returns whether the step was taken. After a refusal syncStep() still gives the old step.
    bool enter(OVSyncStep step) { return setSyncStepForStop(step); }
};

}

TEST_F(SynchronizationRunTest, AStepThatMayNotFollowTheCurrentOneIsRefused)
{
    // No synchronize() is called on this object, so no module, server or timer takes part and the
    // steps change through enter() alone.
    StepMachine machine;
    for (OVSyncStep step : allFirstGenerationSteps) {
        ASSERT_TRUE(machine.enter(step)) << int(step);
        EXPECT_EQ(machine.syncStep(), step);
    }
    // A finished run takes no further step; a release build keeps the check and says so.
#ifdef QT_NO_DEBUG
    TestLogCapture log;
    EXPECT_FALSE(machine.enter(Connect));
    EXPECT_EQ(machine.syncStep(), Finalize);
    EXPECT_TRUE(log.contains(QStringLiteral("Synchronization step 1 may not follow step 9: refused")));
#else
    // The statement runs in a child process, which has to die with this text on its error output.
    // The machine in the test process itself does not move.
    EXPECT_DEATH(machine.enter(Connect), "may not follow");
#endif

    struct Case
    {
        OVSyncStep from, to;
        bool allowed;
    };
    // Being further on in the order is not enough to be allowed. CheckStatus to SynchronizeLogger
    // leaps over three steps and is accepted, while LoadMetadata to Finalize leaps over two and is
    // refused, because SynchronizeLogger may not be left out.
    const Case cases[] = {
        {Idle, StartLogger, false},                 // a run starts with the connection
        {CheckStatus, RegisterDevice, false},       // never back
        {LoadMetadata, SynchronizeModules, true},
        {LoadMetadata, Finalize, false},            // an error still uploads the log first
        {CheckStatus, SynchronizeLogger, true},     // an error or a stop
        {CheckStatus, Cancel, true},                // a stop without a log upload
        {SynchronizeLogger, Finalize, true},
        {SynchronizeLogger, Cancel, true},
        {Finalize, Cancel, false},
        {Cancel, SynchronizeLogger, false},
        {SynchronizeModules, Idle, false},          // only a new run resets
    };
    // The rule is a static function of the two steps, so each pair can be asked without first
    // bringing a run to that step.
    for (const Case &c : cases)
        EXPECT_EQ(OVSynchronization::isSyncStepTransitionAllowed(c.from, c.to), c.allowed)
            << int(c.from) << " -> " << int(c.to);
}

TEST_F(SynchronizationRunTest, FirstGenerationRunGoesThroughEveryStepAndFinishes)
{
    RunTrace trace(sync());
    ASSERT_TRUE(sync()->canSynchronize());
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    // Signals may still be queued when the run has ended. They are delivered here, because the
    // lists are compared whole below and a late step or second snackbar must show up in them.
    TestWait::processEventsFor(20);

    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
    EXPECT_EQ(trace.steps, allFirstGenerationSteps);
    EXPECT_EQ(moduleA->synchronizeCount(), 1);
    EXPECT_EQ(moduleB->synchronizeCount(), 1);
    EXPECT_EQ(moduleA->syncState(), OVSyncStateFinished);
    EXPECT_TRUE(trace.progressNeverFalls()) << "progress went back within the run";
    ASSERT_FALSE(trace.progress.isEmpty());
    EXPECT_DOUBLE_EQ(trace.progress.last(), 1.0);
    EXPECT_EQ(sync()->report(), QStringLiteral("synchronization finished"));
    EXPECT_EQ(trace.snackbars, QStringList{QStringLiteral("synchronization finished")});
    EXPECT_TRUE(alerts.alerts.isEmpty());
    // The outcome is also saved in the preferences. The date can be compared exactly because the
    // run takes its time from the fixture's clock, which stands at now.
    EXPECT_EQ(preferences()->synchronizeLastSyncState(), OVSyncStateFinished);
    EXPECT_EQ(preferences()->synchronizeLastSuccessfulSyncDate(), now);
    // The device was registered and the run's usage log went to the server and left the folder.
    EXPECT_FALSE(server.firstGeneration().requestsFor(QStringLiteral("RegisterDeviceXML_Tenant")).isEmpty()
                 && server.firstGeneration().requestsFor(QStringLiteral("RegisterDeviceXML")).isEmpty());
    // An assertion that ends the test, since first() below needs an element.
    ASSERT_EQ(server.uploads().uploads().size(), 1);
    EXPECT_EQ(server.uploads().uploads().first().type, QStringLiteral("Log"));
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(SynchronizationRunTest, ProgressWeighsTheModulesAndNeverDividesByZero)
{
    // The heavy module is held at 0 while the light ones finish. If the weights were ignored,
    // three of four modules done would give 0.2 + 0.8 * 0.75 = 0.8 instead of the value expected
    // below.
    moduleA->setTotalDuration(50);
    moduleA->holdAtGate = true;
    sync()->synchronize();
    OVSynchronizeModule *environment = sync()->synchronizeModuleByName(QStringLiteral("OVSynchronizeEnvironment"));
    ASSERT_NE(environment, nullptr) << "every run includes the environment module";
    OVSynchronizeModule *systemFiles = sync()->synchronizeModuleByName(QStringLiteral("OVSystemFileSynchronizer"));
    ASSERT_NE(systemFiles, nullptr) << "every run includes the system-file module";
    // The progress can be compared with one exact number only once the three other modules are at
    // 1 and module A stands still at its gate.
    ASSERT_TRUE(TestWait::until([this, environment, systemFiles] {
        return moduleA->isWaitingAtGate() && moduleB->syncState() == OVSyncStateFinished
            && environment->syncState() == OVSyncStateFinished && systemFiles->syncState() == OVSyncStateFinished;
    }));
    TestWait::processEventsFor(20);
    // Module A (weight 50) at 0, module B, the environment and the system files (weight 1 each)
    // done: the modules share 0.80 of the run.
    EXPECT_NEAR(sync()->progress(), 0.2 + 0.8 * (0.0 * 50 + 1.0 * 1 + 1.0 * 1 + 1.0 * 1) / 53, 1e-9);
    moduleA->release();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);

    // No weight at all: the modules' share counts as 0, never NaN.
    moduleA->holdAtGate = false;
    // All four weights have to be 0. A single one left at 1 would make the sum 1 and the division
    // by zero would not be reached. The gate was opened for good above, as the second run would
    // otherwise wait there for a release that does not come.
    moduleA->setTotalDuration(0);
    moduleB->setTotalDuration(0);
    environment->setTotalDuration(0);
    systemFiles->setTotalDuration(0);
    // The comparison also catches NaN, which is not equal to 0.0 or to anything else.
    EXPECT_EQ(sync()->progressSumOfActiveModules(), 0.0);
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(trace.progressNeverFalls());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
}

TEST_F(SynchronizationRunTest, RejectedPasswordFailsUploadsNoLogAndAsksForTheLogin)
{
    // Both action names get the fault, so the registration fails whichever of them the run calls.
    server.firstGeneration().answer(QStringLiteral("RegisterDeviceXML_Tenant"), OperatorFault::soapFault(906));
    server.firstGeneration().answer(QStringLiteral("RegisterDeviceXML"), OperatorFault::soapFault(906));
    // A log left by an earlier run. Together with the log that StartLogger opens for this run it
    // makes the two files expected at the end.
    writeLogFile(QStringLiteral("iPad#jdoe#20260228110000#device-0001.log"), "<Orvanta/>");
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    TestWait::processEventsFor(50);

    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
    ASSERT_TRUE(sync()->error());
    EXPECT_EQ(sync()->error()->code(), 906);
    // The failure in RegisterDevice leads straight to SynchronizeLogger, past the status check,
    // the metadata and the modules. The logger step is passed although it sends nothing after this
    // error, and the run ends in Finalize, not in Cancel.
    EXPECT_EQ(trace.steps, (QList<OVSyncStep>{Connect, StartLogger, RegisterDevice, SynchronizeLogger, Finalize}));
    EXPECT_EQ(moduleA->synchronizeCount(), 0);
    EXPECT_EQ(trace.loginScreens, 1);
    EXPECT_TRUE(server.uploads().uploads().isEmpty());
    EXPECT_EQ(logFiles().size(), 2) << "the old log and this run's log stay for the next run";
    // The user sees one alert and one request for the login, however many steps noticed the
    // failure.
    EXPECT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(sync()->report(), QStringLiteral("synchronization failed"));
    EXPECT_EQ(trace.snackbars, QStringList{QStringLiteral("synchronization failed")});
    EXPECT_EQ(preferences()->synchronizeLastSyncState(), OVSyncStateFailed);
}

TEST_F(SynchronizationRunTest, StopDuringTheStatusCheckEndsCancelled)
{
    // Stays empty until the run asks for the server status. The requester below stores the
    // callback instead of answering, which holds the run in CheckStatus for as long as the test
    // likes.
    std::function<void(std::optional<OVServerStatus>)> pending;
    OVServerStatusManager::sharedServerStatusManager()->setStatusRequester(
        [&pending](std::function<void(std::optional<OVServerStatus>)> done) { pending = std::move(done); });
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([&pending] { return bool(pending); }, 15000));
    EXPECT_EQ(sync()->syncStep(), CheckStatus);
    // The stop comes while an answer is outstanding, so the run is not over at once: it reports
    // that it is stopping and still counts as running, which means that no new run can start yet.
    sync()->stop();
    EXPECT_TRUE(sync()->isStopping());
    EXPECT_EQ(sync()->canSynchronizeState(), OVCanSyncStateRunning);
    // Answers the kept status request without a status, so that the step no longer waits for it.
    pending(std::nullopt);
    ASSERT_TRUE(waitForEnd());
    TestWait::processEventsFor(20);

    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    // A stopped run ends in Cancel where a failed one ends in Finalize. SynchronizeLogger is
    // passed here as well, but no upload reaches the server.
    EXPECT_EQ(trace.steps, (QList<OVSyncStep>{Connect, StartLogger, RegisterDevice, CheckStatus, SynchronizeLogger, Cancel}));
    EXPECT_EQ(moduleA->synchronizeCount(), 0);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    EXPECT_TRUE(server.uploads().uploads().isEmpty());
    EXPECT_EQ(sync()->report(), QStringLiteral("synchronization canceled"));
    EXPECT_EQ(trace.snackbars, QStringList{QStringLiteral("synchronization canceled")});
    EXPECT_EQ(preferences()->synchronizeLastSyncState(), OVSyncStateCancelled);
    // The stop request belongs to the run it ended and is cleared with it.
    EXPECT_FALSE(sync()->isStopping());
}

TEST_F(SynchronizationRunTest, StopDuringTheModulesStopsRunningAndWaitingModules)
{
    moduleA->holdAtGate = true;
    moduleB->holdAtGate = true;
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate() && moduleB->isWaitingAtGate(); }));
    // Neither gate is released by the test. stop() itself has to get both modules out of their
    // wait, or waitForEnd() would fail.
    sync()->stop();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(moduleA->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(moduleB->syncState(), OVSyncStateCancelled);
}

TEST_F(SynchronizationRunTest, LostNetworkAbortsAfterThirtySecondsWithoutAlert)
{
    moduleA->holdAtGate = true;
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }));

    // 29 s without a path, then back: the run goes on.
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    // Lets the run take in the lost path before the clock moves; otherwise the seconds that follow
    // might not be counted from the loss.
    TestWait::processEventsFor(50);
    advanceClock(29 * 1000);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    TestWait::processEventsFor(50);
    // Now 29 + 5 = 34 s have passed since the loss. A countdown that went on after the path came
    // back would have ended the run at 30 s.
    advanceClock(5 * 1000);
    EXPECT_EQ(sync()->syncState(), OVSyncStateSynchronizing);

    // 30 s without a path: cancelled, no alert, the reason kept for the screens.
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    TestWait::processEventsFor(50);
    // The count starts anew with the second loss, and exactly 30 s are enough. The 29 s of the
    // first loss do not add to it.
    advanceClock(30 * 1000);
    ASSERT_TRUE(waitForEnd());
    TestWait::processEventsFor(20);
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    // A cancelled run can carry an error. Here it is the one place that tells why the run ended,
    // as no alert was shown.
    ASSERT_TRUE(sync()->error());
    EXPECT_EQ(sync()->error()->text(), QStringLiteral("No Internet connection. Synchronization was aborted."));
    // The path is still lost after the run, so a new start is refused for that reason and not
    // because a run is going on.
    EXPECT_EQ(sync()->canSynchronizeState(), OVCanSyncStateNoInternet);
}

TEST_F(SynchronizationRunTest, LogFilesUploadAtMostTwoAtATimeAndLeaveTheFolder)
{
    writeLogFile(QStringLiteral("iPad#jdoe#20260228110000#device-0001.log"), "<Orvanta>one</Orvanta>");
    writeLogFile(QStringLiteral("iPad#jdoe#20260228120000#device-0001.log"), "<Orvanta>two</Orvanta>");
    // The run's own usage log makes the third.
    server.uploads().setAnswerDelay(1500);
    sync()->synchronize();
    // Waits until two uploads have reached the server. Their answers are held back for 1500 ms, so
    // both are still open at this point.
    ASSERT_TRUE(TestWait::until([this] { return server.uploads().uploads().size() >= 2; }, 15000));
    // 400 ms give a third upload time to appear if the queue let it through, yet are short against
    // the 1500 ms after which an answer frees a place.
    TestWait::processEventsFor(400);
    EXPECT_EQ(server.uploads().uploads().size(), 2) << "a third upload started before one of two had ended";
    EXPECT_EQ(sync()->uploadQueue()->maxConcurrentOperationCount(), 2);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
    // Two files written by the test and the run's own log.
    ASSERT_EQ(server.uploads().uploads().size(), 3);
    for (const OperatorUploadService::Upload &upload : server.uploads().uploads())
        EXPECT_EQ(upload.type, QStringLiteral("Log"));
    // Counts plain HTTP requests as well: three requests for three uploads means that no file was
    // sent twice.
    const QList<LocalHttpRequest> requests = server.http().requestsTo(OperatorUploadService::path());
    EXPECT_EQ(requests.size(), 3);
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(SynchronizationRunTest, FailedUploadKeepsItsFileAndFailsTheRun)
{
    // The error answer is used up by the first run's upload; the second run below succeeds without
    // any reset.
    server.uploads().answer(OperatorFault::status(500), 1);
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
    // The one file left is the first run's own usage log, as the test wrote none.
    EXPECT_EQ(logFiles().size(), 1);

    // The next run sends it again, with its own.
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
    // By now two files had to go, the one kept from the failed run and the second run's own.
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(SynchronizationRunTest, WithoutAServerStepOneFailsAndNothingIsUploaded)
{
    // Both addresses are cleared, so that neither the default nor the last valid one can give the
    // run a server.
    preferences()->setDefaultServerUrl(QString());
    preferences()->setLastValidServerUrl(QString());
    writeLogFile(QStringLiteral("iPad#jdoe#20260228110000#device-0001.log"), "<Orvanta/>");
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
    // Connect fails, so StartLogger is not reached and the run opens no log of its own. The older
    // file written above would be there to send, but the request count of 0 shows that it is not
    // tried.
    EXPECT_EQ(trace.steps, (QList<OVSyncStep>{Connect, SynchronizeLogger, Finalize}));
    EXPECT_EQ(server.http().requestCount(), 0);
    EXPECT_EQ(alerts.alerts.size(), 1);
}

TEST_F(SynchronizationRunTest, AStepThatNeverAnswersTimesOutAndItsLateAnswerIsDropped)
{
    std::function<void(std::optional<OVServerStatus>)> pending;
    OVServerStatusManager::sharedServerStatusManager()->setStatusRequester(
        [&pending](std::function<void(std::optional<OVServerStatus>)> done) { pending = std::move(done); });
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([&pending] { return bool(pending); }, 15000));
    // The clock moves only after the request was made, which means the step has begun. One second
    // short of the limit the run still goes on; the next 1000 ms reach the limit exactly and end
    // it.
    advanceClock(OVSynchronization::stepTimeoutMilliseconds - 1000);
    EXPECT_EQ(sync()->syncState(), OVSyncStateSynchronizing);
    advanceClock(1000);
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
    ASSERT_TRUE(sync()->error());
    EXPECT_EQ(sync()->error()->code(), OVURLError::TimedOut);
    // A copy taken before the late answer, so that any step added by it shows as a difference.
    const QList<OVSyncStep> steps = trace.steps;
    // The callback can still be called after the run has failed. It must neither move the steps
    // nor turn the failure into another state.
    pending(std::nullopt);
    TestWait::processEventsFor(50);
    EXPECT_EQ(trace.steps, steps);
    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
}

TEST_F(SynchronizationRunTest, ALostNetworkEndsTheRunAfterThirtySecondsWhateverTheStepWaitsFor)
{
    // The status check of step 4 never answers.
    std::function<void(std::optional<OVServerStatus>)> pending;
    OVServerStatusManager::sharedServerStatusManager()->setStatusRequester(
        [&pending](std::function<void(std::optional<OVServerStatus>)> done) { pending = std::move(done); });
    RunTrace trace(sync());
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([&pending] { return bool(pending); }, 15000));
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    TestWait::processEventsFor(50);
    // The step's request is still open, so the countdown for the lost network has to work apart
    // from whatever the step waits for. The end state tells the two limits apart: a step that
    // timed out would give Failed, the lost network gives Cancelled.
    advanceClock(30 * 1000);
    ASSERT_TRUE(waitForEnd(2000));
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    EXPECT_TRUE(alerts.alerts.isEmpty());
    ASSERT_TRUE(sync()->error());
    EXPECT_EQ(sync()->error()->text(), QStringLiteral("No Internet connection. Synchronization was aborted."));
    // The late answer changes nothing.
    const QList<OVSyncStep> steps = trace.steps;
    pending(std::nullopt);
    TestWait::processEventsFor(50);
    EXPECT_EQ(trace.steps, steps);
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
}

TEST_F(SynchronizationRunTest, ASlowButValidMenuIsNotCutByTheStepTimeOut)
{
    // The menu takes almost as long as a SOAP action may.
    std::atomic<bool> started{false};
    // Both flags are atomic because two threads use them. The loader sleeps in a loop until answer
    // is set, which works only if it runs off the test's thread.
    std::atomic<bool> answer{false};
    // Returning no error means that the menu was loaded.
    OVSynchronization::setMenuXMLLoader([&]() -> std::optional<OVError> {
        started = true;
        while (!answer)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return std::nullopt;
    });
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([&] { return started.load(); }, 15000));
    // The interval is in seconds and the clock in milliseconds. Stopping 5000 ms before the end of
    // the SOAP limit proves that the time-out of LoadMetadata is longer than this; a shorter one
    // would have failed the run here.
    advanceClock(qint64(SOAPRequest::soapTimeoutInterval * 1000) - 5000);
    EXPECT_EQ(sync()->syncState(), OVSyncStateSynchronizing);
    EXPECT_EQ(sync()->syncStep(), LoadMetadata);
    answer = true;
    ASSERT_TRUE(waitForEnd());
    // The loader is set on the class and would outlive the test, while its lambda refers to the
    // local flags above.
    OVSynchronization::setMenuXMLLoader({});
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished) << (sync()->error() ? sync()->error()->description().toStdString() : "");
}

TEST_F(SynchronizationRunTest, ModuleErrorsAreWrappedAndTheLastOneWins)
{
    moduleA->failure = OVError(QStringLiteral("Test"), 12, QStringLiteral("Broken A"), QStringLiteral("reason A"));
    moduleB->failure = OVError(QStringLiteral("Test"), 13, QStringLiteral("Broken B"));
    // The gate fixes the order of the failures. Module A has already failed when B is released, so
    // B's error is certain to be the later one.
    moduleB->holdAtGate = true;
    sync()->synchronize();
    ASSERT_TRUE(TestWait::until([this] { return moduleA->syncState() == OVSyncStateFailed && moduleB->isWaitingAtGate(); }));
    moduleB->release();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFailed);
    ASSERT_TRUE(sync()->error());
    // The code 13 of module B survives the wrapping, and A's 12 is replaced.
    EXPECT_EQ(sync()->error()->code(), 13);
    ASSERT_EQ(alerts.alerts.size(), 1);
    EXPECT_EQ(alerts.alerts.first().title, QStringLiteral("Synchronization Error"));
    // The wrapped title, a space and the wrapped text: "Synchronization Error" and "Module:
    // ModuleB \n Broken B". B gives no reason, so the text ends there; A's would read "Broken A -
    // reason A".
    EXPECT_EQ(alerts.alerts.first().message, QStringLiteral("Synchronization Error Module: ModuleB \n Broken B"));
}

TEST_F(SynchronizationRunTest, WrapErrorNamesTheCause)
{
    struct Case
    {
        const char *label;
        OVError error;
        QString title;
        QString text;
    };
    // The first two cases share the domain X and differ in the code: 951 gets its own title and a
    // fixed text that names neither module nor cause. The time-out is given with the domain and
    // the code of OVURLError and keeps the module and the cause after its introduction.
    const QList<Case> cases{
        {"other", OVError(QStringLiteral("X"), 7, QStringLiteral("Bad"), QStringLiteral("why")),
         QStringLiteral("Synchronization Error"), QStringLiteral("Module: M \n Bad - why")},
        {"busy", OVError(QStringLiteral("X"), 951, QStringLiteral("Busy")), QStringLiteral("Server busy"),
         QStringLiteral("Content release in progress. \n Synchronization will be aborted. \n Please try again later \n")},
        {"time-out", OVError(OVURLError::domain(), OVURLError::TimedOut, QStringLiteral("Slow")), QStringLiteral("Warning"),
         QStringLiteral("Some items could not be synchronize because of a connection timeout. Please try again later. \n "
                        "Module: M \n Slow")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        const std::optional<OVError> wrapped = sync()->wrapError(c.error, QStringLiteral("M"));
        ASSERT_TRUE(wrapped);
        EXPECT_EQ(wrapped->title(), c.title);
        EXPECT_EQ(wrapped->text(), c.text);
        // The code and the underlying error are kept, so that whoever holds the wrapped error can
        // still tell what went wrong.
        EXPECT_EQ(wrapped->code(), c.error.code());
        ASSERT_NE(wrapped->underlyingError(), nullptr);
    }
    // No error in gives no error out, so a caller may pass a result on without testing it first.
    EXPECT_FALSE(sync()->wrapError(std::nullopt, QStringLiteral("M")));

    // The crew reads the title of the app module that owns the failing one, not its class name;
    // the run's own step is the synchronisation.
    OVModule documentation;
    documentation.setTitle(QStringLiteral("Documentation"));
    documentation.setSynchronizeModule(new SyncTestModule(QStringLiteral("OVSynchronizeDocuments")));
    // The list holds a pointer to a local module and must be taken back before the test returns,
    // as the last line does.
    OVAppCoreServices::current().modules = [&] { return QList<OVModule *>{&documentation}; };
    const OVError failed(QStringLiteral("X"), 7, QStringLiteral("3 documents could not be downloaded"));
    // The name passed in is looked up among the synchronize modules of the app modules, and the
    // owner's title replaces it. The name M above had no owner and was shown as it is.
    EXPECT_EQ(sync()->wrapError(failed, QStringLiteral("OVSynchronizeDocuments"))->text(),
              QStringLiteral("Module: Documentation \n 3 documents could not be downloaded"));
    EXPECT_EQ(sync()->wrapError(failed, sync()->name())->text(),
              QStringLiteral("Module: Synchronization \n 3 documents could not be downloaded"));
    OVAppCoreServices::current().modules = {};
}

TEST_F(SynchronizationRunTest, RunsByNameMatchPartsAndASecondStartIsRefused)
{
    moduleA->holdAtGate = true;
    RunTrace trace(sync());
    // "uleA" is found in ModuleA but not in ModuleB. A name that matches nothing is passed over
    // and does not fail the run.
    sync()->synchronizeSynchronizeModulesByName({QStringLiteral("uleA"), QStringLiteral("NoSuchModule")});
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }));
    // The whole list is compared, so neither module B nor the system-file module takes part in a
    // run started by name.
    EXPECT_EQ(sync()->activeSynchronizeModules(),
              (QList<OVSynchronizeModule *>{moduleA.get(), sync()->synchronizeModuleByName(QStringLiteral("OVSynchronizeEnvironment"))}))
        << "the environment module joins every run";
    EXPECT_EQ(sync()->canSynchronizeState(), OVCanSyncStateRunning);
    // Refused without a sign to the caller, since a run is still held at the gate. The proof is in
    // the counts: module B does not start and Connect appears once in the trace.
    sync()->synchronize();
    EXPECT_EQ(moduleB->synchronizeCount(), 0);
    moduleA->release();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
    EXPECT_EQ(trace.steps.count(Connect), 1);
}
