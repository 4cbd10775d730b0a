/*
 * Draws one colour swatch as a button, either alone with rounded corners or as a piece of a
 * stacked column. The setters store state and ask for a repaint, and paintEvent derives the whole
 * picture from that state: the fill, its outline, the pressed shade and the selection mark. A
 * click does not select the swatch by itself; its owner does that through setSelected.
 */
#include "pdfreader/ColorPicker/PVColorView.h"

#include "pdf/Helper/PVColor.h"

#include <QPainter>
#include <QtMath>

PVColorView::PVColorView(QWidget *parent) : QAbstractButton(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Set here as well because setColor returns early for a colour equal to the initial one, which
    // would leave such a swatch without a name.
    setAccessibleName(PVColor::fromQColor(m_color).closestAnnotationColorName());
}

PVColorView *PVColorView::colorViewWithColor(const QColor &color, int borderStyle, QWidget *parent)
{
    auto *view = new PVColorView(parent);
    view->setColor(color);
    view->setBorderStyle(borderStyle);
    return view;
}

void PVColorView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    setAccessibleName(PVColor::fromQColor(color).closestAnnotationColorName());
    update();
}

void PVColorView::setBorderStyle(int style)
{
    m_borderStyle = style;
    update();
}

void PVColorView::setSelected(bool selected, bool animated)
{
    // The mark changes at once with the next paint, whatever the caller passes here.
    Q_UNUSED(animated);
    if (selected == m_selected)
        return;
    m_selected = selected;
    update();
}

// Builds the fill one point inside the bounds: 100 by 40 gives 1 to 99 across and 1 to 39 down.
// Bounds of 2 points or less in either direction, or an unknown style, give an empty path, which
// paintEvent takes as nothing to draw.
QPainterPath PVColorView::newPathForBorderStyle(int style, const QRectF &bounds)
{
    const QRectF rect = bounds.adjusted(1, 1, -1, -1);
    constexpr double radius = 6;
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    // Top and bottom are widened to whole points, so the square edges of column pieces do not end
    // in a half-covered row.
    const double top = std::floor(rect.top());
    const double bottom = std::ceil(rect.bottom());
    switch (style) {
    case 0:
    case 4: path.addRoundedRect(rect, radius, radius); break;
    case 1: {
        // Top corners round, bottom square.
        path.moveTo(rect.left(), bottom);
        path.lineTo(rect.left(), top + radius);
        // Qt counts arc angles counter-clockwise from three o'clock: the arc starts at the left
        // side (180) and turns back 90 degrees to the top.
        path.arcTo(QRectF(rect.left(), top, 2 * radius, 2 * radius), 180, -90);
        path.lineTo(rect.right() - radius, top);
        path.arcTo(QRectF(rect.right() - 2 * radius, top, 2 * radius, 2 * radius), 90, -90);
        path.lineTo(rect.right(), bottom);
        path.closeSubpath();
        break;
    }
    case 2: path.addRect(QRectF(QPointF(rect.left(), top), QPointF(rect.right(), bottom))); break;
    case 3: {
        path.moveTo(rect.left(), top);
        path.lineTo(rect.left(), bottom - radius);
        // Here the sweep is positive, from the left side (180) down to the bottom (270).
        path.arcTo(QRectF(rect.left(), bottom - 2 * radius, 2 * radius, 2 * radius), 180, 90);
        path.lineTo(rect.right() - radius, bottom);
        path.arcTo(QRectF(rect.right() - 2 * radius, bottom - 2 * radius, 2 * radius, 2 * radius), 270, 90);
        path.lineTo(rect.right(), top);
        path.closeSubpath();
        break;
    }
    default: break;
    }
    return path;
}

