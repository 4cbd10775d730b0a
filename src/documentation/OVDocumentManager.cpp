/*
 * Keeps the stored files of documents and the version records in the database in step, and starts
 * the sync, copy and confirmation work around them. Callers reach the rest of the app through a
 * shared set of hooks, read as a copy at the point of use, so an empty hook ends or shortens an
 * action. Clean-up is queued on the manager's context: it deletes unneeded files, clears records
 * whose file is gone, resets versions beyond the number to keep, and then saves once. The
 * single-version reset methods only change fields or files and leave saving to the caller, while
 * resetDocument saves for itself and deletes the file last.
 */
#include "documentation/OVDocumentManager.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "network/OVLogger.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QSet>

namespace {
// Returns false in each case so that a caller can fill the error and leave in one return
// statement. A null error pointer just drops the text.
bool documentManagerFail(OVError *error, const QString &text)
{
    if (error)
        *error = OVError(QStringLiteral("OVDocumentManager"), 1, QStringLiteral("Copy to transfer"), text);
    return false;
}

// Guards the one shared Hooks value below. The accessor returns a reference, so it may only be
// used while this mutex is held, as setHooks and hooks do.
QMutex documentManagerHooksMutex;
OVDocumentManager::Hooks &documentManagerHooks()
{
    static OVDocumentManager::Hooks hooks;
    return hooks;
}

// An unset or null preference means one version is kept. A stored number is passed on unchanged,
// zero included, and with zero only the last valid version and duplicate hashes hold a version
// back in shouldResetVersionRevisionEntry.
qint64 documentManagerVersionCountToStore()
{
    const QVariant value = OVPreferences::sharedInstance()->versionCountToStore();
    return value.isValid() && !value.isNull() ? value.toLongLong() : 1;
}
}

void OVDocumentManager::setHooks(const Hooks &hooks)
{
    QMutexLocker locker(&documentManagerHooksMutex);
    documentManagerHooks() = hooks;
}

// Hands out a copy, so callers invoke the callbacks after the lock is released. A callback may
// therefore call hooks or setHooks itself without blocking on the mutex.
OVDocumentManager::Hooks OVDocumentManager::hooks()
{
    QMutexLocker locker(&documentManagerHooksMutex);
    return documentManagerHooks();
}

// The app's entries are seams its root fills; the module's own (its synchronisation module, its
// index) are empty while the documentation module is not loaded, which is a state of its own.
#define OV_DOCUMENT_MANAGER_SEAM(member)                                                                               \
    OV_SEAM(OVDocumentManager::Hooks::member, OVDocumentManager::hooks().member, {                                   \
        OVDocumentManager::Hooks emptied = OVDocumentManager::hooks();                                                 \
        emptied.member = nullptr;                                                                                      \
        OVDocumentManager::setHooks(emptied);                                                                          \
    })
// The reset block given for each seam copies the current hooks, empties one member and stores the
// copy, so the other callbacks stay installed.
OV_DOCUMENT_MANAGER_SEAM(canSynchronizeState);
OV_DOCUMENT_MANAGER_SEAM(synchronizeModulesByName);
OV_DOCUMENT_MANAGER_SEAM(showSnackbar);
OV_DOCUMENT_MANAGER_SEAM(showAlert);
#undef OV_DOCUMENT_MANAGER_SEAM

void OVDocumentManager::installCleanUpHandler()
{
    OVSynchronizeDocuments::setCleanUpHandler([](OVManagedObjectContext *context) {
        // cleanUpDocuments captures only a weak pointer to the manager. Without the empty block
        // queued after it, which holds the shared pointer, the manager would be gone when this
        // handler returns and the queued clean-up would find nothing to work on.
        auto manager = std::make_shared<OVDocumentManager>(context);
        manager->cleanUpDocuments();
        // The manager lives until its queued work has run.
        context->performBlock([manager] {});
    });
}

OVDocumentManager::OVDocumentManager(QObject *parent)
    : QObject(parent)
{
}

OVDocumentManager::OVDocumentManager(OVManagedObjectContext *context, QObject *parent)
    : QObject(parent), m_context(context)
{
}

OVDocumentManager::~OVDocumentManager() = default;

// Creates a child context on first use when none was passed in, and keeps it for the manager's
// lifetime. A context from the constructor is used as it is and stays owned by the caller, so it
// has to outlive the manager.
OVManagedObjectContext *OVDocumentManager::managedObjectContext()
{
    if (!m_context) {
        m_ownContext = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        m_context = m_ownContext.get();
    }
    return m_context;
}

