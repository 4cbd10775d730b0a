/*
 * Fills its area with one colour, as a plain rectangle or, given a radius, as a path rounded on
 * the left. Mouse events pass through to what lies beneath.
 */
#include "documentation/screens/OVPriorityStripeView.h"

#include <QPainter>
#include <QPainterPath>

OVPriorityStripeView::OVPriorityStripeView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OVPriorityStripeView::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void OVPriorityStripeView::paintEvent(QPaintEvent *)
{
    if (!m_color.isValid())
        return;
    QPainter painter(this);
    if (m_cornerRadius <= 0) {
        painter.fillRect(rect(), m_color);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    // With a width of 8 and a radius of 6 the path runs from x 1 to 14, so its right corners begin
    // at 8 and are clipped.
    QPainterPath path;
    // Only the outer (left) corners round: the inner side runs on under the card's edge.
    path.addRoundedRect(QRectF(rect()).adjusted(1, 1, m_cornerRadius, -1), m_cornerRadius, m_cornerRadius);
    painter.fillPath(path, m_color);
}
