// The table form of the message centre on a real store, built on its own (no screen presents
// it yet) as the root of a navigation controller, driven by clicks, swipes and secondary clicks.

#include "MessageScreenEvents.h"

#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSyncHooks.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "news/screens/OVMessageCenterViewController.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/operator/OperatorServer.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using namespace MessageScreenEvents;

// Compares text snapshots of the live screen with the store after each kind of input. Tests fill
// the shared context through stored() or a synchronizer run and build the screen with open().
// rows() then flattens the table into header and cell lines, and barItems() flattens the bar into
// button names around the title. Input goes to the real widgets, and the store is asked afterwards
// whether a message went or was marked read. Deletions and runs reach the table some time later,
// so those checks wait with TestWait::until. Helpers that use screen or navigation need open()
// first, since both are null until then.
class MessageTableScreen : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    void TearDown() override
    {
        // The screen goes first, while the store and the hook it may ask are still in place. The
        // hook lives in a shared object that outlasts the test, so it is emptied here or the next
        // test would inherit this one's current message. The short wait lets queued work run
        // before the base fixture tears down.
        navigation.reset();
        OVNewsSyncHooks::shared().lastStatusMessages = {};
        TestWait::processEventsFor(20);
        TestAppHomeFixture::TearDown();
    }
    // Only inserts; the caller saves the context before open(). Type 1 lands under "Server status
    // messages" and its text is handed over as Base64, type 0 lands under "PUSH messages" with
    // plain text. A smaller minutesAgo means a newer message, which is listed higher: s1 (1), s2
    // (3) and s3 (4) appear in that order.
    static Message *stored(const QString &id, int type, int minutesAgo, const QString &text)
    {
        Message *message = Message::insertMessageIntoContext(context());
        message->setOvUIID(id);
        message->setType(type);
        message->setTitle("Title " + id);
        message->setText(text);
        message->setTimestamp(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        message->setIsNew(true);
        return message;
    }
    // Builds a new screen on each call, so a test that opens twice resets navigation in between.
    // The wait gives the window time to lay out and fill before a test reads it without polling.
    void open()
    {
        screen = new OVMessageCenterViewController;
        navigation = std::make_unique<OVNavigationController>(screen);
        navigation->resize(800, 600);
        navigation->show();
        TestWait::processEventsFor(50);
    }
    OVTableCell *cell(int section, int row) const { return screen->tableView()->cellForRowAtIndexPath(OVIndexPath(section, row)); }
    // The click is sent to the viewport, because an item view takes its mouse events there; the
    // cell's centre is mapped into viewport coordinates for it. The assertion on a missing cell
    // returns from this helper only, and the calling test goes on.
    void clickRow(int section, int row)
    {
        OVTableCell *shown = cell(section, row);
        ASSERT_TRUE(shown);
        QWidget *viewport = screen->tableView()->viewport();
        click(viewport, shown->mapTo(viewport, shown->rect().center()));
    }
    // The buttons standing in the navigation bar, leading to trailing, by name.
    QStringList barItems() const
    {
        // Buttons that were just shown or hidden leave the layout pending; without this the
        // positions read below would be the old ones.
        navigation->navigationBar()->layout()->activate();
        QList<QWidget *> shown;
        for (QWidget *widget : navigation->navigationBar()->findChildren<QWidget *>()) {
            if (widget->isVisible() && qobject_cast<QAbstractButton *>(widget))
                shown.append(widget);
        }
        // findChildren returns widgets in child order, which says nothing of where they stand, so
        // the x position decides.
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList names;
        const int titleX = navigation->titleLabel()->geometry().center().x();
        bool titlePlaced = false;
        // The title goes in before the first button whose centre lies to its right. With the title
        // centred at 400 and buttons centred at 30, 90 and 770, the result is two names, the
        // title, then the last name.
        for (QWidget *widget : shown) {
            if (!titlePlaced && widget->geometry().center().x() > titleX) {
                names.append("| " + navigation->titleLabel()->text() + " |");
                titlePlaced = true;
            }
            names.append(widget->objectName());
        }
        // With no button right of the title, or no button at all, the title comes last, so the
        // list holds it exactly once.
        if (!titlePlaced)
            names.append("| " + navigation->titleLabel()->text() + " |");
        return names;
    }
    // One line for each section header and one for each row, so two sections with five messages
    // give 7 lines and an empty table gives none. A cell that is missing or of another class shows
    // as "?", which makes a comparison fail instead of crashing.
    QStringList rows()
    {
        QStringList lines;
        OVTableView *table = screen->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            lines.append("# " + screen->titleForHeaderInSection(table, s));
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto *row = qobject_cast<OVMessageCell *>(cell(s, r));
                lines.append(row ? row->messageTextLabel()->text() + (row->isNew() ? " (new)" : "") : QString("?"));
            }
        }
        return lines;
    }
    // Waits until the context has no unsaved changes and returns false on a timeout. It tells
    // nothing about the table, which is why deletions are followed by a second wait on rows().
    static bool saved() { return TestWait::until([] { return !context()->hasChanges(); }); }

    std::unique_ptr<OVNavigationController> navigation;
    // Set by open() and not deleted by the fixture. Treat it as invalid after navigation.reset()
    // until open() has run again.
    OVMessageCenterViewController *screen = nullptr;
};

