/*
 * Runs the conversation with one peer, driven by the status of each received message. A connection
 * request is put to the user, and the answer opens or closes the session. An outgoing file is
 * offered first and kept under its request id until the peer says it is ready; an incoming offer
 * leaves a prepared message under the peer's id, which the raw payload later completes. Session
 * state belongs to the connection queue, so the senders hop there first. Work that finishes later
 * carries the session generation and does nothing once resetSession has raised it.
 */
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "preferences/OVPreferencesUtilities.h"
#include "transfer/devices/OVDeviceTransferPresenter.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessageHandlerDelegate.h"
#include "transfer/devices/OVProtocolFileTakers.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QFileInfo>
#include <QPointer>
#include <QUuid>

namespace {

QString OVProtocolMessageHandlerUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Members of more replace those of the same name in base, so the order of the merges decides whose
// value is sent. Anything but an object counts as empty on either side.
nlohmann::json OVProtocolMessageHandlerMerged(nlohmann::json base, const nlohmann::json &more)
{
    if (!base.is_object())
        base = nlohmann::json::object();
    if (more.is_object()) {
        for (auto it = more.begin(); it != more.end(); ++it)
            base[it.key()] = it.value();
    }
    return base;
}

void OVProtocolMessageHandlerShowConnectionLost()
{
    OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Connection lost"), QStringLiteral("xmark.circle"));
}

}

// The device and user names are read once here; a later change in the preferences is not seen by
// this handler. They go out with most messages as the sender's identity.
OVProtocolMessageHandlerImpl::OVProtocolMessageHandlerImpl(QObject *parent) : QObject(parent)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QString signedInUser = preferences->signedInUser();
    m_initialCustomProperties = nlohmann::json::object();
    m_initialCustomProperties["DeviceName"] = OVPreferencesUtilities::generatedDeviceName().toStdString();
    m_initialCustomProperties["UserName"] = (signedInUser.isEmpty() ? QStringLiteral("No User") : signedInUser).toStdString();
    m_initialCustomProperties["Platform"] = "iOS";
    OVNotificationCenter::defaultCenter()->addObserver(
        this, QStringLiteral("FlagsChanged"), [this](const OVNotification &notification) { reachabilityChanged(notification); });
}

OVProtocolMessageHandlerImpl::~OVProtocolMessageHandlerImpl()
{
    // The observer's callback captures this, so it has to be gone before the object is.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

// Takes the same lock as hopToQueue, so the call waits until a delegate in use there is released.
// A delegate about to be destroyed has to be cleared here first.
void OVProtocolMessageHandlerImpl::setDelegate(OVProtocolMessageHandlerDelegate *delegate)
{
    std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
    m_delegate = delegate;
}

OVProtocolMessageHandlerDelegate *OVProtocolMessageHandlerImpl::delegate() const
{
    std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
    return m_delegate;
}

bool OVProtocolMessageHandlerImpl::delegateHasTCPSession() const
{
    std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
    return m_delegate && m_delegate->hasTCPSession();
}

// Moves a call to the connection queue. A method passes a lambda that calls it again with the same
// arguments and returns if this answers true; on the second pass it is on the queue, the answer is
// false and the body runs. Without a delegate there is no queue, so the answer is false as well
// and the body runs in place.
bool OVProtocolMessageHandlerImpl::hopToQueue(std::function<void()> work)
{
    // Under the lock: the delegate cannot go while it is asked and handed the work.
    std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
    if (!m_delegate || m_delegate->isOnConnectionQueue())
        return false;
    // The handler may be destroyed before the queue reaches the work, whose lambda holds a bare
    // this.
    QPointer<OVProtocolMessageHandlerImpl> guard(this);
    m_delegate->runOnConnectionQueue([guard, work = std::move(work)] {
        if (guard)
            work();
    });
    return true;
}

// Counts outgoing files waiting for the peer and announced incoming files together, since both are
// kept in the one dictionary.
int OVProtocolMessageHandlerImpl::pendingFileCount() const
{
    return int(m_fileDictionary.size());
}

void OVProtocolMessageHandlerImpl::resetSession()
{
    m_connectionAccepted = false;
    m_dataAccepted = false;
    // Cancels what is still under way for the old session: delayed payloads, an open connection
    // question and the answer of a file taker each compare the number they started with.
    ++m_sessionGeneration;
    m_fileDictionary.clear();
    // Gives up this handler's share of the outgoing files; a delayed send may still hold its own
    // until it has run.
    m_fileSources.clear();
    m_unreadableMessages = 0;
    // A request still shown is answered by nobody now.
    OVDeviceTransferPresenter::presentWithdrawnConnectionRequest();
}

// ---- Sending -------------------------------------------------------------------------------------

void OVProtocolMessageHandlerImpl::sendProtocolMessage(const nlohmann::json &message)
{
    OVProtocolMessageHandlerDelegate *transport = delegate();
    if (!transport)
        return;
    QByteArray bytes;
    // A message that cannot be written is logged and dropped, so the exception does not travel up
    // into the connection queue.
    try {
        bytes = OVProtocolJson::serialize(message);
    } catch (const nlohmann::json::exception &error) {
        OVLog::error(QStringLiteral("Protocol message cannot be written: ") + QString::fromUtf8(error.what()));
        return;
    }
    transport->sendData(bytes);
}

// Messages without a payload or module go through here, carrying just the status and the sender's
// identity. The hop to the queue is made here, so the short senders below can be called from
// another thread.
void OVProtocolMessageHandlerImpl::sendStatusMessage(int status)
{
    if (hopToQueue([this, status] { sendStatusMessage(status); }))
        return;
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(status, std::nullopt, std::nullopt,
                                                                                 std::nullopt, std::nullopt,
                                                                                 m_initialCustomProperties));
}

