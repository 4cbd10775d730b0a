#include "ui/OVConnectedCircleView.h"

#include <QGraphicsOpacityEffect>
#include <QList>
#include <QPointer>
#include <QPainter>
#include <QPropertyAnimation>

namespace {
constexpr int connectedCircleSize = 10;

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
    auto *opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(opacity);
    // 0.8 to 0.2 over 1.5 s and back, for as long as the view lives.
    m_pulse = new QPropertyAnimation(opacity, "opacity", this);
    m_pulse->setDuration(1500);
    m_pulse->setKeyValueAt(0.0, 0.8);
    m_pulse->setKeyValueAt(0.5, 0.2);
    m_pulse->setKeyValueAt(1.0, 0.8);
    m_pulse->setEasingCurve(QEasingCurve::OutQuad);
    m_pulse->setLoopCount(-1);
    m_pulse->start();

    setConnected(connectedCircleSharedCount > 0);
    connectedCircleViews().append(this);
}

OVConnectedCircleView::~OVConnectedCircleView()
{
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
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_connected ? QColor(0x34, 0xc7, 0x59) : QColor(0x8e, 0x8e, 0x93));
    painter.drawEllipse(rect().adjusted(0, 0, -1, -1));
}
