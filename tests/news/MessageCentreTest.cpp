// The message centre list view on a real store, driven by clicks: empty state, sections, edit
// mode, removal by generation, swipes, opening, live runs, the table look it sets and the theme.

#include "MessageScreenEvents.h"

#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/OVMessageDataModel.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "news/screens/OVMessageCenterView.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorNotificationService.h"
#include "support/operator/OperatorServer.h"
#include "ui/OVAppearance.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

void messageCentreClick(QWidget *widget, const QPoint &at)
{
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

double messageCentreOpacity(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

class MessageCentre : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    void TearDown() override
    {
        centre.reset();
        OVAppearance::reset();
        TestWait::processEventsFor(20);
        TestAppHomeFixture::TearDown();
    }
    static Message *stored(const QString &id, int type, int minutesAgo, bool hidden = false)
    {
        Message *message = Message::insertMessageIntoContext(context());
        message->setOvUIID(id);
        message->setType(type);
        message->setTitle("Title " + id);
        message->setText(type == 1 ? OVUtilities::base64FromString("Body " + id) : "Text " + id);
        message->setTimestamp(QDateTime::currentDateTimeUtc().addSecs(-60 * minutesAgo));
        message->setIsHidden(hidden);
        message->setIsNew(true);
        return message;
    }
    void open()
    {
        centre = std::make_unique<OVMessageCenterView>();
        centre->dismiss = [this] { ++dismissals; };
        centre->resize(900, 700);
        centre->show();
        TestWait::processEventsFor(50);
    }
    // The rows as shown: "section title|headline", in order.
    QStringList rows() const
    {
        QStringList lines;
        OVTableView *table = centre->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            lines.append("# " + centre->titleForHeaderInSection(table, s));
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                auto *cell = qobject_cast<OVMessageCellView *>(table->cellForRowAtIndexPath(OVIndexPath(s, r)));
                lines.append(cell ? cell->headlineLabel()->text() : QString("?"));
            }
        }
        return lines;
    }
    void clickRow(int section, int row)
    {
        OVTableCell *cell = centre->tableView()->cellForRowAtIndexPath(OVIndexPath(section, row));
        ASSERT_TRUE(cell);
        QWidget *viewport = centre->tableView()->viewport();
        messageCentreClick(viewport, cell->mapTo(viewport, cell->rect().center()));
    }
    static void clickButton(QWidget *button) { messageCentreClick(button, button->rect().center()); }
    static QStringList storedIDs()
    {
        QStringList lines;
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context())) {
            auto *message = static_cast<Message *>(object);
            lines.append(message->ovUIID() + (message->isHidden().toBool() ? " hidden" : ""));
        }
        lines.sort();
        return lines;
    }
    void grab(const QString &name) { MessageScreenEvents::savePicture(centre.get(), QStringLiteral("message-centre-") + name); }
    static void useTheme(bool night)
    {
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        themes->setCurrentTheme(night ? themes->nightTheme() : themes->dayTheme());
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
    }

    std::unique_ptr<OVMessageCenterView> centre;
    int dismissals = 0;
};

