#include "documentation/sync/OVSynchronizeDocuments.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "core/module/OVSynchronizeModuleDelegate.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "network/OVInternetReachability.h"
#include "network/OVLogger.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

OVSynchronizeDocuments::OVSynchronizeDocuments(QObject *parent)
    : OVSynchronizeModule(parent)
{
}

OVSynchronizeDocuments::~OVSynchronizeDocuments()
{
    if (m_documentSynchronizer)
        m_documentSynchronizer->setDownloadDelegate(nullptr);
}

QString OVSynchronizeDocuments::recentModuleReleaseIDAttributeName() const
{
    return QStringLiteral("recentDocumentationReleaseID");
}

// ---------------------------------------------------------------------------------------------
// The run

void OVSynchronizeDocuments::synchronize()
{
    if (m_running)
        return;
    setSyncState(OVSyncStateSynchronizing);
    setError(std::nullopt);
    setWarning(std::nullopt);
    setProgress(0);
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        finish(std::nullopt);
        return;
    }
    m_running = true;
    runSecondGeneration();
}

void OVSynchronizeDocuments::runSecondGeneration()
{
    if (m_documentSynchronizer)
        m_documentSynchronizer->setDownloadDelegate(nullptr);
    m_documentSynchronizer = std::make_unique<OVDocumentSynchronizer>();
    m_documentSynchronizer->setDownloadDelegate(this);
    m_context = m_documentSynchronizer->childManagedObjectContext();
    m_firstItemError.reset();
    setReport(OVLocalizedString("loading metadata.."));
    QPointer<OVSynchronizeDocuments> guard(this);
    m_documentSynchronizer->fetchMetadataWithProgressHandler(
        [guard](const QString &text) {
            OVDispatch::async([guard, text] {
                if (guard)
                    guard->setSecondaryReport(text);
            });
        },
        [guard](const std::optional<OVError> &error) {
            OVDispatch::async([guard, error] {
                if (!guard || !guard->m_running)
                    return;
                if (error) {
                    guard->finish(error);
                    return;
                }
                guard->setProgress(0.2);
                guard->readConfirmations();
            });
        });
}

void OVSynchronizeDocuments::readConfirmations()
{
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDocumentSynchronizer *synchronizer = m_documentSynchronizer.get();
    synchronizer->sendPendingReadConfirmations([guard, synchronizer](const std::optional<OVError> &) {
        OVDispatch::async([guard, synchronizer] {
            if (!guard || !guard->m_running || guard->m_documentSynchronizer.get() != synchronizer)
                return;
            synchronizer->updateDocumentConfirmationsWithCompletion([guard](const std::optional<OVError> &error) {
                OVDispatch::async([guard, error] {
                    if (!guard || !guard->m_running)
                        return;
                    // The library is current without them; they come with the next run.
                    if (error)
                        guard->setWarning(error);
                    guard->setProgress(0.3);
                    guard->chooseAndDownload();
                });
            });
        });
    });
}

void OVSynchronizeDocuments::chooseAndDownload()
{
    QPointer<OVSynchronizeDocuments> guard(this);
    OVManagedObjectContext *context = m_context;
    context->performBlock([guard, context] {
        if (!guard)
            return;
        guard->m_filesStoredOnDevice = documentsOnDevice();
        guard->m_documentsToDownload = guard->calculateDocumentsToDownload();
        guard->filterWiFiOnlyDocuments();
        const QList<DocumentVersion *> versions =
            OVDocumentSynchronizer::versionsToDownloadFromDocuments(guard->m_documentsToDownload);
        Q_UNUSED(context);
        OVDispatch::async([guard, versions] {
            if (!guard || !guard->m_running)
                return;
            guard->m_downloadCount = quint64(versions.size());
            guard->m_downloadsFinished = 0;
            if (versions.isEmpty()) {
                guard->m_documentSynchronizer->confirmDownloadsWithCompletionHandler([guard](const std::optional<OVError> &) {
                    OVDispatch::async([guard] {
                        if (guard)
                            guard->didFinishDownload();
                    });
                });
                return;
            }
            guard->setReport(OVLocalizedString("Downloading documents..."));
            guard->m_documentSynchronizer->downloadWithVersions(versions);
        });
    });
}

