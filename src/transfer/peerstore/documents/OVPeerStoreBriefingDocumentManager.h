#pragma once

#include "platform/peerstore/OVPeerStoreDiffer.h"
#include "platform/store/OVFetchedResultsControllerDelegate.h"
#include "platform/store/OVManagedObjectID.h"
#include "store/OVPeerStoreCollectionManager.h"
#include "transfer/peerstore/documents/OVPeerStoreDocumentFiles.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

class Briefing;
class BriefingDocument;
class OVFetchedResultsController;
class OVPeerStoreManagerHooks;

// Keeps the briefing documents of this device's briefings in step with "OrvantaBriefingDocuments".
// One row per shared document (not the XML forms, which travel with the form data) holds its
// identities, its section's file name, its modification time and, once pushed with its file, the
// file as an attachment in a field named after the ARINC document's file.
//
// Local changes are compared with their row: the later modification time wins; the newer local
// document is pushed with its file, a newer row is applied, which fetches the row's file into the
// briefing's temporary folder. Rows other devices change reach the local documents of the named
// briefing whose section has the row's file name. Changes while a synchronisation run is under
// way are ignored; the end of the run compares every document with its row.
//
// Made by the store manager through its hooks (installFactory) while the store runs. Main thread:
// the object store's main context is used throughout, store statements run on the store's worker.
class OVPeerStoreBriefingDocumentManager : public OVPeerStoreCollectionManager, public OVFetchedResultsControllerDelegate
{
    Q_OBJECT
public:
    static QString briefingDocumentsPeerStoreCollectionName() { return QStringLiteral("OrvantaBriefingDocuments"); }
    static QString modifiedDateAttributeName() { return QStringLiteral("modifiedDate"); }
    static QString briefingPeerStoreIDAttributeName() { return QStringLiteral("briefingPeerStoreID"); }
    static QString ovIDAttributeName() { return QStringLiteral("ovID"); }
    static QString documentTitleAttributeName() { return QStringLiteral("documentTitle"); }
    static QString briefingServerPathAttributeName() { return QStringLiteral("briefingServerPath"); }
    static QString briefingSectionFileNameAttributeName() { return QStringLiteral("briefingSectionFileName"); }
    static QString arincDocumentIDAttributeName() { return QStringLiteral("arincDocumentID"); }

    explicit OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingDocumentManager() override;

    static void installFactory(OVPeerStoreManagerHooks *hooks);

    // Identities of a document.
    static Briefing *owningBriefing(const BriefingDocument *document);
    static QString makePeerStoreID(const BriefingDocument *document);
    static void ensurePeerStoreID(BriefingDocument *document);
    static QString makeBriefingPeerStoreID(const BriefingDocument *document);
    static QString sectionFileName(const BriefingDocument *document);
    // The document's file in the briefing's temporary folder; for a section shown by the PDF
    // viewer whose document file is there, the section's document file. Empty when the names
    // are not plain file names or the briefing has no temporary folder.
    static QString localFilePath(const BriefingDocument *document, const Briefing *briefing);
    // The row the plain insert writes (eight fields).
    static QVariantMap insertRow(const BriefingDocument *document);

    void setupFetchedResultsController() override;
    void setupPeerStoreCollection(CompletionHandler completionHandler) override;
    void finishInitialCollectionSetup() override;
    void finishCollectionReload() override;

    // Writes; the optional completion (main thread) runs once the store work has ended.
    void addPeerStore(BriefingDocument *document, std::function<void()> completion = {});
    void updatePeerStore(BriefingDocument *document, std::function<void()> completion = {});
    // Applies a row to the document: starts the fetch of the row's file.
    void assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &briefingDocID,
                            const OVManagedObjectID &briefingID);

    // The end of a synchronisation run (relayed by the store manager) compares every document.
    void syncStateDidChange(const QVariantMap &change);

    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;

    const OVPeerStoreDocumentFetches &activeAttachmentFetches() const { return m_activeAttachmentFetcherDictionary; }

Q_SIGNALS:
    // A fetched file was handled: written tells whether it replaced the local file.
    void attachmentApplied(const QString &path, bool written);
    // The comparison of every document at the end of a synchronisation run has ended.
    void endOfSyncPassFinished();

protected:
    void handleLiveQueryItems(const QList<OVPeerStoreQueryResultItem> &items) override;

private:
    struct Entry
    {
        OVManagedObjectID document;
        OVManagedObjectID briefing;
        QString peerStoreID;
        double modifiedDate = 0;
    };

    void handlePeerStoreBriefingDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                   const QList<OVPeerStoreQueryResultItem> &newItems,
                                                   const QList<qint64> &deletedIndicesInOldItems,
                                                   const QList<OVPeerStoreQueryResultItem> &oldItems);
    void assignValuesOperation(const QVariantMap &peerStoreValues, BriefingDocument *document, Briefing *briefing);
    void handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured);
    void applyFetchedAttachment(const OVPeerStoreAttachment &attachment, BriefingDocument *document, Briefing *briefing);
    // Compares the entry with its row: adds a missing row, pushes a newer document, applies a
    // newer row. forceRow applies an existing row whatever the times (a new local document).
    void compareWithRow(const Entry &entry, bool forceRow, const char *function, const QString &failureText,
                        std::function<void()> done);
    void pushDocument(const OVManagedObjectID &documentID, std::function<void()> done);
    void lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                   std::function<void(bool ok, std::optional<QVariantMap> row)> done);
    std::optional<Entry> entryOf(BriefingDocument *document) const;

    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    OVPeerStoreDiffer m_briefingDocumentsQueryDiffer;
    QList<OVPeerStoreQueryResultItem> m_previousBriefingDocumentQueryItems;
    OVPeerStoreDocumentFetches m_activeAttachmentFetcherDictionary;
};
