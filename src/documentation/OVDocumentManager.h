#pragma once

#include "module/OVSyncState.h"
#include "platform/foundation/OVError.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class Document;
class DocumentVersion;
class Folder;
class OVManagedObjectContext;
class OVSynchronizeDocuments;

// The documentation's small service object: the active folder and document of a documentation
// screen, resets of documents and versions, synchronisation runs in a chosen mode, copies to the
// transfer area, read confirmations, and the clean-up of the documents folder after a download
// phase (files no version needs, versions whose file vanished, versions beyond the number to
// keep).
class OVDocumentManager : public QObject
{
    Q_OBJECT
public:
    // What the synchronisation run and the screens above this floor provide; installed once by
    // the app. Missing entries do nothing.
    struct Hooks
    {
        // The documentation's synchronisation module registered with the controller.
        std::function<OVSynchronizeDocuments *()> synchronizeModule;
        // The controller's answer (OVCanSyncState values).
        std::function<OVCanSyncState()> canSynchronizeState;
        // Runs the named modules alone.
        std::function<void(const QStringList &)> synchronizeModulesByName;
        // Removes the version's entry from the documentation's full-text index.
        std::function<void(DocumentVersion *)> removeIndexEntry;
        // Shows a short confirmation (text, system image name).
        std::function<void(const QString &, const QString &)> showSnackbar;
        // Shows an alert (title, message).
        std::function<void(const QString &, const QString &)> showAlert;
    };
    static void setHooks(const Hooks &hooks);
    static Hooks hooks();
    // Makes the documentation's synchronisation module clean up through a manager on its context.
    static void installCleanUpHandler();

    explicit OVDocumentManager(QObject *parent = nullptr);
    // Every fetch and save goes through this context (not owned).
    explicit OVDocumentManager(OVManagedObjectContext *context, QObject *parent = nullptr);
    ~OVDocumentManager() override;

    OVManagedObjectContext *managedObjectContext();
    OVSynchronizeDocuments *documentSynchronizer() const;

    Folder *activeFolder() const { return m_activeFolder; }
    // Announces a change (activeFolderChanged) only for another folder.
    void setActiveFolder(Folder *folder);
    Document *activeDocument() const { return m_activeDocument; }
    // Announces a change only when the document's ovUIID differs from the current one's.
    void setActiveDocument(Document *document);

    // ---- Resets
    void resetDocument(Document *document);
    // Marks the version as never synchronised, not indexed and not downloaded, with no size.
    void resetVersion(DocumentVersion *version);
    // Deletes the version's stored file; a file that cannot be removed is left (and logged).
    void resetFileForVersion(DocumentVersion *version);

    // ---- Synchronisation runs of the documentation module alone
    // Chosen documents (mode 2), or a full run for none.
    void startDocumentSynchronisationForDocuments(const QList<Document *> &documents);
    void startDocumentMetadataSynchronisation();
    void synchronizeConfirmations();

    // ---- Transfer area
    // Copies the file of the document's last version into the transfer area under the display
    // name and the document's extension. A file of that name already there is kept: the copy
    // gets the next free name ("Name (2).pdf"). Only an exportable document is copied.
    bool copyDocumentToTransfer(Document *document, OVError *error = nullptr, QString *copiedPath = nullptr);
    bool copyVersionToTransfer(DocumentVersion *version, OVError *error = nullptr, QString *copiedPath = nullptr);
    // The name the copy gets before a clash is resolved: the display name made safe as one file
    // name, and the file's extension.
    static QString transferFileNameForVersion(const DocumentVersion *version);

    // ---- Confirmations
    void executeConfirmDocument(Document *document);
    void commitConfirmations();

    // ---- Clean-up (queued on the manager's context)
    void cleanUpDocuments();
    QStringList unmanagedVersionFiles();
    QList<DocumentVersion *> downloadedVersionsWithoutFiles();
    void resetOldVersions();
    bool shouldResetVersion(DocumentVersion *version);
    bool shouldResetVersionRevisionEntry(DocumentVersion *version);
    static QString docSyncVersionLogDescription(DocumentVersion *version);

Q_SIGNALS:
    void activeFolderChanged();
    void activeDocumentChanged();

private:
    void runDocumentSynchronisation(int mode, const QList<Document *> &documents);
    void saveMOC();

    std::unique_ptr<OVManagedObjectContext> m_ownContext;
    OVManagedObjectContext *m_context = nullptr;
    Folder *m_activeFolder = nullptr; // not owned: the screen clears it with its folder
    Document *m_activeDocument = nullptr;
};
