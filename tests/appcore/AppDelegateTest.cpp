/*
 * Runs the application delegate, the background refresh task and the power manager through their
 * public calls and checks what they leave behind: badge number, banners, notification requests,
 * rescheduled tasks and the idle timer flag. Much of the state sits in shared objects
 * (preferences, application, schedulers, status managers), so a test sets the values it depends on
 * before it acts. Work that finishes on a later turn of the event loop is awaited with drainEvents
 * or waitFor. The refresh tests replace both server checks with counting callbacks that answer at
 * once, so a task can be examined as soon as runTask returns.
 */
#include "AppCoreFixture.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVPowerManagerDefault.h"
#include "core/OVPathUtilities.h"
#include "news/OVNotificationHandler.h"
#include "platform/application/OVBackgroundTask.h"
#include "platform/foundation/OVNotificationCenter.h"

class AppDelegate : public AppCoreFixture
{
protected:
    static OrvantaAppDelegate *delegate() { return OrvantaAppDelegate::shared(); }
    // Builds a status from two counts. Two statuses with the same library count but different
    // environment counts let a test send a change that holds no fresh library content.
    static OVServerStatus statusWithLibrary(qint64 library, qint64 environment = 0)
    {
        OVServerStatus status;
        status.setNewContentLibrary(library);
        status.setNewContentEnvironment(environment);
        return status;
    }
};

TEST_F(AppDelegate, DeviceTokenAsUpperCaseHexadecimal)
{
    // The bytes 0x0a and 0xff give four digits: the leading zero of the first byte is kept and the
    // letters are upper case.
    EXPECT_EQ(OrvantaAppDelegate::stringWithDeviceToken(QByteArray::fromHex("0aff")), "0AFF");
    EXPECT_EQ(OrvantaAppDelegate::stringWithDeviceToken(QByteArray()), QString());
    // No push service reaches a desktop: registration ends with the empty token.
    preferences()->setDeviceToken("stale");
    // The stale token stored just before proves that registration writes the empty value; without
    // it an untouched preference could look the same.
    delegate()->registerForRemoteNotifications();
    drainEvents();
    EXPECT_EQ(preferences()->deviceToken(), QString());
}

TEST_F(AppDelegate, LaunchRegistersTheRefreshTask)
{
    EXPECT_TRUE(delegate()->didFinishLaunching());
    EXPECT_TRUE(OVBackgroundTaskScheduler::sharedScheduler()->isRegistered(core()->checkServerChangesTask()));
}

// Without the status check nothing is known to be new: the badge counts nothing, so the banner
// that follows a complete run has no "New content available" line.
TEST_F(AppDelegate, RemoteNotificationWithoutStatusChecksCountsNothingAndReportsNoData)
{
    QStringList messages;
    QObject::connect(delegate()->serverStatusManager()->notificationHandler(), &OVNotificationHandler::messageReceived,
                     [&](const QString &text) { messages << text; });
    // Either setting alone turns the check off: the flag is false with a valid interval of 10, or
    // the flag is true with an interval of 0.
    for (const auto &[enabled, minutes] : {std::pair{false, 10}, std::pair{true, 0}}) {
        preferences()->setCheckServerStatusEnabled(enabled);
        preferences()->setCheckStatusIntervalMinutes(minutes);
        // Starts from 1 so that the 0 expected below shows a real reset of the badge.
        OVApplication::sharedApplication()->setApplicationIconBadgeNumber(1);
        // Stays empty until the completion callback runs. It is compared without draining events,
        // so the callback has to be called before didReceiveRemoteNotification returns.
        std::optional<OVBackgroundFetchResult> result;
        messages.clear();
        delegate()->didReceiveRemoteNotification({{"aps", QVariantMap{{"alert", "Gate change"}}}},
                                                 [&](OVBackgroundFetchResult r) { result = r; });
        EXPECT_EQ(result, OVBackgroundFetchResult::NoData);
        EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);
        EXPECT_EQ(messages, QStringList{"Gate change"});
    }
}

