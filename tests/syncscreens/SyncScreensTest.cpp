/*
 * Drives the synchronisation panel, its state views and the environment text screen as live
 * widgets, and checks what they show before, during and after a run. The fixture signs in a user
 * and owns one panel; a test makes it, starts a run by a mouse click or through sync(), and can
 * hold moduleA at its gate so that the middle of the run stands still. What a run reports is shown
 * through the event loop, so a test turns the loop through TestWait before it compares texts and
 * progress. A held module has to be released, or the run cancelled, before the front face can be
 * waited for. Preferences, theme and service hooks live outside the panel, so a test sets the
 * values it depends on itself.
 */
#include "sync/SyncFixture.h"

#include "core/OVPathUtilities.h"
#include "diagnostics/screens/InformationViewController.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "shell/OVAppRoot.h"
#include "support/TestScreens.h"
#include "sync/screens/OVEnvironmentVarsInformationView.h"
#include "sync/screens/OVSynchronizePanelServices.h"
#include "sync/screens/OVSynchronizeStateView.h"
#include "sync/screens/OVSynchronizeStatisticViewController.h"
#include "sync/screens/OVSynchronizeViewController.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertController.h"
#include "ui/OVPageControl.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <thread>

namespace {

// Screens are grabbed in both themes when ORVANTA_SCREENSHOT_DIR names a folder (for a look by eye).
void syncScreensGrab(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
    // Without the folder the helper leaves before it touches the theme or turns the event loop, so
    // a plain test run is not slowed or changed by the grabs.
    if (folder.isEmpty())
        return;
    // The outcome fades in over seconds: shown as it stands once the fade is over.
    for (QPropertyAnimation *animation : widget->findChildren<QPropertyAnimation *>())
        animation->stop();
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The theme is stepped after each picture, twice in all, so with a day and a night theme the
    // test goes on in the one it came with. The wait at the top of the loop lets the widget
    // restyle before it is grabbed.
    for (int i = 0; i < 2; ++i) {
        TestWait::processEventsFor(30);
        const QString theme = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        widget->grab().save(QDir(folder).filePath(name + QLatin1Char('-') + theme + QStringLiteral(".png")));
        themes->nextTheme();
    }
    TestWait::processEventsFor(30);
}

// A press and a release in the middle of the widget, as a finger or the mouse gives them.
void syncScreensClick(QWidget *widget)
{
    // QRectF gives the true middle: a button of 100 by 31 is hit at (50, 15.5), well away from its
    // edges.
    const QPointF centre = QRectF(widget->rect()).center();
    const QPointF global = widget->mapToGlobal(centre);
    // The event goes through the widget's own mouse handling, unlike QAbstractButton::click(). A
    // disabled button swallows it without a click, so a test has to see the button enabled before
    // it calls this.
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // No button is held any more at a release, hence Qt::NoButton for the held ones. A push button
    // emits clicked() here, and sendEvent is synchronous, so slots connected directly have run
    // when this function returns.
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

QList<OVAlertController *> syncScreensOpenAlerts()
{
    // The result is a snapshot of the alerts visible now, so a caller may close them while it
    // walks the list. Alerts that exist but are hidden are left out.
    QList<OVAlertController *> found;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            found.append(alert);
    return found;
}

}

// Base of the panel tests: it adds a signed-in user, a known theme and the panel to what
// SyncFixture sets up. Tests that need only a state view leave the panel unmade.
class SyncScreensTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        // User and theme are set after the base set-up, so they hold whatever that has put in
        // place. The user matters to the panel's button, whose title depends on who is signed in.
        preferences()->setSignedInUser(QStringLiteral("jdoe"));
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    }
    void TearDown() override
    {
        // Alerts are windows of their own and do not have to go with the panel. One left open
        // would turn up in syncScreensOpenAlerts() of a later test, where the first alert found is
        // taken as the expected one.
        for (OVAlertController *alert : syncScreensOpenAlerts())
            alert->close();
        // The panel goes before the base tear-down, while the fixture's modules that its rows are
        // bound to still exist. Left to the destructor it would go only after TearDown() had
        // finished.
        panel.reset();
        SyncFixture::TearDown();
    }
    OVSynchronizeViewController *makePanel()
    {
        // A second call replaces the panel, and the new one is built before the old one is
        // destroyed, so both exist for a moment. Pointers from an earlier call are then dead.
        panel = std::make_unique<OVSynchronizeViewController>();
        panel->resize(520, 300);
        panel->show();
        // Turns the event loop so that what showing the panel has queued is done before a test
        // looks at it or clicks.
        TestWait::processEventsFor(20);
        return panel.get();
    }
    bool waitForBackFace() { return TestWait::until([this] { return panel->isShowingBackFace(); }); }
    bool waitForFrontFaceAfterEnd()
    {
        // The end of the run comes first because the front face also shows before a run has
        // flipped the panel; waiting for the face alone could succeed at once. If the run does not
        // end, the face is not waited for.
        return waitForEnd() && TestWait::until([this] { return !panel->isShowingBackFace(); });
    }

    // Null until makePanel() has run; the wait helpers above dereference it unchecked.
    std::unique_ptr<OVSynchronizeViewController> panel;
};