// Null while the documentation module has not filled its hook, so callers must check the result.
OVSynchronizeDocuments *OVDocumentManager::documentSynchronizer() const
{
    const Hooks current = hooks();
    return current.synchronizeModule ? current.synchronizeModule() : nullptr;
}

void OVDocumentManager::setActiveFolder(Folder *folder)
{
    // Two folder objects that isEqualToFolder treats as the same count as no change. The earlier
    // pointer then stays stored and no signal is sent; passing null while a folder is active does
    // count as a change.
    if (folder == m_activeFolder || (folder && m_activeFolder && folder->isEqualToFolder(m_activeFolder)))
        return;
    m_activeFolder = folder;
    Q_EMIT activeFolderChanged();
}

void OVDocumentManager::setActiveDocument(Document *document)
{
    // Identity is the ovUIID, not the pointer: another object for the same document leaves the
    // stored pointer in place and stays silent. Going from a document to null, or back, passes
    // both checks and is announced.
    if (m_activeDocument && document && m_activeDocument->ovUIID() == document->ovUIID())
        return;
    if (!m_activeDocument && !document)
        return;
    m_activeDocument = document;
    Q_EMIT activeDocumentChanged();
}

// ---------------------------------------------------------------------------------------------
// Resets

void OVDocumentManager::resetDocument(Document *document)
{
    // The order matters here: the file's location is read first, the fields are cleared and saved
    // next, and the file is deleted only after the save succeeded. A failed save therefore leaves
    // the downloaded file on disk.
    if (!document)
        return;
    // Documents of this type have an archive to remove for each version, not just for the last
    // valid one. This happens before the save, so it is not held back by a save that fails.
    if (document->appType() == QLatin1String("htmlzip")) {
        for (DocumentVersion *version : document->versions())
            version->removeArchive();
    }
    // Taken before the download fields are cleared, so the deletion at the end uses the location
    // the document had while it still counted as downloaded.
    const QUrl fileURL = document->localURL();
    document->setVersionDownloaded(false);
    document->setDownloadedAt(QDateTime());
    document->setDownloadConfirmed(QDateTime());
    DocumentVersion *valid = document->lastValidVersion();
    // A document may have no valid version. Then only its own download fields are reset, and the
    // index is left alone.
    if (valid) {
        valid->setLastSyncDate(QDateTime());
        // The hook is empty while the documentation module is not loaded. The indexing fields are
        // cleared either way, so the version counts as not indexed.
        if (const auto remover = hooks().removeIndexEntry)
            remover(valid);
        valid->setIsIndexed(false);
        valid->setIndexingStarted(0);
        valid->setFileSize(0);
        valid->setWatermarksAlreadyRemoved(false);
    }
    OVManagedObjectContext *context = document->managedObjectContext();
    OVError error;
    // A context with a parent is saved through the persistency object, one without a parent saves
    // directly. A document without a context counts as a failed save, which also keeps its file.
    const bool saved = context && (context->parentContext() ? OVPersistency::sharedPersistency()->saveChildContext(context, &error)
                                                            : context->save(&error));
    if (!saved) {
        OVLog::error(QStringLiteral("[DocSync] resetDocument save failed displayName=%1 error=%2").arg(document->displayName(), error.description()));
        return;
    }
    OVLogger().logDocumentReset(document);
    if (fileURL.isLocalFile())
        QFile::remove(fileURL.toLocalFile());
}

// Changes fields only. The file stays on disk until resetFileForVersion is called, and nothing is
// saved here; resetOldVersions pairs the two calls and cleanUpDocuments saves afterwards.
void OVDocumentManager::resetVersion(DocumentVersion *version)
{
    if (!version)
        return;
    version->setLastSyncDate(QDateTime());
    version->setIsIndexed(false);
    version->setIndexingStarted(0);
    version->setFileSize(0);
    version->setIsDownloaded(false);
}

void OVDocumentManager::resetFileForVersion(DocumentVersion *version)
{
    const QString path = version ? version->filePath() : QString();
    // A version without a path, or whose file is already gone, needs no work and is not logged as
    // a failure.
    if (path.isEmpty() || !QFile::exists(path))
        return;
    if (!QFile::remove(path))
        OVLog::error(QStringLiteral("The file of a document version could not be removed: %1").arg(path));
}

// ---------------------------------------------------------------------------------------------
// Synchronisation runs

