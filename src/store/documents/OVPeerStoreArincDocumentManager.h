#pragma once

#include "store/documents/OVPeerStoreFileDocumentManager.h"

#include <QList>
#include <QVariantMap>

#include <functional>

class ArincDocument;
class Briefing;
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
// Made by the store manager through its maker (OVPeerStoreCollectionMakers) while the store runs. Main thread.
class OVPeerStoreArincDocumentManager : public OVPeerStoreFileDocumentManager
{
    Q_OBJECT
public:
    static QString arincDocumentsPeerStoreCollectionName() { return QStringLiteral("OrvantaArincDocuments"); }
    static QString fileNameAttributeName() { return QStringLiteral("fileName"); }
    static QString peerStoreIDAttributeName() { return QStringLiteral("peerStoreID"); }
    static QString syncModificationDateAttributeName() { return QStringLiteral("syncModificationDate"); }

    explicit OVPeerStoreArincDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreArincDocumentManager() override;

    static QString makePeerStoreID(const ArincDocument *document);
    static QString makeBriefingPeerStoreID(const ArincDocument *document);
    // The briefing's temporary folder with the document's file; the folder itself for a document
    // without a file; empty when the file is not a plain name or there is no folder.
    static QString localFilePath(const ArincDocument *document, const Briefing *briefing);

protected:
    QList<OVManagedObject *> documentsToCompare(OVManagedObjectContext *context) const override;
    QString madePeerStoreID(const OVManagedObject *document) const override;
    Briefing *owningBriefingOf(const OVManagedObject *document) const override;
    std::optional<AttachedFile> attachedFile(OVManagedObject *document) const override;
    bool writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *document, Briefing *briefing, QString *path) override;
    // A row needs an identity: a document without one gets none.
    void addDocument(OVManagedObject *document, std::function<void()> done) override;
    // Sends the document with its file when it is newer than its row.
    void pushDocument(const OVManagedObjectID &documentID, std::function<void()> done) override;
    // At the end of a run a newer local document is uploaded; otherwise the row is applied.
    void compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion, std::function<void()> done) override;
    QList<OVManagedObject *> documentsOfRow(Briefing *briefing, const QString &fileName) const override;
    // Every change names its identity, made when missing.
    bool prepareChangedDocument(OVManagedObject *document) const override;
    // A document outside any briefing is still compared: its row may name one.
    std::optional<Entry> insertedEntry(OVManagedObject *document) const override;
    // A deleted document's row leaves this device's copy of the collection only.
    void documentDeleted(OVManagedObject *document) override;
};
