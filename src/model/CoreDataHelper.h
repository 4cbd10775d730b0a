/*
 * Puts named questions to the object store and hands the answers back as typed objects, counts,
 * plain rows or conditions. The public methods hide entity names and key paths from their callers,
 * who pass a context, an object or a few search values. The private helpers at the end share one
 * shape: entity name, condition and context go in, and base-class objects or rows of values come
 * out, which cast turns into lists of the wanted type. The class has no data members, so what one
 * call finds reaches another only through the store, the context or the caller.
 */
#pragma once

#include "model/BriefingState.h"
#include "platform/foundation/OVError.h"
#include "platform/store/OVManagedObjectID.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <limits>
#include <optional>

// Forward declarations are enough here because these types appear only as pointers. Code that uses
// a returned object, or treats it as an OVManagedObject, must include that class's own header.
class OVManagedObject;
class OVManagedObjectContext;
class ArincDocument;
class ArincSubFolder;
class Briefing;
class BriefingDefinition;
class BriefingDescription;
class BriefingDocument;
class Document;
class DocumentCategory;
class DocumentVersion;
class EReport;
class Favorite;
class Folder;
class LinkListItem;
class Message;
class OVNews;
class OVNewsVersion;
class SystemFile;
class SystemFileVersion;

// The named fetches, counts and conditions through which the modules ask the object store their
// questions. Class methods only; every call works in the context it is given (or in the context
// of the object it is given) on that context's queue. Fetch errors are not reported: a fetch then
// gives an empty result (or null), a count gives NotFound.
class CoreDataHelper
{
public:
    // No instance can be made, so each method is called through the class name. A new method must
    // be static too, or nobody could call it.
    CoreDataHelper() = delete;

    // The count a failed count request gives.
    static constexpr qint64 NotFound = std::numeric_limits<qint64>::max();

    // ---- Generic helpers
    static QList<OVManagedObject *> searchObjectsForEntity(const QString &entityName, const OVPredicate &predicate,
                                                           const QList<OVSortDescriptor> &sortDescriptors, OVManagedObjectContext *context);
    // Short form for ordering by a single key. Objects with equal values under that key have no
    // order set by the caller; where ties matter, use the overload that takes a list of
    // descriptors.
    static QList<OVManagedObject *> searchObjectsForEntity(const QString &entityName, const OVPredicate &predicate,
                                                           const QString &sortKey, bool ascending, OVManagedObjectContext *context);
    // Takes no condition, so it asks for the entity's objects as a whole. On a large entity this
    // loads far more than a count or a narrowed search would.
    static QList<OVManagedObject *> getObjectsForEntity(const QString &entityName, const QString &sortKey, bool ascending,
                                                        OVManagedObjectContext *context);
    // Compare the result with NotFound before calculating with it. NotFound is
    // 9223372036854775807, so adding 1 overflows a signed qint64, and a plain test such as count >
    // 0 holds for a failed request as well.
    static qint64 countForEntity(const QString &entityName, const OVPredicate &predicate, OVManagedObjectContext *context);
    // Differs from the overload above only by the absent condition. Leaving the condition out by
    // mistake still compiles and counts without any narrowing.
    static qint64 countForEntity(const QString &entityName, OVManagedObjectContext *context);
    // There is no predicate to limit the deletion: the entity name alone decides what goes, so a
    // wrong name empties the wrong entity.
    static bool deleteAllObjectsForEntity(const QString &entityName, OVManagedObjectContext *context);
    // Deletes every Favorite whose item is gone (deleted in this context or never there): the
    // item's deletion only empties the favourite's reference, and a favourite of nothing would
    // stay behind for the next user.
    static void deleteFavoritesWithoutItem(OVManagedObjectContext *context);
    // A failed save is logged and the changes stay in the context for the next save.
    static void saveContext(OVManagedObjectContext *context);
    // The handler gets an optional: test whether it holds an OVError before reading it, because
    // reading an empty optional is undefined. Anything the handler captures by reference must
    // still exist when it is called.
    static void saveContext(OVManagedObjectContext *context, std::function<void(std::optional<OVError>)> handler);

