/*
 * Shows one document page in three layers: the page image stretched over the widget, a sharper
 * detail image of the visible part when zoomed, and child widgets for overlay annotations.
 * displayDocument sets the page, takes a first image from the cache and asks the render queue for
 * a full one, which comes back through renderQueueJobDidFinish. m_frame stays in unzoomed points,
 * and the widget's geometry is that frame times m_zoomScale. Work that returns later checks
 * m_alive, and m_displayGeneration where the page matters. Annotation edits travel as
 * notifications, from which annotationsChanged removes and adds views.
 */
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Selection/PVAnnotationMenu.h"
#include "pdfreader/Selection/PVPageViewAccessibility.h"
#include "pdfreader/Selection/PVTextPreloader.h"
#include "pdfreader/Views/PVLoupeView.h"
#include "pdfreader/Views/PVMenuController.h"
#include "pdfreader/Views/PVTextSelectionView.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVFileAnnotation.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdfreader/Annotations/PVFreeTextAnnotationView.h"
#include "pdfreader/Annotations/PVLinkAnnotationView.h"
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/PVRenderStatusView.h"
#include "pdf/Model/PVAction.h"
#include "pdfreader/Views/PVResizableView.h"
#include "pdfreader/Views/PVScrollView.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "ui/OVUIUtilities.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QScreen>
#include <QVariantAnimation>

#include <cmath>

namespace {

// Both stay null until setRenderQueueAndCache is called; while null, the shared queue and cache
// are used. They apply to every page view and are not owned here.
PVRenderQueue *gPageViewRenderQueue = nullptr;
PVCache *gPageViewCache = nullptr;

// The serial queue that reads page images from the disk off the main thread.
OVDispatchQueue &pageViewImageLoader()
{
    // Made on first use and not destroyed, so a read still running while the process ends does not
    // meet a destroyed queue.
    static OVDispatchQueue *queue = new OVDispatchQueue(QStringLiteral("com.ZAZUVEda.pageViewImageLoader"));
    return *queue;
}

QSizeF pageViewScreenLongerSideSquare()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize size = screen ? screen->size() : QSize(1024, 768);
    // A square of the longer side covers the screen in both orientations. The extra 100 points are
    // a margin, so a short scroll stays inside the detail already rendered: 1024 by 768 gives 1124
    // by 1124.
    const double side = std::max(size.width(), size.height()) + (PVIsCrappyDevice() ? 0 : 100);
    return QSizeF(side, side);
}

QRectF pageViewPixelRect(const QRectF &rect)
{
    // Each value is rounded on its own to whole device pixels: at scale 2 an x of 10.3 becomes
    // 20.6 and then 21.
    const double scale = PVScreenScale();
    return QRectF(std::round(rect.x() * scale), std::round(rect.y() * scale), std::round(rect.width() * scale),
                  std::round(rect.height() * scale));
}

}

PVPageView::PVPageView(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    // Screen readers read the page line by line and turn pages.
    PVPageViewAccessibility::install();
    // Presses reach the zoom scroll view below, which decides what a tap does.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    // The cache and the render queue know this view by plain pointer, so the destructor has to
    // undo this registration and cancel the view's jobs.
    cache()->addDelegate(this);
    m_renderSize = pageViewScreenLongerSideSquare();
    m_annotationContainerView = new QWidget(this);
    m_annotationContainerView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_annotationContainerView->setAttribute(Qt::WA_NoSystemBackground);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The annotations are taken out of the note here, on the posting thread, and travel by value
    // in the closure. Views are touched only in runOnMain, which runs the work at once on the main
    // thread and queues it from any other.
    center->addObserver(this, kPVAnnotationChangedNotification, [this](const OVNotification &note) {
        const auto annotation = note.value.value<PVAnnotationRef>();
        const auto original = note.userInfo.value(kPVAnnotationChangedNotificationOriginalAnnotationKey).value<PVAnnotationRef>();
        runOnMain([this, annotation, original] { annotationsChanged(annotation, original); });
    });
    center->addObserver(this, kPVAnnotationAddedNotification, [this](const OVNotification &note) {
        const auto annotation = note.value.value<PVAnnotationRef>();
        runOnMain([this, annotation] { annotationAdded(annotation); });
    });
    // The reader hides its page elements (a page turn among them): a selected mark lets go.
    center->addObserver(this, PVViewController::hidePageHUDElementsNotification(), [this](const OVNotification &note) {
        runOnMain([this, animated = note.value.isValid() ? note.value.toBool() : true] { discardSelectionAnimated(animated); });
    });
    // The document's providers were made anew: the views hold the old ones' annotations.
    center->addObserver(this, PVDocument::didDestroyDocumentProvidersNotification(), [this](const OVNotification &note) {
        const quintptr document = note.value.value<quintptr>();
        runOnMain([this, document] {
            // The note carries only the document's address as a number, so it is compared and not
            // dereferenced.
            if (!m_document || quintptr(m_document.get()) != document)
                return;
            setSelectedAnnotation(nullptr);
            removeAllAnnotationViews();
            // Read again on the next turn: a reader saving as it closes takes its pages down
            // first, and nothing is parsed for them.
            QMetaObject::invokeMethod(this, [this, generation = m_displayGeneration] {
                // By now the view may have been given another page, or its reader may be hidden;
                // in both cases nothing is read again.
                if (generation == m_displayGeneration && m_document && m_pdfController && m_pdfController->isVisible())
                    loadPageAnnotationsAnimated(false, true);
            }, Qt::QueuedConnection);
        });
    });
    // Created after the annotation container, so it is stacked above the annotation views.
    m_renderStatusView = new PVRenderStatusView(this);
    m_renderStatusView->resize(30, 30);
    m_renderStatusView->hide();
}

PVPageView::~PVPageView()
{
    // Everything that calls this view by plain pointer lets go here. Queued closures are covered
    // by m_alive instead: they hold weak pointers to it, which expire when the view is destroyed.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    *m_alive = false;
    cache()->removeDelegate(this);
    renderQueue()->cancelRenderingForDelegate(this);
}

PVRenderQueue *PVPageView::renderQueue()
{
    return gPageViewRenderQueue ? gPageViewRenderQueue : PVRenderQueue::sharedRenderQueue();
}

PVCache *PVPageView::cache()
{
    return gPageViewCache ? gPageViewCache : PVCache::sharedCache();
}

void PVPageView::setRenderQueueAndCache(PVRenderQueue *queue, PVCache *cache)
{
    gPageViewRenderQueue = queue;
    gPageViewCache = cache;
}

bool PVPageView::isShowing(const std::shared_ptr<PVDocument> &document, quint64 page) const
{
    return m_document && m_document == document && m_page == page;
}

QSizeF PVPageView::framePixelSize() const
{
    return PVDevicePixelSize(m_frame.size());
}

// The frame is in unzoomed points. Zoom is kept apart in m_zoomScale, so that render sizes for the
// full page do not depend on it.
void PVPageView::setFrame(const QRectF &frame)
{
    if (m_frame == frame)
        return;
    m_frame = frame;
    applyWidgetGeometry();
}

void PVPageView::setZoomScale(double zoomScale)
{
    if (m_zoomScale == zoomScale)
        return;
    m_zoomScale = zoomScale;
    applyWidgetGeometry();
}

void PVPageView::applyWidgetGeometry()
{
    const QRectF zoomed(m_frame.x() * m_zoomScale, m_frame.y() * m_zoomScale, m_frame.width() * m_zoomScale,
                        m_frame.height() * m_zoomScale);
    // A frame of 600 by 800 at zoom 1.5 makes a widget of 900 by 1200. The container takes the
    // same size, and the annotation views are then laid out in it, so it has to be resized before
    // them.
    setGeometry(zoomed.toRect());
    m_annotationContainerView->setGeometry(rect());
    layoutAnnotationViews();
    updateStatusView();
    update();
}

bool PVPageView::isRightPage() const
{
    return m_page != 0 && m_pdfController && m_pdfController->isDoublePageMode()
           && m_pdfController->isRightPageInDoublePageMode(m_page);
}

// Points of the frame per point of the rotated page. The larger ratio is taken, as rounding can
// make the two differ slightly. Without page info, or with an empty page, the result is 0, which
// callers have to check before dividing.
double PVPageView::scaleForPageView() const
{
    if (!m_pageInfo)
        return 0;
    const QRectF rotated = m_pageInfo->rotatedPageRect();
    if (rotated.width() <= 0 || rotated.height() <= 0)
        return 0;
    return std::max(m_frame.width() / rotated.width(), m_frame.height() / rotated.height());
}

PVScrollView *PVPageView::scrollView() const
{
    for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (auto *scrollView = qobject_cast<PVScrollView *>(ancestor))
            return scrollView;
    }
    return nullptr;
}

QVariantMap PVPageView::renderOptionsDictWithZoomScale(double zoomScale) const
{
    // These options travel with the render job and come back with it. renderQueueJobDidFinish
    // compares the bounds with the present ones to drop a job made for an earlier size, and reads
    // the zoom to tell a detail from a full page.
    return {{QStringLiteral("zoomScale"), zoomScale}, {QStringLiteral("bounds"), bounds()}};
}

QColor PVPageView::pageBackgroundColor() const
{
    return m_document ? m_document->backgroundColorForPage(m_page) : QColor(Qt::white);
}

void PVPageView::setShadowEnabled(bool enabled)
{
    if (m_shadowEnabled == enabled)
        return;
    m_shadowEnabled = enabled;
    update();
}