void OVDocumentManager::runDocumentSynchronisation(int mode, const QList<Document *> &documents)
{
    const Hooks current = hooks();
    OVSynchronizeDocuments *module = current.synchronizeModule ? current.synchronizeModule() : nullptr;
    if (!module)
        return;
    // The mode, and in chosen mode the document list, must be on the module before the run is
    // started by name, because the start call carries nothing but the module's name.
    module->setDocSyncMode(mode);
    if (mode == OVSynchronizeDocuments::DocSyncModeChosen)
        module->setDocumentsToDownload(documents);
    if (OVSeams::filled(current.synchronizeModulesByName, "OVDocumentManager::Hooks::synchronizeModulesByName"))
        current.synchronizeModulesByName({QStringLiteral("OVSynchronizeDocuments")});
}

void OVDocumentManager::startDocumentSynchronisationForDocuments(const QList<Document *> &documents)
{
    OV_ASSERT_MAIN_THREAD();
    const Hooks current = hooks();
    // A missing hook is treated like a state other than ready: nothing starts and the caller is
    // not told.
    if (!OVSeams::filled(current.canSynchronizeState, "OVDocumentManager::Hooks::canSynchronizeState")
        || current.canSynchronizeState() != OVCanSyncStateReady)
        return;
    // An empty list selects the full mode, so a caller whose selection came out empty starts a run
    // over everything rather than none.
    runDocumentSynchronisation(documents.isEmpty() ? OVSynchronizeDocuments::DocSyncModeFull : OVSynchronizeDocuments::DocSyncModeChosen,
                               documents);
}

void OVDocumentManager::startDocumentMetadataSynchronisation()
{
    OV_ASSERT_MAIN_THREAD();
    const Hooks current = hooks();
    if (!OVSeams::filled(current.canSynchronizeState, "OVDocumentManager::Hooks::canSynchronizeState")
        || current.canSynchronizeState() != OVCanSyncStateReady)
        return;
    runDocumentSynchronisation(OVSynchronizeDocuments::DocSyncModeMetadata, {});
}

// Makes no check of the sync state, unlike the two starts above. commitConfirmations asks for the
// state first and comes here only when it is ready; another caller has to do the same.
void OVDocumentManager::synchronizeConfirmations()
{
    OV_ASSERT_MAIN_THREAD();
    runDocumentSynchronisation(OVSynchronizeDocuments::DocSyncModeConfirmations, {});
}

// ---------------------------------------------------------------------------------------------
// Transfer area

