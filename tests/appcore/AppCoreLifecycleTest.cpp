/*
 * Drives a configured core through application-state changes, synchronisation starts and ends,
 * logins and logouts, and checks what then starts, stops, is saved or is shown. The events are put
 * in by hand: moveTo changes the application state, setSyncState plays a run without one taking
 * place, and login and logout are notifications posted by name. Preferences that decide what the
 * start brings up are set before startCore, which leaves the main queue drained. Effects that pass
 * through a queue are waited for; the others are read right after the call that causes them.
 */
#include "AppCoreFixture.h"

#include "appcore/OVPowerManagerDefault.h"
#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "module/OVModuleIndexer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/peersession/OVPeerSessionPeerID.h"
#include "sync/OVServerStatusManager.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include <QDir>
#include <QTimeZone>

class AppCoreLifecycle : public AppCoreFixture
{
protected:
    // The module list must be in the preferences before configureCore, which loads the modules
    // from it. The drain at the end runs what the start has queued, so a test begins from a
    // settled core.
    void startCore()
    {
        preferences()->setAvailableModules(allModules());
        core()->registerCheckServerChangesBackgroundTask();
        core()->configureCore();
        drainEvents();
    }
    // The app's provisioning profile among its resources, with this expiry date.
    void writeProfileExpiringOn(const QDateTime &expiry)
    {
        // The quoted Z is plain text to Qt's formatter and converts nothing, so the date has to be
        // turned to UTC first; a local time would be off by the zone's offset.
        const QString date = expiry.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'"));
        // The property list lies between other bytes, so whoever reads the date must find it
        // inside a file that is not plain XML. The blank after \x82 also ends that escape: a hex
        // digit there would be taken into it.
        writeFile(QDir(resourcesPath()).filePath(QStringLiteral("embedded.mobileprovision")),
                  "\x30\x82 signed <plist><dict> <key>ExpirationDate</key> <date>" + date.toLatin1() + "</date> </dict></plist>");
    }
    static void moveTo(OVApplication::State state) { OVApplication::sharedApplication()->setApplicationState(state); }
    static OVSynchronizationManager *sync() { return OVSynchronizationManager::shared(); }

    static OVServerStatus statusWithMinimumVersion(const QString &version)
    {
        OVServerStatus status;
        status.setMinAppVersion(version);
        return status;
    }
};

TEST_F(AppCoreLifecycle, BackgroundSuspendsTheCoreTasksAndSchedulesTheRefresh)
{
    // These four switches make both core tasks run that the test later sees stop: radio
    // advertising, and the server check of OVServerStatusManager20, which is the one used when
    // OAuth is on.
    preferences()->setMultiPeerModeEnabled(true);
    preferences()->setSignedInUser("crew1");
    preferences()->setCheckServerStatusEnabled(true);
    preferences()->setIsOAuthEnabled(true);
    startCore();
    // A change made in the foreground is saved as the app goes to the background.
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    int saves = 0;
    // Counting begins before the insert, and the test itself never saves, so a count of one can
    // only come from the move to the background.
    QObject::connect(context, &OVManagedObjectContext::didSave, context, [&saves](const OVContextSaveInfo &) { ++saves; });
    context->insertNewObjectForEntityForName(QStringLiteral("Message"));
    // Both tasks must be running here; otherwise the checks after the move would pass without
    // anything having been stopped.
    ASSERT_TRUE(OVMultiPeerHandler::shared()->isAdvertising());
    ASSERT_TRUE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());
    int lostConnection = 0;
    QObject observer;
    OVNotificationCenter::defaultCenter()->addObserver(&observer, "TCPLostConnectionNotification",
                                                       [&](const OVNotification &) { ++lostConnection; });

    moveTo(OVApplication::State::Active);
    moveTo(OVApplication::State::Background);

    // The close runs on the transfer queue; its notification comes through the main queue.
    EXPECT_TRUE(waitFor([&] { return lostConnection == 1; }));
    EXPECT_FALSE(OVMultiPeerHandler::shared()->isAdvertising());
    EXPECT_FALSE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());
    EXPECT_EQ(saves, 1);
    EXPECT_FALSE(context->hasChanges());
    // Nothing was running: no background task, but the refresh request is pending 300 s ahead.
    EXPECT_TRUE(OVApplication::sharedApplication()->runningBackgroundTaskNames().isEmpty());
    // The date is compared with OVClock, the clock the tests can replace. The tolerance accepts
    // 298 to 302 seconds, since some time passes between the request and this check.
    const auto pending = OVBackgroundTaskScheduler::sharedScheduler()->pendingRequestDate(core()->checkServerChangesTask());
    ASSERT_TRUE(pending.has_value());
    EXPECT_NEAR(OVClock::now().secsTo(*pending), 300, 2);

    moveTo(OVApplication::State::Active);
    EXPECT_TRUE(OVMultiPeerHandler::shared()->isAdvertising()) << "the core tasks start again in the foreground";
    EXPECT_TRUE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());
}

