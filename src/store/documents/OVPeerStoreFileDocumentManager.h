#pragma once

#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObjectID.h"
#include "store/OVPeerStoreCollectionManager.h"
#include "store/documents/OVPeerStoreDocumentFiles.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <optional>

class Briefing;
class OVManagedObject;
class OVManagedObjectContext;

// What the two collections of documents that carry a file share: one row per document of a
// briefing on this device, compared with its document by modification time; the row's file, an
// attachment in a field named after the document's file, is fetched into the briefing's temporary
// folder when the row is the newer, and the document's file is sent with its row when the document
// is. The set-up compares every document of the collection with its row, and so does the end of a
// synchronisation run; changes while a run is under way are left to that end.
//
// A subclass names its documents (which ones take part, their entries and files) and decides what
// a found row means on each occasion; the rest is read from the collection's description.
// Main thread: the object store's main context is used throughout, store statements run on the
// store's worker and answer on the main thread.
class OVPeerStoreFileDocumentManager : public OVPeerStoreCollectionManager, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    // The fields every row of these collections has besides its "_id".
    static QString briefingPeerStoreIDAttributeName() { return QStringLiteral("briefingPeerStoreID"); }
    static QString modifiedDateAttributeName() { return QStringLiteral("modifiedDate"); }

    ~OVPeerStoreFileDocumentManager() override;

    // Watches the documents of the entity for changes of this device.
    void setupFetchedResultsController() override;
    // Compares every document with its row, one after the other, then queues the completion.
    void setupPeerStoreCollection(CompletionHandler completionHandler) override;

    // Sends the document with its file when it is newer than its row (the collection says what a
    // newer row means); the optional completion (main thread) runs once the store work has ended.
    void updatePeerStore(OVManagedObject *document, std::function<void()> completion = {});

    // Applies a row to the document: starts the fetch of the row's file.
    void assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &documentID, const OVManagedObjectID &briefingID);

    // The end of a synchronisation run (relayed by the store manager) compares every document.
    void syncStateDidChange(const QVariantMap &change);

    // A document of this device changed outside a synchronisation run: an inserted one is
    // compared with its row, an updated one of a briefing in step with the store is pushed.
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object, const OVIndexPath &indexPath,
                                   ChangeType type, const OVIndexPath &newIndexPath) override;

    const OVPeerStoreDocumentFetches &activeAttachmentFetches() const { return m_activeAttachmentFetcherDictionary; }

Q_SIGNALS:
    // A fetched file was handled: written tells whether it replaced the local file.
    void attachmentApplied(const QString &path, bool written);
    // The comparison of every document at the end of a synchronisation run has ended.
    void endOfSyncPassFinished();