// Gives the view a page, or refreshes the one it has. It may be called again for the same page:
// images and annotation views that still fit are kept. pageRect is multiplied by scale and rounded
// to whole points to give the frame. With delayPageAnnotations set, annotations not parsed yet are
// read in the background.
void PVPageView::displayDocument(const std::shared_ptr<PVDocument> &document, quint64 page, const QRectF &pageRect,
                                 double scale, bool delayPageAnnotations, PVViewController *pdfController)
{
    OV_ASSERT_MAIN_THREAD();
    const QSizeF newSize(std::round(pageRect.width() * scale), std::round(pageRect.height() * scale));
    // Nothing is fetched again if the same page already has an image of exactly the new pixel
    // size. During a rotation the size is not compared, so the image on show is kept and
    // stretched.
    const bool alreadyShowing =
        isShowing(document, page)
        && ((!m_contentImage.isNull() && QSizeF(m_contentImage.size()) == PVDevicePixelSize(newSize))
            || (scrollView() && scrollView()->isRotationActive()));
    // A new generation makes results still under way for the previous page stale. The same page
    // keeps its generation, so a load already running for it still counts.
    if (!isShowing(document, page)) {
        ++m_displayGeneration;
        PVTextPreloader::cancel(this);
    }
    m_document = document;
    m_page = page;
    m_PDFScale = scale;
    m_contentBackgroundColor = pageBackgroundColor();
    if (m_pdfController != pdfController) {
        // A page turned away from tells its views (a video pauses) and turned back to again.
        disconnect(m_readerPageConnection);
        if (pdfController)
            m_readerPageConnection = connect(pdfController, &PVViewController::pageChanged, this, [this] { updateAnnotationViewsShown(); });
    }
    m_pdfController = pdfController;
    m_pageInfo = document ? document->pageInfoForPage(page) : nullptr;
    show();
    m_suspendUpdate = false;

    // A page rect under 10 points either way is taken as unusable. The document and page are
    // already set by now, but no frame, image or annotation is loaded; a later call with a proper
    // rect does that.
    if (pageRect.width() < 10 || pageRect.height() < 10) {
        if (document && document->pageCount() > 0) {
            PVLogWarning(QStringLiteral("Invalid page rect given: %1,%2 %3x%4 (stopping rendering here)")
                             .arg(pageRect.x()).arg(pageRect.y()).arg(pageRect.width()).arg(pageRect.height()));
        }
        update();
        return;
    }
    m_insideDisplay = true;
    setFrame(QRectF(0, 0, newSize.width(), newSize.height()));
    if (!alreadyShowing) {
        chooseFirstImage();
        renderQueue()->cancelRenderingForDelegate(this);
        const std::weak_ptr<bool> alive = m_alive;
        const quint64 generation = m_displayGeneration;
        // The request waits for the next turn of the main loop, after the frame and the first
        // image are settled. If the view is gone or shows another page by then, it is skipped.
        OVDispatch::async([this, alive, generation] {
            if (!alive.expired() && generation == m_displayGeneration)
                requestRenderedFullPageImage();
        });
    }
    // A page shown again at the same size keeps its annotation views; they are read again only if
    // the container is empty.
    if (!alreadyShowing || m_annotationContainerView->children().isEmpty())
        loadPageAnnotationsAnimated(false, !delayPageAnnotations);
    update();
    m_insideDisplay = false;
}

// The first image by the reader's rendering mode: what memory holds at the frame size, else a
// small cached stand-in while the full image loads from the disk in the background.
void PVPageView::chooseFirstImage()
{
    using Mode = PVRenderingMode;
    const Mode mode = m_pdfController ? m_pdfController->documentController()->renderingMode() : Mode::ThumbnailThenFull;
    // In this mode no cached image is looked up, and the page stays blank until the render job
    // queued by displayDocument finishes.
    if (mode == Mode::RenderOnly)
        return;
    PVCache *pageCache = cache();
    const QSizeF pixelSize = framePixelSize();
    // Memory only: no disk read, no rendering and no receipt check, so that asking on the main
    // thread costs little. The size may be approximate.
    const quint64 memoryOnly = PVCacheDiskLoadSkip | PVCacheRenderNever | PVCacheReceiptSkip | PVCacheSizeApproximate;
    QImage found;
    if (mode != Mode::ThumbnailOnly) {
        found = pageCache->imageFromDocument(m_document, m_page, pixelSize, memoryOnly);
        // A full image from memory ends the search. In MemoryOnly mode the search ends here even
        // when nothing was found.
        if (!found.isNull() || mode == Mode::MemoryOnly) {
            if (!found.isNull())
                setBackgroundImage(found, false);
            return;
        }
    }
    if (mode == Mode::ThumbnailThenFull || mode == Mode::ThumbnailOnly) {
        // Up to 400 by 400 points, turned into device pixels. The largest cached image within that
        // limit is read from the disk at once, on the main thread.
        const QSizeF within = PVDevicePixelSize(QSizeF(400, 400));
        found = pageCache->imageFromDocument(m_document, m_page, within,
                                             PVCacheDiskLoadSync | PVCacheRenderNever | PVCacheReceiptSkip | PVCacheSizeLargestWithin);
    } else if (mode == Mode::FullSynchronous) {
        found = pageCache->imageFromDocument(m_document, m_page, pixelSize,
                                             PVCacheDiskLoadSync | PVCacheRenderNever | PVCacheReceiptSkip | PVCacheSizeApproximate);
    }
    // A smaller image than the one shown replaces it only when it has exactly the frame size.
    const QSize current = m_contentImage.size();
    const bool currentLarger = current.width() > found.width() || current.height() > found.height();
    if (!found.isNull() && (!currentLarger || QSizeF(found.size()) == pixelSize))
        setBackgroundImage(found, false);
    else if (found.isNull() && m_contentImage.isNull())
        update();
    if (mode == Mode::ThumbnailThenFull || mode == Mode::FullAsynchronous) {
        // The loader is started only when the cache holds something for this size. Otherwise the
        // disk has nothing to give, and the render job supplies the full image.
        const PVCacheStatus status = pageCache->cacheStatusForImageFromDocument(m_document, m_page, pixelSize,
                                                                                PVCacheSizeApproximate);
        if (status != PVCacheStatusNotCached)
            startAsynchronousLoad(pixelSize);
    }
}

// Reads the full image from the disk on the loader queue and hands it over on the main thread.
// Document and page are copied into the closure, because the members may change during the read;
// the shared pointer also keeps the document alive until the read is done.
void PVPageView::startAsynchronousLoad(const QSizeF &pixelSize)
{
    const std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_displayGeneration;
    const std::shared_ptr<PVDocument> document = m_document;
    const quint64 page = m_page;
    PVCache *pageCache = cache();
    pageViewImageLoader().async([=, this] {
        const QImage image = pageCache->imageFromDocument(
            document, page, pixelSize, PVCacheDiskLoadSync | PVCacheRenderNever | PVCacheReceiptSkip | PVCacheSizeApproximate);
        if (image.isNull())
            return;
        OVDispatch::async([=, this] {
            // All three are checked on the main thread just before use: the view may have been
            // destroyed, reused, or given another page while the disk was read.
            if (alive.expired() || generation != m_displayGeneration || !isShowing(document, page))
                return;
            setBackgroundImage(image, true);
            // The cached image may have only about the right size, so an exact rendering is still
            // asked for.
            requestRenderedFullPageImage();
        });
    });
}

// Asks for the whole page at zoom 1, with a clip that covers the full pixel size. Nothing is asked
// while a pinch has updates suspended, without a valid document, or with an empty frame. A null
// job leaves the view marked as not rendering.
void PVPageView::requestRenderedFullPageImage()
{
    if (m_suspendUpdate || !m_document || !m_document->isValid() || m_frame.isEmpty())
        return;
    const QSizeF pixelSize = framePixelSize();
    const PVRenderJobRef job = renderQueue()->requestRenderedImage(m_document, m_page, pixelSize, QRectF(QPointF(0, 0), pixelSize),
                                                                   std::nullopt, renderOptionsDictWithZoomScale(1.0),
                                                                   PVRenderQueuePriorityNormal, true, this);
    setRendering(bool(job));
}

void PVPageView::updateView()
{
    // The order matters: the detail update may cancel all of this view's jobs, so the full page is
    // requested after it, or that request would be lost.
    updateRenderViewForced(true);
    requestRenderedFullPageImage();
}

void PVPageView::setBackgroundImage(const QImage &image, bool animated)
{
    Q_UNUSED(animated);
    // Equal cache keys mean the same pixel data, so the assignment is skipped.
    if (image.cacheKey() != m_contentImage.cacheKey() || image.isNull() != m_contentImage.isNull())
        m_contentImage = image;
    // With an image in place the fill colour is transparent. Without one the page's own colour
    // stands in, so an empty page shows its paper colour.
    m_contentBackgroundColor = m_contentImage.isNull() ? pageBackgroundColor() : QColor(Qt::transparent);
    update();
}

