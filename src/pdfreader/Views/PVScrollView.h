#pragma once

#include "pdfreader/PVKeyboardAvoidingScrollView.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QRectF>

#include <memory>

class OVClockTimer;
class PVDocument;
class PVPageView;
class PVPagingScrollView;
class PVViewController;
class QVariantAnimation;

// The view that carries the page views and zooms; it only exists to be told apart.
class PVCompoundView : public QWidget
{
    Q_OBJECT
public:
    explicit PVCompoundView(QWidget *parent = nullptr);
};

// The zooming scroll view of one page position: one page, or a page pair side by side. It fits
// the pages into the space the reader gives, keeps small content centred, zooms (double click
// into the text block under the pointer, pinch, Ctrl+wheel) and decides what a tap does: turn
// the page near an edge, let the reader's delegate have it, or toggle the bars. A drag that the
// zoomed page cannot take any more moves the paging scroll view behind it, which snaps to a
// page when it ends.
//
// Widgets cannot be scaled: the content size is the compound frame times the zoom, and the page
// views take their frames times the zoom and paint scaled. A tap counts once the double-click
// interval passed without a second click; a press held 0.35 s is a long press; both run on
// OVClockTimer. Main thread only.
class PVScrollView : public PVKeyboardAvoidingScrollView
{
    Q_OBJECT
public:
    // Posted when a tap asked for the bars to go and the reader kept them.
    static QString hudNotHiddenNotification() { return QStringLiteral("PVHUDNotHiddenNotification"); }
    explicit PVScrollView(QWidget *parent = nullptr);
    ~PVScrollView() override;

    void displayDocument(const std::shared_ptr<PVDocument> &document, quint64 page);
    void releaseDocument();
    void layoutPages();
    void switchPages();
    void updateAllowedZoomScale();
    void ensureContentIsCentered();
    // Space for the pages: the reader's view less its margin.
    QSizeF boundsSize() const;
    QList<PVPageView *> visiblePageViews() const;
    PVPageView *pageViewForPoint(const QPointF &point) const;
    void zoomOut();
    // Where a page view's frame starts in this view's content coordinates (zoomed).
    QPointF compoundOriginOfPageView(const PVPageView *pageView) const;

    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    quint64 page() const { return m_page; }
    void setPage(quint64 page) { m_page = page; }
    PVViewController *pdfController() const { return m_pdfController; }
    void setPdfController(PVViewController *controller) { m_pdfController = controller; }
    PVPageView *leftPage();
    PVPageView *rightPage();
    PVCompoundView *compoundView() const { return m_compoundView; }
    QRectF compoundFrame() const { return m_compoundFrame; }
    bool isShowingRightPage() const { return m_isShowingRightPage; }

    bool isZoomingEnabled() const { return m_zoomingEnabled; }
    void setZoomingEnabled(bool enabled) { m_zoomingEnabled = enabled; }
    bool isDoublePageMode() const { return m_doublePageMode; }
    void setDoublePageMode(bool on) { m_doublePageMode = on; }
    bool isDoublePageModeOnFirstPage() const { return m_doublePageModeOnFirstPage; }
    void setDoublePageModeOnFirstPage(bool on) { m_doublePageModeOnFirstPage = on; }
    bool isZoomingSmallDocumentsEnabled() const { return m_zoomingSmallDocumentsEnabled; }
    void setZoomingSmallDocumentsEnabled(bool on) { m_zoomingSmallDocumentsEnabled = on; }
    bool isFitToWidthEnabled() const { return m_fitToWidthEnabled; }
    void setFitToWidthEnabled(bool on) { m_fitToWidthEnabled = on; }
    bool isShadowEnabled() const { return m_shadowEnabled; }
    void setShadowEnabled(bool on);
    bool isScrollOnTapPageEndEnabled() const { return m_scrollOnTapPageEndEnabled; }
    void setScrollOnTapPageEndEnabled(bool on) { m_scrollOnTapPageEndEnabled = on; }
    bool isRotationActive() const { return m_rotationActive; }
    void setRotationActive(bool active);
    bool isAnimatingZoomIn() const { return m_animatingZoomIn; }

