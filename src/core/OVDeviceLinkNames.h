#pragma once

#include <QString>

// The names the device links speak by (transfer/devices/: the radio session, TCP and UDP
// discovery), apart from them so that the screens of the modules below can observe them. The text
// of each is the name the links always posted. Plain constants; any thread.
class OVDeviceLinkNames
{
public:
    static QString peerSessionDidChangeStateNotification() { return QStringLiteral("MCDidChangeStateNotification"); }
    static QString peerSessionDidReceiveDataNotification() { return QStringLiteral("MCDidReceiveDataNotification"); }
    static QString peerSessionDidFinishReceivingResourceNotification() { return QStringLiteral("MCdidFinishReceivingResourceNotification"); }
    static QString peerSessionDidFinishSendingResourceNotification() { return QStringLiteral("MCdidFinishSendingResourceNotification"); }
    static QString peerSessionDidStartReceivingResourceNotification() { return QStringLiteral("MCDidStartReceivingResourceNotification"); }
    static QString peerSessionReceivingProgressNotification() { return QStringLiteral("MCReceivingProgressNotification"); }
    static QString tcpDidConnectNotification() { return QStringLiteral("TCPDidConnectedNotification"); }
    static QString tcpLostConnectionNotification() { return QStringLiteral("TCPLostConnectionNotification"); }
    static QString newUDPMessageNotification() { return QStringLiteral("NewUDPMessageNotification"); }
    static QString didReceiveProtocolMessageFileNotification() { return QStringLiteral("DidReceiveProtocolMessageFileNotification"); }
    static QString didFinishSendingProtocolMessageFileNotification() { return QStringLiteral("DidFinishSendingProtocolMessageFileNotification"); }
    static QString didFinishReceivingProtocolMessageFileNotification() { return QStringLiteral("DidFinishReceivingProtocolMessageFileNotification"); }
};
