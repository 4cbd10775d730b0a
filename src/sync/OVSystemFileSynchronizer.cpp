/*
 * Mirrors the server's system files onto the device. The server's JSON list becomes SystemFile and
 * SystemFileVersion records; records without a downloadedAt date are fetched beside their target
 * and swapped in once the MD5 matches, and zip archives among them are unpacked. synchronize()
 * takes one of two routes by isOrvanta20(): the second generation runs metadata, downloads,
 * resources, tile sets and finish as a chain of completions, while the first fetches one asset
 * archive. Downloads are chosen and dated on the child context's queue, unpacking runs on workers
 * one at a time, and callbacks reach the synchronizer through a guard that can come up empty.
 */
#include "sync/OVSystemFileSynchronizer.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVDownloadManager.h"
#include "network/OVDownloadOperation.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "sync/OVServerStatusManager.h"

#include "core/OVDateFormatter.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVPropertyList.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QWaitCondition>
#include <filesystem>
#include <cmath>
#include <nlohmann/json.hpp>

namespace {

// A JSON value as the server's id text: strings as they are, numbers in their decimal form,
// anything else (or nothing) as the empty text.
QString ovSystemFileIdText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end())
        return QString();
    if (it->is_string())
        return QString::fromStdString(it->get<std::string>());
    // Integers are tested first because is_number() holds for them too, and a double would lose
    // digits of a large id: 9007199254740993 would come out as 9007199254740992. The number 42 and
    // the string "42" both give "42".
    if (it->is_number_integer())
        return QString::number(it->get<qint64>());
    // 17 significant digits are enough to tell any two doubles apart, so different ids stay
    // different as text.
    if (it->is_number())
        return QString::number(it->get<double>(), 'g', 17);
    return QString();
}

// A string member, or none.
std::optional<QString> ovSystemFileOptionalText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    // A JSON null or a number counts as missing here, and the callers then leave the key out of
    // their dictionary instead of storing an empty text.
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// The MD5 of a file in upper-case hex, read piece by piece; empty when it cannot be read.
QString ovSystemFileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Md5);
    if (!hash.addData(&file))
        return QString();
    // An empty file still has a digest of its 32 hex digits, so an empty result means only that
    // reading failed. Callers raise the expected hash to upper case before they compare.
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}

// Deletes a file, a link or a whole folder. The empty path is refused first because
// localPathForSystemFile() answers with one for a name it does not accept.
bool ovSystemFileRemovePath(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A link to a folder must not be followed: only the link goes, through QFile::remove(), and
    // the folder it points to keeps its content.
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return QFile::remove(path);
}

// Replaces target with source in one rename where the file system allows it.
bool ovSystemFileReplace(const QString &source, const QString &target)
{
    std::error_code error;
    // Unlike QFile::rename(), which refuses an existing target, this rename replaces the file that
    // is there. The error_code form reports a failure as a value instead of throwing on a transfer
    // thread.
    std::filesystem::rename(QFile::encodeName(source).toStdString(), QFile::encodeName(target).toStdString(), error);
    return !error;
}

// Moves every entry of source into destination, replacing what is there; folders present on
// both sides are merged.
bool ovSystemFileMergeFolder(const QString &source, const QString &destination)
{
    QDir().mkpath(destination);
    bool ok = true;
    // Hidden and system entries are listed as well, so dot files and dangling links move along
    // with the rest.
    const QFileInfoList entries = QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        const QString target = QDir(destination).filePath(entry.fileName());
        const QFileInfo targetInfo(target);
        if (entry.isDir() && !entry.isSymLink() && targetInfo.isDir() && !targetInfo.isSymLink()) {
            // The recursive call stands before "&& ok", so a failure in an earlier entry is
            // remembered without keeping this folder from being merged. The rename further down
            // follows the same order.
            ok = ovSystemFileMergeFolder(entry.absoluteFilePath(), target) && ok;
            continue;
        }
        // exists() looks through a link and is false for a dangling one, so the link itself is
        // tested too. Either would make QFile::rename() refuse the target.
        if (targetInfo.exists() || targetInfo.isSymLink())
            ovSystemFileRemovePath(target);
        ok = QFile::rename(entry.absoluteFilePath(), target) && ok;
    }
    QDir(source).removeRecursively();
    return ok;
}

// One unpacking at a time in the whole process, and a count of those queued, so that callers
// can wait for the last one.
struct OVSystemFileExtractionGate
{
    // Held for the whole of one unpacking. The counter has a mutex of its own, so queueing more
    // work does not wait for a long archive to end.
    QMutex mutex;
    QMutex countMutex;
    QWaitCondition idle;
    // Work queued or running, guarded by countMutex; idle is woken when it falls back to 0.
    int pending = 0;
};

OVSystemFileExtractionGate &ovSystemFileExtractionGate()
{
    // One instance for the process, shared by every synchronizer; the language makes its first
    // initialisation thread-safe.
    static OVSystemFileExtractionGate gate;
    return gate;
}

// Runs the work on a worker, after every unpacking queued before it.
void ovSystemFileQueueExtraction(std::function<void()> work)
{
    OVSystemFileExtractionGate &gate = ovSystemFileExtractionGate();
    {
        // Counted before the work is handed to a worker, so a waitForExtractions() called straight
        // afterwards already sees it.
        QMutexLocker locker(&gate.countMutex);
        ++gate.pending;
    }
    OVDispatch::asyncGlobal([work = std::move(work)] {
        OVSystemFileExtractionGate &running = ovSystemFileExtractionGate();
        {
            QMutexLocker locker(&running.mutex);
            work();
        }
        QMutexLocker locker(&running.countMutex);
        // The count drops only after the work has returned, and with two queued only the second
        // one wakes the waiters. What the work posted to the main thread may still be outstanding
        // then.
        if (--running.pending == 0)
            running.idle.wakeAll();
    });
}

// A failed run counts as stopped here, while the checks in front of finishSynchronization() look
// for the cancelled state alone.
bool ovSystemFileIsStopped(int state)
{
    return state == OVSyncStateCancelled || state == OVSyncStateFailed;
}