void OVProtocolMessageHandlerImpl::sendRequestConnection() { sendStatusMessage(int(OVProtocolStatus::connectionRequest)); }
void OVProtocolMessageHandlerImpl::startClientWorkflow() { sendStatusMessage(int(OVProtocolStatus::connectionRequest)); }
void OVProtocolMessageHandlerImpl::sendPingMessage() { sendStatusMessage(int(OVProtocolStatus::ping)); }
void OVProtocolMessageHandlerImpl::sendCloseConnection() { sendStatusMessage(int(OVProtocolStatus::connectionClose)); }

void OVProtocolMessageHandlerImpl::sendDataReceivedMessage(const QString &module)
{
    if (hopToQueue([this, module] { sendDataReceivedMessage(module); }))
        return;
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::dataReceived), std::nullopt, module, std::nullopt, std::nullopt, m_initialCustomProperties));
}

void OVProtocolMessageHandlerImpl::sendCustomMessage(const QString &module, const QVariantMap &customProperties)
{
    if (hopToQueue([this, module, customProperties] { sendCustomMessage(module, customProperties); }))
        return;
    // Only the caller's properties are sent here; the device and user names are not added.
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::dataMessage), std::nullopt, module, std::nullopt, std::nullopt,
        OVProtocolJson::fromVariantMap(customProperties)));
}

void OVProtocolMessageHandlerImpl::sendFile(const QByteArray &data, const QString &fileName, const QString &module,
                                            const QVariantMap &customProperties)
{
    if (hopToQueue([this, data, fileName, module, customProperties] { sendFile(data, fileName, module, customProperties); }))
        return;
    offerFile(data, nullptr, fileName, module, customProperties);
}

void OVProtocolMessageHandlerImpl::sendFileAtPath(std::shared_ptr<const OVTCPOutgoingFile> file, const QString &fileName,
                                                  const QString &module, const QVariantMap &customProperties)
{
    // Must be refused here: offerFile takes a null file to mean that the bytes are given, and
    // would read an empty optional.
    if (!file)
        return;
    if (hopToQueue([this, file, fileName, module, customProperties] { sendFileAtPath(file, fileName, module, customProperties); }))
        return;
    offerFile(std::nullopt, std::move(file), fileName, module, customProperties);
}

