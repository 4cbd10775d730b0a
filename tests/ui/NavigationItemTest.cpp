// The navigation controller's bar follows the top screen's navigation item: title, leading and
// trailing items, the back button; items swap on push and pop, follow changes and the theme, and
// outlive neither their screen nor a controller that goes first.

#include "UiEvents.h"
#include "UiTestHome.h"

#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVUITheme.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QToolButton>
#include <QWidgetAction>

namespace {

class NavigationItemTest : public UiTestHome
{
protected:
    // What the bar shows, leading to trailing: the visible buttons by name, the title between.
    static QStringList bar(OVNavigationController &navigation)
    {
        navigation.navigationBar()->layout()->activate();
        QList<QWidget *> shown;
        for (auto *button : navigation.navigationBar()->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                shown.append(button);
        }
        std::sort(shown.begin(), shown.end(), [](QWidget *a, QWidget *b) { return a->x() < b->x(); });
        QStringList names;
        const int title = navigation.titleLabel()->geometry().center().x();
        bool titled = false;
        for (QWidget *button : shown) {
            if (!titled && button->geometry().center().x() > title) {
                names.append("[" + navigation.titleLabel()->text() + "]");
                titled = true;
            }
            names.append(button->objectName());
        }
        if (!titled)
            names.append("[" + navigation.titleLabel()->text() + "]");
        return names;
    }
    static QAction *action(const QString &name, QObject *owner, const QIcon &icon = QIcon())
    {
        auto *item = new QAction(icon, name, owner);
        item->setObjectName(name);
        return item;
    }
};

TEST_F(NavigationItemTest, TheTopScreensItemsStandInTheBarAndSwapOnPushAndPop)
{
    auto *root = new QWidget;
    root->setWindowTitle("Briefings");
    int edits = 0;
    QAction *edit = action("edit", root);
    QObject::connect(edit, &QAction::triggered, [&] { ++edits; });
    auto *fader = new QToolButton;
    fader->setObjectName("fader");
    fader->setText("Fade");
    QPointer<QToolButton> faderAlive(fader);
    OVNavigationItem *rootItem = OVNavigationItem::navigationItemOf(root);
    EXPECT_EQ(OVNavigationItem::navigationItemOf(root), rootItem);
    rootItem->setLeftBarButtonItems({edit});
    rootItem->setRightBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(fader, root), action("close", root)});

    OVNavigationController navigation(root);
    navigation.resize(700, 400);
    navigation.show();
    TestWait::processEventsFor(30);
    EXPECT_EQ(bar(navigation), QStringList({"edit", "[Briefings]", "fader", "close"}));
    EXPECT_EQ(navigation.widgetForBarButtonItem(rootItem->rightBarButtonItems().first()), fader);
    EXPECT_EQ(fader->parentWidget(), navigation.navigationBar());
    UiEvents::click(navigation.widgetForBarButtonItem(edit));
    EXPECT_EQ(edits, 1);
    // The item's state reaches its button; a title of the item's own wins over the window title.
    edit->setEnabled(false);
    EXPECT_FALSE(navigation.widgetForBarButtonItem(edit)->isEnabled());
    UiEvents::click(navigation.widgetForBarButtonItem(edit));
    EXPECT_EQ(edits, 1);
    edit->setVisible(false);
    EXPECT_EQ(bar(navigation), QStringList({"[Briefings]", "fader", "close"}));
    edit->setVisible(true);
    rootItem->setTitle("Today");
    EXPECT_EQ(navigation.titleLabel()->text(), "Today");

    // Pushed: the next screen's items and Back; the first screen's own widget is put away.
    auto *detail = new QWidget;
    detail->setWindowTitle("OFP");
    OVNavigationItem::navigationItemOf(detail)->setRightBarButtonItems({action("share", detail)});
    navigation.pushViewController(detail, false);
    EXPECT_EQ(bar(navigation), QStringList({"backButton", "[OFP]", "share"}));
    EXPECT_FALSE(fader->isVisible());
    EXPECT_NE(fader->parentWidget(), navigation.navigationBar());
    EXPECT_EQ(navigation.widgetForBarButtonItem(edit), nullptr);
    OVNavigationItem::navigationItemOf(detail)->setHidesBackButton(true);
    EXPECT_EQ(bar(navigation), QStringList({"[OFP]", "share"}));
    OVNavigationItem::navigationItemOf(detail)->setHidesBackButton(false);

    // A screen without an item shows its window title and Back only; an item it makes once it
    // is on top shows at once.
    auto *plain = new QWidget;
    plain->setWindowTitle("Plain");
    navigation.pushViewController(plain, false);
    EXPECT_EQ(bar(navigation), QStringList({"backButton", "[Plain]"}));
    OVNavigationItem::navigationItemOf(plain)->setRightBarButtonItems({action("late", plain)});
    EXPECT_EQ(bar(navigation), QStringList({"backButton", "[Plain]", "late"}));

    // Back twice: the first screen's items, the same widget, in place again.
    UiEvents::click(navigation.backButton());
    EXPECT_EQ(bar(navigation), QStringList({"backButton", "[OFP]", "share"}));
    UiEvents::click(navigation.backButton());
    EXPECT_EQ(bar(navigation), QStringList({"edit", "[Today]", "fader", "close"}));
    EXPECT_EQ(fader->parentWidget(), navigation.navigationBar());
    ASSERT_TRUE(faderAlive);

    // Items changed while on top lay the bar out again; an item deleted leaves it.
    QAction *more = action("more", root);
    rootItem->setRightBarButtonItems({more, rootItem->rightBarButtonItems().first()});
    EXPECT_EQ(bar(navigation), QStringList({"edit", "[Today]", "more", "fader"}));
    delete more;
    EXPECT_EQ(bar(navigation), QStringList({"edit", "[Today]", "fader"}));
}

