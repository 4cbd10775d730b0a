/*
 * Drives the thumbnail grid through a real reader pushed on a navigation controller, and checks
 * what the user would see: which pages are listed, where the tiles stand, what a press does and
 * which pixels are painted. A typical test writes a small PDF, shows the reader, switches its view
 * mode and then talks to the grid controller and its cells. Pictures, layout and animations arrive
 * through the event loop, so the tests wait on conditions before they check such results. The
 * render cache, themes, clock and accessibility observer are shared by the process, so a test that
 * replaces the clock, the observer or the cache's size puts it back. Page indexes count from zero,
 * while spoken names and most remarks count from one.
 */
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVBookmarkParser.h"
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVReaderBars.h"
#include "pdfreader/Controller/PVReaderGrid.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVBarButtonItems.h"
#include "pdfreader/PVLabelViews.h"
#include "pdfreader/PVPageLabelView.h"
#include "pdfreader/Views/PVFilterContainerView.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVThumbnailBar.h"
#include "pdf/Cache/PVCache.h"
#include "platform/application/OVAccessibility.h"
#include "platform/foundation/OVClock.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "ReaderScreenFixture.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QToolButton>
#include <QWidgetAction>

#include <gtest/gtest.h>

namespace {

// There is no hit testing here: the caller chooses the receiver and gives the point in its
// coordinates. A test that cares whether a real pointer would land there has to check that
// separately.
void thumbnailGridTap(QWidget *widget, const QPoint &at)
{
    const QPointF global = widget->mapToGlobal(QPointF(at));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    QApplication::processEvents();
}

// Counts the presses that reach a widget.
struct ThumbnailGridPressCounter : QObject
{
    int presses = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a press and 0 for every other event.
        presses += event->type() == QEvent::MouseButtonPress;
        // False lets the event go on to the widget, so counting doesn't change what the widget
        // does.
        return false;
    }
};

class ThumbnailGridTest : public ReaderScreenFixture
{
protected:
    // Builds a mark that belongs to no page yet; the page index given to addAnnotations decides
    // where it goes. The contents only tell one mark from another.
    static PVAnnotationRef gridSquare(const QString &contents)
    {
        auto shape = std::make_shared<PVShapeAnnotation>();
        shape->setShapeType(PVShapeAnnotation::Square);
        shape->setBoundingBox(QRectF(100, 100, 80, 80));
        shape->setContents(contents);
        return shape;
    }
    // Twelve pages read from a file, pushed as the document viewer pushes the reader, the view
    // mode switch in its bar.
    PVViewController *showReader(const QList<PDFFixtureBuilder::HandPage> &pages = QList<PDFFixtureBuilder::HandPage>(12))
    {
        const QString path = dir.filePath(QStringLiteral("manual.pdf"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PDFFixtureBuilder::handMadePDF(pages));
        // The file is closed before the document opens it, so that the buffered bytes are on disk
        // by then.
        file.close();
        navigation = std::make_unique<OVNavigationController>(new QWidget);
        // The landscape size matters: the flight test relies on the reader showing two pages side
        // by side.
        navigation->resize(1024, 768);
        navigation->show();
        reader = new PVViewController(std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path))));
        navigation->pushViewController(reader, false);
        EXPECT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
        // The mode switch goes in as the action that wraps its custom view, the bookmark item as
        // itself. Tests use both to see how the bar changes with the mode.
        reader->setRightBarButtonItems({reader->bars()->viewModeButtonItem()->customViewAction(), reader->bars()->bookmarkButtonItem()});
        return reader;
    }
    // Every tile shown has its picture, faded in whole.
    static bool thumbnailGridSettled(PVThumbnailViewController *grid)
    {
        // An empty list must count as not settled, because all_of is true for an empty range and a
        // wait would end before the first tile exists.
        const QList<OVCollectionViewCell *> cells = grid->visibleCells();
        return !cells.isEmpty() && std::all_of(cells.begin(), cells.end(), [](OVCollectionViewCell *cell) {
            // The cast is unchecked, so this helper is only for a grid whose cells are all of this
            // tile type.
            const auto *tile = static_cast<PVThumbnailGridViewCell *>(cell);
            return tile->hasImage() && !tile->isImageFading();
        });
    }
    QTemporaryDir dir;
    // A QPointer watches the reader without owning it and turns null when the reader is destroyed.
    QPointer<PVViewController> reader;
};



