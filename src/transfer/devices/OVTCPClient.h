#pragma once

#include "transfer/devices/OVTCPFramer.h"

#include <QHostAddress>
#include <QObject>

class OVTCPConnection;
class OVTCPConnectionDelegate;

// The outgoing end of a session: one OVTCPConnection to a host and port, made but not started;
// the manager starts it. Lives on the device connection manager's queue.
class OVTCPClient : public QObject
{
    Q_OBJECT
public:
    OVTCPClient(const QHostAddress &host, quint16 port, OVTCPConnectionDelegate *delegate, OVTCPFramer::Limits limits,
                const QHostAddress &localAddress = QHostAddress(), QObject *parent = nullptr);

    OVTCPConnection *connection() const { return m_connection; }
    // Connects from the local address when one is set.
    void start();

private:
    OVTCPConnection *m_connection;
    QHostAddress m_host;
    quint16 m_port;
    QHostAddress m_localAddress;
};
