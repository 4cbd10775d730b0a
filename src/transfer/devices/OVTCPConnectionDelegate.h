#pragma once

#include <QByteArray>
#include <QString>

class OVTCPConnection;

// What a TCP connection reports to the device connection manager. Called on the connection
// queue of the manager, where every connection lives.
class OVTCPConnectionDelegate
{
public:
    virtual ~OVTCPConnectionDelegate() = default;

    // The connection is established (the client then asks for the session).
    virtual void didStartConnection(OVTCPConnection *connection) = 0;
    // One complete JSON message, the end-of-message byte removed.
    virtual void connectionDidReceiveMessage(OVTCPConnection *connection, const QByteArray &message) = 0;
    // One complete raw payload and the request it belongs to.
    virtual void connectionDidReceiveFile(OVTCPConnection *connection, const QString &requestID, const QByteArray &payload) = 0;
    // Bytes arrived: the peer is alive.
    virtual void restartPingListener() = 0;
    // The connection ended: the peer closed it, it failed, a send failed or the peer broke the
    // framing limits. Called once, after the socket is closed.
    virtual void connectionDidEnd(OVTCPConnection *connection, const QString &reason) = 0;
};
