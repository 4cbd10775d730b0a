// The reader's bars as the crew meets them: the navigation bar's look the reader takes and gives
// back, holds on bar buttons heard by the bars, tool bars and items found by class, the search
// opened with a text, and the sheet the master screen shows.
#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Model/PVAction.h"
#include "pdfreader/Controller/PVBrightnessViewController.h"
#include "pdfreader/Controller/PVNavigationAppearanceSnapshot.h"
#include "pdfreader/Controller/PVOutlineViewController.h"
#include "pdfreader/Controller/PVPopoverController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderSearch.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdf/PVDocumentProvider.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/Views/PVBarLongPressRecognizer.h"
#include "pdfreader/Views/PVFadeTransition.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVSearchHighlightView.h"
#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Views/PVTransparentToolbar.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "platform/foundation/OVClock.h"
#include "platform/pdf/OVPDFObject.h"
#include "platform/foundation/OVUserDefaults.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVThemeManager.h"

#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestLogCapture.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// A tool bar an app puts in place of the reader's own.
class BarsOwnToolbar : public PVTransparentToolbar
{
public:
    // Takes the single QWidget * named as the argument type when the class is registered, so it
    // can be built wherever the framework's tool bar would be.
    explicit BarsOwnToolbar(QWidget *parent) : PVTransparentToolbar(parent) {}
};

// Plain popover content whose object name and title are both the given name. The label is a child
// widget, so it goes with the screen.
class BarsScreen : public OVPopoverContentViewController
{
public:
    explicit BarsScreen(const QString &name)
    {
        setObjectName(name);
        setTitleText(name);
        (new QLabel(name, this))->move(12, 12);
        setPreferredContentSize(QSize(240, 120));
    }
};

// An item that takes holds as well as taps and counts which of the two presented.
class BarsHoldItem : public PVBarButtonItem
{
public:
    // updateAppearance() is called in this body, not left to the base constructor, because only
    // here is m_name set and does a virtual call to actionName() reach this class.
    BarsHoldItem(PVViewController *reader, const QString &name) : PVBarButtonItem(reader, reader), m_name(name)
    {
        setObjectName(name);
        updateAppearance();
    }
    QString actionName() const override { return m_name; }
    bool isLongPressActionAvailable() const override { return true; }
    // Reads the hold flag at the moment of presenting, so exactly one counter rises with each
    // presentation. A tap that closes the open popover does not come through here and leaves both
    // counts as they were.
    QWidget *presentAnimated(bool, QWidget *sender) override
    {
        (isLongPressActionActive() ? holds : taps)++;
        // A new screen for each presentation, named after the item, so the item "Hold" shows
        // "HoldScreen".
        return presentModalOrInPopover(new BarsScreen(m_name + QStringLiteral("Screen")), sender);
    }
    // Both counts are running totals, public so that a test can compare them and set them back to
    // zero.
    int holds = 0;
    int taps = 0;

private:
    QString m_name;
};

// An app's own classes for what the reader makes.
class BarsOwnBrightness : public PVBrightnessViewController
{
};
class BarsOwnSearch : public PVSearchViewController
{
public:
    // The parameter list has to match the argument types in barsRegisterOwnClasses(), since the
    // registered maker passes them straight on. The same goes for the outline, cell and highlight
    // classes below.
    BarsOwnSearch(std::shared_ptr<PVDocument> document, PVSearchViewControllerDelegate *delegate) : PVSearchViewController(document, delegate) {}
};
class BarsOwnOutline : public PVOutlineViewController
{
public:
    BarsOwnOutline(std::shared_ptr<PVDocument> document, PVOutlineViewControllerDelegate *delegate) : PVOutlineViewController(document, delegate) {}
};
class BarsOwnOutlineCell : public PVOutlineCell
{
public:
    explicit BarsOwnOutlineCell(PVOutlineViewController *screen) : PVOutlineCell(screen) {}
};
class BarsOwnHighlight : public PVSearchHighlightView
{
public:
    BarsOwnHighlight(PVSearchResultRef result, QWidget *parent) : PVSearchHighlightView(result, parent) {}
};
// Adds nothing to its base: the type alone, seen through dynamic_cast, tells a test that the
// override was followed.
class BarsOwnDocument : public PVDocument
{
};

// Makes the app's classes known by name, each with the framework class it may stand in for.
// Registering alone changes nothing the reader makes; that takes an override map set on the
// reader, which the test proves by first running each case without one.
void barsRegisterOwnClasses()
{
    PVRegisterClass<PVBrightnessViewController, BarsOwnBrightness>(QStringLiteral("BarsOwnBrightness"), QStringLiteral("PVBrightnessViewController"));
    // For a class whose constructor takes arguments the template lists their exact types after the
    // two classes; PVRegisterClass is for those made without any.
    PVRegisterClassWithArguments<PVSearchViewController, BarsOwnSearch, std::shared_ptr<PVDocument>, PVSearchViewControllerDelegate *>(
        QStringLiteral("BarsOwnSearch"), QStringLiteral("PVSearchViewController"));
    PVRegisterClassWithArguments<PVOutlineViewController, BarsOwnOutline, std::shared_ptr<PVDocument>, PVOutlineViewControllerDelegate *>(
        QStringLiteral("BarsOwnOutline"), QStringLiteral("PVOutlineViewController"));
    PVRegisterClassWithArguments<PVOutlineCell, BarsOwnOutlineCell, PVOutlineViewController *>(QStringLiteral("BarsOwnOutlineCell"),
                                                                                             QStringLiteral("PVOutlineCell"));
    PVRegisterClassWithArguments<PVSearchHighlightView, BarsOwnHighlight, PVSearchResultRef, QWidget *>(QStringLiteral("BarsOwnHighlight"),
                                                                                                        QStringLiteral("PVSearchHighlightView"));
    PVRegisterClass<PVDocument, BarsOwnDocument>(QStringLiteral("BarsOwnDocument"), QStringLiteral("PVDocument"));
}