// The synchronizer as a callback holds it while it runs.
using Pass = OVSynchronizerPass<OVSystemFileSynchronizer>;

} // namespace

OVSystemFileSynchronizer::OVSystemFileSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVSystemFileSynchronizer::~OVSystemFileSynchronizer()
{
    // The downloads' callbacks read this synchronizer's members, on transfer threads and the
    // child context's queue: from here on none starts, what is on its way is cancelled, and those
    // already running end before any member goes.
    beginEnding();
    std::shared_ptr<OVDownloadManager> downloads;
    std::shared_ptr<OVDownloadManager> assets;
    {
        // The pointers are copied under the lock and used after it is released, so the lock is not
        // held while the managers cancel their transfers.
        QMutexLocker locker(&m_managersMutex);
        downloads = m_downloadManager;
        assets = m_assetFileDownloadManager;
    }
    for (const std::shared_ptr<OVDownloadManager> &manager : {downloads, assets}) {
        if (manager) {
            // The completion is taken away before cancelling, so that the cancelled transfers
            // cannot set off the next step of the pass.
            manager->setCompletionHandler({});
            manager->cancelAll();
        }
    }
    // Has to stay the last step: the members are destroyed as soon as this body returns.
    waitForCallbacks();
}

void OVSystemFileSynchronizer::setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager)
{
    // stop() and the destructor read this pointer under the same lock, while a pass may set it
    // from whichever thread the metadata fetch answered on.
    QMutexLocker locker(&m_managersMutex);
    m_downloadManager = manager;
}

void OVSystemFileSynchronizer::setAssetFileDownloadManager(const std::shared_ptr<OVDownloadManager> &manager)
{
    QMutexLocker locker(&m_managersMutex);
    m_assetFileDownloadManager = manager;
}

bool OVSystemFileSynchronizer::isStopped() const
{
    return ovSystemFileIsStopped(syncState());
}

// Warnings add up over a run. Each call replaces the module's single warning with all texts so
// far, one per line, and the lock covers that step too, so two threads cannot leave the shorter
// list behind.
void OVSystemFileSynchronizer::addWarning(const QString &text)
{
    OVLog::warning(QStringLiteral("System files: %1").arg(text));
    QMutexLocker locker(&m_warningsMutex);
    m_warnings.append(text);
    setWarning(OVUtilities::errorWithTitle(OVLocalizedString("System files"), m_warnings.join(QLatin1Char('\n')), -1));
}

// ---------------------------------------------------------------------------------------------
// Run

void OVSystemFileSynchronizer::synchronize()
{
    setReport(OVLocalizedString("downloading Systemfile"));
    // A run that may not start still goes through the normal end, so the delegate and the
    // listeners of runEnded hear of it.
    if (!canSynchronize()) {
        finishSynchronization();
        return;
    }
    setProgress(0);
    setSyncState(OVSyncStateSynchronizing);
    resetChildManagedObjectContext();
    {
        // What the previous run left behind is cleared before either route starts callbacks that
        // add to it: the warning texts, the module's warning and the names of the archives already
        // unpacked.
        QMutexLocker locker(&m_warningsMutex);
        m_warnings.clear();
    }
    setWarning(std::nullopt);
    m_extractedThisRun.clear();
    // The first generation has no file list to read, so the single asset archive is the whole run
    // and its callbacks call finishSynchronization() themselves.
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        downloadAssetsArchive();
        return;
    }
    // From here each step starts the next from its completion: the fetch, downloadSystemFiles(),
    // passEnded(), then finishSynchronization(). The guard is locked anew in each callback, since
    // the synchronizer may be gone between two steps.
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    fetchMetadataWithProgressHandler({}, [guard](const std::optional<OVError> &error) {
        // Any thread: taken once, and the synchronizer's destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        // A failed fetch does not keep the files already known from being brought up to date.
        synchronizer->setError(error);
        synchronizer->downloadSystemFiles([guard](const std::optional<OVError> &passError) {
            if (const Pass ended = guard.lock())
                ended->passEnded(passError);
        });
    });
}

void OVSystemFileSynchronizer::stop()
{
    OVSynchronizer::stop();
    handleCancellation();
}

void OVSystemFileSynchronizer::handleCancellation()
{
    setReport(OVLocalizedString("module Systemfile was cancelled"));
    // The state changes before the managers are cancelled, so callbacks set off by the cancelling
    // already find the run stopped and do not finish it.
    setSyncState(OVSyncStateCancelled);
    std::shared_ptr<OVDownloadManager> downloads, asset;
    {
        QMutexLocker locker(&m_managersMutex);
        downloads = m_downloadManager;
        asset = m_assetFileDownloadManager;
    }
    if (downloads)
        downloads->cancelAll();
    if (asset)
        asset->cancelAll();
    setProgress(1.0);
    // A cancelled run reports no error. This is its one report to the delegate, which is why the
    // later steps check for the cancelled state before they call finishSynchronization().
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, std::nullopt);
    Q_EMIT runEnded();
}

// The common end of runs that were not cancelled. An error does not change the state, which
// becomes finished all the same; the delegate learns of the error through the call below, and
// warnings travel separately.
void OVSystemFileSynchronizer::finishSynchronization()
{
    setSyncState(OVSyncStateFinished);
    setProgress(1.0);
    setReport(OVLocalizedString("System files have been synchronized"));
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->checkServerStatusEnabled()) {
        if (std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus()) {
            status->setNewContentNewsTicker(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        }
    }
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error());
    Q_EMIT runEnded();
}

// ---------------------------------------------------------------------------------------------
// Metadata