TEST_F(AppDelegate, ChangedStatusShowsTheBannerOnceWhileActiveAndNotifiesInTheBackground)
{
    preferences()->setCheckServerStatusEnabled(true);
    // The application state picks the channel: a banner while active, a notification request while
    // in the background.
    OVApplication::sharedApplication()->setApplicationState(OVApplication::State::Active);
    OVServerStatusManager *manager = delegate()->serverStatusManager();
    QObject observer;
    // Passes posts of this name on to the delegate. The test does not call didFinishLaunching, so
    // it sets up this route itself.
    OVNotificationCenter::defaultCenter()->addObserver(&observer, "serverStatusChanged", [](const OVNotification &n) {
        OrvantaAppDelegate::shared()->receiveServerStatusDidChangeNotification(n);
    });

    manager->setLatestServerStatus(statusWithLibrary(3));
    // The banner arrives asynchronously, hence the wait. It is an assertion because the later
    // checks compare against exactly one banner.
    ASSERT_TRUE(waitFor([&] { return presenter.banners == 1; }));
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 3);

    // Only the environment differs: the same news for the banner.
    manager->setLatestServerStatus(statusWithLibrary(3, 1));
    drainEvents();
    // Delivers the notification once more by hand with the status unchanged; a repeat must not
    // raise the banner count either.
    delegate()->receiveServerStatusDidChangeNotification({});
    EXPECT_EQ(presenter.banners, 1);

    // With no new content left the badge must drop from 3 to 0.
    manager->setLatestServerStatus(statusWithLibrary(0));
    drainEvents();
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);

    OVApplication::sharedApplication()->setApplicationState(OVApplication::State::Background);
    // The count goes from 0 to 4, so this is news again, but in the background it must become a
    // request and leave the banner count at 1.
    manager->setLatestServerStatus(statusWithLibrary(4));
    drainEvents();
    const QList<OVNotificationRequest> pending = OVUserNotificationCenter::currentNotificationCenter()->pendingNotificationRequests();
    // Stops the test here when the list is empty, since first() below needs an element.
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending.first().identifier, "Notification");
    EXPECT_EQ(pending.first().title, "Server Status");
    EXPECT_EQ(pending.first().body, "New content available");
    EXPECT_DOUBLE_EQ(pending.first().timeInterval, 1.0);
    EXPECT_EQ(presenter.banners, 1);
}

TEST_F(AppDelegate, OpenURLIsQueuedToTheAppCoreHandler)
{
    // With no modules available nothing can take the link, so opening it must end in an alert that
    // the test can count.
    preferences()->setAvailableModules({});
    OVModuleManager::sharedModuleManager()->reloadModules();
    // The result only says that the link was accepted for opening. It is true even though the
    // resource turns out to be unknown.
    EXPECT_TRUE(delegate()->openURL(QUrl("orvanta://nothing")));
    EXPECT_TRUE(presenter.alerts.isEmpty()) << "opened on a later turn of the event loop";
    drainEvents();
    EXPECT_EQ(presenter.alerts.size(), 1);
    EXPECT_EQ(core()->appURLHandler()->resourceString(), "nothing");
}

class BackgroundRefresh : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        // Has to run first, because the lines below already use the preferences and the core that
        // the base fixture provides.
        AppCoreFixture::SetUp();
        preferences()->setCheckServerStatusEnabled(true);
        preferences()->setSignedInUser("crew1");
        preferences()->setUser("pilot");
        preferences()->setLastValidServerUrl("https://127.0.0.1:1");
        // Selects the first-generation check, which uses the status requester. Setting it to true
        // leads to the changes checker instead.
        preferences()->setIsOAuthEnabled(false);
        core()->registerCheckServerChangesBackgroundTask();
        // Calls done before returning, so the task needs no event loop to complete. An empty
        // nextStatus plays the part of a failed request.
        OVServerStatusManager::sharedServerStatusManager()->setStatusRequester(
            [this](std::function<void(std::optional<OVServerStatus>)> done) {
                ++requests;
                done(nextStatus);
            });
        OVServerStatusManager20::shared()->setChangesChecker([this](std::function<void()> done) {
            ++secondGenerationChecks;
            done();
        });
    }
    std::shared_ptr<OVBackgroundTask> runTask()
    {
        return OVBackgroundTaskScheduler::sharedScheduler()->runTask(core()->checkServerChangesTask());
    }
    static QList<OVNotificationRequest> notifications()
    {
        return OVUserNotificationCenter::currentNotificationCenter()->pendingNotificationRequests();
    }
    // True when the scheduler holds a date for the next run. A run that leaves none would end the
    // periodic check.
    bool rescheduled() const
    {
        return OVBackgroundTaskScheduler::sharedScheduler()->pendingRequestDate(core()->checkServerChangesTask()).has_value();
    }

    std::optional<OVServerStatus> nextStatus;
    int requests = 0;
    int secondGenerationChecks = 0;
};

TEST_F(BackgroundRefresh, FirstGenerationCheckNamesTheModulesWithNewContent)
{
    OVServerStatus status;
    status.setNewContentLibrary(2);
    status.setNewContentBriefing(1);
    nextStatus = status;
    auto task = runTask();
    ASSERT_TRUE(task);
    // No events are drained before this, as the requester has already answered inside runTask.
    EXPECT_TRUE(task->isCompleted());
    EXPECT_TRUE(task->succeeded());
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(secondGenerationChecks, 0);
    ASSERT_EQ(notifications().size(), 1);
    EXPECT_EQ(notifications().first().title, "New content available.");
    // Module names are joined by a comma without a space. The counts 2 and 1 decide only which
    // modules are named and do not appear in the text.
    EXPECT_EQ(notifications().first().body, "Released content: Documents,Briefing");
    EXPECT_EQ(notifications().first().categoryIdentifier, "alarm");
    EXPECT_TRUE(rescheduled());
}

TEST_F(BackgroundRefresh, FailedRequestCompletesWithSuccessAndNoNotification)
{
    nextStatus.reset();
    auto task = runTask();
    // A failed request still counts as a successful run, and the next run is still scheduled
    // below.
    EXPECT_TRUE(task->succeeded());
    EXPECT_TRUE(notifications().isEmpty());
    EXPECT_TRUE(rescheduled());
}

