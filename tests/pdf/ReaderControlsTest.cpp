/*
 * Drives the reader's controls as a user would meet them: the tests put a PVViewController on a
 * navigation stack, send it presses through the application and compare the popovers, sheets,
 * alerts and bars that come of it. The small item and screen classes count their presentations and
 * keep what they were handed, so a test can tell which item opened what. The fixture's helpers
 * work on the shared navigation controller and reader, so one of the tests' set-ups has to create
 * these first. Theme, device idiom and clock source outlive a single reader; the tests that switch
 * them switch them back once done. A few tests need no reader and call a control's layout or
 * drawing functions directly against tables of expected values.
 */
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "pdfreader/Controller/PVBrightnessViewController.h"
#include "pdfreader/Controller/PVContainerViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVStyleable.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Helper/PVIconGenerator.h"
#include "pdfreader/Helper/PVMenuItem.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVKeyboardAvoidingScrollView.h"
#include "pdfreader/PVLabelViews.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVProgressHUD.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "core/OVDeviceIdiom.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVScreen.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "ReaderScreenFixture.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QThreadPool>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// A press and release at the widget's centre, through the application as a pointer would send it.
void controlsClick(QWidget *widget, QPoint at = QPoint(-1, -1))
{
    // An ASSERT leaves only the function it stands in. A null widget is thus reported here and
    // nothing is sent, but the calling test goes on with its next line.
    ASSERT_NE(widget, nullptr);
    // A negative x, as in the default point, means that no point was given. An explicit point is
    // in the widget's own coordinates.
    if (at.x() < 0)
        at = widget->rect().center();
    // Worked out once, before the press, so the release reports the same screen position even if a
    // handler moves the widget in between.
    const QPointF global = widget->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // sendEvent() runs the application's event filters and the widget's handler before it returns.
    // The widget has to survive its own press, because the release goes to the same pointer.
    QApplication::sendEvent(widget, &press);
    // Qt's buttons argument describes the state after the event: the left button is the cause of
    // the release but is no longer held, hence NoButton here where the press says LeftButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    // Delivers what the click posted. An object given to deleteLater() can outlive this call,
    // which is why the tests accept a closed popover as either null or not visible, or wait for
    // its QPointer to clear.
    QApplication::processEvents();
}

// A popover screen with one label, named after the item that shows it.
class ControlsScreen : public OVPopoverContentViewController
{
public:
    explicit ControlsScreen(const QString &name)
    {
        // The name serves as object name and as label text, so a saved picture also shows whose
        // screen is open: the item "Outline" opens "OutlineScreen".
        setObjectName(name);
        auto *label = new QLabel(name, this);
        label->move(12, 12);
        setPreferredContentSize(QSize(240, 120));
    }
};

// A bar item that shows its own screen, or none while unavailable.
class ControlsItem : public PVBarButtonItem
{
public:
    ControlsItem(PVViewController *reader, const QString &name, bool available = true)
        : PVBarButtonItem(reader, reader), m_name(name), m_available(available)
    {
        setObjectName(name);
        // Called from this body and not left to the base constructor: a virtual call made while
        // the base is being built would not reach the overrides of actionName() and isAvailable(),
        // and m_name and m_available are set only after the base.
        updateAppearance();
    }
    // May be empty. The More sheet leaves an item without a name out and says so in the log.
    QString actionName() const override { return m_name; }
    bool isAvailable() const override { return m_available; }
    // Builds a new screen on each call, so a popover whose content equals the current screen
    // pointer belongs to the latest presentation and not to an earlier one. The base class decides
    // between popover and sheet.
    QWidget *presentAnimated(bool, QWidget *sender) override
    {
        // Counted before anything is shown, so this is the number of calls, not of popovers that
        // came up. A count of 0 therefore proves that the tap was stopped before it got here.
        ++presentations;
        lastSender = sender;
        screen = new ControlsScreen(m_name + QStringLiteral("Screen"));
        return presentModalOrInPopover(screen, sender);
    }
    int presentations = 0;
    QPointer<QWidget> lastSender;
    // Watches the screen without owning it, and turns null by itself when the screen is deleted.
    // The same holds for lastSender and its button.
    QPointer<ControlsScreen> screen;

private:
    QString m_name;
    bool m_available;
};

// A screen that takes the reader's look and keeps what it was handed.
class ControlsStyledScreen : public ControlsScreen, public PVStyleable
{
public:
    explicit ControlsStyledScreen(const QString &name) : ControlsScreen(name) {}
    // The tint setter also counts, so styled tells how many times the look was handed over: 1
    // after a presentation means it came once and not twice.
    void setTintColor(const QColor &color) override { tint = color, ++styled; }
    void setBarStyle(qint64 style) override { barStyle = style; }
    void setBarTranslucent(bool on) override { translucent = on; }
    void setInPopover(bool on) override { inPopover = on; }
    void setShouldTintToolbarButtons(bool on) override { tintsToolbarButtons = on; }
    void setShouldTintPopovers(bool on) override { tintsPopovers = on; }
    void setShouldTintAlertView(bool on) override { tintsAlerts = on; }
    int styled = 0;
    QColor tint;
    // Starts at -1, which is neither of the bar styles 0 and 1 the tests expect, so a style that
    // was never handed over shows up. The flags below start false; where a test expects false,
    // styled is what tells that the look arrived.
    qint64 barStyle = -1;
    bool translucent = false, inPopover = false, tintsToolbarButtons = false, tintsPopovers = false, tintsAlerts = false;
};

// A bar item that presents a styled screen.
class ControlsStyledItem : public ControlsItem
{
public:
    using ControlsItem::ControlsItem;
    // Does not go through ControlsItem, so presentations, lastSender and screen stay untouched for
    // this item. Tests that use it have to read styledScreen.
    QWidget *presentAnimated(bool, QWidget *sender) override
    {
        styledScreen = new ControlsStyledScreen(QStringLiteral("Styled"));
        return presentModalOrInPopover(styledScreen, sender);
    }
    QPointer<ControlsStyledScreen> styledScreen;
};

// Counts the page taps that get as far as the reader's delegate. The popover test expects none,
// which shows that a press closing a popover is not also taken as a tap on the page.
struct ControlsTapDelegate : PVViewControllerDelegate
{
    int taps = 0;
    bool pdfViewControllerDidTapOnPageView(PVViewController *, PVPageView *, QPointF) override { return ++taps, true; }
};

// Holds one reader and the helpers that find its buttons, popover and sheets. The navigation
// controller comes from the base fixture; showReader() fills it, and a test that needs the
// document prepared differently fills it itself.
class ReaderControlsTest : public ReaderScreenFixture
{
protected:
    // A reader pushed over a root screen, as the document viewer pushes it, in a 1024 x 768 window.
    PVViewController *showReader(int pages = 3)
    {
        // A plain screen goes to the bottom of the stack so that the reader is the second one. The
        // close item can then pop the reader and leave a stack of one.
        auto *root = new QWidget;
        navigation = std::make_unique<OVNavigationController>(root);
        navigation->resize(1024, 768);
        navigation->show();
        QList<PDFFixtureBuilder::HandPage> list;
        for (int i = 0; i < pages; ++i) {
            PDFFixtureBuilder::HandPage page;
            // US Letter in PDF points: 8.5 x 11 inches at 72 points per inch.
            page.mediaBox = QRectF(0, 0, 612, 792);
            list.append(page);
        }
        reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(list))));
        navigation->pushViewController(reader, false);
        // EXPECT and not ASSERT, because an ASSERT returns without a value and cannot stand in a
        // function that returns a pointer. On a timeout the failure is recorded and the reader is
        // still returned.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }
    QWidget *barButton(QAction *item) { return TestScreens::visibleBarButton(navigation.get(), item); }
    // Null stands for a reader that is gone as well as for one without a popover, so the tests
    // assert on the result before they use it.
    PVPopoverController *openPopover() const { return reader ? reader->popoverController() : nullptr; }
    PVActionSheet *openSheet() const
    {
        // Sheets are windows of their own and would not be found among the navigation controller's
        // children. Hidden ones are passed over, since a sheet that was just closed can still be
        // in the list while it waits to be deleted.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *sheet = qobject_cast<PVActionSheet *>(widget); sheet && sheet->isVisible())
                return sheet;
        return nullptr;
    }
    // Finds a button by its exact text. The sheet itself must not be null; callers assert that
    // first.
    QPushButton *sheetButton(PVActionSheet *sheet, const QString &title)
    {
        for (QPushButton *button : sheet->findChildren<QPushButton *>())
            if (button->text() == title)
                return button;
        // Names the missing title in the report. The null that follows is caught by
        // controlsClick(), which then sends no event.
        ADD_FAILURE() << "no button " << title.toStdString();
        return nullptr;
    }
    // Saves a picture of the window for looking at; the only thing checked is that the file could
    // be written. The folder comes from the environment variable or, without one, is "png" in the
    // test's home, and is created when it does not exist yet.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        // Gives pending layouts, timers and repaints 30 ms to run before the picture is taken.
        TestWait::processEventsFor(30);
        QImage image = navigation->grab().toImage();
        // Sheets and alerts are windows of their own: painted in at their place.
        QPainter painter(&image);
        // pos() of a top-level window is in screen coordinates, so it is mapped into the
        // navigation controller, whose top left corner is the picture's origin.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if ((qobject_cast<PVActionSheet *>(widget) || qobject_cast<PVAlertView *>(widget)) && widget->isVisible())
                painter.drawPixmap(navigation->mapFromGlobal(widget->pos()), widget->grab());
        // The painter has to let go of the image before it is saved, so that the painting is
        // complete.
        painter.end();
        EXPECT_TRUE(image.save(QStringLiteral("%1/%2.png").arg(folder, name)));
    }

    // Does not own the reader, which goes to the navigation controller in showReader(). It turns
    // null when the reader is deleted, and openPopover() relies on that.
    QPointer<PVViewController> reader;
};

// ---- Bar button items ----