// Receives both kinds of job, the zoomed detail and the full page. Jobs for another page, for
// other bounds, or without an image are dropped, but the rendering state is brought up to date
// first, so the spinner also stops for a dropped job.
void PVPageView::renderQueueJobDidFinish(PVRenderQueue *queue, const PVRenderJobRef &job)
{
    OV_ASSERT_MAIN_THREAD();
    setRendering(queue->hasRenderJobsForDelegate(this));
    if (!job || job->document() != m_document || job->page() != m_page)
        return;
    const QVariantMap options = job->options();
    if (options.value(QStringLiteral("bounds")).toRectF() != bounds())
        return;
    const QImage image = job->renderedImage();
    if (image.isNull())
        return;
    // The new image draws the annotations that left the overlay: their views may go now.
    removeViewsWaitingForPageUpdate();
    const double zoom = options.value(QStringLiteral("zoomScale")).toDouble();
    if (zoom > 1) {
        // The clip was asked for in device pixels; the frame is kept in unzoomed points.
        const double scale = PVScreenScale();
        // At screen scale 2 and zoom 3 a clip x of 600 pixels becomes 600 / 2 / 3 = 100 points.
        // paintEvent multiplies by the zoom of the moment, so the detail stays over its part of
        // the page while the zoom changes.
        const QRectF clip = job->clipRect();
        m_renderViewFrame = QRectF(clip.x() / scale / zoom, clip.y() / scale / zoom, clip.width() / scale / zoom,
                                   clip.height() / scale / zoom);
        m_renderImage = image;
        m_renderViewVisible = true;
        update();
        return;
    }
    setBackgroundImage(image, false);
    // showAnnotations sets this flag when no image was there yet. The text is parsed once the page
    // can be seen, and clearing the flag first keeps a later image from starting it again.
    if (m_textPreloadAfterImage) {
        m_textPreloadAfterImage = false;
        PVTextPreloader::preloadTextParser(this);
    }
    if (m_pdfController)
        m_pdfController->delegateDidRenderPageView(this);
    // Without its receipt the cache could not tell later whether the image still matches.
    if (const PVRenderReceiptRef receipt = job->renderReceipt(); receipt && !receipt->renderFingerprintString().isNull())
        cache()->saveImage(image, m_document, m_page, receipt->renderFingerprintString());
}

void PVPageView::didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size)
{
    Q_UNUSED(size);
    if (!isShowing(document, page) || image.isNull())
        return;
    const QSizeF frame = framePixelSize();
    const double width = std::round(image.width()), height = std::round(image.height());
    // One side has to match the frame and the other must not exceed it. For a frame of 1200 by
    // 1600 pixels an image of 1200 by 1598 is taken, while a thumbnail of 600 by 800 is left out.
    const bool fits = (width == std::round(frame.width()) && height <= std::round(frame.height()))
                      || (height == std::round(frame.height()) && width <= std::round(frame.width()));
    if (!fits)
        return;
    setBackgroundImage(image, true);
    if (m_textPreloadAfterImage) {
        m_textPreloadAfterImage = false;
        PVTextPreloader::preloadTextParser(this);
    }
}

// Empties the view for another page. The order matters: letting go of the selection and recycling
// the annotation views need the document and the reader, and the reader is told of the unloading
// while both are still set. Only then are the members cleared.
void PVPageView::prepareForReuse()
{
    PVTextPreloader::cancel(this);
    setSelectedAnnotation(nullptr);
    // The text selection and the menus' annotation belong to the page shown until now.
    setProperty("PVMenuAnnotation", QVariant());
    if (PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(this, false); selection && selection->hasSelection()) {
        selection->discardSelection();
        PVMenuController::sharedMenuController()->setMenuVisible(false, false);
    }
    // Asked first, because sharedLoupe would otherwise build a loupe only to hide it.
    if (PVLoupeView::isSharedLoupeLoaded())
        PVLoupeView::sharedLoupe()->hideLoupeAnimated(false);
    removeAllAnnotationViews();
    if (m_pdfController && m_document)
        m_pdfController->delegateWillUnloadPageView(this);
    // Image loads, annotation loads and requests still under way carry the old number and drop
    // their results.
    ++m_displayGeneration;
    m_pdfController = nullptr;
    m_document.reset();
    m_pageInfo.reset();
    m_page = 0;
    m_suspendUpdate = false;
    m_targetContentOffsetValid = false;
    m_contentImage = QImage();
    m_textPreloadAfterImage = false;
    m_renderImage = QImage();
    m_renderViewVisible = false;
    m_currentClipRect = QRectF();
    renderQueue()->cancelRenderingForDelegate(this);
    setRendering(false);
    update();
}

// ---- Zoomed detail ----

void PVPageView::setRenderSize(const QSizeF &size)
{
    if (m_renderSize == size)
        return;
    m_renderSize = size;
    update();
}

// Requests a sharp image of the part of the zoomed page around the viewport. At zoom 1 or less the
// page image is enough, and the detail is only hidden. Without force, an unchanged clip with a
// visible detail asks for nothing; updateView forces it because the page's content has changed.
void PVPageView::updateRenderViewForced(bool forced)
{
    PVScrollView *scroll = scrollView();
    if (!m_document || !m_document->isValid() || !scroll || m_suspendUpdate || m_renderSize.width() == 0
        || m_frame.width() == 0)
        return;
    const double zoom = scroll->zoomScale();
    if (zoom <= 1) {
        if (m_renderViewVisible) {
            m_renderViewVisible = false;
            update();
        }
        return;
    }
    // Once the finger has lifted with speed left, the place where scrolling will come to rest is
    // used, so the detail is ready on arrival.
    const QPointF reference = m_targetContentOffsetValid ? m_targetContentOffset : scroll->contentOffset();
    const QPointF origin = scroll->compoundOriginOfPageView(this);
    const QSizeF boundsSize = scroll->boundsSizeOfViewport();
    // A window may be larger than the screen it was sized for (offscreen, a second monitor): the
    // detail still covers what it shows.
    const double viewSide = std::max(boundsSize.width(), boundsSize.height()) + (PVIsCrappyDevice() ? 0 : 100);
    const QSizeF renderSize(std::max(m_renderSize.width(), viewSide), std::max(m_renderSize.height(), viewSide));
    // Centres the render area on the viewport, in zoomed points from the page's corner. With a
    // viewport of 400 by 600, an area of 1124 by 1124, offset (500, 800) and page origin (0, 0),
    // the clip starts at (138, 538).
    const QRectF clip(reference.x() - origin.x() + (boundsSize.width() - renderSize.width()) * 0.5,
                      reference.y() - origin.y() + (boundsSize.height() - renderSize.height()) * 0.5,
                      renderSize.width(), renderSize.height());
    if (!forced && m_renderViewVisible && clip == m_currentClipRect)
        return;
    m_currentClipRect = clip;
    const QSizeF fullZoomed(std::round(zoom * m_frame.width()), std::round(zoom * m_frame.height()));
    // Within one point of the frame a detail would show no more than the page image does, so none
    // is made.
    if (fullZoomed.width() <= m_frame.width() + 1 && fullZoomed.height() <= m_frame.height() + 1) {
        if (m_renderViewVisible) {
            m_renderViewVisible = false;
            update();
        }
        return;
    }
    PVLogVerbose(QStringLiteral("rendering: size:%1x%2 clipRect:%3,%4 %5x%6")
                     .arg(fullZoomed.width()).arg(fullZoomed.height())
                     .arg(clip.x()).arg(clip.y()).arg(clip.width()).arg(clip.height()));
    // Earlier requests are for a place already left behind. This also cancels a full page request
    // still waiting, so anyone who needs both has to ask for the full page afterwards.
    renderQueue()->cancelRenderingForDelegate(this);
    if (!m_pdfController) {
        setRendering(false);
        return;
    }
    const PVRenderJobRef job = renderQueue()->requestRenderedImage(
        m_document, m_page, PVDevicePixelSize(fullZoomed), pageViewPixelRect(clip), std::nullopt,
        renderOptionsDictWithZoomScale(zoom), PVRenderQueuePriorityHigh, true, this);
    setRendering(bool(job));
}

// The part of the page in the viewport, in unzoomed points from the page's corner. At zoom 2, an
// offset of 300 and a viewport width of 400 give x 150 and width 200, less the frame's own x. The
// result is not cut to the page. Without a scroll view the whole bounds are returned.
QRectF PVPageView::visibleRect() const
{
    PVScrollView *scroll = scrollView();
    if (!scroll)
        return bounds();
    const double zoom = scroll->zoomScale();
    const QPointF offset = scroll->contentOffset();
    const QSizeF size = scroll->boundsSizeOfViewport();
    return QRectF(offset.x() / zoom - m_frame.x(), offset.y() / zoom - m_frame.y(), size.width() / zoom,
                  size.height() / zoom);
}

// ---- Render status ----

void PVPageView::setRendering(bool rendering)
{
    if (m_rendering == rendering)
        return;
    m_rendering = rendering;
    const std::weak_ptr<bool> alive = m_alive;
    // The spinner is changed on the next turn, and m_rendering is read there, not here. A job that
    // ends and another that starts within the same turn therefore do not make it flicker.
    OVDispatch::async([this, alive] {
        if (alive.expired())
            return;
        // With the page curl transition the spinner shows only on the right page of a pair; with
        // the other transitions each rendering page may show its own.
        const bool show = m_rendering && m_document && m_pdfController && m_pdfController->documentController()->isRenderAnimationEnabled()
                          && (m_pdfController->documentController()->pageTransition() != PVPageTransition::PageCurl
                              || (m_pdfController->isDoublePageMode() && m_pdfController->isRightPageInDoublePageMode(m_page)));
        m_renderStatusView->setVisible(show);
        if (show) {
            m_renderStatusView->activityIndicator()->startAnimating();
            updateStatusView();
        } else {
            m_renderStatusView->activityIndicator()->stopAnimating();
        }
    });
}