std::optional<OVURLRequest> OVSystemFileSynchronizer::baseRequest() const
{
    // Without a base request there is nothing to return. With one, each address step that fails
    // hands the request back with its address untouched, and only a complete address replaces it.
    std::optional<OVURLRequest> request = OVSynchronizer::baseRequest();
    if (!request)
        return std::nullopt;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const QUrl server(preferences->lastValidServerUrl());
    const std::optional<QUrl> service = OVRequestBuilder().prependServiceName(QStringLiteral("systemfile"), server);
    if (!service)
        return request; // no address: the base refuses it with "Cannot create request"
    const std::optional<QUrl> list = OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("system-files"));
    if (!list)
        return request;
    // A testing device asks for both states in one value, any other for "prod" alone. The versions
    // have to be asked for, because updateSystemFile() reads them from within each file's entry.
    const std::optional<QUrl> address = url(*list, {{QStringLiteral("state"), preferences->isTesting() ? QStringLiteral("test|prod") : QStringLiteral("prod")},
                                                    {QStringLiteral("includeVersions"), QStringLiteral("true")}});
    if (address)
        request->setUrl(*address);
    return request;
}

void OVSystemFileSynchronizer::checkModuleChanges(CheckCompletion completion)
{
    // Decided locally and answered before this method returns: without a release id the module
    // counts as changed, with one as unchanged.
    completion(releaseID().isEmpty() ? ChangeCheck::Changed : ChangeCheck::Unchanged, std::nullopt);
}

QUrl OVSystemFileSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("systemfile.json")));
}

std::optional<OVError> OVSystemFileSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &)
{
    return parseMetadataInContext(data, childManagedObjectContext());
}

// Rebuilds the records from one metadata answer. It must run with the context that later steps
// read, because the two member lists hold that context's objects.
std::optional<OVError> OVSystemFileSynchronizer::parseMetadataInContext(const QByteArray &data, OVManagedObjectContext *context)
{
    OVError jsonError;
    const std::optional<nlohmann::json> document = parseMetadataJSON(data, &jsonError);
    if (!document)
        return OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"), OVLocalizedString("JSON file could not be parsed"));
    // The lists collect what this answer names, and removeStaleSystemFiles() deletes whatever is
    // not in them. They are emptied only after the JSON was read, so an unreadable answer leaves
    // them as they were.
    m_systemFileArray.clear();
    m_systemFileVersionArray.clear();
    // Valid JSON of another shape is neither an error nor an order to delete: the method returns
    // before the clean-up and the records stay.
    if (!document->is_object())
        return std::nullopt;
    const auto files = document->find("files");
    if (files == document->end() || !files->is_array())
        return std::nullopt; // nothing to mirror, nothing to clean up
    for (const nlohmann::json &file : *files)
        if (file.is_object())
            updateSystemFile(file, context);
    // An empty "files" array does get here, unlike a missing one. With both lists empty, every
    // record goes, together with its local file where the name allows it.
    removeStaleSystemFiles(context);
    return std::nullopt;
}

// Brings one file's record and its versions up to date, then decides whether the file has to be
// downloaded again. The decision is passed on through downloadedAt: an empty date is what
// systemFilesToDownload() looks for.
void OVSystemFileSynchronizer::updateSystemFile(const nlohmann::json &element, OVManagedObjectContext *context)
{
    const QString typeID = ovSystemFileIdText(element, "guid");
    QJsonObject fileDictionary{{QStringLiteral("typeID"), typeID}};
    // Type and name go into the dictionary only when the server sent them as strings, so a missing
    // member is absent there rather than empty.
    if (const std::optional<QString> type = ovSystemFileOptionalText(element, "type"))
        fileDictionary.insert(QStringLiteral("typeName"), *type);
    if (const std::optional<QString> name = ovSystemFileOptionalText(element, "name"))
        fileDictionary.insert(QStringLiteral("name"), *name);
    // The id finds the record of an earlier run, which keeps its download date and current
    // version; only an unknown id gets a new record.
    SystemFile *file = CoreDataHelper::systemFileByTypeID(typeID, context);
    if (!file)
        file = SystemFile::insertNewObjectInContext(context);
    if (!file)
        return;
    file->updateFileWithDictionary(fileDictionary);

    QList<SystemFileVersion *> versions;
    // Stays true when there is no "versions" array at all; the test for an empty list after the
    // loop covers that case, and the file's current version and date are then left alone.
    bool versionsPresent = true;
    const auto list = element.find("versions");
    if (list != element.end() && list->is_array()) {
        for (const nlohmann::json &entry : *list) {
            if (!entry.is_object()) {
                versionsPresent = false; // one unreadable version makes the whole list unreadable
                break;
            }
            QJsonObject dictionary{{QStringLiteral("id"), ovSystemFileIdText(entry, "guid")},
                                   {QStringLiteral("fileGuid"), ovSystemFileIdText(entry, "system_file_guid")}};
            if (const std::optional<QString> hash = ovSystemFileOptionalText(entry, "file_hash"))
                dictionary.insert(QStringLiteral("fileHash"), *hash);
            if (const std::optional<QString> state = ovSystemFileOptionalText(entry, "state"))
                dictionary.insert(QStringLiteral("state"), *state);
            if (const std::optional<QString> fileName = ovSystemFileOptionalText(entry, "file_name"))
                dictionary.insert(QStringLiteral("fileName"), *fileName);
            if (const std::optional<QString> created = ovSystemFileOptionalText(entry, "created_at")) {
                const QString normalised = OVDateFormatter::synchronizerDateFormatter(*created);
                // A date the formatter cannot turn into its own form is left out, and the version
                // is kept without it.
                if (!normalised.isEmpty())
                    dictionary.insert(QStringLiteral("fileModifiedAt"), normalised);
            }
            const auto size = entry.find("file_size");
            // Only a whole number is taken as the size; a size sent as text or as a fraction is
            // left out.
            if (size != entry.end() && size->is_number_integer())
                dictionary.insert(QStringLiteral("fileSize"), QJsonValue(qint64(size->get<qint64>())));
            SystemFileVersion *version = CoreDataHelper::versionWithVersionID(dictionary.value(QStringLiteral("id")).toString(), context);
            if (!version) {
                version = SystemFileVersion::insertNewObjectInContext(context);
                if (!version)
                    continue;
                // Set once, to the device's time when the version was first seen. The server's
                // "created_at" is a different date and goes into fileModifiedAt above.
                version->setCreatedAt(OVClock::now());
            }
            version->updateVersionWithDictionary(dictionary);
            version->setSystemFile(file);
            versions.append(version);
        }
    }
    if (versionsPresent && !versions.isEmpty()) {
        for (SystemFileVersion *version : versions)
            file->addSystemFileVersionsObject(version);
        // The server's order decides which version is current.
        SystemFileVersion *current = versions.last();
        // With versions v1, v2 and v2 already current, the date is kept as long as the local file
        // or folder exists, and cleared if it was deleted. If the server adds v3, the else branch
        // clears the date and v3 is downloaded.
        if (file->lastVersion() == current) {
            const QString local = localPathForSystemFile(file->name(), file->typeName());
            if (local.isEmpty() || !QFileInfo::exists(local))
                file->setDownloadedAt(QDateTime());
        } else {
            file->setDownloadedAt(QDateTime());
        }
        file->setLastVersion(current);
        // Entering the versions here is what saves them from removeStaleSystemFiles().
        m_systemFileVersionArray.append(versions);
    }
    // The file is entered even when it has no versions, since the server still names it and it
    // must not be cleaned up.
    m_systemFileArray.append(file);
}

