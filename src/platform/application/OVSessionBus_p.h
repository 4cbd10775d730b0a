#pragma once

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>

// Whether a desktop service answers on the session bus. Without a session address Qt would try
// to launch a bus of its own, so none is asked for then.
inline bool ovSessionServiceRuns(const QString &service)
{
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    return bus.isConnected() && bus.interface() && bus.interface()->isServiceRegistered(service).value();
}