void PVPageView::updateStatusView()
{
    PVScrollView *scroll = scrollView();
    if (!scroll || !m_renderStatusView)
        return;
    const double zoom = scroll->zoomScale();
    const QPointF origin = scroll->compoundOriginOfPageView(this);
    const QRectF r(origin, m_frame.size() * zoom);
    const QSizeF b = scroll->boundsSizeOfViewport();
    const QPointF c = scroll->contentOffset();
    const QSizeF v = m_frame.size();
    const double o = m_renderStatusViewOffset;
    const bool pair = m_pdfController && m_pdfController->isDoublePageModeForPage(m_page);
    QPointF centre;
    // In this mode the spinner stands in the middle of the viewport, wherever the page has been
    // scrolled to. The page's origin is subtracted to get from scroll coordinates to the widget's.
    if (m_centerRenderStatusView) {
        centre = QPointF(c.x() - r.x() + b.width() * 0.5, c.y() - r.y() + b.height() * 0.5);
    } else {
        // Puts the spinner near the top right corner. Take a viewport of 400 by 600, a single page
        // of 400 by 500 at (0, 50), zoom 1 and an offset of 20: the centre lands at (380, 20) in
        // the page, 20 in from the right and 20 down. For a pair, half is a full page width, which
        // reaches the right edge of the pair.
        const double gx = std::round((b.width() - v.width()) * 0.5), gy = std::round((b.height() - v.height()) * 0.5);
        const double mx = std::max(std::round((b.width() - r.width()) * 0.5), 0.0);
        const double my = std::max(std::round((b.height() - r.height()) * 0.5), 0.0);
        const double half = pair ? v.width() : v.width() / 2;
        centre = QPointF(b.width() * 0.5 + c.x() + mx + half - std::max(gx, 0.0) - r.x() - o,
                         (b.height() - v.height()) * 0.5 + c.y() + my + o - r.y() - std::max(gy, 0.0));
    }
    // The widget is zoomed already, so the centre stands in widget pixels and the size stays.
    const QSize size = m_renderStatusView->size();
    m_renderStatusView->move(QPoint(int(std::round(centre.x() - size.width() / 2.0)),
                                    int(std::round(centre.y() - size.height() / 2.0))));
}

// ---- Scroll tracking ----

void PVPageView::scrollViewDidScroll(PVScrollView *scrollView)
{
    // Limits detail requests while a finger drags: a new one only after more than 200 ms or more
    // than 5 points. While decelerating none is made, as the place of rest was requested when the
    // finger lifted.
    if (!scrollView->isZooming() && !scrollView->isDecelerating()) {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QPointF offset = scrollView->contentOffset();
        const QPointF moved = offset - m_lastScrollOffset;
        if (!m_lastScrollUpdate.isValid() || m_lastScrollUpdate.msecsTo(now) > 200
            || std::hypot(moved.x(), moved.y()) > 5) {
            updateRenderView();
            m_lastScrollOffset = offset;
            m_lastScrollUpdate = now;
        }
    }
    updateStatusView();
}

void PVPageView::scrollViewDidZoom(PVScrollView *scrollView)
{
    m_suspendUpdate = false;
    const double zoom = scrollView->zoomScale();
    // Renders during a pinch only when it moves slowly, by less than 0.1 between two calls, and
    // not at either zoom limit. From 2.00 to 2.05 a detail is requested; from 2.0 to 2.3 it is
    // not.
    if (zoom > scrollView->minimumZoomScale() && zoom < scrollView->maximumZoomScale()
        && std::abs(zoom - m_lastZoomScale) < 0.1)
        updateRenderView();
    m_lastZoomScale = zoom;
    updateStatusView();
}

void PVPageView::scrollViewWillBeginDragging(PVScrollView *)
{
    // A finger on the page makes the predicted resting place void. Setting the time anew holds
    // back the first request until the drag has lasted 200 ms or covered 5 points.
    m_targetContentOffsetValid = false;
    m_lastScrollUpdate = QDateTime::currentDateTimeUtc();
}

void PVPageView::scrollViewWillEndDragging(PVScrollView *, const QPointF &, const QPointF &targetContentOffset)
{
    // Must be set before updateRenderView, which reads it to render ahead for the place where
    // scrolling will stop.
    m_targetContentOffset = targetContentOffset;
    m_targetContentOffsetValid = true;
    updateRenderView();
}

void PVPageView::scrollViewDidEndDragging(PVScrollView *, bool decelerate)
{
    // Without deceleration the page rests where it is, so the detail is requested for the actual
    // offset.
    if (!decelerate) {
        m_targetContentOffsetValid = false;
        updateRenderView();
    }
}

void PVPageView::scrollViewDidEndDecelerating(PVScrollView *)
{
    // A valid target means the detail for this place was already requested when the finger lifted.
    // Otherwise, as after an interrupted movement, it is requested now.
    if (m_targetContentOffsetValid)
        m_targetContentOffsetValid = false;
    else
        updateRenderView();
    updateStatusView();
}

void PVPageView::scrollViewDidEndScrollingAnimation(PVScrollView *)
{
    updateRenderView();
    updateStatusView();
}

void PVPageView::scrollViewWillBeginZooming(PVScrollView *)
{
    m_targetContentOffsetValid = false;
    // While set, neither full page nor detail is requested. The flag is cleared by
    // scrollViewDidZoom, scrollViewDidEndZooming, displayDocument and prepareForReuse.
    m_suspendUpdate = true;
}

void PVPageView::scrollViewDidEndZooming(PVScrollView *, double)
{
    m_suspendUpdate = false;
    updateRenderView();
    updateStatusView();
}

void PVPageView::scrollViewWillZoomToScale(PVScrollView *, double scale, bool animated)
{
    Q_UNUSED(animated);
    // The detail goes before the movement back to full page starts; otherwise it would lie over
    // the shrinking page as a sharper patch.
    if (scale <= 1 && m_renderViewVisible) {
        m_renderViewVisible = false;
        update();
    }
}

// Paints from the bottom up: paper colour, page image, zoomed detail. Annotation views are child
// widgets and so appear above all three.
void PVPageView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRectF target(QPointF(0, 0), QSizeF(size()));
    // An opaque image covers the widget completely, so the fill is needed only without an image or
    // with one that lets the ground show through.
    if (m_contentImage.isNull() || m_contentImage.hasAlphaChannel())
        painter.fillRect(event->rect(), m_contentBackgroundColor.isValid() && m_contentBackgroundColor.alpha() > 0
                                            ? m_contentBackgroundColor
                                            : pageBackgroundColor());
    if (!m_contentImage.isNull()) {
        // Beyond zoom 1.5 the page image is enlarged without smoothing; the detail drawn above it
        // is always smoothed.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoomScale <= 1.5);
        painter.drawImage(target, m_contentImage);
    }
    if (m_renderViewVisible && !m_renderImage.isNull()) {
        const QRectF detail(m_renderViewFrame.x() * m_zoomScale, m_renderViewFrame.y() * m_zoomScale,
                            m_renderViewFrame.width() * m_zoomScale, m_renderViewFrame.height() * m_zoomScale);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.drawImage(detail, m_renderImage);
    }
}

// ---- Annotation views ----

QList<PVLinkAnnotationBaseView *> PVPageView::visibleAnnotationViews() const
{
    QList<PVLinkAnnotationBaseView *> views;
    // Children come in stacking order, backmost first, which ordering and hit testing rely on.
    // Hidden views, and those waiting to be removed or fading out, are included; callers that must
    // not see them ask isWaitingForRemoval.
    for (QObject *child : m_annotationContainerView->children()) {
        if (auto *view = qobject_cast<PVLinkAnnotationBaseView *>(child))
            views.append(view);
    }
    return views;
}

bool PVPageView::isAnnotationOfThisPage(const PVAnnotationRef &annotation) const
{
    if (!annotation || !m_document)
        return false;
    const auto provider = annotation->documentProvider();
    return provider && provider->document() == m_document.get() && annotation->absolutePage() == m_page;
}

// True also without a document or a parser, since there is nothing to wait for then. The
// compensated page is the page's number within its own provider, which is what the parser counts
// by.
bool PVPageView::hasLoadedAnnotations() const
{
    if (!m_document)
        return true;
    const std::shared_ptr<PVDocumentProvider> provider = m_document->documentProviderForPage(m_page);
    PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr;
    return !parser || parser->hasLoadedAnnotationsForPage(m_document->compensatedPageForPage(m_page));
}

void PVPageView::warmAnnotationParser()
{
    // The loader's own parse is under way (its views come with it), or one of ours is.
    if (m_annotationLoadPending || m_annotationWarmPending || !m_document)
        return;
    m_annotationWarmPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    const std::weak_ptr<PVDocument> document = m_document;
    const quint64 page = m_page;
    // The returned annotations are not used here. The point is that the parser holds them
    // afterwards, so the next tap finds hasLoadedAnnotations true. Only a weak document travels
    // along, so a closed document is not kept open for this.
    OVDispatch::asyncGlobal([this, alive, document, page] {
        if (const auto strong = document.lock())
            strong->annotationsForPage(page, PVAnnotationTypeAll);
        OVDispatch::async([this, alive] {
            if (!alive.expired())
                m_annotationWarmPending = false;
        });
    });
}

