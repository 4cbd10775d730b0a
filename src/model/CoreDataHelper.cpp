/*
 * Runs the queries for documents, versions, folders and favourites, and counts, deletes or saves
 * objects in a given context. Conditions are built as predicates, joined with andOf(), and handed
 * to fetch(), fetchRows(), first() or countForEntity(), which talk to the context and turn its
 * errors into plain results. An empty list or a null pointer can thus mean "none" or "failed"; the
 * optional ok flag and NotFound tell the two apart where they are offered. The helper keeps no
 * state of its own, and only the saveContext() methods save, so deletions need a save afterwards.
 * The visibility rule exists twice, as a predicate and as an in-memory test, and both must change
 * together.
 */
#include "model/CoreDataHelper.h"

#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentCategory.h"
#include "model/DocumentVersion.h"
#include "model/BaseItem.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QSet>
#include <QThread>

namespace {
// The fetch calls return their list either way, so failure is read from the error object: one with
// neither domain nor title counts as no error.
bool failed(const OVError &error) { return !error.domain().isEmpty() || !error.title().isEmpty(); }
}

// Turns a format and its arguments into a predicate that is never null, even when the format
// cannot be read.
OVPredicate CoreDataHelper::predicate(const QString &format, const QVariantList &arguments)
{
    OVError error;
    OVPredicate p = OVPredicate::predicateWithFormat(format, arguments, &error);
    if (p.isNull()) {
        OVLog::error(QStringLiteral("Condition \"%1\" could not be read: %2").arg(format, error.description()));
        // A null predicate would be taken by the fetch methods as "no condition" and select every
        // object; the false predicate makes a broken format select none.
        return OVPredicate::falsePredicate();
    }
    return p;
}

OVPredicate CoreDataHelper::andOf(const OVPredicate &a, const OVPredicate &b)
{
    return OVPredicate::andPredicate({a, b});
}

// The common path of the list queries. A null predicate selects the whole entity and an empty sort
// list leaves the order open. Through ok a caller can tell an empty result from a failed fetch.
QList<OVManagedObject *> CoreDataHelper::fetch(const QString &entityName, const OVPredicate &predicate,
                                               const QList<OVSortDescriptor> &sort, OVManagedObjectContext *context,
                                               bool *ok, bool wholeObjects)
{
    // Cleared first, so that every early return below reports failure; it becomes true only after
    // the error check.
    if (ok)
        *ok = false;
    if (!context)
        return {};
    OVFetchRequest request(entityName);
    if (!predicate.isNull())
        request.setPredicate(predicate);
    if (!sort.isEmpty())
        request.setSortDescriptors(sort);
    // For callers that will read the objects' properties straight away: the objects are asked for
    // filled in rather than as faults, in batches of one.
    if (wholeObjects) {
        request.setFetchBatchSize(1);
        request.setReturnsObjectsAsFaults(false);
    }
    OVError error;
    QList<OVManagedObject *> result = context->executeFetchRequest(request, &error);
    if (failed(error)) {
        OVLog::warning(QStringLiteral("Fetch of %1 failed: %2").arg(entityName, error.description()));
        return {};
    }
    if (ok)
        *ok = true;
    return result;
}

// Fetches chosen properties as maps instead of managed objects, which spares building an object
// per row. The keys of each map are the property paths asked for, such as "lastVersion.fileHash".
// A failure is not logged here; it shows only in ok.
QList<QVariantMap> CoreDataHelper::fetchRows(const QString &entityName, const OVPredicate &predicate, const QStringList &properties,
                                           bool distinct, OVManagedObjectContext *context, bool *ok)
{
    if (ok)
        *ok = false;
    if (!context)
        return {};
    OVFetchRequest request(entityName);
    if (!predicate.isNull())
        request.setPredicate(predicate);
    request.setResultType(OVFetchRequest::ResultType::Dictionary);
    request.setPropertiesToFetch(properties);
    request.setReturnsDistinctResults(distinct);
    OVError error;
    QList<QVariantMap> rows = context->executeDictionaryFetchRequest(request, &error);
    if (failed(error))
        return {};
    if (ok)
        *ok = true;
    return rows;
}

// Treats a flag without a value as false. For the key path "isDownloaded", true gives
// "(isDownloaded==%@)" and false gives "(isDownloaded==%@) || (isDownloaded==nil)". Testing for
// false alone would miss objects whose flag was never written. QString::arg fills both %1 places
// and leaves %@ for the predicate parser.
OVPredicate CoreDataHelper::flagPredicate(const QString &keyPath, bool set)
{
    return set ? predicate(QStringLiteral("(%1==%@)").arg(keyPath), OVPredicateArgs(true))
               : predicate(QStringLiteral("(%1==%@) || (%1==nil)").arg(keyPath), OVPredicateArgs(false));
}