// Takes either the bytes or a file on disk, never neither. It builds two messages with the same
// request id: the data message is put aside and only the offer is sent. The peer's readyForFile
// brings the id back, and sendPendingFile finds the message by it.
void OVProtocolMessageHandlerImpl::offerFile(const std::optional<QByteArray> &data, std::shared_ptr<const OVTCPOutgoingFile> file,
                                             const QString &fileName, const QString &module, const QVariantMap &customProperties)
{
    const QString requestID = OVProtocolMessageHandlerUuid();
    // The type follows the last dot: "a.tar.gz" gives "gz", and a name without a dot gives an
    // empty extension.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1);
    QString transferName = fileName;
    // Spaces are dropped from the name that travels: "my photo.jpg" is offered as "myphoto.jpg",
    // and the data message carries "myphoto".
    transferName.remove(QLatin1Char(' '));

    nlohmann::json properties = nlohmann::json::object();
    properties["RequestId"] = requestID.toStdString();
    properties["OriginFileType"] = OVProtocolMessageManager::originFileType(extension).toStdString();
    // Caller properties replace the ones set above, and the handler's identity then replaces the
    // caller's. A caller must not pass its own RequestId: the offer would carry that one while the
    // dictionary is keyed by the generated id, and the peer's answer would find nothing.
    properties = OVProtocolMessageHandlerMerged(properties, OVProtocolJson::fromVariantMap(customProperties));
    properties = OVProtocolMessageHandlerMerged(properties, m_initialCustomProperties);

    const int transferDot = transferName.lastIndexOf(QLatin1Char('.'));
    const QString baseName = transferDot < 0 ? transferName : transferName.left(transferDot);
    const qint64 size = file ? file->size() : data->size();
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    // For a file on disk data is empty, so the message is built without content and completed when
    // it is sent.
    nlohmann::json message = manager->createProtocolMessage(int(OVProtocolStatus::dataMessage), data, module, baseName,
                                                            size, properties);
    if (file) {
        // The file's text is read from disk when it goes; its hash is known already.
        message["DataHash"] = file->md5().toStdString();
        // The shared handle is held until the peer is ready, rejects the file or the session is
        // reset.
        m_fileSources.insert(requestID, std::move(file));
    }
    // Stored before the offer goes out, so the peer's answer finds it however soon it comes.
    m_fileDictionary.insert(requestID, std::move(message));
    sendProtocolMessage(manager->createProtocolMessage(int(OVProtocolStatus::fileOffer), std::nullopt, module,
                                                       transferName, size, properties));
}

// Sends a file the peer is ready for, in one of three ways. A file on disk goes through
// sendPendingFileFromDisk. A version 2 peer that asked for the payload alone gets the message with
// an empty Data and the raw bytes right behind it. Otherwise the file goes inside the JSON, and a
// version 2 peer gets the raw bytes as well, a second later.
void OVProtocolMessageHandlerImpl::sendPendingFile(const QString &requestID, qint64 version, bool rawPayloadOnly)
{
    OVProtocolMessageHandlerDelegate *transport = delegate();
    // The peer counts raw bytes from the end of the message, so a ping written in between would be
    // taken for part of the file. The pings start again when the peer reports the file received or
    // rejected.
    if (transport)
        transport->stopPingSendingTimer();
    if (m_fileDictionary.isEmpty() || requestID.isEmpty() || !m_fileDictionary.contains(requestID)) {
        OVLog::info(QStringLiteral("Ready for an unknown file (request \"%1\"); nothing sent").arg(requestID));
        return;
    }
    // Taken out, not just read, so a repeated readyForFile for the same id sends nothing more.
    nlohmann::json message = m_fileDictionary.take(requestID);
    if (std::shared_ptr<const OVTCPOutgoingFile> file = m_fileSources.take(requestID)) {
        sendPendingFileFromDisk(std::move(message), std::move(file), version, rawPayloadOnly);
        OVDeviceTransferPresenter::startActivityIndicator();
        return;
    }
    if (rawPayloadOnly && version == 2) {
        // The receiver takes the payload alone, straight behind its message.
        const auto data = message.find("Data");
        // The kept message holds the file as Base64, so it is decoded again here; without a text
        // in Data the payload stays empty.
        QByteArray bytes;
        if (data != message.end() && data->is_string()) {
            const std::string &text = data->get_ref<const std::string &>();
            bytes = QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size())));
        }
        // The key stays with a null value, so the file is not sent twice.
        message["Data"] = nullptr;
        sendProtocolMessage(message);
        if (transport)
            transport->sendRawData(bytes);
        OVDeviceTransferPresenter::startActivityIndicator();
        return;
    }
    sendProtocolMessage(message);
    {
        // The payload goes 1.0 s after its JSON copy, to the delegate of that moment (if any).
        std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
        // Checked and used under one lock, so the delegate cannot be cleared between the two.
        if (m_delegate) {
            QPointer<OVProtocolMessageHandlerImpl> guard(this);
            const int generation = m_sessionGeneration;
            // The message is copied into the work because its dictionary entry is already gone. A
            // session that ends within the second raises the generation, and the payload is then
            // not sent into the next one.
            m_delegate->runOnConnectionQueueAfter(1000, [guard, generation, version, message] {
                if (guard && guard->m_sessionGeneration == generation)
                    guard->sendRawPayload(version, message);
            });
        }
    }
    OVDeviceTransferPresenter::startActivityIndicator();
}