// Replaces all annotation views of the page. Annotations are read within this call if the caller
// asks to wait or the parser has them already; otherwise they are parsed in the background and the
// views appear later. Without a reader no views are made, as its cache supplies them.
void PVPageView::loadPageAnnotationsAnimated(bool animated, bool blockWhileParsing)
{
    OV_ASSERT_MAIN_THREAD();
    removeAllAnnotationViews();
    if (!m_document || !m_pdfController)
        return;
    const std::shared_ptr<PVDocumentProvider> provider = m_document->documentProviderForPage(m_page);
    PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr;
    if (!parser)
        return;
    const quint64 providerPage = m_document->compensatedPageForPage(m_page);
    if (blockWhileParsing || parser->hasLoadedAnnotationsForPage(providerPage)) {
        showAnnotations(m_document->annotationsForPage(m_page, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>()), animated);
        return;
    }
    // Parsed off the main thread; a page view shown elsewhere by then drops the result.
    m_annotationLoadPending = true;
    const std::weak_ptr<bool> alive = m_alive;
    const quint64 generation = m_displayGeneration;
    const std::weak_ptr<PVDocument> document = m_document;
    const quint64 page = m_page;
    OVDispatch::asyncGlobal([this, alive, generation, document, page, animated] {
        const auto strong = document.lock();
        const auto annotations = strong ? strong->annotationsForPage(page, PVAnnotationTypeAll) : std::nullopt;
        OVDispatch::async([this, alive, generation, annotations, animated] {
            if (alive.expired() || generation != m_displayGeneration)
                return;
            m_annotationLoadPending = false;
            // Views may have been added while parsing ran, for instance for a new annotation. They
            // are removed first, as the full list contains their annotations too and would
            // otherwise be compared with each of them.
            removeAllAnnotationViews();
            showAnnotations(annotations.value_or(QList<PVAnnotationRef>()), animated);
        });
    });
}

void PVPageView::showAnnotations(const QList<PVAnnotationRef> &annotations, bool animated)
{
    // Stacked once when all are there, not once per view; into an empty container no view is
    // looked for first (a page of 500 links looked 125,000 times).
    m_orderingDeferred = true;
    m_loadingIntoEmptyContainer = visibleAnnotationViews().isEmpty();
    // Records the present state, so that the next page change in the reader tells the views only
    // of a real difference.
    m_annotationViewsShown = isPageShownInReader();
    for (const PVAnnotationRef &annotation : annotations) {
        if (annotation && annotation->isOverlay() && !annotation->isDeleted())
            addAnnotation(annotation, animated);
    }
    m_loadingIntoEmptyContainer = false;
    m_orderingDeferred = false;
    orderLoadedAnnotationViews();
    // With the marks shown, the page's text is parsed for selection and smart zoom, once the page
    // shows.
    if (m_contentImage.isNull())
        m_textPreloadAfterImage = true;
    else
        PVTextPreloader::preloadTextParser(this);
}

bool PVPageView::isPageShownInReader() const
{
    // The reader's current position: the scroll view holding its page (and that page's pair).
    // Continuous scrolling keeps every page in one scroll view: all count as shown.
    if (!m_pdfController)
        return true;
    PVPageView *current = m_pdfController->pageViewForPage(m_pdfController->page());
    return !current || !scrollView() || current->scrollView() == scrollView();
}

void PVPageView::updateAnnotationViewsShown()
{
    const bool shown = m_document && isPageShownInReader();
    // The views are told only when the state flips, so several page changes that keep this page
    // shown do not start or pause anything twice.
    if (shown == m_annotationViewsShown)
        return;
    m_annotationViewsShown = shown;
    for (PVLinkAnnotationBaseView *view : visibleAnnotationViews()) {
        if (isWaitingForRemoval(view))
            continue;
        if (shown) {
            view->willShowPage(m_page);
            view->didShowPage(m_page);
        } else {
            view->willHidePage(m_page);
            view->didHidePage(m_page);
        }
    }
}

void PVPageView::removeAllAnnotationViews()
{
    // Cleared first, since all the views go now, including those that were waiting for a new
    // image. The views are then walked in a separate list, because recycling changes the
    // container's children.
    m_viewsToRemoveOnNextPageUpdate.clear();
    const QList<PVLinkAnnotationBaseView *> views = visibleAnnotationViews();
    for (PVLinkAnnotationBaseView *view : views) {
        view->willHidePage(m_page);
        recycleAnnotationView(view);
    }
}

// Takes a view out of use: its fade is stopped and opacity put back to full, so that it is not
// faint when used again. It goes to the reader's cache, or is deleted if there is none. The caller
// must not touch the view afterwards.
void PVPageView::recycleAnnotationView(PVLinkAnnotationBaseView *view)
{
    m_viewsFadingOut.removeAll(view);
    stopAnnotationViewFade(view);
    view->hide();
    if (m_pdfController && m_pdfController->annotationViewCache())
        m_pdfController->annotationViewCache()->recycleAnnotationView(view);
    else
        delete view;
}

PVLinkAnnotationBaseView *PVPageView::cachedAnnotationViewForAnnotation(const PVAnnotationRef &annotation) const
{
    if (!annotation)
        return nullptr;
    for (PVLinkAnnotationBaseView *view : visibleAnnotationViews()) {
        // A view on its way out no longer stands for its annotation, so an annotation that comes
        // back gets a new view instead of one about to disappear.
        if (view->annotation() == annotation && !isWaitingForRemoval(view))
            return view;
    }
    return nullptr;
}

bool PVPageView::isWaitingForRemoval(const PVLinkAnnotationBaseView *view) const
{
    for (const QPointer<PVLinkAnnotationBaseView> &waiting : m_viewsToRemoveOnNextPageUpdate)
        if (waiting == view)
            return true;
    for (const QPointer<PVLinkAnnotationBaseView> &fading : m_viewsFadingOut)
        if (fading == view)
            return true;
    return false;
}

void PVPageView::removeViewOnNextPageUpdate(PVLinkAnnotationBaseView *view)
{
    if (!view)
        return;
    if (!isWaitingForRemoval(view))
        m_viewsToRemoveOnNextPageUpdate.append(view);
    // Asks for the page image whose arrival will remove the view. Until then the view stays on
    // screen and covers the gap.
    updateView();
}

void PVPageView::removeViewsWaitingForPageUpdate()
{
    // The list is emptied before the views are recycled, so it is not changed while being walked.
    // Views destroyed since, or already moved to another parent, are passed over.
    const QList<QPointer<PVLinkAnnotationBaseView>> waiting = std::exchange(m_viewsToRemoveOnNextPageUpdate, {});
    for (const QPointer<PVLinkAnnotationBaseView> &view : waiting)
        if (view && view->parentWidget() == m_annotationContainerView)
            recycleAnnotationView(view);
}

// Gives an overlay annotation of this page its view, or lays out the one it has. The reader's
// delegate may refuse it. Zoom and scale are set before the view is shown, so that it does not
// first appear at the wrong size, and the delegate hears of it before and after.
void PVPageView::addAnnotation(const PVAnnotationRef &annotation, bool animated)
{
    OV_ASSERT_MAIN_THREAD();
    if (!annotation || !annotation->isOverlay() || !isAnnotationOfThisPage(annotation) || !m_pdfController)
        return;
    PVAnnotationViewCache *cache = m_pdfController->annotationViewCache();
    if (!cache)
        return;
    if (!m_pdfController->delegateShouldDisplayAnnotation(annotation, this))
        return;
    if (PVLinkAnnotationBaseView *existing = m_loadingIntoEmptyContainer ? nullptr : cachedAnnotationViewForAnnotation(annotation)) {
        existing->layoutInContainer();
        return;
    }
    const QRectF frame = annotation->rectForPageRect(QRectF(m_annotationContainerView->rect()));
    PVLinkAnnotationBaseView *view = cache->prepareAnnotationView(annotation, frame, this);
    if (!view)
        return;
    view->setZoomScale(m_zoomScale);
    view->setPDFScale(m_PDFScale);
    m_pdfController->delegateWillShowAnnotationView(view, this);
    view->willShowPage(m_page);
    view->show();
    if (!m_orderingDeferred)
        orderLoadedAnnotationViews();
    const double duration = m_pdfController->documentController()->annotationAnimationDuration();
    // Without animation the delegate is told at once. With it, the delegate is told by the fade's
    // completion, and so not at all if the fade is cut short.
    if (animated && float(duration) > 0.01f && PVAnimationsAllowed()) {
        // Taps reach it while it fades in; the reader hears of it once it is all there.
        const QPointer<PVViewController> reader = m_pdfController;
        const QPointer<PVLinkAnnotationBaseView> shown(view);
        fadeAnnotationView(view, 0.0, 1.0, duration, [this, reader, shown] {
            if (reader && shown)
                reader->delegateDidShowAnnotationView(shown, this);
        });
    } else {
        m_pdfController->delegateDidShowAnnotationView(view, this);
    }
    view->didShowPage(m_page);
}