// Keeps a navigation stack, the reader to be pushed on it and a clock the test moves by hand. A
// test calls makeReader() first, adjusts the reader or the bar, and then calls push(), so that the
// settings are in place when the reader appears.
class ReaderBarsTest : public ReaderScreenFixture
{
protected:
    void TearDown() override
    {
        // The source set by useTestClock() captures this fixture, so it is taken away before the
        // fixture is destroyed.
        OVClock::setTimeSource({});
        // A reader never pushed has no owner.
        if (reader && !reader->parentWidget())
            delete reader.data();
        // The base goes last, once a reader without a parent has been deleted. A reader already
        // deleted along with its stack or by the test is skipped, because the QPointer has turned
        // null.
        ReaderScreenFixture::TearDown();
    }
    // A root screen in a 1024 x 768 stack; the reader is made, not yet pushed.
    PVViewController *makeReader(int pages = 3)
    {
        root = new QWidget;
        // A second call in one test replaces the stack, and the assignment destroys the earlier
        // one with what it still owns. Whatever a test wants to keep must be popped before that.
        navigation = std::make_unique<OVNavigationController>(root);
        navigation->resize(1024, 768);
        navigation->show();
        QList<PDFFixtureBuilder::HandPage> list;
        // The pages all carry the same line, so a search for "runway" finds one hit on each: three
        // pages give three results.
        for (int i = 0; i < pages; ++i) {
            PDFFixtureBuilder::HandPage page;
            page.mediaBox = QRectF(0, 0, 612, 792);
            page.content = "BT /F1 24 Tf 72 700 Td (Runway two seven) Tj ET";
            list.append(page);
        }
        // The QPointer does not own the reader. Ownership comes with the push, or falls to
        // TearDown() when there is none.
        reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(list))));
        return reader;
    }
    // Pushes without animation. Only for the reader itself does it wait for the appearance, so a
    // test that pushes a container around the reader has to wait on its own. A failed ASSERT here
    // ends this helper, not the test that called it.
    void push(QWidget *screen)
    {
        navigation->pushViewController(screen, false);
        if (screen == reader) {
            ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        }
        QApplication::processEvents();
    }
    // Finds the widget that now stands for the item. Call it again after a change of bar style
    // rather than keeping the old pointer.
    QWidget *barButton(QAction *item) { return TestScreens::visibleBarButton(navigation.get(), item); }
    // A press on the button held for the time on the test's clock, then the release.
    void hold(QWidget *button, qint64 milliseconds)
    {
        // Stops only this helper when there is no button; the calling test goes on to its next
        // check.
        ASSERT_NE(button, nullptr);
        // The time moves between press and release without any real waiting. `now` is changed
        // before the clock is told, so whatever timeDidChange() wakes already reads the new time.
        // useTestClock() must have been called, or the clock does not look at `now` at all.
        TestScreens::holdAndRelease(button, [&] {
            now = now.addMSecs(milliseconds);
            OVClock::timeDidChange();
        });
    }
    // Starts from the real time, so the clock does not jump when the source is swapped. After that
    // it stands still until a test changes `now`, which the lambda reads afresh on each call.
    void useTestClock()
    {
        now = QDateTime::currentDateTimeUtc();
        OVClock::setTimeSource([this] { return now; });
    }
    // Saves the stack as it looks in the current theme and in the next one, for example
    // "reader-bars-bordered-a.png" and "reader-bars-bordered-b.png". Only the saving is checked,
    // not what the picture shows. The environment variable chooses the folder; without it the
    // pictures go under the test's home.
    void grabBothThemes(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        for (const char *theme : {"a", "b"}) {
            // Lets the theme set in the pass before reach the widgets and be painted before the
            // grab.
            TestWait::processEventsFor(60);
            EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, QLatin1String(theme))));
            themes->nextTheme();
        }
    }

    QWidget *root = nullptr;
    // Turns null when the reader is deleted, by whichever owner; tests and TearDown() rely on that
    // to learn whether it is still there.
    QPointer<PVViewController> reader;
    QDateTime now;
};

} // namespace

// Gives the bar a look unlike the reader's, then takes the reader through push, hidden stack,
// covering screen, return and pop, checking after each whose look the bar wears. A second stack
// repeats the push and pop with restoring turned off.
TEST_F(ReaderBarsTest, TheNavigationBarsLookComesBackWhenTheReaderLeavesOrIsCoveredNotWhenItsTabHides)
{
    makeReader();
    // Default and opaque are the opposite of the reader's black and translucent, so both taking
    // the look and giving it back show up as a change.
    navigation->setBarStyle(OVNavigationController::BarStyleDefault);
    navigation->setTranslucent(false);
    const QColor shellTint(0x20, 0x40, 0x90);
    navigation->setBarColors(shellTint, QColor());
    // The fade checked below is an animation, so the test means something only where animations
    // are allowed.
    ASSERT_TRUE(PVAnimationsAllowed());

    // Pushed: the bar takes the reader's black translucent style, fading across; the shell's
    // colours stay.
    push(reader);
    EXPECT_EQ(reader->style()->internalNavigationController(), navigation.get());
    EXPECT_EQ(navigation->barStyle(), OVNavigationController::BarStyleBlack);
    EXPECT_TRUE(navigation->isTranslucent());
    EXPECT_EQ(navigation->barTintColorSet(), shellTint);
    // Looked up straight after the push, before any further wait, because the fade is short and
    // deletes itself when done.
    auto *fade = navigation->findChild<PVFadeTransition *>();
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(fade->durationMs(), 250);
    EXPECT_EQ(fade->geometry(), navigation->navigationBar()->geometry());
    // The QPointer turns null on deletion, so the wait below proves that the fade removed itself
    // and was not merely hidden.
    const QPointer<PVFadeTransition> fading(fade);
    EXPECT_TRUE(TestWait::until([&] { return fading.isNull(); }));

    // Its tab going out of sight changes nothing.
    navigation->hide();
    QApplication::processEvents();
    EXPECT_EQ(navigation->barStyle(), OVNavigationController::BarStyleBlack);
    navigation->show();
    QApplication::processEvents();

    // A screen pushed over the reader: the bar as it was. Whether it shows stays with the stack's
    // owner (here it hid the bar for the new screen).
    auto *detail = new QWidget;
    // Hidden before the push, so that the reader's giving back of the look happens on a hidden
    // bar; the check below would catch it if that also brought the bar into sight.
    navigation->setNavigationBarHidden(true);
    push(detail);
    EXPECT_EQ(navigation->barStyle(), OVNavigationController::BarStyleDefault);
    EXPECT_FALSE(navigation->isTranslucent());
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    navigation->setNavigationBarHidden(false);
    EXPECT_EQ(navigation->barTintColorSet(), shellTint);

    // Back on the reader its look again, and popped the shell's for good.
    delete navigation->popViewControllerAnimated(false);
    QApplication::processEvents();
    // Waits for the style, as the look may return on a later turn than the pop itself.
    EXPECT_TRUE(TestWait::until([&] { return navigation->barStyle() == OVNavigationController::BarStyleBlack; }));
    EXPECT_TRUE(navigation->isTranslucent());
    // The stack hands a popped screen back to the caller, hence the delete further down. The
    // reader is kept alive until the bar has been checked, so the look comes back from the leaving
    // and not from the reader's destruction.
    QWidget *popped = navigation->popViewControllerAnimated(false);
    ASSERT_EQ(popped, reader.data());
    QApplication::processEvents();
    EXPECT_EQ(navigation->barStyle(), OVNavigationController::BarStyleDefault);
    EXPECT_FALSE(navigation->isTranslucent());
    delete popped;

    // A reader told not to restore leaves its look behind.
    makeReader();
    // makeReader() has put a new stack in place of the old, so nothing of the earlier bar is left
    // and translucency has to be set again.
    navigation->setTranslucent(false);
    reader->style()->setShouldRestoreNavigationBarStyle(false);
    push(reader);
    // Pops and deletes the reader in one go. The bar is still black and translucent afterwards,
    // which shows that neither leaving nor destruction restores it.
    delete navigation->popViewControllerAnimated(false);
    QApplication::processEvents();
    EXPECT_EQ(navigation->barStyle(), OVNavigationController::BarStyleBlack);
    EXPECT_TRUE(navigation->isTranslucent());
}

