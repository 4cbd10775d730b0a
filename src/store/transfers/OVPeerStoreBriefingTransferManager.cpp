/*
 * Hands a briefing from one device to another through a row of a shared collection, which both
 * ends watch. The sender packs the briefing on a worker, inserts the row as pending and follows
 * its status; the receiver claims the flight, fetches the attachment, gives the package to the
 * import and writes accepted, then completed or declined. A delivery evaluates the rows afresh, so
 * sets of row IDs keep a step from running twice. Rows, sets and overlay belong to the main
 * thread; work from elsewhere comes back through queued blocks.
 */
#include "store/transfers/OVPeerStoreBriefingTransferManager.h"

#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/model/BriefingStateOperations.h"
#include "briefings/model/OVBriefingUtilities.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferencesUtilities.h"
#include "store/OVPeerStoreBriefingReceipts.h"
#include "store/OVPeerStoreManager.h"
#include "transfer/devices/OVBriefingIOSDeviceCommunication.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <future>
#include <optional>

namespace {

// A static inside a function exists from its first use, so the presenter can be set at any moment
// of start-up, whatever the order in which other statics are built. It is empty until then.
OVPeerStoreBriefingTransferManager::TargetPickerPresenter &OVPeerStoreBriefingTransferManager_picker()
{
    static OVPeerStoreBriefingTransferManager::TargetPickerPresenter presenter;
    return presenter;
}

// A row field that counts only when it is text.
std::optional<QString> OVPeerStoreBriefingTransferManager_text(const QVariantMap &values, const QString &key)
{
    // A missing key gives an invalid variant and so no text, just as a number or a map does.
    // Callers compare the optional directly with a peer key or a status, and "no text" then equals
    // neither.
    const QVariant value = values.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

bool OVPeerStoreBriefingTransferManager_isMap(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

QString OVPeerStoreBriefingTransferManager_senderName()
{
    const QString name = OVPreferencesUtilities::generatedDeviceName();
    return name.isEmpty() ? QStringLiteral("No User found") : name;
}

// Copies the fetched attachment to its place through a temporary sibling: the target appears only
// complete, and a failed copy leaves nothing behind.
bool OVPeerStoreBriefingTransferManager_storePackage(const OVPeerStoreAttachment &attachment, const QString &path)
{
    // The store keeps an attachment as it came and never writes it again: a second name for its
    // bytes is enough (a copy where the folders lie on different file systems).
    QFile::remove(path);
    // The target was removed first because this call does not replace a file that is already
    // there, for instance one left by an earlier hand-over of the same version.
    return OVFileCopy::linkOrCopyWithoutReplacing(attachment.path(), path);
}

} // namespace

OVPeerStoreBriefingTransferManager::OVPeerStoreBriefingTransferManager(OVPeerStore *peerStore, QObject *parent)
    : OVBriefingTransferHandler(parent), m_peerStore(peerStore), m_peerStoreStore(peerStore)
{
    OV_ASSERT_MAIN_THREAD();
}

OVPeerStoreBriefingTransferManager::~OVPeerStoreBriefingTransferManager()
{
    // A receipt still running calls this class's save.
    waitForReceipts();
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    QObject::disconnect(m_saveConnection);
    QObject::disconnect(m_receiptsConnection);
    // Flights still claimed for this road are given back, or the briefings manager would go on
    // waiting for imports nobody follows any more. The receipts signal is disconnected beforehand,
    // so a release cannot start a waiting transfer on an object that is being destroyed.
    for (auto it = m_importingTransfers.cbegin(); it != m_importingTransfers.cend(); ++it)
        OVPeerStoreBriefingReceipts::shared()->release(it.value(), OVPeerStoreBriefingReceipts::Road::Transfer);
    // The overlay is left to the event loop for deletion instead of being destroyed here, as it
    // may still be showing its closing message.
    if (m_closingWorkflow)
        m_closingWorkflow.release()->deleteLater();
}

OVPeerStoreBriefingTransferManager *OVPeerStoreBriefingTransferManager::current()
{
    // Null when there is no transfer manager, and also when the one in place is of another class
    // behind the same interface.
    return dynamic_cast<OVPeerStoreBriefingTransferManager *>(OVPeerStoreManager::shared()->peerStoreBriefingTransferManager());
}

void OVPeerStoreBriefingTransferManager::setTargetPickerPresenter(TargetPickerPresenter presenter)
{
    OVPeerStoreBriefingTransferManager_picker() = std::move(presenter);
}

OV_SEAM(OVPeerStoreBriefingTransferManager::setTargetPickerPresenter, OVPeerStoreBriefingTransferManager_picker(),
        OVPeerStoreBriefingTransferManager::setTargetPickerPresenter({}));

// The collection name is appended directly, so the prefix has to end with a space.
QString OVPeerStoreBriefingTransferManager::statement(const QString &prefix) const
{
    return prefix + briefingTransferCollectionName;
}

QString OVPeerStoreBriefingTransferManager::insertStatement() const
{
    // The merge is what makes partial documents possible: a status write carries just the ID, the
    // status, the timestamp and perhaps an error, and the sender, the receiver and the attachment
    // already in the row stay as they are. It also lets a second hand-over of the same version
    // reuse its row.
    return QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc)\nON ID CONFLICT DO MERGE").arg(briefingTransferCollectionName);
}

// ---- Collection and status machine ---------------------------------------------------------------

void OVPeerStoreBriefingTransferManager::startObserving()
{
    OV_ASSERT_MAIN_THREAD();
    OVPeerStore *store = m_peerStoreStore.data();
    const QString select = statement(QStringLiteral("SELECT * FROM "));
    // Both handles are let go before new ones are made, so a repeated call does not have the rows
    // delivered twice. The subscription asks the other devices for the rows and the observer
    // delivers them here; if either cannot be registered, that is logged and the rest is still set
    // up.
    m_subscription.reset();
    m_peerStoreLiveQuery.reset();
    if (store) {
        OVError error;
        m_subscription = store->registerSubscription(select, {}, &error);
        if (!m_subscription)
            OVLog::info(QStringLiteral("Briefing transfers subscription error: ") + error.description());
        QPointer<OVPeerStoreBriefingTransferManager> self(this);
        m_peerStoreLiveQuery = store->registerObserver(select, {}, this, [self](const QList<OVPeerStoreQueryResultItem> &items) {
            if (!self)
                return;
            // A delivery holds the full result of the query, not just what changed, so the rows
            // are all passed on. The handlers must therefore bear seeing the same row in the same
            // status many times.
            QList<int> indices;
            for (int i = 0; i < items.size(); ++i)
                indices.append(i);
            self->handleTransferRows(indices, items);
        }, &error);
        if (!m_peerStoreLiveQuery)
            OVLog::info(QStringLiteral("Briefing transfers observer error: ") + error.description());
    }
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // Removed and added again, here and for the import notification below, so that a second start
    // does not leave two observers and handle one notification twice.
    center->removeObserver(this, OVPeerStoreManager::peerStoreLostConnectionNotification());
    center->addMainQueueObserver(this, OVPeerStoreManager::peerStoreLostConnectionNotification(),
                                 [this](const OVNotification &) { lostPeerStoreConnectionNotification(); });
    // The old connection goes even when there is no main context to connect to; receiving then
    // does without the save signal.
    QObject::disconnect(m_saveConnection);
    if (OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext())
        m_saveConnection = connect(main, &OVManagedObjectContext::didSave, this,
                                   [this](const OVContextSaveInfo &info) { managedObjectContextDidSave(info); });
    center->removeObserver(this, OVBriefingIOSDeviceCommunication::peerStoreDidImportBriefingPackageNotification());
    center->addMainQueueObserver(this, OVBriefingIOSDeviceCommunication::peerStoreDidImportBriefingPackageNotification(),
                                 [this](const OVNotification &n) {
                                     packageImportDidEnd(n.userInfo.value(QStringLiteral("peerStoreID")).toString(),
                                                         n.userInfo.value(QStringLiteral("succeeded")).toBool(),
                                                         n.userInfo.value(QStringLiteral("error")).toString());
                                 });
    // A transfer that waited for the briefings manager to bring the same flight in goes on.
    QObject::disconnect(m_receiptsConnection);
    m_receiptsConnection = connect(OVPeerStoreBriefingReceipts::shared(), &OVPeerStoreBriefingReceipts::released, this,
                                   [this](const QString &ovID) {
                                       // The entry is taken out before it is used, so one release
                                       // restarts a waiting transfer once. A flight nobody waited
                                       // for yields an empty pair, recognised by its empty row ID.
                                       // The row goes through all the checks of acceptTransfer
                                       // again, since the same version may have arrived meanwhile.
                                       const auto waiting = m_deferredTransfers.take(ovID);
                                       if (!waiting.second.isEmpty())
                                           handlePendingTransfer(waiting.first);
                                   });
}

void OVPeerStoreBriefingTransferManager::observePeers()
{
    OV_ASSERT_MAIN_THREAD();
    // The old handle is dropped first, so without a store no observer remains. The peers already
    // listed are kept until the next presence change or stopObserving.
    m_observer.reset();
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    if (!store)
        return;
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    m_observer = store->observePresence(this, [self](const OVPeerStorePresenceGraph &graph) {
        if (self)
            self->presenceDidChange(graph);
    });
}

// Keeps one peer per address, because sendBriefingFromViewController goes by the count: two peers
// on one address are one device and get the briefing directly, where two addresses bring up the
// picker.
void OVPeerStoreBriefingTransferManager::presenceDidChange(const OVPeerStorePresenceGraph &graph)
{
    m_peerStorePeers.clear();
    QSet<QString> addresses;
    for (const OVPeerStorePeer &peer : graph.remotePeers) {
        if (addresses.contains(peer.address))
            continue;
        addresses.insert(peer.address);
        m_peerStorePeers.append(peer);
    }
}

// Ends both roads and forgets the store, after which status writes, deletions and fetches find
// none and stop early. The receipts signal is cut and the waiting transfers are dropped before the
// flights are released; in the other order a release could restart a transfer in the middle of the
// shutdown. The store pointer is not set again by startObserving, so a later start on this object
// would register no queries.
void OVPeerStoreBriefingTransferManager::stopObserving()
{
    OV_ASSERT_MAIN_THREAD();
    m_subscription.reset();
    m_peerStoreLiveQuery.reset();
    // Released, not stopped one by one: letting a handle go ends its fetch.
    m_activeAttachmentFetchers.clear();
    m_observer.reset();
    m_peerStorePeers.clear();
    m_peerStoreStore.clear();
    m_pendingFinishReceiveWorkflowAfterImport = false;
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    QObject::disconnect(m_saveConnection);
    QObject::disconnect(m_receiptsConnection);
    m_deferredTransfers.clear();
    for (auto it = m_importingTransfers.cbegin(); it != m_importingTransfers.cend(); ++it)
        OVPeerStoreBriefingReceipts::shared()->release(it.value(), OVPeerStoreBriefingReceipts::Road::Transfer);
    m_importingTransfers.clear();
}

QString OVPeerStoreBriefingTransferManager::localPeerKey()
{
    OVPeerStore *store = OVPeerStoreManager::shared()->peerStore();
    return store ? store->peerKey() : QString();
}

// Compares the keys of each row with this device's own and calls the matching side. The two tests
// are independent, so a row that names this device as both sender and receiver is handled in both
// roles. Rows between two other devices match neither and are passed over.
void OVPeerStoreBriefingTransferManager::handleTransferRows(const QList<int> &indices, const QList<OVPeerStoreQueryResultItem> &items)
{
    OV_ASSERT_MAIN_THREAD();
    const QString local = localPeerKey();
    // Without a key of its own the device is neither sender nor receiver of any row.
    if (local.isEmpty())
        return;
    for (int index : indices) {
        if (index < 0 || index >= items.size())
            continue;
        const Values values = items.at(index).value();
        const QString docID = OVPeerStoreBriefingTransferManager_text(values, QStringLiteral("_id")).value_or(QString());
        if (OVPeerStoreBriefingTransferManager_text(values, receiverIDAttributeName) == local)
            reactAsReceiver(docID, values);
        if (OVPeerStoreBriefingTransferManager_text(values, senderIDAttributeName) == local)
            reactAsSender(docID, values);
    }
}

void OVPeerStoreBriefingTransferManager::logIgnoredRow(const QString &docID, const QString &why)
{
    // Every delivery evaluates every row again; one line per row and reason is enough.
    const QString key = docID + QLatin1Char('\n') + why;
    if (m_loggedRows.contains(key))
        return;
    m_loggedRows.insert(key);
    OVLog::info(QStringLiteral("Briefing transfer %1 ignored: %2").arg(docID, why));
}

// Moves the receiving side on by the row's status. A pending row starts or continues the receipt,
// a declined one ends the overlay with its reason, and a completed one is deleted after a delay.
// The mark of a handed-over package is dropped as soon as another status shows: the same version
// sent again has the same row ID, and its new pending status would otherwise be ignored.
void OVPeerStoreBriefingTransferManager::reactAsReceiver(const QString &docID, const Values &values)
{
    const std::optional<QString> status = OVPeerStoreBriefingTransferManager_text(values, statusAttributeName);
    // A package handed to the import is not fetched again while the row has not yet shown the
    // "accepted" written after it.
    if (status != statusPending)
        m_handedOverTransfers.remove(docID);
    if (status == statusPending) {
        if (!m_handedOverTransfers.contains(docID))
            handlePendingTransfer(values);
    } else if (status == statusAccepted) {
        // Nothing to do here: after "accepted" the end of the import moves the row on, through
        // packageImportDidEnd or managedObjectContextDidSave.
        return;
    } else if (status == statusDeclined) {
        handleDeclinedTransfer(values);
    } else if (status == statusCompleted) {
        scheduleDeletion(docID);
    } else {
        logIgnoredRow(docID, QStringLiteral("unknown status ") + values.value(statusAttributeName).toString());
    }
}

// Follows the receiver's answers on the sending side. Messages and overlay steps depend on this
// device's own running send, but a completed row is scheduled for deletion in any case, so that
// rows of earlier sends do not pile up.
void OVPeerStoreBriefingTransferManager::reactAsSender(const QString &docID, const Values &values)
{
    const std::optional<QString> status = OVPeerStoreBriefingTransferManager_text(values, statusAttributeName);
    // Only the answer to this device's own running send counts; a row left from an earlier
    // hand-over of the same version says nothing about this one until the new row is in.
    const bool ownSend = !docID.isEmpty() && docID == m_sendingTransferID && m_sendRowInserted;
    if (status == statusPending) {
        return;
    } else if (status == statusAccepted) {
        // The package is stored on the receiver; its import gets a time-out of its own.
        if (ownSend && !m_sendAccepted) {
            // Set before the overlay moves on, because an accepted row is delivered again with
            // each change of the collection, and each delivery would otherwise push the overlay
            // one activity further.
            m_sendAccepted = true;
            if (OVBriefingWorkflow *workflow = activeBriefingWorkflow(); workflow && workflow->isRunning())
                workflow->nextActivity();
        }
    } else if (status == statusDeclined) {
        const std::optional<QString> error = OVPeerStoreBriefingTransferManager_text(values, errorAttributeName);
        if (ownSend && error) {
            // Clearing the ID makes the next delivery of this declined row count as not this
            // device's send, so the reason is shown once. A declined row without an error text
            // leaves the send as it is.
            m_sendingTransferID.clear();
            finishWorkflow(*error);
        }
    } else if (status == statusCompleted) {
        if (ownSend) {
            QPointer<OVPeerStoreBriefingTransferManager> self(this);
            // Queued, so that the change of the briefing's state and the save it brings run after
            // the rows of this delivery have been handled, not in the middle of them.
            OVDispatch::async([self] {
                if (self)
                    self->reportTransferSuccess();
            });
        }
        scheduleDeletion(docID);
    } else {
        logIgnoredRow(docID, QStringLiteral("unknown status ") + values.value(statusAttributeName).toString());
    }
}

// Deletes a row after a delay instead of at once, so that the other device still gets to see
// "completed"; for the sender that status is the proof of success. The set allows one timer per
// row, however often the row is delivered in the meantime.
void OVPeerStoreBriefingTransferManager::scheduleDeletion(const QString &docID)
{
    if (m_scheduledDeletions.contains(docID))
        return;
    m_scheduledDeletions.insert(docID);
    auto *timer = new OVClockTimer(this);
    connect(timer, &OVClockTimer::timeout, this, [this, timer, docID] {
        timer->deleteLater();
        // Taken out before the delete is tried: if the delete fails, the next delivery of the
        // completed row can schedule another.
        m_scheduledDeletions.remove(docID);
        deleteTransfer(docID);
    });
    timer->start(deletionDelayMilliseconds);
}

// Queues a status for a row and starts the writing when nothing is under way. The error is written
// only when given. Without a store the status is logged as lost and not kept for later.
void OVPeerStoreBriefingTransferManager::updateTransferStatus(const QString &docID, const QString &status,
                                                              const std::optional<QString> &error)
{
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store) {
        OVLog::info(QStringLiteral("Error updating transfer status: the store is not running"));
        return;
    }
    QVariantMap fields{{QStringLiteral("_id"), docID},
                       {statusAttributeName, status},
                       {timestampAttributeName, double(OVClock::now().toMSecsSinceEpoch()) / 1000.0}};
    if (error)
        fields.insert(errorAttributeName, *error);
    // Statements run on a pool: the writes of one row go one after the other, so that a later
    // status ("completed") can never be overtaken by an earlier one ("accepted").
    QList<QVariantMap> &queue = m_statusWrites[docID];
    queue.append(fields);
    // The first entry is the write in progress and stays queued until it has ended. "accepted" on
    // an empty queue makes the size 1 and starts at once; "completed" straight after makes it 2
    // and waits until the callback of the first one calls writeNextStatus.
    if (queue.size() == 1)
        writeNextStatus(docID);
}

