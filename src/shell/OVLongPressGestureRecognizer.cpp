/*
 * Filters the whole application's events, picks out the touches inside one window, and runs a
 * timer while the required number of fingers rests there. When the timer ends the state becomes
 * Began; too many fingers or too much movement make it Failed, which lasts until a finger lifts or
 * the touch is cancelled. The filter consumes no event, so the widgets below still get their
 * touches.
 */
#include "shell/OVLongPressGestureRecognizer.h"

#include <QApplication>
#include <QLineF>
#include <QTouchEvent>
#include <QWidget>

OVLongPressGestureRecognizer::OVLongPressGestureRecognizer(QObject *parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_state = StateBegan;
        Q_EMIT stateChanged(this);
    });
}

OVLongPressGestureRecognizer::~OVLongPressGestureRecognizer()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void OVLongPressGestureRecognizer::addToView(QWidget *window)
{
    if (!window)
        return;
    m_view = window;
    window->setAttribute(Qt::WA_AcceptTouchEvents);
    qApp->installEventFilter(this);
}

// The closing state is set before the signal, so a slot that reads state() sees Ended; only then
// is the recognizer ready for the next press. A press that never reached Began closes without a
// signal.
void OVLongPressGestureRecognizer::reset(State state)
{
    m_timer.stop();
    m_startPoints.clear();
    const bool report = m_state == StateBegan && state == StateEnded;
    m_state = state;
    if (report)
        Q_EMIT stateChanged(this);
    m_state = StatePossible;
}

bool OVLongPressGestureRecognizer::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        break;
    default:
        return false;
    }
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!m_view || !widget || widget->window() != m_view)
        return false;
    auto *touch = static_cast<QTouchEvent *>(event);
    if (event->type() == QEvent::TouchCancel) {
        reset(StateFailed);
        return false;
    }
    QList<QPointF> down;
    bool anyReleased = false;
    for (const QEventPoint &point : touch->points()) {
        if (point.state() == QEventPoint::Released)
            anyReleased = true;
        else
            down.append(point.globalPosition());
    }
    // One lifted finger ends the press even if others stay down.
    if (anyReleased || event->type() == QEvent::TouchEnd) {
        reset(StateEnded);
        return false;
    }
    if (m_state == StateBegan || m_state == StateFailed)
        return false;
    if (down.size() > m_numberOfTouchesRequired) {
        m_timer.stop();
        m_state = StateFailed;
        return false;
    }
    if (down.size() < m_numberOfTouchesRequired) {
        // Not all fingers are down yet: the press starts when the last one lands.
        m_timer.stop();
        m_startPoints.clear();
        return false;
    }
    if (m_startPoints.size() != down.size()) {
        m_startPoints = down;
        m_timer.start(m_minimumPressDuration);
        return false;
    }
    // Movement is measured from where the fingers were when the count was reached, not from the
    // previous event, so slow drift adds up: with a limit of 10, a finger 10 away still passes and
    // one 11 away fails.
    for (int i = 0; i < down.size(); ++i) {
        if (QLineF(m_startPoints.at(i), down.at(i)).length() > m_allowableMovement) {
            m_timer.stop();
            m_state = StateFailed;
            return false;
        }
    }
    return false;
}