// Follows one visit to the grid from the mode switch through each filter and back by a tap. The
// marks are set up so that each rule of the annotated filter has a page that would show up wrongly
// if the rule were dropped.
TEST_F(ThumbnailGridTest, TheSwitchOpensTheGridItsFiltersListExactlyTheirPagesAndATapReturnsToThePage)
{
    showReader();
    const auto document = reader->document();
    // Pages 3 and 8 carry marks; page 5 only a link and page 6 only a deleted mark.
    document->addAnnotations({gridSquare("Check")}, 2);
    document->addAnnotations({gridSquare("Gear")}, 7);
    auto link = std::make_shared<PVLinkAnnotation>();
    link->setBoundingBox(QRectF(10, 10, 40, 20));
    document->addAnnotations({link}, 4);
    // The pointer is kept because the mark is flagged as deleted only after it has joined the
    // document.
    const PVAnnotationRef deleted = gridSquare("gone");
    document->addAnnotations({deleted}, 5);
    deleted->setDeleted(true);
    // The later page is bookmarked first on purpose: the bookmark filter is expected to list 9
    // before 1, so the order of adding shows and not the page order.
    document->bookmarkParser()->addBookmarkForPage(9, 12);
    document->bookmarkParser()->addBookmarkForPage(1, 12);

    PVSegmentedControl *segment = reader->bars()->viewModeButtonItem()->viewModeSegment();
    ASSERT_TRUE(TestWait::until([&] { return segment->isVisible(); }));
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    EXPECT_TRUE(reader->bars()->bookmarkButtonItem()->isAvailable());
    int modes = 0;
    // Counts the mode signals, so that the repeated setViewMode below can be shown to send none.
    QObject::connect(reader.data(), &PVViewController::viewModeChanged, reader.data(), [&modes] { ++modes; });
    thumbnailGridTap(segment, segment->segmentRect(1).center().toPoint());
    EXPECT_EQ(reader->viewMode(), PVViewMode::Thumbnails);
    ASSERT_TRUE(reader->grid()->isThumbnailControllerLoaded());
    PVThumbnailViewController *grid = reader->grid()->thumbnailController();
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(reader->bars()->bookmarkButtonItem()->isAvailable());
    // Being unavailable also takes the item's widget out of the navigation bar, not just its
    // enabled state.
    EXPECT_EQ(navigation->widgetForBarButtonItem(reader->bars()->bookmarkButtonItem()), nullptr);
    // Setting the mode it has does nothing.
    reader->setViewMode(PVViewMode::Thumbnails, false);
    EXPECT_EQ(modes, 1);

    ASSERT_NE(grid->filterSegment(), nullptr);
    EXPECT_EQ(PVThumbnailViewController::stringsForFilterOptions(grid->filterOptions()),
              (QStringList{"All", "Bookmarked", "Annotated"}));
    // With "All" chosen there is no page list at all, rather than a list of all twelve pages; the
    // item count then comes from the document.
    EXPECT_FALSE(grid->filteredPages().has_value());
    EXPECT_EQ(grid->numberOfItems(), 12);
    ASSERT_TRUE(TestWait::until([&] { return !grid->visibleCells().isEmpty(); }));
    // The first row starts below the filter header, with 15 more as the top margin.
    EXPECT_EQ(grid->frameForItem(0).top(), PVThumbnailViewController::kFilterHeaderHeight + 15);

    OVSegmentedControl *filter = grid->filterSegment();
    thumbnailGridTap(filter, filter->segmentRect(2).center().toPoint());
    ASSERT_TRUE(grid->filteredPages().has_value());
    // Indexes 2 and 7 are pages 3 and 8. The link on index 4 and the deleted mark on index 5 are
    // left out.
    EXPECT_EQ(*grid->filteredPages(), (QList<quint64>{2, 7}));
    EXPECT_EQ(grid->activeFilter(), quint64(PVThumbnailViewController::FilterAnnotated));
    EXPECT_EQ(grid->numberOfItems(), 2);
    // A page the filter leaves out has no cell to scroll to.
    EXPECT_EQ(grid->cellForPage(4), nullptr);
    // A new mark elsewhere joins the annotated pages.
    document->addAnnotations({gridSquare("Flaps")}, 10);
    // The list grows from {2, 7} by index 10 without the filter being chosen again. The update may
    // come later, hence the wait.
    ASSERT_TRUE(TestWait::until([&] { return grid->numberOfItems() == 3; }));
    thumbnailGridTap(filter, filter->segmentRect(1).center().toPoint());
    EXPECT_EQ(*grid->filteredPages(), (QList<quint64>{9, 1}));

    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    thumbnailGridTap(filter, filter->segmentRect(0).center().toPoint());
    // The page's picture has landed in its tile (the switch flew it there), every picture faded in.
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->isViewModeAnimating() && thumbnailGridSettled(grid); }, 60000));
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Two rounds give one picture in each of two themes; the file name and the expected text
    // colour are both taken from the theme in force in that round.
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(30);
        EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/thumbnail-grid-%2.png").arg(folder, themes->isDayMode() ? "day" : "night")));
        // The filter's unselected titles read as the theme's text.
        EXPECT_EQ(filter->titleTextColor(), themes->isDayMode() ? QColor(Qt::black) : themes->currentTheme()->colorForName("textColor"));
        themes->nextTheme();
    }

    // A tap on page 8's tile returns to the pages there.
    thumbnailGridTap(filter, filter->segmentRect(2).center().toPoint());
    // The annotated list now holds 2, 7 and 10, so the tile for index 7 must exist before it can
    // be tapped.
    ASSERT_TRUE(TestWait::until([&] { return grid->cellForPage(7) != nullptr; }));
    // Frames are asked for by place in the filtered list, cells by page: item 1 here is page index
    // 7. The offset is taken off to get viewport coordinates for the tap.
    const QRect tile = grid->frameForItem(1).translated(-grid->contentOffset());
    thumbnailGridTap(grid->viewport(), tile.center());
    EXPECT_EQ(reader->viewMode(), PVViewMode::Document);
    EXPECT_EQ(reader->page(), 7u);
    EXPECT_FALSE(grid->isVisible());
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    EXPECT_TRUE(reader->bars()->bookmarkButtonItem()->isAvailable());
}

