#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

// What the protocol message handler needs of the transport (the device connection manager):
// sending, the raw-payload mode of the session's connection, the ping timers, the session state
// and the queue everything runs on.
class OVProtocolMessageHandlerDelegate
{
public:
    virtual ~OVProtocolMessageHandlerDelegate() = default;

    // A JSON message's bytes; the end-of-message byte is appended.
    virtual void sendData(const QByteArray &data) = 0;
    // Bytes as given (a raw payload).
    virtual void sendRawData(const QByteArray &data) = 0;
    virtual void setReceivingRawTransferData(bool raw, qint64 fileSize) = 0;
    virtual void setRequestID(const QString &requestID) = 0;
    virtual void startPingTimer() = 0;
    virtual void restartPingListener() = 0;
    virtual void stopPingSendingTimer() = 0;
    virtual bool isTCPConnected() const = 0;
    virtual bool hasTCPSession() const = 0;
    virtual void disconnect() = 0;
    virtual void setConnectedDeviceName(const QString &name) = 0;

    // The queue of the connections: the handler's state lives there.
    virtual bool isOnConnectionQueue() const = 0;
    virtual void runOnConnectionQueue(std::function<void()> work) = 0;
    // Runs the work on the connection queue once the delay has passed on the app's clock.
    virtual void runOnConnectionQueueAfter(int milliseconds, std::function<void()> work) = 0;
};