void PVPageView::fadeAnnotationView(PVLinkAnnotationBaseView *view, double from, double to, double seconds,
                                    std::function<void()> completion)
{
    stopAnnotationViewFade(view);
    OVUIUtilities::setOpacity(view, from);
    // The animation is a child of the view under a fixed name, which is how stopAnnotationViewFade
    // finds it. It also dies with the view, so no value reaches a destroyed widget.
    auto *fade = new QVariantAnimation(view);
    fade->setObjectName(QStringLiteral("annotationViewFade"));
    fade->setStartValue(from);
    fade->setEndValue(to);
    fade->setDuration(int(std::lround(seconds * 1000)));
    connect(fade, &QVariantAnimation::valueChanged, view,
            [view](const QVariant &value) { OVUIUtilities::setOpacity(view, value.toDouble()); });
    connect(fade, &QVariantAnimation::finished, view, [view, to, completion = std::move(completion)] {
        OVUIUtilities::setOpacity(view, to);
        if (completion)
            completion();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void PVPageView::stopAnnotationViewFade(PVLinkAnnotationBaseView *view)
{
    // Stopping does not finish it: its completion does not run.
    if (auto *fade = view->findChild<QVariantAnimation *>(QStringLiteral("annotationViewFade"), Qt::FindDirectChildrenOnly))
        delete fade;
    OVUIUtilities::setOpacity(view, 1.0);
}

void PVPageView::annotationAdded(const PVAnnotationRef &annotation)
{
    if (!isAnnotationOfThisPage(annotation))
        return;
    addAnnotation(annotation, true);
    // A text box goes on being typed in: no menu over it.
    if (!m_pdfController || !m_pdfController->documentController()->showAnnotationMenuAfterCreation()
        || std::dynamic_pointer_cast<PVFreeTextAnnotation>(annotation))
        return;
    // Selecting fails when the annotation got no view, for instance because the delegate refused
    // it. The check below then leaves the menu closed.
    setSelectedAnnotation(annotation);
    if (m_selectedAnnotation != annotation)
        return;
    PVAnnotationMenu::setMenuAnnotation(this, annotation);
    PVAnnotationMenu::showMenuIfSelected(this, true);
}

// Returns whether there was something to remove. An annotation drawn into the page needs only a
// new page image. One with a view loses it when the next image arrives, after a fade, or at once,
// depending on the arguments and on whether animation is allowed. The annotation itself is not
// changed.
bool PVPageView::removeAnnotation(const PVAnnotationRef &annotation, bool animated, bool removeOnNextPageUpdate)
{
    OV_ASSERT_MAIN_THREAD();
    if (!annotation)
        return false;
    PVLinkAnnotationBaseView *view = cachedAnnotationViewForAnnotation(annotation);
    if (!annotation->isOverlay() && !view) {
        // Drawn into the page image: the next image leaves it out.
        updateView();
        return true;
    }
    if (!view)
        return false;
    view->didHidePage(m_page);
    const double duration = m_pdfController ? m_pdfController->documentController()->annotationAnimationDuration() : 0;
    if (removeOnNextPageUpdate) {
        removeViewOnNextPageUpdate(view);
    } else if (animated && float(duration) > 0.01f && PVAnimationsAllowed() && view->isVisible()) {
        // It no longer counts as the annotation's view and takes no taps while it fades out.
        m_viewsFadingOut.append(view);
        const QPointer<PVLinkAnnotationBaseView> going(view);
        fadeAnnotationView(view, 1.0, 0.0, duration, [this, going] {
            if (!going)
                return;
            m_viewsFadingOut.removeAll(going);
            // The view may have been moved to another parent during the fade; only one still in
            // this container is recycled.
            if (going->parentWidget() == m_annotationContainerView)
                recycleAnnotationView(going);
        });
    } else {
        recycleAnnotationView(view);
    }
    return true;
}

void PVPageView::orderLoadedAnnotationViews()
{
    // The smallest z-index ends frontmost.
    QList<PVLinkAnnotationBaseView *> views = visibleAnnotationViews();
    // Sorted from the largest z-index to the smallest and raised in that order, so the smallest
    // comes last and lies on top: 3, 1, 2 is raised as 3, 2, 1. The stable sort keeps equal views
    // in the order they had.
    std::stable_sort(views.begin(), views.end(),
                     [](const PVLinkAnnotationBaseView *a, const PVLinkAnnotationBaseView *b) { return a->zIndex() > b->zIndex(); });
    // Raised only when the stack is not in order already (most pages: all links at one level).
    if (views != visibleAnnotationViews()) {
        for (PVLinkAnnotationBaseView *view : views)
            view->raise();
    }
    // With seven links or more, each link view that allows it gets square corners; with six or
    // fewer they are round again.
    int links = 0;
    for (PVLinkAnnotationBaseView *view : views)
        links += qobject_cast<PVLinkAnnotationView *>(view) ? 1 : 0;
    // Crowded pages draw their links square.
    for (PVLinkAnnotationBaseView *view : views) {
        if (auto *link = qobject_cast<PVLinkAnnotationView *>(view))
            link->setDisableRoundedCorners(links > 6 && link->allowToDisableRoundedCorners());
    }
}

void PVPageView::layoutAnnotationViews()
{
    const QRectF frame = m_frame;
    for (PVLinkAnnotationBaseView *view : visibleAnnotationViews()) {
        view->setZoomScale(m_zoomScale);
        view->didChangePageFrame(frame);
    }
}

// Finds the link view under a point given in unzoomed page points. A direct hit on any view wins
// over a hit in an enlarged touch area, even if the enlarged one lies higher; among enlarged areas
// the topmost wins.
PVLinkAnnotationView *PVPageView::linkViewAtViewPoint(const QPointF &viewPoint) const
{
    const QPointF inContainer = viewPoint * m_zoomScale;
    const QList<PVLinkAnnotationBaseView *> views = visibleAnnotationViews();
    // The view on top first: its own area before any grown one.
    PVLinkAnnotationView *grown = nullptr;
    for (auto it = views.crbegin(); it != views.crend(); ++it) {
        auto *link = qobject_cast<PVLinkAnnotationView *>(*it);
        if (!link || link->isHidden() || !link->isUserInteractionEnabled() || isWaitingForRemoval(link))
            continue;
        const QPointF local = inContainer - QPointF(link->pos());
        if (QRectF(link->rect()).contains(local))
            return link;
        if (!grown && link->pointInside(local))
            grown = link;
    }
    return grown;
}

// Returns whether the tap was used up; on false the caller goes on with its own meaning of a tap.
// Links come first, then form fields, after which an annotation menu may open.
bool PVPageView::singleTappedAtViewPoint(const QPointF &viewPoint)
{
    if (!m_pdfController || !m_document)
        return false;
    // Marks not parsed yet: nothing is known under the finger, and the main thread does not wait
    // for them. The tap is the page's own (the reader's bars, a page turn at its edges); a later
    // one finds the marks.
    if (!hasLoadedAnnotations()) {
        warmAnnotationParser();
        return false;
    }
    PVLinkAnnotationView *view = linkViewAtViewPoint(viewPoint);
    const auto link = view ? view->linkAnnotation() : nullptr;
    if (link && link->showAsLinkView()) {
        view->flashBackground();
        if (PVAnnotationViewCache *cache = m_pdfController->annotationViewCache())
            cache->handleTouchUpForAnnotationIgnoredByDelegate(view);
        return true;
    }
    // A form field runs its action; a mark below it may still show its menu.
    if (!runWidgetActionsAtViewPoint(viewPoint))
        return false;
    PVAnnotationMenu::showMenuForAnnotationAtPoint(this, viewPoint);
    return true;
}

// Runs the actions of all form fields under the point, topmost first, with 5 PDF points of
// tolerance round each box. The delegate may take the tap for any of them, which ends the search
// at once. The result is true if an action ran or the delegate took the tap.
bool PVPageView::runWidgetActionsAtViewPoint(const QPointF &viewPoint)
{
    if (!m_pageInfo)
        return false;
    const QPointF pdfPoint = PVConvertViewPointToPDFPoint(int(m_pageInfo->pageRotation()), viewPoint, m_pageInfo->pageRect(), bounds());
    const auto widgets = m_document->annotationsForPage(m_page, PVAnnotationTypeWidget).value_or(QList<PVAnnotationRef>());
    bool ran = false;
    for (auto it = widgets.crbegin(); it != widgets.crend(); ++it) {
        const auto widget = std::dynamic_pointer_cast<PVWidgetAnnotation>(*it);
        if (!widget || widget->isDeleted() || !widget->boundingBox().normalized().adjusted(-5, -5, 5, 5).contains(pdfPoint))
            continue;
        const QPointF annotationPoint = pdfPoint - widget->boundingBox().normalized().topLeft();
        if (m_pdfController->delegateDidTapOnAnnotation(widget, annotationPoint, cachedAnnotationViewForAnnotation(widget), this, viewPoint))
            return true;
        if (!widget->action())
            continue;
        const QRectF inView = widget->rectForPageRect(bounds());
        // The field's box goes from page points to the reader's coordinates: multiplied by the
        // zoom first, as the widget is zoomed, then mapped up to the reader.
        const QRectF inReader(QPointF(mapTo(m_pdfController, (inView.topLeft() * m_zoomScale).toPoint())), inView.size() * m_zoomScale);
        m_pdfController->executePDFAction(widget->action(), inReader, widget->absolutePage());
        ran = true;
    }
    return ran;
}

// Brings the views in line with a changed annotation. One drawn into the page needs a new image.
// For an overlay, the view of the replaced annotation goes first, without a fade, and then the new
// one gets its view, so old and new are not seen together.
void PVPageView::annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original)
{
    if (!annotation)
        return;
    if (!annotation->isOverlay()) {
        if (isAnnotationOfThisPage(annotation))
            updateView();
        return;
    }
    if (original && original != annotation)
        removeAnnotation(original, false);
    if (annotation->isDeleted()) {
        // A mark the crew deletes fades out.
        removeAnnotation(annotation, true);
        return;
    }
    // Only this page's own annotations get a view here: every page view hears every change.
    if (isAnnotationOfThisPage(annotation))
        addAnnotation(annotation, false);
}

void PVPageView::runOnMain(std::function<void()> work)
{
    // On the main thread the work is done before this returns, so code that posts a change finds
    // the views updated right after. From elsewhere it is queued and dropped if the view is gone
    // by then.
    if (OVDispatch::isMainThread()) {
        work();
        return;
    }
    const std::weak_ptr<bool> alive = m_alive;
    OVDispatch::async([alive, work = std::move(work)] {
        if (!alive.expired())
            work();
    });
}

// ---- Long press and the link sheet ----

bool PVPageView::longPressedAtViewPoint(const QPointF &viewPoint, double scrollZoomScale)
{
    if (!m_document || !m_pageInfo || !m_pdfController)
        return false;
    const QPointF pdfPoint = PVConvertViewPointToPDFPoint(int(m_pageInfo->pageRotation()), viewPoint, m_pageInfo->pageRect(), bounds());
    const auto links = m_document->annotationsForPage(m_page, PVAnnotationTypeLink).value_or(QList<PVAnnotationRef>());
    for (const PVAnnotationRef &annotation : links) {
        const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation);
        if (!link || link->isDeleted() || !link->showAsLinkView() || !link->boundingBox().normalized().contains(pdfPoint))
            continue;
        // A small link at zoom 1 anchors the sheet at its box; else at the finger.
        QRectF anchor(viewPoint, QSizeF(1, 1));
        const QRectF rotated = m_pageInfo->rotatedPageRect();
        const QRectF box = link->boundingBox().normalized();
        // On a page of 600 by 800 a link counts as small below 420 by 560. A larger one would put
        // the sheet far from the finger, so the sheet points at the finger instead.
        if (scrollZoomScale == 1 && box.width() < 0.7 * rotated.width() && box.height() < 0.7 * rotated.height())
            anchor = link->rectForPageRect(bounds());
        if (PVActionSheet *sheet = showLinkPreviewActionSheetForAnnotation(link, anchor, true)) {
            m_openAnnotationLinkTargetSheet = sheet;
            return true;
        }
    }
    // Any other mark the crew may edit is selected; a movable one then follows the finger. A press
    // near the selected one (20 points round it) is the frame's.
    if (m_selectedAnnotation
        && m_selectedAnnotation->boundingBox().normalized().adjusted(-20, -20, 20, 20).contains(pdfPoint))
        return false;
    const QList<PVAnnotationRef> under = selectableAnnotationsAtViewPoint(viewPoint);
    if (under.isEmpty())
        return false;
    // The app's delegate may take the press, or keep the mark from being selected.
    const PVAnnotationRef annotation = under.first();
    const QPointF annotationPoint = pdfPoint - annotation->boundingBox().normalized().topLeft();
    // Both answers end the press: the delegate either handled it itself or does not want the
    // annotation selected. Returning true keeps other handling from starting on it.
    if (m_pdfController->delegateDidTapOnAnnotation(annotation, annotationPoint, nullptr, this, viewPoint)
        || !m_pdfController->delegateShouldSelectAnnotation(annotation, this))
        return true;
    setSelectedAnnotation(annotation);
    m_pdfController->delegateDidSelectAnnotation(annotation, this);
    // setSelectedAnnotation leaves nothing selected if the annotation has no view, so the
    // selection is compared again before the frame is told to follow the finger.
    if (PVResizableView *frame = resizableView(); frame && annotation->isMovable() && m_selectedAnnotation == annotation) {
        frame->setMode(PVResizableView::ModeMove);
        return true;
    }
    // A mark that cannot move (a highlight drawn into the page) shows its menu at once, and the
    // press ends there: the finger moving on neither scrolls nor turns the page under the menu.
    PVAnnotationMenu::setMenuAnnotation(this, annotation);
    PVAnnotationMenu::showMenuIfSelected(this, true);
    if (PVScrollView *scroll = scrollView())
        scroll->cancelRunningPress();
    return true;
}

bool PVPageView::longPressedOnSelectedAnnotation(const std::function<void()> &endPress)
{
    if (!m_selectedAnnotation || PVAnnotationMenu::menuAnnotation(this) != m_selectedAnnotation)
        return false;
    auto *view = qobject_cast<PVFreeTextAnnotationView *>(cachedAnnotationViewForAnnotation(m_selectedAnnotation));
    if (!view)
        return false;
    // Ending the press and closing the menu both run other code that may destroy the view, so it
    // is held by a guarded pointer and checked again before editing starts.
    const QPointer<PVFreeTextAnnotationView> editing(view);
    if (endPress)
        endPress();
    PVMenuController::sharedMenuController()->setMenuVisible(false, true);
    if (editing)
        editing->beginEditing();
    return true;
}

// Lists the editable annotations under the point, topmost first, so callers take the first. Links
// shown as link views are left out, as longPressedAtViewPoint offers them their own sheet.
QList<PVAnnotationRef> PVPageView::selectableAnnotationsAtViewPoint(const QPointF &viewPoint) const
{
    QList<PVAnnotationRef> found;
    if (!m_document || !m_pageInfo)
        return found;
    const QPointF pdfPoint = PVConvertViewPointToPDFPoint(int(m_pageInfo->pageRotation()), viewPoint, m_pageInfo->pageRect(), bounds());
    const QStringList editable = m_document->editableAnnotationTypes();
    const auto annotations = m_document->annotationsForPage(m_page, PVAnnotationTypeAll).value_or(QList<PVAnnotationRef>());
    // The last drawn lies on top.
    for (auto it = annotations.crbegin(); it != annotations.crend(); ++it) {
        const PVAnnotationRef &annotation = *it;
        if (!annotation || annotation->isDeleted() || !annotation->isEditable() || !editable.contains(annotation->typeString()))
            continue;
        if (const auto link = std::dynamic_pointer_cast<PVLinkAnnotation>(annotation); link && link->showAsLinkView())
            continue;
        if (annotation->hitTest(pdfPoint))
            found << annotation;
    }
    return found;
}

// Builds the sheet for a pressed link. If the document lets links be edited, it offers to open,
// edit, move or remove the link; otherwise it has one button that opens it. rect is in unzoomed
// page points and is multiplied by the zoom when the sheet is presented.
PVActionSheet *PVPageView::showLinkPreviewActionSheetForAnnotation(const std::shared_ptr<PVLinkAnnotation> &link, const QRectF &rect,
                                                                   bool)
{
    if (!link || !m_pdfController)
        return nullptr;
    QString target = link->URL().isEmpty() ? QString() : link->URL().toString();
    if (target.isEmpty() && link->action())
        target = link->action()->localizedDescription();
    auto *sheet = new PVActionSheet(QString(), this);
    const QPointer<PVPageView> self(this);
    // The sheet can outlive this page view, so the buttons hold a guarded pointer. The link's view
    // is looked up when the button is pressed, because the one present now may have been recycled
    // by then.
    const auto run = [self, link] {
        if (!self || !self->m_pdfController)
            return;
        PVLinkAnnotationBaseView *view = self->cachedAnnotationViewForAnnotation(link);
        if (PVAnnotationViewCache *cache = self->m_pdfController->annotationViewCache(); cache && view)
            cache->handleTouchUpForAnnotationIgnoredByDelegate(view);
    };
    if (m_document->editableAnnotationTypes().contains(QStringLiteral("Link"))) {
        sheet->setTitle(target);
        const QString open = link->pageIndex() >= 0 ? QStringLiteral("Go to page %1").arg(link->pageIndex() + 1) : QStringLiteral("Open");
        sheet->addButtonWithTitle(open, 0, run);
        sheet->addButtonWithTitle(QStringLiteral("Edit Link"), 0, [self, link] {
            if (self)
                self->showLinkDestinationAlertForAnnotation(link);
        });
        sheet->addButtonWithTitle(QStringLiteral("Move Link"), 0, [self, link] {
            if (self)
                self->setSelectedAnnotation(link);
        });
        sheet->setDestructiveButtonWithTitle(QStringLiteral("Remove Link"), [self, link] {
            link->setDeleted(true);
            // Removes the view here. The notification that follows reaches annotationsChanged,
            // which tries again but finds no view, as one that is fading or recycled no longer
            // counts.
            if (self)
                self->removeAnnotation(link, true);
            OVNotificationCenter::defaultCenter()->postNotificationWithValue(
                kPVAnnotationChangedNotification, QVariant::fromValue(PVAnnotationRef(link)),
                {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("isDeleted")}},
                 {kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(PVAnnotationRef(link))}});
        });
    } else {
        sheet->addButtonWithTitle(target.isEmpty() ? QStringLiteral("Open") : target, 0, run);
    }
    sheet->setCancelButtonWithTitle(QStringLiteral("Cancel"), {});
    // Clears the stored pointer when the sheet goes, so that it does not point at a destroyed
    // sheet.
    sheet->setDestroyBlock([self] {
        if (self)
            self->m_openAnnotationLinkTargetSheet = nullptr;
    });
    sheet->presentActionSheetInViewController(m_pdfController, this, QRectF(rect.topLeft() * m_zoomScale, rect.size() * m_zoomScale));
    return sheet;
}

