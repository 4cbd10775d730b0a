/*
 * Hands the active briefing from one connected device to another, so that one edits it and the
 * other keeps a backup. The device that wants to edit sends a command, the holder answers with the
 * package, and the receiver imports it, decides its state and replies with an acceptance or a
 * refusal; the holder gives up its active state on acceptance. The current workflow and the
 * waiting flag link these steps, which run on the main queue. Packages from the peer store take a
 * separate road: a worker imports them in a child context and announces the outcome.
 */
#include "OVBriefingIOSDeviceCommunication.h"
#include "core/OVDeviceLinkNames.h"
#include "transfer/devices/OVBriefingReceiptLeftovers.h"

#include "briefings/OVBriefingImporter.h"
#include "briefings/model/BriefingDescriptionOperations.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingStates.h"
#include "core/OVAlertPresenter.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincSubFolder.h"
#include "network/OVLogger.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <mutex>

namespace {

const QString OVBriefingIOSDevice_module = QStringLiteral("briefing");
const QString OVBriefingIOSDevice_stateFile = QStringLiteral("BriefingState.xml");

// Builds an OVMessage root with a Command child and, when a briefing is given, its state XML as a
// second child. Without a briefing the message is the command alone, which handleMessage accepts
// since it looks for the Command element only.
QString OVBriefingIOSDevice_commandMessage(const QString &command, const Briefing *briefing)
{
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("OVMessage"));
    root.addChild(OVXMLElement::elementWithName(QStringLiteral("Command"), command));
    if (briefing)
        root.addChild(BriefingStateOperations::generateBriefingXml(briefing));
    return OVXMLDocument::xmlDocumentWithRootElement(root).XMLString();
}

// The text serves as the key for the localised message, so callers pass the untranslated English
// sentence.
OVError OVBriefingIOSDevice_transferError(const char *text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Briefing transfer error"), OVLocalizedString(text));
}

// An empty state equals none of the listed values, so a briefing without a state gives false.
bool OVBriefingIOSDevice_isOneOf(std::optional<BriefingState> state, std::initializer_list<BriefingState> states)
{
    return std::find(states.begin(), states.end(), state) != states.end();
}

} // namespace

// The observers are registered under this object, which lets the destructor remove all of them
// with one call. The handlers queue their work on the main queue themselves, so a notification
// does not have to be posted there.
OVBriefingIOSDeviceCommunication::OVBriefingIOSDeviceCommunication(QObject *parent)
    : QObject(parent)
{
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVDeviceLinkNames::peerSessionDidFinishReceivingResourceNotification(),
                        [this](const OVNotification &n) { receiveFinishReceivingResourceNotification(n.userInfo); });
    center->addObserver(this, OVDeviceLinkNames::peerSessionDidReceiveDataNotification(),
                        [this](const OVNotification &n) { receiveDataNotification(n.userInfo); });
    center->addObserver(this, OVDeviceLinkNames::didFinishSendingProtocolMessageFileNotification(),
                        [this](const OVNotification &n) { didFinishSendingProtocolMessageFileNotification(n.userInfo); });
    center->addObserver(this, OVDeviceLinkNames::didFinishReceivingProtocolMessageFileNotification(),
                        [this](const OVNotification &n) { didFinishReceivingProtocolMessageFileNotification(n.userInfo); });
}

// The workflow is destroyed with the members after this body has run. Its delegate is cleared
// first, so that it cannot call back into an object already half gone.
OVBriefingIOSDeviceCommunication::~OVBriefingIOSDeviceCommunication()
{
    stopTimer();
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->setDelegate(nullptr);
}

// Returns a copy of the values, so the list stays as it was even if a peer joins or leaves while
// the caller uses it.
QList<OVPeer> OVBriefingIOSDeviceCommunication::connectedPeers() const
{
    return OVMultiPeerHandler::shared()->connectedPeersDict().values();
}

// ---- Workflow -----------------------------------------------------------------------------------

void OVBriefingIOSDeviceCommunication::startNewWorkflowWithType(BriefingWorkflowType type)
{
    OV_ASSERT_MAIN_THREAD();
    // There is at most one current workflow. The old one loses its delegate before it is let go,
    // otherwise a late report from it would end up in didFinishWithError and drop the new
    // workflow.
    if (m_activeBriefingWorkflow) {
        m_activeBriefingWorkflow->setDelegate(nullptr);
        // Queued steps of the old workflow still refer to it; it goes once they have run.
        m_activeBriefingWorkflow.release()->deleteLater();
    }
    m_activeBriefingWorkflow = std::make_unique<OVBriefingWorkflow>(type);
    // Set before the start, so that whatever the start reports already reaches this object.
    m_activeBriefingWorkflow->setDelegate(this);
    m_activeBriefingWorkflow->startTransferring();
    m_activeBriefingWorkflow->setMessage(OVLocalizedString("Transferring briefing data.."));
}

// The workflow's delegate call. It may come from inside the workflow's own code, so the object is
// released with deleteLater and not destroyed on the spot. Afterwards the member is null, which is
// why later steps test it before use.
void OVBriefingIOSDeviceCommunication::didFinishWithError(const std::optional<OVError> &)
{
    if (!m_activeBriefingWorkflow)
        return;
    m_activeBriefingWorkflow->setDelegate(nullptr);
    m_activeBriefingWorkflow.release()->deleteLater();
}

// The signal goes out even when no workflow exists, so listeners learn the result of a hand-over
// whose workflow has already been dropped.
void OVBriefingIOSDeviceCommunication::finishWorkflow(const QString &message)
{
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->finishWith(message, closingMessageSeconds, true);
    Q_EMIT workflowDidFinishWithMessage(message);
}

// ---- Handing over (editing device) --------------------------------------------------------------

void OVBriefingIOSDeviceCommunication::showEditActiveBriefingOnOtherDeviceDialog()
{
    OV_ASSERT_MAIN_THREAD();
    // The flag turns the following transferBriefing call into an offer: a command is sent in place
    // of the package, unless the protocol message setting is on, which is tested first.
    m_sendingEditActiveBriefing = true;
    if (Briefing *active = CoreDataHelper::activeBriefingInContext(managedObjectContext()))
        transferBriefing(active);
}

// Takes one of three roads. With protocol messages enabled it starts a workflow, packs and sends
// the package. With the sending flag set it only sends the editActiveBriefing command, and the
// package follows when the other device asks for it. Otherwise it packs and sends without a
// workflow. A null briefing or an empty peer list ends it before anything is started or packed.
void OVBriefingIOSDeviceCommunication::transferBriefing(Briefing *briefing)
{
    const QList<OVPeer> peers = connectedPeers();
    if (!briefing || peers.isEmpty())
        return;
    if (OVPreferences::sharedInstance()->transferringDataViaProtocolMessageEnabled()) {
        startNewWorkflowWithType(BriefingWorkflowTypeMakeOtherMaster);
        if (!prepareBriefingForTransfer(briefing)) {
            // A stale or missing package must not go out as the active briefing.
            m_activeBriefingWorkflow->setError(OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                                           OVLocalizedString("Cannot prepare active briefing for sending")));
            m_activeBriefingWorkflow->cancel();
            return;
        }
        m_activeBriefingWorkflow->setMessage(OVLocalizedString("Briefing transfer in progress. Please, wait"));
        m_activeBriefingWorkflow->nextActivity();
    } else if (m_sendingEditActiveBriefing) {
        // The right to edit can go to one device only, so the command is sent when exactly one
        // peer is connected. The workflow is started first because editActiveBriefingOnOtherDevice
        // moves it on.
        if (peers.size() == 1) {
            startNewWorkflowWithType(BriefingWorkflowTypeMakeOtherMaster);
            editActiveBriefingOnOtherDevice(peers.first());
            m_sendingEditActiveBriefing = false;
        }
        return;
    } else if (!prepareBriefingForTransfer(briefing)) {
        return;
    }
    // The item is built from packagePath(), the same path the packing has just written, so the
    // preparation must have succeeded before this point. Here the file goes to every connected
    // peer.
    const OVFileItem item = fileItemForBriefing(briefing);
    OVMultiPeerHandler::shared()->transferFileWithFileURL(item.url(), item.name(), OVBriefingIOSDevice_module, peers);
}