// Returns one match, or null when there is none, when the fetch fails or when there is no context.
// Callers cast the result with static_cast, so the entity name passed must belong to the class
// they cast to.
OVManagedObject *CoreDataHelper::first(const QString &entityName, const OVPredicate &predicate, OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    OVFetchRequest request(entityName);
    if (!predicate.isNull())
        request.setPredicate(predicate);
    // With no sort order set, which of several matches comes back is not defined; use this for
    // conditions that identify a single object.
    request.setFetchLimit(1);
    OVError error;
    const QList<OVManagedObject *> result = context->executeFetchRequest(request, &error);
    if (failed(error) || result.isEmpty())
        return nullptr;
    return result.first();
}

// ---------------------------------------------------------------------------------------------
// Generic helpers

QList<OVManagedObject *> CoreDataHelper::searchObjectsForEntity(const QString &entityName, const OVPredicate &predicate,
                                                                const QList<OVSortDescriptor> &sortDescriptors,
                                                                OVManagedObjectContext *context)
{
    return fetch(entityName, predicate, sortDescriptors, context);
}

// An empty sort key means unsorted; otherwise the one key is wrapped in a descriptor for fetch().
QList<OVManagedObject *> CoreDataHelper::searchObjectsForEntity(const QString &entityName, const OVPredicate &predicate,
                                                                const QString &sortKey, bool ascending,
                                                                OVManagedObjectContext *context)
{
    QList<OVSortDescriptor> sort;
    if (!sortKey.isEmpty())
        sort.append(OVSortDescriptor(sortKey, ascending));
    return fetch(entityName, predicate, sort, context);
}

QList<OVManagedObject *> CoreDataHelper::getObjectsForEntity(const QString &entityName, const QString &sortKey, bool ascending,
                                                             OVManagedObjectContext *context)
{
    return searchObjectsForEntity(entityName, OVPredicate(), sortKey, ascending, context);
}

// Answers NotFound rather than 0 on a null context or a failed count, so callers must test for it
// before adding the result to a sum.
qint64 CoreDataHelper::countForEntity(const QString &entityName, const OVPredicate &predicate, OVManagedObjectContext *context)
{
    if (!context)
        return NotFound;
    OVFetchRequest request(entityName);
    // Only the number is wanted, so the property values need not be loaded.
    request.setIncludesPropertyValues(false);
    if (!predicate.isNull())
        request.setPredicate(predicate);
    OVError error;
    const qint64 count = context->countForFetchRequest(request, &error);
    if (failed(error)) {
        OVLog::warning(QStringLiteral("Count of %1 failed: %2").arg(entityName, error.description()));
        return NotFound;
    }
    return count;
}

qint64 CoreDataHelper::countForEntity(const QString &entityName, OVManagedObjectContext *context)
{
    return countForEntity(entityName, OVPredicate(), context);
}

// True also when there was nothing to delete; false means no context or a failed fetch, and in
// both cases nothing was deleted.
bool CoreDataHelper::deleteAllObjectsForEntity(const QString &entityName, OVManagedObjectContext *context)
{
    if (!context)
        return false;
    OVFetchRequest request(entityName);
    request.setIncludesPropertyValues(false);
    OVError error;
    const QList<OVManagedObject *> objects = context->executeFetchRequest(request, &error);
    if (failed(error))
        return false;
    // The objects are only marked in the context; the caller has to save for the deletion to last.
    for (OVManagedObject *object : objects)
        context->deleteObject(object);
    return true;
}

// Removes favourites that point at nothing, or at an item already marked deleted in this context.
// Call it after deleting items and before saving, so that both go in the same save.
void CoreDataHelper::deleteFavoritesWithoutItem(OVManagedObjectContext *context)
{
    if (!context)
        return;
    OVError error;
    const QList<OVManagedObject *> favorites = context->executeFetchRequest(OVFetchRequest(QStringLiteral("Favorite")), &error);
    if (failed(error))
        return;
    for (OVManagedObject *object : favorites) {
        const BaseItem *item = static_cast<Favorite *>(object)->refEntity();
        // An item deleted but not yet saved can still be reached through the relation, so a null
        // test alone would keep its favourite.
        if (!item || item->isDeleted())
            context->deleteObject(object);
    }
}

// Does nothing without changes. A failed save is logged and not reported to the caller; use the
// overload with a handler where the outcome matters.
void CoreDataHelper::saveContext(OVManagedObjectContext *context)
{
    if (!context || !context->hasChanges())
        return;
    OVError error;
    if (!context->save(&error))
        OVLog::error(QStringLiteral("Saving the object context failed: %1").arg(error.description()));
}

// Saves inside the context's own block and reports the outcome from there. The handler gets no
// error both after a successful save and when there was nothing to save. With a null context it is
// never called, so a caller must not wait for it in that case. The block holds a plain pointer, so
// the context must outlive it.
void CoreDataHelper::saveContext(OVManagedObjectContext *context, std::function<void(std::optional<OVError>)> handler)
{
    if (!context)
        return;
    context->performBlock([context, handler = std::move(handler)] {
        std::optional<OVError> result;
        if (context->hasChanges()) {
            OVError error;
            if (!context->save(&error)) {
                // The changes stay in the context so that a later save can still write them.
                OVLog::error(QStringLiteral("Saving the object context failed: %1").arg(error.description()));
                result = error;
            }
        }
        // Called after the save attempt, still inside the block; an empty std::function is allowed
        // and must be tested, since calling one throws.
        if (handler)
            handler(result);
    });
}