TEST_F(MessageCentre, TheEmptyStateAndEveryMessageHidden)
{
    open();
    EXPECT_EQ(centre->tableView()->isVisible(), false);
    ASSERT_TRUE(centre->emptyStateView()->isVisible());
    EXPECT_EQ(centre->emptyStateLabel()->text(), "Nothing urgent for you right now.");
    EXPECT_FALSE(centre->emptyStateIcon()->pixmap().isNull());
    EXPECT_FALSE(centre->editButton()->isEnabled());
    EXPECT_DOUBLE_EQ(messageCentreOpacity(centre->editButton()), 0.5);
    EXPECT_DOUBLE_EQ(messageCentreOpacity(centre->deleteButton()), 0.0);
    clickButton(centre->editButton());
    EXPECT_FALSE(centre->isEditing());
    clickButton(centre->closeButton());
    EXPECT_EQ(dismissals, 1);
    for (const bool night : {false, true}) {
        useTheme(night);
        grab(night ? "empty-night" : "empty-day");
        // The painted text is the theme's text colour (some pixel of the label is close to it).
        const QImage label = centre->emptyStateLabel()->grab().toImage();
        const QColor text = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("textColor");
        const QColor behind = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("tableDocumentBackgroundColor");
        bool found = false;
        for (int y = 0; y < label.height() && !found; ++y)
            for (int x = 0; x < label.width() && !found; ++x) {
                const QColor pixel = label.pixelColor(x, y);
                found = qAbs(pixel.red() - text.red()) < 40 && qAbs(pixel.green() - text.green()) < 40 && qAbs(pixel.blue() - text.blue()) < 40
                    && pixel != behind;
            }
        EXPECT_TRUE(found) << (night ? "night" : "day");
        const QImage bar = centre->barView()->grab().toImage();
        EXPECT_EQ(bar.pixelColor(bar.width() / 3, 4), OVThemeManager::sharedThemeManager()->currentTheme()->colorForName("navigationbarColor"));
    }

    // Every message hidden: the headers stay, without rows, and Edit works.
    centre.reset();
    stored("p", 0, 1, true);
    stored("s", 1, 2, true);
    ASSERT_TRUE(context()->save());
    open();
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "# Server status messages"}));
    EXPECT_TRUE(centre->tableView()->isVisible());
    EXPECT_TRUE(centre->editButton()->isEnabled());
    EXPECT_DOUBLE_EQ(messageCentreOpacity(centre->editButton()), 1.0);
}

TEST_F(MessageCentre, EditModeSelectsAndRemovesByGeneration)
{
    struct Case
    {
        bool secondGeneration;
        QStringList shown; // a hidden message keeps its section's header
        QStringList after;
    };
    const Case cases[] = {{false, {"# Server status messages", "Title c"}, {"c"}},
                          {true, {"# PUSH messages", "# Server status messages", "Title c"}, {"a hidden", "b hidden", "c"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.secondGeneration ? "second generation" : "first generation");
        OVPreferences::sharedInstance()->setIsOAuthEnabled(c.secondGeneration);
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Message::entityName(), QString(), true, context()))
            context()->deleteObject(object);
        stored("a", 0, 1);
        stored("b", 1, 2);
        stored("c", 1, 3);
        ASSERT_TRUE(context()->save());
        // Appearing switches edit mode on and, at the next turn, off again.
        centre = std::make_unique<OVMessageCenterView>();
        centre->dismiss = [this] { ++dismissals; };
        centre->resize(900, 700);
        centre->show();
        EXPECT_TRUE(centre->isEditing());
        EXPECT_TRUE(centre->tableView()->isEditing());
        ASSERT_TRUE(TestWait::until([&] { return !centre->isEditing(); }));
        EXPECT_FALSE(centre->tableView()->isEditing());
        TestWait::processEventsFor(50);
        EXPECT_FALSE(centre->isEditing());
        EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Text a", "# Server status messages", "Title b", "Title c"}));

        // Select two, Done: nothing is removed.
        clickButton(centre->editButton());
        ASSERT_TRUE(centre->isEditing());
        EXPECT_EQ(centre->editButton()->text(), "Done");
        EXPECT_FALSE(centre->deleteButton()->isEnabled());
        EXPECT_DOUBLE_EQ(messageCentreOpacity(centre->deleteButton()), 0.5);
        clickRow(0, 0);
        clickRow(1, 0);
        EXPECT_EQ(centre->selection().size(), 2);
        EXPECT_TRUE(centre->deleteButton()->isEnabled());
        EXPECT_EQ(centre->navigationController()->viewControllers().size(), 1); // no viewer in edit mode
        clickButton(centre->editButton());
        EXPECT_TRUE(centre->selection().isEmpty());
        EXPECT_EQ(storedIDs().size(), 3);

        // Select two, Delete.
        clickButton(centre->editButton());
        clickRow(0, 0);
        clickRow(1, 0);
        clickButton(centre->deleteButton());
        EXPECT_FALSE(centre->isEditing());
        ASSERT_TRUE(TestWait::until([] { return !context()->hasChanges(); }));
        EXPECT_EQ(rows(), c.shown);
        TestAppHome::runResetHooks(); // what a restart reads from the file
        centre.reset();
        EXPECT_EQ(storedIDs(), c.after);
        OVPreferences::sharedInstance()->setIsOAuthEnabled(c.secondGeneration);
    }
}

