#include "sync/screens/OVSynchronizeObserverViewController.h"

#include "platform/foundation/OVMainThread.h"
#include "sync/OVSynchronizationManager.h"

OVSynchronizeObserverViewController::OVSynchronizeObserverViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
}

OVSynchronizeObserverViewController::~OVSynchronizeObserverViewController()
{
    OVSynchronizeObserverViewController::removeNotifications();
}

void OVSynchronizeObserverViewController::configureNotifications()
{
    OVSynchronizeObserverViewController::removeNotifications();
    // Progress and report changes are followed by the state page itself; the panel reacts to the
    // state only.
    m_controllerConnections.append(connect(OVSynchronizationManager::shared(), &OVSynchronizeModule::syncStateChanged,
                                           this, &OVSynchronizeObserverViewController::syncStateDidChange,
                                           Qt::QueuedConnection));
}

void OVSynchronizeObserverViewController::removeNotifications()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_controllerConnections))
        disconnect(connection);
    m_controllerConnections.clear();
}

void OVSynchronizeObserverViewController::syncStateDidChange(int, int) {}