// The screen on the stack is a plain container and the reader only a child in it. The first
// appearance must leave the bar opaque; after the setting is turned on, a second appearance must
// take the bar over and the pop must give it back.
TEST_F(ReaderBarsTest, AReaderInsideAnotherStackScreenLeavesTheBarAloneUnlessItUsesThatScreensBar)
{
    makeReader();
    auto *container = new QWidget;
    reader->setParent(container);
    // The container has no layout, so the reader would not get a size by itself.
    reader->resize(1024, 700);
    navigation->setTranslucent(false);
    push(container);
    // push() waits only when it is given the reader, and here it was given the container.
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    EXPECT_EQ(reader->style()->internalNavigationController(), nullptr);
    EXPECT_FALSE(navigation->isTranslucent());

    // The setting is changed between a hide and a show, so that the reader takes it up as it
    // appears again.
    reader->hide();
    reader->bars()->setUseParentNavigationBar(true);
    reader->show();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    EXPECT_EQ(reader->style()->internalNavigationController(), navigation.get());
    EXPECT_TRUE(navigation->isTranslucent());
    // Deleting the container deletes the reader inside it, so the bar has to be given back by the
    // time both are gone.
    delete navigation->popViewControllerAnimated(false);
    QApplication::processEvents();
    EXPECT_FALSE(navigation->isTranslucent());
}

namespace {

// Notes, at each hide of the watched reader, which stack it still takes as its own.
class BarsHideWatch : public QObject
{
public:
    // Install it on a live reader; Qt drops the filter by itself when either object is destroyed,
    // so the watch may outlive the reader.
    explicit BarsHideWatch(PVViewController *reader) : m_reader(reader) { reader->installEventFilter(this); }
    // An event filter runs before the watched object handles the event, so the stack is noted as
    // the reader sees it on entering the hide, not after its own handling.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_reader && event->type() == QEvent::Hide)
            stacks.append(m_reader->style()->internalNavigationController());
        // False passes the event on, so the reader's own hide handling still runs and is part of
        // the test.
        return false;
    }
    // One entry for each hide, null where the reader knew of no stack.
    QList<OVNavigationController *> stacks;

private:
    PVViewController *m_reader;
};

} // namespace

// Closing the stack destroys the reader while it is still on top, without a pop before it. The
// watch notes what the reader takes for its stack at that moment.
TEST_F(ReaderBarsTest, AStackClosedWithTheReaderOnTopHidesItWithoutReachingIntoTheStack)
{
    makeReader();
    push(reader);
    ASSERT_EQ(reader->style()->internalNavigationController(), navigation.get());
    // Installed after the push, so the list holds only hides that come from closing the stack.
    BarsHideWatch watch(reader);
    // The window goes: its children hide while only a widget is left of the stack.
    navigation.reset();
    EXPECT_TRUE(reader.isNull());
    // Without this the next check could pass on nothing: if no hide was seen, two empty lists
    // would be compared.
    ASSERT_FALSE(watch.stacks.isEmpty());
    // Two hides, say, must give two nulls. In C++ the derived destructor body has already run when
    // ~QWidget deletes the children, so the object can no longer be used as an
    // OVNavigationController, and the reader must not take it for one.
    EXPECT_EQ(watch.stacks, QList<OVNavigationController *>(watch.stacks.size(), nullptr));
}

// Runs the same presses twice: first with the items in the reader's own tool bar, then, in the
// bordered style, with the items in the navigation bar itself. Each style has its own recognizer,
// and both have to tell a hold from a tap alike.
TEST_F(ReaderBarsTest, AHoldOnAToolbarButtonOrABorderedItemInTheNavigationBarIsALongPressTheReleaseNoTap)
{
    makeReader();
    auto *held = new BarsHoldItem(reader, QStringLiteral("Hold"));
    // The list keeps this search item when the bordered style makes the reader's own anew.
    QAction *const searchItem = reader->bars()->searchButtonItem();
    reader->setRightBarButtonItems({held, searchItem});
    push(reader);
    // From here time stands still except in hold(), so the lengths below are exact and do not
    // depend on how fast the machine is.
    useTestClock();
    // In the plain style the tool bar carries the recognizer; the one on the navigation bar exists
    // only once the bordered style is on, as the null check below shows.
    ASSERT_NE(PVBarLongPressRecognizer::recognizerOf(reader->bars()->rightToolbar(), reader), nullptr);
    EXPECT_EQ(reader->bars()->navigationControllerLongPressGesture(), nullptr);

    // One press and what must be true after it. The counts are totals since the start of the pass,
    // not what the single press adds.
    struct Step
    {
        qint64 milliseconds;
        int holds;
        int taps;
        bool open;
    };
    // 320 ms opens by a hold; 280 ms is a tap that closes it; 100 ms a tap that opens.
    const Step steps[] = {{320, 1, 0, true}, {280, 1, 0, false}, {100, 1, 1, true}, {100, 1, 1, false}};
    for (const bool bordered : {false, true}) {
        if (bordered) {
            reader->bars()->setUseBorderedToolbarStyle(true);
            QApplication::processEvents();
            ASSERT_NE(reader->bars()->navigationControllerLongPressGesture(), nullptr);
            EXPECT_EQ(reader->bars()->navigationControllerLongPressGesture()->bar(), navigation->navigationBar());
            // The steps count from zero, so the totals of the first pass are wiped before the
            // second.
            held->holds = held->taps = 0;
        }
        // Asked for anew in each pass, because the style change between them moves the items to
        // another bar.
        QWidget *button = barButton(held);
        EXPECT_EQ(button->parentWidget() == navigation->navigationBar() || navigation->navigationBar()->isAncestorOf(button), true);
        // The order matters, since each press starts from what the one before left open or closed.
        // After 320 ms the totals are 1 hold and 0 taps with the popover open; 280 ms closes it
        // and they stay 1 and 0; 100 ms opens it as a tap, 1 and 1; the last 100 ms closes it with
        // no change.
        for (const Step &step : steps) {
            hold(button, step.milliseconds);
            EXPECT_EQ(held->holds, step.holds) << bordered << " " << step.milliseconds;
            EXPECT_EQ(held->taps, step.taps) << bordered << " " << step.milliseconds;
            EXPECT_EQ(PVBarButtonItem::currentPresenter() == held, step.open) << bordered << " " << step.milliseconds;
        }
        // An item that takes no hold gets only the tap of its release, however long.
        hold(barButton(searchItem), 600);
        // 600 ms is well past the 320 ms that counted as a hold above, yet the search item is
        // presented, because the hold is not taken up for an item that offers none.
        EXPECT_EQ(PVBarButtonItem::currentPresenter(), searchItem) << bordered;
        // Closes the search, so the next pass starts with nothing open, as its first step expects.
        PVBarButtonItem::dismissPopoverAnimated(false);
        if (bordered)
            grabBothThemes(QStringLiteral("reader-bars-bordered"));
    }
}

