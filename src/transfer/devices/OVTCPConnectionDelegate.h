#pragma once

#include "transfer/devices/OVTCPPayload.h"

#include <QByteArray>
#include <QString>
#include <optional>

class OVTCPConnection;

// What a TCP connection reports to the device connection manager. Called on the connection
// queue of the manager, where every connection lives.
class OVTCPConnectionDelegate
{
public:
    virtual ~OVTCPConnectionDelegate() = default;

    // The connection is established (the client then asks for the session).
    virtual void didStartConnection(OVTCPConnection *connection) = 0;
    // One complete JSON message, the end-of-message byte removed, and the file its "Data" carried.
    virtual void connectionDidReceiveMessage(OVTCPConnection *connection, const QByteArray &message,
                                             std::optional<OVTCPPayload> data) = 0;
    // One complete raw payload and the request it belongs to; a payload on disk is the delegate's
    // to take or remove.
    virtual void connectionDidReceiveFile(OVTCPConnection *connection, const QString &requestID, const OVTCPPayload &payload) = 0;
    // Bytes arrived: the peer is alive.
    virtual void restartPingListener() = 0;
    // The connection ended: the peer closed it, it failed, a send failed or the peer broke the
    // framing limits. Called once, after the socket is closed.
    virtual void connectionDidEnd(OVTCPConnection *connection, const QString &reason) = 0;
};