TEST_F(MessageCentre, ASwipeRemovesItsRowsMessageAndOpeningReads)
{
    OVPreferences::sharedInstance()->setIsOAuthEnabled(true);
    stored("s1", 1, 1);
    stored("hidden", 1, 2, true);
    stored("s3", 1, 3);
    stored("p1", 0, 4);
    stored("s4", 1, 5);
    ASSERT_TRUE(context()->save());
    open();
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Text p1", "# Server status messages", "Title s1", "Title s3", "Title s4"}));
    OVTableView *table = centre->tableView();
    // The row after the hidden message is s3's: a swipe there hides s3 only.
    MessageScreenEvents::swipeLeft(table->cellForRowAtIndexPath(OVIndexPath(1, 1)));
    ASSERT_TRUE(table->trailingActionsView());
    auto *action = table->trailingActionsView()->findChild<QAbstractButton *>("deleteRowAction");
    ASSERT_TRUE(action);
    clickButton(action);
    ASSERT_TRUE(TestWait::until([] { return !context()->hasChanges(); }));
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Text p1", "# Server status messages", "Title s1", "Title s4"}));
    EXPECT_EQ(storedIDs(), QStringList({"hidden hidden", "p1", "s1", "s3 hidden", "s4"}));
    // The secondary click offers the same removal for its own row.
    MessageScreenEvents::secondaryClick(table->cellForRowAtIndexPath(OVIndexPath(1, 1)));
    auto *menu = qobject_cast<QMenu *>(table->rowActionsMenu());
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    menu->actions().first()->trigger();
    ASSERT_TRUE(TestWait::until([] { return !context()->hasChanges(); }));
    EXPECT_EQ(rows(), QStringList({"# PUSH messages", "Text p1", "# Server status messages", "Title s1"}));
    EXPECT_EQ(storedIDs(), QStringList({"hidden hidden", "p1", "s1", "s3 hidden", "s4 hidden"}));

    // Bold until opened; the viewer shows, and back in the list the row is regular.
    auto *row = qobject_cast<OVMessageCellView *>(table->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->headlineLabel()->font().bold());
    EXPECT_EQ(row->kindLabel()->text(), "type: push");
    EXPECT_FALSE(row->timeLabel()->text().isEmpty());
    EXPECT_EQ(row->headlineLabel()->font().pixelSize(), 20);
    EXPECT_GE(row->height(), 44);
    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        useTheme(night);
        grab(night ? "full-night" : "full-day");
        // Painted: the bar, the list behind the rows, the rows' texts and the section titles.
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        const QImage bar = centre->barView()->grab().toImage();
        EXPECT_EQ(bar.pixelColor(bar.width() / 3, 6), theme->colorForName("navigationbarColor"));
        EXPECT_TRUE(MessageScreenEvents::paints(centre->navigationController()->titleLabel()->grab().toImage(),
                                                theme->colorForName("navigationBarTextColor")));
        const QImage page = centre->grab().toImage();
        EXPECT_EQ(page.pixelColor(page.width() / 2, page.height() - 10), theme->colorForName("tableDocumentBackgroundColor"));
        row = qobject_cast<OVMessageCellView *>(table->cellForRowAtIndexPath(OVIndexPath(0, 0)));
        ASSERT_TRUE(row);
        for (QLabel *label : {row->headlineLabel(), row->kindLabel(), row->timeLabel()})
            EXPECT_TRUE(MessageScreenEvents::paints(label->grab().toImage(), theme->colorForName("textColor"))) << label->objectName().toStdString();
        ASSERT_TRUE(table->headerViewForSection(0));
        EXPECT_TRUE(MessageScreenEvents::paints(table->headerViewForSection(0)->grab().toImage(), theme->colorForName("navigationBarTextColor"), 24));
    }
    clickRow(0, 0);
    OVNavigationController *navigation = centre->navigationController();
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    auto *viewer = qobject_cast<OVMessageViewerViewController *>(navigation->topViewController());
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->htmlString() && viewer->htmlString()->contains("Text p1"));
    // One bar: the viewer's close button and Back take the place of the centre's items.
    ASSERT_TRUE(TestWait::until([&] { return viewer->closeButton() && navigation->widgetForBarButtonItem(viewer->closeButton()); }));
    EXPECT_TRUE(navigation->widgetForBarButtonItem(viewer->closeButton())->isVisible());
    EXPECT_TRUE(navigation->backButton()->isVisible());
    EXPECT_FALSE(centre->editButton()->isVisible());
    EXPECT_FALSE(centre->closeButton()->isVisible());
    EXPECT_FALSE(viewer->navigationBar());
    clickButton(navigation->widgetForBarButtonItem(viewer->closeButton()));
    ASSERT_TRUE(TestWait::until([&] { return navigation->viewControllers().size() == 1; }));
    ASSERT_TRUE(TestWait::until([] { return !context()->hasChanges(); }));
    EXPECT_TRUE(centre->editButton()->isVisible());
    EXPECT_EQ(centre->editButton()->parentWidget(), centre->barView());
    row = qobject_cast<OVMessageCellView *>(table->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    ASSERT_TRUE(row);
    EXPECT_FALSE(row->headlineLabel()->font().bold());

    clickButton(centre->editButton());
    clickRow(1, 0);
    for (const bool night : {false, true}) {
        useTheme(night);
        grab(night ? "edit-night" : "edit-day");
    }
}