// Puts the app's tool bar in through an override and checks that both sides use it with its long
// presses intact. Then items are looked up by class name, in the plain and in the bordered style.
TEST_F(ReaderBarsTest, ToolbarsComeAsTheOverridesSayAndItemsAreFoundByTheirClass)
{
    PVRegisterClassWithArguments<PVTransparentToolbar, BarsOwnToolbar, QWidget *>(QStringLiteral("BarsOwnToolbar"), QStringLiteral("PVTransparentToolbar"));
    makeReader();
    // The map goes from the framework's class name to the app's. It is set before the push, so the
    // bars the reader appears with already follow it.
    ASSERT_TRUE(reader->setOverrideClassNames({{QStringLiteral("PVTransparentToolbar"), QStringLiteral("BarsOwnToolbar")}}));
    push(reader);
    // dynamic_cast, because BarsOwnToolbar has no Q_OBJECT macro and qobject_cast cannot tell it
    // from its base.
    EXPECT_NE(dynamic_cast<BarsOwnToolbar *>(reader->bars()->leftToolbar()), nullptr);
    EXPECT_NE(dynamic_cast<BarsOwnToolbar *>(reader->bars()->rightToolbar()), nullptr);
    EXPECT_NE(PVBarLongPressRecognizer::recognizerOf(reader->bars()->leftToolbar(), reader), nullptr);

    EXPECT_EQ(reader->bars()->findBarButtonItemClass(QStringLiteral("PVSearchBarButtonItem")), reader->bars()->searchButtonItem());
    EXPECT_EQ(reader->bars()->findBarButtonItemClass(QStringLiteral("PVBookmarkBarButtonItem")), nullptr) << "not in the bars";
    // Any item of the framework: the first one (pushed over a root screen the reader has no close
    // button, so the outline button on the right).
    EXPECT_EQ(reader->bars()->findBarButtonItemClass(QStringLiteral("PVBarButtonItem")), reader->bars()->outlineButtonItem());
    reader->bars()->setUseBorderedToolbarStyle(true);
    QApplication::processEvents();
    // searchButtonItem() is asked again instead of being kept from above, because the bordered
    // style makes the reader's own item anew.
    EXPECT_EQ(reader->bars()->findBarButtonItemClass(QStringLiteral("PVSearchBarButtonItem")), reader->bars()->searchButtonItem());
}

// Searches twice: with the controls in sight, where the popover is there as soon as the call
// returns, and with them hidden, where the controls come first and the popover has to be waited
// for.
TEST_F(ReaderBarsTest, SearchForStringOpensTheSearchWithTheTextAtTheSearchButtonBringingTheBarsFirst)
{
    // The checks below go through popoverController(), so the pad idiom is chosen, and before the
    // reader is made.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    makeReader();
    push(reader);
    ASSERT_TRUE(reader->hud()->isHUDVisible());
    reader->search()->searchForString(QStringLiteral("runway"), false);
    PVPopoverController *popover = reader->popoverController();
    ASSERT_NE(popover, nullptr);
    auto *search = qobject_cast<PVSearchViewController *>(popover->contentViewController());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchText(), QStringLiteral("runway"));
    // It hangs below the search button.
    QWidget *button = barButton(reader->bars()->searchButtonItem());
    // The middle of the button's lower edge in the stack's coordinates, which are the ones the
    // popover's geometry is compared in.
    const QPoint buttonBottom = button->mapTo(navigation.get(), QPoint(button->width() / 2, button->height()));
    // Two pixels of overlap are allowed: with the button ending at y = 44 the popover may start at
    // 42. Sideways it only has to span the button's middle, so it may be shifted to stay within
    // the window.
    EXPECT_GE(popover->geometry().top(), buttonBottom.y() - 2);
    EXPECT_LE(popover->geometry().left(), buttonBottom.x());
    EXPECT_GE(popover->geometry().right(), buttonBottom.x());
    grabBothThemes(QStringLiteral("reader-search-for-string"));
    // Closed, so that a popover found in the second half can only come from the second search.
    reader->dismissPopoverAnimated(false);

    // With the controls hidden they come back, and the search on the next turn.
    reader->hud()->hideControlsAnimated(false);
    ASSERT_FALSE(reader->hud()->isHUDVisible());
    reader->search()->searchForString(QStringLiteral("taxiway"), false);
    EXPECT_TRUE(reader->hud()->isHUDVisible());
    // The controls are back when the call returns, but the popover is opened later, hence a wait
    // here and none above.
    EXPECT_TRUE(TestWait::until([&] { return reader->popoverController() != nullptr; }));
    search = qobject_cast<PVSearchViewController *>(reader->popoverController()->contentViewController());
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->searchText(), QStringLiteral("taxiway"));
}

// Asks for the master in five situations: reader alone, sheet shown, sheet closed, another screen
// pushed on top, and the whole stack hidden.
TEST_F(ReaderBarsTest, TheMasterIsTheTopSheetsScreenAndCloseModalViewTakesThatSheetAway)
{
    makeReader();
    push(reader);
    // Without a sheet: the window's root stack, whose top screen is the reader.
    EXPECT_EQ(reader->masterViewController(), reader.data());
    useTestClock();
    auto *screen = new BarsScreen(QStringLiteral("Sheet"));
    ASSERT_TRUE(reader->presentModalViewController(screen, false, true, false, {}));
    // The test's clock stands still, so a second is added by hand and announced, letting anything
    // timed in the presentation run out.
    now = now.addMSecs(1000);
    OVClock::timeDidChange();
    ASSERT_TRUE(TestWait::until([&] { return reader->modalController() && reader->modalController()->isVisible(); }));
    EXPECT_EQ(reader->masterViewController(), screen);
    // Closing may delete the sheet, so it is watched through a QPointer that can be asked
    // afterwards.
    const QPointer<PVPopoverController> sheet = reader->modalController();
    reader->closeModalView();
    EXPECT_TRUE(TestWait::until([&] {
        // Objects given to deleteLater() are not reliably removed by processing events in a nested
        // loop, so their deletion is asked for outright. Either outcome ends the wait: the sheet
        // deleted, or still there but out of sight.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return sheet.isNull() || !sheet->isPopoverVisible();
    }));
    EXPECT_EQ(reader->masterViewController(), reader.data());
    // A screen pushed over the reader is the master; off screen the reader answers itself.
    auto *detail = new QWidget;
    push(detail);
    EXPECT_EQ(reader->masterViewController(), detail);
    navigation->hide();
    // The pushed screen is still the top of the stack here; it is the hidden window that makes the
    // reader answer itself.
    EXPECT_EQ(reader->masterViewController(), reader.data());
}