void OVSynchronizeDocuments::finish(const std::optional<OVError> &error)
{
    m_running = false;
    setProgress(1.0);
    if (error)
        setError(error);
    if (!error && m_firstItemError && !warning())
        setWarning(m_firstItemError);
    setSyncState(error ? OVSyncStateFailed : OVSyncStateFinished);
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, error);
}

void OVSynchronizeDocuments::stop()
{
    const bool running = m_running;
    m_running = false;
    if (m_documentSynchronizer) {
        m_documentSynchronizer->setDelegate(nullptr);
        m_documentSynchronizer->stop();
    }
    setSyncState(OVSyncStateCancelled);
    setProgress(1.0);
    if (running) {
        if (OVSynchronizeModuleDelegate *owner = delegate())
            owner->synchronizeDidStopWithError(this, std::nullopt);
    }
}

// ---------------------------------------------------------------------------------------------
// Download events (item events arrive from the synchronizer's context, the others on the main queue)

void OVSynchronizeDocuments::didStartDownloadingItem(Document *) {}

void OVSynchronizeDocuments::didChangeProgress(double progress, Document *, quint64, quint64)
{
    setItemProgress(progress);
}

void OVSynchronizeDocuments::didFinishDownloadingItem(Document *, const std::optional<OVError> &error)
{
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard, error] {
        if (!guard)
            return;
        if (error && !guard->m_firstItemError)
            guard->m_firstItemError = error;
        ++guard->m_downloadsFinished;
        if (guard->m_downloadCount > 0)
            guard->setProgress(0.3 + 0.6 * double(guard->m_downloadsFinished) / double(guard->m_downloadCount));
        guard->setSecondaryReport(OVLocalizedString("documents %1 of %2").arg(guard->m_downloadsFinished).arg(guard->m_downloadCount));
    });
}

void OVSynchronizeDocuments::didChangeNumberOfDownloads(quint64) {}

void OVSynchronizeDocuments::didChangeNumberOfConfirmDownloads(quint64 count, quint64 currentIndex)
{
    setSecondaryReport(OVLocalizedString("confirming %1 of %2").arg(currentIndex + 1).arg(count));
}

