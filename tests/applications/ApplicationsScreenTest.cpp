/*
 * Drives the applications catalogue screen as a user would, and checks both what it shows and what
 * it stores. SetUp fills the main context with five entries, takes over the clock and the app's
 * hooks, and then has the tab factory build the screen. The tests tap rows, move the clock with
 * advance() to bring up the installation question, and answer it through the alert's buttons.
 * Results are read back from the visible cells by shown() and from the context by stored(). Time
 * known to the screen moves only in advance(), while the short waits serve real events.
 */
#include "applications/OVApplicationsHooks.h"
#include "applications/screens/ApplicationViewCell.h"
#include "applications/screens/ApplicationViewController.h"
#include "authentication/screens/OVLoginViewController.h"
#include "model/DeploymentItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "ui/OVAlertController.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimeZone>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

// The applications tab's screen, made as the tab shell makes it, over a catalogue in the main
// context, with the clock and the app's URL opening in the test's hands.
class ApplicationsScreenTest : public TestAppHomeFixture
{
protected:
    // The clock, the hooks and the saved entries come before the screen, so it is built on test
    // data from the start.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The lambda reads the member at each call, so a later change to now is seen without
        // setting the source again.
        OVClock::setTimeSource([this] { return now; });
        OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
        hooks.openURL = [this](const QUrl &url) {
            opened << url.toString();
            return true;
        };
        // Read at each call as well, so a test can link or unlink the device while the screen is
        // open.
        hooks.isDeviceConnected = [this] { return connected; };
        // The number that starts a section orders it in the table. Weather is added before Charts,
        // so their order on screen shows that rows are sorted by title.
        add(QStringLiteral("L"), QStringLiteral("Charts Store"), QStringLiteral("-1 link"), QStringLiteral("https://apps.example.test/l"));
        add(QStringLiteral("P"), QStringLiteral("Rules"), QStringLiteral("0 policy"), QStringLiteral("https://apps.example.test/p"));
        add(QStringLiteral("H1"), QStringLiteral("Weather"), QStringLiteral("1 inhouse"), QStringLiteral("https://apps.example.test/h1"));
        // The link is deliberately not a usable address, for the case where a tap opens nothing.
        add(QStringLiteral("H2"), QStringLiteral("Charts"), QStringLiteral("1 inhouse"), QStringLiteral("not a link"));
        add(QStringLiteral("R"), QStringLiteral("Logbook"), QStringLiteral("2 recommended"), QStringLiteral("https://apps.example.test/r"))
            ->setBundleVersion(QStringLiteral("3.2"));
        ASSERT_TRUE(context()->save());
        // root owns the screen; the screen pointer set below is a typed view of the same object.
        root.reset(MainWindowViewControllerFactory::makeRootViewController(MainTabKind::applications));
        screen = qobject_cast<ApplicationViewController *>(root.get());
        ASSERT_TRUE(screen) << "the applications tab's root is the catalogue screen";
        screen->resize(1024, 700);
        screen->show();
        // Gives the table time to lay out its rows, since the helpers read titles from real cells.
        TestWait::processEventsFor(50);
    }
    void TearDown() override
    {
        // The screen goes first, while the hooks and the clock it was built with are still in
        // place.
        root.reset();
        TestWait::processEventsFor(20);
        // The installed lambdas capture this fixture, so they must be gone before it is destroyed.
        OVApplicationsHooks::shared() = OVApplicationsHooks();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }

    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Inserts without saving; the caller saves once all entries are in. Both section fields start
    // out equal, as for an entry that was never installed.
    static DeploymentItem *add(const QString &id, const QString &title, const QString &section, const QString &link)
    {
        DeploymentItem *item = DeploymentItem::insertNewObjectInContext(context());
        item->setAppEntryID(id);
        item->setIPadAppTitle(title);
        item->setSection(section);
        item->setOriginalSection_(section);
        item->setAppLink(link);
        item->setRevisionNo(QStringLiteral("1"));
        item->setInstalled(0);
        return item;
    }
    // Section titles with counts, then the titles of their rows.
    QStringList shown() const
    {
        // One line per section, for example "In House Apps (2): Charts,Weather". The count comes
        // from the header and the titles from the cells, so a disagreement between the two is
        // visible.
        QStringList lines;
        OVTableView *table = screen->tableView();
        for (int s = 0; s < screen->numberOfSectionsInTableView(table); ++s) {
            // The caller owns the header made by this direct call, so it is freed at the end of
            // each pass.
            std::unique_ptr<QWidget> view(screen->viewForHeaderInSection(table, s));
            auto *header = qobject_cast<OVTableViewHeaderFooterView *>(view.get());
            QStringList rows;
            for (int r = 0; r < screen->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<ApplicationViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                // A row without a cell shows as "?", which fails the comparison instead of
                // dereferencing null.
                rows << (cell ? cell->lbliPadTitle()->text() : QStringLiteral("?"));
            }
            lines << QStringLiteral("%1 (%2): %3").arg(header->textLabel()->text()).arg(header->numberOfElements()).arg(rows.join(QLatin1Char(',')));
        }
        return lines;
    }
    // Searches the table anew on each call, because an answer can move an entry to another
    // section. Returns an invalid path when no cell has the title; with equal titles the first one
    // wins.
    OVIndexPath pathOf(const QString &title) const
    {
        OVTableView *table = screen->tableView();
        for (int s = 0; s < screen->numberOfSectionsInTableView(table); ++s)
            for (int r = 0; r < screen->numberOfRowsInSection(table, s); ++r) {
                auto *cell = qobject_cast<ApplicationViewCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                if (cell && cell->lbliPadTitle()->text() == title)
                    return OVIndexPath(s, r);
            }
        return {};
    }
    void tapRow(const QString &title)
    {
        const OVIndexPath path = pathOf(title);
        // A failed ASSERT leaves only this helper; the calling test runs on with the failure
        // recorded.
        ASSERT_TRUE(path.isValid()) << title.toStdString();
        screen->tableView()->tapRowAtIndexPath(path);
        TestWait::processEventsFor(20);
    }
    // The time has to move before timeDidChange(), so that whatever reacts to the call already
    // reads the new time.
    void advance(qint64 ms)
    {
        now = now.addMSecs(ms);
        OVClock::timeDidChange();
        TestWait::processEventsFor(50);
    }
    // Looks the entry up in the main context, returning nullptr if no entry has the id. The tests
    // dereference the result directly, so they pass ids added in SetUp.
    static DeploymentItem *stored(const QString &id)
    {
        for (OVManagedObject *object : context()->executeFetchRequest(DeploymentItem::fetchRequest()))
            if (static_cast<DeploymentItem *>(object)->appEntryID() == id)
                return static_cast<DeploymentItem *>(object);
        return nullptr;
    }
    void answer(const QString &button)
    {
        OVAlertController *alert = nullptr;
        // The condition stores the alert it finds, so the pointer is set once the wait succeeds.
        // The 3000 ms are real time, not the test's clock.
        ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Installation"))) != nullptr; }, 3000));
        TestScreens::clickAlertButton(alert, button);
        TestWait::processEventsFor(50);
    }

    // A fixed start in UTC keeps the results independent of the machine's date and time zone.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(9, 0), QTimeZone::utc());
    QStringList opened;
    bool connected = false;
    std::unique_ptr<QWidget> root;
    // Not owned, and no longer valid once root is reset.
    ApplicationViewController *screen = nullptr;
};

