#pragma once

#include <QObject>

// The protocol message handler of the device connection.
class OVProtocolMessageHandlerImpl : public QObject
{
    Q_OBJECT
public:
    explicit OVProtocolMessageHandlerImpl(QObject *parent = nullptr) : QObject(parent) {}

    bool hasOpenConnection() const { return m_connectionOpen; }
    void setConnectionOpen(bool open) { m_connectionOpen = open; }
    // Sends the close message on an open connection and disconnects; always posts
    // "TCPLostConnectionNotification".
    void closeConnection();

Q_SIGNALS:
    void closeMessageSent();

private:
    bool m_connectionOpen = false;
};