void OVSynchronizeDocuments::didFinishDownload()
{
    if (!m_running)
        return;
    finish(std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// Choosing what to download

QStringList OVSynchronizeDocuments::documentsOnDevice()
{
    QStringList result;
    const QString root = OVPathUtilities::orvantaDocumentsFolderPath();
    const QDir folder(root);
    if (!folder.exists())
        return result;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = folder.relativeFilePath(it.next());
        if (!relative.startsWith(QLatin1String(".DS_Store")))
            result.append(relative);
    }
    return result;
}

QList<Document *> OVSynchronizeDocuments::calculateDocumentsToDownload()
{
    OVManagedObjectContext *context = m_context;
    QList<Document *> result;
    if (!context)
        return result;
    QList<Document *> candidates = CoreDataHelper::getAllNeedToDownloadDocuments(context);
    std::stable_sort(candidates.begin(), candidates.end(), [](Document *a, Document *b) {
        const double orderA = a->customDownloadOrder().toDouble();
        const double orderB = b->customDownloadOrder().toDouble();
        if (orderA != orderB)
            return orderA < orderB;
        return a->priority().toDouble() > b->priority().toDouble();
    });
    QPointer<OVSynchronizeDocuments> guard(this);
    OVDispatch::async([guard] {
        if (guard)
            guard->setReport(OVLocalizedString("Preparing documents for download..."));
    });
    QSet<QString> stored(m_filesStoredOnDevice.begin(), m_filesStoredOnDevice.end());
    const QString documentsFolder = OVPathUtilities::orvantaDocumentsFolderPath();
    bool marked = false;
    const qsizetype count = candidates.size();
    for (qsizetype i = 0; i < count; ++i) {
        Document *document = candidates.at(i);
        OVDispatch::async([guard, i, count] {
            if (guard)
                guard->setSecondaryReport(OVLocalizedString("documents %1 of %2").arg(i + 1).arg(count));
        });
        DocumentVersion *last = document->lastVersion();
        const QString hash = last ? last->fileHash() : QString();
        // Only a real MD5 names a file: anything else could point at a file that is not this one.
        if (!OVDocumentSynchronizer::isUsableFileHash(hash))
            continue;
        const QString extension = document->fileExtension();
        const QString name = extension.isEmpty() ? hash : hash + QLatin1Char('.') + extension;
        const QString path = last->filePath();
        if (path.isEmpty())
            continue;
        bool present = false;
        if (stored.contains(name) && QFileInfo(path).isFile()) {
            present = true;
        } else if (QFileInfo(path).isFile()) {
            present = true;
        } else if (OVUtilities::moveFileToDocumetDir(name)) {
            present = true;
        }
        if (present) {
            if (!stored.contains(name)) {
                stored.insert(name);
                m_filesStoredOnDevice.append(name);
            }
            if (!last->isDownloaded().toBool()) {
                if (markVersionAsDownloaded(last, path, true)) {
                    document->triggerChanges();
                    marked = true;
                }
            }
        } else {
            result.append(document);
        }
        DocumentVersion *latest = document->latestVersion();
        for (DocumentVersion *version : document->versions()) {
            if (version == latest || version->isDownloaded().toBool() || !OVDocumentSynchronizer::isUsableFileHash(version->fileHash()))
                continue;
            const QString versionPath = version->filePath();
            if (!versionPath.isEmpty() && QFileInfo(versionPath).isFile() && markVersionAsDownloaded(version, versionPath, true))
                marked = true;
        }
    }
    if (marked) {
        OVError error;
        if (OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVPersistency::sharedPersistency()->saveContext();
        else
            OVLog::error(QStringLiteral("[DocSync] saving the documents found on the device failed: ") + error.description());
    }
    return result;
}

bool OVSynchronizeDocuments::markVersionAsDownloaded(DocumentVersion *version, const QString &filePath, bool logEntry)
{
    Document *document = version ? version->document() : nullptr;
    if (!version || !document)
        return false;
    const QFileInfo file(filePath);
    if (!file.isFile()) {
        // Recording it would make the device believe it holds a document that it cannot show.
        OVLog::error(QStringLiteral("[DocSync] markVersionAsDownloaded but file missing displayName=%1 version=%2 hash=%3 path=%4")
                         .arg(document->displayName(), version->version(), version->fileHash(), filePath));
        return false;
    }
    const QDateTime created = OVUtilities::fileCreationDate(filePath);
    if (!version->lastSyncDate().isValid())
        version->setLastSyncDate(created);
    version->setIsDownloaded(true);
    version->setFileSize(double(file.size()));
    OVLogger *logger = OVLogger::sharedLogger();
    document->setConnectionID(logger->connectionID());
    if (logEntry)
        logger->logDocumentWithDisplayName(document->displayName(), document->fileName(), version->fileHash(), document->fileID(),
                                           version->revisionNumber(), version->version(), version->modified(),
                                           QStringLiteral("success"), created, created);
    return true;
}

void OVSynchronizeDocuments::filterWiFiOnlyDocuments()
{
    if (!m_internetReachability)
        m_internetReachability = std::make_unique<OVInternetReachability>();
    if (!m_internetReachability->isCellular())
        return;
    QList<Document *> remaining;
    for (Document *document : m_documentsToDownload) {
        if (!document->isWiFiOnlySync().toBool())
            remaining.append(document);
    }
    const qsizetype left = m_documentsToDownload.size() - remaining.size();
    if (left > 0)
        setWarning(OVUtilities::errorWithText(
            OVLocalizedString("You are missing Documents (%1) which can only be downloaded using a WiFi connection.").arg(left)));
    m_documentsToDownload = remaining;
}
