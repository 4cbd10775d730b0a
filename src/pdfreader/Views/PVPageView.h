#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/Cache/PVCache.h"
#include "pdfreader/PVActionSheet.h"
#include "pdf/Renderer/PVRenderQueue.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

class PVDocument;
class PVLinkAnnotation;
class PVLinkAnnotationBaseView;
class PVLinkAnnotationView;
class PVPageInfo;
class PVRenderStatusView;
class PVResizableView;
class PVResizableViewDelegate;
class PVScrollView;
class PVViewController;

// The view of one PDF page in the reader. It shows the page as an image: first what the page
// image cache holds (by the reader's rendering mode), then a fresh full-page render; while the
// reader is zoomed in, a detail image of the visible area rendered at the zoom lies over it.
//
// A widget cannot be scaled, so the page view keeps two geometries: its frame, in the unzoomed
// coordinates of its scroll view's compound view (what the page layout works with), and its
// widget geometry, that frame times the zoom scale. It paints its images scaled into the
// widget. Images are asked for in device pixels, so pages stay sharp at the screen's density.
// Main thread only; renders arrive from the render queue on the main thread.
class PVPageView : public QWidget, public PVRenderDelegate, public PVCacheDelegate
{
    Q_OBJECT
public:
    explicit PVPageView(QWidget *parent = nullptr);
    ~PVPageView() override;

    void displayDocument(const std::shared_ptr<PVDocument> &document, quint64 page, const QRectF &pageRect,
                         double scale, bool delayPageAnnotations, PVViewController *pdfController);
    void prepareForReuse();
    // A forced detail update, then a fresh full-page render.
    void updateView();
    void requestRenderedFullPageImage();
    void setBackgroundImage(const QImage &image, bool animated);
    QImage backgroundImage() const { return m_contentImage; }

    quint64 page() const { return m_page; }
    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    std::shared_ptr<const PVPageInfo> pageInfo() const { return m_pageInfo; }
    PVViewController *pdfController() const { return m_pdfController; }
    double PDFScale() const { return m_PDFScale; }
    bool isRightPage() const;

    // The unzoomed frame in the compound view, and the bounds at the origin with its size.
    QRectF frame() const { return m_frame; }
    void setFrame(const QRectF &frame);
    QRectF bounds() const { return QRectF(QPointF(0, 0), m_frame.size()); }
    double zoomScale() const { return m_zoomScale; }
    // The widget takes frame × zoom; called by the scroll view as it zooms.
    void setZoomScale(double zoomScale);
    double scaleForPageView() const;
    PVScrollView *scrollView() const;
    // {"zoomScale", "bounds"}: sent with every render request and read back when it arrives.
    QVariantMap renderOptionsDictWithZoomScale(double zoomScale) const;

