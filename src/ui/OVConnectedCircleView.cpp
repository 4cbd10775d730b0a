/*
 * Draws a dot whose colour follows a shared peer count and whose opacity follows a clock. Each
 * circle registers itself in a static list on construction and leaves it on destruction, so that
 * setting the count reaches all of them. Showing and hiding start and stop the frame timer, and
 * each tick recomputes the opacity from elapsed time, so late or skipped ticks do not slow the
 * pulse.
 */
#include "ui/OVConnectedCircleView.h"

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QPainter>

namespace {
constexpr int connectedCircleSize = 10;
// One way of the pulse, from 0.8 to 0.2 (and then back).
constexpr qint64 connectedCirclePulseMs = 1500;

// The shared peer count and the circles alive now (GUI thread only).
int connectedCircleSharedCount = 0;
QList<QPointer<OVConnectedCircleView>> &connectedCircleViews()
{
    static QList<QPointer<OVConnectedCircleView>> views;
    return views;
}
}

OVConnectedCircleView::OVConnectedCircleView(QWidget *parent) : QWidget(parent)
{
    setFixedSize(connectedCircleSize, connectedCircleSize);
    m_frames.setInterval(1000 / pulseFramesPerSecond);
    m_frames.setTimerType(Qt::CoarseTimer);
    connect(&m_frames, &QTimer::timeout, this, &OVConnectedCircleView::nextFrame);
    // A circle made after the count was set starts in the right state instead of waiting for the
    // next change.
    setConnected(connectedCircleSharedCount > 0);
    connectedCircleViews().append(this);
}

qreal OVConnectedCircleView::pulseOpacityAt(qint64 elapsedMs)
{
    // Forth and back: the way back is the way forth in reverse, as an auto-reversing animation runs.
    const qint64 inCycle = elapsedMs % (2 * connectedCirclePulseMs);
    // Time past the halfway point is mirrored: 2250 ms counts as 750, and both give 0.8 - 0.6 *
    // 0.75 = 0.35.
    const qint64 along = inCycle < connectedCirclePulseMs ? inCycle : 2 * connectedCirclePulseMs - inCycle;
    static const QEasingCurve easing(QEasingCurve::OutQuad);
    return 0.8 - 0.6 * easing.valueForProgress(qreal(along) / connectedCirclePulseMs);
}

void OVConnectedCircleView::nextFrame()
{
    m_opacity = pulseOpacityAt(m_pulse.elapsed());
    update();
}

void OVConnectedCircleView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The clock starts at the first show only and runs on while hidden, so a circle shown again
    // joins the pulse where it would have been.
    if (!m_pulse.isValid())
        m_pulse.start();
    m_frames.start();
}

void OVConnectedCircleView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_frames.stop();
}

OVConnectedCircleView::~OVConnectedCircleView()
{
    // The guarded pointer still matches here, because the base class destructors that clear it run
    // after this body.
    connectedCircleViews().removeAll(this);
}

void OVConnectedCircleView::setConnectedPeersCount(int count)
{
    connectedCircleSharedCount = count;
    for (const QPointer<OVConnectedCircleView> &view : connectedCircleViews()) {
        if (view)
            view->setConnected(count > 0);
    }
}

int OVConnectedCircleView::connectedPeersCount()
{
    return connectedCircleSharedCount;
}

void OVConnectedCircleView::setConnected(bool connected)
{
    if (connected == m_connected)
        return;
    m_connected = connected;
    update();
}

void OVConnectedCircleView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(m_opacity);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_connected ? QColor(0x34, 0xc7, 0x59) : QColor(0x8e, 0x8e, 0x93));
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}