void OVProtocolMessageHandlerImpl::sendPendingFileFromDisk(nlohmann::json message, std::shared_ptr<const OVTCPOutgoingFile> file,
                                                           qint64 version, bool rawPayloadOnly)
{
    OVProtocolMessageHandlerDelegate *transport = delegate();
    if (!transport)
        return;
    if (rawPayloadOnly && version == 2) {
        // The same short form as for a file in memory, with the bytes read from disk by the
        // transport.
        message["Data"] = nullptr;
        sendProtocolMessage(message);
        transport->sendRawFile(std::move(file));
        return;
    }
    // The JSON copy is written around a marker, which the file's Base64 text then takes the place of.
    const std::string marker = ("file-" + OVProtocolMessageHandlerUuid()).toStdString();
    // The marker contains a fresh UUID, so the search below will not hit text that came from a
    // file name or a property.
    message["Data"] = marker;
    QByteArray text;
    try {
        text = OVProtocolJson::serialize(message);
    } catch (const nlohmann::json::exception &error) {
        OVLog::error(QStringLiteral("Protocol message cannot be written: ") + QString::fromUtf8(error.what()));
        return;
    }
    // Compact JSON has no space after the colon, which this search relies on; a serializer that
    // indents would make it fail.
    const QByteArray member = "\"Data\":\"" + QByteArray::fromStdString(marker) + '"';
    const qsizetype at = text.indexOf(member);
    if (at < 0) {
        OVLog::error(QStringLiteral("Protocol message for a file cannot be written"));
        return;
    }
    // The member is 8 characters up to the opening quote, the marker and a closing quote. With a
    // 41-character marker it is 50 long: the prefix ends at 50 - 41 - 1 = 8, just behind the
    // opening quote, and the suffix starts at 49, on the closing quote. The Base64 text fits
    // between them.
    const QByteArray prefix = text.left(at + member.size() - qsizetype(marker.size()) - 1);
    const QByteArray suffix = text.mid(at + member.size() - 1);
    transport->sendMessageWithFile(prefix, file, suffix);
    // Other versions take the file from the JSON copy alone.
    if (version != 2)
        return;
    // The payload goes 1.0 s after its JSON copy was handed on, behind whatever of it is still queued.
    std::lock_guard<std::recursive_mutex> lock(m_delegateMutex);
    if (m_delegate) {
        QPointer<OVProtocolMessageHandlerImpl> guard(this);
        const int generation = m_sessionGeneration;
        // The work holds the file handle itself, since the entry in m_fileSources has been taken.
        m_delegate->runOnConnectionQueueAfter(1000, [guard, generation, file] {
            if (!guard || guard->m_sessionGeneration != generation)
                return;
            // The delegate is read again, because it may have been replaced or cleared during the
            // second.
            if (OVProtocolMessageHandlerDelegate *later = guard->delegate())
                later->sendRawFile(file);
        });
    }
}

void OVProtocolMessageHandlerImpl::sendRawPayload(qint64 version, const nlohmann::json &message)
{
    OVProtocolMessageHandlerDelegate *transport = delegate();
    // Versions other than 2 already have the file from the JSON copy, so nothing follows it.
    if (version != 2 || !transport)
        return;
    const auto data = message.find("Data");
    if (data == message.end() || !data->is_string())
        return;
    const std::string &text = data->get_ref<const std::string &>();
    transport->sendRawData(QByteArray::fromBase64(QByteArray(text.data(), qsizetype(text.size()))));
}

// ---- Receiving -----------------------------------------------------------------------------------

std::optional<OVProtocolMessage> OVProtocolMessageHandlerImpl::convertToProtocolMessage(const QByteArray &data) const
{
    QString error;
    const std::optional<nlohmann::json> json = OVProtocolJson::parse(data, &error);
    if (!json) {
        // A peer that sends garbage gets a few lines in the log, not one for each piece.
        const int unreadable = ++m_unreadableMessages;
        // Up to the limit each bad message is logged, the next one says that logging stops, and
        // later ones are only counted. resetSession starts the count again.
        if (unreadable <= unreadableMessagesLogged)
            OVLog::error(QStringLiteral("Protocol message of %1 bytes is not JSON: %2").arg(data.size()).arg(error));
        else if (unreadable == unreadableMessagesLogged + 1)
            OVLog::error(QStringLiteral("More protocol messages are not JSON; no more of them are logged in this session"));
        return std::nullopt;
    }
    return OVProtocolMessage(*json);
}

void OVProtocolMessageHandlerImpl::didReceiveMessageData(const QByteArray &data)
{
    didReceiveMessageData(data, std::nullopt);
}

