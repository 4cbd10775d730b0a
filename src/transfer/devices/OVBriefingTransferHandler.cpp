/*
 * Takes in briefing packages from another device and drives the workflow that shows a transfer to
 * the user. A package, in memory or on disk, goes to a worker, which stores it under its hash,
 * unpacks and checks it in a child context, and saves that context only if the briefing is
 * accepted. Subclasses do the actual sending and answer the peer through the virtual hooks. The
 * receipts share a counter that holds back the handler's destruction, and they change the workflow
 * only through the main queue.
 */
#include "OVBriefingTransferHandler.h"
#include "transfer/devices/OVBriefingReceiptLeftovers.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVManagedObjectContext.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QThread>

namespace {

// Two briefings without an ID count as the same, but one with and one without do not: "" and ""
// match, "" and "A1" do not.
bool OVBriefingTransferHandler_sameOvID(const Briefing *a, const Briefing *b)
{
    const QString left = a->ovID();
    const QString right = b->ovID();
    if (left.isEmpty() || right.isEmpty())
        return left.isEmpty() && right.isEmpty();
    return left == right;
}

} // namespace

OVBriefingTransferHandler::OVBriefingTransferHandler(QObject *parent)
    : QObject(parent)
{
}

OVBriefingTransferHandler::~OVBriefingTransferHandler()
{
    // By now virtual calls reach only the empty hooks of this class, so a subclass whose hooks
    // matter has to wait in its own destructor first. This wait covers the subclasses that do not.
    waitForReceipts();
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->setDelegate(nullptr);
}

// Returns once the counter is zero; the acquire load pairs with the worker's decrement, so the
// receipt's work is complete and visible by then. On the main thread events are processed
// meanwhile, so that work queued there can still run. Other queued code can therefore run inside
// this call.
void OVBriefingTransferHandler::waitForReceipts()
{
    const bool main = OVDispatch::isMainThread();
    while (m_runningReceipts.load(std::memory_order_acquire) > 0) {
        if (main)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
}

void OVBriefingTransferHandler::setActiveBriefingWorkflow(std::unique_ptr<OVBriefingWorkflow> workflow)
{
    if (m_activeBriefingWorkflow) {
        m_activeBriefingWorkflow->setDelegate(nullptr);
        // Queued steps of the old workflow still refer to it; it goes once they have run.
        m_activeBriefingWorkflow.release()->deleteLater();
    }
    // A null workflow is allowed and just drops the current one.
    m_activeBriefingWorkflow = std::move(workflow);
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->setDelegate(this);
}

// The caller becomes the owner and the member is null afterwards, which is why the other methods
// test it before use. The delegate is cleared so that the workflow no longer reports to this
// handler.
std::unique_ptr<OVBriefingWorkflow> OVBriefingTransferHandler::takeActiveBriefingWorkflow()
{
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->setDelegate(nullptr);
    return std::move(m_activeBriefingWorkflow);
}

// Callers pass the untranslated text; it is looked up here, once.
OVError OVBriefingTransferHandler::refusalError(const QString &text)
{
    return OVError(QString(), 0, OVLocalizedString(text));
}

// Replaces whatever workflow is there, running or not. It acts at once rather than through the
// queue, so it belongs on the main thread.
void OVBriefingTransferHandler::startBriefingWorkflow(BriefingWorkflowType type)
{
    setActiveBriefingWorkflow(std::make_unique<OVBriefingWorkflow>(type));
    m_activeBriefingWorkflow->startTransferring();
}

void OVBriefingTransferHandler::startReceivingBriefing()
{
    QPointer<OVBriefingTransferHandler> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        self->setActiveBriefingWorkflow(std::make_unique<OVBriefingWorkflow>(BriefingWorkflowTypeSocketReceive));
        self->m_activeBriefingWorkflow->startReceiving();
    });
}

void OVBriefingTransferHandler::finishBriefingWorkflow(const QString &message)
{
    QPointer<OVBriefingTransferHandler> self(this);
    OVDispatch::async([self, message] {
        if (!self)
            return;
        // A receipt can end without a running workflow, for instance when the user cancelled it or
        // none was started. One is started then, so that the closing message has somewhere to
        // appear.
        if (!self->m_activeBriefingWorkflow || !self->m_activeBriefingWorkflow->isRunning())
            self->startBriefingWorkflow(BriefingWorkflowTypeSocketReceive);
        self->m_activeBriefingWorkflow->finishWith(message, closingMessageSeconds, true);
    });
}