TEST_F(SyncScreensTest, PanelRunShowsStatisticsRowsProgressAndOutcome)
{
    makePanel();
    ASSERT_EQ(panel->synchronizeButton()->text(), QStringLiteral("Synchronize"));
    EXPECT_TRUE(panel->statusTextField()->text().isEmpty());
    syncScreensGrab(panel.get(), QStringLiteral("panel-idle"));
    // Set before the click, so the run cannot slip past the gate. With A held and B free to
    // finish, one grab shows a working row and a finished row together.
    moduleA->holdAtGate = true;
    // Steps count from 0 and the texts from 1: step 0 reports "item 1" and step 1 "item 2". The
    // checks further down expect the texts of the last step, so B must have finished by then.
    moduleB->work = [](SyncTestModule *module, int step) {
        module->setReport(QStringLiteral("Module B item %1").arg(step + 1));
        module->setSecondaryReport(QStringLiteral("detail %1").arg(step + 1));
    };

    syncScreensClick(panel->synchronizeButton());
    ASSERT_TRUE(waitForBackFace());
    // isHidden() is true only for a widget hidden itself, whereas !isVisible() would also hold for
    // one whose parent is not showing.
    EXPECT_TRUE(panel->synchronizeButton()->isHidden());
    EXPECT_EQ(panel->pageControl()->currentPage(), 0);
    // Both halves are needed: A at the gate keeps the run going, and B finished fixes B's row in
    // its last state. The modules' order in the run does not matter here.
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate() && moduleB->syncState() == OVSyncStateFinished; }));
    // The modules may be ahead of their views; this gives reports still on their way time to reach
    // the labels and bars.
    TestWait::processEventsFor(50);

    // One row per active module, titled with its name, each following its own module.
    // The two test modules and the environment and system-file modules every run has.
    const QList<OVSynchronizeModule *> active = sync()->activeSynchronizeModules();
    // The list is kept by value, so the row checks after the end of the run still compare with
    // what was active now. The size is asserted because the rows below are looked up by index.
    ASSERT_EQ(active.size(), 4);
    OVSynchronizeStatisticViewController *statistics = panel->statisticsViewController();
    ASSERT_EQ(statistics->tableView()->rowCount(), active.size());
    QStringList keys;
    for (int row = 0; row < active.size(); ++row) {
        keys.append(OVSynchronizeStatisticViewController::cellKeyForRow(row));
        OVSynchronizeStateView *row_view = statistics->stateViewForRow(row);
        ASSERT_NE(row_view, nullptr) << row;
        EXPECT_EQ(row_view->synchronizeModule(), active.at(row));
        EXPECT_EQ(row_view->progressLabel()->text(), active.at(row)->name());
        EXPECT_FALSE(row_view->progressView()->styleSheet().isEmpty()) << row << ": a row takes its colours when it shows";
        EXPECT_EQ(statistics->tableView()->rowHeight(row), OVSynchronizeStatisticViewController::rowHeight);
    }
    // Both key lists are sorted, so only the set of keys is compared and not the order in which
    // the cells were prepared.
    keys.sort();
    QStringList prepared = statistics->cellKeys();
    prepared.sort();
    EXPECT_EQ(prepared, keys);
    // The position is looked up, since the list also holds the environment and system-file modules
    // and the test does not rely on their places. indexOf gives -1 for a module that is not
    // active, hence the check before the row is used.
    const int rowB = int(active.indexOf(moduleB.get()));
    ASSERT_GE(rowB, 0);
    OVSynchronizeStateView *viewB = statistics->stateViewForRow(rowB);
    EXPECT_EQ(viewB->primaryLogLabel()->text(), QStringLiteral("Module B item 2"));
    EXPECT_EQ(viewB->secondaryLogLabel()->text(), QStringLiteral("detail 2"));
    EXPECT_TRUE(viewB->activityIndicator()->isHidden()) << "a finished module's indicator stops";
    const int rowA = int(active.indexOf(moduleA.get()));
    EXPECT_TRUE(statistics->stateViewForRow(rowA)->activityIndicator()->isVisible());

    // The overall page: the controller's progress, its report line and a live cancel button.
    OVSynchronizeStateView *overall = panel->synchronizeStateView();
    EXPECT_EQ(overall->progressLabel()->text(), QStringLiteral("Total progress:"));
    EXPECT_FALSE(overall->progressView()->styleSheet().isEmpty()) << "the back face takes its colours when it shows";
    // Both bounds are strict: B has finished, so something is done, and A is still held, so the
    // whole cannot be complete.
    EXPECT_GT(overall->shownProgress(), 0.0);
    EXPECT_LT(overall->shownProgress(), 1.0);
    EXPECT_FALSE(overall->primaryLogLabel()->text().isEmpty());
    EXPECT_TRUE(overall->cancelButton()->isVisible());
    EXPECT_TRUE(overall->cancelButton()->isEnabled());
    syncScreensGrab(panel.get(), QStringLiteral("panel-running-overall"));
    panel->pageControl()->setCurrentPage(1);
    TestWait::processEventsFor(20);
    EXPECT_EQ(panel->pageControl()->currentPage(), 1);
    syncScreensGrab(panel.get(), QStringLiteral("panel-running-statistics"));

    moduleA->release();
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
    TestWait::processEventsFor(30);
    EXPECT_EQ(sync()->syncState(), OVSyncStateFinished);
    EXPECT_EQ(panel->statusTextField()->text(), QStringLiteral("synchronization successfully finished"));
    EXPECT_TRUE(panel->synchronizeButton()->isVisible());
    EXPECT_TRUE(panel->synchronizeButton()->isEnabled());
    // The rows keep the run's last states until the next run starts.
    EXPECT_EQ(statistics->tableView()->rowCount(), active.size());
    // The row number found during the run is still good, as the rows stay after it. A was held
    // part-way before, so a full bar shows that its last progress arrived as well.
    EXPECT_DOUBLE_EQ(statistics->stateViewForRow(rowA)->shownProgress(), 1.0);
    syncScreensGrab(panel.get(), QStringLiteral("panel-finished"));
    // No run is active now; the panel is turned by hand only to picture the kept rows, and turned
    // back afterwards.
    panel->flipToBack();
    panel->pageControl()->setCurrentPage(1);
    syncScreensGrab(panel.get(), QStringLiteral("panel-finished-statistics"));
    panel->flipToFront();
}

