#pragma once

#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVProtocolMessageHandlerDelegate.h"
#include "transfer/devices/OVTCPConnectionDelegate.h"

#include "core/OVLocked.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class OVClockTimer;
class OVDispatchQueue;
class OVProtocolMessageHandlerImpl;
class OVTCPClient;
class OVTCPConnection;
class OVTCPServer;
class UDPBroadcastConnection;

// The TCP transfer mode: finds other crew devices by UDP broadcast, listens for their TCP
// connections, opens the connection to a device the user picked, carries the protocol messages
// of the one session over its one connection, and keeps the session alive with pings every 7 s
// and a watchdog that ends it after 15 s of silence.
//
// Roles: advertising (listener plus a discovery datagram every 1.0 s until a peer connects),
// looking (a socket bound to the discovery port reports what it hears as
// "NewUDPMessageNotification"), session (one connection: the client's, or the first accepted
// socket that asked to connect; while a session is accepted further connections are closed).
// A socket that has not asked holds nothing; one that asked holds the session only until its
// user answers or its deadline passes (OVTCPConnection), and discovery goes on until a session
// is accepted.
//
// Threads: the sockets, the timers (on OVClock, so tests advance them) and the connection table
// live on the manager's own serial queue; the public operations may be called from any thread
// and hop there; notifications and everything shown go to the main queue. The state queries
// (isTCPConnected, hasTCPSession, isBroadcasting, ...) read values the queue keeps up to date.
// One shared instance, made on the main thread.
class OVDeviceConnectionManager : public QObject, public OVProtocolMessageHandlerDelegate, public OVTCPConnectionDelegate
{
    Q_OBJECT
public:
    static OVDeviceConnectionManager *shared();
    static void resetShared();
    ~OVDeviceConnectionManager() override;

    // The user-defaults key of the TCP switch.
    static QString tcpModeEnabledPreference() { return QStringLiteral("tcpModeEnabled"); }

    OVProtocolMessageHandlerImpl *protocolMessageHandler() const { return m_handler; }

    // Follows the TCP switch from now on (once, however often it is called); then advertises
    // when the switch is on.
    void startTCPMode();
    void observeTcpModeEnabledPreference();
    bool isObservingTcpModeEnabledPreference() const { return m_observing; }
    // TCP mode off: every socket closed, the listener included; no close message is sent.
    void stopTCPMode();

    // Looking: advertising and any session stop; a socket bound to the discovery port reports
    // the devices it hears.
    void startConnection();
    void startUDPConnection(quint16 port, bool bindIt);
    // Advertising: the listener and the discovery datagram every 1.0 s.
    void startSendingBroadcastMessagesAndCreateTCPServer();
    void sendBroadcastMessage(const QByteArray &data);
    // The client connection of a session to a discovered device (its address text).
    void connectTCPClient(const QString &host);
    void stopCommunication();

    // OVProtocolMessageHandlerDelegate (any thread; the work runs on the queue).
    void sendData(const QByteArray &data) override;
    void sendRawData(const QByteArray &data) override;
    void sendMessageWithFile(const QByteArray &prefix, std::shared_ptr<const OVTCPOutgoingFile> file,
                             const QByteArray &suffix) override;
    void sendRawFile(std::shared_ptr<const OVTCPOutgoingFile> file) override;
    void setReceivingRawTransferData(bool raw, qint64 fileSize) override;
    void setRequestID(const QString &requestID) override;
    void startPingTimer() override;
    void restartPingListener() override;
    void stopPingSendingTimer() override;
    bool isTCPConnected() const override;
    bool hasTCPSession() const override { return m_hasSession.load(); }
    void disconnect() override;
    // Called when the session is accepted (either side): its connection takes large messages now.
    void setConnectedDeviceName(const QString &name) override;
    bool isOnConnectionQueue() const override;
    void runOnConnectionQueue(std::function<void()> work) override;
    void runOnConnectionQueueAfter(int milliseconds, std::function<void()> work) override;

    // OVTCPConnectionDelegate (queue).
    void didStartConnection(OVTCPConnection *connection) override;
    void connectionDidReceiveMessage(OVTCPConnection *connection, const QByteArray &message,
                                     std::optional<OVTCPPayload> data) override;
    void connectionDidReceiveFile(OVTCPConnection *connection, const QString &requestID, const OVTCPPayload &payload) override;
    void connectionDidEnd(OVTCPConnection *connection, const QString &reason) override;

    QString connectedDeviceName() const { return m_connectedDeviceName.value(); }
    QString deviceName() const { return m_deviceName; }
    bool isBroadcasting() const { return m_broadcasting.load(); }
    // The port the listener listens on (0 while there is none).
    quint16 serverPort() const { return m_serverPort.load(); }
    // The settings the sockets were opened with (read when the mode starts; until then, the
    // current ones).
    OVDeviceTransferSettings settings() const;