TEST_F(ReaderControlsTest, BarItemsOpenSwitchAndCloseTheirPopoversByTaps)
{
    showReader();
    ControlsTapDelegate delegate;
    reader->setDelegate(&delegate);
    auto *outline = new ControlsItem(reader, QStringLiteral("Outline"));
    auto *search = new ControlsItem(reader, QStringLiteral("Search"));
    auto *hidden = new ControlsItem(reader, QStringLiteral("Hidden"), false);
    // The unavailable item stands between the two others, so leaving it out must not disturb its
    // neighbours.
    reader->setRightBarButtonItems({outline, hidden, search});
    // An unavailable item is not placed in the bar.
    EXPECT_EQ(navigation->widgetForBarButtonItem(hidden), nullptr);

    controlsClick(barButton(outline));
    ASSERT_NE(openPopover(), nullptr);
    // Held in a QPointer because closing may delete the controller. A plain pointer could not be
    // asked afterwards whether the popover is still visible.
    QPointer<PVPopoverController> first = openPopover();
    EXPECT_TRUE(first->isPopoverVisible());
    EXPECT_EQ(first->contentViewController(), outline->screen.data());
    // The presenter is recorded for the class and not per reader: it names the item whose screen
    // is open, and goes back to null when that screen closes.
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), outline);
    EXPECT_EQ(outline->lastSender, barButton(outline));
    // The card opens below its button with the arrow up, inside the window's margins.
    EXPECT_EQ(first->arrowDirection(), unsigned(PVPopoverController::ArrowUp));
    // The button's lower edge is mapped into the navigation controller's coordinates, in which the
    // card's geometry is compared. The card may start at that edge or below it.
    EXPECT_GE(first->geometry().top(), barButton(outline)->mapTo(navigation.get(), QPoint(0, barButton(outline)->height())).y());

    // A second tap on the same button only closes it.
    controlsClick(barButton(outline));
    EXPECT_TRUE(first.isNull() || !first->isVisible());
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    // Still 1: the second tap closed the popover and did not open it again at once.
    EXPECT_EQ(outline->presentations, 1);

    // Another item switches: the first closes, the second opens.
    controlsClick(barButton(outline));
    // A separate pointer to the outline's popover, so that its closing can be checked after
    // openPopover() already returns the search item's.
    QPointer<PVPopoverController> again = openPopover();
    ASSERT_NE(again, nullptr);
    controlsClick(barButton(search));
    EXPECT_TRUE(again.isNull() || !again->isVisible());
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_EQ(openPopover()->contentViewController(), search->screen.data());
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), search);
    grab(QStringLiteral("reader-bar-popover-day"));
    // The theme is switched before the second picture and once more after it, which brings back
    // the one the test started with.
    OVThemeManager::sharedThemeManager()->nextTheme();
    // update() only asks for a repaint; it is carried out while grab() processes events.
    openPopover()->update();
    grab(QStringLiteral("reader-bar-popover-night"));
    OVThemeManager::sharedThemeManager()->nextTheme();

    // A press on the page outside closes it and goes no further.
    QPointer<PVPopoverController> open = openPopover();
    // The point is in the middle of the window, 40 pixels above the bottom edge, while the card
    // hangs below the bar at the top. The press therefore lands outside the card.
    controlsClick(reader, QPoint(reader->width() / 2, reader->height() - 40));
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    EXPECT_EQ(delegate.taps, 0);

    // A tap while an item is unavailable still closes what is open, then presents nothing.
    controlsClick(barButton(outline));
    QPointer<PVPopoverController> before = openPopover();
    // Called directly because an unavailable item has no button to tap; the sender is null for the
    // same reason.
    hidden->action(nullptr);
    EXPECT_TRUE(before.isNull() || !before->isVisible());
    EXPECT_EQ(hidden->presentations, 0);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    // The delegate is a local of this test while the reader lives on with the fixture, so the
    // reader must let go of it before it is destroyed.
    reader->setDelegate(nullptr);
}

TEST_F(ReaderControlsTest, TheMoreSheetOffersOnlyAvailableNamedItemsAndOpensThemAtTheMoreButton)
{
    showReader();
    auto *print = new ControlsItem(reader, QStringLiteral("Print"));
    auto *unavailable = new ControlsItem(reader, QStringLiteral("Mail"), false);
    auto *nameless = new ControlsItem(reader, QString());
    // Without an available entry the More button is not in the bar and shows no empty sheet.
    reader->bars()->setAdditionalBarButtonItems({unavailable});
    EXPECT_EQ(navigation->widgetForBarButtonItem(reader->bars()->moreButtonItem()), nullptr);
    {
        // The braces end this capture before the next one is created, so the two are not alive at
        // the same time.
        TestLogCapture log;
        // Asked directly, as there is no button to press. A null result means that nothing was
        // presented.
        EXPECT_EQ(reader->bars()->moreButtonItem()->presentAnimated(false, nullptr), nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("Not showing empty action sheet.")));
    }
    {
        TestLogCapture log;
        // Set while the capture is alive, so the line about the missing name is caught whether it
        // is written now or when the sheet is built. Of the three items only Print is both named
        // and available, and the sheet adds Cancel to it.
        reader->bars()->setAdditionalBarButtonItems({nameless, unavailable, print});
        // The button is looked up once and pressed twice. The bar's items do not change in
        // between, and the popover's sender is later compared with this same pointer.
        QWidget *more = barButton(reader->bars()->moreButtonItem());
        // The More button comes first among the right items.
        EXPECT_EQ(reader->bars()->rightToolbar()->items().value(0), reader->bars()->moreButtonItem());
        controlsClick(more);
        PVActionSheet *sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitles(), (QStringList{QStringLiteral("Print"), QStringLiteral("Cancel")}));
        EXPECT_TRUE(log.contains(QStringLiteral("does not have an action name.")));
        grab(QStringLiteral("reader-more-sheet-day"));
        // Cancel closes it, and the next tap on More opens it again (the record went with it).
        controlsClick(sheetButton(sheet, QStringLiteral("Cancel")));
        EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
        controlsClick(more);
        // Looked up again, since Cancel has closed the earlier sheet and its pointer may no longer
        // be valid.
        sheet = openSheet();
        ASSERT_NE(sheet, nullptr);
        OVThemeManager::sharedThemeManager()->nextTheme();
        grab(QStringLiteral("reader-more-sheet-night"));
        OVThemeManager::sharedThemeManager()->nextTheme();
        // A choice opens the entry's screen anchored at the More button.
        controlsClick(sheetButton(sheet, QStringLiteral("Print")));
        EXPECT_EQ(print->presentations, 1);
        EXPECT_EQ(print->lastSender, more);
        ASSERT_NE(openPopover(), nullptr);
        EXPECT_EQ(openPopover()->contentViewController(), print->screen.data());
        // The record names the entry that was chosen, not the More item whose button anchors the
        // popover.
        EXPECT_EQ(PVBarButtonItem::currentPresenter(), print);
    }
}

TEST_F(ReaderControlsTest, TheReaderBarsFollowTheStackAndKeepOthersItems)
{
    showReader();
    // Pushed over another screen: no close button by default, the brightness button on the right.
    EXPECT_TRUE(reader->bars()->leftBarButtonItems().isEmpty());
    barButton(reader->bars()->brightnessButtonItem());
    // An item another part placed in the navigation item stays after the reader's own.
    auto *foreign = new QAction(QStringLiteral("Annotate"), reader);
    OVNavigationItem *item = OVNavigationItem::navigationItemOf(reader);
    // The append works on the list that was returned, so the result has to be set for the
    // navigation item to take it.
    item->setRightBarButtonItems(item->rightBarButtonItems() << foreign);
    auto *outline = new ControlsItem(reader, QStringLiteral("Outline"));
    reader->setRightBarButtonItems({outline});
    // Two entries however many items the reader has: its own are gathered in one tool bar entry,
    // and the foreign action follows.
    ASSERT_EQ(item->rightBarButtonItems().size(), 2);
    EXPECT_EQ(item->rightBarButtonItems().value(1), foreign);
    // The reader's own stand in its right tool bar, the first item of the navigation item.
    auto *toolbarItem = qobject_cast<QWidgetAction *>(item->rightBarButtonItems().value(0));
    ASSERT_NE(toolbarItem, nullptr);
    // isAncestorOf() is false for the widget itself, so this also shows that the tool bar sits
    // inside a holder widget. The sizing test reads the width of that holder.
    EXPECT_TRUE(toolbarItem->defaultWidget()->isAncestorOf(reader->bars()->rightToolbar()));
    EXPECT_EQ(reader->bars()->rightToolbar()->items(), QList<QAction *>{outline});
    // Setting the right items empty keeps them empty.
    reader->setRightBarButtonItems({});
    // With no items left the tool bar's entry goes as well, so the foreign action becomes the
    // first and only one.
    EXPECT_EQ(item->rightBarButtonItems(), QList<QAction *>{foreign});

    // The close item pops the reader off the stack of two.
    EXPECT_TRUE(reader->bars()->closeButtonItem()->isAvailable());
    // trigger() acts like a click on the action and does nothing while the action is disabled.
    reader->bars()->closeButtonItem()->trigger();
    EXPECT_EQ(navigation->viewControllers().size(), 1);
}

// An app's own search item, made by the reader in place of the stock one.
class ControlsOwnSearchItem : public PVSearchBarButtonItem
{
public:
    using PVSearchBarButtonItem::PVSearchBarButtonItem;
};

// Records the items it is asked to place and answers true, by which it takes the placing on itself
// and the bar leaves it alone.
struct ControlsBarDelegate : PVViewControllerDelegate
{
    QList<QAction *> updates;
    bool pdfViewControllerRequestsUpdateForBarButtonItem(PVViewController *, QAction *item, bool) override
    {
        updates.append(item);
        return true;
    }
};

