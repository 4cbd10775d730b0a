/*
 * Lets this device find others by UDP broadcast and hold one TCP session with one of them, as
 * server when a peer asks and as client when the user here picks a device. Connection state is
 * worked on one serial queue: calls from other threads post their work there, and callbacks of
 * sockets and timers arrive there. An incoming socket counts for nothing until its connection
 * request passes takePendingConnection; from then on it is the session connection and its messages
 * go to the protocol handler. Acceptance comes back through setConnectedDeviceName, which turns
 * the waiting askers away. Pings and a watchdog end a silent session, and stopCommunicationOnQueue
 * clears broadcast, session and client together while the listener stays open.
 */
#include "transfer/devices/OVDeviceConnectionManager.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVDispatchQueue.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVDiscoveryDatagram.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/OVProtocolMessageManager.h"
#include "transfer/devices/OVTCPClient.h"
#include "transfer/devices/OVTCPConnection.h"
#include "transfer/devices/OVTCPServer.h"
#include "transfer/devices/UDPBroadcastConnection.h"

#include <QNetworkInterface>
#include <algorithm>
#include <utility>

namespace {
// These intervals are in milliseconds. Against a peer that pings at the same pace, pings at 7 s
// and 14 s both fall within the 15 s of the watchdog, so a single missing one does not end the
// session.
constexpr int OVDeviceConnectionBroadcastInterval = 1000;
constexpr int OVDeviceConnectionPingInterval = 7000;
constexpr int OVDeviceConnectionWatchdogFirst = 15000;
// A device whose request was shown and not taken is not shown again sooner than this.
constexpr qint64 OVDeviceConnectionRealertSeconds = 60;
// Beside a refusal's status: the refusal came from the device itself, busy with another one,
// not from its user (who keeps a refusal to themselves).
const char *const OVDeviceConnectionRefusalReasonKey = "RefusalReason";
// The reason texts travel to the other device, which compares them in noteAnswerToOwnRequest. A
// text it does not know is taken for a refusal by the user and stays unsaid, so a changed spelling
// would silence the message on devices that still expect this one.
const char *const OVDeviceConnectionRefusalBusy = "busy";
// Asked again within the minute after being shown: this time nobody was shown the request.
const char *const OVDeviceConnectionRefusalNotShown = "notShown";
}

OVDeviceConnectionManager *OVDeviceConnectionManager::shared()
{
    return OVSharedInstance<OVDeviceConnectionManager>::get([] { return new OVDeviceConnectionManager; });
}

void OVDeviceConnectionManager::resetShared()
{
    OVSharedInstance<OVDeviceConnectionManager>::reset();
}

OVDeviceConnectionManager::OVDeviceConnectionManager()
    : m_queue(std::make_unique<OVDispatchQueue>(QStringLiteral("serial.queue.1"))),
      m_handler(new OVProtocolMessageHandlerImpl(this)), m_deviceName(OVPreferencesUtilities::generatedDeviceName())
{
    m_handler->setDelegate(this);
}

// Settings are a snapshot taken when broadcasting or looking starts, so that queue work need not
// read the preferences. Before the first start there is no snapshot and the current values are
// read instead.
OVDeviceTransferSettings OVDeviceConnectionManager::settings() const
{
    const std::optional<OVDeviceTransferSettings> opened = m_settings.value();
    return opened ? *opened : OVDeviceTransferSettings::current();
}

OVDeviceConnectionManager::~OVDeviceConnectionManager()
{
    // The delegate goes first, so the handler no longer calls into an object that is being taken
    // down. Sockets and timers belong to the queue's context and are therefore deleted on the
    // queue. Since the queue is serial, the sync also lets blocks posted earlier finish; they
    // capture this without a guard. The handler must still exist here, because
    // stopCommunicationOnQueue resets it.
    m_handler->setDelegate(nullptr);
    m_queue->sync([this] {
        stopCommunicationOnQueue();
        stopListenerOnQueue();
        delete m_broadcastConnection;
        m_broadcastConnection = nullptr;
        delete m_udpTimer;
        delete m_pingSendingTimer;
        delete m_pingListenerTimer;
        m_udpTimer = m_pingSendingTimer = m_pingListenerTimer = nullptr;
    });
    m_queue.reset();
}

void OVDeviceConnectionManager::waitForQueue()
{
    // An empty block at the end of a serial queue: when it has run, everything posted before it
    // has run too. Work from runOnConnectionQueueAfter whose timer has not fired yet is not waited
    // for.
    m_queue->sync([] {});
}

bool OVDeviceConnectionManager::isOnConnectionQueue() const
{
    return m_queue->isCurrent();
}

void OVDeviceConnectionManager::runOnConnectionQueue(std::function<void()> work)
{
    m_queue->async(std::move(work));
}

