#pragma once

#include <QPainterPath>
#include <QRectF>

// The outline of a speech bubble: a rectangle with corners of radius 20 and a tail that ends in
// a bottom corner, at the left for others' messages and at the right (the mirror image) for
// one's own. Only the rectangle's size counts; the outline starts at (0, 0).
struct OVPeerStoreChatMessageBubbleShape
{
    enum class Side { Left, Right };

    Side side = Side::Left;

    QPainterPath path(const QRectF &rect) const;
};