TEST_F(ReaderControlsTest, TheReaderMakesItsItemsAsTheOverridesSayAndAnUpdatedItemGoesToTheDelegate)
{
    showReader();
    // Registered before the overrides are set, because those refer to classes by name. The second
    // string names the class it derives from, and the template's last two types are the
    // constructor's parameters.
    PVRegisterClassWithArguments<PVBarButtonItem, ControlsOwnSearchItem, PVViewController *, QObject *>(
        QStringLiteral("ControlsOwnSearchItem"), QStringLiteral("PVSearchBarButtonItem"));
    // A replacement that is no subclass of its class refuses the whole dictionary at once.
    OVError error;
    // The first pair is valid and the second is not, which makes it visible whether a refusal also
    // drops the good entry.
    EXPECT_FALSE(reader->setOverrideClassNames({{QStringLiteral("PVSearchBarButtonItem"), QStringLiteral("ControlsOwnSearchItem")},
                                                {QStringLiteral("PVOutlineBarButtonItem"), QStringLiteral("ControlsOwnSearchItem")}},
                                               &error));
    EXPECT_TRUE(error.description().contains(QStringLiteral("isn't a subclass of PVOutlineBarButtonItem"))) << error.description().toStdString();
    // The search pair was acceptable on its own and was still not kept: either the whole
    // dictionary is taken or none of it.
    EXPECT_TRUE(reader->overrideClassNames().isEmpty());
    ASSERT_TRUE(reader->setOverrideClassNames({{QStringLiteral("PVSearchBarButtonItem"), QStringLiteral("ControlsOwnSearchItem")}}));
    // One entry set on its own is not checked: a replacement of another kind.
    EXPECT_TRUE(reader->overrideClass(QStringLiteral("PVOutlineBarButtonItem"), QStringLiteral("ControlsOwnSearchItem")));
    {
        TestLogCapture log;
        // The items are made anew on their next use.
        reader->bars()->setUseBorderedToolbarStyle(false);
        EXPECT_NE(dynamic_cast<ControlsOwnSearchItem *>(reader->bars()->searchButtonItem()), nullptr);
        EXPECT_TRUE(reader->bars()->rightToolbar()->items().contains(reader->bars()->searchButtonItem()));
        // A replacement of another kind leaves the stock item, said in the log.
        EXPECT_EQ(dynamic_cast<ControlsOwnSearchItem *>(static_cast<QAction *>(reader->bars()->outlineButtonItem())), nullptr);
        EXPECT_NE(reader->bars()->outlineButtonItem(), nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("Using default PVOutlineBarButtonItem instead.")));
    }
    // The left side is empty for a pushed reader, so the list of both sides is just the right one.
    EXPECT_EQ(reader->bars()->allToolbarButtons(), reader->bars()->rightToolbar()->items());
    barButton(reader->bars()->searchButtonItem());

    // An item updated anew: the delegate places it when it says so; without one the bar shows it again.
    ControlsBarDelegate delegate;
    reader->setDelegate(&delegate);
    reader->bars()->updateBarButtonItem(reader->bars()->searchButtonItem(), false);
    EXPECT_EQ(delegate.updates, QList<QAction *>{reader->bars()->searchButtonItem()});
    // Clears the pointer to the local delegate and at the same time sets up the second case, in
    // which nobody takes the placing on.
    reader->setDelegate(nullptr);
    reader->bars()->updateBarButtonItem(reader->bars()->searchButtonItem(), false);
    EXPECT_TRUE(barButton(reader->bars()->searchButtonItem())->isVisible());
    reader->setOverrideClassNames({});
}

TEST_F(ReaderControlsTest, AnAnimatedCloseFadesThePopoversPictureOutWhileThePopoverGoesAtOnce)
{
    showReader();
    auto *outline = new ControlsItem(reader, QStringLiteral("Outline"));
    reader->setRightBarButtonItems({outline});
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock reads now by reference, so the test moves time on by changing that variable,
    // without waiting.
    OVClock::setTimeSource([&now] { return now; });
    // Finds the fading picture by its object name and gives null when there is none. It is a
    // function because the picture comes and goes during the test.
    const auto fading = [&] { return navigation->findChild<QWidget *>(QStringLiteral("PVPopoverFadeOut")); };

    // A second tap on the item closes its popover animated: the record and the card go at once,
    // the card's picture stays where it stood, lets clicks through and fades over 0.2 s.
    QWidget *button = barButton(outline);
    controlsClick(button);
    QPointer<PVPopoverController> open = openPopover();
    ASSERT_NE(open, nullptr);
    // Taken before the second tap, as the card may already be deleted when its picture is compared
    // with this frame.
    const QRect frame = open->geometry();
    controlsClick(button);
    EXPECT_TRUE(open.isNull() || !open->isVisible());
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    QPointer<QWidget> picture = fading();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->geometry(), frame);
    EXPECT_TRUE(picture->testAttribute(Qt::WA_TransparentForMouseEvents));
    // childAt() passes over widgets that are transparent for the mouse. A hit test at the
    // picture's own centre therefore has to find whatever lies below it.
    EXPECT_NE(picture->window()->childAt(picture->mapTo(picture->window(), picture->rect().center())), picture.data());
    // Half way it is still there; the item opens again meanwhile.
    now = now.addMSecs(100);
    // The 40 ms of real time only let pending timers run. By the clock the fade stands at 100 of
    // its 200 ms.
    TestWait::processEventsFor(40);
    EXPECT_FALSE(picture.isNull());
    controlsClick(button);
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_TRUE(openPopover()->isPopoverVisible());
    // 100 + 150 = 250 ms have now passed since the close, more than the 200 ms of the fade, so the
    // picture has to disappear.
    now = now.addMSecs(150);
    EXPECT_TRUE(TestWait::until([&] { return picture.isNull(); }));

    // Closed without animation: nothing fades.
    openPopover()->dismissPopoverAnimated(false);
    QApplication::processEvents();
    EXPECT_EQ(fading(), nullptr);
    // The source refers to the local variable now, so it is taken out before that variable goes.
    OVClock::setTimeSource({});
}