TEST_F(ApplicationsScreenTest, SectionsInOrderWithTitlesCountsAndRows)
{
    EXPECT_EQ(shown(), QStringList({QStringLiteral("App Links (1): Charts Store"), QStringLiteral("Policies (1): Rules"),
                                    QStringLiteral("In House Apps (2): Charts,Weather"), QStringLiteral("Recommended Apps (1): Logbook")}));
    auto *logbook = qobject_cast<ApplicationViewCell *>(screen->tableView()->cellForRowAtIndexPath(pathOf(QStringLiteral("Logbook"))));
    ASSERT_TRUE(logbook);
    EXPECT_EQ(logbook->lblBundleVersion()->text(), QStringLiteral("Bundle ID: 3.2"));
    // The text starts with a space before the revision number.
    EXPECT_EQ(logbook->lblRevisionNo()->text(), QStringLiteral(" 1"));
    // isVisibleTo() asks whether the icon would show if the cell did, so the result does not
    // depend on the cell being on screen.
    EXPECT_FALSE(logbook->installDateImageView()->isVisibleTo(logbook)) << "no install date, no install icon";
    EXPECT_FALSE(logbook->imgIcon()->pixmap().isNull()) << "the section's default icon";
    auto *rules = qobject_cast<ApplicationViewCell *>(screen->tableView()->cellForRowAtIndexPath(pathOf(QStringLiteral("Rules"))));
    // Without a bundle version the label is empty, with no bare "Bundle ID:" left over.
    EXPECT_EQ(rules->lblBundleVersion()->text(), QString());
    // Tap targets: rows and bar buttons at least 44 points high.
    EXPECT_GE(screen->heightForRowAtIndexPath(screen->tableView(), pathOf(QStringLiteral("Rules"))), 44);
    for (QAction *item : {screen->brightnessButton(), screen->favoritesButton()}) {
        // The toolbar creates the button for an action, so its height has to be taken from that
        // widget.
        QWidget *button = screen->navigationBar()->widgetForAction(item);
        ASSERT_TRUE(button);
        EXPECT_GE(button->height(), 44) << item->objectName().toStdString();
    }
}