void OVDeviceConnectionManager::runOnConnectionQueueAfter(int milliseconds, std::function<void()> work)
{
    // The delay counts from the moment this block runs, not from the call. The caller gets no
    // handle to cancel it, so the work has to check for itself whether it still applies when it
    // runs.
    m_queue->async([this, milliseconds, work = std::move(work)] {
        OVClockTimer *timer = new OVClockTimer(m_queue->context());
        connect(timer, &OVClockTimer::timeout, timer, [timer, work] {
            // Deleted later rather than at once, because this code runs inside the timer's own
            // signal.
            timer->deleteLater();
            work();
        });
        timer->start(milliseconds);
    });
}

OVClockTimer *OVDeviceConnectionManager::makeTimer(std::function<void()> onTimeout)
{
    // Must run on the queue, whose context owns the timer. The timer is also the receiver of its
    // own connection, so deleting it ends the callback with it.
    auto *timer = new OVClockTimer(m_queue->context());
    connect(timer, &OVClockTimer::timeout, timer, std::move(onTimeout));
    return timer;
}

// ---- TCP mode switch -----------------------------------------------------------------------------

void OVDeviceConnectionManager::observeTcpModeEnabledPreference()
{
    // startTCPMode comes through here again each time the mode is switched on. Without the flag
    // each pass would add another connection, and one change of the preference would then be
    // handled several times.
    if (m_observing)
        return;
    m_observing = true;
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == tcpModeEnabledPreference())
            tcpModePreferenceChanged();
    });
}

void OVDeviceConnectionManager::startTCPMode()
{
    observeTcpModeEnabledPreference();
    if (OVPreferences::sharedInstance()->tcpModeEnabled())
        startSendingBroadcastMessagesAndCreateTCPServer();
}

void OVDeviceConnectionManager::tcpModePreferenceChanged()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->tcpModeEnabled()) {
        stopTCPMode();
        return;
    }
    startTCPMode();
    // Switching TCP mode on switches this other preference off; switching TCP mode off leaves it
    // as it is.
    preferences->setBool(false, QStringLiteral("peerStoreEnabled"));
}

void OVDeviceConnectionManager::stopTCPMode()
{
    m_queue->async([this] {
        // Communication ends first, while the server still exists to close its connections; then
        // the listener goes. stopCommunication() alone leaves the listener open.
        stopCommunicationOnQueue();
        stopListenerOnQueue();
    });
}

// ---- Advertising ---------------------------------------------------------------------------------

QByteArray OVDeviceConnectionManager::buildDiscoveryDatagram() const
{
    // The datagram is an ordinary connection request in the protocol's JSON, but without the
    // end-of-message mark that sendData adds for the TCP stream. It is built once per start, so a
    // change of the signed-in user is broadcast only after the next start.
    nlohmann::json properties = nlohmann::json::object();
    properties["DeviceName"] = m_deviceName.toStdString();
    properties["UserName"] = OVPreferences::sharedInstance()->signedInUser().toStdString();
    properties["Platform"] = "iOS";
    return OVProtocolJson::serialize(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::connectionRequest), std::nullopt, std::nullopt, std::nullopt, std::nullopt, properties));
}

void OVDeviceConnectionManager::startSendingBroadcastMessagesAndCreateTCPServer()
{
    // Settings and the datagram are read here, on the caller's thread: the preferences belong there.
    m_settings.setValue(OVDeviceTransferSettings::current());
    const QByteArray datagram = buildDiscoveryDatagram();
    m_broadcasting = true;
    m_queue->async([this, datagram] {
        startTCPServerOnQueue();
        startAdvertisingOnQueue(datagram);
    });
}

void OVDeviceConnectionManager::startTCPServerOnQueue()
{
    // A running server is kept with the address and port it was started with; new settings take
    // effect only after stopListenerOnQueue. A failed start leaves no server and port 0, so a
    // later call tries again.
    if (m_tcpServer)
        return;
    const OVDeviceTransferSettings settings = this->settings();
    const QHostAddress address = settings.localAddress.isNull() ? QHostAddress(QHostAddress::AnyIPv4) : settings.localAddress;
    m_tcpServer = new OVTCPServer(address, settings.tcpPort, settings.limits, m_queue->context());
    m_tcpServer->setTcpConnectionDelegate(this);
    connect(m_tcpServer, &OVTCPServer::didAcceptConnection, m_tcpServer,
            [this](OVTCPConnection *connection) { serverDidAccept(connection); });
    if (!m_tcpServer->start()) {
        delete m_tcpServer;
        m_tcpServer = nullptr;
        m_serverPort = 0;
        return;
    }
    m_serverPort = m_tcpServer->serverPort();
}

void OVDeviceConnectionManager::stopListenerOnQueue()
{
    if (!m_tcpServer)
        return;
    m_tcpServer->stop();
    m_tcpServer->deleteLater();
    m_tcpServer = nullptr;
    m_serverPort = 0;
}

