/*
 * Checks the strip of page thumbnails along the reader's bottom edge, first as bare layout
 * arithmetic and then in a live reader of 200 pages. In the live test control runs both ways: a
 * page set on the reader must select and centre its thumbnail, and a tap on a thumbnail must set
 * the reader's page. The fixture owns the reader and drains the shared render queue after each
 * test. Page numbers passed in the code count from zero.
 */
#include "core/OVDeviceIdiom.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVThumbnailBar.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QScrollBar>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// The events go straight to the given widget without hit testing, so the point must be in that
// widget's own coordinates. Posted work runs before the return, so callers can check the result at
// once.
void thumbnailBarTap(QWidget *widget, const QPoint &at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

class ThumbnailBarTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The reader goes first, so that it can't ask for more pictures while the queue is being
        // emptied.
        reader.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        // Pool workers finish here, and the next line delivers what they posted while the test's
        // home still stands.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }
    std::unique_ptr<PVViewController> reader;
};

TEST_F(ThumbnailBarTest, TheFlowLayoutPutsAStripSidewaysAndWrapsAGridOnWholePixels)
{
    PVIntegralCollectionViewFlowLayout strip(true);
    strip.setItemSize(QSizeF(56, 80));
    strip.setMinimumInteritemSpacing(10);
    strip.setSectionInset(QMarginsF(4, 0, 4, 4));
    // 85 less the bottom inset of 4 and the item's 80 leaves 1; half of it, rounded up, is the top
    // of 1 expected below.
    strip.prepareLayout(85, 200);
    // The one point the insets leave is shared above and below.
    EXPECT_EQ(strip.frameForItem(0), QRect(4, 1, 56, 80));
    EXPECT_EQ(strip.frameForItem(2), QRect(136, 1, 56, 80));
    EXPECT_EQ(strip.contentWidth(), 4 + 200 * 56 + 199 * 10 + 4);
    // The pair holds the first and the last item, both included: item 2 covers x 136 to 191, item
    // 3 covers 202 to 257, and item 4 starts at 268, past the rect's end at 260.
    EXPECT_EQ(strip.itemRangeInRect(QRect(140, 0, 120, 85)), std::make_pair(2, 3));
    EXPECT_EQ(strip.frameForItem(200), QRect());

    PVIntegralCollectionViewFlowLayout grid(false);
    grid.setItemSize(QSizeF(170.4, 220.6));
    grid.setMinimumInteritemSpacing(10);
    grid.setSectionInset(QMarginsF(10, 10, 10, 10));
    grid.prepareLayout(768, 1000);
    // The insets leave 748: four items of 170 with three gaps of 10 need 710, a fifth would need
    // 890.
    EXPECT_EQ(grid.columns(), 4);
    // Whole pixels; the last column ends at the right inset.
    EXPECT_EQ(grid.frameForItem(0).size(), QSize(170, 221));
    EXPECT_EQ(grid.frameForItem(3).right() + 1, 768 - 10);
    EXPECT_EQ(grid.frameForItem(4).top(), 10 + 221 + 10);
    EXPECT_EQ(grid.itemRangeInRect(QRect(0, 0, 768, 100)).first, 0);
    // Only 80 is left for an item 170 wide, yet the layout keeps one column.
    grid.prepareLayout(100, 5);
    EXPECT_EQ(grid.columns(), 1);
}

TEST_F(ThumbnailBarTest, TheReadersStripFollowsThePageAndATapTurnsToThePageTapped)
{
    reader = std::make_unique<PVViewController>(
        std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(200)))));
    reader->hud()->setThumbnailBarMode(PVThumbnailBarMode::Thumbnails);
    reader->resize(768, 1024);
    reader->show();
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->hud()->thumbnailBar(); }));
    PVThumbnailBar *bar = reader->hud()->thumbnailBar();
    EXPECT_EQ(reader->hud()->scrobbleBar(), nullptr);
    ASSERT_TRUE(TestWait::until([&] { return bar->isVisible() && !bar->visibleCells().isEmpty(); }));
    // 135 high on the tablet (85 on a phone).
    EXPECT_EQ(bar->height(), OVIsPadIdiom() ? 135 : 85);
    EXPECT_EQ(bar->width(), reader->width());
    EXPECT_EQ(bar->mapTo(reader.get(), QPoint(0, bar->height())).y(), reader->height());
    EXPECT_EQ(bar->numberOfItems(), 200);
    // Only the thumbnails in sight have cells.
    EXPECT_LT(bar->visibleCells().size(), 15);

    // The reader turns: the strip selects the page and brings it to the middle.
    ASSERT_TRUE(reader->setPage(150, false));
    EXPECT_EQ(bar->indexesForSelectedItems(), QList<int>{150});
    // Item frames are in content coordinates; taking off the scroll offset gives the place in the
    // viewport.
    const QRect frame = bar->frameForItem(150).translated(-bar->contentOffset());
    EXPECT_NEAR(frame.center().x(), bar->viewport()->width() / 2, 1);
    ASSERT_NE(bar->cellForPage(150), nullptr);
    EXPECT_EQ(bar->cellForPage(150)->page(), 150u);
    EXPECT_EQ(bar->cellForPage(PVDocument::kNotFound), nullptr);
    EXPECT_TRUE(TestWait::until([&] { return bar->cellForPage(150)->hasImage(); }, 60000));

    // A tap on the thumbnail right of the middle one turns to that page.
    const QRect next = bar->frameForItem(151).translated(-bar->contentOffset());
    thumbnailBarTap(bar->viewport(), next.center());
    EXPECT_EQ(reader->page(), 151u);
    EXPECT_EQ(bar->indexesForSelectedItems(), QList<int>{151});

    // The ends stay reachable.
    ASSERT_TRUE(reader->setPage(199, false));
    // The last thumbnail can't reach the middle, so the offset stops at the end of the scroll
    // range.
    EXPECT_EQ(bar->contentOffset().x(), bar->horizontalScrollBar()->maximum());
    ASSERT_NE(bar->cellForPage(199), nullptr);

    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    TestWait::until([&] { return bar->cellForPage(199)->hasImage(); }, 60000);
    TestWait::processEventsFor(30);
    EXPECT_TRUE(reader->grab().save(QStringLiteral("%1/thumbnail-bar-day.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();
    TestWait::processEventsFor(30);
    EXPECT_TRUE(reader->grab().save(QStringLiteral("%1/thumbnail-bar-night.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();
}

}