TEST_F(AppCoreLifecycle, BackgroundDuringASynchronisationHoldsFinishNetworkTasksUntilForeground)
{
    // Thirty days is well above the five-day limit, so coming back to the foreground must not add
    // the profile warning checked at the end.
    writeProfileExpiringOn(OVClock::now().addDays(30));
    startCore();
    moveTo(OVApplication::State::Active);
    // The state has to be set before the move: the background task is taken for a run that is
    // under way at that moment. With no run, as in the test above, the list of task names stays
    // empty.
    sync()->setSyncState(OVSyncStateSynchronizing);
    moveTo(OVApplication::State::Background);
    EXPECT_EQ(OVApplication::sharedApplication()->runningBackgroundTaskNames(), QStringList{"Finish Network Tasks"});

    moveTo(OVApplication::State::Active);
    EXPECT_TRUE(OVApplication::sharedApplication()->runningBackgroundTaskNames().isEmpty());
    // The name list shows that the application has ended the task; the identifier shows that the
    // power manager has let go of it as well.
    EXPECT_EQ(core()->powerManager()->backgroundTaskIdentifier(), OVApplication::invalidBackgroundTaskIdentifier);
    EXPECT_FALSE(presenter.hasAlertTitled("OrvantaApp Warning"));
}

TEST_F(AppCoreLifecycle, SynchronisationEndReleasesTheTaskWhenStillInBackground)
{
    startCore();
    moveTo(OVApplication::State::Active);
    sync()->setSyncState(OVSyncStateSynchronizing);
    moveTo(OVApplication::State::Background);
    // Shows that a task was taken, so the empty list after the run's end means it was released. No
    // activation happens in between: the end of the run alone must do it.
    ASSERT_FALSE(OVApplication::sharedApplication()->runningBackgroundTaskNames().isEmpty());
    sync()->setSyncState(OVSyncStateFinished);
    EXPECT_TRUE(OVApplication::sharedApplication()->runningBackgroundTaskNames().isEmpty());
}

TEST_F(AppCoreLifecycle, ProvisioningProfileWarningAtFiveDaysOrLess)
{
    struct Case
    {
        int days;
        bool warned;
    };
    // The limit lies between 6 and 5 days. With the clock below, 6 gives 7 March and no warning, 5
    // gives 6 March and a warning, 0 expires at this very moment, and -3 gives 26 February,
    // already past.
    for (const Case c : {Case{6, false}, Case{5, true}, Case{0, true}, Case{-3, true}}) {
        SCOPED_TRACE(c.days);
        // Each case gets its own home and core. The calls stay paired with the framework's: its
        // SetUp ran before the loop, and its TearDown follows the last case.
        TearDown();
        SetUp();
        const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        // The clock is set after SetUp, because TearDown clears the time source. The lambda holds
        // a copy of now, so it does not depend on the loop's variable, and the standing time makes
        // the distance to the expiry exact.
        OVClock::setTimeSource([now] { return now; });
        writeProfileExpiringOn(now.addDays(c.days));
        startCore();
        moveTo(OVApplication::State::Active);
        moveTo(OVApplication::State::Background);
        moveTo(OVApplication::State::Active);
        EXPECT_EQ(presenter.hasAlertTitled("OrvantaApp Warning"), c.warned);
    }
}