QString OVDocumentManager::transferFileNameForVersion(const DocumentVersion *version)
{
    const Document *document = version ? version->document() : nullptr;
    if (!document)
        return {};
    // Path separators become hyphens and null characters are dropped, so the display name cannot
    // add a folder level. The name "Plan A/B" with the extension pdf gives "Plan A-B.pdf".
    QString name = document->displayName();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.remove(QChar(0));
    name = name.trimmed();
    const QString extension = document->fileExtension();
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

// Checks the document before asking it for its last version, since the pointer may be null. The
// version method repeats the export check because it can also be called directly.
bool OVDocumentManager::copyDocumentToTransfer(Document *document, OVError *error, QString *copiedPath)
{
    if (!document || !document->isExportable().toBool())
        return documentManagerFail(error, tr("The document may not be copied to the transfer area."));
    return copyVersionToTransfer(document->lastVersion(), error, copiedPath);
}

bool OVDocumentManager::copyVersionToTransfer(DocumentVersion *version, OVError *error, QString *copiedPath)
{
    Document *document = version ? version->document() : nullptr;
    // An unset export flag reads as false, so a document has to be marked exportable explicitly
    // before a copy is made.
    if (!document || !document->isExportable().toBool())
        return documentManagerFail(error, tr("The document may not be copied to the transfer area."));
    const QString source = version->filePath();
    // Asking for a regular file also turns away a path that exists but is a folder.
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return documentManagerFail(error, tr("The document has not been downloaded."));
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return documentManagerFail(error, tr("The transfer area cannot be written."));
    const QString fileName = transferFileNameForVersion(version);
    OVError nameError;
    // An empty result means the name was refused as a child of the folder. The reason is then in
    // nameError, which is passed on as the text for the user.
    QString target = OVSafePath::childPath(folder, fileName, &nameError);
    if (target.isEmpty())
        return documentManagerFail(error, nameError.text().isEmpty() ? nameError.description() : nameError.text());

    // A file the user already has there is never replaced: the copy takes the next free name.
    const QFileInfo nameInfo(fileName);
    // The number goes before the last extension: "Report.v1.pdf" splits into "Report.v1" and
    // ".pdf" and gives "Report.v1 (2).pdf". A name such as ".pdf" has no base, so the whole name
    // serves as the base with no suffix, giving ".pdf (2)".
    const QString base = nameInfo.completeBaseName().isEmpty() ? fileName : nameInfo.completeBaseName();
    const QString suffix = nameInfo.completeBaseName().isEmpty() || nameInfo.suffix().isEmpty() ? QString() : QLatin1Char('.') + nameInfo.suffix();
    // Numbering starts at 2 because the plain name counts as the first. Names up to (9999) are
    // tried; if that one is taken too, the copy fails instead of searching without end.
    for (int n = 2; QFileInfo::exists(target); ++n) {
        if (n > 9999)
            return documentManagerFail(error, tr("The document could not be copied to the transfer area."));
        target = OVSafePath::childPath(folder, QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix), &nameError);
        if (target.isEmpty())
            return documentManagerFail(error, tr("The document could not be copied to the transfer area."));
    }

    // Written beside the target and put in its place in one step on commit.
    QSaveFile output(target);
    QFile input(source);
    if (!output.open(QIODevice::WriteOnly) || !input.open(QIODevice::ReadOnly))
        return documentManagerFail(error, tr("The document could not be copied to the transfer area."));
    // Copies in pieces of 1 << 20 bytes, which is 1 MiB, so memory use does not grow with the size
    // of the document.
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        // An empty piece is a failure only when the input reports an error. A write that takes
        // fewer bytes than were read also fails, so a shortened copy is never committed.
        if ((chunk.isEmpty() && input.error() != QFileDevice::NoError) || output.write(chunk) != chunk.size()) {
            output.cancelWriting();
            return documentManagerFail(error, tr("The document could not be copied to the transfer area."));
        }
    }
    // Commit would replace an existing file, so the name is checked again in case something took
    // it during the copying. On failure the uncommitted output is discarded when it goes out of
    // scope.
    if (QFileInfo::exists(target) || !output.commit())
        return documentManagerFail(error, tr("The document could not be copied to the transfer area."));
    if (copiedPath)
        *copiedPath = target;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Confirmations

void OVDocumentManager::executeConfirmDocument(Document *document)
{
    OV_ASSERT_MAIN_THREAD();
    if (!document || !document->managedObjectContext())
        return;
    OVManagedObjectContext *context = document->managedObjectContext();
    context->refreshObject(document, true);
    document->confirm();
    const Hooks current = hooks();
    if (OVSeams::filled(current.showSnackbar, "OVDocumentManager::Hooks::showSnackbar")) {
        // The callback is copied into the delayed call, so that call needs neither this manager
        // nor the hooks as they are by then.
        const auto show = current.showSnackbar;
        OVDispatch::after(200, [show] { show(OVLocalizedString("Document confirmed"), QStringLiteral("checkmark.circle")); });
    }
    if (context->hasChanges()) {
        OVError error;
        if (context->parentContext())
            OVPersistency::sharedPersistency()->saveChildContext(context, &error);
        else
            context->save(&error);
    }
    // Posted after the save step, so listeners that read the documents again do so with the
    // confirmation already set.
    OVNotificationCenter::defaultCenter()->postNotification(Document::structureDidChangeNotification());
    // Without this preference the confirmation stays pending in the database until
    // commitConfirmations is called or a later synchronisation picks it up.
    if (OVPreferences::sharedInstance()->isConfirmImmediately())
        commitConfirmations();
}

void OVDocumentManager::commitConfirmations()
{
    OV_ASSERT_MAIN_THREAD();
    OVManagedObjectContext *context = managedObjectContext();
    bool pending = false;
    // The lookup has to run on the context's own queue. Waiting for it is what makes it valid to
    // capture the local flag by reference and to read it on the next line.
    context->performBlockAndWait([&pending, context] { pending = !CoreDataHelper::confirmedVersions(context).isEmpty(); });
    if (!pending)
        return;
    const Hooks current = hooks();
    // A missing hook is read as not signed in. That state matches none of the branches below, so
    // the method ends without a run or an alert and the confirmations stay pending.
    const OVCanSyncState state = OVSeams::filled(current.canSynchronizeState, "OVDocumentManager::Hooks::canSynchronizeState")
        ? current.canSynchronizeState()
        : OVCanSyncStateNotSignedIn;
    if (state == OVCanSyncStateReady) {
        synchronizeConfirmations();
        return;
    }
    // Calling an empty std::function throws, so the alert hook is checked before either message.
    // The check covers just the two states that show one, leaving the others silent.
    if ((state == OVCanSyncStateNoInternet || state == OVCanSyncStateRunning)
        && !OVSeams::filled(current.showAlert, "OVDocumentManager::Hooks::showAlert"))
        return;
    if (state == OVCanSyncStateNoInternet)
        current.showAlert(OVLocalizedString("Sending Confirmation"),
                          OVLocalizedString("Confirmation cannot be sent right now. It will be sent when next connected to the internet"));
    else if (state == OVCanSyncStateRunning)
        current.showAlert(OVLocalizedString("Sending Confirmation"),
                          OVLocalizedString("Confirmation cannot be sent right now, because Synchronisation is already running. It will be sent during next synchronisation"));
}