// Writes the first status of a row's queue and calls itself from the callback until the queue is
// empty, when the row's entry is removed. A failed write is logged and taken off like a successful
// one, so it is not tried again but does not block the statuses behind it. If the store is gone,
// the whole queue of the row is dropped.
void OVPeerStoreBriefingTransferManager::writeNextStatus(const QString &docID)
{
    OVPeerStore *store = m_peerStoreStore.data();
    const auto queued = m_statusWrites.constFind(docID);
    if (queued == m_statusWrites.constEnd() || queued->isEmpty()) {
        m_statusWrites.remove(docID);
        return;
    }
    if (!store) {
        OVLog::info(QStringLiteral("Error updating transfer status: the store is not running"));
        m_statusWrites.remove(docID);
        return;
    }
    const QVariantMap fields = queued->first();
    const QString status = fields.value(statusAttributeName).toString();
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    store->executeAsync(insertStatement(), {{QStringLiteral("doc"), fields}},
                        [self, docID, status](std::optional<OVPeerStoreQueryResult>, std::optional<OVError> failure) {
                            if (failure)
                                OVLog::info(QStringLiteral("Error updating transfer status: ") + failure->description());
                            if (!self)
                                return;
                            auto queue = self->m_statusWrites.find(docID);
                            if (queue != self->m_statusWrites.end() && !queue->isEmpty())
                                queue->removeFirst();
                            // A slot of this signal may destroy the manager, hence the second look
                            // at the guarded pointer before going on. The entry is already off the
                            // queue, so a status added by the slot cannot be removed in place of
                            // the one just written.
                            Q_EMIT self->transferStatusWritten(docID, status, !failure);
                            if (self)
                                self->writeNextStatus(docID);
                        });
}

