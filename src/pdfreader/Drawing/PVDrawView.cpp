/*
 * Turns touch, mouse and pen events into beginStroke, moveStroke and endStroke, and paints the
 * result. The live stroke sits in m_path and m_currentPoints; endStroke packs both into an action,
 * appends it to m_actions and announces it. Undo and redo move actions between two lists and drop
 * the cached image, which the next paintEvent rebuilds from m_actions. m_isDrawing gates the
 * sequence: unless beginStroke accepted the configured type, moves and ends do nothing. A small
 * preview widget at the end draws a sample curve.
 */
#include "pdfreader/Drawing/PVDrawView.h"

#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/PVGlobals.h"
#include "pdfreader/Views/PVPointerPassage.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>

QString PVDrawAction::description() const
{
    QStringList points;
    for (const QPointF &point : m_points)
        points << QStringLiteral("{%1, %2}").arg(point.x()).arg(point.y());
    // The two-string arg call fills %1 and %2 in one go; each later call fills the lowest marker
    // left, so their order has to follow the numbering. The address tells apart two actions with
    // the same content.
    return QStringLiteral("<PVDrawAction %1: strokeColor:%2 path:%3 elements lineWidth:%4 points:(%5)>")
        .arg(QStringLiteral("0x%1").arg(quintptr(this), 0, 16), m_strokeColor.name(QColor::HexArgb))
        .arg(m_path.elementCount())
        .arg(m_lineWidth, 0, 'f', 6)
        .arg(points.join(QStringLiteral(", ")));
}