TEST_F(ApplicationsScreenTest, ALinkOpensWithoutAQuestionAndAnAppAsksASecondLater)
{
    tapRow(QStringLiteral("Charts Store"));
    EXPECT_EQ(opened, QStringList({QStringLiteral("https://apps.example.test/l")}));
    // Five seconds is well past the one-second delay, so a question that was merely late would
    // have appeared.
    advance(5000);
    EXPECT_FALSE(TestScreens::alertTitled(QStringLiteral("Installation")));

    // Yes: filed as installed, remembering where it came from.
    tapRow(QStringLiteral("Weather"));
    EXPECT_EQ(opened.last(), QStringLiteral("https://apps.example.test/h1"));
    advance(900);
    EXPECT_FALSE(TestScreens::alertTitled(QStringLiteral("Installation"))) << "asked only after a second";
    // 900 and 200 ms make 1100, just past the second.
    advance(200);
    OVAlertController *alert = TestScreens::alertTitled(QStringLiteral("Installation"));
    ASSERT_TRUE(alert);
    EXPECT_NE(alert->message().indexOf(QStringLiteral("Is the Item Weather installed correctly?")), -1);
    answer(QStringLiteral("Yes"));
    DeploymentItem *weather = stored(QStringLiteral("H1"));
    EXPECT_EQ(weather->section(), QStringLiteral("3 installed"));
    EXPECT_EQ(weather->originalSection_(), QStringLiteral("1 inhouse"));
    EXPECT_EQ(weather->installed().toInt(), 1);
    EXPECT_EQ(weather->state(), QStringLiteral("success"));
    // Exact equality works because the clock stands still between advances: 09:00 plus 5000, 900
    // and 200 ms gives 09:00:06.100, and answering moves nothing.
    EXPECT_EQ(weather->installDate(), now);
    // "3 installed" sorts after "2 recommended", so the new section is the last line.
    EXPECT_EQ(shown().last(), QStringLiteral("Installed Items (1): Weather"));

    // Yes again keeps the original section; No then returns it there.
    tapRow(QStringLiteral("Weather"));
    advance(1100);
    answer(QStringLiteral("Yes"));
    // By the second Yes the entry's section is "3 installed". Taking that as the original would
    // lose "1 inhouse", and the No below could not return the entry there.
    EXPECT_EQ(stored(QStringLiteral("H1"))->originalSection_(), QStringLiteral("1 inhouse"));
    tapRow(QStringLiteral("Weather"));
    advance(1100);
    answer(QStringLiteral("No"));
    // The No undoes the whole filing: section, installed flag and install date go back, and the
    // state records the failure.
    weather = stored(QStringLiteral("H1"));
    EXPECT_EQ(weather->section(), QStringLiteral("1 inhouse"));
    EXPECT_EQ(weather->installed().toInt(), 0);
    EXPECT_EQ(weather->state(), QStringLiteral("failed"));
    EXPECT_FALSE(weather->installDate().isValid());

    // An entry whose link is no URL opens nothing but is still asked about; No without an
    // original section leaves the section.
    stored(QStringLiteral("H2"))->setOriginalSection_(QString());
    ASSERT_TRUE(context()->save());
    const int before = int(opened.size());
    tapRow(QStringLiteral("Charts"));
    // Only the count is compared: the tap must add no address to those already opened.
    EXPECT_EQ(opened.size(), before);
    advance(1100);
    answer(QStringLiteral("No"));
    // With no original section to return to, the entry keeps its present one and is not left with
    // an empty section.
    EXPECT_EQ(stored(QStringLiteral("H2"))->section(), QStringLiteral("1 inhouse"));
    EXPECT_EQ(stored(QStringLiteral("H2"))->state(), QStringLiteral("failed"));
}