void OVProtocolMessageHandlerImpl::didReceiveMessageData(const QByteArray &data, std::optional<OVTCPPayload> messageData)
{
    std::optional<OVProtocolMessage> message = convertToProtocolMessage(data);
    if (!message) {
        // The payload was handed to this method, so a message that cannot be read must discard it,
        // or its file on disk would be left behind.
        if (messageData)
            messageData->discard();
        return;
    }
    Received received;
    received.message = std::move(*message);
    const OVProtocolMessage &m = received.message;
    // The default is for a missing property only; a name that is present but empty stays empty.
    received.deviceName = m.hasCustomProperty("DeviceName") ? m.customPropertyText("DeviceName") : QStringLiteral("No Device Name");
    received.fileName = m.hasCustomProperty("FileName") ? m.customPropertyText("FileName") : QStringLiteral("No Device Name");
    received.fileName.remove(QLatin1Char(' '));
    received.requestID = m.customPropertyText("RequestId");
    received.messageType = m.customPropertyText("MessageType");
    received.bytes = data;

    // Message types 1 and 2 mark custom messages, which have no raw payload behind them.
    const bool customMessage = received.messageType == QLatin1String("1") || received.messageType == QLatin1String("2");
    // Version 1 carries the file inside the message. A version 2 data message without a message
    // type therefore announces a payload, while the same message with type "1" does not.
    const bool payloadFollows = m.protocolStatus == OVProtocolStatus::dataMessage && !customMessage && m.version != 1;
    if (messageData) {
        // A large file is kept only where it is delivered from the message itself: before a raw
        // payload the copy in the message is not needed.
        const bool delivered = m.protocolStatus == OVProtocolStatus::dataMessage && !payloadFollows;
        // Only a file on disk needs discarding; bytes in memory go away with the message.
        if (messageData->isOnDisk() && !delivered)
            messageData->discard();
        else
            received.message.setReceivedData(*messageData);
    }
    // The payload follows this message on the stream: the connection counts it from the next byte.
    if (payloadFollows) {
        // Has to happen before this method returns to the connection: the next byte on the stream
        // already belongs to the file and must not be read as JSON.
        if (OVProtocolMessageHandlerDelegate *transport = delegate())
            transport->setReceivingRawTransferData(true, m.size);
    }

    // Emitted before the message is handled, so listeners hear of it ahead of its effects, such as
    // a closed session.
    Q_EMIT messageReceived(int(m.protocolStatus), OVProtocolMessageManager::shared()->messageDictionary(m));
    handleReceivedMessage(received);
}

void OVProtocolMessageHandlerImpl::postReceivedFile(const OVProtocolMessage &message)
{
    const QVariantMap userInfo{{QStringLiteral("protocolMessage"), OVProtocolMessageManager::shared()->messageDictionary(message)}};
    // Bytes in memory live on in the posted dictionary. A file on disk needs the longer way below,
    // where the discard follows the notification in the same call.
    if (!message.dataFile) {
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(QStringLiteral("DidReceiveProtocolMessageFileNotification"),
                                                                           nullptr, userInfo);
        return;
    }
    // An observer that wants the file takes it while it hears of it; what none took goes.
    const OVTCPPayload file = *message.dataFile;
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QMetaObject::invokeMethod(
        center,
        [center, userInfo, file] {
            center->postNotification(QStringLiteral("DidReceiveProtocolMessageFileNotification"), nullptr, userInfo);
            file.discard();
        },
        Qt::QueuedConnection);
}

// Hands a complete file to the app and sees to the answer. Without a taker for the module it is
// posted and acknowledged at once. With one, the work moves to the notification center's thread
// and the answer comes back through answerReceivedFile. A taker removed in between makes take
// answer false, so the sender then hears a rejection.
void OVProtocolMessageHandlerImpl::deliverReceivedFile(const OVProtocolMessage &message)
{
    if (!message.hasData() || !OVProtocolFileTakers::hasTaker(message.module)) {
        postReceivedFile(message);
        sendDataReceivedMessage(message.module);
        return;
    }
    // The sender hears "received" only once the module's taker has stored the file.
    const QVariantMap dictionary = OVProtocolMessageManager::shared()->messageDictionary(message);
    const QVariantMap userInfo{{QStringLiteral("protocolMessage"), dictionary}};
    const std::optional<OVTCPPayload> file = message.dataFile;
    const QString module = message.module;
    const QString requestID = message.customPropertyText("RequestId");
    // Read here on the queue and compared there again; the lambda runs on another thread and only
    // carries the number.
    const int generation = m_sessionGeneration;
    QPointer<OVProtocolMessageHandlerImpl> guard(this);
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QMetaObject::invokeMethod(
        center,
        [center, userInfo, dictionary, file, module, requestID, generation, guard] {
            // Observers first, then the taker, then the discard: both may need the file on disk,
            // so it has to outlast them.
            center->postNotification(QStringLiteral("DidReceiveProtocolMessageFileNotification"), nullptr, userInfo);
            const bool stored = OVProtocolFileTakers::take(module, dictionary);
            if (file)
                file->discard();
            if (guard)
                guard->answerReceivedFile(generation, module, requestID, stored);
        },
        Qt::QueuedConnection);
}