// Presents two popovers in turn, the first with no options and the second with both, and then lets
// the second go, counting how often its block runs.
TEST_F(ReaderBarsTest, APopoverTakesItsOptionsPassThroughViewsAndWillDismissBlockAndANewOneClosesTheOld)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    makeReader();
    push(reader);
    int changes = 0;
    QObject::connect(reader, &PVViewController::popoverControllerChanged, reader, [&] { ++changes; });

    // Without the option the reader's navigation bar lets presses through; one view given alone
    // is taken as a list of one, and then only it.
    auto *first = qobject_cast<PVPopoverController *>(
        reader->presentViewControllerModalOrPopover(new BarsScreen(QStringLiteral("First")), false, false, false, reader, {}));
    ASSERT_NE(first, nullptr);
    // The default when no option is given; the second popover below names its own view and loses
    // this one.
    EXPECT_TRUE(first->passthroughViews().contains(navigation->navigationBar()));
    int willDismiss = 0;
    // Held as std::function and not as a bare lambda, because QVariant::fromValue() stores the
    // static type it is given and a closure would go in under a type of its own.
    const std::function<void(PVPopoverController *)> block = [&willDismiss](PVPopoverController *) { ++willDismiss; };
    // The first popover may be deleted when the second comes, so the plain pointer is not used
    // after that.
    const QPointer<PVPopoverController> firstGuard(first);
    auto *second = qobject_cast<PVPopoverController *>(reader->presentViewControllerModalOrPopover(
        new BarsScreen(QStringLiteral("Second")), false, false, false, reader,
        {{QStringLiteral("PVPresentOptionPassthroughViews"), QVariant::fromValue<QWidget *>(reader->bars()->rightToolbar())},
         {QStringLiteral("PVPresentOptionWillDismissBlock"), QVariant::fromValue(block)}}));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(firstGuard.isNull() || !firstGuard->isPopoverVisible()) << "one popover at a time";
    EXPECT_EQ(reader->popoverController(), second);
    EXPECT_EQ(second->passthroughViews(), QList<QWidget *>{reader->bars()->rightToolbar()});
    // At least one change for each popover. A step through null between the two may add more, so
    // the count is not pinned.
    EXPECT_GE(changes, 2);

    // Kept as another one comes: the old goes at once and its block runs once.
    reader->setPopoverController(nullptr);
    // Checked without turning the event loop, so the old popover has to be gone when the call
    // returns.
    EXPECT_FALSE(second->isPopoverVisible());
    EXPECT_EQ(willDismiss, 1);
    // Nothing is left to dismiss, so the block must not run a second time.
    reader->dismissPopoverAnimated(false);
    EXPECT_EQ(willDismiss, 1);
}

// Takes real results from a finished search, clears what the search itself highlighted, and adds
// highlights by hand to count them. The rest checks the small hooks: the selected annotation, the
// rotation block and the annotation types passed on to the document.
TEST_F(ReaderBarsTest, HighlightsAreFoundPerPageIteratedOnlyWhileHighlightingAndTheSmallHooksAnswer)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    makeReader();
    push(reader);
    reader->search()->searchForString(QStringLiteral("runway"), false);
    auto *search = qobject_cast<PVSearchViewController *>(reader->popoverController()->contentViewController());
    ASSERT_NE(search, nullptr);
    // Opening the search does not mean it is done, so its status is polled, with a generous limit
    // for slow machines.
    ASSERT_TRUE(TestWait::until([&] { return search->searchStatus() == PVSearchStatusFinished; }, 60000));
    // A copy of the list, because the screen whose pointer leads to it is dismissed a few lines
    // below.
    const QList<PVSearchResultRef> results = *search->searchResults();
    ASSERT_EQ(results.size(), 3);
    reader->dismissPopoverAnimated(false);
    // The search leaves highlights of its own; with them in place the first addition below would
    // not be counted as new.
    reader->search()->clearHighlightedSearchResults();
    QApplication::processEvents();

    // Only the shown page gets its highlight, once however often it is added.
    ASSERT_EQ(reader->visiblePageNumbers(), QList<quint64>{0});
    // Three results go in, but only page 0 is visible, so one view comes back. The same call again
    // returns none, as that result already has its view.
    EXPECT_EQ(reader->search()->addHighlightSearchResults(results, false).size(), 1);
    EXPECT_TRUE(reader->search()->addHighlightSearchResults(results, false).isEmpty());
    PVPageView *shown = reader->pageViewForPage(0);
    PVSearchHighlightView *highlight = PVReaderSearch::highlightViewForSearchResult(results.at(0), shown);
    ASSERT_NE(highlight, nullptr);
    EXPECT_EQ(highlight->searchResult(), results.at(0));
    // The last of the three results lies on a page that is not shown, so the view of page 0 has
    // nothing for it.
    EXPECT_EQ(PVReaderSearch::highlightViewForSearchResult(results.at(2), shown), nullptr);
    QList<std::pair<PVSearchHighlightView *, qsizetype>> seen;
    const auto collect = [&seen](PVSearchHighlightView *view, qsizetype index) { seen.append({view, index}); };
    reader->search()->iterateHighlightViewsWithBlock(collect);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.first().first, highlight);
    EXPECT_EQ(seen.first().second, 0);
    seen.clear();
    // Mode 0 only lists results and mode 1 also highlights them. The iteration has to look at the
    // mode, not just at which views exist, and the mode is put back afterwards.
    reader->document()->textSearch()->searchMode = 0;
    reader->search()->iterateHighlightViewsWithBlock(collect);
    EXPECT_TRUE(seen.isEmpty()) << "not while the search only lists its results";
    reader->document()->textSearch()->searchMode = 1;

    EXPECT_EQ(reader->selectedAnnotation(), nullptr);
    QList<qint64> turned;
    // Called with no block set, which must do nothing. That is why only the later 4 is found in
    // the list and not this 3.
    reader->updateSettingsForRotation(3);
    reader->setUpdateSettingsForRotationBlock([&](PVViewController *screen, qint64 orientation) {
        EXPECT_EQ(screen, reader.data());
        turned.append(orientation);
    });
    reader->updateSettingsForRotation(4);
    EXPECT_EQ(turned, QList<qint64>{4});
    // The value is kept by the document; it is read there and through the reader to show that both
    // agree.
    reader->setRenderAnnotationTypes(0x3);
    EXPECT_EQ(reader->document()->renderAnnotationTypes(), 0x3u);
    EXPECT_EQ(reader->renderAnnotationTypes(), 0x3u);
}

