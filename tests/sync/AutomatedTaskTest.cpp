/*
 * Drives the automated synchronisation tasks with a simulated clock and checks when each may
 * start. A task owns a 2 s timer; at a tick it asks its own rule, canPerformTask, and only then
 * starts a run of its named module or its environment request. The rules read the preferences, the
 * last server status and the fixture's clock, so a test sets those first, advances the clock, and
 * then waits in real time for the asynchronous run to end. Counts taken before and after tell a
 * new run from an old one.
 */
#include "SyncFixture.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "support/operator/OperatorEnvironmentService.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "support/operator/OperatorIdentityService.h"
#include "sync/OVAutomatedSync.h"
#include "sync/OVBriefingAutomatedSync.h"
#include "sync/OVDownloadMenuXMLAutomatedSync.h"
#include "sync/OVEFormsAutomatedSync.h"
#include "sync/OVEnvironmentVarsAutomatedSync.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"

namespace {

class AutomatedTask : public SyncFixture
{
protected:
    // One tick of the 2 s timer.
    void tick() { advanceClock(2000); }
    // The caller passes the count from before the start: without it, a run that ended earlier
    // would satisfy ended() at once. With runsBefore 1, the wait needs a second call of the module
    // as well as the end of that run.
    bool runEnded(int runsBefore)
    {
        return TestWait::until([&] { return moduleA->synchronizeCount() > runsBefore && ended(); }, 15000);
    }
    // Replaces the whole stored status, so the environment count is the only field set here and
    // the others have their defaults.
    static void storeStatusWithEnvironmentChanges(qint64 count)
    {
        OVServerStatus status;
        status.setNewContentEnvironment(count);
        OVServerStatusManager::setLastServerStatus(status);
    }
};

}

TEST_F(AutomatedTask, WithoutANameNothingStartsAndNoTimerRuns)
{
    OVAutomatedSync task;
    EXPECT_FALSE(task.isTimerRunning());
    EXPECT_FALSE(task.canPerformTask());
    OVAutomatedSync named("ModuleA");
    EXPECT_TRUE(named.isTimerRunning());
    EXPECT_DOUBLE_EQ(named.repeatInteval(), 2.0);
    EXPECT_DOUBLE_EQ(named.pauseInSeconds(), 300.0);
}

// The task starts its module at the tick after the clock passed 2 s; after a failed run it
// waits 300 s from the run's end and from its own start.
TEST_F(AutomatedTask, TicksOnTheClockAndPausesAfterAFailedRun)
{
    OVAutomatedSync task("ModuleA");
    // 1500 ms and the following 500 ms add up to exactly the 2 s interval, so the first tick falls
    // due with the second advance.
    advanceClock(1500);
    EXPECT_EQ(moduleA->synchronizeCount(), 0) << "no tick before 2 s";
    advanceClock(500);
    ASSERT_TRUE(runEnded(0));
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
    EXPECT_EQ(moduleB->synchronizeCount(), 0) << "only the named module runs";

    moduleA->failure = OVError(OVError::appDomain(), 42, "Broken", "broken");
    tick();
    ASSERT_TRUE(runEnded(1));
    ASSERT_EQ(sync()->syncState(), OVSyncStateFailed);
    // The date is read from the simulated clock, which stands still unless the test moves it, so
    // the steps below can be counted exactly from the failure.
    const QDateTime failedAt = now;

    // Ten ticks are 20 s, far inside the 300 s pause; the module's count therefore stays at the 2
    // runs made so far.
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(moduleA->synchronizeCount(), 2) << "paused after the failure";
    moduleA->failure.reset();
    // A tick moves the clock 2 s on: this one lands 299 s after the failure, the next 301 s.
    now = failedAt.addSecs(297);
    tick();
    EXPECT_EQ(moduleA->synchronizeCount(), 2);
    tick();
    ASSERT_TRUE(runEnded(2)) << "the pause is over";
}

