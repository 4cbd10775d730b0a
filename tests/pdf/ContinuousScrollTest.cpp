/*
 * Drives the reader in continuous scroll mode and checks page frames, the current page, page view
 * reuse, input and zoom. Most tests build a small PDF in memory, open a reader through the
 * fixture's helper, and then compare the scroll view's geometry with the page the reader reports.
 * The last one uses an installed manual and sends real mouse and key events. Layout and rendering
 * finish through the event loop, so tests wait on conditions, and teardown drains the render queue
 * before the next test starts.
 */
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVContinuousScrollViewController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// This file comes from a system package and may be absent, in which case the test that reads it
// skips itself.
const QString kContinuousTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// All pages share one box, by default 612 by 792 points, so expected positions follow from the
// page count and padding alone.
std::shared_ptr<PVDocument> continuousDocument(int count, QRectF box = QRectF(0, 0, 612, 792))
{
    QList<PDFFixtureBuilder::HandPage> pages;
    for (int i = 0; i < count; ++i) {
        PDFFixtureBuilder::HandPage page;
        page.mediaBox = box;
        pages.append(page);
    }
    return std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(pages)));
}

void continuousMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // Qt separates the button that caused an event from the buttons held during it: a move has no
    // causing button but the left one is held, and a release has a causing button but none held
    // any more.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Moves in equal steps with time between them, so the view sees a drag and not a jump. For
// example, 600 points in 12 steps is 50 points per move, and the last move lands exactly on the
// end point.
void continuousDrag(QWidget *widget, QPointF from, QPointF to, int steps = 12)
{
    continuousMouse(widget, QEvent::MouseButtonPress, from);
    for (int i = 1; i <= steps; ++i) {
        TestWait::processEventsFor(16);
        continuousMouse(widget, QEvent::MouseMove, from + (to - from) * (double(i) / steps));
    }
    // Held still before the release: no flick follows.
    TestWait::processEventsFor(150);
    continuousMouse(widget, QEvent::MouseButtonRelease, to);
}

class ContinuousScrollTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the whole process, so themes are configured only when no
        // earlier test has done it.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The order matters: cancel first, wait until nothing is queued or running, let the pool
        // threads finish, then deliver the events they posted. Base teardown comes last, when no
        // job is still at work.
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }

    // A reader in continuous mode, top to bottom, shown at the size.
    std::unique_ptr<PVViewController> showContinuous(const std::shared_ptr<PVDocument> &document, QSize size,
                                                     const std::function<void(PVViewController &)> &configure = {})
    {
        auto reader = std::make_unique<PVViewController>(document);
        reader->documentController()->setPageTransition(PVPageTransition::ContinuousScroll);
        reader->documentController()->setScrollDirection(PVScrollDirection::Vertical);
        reader->hud()->setThumbnailBarMode(PVThumbnailBarMode::None);
        // Runs before the reader is sized and shown, so its first layout already uses the caller's
        // settings.
        if (configure)
            configure(*reader);
        reader->resize(size);
        reader->show();
        // A fatal assertion needs a function that returns void, so a timeout here is recorded and
        // the reader is still returned.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }

    static PVContinuousScrollViewController *continuous(PVViewController &reader)
    {
        // Null when the reader's current controller belongs to another mode, which is why callers
        // assert on it before use.
        return dynamic_cast<PVContinuousScrollViewController *>(reader.contentController());
    }
};