void OVDeviceConnectionManager::startAdvertisingOnQueue(const QByteArray &datagram)
{
    m_discoveryDatagram = datagram;
    if (!m_udpTimer)
        m_udpTimer = makeTimer([this] { broadcastTickOnQueue(); });
    // The first datagram goes out one interval after the start, not at once.
    m_udpTimer->start(OVDeviceConnectionBroadcastInterval);
    // Set again although startSendingBroadcastMessagesAndCreateTCPServer has already done so: a
    // stop that was queued ahead of this block has cleared it in between.
    m_broadcasting = true;
}

void OVDeviceConnectionManager::broadcastTickOnQueue()
{
    // Each tick starts the timer for the next one, so returning here ends the advertising until
    // startAdvertisingOnQueue runs again, for instance after disconnect(). With an own client the
    // condition does not hold and the ticks go on.
    if (m_tcpServer && !m_tcpClient && sessionConnection() && m_handler->connectionAccepted()) {
        // A peer's session was accepted: this device stops advertising. A peer merely connected
        // (not let in, or not yet) silences nothing.
        m_broadcasting = false;
        return;
    }
    m_udpTimer->start(OVDeviceConnectionBroadcastInterval);
    if (!m_discoveryDatagram.isEmpty())
        sendBroadcastMessage(m_discoveryDatagram);
}

void OVDeviceConnectionManager::sendBroadcastMessage(const QByteArray &data)
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this, data] { sendBroadcastMessage(data); });
        return;
    }
    const OVDeviceTransferSettings settings = this->settings();
    // A connection opened for looking also serves for sending; only when there is none is one
    // opened here, unbound and without a message handler. An error is only logged, and the next
    // tick tries again a second later.
    if (m_broadcastConnection) {
        if (const auto error = m_broadcastConnection->broadcast(data))
            OVLog::info(QStringLiteral("OVBroadcastManager Sending Message error: ") + UDPBroadcastConnection::describe(*error));
        return;
    }
    m_broadcastConnection = new UDPBroadcastConnection(settings.udpPort, settings.broadcastAddress, settings.localAddress,
                                                       false, {}, {}, nullptr, m_queue->context());
    if (const auto error = m_broadcastConnection->broadcast(data))
        OVLog::error(QStringLiteral("OVBroadcastManager Init and Sending error: ") + UDPBroadcastConnection::describe(*error));
}

// ---- Looking -------------------------------------------------------------------------------------

void OVDeviceConnectionManager::startConnection()
{
    // Listens on the port that sendBroadcastMessage sends to, taken from the same setting. Two
    // devices hear each other only when both use the same value.
    startUDPConnection(OVDeviceTransferSettings::current().udpPort, true);
}

void OVDeviceConnectionManager::startUDPConnection(quint16 port, bool bindIt)
{
    m_settings.setValue(OVDeviceTransferSettings::current());
    m_queue->async([this, port, bindIt] {
        // Looking for devices starts from a clean state: a session, waiting requests and this
        // device's own advertising all end first. The TCP listener stays.
        stopCommunicationOnQueue();
        startUDPConnectionOnQueue(port, bindIt);
    });
}

void OVDeviceConnectionManager::startUDPConnectionOnQueue(quint16 port, bool bindIt)
{
    const OVDeviceTransferSettings settings = this->settings();
    std::optional<UDPBroadcastConnection::ConnectionError> error;
    auto *connection = new UDPBroadcastConnection(
        port, settings.broadcastAddress, settings.localAddress, bindIt,
        [this](const QString &address, quint16 senderPort, const QByteArray &bytes) { handleUDPMessage(address, senderPort, bytes); },
        {}, &error, m_queue->context());
    if (error) {
        OVLog::error(QStringLiteral("OVBroadcastManager Init error: ") + UDPBroadcastConnection::describe(*error));
        delete connection;
        return;
    }
    // The previous connection is replaced only once the new one has been set up without an error.
    // Its socket was already closed by stopCommunicationOnQueue, which startUDPConnection runs
    // just before.
    delete m_broadcastConnection;
    m_broadcastConnection = connection;
    // A device can hear its own broadcast. These addresses let handleUDPMessage drop it, so that
    // the user is not offered this very device; they are collected once per start, not per
    // datagram.
    m_ownAddresses.clear();
    if (!settings.localAddress.isNull())
        m_ownAddresses.append(settings.localAddress);
    else
        m_ownAddresses = QNetworkInterface::allAddresses();
    // A socket that is not bound to the port does not listen for broadcasts, so it does not count
    // as looking.
    m_looking = bindIt;
}