TEST_F(AutomatedTask, PauseRule)
{
    OVAutomatedSync task("ModuleA");
    // With the timer stopped, the loop below alone decides when the rule is asked, and no run
    // interferes with the state it sets.
    task.stopTimer();
    struct Case
    {
        const char *name;
        qint64 lastState;
        // The dates are kept as seconds before now; no value stands for a date that was never
        // stored. After a failed or cancelled run both dates must lie at least 300 s back:
        // finished 400 s and started 100 s ago is refused, 300 s for both is allowed. A missing
        // date does not block, and after a finished run neither date counts.
        std::optional<qint64> finishedSecondsAgo;
        std::optional<qint64> startedSecondsAgo;
        bool allowed;
    } const cases[] = {
        {"finished", OVSyncStateFinished, 1, 1, true},
        {"failed 100 s ago", OVSyncStateFailed, 100, 400, false},
        {"cancelled 100 s ago", OVSyncStateCancelled, 100, 400, false},
        {"failed 300 s ago, started 300 s ago", OVSyncStateFailed, 300, 300, true},
        {"failed 400 s ago, started 100 s ago", OVSyncStateFailed, 400, 100, false},
        {"failed, no finish date", OVSyncStateFailed, std::nullopt, 1, true},
        {"failed, never started", OVSyncStateFailed, 1, std::nullopt, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        preferences()->setSynchronizeLastSyncState(c.lastState);
        // A null QDateTime is how a missing date reaches the preference and the task.
        preferences()->setSynchronizeLastSyncFinishDate(c.finishedSecondsAgo ? now.addSecs(-*c.finishedSecondsAgo) : QDateTime());
        task.setLastStarted(c.startedSecondsAgo ? now.addSecs(-*c.startedSecondsAgo) : QDateTime());
        EXPECT_EQ(task.canPerformTask(), c.allowed);
    }
}

TEST_F(AutomatedTask, UploadTasksNeedTheirSwitchAndWaitingContent)
{
    OVBriefingAutomatedSync briefings("ModuleA");
    OVEFormsAutomatedSync eForms("ModuleA");
    preferences()->setUploadEFormsImmediately(true);
    // Unlike the typed setter above, setBool takes the value first and then the key.
    preferences()->setBool(true, "uploadBriefingsImmediately");
    EXPECT_FALSE(briefings.canPerformTask()) << "no finalised briefing";
    EXPECT_FALSE(eForms.canPerformTask()) << "no pending eReport";
    briefings.setIsPaused(true);
    EXPECT_TRUE(briefings.isPaused());
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(moduleA->synchronizeCount(), 0);
}

TEST_F(AutomatedTask, FirstGenerationEnvironmentTaskRunsWhileTheStatusReportsChanges)
{
    preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    OVEnvironmentVarsAutomatedSync *task = sync()->environmentVarsAutomatedSync();
    ASSERT_NE(task, nullptr);
    // The status already reports one change, so the preference that is still off is what holds the
    // task back at the first tick.
    storeStatusWithEnvironmentChanges(1);
    tick();
    EXPECT_FALSE(task->isRunning()) << "the automated environment synchronisation is off";

    preferences()->setIsEnvironmentVarsAutomatedSyncEnabled(true);
    int statusChanges = 0;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, "serverStatusChanged", [&](const OVNotification &) { ++statusChanges; });
    tick();
    // The request alone is not the end of the run: the stored status and the file are checked only
    // once the running flag has dropped too.
    ASSERT_TRUE(TestWait::until([&] {
        return server.firstGeneration().actionsReceived().filter("GetEnvironmentVars").size() == 1 && !task->isRunning();
    }, 15000));
    // The finished run sets the stored count from 1 back to 0; this is what keeps the two later
    // ticks from asking the server again.
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentEnvironment(), 0);
    EXPECT_TRUE(TestWait::until([&] { return statusChanges > 0; }));
    EXPECT_TRUE(QFile::exists(OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath()));
    tick();
    tick();
    EXPECT_EQ(server.firstGeneration().actionsReceived().filter("GetEnvironmentVars").size(), 1) << "no changes reported any more";

    // A run that ends with no status stored still clears the running flag.
    OVServerStatusManager::setLastServerStatus(std::nullopt);
    task->startTask();
    ASSERT_TRUE(TestWait::until([&] { return !task->isRunning(); }, 15000));
}

TEST_F(AutomatedTask, SecondGenerationEnvironmentTaskRunsAtMostEveryTwoMinutes)
{
    preferences()->setIsOAuthEnabled(true);
    preferences()->setIsKeycloakAuthEnabled(true);
    preferences()->setKeycloakBaseURL(server.identityProvider().baseURL());
    preferences()->setOAuthClientID(server.identityProvider().clientID());
    preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    preferences()->setSignedInUser("Jo Doe");
    preferences()->setIsEnvironmentVarsAutomatedSyncEnabled(true);
    OVEnvironmentVarsAutomatedSync *task = sync()->environmentVarsAutomatedSync();
    const auto listRequests = [this] { return server.environment().requests().size(); };
    // The token comes from a password login against the identity service.
    bool loggedIn = false;
    // The login has to be complete before the first tick, as the environment request needs its
    // token.
    session()->acquireTokenWithCompletionHandler([&](const std::optional<QString> &token, const std::optional<OVError> &) {
        loggedIn = token.has_value();
    });
    ASSERT_TRUE(TestWait::until([&] { return loggedIn; }, 15000));

    tick();
    ASSERT_TRUE(TestWait::until([&] { return listRequests() == 1 && !task->isRunning(); }, 15000));
    EXPECT_NE(task->environmentVarsSynchronizer20(), nullptr);
    // The run started at the tick above, so 59 ticks of 2 s reach 118 s and the limit of 120 s
    // still holds.
    for (int i = 0; i < 59; ++i)
        tick(); // 118 s after the start
    EXPECT_EQ(listRequests(), 1);
    // 118 s plus 2.001 s is 120.001 s, just past the two minutes, so this tick may start the
    // second run.
    advanceClock(2001);
    ASSERT_TRUE(TestWait::until([&] { return listRequests() == 2 && !task->isRunning(); }, 15000));
}

TEST_F(AutomatedTask, MenuDownloadTaskOnlyWithAnIntervalAndTheFirstGeneration)
{
    EXPECT_EQ(sync()->downloadMenuXMLAutomatedSync(), nullptr) << "no interval set";
    OVDownloadMenuXMLAutomatedSync task("ModuleA");
    EXPECT_FALSE(task.canPerformTask());
    preferences()->setTimeIntervalForMenuXMLDownloadAutomatedSync(5);
    preferences()->setMenuXMLDownloadTimeStamp(now.addSecs(-60));
    EXPECT_FALSE(task.canPerformTask()) << "the last download lies less than 5 minutes back";
    // The interval is given in minutes: 5 are 300 s, and a download exactly that old already
    // counts as due.
    preferences()->setMenuXMLDownloadTimeStamp(now.addSecs(-300));
    EXPECT_TRUE(task.canPerformTask());
    // Turning OAuth on selects the second generation, which refuses the task although its interval
    // has passed.
    preferences()->setIsOAuthEnabled(true);
    EXPECT_FALSE(task.canPerformTask());
}
