#pragma once

#include <QObject>
#include <QString>

class OVProtocolMessageHandlerImpl;

// The one device connection manager of the TCP transfer mode.
class OVDeviceConnectionManager : public QObject
{
    Q_OBJECT
public:
    static OVDeviceConnectionManager *shared();
    static void resetShared();

    // The user-defaults key of the TCP switch.
    static QString tcpModeEnabledPreference() { return QStringLiteral("tcpModeEnabled"); }

    OVProtocolMessageHandlerImpl *protocolMessageHandler() const { return m_handler; }
    // Follows changes of the TCP switch from now on (once, however often it is called).
    void observeTcpModeEnabledPreference();
    bool isObservingTcpModeEnabledPreference() const { return m_observing; }
    // Starts the TCP listener and the periodic presence broadcast.
    void startSendingBroadcastMessagesAndCreateTCPServer();
    void stopSendingBroadcastMessagesAndCloseTCPServer();
    bool isBroadcasting() const { return m_broadcasting; }

Q_SIGNALS:
    void broadcastingChanged(bool broadcasting);

private:
    OVDeviceConnectionManager();
    void tcpModePreferenceChanged();

    OVProtocolMessageHandlerImpl *m_handler;
    bool m_observing = false;
    bool m_broadcasting = false;
};
