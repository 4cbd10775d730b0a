#pragma once

#include <QList>
#include <QMetaObject>
#include <QWidget>

// Base of the screens that follow the one synchronisation controller: it observes the
// controller's state and hands each change to syncStateDidChange on the GUI thread, always
// through a queued connection, so a run never waits for a screen and a screen never runs inside
// the controller's own change. Main thread.
class OVSynchronizeObserverViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVSynchronizeObserverViewController(QWidget *parent = nullptr);
    ~OVSynchronizeObserverViewController() override;

    // Observes the controller (again, after removeNotifications).
    virtual void configureNotifications();
    // Stops observing; harmless when nothing is observed.
    virtual void removeNotifications();

protected:
    virtual void syncStateDidChange(int oldState, int newState);

private:
    QList<QMetaObject::Connection> m_controllerConnections;
};