// ---------------------------------------------------------------------------------------------
// The three document rules

OVPredicate CoreDataHelper::predicateForVisibleDocuments()
{
    // The time is fixed when the predicate is built, so a predicate kept for later goes on judging
    // by the old moment; build a new one for each query.
    const QDateTime now = OVClock::now();
    // Both limits are inclusive: at 12:00 a document valid from 12:00 and one expiring at 12:00
    // are visible. A missing date sets no limit, and a showInMenu without a value counts as shown.
    // The arguments fill the places in order: now, now, null, true. isVisibleDocument() repeats
    // this rule in memory.
    return predicate(QStringLiteral("((validityDate <= %@) OR (validityDate==nil)) AND ((expirationDate >= %@) OR (expirationDate==nil)) "
                                    "AND ((showInMenu == %@) || (showInMenu == %@))"),
                     OVPredicateArgs(now, now, nullptr, true));
}

OVPredicate CoreDataHelper::predicateForUnconfirmedDocuments()
{
    // DATE is replaced by an empty value, so the test asks for a version without a
    // confirmationDate. A local confirmation is enough to take the document out, even before the
    // server's date is there.
    return predicate(QStringLiteral("(confirmationRequired == 1) && (lastVersion.confirmationDate == $DATE) && "
                                    "(lastVersion.localConfirmationDate == nil)"))
        .predicateWithSubstitutionVariables({{QStringLiteral("DATE"), QVariant()}});
}

OVPredicate CoreDataHelper::predicateForNonNoticesDocuments()
{
    // A document outside any folder passes. Only isNoticesSubfolder is tested, while
    // noticesPredicate() also accepts noticesFolder, so the two conditions are not exact
    // opposites.
    return predicate(QStringLiteral("((parentFolder == nil) || (parentFolder.isNoticesSubfolder == %@))"), OVPredicateArgs(false));
}

// ---------------------------------------------------------------------------------------------
// Documents and versions

QList<Document *> CoreDataHelper::getAllDocuments(OVManagedObjectContext *context)
{
    return cast<Document>(fetch(Document::entityName(), {}, {}, context));
}

QList<Document *> CoreDataHelper::getAllNeedToDownloadDocuments(OVManagedObjectContext *context)
{
    // Includes versions whose isDownloaded has no value, since flagPredicate() reads that as not
    // downloaded.
    return cast<Document>(fetch(Document::entityName(),
                                flagPredicate(QStringLiteral("lastVersion.isDownloaded"), false),
                                {}, context));
}

QList<Document *> CoreDataHelper::getAllDownloadDocuments(OVManagedObjectContext *context)
{
    return cast<Document>(fetch(Document::entityName(), flagPredicate(QStringLiteral("lastVersion.isDownloaded"), true), {}, context));
}

QList<Document *> CoreDataHelper::getReleasedDocuments(OVManagedObjectContext *context)
{
    // Released here means that the document has a current version.
    return cast<Document>(fetch(Document::entityName(), predicate(QStringLiteral("lastVersion!=nil")), {}, context));
}

Document *CoreDataHelper::documentById(const QString &fileID, OVManagedObjectContext *context)
{
    return static_cast<Document *>(first(Document::entityName(), predicate(QStringLiteral("fileID==%@"), OVPredicateArgs(fileID)), context));
}

// Compares with the hash of the current version only. Where documents share the same content, any
// one of them may be returned.
Document *CoreDataHelper::documentWithFileHash(const QString &fileHash, OVManagedObjectContext *context)
{
    return static_cast<Document *>(
        first(Document::entityName(), predicate(QStringLiteral("lastVersion.fileHash==%@"), OVPredicateArgs(fileHash)), context));
}

// Finds a document by its path, preferring exact spelling over a match that differs in letter
// case. It loads all documents and compares their computed paths, so the cost grows with the whole
// store; avoid it in loops.
Document *CoreDataHelper::documentFromRelativePath(const QString &relativePath, OVManagedObjectContext *context)
{
    const QList<Document *> documents = getAllDocuments(context);
    // Each path is worked out once and kept at the same index as its document, because both passes
    // below need it.
    QList<QString> paths;
    paths.reserve(documents.size());
    for (Document *document : documents)
        paths.append(document->totalPath());
    // The path asked for is joined as the documents' paths are ("a//b" is "a/b").
    const QString path = OVPathUtilities::pathWithComponents({relativePath});
    // The exact pass must finish first. With "docs/A.pdf" ahead of "docs/a.pdf" in the list, a
    // request for "docs/a.pdf" would otherwise get the wrong one of the two.
    for (int i = 0; i < documents.size(); ++i) {
        if (paths.at(i) == path)
            return documents.at(i);
    }
    // Reached only when no path matched exactly; here the first match in fetch order wins.
    for (int i = 0; i < documents.size(); ++i) {
        if (paths.at(i).compare(path, Qt::CaseInsensitive) == 0)
            return documents.at(i);
    }
    return nullptr;
}

