#include "OVBriefingInterDeviceCommunication.h"
#include "core/OVDeviceLinkNames.h"
#include "transfer/devices/OVBriefingReceiptLeftovers.h"

#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVPathUtilities.h"
#include "core/OVLocalized.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolJson.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "transfer/devices/OVProtocolMessageManager.h"
#include "transfer/devices/OVTCPOutgoingFile.h"

#include <QFile>
#include <QPointer>

namespace {

const QString OVBriefingInterDevice_module = QStringLiteral("briefing");
const QString OVBriefingInterDevice_messageType = QStringLiteral("MessageType");

QVariantMap OVBriefingInterDevice_briefingSummary(const Briefing *briefing)
{
    return {{QStringLiteral("ovID"), briefing->ovID()},
            {QStringLiteral("displayName"), briefing->displayName()},
            {QStringLiteral("comment"), briefing->comment()}};
}

QVariantMap OVBriefingInterDevice_variantMap(const OVBriefingTransferHandler::Descriptor &descriptor)
{
    QVariantMap map;
    for (auto it = descriptor.cbegin(); it != descriptor.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

QString OVBriefingInterDeviceCommunication::messageTypeText(MessageType type)
{
    switch (type) {
    case MessageType::Package:
        return QStringLiteral("0");
    case MessageType::Accepted:
        return QStringLiteral("1");
    case MessageType::Refused:
        return QStringLiteral("2");
    }
    return QString();
}

std::optional<OVBriefingInterDeviceCommunication::MessageType> OVBriefingInterDeviceCommunication::messageTypeFromText(const QString &text)
{
    for (MessageType type : {MessageType::Package, MessageType::Accepted, MessageType::Refused})
        if (text == messageTypeText(type))
            return type;
    return std::nullopt;
}

OVBriefingInterDeviceCommunication::OVBriefingInterDeviceCommunication(QObject *parent)
    : OVBriefingTransferHandler(parent)
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVDeviceLinkNames::didReceiveProtocolMessageFileNotification(),
                        [this](const OVNotification &n) { didReceiveProtocolMessageFileNotification(n.userInfo); });
    center->addObserver(this, OVDeviceLinkNames::tcpLostConnectionNotification(), [this](const OVNotification &) {
        QPointer<OVBriefingInterDeviceCommunication> self(this);
        OVDispatch::async([self] {
            if (self && self->activeBriefingWorkflow())
                self->activeBriefingWorkflow()->cancel();
        });
    });
}

OVBriefingInterDeviceCommunication::~OVBriefingInterDeviceCommunication()
{
    // A receipt still running calls this class's hooks.
    waitForReceipts();
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

OVBriefingInterDeviceCommunication *OVBriefingInterDeviceCommunication::sharedReceiver()
{
    OV_ASSERT_MAIN_THREAD();
    return OVSharedInstance<OVBriefingInterDeviceCommunication>::get([] {
        // The receiver starts clean: what an interrupted receipt of an earlier run left goes.
        OVBriefingReceiptLeftovers::sweep();
        auto *receiver = new OVBriefingInterDeviceCommunication;
        receiver->sendActiveBriefingOnAcceptedConnections();
        return receiver;
    });
}

void OVBriefingInterDeviceCommunication::sendActiveBriefingOnAcceptedConnections()
{
    // Whichever device edits the briefing ("2" or "3") hands it to the one that connects, on
    // both sides of the connection: so a briefing handed over once goes back, and on again, each
    // time the devices connect. The device left with the backup ("4") sends nothing. Made by the
    // app's own receiver, not the briefing list, so it holds whether or not that tab was built.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(this, OVDeviceLinkNames::tcpDidConnectNotification(), [this](const OVNotification &) {
        if (!isTCPMode() || !CoreDataHelper::activeBriefingInContext(managedObjectContext()))
            return;
        OVLog::info(QStringLiteral("A TCP connection was accepted: the active briefing goes to the other device"));
        sendActiveBriefing();
    });
}

bool OVBriefingInterDeviceCommunication::hasSharedReceiver()
{
    return OVSharedInstance<OVBriefingInterDeviceCommunication>::peek() != nullptr;
}

bool OVBriefingInterDeviceCommunication::isTCPMode()
{
    return OVDeviceConnectionManager::shared()->isTCPConnected();
}

bool OVBriefingInterDeviceCommunication::hasRadioPeers()
{
    return !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty();
}

void OVBriefingInterDeviceCommunication::sendActiveBriefing()
{
    // A second send would replace the running workflow and put the package on the wire again: the
    // other device, holding the briefing by then, refuses the copy, and its refusal overwrote the
    // success the crew had just been shown.
    if (OVBriefingWorkflow *workflow = activeBriefingWorkflow();
        workflow && workflow->isRunning() && workflow->type() == BriefingWorkflowTypeSocketSend) {
        OVLog::info(QStringLiteral("The active briefing is being handed over already; not sent again"));
        return;
    }
    OVBriefingTransferHandler::sendActiveBriefing();
}