PVDrawView::PVDrawView(QWidget *parent) : QWidget(parent)
{
    // Without this Qt delivers a finger as synthesized mouse events, which the mouse handlers here
    // skip, so touch would draw nothing.
    setAttribute(Qt::WA_AcceptTouchEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    setMouseTracking(false);
    // Over a page, the strokes are this view's and not the zoom view's below.
    new PVPointerPassage(this);
}

PVDrawView::~PVDrawView() = default;

// Affects the live stroke and those to come. Finished actions carry their own colour, so the
// cached image stays valid and a plain repaint is enough.
void PVDrawView::setStrokeColor(const QColor &color)
{
    m_strokeColor = color;
    update();
}

void PVDrawView::setLineWidth(double lineWidth)
{
    m_lineWidth = lineWidth;
    update();
}

// Actions store their width before scaling, so a new scale also changes how wide finished strokes
// show, and the cache has to be redrawn: width 3 paints 6 wide at scale 2. The points are not
// scaled.
void PVDrawView::setScale(double scale)
{
    m_scale = scale;
    setLineWidth(m_lineWidth);
    invalidateFinishedImage();
}

// Caps the value at 1: 0.5 is kept, 2.5 becomes 1.
void PVDrawView::setZoomScale(double zoomScale)
{
    m_zoomScale = PVIsCrappyDevice() ? 1 : std::min(zoomScale, 1.0);
}

// Joins the samples from PVInkSamplesForPoints with straight segments, so the smoothness rests on
// how densely that function samples. No samples give an empty path.
QPainterPath PVDrawView::splinePathFromPoints(const QList<QPointF> &points)
{
    QPainterPath path;
    const QList<QPointF> samples = PVInkSamplesForPoints(points);
    if (samples.isEmpty())
        return path;
    path.moveTo(samples.first());
    for (qsizetype i = 1; i < samples.size(); ++i)
        path.lineTo(samples.at(i));
    return path;
}

// ---- Strokes ------------------------------------------------------------------------------------

void PVDrawView::beginStroke(const QPointF &point)
{
    m_isDrawing = true;
    m_currentPoints.clear();
    // Listeners run with isDrawing() already true. The type is read after this, so a listener can
    // still set it.
    Q_EMIT drawViewDidBeginDrawing(this);
    m_path = QPainterPath();
    m_currentPoints << point;
    if (m_annotationType == PVAnnotationTypeShape && m_shapeType == 0) {
        PVLogWarning(QStringLiteral("shapeType must be set to PVShapeAnnotationSquare or PVShapeAnnotationCircle"));
        // With the flag off, the moveStroke and endStroke calls that follow return at once and no
        // action is made.
        m_isDrawing = false;
    } else if (m_annotationType == PVAnnotationTypeInk) {
        m_path.moveTo(point);
    } else if (m_annotationType != PVAnnotationTypeShape && m_annotationType != PVAnnotationTypeLine) {
        PVLogWarning(QStringLiteral("annotationType must be set to PVAnnotationTypeInk, PVAnnotationTypeShape or PVAnnotationTypeLine"));
        m_isDrawing = false;
    }
    if (!m_isDrawing)
        m_currentPoints.clear();
    m_firstPoint = point;
    // Stays set for a tap with no move, so that endStroke builds the one-point path; the bare
    // moveTo above counts as empty in Qt and would paint nothing.
    m_needsSpline = true;
    update();
}

void PVDrawView::moveStroke(const QPointF &point)
{
    if (!m_isDrawing)
        return;
    if (m_annotationType == PVAnnotationTypeLine || m_annotationType == PVAnnotationTypeShape) {
        // Lines and shapes keep two points however long the drag: the start and the latest
        // position, which replaces the one before.
        if (m_currentPoints.size() < 2)
            m_currentPoints << point;
        else
            m_currentPoints[1] = point;
        m_path = QPainterPath();
        if (m_annotationType == PVAnnotationTypeLine) {
            m_path.moveTo(m_firstPoint);
            m_path.lineTo(point);
        } else {
            // Dragged up or to the left the rectangle still lies between the two points.
            const QRectF rect = QRectF(m_firstPoint, point).normalized();
            // From (50, 40) dragged to (20, 10), the normalized rectangle starts at (20, 10) and
            // is 30 by 30.
            if (m_shapeType == 1)
                m_path.addRect(rect);
            else if (m_shapeType == 2)
                m_path.addEllipse(rect);
        }
    } else {
        m_currentPoints << point;
        const qsizetype count = m_currentPoints.size();
        // The path is rebuilt on each move, so the cost grows with the stroke. An opaque stroke of
        // 300 points is still smoothed live; from the 301st it shows as a polyline, and this flag
        // has endStroke smooth it once.
        m_needsSpline = count > kLiveSplinePointLimit;
        if (m_strokeColor.alphaF() != 1 || count > kLiveSplinePointLimit) {
            m_path = QPainterPath();
            m_path.moveTo(m_currentPoints.first());
            for (qsizetype i = 1; i < count; ++i)
                m_path.lineTo(m_currentPoints.at(i));
        } else {
            m_path = splinePathFromPoints(m_currentPoints);
        }
    }
    update();
}

void PVDrawView::endStroke()
{
    if (!m_isDrawing)
        return;
    m_isDrawing = false;
    // A click without a drag leaves one point, which spans no line or shape, so it is dropped with
    // no action and the redo list intact. For ink, one point is a valid dot.
    if (m_annotationType != PVAnnotationTypeInk && m_currentPoints.size() < 2) {
        cancelDrawing();
        return;
    }
    m_hasChanges = true;
    if (m_annotationType == PVAnnotationTypeInk && m_needsSpline)
        m_path = splinePathFromPoints(m_currentPoints);
    const auto action = std::make_shared<PVDrawAction>(m_currentPoints, m_path, m_strokeColor, m_lineWidth);
    // Appended before the cache is touched: when the cache is stale the block below is skipped,
    // and the next paintEvent picks the stroke up from this list.
    m_actions << action;
    // The finished stroke joins the cached image without redrawing the others.
    if (m_finishedValid && !m_finished.isNull()) {
        QPainter painter(&m_finished);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(action->path(), penForStroke(action->strokeColor(), estimateLineWidth(action->lineWidth())));
    }
    m_path = QPainterPath();
    m_currentPoints.clear();
    m_redoActions.clear();
    update();
    // Emitted last, so a listener finds the action in actionList(), isDrawing() false and path()
    // empty.
    Q_EMIT drawViewDidChange(this, action);
}

// Drops the live stroke alone: finished actions, the redo list and hasChanges() stay as they are,
// and no signal is sent.
void PVDrawView::cancelDrawing()
{
    m_path = QPainterPath();
    m_currentPoints.clear();
    m_isDrawing = false;
    update();
}

// With strokes A, B and C, two undos leave A and a redo list of C, B, so redo brings B back first.
// Unlike redo this emits nothing; the caller learns the outcome from the return value.
bool PVDrawView::undo()
{
    if (!canUndo())
        return false;
    m_path = QPainterPath();
    m_redoActions << m_actions.takeLast();
    m_currentPoints.clear();
    invalidateFinishedImage();
    return true;
}

bool PVDrawView::redo()
{
    if (!canRedo())
        return false;
    const PVDrawActionRef action = m_redoActions.takeLast();
    m_actions << action;
    m_currentPoints.clear();
    invalidateFinishedImage();
    // The same signal as for a fresh stroke, but the remaining redo actions survive, since
    // endStroke is not involved.
    Q_EMIT drawViewDidChange(this, action);
    return true;
}

// ---- Input --------------------------------------------------------------------------------------

bool PVDrawView::handleTouch(QTouchEvent *event)
{
    event->accept();
    // One finger draws; a second one ends the stroke under way and, where the owner lets it,
    // moves the pages.
    if (event->points().size() != 1 || m_twoFingerPanning) {
        if (m_isDrawing)
            cancelDrawing();
        // While m_twoFingerPanning is set, a lone finger comes here too and cannot draw. Once the
        // pan has ended it still cannot, because a touch stroke starts on TouchBegin alone.
        handleTwoFingerPan(event);
        return true;
    }
    const QEventPoint &point = event->points().first();
    // From the screen position: an event handed on by another widget keeps the sender's places.
    const QPointF position = mapFromGlobal(point.globalPosition());
    switch (event->type()) {
    case QEvent::TouchBegin:
        // A touch on a child widget or outside the view starts no stroke; the updates after it
        // find m_isDrawing false and are ignored.
        if (childAt(position.toPoint()) == nullptr && rect().contains(position.toPoint()))
            beginStroke(position);
        break;
    case QEvent::TouchUpdate:
        if (point.state() == QEventPoint::Released)
            endStroke();
        else
            moveStroke(position);
        break;
    case QEvent::TouchEnd: endStroke(); break;
    case QEvent::TouchCancel: cancelDrawing(); break;
    default: break;
    }
    return true;
}

void PVDrawView::handleTwoFingerPan(QTouchEvent *event)
{
    if (!m_twoFingerPanEnabled)
        return;
    QPointF centre;
    bool lifted = event->type() == QEvent::TouchEnd || event->type() == QEvent::TouchCancel;
    for (const QEventPoint &point : event->points()) {
        centre += point.globalPosition();
        lifted = lifted || point.state() == QEventPoint::Released;
    }
    // The mean of the screen positions: fingers at (100, 200) and (200, 200) give (150, 200), and
    // if both move 10 down the delta is (0, 10). The floor of 1 guards the division for an event
    // without points.
    centre /= std::max<qsizetype>(1, event->points().size());
    if (!m_twoFingerPanning) {
        if (lifted || event->points().size() < 2)
            return;
        m_twoFingerPanning = true;
        m_twoFingerCentre = centre;
        Q_EMIT twoFingerPanned(Qt::GestureStarted, QPointF());
        return;
    }
    if (lifted) {
        m_twoFingerPanning = false;
        Q_EMIT twoFingerPanned(Qt::GestureFinished, QPointF());
        return;
    }
    const QPointF delta = centre - m_twoFingerCentre;
    // Moving the reference along makes each delta the step since the last report, so a receiver
    // has to add them up.
    m_twoFingerCentre = centre;
    Q_EMIT twoFingerPanned(Qt::GestureUpdated, delta);
}

bool PVDrawView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return handleTouch(static_cast<QTouchEvent *>(event));
    default: return QWidget::event(event);
    }
}

