#pragma once

#include "transfer/devices/OVProtocolMessage.h"
#include "transfer/devices/OVProtocolMessageHandler.h"
#include "transfer/devices/OVTCPOutgoingFile.h"
#include "transfer/devices/OVTCPPayload.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>

class OVProtocolMessageHandlerDelegate;
struct OVNotification;

// The protocol of the TCP transfer mode between this device and the one peer of the session:
// answers a connection request with the user's accept or refuse, offers and sends files (the
// JSON copy, then 1.0 s later the raw payload for a version-2 peer; only the raw payload, at once,
// to a peer whose ready answer says "RawPayloadOnly" "1", as this one's does), delivers received files and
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
    // A message and the file its "Data" carried (decoded as it arrived), and a raw payload that
    // may lie on disk: a file on disk goes to the observers of the notification, else it is removed.
    void didReceiveMessageData(const QByteArray &data, std::optional<OVTCPPayload> messageData);
    void didReceiveFileData(const QString &requestID, const OVTCPPayload &payload);

    // Offers a file that lies on disk: it is read from there as the connection takes it, for its
    // Base64 copy and its raw payload alike, and let go of when sent or when the session ends.
    void sendFileAtPath(std::shared_ptr<const OVTCPOutgoingFile> file, const QString &fileName, const QString &module,
                        const QVariantMap &customProperties = {});

    // The property of a ready answer (status 5) by which a receiver asks for the raw payload
    // alone, sent at once: a receiver that cuts messages and payloads apart needs neither the
    // Base64 copy nor the pause before the payload. Peers that do not send it get both.
    static constexpr const char *rawPayloadOnlyKey = "RawPayloadOnly";

    bool connectionAccepted() const override { return m_connectionAccepted.load(); }
    bool dataAccepted() const override { return m_dataAccepted.load(); }
    void setConnectionAccepted(bool accepted) { m_connectionAccepted = accepted; }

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
    void offerFile(const std::optional<QByteArray> &data, std::shared_ptr<const OVTCPOutgoingFile> file,
                   const QString &fileName, const QString &module, const QVariantMap &customProperties);

    bool hopToQueue(std::function<void()> work);
    // Whether the delegate is set and has a session: asked under the lock, from any thread.
    bool delegateHasTCPSession() const;
    void sendStatusMessage(int status);
    void handleReceivedMessage(const Received &received);
    void showConnectionRequestAlert(const QString &deviceName, const QString &module);
    void acceptConnection(const QString &module, const QString &deviceName);
    void refuseConnection(const QString &module);
    void sendPendingFile(const QString &requestID, qint64 version, bool rawPayloadOnly);
    void sendRawPayload(qint64 version, const nlohmann::json &message);
    void sendPendingFileFromDisk(nlohmann::json message, std::shared_ptr<const OVTCPOutgoingFile> file, qint64 version,
                                 bool rawPayloadOnly);
    void receiveOffer(const Received &received);
    void postReceivedFile(const OVProtocolMessage &message);
    // Delivers a received file and answers the sender: at once, or, for a module with a taker
    // (OVProtocolFileTakers), "received" (8) or "rejected" (6) by what the taker did.
    void deliverReceivedFile(const OVProtocolMessage &message);
    void answerReceivedFile(int generation, const QString &module, const QString &requestID, bool stored);
    void reachabilityChanged(const OVNotification &notification);

    // Recursive: a delegate may answer a call made under the lock by calling back on the same thread.
    mutable std::recursive_mutex m_delegateMutex;
    OVProtocolMessageHandlerDelegate *m_delegate = nullptr;
    std::atomic<bool> m_connectionAccepted{false};
    std::atomic<bool> m_dataAccepted{false};
    std::atomic<int> m_sessionGeneration{0};
    QMap<QString, nlohmann::json> m_fileDictionary;
    // Files offered from disk, by RequestId: their messages in m_fileDictionary carry no "Data".
    QMap<QString, std::shared_ptr<const OVTCPOutgoingFile>> m_fileSources;
    // Unreadable messages since the session began; only the first few are logged.
    static constexpr int unreadableMessagesLogged = 3;
    mutable std::atomic<int> m_unreadableMessages{0};
    nlohmann::json m_initialCustomProperties;
};