// Called from the thread on which the taker ran, so it hops to the queue before it looks at
// session state.
void OVProtocolMessageHandlerImpl::answerReceivedFile(int generation, const QString &module, const QString &requestID, bool stored)
{
    if (hopToQueue([this, generation, module, requestID, stored] { answerReceivedFile(generation, module, requestID, stored); }))
        return;
    // By now another peer may be connected, which must not get an answer about a file it never
    // sent.
    if (m_sessionGeneration != generation) {
        OVLog::info(QStringLiteral("The session ended before the received file was kept; no answer sent"));
        return;
    }
    if (stored) {
        sendDataReceivedMessage(module);
        return;
    }
    OVLog::info(QStringLiteral("The received file (request \"%1\") was not kept; the sender hears it was rejected").arg(requestID));
    nlohmann::json properties = nlohmann::json::object();
    // The sender finds its kept file by this id when it handles the rejection.
    properties["RequestId"] = requestID.toStdString();
    properties = OVProtocolMessageHandlerMerged(properties, m_initialCustomProperties);
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::fileRejected), std::nullopt, module, std::nullopt, std::nullopt, properties));
}

void OVProtocolMessageHandlerImpl::handleReceivedMessage(const Received &received)
{
    const OVProtocolMessage &m = received.message;
    // Read once: a delegate cleared meanwhile is not used halfway through a message.
    OVProtocolMessageHandlerDelegate *transport = delegate();
    switch (m.protocolStatus) {
    // Only asks the user; the connection counts as accepted once acceptConnection has run.
    case OVProtocolStatus::connectionRequest:
        showConnectionRequestAlert(received.deviceName, m.module);
        break;
    case OVProtocolStatus::dataMessage: {
        const bool customMessage = received.messageType == QLatin1String("1") || received.messageType == QLatin1String("2");
        if (m.version == 1) {
            // A message with data needs an offer before it as well as an accepted connection; one
            // without data needs the connection alone. Anything else ends the session.
            if (connectionAccepted() && (dataAccepted() || !m.hasData())) {
                deliverReceivedFile(m);
            } else {
                closeConnectionAfterLoss();
            }
            if (transport)
                transport->restartPingListener();
        } else if (customMessage) {
            // Only inside an accepted session; before it a custom message is nobody's business.
            if (connectionAccepted())
                postReceivedFile(m);
            else
                OVLog::info(QStringLiteral("Custom message before the connection was accepted; ignored"));
            if (transport)
                transport->restartPingListener();
        }
        // A version 2 file message matches neither branch: its content comes as a raw payload and
        // is delivered by didReceiveFileData.
        break;
    }
    case OVProtocolStatus::unassigned:
        break;
    case OVProtocolStatus::requestAccepted: {
        // This is the side that asked for the connection; the side that was asked sets the flag in
        // acceptConnection.
        m_connectionAccepted = true;
        if (transport)
            transport->setConnectedDeviceName(received.deviceName);
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
            QStringLiteral("TCPDidConnectedNotification"), nullptr, {{QStringLiteral("DeviceName"), received.deviceName}});
        // Pings begin with the accepted session, not with the bare connection.
        if (transport)
            transport->startPingTimer();
        OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Connection established"),
                                                   QStringLiteral("checkmark.circle"));
        break;
    }
    case OVProtocolStatus::requestRefused:
        // Also tells the peer with a close message while the connection still stands, then resets
        // the session.
        closeConnection();
        OVDeviceTransferPresenter::stopActivityIndicator();
        break;
    case OVProtocolStatus::readyForFile:
        OVDeviceTransferPresenter::startActivityIndicator();
        // The request id and the version are those of the peer's answer, so the peer's version
        // decides how the file is sent.
        sendPendingFile(received.requestID, m.version, m.customPropertyText(rawPayloadOnlyKey) == QLatin1String("1"));
        break;
    case OVProtocolStatus::fileRejected:
        // Both maps are cleared for the id, so a late readyForFile finds nothing and the file
        // handle is released.
        m_fileDictionary.remove(received.requestID);
        m_fileSources.remove(received.requestID);
        // The transfer is over: the screen takes touches again.
        OVDeviceTransferPresenter::stopActivityIndicator();
        OVDeviceTransferPresenter::presentAlert(OVLocalizedString("File rejected"), OVLocalizedString("Please try again."));
        // sendPendingFile stopped the pings, so a rejection has to start them again, as
        // dataReceived does below.
        if (transport) {
            transport->restartPingListener();
            transport->startPingTimer();
        }
        break;
    case OVProtocolStatus::fileOffer:
        receiveOffer(received);
        break;
    case OVProtocolStatus::dataReceived:
        if (transport) {
            transport->restartPingListener();
            transport->startPingTimer();
        }
        OVDeviceTransferPresenter::stopActivityIndicator();
        break;
    case OVProtocolStatus::ping:
        if (transport)
            transport->restartPingListener();
        break;
    case OVProtocolStatus::connectionClose:
        // Statuses the reader did not know arrive here too, since it turns them into a close.
        closeConnectionAfterLoss();
        break;
    }
}