QPainterPath PVColorView::outlinePathForBorderStyle(int style, const QRectF &bounds)
{
    const QRectF rect = bounds.adjusted(1, 1, -1, -1);
    QPainterPath path;
    if (rect.isEmpty())
        return path;
    switch (style) {
    case 0:
    case 4:
    case 1:
    case 3: {
        // The fill's outline, its open side (the square edge of a column's end) left out by
        // running the sides one point past it.
        QPainterPath shape = newPathForBorderStyle(style, bounds);
        if (style == 0 || style == 4)
            return shape;
        // Flattens the arcs into points. Closing the subpath repeated the start point at the end;
        // removing that copy leaves an open line which starts and ends at the two square corners.
        const QList<QPolygonF> polygons = shape.toSubpathPolygons();
        if (polygons.isEmpty())
            return path;
        QPolygonF outline = polygons.first();
        if (outline.size() > 1 && outline.first() == outline.last())
            outline.removeLast();
        // Style 1 is open at the bottom, so its ends move down; style 3 is open at the top, so
        // they move up. With bounds of 100 by 40 the ends of style 1 go from 39 to 40.
        const double past = style == 1 ? 1 : -1;
        outline.first().ry() += past;
        outline.last().ry() += past;
        path.addPolygon(outline);
        return path;
    }
    case 2:
        path.moveTo(rect.left(), std::floor(rect.top()) - 1);
        path.lineTo(rect.left(), std::ceil(rect.bottom()) + 1);
        path.moveTo(rect.right(), std::floor(rect.top()) - 1);
        path.lineTo(rect.right(), std::ceil(rect.bottom()) + 1);
        return path;
    default: return path;
    }
}

QRectF PVColorView::checkmarkRect() const
{
    // A square of 22 centred 15 points from the right and bottom edges: a swatch of 100 by 40 has
    // it from 74 to 96 across and 14 to 36 down. Below 26 points in width or height it reaches
    // past the swatch.
    return QRectF(width() - 15 - 11, height() - 15 - 11, 22, 22);
}

void PVColorView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    const QPainterPath shape = newPathForBorderStyle(m_borderStyle, bounds);
    if (shape.isEmpty())
        return;
    painter.fillPath(shape, m_color);
    // The outline darkens what lies under it, so it reads on light and dark swatches alike; the
    // styles that stand on a ground get a white lip below it.
    const bool shadow = m_borderStyle == 0 || m_borderStyle == 2 || m_borderStyle == 3;
    // The half point puts the sides on pixel centres: the left one lies at 1.5, so a pen one point
    // wide covers 1 to 2 without blur.
    const QPainterPath outline = outlinePathForBorderStyle(m_borderStyle, bounds.adjusted(0.5, 0.5, -0.5, -0.5));
    if (shadow) {
        painter.save();
        painter.translate(0, 1.5);
        painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.8), 1));
        // A single swatch has a closed outline, so the lip is limited to the lower half; otherwise
        // it would also show as a light line under the top edge.
        if (m_borderStyle == 0)
            painter.setClipRect(QRectF(0, bounds.height() / 2, bounds.width(), bounds.height()));
        painter.drawPath(outline);
        painter.restore();
    }
    painter.save();
    // Multiplying by 0.6 turns a channel of 200 into 120 and white into 153. The restore below
    // ends this mode, so that the pressed shade and the mark are drawn normally.
    painter.setCompositionMode(QPainter::CompositionMode_Multiply);
    painter.setPen(QPen(QColor::fromRgbF(0.6, 0.6, 0.6, 1), 1));
    painter.drawPath(outline);
    painter.restore();
    if (isDown())
        painter.fillPath(shape, QColor::fromRgbF(0, 0, 0, 0.2));
    if (m_selected) {
        // A white disc with a dark tick, readable on any swatch.
        const QRectF mark = checkmarkRect();
        painter.setPen(QPen(QColor(60, 60, 60), 1));
        painter.setBrush(Qt::white);
        painter.drawEllipse(mark.adjusted(1, 1, -1, -1));
        QPainterPath tick;
        tick.moveTo(mark.left() + 6, mark.center().y());
        tick.lineTo(mark.left() + 9.5, mark.bottom() - 6.5);
        tick.lineTo(mark.right() - 5.5, mark.top() + 6.5);
        // The white brush of the disc must go first, as drawPath would also fill the area between
        // the tick's ends.
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(30, 90, 220), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(tick);
    }
}
