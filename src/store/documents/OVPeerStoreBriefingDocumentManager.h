#pragma once

#include "store/documents/OVPeerStoreFileDocumentManager.h"

#include <QList>
#include <QVariantMap>

#include <functional>

class Briefing;
class BriefingDocument;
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
// The set-up, the end of a run, the applying of rows and the fetching of their files are those of
// every file-carrying collection (OVPeerStoreFileDocumentManager).
//
// Made by the store manager through its maker (OVPeerStoreCollectionMakers) while the store runs. Main thread:
// the object store's main context is used throughout, store statements run on the store's worker.
class OVPeerStoreBriefingDocumentManager : public OVPeerStoreFileDocumentManager
{
    Q_OBJECT
public:
    static QString briefingDocumentsPeerStoreCollectionName() { return QStringLiteral("OrvantaBriefingDocuments"); }
    static QString ovIDAttributeName() { return QStringLiteral("ovID"); }
    static QString documentTitleAttributeName() { return QStringLiteral("documentTitle"); }
    static QString briefingServerPathAttributeName() { return QStringLiteral("briefingServerPath"); }
    static QString briefingSectionFileNameAttributeName() { return QStringLiteral("briefingSectionFileName"); }
    static QString arincDocumentIDAttributeName() { return QStringLiteral("arincDocumentID"); }

    explicit OVPeerStoreBriefingDocumentManager(OVPeerStore *peerStore, QObject *parent = nullptr);
    ~OVPeerStoreBriefingDocumentManager() override;

    // Identities of a document.
    static QString makePeerStoreID(const BriefingDocument *document);
    static QString makeBriefingPeerStoreID(const BriefingDocument *document);
    // The document's file in the briefing's temporary folder; for a section shown by the PDF
    // viewer whose document file is there, the section's document file. Empty when the names
    // are not plain file names or the briefing has no temporary folder.
    static QString localFilePath(const BriefingDocument *document, const Briefing *briefing);

protected:
    QList<OVManagedObject *> documentsToCompare(OVManagedObjectContext *context) const override;
    QString madePeerStoreID(const OVManagedObject *document) const override;
    Briefing *owningBriefingOf(const OVManagedObject *document) const override;
    // Shared documents only: not the XML forms, which travel with the form data.
    bool takesPart(const OVManagedObject *document) const override;
    std::optional<AttachedFile> attachedFile(OVManagedObject *document) const override;
    bool writeFetchedFile(const OVPeerStoreAttachment &attachment, OVManagedObject *document, Briefing *briefing, QString *path) override;
    // The row the plain insert writes (eight fields), under an identity made when missing.
    void addDocument(OVManagedObject *document, std::function<void()> done) override;
    // Pushes the document with its file when it is newer than its row; applies a newer row.
    void pushDocument(const OVManagedObjectID &documentID, std::function<void()> done) override;
    // A row is applied whatever the times, except at the end of a run: then the later time wins.
    void compareFoundRow(const Entry &entry, const QVariantMap &row, Occasion occasion, std::function<void()> done) override;
    QList<OVManagedObject *> documentsOfRow(Briefing *briefing, const QString &fileName) const override;
    bool prepareChangedDocument(OVManagedObject *document) const override;
};