TEST_F(SyncScreensTest, CancelOnTheStatePageStopsTheRunAndEachOutcomeHasItsText)
{
    makePanel();
    // A second run stopped from the state page's cancel button.
    moduleA->holdAtGate = true;
    syncScreensClick(panel->synchronizeButton());
    ASSERT_TRUE(waitForBackFace());
    // The cancel has to meet a module that is really at work; without this wait the click could
    // come while the run is still starting.
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }));
    TestWait::processEventsFor(30);
    QPushButton *cancel = panel->synchronizeStateView()->cancelButton();
    ASSERT_TRUE(cancel->isEnabled());
    syncScreensClick(cancel);
    // Checked straight after the click with no turn of the event loop, so the button has to go
    // dead within the click itself. A second tap on the same run is thereby ruled out.
    EXPECT_FALSE(cancel->isEnabled());
    // Nothing here releases the gate, so the run can end only if the cancel gets the held module
    // to stop.
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
    TestWait::processEventsFor(30);
    EXPECT_EQ(sync()->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(panel->statusTextField()->text(), QStringLiteral("synchronization canceled"));
    syncScreensGrab(panel.get(), QStringLiteral("panel-cancelled"));

    // A run that fails.
    moduleA->holdAtGate = false;
    moduleA->failure = OVError(QStringLiteral("Test"), 7, QStringLiteral("Module A"), QStringLiteral("broken"));
    // The front face can show before the button is live again, and a click on a disabled button
    // would be lost.
    ASSERT_TRUE(TestWait::until([this] { return panel->synchronizeButton()->isEnabled(); }));
    syncScreensClick(panel->synchronizeButton());
    // The last run left the state at cancelled, so failed can only come from this one. The state
    // is awaited before the face, because right after the click the front face may still be
    // showing and would satisfy the wait too early.
    ASSERT_TRUE(TestWait::until([] { return sync()->syncState() == OVSyncStateFailed; }));
    ASSERT_TRUE(TestWait::until([this] { return !panel->isShowingBackFace(); }));
    TestWait::processEventsFor(30);
    EXPECT_EQ(panel->statusTextField()->text(), QStringLiteral("synchronization Error"));
    syncScreensGrab(panel.get(), QStringLiteral("panel-failed"));
}