TEST_F(AppCoreLifecycle, SynchronisationKeepsTheScreenOnAndPausesIndexingAndChecks)
{
    preferences()->setSleepMode(true);
    preferences()->setAppGoesIdleDuringCharging(true);
    preferences()->setFtsEnabled(true);
    preferences()->setBool(true, "fullTextSearchEnabled");
    preferences()->setUser("pilot");
    preferences()->setSignedInUser("crew1");
    preferences()->setCheckServerStatusEnabled(true);
    // An interval of 0 means no periodic timer, and with OAuth off the first generation of the
    // check is the one concerned.
    preferences()->setCheckStatusIntervalMinutes(0);
    preferences()->setIsOAuthEnabled(false);
    startCore();
    ASSERT_FALSE(OVApplication::sharedApplication()->isIdleTimerDisabled());
    // value(0) gives a null pointer for an empty list, so a missing indexer fails the next line
    // and is not an access out of range.
    OVModuleIndexer *indexer = OVIndexManager::sharedIndexManager()->moduleIndexers().value(0);
    ASSERT_NE(indexer, nullptr);

    sync()->setSyncState(OVSyncStateSynchronizing);
    EXPECT_TRUE(OVApplication::sharedApplication()->isIdleTimerDisabled());
    // The two flags have opposite senses: the application says whether the idle timer is disabled,
    // the power manager whether it is enabled.
    EXPECT_FALSE(core()->powerManager()->isIdleTimerEnabled());

    // Capturing starts only now, so the lines looked for below stem from the end of the run and
    // not from the start-up.
    LogCapture log;
    sync()->setSyncState(OVSyncStateFinished);
    EXPECT_FALSE(OVApplication::sharedApplication()->isIdleTimerDisabled());
    EXPECT_TRUE(core()->powerManager()->isIdleTimerEnabled());
    EXPECT_NE(indexer->indexState(), OVModuleIndexer::NotStarted) << "indexing starts again when the run ends";
    EXPECT_TRUE(TestWait::until([&] { return indexer->indexState() == OVModuleIndexer::Finished; }));
    // First generation with an interval of 0: no timer, but the interval is logged.
    EXPECT_FALSE(OVServerStatusManager::sharedServerStatusManager()->isPeriodicCheckRunning());
    EXPECT_TRUE(log.contains("checkStatusIntervalMinutes: 0"));
    EXPECT_FALSE(log.contains("sync finished, continue periodic server status check"));
}

TEST_F(AppCoreLifecycle, UpdateAlertAtSynchronisationEndAndActivationWhileAVersionAboveOursIsDemanded)
{
    preferences()->setCurrentAppVersion("2.4.0");
    OVServerStatusManager::setLastServerStatus(statusWithMinimumVersion("2.4.0"));
    startCore();
    EXPECT_FALSE(core()->isAppUpdateAvailable()) << "the same version is no update";
    // The state goes to synchronising first so that finishing is a real change; the same pair is
    // used again below with a higher minimum.
    sync()->setSyncState(OVSyncStateSynchronizing);
    sync()->setSyncState(OVSyncStateFinished);
    EXPECT_TRUE(presenter.alerts.isEmpty());

    // The parts must be compared as numbers: 10 is above 4, so 2.10.1 is newer than 2.4.0, while a
    // comparison as text would put "2.1" before "2.4".
    OVServerStatusManager::setLastServerStatus(statusWithMinimumVersion("2.10.1"));
    EXPECT_TRUE(core()->isAppUpdateAvailable());
    sync()->setSyncState(OVSyncStateSynchronizing);
    sync()->setSyncState(OVSyncStateFinished);
    ASSERT_EQ(presenter.alerts.size(), 1);
    EXPECT_EQ(presenter.alerts.first().title, QStringLiteral("OrvantaApp Update"));
    EXPECT_EQ(presenter.alerts.first().message, QStringLiteral("New update of the OrvantaApp is available: 2.10.1"));

    moveTo(OVApplication::State::Active);
    EXPECT_EQ(presenter.alerts.size(), 2);
    moveTo(OVApplication::State::Inactive);
    moveTo(OVApplication::State::Active);
    EXPECT_EQ(presenter.alerts.size(), 2) << "an activation without a trip to the background runs no handler";
}

// Start-up stores the build's version as "currentAppVersion"; the update check and the
// new-content check must both compare the server's minimum with that one version.
TEST_F(AppCoreLifecycle, UpdateAndNewContentChecksCompareTheMinimumWithTheBuildsVersion)
{
    const QString version = OVBundle::shortVersionString();
    ASSERT_EQ(OVBundle::bundleVersion(), version);
    const QStringList parts = version.split('.');
    ASSERT_GE(parts.size(), 2);
    const int major = parts.at(0).toInt();
    const int minor = parts.at(1).toInt();
    struct Case
    {
        QString minimum;
        bool update;
    };
    // The minimums are derived from the build's own version, so the table survives a version
    // change. For a build 3.7 they would be 3.7 itself, 3.8.0, 4.0, 0.0.0 and an empty one; only
    // 3.8.0 and 4.0 are updates. An empty minimum demands nothing.
    const Case cases[] = {
        {version, false},
        {QString("%1.%2.0").arg(major).arg(minor + 1), true},
        {QString("%1.0").arg(major + 1), true},
        {"0.0.0", false},
        {"", false},
    };
    preferences()->setCurrentAppVersion(OVBundle::bundleVersion());
    startCore();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.minimum.toStdString());
        const OVServerStatus status = statusWithMinimumVersion(c.minimum);
        OVServerStatusManager::setLastServerStatus(status);
        EXPECT_EQ(core()->isAppUpdateAvailable(), c.update);
        // The core reads the status stored last, while the delegate's check gets it as an
        // argument; both are given the same one here.
        EXPECT_EQ(OrvantaAppDelegate::isNewContentAvailable(status), c.update) << "the two checks agree";
    }
}