// ---------------------------------------------------------------------------------------------
// Clean-up

QString OVDocumentManager::docSyncVersionLogDescription(DocumentVersion *version)
{
    Document *document = version ? version->document() : nullptr;
    const QString displayName = document ? document->displayName() : QString();
    const QString number = version ? version->version() : QString();
    const QString path = version ? version->filePath() : QString();
    // All five values go into one arg call, which replaces the markers in a single pass. A display
    // name that itself contains "%2" is therefore logged as it is and does not shift the later
    // values.
    return QStringLiteral("displayName=%1 version=%2 hash=%3 isDownloaded=%4 path=%5")
        .arg(displayName.isEmpty() ? QStringLiteral("?") : displayName, number.isEmpty() ? QStringLiteral("?") : number,
             version ? version->fileHash() : QString(),
             version && version->isDownloaded().toBool() ? QStringLiteral("1") : QStringLiteral("0"),
             path.isEmpty() ? QStringLiteral("(nil)") : path);
}

void OVDocumentManager::cleanUpDocuments()
{
    OVManagedObjectContext *context = managedObjectContext();
    // The block may run after the manager was destroyed. The weak pointer turns null in that case,
    // and the whole clean-up is skipped.
    QPointer<OVDocumentManager> guard(this);
    context->performBlock([guard] {
        if (!guard)
            return;
        // Files go first, judged by the hashes still in the database. The later steps then change
        // the records, and one save at the end covers both of them.
        const QStringList unmanaged = guard->unmanagedVersionFiles();
        for (const QString &path : unmanaged)
            QFile::remove(path);
        if (!unmanaged.isEmpty())
            OVLog::info(QStringLiteral("[DocSync] cleanUp step1 removed %1 unmanaged file(s)").arg(unmanaged.size()));
        const QList<DocumentVersion *> vanished = guard->downloadedVersionsWithoutFiles();
        for (DocumentVersion *version : vanished) {
            OVLog::error(QStringLiteral("[DocSync] cleanUp step2 DB says downloaded but file missing, clearing isDownloaded: %1")
                             .arg(docSyncVersionLogDescription(version)));
            // With the download flag and sync date cleared, the record no longer claims a file
            // that is not there. Hash and version number stay as they are.
            version->setIsDownloaded(false);
            version->setLastSyncDate(QDateTime());
            version->setFileSize(0);
            if (Document *document = version->document())
                document->triggerChanges();
        }
        guard->resetOldVersions();
        guard->saveMOC();
        OVLog::info(QStringLiteral("[DocSync] cleanUp finished step1Removed=%1 step2Cleared=%2 versionCountToStore=%3")
                        .arg(unmanaged.size())
                        .arg(vanished.size())
                        .arg(documentManagerVersionCountToStore()));
    });
}