// Deletes the records the last answer did not name, and their local files. It relies on both
// member lists having just been filled from the same context, because it compares object pointers
// and not ids.
void OVSystemFileSynchronizer::removeStaleSystemFiles(OVManagedObjectContext *context)
{
    const QList<OVManagedObject *> versions = context->fetchObjectsForEntityName(SystemFileVersion::entityName());
    for (OVManagedObject *object : versions) {
        auto *version = static_cast<SystemFileVersion *>(object);
        if (!m_systemFileVersionArray.contains(version))
            context->deleteObject(version);
    }
    const QString systemFiles = OVPathUtilities::orvantaSystemFilesFolderPath();
    for (SystemFile *file : CoreDataHelper::allSystemFileInManagedObjectContext(context)) {
        if (m_systemFileArray.contains(file))
            continue;
        const QString name = file->name();
        // The name came from the server and is about to become part of a path to delete. Only a
        // plain file name is accepted, so that something like "../x" cannot reach outside the
        // folder.
        if (OVSafePath::isSafeComponent(name)) {
            // What has to go depends on the kind: a tile set has an unpacked folder in the tile
            // set directory, the asset archive has its unpacked folder and the archive, and any
            // other file is a single entry.
            if (file->typeName() == resourceTypeWeatherTileSet()) {
                ovSystemFileRemovePath(localPathForSystemFile(name, file->typeName()));
            } else if (name == resourceAssetsFile()) {
                ovSystemFileRemovePath(QDir(systemFiles).filePath(resourceAssetsFolder()));
                ovSystemFileRemovePath(QDir(systemFiles).filePath(name));
            } else {
                ovSystemFileRemovePath(QDir(systemFiles).filePath(name));
            }
        } else if (!name.isEmpty()) {
            addWarning(OVLocalizedString("The file name \"%1\" is not a plain file name; nothing was removed for it").arg(name));
        }
        // The record goes even when its name was refused, so the warning is not repeated in the
        // next run.
        context->deleteObject(file);
    }
}

// ---------------------------------------------------------------------------------------------
// Validity

QString OVSystemFileSynchronizer::findFile(const QString &name, const QString &folder)
{
    if (name.isEmpty())
        return QString();
    // Searches subfolders too and returns the first exact match in the order the file system lists
    // them, so a file placed deeper than the download folder is still found.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName() == name)
            return path;
    }
    return QString();
}

bool OVSystemFileSynchronizer::isSystemFileValid(const SystemFile *file)
{
    if (!file || file->name().isEmpty())
        return false;
    const SystemFileVersion *version = file->lastVersion();
    // Without a hash from the server nothing can be confirmed, so such a file never counts as
    // valid.
    if (!version || version->fileHash().isEmpty())
        return false;
    // The search covers the system files folder for either generation. For a tile set it is the
    // archive that has to be there, not the unpacked folder.
    const QString path = findFile(file->name(), OVPathUtilities::orvantaSystemFilesFolderPath());
    if (path.isEmpty())
        return false;
    const QString digest = ovSystemFileMD5(path);
    // An unreadable file gives an empty digest, which is tested on its own and never matches.
    return !digest.isEmpty() && digest == version->fileHash().toUpper();
}

bool OVSystemFileSynchronizer::areSystemFilesValid(const QList<SystemFile *> &files)
{
    // Stops at the first file that fails, since each check may read a whole file. An empty list
    // counts as valid.
    for (const SystemFile *file : files)
        if (!isSystemFileValid(file))
            return false;
    return true;
}

QList<SystemFile *> OVSystemFileSynchronizer::systemFilesToDownload(OVManagedObjectContext *context)
{
    QList<SystemFile *> result;
    // An empty date covers new files, files with a new current version and those whose local copy
    // vanished, as updateSystemFile() left them.
    for (OVManagedObject *object : context->fetchObjectsForEntityName(SystemFile::entityName(), QStringLiteral("downloadedAt == nil"), {}))
        result.append(static_cast<SystemFile *>(object));
    return result;
}

// Where a file's content ends up on the device, or an empty text when the name is not a plain file
// name. Callers have to test for the empty answer.
QString OVSystemFileSynchronizer::localPathForSystemFile(const QString &name, const QString &typeName)
{
    if (!OVSafePath::isSafeComponent(name))
        return QString();
    if (typeName == resourceTypeWeatherTileSet()) {
        // Only the last suffix is cut: "region.v2.zip" leads to the folder "region.v2". A name
        // such as ".zip" has no stem, and the whole name is used instead.
        const QString stem = QFileInfo(name).completeBaseName();
        return OVSafePath::childPath(OVPathUtilities::orvantaWeatherTileSetFolderPath(), stem.isEmpty() ? name : stem);
    }
    return OVSafePath::childPath(OVPathUtilities::orvantaSystemFilesFolderPath(), name);
}