// Covers the header's hit area, which is not its whole rectangle: the band across the top and the
// switch count, the empty part beside an overhanging switch doesn't. It is checked first by asking
// the header and then by sending presses and seeing who receives them.
TEST_F(ThumbnailGridTest, TheHeaderHoldsItsSwitchBelowItsBandAndKeepsOnlyPressesOnTheSwitchOrTheBand)
{
    showReader();
    reader->document()->addAnnotations({gridSquare("Check")}, 4);
    reader->setViewMode(PVViewMode::Thumbnails, false);
    ASSERT_TRUE(reader->grid()->isThumbnailControllerLoaded());
    PVThumbnailViewController *grid = reader->grid()->thumbnailController();
    // A deep top margin puts the switch half below the header's band.
    grid->setThumbnailMargin(QMarginsF(15, 90, 15, 15));
    ASSERT_TRUE(TestWait::until([&] { return grid->isVisible() && grid->filterHeader() && grid->filterSegment(); }));
    PVFilterContainerView *header = grid->filterHeader();
    OVSegmentedControl *filter = grid->filterSegment();
    // The switch's geometry is in its parent's coordinates, so the points built from it below fit
    // the header only if the header is that parent.
    ASSERT_EQ(filter->parentWidget(), header);
    const QRect switchFrame = filter->geometry();
    EXPECT_EQ(header->bandHeight(), PVThumbnailViewController::kFilterHeaderHeight);
    // Without an overhang the cases below would all lie in the band and prove nothing, so the test
    // stops here if there is none.
    ASSERT_GT(switchFrame.bottom(), header->bandHeight());
    EXPECT_GT(header->height(), switchFrame.bottom());

    struct Case
    {
        const char *what;
        QPoint point;
        bool inside;
    };
    const Case cases[] = {
        {"the switch in the band", QPoint(switchFrame.center().x(), switchFrame.top() + 1), true},
        {"the switch below the band", QPoint(switchFrame.center().x(), switchFrame.bottom() - 1), true},
        {"the band beside the switch", QPoint(2, 10), true},
        {"the overhang beside the switch", QPoint(2, switchFrame.bottom() - 1), false},
        {"past the view", QPoint(header->width() + 5, 10), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(header->pointInside(c.point), c.inside) << c.what;

    // A press where a pointer would land, on the part of the switch below the band, chooses it.
    const QPoint atSegment = filter->segmentRect(2).center().toPoint();
    // Three pixels above the switch's lower edge, in the column of the "Annotated" segment.
    const QPoint low(atSegment.x(), filter->height() - 3);
    const QPoint inViewport = filter->mapTo(grid->viewport(), low);
    ASSERT_GT(filter->mapTo(header, low).y(), header->bandHeight());
    // The tap helper skips hit testing, so this asks the viewport which child a real pointer would
    // reach at that point.
    EXPECT_EQ(grid->viewport()->childAt(inViewport), filter);
    thumbnailGridTap(filter, low);
    EXPECT_EQ(grid->activeFilter(), quint64(PVThumbnailViewController::FilterAnnotated));
    EXPECT_EQ(*grid->filteredPages(), (QList<quint64>{4}));

    // The overhang beside the switch lets the press on to the grid; the band keeps its own.
    struct Press
    {
        const char *what;
        QPoint point;
        bool kept;
    };
    // Both points are 2 from the left edge, clear of the switch, and differ only in height: one in
    // the band, one under it.
    const Press presses[] = {{"band", QPoint(2, 10), true}, {"overhang", QPoint(2, switchFrame.bottom() - 1), false}};
    ThumbnailGridPressCounter counter;
    // The counter sits on the viewport and not on the header, so it sees only what the header lets
    // through. As a local QObject it drops out as a filter when the test ends.
    grid->viewport()->installEventFilter(&counter);
    for (const Press &p : presses) {
        counter.presses = 0;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(p.point), header->mapToGlobal(QPointF(p.point)), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        // Qt passes a mouse press that a widget ignores on to its parent. A press the header
        // accepts therefore leaves the count at 0, one it ignores brings it to 1.
        QApplication::sendEvent(header, &press);
        EXPECT_EQ(counter.presses, p.kept ? 0 : 1) << p.what;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(p.point), header->mapToGlobal(QPointF(p.point)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // Each press gets its release, so that no half-finished click carries over to the next
        // case.
        QCoreApplication::sendEvent(header, &release);
    }

    const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    TestWait::processEventsFor(30);
    EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/thumbnail-grid-deep-header-night.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();
    TestWait::processEventsFor(30);
    EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/thumbnail-grid-deep-header-day.png").arg(folder)));
    OVThemeManager::sharedThemeManager()->nextTheme();
}

// Works on a bare control without a reader. Both image segments get a selected image, so moving
// the selection must swap two pictures: the new segment gains its selected one and the old falls
// back to its normal one.
TEST_F(ThumbnailGridTest, TheSegmentShowsItsSelectedImageOnlyOnTheSelectedSegment)
{
    QImage normal(10, 10, QImage::Format_ARGB32);
    normal.fill(Qt::gray);
    QImage selected(10, 10, QImage::Format_ARGB32);
    selected.fill(Qt::white);
    PVSegmentedControl segment;
    segment.insertSegmentWithImage(normal, 0);
    segment.insertSegmentWithImage(normal, 1);
    segment.insertSegmentWithTitle(QStringLiteral("Text"), 2);
    // The title segment takes a place in the image lists too, which keeps list positions equal to
    // segment indexes.
    EXPECT_EQ(segment.imageListsLength(), 3);
    segment.setSelectedImage(selected, 0);
    segment.setSelectedImage(selected, 1);
    segment.selectSegment(1);
    EXPECT_EQ(segment.imageForSegmentAtIndex(1), selected);
    EXPECT_EQ(segment.imageForSegmentAtIndex(0), normal);
    segment.selectSegment(0);
    EXPECT_EQ(segment.imageForSegmentAtIndex(0), selected);
    EXPECT_EQ(segment.imageForSegmentAtIndex(1), normal);
    // Segment 0 is selected at this point, yet this getter still gives the normal image;
    // imageForSegmentAtIndex is the one that follows the selection.
    EXPECT_EQ(segment.imageForSegment(0), normal);
    EXPECT_EQ(segment.selectedImageForSegment(2), QImage());
}

}

namespace {

// The button is made on first use, so the label has none until it is switched on. Opening the grid
// from it must leave the bar's mode switch in step, as if the switch itself had been tapped.
TEST_F(ThumbnailGridTest, ThePageLabelsGridButtonOpensTheGridAndTheLabelStepsAside)
{
    showReader();
    PVPageLabelView *label = reader->hud()->pageLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->thumbnailButton(), nullptr);
    label->setShowThumbnailGridButton(true);
    ASSERT_NE(label->thumbnailButton(), nullptr);
    ASSERT_TRUE(TestWait::until([&] { return label->thumbnailButton()->isVisible(); }));
    // The width is kept to show later that the label shrinks once the button is gone.
    const int withButton = label->width();
    thumbnailGridTap(label->thumbnailButton(), label->thumbnailButton()->rect().center());
    EXPECT_EQ(reader->viewMode(), PVViewMode::Thumbnails);
    EXPECT_TRUE(reader->grid()->thumbnailController()->isVisible());
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(reader->bars()->viewModeButtonItem()->viewModeSegment()->selectedSegmentIndex(), 1);
    // Turned off, the button goes and is kept.
    reader->setViewMode(PVViewMode::Document, false);
    label->setShowThumbnailGridButton(false);
    // The pointer is used again after switching off, which works only because the button is hidden
    // and not destroyed.
    EXPECT_FALSE(label->thumbnailButton()->isVisible());
    EXPECT_LT(label->width(), withButton);
}

}

// Compares the planned flights with rectangles measured from the page view and the tile
// themselves. Everything is put into the root view's coordinates, since pages and tiles live in
// different parents.
TEST_F(ThumbnailGridTest, AnAnimatedSwitchFliesThePagesPictureIntoItsTileAndBackOut)
{
    showReader();
    ASSERT_TRUE(reader->setPage(4, false));
    PVPageView *page = nullptr;
    // The assignment inside the condition hands the page view out of the wait. Waiting for its
    // picture matters because that picture is what flies.
    ASSERT_TRUE(TestWait::until([&] { return (page = reader->pageViewForPage(4)) && !page->backgroundImage().isNull(); }, 30000));
    // Measured before the switch, while the page view is still in its place on screen.
    const QRectF pageRect(QPointF(page->mapTo(reader->rootView(), QPoint(0, 0))), QSizeF(page->size()));

    // The landscape reader shows a pair: both pages fly, each to its own tile.
    const qsizetype shown = reader->visiblePageViews().size();
    ASSERT_EQ(shown, 2);
    // Finds a flight by its starting rectangle. If none matches, a default flight comes back and
    // the comparison of its start below fails.
    const auto flightFrom = [this](const QRectF &from) {
        for (const PVReaderGrid::ZoomFlight &each : reader->grid()->viewModeZoomFlights())
            if (each.from == from)
                return each;
        return PVReaderGrid::ZoomFlight();
    };
    reader->setViewMode(PVViewMode::Thumbnails, true);
    // No events have run since the switch, so the animation can't have finished yet.
    ASSERT_TRUE(reader->grid()->isViewModeAnimating());
    ASSERT_EQ(reader->grid()->viewModeZoomFlights().size(), shown);
    PVReaderGrid::ZoomFlight flight = flightFrom(pageRect);
    PVThumbnailGridViewCell *cell = reader->grid()->thumbnailController()->cellForPage(4);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(flight.from, pageRect);
    // The flight ends on the picture inside the tile, not on the whole tile, so the cell's image
    // frame is what gets mapped.
    EXPECT_EQ(flight.to, QRectF(QPointF(cell->mapTo(reader->rootView(), cell->imageFrame().topLeft().toPoint())), cell->imageFrame().size()));
    EXPECT_EQ(flight.hiddenCell, cell);
    EXPECT_FALSE(cell->isVisible()) << "the tile waits for its picture";
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->isViewModeAnimating(); }));
    EXPECT_TRUE(cell->isVisible());
    // The flying pictures are widgets of their own, found by object name; none may stay over the
    // grid after landing.
    EXPECT_TRUE(reader->rootView()->findChildren<QWidget *>(QStringLiteral("PVViewModeZoomImage")).isEmpty());

    // Back: from the tile to the page; not animated: no flight at all.
    reader->setViewMode(PVViewMode::Document, true);
    ASSERT_EQ(reader->grid()->viewModeZoomFlights().size(), shown);
    // On the way back the page is the destination, so the flight is looked up by its end. It must
    // match the rectangle measured before the first switch.
    const auto landing = std::find_if(reader->grid()->viewModeZoomFlights().begin(), reader->grid()->viewModeZoomFlights().end(),
                                      [&](const PVReaderGrid::ZoomFlight &each) { return each.to == pageRect; });
    ASSERT_NE(landing, reader->grid()->viewModeZoomFlights().end());
    EXPECT_LT(landing->from.width(), pageRect.width() / 2);
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->isViewModeAnimating(); }));
    reader->setViewMode(PVViewMode::Thumbnails, false);
    EXPECT_FALSE(reader->grid()->isViewModeAnimating());
    // A switch while one flies ends the first at once.
    reader->setViewMode(PVViewMode::Document, true);
    reader->setViewMode(PVViewMode::Thumbnails, true);
    EXPECT_EQ(reader->grid()->viewModeZoomFlights().size(), shown);
    // No events run between the two switches, so the first one's pictures have to go within the
    // second call. If they lingered, four would be found here instead of two.
    EXPECT_EQ(reader->rootView()->findChildren<QWidget *>(QStringLiteral("PVViewModeZoomImage")).size(), shown);
}