    // ---- The three document rules
    static OVPredicate predicateForVisibleDocuments();
    // Gives a condition, not a result, which is why no context is needed. It can be handed to
    // searchObjectsForEntity or countForEntity, together with the document entity whose attributes
    // it names.
    static OVPredicate predicateForUnconfirmedDocuments();
    static OVPredicate predicateForNonNoticesDocuments();

    // ---- Documents and versions
    static QList<Document *> getAllDocuments(OVManagedObjectContext *context);
    // An empty list can also mean that the fetch failed, so it is no proof that nothing is left to
    // download. The same holds for the other list methods that have no ok argument.
    static QList<Document *> getAllNeedToDownloadDocuments(OVManagedObjectContext *context);
    static QList<Document *> getAllDownloadDocuments(OVManagedObjectContext *context);
    static QList<Document *> getReleasedDocuments(OVManagedObjectContext *context);
    // Null also stands for a failed fetch. Code that creates a document whenever it gets null here
    // could therefore add a second one with the same ID after an error.
    static Document *documentById(const QString &fileID, OVManagedObjectContext *context);
    // Gives one document even if several hold the same file. To reach each version that shares a
    // hash, use versionsForHash.
    static Document *documentWithFileHash(const QString &fileHash, OVManagedObjectContext *context);
    static Document *documentFromRelativePath(const QString &path, OVManagedObjectContext *context);
    static QList<Document *> documentsWithUnhandledWatermarksInContext(OVManagedObjectContext *context);
    // Rows holding only "lastVersion.fileHash".
    static QList<QVariantMap> documentsDistinctFileHashAndContext(OVManagedObjectContext *context, bool *ok = nullptr);
    static QList<Document *> documentsToBeIndexedInContext(OVManagedObjectContext *context);
    static QList<Document *> documentsIndexed(bool indexed, OVManagedObjectContext *context);
    // The entity is chosen at run time, so the list keeps the base type. The caller must cast to
    // the class that belongs to entityName, and the entity must have the attributes the condition
    // reads.
    static QList<OVManagedObject *> itemIsDownloadedNotConfirmedForEntity(const QString &entityName, OVManagedObjectContext *context);
    static QList<DocumentVersion *> confirmedVersions(OVManagedObjectContext *context);
    static QList<DocumentVersion *> allVersionsDownloaded(bool downloaded, OVManagedObjectContext *context);
    static QList<DocumentVersion *> allValidVersionsDownloaded(bool downloaded, OVManagedObjectContext *context);
    static QList<DocumentVersion *> allVersionsWithHashDistinct(bool distinct, OVManagedObjectContext *context);
    // Rows holding only "fileHash".
    static QList<QVariantMap> versionHashesDistinctInContext(OVManagedObjectContext *context);
    // Returns a list because a hash names content, not a version: two documents holding the same
    // file give two versions with one hash. Before removing a file by its hash, look at the whole
    // list.
    static QList<DocumentVersion *> versionsForHash(const QString &fileHash, OVManagedObjectContext *context);
    // The version text needs its document beside it, since two documents may each have a version
    // "3".
    static DocumentVersion *versionByDocument(Document *document, const QString &version, OVManagedObjectContext *context);
    static DocumentVersion *versionByOVUIID(const QString &ovUIID, OVManagedObjectContext *context);

    // ---- Folders and categories
    static QList<Folder *> getAllFolders(OVManagedObjectContext *context);
    static Folder *folderById(const QString &folderID, OVManagedObjectContext *context);
    static Folder *noticesFolderInContext(OVManagedObjectContext *context);
    static QList<Folder *> rootFoldersInContext(OVManagedObjectContext *context);
    // Receives both a folder and a context, and works in the context given.
    // visibleSubFoldersInFolder takes the folder alone and works in the folder's own context.
    static QList<Folder *> subfoldersForFolder(Folder *folder, OVManagedObjectContext *context);
    static QList<Folder *> visibleSubFoldersInFolder(Folder *folder);
    static DocumentCategory *categorById(const QString &categoryID, OVManagedObjectContext *context);

