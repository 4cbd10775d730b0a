/*
 * Drives the page-curl view of a reader through whole turns, half turns and refused turns under a
 * clock the fixture controls. Tests open a reader on a generated document or an installed manual,
 * then either hand the next controllers to the page controller directly or start an animated turn
 * by a page change, a drag or a key. An animated turn ends only when the fixture moves its clock
 * on, so progress can be stopped and measured exactly. Rendering still runs in real time, which is
 * why tests wait for it separately and the fixture drains it at the end.
 */
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVPageViewController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVReaderLocks.h"
#include "pdfreader/Controller/PVTransitionHelper.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/foundation/OVClock.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The test that needs this manual is skipped where the file does not exist.
const QString kCurlTasn1 = QStringLiteral("/usr/share/doc/libtasn1-doc/libtasn1.pdf");

// Page index 0 shows a large 1, index 1 a 2 and so on, so the printed number is one more than the
// page numbers the tests compare.
std::shared_ptr<PVDocument> curlDocument(int count)
{
    QList<PDFFixtureBuilder::HandPage> pages;
    for (int i = 0; i < count; ++i) {
        PDFFixtureBuilder::HandPage page;
        page.content = QStringLiteral("BT /F1 96 Tf 150 400 Td (%1) Tj ET").arg(i + 1).toLatin1();
        pages.append(page);
    }
    return std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(pages)));
}

void curlMouse(QWidget *widget, QEvent::Type type, QPointF position)
{
    // Qt reports the button that caused an event apart from those held during it. A move is caused
    // by none but has the left one held, which makes it a drag; on release the left one is the
    // cause and is no longer held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, position, widget->mapToGlobal(position), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// Keeps the order of the controllers, left page first, and includes the numbers standing for blank
// pages, unlike the reader's list of visible pages.
QList<quint64> curlPages(const QList<PVSinglePageViewController *> &controllers)
{
    QList<quint64> pages;
    for (PVSinglePageViewController *controller : controllers)
        pages.append(controller->page());
    return pages;
}

// Replaces the application's clock with a fixed time that tests move by hand. Waiting for real
// events therefore does not carry a turn forward; only advance does.
class PageCurlTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The theme manager is shared by the whole process, so its themes are set up only when no
        // earlier test has done so.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
        m_now = QDateTime::currentDateTimeUtc();
        OVClock::setTimeSource([this] { return m_now; });
    }
    void TearDown() override
    {
        // The time source captures this fixture and must be removed before the fixture is
        // destroyed.
        OVClock::setTimeSource({});
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        // Queued renders are dropped, then running ones and pool threads are waited for, and the
        // events they posted are delivered, before the base class tears down the home they were
        // started in. Running into the 60-second limit does not fail the test.
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }
    // Moves the clock on and lets the turn's ticks read it.
    void advance(int ms)
    {
        // The time changes before the notice goes out, so whoever reacts to the notice reads the
        // new time. The 60 milliseconds of event handling are real time for ticks to arrive and do
        // not count towards the turn.
        m_now = m_now.addMSecs(ms);
        OVClock::timeDidChange();
        TestWait::processEventsFor(60);
    }
    std::unique_ptr<PVViewController> showCurl(const std::shared_ptr<PVDocument> &document, qint64 pageMode, bool pairFirst,
                                               QSize size = QSize(1024, 768))
    {
        // Transition, page mode and pairing are set before the reader is shown, so it first
        // appears in the layout under test. Page mode 0 shows single pages and 1 shows pairs.
        auto reader = std::make_unique<PVViewController>(document);
        reader->documentController()->setPageTransition(PVPageTransition::PageCurl);
        reader->documentController()->setPageMode(PVPageMode(pageMode));
        reader->documentController()->setDoublePageModeOnFirstPage(pairFirst);
        reader->hud()->setThumbnailBarMode(PVThumbnailBarMode::None);
        reader->resize(size);
        reader->show();
        // An EXPECT, because the ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        return reader;
    }
    // Null when the reader's content controller is of another type, that is, when it does not show
    // its pages by curling.
    static PVPageViewController *curl(PVViewController &reader) { return dynamic_cast<PVPageViewController *>(reader.contentController()); }

    // Changed only at set-up and by advance; it stands still in between.
    QDateTime m_now;
};