// Sends the offer to one peer and moves the workflow on. That device answers with
// wantEditActiveBriefing, and the package then leaves through the matching branch of
// handleMessage, which continues this same workflow if it is still running.
void OVBriefingIOSDeviceCommunication::editActiveBriefingOnOtherDevice(const OVPeer &peer)
{
    OVMultiPeerHandler::shared()->sendControlMessageWithMessage(createEditActiveBriefingMessage(), {peer});
    if (m_activeBriefingWorkflow) {
        m_activeBriefingWorkflow->nextActivity();
        m_activeBriefingWorkflow->setMessage(OVLocalizedString("Transferring briefing data.."));
    }
}

// ---- Requesting (device that is to edit) --------------------------------------------------------

void OVBriefingIOSDeviceCommunication::startMakeMasterWorkflow()
{
    // The workflow has to exist before the request is sent, because the request sets its message,
    // moves it on, or cancels it when nobody is connected.
    startNewWorkflowWithType(BriefingWorkflowTypeRequestActiveMaster);
    sendWantEditActiveBriefingMessage();
}

// Asks every connected peer for the active briefing; a peer without one stays silent. With no
// peers the workflow is cancelled and dropped, and the waiting flag is not raised.
void OVBriefingIOSDeviceCommunication::sendWantEditActiveBriefingMessage()
{
    const QList<OVPeer> peers = connectedPeers();
    if (peers.isEmpty()) {
        if (m_activeBriefingWorkflow) {
            // Cleared before cancel(), since a callback into didFinishWithError would release the
            // workflow while the next lines still use it.
            m_activeBriefingWorkflow->setDelegate(nullptr);
            m_activeBriefingWorkflow->cancel();
            m_activeBriefingWorkflow.release()->deleteLater();
        }
        return;
    }
    // configureBriefing reads this flag to tell a package that was asked for, which becomes the
    // active one, from a pushed one, which is kept as a backup. It is raised before the request
    // goes out, so that an answer finds it set.
    m_waitingForActiveBriefing = true;
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->setMessage(OVLocalizedString("Briefing transfer in progress. Please, wait"));
    OVMultiPeerHandler::shared()->sendControlMessageWithMessage(createWantEditAtiveBriefingMessage(), peers);
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->nextActivity();
}

// ---- Command messages ---------------------------------------------------------------------------

QString OVBriefingIOSDeviceCommunication::createWantEditAtiveBriefingMessage() const
{
    return OVBriefingIOSDevice_commandMessage(QStringLiteral("wantEditActiveBriefing"), nullptr);
}

// Carries the state XML of the active briefing along with the command. When there is no active
// briefing the message still goes out, with the command alone.
QString OVBriefingIOSDeviceCommunication::createEditActiveBriefingMessage() const
{
    return OVBriefingIOSDevice_commandMessage(QStringLiteral("editActiveBriefing"),
                                              CoreDataHelper::activeBriefingInContext(managedObjectContext()));
}

// Looks the active briefing up at the moment of the call, so it has to be called after the
// received briefing has been given its active state.
QString OVBriefingIOSDeviceCommunication::createDidStartEditingAtiveBriefing() const
{
    return OVBriefingIOSDevice_commandMessage(QStringLiteral("didStartEditingActiveBriefing"),
                                              CoreDataHelper::activeBriefingInContext(managedObjectContext()));
}

QString OVBriefingIOSDeviceCommunication::createRefusedEditingActiveBriefing() const
{
    return OVBriefingIOSDevice_commandMessage(QStringLiteral("refusedEditingActiveBriefing"), nullptr);
}

// Turns raw peer data into a command in three steps: a size check, parsing on a worker and
// handling on the main queue. Messages that are too large or are not XML are logged and dropped
// without an answer to the sender.
void OVBriefingIOSDeviceCommunication::receiveDataNotification(const QVariantMap &userInfo)
{
    const QByteArray data = userInfo.value(QStringLiteral("data")).toByteArray();
    const OVPeer peer = OVPeer::peerWithPeeID(userInfo.value(QStringLiteral("peerID")).value<OVPeerSessionPeerID>());
    // A command is a few kilobytes; a session frame may be far larger.
    constexpr qsizetype maximumCommandBytes = 1024 * 1024;
    // The limit is 1,048,576 bytes; a message of exactly that size still passes.
    if (data.size() > maximumCommandBytes) {
        OVLog::warning(QStringLiteral("A peer's message of %1 bytes is larger than any command: dropped.").arg(data.size()));
        return;
    }
    // Parsed on a worker, so that a peer's message never holds the window; only the handling of
    // the command runs on the main queue.
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    OVDispatch::asyncGlobal([self, data, peer] {
        OVError error;
        // Held by a shared pointer to const, so the parsed document passes from the worker to the
        // main queue without a copy and neither side can change it.
        auto document = std::make_shared<const OVXMLDocument>(data, 0, &error);
        if (document->isNull()) {
            OVLog::warning(QStringLiteral("A peer's message is no XML: %1").arg(error.text()));
            return;
        }
        // The worker only carries the guarded pointer along. It is tested here on the main queue,
        // where the object is used, because the object may have been destroyed while the message
        // was parsed.
        OVDispatch::async([self, document, peer] {
            if (self)
                self->handleMessage(*document, peer);
        });
    });
}