bool OVDeviceConnectionManager::isOwnAddress(const QString &address) const
{
    const QHostAddress sender(address);
    for (const QHostAddress &own : m_ownAddresses) {
        // The tolerant comparison treats an IPv4 address and its IPv4-mapped IPv6 form as equal; a
        // sender may be reported in either form, depending on the socket.
        if (own.isEqual(sender, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

void OVDeviceConnectionManager::handleUDPMessage(const QString &address, quint16, const QByteArray &bytes)
{
    // Once an own client exists a device has been chosen, and further announcements are dropped.
    if (isOwnAddress(address) || m_tcpClient)
        return;
    const OVDiscoveryDatagram::Reading reading = OVDiscoveryDatagram::read(bytes);
    if (!reading.problem.isEmpty())
        OVLog::info(QStringLiteral("Discovery datagram of %1 bytes from %2: %3").arg(bytes.size()).arg(address, reading.problem));
    // A reading may carry a problem and a name at once: the problem is logged and the device is
    // still announced. Only without a name is the datagram dropped. The signal below is emitted on
    // the connection queue, the notification on the main queue.
    if (!reading.deviceName)
        return;
    const QString deviceName = *reading.deviceName;
    Q_EMIT discoveryHeard(address, deviceName);
    OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
        OVDeviceLinkNames::newUDPMessageNotification(), nullptr,
        {{QStringLiteral("address"), address}, {QStringLiteral("deviceName"), deviceName}});
}

// ---- Sessions ------------------------------------------------------------------------------------

void OVDeviceConnectionManager::connectTCPClient(const QString &host)
{
    QHostAddress address;
    // Only a literal address is taken; a host name is not looked up and fails here.
    if (!address.setAddress(host)) {
        OVLog::error(QStringLiteral("Cannot connect to \"%1\": not an address").arg(host));
        return;
    }
    m_queue->async([this, address] { connectTCPClientOnQueue(address); });
}

void OVDeviceConnectionManager::connectTCPClientOnQueue(const QHostAddress &host)
{
    if (m_tcpClient) {
        // The delegate is removed before the cancel. Otherwise the end of the old connection would
        // come back through connectionDidEnd and be reported as the end of the user's request.
        m_tcpClient->connection()->setDelegate(nullptr);
        m_tcpClient->connection()->cancel(QStringLiteral("replaced by a new client"));
        m_tcpClient->deleteLater();
    }
    const OVDeviceTransferSettings settings = this->settings();
    m_ownRequestAnswer = OwnRequestAnswer::None;
    m_tcpClient = new OVTCPClient(host, settings.tcpPort, this, settings.limits, settings.localAddress, m_queue->context());
    // The connection holds the session before it has connected, and all fields are set before
    // start(), because didStartConnection and the other callbacks recognise it by comparing with
    // m_tcpClient and the session connection.
    m_sessionConnection = m_tcpClient->connection();
    updateSessionState();
    m_tcpClient->start();
}

OVTCPConnection *OVDeviceConnectionManager::sessionConnection() const
{
    OVTCPConnection *connection = m_sessionConnection.data();
    // A cancelled connection counts as none even while m_sessionConnection still points to it.
    // connectionDidEnd therefore compares with the raw pointer, since the connection that reports
    // its end may already be cancelled.
    return connection && !connection->isCancelled() ? connection : nullptr;
}

void OVDeviceConnectionManager::updateSessionState()
{
    // Has to follow each change of m_sessionConnection. The exchange returns the old value, so the
    // signal goes out only on a real change: replacing one client by another goes from true to
    // true and emits nothing.
    const bool has = sessionConnection() != nullptr;
    if (m_hasSession.exchange(has) != has)
        Q_EMIT sessionConnectionChanged(has);
}

void OVDeviceConnectionManager::serverDidAccept(OVTCPConnection *connection)
{
    // Only an accepted session turns a new socket away at once. While a request is merely shown,
    // the socket stays, and takePendingConnection decides about it when it asks.
    if (sessionConnection() && sessionConnection() != connection && m_handler->connectionAccepted()) {
        refuseDuringSession(connection);
        return;
    }
    // Until it asks to connect it is only a socket: it holds no session, and its deadline runs.
    OVLog::info(QStringLiteral("Connection %1 waits for its connection request").arg(connection->id()));
}

void OVDeviceConnectionManager::refuseDuringSession(OVTCPConnection *connection)
{
    OVLog::info(QStringLiteral("Connection %1 closed: a session with another device is open").arg(connection->id()));
    // The asker learns why, so that its user is not left waiting.
    refuseAsker(connection, OVDeviceConnectionRefusalBusy);
    // With the delegate gone the cancel no longer leads to connectionDidEnd, so the connection is
    // taken off the server by hand. The refusal is handed over before the cancel, and the id is
    // read once more after the removal, so the object has to outlive removeConnection.
    connection->setDelegate(nullptr);
    connection->cancel(QStringLiteral("a session is open"));
    if (m_tcpServer)
        m_tcpServer->removeConnection(connection->id());
    Q_EMIT connectionRefusedDuringSession(connection->id());
}

void OVDeviceConnectionManager::refuseAsker(OVTCPConnection *connection, const char *reason)
{
    nlohmann::json properties = nlohmann::json::object();
    properties["DeviceName"] = m_deviceName.toStdString();
    properties[OVDeviceConnectionRefusalReasonKey] = reason;
    try {
        connection->send(OVProtocolMessageManager::appendingEndOfMessage(OVProtocolJson::serialize(
            OVProtocolMessageManager::shared()->createProtocolMessage(int(OVProtocolStatus::requestRefused), std::nullopt, std::nullopt,
                                                                      std::nullopt, std::nullopt, properties))));
    } catch (const nlohmann::json::exception &) {
    }
}

bool OVDeviceConnectionManager::askedTooRecently(const QString &address, const QString &deviceName)
{
    // Times are recorded when a request is shown, not when one is refused, so asking repeatedly
    // does not prolong the wait. Shown at 0 s, a device is refused at 30 s and at 59 s; at 60 s
    // its entry is erased and it may be shown again.
    const QDateTime now = OVClock::now();
    const auto recent = [&now](QHash<QString, QDateTime> &shown, const QString &key) {
        const auto last = shown.constFind(key);
        if (last == shown.cend())
            return false;
        if (last.value().secsTo(now) < OVDeviceConnectionRealertSeconds)
            return true;
        shown.erase(last);
        return false;
    };
    // Both are looked at: a device that changes its address is still the device that asked.
    const bool byAddress = recent(m_shownAskers, address);
    // A missing name is not looked up, and takePendingConnection does not store one either;
    // otherwise all nameless devices would share a single entry.
    const bool byName = !deviceName.isEmpty() && recent(m_shownAskerNames, deviceName);
    return byAddress || byName;
}

void OVDeviceConnectionManager::showNextWaitingAsker()
{
    // Goes through the waiting requests in order of arrival until one takes the slot. Entries
    // whose socket has ended are skipped. The others pass all checks of takePendingConnection
    // again, so a device that was shown within the last minute is refused and the next one is
    // tried.
    while (!m_waitingAskers.isEmpty() && !sessionConnection()) {
        const WaitingAsker next = m_waitingAskers.takeFirst();
        OVTCPConnection *connection = next.connection.data();
        if (!connection || connection->isCancelled() || !m_tcpServer || !m_tcpServer->connectionsByID().contains(connection->id()))
            continue;
        if (takePendingConnection(connection, next.request)) {
            // It waited for the one before it; its user's answer gets the whole time.
            connection->restartAcceptanceDeadline();
            // The request was held back from the handler when it arrived, so the stored bytes are
            // handed over now as if they had just come in.
            m_handler->didReceiveMessageData(next.request, std::nullopt);
            return;
        }
    }
}

void OVDeviceConnectionManager::refuseWaitingAskers()
{
    // The list is emptied before the first refusal, because each refusal emits a signal and a
    // receiver should not find askers that are already being turned away.
    const QList<WaitingAsker> waiting = std::exchange(m_waitingAskers, {});
    for (const WaitingAsker &asker : waiting) {
        OVTCPConnection *connection = asker.connection.data();
        if (connection && !connection->isCancelled() && m_tcpServer && m_tcpServer->connectionsByID().contains(connection->id()))
            refuseDuringSession(connection);
    }
}

bool OVDeviceConnectionManager::takePendingConnection(OVTCPConnection *connection, const QByteArray &message)
{
    // True means that the connection now holds the session and its message is to go on to the
    // handler. False means the message is dealt with: dropped, kept waiting or refused. A
    // connection the server does not list, such as one of an own client, cannot ask.
    if (!m_tcpServer || !m_tcpServer->connectionsByID().contains(connection->id()))
        return false;
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(message);
    if (!json) {
        // Not JSON: the handler logs it as it logs any (a few times a session) and drops it.
        m_handler->didReceiveMessageData(message, std::nullopt);
        return false;
    }
    const bool request = json->is_object() && OVProtocolMessage(*json).protocolStatus == OVProtocolStatus::connectionRequest;
    if (!request) {
        // Logged once per connection, so that a peer that keeps sending cannot fill the log.
        if (!connection->property("ovStrayLogged").toBool())
            OVLog::info(QStringLiteral("Connection %1 sent something other than a connection request first; ignored").arg(connection->id()));
        connection->setProperty("ovStrayLogged", true);
        return false;
    }
    const QString address = connection->peerAddress().toString();
    // The name comes from the peer and is kept as a key of m_shownAskerNames, so its length is
    // limited.
    const QString deviceName = OVProtocolMessage(*json).customPropertyText("DeviceName").left(256);
    if (sessionConnection()) {
        // One request at a time is shown. While it waits for the user's answer a later asker is
        // kept waiting behind it, not turned away: a request left pending holds nobody else out.
        // With a session on, or too many waiting already, the asker is told the device is busy.
        const bool shownRequestPending = !m_tcpClient && !m_handler->connectionAccepted();
        const bool known = std::any_of(m_waitingAskers.cbegin(), m_waitingAskers.cend(),
                                       [connection](const WaitingAsker &w) { return w.connection == connection; });
        if (shownRequestPending && !known && m_waitingAskers.size() < maximumWaitingAskers
            && !askedTooRecently(address, deviceName)) {
            OVLog::info(QStringLiteral("Connection %1 waits: another request is shown").arg(connection->id()));
            m_waitingAskers.append({QPointer<OVTCPConnection>(connection), message});
            return false;
        }
        // While A's request is shown, B's first request is queued. A second one from B finds it
        // known and is ignored: B keeps its place and its first request. An asker that is neither
        // queued now nor already waiting is told that the device is busy.
        if (!known)
            refuseDuringSession(connection);
        return false;
    }
    if (askedTooRecently(address, deviceName)) {
        // A device that asks again and again is shown once a minute; meanwhile it is refused at
        // once, as not answered, and holds no slot.
        OVLog::info(QStringLiteral("Connection %1 refused: its device was asked about less than a minute ago").arg(connection->id()));
        refuseAsker(connection, OVDeviceConnectionRefusalNotShown);
        connection->setDelegate(nullptr);
        connection->cancel(QStringLiteral("asked again too soon"));
        m_tcpServer->removeConnection(connection->id());
        return false;
    }
    // The first socket that asks holds the session while its user decides, until its deadline.
    m_shownAskers.insert(address, OVClock::now());
    if (!deviceName.isEmpty())
        m_shownAskerNames.insert(deviceName, OVClock::now());
    // Kept for setConnectedDeviceName, which removes the entry in m_shownAskerNames on acceptance.
    // The address needs no copy, as the connection still knows it.
    m_sessionAskerName = deviceName;
    m_sessionConnection = connection;
    updateSessionState();
    return true;
}

void OVDeviceConnectionManager::setConnectedDeviceName(const QString &name)
{
    m_connectedDeviceName.setValue(name);
    if (OVTCPConnection *connection = sessionConnection()) {
        // From here on the connection counts as accepted: disconnect() ends the whole
        // communication instead of only turning a request away, and the end of an own request is
        // no longer reported to the user.
        connection->setSessionAccepted(true);
        // Let in: its next request is shown again whenever it comes.
        m_shownAskers.remove(connection->peerAddress().toString());
        if (!m_sessionAskerName.isEmpty())
            m_shownAskerNames.remove(m_sessionAskerName);
        refuseWaitingAskers();
    }
}

void OVDeviceConnectionManager::didStartConnection(OVTCPConnection *connection)
{
    // Only the side that asked opens the dialogue. A connection taken by the server waits for the
    // peer's request.
    if (!m_tcpClient || m_tcpClient->connection() != connection)
        return;
    OVLog::info(QStringLiteral("Starting client workflow"));
    m_handler->startClientWorkflow();
}

void OVDeviceConnectionManager::connectionDidReceiveMessage(OVTCPConnection *connection, const QByteArray &message,
                                                            std::optional<OVTCPPayload> data)
{
    // Noted before the handler sees the message, because the handler may close the connection in
    // answer to a refusal, and stopCommunicationOnQueue then needs the reason to report it.
    if (m_tcpClient && connection == m_tcpClient->connection() && !connection->isSessionAccepted())
        noteAnswerToOwnRequest(message);
    if (connection != sessionConnection() && !takePendingConnection(connection, message)) {
        // The message goes no further, so its payload has to be given up here; the handler will
        // not get to see it.
        if (data)
            data->discard();
        return;
    }
    m_handler->didReceiveMessageData(message, std::move(data));
}

void OVDeviceConnectionManager::connectionDidReceiveFile(OVTCPConnection *connection, const QString &requestID,
                                                         const OVTCPPayload &payload)
{
    if (connection != sessionConnection()) {
        payload.discard();
        return;
    }
    m_handler->didReceiveFileData(requestID, payload);
}

void OVDeviceConnectionManager::noteAnswerToOwnRequest(const QByteArray &message)
{
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(message);
    if (!json || !json->is_object())
        return;
    const OVProtocolMessage answer(*json);
    if (answer.protocolStatus != OVProtocolStatus::requestRefused)
        return;
    const QString reason = answer.customPropertyText(OVDeviceConnectionRefusalReasonKey);
    if (reason == QLatin1String(OVDeviceConnectionRefusalBusy))
        m_ownRequestAnswer = OwnRequestAnswer::Busy;
    else if (reason == QLatin1String(OVDeviceConnectionRefusalNotShown))
        m_ownRequestAnswer = OwnRequestAnswer::NotShown;
    else
        m_ownRequestAnswer = OwnRequestAnswer::Refused;
}

void OVDeviceConnectionManager::reportOwnRequestEnd(OVTCPConnection *connection, bool endedByThePeer)
{
    // The answer is taken and cleared, so an end is reported once. If the peer drops the link
    // unanswered, the first call has None and true and says "not answered"; a call from
    // stopCommunicationOnQueue that follows has None and false and stays silent, as does a close
    // by the user here.
    const OwnRequestAnswer answer = std::exchange(m_ownRequestAnswer, OwnRequestAnswer::None);
    if (connection->isSessionAccepted())
        return;
    // This device's own request ended without a session. A refusal by the other device's user
    // stays unsaid; otherwise the user here learns why.
    if (answer == OwnRequestAnswer::Busy)
        Q_EMIT ownConnectionRequestEnded(QStringLiteral("busy with another device"));
    else if (answer == OwnRequestAnswer::NotShown || (answer == OwnRequestAnswer::None && endedByThePeer))
        Q_EMIT ownConnectionRequestEnded(QStringLiteral("not answered"));
}

void OVDeviceConnectionManager::connectionDidEnd(OVTCPConnection *connection, const QString &reason)
{
    if (m_tcpClient && connection == m_tcpClient->connection())
        reportOwnRequestEnd(connection, true);
    if (connection == m_sessionConnection.data() && !m_tcpClient && !m_handler->connectionAccepted()) {
        // A request that was never accepted: its slot and its alert go with it, the rest stays.
        OVLog::info(QStringLiteral("Requesting connection %1 ended before it was accepted: %2").arg(connection->id()).arg(reason));
        m_sessionConnection = nullptr;
        if (m_tcpServer)
            m_tcpServer->removeConnection(connection->id());
        // The handler is reset before the next asker is shown, since that request goes into the
        // same handler and must not meet the state of the one that ended.
        m_handler->resetSession();
        updateSessionState();
        showNextWaitingAsker();
        return;
    }
    if (connection == m_sessionConnection.data()) {
        OVLog::info(QStringLiteral("Session connection %1 ended: %2").arg(connection->id()).arg(reason));
        // An accepted session or an own client has ended, so the handler closes everything, not
        // just this socket.
        m_handler->closeConnectionAfterLoss();
        return;
    }
    // A socket without the session goes alone. If it was waiting, its entry stays in
    // m_waitingAskers and is skipped when its turn comes.
    if (m_tcpServer)
        m_tcpServer->removeConnection(connection->id());
}

void OVDeviceConnectionManager::sendData(const QByteArray &data)
{
    sendOnQueue(OVProtocolMessageManager::appendingEndOfMessage(data));
}

void OVDeviceConnectionManager::sendRawData(const QByteArray &data)
{
    sendOnQueue(data);
}

void OVDeviceConnectionManager::sendMessageWithFile(const QByteArray &prefix, std::shared_ptr<const OVTCPOutgoingFile> file,
                                                    const QByteArray &suffix)
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this, prefix, file, suffix] { sendMessageWithFile(prefix, file, suffix); });
        return;
    }
    // The three parts make up one message and are passed on within one block of the serial queue,
    // so nothing sent from elsewhere gets between them. The shared pointer keeps the file object
    // alive until a posted block has run.
    if (OVTCPConnection *connection = sessionConnection()) {
        connection->send(prefix);
        connection->sendFile(file, true);
        connection->send(OVProtocolMessageManager::appendingEndOfMessage(suffix));
    }
}