std::optional<OVURLRequest> OVSystemFileSynchronizer::downloadRequestForSystemFile(const SystemFile *file)
{
    const SystemFileVersion *version = file ? file->lastVersion() : nullptr;
    // A missing file and a file without a current version both end here, so a null pointer is
    // allowed.
    if (!version)
        return std::nullopt;
    const QString typeID = file->typeID();
    const QString versionID = version->versionID();
    // Each id is one path segment of the address.
    for (const QString &segment : {typeID, versionID})
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QUrl server(preferences->lastValidServerUrl());
    if (!server.isValid() || server.host().isEmpty())
        return std::nullopt;
    // Encoding keeps a slash inside an id from starting a new segment: "a/b" becomes "a%2Fb". Both
    // ids go into one arg() call, which fills the markers in a single pass; two chained calls
    // would take the "%2" of "a%2Fb" for the second marker.
    const QString path = QStringLiteral("/system-files/%1/versions/%2/download")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(typeID)),
                                  QString::fromLatin1(QUrl::toPercentEncoding(versionID)));
    // Tolerant mode takes the percent signs as encoding that is already done. The default mode of
    // setPath() would encode them once more and turn "%2F" into "%252F".
    server.setPath(path, QUrl::TolerantMode);
    const std::optional<QUrl> service = OVRequestBuilder().prependServiceName(QStringLiteral("systemfile"), server);
    if (!service)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(preferences->accessToken());
    request.setUrl(*service);
    return request;
}

// ---------------------------------------------------------------------------------------------
// Downloads

void OVSystemFileSynchronizer::downloadSystemFiles(PassCompletion completion)
{
    if (isStopped()) {
        completion(std::nullopt);
        return;
    }
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    auto manager = std::make_shared<OVDownloadManager>();
    manager->setCompletionHandler([guard, completion](const std::optional<OVError> &error) {
        if (const Pass synchronizer = guard.lock())
            synchronizer->downloadPassEnded(error, completion);
    });
    // Stored after its handler is in place, so a stop() from here on finds the manager and can
    // cancel it.
    setDownloadManager(manager);
    OVManagedObjectContext *context = childManagedObjectContext();
    // The records belong to the context's queue, so choosing and checking the files happens there,
    // and the caller returns without waiting.
    context->performBlock([guard, context, manager, completion] {
        // Taken once for the whole block: the destructor waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        // A pass that downloads nothing ends here, in place of its manager, which would otherwise
        // never finish; the manager gives its completion up first, so that a stop afterwards, which
        // cancels it, does not end the pass a second time (nor one a stop has ended already).
        const QList<SystemFile *> files = systemFilesToDownload(context);
        // Files without a date may still be intact on disk. If all of them are, the pass ends
        // without downloadPassEnded() and so without the resource step; passEnded() still looks
        // after the tile sets.
        if (files.isEmpty() || areSystemFilesValid(files)) {
            if (manager->takeCompletion())
                completion(synchronizer->error());
            return;
        }
        const bool secondGeneration = OVPreferences::sharedInstance()->isOrvanta20();
        const QString folder = secondGeneration ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                                : OVPathUtilities::orvantaResourcesFolderPath();
        QDir().mkpath(folder);
        // Nothing starts while the loop is appending, so the manager cannot run out of work and
        // finish between two files.
        manager->queue()->setSuspended(true);
        int appended = 0;
        for (SystemFile *file : files) {
            // Checked for every file, since validating one may take long. The completion is taken
            // before cancelAll(), which would otherwise set it off; if a stop already took it, the
            // completion is not called here.
            if (synchronizer->isStopped()) {
                // The downloads appended so far are dropped with the pass.
                const bool ends = manager->takeCompletion();
                manager->cancelAll();
                manager->queue()->setSuspended(false);
                if (ends)
                    completion(synchronizer->error());
                return;
            }
            SystemFileVersion *version = file->lastVersion();
            // A file without a current version, or whose version names no file id, is passed over
            // without a warning.
            if (!version || version->fileGuid().isEmpty())
                continue;
            // An intact file only gets its date and no transfer. With three undated files of which
            // one is intact, two downloads are queued.
            if (isSystemFileValid(file)) {
                file->setDownloadedAt(OVClock::now());
                continue;
            }
            const QString name = file->name();
            OVError pathError;
            // childPath() gives an empty path for a name that is not a plain file name, and the
            // download is then refused instead of being written elsewhere.
            const QString destination = OVSafePath::childPath(folder, name, &pathError);
            if (destination.isEmpty()) {
                synchronizer->addWarning(OVLocalizedString("The file name \"%1\" is not a plain file name; it was not downloaded").arg(name));
                continue;
            }
            const std::optional<OVURLRequest> request = downloadRequestForSystemFile(file);
            if (!request) {
                synchronizer->addWarning(OVLocalizedString("No download address for \"%1\"").arg(name));
                continue;
            }
            // The callbacks get copies of these texts and not the record, because they run on
            // transfer threads and the record may only be used on its context's queue.
            const QString typeID = file->typeID();
            const QString expected = version->fileHash();
            // The download lands beside the file and replaces it only once its digest matched.
            const QUrl temporary = QUrl::fromLocalFile(destination + QStringLiteral(".download"));
            auto operation = manager->makeDownloadOperation(
                *request, temporary,
                [guard, name] {
                    const Pass started = guard.lock();
                    if (started && started->syncState() != OVSyncStateCancelled)
                        started->setSecondaryReport(QStringLiteral("0% - %1").arg(name));
                },
                [guard, name](qint64, qint64 written, qint64 expectedBytes, double) {
                    const Pass progressing = guard.lock();
                    if (!progressing)
                        return;
                    // -1 stands for "no share known", either before the first byte or when the
                    // server gave no length; the report then shows the size instead. 512 of 2048
                    // bytes give 0.25 and "25%", and rounding up makes 1 of 1000 bytes "1%".
                    const double fraction = (written < 1 || expectedBytes < 1) ? -1.0 : double(written) / double(expectedBytes);
                    progressing->setReport(OVLocalizedString("downloading Systemfile"));
                    if (fraction >= 0 && written > 0) {
                        if (!name.isEmpty())
                            progressing->setSecondaryReport(QStringLiteral("%1% - %2").arg(std::ceil(fraction * 100), 0, 'f', 0).arg(name));
                    } else {
                        progressing->setSecondaryReport(QStringLiteral("%1 - %2").arg(OVUtilities::humanReadableSize(expectedBytes), name));
                    }
                },
                [guard, typeID, name, expected, destination](const OVDownloadResult &result) {
                    if (const Pass finished = guard.lock())
                        finished->downloadFinished(typeID, name, expected, destination, result);
                });
            manager->appendOperation(operation);
            ++appended;
        }
        // Saves the dates given to intact files in the loop, before any download can start and
        // save the same context.
        if (context->hasChanges())
            OVPersistency::sharedPersistency()->saveChildContext(context);
        manager->queue()->setSuspended(false);
        // Files were listed but none was queued, for instance because each lacked a version. An
        // empty manager would not finish by itself, so the pass is ended here, with the resource
        // step.
        if (appended == 0 && manager->takeCompletion())
            synchronizer->downloadPassEnded(std::nullopt, completion);
    });
}