// Runs the exchange on both sides, since any device may be the holder or the one that asks. Only
// the first Command element counts, and an unknown command has no effect.
void OVBriefingIOSDeviceCommunication::handleMessage(const OVXMLDocument &message, const OVPeer &peer)
{
    // Matching by local name finds the element at any depth and under any namespace prefix.
    const QList<OVXMLNode> commands = message.nodesForXPath(QStringLiteral("//*[local-name()='Command']"));
    if (commands.isEmpty())
        return;
    const QString command = commands.first().stringValue();
    OVManagedObjectContext *context = managedObjectContext();

    // This device is asked for its briefing. Without an active one it sends nothing back.
    if (command == QLatin1String("wantEditActiveBriefing")) {
        Briefing *active = CoreDataHelper::activeBriefingInContext(context);
        if (!active)
            return;
        // A running workflow means this device made the offer itself and the request is the
        // expected next step. Otherwise the request came from the other side and a workflow of its
        // own is started for it.
        if (m_activeBriefingWorkflow && m_activeBriefingWorkflow->isRunning())
            m_activeBriefingWorkflow->nextActivity();
        else
            startNewWorkflowWithType(BriefingWorkflowTypeTransferActiveMaster);
        if (prepareBriefingForTransfer(active)) {
            m_activeBriefingWorkflow->setMessage(OVLocalizedString("Briefing transfer in progress. Please, wait"));
            const OVFileItem item = fileItemForBriefing(active);
            // The package goes to the asking peer alone. The briefing stays active here until that
            // peer confirms with didStartEditingActiveBriefing, so a lost transfer leaves this
            // device as the editor.
            OVMultiPeerHandler::shared()->transferFileWithFileURL(item.url(), item.name(), OVBriefingIOSDevice_module, QList<OVPeer>{peer});
            m_activeBriefingWorkflow->nextActivity();
        } else {
            m_activeBriefingWorkflow->setError(OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                                           OVLocalizedString("Cannot prepare active briefing for sending")));
            m_activeBriefingWorkflow->cancel();
        }
    } else if (command == QLatin1String("editActiveBriefing")) {
        // The other device offers its briefing. The state XML in the offer is not read here; this
        // device asks for the package instead, and so raises the waiting flag that marks the
        // coming package as requested.
        startMakeMasterWorkflow();
    } else if (command == QLatin1String("didStartEditingActiveBriefing")) {
        // The receiver confirms that it edits now, and only at this point does the copy here step
        // down to a backup. If nothing is active any more, the message has no effect.
        Briefing *active = CoreDataHelper::activeBriefingInContext(context);
        if (!active)
            return;
        // Kept before the change, because the log line names both the old and the new state.
        const std::optional<BriefingState> oldState = active->state();
        BriefingStateOperations::changeBriefingState(active, BriefingState::ActiveBackup);
        OVPersistency::sharedPersistency()->saveContext();
        OVLog::info(QStringLiteral("Briefing %1 changed state from %2 to %3")
                        .arg(active->displayName(), briefingStateText(oldState), briefingStateText(BriefingState::ActiveBackup)));
        finishWorkflow(OVLocalizedString("Briefing %1 %2 was successfully transferred to other device!")
                           .arg(active->displayName(), active->comment()));
    } else if (command == QLatin1String("refusedEditingActiveBriefing")) {
        // The other device turned the briefing down. No state is touched, so the briefing stays
        // active here; only the workflow ends and the user is told.
        const OVError error = OVUtilities::errorWithTitle(
            OVLocalizedString("Error"),
            OVLocalizedString("Briefing was refused. Maybe there is already an activated briefing on the traget device."), refusedErrorCode);
        if (m_activeBriefingWorkflow)
            m_activeBriefingWorkflow->setError(error);
        finishWorkflow(OVLocalizedString("Active Briefing could not be transferred to other device! Error: %1").arg(error.description()));
        OVAlertPresenter::presentAlert(
            OVLocalizedString("Error"),
            OVLocalizedString("Briefing was refused. Maybe there is already an activated briefing on the target device."));
    }
}

// ---- Receiving the package ----------------------------------------------------------------------

void OVBriefingIOSDeviceCommunication::receiveFinishReceivingResourceNotification(const QVariantMap &userInfo)
{
    // The suffix test takes letter case into account and looks at the last part of the name:
    // "a.eff" passes, while "a.EFF" and "a.eff.zip" are ignored.
    const QString name = userInfo.value(QStringLiteral("resourceName")).toString();
    if (QFileInfo(name).suffix() != QLatin1String("eff"))
        return;
    const QVariant url = userInfo.value(QStringLiteral("localURL"));
    // The location may come as a QUrl or as plain text. Text is used unchanged as a file path.
    const QString path = url.typeId() == QMetaType::QUrl ? url.toUrl().toLocalFile() : url.toString();
    const OVPeer peer = OVPeer::peerWithPeeID(userInfo.value(QStringLiteral("peerID")).value<OVPeerSessionPeerID>());
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    // The import works in the main context, so it is queued on the main thread. Notification
    // values are read beforehand, and the object is tested again once the queue gets here.
    OVDispatch::async([self, path, peer] {
        if (!self)
            return;
        OVError error;
        if (self->handleReceivedEffAtPath(path, peer, self->managedObjectContext(), &error))
            return;
        self->showReceiptError(error);
    });
}

// Chooses between two kinds of message. If this device was handing its own briefing over and its
// workflow has no current activity, the question is whether the other device got the package. In
// any other case the error concerns the package received here and is shown as it is.
void OVBriefingIOSDeviceCommunication::showReceiptError(const OVError &error)
{
    OVBriefingWorkflow *workflow = m_activeBriefingWorkflow.get();
    if (workflow && workflow->type() == BriefingWorkflowTypeMakeOtherMaster && !workflow->currentActivity()) {
        // A refusal is a definite answer and gets a plain alert. Any other error leaves the
        // outcome open, so the user is asked to confirm it.
        if (error.code() == refusedErrorCode)
            OVAlertPresenter::presentAlert(
                OVLocalizedString("Briefing transfer error"),
                OVLocalizedString("The briefing was not sent! There is already an active briefing on target device. There should be "
                                  "always only 1 active briefing and only one person should edit particular briefing at the same time"));
        else
            showCompleteWorkflowDialog();
        return;
    }
    // The roll-back offer stands behind the error, so the user meets it once the error is closed.
    if (error.code() == alreadyActiveErrorCode)
        displayRollbackActivationDialog();
    OVAlertPresenter::presentAlert(error.title(), error.text());
}

// Imports the package, sets the briefing up from its state document and saves. On failure it
// returns null with the error filled in, and a briefing that was imported but could not be set up
// is removed again. Called on the main queue by the receipt notification, with the main context.
Briefing *OVBriefingIOSDeviceCommunication::handleReceivedEffAtPath(const QString &path, const OVPeer &peer,
                                                                   OVManagedObjectContext *context, OVError *error)
{
    OVError importError;
    Briefing *briefing = OVBriefingImporter::importEFFFromPath(path, std::nullopt, context, &importError);
    if (!briefing) {
        // A failed import ends the workflow at once, since there is no briefing left for its later
        // steps.
        if (m_activeBriefingWorkflow) {
            m_activeBriefingWorkflow->setError(importError);
            m_activeBriefingWorkflow->cancel();
        }
        // The comma expression fills in the error first and then yields the null pointer to
        // return.
        return OVError::fail(error, importError), nullptr;
    }
    OVError setupError;
    if (!setupTransferedBriefing(briefing, &setupError)) {
        // The import has already put the briefing into the context and its files on disk, so a
        // refused one must be taken out of both.
        removeReceivedBriefing(briefing);
        return OVError::fail(error, setupError), nullptr;
    }
    // Set after the setup, which reads the sender's state document into the briefing, so the name
    // of the actual sending peer is the one that stays.
    briefing->setReceivedFrom_(peer.peerID.displayName());
    OVPersistency::sharedPersistency()->saveContext();
    return briefing;
}