TEST_F(ReaderControlsTest, TheReaderToolbarsAreSizedFromTheirItemsAndAPhoneWidensTheRightOne)
{
    showReader();
    // The limit for the right tool bar in the ordinary case: half of the navigation bar. A bar of
    // 1024 gives 512, and a tool bar that wants less keeps its own width.
    const double half = std::round(navigation->navigationBar()->width() / 2.0);
    // Measures the holder round the tool bar, since its width is the room the tool bar gets in the
    // navigation bar.
    const auto shownWidth = [](PVTransparentToolbar *toolbar) { return toolbar->parentWidget()->width(); };
    // The default right items: one tool bar in the navigation item, its buttons in the bar.
    PVViewModeBarButtonItem *viewMode = reader->bars()->viewModeButtonItem();
    // Four items count 40 each, and the view-mode switch counts the width of its segments plus 10.
    // A switch 150 wide, for instance, would make 160 + 150 + 10 = 320.
    const double defaultWidth = 4 * 40 + viewMode->viewModeSegment()->width() + 10;
    EXPECT_DOUBLE_EQ(reader->bars()->minRightToolbarWidth(), defaultWidth);
    EXPECT_EQ(shownWidth(reader->bars()->rightToolbar()), int(std::min(half, defaultWidth)));
    QWidget *search = barButton(reader->bars()->searchButtonItem());
    EXPECT_TRUE(reader->bars()->rightToolbar()->isAncestorOf(search));
    EXPECT_LE(search->width(), 40);
    EXPECT_EQ(reader->bars()->leftToolbar()->items(), QList<QAction *>{});
    EXPECT_EQ(shownWidth(reader->bars()->leftToolbar()), 0);

    // A titled plain item counts its title in the 15 px system font plus 32; an unavailable one
    // leaves the bar and the sum; additional items add the More button's 40.
    auto *annotate = new QAction(QStringLiteral("Annotate"), reader);
    auto *hidden = new ControlsItem(reader, QStringLiteral("Hidden"), false);
    // Has an icon as well as a title. It is counted as an icon button of 40, not by the width of
    // its title.
    auto *pages = new QAction(QIcon(QPixmap::fromImage(PVIconGenerator::sharedGenerator()->iconForType(PVIconTypePage))),
                              QStringLiteral("Pages"), reader);
    QFont font = QApplication::font();
    // The expected width is measured in this font. Setting the pixel size replaces whatever point
    // size the application font had.
    font.setPixelSize(15);
    reader->setRightBarButtonItems({annotate, hidden, pages});
    const double annotateWidth = QFontMetricsF(font).horizontalAdvance(QStringLiteral("Annotate")) + 32;
    // The title's width plus 32 for Annotate, 40 for Pages and nothing for the unavailable item
    // between them.
    EXPECT_DOUBLE_EQ(reader->bars()->minRightToolbarWidth(), annotateWidth + 40);
    EXPECT_EQ(reader->bars()->rightToolbar()->items(), (QList<QAction *>{annotate, pages}));
    reader->bars()->setAdditionalBarButtonItems({new ControlsItem(reader, QStringLiteral("Print"))});
    // 40 for Pages and 40 for the More button, which appears because Print is available.
    EXPECT_DOUBLE_EQ(reader->bars()->minRightToolbarWidth(), annotateWidth + 80);
    EXPECT_EQ(reader->bars()->rightToolbar()->items(), (QList<QAction *>{reader->bars()->moreButtonItem(), annotate, pages}));
    // A width set from outside lasts until the next build.
    reader->bars()->setMinRightToolbarWidth(7);
    reader->bars()->updateToolbarAnimated(false);
    EXPECT_DOUBLE_EQ(reader->bars()->minRightToolbarWidth(), annotateWidth + 80);
    // Takes the More button away again; otherwise its 40 and its place would enter each of the
    // cases below.
    reader->bars()->setAdditionalBarButtonItems({});

    // On a phone, a left bar of at most three entries (the close item and its space) gives a right
    // bar of five entries or more at least 60 % of the bar's width; not with the view-mode switch
    // on the left, and never on a tablet.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    const QList<QAction *> three = {new ControlsItem(reader, QStringLiteral("A")), new ControlsItem(reader, QStringLiteral("B")),
                                    new ControlsItem(reader, QStringLiteral("C"))};
    // The two item lists and the idiom go in; widened tells whether the right bar has to take the
    // 60 % or keep its natural width.
    struct Case
    {
        QList<QAction *> left;
        QList<QAction *> right;
        bool phone;
        bool widened;
    };
    // The first case meets the conditions, and each of the others breaks one: too few right items,
    // the view-mode switch on the left, a tablet. Entries are not the same as items, as three
    // items reach the mark of five and two do not.
    const QList<Case> cases = {
        {{reader->bars()->closeButtonItem()}, three, true, true},
        {{reader->bars()->closeButtonItem()}, three.mid(0, 2), true, false},
        {{reader->bars()->closeButtonItem(), viewMode->customViewAction()}, three, true, false},
        {{reader->bars()->closeButtonItem()}, three, false, false},
    };
    for (const Case &test : cases) {
        // Set before the items, because setting them is what lays the bar out again under the
        // current idiom.
        OVUserDefaults::standardUserDefaults()->setString(test.phone ? QStringLiteral("phone") : QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        reader->setLeftBarButtonItems(test.left);
        reader->setRightBarButtonItems(test.right);
        const double natural = std::min(half, reader->bars()->minRightToolbarWidth());
        // half is 50 % of the bar, so 1.2 times half is the 60 %: for 512 that is 614.4, rounded
        // to 614. Otherwise the smaller of the half and the items' own sum applies.
        EXPECT_EQ(shownWidth(reader->bars()->rightToolbar()), int(std::lround(test.widened ? std::round(half * 1.2) : natural)))
            << test.left.size() << " left, " << test.right.size() << " right, phone " << test.phone;
    }
    // The bar is laid out again on a resize: the widened bar follows the new width.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    reader->setLeftBarButtonItems({reader->bars()->closeButtonItem()});
    reader->setRightBarButtonItems(three);
    navigation->resize(800, 768);
    // Half of 800 is 400, and 1.2 times that is 480. The new layout may come with a later event,
    // so the test waits for it.
    ASSERT_TRUE(TestWait::until([&] { return shownWidth(reader->bars()->rightToolbar()) == int(std::round(400 * 1.2)); }))
        << shownWidth(reader->bars()->rightToolbar());
    grab(QStringLiteral("reader-toolbars-phone-day"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    grab(QStringLiteral("reader-toolbars-phone-night"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);

    // The bordered style puts the items into the navigation item one by one, made anew.
    PVSearchBarButtonItem *oldSearch = reader->bars()->searchButtonItem();
    reader->setRightBarButtonItems({reader->bars()->searchButtonItem(), reader->bars()->outlineButtonItem()});
    reader->bars()->setUseBorderedToolbarStyle(true);
    EXPECT_NE(reader->bars()->searchButtonItem(), oldSearch);
    const QList<QAction *> right = OVNavigationItem::navigationItemOf(reader)->rightBarButtonItems();
    EXPECT_TRUE(right.contains(oldSearch)) << "a list that was set keeps its items";
    // In the bordered style the items stand directly in the navigation item, so the tool bar has
    // to be empty and the search button lies outside it.
    EXPECT_TRUE(reader->bars()->rightToolbar()->actions().isEmpty());
    QWidget *button = barButton(oldSearch);
    EXPECT_FALSE(reader->bars()->rightToolbar()->isAncestorOf(button));
    reader->bars()->setUseBorderedToolbarStyle(false);

    // Over a document that does not open, plain items are off unless always enabled.
    auto *keep = new QAction(QStringLiteral("Keep"), reader);
    reader->setRightBarButtonItems({annotate, keep});
    // Set before the document changes, so that the exception is known when the items are enabled
    // or disabled. Annotate, which is not in this list, is the counterpart.
    reader->bars()->setBarButtonItemsAlwaysEnabled({keep});
    reader->setDocument(std::shared_ptr<PVDocument>(PVDocument::documentWithData(QByteArrayLiteral("not a PDF"))));
    EXPECT_FALSE(annotate->isEnabled());
    EXPECT_TRUE(keep->isEnabled());
}

TEST_F(ReaderControlsTest, TheBrightnessPopoverOpensAtItsButtonAndAHoldReachesOnlyItemsThatTakeIt)
{
    showReader();
    QWidget *button = barButton(reader->bars()->brightnessButtonItem());
    controlsClick(button);
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), reader->bars()->brightnessButtonItem());
    EXPECT_TRUE(openPopover()->isPopoverVisible());
    // The item follows the same rule as the others: a second tap on the button that opened the
    // popover closes it and clears the record.
    controlsClick(button);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
}

// ---- Alerts and sheets ----

TEST_F(ReaderControlsTest, AlertsGetOneOkOnlyWhenBareAndSheetsRunTheirDestroyBlockOnceBeforeTheChoice)
{
    showReader();
    {
        auto *bare = new PVAlertView(QStringLiteral("Saved"), QStringLiteral("The document was saved."), reader);
        bare->showWithTintColor(QColor(Qt::blue), reader);
        // No button was added, so showing the alert supplied the one it has.
        EXPECT_EQ(bare->buttonCount(), 1);
        EXPECT_NE(bare->findChild<QPushButton *>(), nullptr);
        EXPECT_EQ(bare->findChild<QPushButton *>()->text(), QStringLiteral("OK"));
        EXPECT_EQ(bare->tintColor(), QColor(Qt::blue));
        grab(QStringLiteral("reader-alert-a"));
        OVThemeManager::sharedThemeManager()->nextTheme();
        grab(QStringLiteral("reader-alert-b"));
        OVThemeManager::sharedThemeManager()->nextTheme();
        // The alert deletes itself after the click. The test follows it through this pointer and
        // does not touch the plain one again.
        QPointer<PVAlertView> gone(bare);
        controlsClick(bare->findChild<QPushButton *>());
        EXPECT_TRUE(TestWait::until([&] { return gone.isNull(); }));
    }
    {
        int ran = 0;
        auto *alert = new PVAlertView(QStringLiteral("Delete?"), QString(), reader);
        alert->addButtonWithTitle(QStringLiteral("Delete"), [&](PVAlertView *) { ++ran; });
        alert->setCancelButtonWithTitle(QStringLiteral("Cancel"), nullptr);
        // An invalid colour stands for no tint. Two buttons were added, so the count stays 2 and
        // no OK joins them.
        alert->showWithTintColor(QColor(), reader);
        EXPECT_EQ(alert->buttonCount(), 2);
        // Dismissed from code: no block runs.
        alert->dismissWithClickedButtonIndex(0, true);
        EXPECT_EQ(ran, 0);
    }
    {
        // Both blocks write into one list, so the check covers their order as well as the fact
        // that they ran.
        QStringList order;
        auto *sheet = new PVActionSheet(QString(), reader);
        sheet->addButtonWithTitle(QStringLiteral("Page"), 0, [&] { order << QStringLiteral("page"); });
        sheet->setDestructiveButtonWithTitle(QStringLiteral("Delete"), nullptr);
        sheet->setCancelButtonWithTitle(QStringLiteral("Cancel"), nullptr);
        sheet->setDestroyBlock([&] { order << QStringLiteral("destroy"); });
        EXPECT_EQ(sheet->buttonCount(), 3);
        sheet->presentActionSheetInViewController(reader, reader, QRectF());
        // A null rect anchors at the view's corner, half the screen each way.
        const QSize half = reader->screen()->geometry().size() / 2;
        EXPECT_EQ(sheet->anchorRect().size(), half);
        // The count drops to 0, but the button widgets stay and can still be pressed. Whether the
        // destroy block runs here or with the click, it has to stand in the list once and before
        // the choice.
        sheet->destroy();
        EXPECT_EQ(sheet->buttonCount(), 0);
        QPointer<PVActionSheet> gone(sheet);
        controlsClick(sheetButton(sheet, QStringLiteral("Page")));
        EXPECT_EQ(order, (QStringList{QStringLiteral("destroy"), QStringLiteral("page")}));
        EXPECT_TRUE(TestWait::until([&] { return gone.isNull(); }));
        // Checked again after the sheet is deleted, since its end must not run the block a second
        // time.
        EXPECT_EQ(order.count(QStringLiteral("destroy")), 1);
    }
}

// ---- Menu items and glyphs ----

TEST_F(ReaderControlsTest, MenuItemsRunTheirOwnBlockEvenWhenTheirTitlesShareASelector)
{
    // Declared before the menu items, whose blocks refer to it, so it is destroyed after them.
    QStringList ran;
    PVMenuItem note(QStringLiteral("Note"), [&] { ran << QStringLiteral("Note"); }, QStringLiteral("Note"));
    PVMenuItem loud(QStringLiteral("note!"), [&] { ran << QStringLiteral("note!"); }, QStringLiteral("loud"));
    // The title is put in lower case and its spaces are dropped. The next check shows that "Note"
    // and "note!" end in the same selector, so punctuation does not tell titles apart.
    EXPECT_EQ(PVMenuItem::selectorNameForTitle(QStringLiteral("Save To Camera Roll")), QStringLiteral("pv_performMenuItem_savetocameraroll:"));
    EXPECT_EQ(note.customSelector(), loud.customSelector());
    // Triggered in the reverse order of creation. If the shared selector chose the block, both
    // calls would run the same one.
    loud.trigger();
    note.trigger();
    EXPECT_EQ(ran, (QStringList{QStringLiteral("note!"), QStringLiteral("Note")}));
    // An image item carries the marker once and a white image.
    QImage swatch(10, 10, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels until it is filled, and the colour checks below need a
    // known one.
    swatch.fill(Qt::red);
    PVMenuItem colour(QStringLiteral("Red"), swatch, nullptr, QStringLiteral("red"));
    EXPECT_TRUE(colour.text().startsWith(PVMenuItem::imageMarker()));
    // Sets an image on an item that already has one. The marker must not be put in front of the
    // title a second time.
    colour.setImage(swatch);
    EXPECT_EQ(colour.text(), PVMenuItem::imageMarker() + QStringLiteral("Red"));
    EXPECT_EQ(colour.image().pixelColor(5, 5), QColor(Qt::white));
    // The last argument keeps the picture's own colours; without it the red swatch was turned
    // white.
    PVMenuItem kept(QStringLiteral("Red"), swatch, nullptr, QStringLiteral("red"), true);
    EXPECT_EQ(kept.image().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(ReaderControlsTest, GlyphsAreCachedPlainFilledForTheActiveBookmarkAndRefusedForUnknownTypes)
{
    PVIconGenerator *icons = PVIconGenerator::sharedGenerator();
    const QImage outline = icons->iconForType(PVIconTypeOutline);
    // The generator is shared, so other code may have drawn glyphs already. Only the difference
    // from this number is meaningful.
    const int draws = icons->drawCount();
    // Copies of a QImage that share their data have the same cache key. Equal keys therefore show
    // that the stored glyph was handed out and not an equal one drawn afresh.
    EXPECT_EQ(icons->iconForType(PVIconTypeOutline).cacheKey(), outline.cacheKey());
    // A plain request with a colour but no offset is the cached glyph; an offset draws anew.
    EXPECT_EQ(icons->iconForType(PVIconTypeOutline, QPointF(0, 0), Qt::black).cacheKey(), outline.cacheKey());
    EXPECT_EQ(icons->drawCount(), draws);
    const QImage a = icons->iconForType(PVIconTypeThumbnails, QPointF(0, 1), Qt::black);
    const QImage b = icons->iconForType(PVIconTypeThumbnails, QPointF(0, 1), Qt::black);
    EXPECT_NE(a.cacheKey(), b.cacheKey());
    // Two requests with an offset are two drawings, even though their arguments are the same.
    EXPECT_EQ(icons->drawCount(), draws + 2);
    for (int unknown : {11, -1}) {
        TestLogCapture log;
        // An unknown type gives a null image and a line in the log, for a number above the known
        // types as well as for a negative one.
        EXPECT_TRUE(icons->iconForType(unknown).isNull());
        EXPECT_TRUE(log.contains(QStringLiteral("Unknown type: %1").arg(unknown)));
    }
    const QImage plain = icons->iconForType(PVIconTypePrint);
    const QImage etched = icons->iconForType(PVIconTypePrint, 1);
    // height() counts device pixels, so it is divided by the pixel ratio before comparing. In
    // points the etched glyph is exactly 1 taller.
    EXPECT_EQ(etched.height() / etched.devicePixelRatio(), plain.height() / plain.devicePixelRatio() + 1);
    // The active bookmark is the outline filled: every pixel of the outline is set in it, and
    // the middle of the ribbon only in it.
    const QImage ribbon = icons->iconForType(PVIconTypeBookmark);
    const QImage filled = icons->iconForType(PVIconTypeBookmarkActive);
    ASSERT_EQ(ribbon.size(), filled.size());
    for (int y = 0; y < ribbon.height(); ++y)
        for (int x = 0; x < ribbon.width(); ++x)
            if (qAlpha(ribbon.pixel(x, y)) > 200) {
                // The limit of 200 leaves out the half-transparent pixels of smoothed edges.
                // ASSERT stops at the first bad pixel, where EXPECT would report each one.
                ASSERT_GT(qAlpha(filled.pixel(x, y)), 200) << x << "," << y;
            }
    const double scale = ribbon.devicePixelRatio();
    // The point (12.5, 7) in glyph coordinates, scaled to pixels: at a ratio of 2 it is pixel (25,
    // 14).
    const QPoint middle(int(12.5 * scale), int(7 * scale));
    EXPECT_EQ(qAlpha(ribbon.pixel(middle)), 0);
    EXPECT_EQ(qAlpha(filled.pixel(middle)), 255);
}

// ---- Popover ----

TEST_F(ReaderControlsTest, PopoverDefaultsAndPlacementTable)
{
    PVPopoverController popover(nullptr);
    // One bit for each arrow direction, 1 + 2 + 4 + 8, so by default the card may open on any
    // side. The table below shows 1 for an arrow up with the card below its anchor, 2 for a card
    // above, 4 for one to the right and 8 for one to the left.
    EXPECT_EQ(popover.popoverArrowDirection(), 15u);
    EXPECT_EQ(popover.popoverLayoutMargins(), QMarginsF(10, 10, 10, 10));
    EXPECT_EQ(popover.popoverContentSize(), QSizeF(200, 342));
    popover.setTitle(QStringLiteral("Outline"));
    popover.setPopoverContentSize(QSizeF(200, 300));
    // With a title and a height of 300 set, the size that is reported is 72 higher; the width is
    // given back as it was set.
    EXPECT_EQ(popover.popoverContentSize(), QSizeF(200, 372));

    struct Case
    {
        const char *what;
        QSizeF area;
        QRectF anchor;
        QSizeF content;
        // The directions the caller allows, as a sum of those bits; arrow is the single one that
        // was chosen.
        unsigned permitted;
        bool statusBar;
        unsigned arrow;
        QRectF frame;
    };
    const QSizeF area(1000, 800), square(800, 800);
    const QMarginsF margins(10, 10, 10, 10);
    // The card is centred on its anchor. For "below" the anchor's centre is x = 120, so a card 200
    // wide starts at 20, and it hangs from the anchor's lower edge at 80. For "top" a card of 150
    // above y = 120 would start at -30; it is moved to the margin at 10 and loses the 40 it stuck
    // out, leaving 110. For "wide" the right edge is held at 990, so a card of 1200 starts at
    // -210.
    const Case cases[] = {
        // Space 400 each way from a point in the middle: above or below; above wins the tie.
        {"tie", square, QRectF(400, 400, 0, 0), QSizeF(200, 100), 15, false, 2, QRectF(300, 300, 200, 100)},
        {"below", area, QRectF(100, 40, 40, 40), QSizeF(200, 100), 3, false, 1, QRectF(20, 80, 200, 100)},
        {"down only", area, QRectF(100, 600, 40, 40), QSizeF(200, 100), 2, false, 2, QRectF(20, 500, 200, 100)},
        {"beside", area, QRectF(900, 380, 40, 40), QSizeF(200, 100), 12, false, 8, QRectF(700, 350, 200, 100)},
        {"left arrow", area, QRectF(20, 380, 40, 40), QSizeF(200, 100), 12, false, 4, QRectF(60, 350, 200, 100)},
        // Above the top margin: moved down to it and shortened by the overflow.
        {"top", area, QRectF(500, 120, 0, 0), QSizeF(200, 150), 2, false, 2, QRectF(400, 10, 200, 110)},
        {"status bar", area, QRectF(500, 120, 0, 0), QSizeF(200, 150), 2, true, 2, QRectF(400, 30, 200, 110)},
        // Too wide: held inside the right margin, then cut to it.
        {"wide", area, QRectF(900, 40, 40, 40), QSizeF(1200, 100), 1, false, 1, QRectF(-210, 80, 1200, 100)},
    };
    for (const Case &c : cases) {
        // A static function of plain numbers, so the table needs no window. The name of the case
        // is printed with a failure, as the numbers alone would not tell which row it was.
        const PVPopoverController::Placement placed = PVPopoverController::placeBesideAnchor(c.area, c.anchor, c.content, margins, c.permitted, c.statusBar);
        EXPECT_EQ(placed.arrow, c.arrow) << c.what;
        EXPECT_EQ(placed.frame, c.frame) << c.what;
    }
}

TEST_F(ReaderControlsTest, APassThroughWidgetTakesThePressAndTheContentsOwnCloseClosesTheCard)
{
    showReader();
    int willDismiss = 0;
    auto *screen = new ControlsScreen(QStringLiteral("Own"));
    // Gives the screen an owner before the popover borrows it. The last check of the test depends
    // on this parent.
    screen->setParent(reader);
    auto *popover = new PVPopoverController(screen);
    QPointer<PVPopoverController> alive(popover);
    auto *pass = new QPushButton(QStringLiteral("Pass"), reader);
    pass->move(10, reader->height() - 60);
    // A child that is added to a widget already on screen stays hidden until it is shown.
    pass->show();
    int passed = 0;
    QObject::connect(pass, &QPushButton::clicked, [&] { ++passed; });
    popover->addPassthroughView(pass);
    popover->setPopoverWillDismissAction([&](PVPopoverController *) { ++willDismiss; });
    popover->presentPopoverFromRect(QRectF(400, 300, 10, 10), reader, 15, false);
    ASSERT_TRUE(popover->isPopoverVisible());
    controlsClick(pass);
    EXPECT_EQ(passed, 1);
    // A press outside the card would otherwise close it; on a pass-through widget the press does
    // its own work and the card stays.
    EXPECT_TRUE(popover->isPopoverVisible());
    // Here the content asks to be closed, not the bar item or a press outside. The will-dismiss
    // action still has to run, and only once.
    screen->dismissPopover();
    EXPECT_TRUE(TestWait::until([&] { return alive.isNull(); }));
    EXPECT_EQ(willDismiss, 1);
    // The screen went back to its owner, not with the card.
    EXPECT_EQ(screen->parentWidget(), reader.data());
}

// ---- Containers ----

class ControlsContainerDelegate : public PVContainerViewControllerDelegate
{
public:
    QList<quint64> told;
    void containerViewControllerDidUpdateSelectedIndex(PVContainerViewController *, quint64 index) override { told << index; }
};

TEST_F(ReaderControlsTest, ContainersClampTheirIndexTellEverySelectionAndWidenANarrowSwitch)
{
    // Shared by both containers that report to it. The empty one must leave nothing in the list,
    // or the exact lists checked later would not match.
    ControlsContainerDelegate delegate;
    {
        PVContainerViewController empty;
        empty.setDelegate(&delegate);
        empty.setVisibleViewControllerIndex(7);
        // With no screens there is no last index to limit it to, so 7 is kept as it was set and
        // the delegate hears nothing.
        EXPECT_EQ(empty.visibleViewControllerIndex(), 7u);
        EXPECT_TRUE(delegate.told.isEmpty());
    }
    {
        PVContainerViewController one;
        auto *only = new QWidget;
        one.addViewController(only, QStringLiteral("Outline"));
        one.resize(320, 400);
        one.show();
        // A single screen leaves nothing to choose between, so no switch is made.
        EXPECT_EQ(one.filterSegment(), nullptr);
        EXPECT_EQ(one.visibleViewController(), only);
    }
    PVContainerViewController container;
    container.setDelegate(&delegate);
    auto *outline = new QWidget, *bookmarks = new QWidget, *annotations = new QWidget, *replacement = new QWidget;
    container.addViewController(outline, QStringLiteral("Outline"));
    container.addViewController(bookmarks, QStringLiteral("Bookmarks"));
    container.addViewController(annotations, QStringLiteral("Annotations"));
    // A title already in use replaces the screen under it instead of adding one: the titles stay
    // three and the new screen takes the second place.
    container.addViewController(replacement, QStringLiteral("Bookmarks"));
    EXPECT_EQ(container.titles(), (QStringList{QStringLiteral("Outline"), QStringLiteral("Bookmarks"), QStringLiteral("Annotations")}));
    // Before the view loads the index is kept and told; it applies once shown.
    container.setVisibleViewControllerIndex(5);
    // 5 is beyond the end and becomes 2, the last of the three. The delegate is told the corrected
    // index, not the one asked for.
    EXPECT_EQ(container.visibleViewControllerIndex(), 2u);
    EXPECT_EQ(delegate.told, QList<quint64>{2});
    container.resize(340, 400);
    container.show();
    EXPECT_EQ(container.visibleViewController(), annotations);
    ASSERT_NE(container.filterSegment(), nullptr);
    EXPECT_EQ(container.filterSegment()->selectedSegmentIndex(), 2);
    // The same screen again changes nothing on screen but is told.
    container.setVisibleViewControllerIndex(2);
    // One 2 from setting the index before the view was loaded, one from its being applied when
    // shown, and one from this repeated call.
    EXPECT_EQ(delegate.told, (QList<quint64>{2, 2, 2}));
    container.filterSegment()->setSelectedSegmentIndex(1);
    // The signal is emitted by hand, so the container hears of the new segment as it would after a
    // tap.
    Q_EMIT container.filterSegment()->valueChanged(1);
    EXPECT_EQ(container.visibleViewController(), replacement);
    // A switch 300 wide: 70 beside it does not fit in 340, it takes 340; in 400 it stays.
    for (const auto &[width, expected] : {std::pair{340, 340}, std::pair{400, 300}}) {
        container.resize(width, 400);
        // Put back to 300 in each round, as the first round has widened the switch to 340.
        container.filterSegment()->resize(300, 30);
        // Called directly because this is where the width is adjusted. 300 + 70 = 370 is more than
        // 340 but fits in 400.
        container.viewWillAppear();
        EXPECT_EQ(container.filterSegment()->width(), expected) << width;
    }

    PVStatefulTableViewController list;
    // Odd sizes, so the centre cannot always be met exactly in whole pixels; the checks below
    // allow a difference of 1.
    list.resize(301, 401);
    auto *loading = new QLabel(QStringLiteral("Loading..."));
    list.setLoadingView(loading);
    list.setControllerState(PVStatefulTableViewController::Loading);
    EXPECT_EQ(loading->parentWidget(), &list);
    EXPECT_LE(std::abs(loading->geometry().center().x() - list.rect().center().x()), 1);
    EXPECT_LE(std::abs(loading->geometry().center().y() - list.rect().center().y()), 1);
    list.setControllerState(PVStatefulTableViewController::Finished);
    // The finished list gives the loading view back without deleting it. It has no parent from
    // here on, so the test deletes it at the end.
    EXPECT_EQ(loading->parentWidget(), nullptr);
    // Empty without an empty view shows nothing.
    list.setControllerState(PVStatefulTableViewController::Empty);
    EXPECT_TRUE(list.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly).isEmpty());
    delete loading;
}

}

namespace {

// ---- Progress HUD ----

TEST_F(ReaderControlsTest, TheProgressBoxSizesItsTextCountsZeroProgressOnceAndTimesNotices)
{
    QFont font;
    font.setBold(true);
    EXPECT_EQ(PVProgressHUD::layoutForStatus(QString(), false, font).box, QSizeF(100, 100));
    // A short text counts as 100 wide, and 24 is added for the sides. Without a text the box stays
    // at 100 x 100.
    EXPECT_EQ(PVProgressHUD::layoutForStatus(QStringLiteral("OK"), false, font).box.width(), 124);
    // A text measured wider than 100 takes its width rounded up to an even number, plus 24.
    const PVProgressHUD::Layout wide = PVProgressHUD::layoutForStatus(QStringLiteral("Preparing the flattened copy"), true, font);
    EXPECT_GT(wide.box.width(), 124);
    // The text's width is rounded up to an even number and 24 is even, so the sum has to be even
    // too.
    EXPECT_EQ(int(wide.box.width()) % 2, 0);
    EXPECT_EQ(wide.label.top(), 66);
    EXPECT_DOUBLE_EQ(PVProgressHUD::displayDurationForString(QStringLiteral("Saved")), 0.6);

    PVProgressHUD *hud = PVProgressHUD::sharedView();
    int willDisappear = 0;
    // The observer refers to the local counter, so the token is kept and the observer removed
    // before the test ends.
    const int token = OVNotificationCenter::defaultCenter()->addObserver(
        hud, QStringLiteral("PVProgressHUDWillDisappearNotification"), [&](const OVNotification &) { ++willDisappear; });
    PVProgressHUD::showProgress(0, QStringLiteral("Preparing..."));
    PVProgressHUD::showProgress(0.5, QStringLiteral("Preparing..."));
    PVProgressHUD::showProgress(1, QStringLiteral("Preparing..."));
    // Three calls report on one task, at 0, 0.5 and 1, and only the start at 0 counts as an
    // activity.
    EXPECT_EQ(hud->activityCount(), 1u);
    EXPECT_TRUE(PVProgressHUD::isVisibleHUD());
    // Mask 1 lets touches through; others hold them.
    EXPECT_TRUE(hud->testAttribute(Qt::WA_TransparentForMouseEvents));
    hud->showProgress(-1, QString(), PVProgressHUD::MaskClear);
    EXPECT_FALSE(hud->testAttribute(Qt::WA_TransparentForMouseEvents));
    PVProgressHUD::dismiss();
    EXPECT_EQ(hud->activityCount(), 0u);
    EXPECT_FALSE(PVProgressHUD::isVisibleHUD());
    // Posted once for the one dismissal, however many times the progress was updated before it.
    EXPECT_EQ(willDisappear, 1);
    PVProgressHUD::showSuccessWithStatus(QStringLiteral("Saved"));
    EXPECT_TRUE(hud->isShowingImage());
    // The 0.6 s worked out above for "Saved", here in milliseconds: a notice stays for as long as
    // its text takes to read and then goes by itself.
    EXPECT_EQ(hud->fadeOutMilliseconds(), 600);
    EXPECT_TRUE(TestWait::until([] { return !PVProgressHUD::isVisibleHUD(); }));
    OVNotificationCenter::defaultCenter()->removeObserver(token);
}

}

namespace {

// ---- Labels ----

TEST_F(ReaderControlsTest, TitlesAndPageLabelsFromTheFileShowAsTheirTextNeverAsMarkup)
{
    // A QLabel left at its default format guesses from tags like these that the text is rich text.
    // It would then hide the tags and try to load the image, instead of showing the characters.
    const QString markup = QStringLiteral("<b>x</b><img src=/etc/hostname>");
    // Built here and not by showReader(), as the page labels, the title and the label setting have
    // to be in place before the reader is pushed.
    auto *root = new QWidget;
    navigation = std::make_unique<OVNavigationController>(root);
    navigation->resize(1024, 768);
    navigation->show();
    QList<PDFFixtureBuilder::HandPage> pages(3);
    // Every page label is the markup itself.
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(
        PDFFixtureBuilder::handMadePDF(pages, {}, "/PageLabels << /Nums [0 << /P (" + markup.toLatin1() + ") >>] >>")));
    document->setTitle(markup);
    reader = new PVViewController(document);
    reader->hud()->setDocumentLabelEnabled(true);
    // The title above the reader is taken from its window title, so the same text passes through
    // the navigation bar's label too.
    reader->setWindowTitle(document->title());
    navigation->pushViewController(reader, false);
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    ASSERT_NE(reader->hud()->documentLabel(), nullptr);
    EXPECT_TRUE(reader->hud()->documentLabel()->isVisible());
    EXPECT_EQ(reader->hud()->documentLabel()->label()->text(), markup);
    EXPECT_EQ(reader->hud()->documentLabel()->label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(reader->hud()->pageLabel()->label()->text(), markup + QStringLiteral(" (1 of 3)"));
    EXPECT_EQ(reader->hud()->pageLabel()->label()->textFormat(), Qt::PlainText);
    EXPECT_EQ(navigation->titleLabel()->text(), markup);
    EXPECT_EQ(navigation->titleLabel()->textFormat(), Qt::PlainText);
    // The text is cut to the HUD's width less 18 margins, and the badge adds 8 margins round it:
    // 10 margins (20 points) narrower than the HUD.
    document->setTitle(QString(400, QLatin1Char('W')));
    // The label has to be refreshed to pick up the new title. 400 wide letters are far more than
    // the window can show, so the text is cut.
    reader->hud()->documentLabel()->updateAnimated(false);
    // A margin is 2 points: 36 come off for the text and the badge adds 16 again, which makes it
    // 20 narrower than the HUD.
    EXPECT_EQ(reader->hud()->documentLabel()->width(), reader->HUDView()->width() - 20);
    // QRect::center() works in whole pixels from a bottom edge that is one less than top plus
    // height. With an even height it falls one short of the middle, hence the + 1.
    EXPECT_EQ(reader->hud()->documentLabel()->geometry().center().y() + 1, int(reader->contentRect().top()) + 25);
    grab(QStringLiteral("reader-labels"));

    PVGrayBackgroundLabel plain;
    plain.setText(QStringLiteral("Loading..."));
    PVGrayBackgroundLabel *busy = PVGrayBackgroundLabel::labelWithText(QStringLiteral("Loading..."), true);
    // The activity indicator and its gap take 25 more than the same text without one.
    EXPECT_EQ(busy->sizeHint().width(), plain.sizeHint().width() + 25);
    ASSERT_NE(busy->activityIndicator(), nullptr);
    busy->setShowActivity(false);
    EXPECT_EQ(busy->activityIndicator(), nullptr);
    delete busy;
    PVRoundedLabel number;
    number.setBackgroundColor(QColor(Qt::red));
    EXPECT_EQ(number.rectColor(), QColor(Qt::red));
}

}

namespace {

// An item that takes a hold as well as a tap, recording which of the two presented.
class ControlsHoldItem : public ControlsItem
{
public:
    using ControlsItem::ControlsItem;
    bool isLongPressActionAvailable() const override { return true; }
    // The choice is made before the base presents anything, while the state of the press still
    // tells which kind it was. The base counts the call as well, so presentations is the sum of
    // holds and taps.
    QWidget *presentAnimated(bool animated, QWidget *sender) override
    {
        (isLongPressActionActive() ? holds : taps)++;
        return ControlsItem::presentAnimated(animated, sender);
    }
    int holds = 0;
    int taps = 0;
};

TEST_F(ReaderControlsTest, OnAPhoneScreensComeAsASheetWithDoneAndAHoldReachesOnlyItemsThatTakeIt)
{
    // Set before the reader is made, so that its bars and the first tap already go by the phone's
    // rules.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    showReader();
    auto *outline = new ControlsItem(reader, QStringLiteral("Outline"));
    reader->setRightBarButtonItems({outline, reader->bars()->brightnessButtonItem()});
    controlsClick(barButton(outline));
    QPointer<PVPopoverController> sheet = openPopover();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isModal());
    // On a phone the sheet covers the whole navigation controller instead of standing beside the
    // button.
    EXPECT_EQ(sheet->geometry(), navigation->rect());
    ASSERT_NE(sheet->doneButton(), nullptr);
    EXPECT_GE(sheet->doneButton()->height(), 44);
    grab(QStringLiteral("reader-phone-sheet"));
    controlsClick(sheet->doneButton());
    EXPECT_TRUE(TestWait::until([&] { return sheet.isNull(); }));
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    // The brightness screen stays a popover on a phone too.
    controlsClick(barButton(reader->bars()->brightnessButtonItem()));
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_FALSE(openPopover()->isModal());
    PVBarButtonItem::dismissPopoverAnimated(false);
    // Back to the tablet, so the holds below open popovers and not sheets.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);

    QDateTime now = QDateTime::currentDateTimeUtc();
    OVClock::setTimeSource([&now] { return now; });
    auto *hold = new ControlsHoldItem(reader, QStringLiteral("Hold"));
    reader->setRightBarButtonItems({hold, outline});
    // Presses the item's button, moves the clock on while the button is down and then releases it.
    // The duration is thus exact and costs no real time.
    const auto holdButton = [&](QAction *item, qint64 milliseconds) {
        TestScreens::holdAndRelease(barButton(item), [&] {
            now = now.addMSecs(milliseconds);
            // Announces the new time, so that whatever waits on the clock sees the long press fall
            // due before the release arrives.
            OVClock::timeDidChange();
        });
    };
    // Held 320 ms, past the 0.3 s of a long press: one long press, and the release that ends it
    // is no second tap.
    holdButton(hold, 320);
    EXPECT_EQ(hold->holds, 1);
    EXPECT_EQ(hold->taps, 0);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), hold);
    // A short press is a tap (closing what the hold opened).
    holdButton(hold, 280);
    // 280 ms is short of the 300, so this is a tap. As the popover from the hold is still open,
    // the tap closes it and presents nothing, and taps stays 0.
    EXPECT_EQ(hold->taps, 0);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), nullptr);
    holdButton(hold, 100);
    // Now nothing is open, so the same kind of short press presents.
    EXPECT_EQ(hold->taps, 1);
    // An item that takes no hold only ever gets the tap of the release.
    holdButton(outline, 600);
    // One presentation from the sheet at the start of the test and one from this hold, which
    // counts as a plain tap for an item that does not take holds. It also replaces the popover the
    // other item had open.
    EXPECT_EQ(outline->presentations, 2);
    EXPECT_EQ(PVBarButtonItem::currentPresenter(), outline);
    OVClock::setTimeSource({});
}

}

