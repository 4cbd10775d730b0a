/*
 * Fills a rectangle with a linear gradient, a single colour or nothing, depending on how many
 * colours are set. Changing colours or locations rebuilds the list of stops, which painting then
 * only reads; direction and corner radius are applied at paint time. paintGradient takes its
 * geometry from the given rectangle, so subclasses can call it with their own painter.
 */
#include "pdfreader/Views/PVGradientView.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

PVGradientView::PVGradientView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
}

void PVGradientView::setColors(const QList<QColor> &colors)
{
    m_colors = colors;
    if (rebuildGradient())
        update();
}

void PVGradientView::setLocations(const QList<double> &locations)
{
    m_locations = locations;
    if (rebuildGradient())
        update();
}

void PVGradientView::setDirection(int direction)
{
    m_direction = direction;
    update();
}

void PVGradientView::setCornerRadius(double radius)
{
    m_cornerRadius = radius;
    update();
}

bool PVGradientView::rebuildGradient()
{
    m_stops.clear();
    // Returning here leaves the stops empty, which hasGradient() reports, and keeps the division
    // by size - 1 below from being a division by zero.
    if (m_colors.size() < 2)
        return false;
    const bool located = m_locations.size() == m_colors.size();
    for (qsizetype i = 0; i < m_colors.size(); ++i) {
        // Three colours without matching locations land at 0, 0.5 and 1. Given locations are
        // clamped because QGradient takes only positions from 0 to 1.
        const double at = located ? std::clamp(m_locations.at(i), 0.0, 1.0) : double(i) / double(m_colors.size() - 1);
        m_stops.append({at, m_colors.at(i)});
    }
    return true;
}

void PVGradientView::paintGradient(QPainter &painter, const QRectF &rect) const
{
    // Restoring this state at the end takes the rounded clip and the render hint off again, so
    // what a subclass paints next isn't clipped.
    painter.save();
    if (m_cornerRadius > 0) {
        QPainterPath clip;
        clip.addRoundedRect(rect, m_cornerRadius, m_cornerRadius);
        painter.setClipPath(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing);
    }
    if (hasGradient()) {
        QLinearGradient gradient(rect.topLeft(), m_direction == 1 ? rect.bottomLeft() : rect.topRight());
        gradient.setSpread(QGradient::PadSpread);
        for (const auto &stop : m_stops)
            gradient.setColorAt(stop.first, stop.second);
        painter.fillRect(rect, gradient);
    } else if (m_colors.size() == 1) {
        painter.fillRect(rect, m_colors.first());
    }
    painter.restore();
}

void PVGradientView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintGradient(painter, QRectF(rect()));
}
