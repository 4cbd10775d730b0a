/*
 * Pushes a reader onto a navigation stack and checks that its HUD, the navigation bar and the page
 * label appear, vanish and take their places together. The tests go through pushReader, which
 * builds the stack and the reader, attaches the recording delegate, applies an optional
 * configuration and waits until the reader has appeared. A test then acts by click, by direct call
 * or by notification, and waits for whatever settles over time. The delegate's call list keeps
 * growing through a test, so it is cleared before a sequence is compared. Tests that need several
 * readers reset the navigation stack before pushing the next one.
 */
#include "pdf/PVDocument.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Controller/PVReaderGrid.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderStyle.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerDelegate.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVNavigationController.h"
#include "core/OVDeviceIdiom.h"
#include "platform/foundation/OVUserDefaults.h"
#include "pdfreader/Views/PVThumbnailBar.h"
#include "ui/OVThemeManager.h"

#include "ReaderScreenFixture.h"
#include "support/PDFFixtureBuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>

#include <gtest/gtest.h>

namespace {

const QString kHUDManual = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Takes the position in the widget's own coordinates. sendEvent delivers at once, so both handlers
// have run when this returns, but an animation they started may still be under way.
void hudClick(QWidget *widget, QPointF position)
{
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Qt reports the buttons held after the event: the left one during a press, none once it
        // is released. The button that caused the event is the left one both times.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, position, widget->mapToGlobal(position), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }
}

// A widget without an opacity effect counts as fully opaque, so 1.0 is also the answer once a fade
// has removed its effect. It says nothing about whether the widget is hidden; callers must ask
// that separately.
double hudOpacity(QWidget *widget)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    return effect ? effect->opacity() : 1.0;
}

// Writes down what the reader asks and tells of its HUD; may refuse either way.
struct HUDDelegate : PVViewControllerDelegate
{
    QStringList calls;
    // A refusal is still written to the list, because the question is recorded before the answer
    // is given.
    bool allowShow = true;
    bool allowHide = true;
    // The comma operator appends the name first and then returns the flag.
    bool pdfViewControllerShouldShowHUD(PVViewController *, bool) override { return calls << "shouldShow", allowShow; }
    bool pdfViewControllerShouldHideHUD(PVViewController *, bool) override { return calls << "shouldHide", allowHide; }
    void pdfViewControllerWillShowHUD(PVViewController *, bool) override { calls << "willShow"; }
    void pdfViewControllerWillHideHUD(PVViewController *, bool) override { calls << "willHide"; }
    // The two "did" calls record whether the change was animated, which lets a test tell a
    // finished fade from a change made at once.
    void pdfViewControllerDidShowHUD(PVViewController *, bool animated) override { calls << (animated ? "didShow animated" : "didShow"); }
    void pdfViewControllerDidHideHUD(PVViewController *, bool animated) override { calls << (animated ? "didHide animated" : "didHide"); }
};

class ReaderHUDTest : public ReaderScreenFixture
{
protected:
    // The reader pushed on a stack as the document viewer pushes it.
    PVViewController *pushReader(const std::shared_ptr<PVDocument> &document, const std::function<void(PVViewController &)> &configure = {})
    {
        // The stack starts with a plain widget at its root, so the reader sits above it and can be
        // popped.
        navigation = std::make_unique<OVNavigationController>(new QWidget);
        navigation->resize(1024, 768);
        navigation->show();
        reader = new PVViewController(document);
        // Set before the push, so calls made while the reader appears land in the list too.
        reader->setDelegate(&delegate);
        if (configure)
            configure(*reader);
        navigation->pushViewController(reader, false);
        // A fatal assertion cannot be used in a function that returns a value, so a timeout is
        // recorded as a failure and the reader is returned all the same.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }
    // Builds a document of count default-constructed pages; the shared pointer takes over the raw
    // pointer.
    static std::shared_ptr<PVDocument> pages(int count)
    {
        return std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(count))));
    }
    // Both halves are needed: a bar that is fading in is no longer hidden but still below full
    // opacity, and a hidden bar without an effect reads as 1.0.
    bool barShown() const { return !navigation->navigationBar()->isHidden() && hudOpacity(navigation->navigationBar()) == 1.0; }
    // The theme is part of the file name, as in reader-hud-day.png, so day and night pictures do
    // not overwrite each other.
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        const bool day = OVThemeManager::sharedThemeManager()->isDayMode();
        EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, day ? "day" : "night")));
    }

    HUDDelegate delegate;
    // Becomes null when the reader is deleted, which is how a test can see that a popped reader is
    // really gone.
    QPointer<PVViewController> reader;
};