QList<Document *> CoreDataHelper::documentsWithUnhandledWatermarksInContext(OVManagedObjectContext *context)
{
    return cast<Document>(fetch(Document::entityName(),
                                predicate(QStringLiteral("lastVersion!=%@ && lastVersion.watermarksAlreadyRemoved != %@"), OVPredicateArgs(nullptr, true)),
                                {}, context));
}

// One row per distinct hash among the downloaded current versions, so two documents with the same
// file give one row. ok lets countDocumentsAssociated() tell "nothing downloaded" from a failed
// fetch.
QList<QVariantMap> CoreDataHelper::documentsDistinctFileHashAndContext(OVManagedObjectContext *context, bool *ok)
{
    return fetchRows(Document::entityName(), flagPredicate(QStringLiteral("lastVersion.isDownloaded"), true),
                     {QStringLiteral("lastVersion.fileHash")}, true, context, ok);
}

QList<Document *> CoreDataHelper::documentsToBeIndexedInContext(OVManagedObjectContext *context)
{
    // All four conditions must hold: not indexed yet, indexingStarted below 3 or without a value,
    // searchable or not marked either way, and fileSize strictly under 80000000. A document whose
    // indexingStarted has reached 3 is thus no longer offered.
    const OVPredicate rest = OVPredicate::andPredicate({
        flagPredicate(QStringLiteral("lastVersion.isIndexed"), false),
        predicate(QStringLiteral("(lastVersion.indexingStarted < %@) || (lastVersion.indexingStarted == %@)"), OVPredicateArgs(3, nullptr)),
        predicate(QStringLiteral("(isSearchable==%@) || (isSearchable==%@)"), OVPredicateArgs(true, nullptr)),
        predicate(QStringLiteral("(fileSize < %@)"), OVPredicateArgs(80000000)),
    });
    const OVPredicate all = andOf(flagPredicate(QStringLiteral("lastVersion.isDownloaded"), true), rest);
    // Ascending by the version's file size, so the smallest files are handled first.
    return cast<Document>(fetch(Document::entityName(), all, {OVSortDescriptor(QStringLiteral("lastVersion.fileSize"), true)}, context));
}

// Looks only at downloaded documents, for either value of indexed; countDocumentsIndexed() has no
// such limit, so its number can be larger than this list.
QList<Document *> CoreDataHelper::documentsIndexed(bool indexed, OVManagedObjectContext *context)
{
    const OVPredicate flag = flagPredicate(QStringLiteral("lastVersion.isIndexed"), indexed);
    const OVPredicate all = andOf(flagPredicate(QStringLiteral("lastVersion.isDownloaded"), true), flag);
    return cast<Document>(fetch(Document::entityName(), all, {OVSortDescriptor(QStringLiteral("lastVersion.fileSize"), true)}, context));
}

// Works for any entity that has both downloadConfirmed and downloadedAt; selects objects with a
// download time but no value for the confirmation.
QList<OVManagedObject *> CoreDataHelper::itemIsDownloadedNotConfirmedForEntity(const QString &entityName, OVManagedObjectContext *context)
{
    return fetch(entityName, predicate(QStringLiteral("(downloadConfirmed==%@ && downloadedAt!=%@)"), OVPredicateArgs(nullptr, nullptr)), {}, context);
}

// Selects versions whose confirmationPending is true, that is, confirmations still marked as
// pending.
QList<DocumentVersion *> CoreDataHelper::confirmedVersions(OVManagedObjectContext *context)
{
    return cast<DocumentVersion>(
        fetch(DocumentVersion::entityName(), predicate(QStringLiteral("confirmationPending == %@"), OVPredicateArgs(true)), {}, context));
}

QList<DocumentVersion *> CoreDataHelper::allVersionsDownloaded(bool downloaded, OVManagedObjectContext *context)
{
    return cast<DocumentVersion>(fetch(DocumentVersion::entityName(), flagPredicate(QStringLiteral("isDownloaded"), downloaded), {}, context));
}

QList<DocumentVersion *> CoreDataHelper::allValidVersionsDownloaded(bool downloaded, OVManagedObjectContext *context)
{
    const QDateTime now = OVClock::now();
    const OVPredicate valid = predicate(QStringLiteral("( (validityDate != nil) AND (validityDate <= %@) ) OR ((expirationDate != nil) AND (expirationDate >= %@) )"),
                                        OVPredicateArgs(now, now));
    return cast<DocumentVersion>(fetch(DocumentVersion::entityName(), andOf(valid, flagPredicate(QStringLiteral("isDownloaded"), downloaded)), {}, context));
}