// Reads the tile's painted pixels as well as its state, because the shadow, the selection card and
// the bookmark show only there. The last part uses a tile of its own with no document behind it.
TEST_F(ThumbnailGridTest, ATileShowsItsBookmarkItsSelectionAndOnlyAPictureMadeForItsSize)
{
    showReader();
    const auto document = reader->document();
    document->bookmarkParser()->addBookmarkForPage(1, 12);
    reader->setViewMode(PVViewMode::Thumbnails, false);
    PVThumbnailViewController *grid = reader->grid()->thumbnailController();
    PVThumbnailGridViewCell *cell = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (cell = grid->cellForPage(1)) && cell->hasImage(); }, 60000));
    // Each call paints the cell afresh, so a change of state shows in the next reading without
    // waiting for a repaint.
    const auto pixel = [&](QPointF at) { return cell->grab().toImage().pixelColor(at.toPoint()); };
    const QRectF frame = cell->imageFrame();
    // Three pixels left of the picture, in the strip where the shadow or the selection card is
    // drawn.
    const QPointF beside(frame.left() - 3, frame.center().y());
    const QColor background = pixel(QPointF(1, 1));

    // The red mark at the top right, named with the page.
    EXPECT_TRUE(cell->hasBookmark());
    // Page index 1 is spoken as "Page 2". The two spaces after the comma are part of the expected
    // text.
    EXPECT_EQ(cell->accessibleName(), "Page 2,  Bookmarked");
    // Searches the 30 by 25 pixels at the picture's top right corner for one clearly red pixel.
    // The loose limits allow for smoothed edges.
    const auto redIn = [&](PVThumbnailGridViewCell *tile) {
        const QImage shot = tile->grab().toImage();
        const QRectF at = tile->imageFrame();
        for (int y = int(at.top()); y < int(at.top()) + 25; ++y)
            for (int x = int(at.right()) - 30; x < int(at.right()); ++x)
                if (const QColor c = shot.pixelColor(x, y); c.red() > 200 && c.green() < 120 && c.blue() < 120)
                    return true;
        return false;
    };
    EXPECT_TRUE(redIn(cell));
    EXPECT_FALSE(redIn(grid->cellForPage(0)));
    EXPECT_EQ(grid->cellForPage(0)->accessibleName(), "Page 1");
    EXPECT_FALSE(grid->cellForPage(0)->hasBookmark());

    // Unselected: the shadow darkens the edge; selected: the yellow card and no shadow.
    EXPECT_LT(pixel(beside).lightness(), background.lightness());
    cell->setSelected(true);
    const QColor card = pixel(beside);
    // Strong red and green with little blue make yellow; limits are used in place of an exact
    // colour.
    EXPECT_GT(card.red(), 230);
    EXPECT_GT(card.green(), 180);
    EXPECT_LT(card.blue(), 110);
    cell->setSelected(false);
    EXPECT_LT(pixel(beside).lightness(), background.lightness());

    // The cache's pictures of the page: another size is left alone, this tile's size is shown.
    const QSize size = cell->imageArea().size().toSize();
    QImage other(size.width() / 2, size.height() / 3, QImage::Format_RGB32);
    other.fill(Qt::blue);
    // The page is right but the picture has half the width and a third of the height of the tile's
    // area, so it must be passed over.
    cell->didCacheImage(other, document, 1, QSizeF(other.size()));
    EXPECT_NE(pixel(frame.center()), QColor(Qt::blue));
    // Full width and only 4 short in height: a picture need not fill the area both ways to count
    // as made for this tile.
    QImage fitting(size.width(), size.height() - 4, QImage::Format_RGB32);
    fitting.fill(Qt::blue);
    cell->didCacheImage(fitting, document, 0, QSizeF(fitting.size()));
    EXPECT_NE(pixel(cell->imageFrame().center()), QColor(Qt::blue)) << "another page's picture";
    // The same picture as before, now under the tile's own page index, so the page alone makes the
    // difference. The frame is asked for anew since it can change with the picture.
    cell->didCacheImage(fitting, document, 1, QSizeF(fitting.size()));
    EXPECT_EQ(pixel(cell->imageFrame().center()), QColor(Qt::blue));

    // Without its number the badge leaves the tile but is kept.
    PVRoundedLabel *label = cell->pageLabel();
    ASSERT_TRUE(label->isVisible());
    EXPECT_EQ(label->height(), 20);
    // The badge is 20 high and starts 25 above the picture's lower edge, which leaves 5 below it.
    EXPECT_EQ(label->geometry().top(), qRound(cell->imageFrame().bottom() - 25));
    cell->setShowingPageLabel(false);
    EXPECT_FALSE(label->isVisible());
    EXPECT_EQ(cell->pageLabel(), label);

    // A tile without a document reads nothing and says so; its page has no mark.
    PVThumbnailGridViewCell lone;
    lone.resize(120, 160);
    // The capture must exist before the update that writes the message.
    TestLogCapture log;
    lone.updateCell();
    EXPECT_TRUE(log.contains(QStringLiteral("Document is nil!")));
    EXPECT_FALSE(lone.hasBookmark());
    EXPECT_FALSE(lone.hasImage());
    // With no picture to measure, the frame falls back to the image area less 5 on each side.
    EXPECT_EQ(lone.imageFrame(), lone.imageArea().adjusted(5, 5, -5, -5));
}