TEST_F(NavigationItemTest, TheTitleStaysCentredAndIconsTakeTheBarsTint)
{
    auto *root = new QWidget;
    root->setWindowTitle("Notifications");
    QAction *close = action("close", root, OVKitIcons::iconImageWithName("closeIcon"));
    OVNavigationItem::navigationItemOf(root)->setRightBarButtonItems({action("first", root), action("second", root), close});
    OVNavigationController navigation(root);
    navigation.resize(800, 300);
    navigation.show();
    TestWait::processEventsFor(30);
    navigation.navigationBar()->layout()->activate();
    QLabel *title = navigation.titleLabel();
    const QRect text = title->contentsRect();
    EXPECT_NEAR(title->mapTo(navigation.navigationBar(), text.center()).x(), navigation.navigationBar()->width() / 2, 12);

    for (const bool night : {false, true}) {
        SCOPED_TRACE(night ? "night" : "day");
        manager()->setCurrentTheme(night ? manager()->nightTheme() : manager()->dayTheme());
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
        TestWait::processEventsFor(30);
        const QColor tint = manager()->currentTheme()->colorForName("navigationBarTextColor");
        const QColor background = manager()->currentTheme()->colorForName("navigationbarColor");
        const QImage painted = navigation.widgetForBarButtonItem(close)->grab().toImage();
        int tinted = 0;
        for (int y = 0; y < painted.height(); ++y) {
            for (int x = 0; x < painted.width(); ++x) {
                const QColor pixel = painted.pixelColor(x, y);
                tinted += qAbs(pixel.red() - tint.red()) < 30 && qAbs(pixel.green() - tint.green()) < 30 && qAbs(pixel.blue() - tint.blue()) < 30;
            }
        }
        EXPECT_GT(tinted, 4);
        const QImage whole = navigation.navigationBar()->grab().toImage();
        EXPECT_EQ(whole.pixelColor(4, whole.height() / 2), background);
    }
}

TEST_F(NavigationItemTest, ItemsDieWithTheirScreenAndSurviveTheController)
{
    // The top screen deleted under the controller takes its items out of the bar.
    auto navigation = std::make_unique<OVNavigationController>(new QWidget);
    auto *doomed = new QWidget;
    auto *custom = new QToolButton;
    custom->setObjectName("custom");
    QPointer<QToolButton> customAlive(custom);
    OVNavigationItem::navigationItemOf(doomed)->setLeftBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(custom, doomed)});
    OVNavigationItem::navigationItemOf(doomed)->setRightBarButtonItems({action("plain", doomed)});
    navigation->pushViewController(doomed, false);
    navigation->show();
    EXPECT_EQ(bar(*navigation), QStringList({"backButton", "custom", "[]", "plain"}));
    delete doomed;
    EXPECT_FALSE(customAlive);
    EXPECT_EQ(bar(*navigation), QStringList({"[]"}));

    // A popped screen kept by its opener keeps its widgets after the controller is gone.
    auto *kept = new QWidget;
    auto *keptButton = new QToolButton;
    QPointer<QToolButton> keptAlive(keptButton);
    OVNavigationItem::navigationItemOf(kept)->setRightBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(keptButton, kept)});
    navigation->pushViewController(kept, false);
    EXPECT_EQ(keptButton->parentWidget(), navigation->navigationBar());
    std::unique_ptr<QWidget> popped(navigation->popViewControllerAnimated(false));
    ASSERT_EQ(popped.get(), kept);
    navigation.reset();
    ASSERT_TRUE(keptAlive);
    // Pushed again elsewhere, the same widget stands in the new bar.
    OVNavigationController other(new QWidget);
    other.pushViewController(popped.release(), false);
    EXPECT_EQ(keptButton->parentWidget(), other.navigationBar());

    // The controller going first, with its screen: the shown widget goes once, with its item.
    auto *screen = new QWidget;
    auto *shown = new QToolButton;
    QPointer<QToolButton> shownAlive(shown);
    OVNavigationItem::navigationItemOf(screen)->setRightBarButtonItems({OVNavigationItem::barButtonItemWithCustomView(shown, screen)});
    auto owner = std::make_unique<OVNavigationController>(screen);
    EXPECT_EQ(shown->parentWidget(), owner->navigationBar());
    owner.reset();
    EXPECT_FALSE(shownAlive);
}

}