// The reader is not pushed at all. Its settings are changed, a reader for a linked document is
// made from it and compared one setting at a time, and the same off-screen reader then serves for
// the refused popover.
TEST_F(ReaderBarsTest, ALinkedDocumentsReaderTakesTheReadingAndBarSettingsButNotTheDelegateAndAHiddenReaderShowsNoPopover)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    makeReader();
    const QColor tint(0x1f, 0x7a, 0x4d);
    reader->documentController()->setImageSelectionEnabled(false);
    reader->bars()->setUseBorderedToolbarStyle(true);
    reader->style()->setNavigationBarStyle(0);
    reader->style()->setTransparentHUD(false);
    reader->style()->setShouldHideNavigationBarWithHUD(false);
    reader->style()->setShouldHideStatusBarWithHUD(false);
    reader->style()->setTintColor(tint);
    reader->style()->setShouldTintAlertView(false);
    reader->documentController()->setCreateAnnotationMenuEnabled(false);
    reader->documentController()->setLinkAction(PVLinkAction::DoNothing);
    // The new reader has no parent and belongs to the caller, so the unique_ptr deletes it. Both
    // readers share the one document.
    const std::unique_ptr<PVViewController> made = reader->createNewControllerForDocument(reader->document());
    EXPECT_FALSE(made->documentController()->isImageSelectionEnabled());
    EXPECT_TRUE(made->bars()->useBorderedToolbarStyle());
    EXPECT_EQ(made->style()->navigationBarStyle(), 0);
    EXPECT_FALSE(made->style()->isTransparentHUD());
    EXPECT_FALSE(made->style()->shouldHideNavigationBarWithHUD());
    EXPECT_FALSE(made->style()->shouldHideStatusBarWithHUD());
    EXPECT_EQ(made->style()->tintColor(), tint);
    EXPECT_FALSE(made->style()->shouldTintAlertView());
    EXPECT_FALSE(made->documentController()->isCreateAnnotationMenuEnabled());
    EXPECT_EQ(made->documentController()->linkAction(), PVLinkAction::DoNothing);
    EXPECT_EQ(made->delegate(), nullptr);

    // Not on screen: no popover, the error told, the screen left to its owner.
    TestLogCapture log;
    // Lives on the stack, so the refused call must neither delete it nor give it a parent; the
    // last check below holds the reader to that.
    BarsScreen screen(QStringLiteral("Nowhere"));
    EXPECT_EQ(reader->presentViewControllerModalOrPopover(&screen, false, false, false, nullptr, {}), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Popovers cannot be presented from a view which does not have a window.")));
    EXPECT_EQ(reader->popoverController(), nullptr);
    EXPECT_EQ(screen.parentWidget(), nullptr);
}

// First goes through the save modes for which the button is offered, then taps it twice on screen.
// The table changes the one document step by step, so its order counts.
TEST_F(ReaderBarsTest, TheAnnotationsButtonIsOfferedWhereMarksCanBeKeptAndShowsThenHidesTheAnnotationBar)
{
    makeReader();
    PVAnnotationBarButtonItem *item = reader->annotationButtonItem();
    EXPECT_EQ(reader->annotationButtonItem(), item) << "made once";
    EXPECT_EQ(item->text(), QStringLiteral("Annotations"));
    reader->setRightBarButtonItems({item, reader->bars()->searchButtonItem()});
    push(reader);
    const std::shared_ptr<PVDocument> document = reader->document();
    const std::shared_ptr<PVDocumentProvider> provider = document->documentProviders().first();

    // The save mode is a plain number, cast to the enum when it is set; `embeds` is what the
    // provider is told about taking marks into the file.
    struct Case
    {
        qint64 saveMode;
        bool parsed;
        bool embeds;
        bool expected;
    };
    // Not yet parsed, a file is trusted to take marks; once parsed it must, unless they are
    // kept beside it (modes 1 and 3).
    const Case cases[] = {{0, false, true, true}, {2, false, true, true}, {1, true, false, true}, {3, true, false, true},
                          {2, true, false, false}, {0, true, true, false}, {2, true, true, true}};
    // Mode 2 shows the rule: before parsing it is offered; once parsed it is refused if the file
    // cannot embed and offered if it can. Mode 0 is refused once parsed even where embedding is
    // possible.
    for (const Case &c : cases) {
        // Asking for the parser is what makes the file count as parsed. Nothing here undoes it, so
        // the two unparsed cases have to lead the table.
        if (c.parsed)
            provider->documentParser();
        provider->setCanEmbedAnnotations(c.embeds);
        document->setAnnotationSaveMode(PVAnnotationSaveMode(c.saveMode));
        EXPECT_EQ(item->isAvailableBlocking(), c.expected) << c.saveMode << " " << c.parsed << " " << c.embeds;
        if (c.parsed) {
            // The answer that does not block is compared only after parsing, when it has to agree
            // with the blocking one.
            EXPECT_EQ(item->isAvailable(), c.expected) << c.saveMode << " " << c.embeds;
        }
    }
    // Back to a mode in which the button is offered, so that the refusal over the grid can only
    // come from the view mode.
    document->setAnnotationSaveMode(PVAnnotationSaveMode::EmbeddedOrSideFile);
    reader->setViewMode(PVViewMode::Thumbnails);
    EXPECT_FALSE(item->isAvailable()) << "not over the grid";
    reader->setViewMode(PVViewMode::Document);
    EXPECT_TRUE(item->isAvailable());

    // A tap shows the bar over the reader, the next hides it.
    QWidget *button = barButton(item);
    ASSERT_NE(button, nullptr);
    const QPoint at = button->rect().center();
    // Sends press and release straight to the button. As Qt has it, the press reports the left
    // button as down and the release reports none.
    const auto tap = [&] {
        QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        QApplication::processEvents();
    };
    tap();
    PVAnnotationToolbar *bar = item->annotationToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->isVisible());
    // The bar is a descendant of the reader and the very one the item keeps, so no second bar has
    // been made.
    EXPECT_EQ(reader->findChild<PVAnnotationToolbar *>(), bar);
    grabBothThemes(QStringLiteral("reader-annotation-bar"));
    tap();
    EXPECT_FALSE(bar->isVisible());
    EXPECT_EQ(item->annotationToolbar(), bar) << "kept for the next tap";
}

