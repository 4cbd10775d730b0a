// The reader screen's grid of page thumbnails and the switch between it and the pages.
#include "pdfreader/Controller/PVReaderGrid.h"

#include "pdf/Cache/PVCache.h"
#include "pdf/PVDocumentController.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Controller/PVContentScrollView.h"
#include "pdfreader/Controller/PVMultiDocumentThumbnailViewController.h"
#include "pdfreader/Controller/PVPageScrollViewController.h"
#include "pdfreader/Controller/PVReaderHUD.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Controller/PVViewControllerView.h"
#include "pdfreader/PVHUDView.h"
#include "pdfreader/Views/PVPageView.h"

#include <QApplication>
#include <QPainter>
#include <QVariantAnimation>

#include <utility>

// Makes no grid yet; a reader that never leaves its pages does not pay for one.
PVReaderGrid::PVReaderGrid(PVViewController *reader) : QObject(reader), m_reader(reader)
{
}

// A running animation is a child of this object and is deleted with it. The grid is not deleted
// here; it was created with the reader's root view.
PVReaderGrid::~PVReaderGrid() = default;

// Creates and configures the grid on the first call and returns the same one afterwards. After
// destroyThumbnailController the next call makes a new one, with the size and margins kept in this
// object.
PVThumbnailViewController *PVReaderGrid::thumbnailController()
{
    if (!m_thumbnailController) {
        PVMultiDocumentThumbnailViewController::registerClass();
        PVThumbnailViewController *made = PVCreateOverriddenInstance<PVThumbnailViewController, std::shared_ptr<PVDocument>, QWidget *>(
            QStringLiteral("PVThumbnailViewController"), m_reader->overrideClassNames(), m_reader->document(), m_reader->rootView());
        // The override lookup may yield nothing; the plain class then steps in, so the pointer is
        // valid for the set-up below.
        m_thumbnailController = made ? made : new PVThumbnailViewController(m_reader->document(), m_reader->rootView());
        m_thumbnailController->setDelegate(this);
        m_thumbnailController->setThumbnailMargin(m_thumbnailMargin);
        // Only a size set explicitly is applied here; otherwise the new grid keeps the size it
        // starts with.
        if (m_thumbnailSize)
            m_thumbnailController->setThumbnailSize(*m_thumbnailSize);
        // Starts hidden, because asking for the grid must not bring it on screen;
        // updateForViewModeAnimated does that.
        m_thumbnailController->hide();
        // Called last, so the hook receives a grid that is fully set up and can override its
        // settings.
        if (m_reader->hooks())
            m_reader->hooks()->pdfControllerDidMakeThumbnailController(m_reader, m_thumbnailController);
    }
    return m_thumbnailController;
}

// The QPointer turns null on deletion, which makes isThumbnailControllerLoaded false again.
// Deleting when there is no grid does nothing.
void PVReaderGrid::destroyThumbnailController()
{
    delete m_thumbnailController.data();
}

QSizeF PVReaderGrid::thumbnailSize() const
{
    // Without a size of its own this reader follows the shared cache, and so also a size that
    // another reader has set there.
    return m_thumbnailSize.value_or(PVCache::sharedCache()->thumbnailSize());
}

void PVReaderGrid::setThumbnailSize(const QSizeF &size)
{
    m_thumbnailSize = size;
    // Process-wide: the cache precaches and names its thumbnails at this size from now on.
    PVCache::sharedCache()->setThumbnailSize(size);
    updateThumbnailController();
}

void PVReaderGrid::setThumbnailMargin(const QMarginsF &margin)
{
    m_thumbnailMargin = margin;
    updateThumbnailController();
}

void PVReaderGrid::updateThumbnailController()
{
    // Never makes the grid: the settings are stored and take effect when it is first created.
    if (!m_thumbnailController)
        return;
    m_thumbnailController->setDocument(m_reader->document());
    // The grid lies below the bars already (its frame is the content's).
    m_thumbnailController->setThumbnailMargin(m_thumbnailMargin);
    m_thumbnailController->setThumbnailSize(thumbnailSize());
    m_thumbnailController->setGeometry(m_reader->contentRect().toRect());
    m_thumbnailController->reloadItems();
}