// Records will and did notices in one list, so that their nesting can be checked and not just
// their number. The animated pair encloses the plain viewMode pair and closes only when the zoom
// has ended.
TEST_F(ThumbnailGridTest, EachViewModeChangeIsAnnouncedAndAnAnimatedOneUntilItsZoomEnds)
{
    showReader();
    ASSERT_TRUE(reader->setPage(4, false));
    ASSERT_TRUE(TestWait::until([&] { return reader->pageViewForPage(4) && !reader->pageViewForPage(4)->backgroundImage().isNull(); }, 30000));
    QStringList notices;
    // The observed screen is also the connection's context, so each connection ends with its own
    // screen. The list is declared before both and takes the notices of either reader.
    const auto listen = [&notices](PVViewController *screen) {
        QObject::connect(screen, &PVViewController::valueWillChange, screen, [&notices](const QString &key) { notices << "will " + key; });
        QObject::connect(screen, &PVViewController::valueDidChange, screen, [&notices](const QString &key) { notices << "did " + key; });
    };
    listen(reader);
    QList<QObject *> layoutNotices;
    // This observer is set for the whole process and writes to a local list, which is why it is
    // taken out again at the end of the test.
    OVAccessibility::setNoticeObserver([&layoutNotices](QObject *object, QAccessible::Event event) {
        if (event == QAccessible::ObjectReorder)
            layoutNotices.append(object);
    });

    reader->setViewMode(PVViewMode::Thumbnails, true);
    ASSERT_TRUE(reader->grid()->isViewModeAnimating());
    EXPECT_EQ(notices, (QStringList{"will viewModeAnimated", "will viewMode", "did viewMode"})) << "open while the pages fly";
    EXPECT_EQ(layoutNotices, (QList<QObject *>{reader->rootView()})) << "screen readers read the screen anew";
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->isViewModeAnimating(); }));
    // The three notices from before plus the closing one, which came only after the flight.
    EXPECT_EQ(notices.size(), 4);
    EXPECT_EQ(notices.value(3), "did viewModeAnimated");

    // The mode it has: no notice. Not animated: only "viewMode".
    notices.clear();
    reader->setViewMode(PVViewMode::Thumbnails, true);
    EXPECT_TRUE(notices.isEmpty());
    reader->setViewMode(PVViewMode::Document, false);
    EXPECT_EQ(notices, (QStringList{"will viewMode", "did viewMode"}));
    // A switch while one flies closes the first before it opens its own.
    notices.clear();
    reader->setViewMode(PVViewMode::Thumbnails, true);
    reader->setViewMode(PVViewMode::Document, true);
    // Only the first five are compared: the fourth, closing the first change, has to come before
    // the fifth, which opens the second.
    EXPECT_EQ(notices.mid(0, 5), (QStringList{"will viewModeAnimated", "will viewMode", "did viewMode", "did viewModeAnimated", "will viewModeAnimated"}));
    ASSERT_TRUE(TestWait::until([&] { return !reader->grid()->isViewModeAnimating(); }));
    // However the two changes overlapped, each opened notice must have been closed by now.
    EXPECT_EQ(notices.count("will viewModeAnimated"), notices.count("did viewModeAnimated"));

    // A reader not on screen zooms nothing: its animated change closes at once.
    notices.clear();
    // Shares the document but is never shown, so there is nothing on screen to fly. The closing
    // notice is expected without any wait.
    PVViewController hidden(reader->document());
    listen(&hidden);
    hidden.setViewMode(PVViewMode::Thumbnails, true);
    EXPECT_EQ(notices, (QStringList{"will viewModeAnimated", "will viewMode", "did viewMode", "did viewModeAnimated"}));

    OVAccessibility::setNoticeObserver({});
}