// Removes the files first and the records afterwards, because the folder paths are found through
// the briefing and it must still exist at that point.
void OVBriefingIOSDeviceCommunication::removeReceivedBriefing(Briefing *briefing)
{
    // Both are read before any deletion, since the briefing cannot be asked for them once it has
    // been deleted.
    OVManagedObjectContext *context = briefing->managedObjectContext();
    BriefingDescription *description = briefing->briefingDescription();
    // The package and its expansion go with the refused briefing.
    BriefingPackage::removeWorkingFolder(briefing);
    BriefingPackage::removeTemporaryFolder(briefing);
    BriefingPackage::removeArchive(briefing);
    // With the refused briefing as its only member, the description would be left empty, so it
    // goes too. With three versions, for example, only the refused one is deleted, and
    // deleteBriefing lets the description keep the other two.
    if (description && description->briefings().size() <= 1) {
        context->deleteObject(briefing);
        context->deleteObject(description);
    } else if (description) {
        BriefingDescriptionOperations::deleteBriefing(description, briefing);
    } else {
        context->deleteObject(briefing);
    }
    if (context->hasChanges())
        context->save();
}

// Finds the state document in two steps. The flight folder must list a document named
// BriefingState.xml, but that entry only proves it belongs to the package; the content is read
// from the fixed file name in the expanded folder. A missing, empty or unparsable document gives
// false with its own error, and the caller then removes the briefing.
bool OVBriefingIOSDeviceCommunication::setupTransferedBriefing(Briefing *briefing, OVError *error)
{
    ArincDocument *stateDocument = nullptr;
    // The state document may sit in the root folder of the flight folder or in any folder below.
    if (ArincEFF *eff = briefing->arincEFF())
        for (ArincSubFolder *folder : eff->allArincSubFolders())
            for (ArincDocument *document : folder->documents())
                if (!stateDocument && document->file() == OVBriefingIOSDevice_stateFile)
                    stateDocument = document;
    if (!stateDocument)
        return OVError::fail(error, OVBriefingIOSDevice_transferError("Could not find BriefingState.xml"));
    // Read from the expanded flight folder only, whatever the package calls its documents.
    const QString path = OVSafePath::childPath(BriefingPackage::effWorkingFolderPath(briefing), OVBriefingIOSDevice_stateFile);
    QFile file(path);
    QByteArray data;
    // A missing file, a folder, a symbolic link or a file that cannot be opened leaves the data
    // empty and ends in the same error as an empty file.
    if (!path.isEmpty() && QFileInfo(path).isFile() && !QFileInfo(path).isSymLink() && file.open(QIODevice::ReadOnly))
        data = file.readAll();
    if (data.isEmpty())
        return OVError::fail(error, OVBriefingIOSDevice_transferError("Could not read data from BriefingState.xml"));
    const OVXMLDocument document(data);
    if (document.isNull())
        return OVError::fail(error, OVBriefingIOSDevice_transferError("Could not parse BriefingState.xml"));
    return configureBriefing(briefing, document, error);
}

// Unlike the two-argument form in the base class, this one expects that the import may already
// have filed the briefing elsewhere, and moves it. The briefing's ovID must be final before the
// call, because the description is found by it. The master user is left to the caller.
BriefingDescription *OVBriefingIOSDeviceCommunication::briefingDescriptionForBriefing(Briefing *briefing)
{
    OVManagedObjectContext *context = briefing->managedObjectContext();
    BriefingDescription *old = briefing->briefingDescription();
    BriefingDescription *description = nullptr;
    // The result of the lookup is compared again with the exact ovID, and the first equal one is
    // taken.
    for (BriefingDescription *candidate : CoreDataHelper::briefingDescriptionsForOVID(briefing->ovID(), context))
        if (candidate->ovID() == briefing->ovID()) {
            description = candidate;
            break;
        }
    if (!description) {
        description = BriefingDescriptionOperations::insertNewObjectInContext(context);
        description->setOvID(briefing->ovID());
        description->setSortOrder(OVBriefingStates::sortOrderForState(briefing->state()));
    }
    // When the import already chose the right description, old and new are the same object and
    // must not be emptied or deleted.
    if (old && old != description) {
        old->removeBriefingsObject(briefing);
        // The import filed the package under the flight folder's own identifier; a description
        // left without briefings by the move goes.
        if (old->briefings().isEmpty())
            context->deleteObject(old);
    }
    briefing->setBriefingDescription(description);
    description->addBriefingsObject(briefing);
    return description;
}

namespace {

// The version that was current before the import made the received one current: the active one
// first, then the backup, then a finalised or archived one, else the latest other version.
Briefing *OVBriefingIOSDevice_previousVersion(BriefingDescription *description, Briefing *received)
{
    // If another version is still current there is nothing to reconstruct. The search below is
    // needed when the received briefing has taken that place, or when no version is current.
    Briefing *current = description->currentBriefing();
    if (current && current != received)
        return current;
    const QList<QList<BriefingState>> ranks = {{BriefingState::ActiveMaster, BriefingState::ActiveNotMaster},
                                               {BriefingState::ActiveBackup},
                                               {BriefingState::Finalized, BriefingState::ClosedCopy, BriefingState::Archived}};
    const QList<Briefing *> others = [&] {
        QList<Briefing *> list;
        for (Briefing *b : description->briefings())
            if (b != received)
                list << b;
        return list;
    }();
    // The ranks form the outer loop, so rank outweighs position in the list: with an archived
    // version first and a backup second, the backup is returned. Versions without a state match no
    // rank and can only be returned by the last line.
    for (const QList<BriefingState> &rank : ranks)
        for (Briefing *b : others)
            if (b->state() && rank.contains(*b->state()))
                return b;
    return others.isEmpty() ? nullptr : others.last();
}

} // namespace

// The flag is dropped so that a later package is not mistaken for the one asked for. The refusal
// is sent to the peers only while a workflow is running; otherwise it is only reported to the
// caller. The error is filled in, but removing the briefing remains the caller's task.
void OVBriefingIOSDeviceCommunication::refuse(OVError *error, const OVError &refusal)
{
    m_waitingForActiveBriefing = false;
    if (m_activeBriefingWorkflow && m_activeBriefingWorkflow->isRunning()) {
        m_activeBriefingWorkflow->nextActivity();
        sendRefusedEditingActiveBriefing();
    }
    OVError::fail(error, refusal);
}