protected:
    // What a collection is: its store collection, the entity of its documents (each with a
    // "peerStoreID"), the key they are watched in (descending), the attribute with a document's
    // modification time, and the texts of its log lines.
    struct Collection
    {
        QString name;
        QString entityName;
        QString sortKey;
        QString timeAttribute;
        const char *setupFunction;          // the set-up's comparisons
        const char *assignFunction;         // assignValuesSafely
        QString attachmentSaveFailure;      // the save after a fetched file
        // The live query's rows: the field with the file name their documents are found by, the
        // function their log lines name, the text logged for a removed row ("%1" its "_id"), and
        // the failure text of the save of the main context after them (empty: no save).
        QString rowFileNameField;
        const char *queryDiffFunction;
        QString removedRowText;
        QString queryDiffSaveFailure;
    };
    struct Entry
    {
        OVManagedObjectID document;
        OVManagedObjectID briefing;
        QString peerStoreID;
        double modifiedDate = 0;
    };
    // What a row's file is for the fetch: its field, and what the progress reports name.
    struct AttachedFile
    {
        QString fileName;
        QString arincDocumentID;
        QString progressFileName;
    };
    // When a document is compared with a row that exists.
    enum class Occasion { SetUp, Inserted, EndOfRun };

    OVPeerStoreFileDocumentManager(OVPeerStore *peerStore, Collection collection, QObject *parent);

    // ---- What differs per collection
    // The documents the set-up and the end of a run compare.
    virtual QList<OVManagedObject *> documentsToCompare(OVManagedObjectContext *context) const = 0;
    // The identity a document's row is made under; empty when none can be made yet.
    virtual QString madePeerStoreID(const OVManagedObject *document) const = 0;
    // Whether a document of the entity takes part at all.
    virtual bool takesPart(const OVManagedObject *document) const
    {
        Q_UNUSED(document);
        return true;
    }
    // The document's file (its identity made when missing); none when it has none.
    virtual std::optional<AttachedFile> attachedFile(OVManagedObject *document) const = 0;
    // Writes the fetched file where the document's file lies; path tells where it went or would.
    virtual bool writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *document, Briefing *briefing,
                                  QString *path) = 0;
    // The row of a document that has none; the push of a document newer than its row.
    virtual void addDocument(OVManagedObject *document, std::function<void()> done) = 0;
    virtual void pushDocument(const OVManagedObjectID &documentID, std::function<void()> done) = 0;
    // What an existing row means for the entry on the occasion; runs done once handled.
    virtual void compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion, std::function<void()> done) = 0;
    // The local documents of the briefing a changed row with that file name is applied to.
    virtual QList<OVManagedObject *> documentsOfRow(Briefing *briefing, const QString &fileName) const = 0;
    // The briefing the document belongs to, null for none.
    virtual Briefing *owningBriefingOf(const OVManagedObject *document) const = 0;
    // Whether a document this device inserted or updated takes part (its identity made when the
    // collection wants it made then).
    virtual bool prepareChangedDocument(OVManagedObject *document) const = 0;
    // The entry an inserted document is compared under; none leaves it.
    virtual std::optional<Entry> insertedEntry(OVManagedObject *document) const { return entryOf(document); }
    // A document this device deleted; the collection's row stays unless the collection says so.
    virtual void documentDeleted(OVManagedObject *document) { Q_UNUSED(document); }

    // ---- Shared steps
    // The document's entry (its identity made when missing); none when it takes no part or
    // belongs to no briefing.
    std::optional<Entry> entryOf(OVManagedObject *document) const;
    // Gives a document without an identity the made one, unless none could be made.
    void ensurePeerStoreID(OVManagedObject *document) const;
    // The briefing when it has the id and the server path that identities are made of; null otherwise.
    static Briefing *identifiedBriefing(Briefing *briefing);
    // The identity of the briefing's row: its own identity, else its id, "-" and its server path.
    // An own identity counts when it is set (emptyOwnCounts) or else only when it is not empty.
    static QString briefingRowIdentity(const Briefing *briefing, bool emptyOwnCounts);
    // Gives the document the made identity, unless none could be made.
    static void adoptPeerStoreID(OVManagedObject *document, const QString &made);
    static OVManagedObjectContext *mainContext();
    // Whether the object is of the collection's entity (or one derived from it).
    bool isDocument(const OVManagedObject *object) const;
    OVManagedObject *documentWithID(const OVManagedObjectID &id) const;
    static QString peerStoreIDOf(const OVManagedObject *document);
    // The document's modification time in seconds since 1970, 0 for none.
    double localTime(const OVManagedObject *document) const;
    // Saves the main context when it has changes; a failure is logged as failureText + reason.
    void saveContext(const char *function, const QString &failureText) const;
    // Runs done on the main thread after the caller has returned.
    void finishLater(std::function<void()> done);
    // A call that finishes later (finishLater) while the manager lives and drops done once it is
    // gone: a store's completion may come after the manager went, the store outliving it.
    std::function<void()> finishing(std::function<void()> done);
    // The row under the identifier: ok false when the store failed (logged), no row when none.
    void lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                   std::function<void(bool ok, std::optional<QVariantMap> row)> done);
    // Inserts the row or merges it into the one with its "_id"; a failure is logged. done runs
    // from the store's answer.
    void mergeRow(const QVariantMap &row, const char *function, const QString &failureText, std::function<void()> done);
    // Sends the file with the row (in a field named after the file when it has a name); the
    // attachment carries the local time. done runs from the store's answer or at once on failure.
    void sendRowWithFile(QVariantMap row, const QString &path, const QString &fileName, double local, const char *function,
                         const QString &failureText, std::function<void()> done);
    // Looks up the entry's row: a missing row is added, a found one is compared.
    void compareWithRow(const Entry &entry, Occasion occasion, const char *function, const QString &failureText,
                        std::function<void()> done);
    // Compares every document one after the other.
    void compareEveryDocument(Occasion occasion, const char *function, const QString &failureText, std::function<void()> done, bool queued);
    // Applies the entry's row when the entry names a briefing.
    void applyRow(const Entry &entry, const QVariantMap &row);

    void handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items) override;

private:
    // Applies each changed row of a briefing in step with the store to its documents; a removed
    // row is only logged.
    void handlePeerStoreDocumentsQueryDiff(const QList<qint64> &indicesInNewItems, const QList<OVPeerStoreQueryResultItem> &newItems,
                                           const QList<qint64> &deletedIndicesInOldItems, const QList<OVPeerStoreQueryResultItem> &oldItems);
    void assignValuesOperation(const QVariantMap &peerStoreValues, OVManagedObject *document, Briefing *briefing);
    void handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured);
    void applyFetchedAttachment(const OVPeerStoreAttachment &attachment, OVManagedObject *document, Briefing *briefing);

    Collection m_collection;
    OVPeerStoreDocumentFetches m_activeAttachmentFetcherDictionary;
};