void OVPeerStoreBriefingTransferManager::deleteTransfer(const QString &docID)
{
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store)
        return;
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    store->executeAsync(statement(QStringLiteral("DELETE FROM ")) + QStringLiteral(" WHERE _id = :id"), {{QStringLiteral("id"), docID}},
                        [self, docID](std::optional<OVPeerStoreQueryResult>, std::optional<OVError> failure) {
                            // A failed delete sends no signal and is not logged; the row stays,
                            // and its next delivery as completed schedules the deletion anew.
                            if (self && !failure)
                                Q_EMIT self->transferDeleted(docID);
                        });
}

void OVPeerStoreBriefingTransferManager::completeTransferWithID(const QString &docID)
{
    // The order matters to the sender: "completed" has to reach it before the row disappears, so
    // the status is queued now and the deletion waits for its timer.
    updateTransferStatus(docID, statusCompleted);
    scheduleDeletion(docID);
}

// Completes the row that belongs to a briefing when only the briefing's ID is known, as after a
// save. It reads the whole collection and compares the ID inside each row's properties. No store,
// an empty ID or no matching row leaves everything as it is.
void OVPeerStoreBriefingTransferManager::completeTransferForBriefingID(const QString &ovID)
{
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store || ovID.isEmpty())
        return;
    // Remembered before the query starts: the receipt may end while it runs, and endReceiving
    // clears the member. With rows R1 and R2 of one briefing and R2 being received, R2 is chosen
    // even if R1 comes first.
    const QString receiving = m_receivingTransferID;
    const QString local = localPeerKey();
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    store->executeAsync(statement(QStringLiteral("SELECT * FROM ")), {},
                        [self, ovID, receiving, local](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError>) {
                            if (!self || !result)
                                return;
                            QString chosen;
                            bool found = false;
                            for (const OVPeerStoreQueryResultItem &item : result->items) {
                                const Values values = item.value();
                                if (briefingServerGuid(values) != ovID)
                                    continue;
                                const QString docID = item.documentID();
                                // The row this device is receiving wins over any other row of the
                                // same briefing; otherwise only a row addressed to this device.
                                if (!receiving.isEmpty() && docID == receiving) {
                                    chosen = docID;
                                    found = true;
                                    break;
                                }
                                if (!found && !local.isEmpty()
                                    && OVPeerStoreBriefingTransferManager_text(values, self->receiverIDAttributeName) == local) {
                                    chosen = docID;
                                    found = true;
                                }
                            }
                            if (found)
                                self->completeTransferWithID(chosen);
                        });
}

// Shows a closing message on the overlay. The call is queued and takes whichever overlay is active
// when its turn comes; if there is none by then, the message is dropped.
void OVPeerStoreBriefingTransferManager::finishWorkflow(const QString &message)
{
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    OVDispatch::async([self, message] {
        if (self && self->activeBriefingWorkflow())
            self->activeBriefingWorkflow()->finishWith(message, closingMessageSeconds, true);
    });
}

void OVPeerStoreBriefingTransferManager::lostPeerStoreConnectionNotification()
{
    // The overlay is cancelled whichever way it goes, sending or receiving. The rows are not
    // touched, so an import that has already started can still complete its row.
    if (OVBriefingWorkflow *workflow = activeBriefingWorkflow())
        workflow->cancel();
}