    bool isShadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool enabled);
    bool suspendUpdate() const { return m_suspendUpdate; }
    void setSuspendUpdate(bool suspend) { m_suspendUpdate = suspend; }

    // ---- Zoomed detail ----
    QSizeF renderSize() const { return m_renderSize; }
    void setRenderSize(const QSizeF &size);
    void updateRenderView() { updateRenderViewForced(false); }
    void updateRenderViewForced(bool forced);
    QRectF visibleRect() const;
    bool isRenderViewVisible() const { return m_renderViewVisible; }
    QImage renderImage() const { return m_renderImage; }
    // Where the detail image lies, in unzoomed page coordinates.
    QRectF renderViewFrame() const { return m_renderViewFrame; }
    QRectF currentClipRect() const { return m_currentClipRect; }

    // ---- Annotation views ----
    // Overlay annotations (links) lie over the page image as views in this container, in z-index
    // order; it covers the page view.
    QWidget *annotationContainerView() const { return m_annotationContainerView; }
    QList<PVLinkAnnotationBaseView *> visibleAnnotationViews() const;
    // Shows the page's overlay annotations: at once when they are parsed (or when blocking),
    // else once a background parse is done.
    void loadPageAnnotationsAnimated(bool animated, bool blockWhileParsing);
    // Hands every annotation view back to the reader's cache.
    void removeAllAnnotationViews();
    PVLinkAnnotationBaseView *cachedAnnotationViewForAnnotation(const PVAnnotationRef &annotation) const;
    // Adds or updates the view of one annotation of this page; removes it (true when the
    // annotation was no overlay or a view was found).
    void addAnnotation(const PVAnnotationRef &annotation, bool animated);
    bool removeAnnotation(const PVAnnotationRef &annotation, bool animated, bool removeOnNextPageUpdate = false);
    // The view stays over the page until the next page image (which draws the annotation) has
    // arrived; meanwhile it no longer counts as the annotation's view.
    bool removeAnnotationOnNextPageUpdate(const PVAnnotationRef &annotation) { return removeAnnotation(annotation, false, true); }
    void removeViewOnNextPageUpdate(PVLinkAnnotationBaseView *view);
    bool isWaitingForRemoval(const PVLinkAnnotationBaseView *view) const;
    // Restacks the views: the smallest z-index frontmost; more than 6 links lose rounded corners.
    void orderLoadedAnnotationViews();
    bool isAnnotationLoadPending() const { return m_annotationLoadPending; }
    // Whether the page's marks are parsed (a page without a parser has none to parse).
    bool hasLoadedAnnotations() const;
    // A tap at a point of the page view (unzoomed): a link under it is flashed and run. Whether
    // it was handled.
    // A tap on form fields runs their actions (a mark below them may still show its menu).
    bool singleTappedAtViewPoint(const QPointF &viewPoint);
    bool runWidgetActionsAtViewPoint(const QPointF &viewPoint);
    // The link view a tap at the point (unzoomed page view coordinates) would hit.
    PVLinkAnnotationView *linkViewAtViewPoint(const QPointF &viewPoint) const;

    // A long press at a point of the page view (unzoomed): on a link, the link's sheet (open,
    // edit, move, remove). Whether it was handled.
    // A link's sheet, else the selection of the mark under the press (the frame in move mode for
    // a movable one). True when handled.
    bool longPressedAtViewPoint(const QPointF &viewPoint, double scrollZoomScale);
    // A press held still on the selected mark whose menu showed when it began: a mark that edits
    // in place (free text) begins its edit, once the press's own work is ended (endPress). Whether
    // it did.
    bool longPressedOnSelectedAnnotation(const std::function<void()> &endPress);
    // The marks at the point the crew may select and edit, topmost first (links shown as links
    // are the sheet's).
    QList<PVAnnotationRef> selectableAnnotationsAtViewPoint(const QPointF &viewPoint) const;
    PVActionSheet *showLinkPreviewActionSheetForAnnotation(const std::shared_ptr<PVLinkAnnotation> &link, const QRectF &rect,
                                                           bool animated);
    PVActionSheet *openAnnotationLinkTargetSheet() const { return m_openAnnotationLinkTargetSheet; }
    // The "Link Destination" alert of "Edit Link".
    PVAlertView *showLinkDestinationAlertForAnnotation(const std::shared_ptr<PVLinkAnnotation> &link);
    // What "Save" in that alert does with the text; false (and nothing changed) for a page
    // outside the document.
    bool saveLinkDestination(const std::shared_ptr<PVLinkAnnotation> &link, const QString &text);
    // What a typed link destination names: a web or mail address (starting "http" or "mailto:" in
    // any case), else a page number 1 to pageCount (as a 0-based index). False for anything else.
    static bool linkTargetForText(const QString &text, quint64 pageCount, QUrl *url, qint64 *pageIndex);

    // ---- Selection ----
    // The annotation shown in the selection frame, to be moved (and resized where it may be);
    // a move or resize ends in a copy of a stored annotation that replaces it. Null clears it.
    void setSelectedAnnotation(const PVAnnotationRef &annotation);
    const PVAnnotationRef &selectedAnnotation() const { return m_selectedAnnotation; }
    // Lets the selected mark (and its menu) and the text selection go.
    void discardSelectionAnimated(bool animated);
    PVResizableView *resizableView() const;
    // What the frame's edit did: the annotation takes the frame's new place on the page.
    void selectedAnnotationFrameDidEndEditing();

    // ---- Render status ----
    bool isRendering() const { return m_rendering; }
    void setRendering(bool rendering);
    void updateStatusView();
    PVRenderStatusView *renderStatusView() const { return m_renderStatusView; }
    double renderStatusViewOffset() const { return m_renderStatusViewOffset; }
    void setRenderStatusViewOffset(double offset) { m_renderStatusViewOffset = offset; }
    bool centerRenderStatusView() const { return m_centerRenderStatusView; }
    void setCenterRenderStatusView(bool center) { m_centerRenderStatusView = center; }

    // ---- The zoom scroll view's messages, forwarded to every visible page view ----
    void scrollViewDidScroll(PVScrollView *scrollView);
    void scrollViewDidZoom(PVScrollView *scrollView);
    void scrollViewWillBeginDragging(PVScrollView *scrollView);
    void scrollViewWillEndDragging(PVScrollView *scrollView, const QPointF &velocity, const QPointF &targetContentOffset);
    void scrollViewDidEndDragging(PVScrollView *scrollView, bool decelerate);
    void scrollViewDidEndDecelerating(PVScrollView *scrollView);
    void scrollViewDidEndScrollingAnimation(PVScrollView *scrollView);
    void scrollViewWillBeginZooming(PVScrollView *scrollView);
    void scrollViewDidEndZooming(PVScrollView *scrollView, double scale);
    void scrollViewWillZoomToScale(PVScrollView *scrollView, double scale, bool animated);

    void renderQueueJobDidFinish(PVRenderQueue *queue, const PVRenderJobRef &job) override;
    void didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size) override;

    // The render queue and cache a page view uses: the shared ones unless a test gives its own.
    static PVRenderQueue *renderQueue();
    static PVCache *cache();
    static void setRenderQueueAndCache(PVRenderQueue *queue, PVCache *cache);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool isShowing(const std::shared_ptr<PVDocument> &document, quint64 page) const;
    void chooseFirstImage();
    void startAsynchronousLoad(const QSizeF &pixelSize);
    void applyWidgetGeometry();
    QSizeF framePixelSize() const;
    QColor pageBackgroundColor() const;

    std::shared_ptr<PVDocument> m_document;
    quint64 m_page = 0;
    std::shared_ptr<const PVPageInfo> m_pageInfo;
    QPointer<PVViewController> m_pdfController;
    double m_PDFScale = 0;
    QRectF m_frame;
    double m_zoomScale = 1;
    QImage m_contentImage;
    QColor m_contentBackgroundColor;
    bool m_shadowEnabled = false;
    bool m_suspendUpdate = false;
    bool m_rendering = false;
    bool m_insideDisplay = false;

    QSizeF m_renderSize;
    QImage m_renderImage;
    bool m_renderViewVisible = false;
    QRectF m_renderViewFrame;
    QRectF m_currentClipRect;
    QPointF m_lastScrollOffset;
    QDateTime m_lastScrollUpdate;
    QPointF m_targetContentOffset;
    bool m_targetContentOffsetValid = false;
    double m_lastZoomScale = 1;

    void showAnnotations(const QList<PVAnnotationRef> &annotations, bool animated);
    void recycleAnnotationView(PVLinkAnnotationBaseView *view);
    bool isPageShownInReader() const;
    void updateAnnotationViewsShown();
    void removeViewsWaitingForPageUpdate();
    void layoutAnnotationViews();
    bool isAnnotationOfThisPage(const PVAnnotationRef &annotation) const;
    void annotationsChanged(const PVAnnotationRef &annotation, const PVAnnotationRef &original);
    // A mark made on this page: its view fades in; selected with its menu when the reader asks so.
    void annotationAdded(const PVAnnotationRef &annotation);
    // Fades the view's opacity over the seconds, then runs the completion (not when stopped first).
    void fadeAnnotationView(PVLinkAnnotationBaseView *view, double from, double to, double seconds, std::function<void()> completion);
    void stopAnnotationViewFade(PVLinkAnnotationBaseView *view);
    // Parses the page's marks off the main thread for a later tap (no views are made from it).
    void warmAnnotationParser();
    // Inline on the main thread, else queued there for as long as the page view lives.
    void runOnMain(std::function<void()> work);

    QWidget *m_annotationContainerView = nullptr;
    PVAnnotationRef m_selectedAnnotation;
    // The selected mark when it was made an overlay only for the selection.
    PVAnnotationRef m_temporaryOverlay;
    QPointer<PVResizableView> m_resizableView;
    std::unique_ptr<PVResizableViewDelegate> m_resizableDelegate;
    QPointer<PVActionSheet> m_openAnnotationLinkTargetSheet;
    QList<QPointer<PVLinkAnnotationBaseView>> m_viewsToRemoveOnNextPageUpdate;
    QList<QPointer<PVLinkAnnotationBaseView>> m_viewsFadingOut;
    bool m_annotationLoadPending = false;
    bool m_annotationWarmPending = false;
    bool m_orderingDeferred = false;
    bool m_loadingIntoEmptyContainer = false;
    // The page's text waits for its first full image: parsed meanwhile it would hold the file's
    // lock from the drawing of the page.
    bool m_textPreloadAfterImage = false;
    // Whether the views were last told their page is shown (at the reader's position).
    bool m_annotationViewsShown = false;
    QMetaObject::Connection m_readerPageConnection;

    PVRenderStatusView *m_renderStatusView = nullptr;
    double m_renderStatusViewOffset = 30;
    bool m_centerRenderStatusView = false;
    // Bumped on every display and reuse: an asynchronous disk read that comes back for an older
    // display drops its image.
    quint64 m_displayGeneration = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The two sides of a page pair; plain page views the scroll view tells apart.
class PVLeftPageView : public PVPageView
{
    Q_OBJECT
public:
    using PVPageView::PVPageView;
};

class PVRightPageView : public PVPageView
{
    Q_OBJECT
public:
    using PVPageView::PVPageView;
};