TEST_F(SyncScreensTest, PanelStaysResponsiveWhileAModuleWorks)
{
    makePanel();
    moduleA->holdAtGate = true;
    syncScreensClick(panel->synchronizeButton());
    // The click returned: the run works on without holding the window.
    ASSERT_TRUE(waitForBackFace());
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }));
    // Times a page change and 50 ms of event handling while A is held. If the module's work
    // blocked the window's thread, the elapsed time would run far past that; the wide limit of
    // 2000 ms leaves room for a slow machine.
    QElapsedTimer timer;
    timer.start();
    panel->pageControl()->setCurrentPage(1);
    TestWait::processEventsFor(50);
    EXPECT_LT(timer.elapsed(), 2000);
    // Shows that the time was taken during the run, not after it had already ended.
    EXPECT_EQ(sync()->syncState(), OVSyncStateSynchronizing);
    moduleA->release();
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
}

TEST_F(SyncScreensTest, ButtonTitleFollowsTheSignedInUser)
{
    struct Case
    {
        const char *user;
        bool oauth;
        bool credentials;
        const char *title;
    };
    // For the signed-in jdoe either OAuth or stored credentials is enough for "Synchronize"; with
    // neither, the button offers "Login".
    const Case cases[] = {
        {"", true, true, "Login"},
        {"jdoe", true, false, "Synchronize"},
        {"jdoe", false, true, "Synchronize"},
        {"jdoe", false, false, "Login"},
    };
    for (const Case &c : cases) {
        preferences()->setSignedInUser(QString::fromUtf8(c.user));
        preferences()->setIsOAuthEnabled(c.oauth);
        session()->setPassword(c.credentials ? QStringLiteral("s3cret") : QStringLiteral(""));
        // The panel is made anew for each case, after the preferences, so this checks the title a
        // panel starts with and not how it reacts to a change.
        makePanel();
        EXPECT_EQ(panel->synchronizeButton()->text(), QString::fromUtf8(c.title)) << c.user << c.oauth << c.credentials;
        EXPECT_DOUBLE_EQ(panel->synchronizeButtonAlpha(), 1.0);
    }
    // A login elsewhere retitles the button.
    preferences()->setSignedInUser(QStringLiteral("jdoe"));
    // The last case left the panel at "Login" with OAuth off. Switching it on makes "Synchronize"
    // the right title, so the notification below has a real change to bring about.
    preferences()->setIsOAuthEnabled(true);
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLoginNotification"));
    // No event loop runs between the post and this check, so the panel has to retitle the button
    // while the notification is being delivered.
    EXPECT_EQ(panel->synchronizeButton()->text(), QStringLiteral("Synchronize"));
}

TEST_F(SyncScreensTest, PriorityQuestionOnlyOnTheConfiguredNetworkByItsWholeName)
{
    struct Case
    {
        const char *box;
        const char *current;
        bool enabled;
        QVariantList modules;
        bool priority;
    };
    // Letter case is ignored but the whole name has to match: "Box WLAN" meets "box wlan", while
    // "box" does not meet "Box WLAN". The last two cases have the right network and still give
    // false, one because the switch is off and one because the module list is empty.
    const Case cases[] = {
        {"Box WLAN", "box wlan", true, {QStringLiteral("moduleNews")}, true},
        {"box", "Box WLAN", true, {QStringLiteral("moduleNews")}, false},
        {"office-box-wlan", "box", true, {QStringLiteral("moduleNews")}, false}, // only part of the name
        {"Box WLAN", "", true, {QStringLiteral("moduleNews")}, false},
        {"", "", true, {QStringLiteral("moduleNews")}, false},
        {"Box WLAN", "Box WLAN", false, {QStringLiteral("moduleNews")}, false},
        {"Box WLAN", "Box WLAN", true, {}, false},
    };
    QString ssid;
    // The hook reads the local by reference, so the loop changes the network by assigning ssid.
    // One panel serves all cases, which also shows that isPrioritySync() asks afresh at each call
    // instead of keeping an earlier answer.
    OVSynchronizePanelServices::shared().currentSSID = [&ssid] { return ssid; };
    makePanel();
    for (const Case &c : cases) {
        preferences()->setBoxssid(QString::fromUtf8(c.box));
        preferences()->setIsPrioritySyncEnabled(c.enabled);
        preferences()->setObject(c.modules, QStringLiteral("priorityModules"));
        ssid = QString::fromUtf8(c.current);
        EXPECT_EQ(panel->isPrioritySync(), c.priority) << c.box << " / " << c.current;
    }
}