QString OVPeerStoreBriefingTransferManager::timestampText(double seconds)
{
    // The shortest text that gives the same number back, with a point forced in so that it always
    // reads as a decimal: 12.5 stays "12.5", while 12 becomes "12.0".
    QString text = QString::number(seconds, 'f', QLocale::FloatingPointShortest);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

// Turns the byte counts of a fetch into 0 to 100. An unknown or zero total gives no value, which
// also avoids the division by zero, and the overlay keeps its last number. Counts outside the
// range are pulled in: 500 of 400 gives 100, and a negative count gives 0. Fractions are cut, so 1
// of 3 gives 33.
std::optional<int> OVPeerStoreBriefingTransferManager::receivingPercentage(qint64 downloadedBytes, qint64 totalBytes)
{
    if (totalBytes <= 0)
        return std::nullopt;
    const qint64 downloaded = qBound<qint64>(0, downloadedBytes, totalBytes);
    // Whole numbers, so that 300 of 400 is exactly 75 and never 74.
    return int(downloaded * 100 / totalBytes);
}

OVBriefingWorkflow *OVPeerStoreBriefingTransferManager::closingWorkflow() const
{
    return m_closingWorkflow.get();
}

// Takes the finished overlay out of the active place, so that a new transfer can start its own,
// and keeps it alive in a second place. At most one closing overlay is kept: the one before it is
// passed to the event loop for deletion when the next arrives.
void OVPeerStoreBriefingTransferManager::releaseWorkflow()
{
    std::unique_ptr<OVBriefingWorkflow> workflow = takeActiveBriefingWorkflow();
    if (!workflow)
        return;
    // The closing message stays until the workflow's own close step; the previous one has had its time.
    if (m_closingWorkflow)
        m_closingWorkflow.release()->deleteLater();
    m_closingWorkflow = std::move(workflow);
}

// ---- Sending -------------------------------------------------------------------------------------

void OVPeerStoreBriefingTransferManager::sendBriefingFromViewController(QWidget *viewController)
{
    OV_ASSERT_MAIN_THREAD();
    // Two or more devices need a choice, so the picker is shown, provided one has been set; it
    // calls sendBriefingToPeer with the chosen peer. With exactly one device the briefing goes
    // there directly, and with none the call does nothing.
    if (m_peerStorePeers.size() > 1) {
        if (const TargetPickerPresenter &picker = OVPeerStoreBriefingTransferManager_picker();
            OVSeams::filled(picker, "OVPeerStoreBriefingTransferManager::setTargetPickerPresenter"))
            picker(this, viewController);
    } else if (m_peerStorePeers.size() == 1) {
        sendBriefingToPeer(m_peerStorePeers.first());
    }
}

// Starts the overlay and prepares the package in three steps: the main thread collects what it
// needs from the briefing, a worker packs, hashes and copies the file into the store, and a queued
// block inserts the row. The flags of the previous send are reset first, so that late answers to
// it no longer move this overlay.
void OVPeerStoreBriefingTransferManager::sendBriefingToPeer(const OVPeerStorePeer &peer)
{
    OV_ASSERT_MAIN_THREAD();
    startBriefingWorkflow(BriefingWorkflowTypeSocketSend);
    activeBriefingWorkflow()->nextActivity();
    m_sendingTransferID.clear();
    m_sendRowInserted = false;
    m_sendAccepted = false;
    // The number tells two sends of one briefing apart, which their equal row IDs cannot: if send
    // 2 starts while the worker of send 1 is still packing, the result of send 1 comes back with
    // 1, finds 2 and is dropped.
    const quint64 send = ++m_sendNumber;

    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Briefing *briefing = context ? CoreDataHelper::activeBriefingInContext(context) : nullptr;
    if (!briefing) {
        OVLog::info(QStringLiteral("No active briefing found"));
        return;
    }
    if (briefing->ovID().isEmpty() || briefing->serverPath().isEmpty()) {
        OVLog::info(QStringLiteral("The active briefing has no identifier or no server path to transfer"));
        return;
    }
    // An active briefing travels as its working folder freshly packed, with its state document;
    // another as the package it came as. Packing, hashing and copying into the store run on a
    // worker in a context of its own, so that neither a large briefing nor another packing of the
    // same folder (the store's briefing rows repack it after a save) holds the window.
    const bool active = briefingStateIsActive(briefing->state());
    const QString filePath = active ? packagePath(briefing) : BriefingPackage::localPath(briefing);
    // The worker gets the ID and not the briefing itself, because a managed object belongs to the
    // context it was loaded in. The child context looks up its own copy by this ID.
    const OVManagedObjectID objectID = briefing->objectID();
    const QMap<QString, QString> descriptor = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    // The row ID is built from the briefing's ID and its server path: "F1" and "v2.zip" give
    // "F1-v2.zip". Sending the same version again therefore meets the same row, while another
    // version gets a row of its own.
    const QString docID = briefing->ovID() + QLatin1Char('-') + briefing->serverPath();
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store) {
        failSend(OVError(QString(), 0, OVLocalizedString("The peer-to-peer store is not running")));
        return;
    }
    m_sendingTransferID = docID;
    // Fetched on the main thread, so the worker can create the attachment without touching the
    // store pointer, which stopObserving may clear at any time.
    const OVPeerStore::AttachmentMaker makeAttachment = store->attachmentMaker();
    const QMap<QString, QString> metadata{{QStringLiteral("receivedFrom"), OVPeerStoreBriefingTransferManager_senderName()}};
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    // The worker captures plain copies and only carries the guarded pointer along; it is tested
    // back on the main queue. Failures are gathered in a refusal or an error and reported from
    // there as well, since the overlay and the send's state belong to that thread.
    OVDispatch::asyncGlobal([self, send, active, objectID, filePath, docID, peer, descriptor, metadata, makeAttachment] {
        QString refusal;
        OVError error;
        std::optional<QVariantMap> attachment;
        QMap<QString, QString> properties = descriptor;
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        const auto packAndCopy = [&](Briefing *sent) {
            // The folder stays this send's until the package is packed, hashed and copied.
            std::optional<BriefingPackage::WorkingFolderLock> hold;
            QByteArray packedMd5;
            if (active) {
                // Taken before the packing is prepared and held until this lambda returns.
                // Released any earlier, another packing could rewrite the file between the hash
                // and the copy, and the hash sent along would not fit the package.
                hold.emplace(sent);
                const std::optional<BriefingPackage::PackingJob> packing = prepareBriefingPackingForTransfer(sent);
                if (!packing || !BriefingPackage::packWorkingFolder(*packing, nullptr, &packedMd5)) {
                    refusal = QStringLiteral("The active briefing could not be packed for the transfer");
                    return;
                }
                // The packing reported the hash of the file it wrote. If that is not the file
                // about to be sent, the hash is thrown away and made from the right file below.
                if (packing->targetPath != filePath)
                    packedMd5.clear();
            }
            if (filePath.isEmpty() || !QFileInfo(filePath).isFile()) {
                refusal = QStringLiteral("No briefing file to transfer");
                return;
            }
            // The receiver's import checks the package against this hash; a freshly packed working
            // folder is not the package the briefing came as, so the hash is that of the file that travels.
            // Packing made it as it wrote the package, which stays as it is while the folder is held;
            // else it is made while the store copies the file (and takes its own digest).
            std::future<QByteArray> md5;
            if (packedMd5.isEmpty())
                md5 = std::async(std::launch::async, [filePath] { return OVCrypto::md5OfFile(filePath); });
            attachment = makeAttachment(filePath, metadata, &error);
            // The future is valid only when the hash was started separately; get then waits for
            // it. An empty digest, as from a file that could not be read, leaves the descriptor's
            // own hash in place.
            const QByteArray digest = md5.valid() ? md5.get() : packedMd5;
            if (!digest.isEmpty())
                properties.insert(QStringLiteral("BriefingVersionHash"), QString::fromLatin1(digest.toHex()));
        };
        if (!child) {
            refusal = QStringLiteral("No briefing file to transfer");
        } else {
            // The block works on locals of the worker by reference. That holds because the call
            // returns only when the block has finished.
            child->performBlockAndWait([&] {
                if (auto *briefing = dynamic_cast<Briefing *>(child->existingObjectWithID(objectID)))
                    packAndCopy(briefing);
                else
                    refusal = QStringLiteral("No active briefing found");
            });
        }
        // The child context is given up here on the worker, before the result is queued, so none
        // of its objects reaches the main thread.
        child.reset();
        OVDispatch::async([self, send, refusal, error, attachment, docID, peer, properties] {
            // A later send, or the end of the store, took over meanwhile.
            if (!self || send != self->m_sendNumber || self->m_sendingTransferID != docID)
                return;
            if (!refusal.isEmpty()) {
                OVLog::info(refusal);
                self->m_sendingTransferID.clear();
            } else if (!attachment) {
                self->failSend(error);
            } else {
                self->insertTransferRow(docID, *attachment, peer, properties);
            }
        });
    });
}