// Runs three named actions on one link rectangle and goes by the popover each leaves: brightness,
// then search in its place, then an outline that this document lacks.
TEST_F(ReaderBarsTest, NamedActionsWithoutAPageOpenTheBrightnessAndSearchScreensAtTheLinkAndAnOutlineOnlyWhereThereIsOne)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    makeReader();
    push(reader);
    const QRectF link(300, 400, 120, 30);
    // The action answers false even when its screen opens, as the checks below show, so success is
    // read from popoverController() and not from the result.
    const auto run = [&](const QString &name) { return reader->executePDFAction(std::make_shared<PVActionNamed>(name), link, 0); };

    EXPECT_FALSE(run(QStringLiteral("Brightness")));
    ASSERT_NE(reader->popoverController(), nullptr);
    EXPECT_NE(qobject_cast<PVBrightnessViewController *>(reader->popoverController()->contentViewController()), nullptr);
    // The card hangs beside the link's rectangle.
    const QRect card = reader->popoverController()->geometry();
    // The link is given in the reader's coordinates and the card lies in the stack's, so the
    // rectangle is mapped before the two are compared.
    const QRect target = QRectF(QPointF(reader->mapTo(navigation.get(), link.topLeft().toPoint())), link.size()).toRect();
    // The target is drawn in by two pixels on each side, from 120 x 30 to 116 x 26, so a card that
    // just touches the link's edge still counts as beside it.
    EXPECT_FALSE(card.intersects(target.adjusted(2, 2, -2, -2))) << "beside, not over the link";

    const QPointer<PVPopoverController> brightness = reader->popoverController();
    EXPECT_FALSE(run(QStringLiteral("Search")));
    EXPECT_TRUE(brightness.isNull() || !brightness->isPopoverVisible());
    ASSERT_NE(reader->popoverController(), nullptr);
    EXPECT_NE(qobject_cast<PVSearchViewController *>(reader->popoverController()->contentViewController()), nullptr);

    // This file has no outline: nothing opens (an informational line only), and it is no unknown
    // command.
    const QPointer<PVPopoverController> search = reader->popoverController();
    // Captured only from here on, so the log holds nothing from the two actions before.
    TestLogCapture log;
    EXPECT_FALSE(run(QStringLiteral("Outline")));
    // The search stays open: an action that opens nothing also closes nothing.
    EXPECT_EQ(reader->popoverController(), search.data());
    EXPECT_FALSE(log.contains(QStringLiteral("not recognized")));
}

// Three media actions that cannot play, two lacking an annotation and one whose annotation has no
// video view on the page. Each has to leave its own message in the log and the reader on its page.
TEST_F(ReaderBarsTest, AMediaActionWithoutItsAnnotationOrItsVideoOnThePageIsToldAndIgnored)
{
    makeReader();
    push(reader);
    struct Case
    {
        PVActionType type;
        bool withAnnotation;
        QString said;
    };
    const auto screen = std::make_shared<PVLinkAnnotation>();
    for (const Case &c : {Case{PVActionTypeRendition, false, QStringLiteral("no screenAnnotation attached")},
                          Case{PVActionTypeRichMediaExecute, false, QStringLiteral("no richMedia annotation attached")},
                          Case{PVActionTypeRendition, true, QStringLiteral("Could not find matching video view")}}) {
        auto action = std::make_shared<PVActionMedia>(c.type, OVPDFObject());
        if (c.withAnnotation)
            action->setAnnotation(screen);
        // A new capture for each case, so that a message from an earlier case cannot satisfy a
        // later one.
        TestLogCapture log;
        EXPECT_FALSE(reader->executePDFAction(action, QRectF(), 0)) << c.said.toStdString();
        EXPECT_TRUE(log.contains(c.said)) << c.said.toStdString();
        EXPECT_EQ(reader->page(), 0u);
    }
}

