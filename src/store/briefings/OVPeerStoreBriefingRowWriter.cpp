/*
 * Writes, updates and deletes the briefing rows of the peer store on background threads. Work is
 * queued in lanes keyed by text, mostly the row id, so that tasks of one row run in the order they
 * were queued while different rows run side by side. A task reads its row, compares it with the
 * change it was given and sends a statement through query(), which holds the store in place while
 * the statement runs. Updates that carry a package also work with a guard per row: a change turned
 * away while the guard is held is remembered and replayed once it is free. Failures are logged and
 * end the task; they are not retried here.
 */
#include "store/briefings/OVPeerStoreBriefingRowWriter.h"

#include "briefings/model/BriefingOperations.h"
#include "core/OVDateFormatter.h"
#include "model/Briefing.h"
#include "model/BriefingDefinition.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"
#include "transfer/devices/OVProtocolMessageManager.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QThread>

namespace {

// One interceptor for all writers of the process, with the mutex that guards it.
struct OVPeerStoreBriefingRowWriterStatics
{
    QMutex mutex;
    OVPeerStoreBriefingRowWriter::StatementInterceptor interceptor;
};

// The local static is built on first use, which C++ makes safe between threads, so it does not
// depend on the order in which other statics are set up.
OVPeerStoreBriefingRowWriterStatics &rowWriterStatics()
{
    static OVPeerStoreBriefingRowWriterStatics statics;
    return statics;
}

// A row field read as text; absent, null or another type count as the empty text.
QString rowWriterText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// An absent value becomes a null variant, so the statement writes null to the field; a present but
// empty text stays a text.
QVariant rowWriterOptional(const std::optional<QString> &value)
{
    return value ? QVariant(*value) : QVariant();
}

QVariantMap rowWriterDescriptorMap(const QMap<QString, QString> &descriptor)
{
    QVariantMap map;
    for (auto it = descriptor.cbegin(); it != descriptor.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

} // namespace

// A macro because __LINE__ has to expand where the message is logged, not inside log().
#define OV_BRIEFING_ROW_LOG(operation, text) OVPeerStoreBriefingRowWriter::log(operation, __LINE__, text)

namespace {
// Shared by runUpsert() and runArchivedNonCurrent(), so both log under this name; the line number
// tells them apart.
const char *const rowWriterUpdateOperation = "updateBriefingValuesInPeerStoreOperation(with:)";

// True the first time a package (path and row) is found missing in this run.
bool rowWriterFirstMissingPackage(const QString &key)
{
    static QMutex mutex;
    static QSet<QString> told;
    // Held over both the lookup and the insert: when two lanes ask about the same key at once,
    // just one of them gets true.
    const QMutexLocker lock(&mutex);
    if (told.contains(key))
        return false;
    told.insert(key);
    return true;
}
}

OVPeerStoreBriefingRowWriter::OVPeerStoreBriefingRowWriter(OVPeerStore *store) : m_store(store) {}

// Waits for running statements to end, since query() keeps the read lock during each. After
// setStore(nullptr) returns, no statement of this writer uses the old store and later ones fail
// with ErrorStoreGone. Must not be called from a statement interceptor, which runs under that read
// lock and would wait for itself.
void OVPeerStoreBriefingRowWriter::setStore(OVPeerStore *store)
{
    QWriteLocker lock(&m_storeLock);
    m_store = store;
}

// Guarded by the same lock as the remembered changes, because removeAttachmentInProgress() takes a
// change and the replay together.
void OVPeerStoreBriefingRowWriter::setReplay(std::function<void(const OVManagedObjectID &)> replay)
{
    QMutexLocker lock(&m_attachmentsLock);
    m_replay = std::move(replay);
}

// A statement that has already copied the previous interceptor still runs with it; the new one
// counts from the next query().
void OVPeerStoreBriefingRowWriter::setStatementInterceptor(StatementInterceptor interceptor)
{
    QMutexLocker lock(&rowWriterStatics().mutex);
    rowWriterStatics().interceptor = std::move(interceptor);
}

void OVPeerStoreBriefingRowWriter::log(const char *operation, int line, const QString &text)
{
    // The message is filled in last, so a "%1" inside an error text is left as it stands.
    OVLog::info(QStringLiteral("[OVPeerStoreBriefingManager %1:%2] %3").arg(QLatin1String(operation)).arg(line).arg(text));
}

// ---- Lanes ---------------------------------------------------------------------------------------

void OVPeerStoreBriefingRowWriter::runInLane(const QString &lane, std::function<void()> work)
{
    {
        QMutexLocker lock(&m_mutex);
        // Counts waiting tasks as well as running ones, and is taken back in laneDone(). Three
        // tasks queued for one row give 3 at once, though one of them runs; waitForTasks() relies
        // on this.
        ++m_running;
        auto existing = m_lanes.find(lane);
        // A lane is in the map exactly while one of its tasks is dispatched or running. The new
        // task then just joins the list, and laneDone() starts it when its turn comes.
        if (existing != m_lanes.end()) {
            existing->append(std::move(work));
            return;
        }
        // The empty list marks the lane as busy. It has to be there before the mutex is released,
        // or a second caller could start a task of the same row in parallel.
        m_lanes.insert(lane, {});
    }
    // The task keeps the writer alive while it runs; the manager may be gone by then.
    std::shared_ptr<OVPeerStoreBriefingRowWriter> self = shared_from_this();
    OVDispatch::asyncGlobal([self, lane, work = std::move(work)] {
        work();
        self->laneDone(lane);
    });
}

// Ends one task and starts the next of its lane. With A running and B and C waiting, the end of A
// dispatches B and leaves C in the list; the end of C finds the list empty and removes the lane.
void OVPeerStoreBriefingRowWriter::laneDone(const QString &lane)
{
    std::function<void()> next;
    {
        QMutexLocker lock(&m_mutex);
        --m_running;
        auto waiting = m_lanes.find(lane);
        if (waiting == m_lanes.end() || waiting->isEmpty()) {
            // Removed under the same lock that runInLane() looks the lane up with, so a task
            // arriving now is either found waiting above or opens the lane afresh; it cannot be
            // left in a list that nobody empties.
            m_lanes.remove(lane);
            if (m_running == 0)
                m_idle.wakeAll();
            return;
        }
        // The count is not raised here: this task was counted when it was queued.
        next = waiting->takeFirst();
    }
    std::shared_ptr<OVPeerStoreBriefingRowWriter> self = shared_from_this();
    OVDispatch::asyncGlobal([self, lane, next = std::move(next)] {
        next();
        self->laneDone(lane);
    });
}

// True once no task is running or waiting, false when timeoutMs ran out first. Tasks queued during
// the wait prolong it. Called from inside a lane task it can only time out, because that task is
// itself counted.
bool OVPeerStoreBriefingRowWriter::waitForTasks(int timeoutMs) const
{
    QElapsedTimer clock;
    clock.start();
    const bool main = OVDispatch::isMainThread();
    while (clock.elapsed() < timeoutMs) {
        {
            QMutexLocker lock(&m_mutex);
            if (m_running == 0)
                return true;
            if (!main) {
                // The rest of the time is worked out anew each round, so a wake-up that finds new
                // tasks does not extend the total wait.
                m_idle.wait(&m_mutex, QDeadlineTimer(timeoutMs - clock.elapsed()));
                continue;
            }
        }
        // Tasks may need the main thread (a child context's save): keep it turning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // A last look after the deadline: tasks that ended during the final pause still count as done,
    // and a timeoutMs of 0 simply reports the present state.
    QMutexLocker lock(&m_mutex);
    return m_running == 0;
}

// The single way to the store for statements. Returns no result and fills error when the store is
// gone or the interceptor reports a failure; otherwise the store's own answer is passed on.
std::optional<OVPeerStoreQueryResult> OVPeerStoreBriefingRowWriter::query(const QString &statement,
                                                                          const QVariantMap &arguments, OVError *error)
{
    // Copied out so that the mutex is not held during the call: statements of other lanes are not
    // held up by it, and the interceptor may itself set another one.
    StatementInterceptor interceptor;
    {
        QMutexLocker lock(&rowWriterStatics().mutex);
        interceptor = rowWriterStatics().interceptor;
    }
    // The store stays while the statement runs: its owner deletes it only after taking it away.
    QReadLocker storeLock(&m_storeLock);
    if (!m_store) {
        OVError::fail(error, OVError(OVError::appDomain(), ErrorStoreGone, QStringLiteral("PeerStore"),
                                     QStringLiteral("The store has stopped.")));
        return std::nullopt;
    }
    // The interceptor stands for the statement: it runs where the statement would, on the store.
    if (interceptor) {
        // An interceptor that returns nothing lets the statement go on to the store; an error it
        // returns takes the place of the execution.
        if (std::optional<OVError> failure = interceptor(statement, arguments)) {
            OVError::fail(error, *failure);
            return std::nullopt;
        }
    }
    return m_store->execute(statement, arguments, error);
}

// ---- Attachment guard ----------------------------------------------------------------------------

bool OVPeerStoreBriefingRowWriter::takeAttachmentGuard(const QString &peerStoreID, const OVManagedObjectID &objectID)
{
    // Checking and taking are one step under the lock. False means another update holds the row's
    // guard. The map keeps one change per row: if B and then C are turned away while A holds the
    // guard, C replaces B and is the one replayed.
    QMutexLocker lock(&m_attachmentsLock);
    if (m_attachmentsInProgress.contains(peerStoreID)) {
        // Remembered, so that the last change's package is written once the guard is free.
        m_droppedUpdates.insert(peerStoreID, objectID);
        return false;
    }
    m_attachmentsInProgress.insert(peerStoreID);
    return true;
}

// Gives the row's guard back and replays the change that was turned away meanwhile, if there is
// one. Each way out of runUpsert() has to come through here, or later packages of that row would
// be turned away for good.
void OVPeerStoreBriefingRowWriter::removeAttachmentInProgress(std::optional<BriefingState> state, const QString &peerStoreID)
{
    // For a state that is not active the guard is left alone, so such an update cannot free a
    // guard that another one holds.
    if (!briefingStateIsActive(state))
        return;
    std::optional<OVManagedObjectID> dropped;
    std::function<void(const OVManagedObjectID &)> replay;
    {
        QMutexLocker lock(&m_attachmentsLock);
        m_attachmentsInProgress.remove(peerStoreID);
        auto it = m_droppedUpdates.find(peerStoreID);
        if (it != m_droppedUpdates.end()) {
            // Taken out of the map together with the guard, so that one remembered change is
            // replayed once.
            dropped = it.value();
            m_droppedUpdates.erase(it);
            replay = m_replay;
        }
    }
    if (dropped && replay) {
        const OVManagedObjectID objectID = *dropped;
        // Posted after the lock is released rather than called here, so the replay may ask for the
        // guard again without meeting a held lock.
        OVDispatch::async([replay, objectID] { replay(objectID); });
    }
}

bool OVPeerStoreBriefingRowWriter::isAttachmentInProgress(const QString &peerStoreID) const
{
    // The answer holds for this moment only; use takeAttachmentGuard() to check and take in one
    // step.
    QMutexLocker lock(&m_attachmentsLock);
    return m_attachmentsInProgress.contains(peerStoreID);
}

// ---- Statements ----------------------------------------------------------------------------------

QString OVPeerStoreBriefingRowWriter::selectRowStatement() const
{
    // The whole row is read because the update compares its paths, dates, hash and definition
    // fields before it writes.
    return QStringLiteral("SELECT * FROM ") + briefingPeerStoreCollectionName + QStringLiteral(" WHERE _id = :id");
}

QString OVPeerStoreBriefingRowWriter::insertRowStatement() const
{
    // A row with the same id is merged with the document instead of making the insert fail, so
    // inserting again is allowed.
    return QStringLiteral("INSERT INTO ") + briefingPeerStoreCollectionName
           + QStringLiteral(" DOCUMENTS (:doc) ON ID CONFLICT DO MERGE");
}

QString OVPeerStoreBriefingRowWriter::archivedUpdateStatement() const
{
    // The argument names :state, :isCurrent, :date, :user and :id must match those that
    // runArchivedNonCurrent() binds.
    return QStringLiteral("UPDATE ") + briefingPeerStoreCollectionName + QStringLiteral(" SET ") + stateAttributeName
           + QStringLiteral(" = :state, ") + isCurrentBriefingAttributeName + QStringLiteral(" = :isCurrent, ")
           + stateChangedDateAttributeName + QStringLiteral(" = :date, ") + stateChangedByUserAttributeName
           + QStringLiteral(" = :user WHERE _id = :id");
}

// Decides whether the package, its hash, its date and its attributes replace those in the row.
// With a row dated 10:00 and the same hash, an update of 10:00 is not written and one of 10:01 is;
// with a different, non-empty hash even an update of 09:00 is written.
bool OVPeerStoreBriefingRowWriter::shouldWriteAttachmentGroup(const OVPeerStoreBriefingUpdate &update,
                                                              const QVariantMap &row) const
{
    // The group stores this date as the row's modification date; without it the next comparison
    // would have nothing to go by.
    if (update.stateChangeDateText.isEmpty())
        return false;
    if (!row.contains(attachmentAttributeName))
        return true;
    const QVariant modification = row.value(briefingModificationDateAttributeName);
    // A date that is missing or cannot be read proves nothing about the row's package, so the
    // update wins here and in the validity check below.
    if (modification.typeId() != QMetaType::QString)
        return true;
    const QDateTime rowDate = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(modification.toString());
    if (!rowDate.isValid())
        return true;
    if (!update.packageHash.isEmpty() && update.packageHash != rowWriterText(row, packageHashAttributeName))
        return true;
    return update.stateChangeDate > rowDate;
}

QString OVPeerStoreBriefingRowWriter::updateStatement(const OVPeerStoreBriefingUpdate &update, const QVariantMap &row,
                                                      const std::optional<QVariantMap> &attachment,
                                                      QVariantMap *arguments) const
{
    // The definition fields: a row another device brought to a newer date of the same
    // definition keeps its own values.
    std::optional<QString> definitionID = update.definitionID;
    std::optional<QString> definitionDateText = update.definitionDateText;
    // Applies when row and update name the same definition; absent on both sides counts as the
    // same. If the definitions differ, the update's values are written whatever their dates.
    if (rowWriterText(row, briefingDefinitionOVIDAttributeName) == update.definitionOVID.value_or(QString())) {
        const QString rowDateText = rowWriterText(row, briefingDefinitionModificationDateAttributeName);
        const QDateTime rowDate = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(rowDateText);
        // Strictly later: with equal dates the row keeps its values. A valid local date also wins
        // over a row date that is missing or unreadable, while an update without a valid date
        // never does.
        const bool localLater = update.definitionDate.isValid() && (!rowDate.isValid() || update.definitionDate > rowDate);
        if (!localLater) {
            const QVariant rowID = row.value(briefingDefinitionIDAttributeName);
            definitionID = rowID.typeId() == QMetaType::QString ? std::optional<QString>(rowID.toString()) : std::nullopt;
            definitionDateText = rowDateText;
        }
    }

    QStringList clauses;
    QVariantMap &args = *arguments;
    // Adds the clause and its bound value in one go, so the statement cannot name an argument that
    // was not supplied.
    const auto set = [&](const QString &field, const QString &argument, const QVariant &value) {
        clauses << field + QStringLiteral(" = :") + argument;
        args.insert(argument, value);
    };
    set(stateAttributeName, QStringLiteral("state"), briefingStateText(update.state));
    set(masterUserAttributeName, QStringLiteral("masterUser"), update.masterUser);
    set(isCurrentBriefingAttributeName, QStringLiteral("isCurrentBriefing"), update.isCurrentBriefing);
    set(serverPathAttributeName, QStringLiteral("serverPath"), update.serverPath);
    set(briefingDefinitionOVIDAttributeName, QStringLiteral("briefingDefinitionOVID"), rowWriterOptional(update.definitionOVID));
    set(briefingDefinitionIDAttributeName, QStringLiteral("briefingDefinitionId"), rowWriterOptional(definitionID));
    set(briefingDefinitionModificationDateAttributeName, QStringLiteral("briefingDefinitionModificationDate"),
        rowWriterOptional(definitionDateText));
    // Without a user both fields are left out and the row keeps the author and date it has.
    if (!update.stateChangedByUser.isEmpty()) {
        // Written as a pair, always: a merge then takes both from the same write.
        set(stateChangedByUserAttributeName, QStringLiteral("stateChangedByUser"), update.stateChangedByUser);
        set(stateChangedDateAttributeName, QStringLiteral("stateChangedDate"),
            update.stateChangeDateText.isEmpty() ? QVariant() : QVariant(update.stateChangeDateText));
    }
    // Written together so that hash, date and attributes describe the package beside them. Without
    // a package the row's hash and modification date stay untouched, and
    // shouldWriteAttachmentGroup() goes on comparing with the package that is really there.
    if (attachment) {
        set(packageHashAttributeName, QStringLiteral("packageHash"), update.packageHash);
        set(briefingModificationDateAttributeName, QStringLiteral("briefingModificationDate"), update.stateChangeDateText);
        set(briefingAttributesAttributeName, QStringLiteral("briefingAttributes"), rowWriterDescriptorMap(update.descriptor));
        set(attachmentAttributeName, QStringLiteral("attachment"), *attachment);
    } else if (!update.descriptor.isEmpty()) {
        set(briefingAttributesAttributeName, QStringLiteral("briefingAttributes"), rowWriterDescriptorMap(update.descriptor));
    }
    args.insert(QStringLiteral("id"), update.peerStoreID);
    return QStringLiteral("UPDATE ") + briefingPeerStoreCollectionName + QStringLiteral(" SET ")
           + clauses.join(QStringLiteral(", ")) + QStringLiteral(" WHERE _id = :id");
}

// Builds a complete new row from the briefing, without its package. It reads managed objects, so
// it has to run in the block of the context they belong to, as runUpsert() does.
QVariantMap OVPeerStoreBriefingRowWriter::rowDocument(Briefing *briefing) const
{
    // Null texts and invalid dates become null fields; an empty text that is not null is kept as
    // empty.
    const auto text = [](const QString &value) { return value.isNull() ? QVariant() : QVariant(value); };
    const auto date = [](const QDateTime &value) {
        return value.isValid() ? QVariant(OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(value)) : QVariant();
    };
    BriefingDescription *description = briefing->briefingDescription();
    BriefingDefinition *definition = briefing->briefingDefinition();
    QVariantMap document;
    document.insert(QStringLiteral("_id"), text(briefing->peerStoreID()));
    document.insert(ovIDAttributeName, text(briefing->ovID()));
    document.insert(serverPathAttributeName, text(briefing->serverPath()));
    document.insert(packageHashAttributeName, text(briefing->packageHash()));
    document.insert(stateAttributeName, text(briefingStateText(briefing->state())));
    document.insert(isCurrentBriefingAttributeName, description && description->currentBriefing() == briefing);
    document.insert(masterUserAttributeName, description ? text(description->masterUser()) : QVariant());
    document.insert(stateChangedByUserAttributeName, text(briefing->stateChangedByUser()));
    document.insert(stateChangedDateAttributeName, date(briefing->stateChangeDate()));
    // Set although no package is in the row yet. This does not hold the package back, because
    // shouldWriteAttachmentGroup() checks for the attachment field before it looks at dates.
    document.insert(briefingModificationDateAttributeName, date(briefing->stateChangeDate()));
    document.insert(briefingDefinitionOVIDAttributeName, definition ? text(definition->ovID()) : QVariant());
    document.insert(briefingDefinitionIDAttributeName, text(briefing->briefingDefinitionId()));
    document.insert(briefingDefinitionModificationDateAttributeName,
                    definition ? date(definition->modificationDate().isValid() ? definition->modificationDate()
                                                                                : definition->creationDate())
                               : QVariant());
    const QMap<QString, QString> descriptor = OVProtocolMessageManager::shared()->customPropertiesDictionary(briefing);
    // With no properties the field is left out altogether, not written as an empty map.
    if (!descriptor.isEmpty())
        document.insert(briefingAttributesAttributeName, rowWriterDescriptorMap(descriptor));
    return document;
}

// ---- Tasks ---------------------------------------------------------------------------------------

void OVPeerStoreBriefingRowWriter::insertRow(const QVariantMap &document)
{
    // Uses the lane of the row's id, so updates queued afterwards for the same row find the insert
    // already done.
    runInLane(document.value(QStringLiteral("_id")).toString(), [this, document] {
        OVError error;
        if (!query(insertRowStatement(), {{QStringLiteral("doc"), document}}, &error))
            OV_BRIEFING_ROW_LOG("addPeerStore(briefing:)",
                                QStringLiteral("error adding peerStore for briefing: ") + error.description());
    });
}

void OVPeerStoreBriefingRowWriter::upsert(OVPeerStoreBriefingUpdate update)
{
    // Copied before the update is moved into the task, which leaves the original without its
    // content.
    const QString lane = update.peerStoreID;
    runInLane(lane, [this, update = std::move(update)] { runUpsert(update); });
}

// Runs in the row's lane: select the row, insert it first if it is missing, pass a changed server
// path on to the document rows, prepare the package, then send one UPDATE. A failed step abandons
// the rest, and the guard is released on each return.
void OVPeerStoreBriefingRowWriter::runUpsert(const OVPeerStoreBriefingUpdate &update)
{
    const QString &id = update.peerStoreID;
    const auto release = [&] { removeAttachmentInProgress(update.state, id); };
    const auto fail = [&](const OVError &error) {
        OV_BRIEFING_ROW_LOG(rowWriterUpdateOperation,
                            QStringLiteral("PeerStore briefing UPDATE failed peerStoreID=%1: %2").arg(id, error.description()));
        release();
    };
    const QVariantMap select{{QStringLiteral("id"), id}};
    OVError error;
    std::optional<OVPeerStoreQueryResult> result = query(selectRowStatement(), select, &error);
    if (!result)
        return fail(error);

    if (result->items.isEmpty()) {
        // This runs on a background thread, so the briefing is fetched by its id into a context of
        // its own instead of being shared with another thread.
        std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        if (!child)
            return release();
        std::optional<QVariantMap> document;
        OVManagedObjectContext *context = child.get();
        // Waits for the block, which is why it may write to document by reference. If the briefing
        // no longer exists, document stays empty and nothing is inserted.
        context->performBlockAndWait([&] {
            auto *briefing = dynamic_cast<Briefing *>(context->existingObjectWithID(update.objectID));
            if (!briefing)
                return;
            OVPeerStoreBriefingManager::ensurePeerStoreID(briefing);
            if (!briefing->isUUpdate().toBool() && !briefing->peerStoreID().isEmpty())
                document = rowDocument(briefing);
        });
        if (document) {
            if (!query(insertRowStatement(), {{QStringLiteral("doc"), *document}}, &error)) {
                OV_BRIEFING_ROW_LOG(rowWriterUpdateOperation,
                                    QStringLiteral("PeerStore briefing UPDATE: upsert failed before attachment _id=%1: %2")
                                        .arg(id, error.description()));
                return release();
            }
            // Read again so that the comparisons below work on what the store now holds, including
            // fields merged from a row that appeared in between.
            result = query(selectRowStatement(), select, &error);
            if (!result)
                return fail(error);
        }
        // Also reached when no document was built above; an UPDATE would then have no row to
        // change.
        if (result->items.isEmpty()) {
            OV_BRIEFING_ROW_LOG(rowWriterUpdateOperation,
                                QStringLiteral("PeerStore briefing UPDATE: no PeerStore row after upsert _id=%1; skipping attachment").arg(id));
            return release();
        }
    }
    const QVariantMap row = result->items.first().value();

    const QString rowServerPath = rowWriterText(row, serverPathAttributeName);
    // Queued in a different lane and not waited for. It is counted before this task ends, so
    // waitForTasks() covers it too. A row without a path has no old path to search for.
    if (!rowServerPath.isEmpty() && rowServerPath != update.serverPath)
        updateServerPath(rowServerPath, update.serverPath);

    std::optional<QVariantMap> attachment;
    if (update.isActiveDownloaded()) {
        // A missing package does not stop the update: the state and the other fields are still
        // written, and the row keeps the attachment it has.
        if (update.zipPath.isEmpty() || !QFileInfo(update.zipPath).isFile()) {
            // Each save of the briefing comes here again: the missing package is told once.
            if (rowWriterFirstMissingPackage(update.zipPath + QLatin1Char('|') + id))
                OV_BRIEFING_ROW_LOG(rowWriterUpdateOperation,
                                    QStringLiteral("PeerStore briefing attachment skipped: ZIP not found at path=%1 peerStoreID=%2")
                                        .arg(update.zipPath, id));
        } else {
            const QString user = OVPreferences::sharedInstance()->signedInUser();
            const QMap<QString, QString> metadata{{OVPeerStoreBriefingManager::constPeerStoreReceivedFromAttributeName(),
                                                   user.isEmpty() ? OVPeerStoreBriefingManager::noUserFoundText() : user}};
            std::optional<QVariantMap> token;
            // Needed because newAttachment() goes to the store without query(). The lock ends with
            // this block, before query() takes it again for the UPDATE.
            QReadLocker storeLock(&m_storeLock);
            if (m_store)
                token = m_store->newAttachment(update.zipPath, metadata, &error);
            else
                error = OVError(OVError::appDomain(), ErrorStoreGone, QStringLiteral("PeerStore"), QStringLiteral("The store has stopped."));
            // Without a token the whole update is given up, its state fields included, since they
            // go out in the same statement.
            if (!token)
                return fail(error);
            if (shouldWriteAttachmentGroup(update, row))
                attachment = token;
        }
    }

    QVariantMap arguments;
    const QString statement = updateStatement(update, row, attachment, &arguments);
    if (!query(statement, arguments, &error))
        return fail(error);
    release();
}

void OVPeerStoreBriefingRowWriter::updateArchivedNonCurrent(const QString &peerStoreID, const QString &stateChangeDateText,
                                                           const QString &stateChangedByUser)
{
    // Shares the lane of upsert(), so archiving cannot overtake an update of the same row that was
    // queued earlier.
    runInLane(peerStoreID, [this, peerStoreID, stateChangeDateText, stateChangedByUser] {
        runArchivedNonCurrent(peerStoreID, stateChangeDateText, stateChangedByUser);
    });
}

// Marks the row as archived and not current. It neither takes nor releases the attachment guard,
// and a row that is missing is not created.
void OVPeerStoreBriefingRowWriter::runArchivedNonCurrent(const QString &peerStoreID, const QString &stateChangeDateText,
                                                        const QString &stateChangedByUser)
{
    OVError error;
    const auto fail = [&] {
        OV_BRIEFING_ROW_LOG(rowWriterUpdateOperation, QStringLiteral("ArchivedNonCurrent PeerStore update failed peerStoreID=%1: %2")
                                                          .arg(peerStoreID, error.description()));
    };
    const std::optional<OVPeerStoreQueryResult> result = query(selectRowStatement(), {{QStringLiteral("id"), peerStoreID}}, &error);
    if (!result)
        return fail();
    if (result->items.isEmpty())
        return;
    const QVariantMap row = result->items.first().value();
    const bool archived = briefingStateFromText(rowWriterText(row, stateAttributeName)) == BriefingState::Archived;
    const QVariant current = row.value(isCurrentBriefingAttributeName);
    // The row already says so: writing again would only replace the recorded date and author of
    // the change. A flag that is absent or not a boolean does not count as false, so such a row is
    // written.
    if (archived && current.typeId() == QMetaType::Bool && !current.toBool())
        return;
    // A state change is not written without its date.
    if (stateChangeDateText.isEmpty())
        return;
    const QVariantMap arguments{{QStringLiteral("state"), briefingStateText(BriefingState::Archived)},
                                {QStringLiteral("isCurrent"), false},
                                {QStringLiteral("date"), stateChangeDateText},
                                // The change's date and its author travel together, so that a merge
                                // never pairs one device's date with another's name.
                                {QStringLiteral("user"), stateChangedByUser.isEmpty() ? QVariant() : QVariant(stateChangedByUser)},
                                {QStringLiteral("id"), peerStoreID}};
    if (!query(archivedUpdateStatement(), arguments, &error))
        fail();
}

// Moves the document rows of a briefing to its new path by matching the old one. From "/a" to
// "/b", each row whose briefingServerPath is "/a" gets "/b"; the briefing's own row gets its path
// from updateStatement().
void OVPeerStoreBriefingRowWriter::updateServerPath(const QString &oldServerPath, const QString &newServerPath)
{
    // The document rows of one briefing share the lane of their old path.
    runInLane(QStringLiteral("documents:") + oldServerPath, [this, oldServerPath, newServerPath] {
        const QString statement = QStringLiteral("UPDATE ") + OVPeerStoreManager::peerStoreBriefingDocumentsCollectionName()
                                  + QStringLiteral(" SET briefingServerPath = :newPath WHERE briefingServerPath = :oldPath");
        OVError error;
        if (!query(statement, {{QStringLiteral("newPath"), newServerPath}, {QStringLiteral("oldPath"), oldServerPath}}, &error))
            OV_BRIEFING_ROW_LOG("updateServerPathForAllBriefingDocumentsInPeerStore(oldServerPath:newServerPath:)",
                                QStringLiteral("error updating server path in peerStore: ") + error.description());
    });
}

// Deletes the document rows first and the briefing's row last. If the first statement fails, the
// briefing's row stays and still carries the id and path of what is left.
void OVPeerStoreBriefingRowWriter::removeRows(const QString &peerStoreID, const QString &serverPath)
{
    runInLane(peerStoreID, [this, peerStoreID, serverPath] {
        OVError error;
        const auto fail = [&] {
            OV_BRIEFING_ROW_LOG("removePeerStore(peerStoreID:serverPath:)",
                                QStringLiteral("error removing peerStore document: ") + error.description());
        };
        // An empty path would match every document row that lacks one, of any briefing.
        if (!serverPath.isEmpty()) {
            const QString documents = QStringLiteral("DELETE FROM ") + OVPeerStoreManager::peerStoreBriefingDocumentsCollectionName()
                                      + QStringLiteral(" WHERE briefingServerPath = :serverPath");
            if (!query(documents, {{QStringLiteral("serverPath"), serverPath}}, &error))
                return fail();
        }
        // Reached with an empty path too: the briefing's row is found by its id alone.
        const QString row = QStringLiteral("DELETE FROM ") + briefingPeerStoreCollectionName + QStringLiteral(" WHERE _id = :id");
        if (!query(row, {{QStringLiteral("id"), peerStoreID}}, &error))
            fail();
    });
}