// The workflow is cancelled with or without an error, and the error's text is not shown here.
void OVBriefingTransferHandler::didFinishWithError(const std::optional<OVError> &)
{
    if (m_activeBriefingWorkflow)
        m_activeBriefingWorkflow->cancel();
}

void OVBriefingTransferHandler::sendActiveBriefing()
{
    Briefing *active = CoreDataHelper::activeBriefingInContext(managedObjectContext());
    if (!active)
        return;
    // Started only once an active briefing is found, so that without one the user sees nothing.
    startBriefingWorkflow(BriefingWorkflowTypeSocketSend);
    m_activeBriefingWorkflow->nextActivity();
    sendBriefing(active);
    // This step does not mean that the package has arrived: a subclass may return from
    // sendBriefing() while packing and sending go on elsewhere. For device transfers the peer's
    // reply ends the workflow.
    m_activeBriefingWorkflow->nextActivity();
}

void OVBriefingTransferHandler::sendBriefing(Briefing *) {}
// Both receipt hooks are called inside the receipt's context block, before the save. An override
// that touches the window has to pass that work to the main queue.
void OVBriefingTransferHandler::didReceiveBriefing(const Descriptor &, Briefing *) {}
void OVBriefingTransferHandler::didFailReceivingBriefing(const Descriptor &, const OVError &, Briefing *) {}

// Saves from the inside out: first the briefing's own context, through the persistency if it is a
// child, then the shared context. In the other order the shared save would miss the child's
// changes. With a null briefing only the shared context is saved.
void OVBriefingTransferHandler::saveManagedObjectContext(Briefing *briefing)
{
    OVManagedObjectContext *context = briefing ? briefing->managedObjectContext() : nullptr;
    if (context && context->parentContext())
        OVPersistency::sharedPersistency()->saveChildContext(context);
    else if (context)
        context->save();
    OVPersistency::sharedPersistency()->saveContext();
}

// The empty path marks the package as held in memory; its hash is computed on the worker.
void OVBriefingTransferHandler::receiveBriefingData(const QByteArray &data, const Descriptor &customProperties)
{
    startReceipt(ReceivedPackage{data, QString(), QString()}, customProperties);
}

// The file belongs to the receipt from here on and is moved or deleted by it, so the caller must
// not use the path again. The given MD5 serves as the package's hash and is not computed again.
void OVBriefingTransferHandler::receiveBriefingFile(const QString &path, const QString &md5, const Descriptor &customProperties)
{
    startReceipt(ReceivedPackage{QByteArray(), path, md5}, customProperties);
}

// The counter goes up on the calling thread, before the work is queued. If the worker raised it,
// waitForReceipts() could see zero while a receipt was still waiting to start, and the handler
// would be gone when it ran.
void OVBriefingTransferHandler::startReceipt(ReceivedPackage package, const Descriptor &customProperties)
{
    // The worker never reads the guard: the handler stays until the count is back down (its end
    // waits for it), and the guard is only handed on to the main queue.
    m_runningReceipts.fetch_add(1, std::memory_order_acq_rel);
    QPointer<OVBriefingTransferHandler> self(this);
    OVBriefingTransferHandler *handler = this;
    OVDispatch::asyncGlobal([handler, self, package = std::move(package), customProperties] {
        handler->receiveInChildContext(package, customProperties, self);
        // The last the receipt does with the handler.
        handler->m_runningReceipts.fetch_sub(1, std::memory_order_acq_rel);
    });
}