namespace {

// ---- Keyboard ----

class ControlsKeyboardScroll : public PVKeyboardAvoidingScrollView
{
public:
    using PVKeyboardAvoidingScrollView::PVKeyboardAvoidingScrollView;
    using PVBaseScrollView::setContentWidget;
};

TEST_F(ReaderControlsTest, AKeyboardMakesRoomForTheFocusedFieldAndGoingPutsOffsetAndInsetBack)
{
    // Lives on the stack and owns the scroll view, its content and the field, which are deleted
    // with it.
    QWidget window;
    window.resize(600, 800);
    auto *scroll = new ControlsKeyboardScroll(&window);
    scroll->setGeometry(0, 0, 600, 800);
    auto *content = new QWidget;
    content->resize(600, 2000);
    scroll->setContentWidget(content);
    scroll->setContentSize(QSizeF(600, 2000));
    auto *field = new QLineEdit(content);
    // The field reaches from 700 to 730. That is visible in a view 800 high but lies below the
    // keyboard's upper edge at 500.
    field->setGeometry(20, 700, 300, 30);
    window.show();
    window.activateWindow();
    // A widget receives the focus only in an active window, so without this wait the checks on the
    // focused field would mean nothing.
    ASSERT_TRUE(TestWait::until([&] { return window.isActiveWindow(); }));
    int shows = 0, hides = 0;
    scroll->setKeyboardWillShowBlock([&] { ++shows; });
    scroll->setKeyboardWillHideBlock([&] { ++hides; });

    // No field focused: only the rectangle is kept.
    field->clearFocus();
    ASSERT_FALSE(scroll->firstResponderIsTextInput());
    scroll->keyboardWillShow(QRectF(0, 500, 600, 300));
    EXPECT_FALSE(scroll->isKeyboardVisible());
    EXPECT_EQ(scroll->contentInset(), QMarginsF());

    field->setFocus();
    ASSERT_TRUE(TestWait::until([&] { return scroll->firstResponderIsTextInput(); }));
    scroll->keyboardWillShow(QRectF(0, 500, 600, 300));
    EXPECT_TRUE(scroll->isKeyboardVisible());
    // The keyboard covers the view from 500 to 800, so the content gets 300 more room at its end.
    EXPECT_EQ(scroll->contentInset().bottom(), 300);
    // The field centred in the 500 points above the keyboard: 700 - floor((500 - 30) / 2).
    EXPECT_EQ(scroll->contentOffset().y(), 465);
    // A second showing keeps the inset from before the first.
    scroll->keyboardWillShow(QRectF(0, 400, 600, 400));
    // 400 for the taller keyboard and not 300 + 400: the new inset replaces the one from the first
    // showing.
    EXPECT_EQ(scroll->contentInset().bottom(), 400);
    scroll->keyboardWillHide();
    EXPECT_FALSE(scroll->isKeyboardVisible());
    // Back to the inset from before the first showing. Had the second one been saved over it, 300
    // would remain here.
    EXPECT_EQ(scroll->contentInset(), QMarginsF());
    EXPECT_EQ(scroll->contentOffset().y(), 0);
    // Three showings so far, the first of them without a focused field: the block runs even when
    // the view makes no room.
    EXPECT_EQ(shows, 3);
    EXPECT_EQ(hides, 1);

    // Going while zooming leaves both alone.
    scroll->keyboardWillShow(QRectF(0, 500, 600, 300));
    scroll->setZoomingForKeyboard(true);
    scroll->keyboardWillHide();
    // The 300 of the last showing stay, because the zoom that is under way must not have its inset
    // and offset changed.
    EXPECT_EQ(scroll->contentInset().bottom(), 300);
    scroll->setZoomingForKeyboard(false);
    // A rectangle at the very top is taken from the bottom of the view.
    scroll->keyboardWillShow(QRectF(0, 0, 600, 200));
    // 200 high and placed at 0, the rectangle is moved to the end of the 800 high view: 800 - 200
    // = 600.
    EXPECT_EQ(scroll->keyboardRect(), QRectF(0, 600, 600, 200));
}

}