TEST_F(AppCoreLifecycle, LoginAndLogoutRestartTheRadioSessionOnlyWhenItIsSwitchedOn)
{
    preferences()->setSignedInUser("crew1");
    preferences()->setCheckServerStatusEnabled(true);
    preferences()->setIsOAuthEnabled(true);
    preferences()->setMultiPeerModeEnabled(false);
    startCore();
    // The generation counts session restarts. The test compares with the value after the start, so
    // it does not matter how many sessions the start itself made.
    const int generation = OVMultiPeerHandler::shared()->sessionGeneration();
    OVNotificationCenter::defaultCenter()->postNotification("OVUserDidLoginNotification");
    drainEvents();
    EXPECT_EQ(OVMultiPeerHandler::shared()->sessionGeneration(), generation);
    EXPECT_TRUE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());

    preferences()->setMultiPeerModeEnabled(true);
    preferences()->setSignedInUser("crew2");
    OVNotificationCenter::defaultCenter()->postNotification("OVUserDidLoginNotification");
    drainEvents();
    EXPECT_EQ(OVMultiPeerHandler::shared()->sessionGeneration(), generation + 1);
    // The name carries the user set just before the login, so the new session was built with the
    // current user and not with the one from the start.
    EXPECT_TRUE(OVMultiPeerHandler::shared()->peerDisplayName().startsWith("crew2"));
    EXPECT_TRUE(OVMultiPeerHandler::shared()->isAdvertising());

    OVNotificationCenter::defaultCenter()->postNotification("OVUserDidLogoutNotification");
    drainEvents();
    // One more restart for the logout, two since the start. The radio goes on because its switch
    // is still on, while the server check ends.
    EXPECT_EQ(OVMultiPeerHandler::shared()->sessionGeneration(), generation + 2);
    EXPECT_FALSE(OVServerStatusManager20::shared()->isServerChangesCheckerRunning());
}

TEST_F(AppCoreLifecycle, AConnectedRadioPeerIsRememberedForTheNextStart)
{
    startCore();
    // A known value to begin with, different from the hashes posted below, so that a wrongly
    // stored peer would show.
    preferences()->setLastConnectedPeerID(QStringLiteral("11"));
    const auto post = [](quint64 hash, int state) {
        OVNotificationCenter::defaultCenter()->postNotification(
            QStringLiteral("MCDidChangeStateNotification"), nullptr,
            {{QStringLiteral("peerID"), QVariant::fromValue(OVPeerSessionPeerID(QStringLiteral("Bravo"), hash))},
             {QStringLiteral("state"), state}});
    };
    post(22, 1);
    post(33, 0);
    EXPECT_EQ(preferences()->lastConnectedPeerID(), QStringLiteral("11")) << "connecting and lost peers are not kept";
    // This is the largest unsigned 64-bit number. Stored through a signed type it would come back
    // as -1, so the hash must stay unsigned all the way to the text. State 2 is the one that gets
    // stored.
    post(18446744073709551615ULL, 2);
    EXPECT_EQ(preferences()->lastConnectedPeerID(), QStringLiteral("18446744073709551615"));
}

TEST_F(AppCoreLifecycle, WillLogoutDeletesTheStoredEnvironmentAndTheTemporaryValues)
{
    startCore();
    const QString stored = OVPathUtilities::orvantaEnvironmentVarsPlistFilePath();
    // The content does not matter here, only that the file exists before the notification.
    writeFile(stored, "<plist/>");
    OVEnvironmentVars::saveTempEnvironmentDictionary(QVariantMap{{"a", "b"}}, "station");
    OVNotificationCenter::defaultCenter()->postNotification("OVUserWillLogoutNotification");
    // Read without draining the queue: the deletion must be done when postNotification returns.
    EXPECT_FALSE(QFile::exists(stored));
    // A missing "TempEnvironment" reads as an empty map, so the check holds whether the one entry
    // or the whole dictionary was removed.
    EXPECT_FALSE(OVEnvironmentVars::tempEnvironmentDictionary().value("TempEnvironment").toMap().contains("station"));
}

TEST_F(AppCoreLifecycle, ModuleDataWarningBeforeSignOutIsNothingWithoutWarnings)
{
    startCore();
    // The result is an optional, and without warnings it must hold no value at all, not an empty
    // one.
    EXPECT_FALSE(core()->moduleDataWarningBeforeSignOut().has_value());
}