namespace {

// A page's picture on its way between the page and its grid tile, fitted into its frame.
class PVViewModeZoomImage : public QWidget
{
public:
    PVViewModeZoomImage(const QImage &image, QWidget *parent) : QWidget(parent), m_image(image)
    {
        setObjectName(QStringLiteral("PVViewModeZoomImage"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // With a picture, the strips beside it stay see-through; without one the widget is opaque
        // and painted white.
        setAttribute(Qt::WA_TranslucentBackground, !image.isNull());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_image.isNull()) {
            painter.fillRect(rect(), Qt::white);
            return;
        }
        // Keeps the proportions: a 200 x 100 picture in a 100 x 100 frame is scaled to 100 x 50
        // and, once centred, starts at y = 25.
        QSizeF fitted = QSizeF(m_image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
        QRectF target(QPointF(0, 0), fitted);
        target.moveCenter(QRectF(rect()).center());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

// The pages shown fly into their grid tiles (or out of them) over a quarter second: each picture
// is the one its page view already shows, nothing is rendered for it; the tile waits hidden until
// its picture has landed.
void PVReaderGrid::startViewModeZoom(bool toGrid)
{
    // Ends a flight still under way first, so that its hidden tiles are shown again; a tile left
    // hidden would fail the visibility test below.
    finishViewModeZoom();
    QList<PVPageView *> pages = m_reader->visiblePageViews();
    // With single pages that do not scroll continuously only the first view flies, even if a
    // neighbour is partly in sight as well.
    if (!m_reader->isDoublePageMode() && m_reader->documentController()->pageTransition() != PVPageTransition::ContinuousScroll && pages.size() > 1)
        pages = pages.mid(0, 1);
    PVThumbnailViewController *grid = m_thumbnailController;
    if (!grid || pages.isEmpty())
        return;
    // Delivers the waiting events now, the repaint just requested among them, before the tiles are
    // looked up and measured.
    grid->viewport()->update();
    QApplication::sendPostedEvents();
    for (PVPageView *page : std::as_const(pages)) {
        if (!page)
            continue;
        ZoomFlight flight;
        const QRectF pageRect(QPointF(page->mapTo(m_reader->rootView(), QPoint(0, 0))), QSizeF(page->size()));
        // The fallback for a page without a visible tile: an empty rectangle at half the grid's
        // width and height, so the picture shrinks to nothing or grows from nothing.
        QRectF thumbRect(QPointF(grid->width() / 2.0, grid->height() / 2.0), QSizeF(0, 0));
        // isVisible() is also false when the grid itself is hidden, so the grid has to be on
        // screen when this runs, in both directions.
        if (PVThumbnailGridViewCell *cell = grid->cellForPage(page->page()); cell && cell->isVisible()) {
            const QRectF area = cell->imageFrame();
            thumbRect = QRectF(QPointF(cell->mapTo(m_reader->rootView(), area.topLeft().toPoint())), area.size());
            cell->hide();
            flight.hiddenCell = cell;
        }
        auto *image = new PVViewModeZoomImage(page->backgroundImage(), m_reader->rootView());
        flight.image = image;
        flight.from = toGrid ? pageRect : thumbRect;
        flight.to = toGrid ? thumbRect : pageRect;
        image->setGeometry(flight.from.toRect());
        image->raise();
        // Each new picture was just raised to the top, so the HUD has to be lifted above it again.
        m_reader->HUDView()->raise();
        image->show();
        m_zoomFlights.append(flight);
    }
    // Without pictures no animation starts, and viewModeZoomFinished is not emitted.
    if (m_zoomFlights.isEmpty())
        return;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int(kViewModeZoomDurationMs * PVAnimationSpeedFactor()));
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const double t = value.toDouble();
        for (const ZoomFlight &flight : std::as_const(m_zoomFlights)) {
            if (!flight.image)
                continue;
            // Moves corner and size in step: from (0, 0) with 800 x 1000 to (100, 200) with 80 x
            // 100, t = 0.5 gives (50, 100) with 440 x 550.
            const QRectF frame(flight.from.topLeft() + (flight.to.topLeft() - flight.from.topLeft()) * t,
                               flight.from.size() + (flight.to.size() - flight.from.size()) * t);
            flight.image->setGeometry(frame.toRect());
            // A tile out of sight: the picture fades into the grid's middle.
            if (t >= 1 && (flight.to.width() <= 0 || flight.to.height() <= 0))
                flight.image->hide();
        }
    });
    connect(animation, &QVariantAnimation::finished, this, [this] {
        // Cleans up before the signal, so its receivers find isViewModeAnimating() false and the
        // tiles visible.
        finishViewModeZoom();
        Q_EMIT viewModeZoomFinished();
    });
    m_zoomAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Ends the flight at once, whether it has landed or is cut short, and may be called when none is
// running. Only the animation's own end emits viewModeZoomFinished; a flight cut short ends
// without it.
void PVReaderGrid::finishViewModeZoom()
{
    if (m_zoomAnimation) {
        QVariantAnimation *animation = m_zoomAnimation;
        m_zoomAnimation = nullptr;
        // Cut off before stopping, so that neither lambda can run again for this animation.
        animation->disconnect(this);
        animation->stop();
    }
    // The list is emptied before widgets are shown and deleted, so code set off by those steps
    // sees no flight in progress.
    const QList<ZoomFlight> flights = std::exchange(m_zoomFlights, {});
    for (const ZoomFlight &flight : flights) {
        if (flight.hiddenCell)
            flight.hiddenCell->show();
        delete flight.image.data();
    }
}

// The order carries the animation: towards the pages the flight starts while the tiles are still
// visible, towards the grid only after it has been shown, filtered and scrolled, because the
// flight reads the tiles' places.
void PVReaderGrid::updateForViewModeAnimated(bool animated)
{
    const bool grid = m_reader->viewMode() == PVViewMode::Thumbnails;
    const bool zoom = animated && PVAnimationsAllowed() && m_reader->isVisible();
    // Back to the pages, the pictures leave their tiles before the grid goes.
    if (zoom && !grid)
        startViewModeZoom(false);
    if (grid) {
        PVThumbnailViewController *controller = thumbnailController();
        controller->setDocument(m_reader->document());
        controller->setGeometry(m_reader->contentRect().toRect());
        controller->stackUnder(m_reader->HUDView());
        controller->show();
        controller->updateFilterAndVisibleCells();
        const QList<quint64> visible = m_reader->visiblePageNumbers();
        // Scrolls to the last page in sight: with pages 3 and 4 showing, to 4. The reader's
        // current page serves when none is reported.
        controller->scrollToPage(visible.isEmpty() ? m_reader->page() : visible.last(), false);
    } else if (m_thumbnailController) {
        m_thumbnailController->hide();
    }
    m_reader->contentView()->setVisible(!grid);
    if (PVPageScrollViewController *paging = m_reader->pageTransitionController(); paging && paging->pagingScrollView())
        paging->pagingScrollView()->setVisible(!grid);
    m_reader->hud()->updateForViewModeAnimated(animated);
    if (zoom && grid)
        startViewModeZoom(true);
    else if (!zoom)
        finishViewModeZoom();
}

void PVReaderGrid::thumbnailViewControllerDidSelectPage(PVThumbnailViewController *controller, quint64 page, PVDocument *document)
{
    m_reader->setViewMode(PVViewMode::Document, true);
    // A tile of another document of a grid over several: that document, through the container.
    if (document && document != m_reader->document().get() && controller) {
        // Turns the plain pointer into shared ownership, which setDocument needs; if the grid does
        // not yield the document, the reader keeps its present one.
        if (const std::shared_ptr<PVDocument> chosen = controller->sharedDocument(document)) {
            // The hook comes first: when it answers true it has taken over showing the document,
            // and the reader does not set it itself.
            if (!m_reader->hooks() || !m_reader->hooks()->pdfControllerShouldShowDocument(m_reader, chosen))
                m_reader->setDocument(chosen);
        }
    }
    // Comes after the document choice, since setting the page earlier would apply the number to
    // the previous document.
    m_reader->setPage(page, false);
}

