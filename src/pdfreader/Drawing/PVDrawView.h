#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QWidget>

#include <memory>

class QTabletEvent;
class QTouchEvent;

// One finished stroke of a draw view: its points in the view's coordinates (ink every position,
// shapes and lines their two corners or ends), the path as drawn, its colour and its width before
// the view's scale.
class PVDrawAction
{
public:
    PVDrawAction(const QList<QPointF> &points, const QPainterPath &path, const QColor &strokeColor, double lineWidth)
        : m_points(points), m_path(path), m_strokeColor(strokeColor), m_lineWidth(lineWidth)
    {
    }
    const QList<QPointF> &points() const { return m_points; }
    const QPainterPath &path() const { return m_path; }
    const QColor &strokeColor() const { return m_strokeColor; }
    double lineWidth() const { return m_lineWidth; }
    QString description() const;

private:
    QList<QPointF> m_points;
    QPainterPath m_path;
    QColor m_strokeColor;
    double m_lineWidth = 0;
};
using PVDrawActionRef = std::shared_ptr<PVDrawAction>;

// A transparent view over a page (or a signature pad) that records strokes of one finger, a pen
// or the mouse: freehand ink, a rectangle or ellipse spanned by two points, or a straight line,
// by annotationType. Finished strokes are kept as actions with undo and redo of whole strokes;
// they paint from one cached image and only the live stroke is drawn as a path. Every event it
// takes it accepts, so the page below does not pan; touches of more than one finger draw nothing.
// Main thread only.
class PVDrawView : public QWidget
{
    Q_OBJECT
public:
    explicit PVDrawView(QWidget *parent = nullptr);
    ~PVDrawView() override;

    QColor strokeColor() const { return m_strokeColor; }
    void setStrokeColor(const QColor &color);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double lineWidth);
    // The page view's scale: strokes show lineWidth × scale wide.
    double scale() const { return m_scale; }
    void setScale(double scale);
    double zoomScale() const { return m_zoomScale; }
    void setZoomScale(double zoomScale);
    // PVAnnotationTypeInk, PVAnnotationTypeShape or PVAnnotationTypeLine.
    quint64 annotationType() const { return m_annotationType; }
    void setAnnotationType(quint64 type) { m_annotationType = type; }
    // For shapes: 1 rectangle, 2 ellipse.
    int shapeType() const { return m_shapeType; }
    void setShapeType(int type) { m_shapeType = type; }

    const QList<PVDrawActionRef> &actionList() const { return m_actions; }
    // The stroke being drawn; empty when none.
    const QPainterPath &path() const { return m_path; }
    bool isDrawing() const { return m_isDrawing; }
    bool hasChanges() const { return m_hasChanges; }
    void setHasChanges(bool changes) { m_hasChanges = changes; }
    double estimateLineWidth(double lineWidth) const { return lineWidth * m_scale; }
    // The width the live stroke is drawn with.
    double liveLineWidth() const { return estimateLineWidth(m_lineWidth); }

    bool canUndo() const { return !m_actions.isEmpty(); }
    bool undo();
    bool canRedo() const { return !m_redoActions.isEmpty(); }
    bool redo();
    // Forgets what was undone (a stroke elsewhere made a newer change).
    void clearRedo() { m_redoActions.clear(); }
    void cancelDrawing();
    // Two fingers on the view move the pages (twoFingerPanned) instead of counting for nothing.
    bool isTwoFingerPanEnabled() const { return m_twoFingerPanEnabled; }
    void setTwoFingerPanEnabled(bool enabled) { m_twoFingerPanEnabled = enabled; }

    // Above this many points a live ink stroke shows as a plain polyline.
    static constexpr int kLiveSplinePointLimit = 300;
    // The smoothed path through the points (a dot for one).
    static QPainterPath splinePathFromPoints(const QList<QPointF> &points);

    // The stroke entry points, for every input kind (view coordinates).
    void beginStroke(const QPointF &point);
    void moveStroke(const QPointF &point);
    void endStroke();

Q_SIGNALS:
    void drawViewDidBeginDrawing(PVDrawView *view);
    // A stroke was finished, or redone.
    void drawViewDidChange(PVDrawView *view, const PVDrawActionRef &action);
    // Two fingers moved over the view by delta (screen points) since the last report; begun with
    // the second finger's touch, ended when one of them lifts.
    void twoFingerPanned(Qt::GestureState state, const QPointF &delta);

protected:
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void tabletEvent(QTabletEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool handleTouch(QTouchEvent *event);
    void handleTwoFingerPan(QTouchEvent *event);
    QPen penForStroke(const QColor &color, double width) const;
    void invalidateFinishedImage();

    QColor m_strokeColor = QColor::fromRgbF(1, 0, 0, 1);
    double m_lineWidth = 3;
    double m_scale = 1;
    double m_zoomScale = 1;
    quint64 m_annotationType = PVAnnotationTypeInk;
    int m_shapeType = 0;
    QList<PVDrawActionRef> m_actions;
    QList<PVDrawActionRef> m_redoActions;
    QPainterPath m_path;
    QList<QPointF> m_currentPoints;
    QPointF m_firstPoint;
    bool m_isDrawing = false;
    bool m_twoFingerPanEnabled = false;
    bool m_twoFingerPanning = false;
    QPointF m_twoFingerCentre;
    bool m_needsSpline = false;
    bool m_hasChanges = false;
    // The finished strokes, drawn once at the view's device pixel ratio.
    QImage m_finished;
    bool m_finishedValid = false;
};

// A sample S-curve in a colour and width: the preview of the annotation style sheet.
class PVStrokePreviewView : public QWidget
{
    Q_OBJECT
public:
    explicit PVStrokePreviewView(QWidget *parent = nullptr);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    double strokeWidth() const { return m_strokeWidth; }
    void setStrokeWidth(double width);
    QPainterPath strokePath() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_color = Qt::white;
    double m_strokeWidth = 1;
};