// Page index 1 is the only sideways page, so the tiles' sizes tell which page each one stands for.
// The test switches fixed sizes off and on again, and changes the filter and the row margin in
// between.
TEST_F(ThumbnailGridTest, OffTheFixedSizeEachTileTakesItsPagesProportionsAndRowsKeepTheirMargin)
{
    QList<PDFFixtureBuilder::HandPage> pages(8);
    pages[1].mediaBox = QRectF(0, 0, 792, 612);
    showReader(pages);
    // The grid's size setter also changes the shared cache's size. The old value is kept and put
    // back so that later tests don't inherit 150 by 200.
    const QSizeF before = PVCache::sharedCache()->thumbnailSize();
    reader->grid()->setThumbnailSize(QSizeF(150, 200));
    EXPECT_EQ(PVCache::sharedCache()->thumbnailSize(), QSizeF(150, 200)) << "the size is the process's";
    PVCache::sharedCache()->setThumbnailSize(before);
    reader->setViewMode(PVViewMode::Thumbnails, false);
    PVThumbnailViewController *grid = reader->grid()->thumbnailController();
    ASSERT_TRUE(TestWait::until([&] { return !grid->visibleCells().isEmpty(); }));
    EXPECT_TRUE(grid->isFixedItemSizeEnabled());
    // The grid keeps 150 by 200 although the cache has its old size back. While sizes are fixed,
    // even the sideways page gets the full slot.
    EXPECT_EQ(grid->frameForItem(1).size(), QSize(150, 200));

    grid->setFixedItemSizeEnabled(false);
    // Letter upright fills the width (150 x 194); sideways 150 x 116, in the middle of its slot.
    EXPECT_EQ(grid->itemSizeAtIndex(0), QSizeF(150, 194));
    // 150 * 612 / 792 is 115.9, rounded to 116; the upright page gives 150 * 792 / 612, or 194.1,
    // rounded to 194.
    EXPECT_EQ(grid->itemSizeAtIndex(1), QSizeF(150, 116));
    ASSERT_TRUE(TestWait::until([&] { return grid->frameForItem(1).size() == QSize(150, 116); }));
    const QRect upright = grid->frameForItem(0);
    const QRect sideways = grid->frameForItem(1);
    EXPECT_EQ(upright.size(), QSize(150, 194));
    // In a slot 200 high the tiles leave 3 and 42 above them, so their tops differ while their
    // centres agree. One pixel is allowed for rounding.
    EXPECT_NEAR(sideways.center().y(), upright.center().y(), 1);
    PVThumbnailGridViewCell *cell = nullptr;
    // The cell has to take the new size and then get a picture for it, so both are waited for.
    ASSERT_TRUE(TestWait::until([&] { return (cell = grid->cellForPage(1)) && cell->size() == sideways.size() && cell->hasImage(); }, 60000));
    EXPECT_TRUE(cell->imageArea().contains(cell->imageFrame()));
    // A filter keeps each tile's own page: the sideways page stays sideways at its new place.
    reader->document()->addAnnotations({gridSquare("Wing")}, 1);
    // Only page index 1 is annotated, so it moves from item 1 to item 0 and must bring its 116
    // height along.
    grid->selectFilterSegment(2);
    ASSERT_EQ(grid->numberOfItems(), 1);
    EXPECT_EQ(grid->itemSizeAtIndex(0), QSizeF(150, 116));
    grid->selectFilterSegment(0);

    // Rows stand the row margin apart: 20 by default.
    const int columns = grid->flowLayout()->columns();
    // With more than one column, the first item of the second row isn't the sideways item 1. It is
    // then upright like item 0, so their tops can be compared directly.
    ASSERT_GT(columns, 1);
    ASSERT_GT(grid->numberOfItems(), columns);
    EXPECT_EQ(grid->thumbnailRowMargin(), 20);
    // The distance uses the slot's height of 200, not the tile's 194, so rows stay evenly spaced
    // whatever the pages' shapes.
    EXPECT_EQ(grid->frameForItem(columns).top() - grid->frameForItem(0).top(), 200 + 20);
    grid->setThumbnailRowMargin(44);
    ASSERT_TRUE(TestWait::until([&] { return grid->frameForItem(columns).top() - grid->frameForItem(0).top() == 200 + 44; }));
    grid->setFixedItemSizeEnabled(true);
    ASSERT_TRUE(TestWait::until([&] { return grid->frameForItem(1).size() == QSize(150, 200); }));
}

