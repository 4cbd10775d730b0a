/*
 * Runs the briefing workflow and its overlay in a real window, against a clock that the tests move
 * by hand. The time is a fixed start plus an offset, so a thirty-second time-out or delay passes
 * at once when advance() raises the offset and informs OVClock. Steps and overlay changes may be
 * queued, which is why most checks come after settle() has processed events. A recording delegate
 * keeps each reported end, with or without an error.
 */
#include "support/TestAppHome.h"

#include "briefings/OVBriefingWorkflow.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>

namespace {

struct RecordingWorkflowDelegate : OVBriefingWorkflowDelegate
{
    void didFinishWithError(const std::optional<OVError> &error) override { errors.push_back(error); }
    // One entry for each call. An empty list means nothing was reported, while an entry without a
    // value means an end without an error.
    std::vector<std::optional<OVError>> errors;
};

} // namespace

class BriefingWorkflowTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
        // The function captures this fixture, so TearDown has to remove it before the fixture
        // object goes.
        OVClock::setTimeSource([this, start] { return start.addMSecs(nowMs.load()); });
        window.resize(800, 600);
        window.show();
        window.activateWindow();
        // No workflow is handed a window; this one is shown and made active before any of them
        // starts, and the screenshots grab it.
        QApplication::setActiveWindow(&window);
        settle();
    }
    void TearDown() override
    {
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    void advance(int milliseconds)
    {
        // The offset has to move before timeDidChange(), or the timers would be checked against
        // the old time.
        nowMs += milliseconds;
        OVClock::timeDidChange();
        settle();
    }
    static void settle()
    {
        // Handling one event can queue another, so several passes are made to let short chains of
        // queued steps finish.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
    }
    static bool overlayShown(OVBriefingWorkflow &workflow)
    {
        return workflow.activityIndicator() && workflow.activityIndicator()->isShown();
    }
    static QString overlayText(OVBriefingWorkflow &workflow)
    {
        // Unlike overlayShown(), this does not check for a missing indicator, so call it only
        // after a start call has brought up the overlay.
        return workflow.activityIndicator()->loadingLabel()->text();
    }
    QString shotPath(const QString &name)
    {
        // When the variable is set, the images are kept in that folder; otherwise they go to a
        // temporary folder that is removed with the fixture.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            return QDir(folder).filePath(name);
        }
        return shots.filePath(name);
    }
    static void useTheme(bool day)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        if (!themes->currentTheme())
            themes->switchToDefaultTheme();
        // One step is taken only when the wanted theme is not the current one. With the day theme
        // on and day false, true != false holds and nextTheme() is called once.
        if ((themes->currentTheme() == themes->dayTheme()) != day)
            themes->nextTheme();
        settle();
    }

    std::atomic<qint64> nowMs{0};
    QWidget window;
    QTemporaryDir shots;
    RecordingWorkflowDelegate delegate;
};

TEST_F(BriefingWorkflowTest, ActivityListsFollowTheType)
{
    struct Case { unsigned type; QStringList activities; };
    const std::vector<Case> cases = {
        {0, {"activityTransfer"}},
        {1, {"activityRequestActiveMaster", "activityConfirmEditActiveMaster"}},
        {2, {"activitySendMessageMakeOtherMaster", "activityTransferActiveMaster", "activityAwaitingDidStartEditActiveMaster"}},
        {3, {"activityTransferActiveMaster", "activityAwaitingDidStartEditActiveMaster"}},
        {4, {}},
        {5, {"activitySocketSendActiveMasterOrSecondary", "activitySocketAwaitingDidStartEditActiveMasterOrSecondary"}},
        {6, {"activitySocketConfirmEditActiveMasterOrSecondary"}},
        {7, {}},
    };
    for (const Case &c : cases) {
        OVBriefingWorkflow workflow(static_cast<BriefingWorkflowType>(c.type));
        EXPECT_EQ(workflow.activities(), c.activities) << c.type;
        EXPECT_FALSE(workflow.isRunning());
        EXPECT_FALSE(workflow.isCancelled());
    }
}