void OVProtocolMessageHandlerImpl::receiveOffer(const Received &received)
{
    const OVProtocolMessage &m = received.message;
    // An offer is accepted without a question to the user. The flag then stays set for later files
    // until the session is reset.
    m_dataAccepted = true;
    OVProtocolMessageHandlerDelegate *transport = delegate();
    nlohmann::json properties = m.customProperties.is_object() ? m.customProperties : nlohmann::json::object();
    // The name goes back without spaces, so the answer and the message kept below agree.
    properties["FileName"] = received.fileName.toStdString();
    OVProtocolMessageManager *manager = OVProtocolMessageManager::shared();
    // An offer without a request id gets no ready message, because the sender could not match it
    // to a file.
    if (!received.requestID.isEmpty()) {
        // The additions go into a copy; the message kept below must not carry the keys meant for
        // the answer.
        nlohmann::json ready = properties;
        ready["RequestId"] = received.requestID.toStdString();
        ready["acceptedMessageId"] = m.messageID.toStdString();
        // Asks the sender to leave the Base64 copy out and send the raw payload straight behind
        // its message.
        ready[rawPayloadOnlyKey] = "1";
        sendProtocolMessage(manager->createProtocolMessage(int(OVProtocolStatus::readyForFile), m.data, m.module,
                                                           std::nullopt, std::nullopt, ready));
    }
    if (transport)
        transport->restartPingListener();
    // Kept in the same dictionary as outgoing files, but under the peer's id. Its data is the text
    // of the offer for now; didReceiveFileData puts the real payload in its place through
    // setReceivedData.
    m_fileDictionary.insert(received.requestID,
                            manager->createProtocolMessage(int(OVProtocolStatus::dataMessage), received.bytes, m.module,
                                                           received.fileName, m.data ? m.data->size() : 0, properties));
    OVDeviceTransferPresenter::startActivityIndicator();
    // Raw bytes carry no id of their own, so the connection has to know which request they belong
    // to.
    if (transport)
        transport->setRequestID(received.requestID);
}

void OVProtocolMessageHandlerImpl::didReceiveFileData(const QString &requestID, const QByteArray &data)
{
    OVTCPPayload payload;
    payload.bytes = data;
    payload.size = data.size();
    didReceiveFileData(requestID, payload);
}

void OVProtocolMessageHandlerImpl::didReceiveFileData(const QString &requestID, const OVTCPPayload &payload)
{
    // Emitted before the checks, so listeners also hear of payloads that are then dropped.
    Q_EMIT rawPayloadReceived(requestID, payload.size);
    if (!m_fileDictionary.isEmpty() && !requestID.isEmpty() && m_fileDictionary.contains(requestID)) {
        // Rebuilds the message from the JSON kept at the offer, then swaps in the payload, in
        // memory or on disk.
        OVProtocolMessage message(m_fileDictionary.value(requestID));
        message.setReceivedData(payload);
        if (connectionAccepted() && dataAccepted()) {
            deliverReceivedFile(message);
            // With the entry gone, a second payload under the same id counts as unknown and is
            // dropped.
            m_fileDictionary.remove(requestID);
        } else {
            // Nobody will take the file, so its copy on disk is removed before the session closes.
            payload.discard();
            closeConnectionAfterLoss();
        }
    } else {
        OVLog::info(QStringLiteral("Raw payload of %1 bytes for an unknown request \"%2\"; dropped").arg(payload.size).arg(requestID));
        // An unknown payload may also lie on disk, and no one else would remove it.
        payload.discard();
    }
    if (OVProtocolMessageHandlerDelegate *transport = delegate()) {
        transport->restartPingListener();
        transport->startPingTimer();
    }
    OVDeviceTransferPresenter::stopActivityIndicator();
}

