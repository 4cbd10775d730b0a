#pragma once

#include "transfer/devices/OVTCPFramer.h"

#include <QHostAddress>
#include <QMap>
#include <QObject>

class OVTCPConnection;
class OVTCPConnectionDelegate;
class QTcpServer;

// The TCP listener of the transfer mode: wraps every accepted socket in an OVTCPConnection,
// keeps it by id and starts it. Looks at no bytes.
//
// Lives on the device connection manager's queue and is used only there.
class OVTCPServer : public QObject
{
    Q_OBJECT
public:
    OVTCPServer(const QHostAddress &address, quint16 port, OVTCPFramer::Limits limits, QObject *parent = nullptr);
    ~OVTCPServer() override;

    void setTcpConnectionDelegate(OVTCPConnectionDelegate *delegate) { m_delegate = delegate; }
    // False (with a log line) when the port cannot be listened on.
    bool start();
    // Stops listening and closes every connection.
    void stop();
    quint16 serverPort() const;

    // Clears each connection's delegate and cancels it; the listener goes on accepting.
    void closeAllConnections();
    // Forgets one connection (the manager refused or ended it).
    void removeConnection(int id);
    const QMap<int, OVTCPConnection *> &connectionsByID() const { return m_connectionsByID; }

Q_SIGNALS:
    // A new connection was accepted, stored and started.
    void didAcceptConnection(OVTCPConnection *connection);

private:
    void didAccept();

    QTcpServer *m_listener;
    QMetaObject::Connection m_accepting;
    QHostAddress m_address;
    quint16 m_port;
    OVTCPFramer::Limits m_limits;
    OVTCPConnectionDelegate *m_delegate = nullptr;
    QMap<int, OVTCPConnection *> m_connectionsByID;
};