// Checks and stores one finished download. The date is set only at the very end, so after a
// failure at any earlier step it stays empty and the next run tries the file again.
void OVSystemFileSynchronizer::downloadFinished(const QString &typeID, const QString &name, const QString &expectedHash,
                                                const QString &destination, const OVDownloadResult &result)
{
    const QString temporary = destination + QStringLiteral(".download");
    if (result.error()) {
        // Errors of several files overwrite each other, so the run reports the last one set. The
        // other files' downloads go on.
        setError(result.error());
        QFile::remove(temporary);
        return;
    }
    const QString digest = ovSystemFileMD5(temporary);
    // The file already in place is untouched up to this point, so a damaged transfer costs only
    // the temporary file. A version without a hash is discarded too, since there is nothing to
    // check it against.
    if (digest.isEmpty() || expectedHash.isEmpty() || digest != expectedHash.toUpper()) {
        QFile::remove(temporary);
        addWarning(OVLocalizedString("\"%1\" did not match its checksum and was discarded").arg(name));
        return;
    }
    // Source and target lie in the same folder, so this is a plain rename and readers see either
    // the old file or the new one.
    if (!ovSystemFileReplace(temporary, destination)) {
        QFile::remove(temporary);
        addWarning(OVLocalizedString("\"%1\" could not be stored").arg(name));
        return;
    }
    OVManagedObjectContext *context = childManagedObjectContext();
    // The record is looked up again by its id on the context's queue, and it may have been deleted
    // in the meantime. The block captures no synchronizer, only the context and the id.
    context->performBlockAndWait([context, typeID] {
        if (SystemFile *file = CoreDataHelper::systemFileByTypeID(typeID, context)) {
            file->setDownloadedAt(OVClock::now());
            OVPersistency::sharedPersistency()->saveChildContext(context);
        }
    });
}

void OVSystemFileSynchronizer::downloadPassEnded(const std::optional<OVError> &managerError, PassCompletion completion)
{
    // A stopped run unpacks nothing; it keeps the manager's error and hands over whatever error
    // the module holds.
    if (isStopped()) {
        if (managerError)
            setError(managerError);
        completion(error());
        return;
    }
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    // The two errors take different ways: one from the resource step is set on the module here,
    // the manager's goes to the completion, where passEnded() sets it. When both exist, the
    // manager's is therefore the one that remains.
    processResources([guard, managerError, completion](const std::optional<OVError> &resourceError) {
        if (guard && resourceError)
            guard->setError(resourceError);
        completion(managerError);
    });
}

void OVSystemFileSynchronizer::passEnded(const std::optional<OVError> &passError)
{
    // No error from the pass must not wipe out one set earlier, such as that of a failed metadata
    // fetch.
    if (passError)
        setError(passError);
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    extractWeatherTileSets([guard] {
        // A cancelled run has already reported to the delegate, and finishing it would report a
        // second time.
        if (guard && guard->syncState() != OVSyncStateCancelled)
            guard->finishSynchronization();
    });
}

// ---------------------------------------------------------------------------------------------
// Resources

QString OVSystemFileSynchronizer::baseFolder()
{
    // The asset archive is unpacked, and its configuration file read, relative to this folder.
    // Both go through this method, so they agree on the place.
    return OVPreferences::sharedInstance()->isOrvanta20() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                                         : OVPathUtilities::orvantaResourcesFolderPath();
}

// Unpacks the asset archive and the tile sets in three stages: the records are read on the main
// thread, a worker handles the files, and the main thread takes the results. The completion runs
// at every exit, even when the synchronizer is gone.
void OVSystemFileSynchronizer::processResources(PassCompletion completion)
{
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    OVDispatch::async([guard, completion] {
        if (!guard) {
            completion(std::nullopt);
            return;
        }
        // Plain values are copied out of the main context's records here, because the worker must
        // not touch the records themselves.
        QList<QPair<QString, bool>> items; // name, weather tile set
        for (SystemFile *file : CoreDataHelper::allSystemFileInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()))
            items.append({file->name(), file->typeName() == resourceTypeWeatherTileSet()});
        if (items.isEmpty()) {
            completion(std::nullopt);
            return;
        }
        if (guard->isStopped()) {
            completion(std::nullopt);
            return;
        }
        // Read now, on the main thread: the worker sees the error as it stood before unpacking and
        // need not ask the module for it.
        const std::optional<OVError> moduleError = guard->error();
        // The worker touches files only; what it learnt reaches the module on the main thread.
        ovSystemFileQueueExtraction([guard, items, moduleError, completion] {
            std::optional<OVError> reported;
            bool importConfiguration = false;
            QStringList warnings;
            QStringList extracted;
            const QString systemFiles = OVPathUtilities::orvantaSystemFilesFolderPath();
            const QString weatherTiles = OVPathUtilities::orvantaWeatherTileSetFolderPath();
            for (const auto &[name, weatherTileSet] : items) {
                // The asset archive is known by its name and not its type. Its success only raises
                // a flag, since importing the configuration is left to the main thread; a missing
                // archive is passed over without a warning.
                if (name == resourceAssetsFile()) {
                    if (moduleError) {
                        reported = moduleError; // a run with an error leaves the archive packed
                    } else if (QFileInfo::exists(QDir(systemFiles).filePath(name))) {
                        OVError unzipError;
                        if (extractAssetsArchive(&unzipError))
                            importConfiguration = true;
                        else
                            warnings.append(OVLocalizedString("The asset archive could not be unpacked: %1").arg(unzipError.description()));
                    }
                    continue;
                }
                if (!weatherTileSet)
                    continue;
                const QString archive = OVSafePath::childPath(systemFiles, name);
                if (archive.isEmpty() || !QFileInfo::exists(archive))
                    continue;
                QDir().mkpath(weatherTiles);
                // An archive named like the weather tile folder itself replaces all of it.
                const QString stem = QFileInfo(name).completeBaseName();
                if (!stem.isEmpty() && QFileInfo::exists(QDir(systemFiles).filePath(stem))) {
                    ovSystemFileRemovePath(weatherTiles);
                    QDir().mkpath(weatherTiles);
                }
                OVError unzipError;
                // Only archives that unpacked are noted. One that failed is not in
                // m_extractedThisRun, so extractWeatherTileSets() tries it once more at the end of
                // the run.
                if (extractWeatherTileSet(archive, &unzipError))
                    extracted.append(name);
                else
                    warnings.append(OVLocalizedString("The weather tile set \"%1\" could not be unpacked: %2").arg(name, unzipError.description()));
            }
            // The results are entered before the completion runs, because the next step reads
            // m_extractedThisRun. The guard covers only the module's own state; the configuration
            // is imported without it, as that needs no synchronizer.
            OVDispatch::async([guard, importConfiguration, reported, warnings, extracted, completion] {
                if (importConfiguration)
                    importConfigurationFile();
                if (guard) {
                    for (const QString &warning : warnings)
                        guard->addWarning(warning);
                    for (const QString &name : extracted)
                        guard->m_extractedThisRun.insert(name);
                }
                completion(reported);
            });
        });
    });
}

