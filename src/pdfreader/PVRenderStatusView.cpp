/*
 * Draws a spinner of twelve spokes and wraps it in the transparent view shown during a render. A
 * timer moves a step counter round from 0 to 11 and asks for a repaint, and painting derives each
 * spoke's shade from that counter alone.
 */
#include "pdfreader/PVRenderStatusView.h"

#include "platform/foundation/OVMainThread.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

PVRenderActivityIndicator::PVRenderActivityIndicator(QWidget *parent) : QWidget(parent), m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Integer division gives 83 ms, so twelve steps take 996 ms.
    m_timer->setInterval(1000 / 12);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % 12;
        update();
    });
}

bool PVRenderActivityIndicator::isAnimating() const
{
    return m_timer->isActive();
}

void PVRenderActivityIndicator::startAnimating()
{
    m_timer->start();
}

void PVRenderActivityIndicator::stopAnimating()
{
    m_timer->stop();
}

void PVRenderActivityIndicator::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double side = std::min(width(), height());
    painter.translate(width() / 2.0, height() / 2.0);
    QPen pen;
    pen.setWidthF(std::max(1.5, side / 10));
    pen.setCapStyle(Qt::RoundCap);
    for (int spoke = 0; spoke < 12; ++spoke) {
        // The spoke at the current step is darkest, those behind it fade out.
        const int age = (m_step - spoke + 12) % 12;
        pen.setColor(QColor(128, 128, 128, 255 - age * 18));
        painter.setPen(pen);
        painter.save();
        painter.rotate(spoke * 30.0);
        painter.drawLine(QPointF(0, -side * 0.22), QPointF(0, -side * 0.45));
        painter.restore();
    }
}

PVRenderStatusView::PVRenderStatusView(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    loadActivityIndicator();
}

void PVRenderStatusView::loadActivityIndicator()
{
    m_activityIndicator = new PVRenderActivityIndicator(this);
    // No layout manages the indicator, so it has to be given its size here.
    m_activityIndicator->resize(m_activityIndicator->sizeHint());
    m_activityIndicator->hide();
    m_activityIndicator->startAnimating();
}