TEST_F(SyncScreensTest, PriorityListWithANonTextEntryStartsAFullSynchronisation)
{
    OVSynchronizePanelServices::shared().currentSSID = [] { return QStringLiteral("Box WLAN"); };
    preferences()->setBoxssid(QStringLiteral("Box WLAN"));
    preferences()->setIsPrioritySyncEnabled(true);
    // The number 42 beside a proper module name is what this test is about: the list is not empty,
    // so the question is still asked, but it cannot be used as a list of names.
    preferences()->setObject(QVariantList{QStringLiteral("moduleNews"), 42}, QStringLiteral("priorityModules"));
    makePanel();
    syncScreensClick(panel->synchronizeButton());
    // The click does not start the run directly here; the panel first asks, and the run waits for
    // the answer.
    ASSERT_TRUE(TestWait::until([] { return !syncScreensOpenAlerts().isEmpty(); }));
    OVAlertController *alert = syncScreensOpenAlerts().first();
    EXPECT_TRUE(alert->message().contains(QStringLiteral("WLAN with limited traffic")));
    QStringList titles;
    QAbstractButton *priority = nullptr;
    // The button is found by its text, so the order of the alert's buttons is free. The titles are
    // gathered for the message shown when it is missing.
    for (QAbstractButton *button : alert->buttons()) {
        titles.append(button->text());
        if (button->text() == QStringLiteral("Priority synchronization"))
            priority = button;
    }
    ASSERT_NE(priority, nullptr) << titles.join(QLatin1Char(',')).toStdString();
    priority->click();
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(moduleA->synchronizeCount(), 1) << "a full synchronisation runs every module";
    EXPECT_EQ(moduleB->synchronizeCount(), 1);
}

TEST(SyncScreensPageTest, PageFollowsTheOffsetAndNeverDividesByZero)
{
    struct Case
    {
        double offset;
        double width;
        int page;
    };
    // The page turns at half its width: 149 of 300 stays on page 0, while 150 of 300 is exactly
    // one half and gives page 1. A width of zero or below gives page 0 whatever the offset.
    const Case cases[] = {{0, 300, 0}, {149, 300, 0}, {150, 300, 1}, {300, 300, 1}, {100, 0, 0}, {0, 0, 0}, {50, -1, 0}};
    for (const Case &c : cases)
        EXPECT_EQ(OVSynchronizeViewController::pageForOffset(c.offset, c.width), c.page) << c.offset << " / " << c.width;
}

TEST_F(SyncScreensTest, StateViewIndicatorAndCancelFollowTheModule)
{
    // This module is not part of a run, so the test sets its states by hand. It is declared before
    // the view and therefore outlives it.
    SyncTestModule solo(QStringLiteral("Solo"));
    OVSynchronizeStateView view;
    view.cancelButton()->show();
    view.bindSynchronizeModule(&solo);
    view.show();
    solo.setSyncState(OVSyncStateWaiting);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(view.activityIndicator()->isVisible());
    EXPECT_TRUE(view.cancelButton()->isEnabled());
    solo.setSyncState(OVSyncStateSynchronizing);
    TestWait::processEventsFor(20);
    // A tap while the module is synchronizing is accepted, and the button goes dead until the
    // module waits again.
    view.cancelButtonTapped();
    EXPECT_FALSE(view.cancelButton()->isEnabled());
    // The two states follow each other with no event loop between them, so the view has to notice
    // the waiting state even when it is already over by the time the events are handled.
    solo.setSyncState(OVSyncStateWaiting);
    solo.setSyncState(OVSyncStateSynchronizing);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(view.cancelButton()->isEnabled()) << "waiting again re-arms the cancel";
    view.cancelButtonTapped();
    solo.setSyncState(OVSyncStateSynchronizing);
    TestWait::processEventsFor(20);
    EXPECT_FALSE(view.cancelButton()->isEnabled()) << "a repeated state keeps the tapped cancel";
    solo.setSyncState(OVSyncStateFailed);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(view.activityIndicator()->isHidden());
    EXPECT_FALSE(view.cancelButton()->isEnabled()) << "an end leaves the cancel as it was";
    // A module that cannot stop: the tap does nothing.
    solo.setSyncState(OVSyncStateWaiting);
    TestWait::processEventsFor(20);
    // In the waiting state the tap is refused and the button stays enabled, unlike the tap during
    // synchronizing above.
    view.cancelButtonTapped();
    EXPECT_TRUE(view.cancelButton()->isEnabled());

    // Progress moves only while the controller runs; binding shows the current value.
    solo.setProgress(0.5);
    TestWait::processEventsFor(20);
    EXPECT_DOUBLE_EQ(view.shownProgress(), 0.0);
    view.bindSynchronizeModule(&solo);
    EXPECT_DOUBLE_EQ(view.shownProgress(), 0.5);
    // No run with two modules: every report reads as the system information update, and the
    // second line keeps what it had.
    solo.setReport(QStringLiteral("anything"));
    solo.setSecondaryReport(QStringLiteral("second"));
    TestWait::processEventsFor(20);
    EXPECT_EQ(view.primaryLogLabel()->text(), QStringLiteral("updating system information.."));
    EXPECT_TRUE(view.secondaryLogLabel()->text().isEmpty());
}

