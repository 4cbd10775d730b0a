#pragma once

#include "pdfreader/Views/PVScrollView.h"

#include <QPointer>
#include <QSizeF>

#include <functional>

// The zooming scroll view around a content controller that lays out its own pages (the
// continuous strip, the page turn): it zooms the controller's view as a whole. The view is sized
// to its unzoomed size times the zoom, and every page view the controller reports takes the zoom,
// so pages paint sharp at any scale. Taps, double taps, drags, the wheel and the keys work as on
// a page zoom scroll view; a drag that reaches an end stops there. Main thread only.
class PVContentScrollView : public PVScrollView
{
    Q_OBJECT
public:
    explicit PVContentScrollView(QWidget *parent = nullptr);

    // The controller's view, hosted in the zooming compound.
    QWidget *hostedView() const { return m_hostedView; }
    void setHostedView(QWidget *view);
    QSizeF unzoomedContentSize() const { return compoundFrame().size(); }
    void setUnzoomedContentSize(const QSizeF &size);
    // Keys the content controller takes first (page turns); true when it did.
    void setKeyHandler(std::function<bool(QKeyEvent *)> handler) { m_keyHandler = std::move(handler); }
    // The zoom bounces back below its minimum (no such bounce here: the zoom stops at its limits).
    bool isZoomBouncing() const { return false; }

Q_SIGNALS:
    void didScroll();
    void didZoom(double scale);
    void willBeginDragging();
    void didEndDragging(bool decelerate);
    void didEndDecelerating();
    void didEndScrollingAnimation();
    void boundsSizeChanged();

protected:
    void zoomScaleDidApply(double scale) override;
    void scrollViewDidScroll() override;
    void scrollViewDidEndScrollingAnimation() override;
    void scrollViewDidEndDecelerating() override;
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QPointer<QWidget> m_hostedView;
    std::function<bool(QKeyEvent *)> m_keyHandler;
    bool m_dragReported = false;
};