// One continuous scenario in which each step starts from the rows the last one left: 7 lines, then
// 5, then 4, then 2. A step added or moved changes the counts and index paths of those after it.
TEST_F(MessageTableScreen, SectionsBarsAndRemoval)
{
    open();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(barItems(), QStringList({"editButton", "| Notifications |", "closeButton"}));
    EXPECT_FALSE(screen->editButton()->isEnabled());
    // The screen's items stand in the controller's bar: the screen has no bar of its own.
    EXPECT_EQ(screen->tableView()->geometry().top(), 0);
    // The empty screen is taken down before messages are inserted, so the second open() shows what
    // a new screen reads from the store and not a live update.
    navigation.reset();

    // The ages of the two types interleave (s1, p1, s2, s3, p2 from newest to oldest), so the
    // expected list shows grouping by type first and newest first within each section.
    stored("s1", 1, 1, OVUtilities::base64FromString("Gate 4"));
    stored("p1", 0, 2, "Crew bus late");
    stored("s2", 1, 3, OVUtilities::base64FromString("Runway"));
    stored("s3", 1, 4, OVUtilities::base64FromString("De-icing"));
    stored("p2", 0, 5, "Hotel");
    ASSERT_TRUE(context()->save());
    open();
    // A push row shows the message's text while a status row shows its title; the Base64 text
    // never appears in the list.
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Crew bus late (new)", "Hotel (new)", "# Server status messages", "Title s1 (new)",
                                   "Title s2 (new)", "Title s3 (new)"}));
    EXPECT_TRUE(screen->editButton()->isEnabled());
    // A move request changes nothing.
    EXPECT_FALSE(screen->canMoveRowAtIndexPath(OVIndexPath(1, 0)));
    screen->moveRowAtIndexPath(OVIndexPath(1, 0), OVIndexPath(1, 1));
    EXPECT_EQ(rows().size(), 7);

    // Delete with nothing selected saves and leaves edit mode.
    click(screen->editButton());
    ASSERT_TRUE(screen->isEditing());
    EXPECT_EQ(barItems(), QStringList({"cancelEditButton", "deleteButton", "| Notifications |", "closeButton"}));
    click(screen->deleteButton());
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(barItems(), QStringList({"editButton", "| Notifications |", "closeButton"}));
    EXPECT_EQ(rows().size(), 7);

    // Cancel keeps what was selected.
    click(screen->editButton());
    clickRow(1, 0);
    click(screen->cancelEditButton());
    EXPECT_FALSE(screen->isEditing());
    EXPECT_TRUE(screen->tableView()->indexPathsForSelectedRows().isEmpty());
    EXPECT_EQ(rows().size(), 7);

    // Several selected rows go at once; edit mode opens no viewer.
    click(screen->editButton());
    // Rows 1 and 2 of section 1 are s2 and s3. Both clicks must add to the selection, since a
    // second click that replaced the first would leave s2 in the store.
    clickRow(1, 1);
    clickRow(1, 2);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    click(screen->deleteButton());
    ASSERT_TRUE(saved());
    ASSERT_TRUE(TestWait::until([&] { return rows().size() == 5; }));
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Crew bus late (new)", "Hotel (new)", "# Server status messages", "Title s1 (new)"}));
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("s2", context()));
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("s3", context()));

    // A swipe shows the row's Delete; Escape puts it away, deleting nothing.
    swipeLeft(cell(0, 1));
    ASSERT_TRUE(screen->tableView()->trailingActionsView());
    // The key goes to the table itself and not to its viewport, unlike the mouse events of
    // clickRow().
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(screen->tableView(), &escape);
    EXPECT_FALSE(screen->tableView()->trailingActionsView());
    EXPECT_EQ(rows().size(), 5);
    // Its Delete removes its own row's message, and so does the secondary click's.
    swipeLeft(cell(0, 1));
    ASSERT_TRUE(screen->tableView()->trailingActionsView());
    // The button is looked up by its object name, not by its visible text.
    auto *remove = screen->tableView()->trailingActionsView()->findChild<QAbstractButton *>("Delete");
    ASSERT_TRUE(remove);
    click(remove);
    ASSERT_TRUE(saved());
    ASSERT_TRUE(TestWait::until([&] { return rows().size() == 4; }));
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("p2", context()));
    // With p2 gone, p1 is the only push message left, so section 0 has just row 0.
    secondaryClick(cell(0, 0));
    auto *menu = qobject_cast<QMenu *>(screen->tableView()->rowActionsMenu());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Delete");
    // Triggering the action runs its handler directly, without a click inside the popup menu.
    menu->actions().first()->trigger();
    ASSERT_TRUE(saved());
    // The last push message takes its section header with it, so the lines drop from 4 to 2 and
    // the status section moves up to index 0.
    ASSERT_TRUE(TestWait::until([&] { return rows() == QStringList({"# Server status messages", "Title s1 (new)"}); }));
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("p1", context()));

    click(screen->closeButton());
    EXPECT_FALSE(navigation->isVisible());
}

