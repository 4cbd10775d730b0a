/*
 * Builds the bubble's outline as one closed path, from the bottom edge round the side without a
 * tail, over the top and down to the tail. Both sides share one set of points, so a change of
 * shape is made once.
 */
#include "OVPeerStoreChatMessageBubbleShape.h"

QPainterPath OVPeerStoreChatMessageBubbleShape::path(const QRectF &rect) const
{
    const qreal w = rect.width();
    const qreal h = rect.height();
    // Drawn for the left side; the right side mirrors every x about the vertical centre line.
    const bool mirrored = side == Side::Right;
    // Mirrors x only: at a width of 100 the start at x = 25 moves to 75 for the right side.
    const auto p = [w, mirrored](qreal x, qreal y) { return QPointF(mirrored ? w - x : x, y); };
    QPainterPath path;
    path.moveTo(p(25, h));
    path.lineTo(p(w - 20, h));
    path.cubicTo(p(w - 8, h), p(w, h - 8), p(w, h - 20));
    path.lineTo(p(w, 20));
    path.cubicTo(p(w, 8), p(w - 8, 0), p(w - 20, 0));
    path.lineTo(p(21, 0));
    path.cubicTo(p(12, 0), p(4, 8), p(4, 20));
    path.lineTo(p(4, h - 11));
    path.cubicTo(p(4, h - 1), p(0, h), p(0, h));
    path.lineTo(p(-0.05, h - 0.01));
    path.cubicTo(p(4, h + 0.5), p(8, h - 1), p(11, h - 4));
    path.cubicTo(p(16, h), p(20, h), p(25, h));
    path.closeSubpath();
    path.setFillRule(Qt::WindingFill);
    return path;
}
