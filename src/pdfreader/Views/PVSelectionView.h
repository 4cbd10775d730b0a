#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QWidget>

class PVSelectionView;

class PVSelectionViewDelegate
{
public:
    virtual ~PVSelectionViewDelegate() = default;
    // Whether the dragged rectangle shows; yes without an answer.
    virtual bool selectionViewShouldStartSelectionAtPoint(PVSelectionView *, const QPointF &) { return true; }
    virtual void selectionViewUpdateSelectedRect(PVSelectionView *, const QRectF &) {}
    virtual void selectionViewFinishedWithSelectedRect(PVSelectionView *, const QRectF &) {}
    virtual void selectionViewCancelledWithSelectedRect(PVSelectionView *, const QRectF &) {}
    // A tap at the point (the view's coordinates).
    virtual void selectionViewSingleTapped(PVSelectionView *, const QPointF &) {}
};

// A transparent view over a page that reports drags and taps to its delegate, shows the dragged
// rectangle and paints a list of selection rectangles (the words under the finger). A press
// released where it began (within a few points) is a tap: the drag is cancelled and the tap
// reported. The mouse or one touch point drive it. Main thread only.
class PVSelectionView : public QWidget
{
    Q_OBJECT
public:
    explicit PVSelectionView(PVSelectionViewDelegate *delegate, QWidget *parent = nullptr);

    PVSelectionViewDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVSelectionViewDelegate *delegate) { m_delegate = delegate; }
    QColor selectionColor() const { return m_selectionColor; }
    void setSelectionColor(const QColor &color);
    // The rectangles painted: either rects or the raw list, whichever was set last.
    const QList<QRectF> &rects() const { return m_rects; }
    void setRects(const QList<QRectF> &rects);
    const QList<QRectF> &rawRects() const { return m_rawRects; }
    void setRawRects(QList<QRectF> rects);
    void clearRects() { setRects({}); }
    QWidget *selectionRectView() const { return m_selectionRectView; }

    void touchBegan(const QPointF &point);
    void touchMoved(const QPointF &point);
    void touchEnded(const QPointF &point);
    void touchCancelled(const QPointF &point);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    PVSelectionViewDelegate *m_delegate = nullptr;
    QColor m_selectionColor;
    QWidget *m_selectionRectView = nullptr;
    QList<QRectF> m_rects;
    QList<QRectF> m_rawRects;
    QPointF m_touchStartPoint;
    bool m_acceptedStartPoint = false;
    bool m_tracking = false;
    bool m_moved = false;
};