// Decides what a received briefing becomes on this device. It reads the state document, files the
// briefing under its description, checks that it may replace the current version and that no other
// flight is active, and then sets the final state. The order matters, because the switch can
// change the states of the other versions, so the old values are remembered first. On false the
// caller must remove the briefing.
bool OVBriefingIOSDeviceCommunication::configureBriefing(Briefing *briefing, const OVXMLDocument &stateDocument, OVError *error)
{
    const OVXMLElement root = stateDocument.rootElement();
    BriefingOperations::readFromXMLElement(briefing, root);
    // The stored location may be a file URL or a plain path, and both are turned into a path.
    const QString localFile = briefing->localURL_().startsWith(QLatin1String("file:")) ? QUrl(briefing->localURL_()).toLocalFile()
                                                                                       : briefing->localURL_();
    // The package is named after its hash, so "/x/abc.eff" gives "abc". This comes after reading
    // the state document, so that the name of the file held here has the last word.
    if (!QFileInfo(localFile).completeBaseName().isEmpty())
        briefing->setPackageHash(QFileInfo(localFile).completeBaseName());
    briefing->setOrigin_(QStringLiteral("device"));
    briefing->setPackageSize(qint64(QFileInfo(localFile).size()));
    briefing->setUpdateDate_(OVClock::now());

    // Remembered here because the state is cleared before the checks; the branches further down
    // decide by this value.
    const std::optional<BriefingState> receivedState = briefing->state();
    const QList<OVXMLElement> masters = root.elementsForName(QStringLiteral("MasterUser"));
    // A missing element differs from an empty one. Missing leaves the description's master as it
    // was, while an empty name is stored but matches no signed-in user.
    const std::optional<QString> masterUser = masters.isEmpty() ? std::nullopt : std::optional<QString>(masters.first().stringValue());
    BriefingDescription *description = briefingDescriptionForBriefing(briefing);
    if (masterUser) {
        description->setMasterUser(*masterUser);
        if (isSignedInUser(masterUser))
            description->setIsMaster(true);
    }

    // The received version holds no state while the checks run, so a refused briefing does not
    // keep the active state it was sent with.
    briefing->setState(std::nullopt);
    Briefing *previous = OVBriefingIOSDevice_previousVersion(description, briefing);
    // Taken before any version is made current, since that step can change states. The later
    // branches and the restoring after a refusal depend on this value.
    const std::optional<BriefingState> previousState = previous ? previous->state() : std::nullopt;
    if (previous)
        BriefingDescriptionOperations::assignCurrentBriefing(description, previous);

    // The previous version has just been made current again, so the switch judges that version and
    // not the received one, which the import may have put in its place.
    OVError switchError;
    if (!switchCurrentBriefing(briefing, description, &switchError)) {
        refuse(error, switchError);
        return false;
    }
    // A flight the user had hidden is shown again as soon as a new version of it is accepted.
    if (description->isHidden().toBool())
        description->setIsHidden(false);
    OVManagedObjectContext *context = briefing->managedObjectContext();
    // Looks for another active briefing in the whole store, not just in this description.
    // ActiveMaster is searched first, and the received briefing is left out.
    Briefing *active = nullptr;
    for (BriefingState state : {BriefingState::ActiveMaster, BriefingState::ActiveNotMaster})
        for (Briefing *candidate : CoreDataHelper::briefingsWithState(state, context))
            if (!active && candidate != briefing)
                active = candidate;

    if (briefingStateIsActive(receivedState)) {
        const QList<Briefing *> backups = CoreDataHelper::briefingsWithState(BriefingState::ActiveBackup, context);
        // A closed copy of the same flight means it has been finished on this device already, so
        // an active version of it must not come back.
        bool closedCopy = false;
        for (Briefing *closed : CoreDataHelper::briefingsWithState(BriefingState::ClosedCopy, context))
            closedCopy = closedCopy || (closed != briefing && closed->ovID() == briefing->ovID());
        // Active briefings and backups may belong to one flight only. If this device holds a
        // backup of flight A, an active version of A may come in, while one of flight B is
        // refused.
        if (closedCopy || (active && active->ovID() != briefing->ovID())
            || (!backups.isEmpty() && backups.first()->ovID() != briefing->ovID())) {
            // The switch made the received version current and moved the states; the version
            // that was current gets its place and its state back.
            if (previous) {
                description->setCurrentBriefing(previous);
                previous->setState(previousState);
            }
            refuse(error, OVBriefingIOSDevice_transferError(
                              "Briefing cannot be received! There is already an active briefing or failover copy on the device"));
            return false;
        }
        // The flag serves one package only. For a flight still open, the master mark settled above
        // picks ActiveMaster or ActiveNotMaster, and the sender is then told to step down.
        if (m_waitingForActiveBriefing) {
            m_waitingForActiveBriefing = false;
            if (m_activeBriefingWorkflow && m_activeBriefingWorkflow->isRunning()) {
                if (OVBriefingIOSDevice_isOneOf(previousState,
                                                {BriefingState::Finalized, BriefingState::ClosedCopy, BriefingState::Archived}))
                    BriefingStateOperations::changeBriefingState(briefing, BriefingState::Archived);
                else
                    BriefingStateOperations::changeBriefingState(briefing, description->isMaster().toBool() ? BriefingState::ActiveMaster
                                                                                                          : BriefingState::ActiveNotMaster);
                // Called after the state change, because the confirmation carries the XML of the
                // briefing that is active when the message is built.
                sendDidStartEditingActiveBriefing(briefing);
            }
        } else {
            // Pushed without being asked for: kept as a backup of the other device's briefing.
            BriefingStateOperations::changeBriefingState(briefing, BriefingState::ActiveBackup);
        }
        // The received version replaces the older backup. A backup that did not come from a device
        // is kept, and the size test makes sure that at least one version remains in the
        // description.
        if (previous && previousState == BriefingState::ActiveBackup && description->briefings().size() >= 2
            && previous->origin_() == QLatin1String("device"))
            BriefingDescriptionOperations::deleteBriefing(description, previous);
    } else if (receivedState == BriefingState::Finalized) {
        // A briefing finished on the other device is held here as a closed copy, not as Finalized.
        // The flight is over, so an earlier backup of it has no further use.
        BriefingStateOperations::changeBriefingState(briefing, BriefingState::ClosedCopy);
        if (previous && previousState == BriefingState::ActiveBackup)
            BriefingDescriptionOperations::deleteBriefing(description, previous);
    } else if (previous && briefingStateIsActive(previousState)) {
        BriefingDescriptionOperations::assignCurrentBriefing(description, previous);
        BriefingStateOperations::changeBriefingState(briefing, BriefingState::Archived);
    } else if (receivedState) {
        // States that need no translation are taken over as sent; a briefing received as Ready,
        // for instance, becomes Ready here.
        BriefingStateOperations::changeBriefingState(briefing, *receivedState);
    } else {
        // The sender's state document held no state of the eight.
        briefing->setState(std::nullopt);
    }
    return true;
}

// ---- Answers ------------------------------------------------------------------------------------

void OVBriefingIOSDeviceCommunication::sendDidStartEditingActiveBriefing(Briefing *briefing)
{
    // The text is composed now, so that the queued step does not need the briefing, which may have
    // been deleted by then.
    const QString text = OVLocalizedString("Briefing package has been successfully received: %1 %2").arg(briefing->displayName(), briefing->comment());
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    // Queued so that handleReceivedEffAtPath can finish and save first; the other device is then
    // told to step down only after that save has been attempted here.
    OVDispatch::async([self, text] {
        if (!self)
            return;
        // The peers are read when the message is sent. If they have all gone meanwhile, the
        // message is skipped but the workflow still ends with the success text.
        const QList<OVPeer> peers = self->connectedPeers();
        if (!peers.isEmpty())
            OVMultiPeerHandler::shared()->sendControlMessageWithMessage(self->createDidStartEditingAtiveBriefing(), peers);
        self->finishWorkflow(text);
    });
}

void OVBriefingIOSDeviceCommunication::sendRefusedEditingActiveBriefing()
{
    // Queued so that showReceiptError, which runs right after the refusal in the same step, still
    // sees the workflow before it is cancelled here.
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        const QList<OVPeer> peers = self->connectedPeers();
        if (peers.isEmpty())
            return;
        OVMultiPeerHandler::shared()->sendControlMessageWithMessage(self->createRefusedEditingActiveBriefing(), peers);
        // Cancelled after the message has been handed over. The test is needed because the
        // workflow may have been dropped while this step was waiting.
        if (self->m_activeBriefingWorkflow)
            self->m_activeBriefingWorkflow->cancel();
    });
}

// ---- Outcomes of protocol-message hand-overs ----------------------------------------------------