QList<DocumentVersion *> CoreDataHelper::allVersionsWithHashDistinct(bool, OVManagedObjectContext *context)
{
    return cast<DocumentVersion>(fetch(DocumentVersion::entityName(), predicate(QStringLiteral("fileHash!=%@"), OVPredicateArgs(QString(""))), {}, context));
}

// Returns rows with the single key "fileHash". No ok flag is passed on, so a failed fetch looks
// like a store without hashes.
QList<QVariantMap> CoreDataHelper::versionHashesDistinctInContext(OVManagedObjectContext *context)
{
    return fetchRows(DocumentVersion::entityName(), predicate(QStringLiteral("fileHash!=%@ && fileHash!=%@"), OVPredicateArgs(QString(""), nullptr)),
                     {QStringLiteral("fileHash")}, true, context);
}

// Returns a list because several versions, also of different documents, may share one file.
QList<DocumentVersion *> CoreDataHelper::versionsForHash(const QString &fileHash, OVManagedObjectContext *context)
{
    return cast<DocumentVersion>(fetch(DocumentVersion::entityName(), predicate(QStringLiteral("(fileHash==%@)"), OVPredicateArgs(fileHash)), {}, context));
}

// Needs both parts of the key: a version text such as "2" may occur in many documents. The
// document is matched by its ovUIID rather than by object, so the given Document is not itself
// used in the query.
DocumentVersion *CoreDataHelper::versionByDocument(Document *document, const QString &version, OVManagedObjectContext *context)
{
    const QString documentID = document ? document->ovUIID() : QString();
    return static_cast<DocumentVersion *>(first(DocumentVersion::entityName(),
                                                predicate(QStringLiteral("(document.ovUIID==%@) AND (version==%@)"), OVPredicateArgs(documentID, version)),
                                                context));
}

DocumentVersion *CoreDataHelper::versionByOVUIID(const QString &ovUIID, OVManagedObjectContext *context)
{
    return static_cast<DocumentVersion *>(first(DocumentVersion::entityName(), predicate(QStringLiteral("(ovUIID==%@)"), OVPredicateArgs(ovUIID)), context));
}

// ---------------------------------------------------------------------------------------------
// Folders and categories

QList<Folder *> CoreDataHelper::getAllFolders(OVManagedObjectContext *context)
{
    return cast<Folder>(fetch(Folder::entityName(), {}, {}, context));
}

Folder *CoreDataHelper::folderById(const QString &folderID, OVManagedObjectContext *context)
{
    return static_cast<Folder *>(first(Folder::entityName(), predicate(QStringLiteral("folderID==%@"), OVPredicateArgs(folderID)), context));
}

Folder *CoreDataHelper::noticesFolderInContext(OVManagedObjectContext *context)
{
    return static_cast<Folder *>(first(Folder::entityName(), predicate(QStringLiteral("noticesFolder == %@"), OVPredicateArgs(true)), context));
}

QList<Folder *> CoreDataHelper::rootFoldersInContext(OVManagedObjectContext *context)
{
    return cast<Folder>(fetch(Folder::entityName(), predicate(QStringLiteral("parentFolder==%@"), OVPredicateArgs(nullptr)), {}, context));
}

// Matches the parent by folderID and returns direct children only, document groups included.
QList<Folder *> CoreDataHelper::subfoldersForFolder(Folder *folder, OVManagedObjectContext *context)
{
    const QString folderID = folder ? folder->folderID() : QString();
    return cast<Folder>(fetch(Folder::entityName(), predicate(QStringLiteral("parentFolder.folderID==%@"), OVPredicateArgs(folderID)), {}, context));
}

// Lists the direct subfolders worth showing. Document groups are left out here because
// visibleDocumentCount() counts them among the documents. The query runs in the folder's own
// context.
QList<Folder *> CoreDataHelper::visibleSubFoldersInFolder(Folder *folder)
{
    if (!folder)
        return {};
    const QList<Folder *> candidates = cast<Folder>(fetch(Folder::entityName(),
        predicate(QStringLiteral("(documentGroup == %@) AND (parentFolder.folderID == %@)"), OVPredicateArgs(false, folder->folderID())),
        {}, folder->managedObjectContext()));
    QList<Folder *> out;
    for (Folder *candidate : candidates) {
        // A folder stays if it shows at least one document or has any subfolder. The second test
        // does not look inside those subfolders, whereas countVisibleSubfoldersInFolder() does, so
        // the two can differ in number.
        if (countVisibleDocumentsInFolder(candidate) > 0 || !candidate->folder().isEmpty())
            out.append(candidate);
    }
    return out;
}

DocumentCategory *CoreDataHelper::categorById(const QString &categoryID, OVManagedObjectContext *context)
{
    return static_cast<DocumentCategory *>(
        first(DocumentCategory::entityName(), predicate(QStringLiteral("categoryID==%@"), OVPredicateArgs(categoryID)), context));
}