// A download reports its progress for every few bytes: the bar follows at a few changes a second,
// not one repaint a report, and the last value always arrives.
TEST_F(SyncScreensTest, StateViewFollowsABurstOfProgressReportsAtAFewChangesASecond)
{
    makePanel();
    moduleA->holdAtGate = true;
    syncScreensClick(panel->synchronizeButton());
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }));
    // Needed for what follows: a state view moves its bar only while the controller runs, so
    // without a run the burst would change nothing.
    ASSERT_EQ(sync()->syncState(), OVSyncStateSynchronizing);
    OVSynchronizeStateView view;
    // This view stands outside the panel and follows the same module as one of the panel's rows; a
    // module can have several views at once.
    view.bindSynchronizeModule(moduleA.get());
    view.show();
    int changes = 0;
    // Counts changes of the bar, not reports. QProgressBar emits valueChanged only when its value
    // really changes.
    QObject::connect(view.progressView(), &QProgressBar::valueChanged, &view, [&changes] { ++changes; });
    for (int i = 1; i <= 1000; ++i)
        moduleA->setProgress(i / 1000.0);
    TestWait::processEventsFor(50);
    EXPECT_LE(changes, 3) << "one change at once, then at most one an interval";
    EXPECT_TRUE(TestWait::until([&view] { return view.shownProgress() == 1.0; }, 2000)) << "the last report arrives";

    // The same from a worker thread (a download reports from its own): the last value still
    // arrives, and a view that goes while a report is on its way is not touched.
    auto *going = new OVSynchronizeStateView;
    going->bindSynchronizeModule(moduleA.get());
    std::thread worker([this] {
        for (int i = 1; i <= 1000; ++i)
            moduleA->setProgress(0.25 + 0.5 * i / 1000.0);
    });
    // Joining does not turn the event loop, so reports the worker has queued for this thread are
    // still undelivered when the view is deleted in the next step. That is why the view is on the
    // heap: it has to go in the middle of the test.
    worker.join();
    delete going;
    // Comparing with == works because the last report is exact: 0.5 * 1000 / 1000.0 is 0.5, and
    // 0.25 + 0.5 is 0.75 without rounding. The bar has to come down from 1.0 to reach it.
    EXPECT_TRUE(TestWait::until([&view] { return view.shownProgress() == 0.75; }, 2000)) << "the last report from a worker arrives";
    // Bound to another module meanwhile: what was on its way from the first one is not shown.
    SyncTestModule other(QStringLiteral("Other"));
    // Reported and rebound without a turn of the event loop, so 0.9 can still be on its way when
    // the view changes its module. The 150 ms below give a late report time to show up if it were
    // not dropped.
    moduleA->setProgress(0.9);
    view.bindSynchronizeModule(&other);
    TestWait::processEventsFor(150);
    EXPECT_DOUBLE_EQ(view.shownProgress(), 0.0) << "the view follows the module it is bound to";
    moduleA->release();
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
}

TEST_F(SyncScreensTest, StateViewsSecondLineIsTheSmallerInTheAppsFont)
{
    // Holds the app's font in force for as long as it lives, so it has to be a named local that is
    // created before the view.
    const TestScreens::AppFontInForce appFont;
    OVSynchronizeStateView view;
    EXPECT_LT(OVThemeFonts::pixelSizeOf(view.secondaryLogLabel()->font()), OVThemeFonts::pixelSizeOf(view.primaryLogLabel()->font()));
}

// Adds file writing for the environment screen, which reads its text from disk. The user and the
// default theme come from the base; the panel is not made in these tests.
class EnvironmentViewTest : public SyncScreensTest
{
protected:
    static void writeFile(const QString &path, const QByteArray &data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the calling test, though the test is still
        // marked as failed.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The file is flushed and closed when it goes out of scope, so a read after this call sees
        // the whole content. WriteOnly empties an existing file first, which lets a test overwrite
        // its own.
        file.write(data);
    }
};