void PVDrawView::mousePressEvent(QMouseEvent *event)
{
    event->accept();
    // Mouse events made from touches were handled as touches.
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton)
        return;
    beginStroke(event->position());
}

void PVDrawView::mouseMoveEvent(QMouseEvent *event)
{
    event->accept();
    // A move event names no button in button(), so the held ones in buttons() are tested instead.
    if (event->source() != Qt::MouseEventNotSynthesized || !(event->buttons() & Qt::LeftButton))
        return;
    moveStroke(event->position());
}

void PVDrawView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->source() != Qt::MouseEventNotSynthesized || event->button() != Qt::LeftButton)
        return;
    endStroke();
}

void PVDrawView::tabletEvent(QTabletEvent *event)
{
    // Qt follows an unaccepted tablet event with a mouse event; accepting keeps the pen to this
    // one route.
    event->accept();
    switch (event->type()) {
    case QEvent::TabletPress: beginStroke(event->position()); break;
    case QEvent::TabletMove:
        if (event->buttons() != Qt::NoButton || m_isDrawing)
            moveStroke(event->position());
        break;
    case QEvent::TabletRelease: endStroke(); break;
    default: break;
    }
}

// ---- Painting -----------------------------------------------------------------------------------

QPen PVDrawView::penForStroke(const QColor &color, double width) const
{
    QPen pen(color, width);
    if (m_annotationType == PVAnnotationTypeLine) {
        // Flat caps end the line exactly at its two points.
        pen.setCapStyle(Qt::FlatCap);
    } else if (m_annotationType == PVAnnotationTypeShape) {
        // Mitred joins keep the rectangle's corners sharp.
        pen.setJoinStyle(m_shapeType == 1 ? Qt::MiterJoin : Qt::RoundJoin);
    } else {
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
    }
    return pen;
}