void OVBriefingIOSDeviceCommunication::didFinishSendingProtocolMessageFileNotification(const QVariantMap &userInfo)
{
    QString text;
    // The presence of the briefing entry marks success. Without it the hand-over counts as
    // refused, and the same signal carries that text to the listeners.
    if (userInfo.contains(QStringLiteral("briefing"))) {
        const QVariantMap briefing = userInfo.value(QStringLiteral("briefing")).toMap();
        text = OVLocalizedString("Briefing %1 %2 was successfully transferred to other device!")
                   .arg(briefing.value(QStringLiteral("displayName")).toString(), briefing.value(QStringLiteral("comment")).toString());
    } else {
        text = OVLocalizedString("Briefing was refused. Maybe there is already an activated briefing on the target device.");
    }
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    // The notification may come from another thread, while the workflow and the signal belong to
    // the main one. Only the finished text is carried over.
    OVDispatch::async([self, text] {
        if (self)
            self->finishWorkflow(text);
    });
}

// Success, an already active briefing and other errors lead to three different results: a closing
// message, the offer to roll back, and a closing message with the error in it.
void OVBriefingIOSDeviceCommunication::didFinishReceivingProtocolMessageFileNotification(const QVariantMap &userInfo)
{
    QString text;
    if (userInfo.contains(QStringLiteral("briefing"))) {
        const QVariantMap briefing = userInfo.value(QStringLiteral("briefing")).toMap();
        text = OVLocalizedString("Briefing package has been successfully received: %1 %2")
                   .arg(briefing.value(QStringLiteral("displayName")).toString(), briefing.value(QStringLiteral("comment")).toString());
    } else {
        const QVariantMap error = userInfo.value(QStringLiteral("error")).toMap();
        // Code 4001 is the one case the user can resolve here, so it brings up the roll-back offer
        // and not just a text.
        if (error.value(QStringLiteral("code")).toInt() == alreadyActiveErrorCode) {
            const QString title = error.value(QStringLiteral("title")).toString();
            const QString message = error.value(QStringLiteral("text")).toString();
            QPointer<OVBriefingIOSDeviceCommunication> self(this);
            OVDispatch::async([self, title, message] {
                if (!self)
                    return;
                // The offer is presented before the error, in the same order as in
                // showReceiptError, so that it appears once the error is closed.
                self->displayRollbackActivationDialog();
                OVAlertPresenter::presentAlert(title, message);
            });
            return;
        }
        const QString title = error.value(QStringLiteral("title")).toString();
        const QString message = error.value(QStringLiteral("text")).toString();
        // The title is preferred as the short reason; the longer text stands in when there is no
        // title.
        text = OVLocalizedString("Briefing cannot be received! Error: %1").arg(title.isEmpty() ? message : title);
    }
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    OVDispatch::async([self, text] {
        if (!self)
            return;
        // On this road the package may arrive without a running workflow. One is started so that
        // the closing message has something to be shown in.
        if (!self->m_activeBriefingWorkflow || !self->m_activeBriefingWorkflow->isRunning())
            self->startNewWorkflowWithType(BriefingWorkflowTypeRequestActiveMaster);
        self->finishWorkflow(text);
    });
}

// ---- Dialogs ------------------------------------------------------------------------------------

void OVBriefingIOSDeviceCommunication::displayRollbackActivationDialog()
{
    // Offers to give up the active state, so that a later attempt to receive the same flight is no
    // longer turned down as already active. Nothing is requested again here; the transfer has to
    // be started anew.
    OV_ASSERT_MAIN_THREAD();
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("Roll back activation"),
        OVLocalizedString("You can roll back activation to be able to receive the active briefing from other device, but your "
                          "changes may be overwritten. NOTE: there should be always only 1 active briefing and only one person "
                          "should edit particular briefing at the same time"),
        OVLocalizedString("Roll back activation"), OVLocalizedString("Cancel"), [self](bool confirmed) {
            if (!confirmed || !self)
                return;
            // Looked up when the user answers and not when the dialog opens, because the active
            // briefing may have changed in between. If none is active any more, there is nothing
            // to roll back.
            Briefing *active = CoreDataHelper::activeBriefingInContext(self->managedObjectContext());
            if (!active)
                return;
            const std::optional<BriefingState> oldState = active->state();
            BriefingStateOperations::changeBriefingState(active, BriefingState::Ready);
            OVLog::info(QStringLiteral("Briefing %1 changed state from %2 to %3")
                            .arg(active->displayName(), briefingStateText(oldState), briefingStateText(BriefingState::Ready)));
            // Saved through the briefing's own context right away, so the roll-back survives a
            // restart.
            active->managedObjectContext()->save();
        });
}

void OVBriefingIOSDeviceCommunication::showCompleteWorkflowDialog()
{
    // Stands in for the missing confirmation from the other device: the user says whether the
    // package arrived. On Cancel the briefing keeps its active state here.
    OV_ASSERT_MAIN_THREAD();
    QPointer<OVBriefingIOSDeviceCommunication> self(this);
    OVAlertPresenter::presentConfirmation(
        OVLocalizedString("Transferring active briefing"),
        OVLocalizedString("Please, confirm whether the briefing package was successfully received on other device"),
        OVLocalizedString("Confirm"), OVLocalizedString("Cancel"), [self](bool confirmed) {
            if (!confirmed || !self)
                return;
            // The other device holds the briefing now; this one keeps the backup, saved at once so
            // that a restart does not bring back a second active copy.
            if (Briefing *active = CoreDataHelper::activeBriefingInContext(self->managedObjectContext())) {
                BriefingStateOperations::changeBriefingState(active, BriefingState::ActiveBackup);
                OVPersistency::sharedPersistency()->saveContext();
            }
        });
}

// ---- Sending to every peer and the device sync timer -------------------------------------------

void OVBriefingIOSDeviceCommunication::transferBriefingToAllPeers(Briefing *briefing)
{
    // Sends copies without a workflow and without changing any state, so this device stays the
    // editor. The package is made once and used for all peers, and if it cannot be made nothing is
    // sent.
    if (!briefing || !prepareBriefingForTransfer(briefing))
        return;
    const OVFileItem item = fileItemForBriefing(briefing);
    OVMultiPeerHandler *radio = OVMultiPeerHandler::shared();
    // A copy of the keys, so peers that come or go during the loop do not disturb it.
    const QList<OVPeerSessionPeerID> peers = radio->connectedPeersDict().keys();
    // The briefing is looked up again on completion: it may be gone by then.
    const QString ovID = briefing->ovID();
    for (const OVPeerSessionPeerID &peerID : peers) {
        // Taken for each peer separately, so that the log shows the duration of that single
        // transfer.
        const QDateTime start = OVClock::now();
        OVLog::info(QStringLiteral("Sending briefing %1 to %2").arg(briefing->displayName(), peerID.displayName()));
        radio->transferFileWithFileURL(item.url(), item.name(), QStringLiteral("Briefing"), OVPeer::peerWithPeeID(peerID),
                                       [ovID, start](const QString &error) {
                                           // The callback captures only the ovID and the start
                                           // time, neither of which depends on this object or the
                                           // briefing still existing. A briefing that is no longer
                                           // active on completion is not found, and its transfer
                                           // is not logged.
                                           OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
                                           Briefing *sent = nullptr;
                                           for (BriefingState state : {BriefingState::ActiveMaster, BriefingState::ActiveNotMaster})
                                               for (Briefing *candidate : CoreDataHelper::briefingsWithState(state, context))
                                                   if (!sent && candidate->ovID() == ovID)
                                                       sent = candidate;
                                           // An empty error text means the transfer succeeded, and
                                           // it is logged under the word success.
                                           if (sent)
                                               OVLogger::sharedLogger()->logBriefingSend(
                                                   sent, error.isEmpty() ? QStringLiteral("success") : error, start, OVClock::now());
                                       });
    }
}