    // ---- Document counts
    static qint64 countDocumentsMissing(OVManagedObjectContext *context);
    static qint64 countDocumentsDownloaded(OVManagedObjectContext *context);
    static qint64 countDocumentsReleased(OVManagedObjectContext *context);
    static qint64 countDocumentsIndexed(bool indexed, OVManagedObjectContext *context);
    static qint64 countMissingDocumentsWiFiOnly(OVManagedObjectContext *context);
    static qint64 countDocumentsAssociated(OVManagedObjectContext *context);
    static qint64 countDocumetsConfirmed(OVManagedObjectContext *context);
    static qint64 countDocumetsPendingConfirmations(OVManagedObjectContext *context);
    // The context comes first here, while the neighbouring counts that take a flag have it last.
    static qint64 countDocumentsToConfirm(OVManagedObjectContext *context, bool withNoticesDocuments);
    // The number of days is a double, so parts of a day can be passed: 0.5 is twelve hours and 1.5
    // is thirty-six.
    static qint64 countDocumentsToConfirmBeforeDaysCount(double days, bool forNoticesDocuments, OVManagedObjectContext *context);
    static qint64 countDocumentsConfirmByDateForNoticesDocuments(bool forNoticesDocuments, OVManagedObjectContext *context);
    static qint64 countNoticesInContext(OVManagedObjectContext *context);
    static qint64 countNoticesToConfirmInContext(OVManagedObjectContext *context);
    static qint64 countDocumentsInMemoFolder(const QString &memoValue, OVManagedObjectContext *context);
    static qint64 countDocumentToConfirmInMemoFolder(const QString &memoValue, OVManagedObjectContext *context);
    static qint64 countDocumentsConfirmByDateInMemoFolder(const QString &memoValue, OVManagedObjectContext *context);
    // This and the next three calls each answer for one folder. Asking three of them for 50
    // folders makes 150 calls; countDocumentsInFolders covers such a list in a few queries.
    static qint64 countDocumentsToConfirmInFolder(Folder *folder);
    static qint64 countDocumentsConfirmByDateInFolder(Folder *folder);
    static qint64 countVisibleDocumentsInFolder(Folder *folder);
    static qint64 countVisibleSubfoldersInFolder(Folder *folder);
    // The same counts for many folders in a few queries: the visible documents of each folder
    // (by its object ID; folders without any are left out), and the documents of all of them
    // still to confirm and past their confirm-by date. Null on a failed fetch.
    struct FolderDocumentCounts
    {
        // Read it with value(id), which gives 0 for a folder that was left out. With folder A
        // holding 3 visible documents and B none, the hash has one entry, value(A) is 3 and
        // value(B) is 0. The non-const operator[] would insert an entry for B.
        QHash<OVManagedObjectID, qint64> visibleByFolder;
        // One total over all the folders asked for, which can't be split by folder afterwards. For
        // a single folder's figure use countDocumentsToConfirmInFolder.
        qint64 toConfirm = 0;
        qint64 confirmByPassed = 0;
    };
    // Failure shows as an empty optional here, not as NotFound. Test the optional first, and don't
    // replace a missing result with a default struct, whose zeros would read as nothing left to
    // confirm.
    static std::optional<FolderDocumentCounts> countDocumentsInFolders(const QList<Folder *> &folders, OVManagedObjectContext *context);