// Status-messages runs against the fake operator server while the centre is open: what a run
// stores appears in its section, what the server dropped leaves the list.
TEST_F(MessageCentre, ARunsChangesShowLive)
{
    OperatorServer server;
    ASSERT_TRUE(server.isListening());
    OperatorServer::signInSecondGeneration();
    open();
    ASSERT_TRUE(centre->emptyStateView()->isVisible());
    // Every run follows a change of the server's list: the change check says so.
    auto run = [&server] {
        server.changes().setChanged("notification", true);
        OVStatusMessagesSynchronizer synchronizer;
        std::optional<std::optional<OVError>> result;
        synchronizer.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) { result = error; });
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 30000));
        EXPECT_FALSE(result.value_or(std::nullopt).has_value());
    };
    server.notifications().addNotification("m1", "Gate change", "Gate 4", "2024-03-05T10:20:30.000+0000", {});
    run();
    ASSERT_TRUE(TestWait::until([&] { return rows() == QStringList({"# Server status messages", "Gate change"}); }));
    EXPECT_TRUE(centre->tableView()->isVisible());
    server.notifications().addNotification("m2", "Runway 27 closed", "Closed", "2024-03-05T11:00:00.000+0000", {});
    run();
    ASSERT_TRUE(TestWait::until([&] { return rows().size() == 3; }));
    EXPECT_TRUE(rows().contains("Runway 27 closed"));
    server.notifications().removeNotification("m1");
    run();
    ASSERT_TRUE(TestWait::until([&] { return rows() == QStringList({"# Server status messages", "Runway 27 closed"}); }));
    server.notifications().removeNotification("m2");
    run();
    ASSERT_TRUE(TestWait::until([&] { return centre->emptyStateView()->isVisible(); }));
}

TEST_F(MessageCentre, KitTablesMadeAfterwardsTakeTheLook)
{
    OVTableCell before;
    const QColor separatorBefore = before.separatorColor();
    open();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    const QColor separator = theme->colorForName("tableFolderSeperatorColor");
    const QColor selected = theme->colorForName("tableDocumentSelectedItemColor");
    EXPECT_EQ(before.separatorColor(), separatorBefore);

    QWidget behind;
    behind.setAutoFillBackground(true);
    QPalette palette = behind.palette();
    palette.setColor(QPalette::Window, QColor("#123456"));
    behind.setPalette(palette);
    behind.resize(300, 200);
    auto *table = new OVTableView(&behind);
    table->resize(300, 200);
    behind.show();
    TestWait::processEventsFor(30);
    EXPECT_EQ(behind.grab().toImage().pixelColor(150, 150), QColor("#123456")); // clear background

    OVTableCell cell;
    cell.resize(300, 44);
    cell.setBackgroundColor(Qt::white);
    EXPECT_EQ(cell.separatorColor(), separator);
    const QImage plain = cell.grab().toImage();
    EXPECT_EQ(plain.pixelColor(150, 43), separator);
    cell.setSelected(true, false);
    EXPECT_EQ(cell.grab().toImage().pixelColor(150, 20), selected);
}

}
