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
// Made by the store manager through its hooks (installFactory) while the store runs. Main thread.
class OVPeerStoreArincDocumentManager : public OVPeerStoreCollectionManager, public OVFetchedResultsControllerDelegate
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

    void setupFetchedResultsController() override;
    void setupPeerStoreCollection(CompletionHandler completionHandler) override;
    void finishInitialCollectionSetup() override;
    void finishCollectionReload() override;

    // Writes; the optional completion (main thread) runs once the store work has ended.
    void addPeerStore(ArincDocument *document, std::function<void()> completion = {});
    void updatePeerStore(ArincDocument *document, std::function<void()> completion = {});
    // Sends the document with its file when it is newer than its row.
    void updatePeerStoreOperation(ArincDocument *document, std::function<void()> completion = {});
    void assignValuesSafely(const QVariantMap &peerStoreValues, const OVManagedObjectID &arincDocID, const OVManagedObjectID &briefingID);

    void syncStateDidChange(const QVariantMap &change);
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object,
                                   const OVIndexPath &indexPath, ChangeType type, const OVIndexPath &newIndexPath) override;

    const OVPeerStoreDocumentFetches &activeAttachmentFetches() const { return m_activeAttachmentFetcherDictionary; }

Q_SIGNALS:
    void attachmentApplied(const QString &path, bool written);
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

    void handlePeerStoreArincDocumentsQueryDiff(const QList<qint64> &indicesInNewItems,
                                                const QList<OVPeerStoreQueryResultItem> &newItems,
                                                const QList<qint64> &deletedIndicesInOldItems,
                                                const QList<OVPeerStoreQueryResultItem> &oldItems);
    void assignValuesOperation(const QVariantMap &peerStoreValues, ArincDocument *document, Briefing *briefing);
    void handleFetchEvent(const OVPeerStoreAttachmentFetchEvent &event, const QVariantMap &captured);
    void applyFetchedAttachment(const OVPeerStoreAttachment &attachment, ArincDocument *document, Briefing *briefing);
    void compareWithRow(const Entry &entry, bool resync, const char *function, const QString &failureText, std::function<void()> done);
    void lookUpRow(const QString &peerStoreID, const char *function, const QString &failureText,
                   std::function<void(bool ok, std::optional<QVariantMap> row)> done);
    std::optional<Entry> entryOf(ArincDocument *document) const;

    std::unique_ptr<OVFetchedResultsController> m_fetchedResultsController;
    OVPeerStoreDiffer m_arincDocumentsQueryDiffer;
    QList<OVPeerStoreQueryResultItem> m_previousArincDocumentQueryItems;
    OVPeerStoreDocumentFetches m_activeAttachmentFetcherDictionary;
};
