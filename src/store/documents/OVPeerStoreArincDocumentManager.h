#pragma once

#include "store/documents/OVPeerStoreFileDocumentManager.h"

#include <QList>
#include <QVariantMap>

#include <functional>
#include <memory>

class ArincDocument;
class Briefing;
class OVFetchedResultsController;
class OVPeerStoreManagerHooks;

// Keeps the ARINC 633 documents of this device's briefings in step with "OrvantaArincDocuments".
// One row per document holds its file name, its briefing's identity, its modification time and,
// once uploaded, its file as an attachment in a field named after the file. A newer local file is
// uploaded; a newer row's file is fetched into the briefing's temporary folder; a deleted document
// leaves this device's copy of the collection only. The set-up and the end of a synchronisation
// run cover the documents that no briefing document refers to; the others travel through the
// change reports of the object store.
//
// The set-up, the end of a run, the applying of rows and the fetching of their files are those of
// every file-carrying collection (OVPeerStoreFileDocumentManager).
//
// Made by the store manager through its hooks (installFactory) while the store runs. Main thread.
class OVPeerStoreArincDocumentManager : public OVPeerStoreFileDocumentManager
{
    Q_OBJECT
public:
    static QString arincDocumentsPeerStoreCollectionName() { return QStringLiteral("OrvantaArincDocuments"); }
    static QString fileNameAttributeName() { return QStringLiteral("fileName"); }
    static QString peerStoreIDAttributeName() { return QStringLiteral("peerStoreID"); }
    static QString briefingPeerStoreIDAttributeName() { return QStringLiteral("briefingPeerStoreID"); }
    static QString syncModificationDateAttributeName() { return QStringLiteral("syncModificationDate"); }
    static QString modifiedDateAttributeName() { return QStringLiteral("modifiedDate"); }

    explicit OVPeerStoreArincDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreArincDocumentManager() override;

    static void installFactory(OVPeerStoreManagerHooks *hooks);

    static Briefing *owningBriefing(const ArincDocument *document);
    static QString makePeerStoreID(const ArincDocument *document);
    static void ensurePeerStoreID(ArincDocument *document);
    static QString makeBriefingPeerStoreID(const ArincDocument *document);
    // The briefing's temporary folder with the document's file; the folder itself for a document
    // without a file; empty when the file is not a plain name or there is no folder.
    static QString localFilePath(const ArincDocument *document, const Briefing *briefing);
    static QVariantMap insertRow(const ArincDocument *document);

    // Writes; the optional completion (main thread) runs once the store work has ended.
    void addPeerStore(ArincDocument *document, std::function<void()> completion = {});
    void updatePeerStore(ArincDocument *document, std::function<void()> completion = {});
    // Sends the document with its file when it is newer than its row.
    void updatePeerStoreOperation(ArincDocument *document, std::function<void()> completion = {});

    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;

protected:
    QList<OVManagedObject *> documentsToCompare(OVManagedObjectContext *context) const override;
    std::optional<Entry> entryOf(OVManagedObject *document) const override;
    std::optional<AttachedFile> attachedFile(OVManagedObject *document) const override;
    bool writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *document, Briefing *briefing, QString *path) override;
    void addDocument(OVManagedObject *document, std::function<void()> done) override;
    void pushDocument(const OVManagedObjectID &documentID, std::function<void()> done) override;
    // At the end of a run a newer local document is uploaded; otherwise the row is applied.
    void compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion, std::function<void()> done) override;
    void handlePeerStoreDocumentsQueryDiff(const QList<qint64> &indicesInNewItems, const QList<OVPeerStoreQueryResultItem> &newItems,
                                           const QList<qint64> &deletedIndicesInOldItems,
                                           const QList<OVPeerStoreQueryResultItem> &oldItems) override;
};
