#pragma once

#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageHandler.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <atomic>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

class OVProtocolMessageHandlerDelegate;
struct OVNotification;

// The protocol of the TCP transfer mode between this device and the one peer of the session:
// answers a connection request with the user's accept or refuse, offers and sends files (the
// JSON copy, then 1.0 s later the raw payload for a version-2 peer), delivers received files and
// custom messages as "DidReceiveProtocolMessageFileNotification", acknowledges them, answers
// pings and closes.
//
// Its state (the acceptance flags, the pending files) belongs to the session: resetSession()
// clears it when the session's connection ends. Everything runs on the delegate's connection
// queue; the public operations may be called from any thread and hop there. Alerts, snackbars,
// the activity indicator and notifications go to the main queue. Made once by the device
// connection manager, which is its delegate.
//
// The delegate is read under the handler's own lock. Calls into it from outside its connection
// queue (the hop there, the state queries) are made under that lock, so once setDelegate(nullptr)
// has returned no other thread is inside the old delegate or will enter it. Work on the queue
// reads the delegate once per step and checks it again whenever a queued block runs; a delegate
// clears itself here before it goes and lets its queue finish what already runs there.
class OVProtocolMessageHandlerImpl : public QObject, public OVProtocolMessageHandler
{
    Q_OBJECT
public:
    explicit OVProtocolMessageHandlerImpl(QObject *parent = nullptr);
    ~OVProtocolMessageHandlerImpl() override;

    // Waits for calls into the previous delegate made from outside its queue.
    void setDelegate(OVProtocolMessageHandlerDelegate *delegate);
    OVProtocolMessageHandlerDelegate *delegate() const;

    void sendFile(const QByteArray &data, const QString &fileName, const QString &module,
                  const QVariantMap &customProperties = {}) override;
    void sendCustomMessage(const QString &module, const QVariantMap &customProperties) override;
    void sendDataReceivedMessage(const QString &module) override;
    void sendRequestConnection() override;
    void startClientWorkflow() override;
    void sendPingMessage() override;
    void sendCloseConnection() override;
    void closeConnection() override;
    void closeConnectionAfterLoss() override;
    void didReceiveMessageData(const QByteArray &data) override;
    void didReceiveFileData(const QString &requestID, const QByteArray &data) override;

    bool connectionAccepted() const override { return m_connectionAccepted.load(); }
    bool dataAccepted() const override { return m_dataAccepted.load(); }
    void setConnectionAccepted(bool accepted) { m_connectionAccepted = accepted; }
    void setDataAccepted(bool accepted) { m_dataAccepted = accepted; }

    // Serialises the message and hands it to the delegate; logs and sends nothing when it
    // cannot be written.
    void sendProtocolMessage(const nlohmann::json &message);
    std::optional<OVProtocolMessage> convertToProtocolMessage(const QByteArray &data) const;
    const nlohmann::json &initialCustomProperties() const { return m_initialCustomProperties; }

    // The session ended: both flags go back to false and pending files are forgotten; answers to
    // an earlier request alert are ignored from now on. Connection queue.
    void resetSession();
    int pendingFileCount() const;

Q_SIGNALS:
    // Every message read from the peer, before it is handled (connection queue). For the
    // screens' status lines and for tests.
    void messageReceived(int status, const QVariantMap &message);
    // A raw payload was read (delivered or not).
    void rawPayloadReceived(const QString &requestID, qint64 bytes);

private:
    struct Received
    {
        OVProtocolMessage message;
        QString deviceName;
        QString fileName;
        QString requestID;
        QString messageType;
        QByteArray bytes;
    };

    bool hopToQueue(std::function<void()> work);
    // Whether the delegate is set and has a session: asked under the lock, from any thread.
    bool delegateHasTCPSession() const;
    void sendStatusMessage(int status);
    void handleReceivedMessage(const Received &received);
    void showConnectionRequestAlert(const QString &deviceName, const QString &module);
    void acceptConnection(const QString &module, const QString &deviceName);
    void refuseConnection(const QString &module);
    void sendPendingFile(const QString &requestID, qint64 version);
    void sendRawPayload(qint64 version, const nlohmann::json &message);
    void receiveOffer(const Received &received);
    void postReceivedFile(const OVProtocolMessage &message);
    void reachabilityChanged(const OVNotification &notification);

    // Recursive: a delegate may answer a call made under the lock by calling back on the same thread.
    mutable std::recursive_mutex m_delegateMutex;
    OVProtocolMessageHandlerDelegate *m_delegate = nullptr;
    std::atomic<bool> m_connectionAccepted{false};
    std::atomic<bool> m_dataAccepted{false};
    std::atomic<int> m_sessionGeneration{0};
    QMap<QString, nlohmann::json> m_fileDictionary;
    // Unreadable messages since the session began; only the first few are logged.
    static constexpr int unreadableMessagesLogged = 3;
    mutable std::atomic<int> m_unreadableMessages{0};
    nlohmann::json m_initialCustomProperties;
};