// ---------------------------------------------------------------------------------------------
// Document counts

qint64 CoreDataHelper::countDocumentsMissing(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(),
                          flagPredicate(QStringLiteral("lastVersion.isDownloaded"), false), context);
}

qint64 CoreDataHelper::countDocumentsDownloaded(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), flagPredicate(QStringLiteral("lastVersion.isDownloaded"), true), context);
}

qint64 CoreDataHelper::countDocumentsReleased(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), predicate(QStringLiteral("lastVersion!=nil")), context);
}

qint64 CoreDataHelper::countDocumentsIndexed(bool indexed, OVManagedObjectContext *context)
{
    // Covers documents whether or not they are downloaded; with false it also counts those whose
    // isIndexed has no value.
    const OVPredicate flag = flagPredicate(QStringLiteral("lastVersion.isIndexed"), indexed);
    return countForEntity(Document::entityName(), flag, context);
}

qint64 CoreDataHelper::countMissingDocumentsWiFiOnly(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(),
                          predicate(QStringLiteral("isWiFiOnlySync == %@ && lastVersion.isDownloaded != %@"), OVPredicateArgs(true, true)), context);
}

// Counts released documents whose current file is already on the device, matched by hash. A
// document counts even if its own version is not marked downloaded, as long as another one with
// the same hash is. With downloaded hashes {a, b} and released documents a, a, c the result is 2.
qint64 CoreDataHelper::countDocumentsAssociated(OVManagedObjectContext *context)
{
    bool ok = false;
    const QList<QVariantMap> rows = documentsDistinctFileHashAndContext(context, &ok);
    // Without the downloaded hashes nothing can be said to be associated.
    if (!ok)
        return 0;
    QSet<QString> hashes;
    for (const QVariantMap &row : rows) {
        const QVariant hash = row.value(QStringLiteral("lastVersion.fileHash"));
        // A version may have no hash; such a row must not enter the set as an empty text, which
        // would then match other rows of that kind.
        if (hash.isValid() && !hash.isNull())
            hashes.insert(hash.toString());
    }
    // The current versions' hashes of the released documents as rows of one property, so that
    // no document or version object is read for the count.
    const QList<QVariantMap> released = fetchRows(Document::entityName(), predicate(QStringLiteral("lastVersion!=nil")),
                                                  {QStringLiteral("lastVersion.fileHash")}, false, context, &ok);
    if (!ok)
        return 0;
    qint64 count = 0;
    // These rows were fetched without the distinct option, so documents sharing a hash are counted
    // one by one.
    for (const QVariantMap &row : released) {
        const QVariant hash = row.value(QStringLiteral("lastVersion.fileHash"));
        if (hash.isValid() && !hash.isNull() && hashes.contains(hash.toString()))
            ++count;
    }
    return count;
}

qint64 CoreDataHelper::countDocumetsConfirmed(OVManagedObjectContext *context)
{
    // Confirmed means a date from the server or a local one, and no confirmation still pending; a
    // pending flag without a value counts as not pending. Documents with a pending confirmation
    // are counted by countDocumetsPendingConfirmations() instead, so none falls under both.
    const OVPredicate p = predicate(QStringLiteral("(confirmationRequired == 1) && ((lastVersion.confirmationDate != $DATE) || (lastVersion.localConfirmationDate != nil)) "
                                                   "&& ((lastVersion.confirmationPending == %@) || (lastVersion.confirmationPending == NULL) )"),
                                    OVPredicateArgs(false))
                              .predicateWithSubstitutionVariables({{QStringLiteral("DATE"), QVariant()}});
    return countForEntity(Document::entityName(), p, context);
}

qint64 CoreDataHelper::countDocumetsPendingConfirmations(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(),
                          predicate(QStringLiteral("(confirmationRequired == 1 ) && (lastVersion.confirmationPending == %@)"), OVPredicateArgs(true)), context);
}

// Counts documents that are unconfirmed and visible right now; hidden or expired ones need no
// confirmation. Without notices documents the folder condition is added on top.
qint64 CoreDataHelper::countDocumentsToConfirm(OVManagedObjectContext *context, bool withNoticesDocuments)
{
    OVPredicate p = andOf(predicateForUnconfirmedDocuments(), predicateForVisibleDocuments());
    if (!withNoticesDocuments)
        p = andOf(p, predicateForNonNoticesDocuments());
    return countForEntity(Document::entityName(), p, context);
}

namespace {
OVPredicate noticesSelection(bool forNoticesDocuments)
{
    // Both choices come from one predicate and its negation, which keeps the two groups apart when
    // their counts are shown side by side.
    const OVPredicate nonNotices = CoreDataHelper::predicateForNonNoticesDocuments();
    return forNoticesDocuments ? OVPredicate::notPredicate(nonNotices) : nonNotices;
}
// Unconfirmed, visible and past their confirm-by date.
OVPredicate confirmByPassedPredicate()
{
    // "%@ > confirmBy" is strict: a document whose confirmBy equals the current time has not
    // passed it yet. Like the visible rule, it is tied to the moment of building.
    return OVPredicate::andPredicate({CoreDataHelper::predicateForUnconfirmedDocuments(), CoreDataHelper::predicateForVisibleDocuments(),
                                      CoreDataHelper::predicate(QStringLiteral("%@ > confirmBy"), OVPredicateArgs(OVClock::now()))});
}
}