// Fixes the clock by hand, so that the fade can be looked at from its start through its midpoint
// to its end without depending on real time. Pictures handed over by the cache must skip the fade
// altogether.
TEST_F(ThumbnailGridTest, AnAnimatedPictureFadesInOverThePlaceholderAndACacheAnswerShowsAtOnce)
{
    showReader();
    reader->setViewMode(PVViewMode::Thumbnails, false);
    PVThumbnailViewController *grid = reader->grid()->thumbnailController();
    PVThumbnailGridViewCell *cell = nullptr;
    // The cache's answer for the tile first: a later one would replace the test's pictures.
    ASSERT_TRUE(TestWait::until([&] { return (cell = grid->cellForPage(1)) && cell->hasImageOfItsSize() && !cell->isImageFading(); }, 60000));
    // The clock stands still while the picture is looked at halfway.
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The source reads the local variable by reference, so changing it moves the clock. It must be
    // reset before the variable goes out of scope.
    OVClock::setTimeSource([&now] { return now; });
    const auto centre = [&] { return cell->grab().toImage().pixelColor(cell->imageFrame().center().toPoint()); };
    // Clearing the picture without animation brings the placeholder back, whose colour is the
    // starting point for the fade.
    cell->setImage(QImage(), false);
    const QColor placeholder = centre();
    const QSize size = cell->imageArea().size().toSize();
    QImage blue(size.width(), size.height() - 4, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    cell->setImage(blue, true);
    EXPECT_TRUE(cell->isImageFading());
    // No time has passed on the fixed clock, so the new picture is still fully transparent.
    EXPECT_EQ(centre(), placeholder);
    now = now.addMSecs(PVThumbnailGridViewCell::kImageFadeDurationMs / 2);
    const QColor halfway = centre();
    // A blend of placeholder and blue: not yet full blue, with less red than the placeholder but
    // still some.
    EXPECT_LT(halfway.blue(), 255);
    EXPECT_LT(halfway.red(), placeholder.red());
    EXPECT_GT(halfway.red(), 0);
    // One and a half durations in all, well past the end of the fade.
    now = now.addMSecs(PVThumbnailGridViewCell::kImageFadeDurationMs);
    // Read before the events run: a later answer of the cache may replace the test's picture.
    EXPECT_EQ(centre(), QColor(Qt::blue));
    // The fading flag is given time to clear, as the picture can be painted whole before the
    // animation is marked as over.
    EXPECT_TRUE(TestWait::until([&] { return !cell->isImageFading(); }));
    // The cache's answers show at once, for a waiting tile as for one showing a picture.
    QImage red = blue;
    // Filling detaches the copy, so the blue picture stays as it was and can be used again below.
    red.fill(Qt::red);
    cell->didCacheImage(red, reader->document(), 1, QSizeF(red.size()));
    EXPECT_FALSE(cell->isImageFading());
    EXPECT_EQ(centre(), QColor(Qt::red));
    // Back to an empty tile, to cover a cache answer that arrives while the placeholder is
    // showing.
    cell->setImage(QImage(), false);
    cell->didCacheImage(blue, reader->document(), 1, QSizeF(blue.size()));
    EXPECT_FALSE(cell->isImageFading());
    EXPECT_EQ(centre(), QColor(Qt::blue));
    // An empty source takes away the function that refers to this test's local time.
    OVClock::setTimeSource({});
}