// ---- Accepting, refusing, closing ----------------------------------------------------------------

void OVProtocolMessageHandlerImpl::showConnectionRequestAlert(const QString &deviceName, const QString &module)
{
    QPointer<OVProtocolMessageHandlerImpl> guard(this);
    // The user may answer long after the peer has gone, so the question remembers the session it
    // was asked for.
    const int generation = m_sessionGeneration;
    OVDeviceTransferPresenter::presentConnectionRequest(deviceName, [guard, generation, deviceName, module](bool accept) {
        if (!guard)
            return;
        // The answer may come on a thread other than the queue's, so this part touches only the
        // delegate under its lock and leaves the session state to the queued work.
        std::lock_guard<std::recursive_mutex> lock(guard->m_delegateMutex);
        if (!guard->m_delegate)
            return;
        guard->m_delegate->runOnConnectionQueue([guard, generation, deviceName, module, accept] {
            // The requesting connection is gone: its answer goes nowhere.
            if (!guard || guard->m_sessionGeneration != generation || !guard->delegateHasTCPSession())
                return;
            if (accept)
                guard->acceptConnection(module, deviceName);
            else
                guard->refuseConnection(module);
        });
    });
}

// Runs on the connection queue once the user has agreed. The peer is told first; then the session
// is marked accepted, the pings start and the app is notified.
void OVProtocolMessageHandlerImpl::acceptConnection(const QString &module, const QString &deviceName)
{
    nlohmann::json properties = nlohmann::json::object();
    properties["RequestId"] = OVProtocolMessageHandlerUuid().toStdString();
    properties["acceptedMessageId"] = OVProtocolMessageHandlerUuid().toStdString();
    properties = OVProtocolMessageHandlerMerged(properties, m_initialCustomProperties);
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::requestAccepted), std::nullopt, module, std::nullopt, std::nullopt, properties));
    m_connectionAccepted = true;
    if (OVProtocolMessageHandlerDelegate *transport = delegate()) {
        transport->setConnectedDeviceName(deviceName);
        transport->startPingTimer();
    }
    OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
        QStringLiteral("TCPDidConnectedNotification"), nullptr,
        {{QStringLiteral("DeviceName"), OVProtocolJson::text(m_initialCustomProperties, "DeviceName")}});
    OVDeviceTransferPresenter::presentSnackbar(OVLocalizedString("Connection established"), QStringLiteral("checkmark.circle"));
}

void OVProtocolMessageHandlerImpl::refuseConnection(const QString &module)
{
    // The refusal is sent before closeConnection, which disconnects and would leave no way to send
    // it.
    sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
        int(OVProtocolStatus::requestRefused), std::nullopt, module, std::nullopt, std::nullopt, m_initialCustomProperties));
    closeConnection();
}

// Ends the session in a fixed order: the close message while the connection still stands, the
// disconnect, the reset, then the notification. It also works without a delegate, where just the
// reset and the notification remain.
void OVProtocolMessageHandlerImpl::closeConnection()
{
    if (hopToQueue([this] { closeConnection(); }))
        return;
    OVProtocolMessageHandlerDelegate *transport = delegate();
    if (transport && transport->isTCPConnected())
        sendStatusMessage(int(OVProtocolStatus::connectionClose));
    if (transport)
        transport->disconnect();
    // Comes after the disconnect and raises the generation, so work still queued for this session
    // finds that it is over.
    resetSession();
    OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(QStringLiteral("TCPLostConnectionNotification"));
}

void OVProtocolMessageHandlerImpl::closeConnectionAfterLoss()
{
    if (hopToQueue([this] { closeConnectionAfterLoss(); }))
        return;
    // Asked before the close, since the disconnect may end the session. A second report of the
    // same loss then finds none and shows no further message.
    const bool hadSession = delegateHasTCPSession();
    closeConnection();
    if (hadSession)
        OVProtocolMessageHandlerShowConnectionLost();
}

// The notification's content is not looked at, so a change for the better ends the session as
// well.
void OVProtocolMessageHandlerImpl::reachabilityChanged(const OVNotification &)
{
    // A change of the network ends a session that may no longer reach its peer.
    // Any thread: asked under the lock, then the close hops to the queue.
    if (delegateHasTCPSession())
        closeConnectionAfterLoss();
}