// Marks the cache stale without drawing, so several calls before the next paint cost one rebuild.
void PVDrawView::invalidateFinishedImage()
{
    m_finishedValid = false;
    update();
}

// The cached image has the view's size and must be rebuilt; the strokes keep their coordinates and
// do not stretch.
void PVDrawView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    invalidateFinishedImage();
}

void PVDrawView::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (!m_finishedValid) {
        // Sized in physical pixels: a 200 by 100 view at ratio 2 gets 400 by 200. With the ratio
        // set on the image before the painter opens, strokes are still drawn in view coordinates.
        m_finished = QImage((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        m_finished.setDevicePixelRatio(ratio);
        m_finished.fill(Qt::transparent);
        QPainter painter(&m_finished);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const PVDrawActionRef &action : std::as_const(m_actions))
            painter.strokePath(action->path(), penForStroke(action->strokeColor(), estimateLineWidth(action->lineWidth())));
        m_finishedValid = true;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_finished);
    if (!m_path.isEmpty()) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.strokePath(m_path, penForStroke(m_strokeColor, liveLineWidth()));
    }
}

// ---- Stroke preview -----------------------------------------------------------------------------

PVStrokePreviewView::PVStrokePreviewView(QWidget *parent) : QWidget(parent) {}

void PVStrokePreviewView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void PVStrokePreviewView::setStrokeWidth(double width)
{
    m_strokeWidth = width;
    update();
}

// The control points at the bottom and top edges bend the curve into an S: a 300 by 60 view runs
// from (30, 30) to (270, 30) by way of (100, 60) and (200, 0). The inset of 30 leaves room for the
// round caps.
QPainterPath PVStrokePreviewView::strokePath() const
{
    const double w = width(), h = height();
    QPainterPath path;
    path.moveTo(30, h / 2);
    path.cubicTo(w / 3, h, 2 * w / 3, 0, w - 30, h / 2);
    return path;
}

void PVStrokePreviewView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(m_color, m_strokeWidth);
    pen.setCapStyle(Qt::RoundCap);
    painter.strokePath(strokePath(), pen);
}