TEST_F(BackgroundRefresh, SecondGenerationUsesOnlyItsOwnChecker)
{
    preferences()->setIsOAuthEnabled(true);
    auto task = runTask();
    EXPECT_TRUE(task->succeeded());
    EXPECT_EQ(secondGenerationChecks, 1);
    // The first-generation requester must stay unused, otherwise one refresh would check twice.
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(rescheduled());
}

TEST_F(BackgroundRefresh, DeliveredNotificationOrSignedOutUserSkipsTheCheck)
{
    // Without a module list the notification carries the general text checked below instead of
    // module names.
    core()->scheduleServerHasChangesNotificationWithModulesWithServerChangesArray(std::nullopt);
    // The check is skipped for a delivered notification, so the test waits until the request has
    // moved to the delivered list.
    ASSERT_TRUE(waitFor([] { return !OVUserNotificationCenter::currentNotificationCenter()->deliveredNotifications().isEmpty(); }));
    EXPECT_EQ(OVUserNotificationCenter::currentNotificationCenter()->deliveredNotifications().first().body,
              "Please open the OrvantaApp and start synchronization.");
    auto task = runTask();
    EXPECT_TRUE(task->succeeded());
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(rescheduled());

    // Clears the first reason to skip, so that the second run is skipped only because nobody is
    // signed in.
    OVUserNotificationCenter::currentNotificationCenter()->removeAllDeliveredNotifications();
    preferences()->setSignedInUser(QString());
    task = runTask();
    EXPECT_TRUE(task->succeeded());
    EXPECT_EQ(requests, 0);
}

TEST_F(BackgroundRefresh, TimerRunsTheTaskWhenItsTimeHasCome)
{
    // The request is armed 300 s ahead; the clock jumps there and a resubmission fires at once.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // Captures now by reference, so assigning to the variable later moves the clock for everything
    // that reads it.
    OVClock::setTimeSource([&] { return now; });
    core()->scheduleCheckServerChangesBackgroundTask();
    // One second past the 300 s, so the armed time has been reached and not merely approached.
    now = now.addSecs(301);
    nextStatus.reset();
    OVBackgroundTaskScheduler::sharedScheduler()->submitTaskRequest(core()->checkServerChangesTask(), now);
    EXPECT_TRUE(waitFor([&] { return requests == 1; }));
}

class PowerManager : public AppCoreFixture
{
};

// The timer is enabled when sleep mode is on and either idling while charging is allowed or the
// battery is neither charging nor full. Unknown counts as unplugged: sleep mode on with idling
// while charging off still gives true.
TEST_F(PowerManager, IdleTimerRuleFromSleepModeChargingAndBattery)
{
    struct Case
    {
        bool sleepMode;
        bool idleWhileCharging;
        OVApplication::BatteryState battery;
        bool expected;
    };
    using B = OVApplication::BatteryState;
    const Case cases[] = {{false, true, B::Unplugged, false}, {true, true, B::Charging, true},
                          {true, false, B::Charging, false},  {true, false, B::Full, false},
                          {true, false, B::Unplugged, true},  {true, false, B::Unknown, true}};
    for (const Case &c : cases) {
        preferences()->setSleepMode(c.sleepMode);
        preferences()->setAppGoesIdleDuringCharging(c.idleWhileCharging);
        OVApplication::sharedApplication()->setBatteryState(c.battery);
        // Created inside the loop after the preferences and battery state are set. No
        // applyIdleTimerRule call follows, so the object must come up with the right state by
        // itself.
        OVPowerManagerDefault power;
        EXPECT_EQ(power.shouldEnableIdleTimer(), c.expected);
        EXPECT_EQ(power.isIdleTimerEnabled(), c.expected);
        // The application flag has the opposite sense: it says disabled where the power manager
        // says enabled.
        EXPECT_EQ(OVApplication::sharedApplication()->isIdleTimerDisabled(), !c.expected);
    }
}

TEST_F(PowerManager, PluggingInHoldsTheScreenOnUntilTheNextEvaluation)
{
    preferences()->setSleepMode(true);
    preferences()->setAppGoesIdleDuringCharging(false);
    OVApplication::sharedApplication()->setBatteryState(OVApplication::BatteryState::Unplugged);
    OVPowerManagerDefault power;
    ASSERT_TRUE(power.isIdleTimerEnabled());
    // The change must reach the existing power manager through the application, as nothing is
    // called on it here.
    OVApplication::sharedApplication()->setBatteryState(OVApplication::BatteryState::Charging);
    EXPECT_FALSE(power.isIdleTimerEnabled());
    EXPECT_TRUE(OVApplication::sharedApplication()->isIdleTimerDisabled());
    OVApplication::sharedApplication()->setBatteryState(OVApplication::BatteryState::Unplugged);
    EXPECT_FALSE(power.isIdleTimerEnabled()) << "unplugging alone does not release it";
    // Evaluates the rule again with the battery unplugged, which enables the timer that unplugging
    // left disabled.
    power.applyIdleTimerRule();
    EXPECT_TRUE(power.isIdleTimerEnabled());
}