// The common end of a send that broke down. Clearing the ID first means that a late answer on the
// row no longer counts as this send's, so the user sees one message. The log gets the full
// description, the overlay just the title.
void OVPeerStoreBriefingTransferManager::failSend(const OVError &error)
{
    OVLog::info(QStringLiteral("Error creating attachment or document: ") + error.description());
    m_sendingTransferID.clear();
    finishWorkflow(OVLocalizedString("Failed to transfer briefing: %1").arg(error.title()));
}

void OVPeerStoreBriefingTransferManager::insertTransferRow(const QString &docID, const QVariantMap &attachment,
                                                           const OVPeerStorePeer &peer, const QMap<QString, QString> &descriptor)
{
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store) {
        failSend(OVError(QString(), 0, OVLocalizedString("The peer-to-peer store is not running")));
        return;
    }
    // Rebuilt as a map of variants, so that it is stored as a nested map. The receiver declines a
    // transfer whose properties are not one.
    QVariantMap properties;
    for (auto it = descriptor.cbegin(); it != descriptor.cend(); ++it)
        properties.insert(it.key(), it.value());
    // The two keys decide which device acts on the row and in which role. Where a row of the same
    // version is still there, the merge sets it back to pending with the new attachment and
    // receiver.
    const QVariantMap row{{QStringLiteral("_id"), docID},
                          {senderIDAttributeName, localPeerKey()},
                          {receiverIDAttributeName, peer.peerKey},
                          {statusAttributeName, statusPending},
                          {timestampAttributeName, timestampText(double(OVClock::now().toMSecsSinceEpoch()) / 1000.0)},
                          {briefingDataAttributeName, attachment},
                          {briefingPropertiesAttributeName, properties}};
    store->executeAsync(insertStatement(), {{QStringLiteral("doc"), row}},
                        [self, docID](std::optional<OVPeerStoreQueryResult>, std::optional<OVError> failure) {
                            if (!self)
                                return;
                            if (failure) {
                                // If another briefing has become the current send meanwhile, this
                                // failure is dropped and does not end the newer overlay.
                                if (self->m_sendingTransferID == docID)
                                    self->failSend(*failure);
                                return;
                            }
                            if (self->m_sendingTransferID == docID) {
                                // Set once the insert has succeeded. From here on the status of
                                // the row counts as an answer to this send; until then a leftover
                                // "completed" under the same ID could pass for success.
                                self->m_sendRowInserted = true;
                                Q_EMIT self->transferStatusWritten(docID, self->statusPending, true);
                            }
                        });
}

// Turns this device's active briefing into the backup and closes the overlay with the success
// message. If no active briefing is found, nothing is changed or shown. A failed save is logged,
// but the message still appears, because the other device has the briefing either way.
void OVPeerStoreBriefingTransferManager::reportTransferSuccess()
{
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Briefing *briefing = context ? CoreDataHelper::activeBriefingInContext(context) : nullptr;
    if (!briefing)
        return;
    m_sendingTransferID.clear();
    const QString message = OVLocalizedString("Briefing %1 %2 was successfully transferred!").arg(briefing->displayName(), briefing->comment());
    // The receiver holds the active briefing now; this device keeps its copy as the backup.
    const std::optional<BriefingState> oldState = briefing->state();
    BriefingStateOperations::changeBriefingState(briefing, BriefingState::ActiveBackup);
    OVBriefingUtilities::logBriefing(briefing, oldState, briefing->state());
    OVError saveError;
    if (context->hasChanges() && !context->save(&saveError))
        OVLog::error(QStringLiteral("The handed-over briefing's backup state could not be saved: %1").arg(saveError.description()));
    if (OVBriefingWorkflow *workflow = activeBriefingWorkflow()) {
        // A time-out on the way must not colour the success red.
        workflow->setError(std::nullopt);
        workflow->finishWith(message, successMessageSeconds, true);
    }
    // The overlay has just been given its closing message, so it is moved to the closing place and
    // not destroyed; the active place is free for the next transfer.
    releaseWorkflow();
}

// ---- Receiving -----------------------------------------------------------------------------------

void OVPeerStoreBriefingTransferManager::handlePendingTransfer(const Values &peerStoreValues)
{
    const QString docID = OVPeerStoreBriefingTransferManager_text(peerStoreValues, QStringLiteral("_id")).value_or(QString());
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    // Accepting is put off to a later turn of the main queue, outside the handling of the
    // delivery. Several deliveries of one pending row can thus be waiting at once, and
    // acceptTransfer has to sort out the repeats.
    OVDispatch::async([self, peerStoreValues, docID] {
        if (self)
            self->acceptTransfer(peerStoreValues, docID);
    });
}

std::optional<QString> OVPeerStoreBriefingTransferManager::briefingServerGuid(const Values &peerStoreValues)
{
    // No properties map, or an ID that is not text, gives no value. Callers treat that as unknown:
    // hasOtherActiveBriefing then does not take any active briefing for the same flight.
    const QVariant properties = peerStoreValues.value(QStringLiteral("briefingProperties"));
    if (!OVPeerStoreBriefingTransferManager_isMap(properties))
        return std::nullopt;
    return OVPeerStoreBriefingTransferManager_text(properties.toMap(), QStringLiteral("BriefingServerGuid"));
}

// Tells whether accepting would put a second flight beside the active one. A newer version of the
// same flight is let through: with "A" arriving, an active "A" and no copy give false. An active
// "B" gives true, and so does a copy of "B" beside an active "A". If either ID is empty the two
// count as different, so an unidentified briefing does not take the place of an active one.
bool OVPeerStoreBriefingTransferManager::hasOtherActiveBriefing(const Values &peerStoreValues, OVManagedObjectContext *context)
{
    const QString guid = briefingServerGuid(peerStoreValues).value_or(QString());
    if (Briefing *active = CoreDataHelper::activeBriefingInContext(context)) {
        if (guid.isEmpty() || active->ovID().isEmpty() || active->ovID() != guid)
            return true;
    }
    Briefing *copy = CoreDataHelper::activeBriefingCopyInContext(context);
    if (!copy)
        return false;
    if (!guid.isEmpty() && !copy->ovID().isEmpty())
        return copy->ovID() != guid;
    return true;
}

void OVPeerStoreBriefingTransferManager::declineTransfer(const QString &docID, const QString &reason)
{
    // The reason is written into the row as well as the log; the sender shows this text in its
    // overlay, and so does the receiver while the receipt is still its current one.
    OVLog::info(QStringLiteral("Briefing transfer %1 declined: %2").arg(docID, reason));
    updateTransferStatus(docID, statusDeclined, reason);
}

