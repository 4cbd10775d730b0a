#pragma once

#include "transfer/devices/OVTCPOutgoingFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>
#include <memory>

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
    // A JSON message whose text runs prefix, the file's Base64 text, suffix; the end-of-message
    // byte is appended. A transport that streams reads the file as the peer takes it; this one
    // reads it whole.
    virtual void sendMessageWithFile(const QByteArray &prefix, std::shared_ptr<const OVTCPOutgoingFile> file,
                                     const QByteArray &suffix)
    {
        QFile in(file->path());
        if (in.open(QIODevice::ReadOnly))
            sendData(prefix + in.readAll().toBase64() + suffix);
    }
    // The file's bytes as a raw payload, after whatever was sent before.
    virtual void sendRawFile(std::shared_ptr<const OVTCPOutgoingFile> file)
    {
        QFile in(file->path());
        if (in.open(QIODevice::ReadOnly))
            sendRawData(in.readAll());
    }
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