    // ---- Briefings (null-or-empty: an empty list when nothing matches)
    static QList<Briefing *> briefingsWithPredicate(const OVPredicate &predicate, OVManagedObjectContext *context);
    static QList<Briefing *> briefingsWithState(BriefingState state, OVManagedObjectContext *context);
    // Both search values are strings, so swapping the ID and the hash still compiles. The overload
    // without a hash takes the ID alone.
    static QList<Briefing *> briefingsWithOVID(const QString &ovID, const QString &packageHash, OVManagedObjectContext *context);
    static QList<Briefing *> briefingsForServerPath(const QString &serverPath, OVManagedObjectContext *context);
    static QList<Briefing *> briefingsForHash(const QString &packageHash, OVManagedObjectContext *context);
    static QList<Briefing *> briefingsAreDownloadedNotConfirmed(OVManagedObjectContext *context);
    static QList<Briefing *> allUnArchivedBriefingsInManagedObjectContext(OVManagedObjectContext *context);
    // Can show one briefing at most, so it does not reveal whether more than one matches. Null may
    // also come from a failed fetch.
    static Briefing *activeBriefingInContext(OVManagedObjectContext *context);
    static Briefing *activeBriefingCopyInContext(OVManagedObjectContext *context);
    static QList<Briefing *> informativeMasterBriefingsInContext(OVManagedObjectContext *context);
    static Briefing *nextBriefingToBeActivatedInContext(OVManagedObjectContext *context);
    static QList<Briefing *> hiddenMasterBriefingsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<Briefing *> unloadedBriefings(OVManagedObjectContext *context);
    static QList<Briefing *> unloadedCurrentBriefingsInContext(OVManagedObjectContext *context);
    static QList<Briefing *> unloadedHistoryBriefingsInContext(OVManagedObjectContext *context);
    static QList<Briefing *> briefingsForBriefingDefinitionServerPath(const QString &definitionId, OVManagedObjectContext *context);
    static QList<Briefing *> briefingsWithOVID(const QString &ovID, OVManagedObjectContext *context);
    static Briefing *briefingForGUID(const QString &guid, OVManagedObjectContext *context);
    static Briefing *briefingForPeerStoreID(const QString &peerStoreID, OVManagedObjectContext *context);
    static QList<Briefing *> allBriefingsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<Briefing *> allBriefingsUninitializedInManagedObjectContext(OVManagedObjectContext *context);
    static QList<BriefingDescription *> allUnmergedBriefingDescriptionsInManagedObjectContext(OVManagedObjectContext *context);

    // ---- Briefing checks and counts
    static bool canActivateBriefing(Briefing *briefing);
    static bool canFinalizeBriefing(Briefing *briefing);
    static qint64 countBriefingsMissing(OVManagedObjectContext *context);
    static qint64 countBriefingsActive(OVManagedObjectContext *context);
    static qint64 countBriefingsRecent(OVManagedObjectContext *context);
    static qint64 countBriefingsArchived(OVManagedObjectContext *context);
    static qint64 countBriefingsFinalized(OVManagedObjectContext *context);
    // Takes no context and works in that of the description, so the description must still belong
    // to one.
    static qint64 countBriefingVersionsForBriefingDescription(BriefingDescription *description, bool displayUUpdates);

    // ---- Briefing descriptions and definitions
    static QList<BriefingDescription *> briefingDescriptionsWithState(BriefingState state, const QDateTime &stateChangeDateBefore,
                                                                     OVManagedObjectContext *context);
    static QList<BriefingDescription *> briefingDescriptionsForOVID(const QString &ovID, OVManagedObjectContext *context);
    // The single-object partner of briefingDescriptionsForOVID. Where duplicates matter, use the
    // list form, because one pointer can't show them.
    static BriefingDescription *briefingDescriptionForOVID(const QString &ovID, OVManagedObjectContext *context);
    static QList<BriefingDescription *> allBriefingDescriptionsWithArchvived(bool archived, OVManagedObjectContext *context);
    static QList<BriefingDefinition *> allBriefingDefinitionsForOVID(const QString &ovID, OVManagedObjectContext *context);
    static BriefingDefinition *briefingDefinitionForOVID(const QString &ovID, OVManagedObjectContext *context);
    // Has the same parameters and return type as allBriefingDefinitionsForOVID, so exchanging the
    // two compiles without a word. Compare their conditions before replacing one with the other.
    static QList<BriefingDefinition *> briefingDefinitionsWithOVID(const QString &ovID, OVManagedObjectContext *context);
    static QList<BriefingDefinition *> briefingDefinitionsWithServerPath(const QString &serverPath, OVManagedObjectContext *context);
    static QList<BriefingDefinition *> allBriefingDefinitionsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<BriefingDefinition *> briefingDefinitionsInManagedObjectContext(OVManagedObjectContext *context);