// Counts unconfirmed, visible documents whose current version was last synchronised more than the
// given number of days ago, for one of the two notices groups.
qint64 CoreDataHelper::countDocumentsToConfirmBeforeDaysCount(double days, bool forNoticesDocuments, OVManagedObjectContext *context)
{
    const OVPredicate notices = noticesSelection(forNoticesDocuments);
    // Fractions of a day work: 2.5 days become -216000000 ms, so the limit lies 60 hours back.
    // Days are fixed spans of 24 hours, not calendar days.
    const QDateTime before = OVClock::now().addMSecs(qint64(-days * 86400.0 * 1000.0));
    const OVPredicate p = andOf(andOf(andOf(predicateForUnconfirmedDocuments(), predicateForVisibleDocuments()), notices),
                                predicate(QStringLiteral("lastVersion.lastSyncDate < %@"), OVPredicateArgs(before)));
    return countForEntity(Document::entityName(), p, context);
}

qint64 CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(bool forNoticesDocuments, OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), andOf(confirmByPassedPredicate(), noticesSelection(forNoticesDocuments)), context);
}

namespace {
OVPredicate noticesPredicate()
{
    // Takes documents directly in the notices folder as well as those in folders marked as its
    // subfolders.
    return CoreDataHelper::predicate(QStringLiteral("((parentFolder.noticesFolder == %@) || (parentFolder.isNoticesSubfolder == %@))"),
                                     OVPredicateArgs(true, true));
}
OVPredicate memoPredicate(const QString &memoValue)
{
    // The nil test keeps out documents whose folder has no memoFolder, whatever memoValue is
    // passed.
    return CoreDataHelper::predicate(QStringLiteral("parentFolder.memoFolder != nil && parentFolder.memoFolder == %@"), OVPredicateArgs(memoValue));
}
OVPredicate unconfirmedOnServerAndDevice()
{
    // Asks for neither a server date nor a local one. The date tests are written out with nil, so
    // no variable has to be substituted.
    return CoreDataHelper::predicate(
        QStringLiteral("(confirmationRequired == 1) && (lastVersion.confirmationDate == nil) && (lastVersion.localConfirmationDate == nil)"));
}
}

qint64 CoreDataHelper::countNoticesInContext(OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), noticesPredicate(), context);
}

qint64 CoreDataHelper::countNoticesToConfirmInContext(OVManagedObjectContext *context)
{
    // Joins three independent conditions; dropping the visible one would ask for confirmation of
    // notices the user cannot see.
    return countForEntity(Document::entityName(),
                          andOf(andOf(predicateForUnconfirmedDocuments(), predicateForVisibleDocuments()), noticesPredicate()), context);
}

qint64 CoreDataHelper::countDocumentsInMemoFolder(const QString &memoValue, OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), memoPredicate(memoValue), context);
}

qint64 CoreDataHelper::countDocumentToConfirmInMemoFolder(const QString &memoValue, OVManagedObjectContext *context)
{
    // Same shape as the notices count above, with the memo value choosing the folders.
    return countForEntity(Document::entityName(),
                          andOf(andOf(unconfirmedOnServerAndDevice(), predicateForVisibleDocuments()), memoPredicate(memoValue)), context);
}

qint64 CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(const QString &memoValue, OVManagedObjectContext *context)
{
    return countForEntity(Document::entityName(), andOf(confirmByPassedPredicate(), memoPredicate(memoValue)), context);
}

// Counts only documents directly in the folder, not in its subfolders. A null folder gives
// NotFound, not 0.
qint64 CoreDataHelper::countDocumentsToConfirmInFolder(Folder *folder)
{
    if (!folder)
        return NotFound;
    const OVPredicate p = andOf(andOf(unconfirmedOnServerAndDevice(), predicate(QStringLiteral("(parentFolder.folderID == %@)"),
                                                                                  OVPredicateArgs(folder->folderID()))),
                                predicateForVisibleDocuments());
    return countForEntity(Document::entityName(), p, folder->managedObjectContext());
}

qint64 CoreDataHelper::countDocumentsConfirmByDateInFolder(Folder *folder)
{
    if (!folder)
        return NotFound;
    // No visible condition is added here because confirmByPassedPredicate() already contains it.
    const OVPredicate p = andOf(confirmByPassedPredicate(), predicate(QStringLiteral("(parentFolder.folderID == %@)"), OVPredicateArgs(folder->folderID())));
    return countForEntity(Document::entityName(), p, folder->managedObjectContext());
}