    // Waits until the queue has run what was queued before (tests).
    void waitForQueue();

Q_SIGNALS:
    // Queue thread; for tests and status lines.
    void discoveryHeard(const QString &address, const QString &deviceName);
    void sessionConnectionChanged(bool hasSession);
    void connectionRefusedDuringSession(int connectionID);
    // This device's request to connect ended without a session; what its connection screen
    // says: "not answered" (closed, or its deadline passed, without an answer; or refused unseen
    // for asking again too soon) or "busy with another device". A refusal by the other device's
    // user is not reported.
    void ownConnectionRequestEnded(const QString &report);

private:
    OVDeviceConnectionManager();

    // Queue side.
    void startTCPServerOnQueue();
    void startAdvertisingOnQueue(const QByteArray &datagram);
    void broadcastTickOnQueue();
    void stopCommunicationOnQueue();
    void stopListenerOnQueue();
    void startUDPConnectionOnQueue(quint16 port, bool bindIt);
    void connectTCPClientOnQueue(const QHostAddress &host);
    void handleUDPMessage(const QString &address, quint16 port, const QByteArray &bytes);
    void serverDidAccept(OVTCPConnection *connection);
    void refuseDuringSession(OVTCPConnection *connection);
    // Sends the asker a refusal (status 4) the device made itself, with its reason.
    void refuseAsker(OVTCPConnection *connection, const char *reason);
    // Whether the device at the address, or a device of that name at any address, was shown a
    // request less than a minute ago that was not taken.
    bool askedTooRecently(const QString &address, const QString &deviceName);
    // The request shown ended unanswered or refused: the first asker kept waiting is shown now.
    void showNextWaitingAsker();
    // A session began or communication stops: the askers kept waiting are told the device is busy.
    void refuseWaitingAskers();
    void noteAnswerToOwnRequest(const QByteArray &message);
    void reportOwnRequestEnd(OVTCPConnection *connection, bool endedByThePeer);
    // A server connection that holds no session yet: its connection request makes it the
    // session's (when none is held); anything else it sends is dropped.
    bool takePendingConnection(OVTCPConnection *connection, const QByteArray &message);
    void startPingListenerOnQueue();
    void pingTickOnQueue();
    void watchdogExpiredOnQueue();
    void sendOnQueue(const QByteArray &bytes);
    OVTCPConnection *sessionConnection() const;
    void updateSessionState();
    bool isOwnAddress(const QString &address) const;
    OVClockTimer *makeTimer(std::function<void()> onTimeout);

    void tcpModePreferenceChanged();
    QByteArray buildDiscoveryDatagram() const;

    std::unique_ptr<OVDispatchQueue> m_queue;
    OVProtocolMessageHandlerImpl *m_handler;
    bool m_observing = false;
    QString m_deviceName;
    OVLocked<QString> m_connectedDeviceName;
    // Read by each start, on its caller's thread; none until the first. (The addresses in them are
    // Qt Network's, which loads on first use: a manager only asked whether it is connected, as
    // the home screen does at start, makes none.)
    OVLocked<std::optional<OVDeviceTransferSettings>> m_settings;

    std::atomic<bool> m_hasSession{false};
    std::atomic<bool> m_broadcasting{false};
    std::atomic<bool> m_looking{false};
    std::atomic<bool> m_pingTimerRunning{false};
    std::atomic<bool> m_watchdogRunning{false};
    std::atomic<quint16> m_serverPort{0};

    // Queue only.
    UDPBroadcastConnection *m_broadcastConnection = nullptr;
    OVTCPServer *m_tcpServer = nullptr;
    OVTCPClient *m_tcpClient = nullptr;
    QPointer<OVTCPConnection> m_sessionConnection;
    OVClockTimer *m_udpTimer = nullptr;
    OVClockTimer *m_pingSendingTimer = nullptr;
    OVClockTimer *m_pingListenerTimer = nullptr;
    QByteArray m_discoveryDatagram;
    QList<QHostAddress> m_ownAddresses;
    // The askers shown to the user and not let in, by address and by the device name they gave,
    // with when they were shown.
    QHash<QString, QDateTime> m_shownAskers;
    QHash<QString, QDateTime> m_shownAskerNames;
    QString m_sessionAskerName;
    // Requests that came while another one waits for the user's answer, in their order.
    struct WaitingAsker
    {
        QPointer<OVTCPConnection> connection;
        QByteArray request;
    };
    QList<WaitingAsker> m_waitingAskers;
    static constexpr qsizetype maximumWaitingAskers = 8;
    enum class OwnRequestAnswer { None, Refused, Busy, NotShown };
    OwnRequestAnswer m_ownRequestAnswer = OwnRequestAnswer::None;
};