void OVBriefingInterDeviceCommunication::sendBriefing(Briefing *briefing)
{
    if (!briefing || !isTCPMode())
        return;
    // What the store holds is written into the working folder here; the zip is made and read on
    // a worker, so that a large briefing does not hold the window.
    const std::optional<BriefingPackage::PackingJob> packing = prepareBriefingPackingForTransfer(briefing);
    if (!packing) {
        didFailSendingBriefing(OVLocalizedString("The briefing could not be packed for sending"));
        return;
    }
    Descriptor descriptor = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    descriptor.insert(OVBriefingInterDevice_messageType, messageTypeText(MessageType::Package));
    const QString serverPath = briefing->serverPath();
    const QString path = fileItemForBriefing(briefing).url().toLocalFile();
    QPointer<OVBriefingInterDeviceCommunication> self(this);
    OVDispatch::asyncGlobal([self, packing, descriptor, serverPath, path] {
        std::shared_ptr<const OVTCPOutgoingFile> file;
        QString failure;
        {
            // The package is packed into the working folder and taken from it as it is now: no
            // other packing of that folder (the store's rows repack an active briefing after a
            // save) may come in between. The connection reads the snapshot as the peer takes it.
            const BriefingPackage::WorkingFolderLock holdingWorkingFolder(packing->workingFolder);
            QByteArray md5;
            OVError packError;
            if (BriefingPackage::packWorkingFolder(*packing, &packError, &md5))
                file = OVTCPOutgoingFile::snapshot(path, OVPathUtilities::orvantaTmpBriefingsFolderPath(), &failure,
                                                   path == packing->targetPath ? md5 : QByteArray());
            else
                failure = packError.description().isEmpty() ? OVLocalizedString("The briefing could not be packed for sending")
                                                             : packError.description();
        }
        if (!file) {
            OVDispatch::async([self, failure] {
                if (self)
                    self->didFailSendingBriefing(failure);
            });
            return;
        }
        // Handed over on the main queue, where the connection manager lives; the handler takes
        // the file on to its connection queue.
        OVDispatch::async([self, file, descriptor, serverPath] {
            if (self && isTCPMode())
                OVDeviceConnectionManager::shared()->protocolMessageHandler()->sendFileAtPath(
                    file, serverPath, OVBriefingInterDevice_module, OVBriefingInterDevice_variantMap(descriptor));
        });
    });
}

void OVBriefingInterDeviceCommunication::didReceiveProtocolMessageFileNotification(const QVariantMap &userInfo)
{
    const QVariant message = userInfo.value(QStringLiteral("protocolMessage"));
    if (!message.canConvert<QVariantMap>())
        return;
    const QVariantMap dictionary = message.toMap();
    if (dictionary.value(QStringLiteral("Module")).toString() != OVBriefingInterDevice_module)
        return;
    const QVariant properties = dictionary.value(QStringLiteral("CustomProperties"));
    if (properties.typeId() != QMetaType::QVariantMap)
        return;
    Descriptor descriptor;
    const QVariantMap map = properties.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        descriptor.insert(it.key(), it.value().toString());
    if (dictionary.contains(QStringLiteral("DataFile"))
        && messageTypeFromText(descriptor.value(OVBriefingInterDevice_messageType)) == MessageType::Package) {
        // A package on disk is taken now, before the handler removes what no one took.
        const QString received = dictionary.value(QStringLiteral("DataFile")).toString();
        const QString taken = received + QStringLiteral("-briefing");
        if (!QFile::rename(received, taken)) {
            didFailReceivingBriefing(descriptor, refusalError(QStringLiteral("Briefing data not found")), nullptr);
            return;
        }
        receiveBriefingFile(taken, dictionary.value(QStringLiteral("DataFileMD5")).toString(), descriptor);
        return;
    }
    std::optional<QByteArray> data;
    if (dictionary.contains(QStringLiteral("Data")))
        data = dictionary.value(QStringLiteral("Data")).toByteArray();
    handleBriefingMessage(data, descriptor);
}

void OVBriefingInterDeviceCommunication::handleBriefingMessage(const std::optional<QByteArray> &data, const Descriptor &customProperties)
{
    const std::optional<MessageType> type = messageTypeFromText(customProperties.value(OVBriefingInterDevice_messageType));
    if (type == MessageType::Package) {
        if (data)
            receiveBriefingData(*data, customProperties);
        else
            didFailReceivingBriefing(customProperties, refusalError(QStringLiteral("Briefing data not found")), nullptr);
    } else if (type == MessageType::Accepted) {
        QPointer<OVBriefingInterDeviceCommunication> self(this);
        OVDispatch::async([self] {
            if (self)
                self->didAcceptOwnBriefing();
        });
    } else if (type == MessageType::Refused && customProperties.contains(QStringLiteral("Error"))) {
        QPointer<OVBriefingInterDeviceCommunication> self(this);
        QString error = customProperties.value(QStringLiteral("Error")).trimmed();
        // An older peer may refuse without a reason; the user still learns what happened.
        if (error.isEmpty())
            error = OVLocalizedString("Briefing was refused. Maybe there is already an activated briefing on the target device.");
        OVDispatch::async([self, error] {
            if (self)
                self->didRefuseOwnBriefing(error);
        });
    }
}