// The pairs a reader turns through, from its first to its last, and nothing beyond either end.
TEST_F(PageCurlTest, PairsRunFromTheCoverToTheEndWithBlankPagesWhereTheyFall)
{
    const quint64 blank = kPVBlankPageBeforeCover;
    // The pairs list the whole run from first to last, with blank pages by number; coverVisible
    // lists what the reader reports at the start, where the blank before the cover is left out.
    struct Case
    {
        int pages;
        bool pairFirst;
        QList<QList<quint64>> pairs;
        QList<quint64> coverVisible;
    };
    // With the cover alone, four pages end in the pair 3 and 4, where 4 is past the last index and
    // so blank; five pages end in the same pair with both real. With the first page paired, four
    // pages fill two pairs and need no blank.
    const Case cases[] = {
        {4, false, {{blank, 0}, {1, 2}, {3, 4}}, {0}},
        {5, false, {{blank, 0}, {1, 2}, {3, 4}}, {0}},
        {4, true, {{0, 1}, {2, 3}}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, first page paired " << c.pairFirst);
        auto reader = showCurl(curlDocument(c.pages), 1, c.pairFirst);
        PVPageViewController *controller = curl(*reader);
        ASSERT_NE(controller, nullptr);
        // The value is 2 for pairs, which turn about the middle, and 1 for single pages.
        EXPECT_EQ(controller->splineLocation(), 2);
        EXPECT_EQ(controller->visiblePageNumbers(), c.coverVisible);
        EXPECT_TRUE(controller->controllersBefore().isEmpty());
        QList<QList<quint64>> seen{curlPages(controller->viewControllers())};
        // Five steps are more than any case needs, so a run that went past its end would add pairs
        // and fail the comparison, yet could not loop for ever.
        for (int step = 0; step < 5; ++step) {
            const QList<PVSinglePageViewController *> next = controller->controllersAfter();
            if (next.isEmpty())
                break;
            // Reports a completed turn directly, without animation, so the clock need not move.
            controller->didFinishTurn(next, true);
            seen.append(curlPages(controller->viewControllers()));
        }
        EXPECT_EQ(seen, c.pairs);
        // The blank pages show nothing; the last real page is current.
        for (PVSinglePageViewController *shown : controller->viewControllers()) {
            if (shown->page() >= quint64(c.pages)) {
                EXPECT_TRUE(shown->pageView()->isHidden());
            }
        }
        // The reader's page is the left one of the last pair: 3 for five pages, although page 4 is
        // visible too.
        EXPECT_EQ(reader->page(), seen.last().first());
        // Back to the start, and no further.
        for (int step = 0; step < 5; ++step) {
            const QList<PVSinglePageViewController *> previous = controller->controllersBefore();
            if (previous.isEmpty())
                break;
            controller->didFinishTurn(previous, true);
        }
        EXPECT_EQ(curlPages(controller->viewControllers()), c.pairs.first());
        EXPECT_EQ(reader->page(), 0u);
        EXPECT_EQ(controller->visiblePageNumbers(), c.coverVisible);
        // Controllers that left the screen wait for reuse instead of piling up.
        EXPECT_LE(controller->transitionHelper()->recycledCount(), 4);
    }
    // Single pages: the spine at the left.
    auto single = showCurl(curlDocument(3), 0, false);
    EXPECT_EQ(curl(*single)->splineLocation(), 1);
    EXPECT_EQ(single->visiblePageNumbers(), QList<quint64>({0}));
}

TEST_F(PageCurlTest, SetPageTurnsOnlyToAnotherPairAndNeverWhileZoomedIn)
{
    // The pairs here are the blank with 0, then 1 and 2, 3 and 4, 5 and 6, and 7 with a blank.
    auto reader = showCurl(curlDocument(8), 1, false);
    PVPageViewController *controller = curl(*reader);
    ASSERT_NE(controller, nullptr);
    // Without animation the new pair is in place on return.
    reader->setPage(3, false);
    EXPECT_EQ(curlPages(controller->viewControllers()), QList<quint64>({3, 4}));
    // Page 4 is the right page of the pair shown: nothing turns.
    reader->setPage(4, true);
    EXPECT_FALSE(controller->curlView()->isTurning());
    EXPECT_EQ(curlPages(controller->viewControllers()), QList<quint64>({3, 4}));
    // Page 6 turns forward, page 1 back; each turn runs its time on the clock.
    reader->setPage(6, true);
    EXPECT_TRUE(controller->curlView()->isTurning());
    EXPECT_TRUE(controller->curlView()->isTurningForward());
    // Ten milliseconds past the full length, so the turn is over whatever the rounding. The pair
    // shown is the one containing the page asked for, 5 and 6.
    advance(PVPageCurlView::kTurnDurationMs + 10);
    EXPECT_FALSE(controller->curlView()->isTurning());
    EXPECT_EQ(curlPages(controller->viewControllers()), QList<quint64>({5, 6}));
    reader->setPage(1, true);
    EXPECT_TRUE(controller->curlView()->isTurning());
    EXPECT_FALSE(controller->curlView()->isTurningForward());
    advance(PVPageCurlView::kTurnDurationMs + 10);
    EXPECT_EQ(curlPages(controller->viewControllers()), QList<quint64>({1, 2}));

    // Zoomed in, a drag moves nothing and no turn begins.
    controller->scrollView()->setZoomScale(2, false);
    EXPECT_FALSE(controller->gestureRecognizerShouldBegin());
    QWidget *view = controller->curlView();
    // A drag of 400 points to the left would be long enough to turn a page at normal zoom.
    curlMouse(view, QEvent::MouseButtonPress, QPointF(900, 400));
    curlMouse(view, QEvent::MouseMove, QPointF(500, 400));
    curlMouse(view, QEvent::MouseButtonRelease, QPointF(500, 400));
    EXPECT_FALSE(controller->curlView()->isTurning());
    EXPECT_EQ(curlPages(controller->viewControllers()), QList<quint64>({1, 2}));
    // Zoom goes back to 1 first, so that the view lock alone is what refuses the gesture.
    controller->scrollView()->setZoomScale(1, false);
    reader->locks()->setViewLockEnabled(true);
    EXPECT_FALSE(controller->gestureRecognizerShouldBegin());
}

// A real manual turned page by page with drags and keys; a turn stopped half way is grabbed in
// both themes.
TEST_F(PageCurlTest, ARealManualTurnsByDragsAndKeysAndHalfATurnShowsTheFold)
{
    if (!QFile::exists(kCurlTasn1))
        GTEST_SKIP() << "libtasn1-doc is not installed";
    std::shared_ptr<PVDocument> document(PVDocument::documentWithURL(QUrl::fromLocalFile(kCurlTasn1)));
    auto reader = showCurl(document, 0, false, QSize(768, 1024));
    PVPageViewController *controller = curl(*reader);
    ASSERT_NE(controller, nullptr);
    // Clipped to its pages: the manual's letter-size page fitted to the width.
    QWidget *view = controller->curlView();
    // A page of 612 by 792 widened to 768 is 993.9 high, rounded to 994. The drag positions below
    // count on this size.
    ASSERT_EQ(view->size(), QSize(768, 994));

    // A drag two thirds across turns the page once let go; one a quarter across falls back.
    struct Case
    {
        double to;
        quint64 page;
    };
    // The cases build on one another. The first drag covers 490 of 768 points and turns to page 1,
    // the second covers 180 and leaves it at 1, and the third turns to 2.
    const Case cases[] = {{250, 1}, {560, 1}, {250, 2}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.to);
        curlMouse(view, QEvent::MouseButtonPress, QPointF(740, 500));
        for (int i = 1; i <= 8; ++i)
            curlMouse(view, QEvent::MouseMove, QPointF(740 + (c.to - 740) * i / 8.0, 500));
        EXPECT_TRUE(controller->curlView()->isTurning());
        curlMouse(view, QEvent::MouseButtonRelease, QPointF(c.to, 500));
        // After the release the page still has to run on or fall back, and one full turn time
        // covers either.
        advance(PVPageCurlView::kTurnDurationMs + 10);
        EXPECT_FALSE(controller->curlView()->isTurning());
        EXPECT_EQ(reader->page(), c.page);
    }
    // A drag to the right turns back.
    curlMouse(view, QEvent::MouseButtonPress, QPointF(30, 500));
    for (int i = 1; i <= 8; ++i)
        curlMouse(view, QEvent::MouseMove, QPointF(30 + 600 * i / 8.0, 500));
    curlMouse(view, QEvent::MouseButtonRelease, QPointF(630, 500));
    advance(PVPageCurlView::kTurnDurationMs + 10);
    EXPECT_EQ(reader->page(), 1u);
    // The keys turn too.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // Keys go to the scroll view, while the drags above go to the curl view inside it.
    QApplication::sendEvent(controller->scrollView(), &right);
    advance(PVPageCurlView::kTurnDurationMs + 10);
    EXPECT_EQ(reader->page(), 2u);

    // Half a turn: the clock stops half way through.
    ASSERT_TRUE(TestWait::until([&] {
        PVPageView *shown = reader->pageViewForPage(2);
        return shown && !shown->isRendering();
    }, 60000));
    reader->setPage(3, true);
    ASSERT_TRUE(controller->curlView()->isTurning());
    advance(PVPageCurlView::kTurnDurationMs / 2);
    // The clock now stands at the middle of the turn, and the waits that follow, however long,
    // leave it there.
    EXPECT_NEAR(controller->curlView()->progress(), 0.5, 0.05);
    // The page beneath has rendered: the next tick pictures it.
    ASSERT_TRUE(TestWait::until([&] {
        PVPageView *beneath = reader->pageViewForPage(3);
        return beneath && !beneath->isRendering();
    }, 60000));
    TestWait::processEventsFor(200);
    // Moves no time but sends the clock's notice, so the view draws again with the rendered page
    // beneath at the same progress.
    advance(0);
    EXPECT_NEAR(controller->curlView()->progress(), 0.5, 0.05);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (const QString &mode : {QStringLiteral("day"), QStringLiteral("night")}) {
        // Switches only when the theme in force is not the wanted one, so the loop works whichever
        // theme the test starts in.
        if ((mode == QLatin1String("day")) != themes->isDayMode())
            themes->nextTheme();
        TestWait::processEventsFor(100);
        const QImage image = reader->grab().toImage();
        EXPECT_FALSE(image.isNull());
        // Pictures are written only when the variable names a folder; the grab itself is checked
        // either way.
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(QStringLiteral("page-turn-half-%1.png").arg(mode)));
    }
    // Half a turn was left, so a full turn time more is sure to finish it.
    advance(PVPageCurlView::kTurnDurationMs);
    EXPECT_EQ(reader->page(), 3u);
}

} // namespace