// Goes through the classes in a table, making each object once without and once with the override.
// Then it takes the way a link would take, and last an override that names no registered class.
TEST_F(ReaderBarsTest, TheSideScreensTheOutlinesCellTheHighlightsAndALinkedFilesDocumentComeAsTheOverridesSay)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    barsRegisterOwnClasses();
    makeReader();
    push(reader);
    reader->search()->searchForString(QStringLiteral("runway"), false);
    auto *search = qobject_cast<PVSearchViewController *>(reader->popoverController()->contentViewController());
    ASSERT_NE(search, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return search->searchStatus() == PVSearchStatusFinished; }, 60000));
    const QList<PVSearchResultRef> results = *search->searchResults();
    ASSERT_FALSE(results.isEmpty());
    reader->dismissPopoverAnimated(false);
    reader->search()->clearHighlightedSearchResults();
    QApplication::processEvents();
    // A real file, because the document case opens by URL and also asks for a valid document, not
    // just one of the right type.
    const QString linked = QDir(homePath()).filePath(QStringLiteral("Linked.pdf"));
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(linked, 1));

    // Each case: the framework class, the app's class, and whether what the reader makes is the
    // app's (made the way the reader makes it for the crew).
    struct Case
    {
        const char *framework;
        const char *own;
        // Makes an object, looks at its type and lets it go. It is called twice for each case, so
        // it must not depend on what the call before left behind.
        std::function<bool()> madeAsOwn;
    };
    const std::vector<Case> cases{
        {"PVBrightnessViewController", "BarsOwnBrightness",
         [&] {
             std::unique_ptr<QWidget> made(reader->makeBrightnessViewController());
             return dynamic_cast<BarsOwnBrightness *>(made.get()) != nullptr;
         }},
        {"PVSearchViewController", "BarsOwnSearch",
         [&] {
             std::unique_ptr<QWidget> made(reader->makeSearchViewController());
             return dynamic_cast<BarsOwnSearch *>(made.get()) != nullptr;
         }},
        {"PVOutlineViewController", "BarsOwnOutline",
         [&] {
             std::unique_ptr<QWidget> made(reader->makeOutlineViewController());
             return dynamic_cast<BarsOwnOutline *>(made.get()) != nullptr;
         }},
        {"PVOutlineCell", "BarsOwnOutlineCell",
         [&] {
             std::unique_ptr<PVOutlineViewController> made(reader->makeOutlineViewController());
             // The cell class is the item delegate of the outline's table, so the whole screen is
             // made to get at it.
             return made && dynamic_cast<BarsOwnOutlineCell *>(made->tableView()->itemDelegate()) != nullptr;
         }},
        {"PVSearchHighlightView", "BarsOwnHighlight",
         [&] {
             // A result that already has its highlight is not added again, so without this
             // clearing the second call would get an empty list and fail even with the right
             // class.
             reader->search()->clearHighlightedSearchResults();
             const QList<PVSearchHighlightView *> added = reader->search()->addHighlightSearchResults(results, false);
             return added.size() == 1 && dynamic_cast<BarsOwnHighlight *>(added.first()) != nullptr;
         }},
        {"PVDocument", "BarsOwnDocument",
         [&] {
             const std::shared_ptr<PVDocument> made = reader->makeDocumentWithURL(QUrl::fromLocalFile(linked));
             return made && dynamic_cast<BarsOwnDocument *>(made.get()) && made->isValid();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.framework);
        // Drops the override of the case before, so the check that follows sees the framework's
        // class first. Without that check a class that is always used would pass too.
        ASSERT_TRUE(reader->setOverrideClassNames({}));
        EXPECT_FALSE(c.madeAsOwn()) << "the framework's class without an override";
        ASSERT_TRUE(reader->setOverrideClassNames({{QString::fromLatin1(c.framework), QString::fromLatin1(c.own)}}));
        EXPECT_EQ(reader->classForClass(QString::fromLatin1(c.framework)), QString::fromLatin1(c.own));
        EXPECT_TRUE(c.madeAsOwn());
    }

    // The crew's path: the Brightness link opens the app's screen.
    ASSERT_TRUE(reader->setOverrideClassNames({{QStringLiteral("PVBrightnessViewController"), QStringLiteral("BarsOwnBrightness")}}));
    reader->executePDFAction(std::make_shared<PVActionNamed>(QStringLiteral("Brightness")), QRectF(300, 400, 120, 30), 0);
    ASSERT_NE(reader->popoverController(), nullptr);
    EXPECT_NE(dynamic_cast<BarsOwnBrightness *>(reader->popoverController()->contentViewController()), nullptr);
    reader->dismissPopoverAnimated(false);

    // A name of no known class falls back to the framework's class with an error line.
    TestLogCapture log;
    // The override is accepted as it is given; the unknown name shows only when the screen is
    // made, so the log is read after that.
    reader->overrideClass(QStringLiteral("PVSearchViewController"), QStringLiteral("NoSuchSearch"));
    std::unique_ptr<QWidget> fallback(reader->makeSearchViewController());
    // Both checks are needed: the screen has to be a search screen, but not the app's registered
    // one.
    EXPECT_NE(qobject_cast<PVSearchViewController *>(fallback.get()), nullptr);
    EXPECT_EQ(dynamic_cast<BarsOwnSearch *>(fallback.get()), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Couldn't find class NoSuchSearch")));
}

// The block hears an orientation when the reader appears and then only when the window changes
// between wide and tall. Resizes on both sides of that line show the difference.
TEST_F(ReaderBarsTest, TheRotationHookHearsTheAppearanceAndEachTurnOfTheWindowsAspect)
{
    makeReader();
    QList<qint64> turned;
    // Set before the push, or the call made on appearance would be missed.
    reader->setUpdateSettingsForRotationBlock([&](PVViewController *, qint64 orientation) { turned.append(orientation); });
    push(reader);
    // Appearing may report more than once, so only the last value is checked here and the list is
    // emptied before the resizes are counted.
    ASSERT_FALSE(turned.isEmpty());
    EXPECT_EQ(turned.last(), PVViewController::kInterfaceOrientationLandscape) << "1024 x 768";
    turned.clear();

    // 1000 x 760 is still wider than tall, as 1024 x 768 was; 600 x 900 below is taller than wide
    // and so counts as a turn.
    navigation->resize(1000, 760);
    QApplication::processEvents();
    EXPECT_TRUE(turned.isEmpty()) << "a resize within the aspect is no rotation";
    navigation->resize(600, 900);
    ASSERT_TRUE(TestWait::until([&] { return !turned.isEmpty(); }));
    EXPECT_EQ(turned, QList<qint64>{PVViewController::kInterfaceOrientationPortrait});
    navigation->resize(1024, 768);
    // The list is not cleared in between, so two entries mean one call for each real turn:
    // portrait, then landscape.
    ASSERT_TRUE(TestWait::until([&] { return turned.size() == 2; }));
    EXPECT_EQ(turned.last(), PVViewController::kInterfaceOrientationLandscape);
}

// Draws a stroke without finishing it, pops the reader, and looks for the stroke in the file on
// disk. The reader has to end the drawing and save before the bar is hidden, as the drawing
// belongs to that bar.
TEST_F(ReaderBarsTest, AReaderGoingAwayFinishesADrawingUnderWayIntoInkAndSavesItBeforeItsAnnotationBarGoes)
{
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
    const QString path = QDir(homePath()).filePath(QStringLiteral("Drawn.pdf"));
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(path, 2));
    makeReader();
    // Takes the place of the document made in memory, since saving and reading back need a file.
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
    reader->setDocument(document);
    push(new QWidget);
    push(reader);
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(0) != nullptr; }));
    PVAnnotationToolbar *toolbar = reader->annotationButtonItem()->annotationToolbar();
    ASSERT_NE(toolbar, nullptr);
    toolbar->setEditableAnnotationTypes({"Ink"});
    toolbar->showToolbar();
    EXPECT_EQ(reader->visibleAnnotationToolbar(), toolbar);
    toolbar->showDrawingToolbarWithMode(PVAnnotationToolbar::ModeInk);
    QApplication::processEvents();
    PVDrawView *draw = toolbar->drawViewForPage(0);
    ASSERT_NE(draw, nullptr);
    // One stroke by mouse, not finished with Done.
    const QList<QPointF> points{QPointF(100, 200), QPointF(200, 260), QPointF(300, 200)};
    // Runs one step past the points so that the last one is used twice: press at (100, 200), moves
    // to (200, 260) and (300, 200), then the release at (300, 200) again. std::min keeps the index
    // inside the list on that extra step.
    for (qsizetype i = 0; i <= points.size(); ++i) {
        const bool press = i == 0, release = i == points.size();
        const QPointF point = points.at(std::min(i, points.size() - 1));
        // In a move event Qt names no button as the cause but still reports the left one as held;
        // on release it is the other way round.
        QMouseEvent event(press ? QEvent::MouseButtonPress : release ? QEvent::MouseButtonRelease : QEvent::MouseMove, point, point,
                          draw->mapToGlobal(point), press || release ? Qt::LeftButton : Qt::NoButton, release ? Qt::NoButton : Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(draw, &event);
    }

    // The popped reader is not deleted here, so its bar and state can still be looked at below.
    navigation->popViewControllerAnimated(false);
    // The bar's hiding is the last step waited for, so by then the mode must be back to none and
    // the document without unsaved marks.
    ASSERT_TRUE(TestWait::until([&] { return toolbar->isHidden(); }));
    EXPECT_EQ(reader->visibleAnnotationToolbar(), nullptr);
    EXPECT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeNone));
    EXPECT_FALSE(document->hasDirtyAnnotations());
    // Read back from the file: the stroke is there as ink.
    auto reread = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
    int inks = 0;
    for (const PVAnnotationRef &annotation : reread->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll))
        inks += dynamic_cast<const PVInkAnnotation *>(annotation.get()) != nullptr;
    // Exactly one: the stroke is neither lost nor written twice by finishing and saving.
    EXPECT_EQ(inks, 1);
}