    // ---- Briefing documents and flight-folder documents
    static QList<BriefingDocument *> briefingDocumentsWithPredicate(const OVPredicate &predicate, OVManagedObjectContext *context);
    static QList<BriefingDocument *> unArchivedAndUnFinalizedBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<BriefingDocument *> allBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<BriefingDocument *> briefingDocumentsForId(const QString &documentId, Briefing *briefing, OVManagedObjectContext *context);
    static qint64 countBriefingDocumentsWithNotesForBriefing(Briefing *briefing);
    static qint64 countClipboardItemsForBriefing(Briefing *briefing, OVManagedObjectContext *context);
    static QList<ArincDocument *> allArincDocumentsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<ArincDocument *> allArincDocumentsWithoutBriefingDocumentsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<ArincDocument *> arincDocumentsForBriefing(Briefing *briefing, OVManagedObjectContext *context);
    // The briefing narrows the search, so a topic name that occurs in several briefings is looked
    // up in just the one passed.
    static QList<ArincDocument *> arincDocumentsByTopicName(const QString &topicName, Briefing *briefing, OVManagedObjectContext *context);
    static ArincSubFolder *arincSubFolderByTitle(const QString &title, Briefing *briefing, OVManagedObjectContext *context);
    // The flight-folder documents of the briefing filed under the topic of that name.
    static QList<ArincDocument *> arincTopicByName(const QString &topicName, Briefing *briefing, OVManagedObjectContext *context);

    // ---- eReports
    static qint64 countEReportsWithState(const QString &state, OVManagedObjectContext *context);
    static qint64 countEReportsTemplate(OVManagedObjectContext *context);
    static qint64 countEReportsDrafts(OVManagedObjectContext *context);
    static qint64 countEReportsPending(OVManagedObjectContext *context);
    static qint64 countEReportsArchive(OVManagedObjectContext *context);
    // The state is free text here, unlike the BriefingState used for briefings. The compiler can't
    // catch a misspelt state.
    static QList<EReport *> eReportsWithState(const QString &state, OVManagedObjectContext *context);
    static QList<EReport *> eReportWithGUID(const QString &guid, const QString &state, OVManagedObjectContext *context);
    // The type of the second argument picks the overload: a QDateTime gives one report, a QString
    // state gives a list. Passing {} there is ambiguous and does not compile.
    static EReport *eReportWithGUID(const QString &guid, const QDateTime &submittedDate, OVManagedObjectContext *context);
    static EReport *eFormFromRelativePath(const QString &path, OVManagedObjectContext *context);
    static QList<EReport *> eFormsIndexed(bool indexed, OVManagedObjectContext *context);
    static QList<EReport *> allEReportsInManagedObjectContext(OVManagedObjectContext *context);
    static QList<EReport *> allEReportsWithoutFilesInManagedObjectContext(OVManagedObjectContext *context);

    // ---- Web links
    static QList<LinkListItem *> allWebLinksInContext(OVManagedObjectContext *context);
    static QList<LinkListItem *> allSyncLinksInContext(OVManagedObjectContext *context);
    static QList<LinkListItem *> weblinkWithID(const QString &linkEntryID, OVManagedObjectContext *context);
    static LinkListItem *homeTabLinkItemInContext(OVManagedObjectContext *context);
    static LinkListItem *autoSyncLinkItemInContext(OVManagedObjectContext *context);
    static QList<LinkListItem *> webLinksIndexed(bool indexed, OVManagedObjectContext *context);
    // Gives the text itself, so there is no pointer to check; test for an empty string before
    // opening it.
    static QString homeTabURL(OVManagedObjectContext *context);