void OVBriefingTransferHandler::receiveInChildContext(const ReceivedPackage &package, const Descriptor &customProperties,
                                                      const QPointer<OVBriefingTransferHandler> &guard)
{
    const QByteArray &data = package.data;
    const bool onDisk = !package.filePath.isEmpty();
    // A package on disk is the handler's: it becomes the stored package or goes.
    struct Taken
    {
        QString path;
        // Covers each way out of the receipt: unless the path was cleared after the move, the
        // arrived file is deleted. For a package in memory the path is empty and nothing happens.
        ~Taken()
        {
            if (!path.isEmpty())
                QFile::remove(path);
        }
    } taken{package.filePath};
    const QString hash = onDisk ? package.md5.toLower()
                                : QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex());
    // Changes stay in this child context until saveManagedObjectContext() passes them on, so a
    // refused briefing does not reach the store through this method.
    std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    OVManagedObjectContext *context = child.get();
    // A return inside this block leaves only the block. The end notice and the sweep below follow
    // whatever the outcome.
    context->performBlockAndWait([&] {
        // Stored hashes may be in either case, so both are looked up. A hash without letters finds
        // the same briefing twice, which does no harm because backupHandedBack() stops at the
        // first match.
        const QList<Briefing *> sameHash = CoreDataHelper::briefingsForHash(hash, context) + CoreDataHelper::briefingsForHash(hash.toUpper(), context);
        if (!sameHash.isEmpty()) {
            if (Briefing *backup = backupHandedBack(sameHash, customProperties, context)) {
                saveManagedObjectContext(backup);
                return;
            }
            // The package is already held and is no returning backup, so no second briefing is
            // made and the workflow is closed.
            QPointer<OVBriefingTransferHandler> self = guard;
            OVDispatch::async([self] {
                if (self && self->m_activeBriefingWorkflow)
                    self->m_activeBriefingWorkflow->cancel();
            });
            return;
        }
        const QString folder = OVPathUtilities::orvantaBriefingsFolderPath();
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        // Stored under the lower-case hash, which is where the package's briefing looks for it.
        const QString path = QDir(folder).filePath(hash + QStringLiteral(".zip"));
        if (onDisk) {
            // Whole and hashed as it arrived: moved into place, never copied.
            QFile::remove(path);
            // QFile::rename does not overwrite, hence the removal just before. If the move fails,
            // the path stays set and the arrived file is deleted at the end.
            if (!QFile::rename(taken.path, path))
                return;
            taken.path.clear();
        } else {
            // QSaveFile puts the file under its final name only on commit, so a short write or an
            // interruption leaves no partial zip under the hash.
            QSaveFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
                return;
        }
        // A null result means refused: the hook has been told and the unpacked folders are gone,
        // which leaves just the stored zip to remove.
        if (Briefing *briefing = validateReceivedBriefing(path, hash, customProperties, context))
            saveManagedObjectContext(briefing);
        else
            QFile::remove(path);
    });
    // The end is told on the main thread, where the handler lives and may already be gone: the
    // window or the test that waited for the import can drop it as soon as the save is seen.
    QPointer<OVBriefingTransferHandler> self = guard;
    OVDispatch::async([self] {
        if (self)
            Q_EMIT self->receiptDidEnd();
        // What an interrupted receipt of an earlier run left goes after this one.
        OVBriefingReceiptLeftovers::sweep();
    });
}

Briefing *OVBriefingTransferHandler::backupHandedBack(const QList<Briefing *> &sameHash, const Descriptor &customProperties,
                                                      OVManagedObjectContext *context)
{
    // A briefing handed on without a change since this device handed it away comes as the very
    // package its backup ("4") was received as. It is no second copy: the editing comes back, so
    // the backup becomes the active briefing again, as a new receipt would have, and the sender
    // is told so (else it would wait for an answer that never comes).
    const QString ovID = customProperties.value(QStringLiteral("BriefingServerGuid"));
    const QString sentState = customProperties.value(QStringLiteral("BriefingStatus"));
    // All three must hold: the message names a briefing, the sender had it active, and nothing is
    // active here. Otherwise taking the backup back could leave two active briefings on this
    // device.
    if (ovID.isEmpty() || !briefingStateIsActive(briefingStateFromText(sentState)) || CoreDataHelper::activeBriefingInContext(context))
        return nullptr;
    for (Briefing *backup : sameHash) {
        BriefingDescription *description = backup->briefingDescription();
        if (backup->state() != BriefingState::ActiveBackup || backup->ovID() != ovID || !description)
            continue;
        // Whether this device edits as master comes from its own description, not from the state
        // the sender had.
        BriefingStateOperations::changeBriefingState(backup,
                                                     description->isMaster().toBool() ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster);
        backup->setReceivedFrom_(customProperties.value(QStringLiteral("DeviceName")));
        backup->setUpdateDate_(OVClock::now());
        didReceiveBriefing(customProperties, backup);
        return backup;
    }
    return nullptr;
}