void OVDeviceConnectionManager::sendRawFile(std::shared_ptr<const OVTCPOutgoingFile> file)
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this, file] { sendRawFile(file); });
        return;
    }
    if (OVTCPConnection *connection = sessionConnection())
        connection->sendFile(file, false);
}

void OVDeviceConnectionManager::sendOnQueue(const QByteArray &bytes)
{
    // Called on the queue, the bytes go to the connection at once, ahead of blocks that are still
    // waiting; from another thread they keep the order of that thread's calls. Without a session
    // they are dropped silently.
    if (!m_queue->isCurrent()) {
        m_queue->async([this, bytes] { sendOnQueue(bytes); });
        return;
    }
    // Only the session's own connection hears anything.
    if (OVTCPConnection *connection = sessionConnection())
        connection->send(bytes);
}

void OVDeviceConnectionManager::setReceivingRawTransferData(bool raw, qint64 fileSize)
{
    // Called from inside the session connection's read: it must switch before the next byte.
    if (OVTCPConnection *connection = sessionConnection())
        connection->setReceivingRawTransferData(raw, fileSize);
}

void OVDeviceConnectionManager::setRequestID(const QString &requestID)
{
    // Not posted to the queue, like setReceivingRawTransferData, so it has to be called there: the
    // session connection is read without a lock.
    if (OVTCPConnection *connection = sessionConnection())
        connection->setRequestID(requestID);
}

