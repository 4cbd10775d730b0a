#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

// A press of a set number of fingers, held still long enough, anywhere in a window. It reports
// once per press (Began), when the minimum duration has passed with the fingers down and not
// moved further than the allowed distance.
class OVLongPressGestureRecognizer : public QObject
{
    Q_OBJECT
public:
    enum State { StatePossible = 0, StateBegan = 1, StateEnded = 3, StateFailed = 5 };

    explicit OVLongPressGestureRecognizer(QObject *parent = nullptr);
    ~OVLongPressGestureRecognizer() override;

    int numberOfTouchesRequired() const { return m_numberOfTouchesRequired; }
    void setNumberOfTouchesRequired(int count) { m_numberOfTouchesRequired = count; }
    qreal allowableMovement() const { return m_allowableMovement; }
    void setAllowableMovement(qreal points) { m_allowableMovement = points; }
    int minimumPressDuration() const { return m_minimumPressDuration; } // milliseconds
    void setMinimumPressDuration(int milliseconds) { m_minimumPressDuration = milliseconds; }
    State state() const { return m_state; }

    QWidget *view() const { return m_view; }
    // Watches touches that reach the window or any widget in it.
    void addToView(QWidget *window);

Q_SIGNALS:
    void stateChanged(OVLongPressGestureRecognizer *recognizer);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void reset(State state);

    int m_numberOfTouchesRequired = 1;
    qreal m_allowableMovement = 10;
    int m_minimumPressDuration = 500;
    State m_state = StatePossible;
    QPointer<QWidget> m_view;
    QTimer m_timer;
    QList<QPointF> m_startPoints;
};