// Catches tile sets the resource step did not unpack in this run, for example because the download
// pass ended early. Failures go to the log only and do not become warnings of the module.
void OVSystemFileSynchronizer::extractWeatherTileSets(std::function<void()> completion)
{
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    OVDispatch::async([guard, completion] {
        if (!guard) {
            completion();
            return;
        }
        // Archives this run unpacked already are not unpacked a second time.
        QStringList names;
        for (SystemFile *file : CoreDataHelper::allSystemFileInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()))
            if (file->typeName() == resourceTypeWeatherTileSet() && !guard->m_extractedThisRun.contains(file->name()))
                names.append(file->name());
        // Goes through the same gate as other unpackings, so it cannot write to the tile set
        // folder while another one does.
        ovSystemFileQueueExtraction([names, completion] {
            const QString systemFiles = OVPathUtilities::orvantaSystemFilesFolderPath();
            if (!QFileInfo(systemFiles).isDir())
                OVLog::warning(QStringLiteral("System files: the folder %1 cannot be listed").arg(systemFiles));
            for (const QFileInfo &entry : QDir(systemFiles).entryInfoList(QDir::Files)) {
                // The suffix is the part after the last dot and is compared by case: "a.b.zip"
                // passes, "a.ZIP" does not. The name must also belong to a tile set record, so
                // other archives in the folder are left alone.
                if (entry.suffix() != QLatin1String("zip") || !names.contains(entry.fileName()))
                    continue;
                OVError unzipError;
                if (!extractWeatherTileSet(entry.absoluteFilePath(), &unzipError))
                    OVLog::warning(QStringLiteral("System files: %1 could not be unpacked: %2").arg(entry.fileName(), unzipError.description()));
            }
            // Posted after the loop, so the run finishes on the main thread and only once every
            // archive was tried.
            OVDispatch::async(completion);
        });
    });
}

bool OVSystemFileSynchronizer::extractWeatherTileSet(const QString &archivePath, OVError *error)
{
    const QString weatherTiles = OVPathUtilities::orvantaWeatherTileSetFolderPath();
    QDir().mkpath(weatherTiles);
    // Unpacks straight into the folder shared by all tile sets, without the staging the assets
    // get; sets unpacked before stay beside it.
    return OVZipArchive::unzipFile(archivePath, weatherTiles, error);
}

void OVSystemFileSynchronizer::cleanResourcesFolder()
{
    // The resources folder is cleaned in both generations, although the second one keeps its asset
    // archive in the system files folder.
    const QString resources = OVPathUtilities::orvantaResourcesFolderPath();
    const QFileInfoList entries = QDir(resources).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        // The unpacked assets stay until a new archive has unpacked in full and takes their place.
        // Everything else goes, the first generation's HTML-zip style folder "htmlzip" included:
        // nothing on the device writes it, and the style lookup falls back to the app's own files.
        if (entry.fileName() == resourceAssetsFile() || entry.fileName() == resourceAssetsFolder())
            continue;
        ovSystemFileRemovePath(entry.absoluteFilePath());
    }
}

