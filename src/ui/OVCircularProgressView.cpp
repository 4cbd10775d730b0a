/*
 * Draws a progress ring from three stored values. The setters store a value and request a repaint,
 * and paintEvent() draws the full track first and the arc over it.
 */
#include "ui/OVCircularProgressView.h"

#include <QPainter>
#include <algorithm>

OVCircularProgressView::OVCircularProgressView(QWidget *parent) : QWidget(parent)
{
    // Clicks pass through the ring to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OVCircularProgressView::setProgress(double progress)
{
    const double clamped = std::clamp(progress, 0.0, 1.0);
    if (clamped == m_progress)
        return;
    m_progress = clamped;
    update();
}

void OVCircularProgressView::setTrackColor(const QColor &color)
{
    m_trackColor = color;
    update();
}

void OVCircularProgressView::setProgressColor(const QColor &color)
{
    m_progressColor = color;
    update();
}

void OVCircularProgressView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal line = std::max<qreal>(2.0, std::min(width(), height()) / 10.0);
    // The pen is centred on the outline, so the inset keeps the stroke inside the widget: at 30 by
    // 30 the line is 3 wide and the ring 24 across.
    const QRectF ring = QRectF(rect()).adjusted(line, line, -line, -line);
    painter.setPen(QPen(m_trackColor, line));
    painter.drawEllipse(ring);
    if (m_progress <= 0)
        return;
    // The negative span runs clockwise: progress 0.25 gives -1440 sixteenths, a quarter turn.
    painter.setPen(QPen(m_progressColor, line, Qt::SolidLine, Qt::RoundCap));
    // Qt's angles are in sixteenths of a degree, counter-clockwise from three o'clock.
    painter.drawArc(ring, 90 * 16, -int(m_progress * 360 * 16));
}