bool OVDeviceConnectionManager::isTCPConnected() const
{
    // m_hasSession follows the connection only through updateSessionState, so the answer is as
    // fresh as the last call of that. A request that is shown but not accepted does not count as
    // connected.
    return m_hasSession.load() && m_handler->connectionAccepted();
}

// ---- Pings and watchdog --------------------------------------------------------------------------

void OVDeviceConnectionManager::startPingTimer()
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this] { startPingTimer(); });
        return;
    }
    // The watchdog starts its full 15 s with each call, but running pings are left alone.
    // Restarting them too would let calls every 5 s postpone a ping due after 7 s for ever.
    startPingListenerOnQueue();
    if ((m_pingSendingTimer && m_pingSendingTimer->isActive()) || !isTCPConnected())
        return;
    if (!m_pingSendingTimer)
        m_pingSendingTimer = makeTimer([this] { pingTickOnQueue(); });
    m_pingSendingTimer->start(OVDeviceConnectionPingInterval);
    m_pingTimerRunning = true;
}

void OVDeviceConnectionManager::pingTickOnQueue()
{
    if (isTCPConnected()) {
        // Started before the ping is sent: if sending ends the session, stopPingSendingTimer can
        // still stop the timer, whereas a start afterwards would set it going again.
        m_pingSendingTimer->start(OVDeviceConnectionPingInterval);
        m_handler->sendPingMessage();
        return;
    }
    m_pingTimerRunning = false;
    m_handler->closeConnection();
}