TEST_F(EnvironmentViewTest, ShowsTheStoredFileOfTheServerGeneration)
{
    const QString plist = OVPathUtilities::orvantaEnvironmentVarsPlistFilePath();
    const QString json = OVPathUtilities::orvantaEnvironmentVarsJSONFilePath();
    const QString failed = QStringLiteral("Failed loading environment data: ");

    preferences()->setIsOAuthEnabled(false);
    // Nothing has been written yet, so this is the missing-file case; the error's own text follows
    // the prefix.
    EXPECT_TRUE(OVEnvironmentVarsInformationView::loadEnvironmentText().startsWith(failed));
    EXPECT_TRUE(OVEnvironmentVarsInformationView::loadEnvironmentText().contains(QStringLiteral("FileNotFound")))
        << OVEnvironmentVarsInformationView::loadEnvironmentText().toStdString();
    writeFile(plist, OVPropertyList::write(QVariantMap{{QStringLiteral("EnvironmentVars"),
                                                        QVariantMap{{QStringLiteral("TLC"), QStringLiteral("ABC")}}}}));
    // The stored file is a property list but the text shown is JSON, so it is parsed and compared
    // by its keys, free of spacing.
    const QJsonDocument shown = QJsonDocument::fromJson(OVEnvironmentVarsInformationView::loadEnvironmentText().toUtf8());
    ASSERT_TRUE(shown.isObject());
    EXPECT_EQ(shown.object().keys(), QStringList{QStringLiteral("EnvironmentVars")});
    writeFile(plist, QByteArray());
    EXPECT_TRUE(OVEnvironmentVarsInformationView::loadEnvironmentText().isEmpty()) << "an empty file reads as no text";
    writeFile(plist, QByteArray("\xff\xfe not a plist"));
    // Unreadable content gives a fixed sentence of its own, without the prefix and detail of the
    // missing-file case.
    EXPECT_EQ(OVEnvironmentVarsInformationView::loadEnvironmentText(), QStringLiteral("Failed to load environment data"));

    preferences()->setIsOAuthEnabled(true);
    // The property list still exists at this point, so the failure shows that with OAuth on the
    // JSON file is read and the other is not fallen back on.
    EXPECT_TRUE(OVEnvironmentVarsInformationView::loadEnvironmentText().startsWith(failed));
    writeFile(json, QByteArray("{\"adapters\":[{\"name\":\"crew\",\"value\":1}]}"));
    const QString pretty = OVEnvironmentVarsInformationView::loadEnvironmentText();
    // The file was written without any spacing, so the line breaks and the two-space indent come
    // from the loader.
    EXPECT_TRUE(pretty.contains(QStringLiteral("\n  \"adapters\": [\n"))) << pretty.toStdString();
    writeFile(json, QByteArray("\"just a fragment\""));
    // A lone JSON string is neither object nor array, yet it is accepted and shown as it was
    // written; only text that does not parse, as in the next step, is an error.
    EXPECT_EQ(OVEnvironmentVarsInformationView::loadEnvironmentText(), QStringLiteral("\"just a fragment\""));
    writeFile(json, QByteArray("{broken"));
    EXPECT_TRUE(OVEnvironmentVarsInformationView::loadEnvironmentText().startsWith(failed));
}

TEST_F(EnvironmentViewTest, ScreenLoadsOnShowAndRecoloursOnThemeChange)
{
    preferences()->setIsOAuthEnabled(true);
    writeFile(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(),
              QByteArray("{\"TLC\":\"ABC\",\"user\":{\"name\":\"J. Doe\",\"base\":\"ZRH\"}}"));
    OVEnvironmentVarsInformationView view;
    // Before it is shown the view holds only its placeholder, although the file already exists:
    // the file is read on show, not on construction.
    EXPECT_EQ(view.textEditor()->toPlainText(), QStringLiteral("No environment variables found."));
    int loaded = 0;
    // Connected before show(), so the signal is counted even if the loading finishes within that
    // call.
    QObject::connect(&view, &OVEnvironmentVarsInformationView::environmentLoaded, &view, [&loaded] { ++loaded; });
    view.show();
    ASSERT_TRUE(TestWait::until([&loaded] { return loaded > 0; }));
    EXPECT_TRUE(view.textEditor()->toPlainText().contains(QStringLiteral("\"base\": \"ZRH\"")));
    EXPECT_EQ(view.titleLabel()->text(), QStringLiteral("Environment Variables"));
    const QColor before = view.textEditor()->viewport()->palette().color(QPalette::Base);
    OVThemeManager::sharedThemeManager()->nextTheme();
    // Read directly after the theme change with no event loop between, so the editor has to
    // recolour while the change is being announced.
    const QColor after = view.textEditor()->viewport()->palette().color(QPalette::Base);
    EXPECT_EQ(after, OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("tableDocumentBackgroundColor")));
    EXPECT_NE(before, after);
    OVThemeManager::sharedThemeManager()->nextTheme();
    syncScreensGrab(&view, QStringLiteral("environment"));
}