// Sums three counts over many folders: visible documents per folder, documents to confirm and
// those past their confirm-by date. It is all or nothing: if any single count fails, the result is
// nullopt rather than a sum that is too low. A missing context or an empty folder list gives zero
// counts, not a failure. A folder named twice is also added twice.
std::optional<CoreDataHelper::FolderDocumentCounts> CoreDataHelper::countDocumentsInFolders(const QList<Folder *> &folders,
                                                                                           OVManagedObjectContext *context)
{
    FolderDocumentCounts counts;
    if (!context || folders.isEmpty())
        return counts;
    // Folder by folder, each by equality: for a list of folders (parentFolder IN ...) the store's
    // planner, which knows nothing of how the documents spread, takes the index of the entity
    // name and reads every document of the store for each of the counts; for one folder it takes
    // the index of parentFolder and reads that folder's documents alone. A folder without a
    // visible document has none to confirm either (both counts ask for visible ones).
    const OVPredicate visible = predicateForVisibleDocuments();
    // Built once before the loop, so that each folder is judged by the same moment for visibility.
    const OVPredicate toConfirm = andOf(unconfirmedOnServerAndDevice(), visible);
    const OVPredicate confirmByPassed = confirmByPassedPredicate();
    for (Folder *folder : folders) {
        const OVPredicate inFolder = predicate(QStringLiteral("parentFolder == %@"), OVPredicateArgs(folder));
        const qint64 shown = countForEntity(Document::entityName(), andOf(visible, inFolder), context);
        // Tested before any addition, as NotFound is a marker and would spoil the sums.
        if (shown == NotFound)
            return std::nullopt;
        if (shown == 0)
            continue;
        // Keyed by object ID. Folders without visible documents get no entry, so readers should
        // use a default of 0 when looking one up.
        counts.visibleByFolder[folder->objectID()] += shown;
        const qint64 confirm = countForEntity(Document::entityName(), andOf(toConfirm, inFolder), context);
        const qint64 passed = countForEntity(Document::entityName(), andOf(confirmByPassed, inFolder), context);
        if (confirm == NotFound || passed == NotFound)
            return std::nullopt;
        counts.toConfirm += confirm;
        counts.confirmByPassed += passed;
    }
    return counts;
}

namespace {
// The visible rule in memory, for the folder counts that walk relationships.
bool isVisibleDocument(const Document *document, const QDateTime &now)
{
    // The comparisons mirror predicateForVisibleDocuments(): an invalid date sets no limit, and a
    // date equal to now still counts as visible. The caller passes now in, so a whole walk uses a
    // single moment.
    const QDateTime validity = document->validityDate();
    if (validity.isValid() && validity > now)
        return false;
    const QDateTime expiration = document->expirationDate();
    if (expiration.isValid() && expiration < now)
        return false;
    const QVariant shown = document->showInMenu();
    // No value means shown; only an explicit false hides the document.
    return !shown.isValid() || shown.isNull() || shown.toBool();
}

// Counts the entries a folder shows at its own level: each visible document, plus one for each
// subfolder that is a document group. Three documents with one expired, and one group, give 2 + 1
// = 3.
qint64 visibleDocumentCount(Folder *folder, const QDateTime &now)
{
    qint64 count = 0;
    for (Document *document : folder->documents()) {
        if (isVisibleDocument(document, now))
            ++count;
    }
    for (Folder *sub : folder->folder()) {
        // A group adds one whatever it contains; its documents are neither counted nor checked for
        // visibility.
        if (sub->documentGroup())
            ++count;
    }
    return count;
}

// Counts direct subfolders that lead to something visible at some depth. If A holds B, and B holds
// only C with one visible document, the result for A is 1: B counts because of C, and C itself is
// not added.
qint64 visibleSubfolderCount(Folder *folder, const QDateTime &now, int depth)
{
    // Ends the recursion beyond the allowed depth, so folders that form a loop cannot recurse
    // without end.
    if (depth > Folder::maxFolderDepth)
        return 0;
    qint64 count = 0;
    for (Folder *sub : folder->folder()) {
        // Groups are skipped because visibleDocumentCount() has them as entries already.
        if (sub->documentGroup())
            continue;
        // The cheap test comes first; the walk goes deeper only when the subfolder shows nothing
        // of its own.
        if (visibleDocumentCount(sub, now) > 0 || visibleSubfolderCount(sub, now, depth + 1) > 0)
            ++count;
    }
    return count;
}
}

// Walks the relationships in memory instead of querying the store. A null folder gives 0 here,
// unlike the counts that answer NotFound.
qint64 CoreDataHelper::countVisibleDocumentsInFolder(Folder *folder)
{
    if (!folder)
        return 0;
    return visibleDocumentCount(folder, OVClock::now());
}

qint64 CoreDataHelper::countVisibleSubfoldersInFolder(Folder *folder)
{
    if (!folder)
        return 0;
    // Starts at depth 0 with one shared moment, so all levels are judged by the same time.
    return visibleSubfolderCount(folder, OVClock::now(), 0);
}