void OVDeviceConnectionManager::stopPingSendingTimer()
{
    if (m_pingSendingTimer)
        m_pingSendingTimer->stop();
    m_pingTimerRunning = false;
}

void OVDeviceConnectionManager::startPingListenerOnQueue()
{
    if (!m_pingListenerTimer)
        m_pingListenerTimer = makeTimer([this] { watchdogExpiredOnQueue(); });
    m_pingListenerTimer->start(OVDeviceConnectionWatchdogFirst);
    m_watchdogRunning = true;
}

void OVDeviceConnectionManager::watchdogExpiredOnQueue()
{
    m_watchdogRunning = false;
    OVLog::info(QStringLiteral("No sign of the peer for 15 s; closing the session"));
    m_handler->closeConnection();
}

void OVDeviceConnectionManager::restartPingListener()
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this] { restartPingListener(); });
        return;
    }
    // Only a running watchdog is extended; one that was stopped or has expired is not revived by a
    // late message. Started at 0 s and restarted at 10 s, it expires at 25 s instead of 15 s.
    if (!m_pingListenerTimer || !m_pingListenerTimer->isActive() || !hasTCPSession() || !m_handler->connectionAccepted())
        return;
    startPingListenerOnQueue();
}

// ---- Ending --------------------------------------------------------------------------------------