TEST_F(ReaderHUDTest, AClickOnThePageFadesTheHUDAndTheBarOutAndTheNextBringsThemBack)
{
    if (!QFile::exists(kHUDManual))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    pushReader(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(kHUDManual))));
    ASSERT_TRUE(reader->setPage(2, false));
    ASSERT_TRUE(reader->hud()->isHUDVisible());
    EXPECT_EQ(reader->documentController()->HUDViewAnimation(), PVHUDViewAnimation::Fade);
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(2) && reader->pageViewForPage(2)->isVisible(); }));
    ASSERT_TRUE(TestWait::until([&] { return reader->hud()->pageLabel()->isVisible(); }));
    EXPECT_TRUE(TestWait::until([&] { return !reader->pageViewForPage(2)->backgroundImage().isNull(); }, 60000));
    // The picture is taken before the switch, so the first round shows the theme the test began
    // with.
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(30);
        grab(QStringLiteral("reader-hud"));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
    ASSERT_TRUE(barShown());
    // Drops what the setup recorded, so the exact comparison below sees only the click.
    delegate.calls.clear();

    // A click far from any link: the HUD and the bar fade over a third of a second, then the bar
    // gives its room to the pages.
    PVPageView *page = reader->pageViewForPage(2);
    QWidget *viewport = page->scrollView()->viewport();
    QElapsedTimer clock;
    clock.start();
    // The point is the middle of the page's width, 40 pixels above its lower edge, mapped into the
    // viewport that receives the events.
    hudClick(viewport, QPointF(page->mapTo(viewport, QPoint(page->width() / 2, page->height() - 40))));
    // The flag turns when the fade starts, not when it ends, so the list checked next has no "did"
    // call yet.
    ASSERT_TRUE(TestWait::until([&] { return !reader->hud()->isHUDVisible(); }, 20000));
    EXPECT_EQ(delegate.calls, (QStringList{"shouldHide", "willHide"}));
    EXPECT_TRUE(reader->hud()->isNavigationBarHidden());
    // Measured while the bar still takes its room; the reader must later grow beyond this.
    const int readerHeight = reader->height();
    ASSERT_TRUE(TestWait::until([&] { return navigation->navigationBar()->isHidden() && !reader->HUDView()->isVisible(); }, 20000));
    // Only a lower bound with 20 ms of slack, so a slow machine cannot fail it.
    EXPECT_GE(clock.elapsed(), PVReaderHUD::kHUDAnimationDurationMs - 20);
    EXPECT_EQ(delegate.calls.last(), "didHide animated");
    EXPECT_TRUE(TestWait::until([&] { return reader->height() > readerHeight; }));
    EXPECT_EQ(navigation->navigationBar()->graphicsEffect(), nullptr);
    TestWait::processEventsFor(30);
    grab(QStringLiteral("reader-hud-hidden"));

    // The next click brings both back: the bar takes its room at once and fades in with the HUD.
    delegate.calls.clear();
    // Looked up and mapped again, since the reader's height has changed and the page may stand
    // elsewhere.
    page = reader->pageViewForPage(2);
    viewport = page->scrollView()->viewport();
    hudClick(viewport, QPointF(page->mapTo(viewport, QPoint(page->width() / 2, page->height() - 40))));
    ASSERT_TRUE(TestWait::until([&] { return reader->hud()->isHUDVisible(); }, 20000));
    EXPECT_FALSE(reader->hud()->isNavigationBarHidden());
    EXPECT_FALSE(navigation->navigationBar()->isHidden());
    EXPECT_TRUE(reader->HUDView()->isVisible());
    ASSERT_TRUE(TestWait::until([&] { return barShown() && hudOpacity(reader->HUDView()) == 1.0; }, 20000));
    EXPECT_EQ(delegate.calls, (QStringList{"shouldShow", "willShow", "didShow animated"}));
    EXPECT_TRUE(reader->hud()->pageLabel()->isVisible());
}