TEST_F(ApplicationsScreenTest, APullWhileSignedOutShowsTheLoginAndALinkedDeviceTheConnectedTitle)
{
    // Pulls 20 beyond the trigger distance, so the gesture counts as a refresh.
    TestScreens::pullDown(screen->tableView()->viewport(), OVRefreshControl::pullDistance + 20);
    EXPECT_TRUE(screen->refreshControl()->isRefreshing());
    OVLoginViewController *login = OVLoginViewController::lastPresented();
    ASSERT_TRUE(login && login->isVisible());
    login->cancelButton()->click();
    // Cancelling the login has to end the refresh too, or the spinner would go on with nothing
    // running.
    EXPECT_TRUE(TestWait::until([&] { return !screen->refreshControl()->isRefreshing(); }, 2000));

    EXPECT_FALSE(screen->titleView());
    EXPECT_TRUE(screen->titleLabel()->isVisible());
    // The flag changes before the notification is posted, so that a screen asking the hook in
    // response gets the new state.
    connected = true;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    EXPECT_TRUE(TestWait::until([&] { return screen->titleView() != nullptr; }, 2000));
    EXPECT_FALSE(screen->titleLabel()->isVisible());
    connected = false;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    // Losing the link takes the title view away again, which is the state the screen started in.
    EXPECT_TRUE(TestWait::until([&] { return screen->titleView() == nullptr; }, 2000));
}

TEST_F(ApplicationsScreenTest, ScreenshotsInBothThemes)
{
    // Fills fields that SetUp leaves unset, so the pictures include a row with dates and a
    // comment.
    stored(QStringLiteral("R"))->setInstallDate(now);
    stored(QStringLiteral("R"))->setModified(now.addDays(-3));
    stored(QStringLiteral("R"))->setAppComment(QStringLiteral("Electronic logbook for the flight deck"));
    ASSERT_TRUE(context()->save());
    // The variable can direct the pictures to a folder that is kept; otherwise they go under the
    // test's home.
    const QString folder = qEnvironmentVariable("APPLICATIONS_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // Applies the theme chosen at the end of the previous pass; the first pass uses the one
        // already current.
        screen->updateColorScheme();
        // The rows fade in after the store's change: grabbed once they have.
        TestWait::processEventsFor(700);
        const QImage image = screen->grab().toImage();
        // The name follows the theme in force, so day and night are labelled correctly whichever
        // comes first.
        EXPECT_TRUE(image.save(QStringLiteral("%1/applications-%2.png").arg(folder, themes->isDayMode() ? "day" : "night")));
        // Switching after each picture gives the second pass the other theme, and the last switch
        // returns to the first.
        themes->nextTheme();
    }
}