    // ---- Zoom ----
    double zoomScale() const { return m_zoomScale; }
    double minimumZoomScale() const { return m_minimumZoomScale; }
    double maximumZoomScale() const { return m_maximumZoomScale; }
    bool isZooming() const { return m_zooming; }
    void setZoomScale(double scale, bool animated);
    // The rect in unzoomed compound coordinates fills the view.
    void zoomToRect(const QRectF &rect, bool animated);
    void setContentOffset(const QPointF &offset, bool animated) override;
    using PVBaseScrollView::setContentOffset;
    bool isZoomAnimating() const;

    // ---- What a tap and a double tap do (the recognisers call these) ----
    void singleTapped(const QPointF &point);
    void doubleTapped(const QPointF &point);
    // The rect a double tap at the point zooms to (unzoomed content coordinates), or an empty
    // rect when it zooms out.
    QRectF doubleTapTargetRect(const QPointF &point, bool *zoomOut) const;
    bool isInternalGestureRecognizer() const { return true; }
    // Ends the running press as if the finger had gone: the rest of it neither scrolls, turns the
    // page nor taps. A page view calls it when the press has done its work (a mark's menu shown).
    void cancelRunningPress();

protected:
    // The unzoomed frame of what zooms; a subclass that hosts other content than the page pair
    // sets it, and the zoom is applied again.
    void setCompoundFrame(const QRectF &frame);
    // The zoom reached the compound: the page pair takes it; a subclass zooms its own content.
    virtual void zoomScaleDidApply(double scale);
    void layoutContentWidget() override;
    void scrollViewDidScroll() override;
    void scrollViewDidEndScrollingAnimation() override;
    void scrollViewDidEndDecelerating() override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PVPageView *makePageView(bool left);
    void applyZoomScale(double scale, const QPointF &offset);
    void beginZooming();
    void endZooming();
    void zoomAround(double scale, const QPointF &viewportPoint);
    PVPagingScrollView *pagingScrollView() const;
    void longPressed();

    std::shared_ptr<PVDocument> m_document;
    quint64 m_page = 0;
    QPointer<PVViewController> m_pdfController;
    PVPageView *m_leftPage = nullptr;
    PVPageView *m_rightPage = nullptr;
    PVCompoundView *m_compoundView = nullptr;
    QRectF m_compoundFrame;
    bool m_zoomingEnabled = true;
    bool m_doublePageMode = false;
    bool m_doublePageModeOnFirstPage = false;
    bool m_zoomingSmallDocumentsEnabled = false;
    bool m_fitToWidthEnabled = false;
    bool m_shadowEnabled = false;
    bool m_scrollOnTapPageEndEnabled = false;
    bool m_rotationActive = false;
    bool m_animatingZoomIn = false;
    bool m_isShowingRightPage = false;
    bool m_isSettingUpPage = false;
    bool m_zooming = false;
    double m_zoomScale = 1;
    double m_minimumZoomScale = 1;
    double m_maximumZoomScale = 10;
    QVariantAnimation *m_zoomAnimation = nullptr;

    // Press tracking: a press becomes a tap, a long press or a drag.
    QPointF m_pressPoint;
    QPointF m_lastMovePoint;
    bool m_longPressed = false;
    // The selection frame a press went to (it moves or resizes an annotation).
    QPointer<class PVResizableView> m_frameDrag;
    // The link under the running press, darkened while it is held.
    QPointer<class PVLinkAnnotationView> m_pressedLink;
    void endLinkPress();
    // The frame follows a long press that selected its mark: its end shows the mark's menu.
    bool m_frameDragByLongPress = false;
    bool m_frameMenuShownAtPress = false;
    // The held press began typing in the mark: its moves and its release belong to the edit (a
    // release here would take the focus from the editor it just opened).
    bool m_pressTakenByEdit = false;
    // The text selection a long press or a handle drag goes to.
    QPointer<class PVTextSelectionView> m_selectionPress;
    bool selectionPressEvent(QMouseEvent *event, int state);
    bool m_pressed = false;
    bool m_dragStarted = false;
    bool m_secondClick = false;
    QElapsedTimer m_moveTimer;
    QPointF m_velocity;
    OVClockTimer *m_tapTimer = nullptr;
    OVClockTimer *m_longPressTimer = nullptr;
    QPointF m_tapPoint;
    bool m_pinching = false;
};