TEST_F(ReaderHUDTest, TheDelegateAnEditedTextBoxAndADocumentThatCannotShowHoldTheHUD)
{
    pushReader(pages(3));
    ASSERT_TRUE(reader->hud()->isHUDVisible());

    // Refused by the delegate, nothing changes; asked for the state it has, the answer is yes.
    delegate.allowHide = false;
    EXPECT_FALSE(reader->hud()->setHUDVisible(false, false));
    EXPECT_TRUE(reader->hud()->isHUDVisible());
    EXPECT_TRUE(barShown());
    delegate.allowHide = true;
    EXPECT_TRUE(reader->hud()->setHUDVisible(true, false));

    // Two nested edits: the HUD goes at the first start and comes back only after the second end;
    // meanwhile every change is refused.
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->postNotification(kPVViewControllerDidEnterEditingModeNotification);
    center->postNotification(kPVViewControllerDidEnterEditingModeNotification);
    EXPECT_FALSE(reader->hud()->isHUDVisible());
    // The count goes 1, 2 on the two starts and 1, 0 on the two ends. The checks follow the posts
    // without waiting, so the notifications must take effect synchronously.
    EXPECT_EQ(reader->hud()->editModeCount(), 2);
    ASSERT_TRUE(TestWait::until([&] { return !reader->HUDView()->isVisible(); }));
    // The delegate would allow showing here; the open edits alone cause the refusal.
    EXPECT_FALSE(reader->hud()->setHUDVisible(true, false));
    center->postNotification(kPVViewControllerDidExitEditingModeNotification);
    EXPECT_FALSE(reader->hud()->isHUDVisible());
    EXPECT_FALSE(reader->HUDView()->isVisible());
    center->postNotification(kPVViewControllerDidExitEditingModeNotification);
    EXPECT_TRUE(reader->hud()->isHUDVisible());
    EXPECT_TRUE(reader->HUDView()->isVisible());
    ASSERT_TRUE(TestWait::until([&] { return hudOpacity(reader->HUDView()) == 1.0; }));
    // A hidden HUD stays hidden through an edit.
    ASSERT_TRUE(reader->hud()->setHUDVisible(false, false));
    // The end of an edit restores the state from before it rather than simply showing the HUD.
    center->postNotification(kPVViewControllerDidEnterEditingModeNotification);
    center->postNotification(kPVViewControllerDidExitEditingModeNotification);
    EXPECT_FALSE(reader->hud()->isHUDVisible());
    EXPECT_FALSE(reader->HUDView()->isVisible());

    // Over a document that cannot be shown, the HUD (and the way back) stays.
    navigation.reset();
    pushReader(std::shared_ptr<PVDocument>(PVDocument::documentWithData(QByteArray("not a PDF at all"))));
    ASSERT_FALSE(reader->document()->isValid());
    ASSERT_TRUE(reader->hud()->isHUDVisible());
    // The answer is yes although the HUD stays, so a true result does not prove that the HUD
    // changed.
    EXPECT_TRUE(reader->hud()->setHUDVisible(false, false));
    EXPECT_TRUE(reader->hud()->isHUDVisible());
    EXPECT_TRUE(reader->HUDView()->isVisible());
    EXPECT_TRUE(barShown());
}

TEST_F(ReaderHUDTest, TheSlideTheStatusBarSettingAndAReaderThatLeavesTheBarAlone)
{
    struct Case
    {
        const char *what;
        qint64 animation;
        qint64 statusBarStyle;
        bool toolbarEnabled;
        // Expected results start here: whether the bar leaves with the HUD, whether the stack
        // itself animates it, and whether the status bar is hidden even while the HUD shows.
        bool barGoes;
        bool barSlides;
        bool statusBarHiddenWhenShown;
    };
    // Against the first row, animation 2 turns on only the slide. Style 5 then adds the hidden
    // status bar, while style 4 or a disabled toolbar keeps the bar in place.
    for (const Case &c : {Case{"fade", 1, 2, true, true, false, false}, Case{"slide", 2, 2, true, true, true, false},
                          Case{"slide, status bar always hidden", 2, 5, true, true, true, true},
                          Case{"opaque bar that stays", 1, 4, true, false, false, false},
                          Case{"the app manages the bar", 1, 2, false, false, false, false}}) {
        pushReader(pages(4), [&](PVViewController &r) {
            r.documentController()->setHUDViewAnimation(PVHUDViewAnimation(c.animation));
            r.style()->setStatusBarStyleSetting(c.statusBarStyle);
            r.hud()->setToolbarEnabled(c.toolbarEnabled);
        });
        ASSERT_TRUE(reader->hud()->isHUDVisible()) << c.what;
        ASSERT_TRUE(reader->hud()->setHUDVisible(false, true)) << c.what;
        // Checked right after the call, because it holds only while the slide runs. A fading bar
        // also goes, but without the stack's animation.
        EXPECT_EQ(navigation->isNavigationBarAnimating(), c.barSlides) << c.what;
        EXPECT_TRUE(TestWait::until([&] { return !reader->HUDView()->isVisible(); })) << c.what;
        EXPECT_TRUE(TestWait::until([&] { return navigation->navigationBar()->isHidden() == c.barGoes; })) << c.what;
        EXPECT_EQ(reader->hud()->isNavigationBarHidden(), c.barGoes) << c.what;
        ASSERT_TRUE(reader->hud()->setHUDVisible(true, true)) << c.what;
        EXPECT_FALSE(navigation->navigationBar()->isHidden() && navigation->isNavigationBarHidden()) << c.what;
        EXPECT_EQ(reader->hud()->isStatusBarHidden(), c.statusBarHiddenWhenShown) << c.what;
        EXPECT_TRUE(TestWait::until([&] { return barShown() && !navigation->isNavigationBarAnimating(); })) << c.what;
        navigation.reset();
    }

    // A bar hidden by someone else while the HUD shows comes back when the HUD is shown again.
    pushReader(pages(4));
    navigation->setNavigationBarHidden(true, false);
    // The HUD is already visible here, yet the call must still restore the bar.
    EXPECT_TRUE(reader->hud()->setHUDVisible(true, true));
    EXPECT_TRUE(barShown());

    // A reader that leaves the stack with its bar hidden gives the bar back.
    auto *root = navigation->rootViewController();
    ASSERT_TRUE(reader->hud()->setHUDVisible(false, false));
    ASSERT_TRUE(navigation->navigationBar()->isHidden());
    // The pop hands the reader back to the caller, who deletes it.
    delete navigation->popViewControllerAnimated(false);
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(barShown());
    EXPECT_TRUE(reader.isNull());
}