// The three messages differ in what opening does: the current one shows and stays new, the empty
// one only becomes read, and the undecodable one opens a viewer without content and becomes read.
TEST_F(MessageTableScreen, OpeningCurrentEmptyAndUndecodableMessages)
{
    stored("current", 1, 1, OVUtilities::base64FromString("<b>Gate 4</b>"));
    stored("empty", 0, 2, "");
    // The space and the exclamation mark lie outside the Base64 alphabet, so strict decoding has
    // to fail.
    stored("broken", 1, 3, "not base64!");
    ASSERT_TRUE(context()->save());
    OVStatusMessage current;
    current.setMessageID("current");
    // The row is recognised as current because this list carries the same message ID. The lambda
    // captures a copy, since TearDown() clears the hook only after this test's locals are gone.
    OVNewsSyncHooks::shared().lastStatusMessages = [current] { return QList<OVStatusMessage>({current}); };
    open();
    // The push row's text is empty, so only the " (new)" suffix remains of its line.
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", " (new)", "# Server status messages", "Title current (new)", "Title broken (new)"}));

    // The current status message cannot be deleted, by swipe or secondary click.
    EXPECT_FALSE(screen->canEditRowAtIndexPath(screen->tableView(), OVIndexPath(1, 0)));
    swipeLeft(cell(1, 0));
    EXPECT_FALSE(screen->tableView()->trailingActionsView());
    secondaryClick(cell(1, 0));
    EXPECT_FALSE(screen->tableView()->rowActionsMenu());
    // The swipe's press and release on the row must not count as a click that selects it.
    EXPECT_TRUE(screen->tableView()->indexPathsForSelectedRows().isEmpty());

    // Opened, it shows in the viewer under the same bar, which now holds Back and the viewer's
    // close button; it stays new.
    clickRow(1, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    auto *viewer = qobject_cast<OVMessageViewerViewController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->htmlString() && viewer->htmlString()->contains("<b>Gate 4</b>"));
    // The close button is created some time after the push, so the bar is compared only once it
    // exists.
    ASSERT_TRUE(TestWait::until([&] { return viewer->closeButton() != nullptr; }));
    // The viewer has no title here, which leaves the two spaces between the bars.
    EXPECT_EQ(barItems(), QStringList({"backButton", "|  |", "closeButton"}));
    EXPECT_FALSE(screen->editButton()->isVisible());
    EXPECT_FALSE(viewer->navigationBar());
    click(navigation->backButton());
    ASSERT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_EQ(barItems(), QStringList({"editButton", "| Notifications |", "closeButton"}));
    EXPECT_TRUE(CoreDataHelper::messageForMessageId("current", context())->isNew().toBool());

    // An empty text pushes nothing but marks the message read.
    clickRow(0, 0);
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    ASSERT_TRUE(saved());
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("empty", context())->isNew().toBool());

    // Text that is no Base64 opens a viewer without content; its close button takes it away.
    clickRow(1, 1);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    viewer = qobject_cast<OVMessageViewerViewController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->htmlString());
    // The bar button item can exist before the bar has a widget for it, and the click needs the
    // widget.
    ASSERT_TRUE(TestWait::until([&] { return viewer->closeButton() && navigation->widgetForBarButtonItem(viewer->closeButton()); }));
    click(navigation->widgetForBarButtonItem(viewer->closeButton()));
    ASSERT_TRUE(TestWait::until([&] { return navigation->viewControllers().size() == 1; }));
    // contains() on a string list matches whole entries, so "Title broken" without the suffix
    // shows that the message is now read. "Title broken (new)" would not match.
    ASSERT_TRUE(TestWait::until([&] { return rows().contains("Title broken"); }));
    EXPECT_TRUE(rows().contains("Title current (new)"));
}