QStringList OVDocumentManager::unmanagedVersionFiles()
{
    QStringList result;
    const QDir folder(OVPathUtilities::orvantaDocumentsFolderPath());
    if (!folder.exists())
        return result;
    // Hashes are compared in upper case because file names and records may differ in case. Empty
    // hashes are left out, since an entry such as ".tmp" has an empty base name and would
    // otherwise match one and be kept.
    QSet<QString> hashes;
    for (const QVariantMap &row : CoreDataHelper::versionHashesDistinctInContext(managedObjectContext())) {
        const QString hash = row.value(QStringLiteral("fileHash")).toString();
        if (!hash.isEmpty())
            hashes.insert(hash.toUpper());
    }
    const QVariant daysValue = OVPreferences::sharedInstance()->backupDocumentsDays();
    // An unset preference means no backup period, the same as zero.
    const int keepDays = daysValue.isValid() ? daysValue.toInt() : 0;
    const QDateTime now = OVClock::now();
    for (const QFileInfo &entry : folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = entry.completeBaseName();
        if (hashes.contains(name.toUpper()))
            continue;
        // A file named by a content hash is one this app stored for a version that is gone (a
        // superseded or removed document, a seeded file whose record went): without a backup
        // period nothing can ever show it again.
        if (keepDays <= 0 && entry.isFile() && OVCrypto::isMd5Hex(name)) {
            result.append(entry.absoluteFilePath());
            continue;
        }
        const QDateTime created = OVUtilities::fileCreationDate(entry.absoluteFilePath());
        // An entry without a readable creation date is kept, as its age is unknown. With a period
        // of 7 days, an entry 7 days old stays and one 8 days old is listed; with 0, an entry not
        // named by a hash is listed once it is at least a day old.
        if (!created.isValid() || OVDateFormatter::daysBetweenDate(created, now) <= keepDays)
            continue;
        result.append(entry.absoluteFilePath());
    }
    return result;
}

// A version with an empty path counts as missing its file too, as there is nothing on disk it
// could point to.
QList<DocumentVersion *> OVDocumentManager::downloadedVersionsWithoutFiles()
{
    QList<DocumentVersion *> result;
    for (DocumentVersion *version : CoreDataHelper::allVersionsDownloaded(true, managedObjectContext())) {
        const QString path = version->filePath();
        if (path.isEmpty() || !QFileInfo::exists(path))
            result.append(version);
    }
    return result;
}

void OVDocumentManager::resetOldVersions()
{
    // Only versions marked as downloaded are looked at, as the others hold no file to free. The
    // changes stay unsaved until saveMOC runs at the end of the clean-up.
    for (DocumentVersion *version : CoreDataHelper::allVersionsDownloaded(true, managedObjectContext())) {
        if (!shouldResetVersion(version))
            continue;
        OVLog::error(QStringLiteral("[DocSync] resetOldVersions clearing version: %1").arg(docSyncVersionLogDescription(version)));
        resetVersion(version);
        resetFileForVersion(version);
        if (Document *document = version->document())
            document->triggerChanges();
    }
}

bool OVDocumentManager::shouldResetVersionRevisionEntry(DocumentVersion *version)
{
    Document *document = version ? version->document() : nullptr;
    if (!document)
        return false;
    const QList<DocumentVersion *> sorted = document->versionsSortedByVersion();
    const qint64 index = sorted.indexOf(version);
    const qint64 valid = sorted.indexOf(document->lastValidVersion());
    const qint64 keep = documentManagerVersionCountToStore();
    // The newest entries are at the end of the sorted list. With 5 versions and 2 to keep, indexes
    // 3 and 4 are held back and 0 to 2 may go, except the last valid one. If the number to keep
    // reaches the list size, nothing may go. A document without a valid version yields -1, which
    // no remaining index equals.
    if (index < 0 || index >= qint64(sorted.size()) - keep || index == valid)
        return false;
    // A newer version with the same hash uses the same content, so deleting the older one's file
    // would take it from the newer one as well.
    for (qint64 i = index + 1; i < sorted.size(); ++i) {
        if (sorted.at(i)->fileHash().compare(version->fileHash(), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

bool OVDocumentManager::shouldResetVersion(DocumentVersion *version)
{
    if (!shouldResetVersionRevisionEntry(version))
        return false;
    // A file shared with another document stays while that document still needs it.
    for (DocumentVersion *other : CoreDataHelper::versionsForHash(version->fileHash(), managedObjectContext())) {
        // Versions of the same document are skipped because the check above has already compared
        // the hash with its newer ones. If another document has the hash in its newest version,
        // that entry is not resettable and the shared file stays.
        if (other == version || other->document() == version->document())
            continue;
        if (!shouldResetVersionRevisionEntry(other))
            return false;
    }
    return true;
}

void OVDocumentManager::saveMOC()
{
    OVManagedObjectContext *context = managedObjectContext();
    if (!context->hasChanges())
        return;
    OVError error;
    const bool saved = context->parentContext() ? OVPersistency::sharedPersistency()->saveChildContext(context, &error)
                                                : context->save(&error);
    if (!saved) {
        OVLog::error(QStringLiteral("[DocSync] cleanUp save failed: ") + error.description());
        return;
    }
    // A child context's save goes to its parent, so the shared context is saved afterwards as a
    // separate queued step. It is reached only when the first save succeeded.
    OVDispatch::async([] { OVPersistency::sharedPersistency()->saveContext(); });
}