TEST_F(ReaderHUDTest, ThePageLabelStandsItsDistanceAboveTheBottomBarOfTheIdiom)
{
    struct Case
    {
        const char *what;
        bool phone;
        qint64 barMode;
        qint64 viewMode;
        double bar;
    };
    // With a root view 700 high and a label distance of 10, say, the label's top edge would be at
    // 605 over the phone's bar, 555 over the tablet's and 690 without one.
    for (const Case &c : {Case{"phone, thumbnail bar", true, 2, 0, 85}, Case{"tablet, thumbnail bar", false, 2, 0, 135},
                          Case{"grid: no bar under the label", true, 2, 1, 0}, Case{"no bottom bar", false, 0, 0, 0}}) {
        OVUserDefaults::standardUserDefaults()->setString(c.phone ? QStringLiteral("phone") : QStringLiteral("pad"), kOVUserInterfaceIdiomKey);
        pushReader(pages(5), [&](PVViewController &r) { r.hud()->setThumbnailBarMode(PVThumbnailBarMode(c.barMode)); });
        reader->setViewMode(PVViewMode(c.viewMode), false);
        if (c.barMode == 2) {
            EXPECT_EQ(reader->hud()->thumbnailBarHeight(), c.phone ? 85 : 135) << c.what;
            ASSERT_NE(reader->hud()->thumbnailBar(), nullptr);
            // In the grid row the wait has to run out and return false. The bar keeps its height
            // of 85 there but is not visible, so the label must not count it.
            EXPECT_EQ(TestWait::until([&] { return reader->hud()->thumbnailBar()->isVisible(); }), c.viewMode == 0) << c.what;
        }
        const int bottom = reader->rootView()->height();
        EXPECT_EQ(reader->hud()->pageLabel()->y(), qRound(bottom - c.bar - reader->documentController()->pageLabelDistance())) << c.what;
        navigation.reset();
    }

    // A sliding HUD takes its bar with it: hidden, the label's place is over the bottom edge.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("phone"), kOVUserInterfaceIdiomKey);
    pushReader(pages(5), [&](PVViewController &r) {
        r.hud()->setThumbnailBarMode(PVThumbnailBarMode::Thumbnails);
        r.documentController()->setHUDViewAnimation(PVHUDViewAnimation::Slide);
    });
    ASSERT_TRUE(reader->hud()->setHUDVisible(false, false));
    EXPECT_EQ(reader->hud()->pageLabel()->y(), qRound(reader->rootView()->height() - reader->documentController()->pageLabelDistance()));
    ASSERT_TRUE(reader->hud()->setHUDVisible(true, false));
    EXPECT_EQ(reader->hud()->pageLabel()->y(), qRound(reader->rootView()->height() - 85 - reader->documentController()->pageLabelDistance()));

    // The grid takes the reader's tile size and margins, also when they come after it was made.
    reader->grid()->setThumbnailMargin(QMarginsF(30, 15, 30, 15));
    reader->setViewMode(PVViewMode::Thumbnails, false);
    ASSERT_NE(reader->grid()->gridView(), nullptr);
    EXPECT_EQ(reader->grid()->gridView()->flowLayout()->sectionInset(), QMarginsF(30, 15, 30, 15));
    reader->grid()->setThumbnailSize(QSizeF(120, 160));
    EXPECT_EQ(reader->grid()->gridView()->flowLayout()->itemSize(), QSizeF(120, 160));
    // Cells arrive through the event loop, so the frames are read only once some exist. The first
    // tile starts exactly at the left margin of 30.
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->gridView()->visibleCells().isEmpty(); }));
    EXPECT_EQ(reader->grid()->gridView()->frameForItem(0).left(), 30);
    EXPECT_EQ(reader->grid()->gridView()->frameForItem(0).size(), QSize(120, 160));
}

} // namespace