void OVBriefingInterDeviceCommunication::didAcceptOwnBriefing()
{
    Briefing *active = CoreDataHelper::activeBriefingInContext(managedObjectContext());
    if (!active)
        return;
    BriefingStateOperations::changeBriefingState(active, BriefingState::ActiveBackup);
    OVPersistency::sharedPersistency()->saveContext();
    if (isTCPMode()) {
        if (OVBriefingWorkflow *workflow = activeBriefingWorkflow())
            workflow->finishWith(OVLocalizedString("Briefing %1 %2 was successfully transferred to other device!")
                                     .arg(active->displayName(), active->comment()),
                                 closingMessageSeconds, true);
    } else if (hasRadioPeers()) {
        OVNotificationCenter::defaultCenter()->postNotification(OVDeviceLinkNames::didFinishSendingProtocolMessageFileNotification(), nullptr,
                                                                {{QStringLiteral("briefing"), OVBriefingInterDevice_briefingSummary(active)}});
    }
}

void OVBriefingInterDeviceCommunication::didFailSendingBriefing(const QString &reason)
{
    // Said at once: the crew would otherwise watch the overlay until its activity times out.
    OVLog::error(QStringLiteral("The active briefing could not be sent: %1").arg(reason));
    if (OVBriefingWorkflow *workflow = activeBriefingWorkflow())
        workflow->finishWith(OVLocalizedString("Active Briefing could not be transferred to other device! Error: %1").arg(reason),
                             closingMessageSeconds, true);
}

void OVBriefingInterDeviceCommunication::didRefuseOwnBriefing(const QString &error)
{
    if (isTCPMode()) {
        if (OVBriefingWorkflow *workflow = activeBriefingWorkflow())
            workflow->finishWith(OVLocalizedString("Active Briefing could not be transferred to other device! Error: %1").arg(error),
                                 closingMessageSeconds, true);
    } else if (hasRadioPeers()) {
        OVNotificationCenter::defaultCenter()->postNotification(OVDeviceLinkNames::didFinishSendingProtocolMessageFileNotification(), nullptr,
                                                                {{QStringLiteral("errorMessage"), error}});
    }
}

void OVBriefingInterDeviceCommunication::didReceiveBriefing(const Descriptor &customProperties, Briefing *briefing)
{
    reply(customProperties, MessageType::Accepted, std::nullopt);
    if (isTCPMode())
        finishBriefingWorkflow(OVLocalizedString("Briefing package has been successfully received: %1 %2")
                                   .arg(briefing->displayName(), briefing->comment()));
    else if (hasRadioPeers())
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
            OVDeviceLinkNames::didFinishReceivingProtocolMessageFileNotification(), nullptr,
            {{QStringLiteral("briefing"), OVBriefingInterDevice_briefingSummary(briefing)}});
}

void OVBriefingInterDeviceCommunication::didFailReceivingBriefing(const Descriptor &customProperties, const OVError &error, Briefing *briefing)
{
    // Everything the receipt changed goes, the refused briefing and a description made for it
    // included; the versions that were there keep the states they had (the switch may already
    // have moved them).
    if (briefing && briefing->managedObjectContext())
        briefing->managedObjectContext()->rollback();
    // A refusal made from a bare text carries it as the title: the reason sent is whichever is set.
    reply(customProperties, MessageType::Refused, error.text().isEmpty() ? error.title() : error.text());
    if (isTCPMode())
        finishBriefingWorkflow(OVLocalizedString("Briefing cannot be received! Error: %1").arg(error.title()));
    else if (hasRadioPeers())
        OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
            OVDeviceLinkNames::didFinishReceivingProtocolMessageFileNotification(), nullptr,
            {{QStringLiteral("error"), QVariantMap{{QStringLiteral("code"), error.code()},
                                                    {QStringLiteral("title"), error.title()},
                                                    {QStringLiteral("text"), error.text().isEmpty() ? error.title() : error.text()}}}});
}

void OVBriefingInterDeviceCommunication::reply(Descriptor customProperties, MessageType messageType, const std::optional<QString> &error)
{
    customProperties.insert(OVBriefingInterDevice_messageType, messageTypeText(messageType));
    if (error)
        customProperties.insert(QStringLiteral("Error"), *error);
    const QVariantMap properties = OVBriefingInterDevice_variantMap(customProperties);
    OVDispatch::async([properties] {
        if (isTCPMode()) {
            OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
            handler->sendProtocolMessage(OVProtocolMessageManager::shared()->createProtocolMessage(
                1, std::nullopt, OVBriefingInterDevice_module, std::nullopt, std::nullopt, OVProtocolJson::fromVariantMap(properties)));
        } else {
            OVMultiPeerHandler::shared()->sendCustomProtocolMessage(OVBriefingInterDevice_module, properties);
        }
    });
}