TEST_F(ContinuousScrollTest, PageFramesFitTheBoundsOnceAndTheStripHoldsThemAll)
{
    // One layout setup with the expected frames of both pages and the unzoomed size of the whole
    // strip.
    struct Case
    {
        bool enlargeSmallPages;
        qint64 direction;
        QRectF first, second;
        QSizeF strip;
    };
    // Not enlarged: (768 - 612) / 2 = 78 centres the page, the second starts at 792 + 20 = 812,
    // and the strip ends at 1604. Enlarged: 792 * 768 / 612 is about 993.9, rounded to 994.
    // Across: (1024 - 792) / 2 = 116, and the second page starts at 612 + 20 = 632.
    const Case cases[] = {
        {false, 1, QRectF(78, 0, 612, 792), QRectF(78, 812, 612, 792), QSizeF(768, 1604)},
        {true, 1, QRectF(0, 0, 768, 994), QRectF(0, 1014, 768, 994), QSizeF(768, 2008)},
        // Across the screen: pages side by side, centred top to bottom.
        {false, 0, QRectF(0, 116, 612, 792), QRectF(632, 116, 612, 792), QSizeF(1244, 1024)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.enlargeSmallPages << " " << c.direction);
        auto reader = showContinuous(continuousDocument(2), QSize(768, 1024), [&](PVViewController &r) {
            r.documentController()->setZoomingSmallDocumentsEnabled(c.enlargeSmallPages);
            r.documentController()->setPagePadding(20);
            r.documentController()->setScrollDirection(PVScrollDirection(c.direction));
        });
        PVContinuousScrollViewController *controller = continuous(*reader);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->scrollView()->boundsSizeOfViewport(), QSizeF(768, 1024));
        EXPECT_EQ(controller->frameForViewAtIndex(0), c.first);
        EXPECT_EQ(controller->frameForViewAtIndex(1), c.second);
        EXPECT_EQ(controller->scrollView()->unzoomedContentSize(), c.strip);
        // At zoom 1 the zoomed and unzoomed sizes agree.
        EXPECT_EQ(controller->scrollView()->contentSize(), c.strip);
        // Both pages are laid where their frames say.
        ASSERT_NE(reader->pageViewForPage(0), nullptr);
        EXPECT_EQ(reader->pageViewForPage(0)->frame(), c.first);
        // Frames are cached in one block per viewport size, so asking for both pages has made just
        // one.
        EXPECT_EQ(controller->cachedFrameBlockCount(), 1);

        TestLogCapture log;
        // Two pages have indexes 0 and 1. Index 2 yields an empty rectangle and a log line.
        EXPECT_EQ(controller->frameForViewAtIndex(2), QRectF());
        EXPECT_TRUE(log.contains(QStringLiteral("Invalid pageIndex: 2")));
        // A new size computes its own frames once; the first size's stay.
        reader->resize(600, 900);
        ASSERT_TRUE(TestWait::until([&] { return controller->scrollView()->boundsSizeOfViewport() == QSizeF(600, 900); }));
        // The 612-point page is now wider than the view and shrinks to 600, even where enlarging
        // is off: that setting governs growth only.
        EXPECT_EQ(controller->frameForViewAtIndex(0).width(), 600);
        EXPECT_EQ(controller->cachedFrameBlockCount(), 2);
    }
}

TEST_F(ContinuousScrollTest, TheCurrentPageIsTheFirstWhollyInViewElseTheFirstThatShows)
{
    auto reader = showContinuous(continuousDocument(4), QSize(768, 1024), [](PVViewController &r) {
        r.documentController()->setZoomingSmallDocumentsEnabled(false);
        r.documentController()->setPagePadding(20);
    });
    PVContinuousScrollViewController *controller = continuous(*reader);
    ASSERT_NE(controller, nullptr);
    PVContentScrollView *scroll = controller->scrollView();
    // A scroll position, the page that must be current there, and the pages that must count as
    // visible.
    struct Case
    {
        double offsetY;
        quint64 current;
        QList<quint64> visible;
    };
    // Pages at y 0, 812, 1624, 2436, each 792 high; the view is 1024 high.
    const Case cases[] = {
        {0, 0, {0, 1}},        // page 0 whole, page 1 in part
        {700, 1, {0, 1, 2}},   // page 0's foot above the whole page 1
        {1000, 1, {1, 2}},     // neither whole: the upper one
        {2204, 3, {2, 3}},     // the end of the strip: the whole last page
        {1624, 2, {2, 3}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offsetY);
        scroll->setContentOffset(QPointF(0, c.offsetY), false);
        EXPECT_EQ(reader->page(), c.current);
        EXPECT_EQ(reader->visiblePageNumbers(), c.visible);
    }
    // Page views are reused: never more than the pages in view plus those recycled.
    EXPECT_LE(controller->visiblePages().size() + controller->recycledPages().size(), 3);
    // setPage scrolls the page to the top (the last one as far as the strip goes).
    EXPECT_TRUE(reader->setPage(2, false));
    EXPECT_EQ(scroll->contentOffset(), QPointF(0, 1624));
    EXPECT_TRUE(reader->setPage(3, false));
    // Page 3 begins at 2436, but the strip ends earlier: 3168 + 60 - 1024 = 2204 is as far as it
    // scrolls. Page 3 is still the current one, being the first wholly in view.
    EXPECT_EQ(scroll->contentOffset().y(), 4 * 792 + 3 * 20 - 1024);
    EXPECT_EQ(reader->page(), 3u);
}