// Checks a pending row step by step and starts the fetch when nothing stands against it. Another
// active briefing or missing data declines it; a version already held is completed without a
// fetch; a flight that is just coming in by the other road makes it wait. The steps must bear
// repetition, since the row can come here many times before its status changes.
void OVPeerStoreBriefingTransferManager::acceptTransfer(const Values &peerStoreValues, const QString &docID)
{
    OV_ASSERT_MAIN_THREAD();
    // A delivery of the still pending row that was queued before the package went to the import
    // would fetch and hand it over a second time, and move the overlay past its last activity.
    if (m_handedOverTransfers.contains(docID))
        return;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    if (!context)
        return;
    if (hasOtherActiveBriefing(peerStoreValues, context)) {
        declineTransfer(docID, OVLocalizedString("There is another active briefing on target device"));
        return;
    }
    if (docID != m_receivingTransferID) {
        // A new hand-over to this device: its own overlay, unless one is showing already.
        m_receivingTransferID = docID;
        // What belonged to the previous receipt is cleared, so that a save of its briefing cannot
        // end the overlay of this one.
        m_importingBriefingID.clear();
        m_pendingFinishReceiveWorkflowAfterImport = false;
        if (!activeBriefingWorkflow() || !activeBriefingWorkflow()->isRunning())
            startReceivingBriefing();
    }
    // Once per hand-over: every merge is a change of the collection, which would evaluate the
    // row again and merge again.
    if (!m_confirmedTransfers.contains(docID)) {
        m_confirmedTransfers.insert(docID);
        confirmReceiver(docID);
    }
    const QVariant data = peerStoreValues.value(briefingDataAttributeName);
    if (!OVPeerStoreBriefingTransferManager_isMap(data)) {
        declineTransfer(docID, OVLocalizedString("No briefing data found in transfer"));
        return;
    }
    // The briefings manager may be bringing the same flight in from its shared row: this transfer
    // waits for it to end instead of writing the same file and importing it a second time.
    const QString flight = briefingServerGuid(peerStoreValues).value_or(QString()).isEmpty()
                               ? docID
                               : *briefingServerGuid(peerStoreValues);
    // A row that already holds its flight skips the lookup and the claim and goes straight on.
    // While its fetch runs, that call returns at once; after the attachment was reported deleted,
    // it starts a new fetch under the claim still held.
    if (!m_importingTransfers.contains(docID)) {
        // The very version is held here already (the shared row brought it in, or an earlier
        // hand-over): a second copy of one version would stand beside it and archive both.
        const QVariantMap descriptor = peerStoreValues.value(briefingPropertiesAttributeName).toMap();
        const QString serverPath = descriptor.value(QStringLiteral("SourceFileName")).toString();
        if (!serverPath.isEmpty() && !flight.isEmpty())
            for (Briefing *held : CoreDataHelper::briefingsWithOVID(flight, context))
                if (held->serverPath() == serverPath && held->state() != BriefingState::Archived && BriefingOperations::isDownloaded(held)) {
                    OVLog::info(QStringLiteral("Briefing transfer %1: this version is held here already").arg(docID));
                    // The held version takes the descriptor's state as it comes: the hand-over
                    // makes it the active briefing here.
                    const std::optional<BriefingState> oldState = held->state();
                    const std::optional<BriefingState> newState =
                        OVBriefingIOSDeviceCommunication::peerStoreReceiptState(descriptor, held->briefingDescription(), oldState);
                    // The state is changed and logged only when the descriptor yields one that
                    // differs, so a hand-over repeated for a version already in that state causes
                    // no save.
                    if (newState && newState != oldState) {
                        BriefingStateOperations::changeBriefingState(held, *newState);
                        OVBriefingUtilities::logBriefing(held, oldState, newState);
                    }
                    OVError saveError;
                    if (context->hasChanges() && !context->save(&saveError))
                        OVLog::error(QStringLiteral("Briefing transfer %1: the held version's state could not be saved: %2").arg(docID, saveError.description()));
                    // Marked before the status is written, because the row stays pending until the
                    // write is through. A delivery in between would otherwise run this branch a
                    // second time.
                    m_handedOverTransfers.insert(docID);
                    updateTransferStatus(docID, statusAccepted);
                    // The overlay's end completes the row after its message. The overlay of this
                    // receipt may have been queued just above and not be up yet; its finish is
                    // queued behind it, and completes the row on its own where no overlay runs.
                    if (docID == m_receivingTransferID)
                        finishReceiveWorkflowAfterImport();
                    else
                        completeReceivedTransfer(docID);
                    return;
                }
        // The claim fails while the other road is bringing this flight in. The row is then parked
        // under the flight, not under its own ID, because the release signal names the flight. A
        // later row for the same flight replaces the one parked before it.
        if (!OVPeerStoreBriefingReceipts::shared()->take(flight, OVPeerStoreBriefingReceipts::Road::Transfer)) {
            if (!m_deferredTransfers.contains(flight))
                OVLog::info(QStringLiteral("Briefing transfer %1 waits: the shared briefing row brings %2 in").arg(docID, flight));
            m_deferredTransfers.insert(flight, {peerStoreValues, docID});
            return;
        }
        m_importingTransfers.insert(docID, flight);
        // A row sent again keeps its ID. Without this its second receipt would count as completed
        // already, and the row would stay on "accepted".
        m_completedTransfers.remove(docID);
    }
    fetchBriefingAttachment(data.toMap(), docID, peerStoreValues);
}

// Gives the flight back to the other road. Taking the entry out of the map makes a second call for
// the same row do nothing, so the error paths can call it without asking whether the row still
// holds a claim.
void OVPeerStoreBriefingTransferManager::releaseReceipt(const QString &docID)
{
    const QString flight = m_importingTransfers.take(docID);
    if (!flight.isEmpty())
        OVPeerStoreBriefingReceipts::shared()->release(flight, OVPeerStoreBriefingReceipts::Road::Transfer);
}

// Receives the import's result for a row. Rows without a claim are ignored, which covers a
// repeated notification and an import that did not start here. The claim is released first, so
// that the flight is free whatever the result, and then the row is declined or completed.
void OVPeerStoreBriefingTransferManager::packageImportDidEnd(const QString &docID, bool succeeded, const QString &reason)
{
    OV_ASSERT_MAIN_THREAD();
    if (docID.isEmpty() || !m_importingTransfers.contains(docID))
        return;
    releaseReceipt(docID);
    OVLog::info(QStringLiteral("Briefing transfer %1: import ended (%2, receiving %3)")
                    .arg(docID, succeeded ? QStringLiteral("ok") : QStringLiteral("refused"), m_receivingTransferID));
    if (!succeeded) {
        // "accepted" said only that the file was stored; the sender learns that the import refused it.
        OVLog::info(QStringLiteral("Briefing transfer %1: the import refused the package: %2").arg(docID, reason));
        // This can follow an "accepted" that is still being written. The row's status queue keeps
        // the order, so "declined" is the last word the sender sees.
        declineTransfer(docID, reason.isEmpty() ? OVLocalizedString("Failed to read briefing data") : reason);
        if (docID == m_receivingTransferID) {
            m_pendingFinishReceiveWorkflowAfterImport = false;
            endReceiving();
            finishWorkflow(reason);
        }
        return;
    }
    // The row is completed here, whether the overlay still waits for this import or not (the
    // sender went, which ended the overlay, or the overlay was closed).
    OVBriefingWorkflow *workflow = activeBriefingWorkflow();
    if (docID == m_receivingTransferID && workflow && workflow->isRunning()) {
        // The overlay shows its message, then completes the row.
        m_pendingFinishReceiveWorkflowAfterImport = false;
        // Only queues the finish. The queued block ends the receipt itself, so endReceiving must
        // not run here: it would clear the ID the block compares with.
        finishReceiveWorkflowAfterImport();
        return;
    }
    if (docID == m_receivingTransferID)
        endReceiving();
    completeReceivedTransfer(docID);
}