// Replaces the assets as a whole: unpack into a staging folder, move the present assets aside,
// move the new ones in, then delete the old copy and the archive. It runs on a worker under the
// extraction gate, since the staging names are fixed and two runs at once would collide.
bool OVSystemFileSynchronizer::extractAssetsArchive(OVError *error)
{
    cleanResourcesFolder();
    const QString base = baseFolder();
    if (!QFileInfo(base).isDir()) {
        if (error)
            *error = OVUtilities::errorWithText(OVLocalizedString("The folder %1 does not exist").arg(base));
        return false;
    }
    const QString archive = QDir(base).filePath(resourceAssetsFile());
    const QString assets = QDir(base).filePath(resourceAssetsFolder());
    // Staging and backup lie in the same folder as the assets, so the swap below consists of
    // renames and copies no data.
    const QString staging = QDir(base).filePath(QStringLiteral(".assets.new"));
    const QString previous = QDir(base).filePath(QStringLiteral(".assets.old"));
    // A run that was interrupted may have left a staging folder, whose files would otherwise mix
    // with the new ones.
    ovSystemFileRemovePath(staging);
    if (!OVZipArchive::unzipFile(archive, staging, error)) {
        ovSystemFileRemovePath(staging);
        return false; // the archive and the assets unpacked before stay
    }
    // An archive whose content sits in a top folder "assets" is flattened.
    const QString nested = QDir(staging).filePath(resourceAssetsFolder());
    // Moves "assets/x" of the archive up to "x", so the result is not found under "assets/assets"
    // after the swap. A link of that name is not followed.
    if (QFileInfo(nested).isDir() && !QFileInfo(nested).isSymLink())
        ovSystemFileMergeFolder(nested, staging);
    ovSystemFileRemovePath(previous);
    // On the first unpacking there are no assets to move aside, which is no failure. The backup's
    // name was cleared just before, because the rename needs a free target.
    if (QFileInfo::exists(assets) && !QFile::rename(assets, previous)) {
        ovSystemFileRemovePath(staging);
        if (error)
            *error = OVUtilities::errorWithText(OVLocalizedString("The folder %1 cannot be replaced").arg(assets));
        return false;
    }
    if (!QFile::rename(staging, assets)) {
        // Puts the previous assets back when the new ones could not take their place.
        QFile::rename(previous, assets);
        ovSystemFileRemovePath(staging);
        if (error)
            *error = OVUtilities::errorWithText(OVLocalizedString("The folder %1 cannot be replaced").arg(assets));
        return false;
    }
    // Only now are the new assets in place, so the backup and the archive can go. Each failure
    // above leaves the archive where it was.
    ovSystemFileRemovePath(previous);
    QFile::remove(archive);
    return true;
}

// Applies the configuration file that came with the assets. Its callers run it on the main thread
// after a successful unpacking; assets without such a file are normal and pass silently.
void OVSystemFileSynchronizer::importConfigurationFile()
{
    const QString path = QDir(baseFolder()).filePath(resourceAssetsFolder() + QLatin1Char('/') + resourceConfigurationFolder()
                                                     + QLatin1Char('/') + resourceConfigurationFile());
    if (!QFileInfo::exists(path))
        return;
    OVError error;
    const std::optional<QVariant> root = OVPropertyList::readFile(path, &error);
    // Only a property list whose root is a dictionary with entries is used. An unreadable file is
    // logged, while an empty dictionary or another kind of root is skipped quietly.
    if (!root || root->typeId() != QMetaType::QVariantMap || root->toMap().isEmpty()) {
        if (!root)
            OVLog::warning(QStringLiteral("System files: the configuration file cannot be read: %1").arg(error.description()));
        return;
    }
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // A managed configuration, even an empty one, wins over the configuration file.
    if (preferences->mdmDictionary())
        return;
    preferences->importConfigurationDictionary(root->toMap());
}

// Blocks until no unpacking is queued or running. It must not be called from within queued work,
// whose own count would keep pending above 0 for good. Results posted to the main thread may still
// be waiting there afterwards.
void OVSystemFileSynchronizer::waitForExtractions()
{
    OVSystemFileExtractionGate &gate = ovSystemFileExtractionGate();
    QMutexLocker locker(&gate.countMutex);
    // A loop and not a single test, because a wait can end early or new work may have been counted
    // meanwhile. wait() releases the mutex while it sleeps, which lets the workers count down.
    while (gate.pending > 0)
        gate.idle.wait(&gate.countMutex);
}

// Fetches nothing itself: it runs the resource step on the files already on the device. An empty
// completion is allowed and tested for, as calling an empty std::function would throw.
void OVSystemFileSynchronizer::downloadResourcesWithCompletionBlock(std::function<void(const std::optional<OVError> &error)> completion)
{
    processResources([completion](const std::optional<OVError> &error) {
        if (completion)
            completion(error);
    });
}

// ---------------------------------------------------------------------------------------------
// First generation

void OVSystemFileSynchronizer::downloadAssetsArchive()
{
    // Returns without finishing, because a stopped run has been ended already.
    if (isStopped())
        return;
    OVError requestError;
    const std::optional<OVURLRequest> request = OVRequestBuilder().getFileRequestWithFilePath(resourceAssetsFile(), &requestError);
    if (!request) {
        finishSynchronization();
        return;
    }
    const QString resources = OVPathUtilities::orvantaResourcesFolderPath();
    QDir().mkpath(resources);
    // This is the folder baseFolder() names for the first generation, so extractAssetsArchive()
    // finds the archive there. It arrives under its final name, as there is no checksum to hold it
    // back for.
    const QString destination = QDir(resources).filePath(resourceAssetsFile());
    OVSynchronizerGuard<OVSystemFileSynchronizer> guard(this);
    auto manager = std::make_shared<OVDownloadManager>();
    // The member keeps the manager alive after this method returns and lets handleCancellation()
    // reach it, so it is set before the download is created.
    setAssetFileDownloadManager(manager);
    manager->createDownloadOperation(*request, QUrl::fromLocalFile(destination), OVDownloadOperation::StartedBlock(),
                                     OVDownloadOperation::ProgressBlock(), [guard](const OVDownloadResult &result) {
        // The absence of an error is not enough: the result must also name a file, and that file
        // must exist on disk.
        const bool arrived = !result.error() && result.fileUrl() && QFileInfo::exists(result.fileUrl()->toLocalFile());
        if (!arrived) {
            // A server without an asset archive is no failure of the run.
            OVDispatch::async([guard] {
                if (guard && guard->syncState() != OVSyncStateCancelled)
                    guard->finishSynchronization();
            });
            return;
        }
        // Unpacking moves to a worker, so the transfer's callback returns at once and the archive
        // waits its turn behind others.
        ovSystemFileQueueExtraction([guard] {
            OVError unzipError;
            const bool unpacked = extractAssetsArchive(&unzipError);
            OVDispatch::async([guard, unpacked, unzipError] {
                if (!guard)
                    return;
                if (unpacked)
                    importConfigurationFile();
                else
                    guard->addWarning(OVLocalizedString("The asset archive could not be unpacked: %1").arg(unzipError.description()));
                // A failed unpacking has become a warning above and the run still finishes; only a
                // cancelled one, already reported, is left alone.
                if (guard->syncState() != OVSyncStateCancelled)
                    guard->finishSynchronization();
            });
        });
    });
}