TEST_F(BriefingWorkflowTest, ReceiveWorkflowRunsItsActivityAndEndsAfterIt)
{
    OVBriefingWorkflow workflow(BriefingWorkflowTypeSocketReceive);
    workflow.startReceiving();
    EXPECT_TRUE(workflow.isRunning());
    ASSERT_TRUE(overlayShown(workflow));
    EXPECT_EQ(overlayText(workflow), QStringLiteral("Receiving briefing data.."));

    // Starting only shows the overlay; the first activity and its timer begin with this call.
    workflow.nextActivity();
    settle();
    EXPECT_EQ(workflow.currentActivity(), QStringLiteral("activitySocketConfirmEditActiveMasterOrSecondary"));
    ASSERT_TRUE(workflow.activityTimer());
    EXPECT_TRUE(workflow.activityTimer()->isActive());

    // The list has a single activity, so this second step runs past its end. That ends the
    // workflow and sets the cancelled flag, but leaves no error.
    workflow.nextActivity();
    settle();
    EXPECT_FALSE(workflow.currentActivity());
    EXPECT_FALSE(workflow.isRunning());
    EXPECT_TRUE(workflow.isCancelled());
    EXPECT_FALSE(overlayShown(workflow));
    EXPECT_FALSE(workflow.error());
    EXPECT_TRUE(delegate.errors.empty());

    // Once cancelled, a further step begins nothing.
    workflow.nextActivity();
    settle();
    EXPECT_FALSE(workflow.currentActivity());
    EXPECT_TRUE(workflow.isCancelled());
}

TEST_F(BriefingWorkflowTest, EmptyListEndsOnTheFirstStep)
{
    // Type 4 has no activities, so the first step already finds nothing to run and takes the
    // overlay down.
    OVBriefingWorkflow workflow(static_cast<BriefingWorkflowType>(4));
    workflow.startTransferring();
    EXPECT_EQ(overlayText(workflow), QStringLiteral("Transferring briefing data.."));
    workflow.nextActivity();
    settle();
    EXPECT_FALSE(workflow.isRunning());
    EXPECT_FALSE(overlayShown(workflow));
}

TEST_F(BriefingWorkflowTest, ActivityTimesOutAfterThirtySeconds)
{
    OVBriefingWorkflow workflow(BriefingWorkflowTypeSocketSend);
    workflow.setDelegate(&delegate);
    workflow.startTransferring();
    workflow.setMessage(QStringLiteral("Briefing transfer in progress. Please, wait"));
    workflow.nextActivity();
    settle();
    EXPECT_EQ(overlayText(workflow), QStringLiteral("Briefing transfer in progress. Please, wait"));

    // 29 s after the activity began it must still be running; the next advance brings the total to
    // 30.5 s, just past the limit.
    advance(29000);
    EXPECT_TRUE(workflow.isRunning());
    EXPECT_FALSE(workflow.error());
    advance(1500);
    ASSERT_TRUE(workflow.error());
    EXPECT_EQ(workflow.error()->code(), 500);
    EXPECT_EQ(workflow.error()->domain(), QStringLiteral("OrvantaDomain"));
    EXPECT_EQ(workflow.error()->title(), QStringLiteral("Cannot transfer data to other device"));
    EXPECT_EQ(workflow.error()->text(), QStringLiteral("Cannot transfer data to other device"));
    EXPECT_FALSE(workflow.isRunning());
    EXPECT_FALSE(overlayShown(workflow));
    // The time-out itself tells nobody.
    EXPECT_TRUE(delegate.errors.empty());

    // An owner finishing afterwards passes the error on at once.
    workflow.finishWith(QStringLiteral("Active Briefing could not be transferred"), 30.0, true);
    // The clock is not advanced here, so the report arrives without the 30.0 s delay given to
    // finishWith(). That delay counts only when there is no earlier error.
    settle();
    ASSERT_EQ(delegate.errors.size(), 1u);
    ASSERT_TRUE(delegate.errors[0]);
    EXPECT_EQ(delegate.errors[0]->code(), 500);
    EXPECT_FALSE(overlayShown(workflow));
}

