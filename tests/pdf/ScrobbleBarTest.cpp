/*
 * Tests a reader's scrobble bar inside a live PVViewController opened on generated PDFs: which
 * pages its slots stand for, which page a touch picks, and how its thumbnails fill in and change.
 * Apart from the sampling test, each test gets its bar from showReader, sends it mouse events or
 * marks a page, then polls with TestWait, because the results arrive while the event loop runs.
 * The render queue, the global thread pool and the theme manager are shared by the whole process,
 * so the fixture drains the first two before the next test starts.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Views/PVScrobbleBar.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

class ScrobbleBarTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    // The order matters: the reader goes first so that it can't queue more work, then the queue is
    // cancelled and given up to 60 seconds to empty. Waiting for the pool and processing events
    // afterwards lets late results be delivered before the base fixture tears down.
    void TearDown() override
    {
        reader.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }
    // Replaces any earlier reader, so a bar returned by a previous call must not be used again.
    // The bar is rebuilt before it is returned, so callers can read its slots and geometry at
    // once.
    PVScrobbleBar *showReader(int pages, int width)
    {
        QList<PDFFixtureBuilder::HandPage> list(pages);
        reader = std::make_unique<PVViewController>(std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(list))));
        reader->resize(width, 1024);
        reader->show();
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled() && reader->hud()->scrobbleBar(); }));
        PVScrobbleBar *bar = reader->hud()->scrobbleBar();
        bar->rebuildNow();
        return bar;
    }
    // Positions are in the bar's own coordinates, at half its height. The list must not be empty;
    // a single position sends no move and so makes a tap, a press and release at the same place.
    void drag(PVScrobbleBar *bar, const QList<double> &xs)
    {
        const double y = bar->height() / 2.0;
        const auto send = [&](QEvent::Type type, double x, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(x, y), bar->mapToGlobal(QPointF(x, y)), Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(bar, &event);
        };
        send(QEvent::MouseButtonPress, xs.first(), Qt::LeftButton);
        for (double x : xs.mid(1))
            send(QEvent::MouseMove, x, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, xs.last(), Qt::NoButton);
        QApplication::processEvents();
    }
    std::unique_ptr<PVViewController> reader;
};

TEST_F(ScrobbleBarTest, PagesAreSampledFromTheFirstToTheLastAndAlwaysIncrease)
{
    struct Case
    {
        quint64 slots, pages;
        QList<quint64> expected;
    };
    // For 4 slots over 7 pages, even steps of 6 / 3 = 2 would give 0, 2, 4, 6; the expected inner
    // picks lie one higher, while both ends stay fixed. One slot gets page 0, and no slots give an
    // empty list.
    const Case cases[] = {
        {4, 7, {0, 3, 5, 6}},
        {1, 50, {0}},
        {3, 3, {0, 1, 2}},
        {0, 10, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PVScrobbleBar::sampledPages(c.slots, c.pages), c.expected) << c.slots << " of " << c.pages;
    // Here the step is 99 / 29, about 3.41, so the multiples 3.41, 6.83 and 10.24 become 4, 7 and
    // 11. Strict growth means that no two slots show the same page.
    const QList<quint64> hundred = PVScrobbleBar::sampledPages(30, 100);
    EXPECT_EQ(hundred.mid(0, 4), (QList<quint64>{0, 4, 7, 11}));
    EXPECT_EQ(hundred.last(), 99u);
    for (qsizetype i = 1; i < hundred.size(); ++i)
        EXPECT_LT(hundred.at(i - 1), hundred.at(i));
}

TEST_F(ScrobbleBarTest, A764PointBarShows31SlotsAndADragTurnsPagesAsTheFingerMoves)
{
    PVScrobbleBar *bar = showReader(200, 764);
    EXPECT_EQ(bar->width(), 764);
    EXPECT_EQ(bar->height(), 44);
    EXPECT_EQ(bar->thumbCount(), 31u);
    // The content is centred: 764 - 742 leaves 22, which is 11 on each side.
    EXPECT_EQ(bar->contentWidth(), 742);
    EXPECT_EQ(bar->leftBorder(), 11);
    ASSERT_EQ(bar->thumbnailViews().size(), 31);
    EXPECT_EQ(bar->thumbnailViews().first()->x(), 11);
    EXPECT_EQ(bar->thumbnailViews().last()->property("page").toULongLong(), 199u);
    // The page label stands above the bar.
    EXPECT_LE(reader->hud()->pageLabel()->geometry().bottom(), bar->y());

    // The ends give page 0 and the last page; the middle a page in proportion.
    EXPECT_EQ(bar->pageForTouchX(0), 0);
    EXPECT_EQ(bar->pageForTouchX(763), 199);
    drag(bar, {30, 200, 400, 763});
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == 199u; })) << reader->page();
    // A tap at 400 of 764 is a little over halfway, near page 105 of 200, hence the bounds of 90
    // and 110 below.
    drag(bar, {400});
    const quint64 middle = quint64(bar->pageForTouchX(400));
    EXPECT_TRUE(TestWait::until([&] { return reader->page() == middle; })) << reader->page();
    EXPECT_GT(middle, 90u);
    EXPECT_LT(middle, 110u);
    // The marker follows the page it shows.
    EXPECT_NEAR(bar->pageMarker()->geometry().center().x(), 400, 15);
    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    for (const char *name : {"a", "b"}) {
        // The short wait lets the theme switched at the end of the previous pass be painted before
        // the grab.
        TestWait::processEventsFor(30);
        EXPECT_TRUE(reader->grab().save(QStringLiteral("%1/reader-scrobble-bar-%2.png").arg(folder, QLatin1String(name))));
        OVThemeManager::sharedThemeManager()->nextTheme();
    }
}

// A single slot samples page 0 alone, so the last page can be reached only if touches are mapped
// over the bar's width and not picked from the slots. Page 19 is visited first, so that the tap at
// 0 has a page to turn back from.
TEST_F(ScrobbleBarTest, OneSlotOrABarNarrowerThanAThumbnailStillReachesBothEnds)
{
    for (int width : {30, 10}) {
        PVScrobbleBar *bar = showReader(20, width);
        EXPECT_EQ(bar->width(), width);
        EXPECT_LE(bar->thumbCount(), 1u) << width;
        EXPECT_EQ(bar->pageForTouchX(0), 0) << width;
        EXPECT_EQ(bar->pageForTouchX(width - 1), 19) << width;
        drag(bar, {double(width - 1)});
        EXPECT_TRUE(TestWait::until([&] { return reader->page() == 19u; })) << width;
        drag(bar, {0});
        EXPECT_TRUE(TestWait::until([&] { return reader->page() == 0u; })) << width;
    }
}

}

// A bar shown before the cache holds any thumbnail fills in as the cache answers: every slot ends
// with a picture, none stays a grey placeholder.
TEST_F(ScrobbleBarTest, PlaceholdersGiveWayToThumbnailsAsTheCacheAnswers)
{
    PVScrobbleBar *bar = showReader(12, 764);
    const QList<QWidget *> thumbs = bar->thumbnailViews();
    ASSERT_EQ(thumbs.size(), 12);
    // Asks the bar for its views at every poll, so labels replaced in the meantime are counted
    // too. The cast is unchecked and relies on each view being a QLabel.
    const auto pictured = [&] {
        qsizetype count = 0;
        for (QWidget *thumb : bar->thumbnailViews())
            count += thumb && !static_cast<QLabel *>(thumb)->pixmap().isNull();
        return count;
    };
    EXPECT_TRUE(TestWait::until([&] { return pictured() == 12; }, 30000)) << pictured() << " of 12";
    for (QWidget *thumb : bar->thumbnailViews())
        EXPECT_TRUE(static_cast<QLabel *>(thumb)->styleSheet().isEmpty());
    if (const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR"); !folder.isEmpty()) {
        for (const char *name : {"a", "b"}) {
            TestWait::processEventsFor(30);
            bar->grab().save(QStringLiteral("%1/scrobble-bar-filled-%2.png").arg(folder, QLatin1String(name)));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }
}

// A mark added to a page reaches that page's thumbnail: the cache renders it again and the bar
// shows the new picture.
TEST_F(ScrobbleBarTest, AMarkedPageGetsItsThumbnailAgain)
{
    PVScrobbleBar *bar = showReader(12, 764);
    // Looks the label up afresh on each call, by its zero-based page property, and gives null when
    // no slot shows that page.
    const auto thumbOf = [&](quint64 page) -> QLabel * {
        for (QWidget *thumb : bar->thumbnailViews())
            if (thumb && thumb->property("page").toULongLong() == page)
                return static_cast<QLabel *>(thumb);
        return nullptr;
    };
    // The first picture must be there before the mark is added; otherwise its cache key could not
    // tell a new picture from the first one.
    ASSERT_TRUE(TestWait::until([&] { return thumbOf(3) && !thumbOf(3)->pixmap().isNull(); }, 30000));
    const qint64 before = thumbOf(3)->pixmap().cacheKey();
    auto square = std::make_shared<PVShapeAnnotation>();
    // Covers a whole 612 by 792 point page, so that the red fill dominates even a tiny thumbnail.
    square->setBoundingBox(QRectF(0, 0, 612, 792));
    square->setColor(Qt::red);
    square->setFillColor(Qt::red);
    reader->document()->addAnnotations({square}, 3);
    // Share of clearly red pixels, from 0 to 1. White has a high red value too, so green must also
    // be low: (255, 0, 0) counts, (255, 255, 255) doesn't. A null image gives 0 and avoids
    // dividing by zero.
    const auto redShare = [&] {
        const QImage image = thumbOf(3)->pixmap().toImage();
        qsizetype red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                red += qRed(image.pixel(x, y)) > 180 && qGreen(image.pixel(x, y)) < 100;
        return image.isNull() ? 0.0 : double(red) / double(image.width() * image.height());
    };
    EXPECT_TRUE(TestWait::until([&] { return thumbOf(3)->pixmap().cacheKey() != before && redShare() > 0.5; }, 30000)) << redShare();
    // The neighbouring page must stay unmarked. At its centre red minus green is 0 for white or
    // grey and 255 for pure red; a thumbnail with no picture yet gives 1 and passes.
    EXPECT_LT([&] {
        const QImage image = thumbOf(2)->pixmap().toImage();
        return image.isNull() ? 1 : qRed(image.pixel(image.width() / 2, image.height() / 2)) - qGreen(image.pixel(image.width() / 2, image.height() / 2));
    }(), 50);
}