PVAlertView *PVPageView::showLinkDestinationAlertForAnnotation(const std::shared_ptr<PVLinkAnnotation> &link)
{
    if (!link || !m_document)
        return nullptr;
    const quint64 count = m_document->pageCount();
    auto *alert = new PVAlertView(QStringLiteral("Link Destination"),
                                  QStringLiteral("A page number from 1 to %1, or a web or mail address.").arg(count), this);
    QLineEdit *field = alert->addTextFieldWithConfigurationHandler([&link](QLineEdit *edit) {
        edit->setProperty("tag", 1002);
        // Page indexes count from 0 but are shown from 1: index 4 appears as 5. A link without a
        // page shows its URL, or nothing.
        edit->setText(link->pageIndex() >= 0 ? QString::number(link->pageIndex() + 1)
                                             : (link->URL().isEmpty() ? QString() : link->URL().toString()));
    });
    // Return leaves the alert as Cancel does.
    connect(field, &QLineEdit::returnPressed, alert, &QWidget::close);
    alert->setCancelButtonWithTitle(QStringLiteral("Cancel"), {});
    const QPointer<PVPageView> self(this);
    alert->addButtonWithTitle(QStringLiteral("Save"), [self, link, field](PVAlertView *) {
        if (self)
            self->saveLinkDestination(link, field->text());
    });
    alert->showOnViewController(m_pdfController);
    return alert;
}