// Reached from the end of the import, from the overlay's finish and from a version already held.
// The set lets the first of them through, so the collections are reloaded and "completed" is
// written once per hand-over.
void OVPeerStoreBriefingTransferManager::completeReceivedTransfer(const QString &docID)
{
    if (docID.isEmpty() || m_completedTransfers.contains(docID))
        return;
    m_completedTransfers.insert(docID);
    OVPeerStoreManager::shared()->reloadPeerStoreCollections();
    completeTransferWithID(docID);
}

void OVPeerStoreBriefingTransferManager::confirmReceiver(const QString &docID)
{
    OVPeerStore *store = m_peerStoreStore.data();
    if (!store)
        return;
    // Merges just the receiver's key into the row and leaves the status alone. The result is
    // ignored: the receipt goes on whether or not this write succeeds.
    const QVariantMap fields{{QStringLiteral("_id"), docID}, {receiverIDAttributeName, localPeerKey()}};
    store->executeAsync(insertStatement(), {{QStringLiteral("doc"), fields}}, [](std::optional<OVPeerStoreQueryResult>, std::optional<OVError>) {});
}

// Starts the download of a row's package and keeps its handle for as long as it runs. A second
// call for the same row returns at once, which is what makes repeated deliveries of a pending row
// harmless to a running fetch. If no fetch can be started, the claim is released and the row
// declined, so that neither the other road nor the sender goes on waiting.
void OVPeerStoreBriefingTransferManager::fetchBriefingAttachment(const QVariantMap &token, const QString &docID,
                                                                 const Values &peerStoreValues)
{
    if (m_activeAttachmentFetchers.contains(docID))
        return;
    OVPeerStore *store = m_peerStoreStore.data();
    OVError error;
    std::shared_ptr<OVPeerStoreHandle> fetcher;
    if (store) {
        QPointer<OVPeerStoreBriefingTransferManager> self(this);
        fetcher = store->fetchAttachment(token, this, [self, docID, peerStoreValues](const OVPeerStoreAttachmentFetchEvent &event) {
            if (!self)
                return;
            switch (event.type) {
            case OVPeerStoreAttachmentFetchEvent::Type::Progress:
                // Events without a known total give no percentage and leave the overlay as it is.
                // The update is queued, so the active overlay is looked up again when it runs and
                // may be gone by then.
                if (const std::optional<int> percentage = receivingPercentage(event.downloadedBytes, event.totalBytes)) {
                    const QString text = QString::number(*percentage);
                    OVDispatch::async([self, text] {
                        if (self && self->activeBriefingWorkflow())
                            self->activeBriefingWorkflow()->updateReceivingWithPercentage(text);
                    });
                }
                break;
            case OVPeerStoreAttachmentFetchEvent::Type::Completed:
                OVDispatch::async([self] {
                    if (self && self->activeBriefingWorkflow())
                        self->activeBriefingWorkflow()->updateReceivingWithPercentage(QStringLiteral("100"));
                });
                // Runs straight away, ahead of the "100" just queued. The overlay block still
                // finds a workflow when its turn comes, unless the queue has released it before.
                self->processBriefingAttachment(event.attachment, docID, peerStoreValues);
                break;
            case OVPeerStoreAttachmentFetchEvent::Type::Deleted:
                // The next delivery of the collection starts a new fetch while the row is pending.
                OVLog::info(QStringLiteral("Briefing attachment of transfer %1 is not available; fetched again at the next change").arg(docID));
                // Without this the entry would stay in the map, and the check at the top would
                // turn down each later attempt to fetch the row's package.
                self->removeAttachmentFetcher(docID);
                break;
            }
        }, &error);
    } else {
        error = OVError(QString(), 0, OVLocalizedString("The peer-to-peer store is not running"));
    }
    if (!fetcher) {
        OVLog::info(QStringLiteral("Error fetching attachment: ") + error.description());
        releaseReceipt(docID);
        declineTransfer(docID, error.title());
        return;
    }
    // The map owns the handle. Letting it go ends the fetch, so it has to be stored before this
    // function returns.
    m_activeAttachmentFetchers.insert(docID, fetcher);
}

void OVPeerStoreBriefingTransferManager::removeAttachmentFetcher(const QString &docID)
{
    // The entry is taken out first, while the local pointer keeps the handle alive through cancel.
    // By the time cancel runs, the row already counts as not being fetched.
    if (std::shared_ptr<OVPeerStoreHandle> fetcher = m_activeAttachmentFetchers.take(docID))
        fetcher->cancel();
}

// Brings a fetched package to the import: it checks the properties, puts the file into the
// temporary briefings folder under the sender's file name, announces it and writes "accepted".
// Each failure before the announcement releases the flight, declines the row, cancels the overlay
// and ends the receipt, so that both devices stop waiting.
void OVPeerStoreBriefingTransferManager::processBriefingAttachment(const OVPeerStoreAttachment &attachment, const QString &docID,
                                                                   const Values &peerStoreValues)
{
    const QVariant properties = peerStoreValues.value(briefingPropertiesAttributeName);
    // The shared way out for properties that cannot be used. The exact cause goes to the log,
    // while the sender gets one general text. endReceiving clears the current ID, so the declined
    // row does not bring up a second message here when it is delivered back.
    const auto invalid = [&](const QString &why) {
        OVLog::error(why);
        m_pendingFinishReceiveWorkflowAfterImport = false;
        releaseReceipt(docID);
        declineTransfer(docID, OVLocalizedString("Invalid briefing properties"));
        cancelReceiveWorkflow();
        endReceiving();
    };
    if (peerStoreValues.isEmpty() || !OVPeerStoreBriefingTransferManager_isMap(properties)) {
        invalid(QStringLiteral("Failed to get briefing properties from document"));
        return;
    }
    // Only text values are passed on to the import. A number or a nested map in the row is left
    // out, and a required field of the wrong type then reads as empty below.
    QVariantMap attributes;
    const QVariantMap map = properties.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        if (it.value().typeId() == QMetaType::QString)
            attributes.insert(it.key(), it.value());
    const QString packageHash = attributes.value(QStringLiteral("BriefingVersionHash")).toString();
    const QString fileName = attributes.value(QStringLiteral("SourceFileName")).toString();

    // The file name comes from the other device: one plain component inside the folder, or nothing.
    const QString folder = OVPathUtilities::orvantaTmpBriefingsFolderPath();
    OVError pathError;
    const QString path = folder.isEmpty() ? QString() : OVSafePath::childPath(folder, fileName, &pathError);
    if (path.isEmpty()) {
        invalid(QStringLiteral("Refused briefing file name \"%1\" from document %2").arg(fileName, docID));
        return;
    }
    QDir().mkpath(folder);
    if (!OVPeerStoreBriefingTransferManager_storePackage(attachment, path)) {
        OVLog::info(QStringLiteral("Failed to create NSData from file"));
        m_pendingFinishReceiveWorkflowAfterImport = false;
        releaseReceipt(docID);
        declineTransfer(docID, OVLocalizedString("Failed to read briefing data"));
        cancelReceiveWorkflow();
        removeAttachmentFetcher(docID);
        endReceiving();
        return;
    }
    const QString receivedFrom = attachment.metadata().value(QStringLiteral("receivedFrom"));

    OVBriefingWorkflow *workflow = activeBriefingWorkflow();
    // Remembers whether an overlay is waiting. If the user has closed it, or none was running, the
    // flag stays false and a later save does not try to finish one.
    m_pendingFinishReceiveWorkflowAfterImport = workflow && workflow->isRunning();
    m_importingBriefingID = attributes.value(QStringLiteral("BriefingServerGuid")).toString();
    // The import gets the activity's time-out: a package it cannot take ends the overlay.
    if (m_pendingFinishReceiveWorkflowAfterImport)
        workflow->nextActivity();
    // The row's ID travels along as "peerStoreID". The import sends it back in its own
    // notification when it ends, and packageImportDidEnd finds the claim by it.
    OVNotificationCenter::defaultCenter()->postNotification(
        OVPeerStoreManager::peerStoreReceiveBriefingPackageNotification(), nullptr,
        {{QStringLiteral("localURL"), path},
         {QStringLiteral("receivedFrom"), receivedFrom.isEmpty() ? QStringLiteral("No User found") : receivedFrom},
         {QStringLiteral("briefingAttributes"), attributes},
         {QStringLiteral("packageHash"), packageHash},
         {QStringLiteral("peerStoreID"), docID}});
    // From here until the row shows another status, pending deliveries of it are passed over. The
    // mark is set ahead of the status write, because that write ends later and the row still reads
    // pending until then.
    m_handedOverTransfers.insert(docID);
    OVLog::info(QStringLiteral("Briefing transfer %1: package handed to the import").arg(docID));
    updateTransferStatus(docID, statusAccepted);
    removeAttachmentFetcher(docID);
    // Without the app's import nobody tells the end of one: the flight goes free now.
    if (!OVBriefingIOSDeviceCommunication::isPeerStoreBriefingReceiveObserverRegistered())
        releaseReceipt(docID);
}