void OVDeviceConnectionManager::disconnect()
{
    if (!m_queue->isCurrent()) {
        m_queue->async([this] { disconnect(); });
        return;
    }
    OVDeviceTransferPresenter::stopActivityIndicator();
    OVTCPConnection *shown = sessionConnection();
    if (shown && !m_tcpClient && !shown->isSessionAccepted()) {
        // A shown request was turned away: only its socket goes. Others that wait behind it, or
        // that connected meanwhile and have not asked yet, stay; the next waiting asker is shown
        // once the handler has let go of this one.
        OVLog::info(QStringLiteral("Requesting connection %1 closed; the next waiting request is shown").arg(shown->id()));
        m_sessionConnection = nullptr;
        // Without a delegate the cancel does not reach connectionDidEnd, which would reset the
        // handler and show the next asker while this call is still under way.
        shown->setDelegate(nullptr);
        shown->cancel(QStringLiteral("refused"));
        if (m_tcpServer)
            m_tcpServer->removeConnection(shown->id());
        updateSessionState();
        m_queue->async([this] { showNextWaitingAsker(); });
        return;
    }
    if (hasTCPSession())
        stopCommunicationOnQueue();
    QPointer<OVDeviceConnectionManager> guard(this);
    // Leaves the queue because starting reads the preferences, which do not belong to this thread.
    // The guard covers a manager that is gone by then. The stop above has already run, so it
    // cannot undo the new start.
    OVDispatch::async([guard] {
        if (guard && OVPreferences::sharedInstance()->tcpModeEnabled())
            guard->startSendingBroadcastMessagesAndCreateTCPServer();
    });
}

void OVDeviceConnectionManager::stopCommunication()
{
    m_queue->async([this] { stopCommunicationOnQueue(); });
}

void OVDeviceConnectionManager::stopCommunicationOnQueue()
{
    if (m_udpTimer)
        m_udpTimer->stop();
    m_broadcasting = false;
    m_looking = false;
    if (m_broadcastConnection)
        m_broadcastConnection->closeSocket(false);
    // Session and waiting list are emptied before the server closes its connections. Should an end
    // be reported during that, connectionDidEnd finds no session to close and no asker to show.
    m_sessionConnection = nullptr;
    m_waitingAskers.clear();
    if (m_tcpServer)
        m_tcpServer->closeAllConnections();
    m_connectedDeviceName.setValue(QString());
    stopPingSendingTimer();
    if (m_pingListenerTimer)
        m_pingListenerTimer->stop();
    m_watchdogRunning = false;
    if (m_tcpClient) {
        // A refusal read from the other device closes from here.
        reportOwnRequestEnd(m_tcpClient->connection(), false);
        m_tcpClient->connection()->setDelegate(nullptr);
        m_tcpClient->connection()->cancel(QStringLiteral("closed by this device"));
        m_tcpClient->deleteLater();
        m_tcpClient = nullptr;
    }
    m_handler->resetSession();
    // Comes last, so that receivers of the signal find the timers stopped, the client gone and the
    // handler reset.
    updateSessionState();
}
