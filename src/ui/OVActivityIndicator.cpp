/*
 * Draws a spinner whose state is one timer and one step counter. Each tick advances the step and
 * requests a repaint, and painting derives every spoke's opacity from that step. Starting and
 * stopping drive the timer, which also decides whether the widget counts as animating.
 */
#include "ui/OVActivityIndicator.h"

#include <QPainter>
#include <QtMath>

namespace {
constexpr int spokeCount = 12;
}

OVActivityIndicator::OVActivityIndicator(Style style, QWidget *parent)
    : QWidget(parent)
    , m_style(style)
{
    m_timer.setInterval(80);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // Wraps from 11 to 0, so a full turn takes 12 ticks of 80 ms, about 0.96 s.
        m_step = (m_step + 1) % spokeCount;
        update();
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // An explicit hide, so showing the parent does not reveal an idle spinner.
    setVisible(!m_hidesWhenStopped);
}

void OVActivityIndicator::setStyle(Style style)
{
    m_style = style;
    // The size hint depends on the style, and the Fixed policy makes layouts follow it.
    updateGeometry();
    update();
}

void OVActivityIndicator::setColor(const QColor &color)
{
    m_color = color.isValid() ? color : QColor(Qt::gray);
    update();
}

void OVActivityIndicator::setBackgroundColor(const QColor &color)
{
    m_backgroundColor = color.isValid() ? color : QColor(Qt::transparent);
    update();
}

void OVActivityIndicator::setHidesWhenStopped(bool hides)
{
    m_hidesWhenStopped = hides;
    if (!isAnimating())
        setVisible(!hides);
}

void OVActivityIndicator::startAnimating()
{
    // Restarting a running timer would reset its interval, so frequent calls could hold back the
    // next tick.
    if (!m_timer.isActive())
        m_timer.start();
    setVisible(true);
}

void OVActivityIndicator::stopAnimating()
{
    // The step is kept, so the next start resumes from the same spoke.
    m_timer.stop();
    if (m_hidesWhenStopped)
        setVisible(false);
}

QSize OVActivityIndicator::sizeHint() const
{
    return m_style == Style::Large ? QSize(37, 37) : QSize(20, 20);
}

void OVActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_backgroundColor);
    // The spinner keeps its style's size: an indicator laid over a whole window dims all of it
    // and spins in its middle, it does not grow to the window's size.
    const qreal side = qMin<qreal>(qMin(width(), height()), sizeHint().width());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.45;
    const qreal thickness = qMax<qreal>(1.5, side / 11.0);
    painter.translate(width() / 2.0, height() / 2.0);
    for (int i = 0; i < spokeCount; ++i) {
        QColor spoke = m_color;
        // The leading spoke is solid, the ones behind it fade out.
        const int age = (m_step - i + spokeCount) % spokeCount;
        // Age 0 keeps the colour's full alpha; age 11 keeps 1 - 0.75 * 11 / 12, about 31% of it.
        spoke.setAlphaF(m_color.alphaF() * (1.0 - 0.75 * age / spokeCount));
        painter.setPen(QPen(spoke, thickness, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = qDegreesToRadians(360.0 * i / spokeCount - 90.0);
        // Ending half a thickness early keeps the round cap within the outer radius.
        painter.drawLine(QPointF(qCos(angle) * inner, qSin(angle) * inner),
                         QPointF(qCos(angle) * (outer - thickness / 2), qSin(angle) * (outer - thickness / 2)));
    }
}