TEST_F(ContinuousScrollTest, APageSetBeforeTheReaderShowsIsWhereItOpens)
{
    auto reader = std::make_unique<PVViewController>(continuousDocument(6));
    reader->documentController()->setPageTransition(PVPageTransition::ContinuousScroll);
    reader->documentController()->setScrollDirection(PVScrollDirection::Vertical);
    reader->documentController()->setZoomingSmallDocumentsEnabled(false);
    // No view exists yet at this point, so the reader has to keep the page and apply it once it is
    // laid out.
    reader->setPage(4);
    reader->resize(768, 1024);
    reader->show();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    PVContinuousScrollViewController *controller = continuous(*reader);
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(reader->page(), 4u);
    // Each page takes 792 plus a padding of 20. No padding is set here, so this line also depends
    // on the default. The strip of six pages is long enough to bring page 4 to the top.
    EXPECT_EQ(controller->scrollView()->contentOffset().y(), 4 * 812);
    EXPECT_NE(reader->pageViewForPage(4), nullptr);
    // Opening at page 4 must not build views for pages far above it.
    EXPECT_EQ(reader->pageViewForPage(0), nullptr);
    // Back to paging and again continuous: a controller of the mode each time, the page kept.
    reader->documentController()->setPageTransition(PVPageTransition::PageScroll);
    EXPECT_NE(reader->pageTransitionController(), nullptr);
    EXPECT_EQ(reader->page(), 4u);
    reader->documentController()->setPageTransition(PVPageTransition::ContinuousScroll);
    EXPECT_NE(continuous(*reader), nullptr);
    EXPECT_EQ(reader->page(), 4u);
}

// A real manual, read down by drags and keys, zoomed as a whole; grabbed in both themes.
TEST_F(ContinuousScrollTest, ARealManualScrollsByDragsAndKeysAndZoomsAsAWhole)
{
    if (!QFile::exists(kContinuousTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(kContinuousTasn1)));
    // Later steps go to page 3 and expect the last page to lie well beyond it, so a very short
    // document would not do.
    ASSERT_TRUE(document && document->pageCount() > 10);
    auto reader = showContinuous(document, QSize(768, 1024));
    PVContinuousScrollViewController *controller = continuous(*reader);
    ASSERT_NE(controller, nullptr);
    PVContentScrollView *scroll = controller->scrollView();
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(0) != nullptr; }));

    // A drag up by 600 points moves the strip by as much.
    continuousDrag(scroll->viewport(), QPointF(400, 800), QPointF(400, 200));
    // The tolerance leaves room for a few points lost before the drag is recognised.
    EXPECT_NEAR(scroll->contentOffset().y(), 600, 12);
    // Page Down three times passes page 0; End reaches the last page.
    for (int i = 0; i < 3; ++i) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QApplication::sendEvent(scroll, &key);
    }
    EXPECT_GE(reader->page(), 1u);
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
        QApplication::sendEvent(scroll, &key);
    }
    EXPECT_EQ(reader->page(), document->pageCount() - 1);
    EXPECT_LE(controller->visiblePages().size(), 3);

    // Zoomed: the whole strip grows, page views take the zoom, the page stays in view.
    reader->setPage(3, false);
    scroll->setZoomScale(2, false);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_NEAR(scroll->contentSize().height(), scroll->unzoomedContentSize().height() * 2, 1);
    // Asks for the reader's current page again instead of assuming page 3, as zooming may change
    // which page counts as current.
    PVPageView *third = reader->pageViewForPage(reader->page());
    ASSERT_NE(third, nullptr);
    // The frame stays in unzoomed strip units, while the widget's own width takes the zoom, hence
    // the factor of two.
    EXPECT_NEAR(third->width(), third->frame().width() * 2, 1);
    scroll->setZoomScale(1, false);
    reader->setPage(1, false);
    // 500 points further down, the view shows parts of neighbouring pages, so the grabbed image
    // covers more than one page view.
    scroll->setContentOffset(scroll->contentOffset() + QPointF(0, 500), false);

    // The view is looked up afresh on each poll, because it may not exist yet or may have been
    // recycled. Grabbing before rendering ends would catch an unfinished page.
    ASSERT_TRUE(TestWait::until([&] {
        PVPageView *view = reader->pageViewForPage(reader->page());
        return view && !view->isRendering();
    }, 60000));
    // The page views in view show, none hidden behind a recycled one.
    for (PVPageView *view : reader->visiblePageViews())
        EXPECT_TRUE(view->isVisibleTo(reader.get())) << view->page();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // Steps to the next theme only when the current mode is not the wanted one, so the loop
        // works whichever theme is active at the start.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        // Gives the theme change time to reach the widgets before the grab.
        TestWait::processEventsFor(100);
        const QImage image = reader->grab().toImage();
        EXPECT_FALSE(image.isNull());
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        // Images are written only when the environment variable names a folder; otherwise the grab
        // is just checked for not being null.
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("continuous-strip-%1.png").arg(mode)));
    }
}

} // namespace