TEST_F(BriefingWorkflowTest, FinishKeepsTheMessageUntilTheDelayOrATapAndReportsOnce)
{
    for (const bool tap : {false, true}) {
        SCOPED_TRACE(tap ? "tap" : "delay");
        // A delegate for each round keeps the counts apart. It is declared before the workflow and
        // so outlives it.
        RecordingWorkflowDelegate local;
        OVBriefingWorkflow workflow(BriefingWorkflowTypeSocketReceive);
        workflow.setDelegate(&local);
        workflow.startReceiving();
        workflow.nextActivity();
        settle();
        workflow.finishWith(QStringLiteral("Briefing package has been successfully received: FRA-JFK r1"), 30.0, true);
        EXPECT_FALSE(workflow.isRunning());
        settle();
        ASSERT_TRUE(overlayShown(workflow));
        EXPECT_EQ(overlayText(workflow), QStringLiteral("Briefing package has been successfully received: FRA-JFK r1"));
        EXPECT_TRUE(workflow.activityIndicator()->closeButton()->isVisible());
        // The activity's own time-out has to go with the finish; left running, it could later turn
        // a successful end into an error.
        EXPECT_FALSE(workflow.activityTimer());
        if (tap) {
            workflow.activityIndicator()->closeButton()->click();
            settle();
            EXPECT_FALSE(overlayShown(workflow));
            EXPECT_EQ(local.errors.size(), 1u);
        } else {
            advance(29000);
            EXPECT_TRUE(overlayShown(workflow));
            EXPECT_TRUE(local.errors.empty());
        }
        // In the delay round this makes 31 s in total, past the 30 s for which the message stays.
        // In the tap round the overlay is already gone and must not come back.
        advance(2000);
        EXPECT_FALSE(overlayShown(workflow));
        // Tap or delay, the end is reported once, without an error.
        ASSERT_EQ(local.errors.size(), 1u);
        EXPECT_FALSE(local.errors[0]);
    }
}

// A send that fails at once finishes the workflow before its first steps have run: those steps
// leave the closing message on show.
TEST_F(BriefingWorkflowTest, StepsQueuedBeforeTheEndLeaveTheClosingMessageOnShow)
{
    OVBriefingWorkflow workflow(BriefingWorkflowTypeSocketSend);
    workflow.startTransferring();
    workflow.nextActivity();
    // No events have been processed since nextActivity(), so its step may still be queued at this
    // point. The further call below covers a step requested after the end.
    workflow.finishWith(QStringLiteral("Active Briefing could not be transferred to other device! Error: packing"), 30.0, true);
    workflow.nextActivity();
    settle();
    ASSERT_TRUE(overlayShown(workflow));
    EXPECT_EQ(overlayText(workflow), QStringLiteral("Active Briefing could not be transferred to other device! Error: packing"));
    EXPECT_TRUE(workflow.activityIndicator()->closeButton()->isVisible());
}

TEST_F(BriefingWorkflowTest, OverlayStatesInBothThemes)
{
    for (const bool day : {true, false}) {
        useTheme(day);
        const QString theme = day ? QStringLiteral("day") : QStringLiteral("night");
        OVBriefingWorkflow workflow(BriefingWorkflowTypeSocketSend);
        workflow.startTransferring();
        settle();
        ASSERT_TRUE(overlayShown(workflow));
        EXPECT_TRUE(window.grab().toImage().save(shotPath("briefing-workflow-transferring-" + theme + ".png")));
        workflow.finishWith(QStringLiteral("Briefing FRA-JFK r1 was successfully transferred to other device!"), 30.0, true);
        settle();
        // The success colour in the style sheet tells this closing text from the progress text
        // shown before.
        EXPECT_TRUE(workflow.activityIndicator()->loadingLabel()->styleSheet().contains(OVBriefingWorkflow::successTextColor()));
        EXPECT_TRUE(window.grab().toImage().save(shotPath("briefing-workflow-finished-" + theme + ".png")));
        // The closing message would stay for 30 s, so it is cancelled before the next theme's
        // pictures are taken.
        workflow.cancel();
        settle();
    }
}