TEST_F(PageCurlTest, ClippedToItsPagesTheTurningViewTakesThePagesSizeNotTheArea)
{
    struct Case
    {
        QList<QSizeF> boxes;
        QSizeF available;
        bool zoomSmall;
        QSizeF size;
    };
    // The first page is limited by width: 768 / 612 gives a height of 994. With zoomSmall off, a
    // page smaller than the area keeps its own size. Two pages side by side are 1224 wide, and
    // 1024 / 1224 brings 792 down to 663. A box without width gives no size at all.
    const Case cases[] = {
        {{QSizeF(612, 792)}, QSizeF(768, 1024), true, QSizeF(768, 994)},
        {{QSizeF(612, 792)}, QSizeF(768, 1024), false, QSizeF(612, 792)},
        {{QSizeF(612, 792), QSizeF(612, 792)}, QSizeF(1024, 768), true, QSizeF(1024, 663)},
        {{QSizeF(612, 792), QSizeF(0, 792)}, QSizeF(1024, 768), true, QSizeF()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PVPageViewController::clippedViewSize(c.boxes, c.available, c.zoomSmall), c.size) << c.boxes.size() << " pages";

    auto reader = showCurl(curlDocument(3), 0, false, QSize(768, 1024));
    PVPageViewController *controller = curl(*reader);
    ASSERT_NE(controller, nullptr);
    EXPECT_TRUE(reader->clipToPageBoundaries());
    // The first layout may come after the reader appears, so the clipped size is waited for.
    ASSERT_TRUE(TestWait::until([&] { return controller->scrollView()->unzoomedContentSize() == QSizeF(768, 994); }))
        << controller->scrollView()->unzoomedContentSize().width() << " x " << controller->scrollView()->unzoomedContentSize().height();
    reader->setClipToPageBoundaries(false);
    // Read without waiting: switching clipping off must take effect at once, and the content then
    // fills the viewport.
    EXPECT_EQ(controller->scrollView()->unzoomedContentSize(), controller->scrollView()->boundsSizeOfViewport());
}
