/*
 * Keeps a picture of a widget's old look above it while its opacity falls to zero, then deletes
 * itself. Each paint works out the opacity from the clock, so the ticker only asks for repaints
 * and a late tick doesn't lengthen the fade.
 */
#include "pdfreader/Views/PVFadeTransition.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVClock.h"

#include <QPainter>

#include <algorithm>

PVFadeTransition *PVFadeTransition::addToWidget(QWidget *widget, qint64 durationMs, QEasingCurve::Type easing)
{
    if (!widget || !widget->parentWidget() || widget->size().isEmpty() || !widget->isVisible() || !PVAnimationsAllowed())
        return nullptr;
    return new PVFadeTransition(widget->grab(), widget->geometry(), widget->parentWidget(), durationMs, easing);
}

PVFadeTransition::PVFadeTransition(const QPixmap &picture, const QRect &frame, QWidget *parent, qint64 durationMs, QEasingCurve::Type easing)
    : QWidget(parent)
    , m_picture(picture)
    , m_durationMs(std::max<qint64>(1, durationMs))
    , m_easing(easing)
{
    setObjectName(QStringLiteral("PVFadeTransition"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    setGeometry(frame);
    m_start = OVClock::now();
    m_ticker.setInterval(16);
    connect(&m_ticker, &QTimer::timeout, this, &PVFadeTransition::tick);
    m_ticker.start();
    show();
    raise();
}

double PVFadeTransition::opacity() const
{
    // The clamp holds the curve's input at 1 when a tick comes after the end. With 250 ms and
    // InOutQuad, 50 ms in gives progress 0.2, curve value 0.08 and opacity 0.92.
    const double progress = std::clamp(double(m_start.msecsTo(OVClock::now())) / double(m_durationMs), 0.0, 1.0);
    return 1.0 - m_easing.valueForProgress(progress);
}

void PVFadeTransition::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setOpacity(opacity());
    painter.drawPixmap(rect(), m_picture);
}

void PVFadeTransition::tick()
{
    if (opacity() <= 0) {
        m_ticker.stop();
        hide();
        // Deletion waits for the event loop because this runs inside a signal of m_ticker, a
        // member that would be destroyed while emitting.
        deleteLater();
        return;
    }
    update();
}