// Applies the text typed for a link. Empty text deletes the link, an unusable target shows an
// alert and changes nothing, and a usable one is written to a copy. Each change is announced by a
// notification, from which the page views update themselves. The result is true only if something
// was changed.
bool PVPageView::saveLinkDestination(const std::shared_ptr<PVLinkAnnotation> &link, const QString &text)
{
    if (!link || !m_document)
        return false;
    const QString destination = text.trimmed();
    const QVariantMap changed{
        {kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("pageLinkTarget"), QStringLiteral("siteLinkTarget")}},
        {kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(PVAnnotationRef(link))}};
    if (destination.isEmpty()) {
        link->setDeleted(true);
        QVariantMap removed = changed;
        removed.insert(kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("isDeleted")});
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification,
                                                                         QVariant::fromValue(PVAnnotationRef(link)), removed);
        return true;
    }
    const quint64 count = m_document->pageCount();
    QUrl url;
    qint64 pageIndex = -1;
    if (!linkTargetForText(destination, count, &url, &pageIndex)) {
        auto *refused = new PVAlertView(QStringLiteral("Link Destination"),
                                        QStringLiteral("There is no page %1: this document has pages 1 to %2.").arg(destination).arg(count), this);
        refused->setCancelButtonWithTitle(QStringLiteral("OK"), {});
        refused->showOnViewController(m_pdfController);
        return false;
    }
    // The target is set on what this returns and not on the link passed in. The note then carries
    // both, so that annotationsChanged can take away the old link's view when the two differ.
    const auto copy = std::dynamic_pointer_cast<PVLinkAnnotation>(link->copyAndDeleteOriginalIfNeeded());
    if (!copy)
        return false;
    if (!url.isEmpty())
        copy->setURL(url);
    else
        copy->setPageIndex(pageIndex);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(kPVAnnotationChangedNotification,
                                                                     QVariant::fromValue(PVAnnotationRef(copy)), changed);
    return true;
}

// Reads text as a web or mail address, or as a page number from 1. In a document of 20 pages, 12
// gives index 11, while 0, 21 and plain words are refused. On success exactly one of the two
// results is written, so the caller sets up both beforehand and sees which one applies.
bool PVPageView::linkTargetForText(const QString &text, quint64 pageCount, QUrl *url, qint64 *pageIndex)
{
    const QString destination = text.trimmed();
    const QString lower = destination.toLower();
    if (lower.startsWith(QLatin1String("http")) || lower.startsWith(QLatin1String("mailto:"))) {
        *url = QUrl(destination);
        return url->isValid();
    }
    bool number = false;
    const qint64 page = destination.toLongLong(&number);
    // The test for less than 1 comes before the cast to unsigned, where a negative number would
    // turn into a huge one.
    if (!number || page < 1 || quint64(page) > pageCount)
        return false;
    *pageIndex = page - 1;
    return true;
}

// ---- Selection ----

void PVPageView::discardSelectionAnimated(bool animated)
{
    // The menu is closed only if an annotation was selected here, so a menu opened for something
    // else is left alone.
    if (m_selectedAnnotation) {
        setSelectedAnnotation(nullptr);
        PVMenuController::sharedMenuController()->setMenuVisible(false, animated);
    }
    if (PVTextSelectionView *selection = PVTextSelectionView::selectionViewForPageView(this, false))
        selection->discardSelection();
}

namespace {

// Hands the end of a frame's edit to its page view.
class PageViewResizableDelegate : public PVResizableViewDelegate
{
public:
    explicit PageViewResizableDelegate(PVPageView *pageView) : m_pageView(pageView) {}
    void resizableViewDidEndEditing(PVResizableView *) override
    {
        if (m_pageView)
            m_pageView->selectedAnnotationFrameDidEndEditing();
    }

private:
    QPointer<PVPageView> m_pageView;
};

}

PVResizableView *PVPageView::resizableView() const
{
    return m_resizableView;
}

void PVPageView::setSelectedAnnotation(const PVAnnotationRef &annotation)
{
    // A mark drawn into the page image gets a view of its own while it is selected, and the page
    // is drawn without it; letting it go draws it into the page again.
    if (m_temporaryOverlay && m_temporaryOverlay != annotation) {
        // Its view stays until the page image that draws it again has arrived: no blink.
        const PVAnnotationRef previous = std::exchange(m_temporaryOverlay, nullptr);
        const bool waiting = removeAnnotationOnNextPageUpdate(previous);
        previous->setOverlay(false);
        if (!waiting)
            updateView();
    }
    // Only annotations of this page that can be moved and edited are lifted out of the page image.
    // The view is added before the new image is requested, so the annotation stays visible
    // throughout.
    if (annotation && !annotation->isOverlay() && annotation->isMovable() && annotation->isEditable() && m_document
        && m_document->editableAnnotationTypes().contains(annotation->typeString()) && isAnnotationOfThisPage(annotation)) {
        annotation->setOverlay(true);
        m_temporaryOverlay = annotation;
        addAnnotation(annotation, false);
        updateView();
    }
    PVLinkAnnotationBaseView *view = annotation ? cachedAnnotationViewForAnnotation(annotation) : nullptr;
    // An annotation without a view does not become the selected one, whatever was passed in.
    // Callers therefore compare m_selectedAnnotation afterwards to learn whether the selection
    // took effect.
    m_selectedAnnotation = view ? annotation : nullptr;
    if (!view) {
        if (m_resizableView) {
            m_resizableView->setTrackedView(nullptr);
            m_resizableView->hide();
        }
        return;
    }
    if (!m_resizableView) {
        // The container is zoomed already: the frame keeps zoom 1 and its knobs their size.
        m_resizableView = new PVResizableView(m_annotationContainerView);
        // The page view owns the delegate, while the frame gets a plain pointer to it. Both are
        // made once and kept for later selections.
        m_resizableDelegate = std::make_unique<PageViewResizableDelegate>(this);
        m_resizableView->setDelegate(m_resizableDelegate.get());
        m_resizableView->setPageView(this);
    }
    m_resizableView->setAllowEditing(annotation->isMovable());
    m_resizableView->setAllowResizing(annotation->isResizable());
    m_resizableView->setTrackedView(view);
    m_resizableView->show();
    m_resizableView->raise();
}

void PVPageView::selectedAnnotationFrameDidEndEditing()
{
    // A press that neither moved nor resized the frame leaves the mark as it is (read back from
    // the pixel-rounded frame, its box would drift).
    if (!m_selectedAnnotation || !m_resizableView || !m_pageInfo || !m_resizableView->lastDragChangedFrame())
        return;
    const QRectF content = m_resizableView->contentFrame();
    const double zoom = m_zoomScale > 0 ? m_zoomScale : 1;
    // The frame's content rect is in zoomed container points. At zoom 2 a rect at (200, 100) of 80
    // by 40 becomes (100, 50) of 40 by 20, and is then converted to PDF coordinates.
    const QRectF inView(content.topLeft() / zoom, content.size() / zoom);
    const QRectF inPDF = PVConvertViewRectToPDFRect(int(m_pageInfo->pageRotation()), inView, m_pageInfo->pageRect(), bounds()).normalized();
    if (inPDF == m_selectedAnnotation->boundingBox().normalized())
        return;
    const PVAnnotationRef original = m_selectedAnnotation;
    const PVAnnotationRef moved = original->copyAndDeleteOriginalIfNeeded();
    moved->setBoundingBox(inPDF);
    moved->setDirty(true);
    // Done before the notification, which on the main thread runs annotationsChanged within the
    // post and removes the old annotation's view. The selection and the temporary overlay must
    // already name the moved annotation by then.
    m_selectedAnnotation = moved;
    if (m_temporaryOverlay == original)
        m_temporaryOverlay = moved;
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(
        kPVAnnotationChangedNotification, QVariant::fromValue(moved),
        {{kPVAnnotationChangedNotificationKeyPathKey, QStringList{QStringLiteral("boundingBox")}},
         {kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(original)}});
    // The copy may have another view now: the frame follows it.
    QMetaObject::invokeMethod(this, [this, moved] {
        // Runs a turn later, when the selection may have moved on; only if it is still the moved
        // annotation is the frame tied to its view.
        if (m_selectedAnnotation == moved)
            setSelectedAnnotation(moved);
    }, Qt::QueuedConnection);
}