// Shows this device the reason of a refusal it usually wrote itself, once the row is delivered
// back. With R1 as the current receipt, a declined R1 closes the overlay with its text; a declined
// R0 from an earlier hand-over is passed over. Receipts that broke down with the file or its
// properties have already cleared the ID and do not show a message here.
void OVPeerStoreBriefingTransferManager::handleDeclinedTransfer(const Values &peerStoreValues)
{
    const QString docID = OVPeerStoreBriefingTransferManager_text(peerStoreValues, QStringLiteral("_id")).value_or(QString());
    const std::optional<QString> error = OVPeerStoreBriefingTransferManager_text(peerStoreValues, errorAttributeName);
    // Only the overlay of this very receipt shows the reason, and only once.
    if (!error || docID.isEmpty() || docID != m_receivingTransferID)
        return;
    endReceiving();
    finishWorkflow(*error);
}

void OVPeerStoreBriefingTransferManager::endReceiving()
{
    // Has to come before the ID is cleared, as it needs that ID. With the confirmation forgotten,
    // a new hand-over of the same version is confirmed again.
    m_confirmedTransfers.remove(m_receivingTransferID);
    m_receivingTransferID.clear();
    m_importingBriefingID.clear();
}

// Finds the end of an import from the saves of the main context. It matters when the claim was
// released at the hand-over because no import observer was registered; while the claim is held,
// packageImportDidEnd does this work. Without a waiting overlay or a briefing ID to look for, the
// save is ignored.
void OVPeerStoreBriefingTransferManager::managedObjectContextDidSave(const OVContextSaveInfo &info)
{
    OVBriefingWorkflow *workflow = activeBriefingWorkflow();
    if (!m_pendingFinishReceiveWorkflowAfterImport || !workflow || !workflow->isRunning() || m_importingBriefingID.isEmpty())
        return;
    // The import says itself when this very package has ended; a save of the same flight that
    // came by the other road (the shared briefing row) is not the end of this receipt.
    if (m_importingTransfers.contains(m_receivingTransferID))
        return;
    OVManagedObjectContext *context = info.context ? info.context : OVPersistency::sharedPersistency()->managedObjectContext();
    // The import's end is the save of the briefing this row carries, not any save.
    for (const QList<OVManagedObjectID> *list : {&info.insertedObjects, &info.updatedObjects}) {
        for (const OVManagedObjectID &id : *list) {
            // The entity is read from the ID alone, so a save of many other objects does not load
            // each of them just to find that it is not a briefing.
            if (!id.entity() || id.entity()->name() != Briefing::entityName())
                continue;
            auto *briefing = dynamic_cast<Briefing *>(context->objectWithID(id));
            if (briefing && briefing->ovID() == m_importingBriefingID) {
                // Cleared before the finish is queued; the next save of the same briefing, which
                // may come first, would otherwise queue a second one.
                m_pendingFinishReceiveWorkflowAfterImport = false;
                finishReceiveWorkflowAfterImport();
                return;
            }
        }
    }
}

// Queues the end of a receipt and remembers which one it is for. If the overlay shows another
// receipt by the time the block runs, the row of this one is completed quietly and the newer
// overlay is left alone.
void OVPeerStoreBriefingTransferManager::finishReceiveWorkflowAfterImport()
{
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    const QString receipt = m_receivingTransferID;
    OVDispatch::async([self, receipt] {
        if (!self)
            return;
        OVBriefingWorkflow *workflow = self->activeBriefingWorkflow();
        // The package is in: without an overlay that waits for this very receipt (closed, or
        // cancelled when the sender went) its row is completed all the same, or the sender would
        // wait on "accepted" for ever.
        if (!workflow || !workflow->isRunning() || receipt != self->m_receivingTransferID) {
            if (receipt == self->m_receivingTransferID)
                self->endReceiving();
            self->completeReceivedTransfer(receipt);
            return;
        }
        workflow->updateReceivingWithPercentage(QStringLiteral("100"));
        // Copied because endReceiving on the next line clears the member, and the completion below
        // still needs the ID.
        const QString docID = self->m_receivingTransferID;
        self->endReceiving();
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        Briefing *active = context ? CoreDataHelper::activeBriefingInContext(context) : nullptr;
        QString message;
        if (active) {
            // The base class is named on purpose. This class's own version would also queue a
            // search for the row by briefing ID, whereas the row is known here and is completed
            // directly on the next line.
            self->OVBriefingTransferHandler::saveManagedObjectContext(active);
            self->completeReceivedTransfer(docID);
            message = OVLocalizedString("Briefing %1 %2 was successfully transferred to other device!").arg(active->displayName(), active->comment());
        } else {
            message = OVLocalizedString("Briefing package has been successfully received");
        }
        // Removes an error left by a time-out during the import, so that the success is not shown
        // as a failure.
        workflow->setError(std::nullopt);
        workflow->finishWith(message, successMessageSeconds, true);
        self->releaseWorkflow();
    });
}

// Cancels the overlay in a later turn of the main queue and frees the active place. An overlay
// that has already stopped is not cancelled again but is still released, so it cannot block the
// next receipt.
void OVPeerStoreBriefingTransferManager::cancelReceiveWorkflow()
{
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    OVDispatch::async([self] {
        if (!self)
            return;
        if (self->activeBriefingWorkflow() && self->activeBriefingWorkflow()->isRunning())
            self->activeBriefingWorkflow()->cancel();
        self->releaseWorkflow();
    });
}

void OVPeerStoreBriefingTransferManager::saveManagedObjectContext(Briefing *briefing)
{
    OVBriefingTransferHandler::saveManagedObjectContext(briefing);
    // Read here, on the caller's queue, because the briefing belongs to the context it came from.
    // Only the text crosses to the main queue; a null briefing gives an empty ID, for which no row
    // is completed.
    const QString ovID = briefing ? briefing->ovID() : QString();
    QPointer<OVPeerStoreBriefingTransferManager> self(this);
    // Called from the receipt's own queue; the store and the rows are the main queue's.
    OVDispatch::async([self, ovID] {
        if (!self)
            return;
        OVPeerStoreManager::shared()->reloadPeerStoreCollections();
        self->completeTransferForBriefingID(ovID);
    });
}