TEST_F(EnvironmentViewTest, InformationScreenOpensTheEnvironmentScreenOnceTheShellIsHookedUp)
{
    // Has to come before the action: it connects the diagnostics screens with the environment
    // screen, which the information screen opens only through that hook.
    OVAppRoot::fillSeams();
    InformationViewController information;
    information.show();
    information.performSystemAction(QStringLiteral("Show Environment Variables"));
    // Searches all widgets and not just the top-level ones, since the view may sit inside another
    // window. Closing it goes through window() for the same reason.
    ASSERT_TRUE(TestWait::until([] {
        for (QWidget *widget : QApplication::allWidgets())
            if (qobject_cast<OVEnvironmentVarsInformationView *>(widget) && widget->isVisible())
                return true;
        return false;
    }));
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *view = qobject_cast<OVEnvironmentVarsInformationView *>(widget))
            view->window()->close();
    TestWait::processEventsFor(30);
    // Takes the hooks out again, as the services are shared and would otherwise stay connected in
    // later tests.
    OVDiagnosticsServices::reset();
}

TEST_F(SyncScreensTest, ButtonFollowsTheNetworkPathOnlyWhileIdle)
{
    makePanel();
    // The monitor is shared with the panel, so a path set here reaches the button without a real
    // change of the network. The panel answers through the event loop, hence the waits.
    OVNetworkPathMonitor::shared()->updatePath({false, false});
    ASSERT_TRUE(TestWait::until([this] { return !panel->synchronizeButton()->isEnabled(); }));
    EXPECT_DOUBLE_EQ(panel->synchronizeButtonAlpha(), 0.2);
    OVNetworkPathMonitor::shared()->updatePath({true, false});
    ASSERT_TRUE(TestWait::until([this] { return panel->synchronizeButton()->isEnabled(); }));
    EXPECT_DOUBLE_EQ(panel->synchronizeButtonAlpha(), 1.0);

    // During a run the hidden button is left alone.
    moduleA->holdAtGate = true;
    syncScreensClick(panel->synchronizeButton());
    ASSERT_TRUE(waitForBackFace());
    panel->updateInterfaceWithReachability();
    EXPECT_TRUE(panel->synchronizeButton()->isHidden());
    // The last path set was a usable one, so an update that ignored the run would enable the
    // button here.
    EXPECT_FALSE(panel->synchronizeButton()->isEnabled());
    ASSERT_TRUE(TestWait::until([this] { return moduleA->isWaitingAtGate(); }))
        << "step " << int(sync()->syncStep()) << " state " << sync()->syncState();
    moduleA->release();
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
    EXPECT_TRUE(panel->synchronizeButton()->isEnabled());
}

TEST_F(SyncScreensTest, BadgeFollowsTheIconBadgeAndARunClearsIt)
{
    preferences()->setCheckServerStatusEnabled(true);
    int homeBadgeCleared = 0;
    OVSynchronizePanelServices::shared().clearHomeTabBadge = [&homeBadgeCleared] { ++homeBadgeCleared; };
    // Set before the panel is made, which therefore has to pick up a badge that is already there.
    // The count of 3 is not shown; the panel's badge is just "!".
    OVApplication::sharedApplication()->setApplicationIconBadgeNumber(3);
    makePanel();
    EXPECT_TRUE(panel->notificationBadge()->isVisible());
    EXPECT_EQ(panel->notificationBadge()->text(), QStringLiteral("!"));
    syncScreensGrab(panel.get(), QStringLiteral("panel-badge"));
    // Started on the controller and not by the button: the panel has to flip, and the badges have
    // to clear, for a run begun elsewhere too.
    sync()->synchronize();
    ASSERT_TRUE(waitForBackFace());
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);
    EXPECT_GE(homeBadgeCleared, 1);
    ASSERT_TRUE(waitForFrontFaceAfterEnd());
    // Hiding and showing makes the panel look at the icon badge again; the mark must not come back
    // now that the count is 0.
    panel->hide();
    panel->show();
    EXPECT_TRUE(panel->notificationBadge()->isHidden());
}