void OVBriefingIOSDeviceCommunication::startTimer()
{
    // Any earlier timer goes first, so a second call restarts the period and does not leave two
    // timers sending.
    stopTimer();
    m_deviceSyncTimer = new OVClockTimer(this);
    connect(m_deviceSyncTimer, &OVClockTimer::timeout, this, [this] {
        // Repeats: armed again before the send, so a slow send does not shift the period.
        if (m_deviceSyncTimer)
            m_deviceSyncTimer->start(deviceSyncIntervalMs);
        deviceSyncAction();
    });
    m_deviceSyncTimer->start(deviceSyncIntervalMs);
}

void OVBriefingIOSDeviceCommunication::stopTimer()
{
    // May be called without a running timer, as the destructor and startTimer do.
    if (!m_deviceSyncTimer)
        return;
    m_deviceSyncTimer->stop();
    // Deleted later, because the call may come from the timer's own timeout handler. The pointer
    // is cleared at once, so the handler's test sees that the timer is gone and does not arm it
    // again.
    m_deviceSyncTimer->deleteLater();
    m_deviceSyncTimer = nullptr;
}

void OVBriefingIOSDeviceCommunication::deviceSyncAction()
{
    // The peers are checked before the transfer, since preparing it packs the whole folder and
    // would be wasted with nobody connected.
    Briefing *active = CoreDataHelper::activeBriefingInContext(managedObjectContext());
    if (active && !connectedPeers().isEmpty())
        transferBriefingToAllPeers(active);
}

// ---- Packages from the peer-to-peer store -------------------------------------------------------

namespace {

// The process-wide instance of the store receipts.
class OVBriefingIOSDevice_StoreReceiver
{
public:
    OVBriefingIOSDevice_StoreReceiver()
    {
        // The sweep comes before the observer is registered, so no package announced to this
        // instance can be in progress while leftovers are cleared.
        OVBriefingReceiptLeftovers::sweep();
        communication = std::make_unique<OVBriefingIOSDeviceCommunication>();
        OVBriefingIOSDeviceCommunication *target = communication.get();
        // The observer belongs to the communication object, whose destructor removes it. The plain
        // pointer in the callback therefore does not outlive the registration.
        OVNotificationCenter::defaultCenter()->addObserver(
            target, OVBriefingIOSDeviceCommunication::peerStoreReceiveBriefingPackageNotification(),
            [target](const OVNotification &n) { target->receiveBriefingPackageViaPeerStoreNotification(n.userInfo); });
    }
    std::unique_ptr<OVBriefingIOSDeviceCommunication> communication;
};

} // namespace

void OVBriefingIOSDeviceCommunication::ensurePeerStoreBriefingReceiveObserverRegistered()
{
    // Creating the shared instance is what registers the observer, so calling shared() has the
    // same effect. Both use the same holder and share one instance.
    OV_ASSERT_MAIN_THREAD();
    OVSharedInstance<OVBriefingIOSDevice_StoreReceiver>::get([] { return new OVBriefingIOSDevice_StoreReceiver; });
}

OVBriefingIOSDeviceCommunication *OVBriefingIOSDeviceCommunication::shared()
{
    OV_ASSERT_MAIN_THREAD();
    return OVSharedInstance<OVBriefingIOSDevice_StoreReceiver>::get([] { return new OVBriefingIOSDevice_StoreReceiver; })
        ->communication.get();
}

bool OVBriefingIOSDeviceCommunication::isPeerStoreBriefingReceiveObserverRegistered()
{
    // Only looks whether the instance exists, so asking does not register the observer.
    return OVSharedInstance<OVBriefingIOSDevice_StoreReceiver>::peek() != nullptr;
}

// Turns the state in the descriptor into the one this device should hold, and on the way updates
// the description's master. With "user1" signed in, an active briefing whose master is "USER1"
// becomes ActiveMaster, and one whose master is "user2" becomes ActiveNotMaster. The description
// may be null; the names alone then decide.
std::optional<BriefingState> OVBriefingIOSDeviceCommunication::peerStoreReceiptState(const QVariantMap &attributes,
                                                                                     BriefingDescription *description,
                                                                                     std::optional<BriefingState> fallback)
{
    const QString text = attributes.value(QStringLiteral("BriefingStatus")).toString().trimmed();
    const std::optional<BriefingState> sent = briefingStateFromText(text);
    // An unreadable state must not erase a known one, so the fallback is returned and the master
    // is left untouched. The log shows at most 16 characters of the text.
    if (!sent) {
        OVLog::error(QStringLiteral("Store receipt with an unknown briefing state \"%1\"; the state is kept").arg(text.left(16)));
        return fallback;
    }
    // Who edits is decided here: the master's device holds an active briefing as ActiveMaster and
    // a finished one as Finalized, every other device as ActiveNotMaster and ClosedCopy, whatever
    // the sender held.
    const QString masterUser = attributes.value(QStringLiteral("MasterUserName")).toString();
    const QString signedInUser = OVPreferences::sharedInstance()->signedInUser();
    const bool isMaster = !masterUser.isEmpty() && !signedInUser.isEmpty()
                          && masterUser.compare(signedInUser, Qt::CaseInsensitive) == 0;
    // Only a descriptor that names the master may change it. If the entry is present but empty,
    // the mark is taken away, as an empty name matches nobody.
    if (description && attributes.contains(QStringLiteral("MasterUserName"))) {
        description->setMasterUser(masterUser);
        description->setIsMaster(isMaster);
    }
    // The description's mark is read after the update, so a descriptor without a master name keeps
    // the decision made by an earlier receipt.
    const bool master = description ? description->isMaster().toBool() : isMaster;
    if (briefingStateIsActive(sent))
        return master ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster;
    if (sent == BriefingState::Finalized || sent == BriefingState::ClosedCopy)
        return master ? BriefingState::Finalized : BriefingState::ClosedCopy;
    // States that are neither active nor finished do not depend on who edits, and are kept as
    // sent.
    return sent;
}

// Finds the briefing that already holds this package, and returns null when no hash matches. The
// announced hash and the hash of the bytes may differ, so both are tried.
Briefing *OVBriefingIOSDeviceCommunication::heldBriefingForPackage(const QString &announcedHash, const QString &bytesHash,
                                                                   OVManagedObjectContext *context)
{
    QList<Briefing *> held;
    // The order is announced hash, byte hash, then byte hash in capitals, and the first that finds
    // something ends the search. QByteArray::toHex gives small letters, so the third covers hashes
    // stored in capitals.
    for (const QString &candidate : {announcedHash, bytesHash, bytesHash.toUpper()}) {
        if (!candidate.isEmpty() && held.isEmpty())
            held = CoreDataHelper::briefingsForHash(candidate, context);
    }
    if (held.isEmpty())
        return nullptr;
    // As the import decided: the flight's current version is the one that holds the package.
    BriefingDescription *description = held.first()->briefingDescription();
    return description && description->currentBriefing() ? description->currentBriefing() : held.first();
}