// Status-messages runs against the fake operator server while the screen is open: the fetched
// results bring what a run stores into its section and take out what the server dropped.
TEST_F(MessageTableScreen, ARunsChangesShowLive)
{
    OperatorServer server;
    ASSERT_TRUE(server.isListening());
    OperatorServer::signInSecondGeneration();
    open();
    EXPECT_TRUE(rows().isEmpty());
    // Every run follows a change of the server's list: the change check says so.
    auto run = [&server] {
        server.changes().setChanged("notification", true);
        OVStatusMessagesSynchronizer synchronizer;
        // The outer optional is empty until the handler has run; the inner one is the error, empty
        // on success. A plain optional error could not tell a finished run from one still going.
        std::optional<std::optional<OVError>> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) { result = error; });
        // This is the check that reports a timeout: the next line replaces a missing result with
        // "no error" and would pass. The wait also keeps the synchronizer and result, both local,
        // alive until the handler has been called.
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
        EXPECT_FALSE(result.value_or(std::nullopt).has_value());
    };
    server.notifications().addNotification("m1", "Gate change", "Gate 4", "2024-03-05T10:20:30.000+0000", {});
    run();
    ASSERT_TRUE(TestWait::until([&] { return rows() == QStringList({"# Server status messages", "Gate change (new)"}); }));
    EXPECT_TRUE(screen->editButton()->isEnabled());
    server.notifications().addNotification("m2", "Runway 27 closed", "Closed", "2024-03-05T11:00:00.000+0000", {});
    run();
    // m2 is stamped 11:00:00 and m1 10:20:30 on the same day, so the later message goes in above
    // the one already shown.
    ASSERT_TRUE(TestWait::until([&] {
        return rows() == QStringList({"# Server status messages", "Runway 27 closed (new)", "Gate change (new)"});
    }));
    server.notifications().removeNotification("m1");
    server.notifications().removeNotification("m2");
    run();
    // A single run takes out both rows; with no message left the section header disappears too,
    // and Edit is disabled again.
    ASSERT_TRUE(TestWait::until([&] { return rows().isEmpty(); }));
    EXPECT_FALSE(screen->editButton()->isEnabled());
}

TEST_F(MessageTableScreen, AThemeSwitchRepaintsBarListAndRows)
{
    stored("s1", 1, 1, OVUtilities::base64FromString("Gate 4"));
    stored("p1", 0, 2, "Crew bus late");
    ASSERT_TRUE(context()->save());
    open();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The third round switches back to day, so a colour that changes only once is caught as well.
    for (const bool night : {false, true, false}) {
        SCOPED_TRACE(night ? "night" : "day");
        themes->setCurrentTheme(night ? themes->nightTheme() : themes->dayTheme());
        // Posted after the theme is set, so an observer that reads the current theme on this
        // notification gets the new one.
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
        TestWait::processEventsFor(600); // the rows fade back in
        OVUITheme *theme = themes->currentTheme();
        const QImage bar = navigation->navigationBar()->grab().toImage();
        // A third of the way across and 6 pixels down lies between the leading button and the
        // centred title, so plain background is expected and the match is exact.
        EXPECT_EQ(bar.pixelColor(bar.width() / 3, 6), theme->colorForName("navigationbarColor"));
        // Text edges are blended with the background, so a near match on some pixel is enough: for
        // a channel of 100 the default tolerance of 40 accepts 61 to 139.
        EXPECT_TRUE(paints(navigation->titleLabel()->grab().toImage(), theme->colorForName("navigationBarTextColor")));
        const QImage list = screen->tableView()->grab().toImage();
        // Two sections of one row each leave the lower part of the list empty, so a point 10
        // pixels above its bottom edge shows the list's own background.
        EXPECT_EQ(list.pixelColor(list.width() / 2, list.height() - 10), theme->colorForName("tableDocumentBackgroundColor"));
        auto *row = qobject_cast<OVMessageCell *>(cell(0, 0));
        ASSERT_TRUE(row);
        EXPECT_TRUE(paints(row->messageTextLabel()->grab().toImage(), theme->colorForName("textColor")));
        // New, so bold 17 px, whatever font the theme gives.
        EXPECT_TRUE(row->messageTextLabel()->font().bold());
        EXPECT_EQ(row->messageTextLabel()->font().pixelSize(), 17);
        QWidget *header = screen->tableView()->headerViewForSection(0);
        ASSERT_TRUE(header);
        EXPECT_TRUE(paints(header->grab().toImage(), theme->colorForName("textColor"), 24));
        // The name depends only on day or night, so the third round overwrites the first round's
        // picture.
        savePicture(navigation.get(), QStringLiteral("message-table-%1").arg(night ? "night" : "day"));
    }
}

}
