/*
 * Drives synchronize modules and their controller directly, by setting states by hand and reading
 * back what they then allow. Modules and tests meet in two shared places, the preferences
 * singleton and the default notification centre: a logout notification or a flipped server
 * preference must reach modules that are merely alive, with no call made on them. The stored
 * release ids are the visible trace of that, so the tests fill them first and then look for them
 * to be empty.
 */
#include "sync/SyncFixture.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "sync/OVSynchronizeController.h"

class SynchronizeModuleTest : public TestAppHomeFixture
{
};

namespace {
// Keeps its release id under a key of its own, so a test can tell that removal asks the virtual
// method for the name and does not use one fixed key.
class ReleaseIdModule : public OVSynchronizeModule
{
public:
    QString recentModuleReleaseIDAttributeName() const override { return QStringLiteral("releaseOfTest"); }
};
}

TEST_F(SynchronizeModuleTest, StateDecidesWhatTheModuleMayDo)
{
    OVSynchronizeModule module;
    EXPECT_EQ(module.syncState(), OVSyncStateNone);
    EXPECT_EQ(module.progress(), 0.0);
    EXPECT_EQ(module.totalDuration(), 1.0);
    EXPECT_EQ(module.canSynchronizeState(), OVCanSyncStateNotSignedIn);
    EXPECT_FALSE(module.canSynchronize());

    // Running comes first, also without credentials.
    module.setSyncState(OVSyncStateSynchronizing);
    // The credentials are as absent as in the check above that gave the not-signed-in state, so
    // this answer depends on the order in which the module tests its conditions.
    EXPECT_EQ(module.canSynchronizeState(), OVCanSyncStateRunning);
    EXPECT_TRUE(module.canStop());
    EXPECT_FALSE(module.canResume());

    // Failure, error, warning and progress are all set so that activate() has something to clear;
    // on a fresh module the checks below would prove little.
    module.setSyncState(OVSyncStateFailed);
    module.setError(OVError(QStringLiteral("X"), 1, QStringLiteral("failed")));
    module.setWarning(OVError(QStringLiteral("X"), 2, QStringLiteral("warned")));
    module.setProgress(0.7);
    QList<int> states;
    // Connected only after the state was set to failed, so the list holds just what activate()
    // emits: one change, to waiting.
    QObject::connect(&module, &OVSynchronizeModule::syncStateChanged, [&states](int, int state) { states.append(state); });
    module.activate();
    EXPECT_EQ(states, QList<int>{OVSyncStateWaiting});
    EXPECT_EQ(module.progress(), 0.0);
    EXPECT_FALSE(module.error());
    EXPECT_FALSE(module.warning());
    EXPECT_EQ(module.report(), QStringLiteral("waiting for synchronization"));
    EXPECT_TRUE(module.secondaryReport().isEmpty());
}

TEST_F(SynchronizeModuleTest, AlertTextsFollowTheCanSynchroniseState)
{
    struct Case
    {
        int state;
        QString title;
        QString message;
    };
    // Only the ready state repeats its title as the message; the other three share one title and
    // differ in the message.
    const QList<Case> cases{
        {OVCanSyncStateReady, QStringLiteral("Ready for synchronisation"), QStringLiteral("Ready for synchronisation")},
        {OVCanSyncStateRunning, QStringLiteral("Cannot start synchronisation"), QStringLiteral("Synchronisation is still running")},
        {OVCanSyncStateNoInternet, QStringLiteral("Cannot start synchronisation"), QStringLiteral("No Internet connectivity")},
        {OVCanSyncStateNotSignedIn, QStringLiteral("Cannot start synchronisation"), QStringLiteral("Please, first sign in")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.state);
        const OVSynchronizeModule::AlertTexts texts = OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncState(c.state));
        EXPECT_EQ(texts.title, c.title);
        EXPECT_EQ(texts.message, c.message);
    }
}

TEST_F(SynchronizeModuleTest, LogoutAndServerSwitchRemoveTheReleaseId)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVSynchronizeModule plain;
    ReleaseIdModule own;
    // Both keys are filled so that the single notification has to clear two values, one for each
    // living module.
    preferences->setString(QStringLiteral("r1"), QStringLiteral("recentModuleReleaseID"));
    preferences->setString(QStringLiteral("r2"), QStringLiteral("releaseOfTest"));
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLogoutNotification"));
    EXPECT_TRUE(preferences->stringForKey(QStringLiteral("recentModuleReleaseID")).isEmpty());
    EXPECT_TRUE(preferences->stringForKey(QStringLiteral("releaseOfTest")).isEmpty());

    preferences->setString(QStringLiteral("r3"), QStringLiteral("releaseOfTest"));
    // Writing the negation of the current value makes this a real change whichever way the
    // preference stood.
    preferences->setBool(!preferences->boolForKey(QStringLiteral("testing_productive_preference")),
                         QStringLiteral("testing_productive_preference"));
    EXPECT_TRUE(preferences->stringForKey(QStringLiteral("releaseOfTest")).isEmpty());
}

TEST_F(SynchronizeModuleTest, ModuleMadeBeforeThePreferencesLetsThemBeMade)
{
    // Making the preferences writes their defaults, the server switch among them.
    OVSynchronizeModule early;
    // The module has to be constructed before this call; with the two swapped, the test would
    // cover only the ordinary order.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    ASSERT_NE(preferences, nullptr);
    preferences->setString(QStringLiteral("r1"), QStringLiteral("recentModuleReleaseID"));
    preferences->setBool(!preferences->boolForKey(QStringLiteral("testing_productive_preference")),
                         QStringLiteral("testing_productive_preference"));
    EXPECT_TRUE(preferences->stringForKey(QStringLiteral("recentModuleReleaseID")).isEmpty());
}

TEST_F(SynchronizeModuleTest, ControllerKeepsEachModuleOnce)
{
    OVSynchronizeController controller;
    EXPECT_FALSE(controller.canSynchronize());
    EXPECT_FALSE(controller.canResume());
    // With no modules there is nothing to hold a stop back, although there is nothing to start or
    // resume either.
    EXPECT_TRUE(controller.canStop());

    OVSynchronizeModule first;
    OVSynchronizeModule second;
    EXPECT_TRUE(controller.addSynchronizeModule(&first));
    EXPECT_FALSE(controller.addSynchronizeModule(&first));
    EXPECT_EQ(controller.synchronizeModules().size(), 1);
    EXPECT_FALSE(controller.removeSynchronizeModule(&second));
    EXPECT_TRUE(controller.removeSynchronizeModule(&first));
    EXPECT_TRUE(controller.synchronizeModules().isEmpty());

    // A running module that cannot stop holds the controller.
    class Unstoppable : public OVSynchronizeModule
    {
    public:
        bool canStop() const override { return false; }
    } busy;
    busy.setSyncState(OVSyncStateSynchronizing);
    controller.addSynchronizeModule(&busy);
    EXPECT_FALSE(controller.canStop());
    // Locals are destroyed in reverse order, so this module goes before the controller and is
    // taken out first.
    controller.removeSynchronizeModule(&busy);
}