// Builds the briefing from the stored package and decides whether it may become the active one.
// The state checks come after the switch of versions, so a refusal has changes to undo; the device
// subclass does that by rolling back the context in its hook. Returns the unsaved briefing, or
// null if refused.
Briefing *OVBriefingTransferHandler::validateReceivedBriefing(const QString &packagePath, const QString &packageHash,
                                                              const Descriptor &customProperties, OVManagedObjectContext *context)
{
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    if (!briefing)
        return nullptr;
    auto fail = [&](const OVError &error) -> Briefing * {
        // What the package unpacked goes with the refused briefing.
        BriefingPackage::removeWorkingFolder(briefing);
        BriefingPackage::removeTemporaryFolder(briefing);
        // The hook comes last because a rollback in it undoes the insertion of the briefing, which
        // the folder removals above still need.
        didFailReceivingBriefing(customProperties, error, briefing);
        return nullptr;
    };

    // The location has to be set before the unpacking, which is given nothing but the briefing.
    briefing->setLocalURL_(packagePath);
    briefing->setPackageHash(packageHash);
    BriefingPackage::expandArchive(briefing);
    if (!briefing->arincEFF())
        return fail(refusalError(QStringLiteral("Cannot open briefing on target device")));

    QVariantMap dictionary;
    for (auto it = customProperties.cbegin(); it != customProperties.cend(); ++it)
        dictionary.insert(it.key(), it.value());
    OVProtocolMessageManager::shared()->assignCustomPropertiesDictionaryValues(dictionary, briefing);
    // Set again after the sender's properties were assigned: whatever they contained, the record
    // keeps the hash that names the stored file.
    briefing->setPackageHash(packageHash);
    briefing->setReceivedFrom_(customProperties.value(QStringLiteral("DeviceName")));
    briefing->setOrigin_(QStringLiteral("device"));
    briefing->setPackageSize(qint64(OVUtilities::fileSizeAtPath(packagePath)));
    BriefingOperations::recordStoredPackage(briefing);
    briefing->setUpdateDate_(OVClock::now());

    // This is the state the sender gave, kept because the switch below may change it; the check
    // for an active briefing needs the original.
    const std::optional<BriefingState> receivedState = briefing->state();
    // A missing name and an empty one stay distinct: without the key no value is passed on, with
    // an empty entry an empty string is.
    const std::optional<QString> masterUser = customProperties.contains(QStringLiteral("MasterUserName"))
        ? std::optional<QString>(customProperties.value(QStringLiteral("MasterUserName")))
        : std::nullopt;
    BriefingDescription *description = briefingDescriptionForBriefing(briefing, masterUser);
    Briefing *previous = description->currentBriefing();
    // Read before the switch moves the states.
    const std::optional<BriefingState> previousState = previous ? previous->state() : std::nullopt;
    const bool previousFinished = previousState == BriefingState::Finalized || previousState == BriefingState::ClosedCopy
                                  || previousState == BriefingState::Archived;
    const bool previousWasBackup = previousState == BriefingState::ActiveBackup;

    OVError switchError;
    if (!switchCurrentBriefing(briefing, description, &switchError))
        return fail(switchError);
    // A new version brings a hidden description back into view.
    if (description->isHidden().toBool())
        description->setIsHidden(false);

    if (!briefingStateIsActive(receivedState))
        return fail(refusalError(QStringLiteral("Only activated briefing can be handled on target device")));
    // The received briefing already carries an active state; it is not its own rival.
    const auto firstOther = [&](std::initializer_list<BriefingState> states) -> Briefing * {
        for (BriefingState state : states)
            for (Briefing *candidate : CoreDataHelper::briefingsWithState(state, context))
                if (candidate != briefing)
                    return candidate;
        return nullptr;
    };
    // Looks at one editing rival and one backup, either of which may be null. Another version with
    // the same ID is no rival: a backup "7" lets a received "7" through, while an active "9"
    // refuses it. This check precedes the one for finished briefings, so if both apply the peer
    // hears about the rival.
    for (Briefing *other : {firstOther({BriefingState::ActiveMaster, BriefingState::ActiveNotMaster}), firstOther({BriefingState::ActiveBackup})})
        if (other && !OVBriefingTransferHandler_sameOvID(other, briefing))
            return fail(refusalError(QStringLiteral("There is another active briefing on target device")));
    if (previousFinished)
        return fail(refusalError(QStringLiteral("Briefing is already finalized/archived on target device")));

    // The sender's state is replaced by this device's own role.
    BriefingStateOperations::changeBriefingState(briefing,
                                                 description->isMaster().toBool() ? BriefingState::ActiveMaster : BriefingState::ActiveNotMaster);
    didReceiveBriefing(customProperties, briefing);

    // The new version takes the place of the backup it came back for. The old one is deleted only
    // if it also came from a device and the description holds more than one briefing; a backup of
    // other origin stays. The caller's save makes the deletion permanent.
    if (previous && previous != briefing && previousWasBackup && description->briefings().size() > 1
        && previous->origin_() == QLatin1String("device"))
        context->deleteObject(previous);
    return briefing;
}
