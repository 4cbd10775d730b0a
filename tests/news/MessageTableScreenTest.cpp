// The table form of the message centre on a real store, built on its own (no screen presents
// it yet) inside a navigation controller, driven by clicks.

#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/OVNewsSyncHooks.h"
#include "news/screens/OVMessageCenterViewController.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void messageTableClick(QWidget *widget, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

class MessageTableScreen : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    void TearDown() override
    {
        navigation.reset();
        OVNewsSyncHooks::shared().lastStatusMessages = {};
        TestWait::processEventsFor(20);
        TestAppHomeFixture::TearDown();
    }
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
    void open()
    {
        auto *placeholder = new QWidget;
        navigation = std::make_unique<OVNavigationController>(placeholder);
        screen = new OVMessageCenterViewController(navigation.get());
        navigation->pushViewController(screen, false);
        navigation->resize(800, 600);
        navigation->show();
        TestWait::processEventsFor(50);
    }
    void clickRow(int section, int row)
    {
        OVTableCell *cell = screen->tableView()->cellForRowAtIndexPath(OVIndexPath(section, row));
        ASSERT_TRUE(cell);
        QWidget *viewport = screen->tableView()->viewport();
        messageTableClick(viewport, cell->mapTo(viewport, cell->rect().center()));
    }
    static void clickButton(QWidget *button) { messageTableClick(button, button->rect().center()); }
    QStringList rows()
    {
        QStringList lines;
        OVTableView *table = screen->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            lines.append("# " + screen->titleForHeaderInSection(table, s));
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto *cell = qobject_cast<OVMessageCell *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                lines.append(cell ? cell->messageTextLabel()->text() + (cell->isNew() ? " (new)" : "") : QString("?"));
            }
        }
        return lines;
    }
    static bool saved() { return TestWait::until([] { return !context()->hasChanges(); }); }

    std::unique_ptr<OVNavigationController> navigation;
    OVMessageCenterViewController *screen = nullptr;
};

TEST_F(MessageTableScreen, SectionsBarsAndRemoval)
{
    open();
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_FALSE(screen->editButton()->isEnabled());
    navigation.reset();

    stored("s1", 1, 1, OVUtilities::base64FromString("Gate 4"));
    stored("p1", 0, 2, "Crew bus late");
    stored("s2", 1, 3, OVUtilities::base64FromString("Runway"));
    ASSERT_TRUE(context()->save());
    open();
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Crew bus late (new)", "# Server status messages", "Title s1 (new)", "Title s2 (new)"}));
    EXPECT_TRUE(screen->editButton()->isVisible());
    EXPECT_FALSE(screen->deleteButton()->isVisible());
    // A move request changes nothing.
    EXPECT_FALSE(screen->canMoveRowAtIndexPath(OVIndexPath(1, 0)));
    screen->moveRowAtIndexPath(OVIndexPath(1, 0), OVIndexPath(1, 1));
    EXPECT_EQ(rows().size(), 5);

    // Delete with nothing selected saves and leaves edit mode.
    clickButton(screen->editButton());
    ASSERT_TRUE(screen->isEditing());
    EXPECT_TRUE(screen->cancelEditButton()->isVisible());
    EXPECT_TRUE(screen->deleteButton()->isVisible());
    clickButton(screen->deleteButton());
    EXPECT_FALSE(screen->isEditing());
    EXPECT_EQ(rows().size(), 5);

    // Select the second status message and delete it.
    clickButton(screen->editButton());
    clickRow(1, 1);
    EXPECT_EQ(navigation->viewControllers().size(), 2); // no viewer in edit mode
    clickButton(screen->deleteButton());
    ASSERT_TRUE(saved());
    ASSERT_TRUE(TestWait::until([&] { return rows().size() == 4; }));
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Crew bus late (new)", "# Server status messages", "Title s1 (new)"}));
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("s2", context()));

    // A swipe's Delete on a row.
    EXPECT_TRUE(screen->canEditRowAtIndexPath(screen->tableView(), OVIndexPath(0, 0)));
    screen->commitEditingStyle(screen->tableView(), 1, OVIndexPath(0, 0));
    ASSERT_TRUE(saved());
    ASSERT_TRUE(TestWait::until([&] { return rows() == QStringList({"# Server status messages", "Title s1 (new)"}); }));

    clickButton(screen->closeButton());
    EXPECT_FALSE(navigation->isVisible());
}

TEST_F(MessageTableScreen, OpeningCurrentEmptyAndUndecodableMessages)
{
    stored("current", 1, 1, OVUtilities::base64FromString("<b>Gate 4</b>"));
    stored("empty", 0, 2, "");
    stored("broken", 1, 3, "not base64!");
    ASSERT_TRUE(context()->save());
    OVStatusMessage current;
    current.setMessageID("current");
    OVNewsSyncHooks::shared().lastStatusMessages = [current] { return QList<OVStatusMessage>({current}); };
    open();
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", " (new)", "# Server status messages", "Title current (new)", "Title broken (new)"}));

    // The current status message cannot be deleted and stays new after opening.
    EXPECT_FALSE(screen->canEditRowAtIndexPath(screen->tableView(), OVIndexPath(1, 0)));
    EXPECT_TRUE(screen->tableView()->trailingActionsForRowAtIndexPath(OVIndexPath(1, 0)).isEmpty());
    clickRow(1, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 3);
    auto *viewer = qobject_cast<OVMessageViewerViewController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->htmlString() && viewer->htmlString()->contains("<b>Gate 4</b>"));
    navigation->popViewControllerAnimated(false)->deleteLater();
    EXPECT_TRUE(CoreDataHelper::messageForMessageId("current", context())->isNew().toBool());

    // An empty text pushes nothing but marks the message read.
    clickRow(0, 0);
    EXPECT_EQ(navigation->viewControllers().size(), 2);
    ASSERT_TRUE(saved());
    EXPECT_FALSE(CoreDataHelper::messageForMessageId("empty", context())->isNew().toBool());

    // Text that is no Base64 opens a viewer without content.
    clickRow(1, 1);
    ASSERT_EQ(navigation->viewControllers().size(), 3);
    viewer = qobject_cast<OVMessageViewerViewController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_FALSE(viewer->htmlString());
    ASSERT_TRUE(TestWait::until([&] { return rows().contains("Title broken"); }));
    EXPECT_TRUE(rows().contains("Title current (new)"));
}

}
