#pragma once

#include <QByteArray>
#include <QString>
#include <QVariantMap>

// The conversation with one peer over a transfer connection: the connection request and its
// answer, file offers and files, custom messages, acknowledgements, pings and the close.
class OVProtocolMessageHandler
{
public:
    virtual ~OVProtocolMessageHandler() = default;

    virtual void sendFile(const QByteArray &data, const QString &fileName, const QString &module,
                          const QVariantMap &customProperties = {}) = 0;
    virtual void sendCustomMessage(const QString &module, const QVariantMap &customProperties) = 0;
    virtual void sendDataReceivedMessage(const QString &module) = 0;
    virtual void sendRequestConnection() = 0;
    virtual void startClientWorkflow() = 0;
    virtual void sendPingMessage() = 0;
    virtual void sendCloseConnection() = 0;
    virtual void closeConnection() = 0;
    virtual void closeConnectionAfterLoss() = 0;
    virtual void didReceiveMessageData(const QByteArray &data) = 0;
    virtual void didReceiveFileData(const QString &requestID, const QByteArray &data) = 0;
    virtual bool connectionAccepted() const = 0;
    virtual bool dataAccepted() const = 0;
};