void OVBriefingIOSDeviceCommunication::receiveBriefingPackageViaPeerStoreNotification(const QVariantMap &userInfo)
{
    // All values are read from the notification first, so that the worker holds its own copies and
    // does not depend on this object.
    const QVariant url = userInfo.value(QStringLiteral("localURL"));
    const QString path = url.typeId() == QMetaType::QUrl ? url.toUrl().toLocalFile() : url.toString();
    const QString hash = userInfo.value(QStringLiteral("packageHash")).toString();
    const QVariantMap attributes = userInfo.value(QStringLiteral("briefingAttributes")).toMap();
    const QString peerStoreID = userInfo.value(QStringLiteral("peerStoreID")).toString();
    const QString receivedFrom = userInfo.value(QStringLiteral("receivedFrom")).toString();
    // The package is unpacked, verified and read on a worker in a context of its own, so that a
    // large briefing never holds the window; one receipt at a time, so that two roads bringing
    // the same package cannot both make a briefing of it. The result reaches the main context
    // through the child's save.
    OVDispatch::asyncGlobal([path, hash, attributes, peerStoreID, receivedFrom] {
        // Static, so that all calls share one lock. It is held until the child context has been
        // saved, which lets the next receipt find the briefing this one made.
        static std::mutex oneReceiptAtATime;
        const std::lock_guard<std::mutex> receipt(oneReceiptAtATime);
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        // Without a context there can be no import. The fetched file is removed and the failure is
        // announced, so whoever waits for this package is not left waiting.
        if (!child) {
            QFile::remove(path);
            OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
                peerStoreDidImportBriefingPackageNotification(), nullptr,
                {{QStringLiteral("peerStoreID"), peerStoreID}, {QStringLiteral("succeeded"), false},
                 {QStringLiteral("error"), OVLocalizedString("Failed to read briefing data")}});
            return;
        }
        OVManagedObjectContext *context = child.get();
        // Runs the work where the context allows it and waits for the end, so the child context
        // and the lock outlive everything done in the block.
        context->performBlockAndWait([context, path, hash, attributes, peerStoreID, receivedFrom] {
            // Whoever fetched the package hears how its import ended, whatever the outcome.
            const auto announce = [peerStoreID](bool succeeded, const QString &why) {
                OVLog::info(succeeded ? QStringLiteral("Store package %1 imported").arg(peerStoreID)
                                      : QStringLiteral("Store package %1 refused by the import: %2").arg(peerStoreID, why));
                // Each outcome is followed by a sweep, queued on the main queue so that it does
                // not prolong the receipt.
                OVDispatch::async([] { OVBriefingReceiptLeftovers::sweep(); });
                OVNotificationCenter::defaultCenter()->postNotificationOnMainQueue(
                    peerStoreDidImportBriefingPackageNotification(), nullptr,
                    {{QStringLiteral("peerStoreID"), peerStoreID}, {QStringLiteral("succeeded"), succeeded}, {QStringLiteral("error"), why}});
            };
            // Success is announced only after the child's changes have been saved. If the save
            // fails, the receipt counts as failed even though the import itself worked.
            const auto saveAndAnnounce = [context, announce] {
                OVError saveError;
                if (!OVPersistency::sharedPersistency()->saveChildContext(context, &saveError)) {
                    OVLog::error(QStringLiteral("The received briefing could not be saved: %1").arg(saveError.description()));
                    announce(false, OVLocalizedString("Failed to read briefing data"));
                    return;
                }
                announce(true, QString());
            };
            OVError error;
            // Taken before the import, while the file still lies at this path. The search for a
            // briefing already held needs it after the file has been removed.
            const QString bytesHash = QString::fromLatin1(OVCrypto::md5OfFile(path).toHex());
            // An empty announced hash is passed as no hash at all, so that it is not taken for a
            // value to compare with.
            Briefing *briefing = OVBriefingImporter::importEFFFromPath(path, hash.isEmpty() ? std::nullopt : std::optional<QString>(hash),
                                                                       context, &error);
            if (!briefing) {
                // The fetched file is ours alone: a refused package does not stay behind.
                QFile::remove(path);
                // The very package is held here already (it came by the other road): that is a
                // receipt, and the held briefing takes the descriptor's state as it comes.
                if (error.code() == OVBriefingImporter::ErrorAlreadyExists) {
                    Briefing *held = heldBriefingForPackage(hash, bytesHash, context);
                    if (held && !attributes.isEmpty()) {
                        // Serves as the fallback for an unknown state in the descriptor and shows
                        // afterwards whether anything has changed.
                        const std::optional<BriefingState> oldState = held->state();
                        held->setState(peerStoreReceiptState(attributes, held->briefingDescription(), oldState));
                        // The date and the log entry follow a real change only, so receiving the
                        // same package twice does not make the state look newer.
                        if (held->state() != oldState) {
                            held->setStateChangeDate(OVClock::now());
                            OVLogger::sharedLogger()->logBriefing(held, oldState, held->state());
                        }
                        held->setPeerStoreID(peerStoreID);
                        held->setPeerStoreOutOfSync(false);
                        held->setReceivedFrom_(receivedFrom);
                        saveAndAnnounce();
                        return;
                    }
                    // Without a descriptor, or if the holder cannot be found, there is nothing to
                    // update. The package is present all the same, so the receipt counts as a
                    // success and no save is needed.
                    announce(true, QString());
                    return;
                }
                announce(false, error.text().isEmpty() ? error.title() : error.text());
                return;
            }
            // Without a descriptor the briefing stays as the import left it, and no store
            // identifier is set on it.
            if (attributes.isEmpty()) {
                saveAndAnnounce();
                return;
            }
            // The package was placed under the hash of its bytes; the descriptor's version hash names
            // the sender's original package and must not move the briefing off its file.
            const QString importedHash = briefing->packageHash();
            // Read before the descriptor's values are assigned, since they may overwrite it. It is
            // the state to keep if the descriptor's own cannot be read.
            const std::optional<BriefingState> previousState = briefing->state();
            // The ovID must be set first, because the next line finds the description by it and
            // moves the briefing there from the one the import had used.
            briefing->setOvID(attributes.value(QStringLiteral("BriefingServerGuid")).toString());
            BriefingDescription *description = briefingDescriptionForBriefing(briefing);
            // This road does not go through switchCurrentBriefing, so the received package becomes
            // the current version whatever state the earlier one has.
            BriefingDescriptionOperations::assignCurrentBriefing(description, briefing);
            OVProtocolMessageManager::shared()->assignCustomPropertiesDictionaryValues(attributes, briefing);
            // Puts back the hash kept above, after the descriptor's values have been assigned.
            briefing->setPackageHash(importedHash);
            // Also set after the descriptor's values, so that the state worked out for this device
            // prevails over the sender's. The description is already the final one here, so its
            // master mark is updated too.
            briefing->setState(peerStoreReceiptState(attributes, description, previousState));
            briefing->setPeerStoreID(peerStoreID);
            briefing->setPeerStoreOutOfSync(false);
            briefing->setOrigin_(QStringLiteral("device"));
            briefing->setReceivedFrom_(receivedFrom);
            saveAndAnnounce();
        });
    });
}
