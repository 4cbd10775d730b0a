/*
 * Mirrors briefing definitions between the object store's main context and a peer-store
 * collection, working asynchronously. A change report or the end of a synchronisation run first
 * looks up the definition's row by its id, and the answer decides whether the definition is
 * written, the row's values are copied in, or the row is evicted. Definitions cross these waits as
 * object ids and are fetched again afterwards, since they may have gone meanwhile. Completions
 * carry no result: they mean the work has ended, whether or not it succeeded, and the
 * reconciliation relies on them to walk its records one at a time.
 */
#include "store/definitions/OVPeerStoreBriefingDefinitionManager.h"

#include "core/OVDateFormatter.h"
#include "core/OVPathUtilities.h"
#include "model/BriefingDefinition.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

namespace {

void briefingDefinitionManagerLog(const char *function, const QString &text)
{
    OVLog::info(QStringLiteral("[OVPeerStoreBriefingDefinitionManager %1] %2").arg(QLatin1String(function), text));
}

// A missing field, an explicit null and a value of another type all come back as a null string.
// Nothing is converted: a field holding the number 42 gives no text, not "42".
QString briefingDefinitionManagerText(const QVariantMap &row, const QString &field)
{
    const QVariant value = row.value(field);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Gives no date both for empty text and for text the formatter cannot parse, so callers have a
// single "no date" case to handle.
std::optional<QDateTime> briefingDefinitionManagerDate(const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QDateTime date = OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(text);
    return date.isValid() ? std::optional<QDateTime>(date) : std::nullopt;
}

// A missing date becomes an explicit null in the row, not an empty string. Read back through
// briefingDefinitionManagerText and briefingDefinitionManagerDate, it is again no date.
QVariant briefingDefinitionManagerDateText(const std::optional<QDateTime> &date)
{
    return date ? QVariant(OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(*date)) : QVariant::fromValue(nullptr);
}

// Tells a null string from an empty one: QString() is written as null, while "" stays an empty
// string.
QVariant briefingDefinitionManagerTextOrNull(const QString &text)
{
    return text.isNull() ? QVariant::fromValue(nullptr) : QVariant(text);
}

OVManagedObjectContext *briefingDefinitionManagerContext()
{
    return OVPersistency::sharedPersistency()->managedObjectContext();
}

// Turns an id kept across an asynchronous wait back into a live object. Callers must expect null:
// there may be no context, or the id may not lead to a BriefingDefinition.
BriefingDefinition *briefingDefinitionManagerObject(const OVManagedObjectID &id)
{
    OVManagedObjectContext *context = briefingDefinitionManagerContext();
    return context ? dynamic_cast<BriefingDefinition *>(context->existingObjectWithID(id)) : nullptr;
}

} // namespace

OVPeerStoreBriefingDefinitionManager::OVPeerStoreBriefingDefinitionManager(OVPeerStore *peerStore, QObject *parent)
    : OVPeerStoreCollectionManager(peerStore, briefingDefinitionPeerStoreCollectionName(), parent)
{
    // The main thread is required because the methods below work directly on objects of the main
    // context. Passing this as the connection's context ends the connection when the manager is
    // destroyed.
    OV_ASSERT_MAIN_THREAD();
    connect(OVPeerStoreManager::shared(), &OVPeerStoreManager::syncStateChangeReceived, this,
            &OVPeerStoreBriefingDefinitionManager::syncStateDidChange);
}

OVPeerStoreBriefingDefinitionManager::~OVPeerStoreBriefingDefinitionManager()
{
}

// The modification date wins whenever it is valid, even if the creation date is later; the two are
// not compared. A definition created on 1 March and never modified yields 1 March, and one with
// neither date yields none.
std::optional<QDateTime> OVPeerStoreBriefingDefinitionManager::latestChangeDate(const BriefingDefinition *definition)
{
    if (definition->modificationDate().isValid())
        return definition->modificationDate();
    if (definition->creationDate().isValid())
        return definition->creationDate();
    return std::nullopt;
}

// An ovID of "A7" with version guid "3" gives "A7-3". With an empty version guid the dash remains,
// giving "A7-".
QString OVPeerStoreBriefingDefinitionManager::makePeerStoreID(const BriefingDefinition *definition)
{
    return definition->ovID() + QLatin1Char('-') + definition->versionGuid();
}

// An id that is already set is kept, so a later change of ovID or version guid does not point the
// definition at another row.
void OVPeerStoreBriefingDefinitionManager::ensurePeerStoreID(BriefingDefinition *definition)
{
    // Without an id there is nothing to name the row by.
    if (definition && definition->peerStoreID().isEmpty() && !definition->ovID().isEmpty())
        definition->setPeerStoreID(makePeerStoreID(definition));
}

// The hash can come from a row written elsewhere, so it is checked before it becomes part of a
// path. A hash of "ab12" gives ab12.zip in the briefings folder. Callers must treat an empty
// result as "no package".
QString OVPeerStoreBriefingDefinitionManager::packageFilePath(const BriefingDefinition *definition)
{
    const QString hash = definition->packageHash();
    if (!OVSafePath::isSafeComponent(hash))
        return {};
    return OVSafePath::childPath(OVPathUtilities::orvantaBriefingsFolderPath(), hash + QStringLiteral(".zip"));
}

// Strict comparison: equal dates are not later, and neither is a missing date against a missing
// one. With a = 5 May, the answer is true for b = 4 May or no b, and false for b = 5 May.
bool OVPeerStoreBriefingDefinitionManager::isLater(const std::optional<QDateTime> &a, const std::optional<QDateTime> &b)
{
    if (!a)
        return false;
    return !b || *a > *b;
}

// The creation text is read only when the modification field is missing, empty or not a string.
// This matches the order in latestChangeDate, so that both sides of a comparison are chosen alike.
std::optional<QDateTime> OVPeerStoreBriefingDefinitionManager::remoteDate(const QVariantMap &row)
{
    const QString modification = briefingDefinitionManagerText(row, modificationDateAttributeName());
    return briefingDefinitionManagerDate(modification.isEmpty() ? briefingDefinitionManagerText(row, creationDateAttributeName()) : modification);
}

// Passing this as the delegate is what brings changes of the fetched definitions to
// controllerDidChangeObject.
void OVPeerStoreBriefingDefinitionManager::setupFetchedResultsController()
{
    OVPeerStoreCollectionManager::setupFetchedResultsController(briefingDefinitionManagerContext(), BriefingDefinition::entityName(),
                                                                OVSortDescriptor(QStringLiteral("ovID"), true), this);
}

// Reports three outcomes through done: ok false when there is no store or the statement failed, ok
// true without a row when the id is unknown, and ok true with the row. Callers must keep the first
// two apart, because "unknown" leads to an insert and "failed" must not.
void OVPeerStoreBriefingDefinitionManager::lookUpRow(const QString &peerStoreID, const QString &failureText,
                                                     std::function<void(bool ok, std::optional<QVariantMap> row)> done)
{
    OVPeerStore *store = peerStoreStore();
    if (!store) {
        // Posted instead of called, so done does not run inside the caller that is still starting
        // the lookup.
        QMetaObject::invokeMethod(this, [done] { done(false, std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    // The id is bound as an argument instead of being put into the statement text, so its
    // characters cannot change the statement.
    store->executeAsync(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(briefingDefinitionPeerStoreCollectionName()),
                        {{QStringLiteral("id"), peerStoreID}},
                        [failureText, done](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result) {
                                OVLog::info(failureText + (error ? error->description() : QString()));
                                done(false, std::nullopt);
                                return;
                            }
                            done(true, result->items.isEmpty() ? std::nullopt : std::optional<QVariantMap>(result->items.first().value()));
                        });
}

// Writes the definition's fields without the package; only
// updateBriefingDefinitionValuesInPeerStoreWith adds an attachment. The row is filled before the
// statement starts, so the callback does not need the definition any more.
void OVPeerStoreBriefingDefinitionManager::addPeerStore(BriefingDefinition *definition, std::function<void()> completion)
{
    OVPeerStore *store = peerStoreStore();
    // With nothing to write, the completion is still posted. A reconciliation waiting on it would
    // otherwise stop at this record.
    if (!store || !definition || definition->peerStoreID().isEmpty()) {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
        return;
    }
    QVariantMap row;
    row.insert(QStringLiteral("_id"), definition->peerStoreID());
    row.insert(ovIDAttributeName(), briefingDefinitionManagerTextOrNull(definition->ovID()));
    // Unlike the other texts, a null version guid is written as an empty string, not as null.
    row.insert(versionGuidAttributeName(), definition->versionGuid().isNull() ? QString(QLatin1String("")) : definition->versionGuid());
    row.insert(creationDateAttributeName(),
               briefingDefinitionManagerDateText(definition->creationDate().isValid() ? std::optional<QDateTime>(definition->creationDate())
                                                                                      : std::nullopt));
    // Holds the latest change date, not the bare modification date: a definition created on 1
    // March and never modified gets 1 March in both date fields. Other peers then find a date here
    // whenever the definition has one at all.
    row.insert(modificationDateAttributeName(), briefingDefinitionManagerDateText(latestChangeDate(definition)));
    row.insert(displayNameAttributeName(), briefingDefinitionManagerTextOrNull(definition->displayName()));
    row.insert(serverPathAttributeName(), briefingDefinitionManagerTextOrNull(definition->serverPath()));
    row.insert(packageHashAttributeName(), briefingDefinitionManagerTextOrNull(definition->packageHash()));
    store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(briefingDefinitionPeerStoreCollectionName()),
                        {{QStringLiteral("doc"), row}},
                        [completion](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                            if (!result)
                                briefingDefinitionManagerLog("addPeerStore(briefingDefinition:)",
                                                             QStringLiteral("error during adding: ") + (error ? error->description() : QString()));
                            // Runs after a failed insert as well; the failure shows only in the
                            // log.
                            if (completion)
                                completion();
                        });
}

// Sends the definition's values over its row, or adds the row if there is none. Every field is
// copied out before the lookup starts, so the values written are those at the time of the call,
// even if the definition changes while the lookup runs.
void OVPeerStoreBriefingDefinitionManager::updateBriefingDefinitionValuesInPeerStoreWith(BriefingDefinition *definition,
                                                                                        std::function<void()> completion)
{
    auto finish = [this, completion] {
        if (completion)
            QMetaObject::invokeMethod(this, completion, Qt::QueuedConnection);
    };
    const QString path = definition ? packageFilePath(definition) : QString();
    // A definition whose package is not on disk is not written at all, not even its texts. An
    // unusable package hash ends here too, since packageFilePath then returns an empty path.
    if (!definition || definition->localURL_().isEmpty() || path.isEmpty() || !QFileInfo(path).isFile()) {
        finish();
        return;
    }
    const char *function = "updateBriefingDefinitionValuesInPeerStoreOperation(with:)";
    const QString failureText = QStringLiteral("[OVPeerStoreBriefingDefinitionManager %1] error updating briefing definition: ")
                                    .arg(QLatin1String(function));
    const std::optional<QDateTime> latest = latestChangeDate(definition);
    QVariantMap row;
    row.insert(QStringLiteral("_id"), definition->peerStoreID());
    row.insert(ovIDAttributeName(), definition->ovID());
    row.insert(versionGuidAttributeName(), definition->versionGuid());
    row.insert(displayNameAttributeName(), definition->displayName());
    row.insert(serverPathAttributeName(), definition->serverPath());
    row.insert(packageHashAttributeName(), definition->packageHash());
    row.insert(creationDateAttributeName(),
               briefingDefinitionManagerDateText(definition->creationDate().isValid() ? std::optional<QDateTime>(definition->creationDate())
                                                                                      : std::nullopt));
    row.insert(modificationDateAttributeName(), briefingDefinitionManagerDateText(latest));
    // Null strings become empty ones here, whereas addPeerStore writes most of them as null.
    // Missing dates are left alone: they are held as a null pointer value, not as a string, so the
    // type test passes over them.
    for (auto it = row.begin(); it != row.end(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString().isNull())
            it.value() = QString(QLatin1String(""));
    const OVManagedObjectID objectID = definition->objectID();
    const QString peerStoreID = definition->peerStoreID();
    // Without an id the lookup could name no row, so the update ends before it asks the store.
    if (peerStoreID.isEmpty()) {
        finish();
        return;
    }
    QPointer<OVPeerStoreBriefingDefinitionManager> self(this);
    lookUpRow(peerStoreID, failureText, [self, row, path, latest, objectID, failureText, finish](bool ok, std::optional<QVariantMap> existing) mutable {
        OVPeerStore *store = self ? self->peerStoreStore() : nullptr;
        if (!ok || !store) {
            finish();
            return;
        }
        // The lookup succeeded but found nothing, so the definition is fetched again by its id and
        // added with its current values instead of those captured above. This path sends no
        // package. The completion is handed on to addPeerStore, which keeps it to one call.
        if (!existing) {
            BriefingDefinition *current = briefingDefinitionManagerObject(objectID);
            if (current && !current->ovID().isEmpty()) {
                ensurePeerStoreID(current);
                self->addPeerStore(current, finish);
            } else {
                finish();
            }
            return;
        }
        const std::optional<QDateTime> rowModification =
            briefingDefinitionManagerDate(briefingDefinitionManagerText(*existing, modificationDateAttributeName()));
        const std::optional<QDateTime> rowCreation =
            briefingDefinitionManagerDate(briefingDefinitionManagerText(*existing, creationDateAttributeName()));
        // The package goes to the store only with a definition newer than its row.
        if (isLater(latest, rowCreation) || isLater(latest, rowModification)) {
            OVError error;
            const auto token = store->newAttachment(
                path, {{modificationDateAttributeName(), latest ? OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(*latest) : QString()}},
                &error);
            // Without a token the whole update is dropped, not just the package. Writing the row
            // anyway would give it the new dates while its package was still the old one, and
            // later comparisons by date would take it as up to date.
            if (!token) {
                OVLog::info(failureText + error.description());
                finish();
                return;
            }
            // The field is added only on this branch; otherwise the document names no attachment.
            // A definition without any date does not get here, because isLater refuses a missing
            // first date.
            row.insert(attachmentAttributeName(), *token);
        }
        store->executeAsync(QStringLiteral("INSERT INTO %1 DOCUMENTS (:doc) ON ID CONFLICT DO MERGE").arg(briefingDefinitionPeerStoreCollectionName()),
                            {{QStringLiteral("doc"), row}},
                            [failureText, finish](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                                if (!result)
                                    OVLog::info(failureText + (error ? error->description() : QString()));
                                finish();
                            });
    });
}

// Takes an id because callers hold row values that arrived after a wait. If the definition can no
// longer be found, the values are dropped silently.
void OVPeerStoreBriefingDefinitionManager::assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingDefinitionObjectID)
{
    if (BriefingDefinition *definition = briefingDefinitionManagerObject(briefingDefinitionObjectID))
        assignValuesOperation(peerStoreValues, definition);
}

// Copies a row into the definition field by field. An empty or missing field in the row never
// clears a local value, and a setter is called only on a real difference, so a row that already
// matches calls none.
void OVPeerStoreBriefingDefinitionManager::assignValuesOperation(const QVariantMap &peerStoreValues, BriefingDefinition *definition)
{
    const QString ovID = briefingDefinitionManagerText(peerStoreValues, ovIDAttributeName());
    if (!ovID.isEmpty() && ovID != definition->ovID())
        definition->setOvID(ovID);
    const QString versionGuid = briefingDefinitionManagerText(peerStoreValues, versionGuidAttributeName());
    // The version guid has an extra condition: it replaces an existing one but does not fill an
    // empty one. The other texts are also taken over where the local value is empty.
    if (!versionGuid.isEmpty() && !definition->versionGuid().isEmpty() && versionGuid != definition->versionGuid())
        definition->setVersionGuid(versionGuid);
    const QString displayName = briefingDefinitionManagerText(peerStoreValues, displayNameAttributeName());
    if (!displayName.isEmpty() && displayName != definition->displayName())
        definition->setDisplayName(displayName);
    const QString serverPath = briefingDefinitionManagerText(peerStoreValues, serverPathAttributeName());
    if (!serverPath.isEmpty() && serverPath != definition->serverPath())
        definition->setServerPath(serverPath);
    const QString packageHash = briefingDefinitionManagerText(peerStoreValues, packageHashAttributeName());
    if (!packageHash.isEmpty() && packageHash != definition->packageHash()) {
        // The hash names the package file: a name that is not plain is not taken over.
        if (OVSafePath::isSafeComponent(packageHash))
            definition->setPackageHash(packageHash);
        else
            briefingDefinitionManagerLog("assignValuesOperation(peerStoreValues:to:)",
                                         QStringLiteral("Skipped a package hash that is not a plain name: ") + packageHash.left(200));
    }
    if (auto creation = briefingDefinitionManagerDate(briefingDefinitionManagerText(peerStoreValues, creationDateAttributeName()));
        creation && definition->creationDate() != *creation)
        definition->setCreationDate(*creation);
    if (auto modification = briefingDefinitionManagerDate(briefingDefinitionManagerText(peerStoreValues, modificationDateAttributeName()));
        modification && definition->modificationDate() != *modification)
        definition->setModificationDate(*modification);
    // Saves the whole context, so unrelated pending changes in it are written too. A failed save
    // is only logged, and the new values stay on the object in memory.
    OVManagedObjectContext *context = definition->managedObjectContext();
    OVError error;
    if (context && context->hasChanges() && !context->save(&error))
        briefingDefinitionManagerLog("assignValuesOperation(peerStoreValues:to:)", QStringLiteral("Error saving context: ") + error.description());
}

// Turns a local change into store work and emits changeHandled when that work has ended, also
// after a failure. Changes that start no work (the feature is off, a run is in progress, a move,
// or an insert or delete without an id) emit nothing, so a listener must not wait for one signal
// per change.
void OVPeerStoreBriefingDefinitionManager::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object,
                                                                     const OVIndexPath &, ChangeType type, const OVIndexPath &)
{
    auto *definition = dynamic_cast<BriefingDefinition *>(object);
    // While a run is in progress, local reports are left out; the definitions still present are
    // compared with their rows by reconcile() once the run ends in a state that starts it.
    if (!definition || !OVPreferences::sharedInstance()->peerStoreEnabled()
        || OVPeerStoreManager::shared()->lastSyncState() == synchronizingSyncState)
        return;
    const char *function = "controller(_:didChange:at:for:newIndexPath:)";
    // A new or changed definition gets its id here, before the id is read for the lookup. A
    // deleted object is not written to.
    if (type != Delete)
        ensurePeerStoreID(definition);
    // A deleted definition's identity is read as it was; an empty one names no row.
    const QString peerStoreID = definition->peerStoreID();
    const OVManagedObjectID objectID = definition->objectID();
    QPointer<OVPeerStoreBriefingDefinitionManager> self(this);
    // Store callbacks can arrive after the manager has gone, so the signal goes through the
    // guarded pointer.
    auto handled = [self] { if (self) Q_EMIT self->changeHandled(); };
    switch (type) {
    case Insert:
        if (peerStoreID.isEmpty())
            return;
        lookUpRow(peerStoreID, QStringLiteral("[OVPeerStoreBriefingDefinitionManager %1] controller insert error: ").arg(QLatin1String(function)),
                  [self, objectID, handled](bool ok, std::optional<QVariantMap> row) {
                      if (!self || !ok)
                          return handled();
                      // An existing row wins over a freshly inserted definition, whatever their
                      // dates: its values are copied in and nothing is sent.
                      if (row) {
                          self->assignValuesSafely(*row, objectID);
                          return handled();
                      }
                      BriefingDefinition *added = briefingDefinitionManagerObject(objectID);
                      if (added && !added->ovID().isEmpty())
                          self->addPeerStore(added, handled);
                      else
                          handled();
                  });
        break;
    case Delete: {
        if (peerStoreID.isEmpty())
            return;
        const QString failureText = QStringLiteral("[OVPeerStoreBriefingDefinitionManager %1] controller delete error: ").arg(QLatin1String(function));
        lookUpRow(peerStoreID, failureText, [self, peerStoreID, failureText, handled](bool ok, std::optional<QVariantMap> row) {
            OVPeerStore *store = self ? self->peerStoreStore() : nullptr;
            // If there is no row, there is nothing to evict and the deletion counts as handled.
            if (!ok || !row || !store)
                return handled();
            store->executeAsync(QStringLiteral("EVICT FROM %1 WHERE _id = :id").arg(briefingDefinitionPeerStoreCollectionName()),
                                {{QStringLiteral("id"), peerStoreID}},
                                [failureText, handled](std::optional<OVPeerStoreQueryResult> result, std::optional<OVError> error) {
                                    if (!result)
                                        OVLog::info(failureText + (error ? error->description() : QString()));
                                    handled();
                                });
        });
        break;
    }
    case Update:
        // No id check is needed here, because the update makes its own and calls handled in that
        // case too.
        updateBriefingDefinitionValuesInPeerStoreWith(definition, handled);
        break;
    case Move:
        break;
    }
}

void OVPeerStoreBriefingDefinitionManager::syncStateDidChange(const QVariantMap &change)
{
    const std::optional<SyncStateChange> states = syncStateChange(change);
    // Only leaving the synchronising state counts: a change from it to 4 starts a reconciliation,
    // while one from 4 to 5 does not.
    if (states && states->oldState == synchronizingSyncState && (states->newState == 4 || states->newState == 5 || states->newState == 6))
        reconcile();
}

// Compares every definition with its row, one after the other: each step starts the next only when
// its own store work has ended. With no definitions, the first step finishes at once and
// reconciliationFinished is emitted before this method returns. If there is no context or the
// feature is off, the signal is not emitted.
void OVPeerStoreBriefingDefinitionManager::reconcile()
{
    OVManagedObjectContext *context = briefingDefinitionManagerContext();
    if (!context || !OVPreferences::sharedInstance()->peerStoreEnabled())
        return;
    struct Record
    {
        OVManagedObjectID objectID;
        QString peerStoreID;
        std::optional<QDateTime> latest;
    };
    auto records = std::make_shared<QList<Record>>();
    for (BriefingDefinition *definition : CoreDataHelper::allBriefingDefinitionsInManagedObjectContext(context)) {
        // Ids must exist before the records are taken, because the lookups use the recorded id. A
        // definition without an ovID keeps an empty id and is skipped below.
        ensurePeerStoreID(definition);
        records->append({definition->objectID(), definition->peerStoreID(), latestChangeDate(definition)});
    }
    QPointer<OVPeerStoreBriefingDefinitionManager> self(this);
    // The step function is held in shared storage so that it can call itself from later callbacks.
    // It also holds that storage itself, so the two would keep each other alive if the last step
    // did not empty it.
    auto next = std::make_shared<std::function<void(qsizetype)>>();
    *next = [self, records, next](qsizetype index) {
        if (!self)
            return;
        if (index >= records->size()) {
            OVManagedObjectContext *main = briefingDefinitionManagerContext();
            OVError error;
            // Catches changes no earlier step has saved, such as ids just given to definitions
            // that were only sent. A failed save is logged, and the run still counts as finished.
            if (main && main->hasChanges() && !main->save(&error))
                briefingDefinitionManagerLog("observeValue(forKeyPath:of:change:context:)", QStringLiteral("observeValue error: ") + error.description());
            Q_EMIT self->reconciliationFinished();
            // Emptied from the event loop, since doing it here would destroy the function while
            // its body is still running. The application object is used as the context so that
            // this does not depend on the manager living on.
            QMetaObject::invokeMethod(qApp, [next] { *next = nullptr; }, Qt::QueuedConnection);
            return;
        }
        const Record record = records->at(index);
        auto advance = [next, index] { if (*next) (*next)(index + 1); };
        if (record.peerStoreID.isEmpty())
            return advance();
        self->lookUpRow(record.peerStoreID,
                        QStringLiteral("[OVPeerStoreBriefingDefinitionManager observeValue(forKeyPath:of:change:context:)] observeValue error: "),
                        [self, record, advance](bool ok, std::optional<QVariantMap> row) {
                            // Fetched afresh, as the definition may have been deleted since the
                            // records were taken. A failed lookup or a lost definition skips this
                            // record only and the walk goes on.
                            BriefingDefinition *definition = briefingDefinitionManagerObject(record.objectID);
                            if (!self || !ok || !definition)
                                return advance();
                            if (!row) {
                                if (!definition->ovID().isEmpty())
                                    return self->addPeerStore(definition, advance);
                                return advance();
                            }
                            // Uses the date recorded at the start of the run. Local 6 May against
                            // row 5 May sends the definition; equal dates, or no local date, copy
                            // the row in instead. If the package is not on disk, the update sends
                            // nothing and the walk moves on.
                            if (isLater(record.latest, remoteDate(*row)))
                                return self->updateBriefingDefinitionValuesInPeerStoreWith(definition, advance);
                            self->assignValuesSafely(*row, record.objectID);
                            advance();
                        });
    };
    (*next)(0);
}