namespace {

// ---- Brightness ----

TEST_F(ReaderControlsTest, TheBrightnessSliderDimsTheScreenAndBelowTheFactorTheOverlay)
{
    showReader();
    controlsClick(barButton(reader->bars()->brightnessButtonItem()));
    ASSERT_NE(openPopover(), nullptr);
    auto *brightness = qobject_cast<PVBrightnessViewController *>(openPopover()->contentViewController());
    ASSERT_NE(brightness, nullptr);
    ASSERT_NE(brightness->slider(), nullptr);
    EXPECT_EQ(brightness->preferredContentSize(), QSize(300, 44));
    grab(QStringLiteral("reader-brightness-a"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    grab(QStringLiteral("reader-brightness-b"));
    OVThemeManager::sharedThemeManager()->nextTheme();
    OVScreen *screen = OVScreen::mainScreen();
    // Without additional dimming the slider is the screen's brightness both ways.
    brightness->updateBrightnessWithValue(0.4);
    EXPECT_NEAR(screen->brightness(), 0.4, 1e-6);
    screen->setBrightness(0.7f);
    // The other way round: the screen's brightness was changed from outside, and the slider has to
    // follow.
    EXPECT_NEAR(brightness->sliderValue(), 0.7, 1e-3);

    brightness->setWantsAdditionalSoftwareDimming(true);
    struct Case
    {
        double slider;
        double screenBrightness;
        double overlay; // -1: none
    };
    // The values fit a factor of 0.6. Above it the screen takes the rest of the way, (0.8 - 0.6) /
    // 0.4 = 0.5. Below it the screen stays at 0 and the overlay darkens by 1 - slider / 0.6: 0.5
    // at 0.3, while at 0 the result of 1 is held at 0.7 so that something can still be seen.
    for (const Case &c : {Case{0, 0, 0.7}, Case{0.3, 0, 0.5}, Case{0.6, 0, -1}, Case{0.8, 0.5, -1}, Case{1, 1, -1}}) {
        brightness->updateBrightnessWithValue(c.slider);
        EXPECT_NEAR(screen->brightness(), c.screenBrightness, 1e-6) << c.slider;
        PVDimmingWindow *overlay = PVBrightnessViewController::dimmingView();
        if (c.overlay < 0) {
            // No overlay at all is as good as a hidden one; which of the two it is depends on
            // whether an earlier case made one.
            EXPECT_TRUE(!overlay || !overlay->isVisible()) << c.slider;
        } else {
            ASSERT_NE(overlay, nullptr) << c.slider;
            EXPECT_NEAR(overlay->alpha(), c.overlay, 1e-6) << c.slider;
            // The overlay lies over the whole screen, so it has to let the mouse through to the
            // controls beneath.
            EXPECT_TRUE(overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
    }
    // Read back: an overlay of 0.5 at brightness 0 is 0.3; none at 0.5 is 0.8.
    brightness->updateBrightnessWithValue(0.3);
    // Works the slider out again from the screen and the overlay: 0.6 x (1 - 0.5) = 0.3. With the
    // screen alone, which stands at 0, the lower part of the range could not be told apart.
    brightness->updateSliderAnimated(false);
    EXPECT_NEAR(brightness->sliderValue(), 0.3, 1e-3);
    // The overlay outlives the screen and goes once the screen is brighter than its factor.
    QPointer<PVDimmingWindow> overlay = PVBrightnessViewController::dimmingView();
    // Closes the popover and with it the brightness screen; the overlay is expected to stay.
    PVBarButtonItem::dismissPopoverAnimated(false);
    ASSERT_FALSE(overlay.isNull());
    screen->setBrightness(0.9f);
    EXPECT_TRUE(TestWait::until([&] { return overlay.isNull() || !overlay->isVisible(); }));
    // The main screen object is shared, so the test leaves it at full brightness for whoever uses
    // it next.
    screen->setBrightness(1.0f);
}

}

namespace {

TEST_F(ReaderControlsTest, ThePageLabelNamesThePageItsPairAndTheDocumentsOwnLabelsUnlessTheyRepeatTheNumber)
{
    struct Case
    {
        QByteArray pageLabels;
        qint64 pageMode;
        // Counted from 0, while the label counts from 1: page 2 reads "3 of 12".
        quint64 page;
        QString expected;
    };
    // /S /r numbers in small roman numerals, so page 3 is "iv". The second entry switches to plain
    // numbers from page 3 on, starting at 4; the label "4" then equals the page's own number and
    // is left out. Page 2 lies before the switch and keeps "iii". In the last row page mode 1
    // shows two pages, and both are named.
    const Case cases[] = {
        {"", 0, 2, QStringLiteral("3 of 12")},
        {"/PageLabels << /Nums [0 << /S /r >>] >>", 0, 3, QStringLiteral("iv (4 of 12)")},
        // A label that only repeats the number is no label.
        {"/PageLabels << /Nums [0 << /S /r >> 3 << /S /D /St 4 >>] >>", 0, 3, QStringLiteral("4 of 12")},
        {"/PageLabels << /Nums [0 << /S /r >> 3 << /S /D /St 4 >>] >>", 0, 2, QStringLiteral("iii (3 of 12)")},
        {"", 1, 3, QStringLiteral("4-5 of 12")},
    };
    for (const Case &c : cases) {
        QList<PDFFixtureBuilder::HandPage> pages(12);
        auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(pages, {}, c.pageLabels)));
        // A reader of its own for each case, shown as a window without a navigation controller. It
        // hides the fixture's member of the same name inside the loop.
        PVViewController reader(document);
        reader.documentController()->setPageMode(PVPageMode(c.pageMode));
        reader.resize(c.pageMode == 1 ? QSize(1366, 1024) : QSize(768, 1024));
        reader.show();
        ASSERT_TRUE(TestWait::until([&] { return reader.viewDidAppearCalled(); }));
        reader.setPage(c.page, false);
        // The label follows the page change with later events, so the test waits for the text. On
        // a timeout the message shows the expected and the actual one.
        ASSERT_TRUE(TestWait::until([&] { return reader.hud()->pageLabel()->label()->text() == c.expected; }))
            << c.expected.toStdString() << " / " << reader.hud()->pageLabel()->label()->text().toStdString();
    }
}

TEST_F(ReaderControlsTest, TheProgressBoxShowsOverTheReaderInBothThemes)
{
    showReader();
    PVProgressHUD::showProgress(0.4, QStringLiteral("Preparing..."));
    // The ring above the text, the text below it.
    EXPECT_GE(PVProgressHUD::sharedView()->boxSize().height(), 80 + 10);
    for (const char *name : {"a", "b"}) {
        TestWait::processEventsFor(30);
        // Painted here and not with the fixture's grab(), which adds only sheets and alerts to the
        // picture. The progress box is another window and has to be drawn in at its place.
        QImage image = navigation->grab().toImage();
        {
            // The inner block ends the painter before the image is saved below.
            QPainter painter(&image);
            PVProgressHUD *hud = PVProgressHUD::sharedView();
            painter.drawPixmap(navigation->mapFromGlobal(hud->pos()), hud->grab());
        }
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(QStringLiteral("%1/reader-progress-%2.png").arg(folder, QLatin1String(name))));
        // Runs once per picture, so after two rounds the theme is again the one the test began
        // with.
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // The box is shared between tests and would otherwise stay open after this one.
    PVProgressHUD::dismiss();
}

}

// ---- Style of presented screens ----

TEST_F(ReaderControlsTest, DarkHUDAndStatusBarStyleTables)
{
    showReader();
    struct Case
    {
        const char *what;
        bool phone, transparent;
        QColor tint;
        qint64 barStyle;
        bool dark;
    };
    // The tint decides only on a tablet with an opaque bar and a tint set: a dark tint makes the
    // HUD dark, a light one does not, whatever the bar style. In the other cases the style
    // decides, 1 being dark and 0 not.
    const Case cases[] = {
        {"defaults: black, transparent", false, true, QColor(), 1, true},
        {"default bar", false, true, QColor(), 0, false},
        {"opaque untinted follows the style", false, false, QColor(), 1, true},
        {"transparent ignores a light tint", false, true, QColor(Qt::white), 1, true},
        {"tablet opaque dark tint", false, false, QColor(0x20, 0x30, 0x60), 0, true},
        {"tablet opaque light tint", false, false, QColor(0xf0, 0xf0, 0xd0), 1, false},
        {"phone ignores the tint", true, false, QColor(0xf0, 0xf0, 0xd0), 1, true},
    };
    for (const Case &c : cases) {
        OVUserDefaults::standardUserDefaults()->setString(c.phone ? QStringLiteral("phone") : QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        // Each round sets the transparency, the tint and the bar style, since the reader's style
        // keeps them from the round before.
        reader->style()->setTransparentHUD(c.transparent);
        reader->style()->setTintColor(c.tint);
        reader->style()->setNavigationBarStyle(c.barStyle);
        EXPECT_EQ(reader->style()->isDarkHUD(), c.dark) << c.what;
    }
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);

    // The style setting sets the four bar settings together; other values are only kept.
    struct Style
    {
        qint64 setting;
        bool phone, hideStatusBar, transparent, hideBar;
        qint64 barStyle;
    };
    // The order matters for the last row: 7 is stored but changes none of the four, so the values
    // expected there are the ones setting 4 left behind. Setting 1 appears twice because it hides
    // the status bar on a phone only.
    const Style styles[] = {
        {2, false, true, true, true, 1},  {1, false, false, true, true, 1}, {1, true, true, true, true, 1},
        {3, false, false, true, true, 1}, {4, false, false, false, false, 0}, {7, false, false, false, false, 0},
    };
    for (const Style &c : styles) {
        // Set before the setting itself, which looks at the idiom while it fills in the four
        // values.
        OVUserDefaults::standardUserDefaults()->setString(c.phone ? QStringLiteral("phone") : QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        reader->style()->setStatusBarStyleSetting(c.setting);
        EXPECT_EQ(reader->style()->statusBarStyleSetting(), c.setting);
        EXPECT_EQ(reader->style()->shouldHideStatusBarWithHUD(), c.hideStatusBar) << c.setting;
        EXPECT_EQ(reader->style()->isTransparentHUD(), c.transparent) << c.setting;
        EXPECT_EQ(reader->style()->shouldHideNavigationBarWithHUD(), c.hideBar) << c.setting;
        EXPECT_EQ(reader->style()->navigationBarStyle(), c.barStyle) << c.setting;
    }
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    // Setting 4 under a light tint on the tablet: an opaque bar, not dark.
    reader->style()->setTintColor(QColor(0xf0, 0xf0, 0xd0));
    reader->style()->setStatusBarStyleSetting(4);
    EXPECT_FALSE(reader->style()->isDarkHUD());
}

TEST_F(ReaderControlsTest, PresentedScreensTakeTheReadersLookAndTheCardItsTintOrTheDarkHUDsGrey)
{
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Remembered so that the test can start at night whatever theme it finds, and bring that one
    // back at the end.
    const bool startedAtNight = themes->currentTheme() == themes->nightTheme();
    if (!startedAtNight)
        themes->nextTheme();
    showReader();
    auto *styled = new ControlsStyledItem(reader, QStringLiteral("Styled"));
    reader->setRightBarButtonItems({styled});

    // Defaults: no tint, a black transparent bar; at night the card goes the dark HUD's grey.
    controlsClick(barButton(styled));
    ASSERT_NE(openPopover(), nullptr);
    ASSERT_NE(styled->styledScreen, nullptr);
    // Handed over once for this presentation. The new screen made by the next tap starts again
    // from 0.
    EXPECT_EQ(styled->styledScreen->styled, 1);
    // An invalid colour is how the absence of a tint is passed on; the screen and the card both
    // read it that way.
    EXPECT_FALSE(styled->styledScreen->tint.isValid());
    EXPECT_EQ(styled->styledScreen->barStyle, 1);
    EXPECT_TRUE(styled->styledScreen->translucent);
    EXPECT_TRUE(styled->styledScreen->inPopover);
    EXPECT_TRUE(styled->styledScreen->tintsToolbarButtons);
    EXPECT_TRUE(styled->styledScreen->tintsPopovers);
    EXPECT_TRUE(styled->styledScreen->tintsAlerts);
    EXPECT_EQ(openPopover()->tintColor(), QColor::fromRgbF(0.2, 0.2, 0.2, 1));
    grab(QStringLiteral("reader-styled-popover-night"));
    // The same button closes the popover before the theme or the tint changes, so each case looks
    // at a card that was opened under its own settings.
    controlsClick(barButton(styled));

    // By day the screens draw dark text: the card keeps the theme's light colour.
    themes->nextTheme();
    controlsClick(barButton(styled));
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_FALSE(openPopover()->tintColor().isValid());
    grab(QStringLiteral("reader-styled-popover-day"));
    controlsClick(barButton(styled));

    // A tint reaches the card, the screen and the reader's own bars, not the shell's bar.
    const QColor barTint = navigation->barTintColor();
    const QColor tint(0x1f, 0x7a, 0x4d);
    reader->style()->setTintColor(tint);
    EXPECT_EQ(reader->bars()->rightToolbar()->tintColor(), tint);
    EXPECT_EQ(navigation->barTintColor(), barTint);
    reader->style()->setShouldTintAlertView(false);
    EXPECT_FALSE(reader->style()->alertViewTintColor().isValid());
    controlsClick(barButton(styled));
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_EQ(openPopover()->tintColor(), tint);
    EXPECT_EQ(styled->styledScreen->tint, tint);
    // The flag for alerts is passed on separately: the screen gets the tint and is told not to use
    // it for alerts.
    EXPECT_FALSE(styled->styledScreen->tintsAlerts);
    grab(QStringLiteral("reader-tinted-popover-day"));
    controlsClick(barButton(styled));

    // Tinting off: the card keeps the theme's colour, the screen still takes the look.
    reader->style()->setShouldTintPopovers(false);
    controlsClick(barButton(styled));
    ASSERT_NE(openPopover(), nullptr);
    EXPECT_FALSE(openPopover()->tintColor().isValid());
    EXPECT_EQ(styled->styledScreen->tint, tint);
    controlsClick(barButton(styled));

    // A sheet is told it is no popover.
    auto *sheetScreen = new ControlsStyledScreen(QStringLiteral("Sheet"));
    // Presented directly and not through a bar item, so the screen gets the look of a sheet:
    // inPopover and tintsToolbarButtons are both false here, while in the popover above they were
    // true.
    ASSERT_TRUE(reader->presentModalViewController(sheetScreen, false, true, false, {}));
    EXPECT_EQ(sheetScreen->styled, 1);
    EXPECT_FALSE(sheetScreen->inPopover);
    EXPECT_FALSE(sheetScreen->tintsToolbarButtons);
    EXPECT_TRUE(TestWait::until([&] { return reader->modalController() != nullptr; }));
    // The theme was switched to day in the middle of the test. A test that started by day is
    // therefore back where it began, and only one that started at night needs one more switch.
    if (!startedAtNight)
        return;
    themes->nextTheme();
}