    // ---- Messages, news, system files, favourites
    static qint64 countNewMessages(OVManagedObjectContext *context);
    static Message *messageForMessageId(const QString &messageId, OVManagedObjectContext *context);
    static OVNews *newsById(const QString &newsEntryID, OVManagedObjectContext *context);
    static QList<OVNews *> allNewsInManagedObjectContext(OVManagedObjectContext *context);
    static qint64 countNewsMissing(OVManagedObjectContext *context);
    // Two strings in a fixed order, file first and version second; swapped, they still compile.
    // versionByNews instead starts from the news object and a revision.
    static OVNewsVersion *versionByNewsID(const QString &fileGuid, const QString &versionID, OVManagedObjectContext *context);
    static OVNewsVersion *versionByNews(OVNews *news, const QString &revision, OVManagedObjectContext *context);
    static SystemFile *systemFileByName(const QString &name, OVManagedObjectContext *context);
    static SystemFile *systemFileByTypeID(const QString &typeID, OVManagedObjectContext *context);
    static QList<SystemFile *> allSystemFileInManagedObjectContext(OVManagedObjectContext *context);
    // The fileGuid is looked up among the versions of the given system file, while
    // versionWithVersionID needs no parent object.
    static SystemFileVersion *versionBySystemFile(SystemFile *systemFile, const QString &fileGuid, OVManagedObjectContext *context);
    static SystemFileVersion *versionWithVersionID(const QString &versionID, OVManagedObjectContext *context);
    static Favorite *favoriteWithOvUUID(const QString &ovUUID, OVManagedObjectContext *context);

    // A condition from a literal format with its arguments; a format that does not parse is a
    // programming error, logged, and gives the false predicate.
    static OVPredicate predicate(const QString &format, const QVariantList &arguments = {});

private:
    // With ok left null, a failed fetch and one without matches look alike. A caller that must
    // tell them apart has to pass a flag. Defaults fill from the right, so setting wholeObjects
    // means writing the ok argument too, if only as nullptr.
    static QList<OVManagedObject *> fetch(const QString &entityName, const OVPredicate &predicate,
                                          const QList<OVSortDescriptor> &sort, OVManagedObjectContext *context,
                                          bool *ok = nullptr, bool wholeObjects = false);
    // Takes no sort order, so if several objects match, the caller has no say in which one comes
    // back. Use it where the condition singles out one object, or where any match will do.
    static OVManagedObject *first(const QString &entityName, const OVPredicate &predicate, OVManagedObjectContext *context);
    // The cast is not checked at run time: the entity fetched must be the one T stands for.
    // Reading Folder objects as Document would compile and then be undefined behaviour. T must be
    // a complete type where this is used, so the calling source needs its header.
    template <typename T>
    static QList<T *> cast(const QList<OVManagedObject *> &objects)
    {
        // Holds copies of the pointers, in the order of the input, so a sorted fetch stays sorted.
        // The objects themselves are not copied, and destroying the list does not delete them.
        QList<T *> out;
        // The final size is known, so one allocation serves the whole loop.
        out.reserve(objects.size());
        // Nothing is filtered out: a null entry would stay null, and the result has as many
        // entries as the input.
        for (OVManagedObject *o : objects)
            out.append(static_cast<T *>(o));
        return out;
    }
    // Joins two conditions; for three, nest the calls, as in andOf(andOf(a, b), c). If one side is
    // the false predicate that a badly written format gives, the whole condition matches nothing.
    static OVPredicate andOf(const OVPredicate &a, const OVPredicate &b);
    // A yes/no attribute at keyPath: set means YES; not set means NO or no value.
    static OVPredicate flagPredicate(const QString &keyPath, bool set);
    // Rows of the given properties (key paths) of the entity's objects that match.
    static QList<QVariantMap> fetchRows(const QString &entityName, const OVPredicate &predicate, const QStringList &properties,
                                        bool distinct, OVManagedObjectContext *context, bool *ok = nullptr);
};
