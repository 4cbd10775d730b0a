/*
 * Downloads document files one at a time and records each verified file in its document's object
 * context. A start turns documents into operations and queues them; an operation's finish comes
 * back through operationChanged and goes on to finishOperation or operationFailed, which use the
 * context's queue to work with the document. An operation then ends in finalizeOperation, or a
 * retry takes its place. m_operations keeps the operations alive and m_filesToDownload counts
 * those still to settle; the run is over when that count reaches zero.
 */
#include "documentation/sync/OVDocumentDownloadManagerDeprecated.h"

#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "network/OVDownloadOperationDeprecated.h"
#include "network/OVLogger.h"
#include "network/OVRequestBuilder.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
QString documentDownloadManagerYesNo(bool value)
{
    return value ? QStringLiteral("YES") : QStringLiteral("NO");
}

// The upper-case hexadecimal MD5 of the file, or nothing when it cannot be read.
std::optional<QString> documentDownloadManagerFileMD5(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Md5);
    // addData reads the file in pieces, so a large file is not held in memory. A read error midway
    // gives nothing rather than the hash of a part.
    if (!hash.addData(&file))
        return std::nullopt;
    return QString::fromLatin1(hash.result().toHex()).toUpper();
}
}

OVDocumentDownloadManagerDeprecated::OVDocumentDownloadManagerDeprecated(QObject *parent)
    : QObject(parent)
{
}

OVDocumentDownloadManagerDeprecated::~OVDocumentDownloadManagerDeprecated()
{
    // The connections go first, so that nothing the cancel below sets off is delivered to a
    // manager being destroyed. Blocks already waiting on another queue hold a QPointer and find it
    // null.
    for (const auto &operation : std::as_const(m_operations))
        QObject::disconnect(operation.get(), nullptr, this, nullptr);
    if (m_queue)
        m_queue->cancelAllOperations();
}

int OVDocumentDownloadManagerDeprecated::operationCount() const
{
    return m_queue ? m_queue->unfinishedOperationCount() : 0;
}

// Replaces spaces only and leaves escapes as they are: "a b%20c" becomes "a%20b%20c".
// operationFailed and storeReceivedFile repeat this step to recognise an operation that used the
// network address, so they must normalize exactly as operationForDocument does.
QString OVDocumentDownloadManagerDeprecated::normalizedURLStringForString(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char(' '), QStringLiteral("%20"));
    return result;
}

// The result is an empty URL when there is no document, no path or no host in the configured
// address; operationForDocument tests for that before it makes an operation.
QUrl OVDocumentDownloadManagerDeprecated::serverURLForDocument(Document *document)
{
    const QString totalPath = document ? document->totalPath() : QString();
    if (totalPath.isEmpty())
        return {};
    const QString base = OVPreferences::sharedInstance()->lastValidServerUrl() + QStringLiteral("/OrvantaDownload/GetDocs");
    // The percent sign is among the characters kept, so an escape in the configured address is not
    // escaped twice: "/a%20b" stays as it is, while "/a b" becomes "/a%20b".
    const QUrl baseUrl(QString::fromLatin1(QUrl::toPercentEncoding(base, "!$&'()*+,;=:@/?-._~%")));
    if (!baseUrl.isValid() || baseUrl.host().isEmpty())
        return {};
    // Folder and file names come from the menu: each stays one path segment.
    const std::optional<QUrl> url = OVRequestBuilder::urlByAppendingPathSegments(baseUrl, totalPath);
    return url ? *url : QUrl();
}

// Decides whether an operation sends credentials: scheme, host and port must all match the
// configured server, so a network address on another host gets none. A missing port counts as the
// default of the server's scheme: under https, no port equals 443 but not 8443.
bool OVDocumentDownloadManagerDeprecated::isConfiguredServer(const QUrl &url)
{
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    if (!server.isValid() || server.host().isEmpty())
        return false;
    const int defaultPort = server.scheme() == QLatin1String("https") ? 443 : 80;
    return url.scheme().compare(server.scheme(), Qt::CaseInsensitive) == 0
        && url.host().compare(server.host(), Qt::CaseInsensitive) == 0
        && url.port(defaultPort) == server.port(defaultPort);
}

// Mode 0 takes the server, mode 1 the network address, and mode 2 the network address if there is
// one and otherwise the server. Mode 1 without an address, and every other value, gives no
// operation. Neither does a document whose last version is already downloaded, so a start passes
// over it. The method reads the document and has to run where the document may be read.
std::shared_ptr<OVDownloadOperationDeprecated> OVDocumentDownloadManagerDeprecated::operationForDocument(Document *document,
                                                                                                        qint64 mode) const
{
    if (!document)
        return nullptr;
    DocumentVersion *last = document->lastVersion();
    if (last && last->isDownloaded().toBool())
        return nullptr;
    const QString cdnUri = document->cdnUri();
    QUrl url;
    if (mode == 0 || (mode == 2 && cdnUri.isEmpty())) {
        url = serverURLForDocument(document);
        if (!url.isValid() || document->totalPath().isEmpty()) {
            OVLog::info(QStringLiteral("Document %1 could not create downloadOperation with totalPath %2 and downloadURL %3")
                            .arg(document->displayName(), document->totalPath(), url.toString(QUrl::RemoveUserInfo)));
            return nullptr;
        }
    } else if ((mode == 1 || mode == 2) && !cdnUri.isEmpty()) {
        url = QUrl(normalizedURLStringForString(cdnUri));
        // A network address is fetched over the web only, never from a local file or another scheme.
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
            OVLog::info(QStringLiteral("Document %1 could not create downloadOperation with totalPath %2 and downloadURL %3")
                            .arg(document->displayName(), document->totalPath(), cdnUri));
            return nullptr;
        }
    } else {
        return nullptr;
    }
    DocumentVersion *latest = document->latestVersion();
    const QString hash = latest ? latest->fileHash() : document->fileHashForLastVersion();
    auto operation = std::make_shared<OVDownloadOperationDeprecated>(url, OVPathUtilities::orvantaDownloadFolderPath(), hash,
                                                                     QFileInfo(document->fileName()).suffix());
    operation->setDocument(document);
    operation->setSendsCredentials(isConfiguredServer(url));
    return operation;
}

// The operations are built on the calling thread because that reads the documents. Only the
// finished list crosses to the main thread, where the queue and the bookkeeping are replaced.
void OVDocumentDownloadManagerDeprecated::startDownloadOperationsForDocuments(const QList<Document *> &documents)
{
    const qint64 mode = OVPreferences::sharedInstance()->syncMode();
    QList<std::shared_ptr<OVDownloadOperationDeprecated>> operations;
    for (Document *document : documents) {
        if (std::shared_ptr<OVDownloadOperationDeprecated> operation = operationForDocument(document, mode))
            operations.append(operation);
    }
    QPointer<OVDocumentDownloadManagerDeprecated> guard(this);
    auto begin = [guard, operations] {
        if (!guard)
            return;
        // Marks the retries of the former run as stale: one decided under generation 4 that
        // arrives under generation 5 returns without joining the new queue.
        ++guard->m_generation;
        if (guard->m_queue) {
            guard->m_queue->cancelAllOperations();
            // The old queue is left to the event loop to delete instead of being destroyed in the
            // middle of this start.
            guard->m_queue.release()->deleteLater();
        }
        QDir().mkpath(OVPathUtilities::orvantaDownloadFolderPath());
        QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
        guard->m_queue = std::make_unique<OVOperationQueue>();
        guard->m_queue->setName(QStringLiteral("OVDocumentDownloadManagerDeprecated"));
        guard->m_queue->setMaxConcurrentOperationCount(1);
        // Set before the first operation is queued, so that finalizeOperation counts down from the
        // full number.
        guard->m_filesToDownload = operations.size();
        for (const auto &operation : operations)
            guard->addOperation(operation);
        // With no operation there is no finalizeOperation to notice the end, so it is reported
        // here; the delegate would otherwise never hear of it.
        if (operations.isEmpty())
            guard->allOperationsDidFinished();
    };
    // On the main thread the run is set up before this method returns; from any other thread it is
    // set up later, and the guard covers a manager deleted in between.
    if (OVDispatch::isMainThread())
        begin();
    else
        OVDispatch::async(begin);
}

// Only asks the operations to stop. The bookkeeping is left alone here and is settled as their
// finishes arrive in operationChanged.
void OVDocumentDownloadManagerDeprecated::cancelDownloads()
{
    if (m_queue)
        m_queue->cancelAllOperations();
}

// Holds the operation in m_operations and connects before queueing, so that no change is missed.
// The slots capture the raw pointer, since a shared one kept in the operation's own connection
// would keep the operation alive. The connections are queued, so operationChanged runs on the
// manager's thread wherever the operation works. m_filesToDownload is left alone, because a retry
// added here inherits the share of the operation it replaces.
void OVDocumentDownloadManagerDeprecated::addOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation)
{
    OVDownloadOperationDeprecated *raw = operation.get();
    m_operations.insert(raw, operation);
    connect(raw, &OVOperation::didChangeValue, this, [this, raw](const QString &key) { operationChanged(raw, key); },
            Qt::QueuedConnection);
    connect(raw, &OVDownloadOperationDeprecated::progressChanged, this,
            [this, raw] { operationChanged(raw, QStringLiteral("progress")); }, Qt::QueuedConnection);
    if (m_queue)
        m_queue->addOperation(operation);
}

void OVDocumentDownloadManagerDeprecated::removeOperationObservers(OVDownloadOperationDeprecated *operation)
{
    QObject::disconnect(operation, nullptr, this, nullptr);
}

void OVDocumentDownloadManagerDeprecated::operationChanged(OVDownloadOperationDeprecated *raw, const QString &key)
{
    // Until this lookup succeeds raw is only a key and must not be dereferenced: a queued signal
    // may arrive after its operation was finalized or replaced.
    const std::shared_ptr<OVDownloadOperationDeprecated> operation = m_operations.value(raw);
    if (!operation)
        return;
    if (key == OVOperation::executingKey) {
        // The executing key may be signalled more than once for an operation; the set makes the
        // delegate and the counter see one start.
        if (operation->isExecuting() && !m_startReported.contains(raw)) {
            m_startReported.insert(raw);
            ++m_countFilesStarted;
            if (m_delegate)
                m_delegate->didStartOperation(raw);
        }
        return;
    }
    if (key == QLatin1String("progress")) {
        // The signal is queued and may arrive after the end, so progress of a finished operation
        // is dropped.
        if (m_delegate && !operation->isFinished())
            m_delegate->operationDidChangeProgress(raw, operation->progress());
        return;
    }
    if (key != OVOperation::finishedKey || !operation->isFinished())
        return;
    // Disconnected before the finish is handled, so that a repeated signal cannot handle it twice.
    removeOperationObservers(raw);
    // A cancelled operation goes to finishOperation even when it carries an error: its file is
    // cleaned up, and it is neither retried nor logged as a failed download.
    if (operation->error() && !operation->isCancelled())
        operationFailed(operation);
    else
        finishOperation(operation);
}

// Either replaces a failed download with one from the server or reports the failure. Without a
// context no document can be looked up, so the operation is only finalized. Mode and generation
// are read before the hop to the context's queue, so the block decides by their values at the time
// of the failure, even if a new run begins meanwhile.
void OVDocumentDownloadManagerDeprecated::operationFailed(const std::shared_ptr<OVDownloadOperationDeprecated> &operation)
{
    OVManagedObjectContext *context = operation->documentContext();
    if (!context) {
        finalizeOperation(operation);
        return;
    }
    QPointer<OVDocumentDownloadManagerDeprecated> guard(this);
    const qint64 mode = OVPreferences::sharedInstance()->syncMode();
    const quint64 generation = m_generation;
    context->performBlock([guard, operation, mode, generation] {
        if (!guard)
            return;
        // Looked up where it lives when the block runs: a sign-out in between deletes it.
        Document *document = operation->document();
        if (!document) {
            OVDispatch::async([guard, operation] {
                if (guard)
                    guard->finalizeOperation(operation);
            });
            return;
        }
        const QString cdnUri = document->cdnUri();
        // Only a download that used the network address is tried again, and only in mode 2.
        // Passing mode 0 below makes operationForDocument take the server address although the
        // document has a network one.
        if (mode == 2 && !cdnUri.isEmpty()
            && operation->connectionURL().toString() == QUrl(normalizedURLStringForString(cdnUri)).toString()) {
            if (std::shared_ptr<OVDownloadOperationDeprecated> retry = guard->operationForDocument(document, 0)) {
                OVLog::info(QStringLiteral("[DocSync] legacy network download failed, retrying from the server displayName=%1")
                                .arg(document->displayName()));
                OVDispatch::async([guard, operation, retry, generation] {
                    if (!guard || guard->m_generation != generation)
                        return;
                    // The swap bypasses finalizeOperation, so m_filesToDownload keeps its value:
                    // with 3 files to go it stays 3 until the retry itself ends. Finalizing here
                    // could end the run while the retry is still to come.
                    guard->m_operations.remove(operation.get());
                    guard->m_startReported.remove(operation.get());
                    guard->addOperation(retry);
                });
                return;
            }
        }
        const std::optional<OVError> error = operation->error();
        OVLog::error(QStringLiteral("[DocSync] legacy download failed displayName=%1 error=%2")
                         .arg(document->displayName(), error ? error->description() : QString()));
        if (guard->m_delegate)
            guard->m_delegate->didFinishOperation(operation.get(), error);
        // Back to the main thread, where m_operations and the counters of the run are kept.
        OVDispatch::async([guard, operation] {
            if (guard)
                guard->finalizeOperation(operation);
        });
    });
}

// Passes on only an operation that left a file, was not cancelled and has a context. In all other
// cases a file that did arrive is deleted and the operation finalized at once; the delegate then
// gets no didFinishOperation, only what finalizeOperation tells it.
void OVDocumentDownloadManagerDeprecated::finishOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation)
{
    const QString tempPath = operation->filePathWithNameAndExtension();
    const bool hasData = QFileInfo(tempPath).isFile();
    OVManagedObjectContext *context = operation->documentContext();
    if (!hasData || operation->isCancelled() || !context) {
        if (hasData)
            QFile::remove(tempPath);
        const std::optional<OVError> error = operation->error();
        const QString text = QStringLiteral("[DocSync] legacy finishOperation incomplete displayName=%1 cancelled=%2 hadData=%3 tempPath=%4 error=%5");
        const bool cancelled = operation->isCancelled();
        auto log = [operation, text, cancelled, hasData, tempPath, error] {
            const Document *document = operation->document();
            // The document is looked up when the block runs and may be gone, which leaves the name
            // empty. All values go into one arg call, so a "%2" inside a display name is not taken
            // for a placeholder.
            OVLog::error(text.arg(document ? document->displayName() : QString(), documentDownloadManagerYesNo(cancelled),
                                  documentDownloadManagerYesNo(hasData), tempPath,
                                  error ? error->description() : QStringLiteral("(null)")));
        };
        if (context)
            context->performBlock(log);
        else
            log();
        finalizeOperation(operation);
        return;
    }
    QPointer<OVDocumentDownloadManagerDeprecated> guard(this);
    context->performBlock([guard, operation] {
        if (guard)
            guard->storeReceivedFile(operation);
    });
}

// Used after a successful move and when the file turned out to be in place already. The size is
// read from disk at the version's path, so a move has to come first; a missing file would give 0.
// Nothing is saved here: the caller saves the context afterwards.
void OVDocumentDownloadManagerDeprecated::markStored(Document *document)
{
    DocumentVersion *last = document->lastVersion();
    document->setVersionDownloaded(true);
    const QString path = last ? last->filePath() : QString();
    if (last)
        last->setFileSize(double(QFileInfo(path).size()));
    document->lastSyncDate();
    if (OVLogger *logger = m_ovLogger ? m_ovLogger : OVLogger::sharedLogger())
        document->setConnectionID(logger->connectionID());
    m_documentsCount = document->versions().size();
}

// Runs on the document's context queue.
void OVDocumentDownloadManagerDeprecated::storeReceivedFile(const std::shared_ptr<OVDownloadOperationDeprecated> &operation)
{
    // Checks the received file against the recorded MD5: a match is moved and recorded, a mismatch
    // is retried from the server, dropped or reported. Each way out must move or delete the
    // temporary file and end in a finalize or a retry, or the run's count would never reach zero.
    Document *document = operation->document();
    const QString tempPath = operation->filePathWithNameAndExtension();
    if (!document) {
        // Gone while its file came (a sign-out): nothing is recorded, nothing kept.
        QFile::remove(tempPath);
        QPointer<OVDocumentDownloadManagerDeprecated> guard(this);
        OVDispatch::async([guard, operation] {
            if (guard)
                guard->finalizeOperation(operation);
        });
        return;
    }
    DocumentVersion *last = document->lastVersion();
    const QString expected = document->fileHashForLastVersion();
    // An unreadable file gives no hash and so takes the same way as a mismatch, as does a document
    // without a recorded hash or a last version.
    const std::optional<QString> received = documentDownloadManagerFileMD5(tempPath);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVLogger *logger = m_ovLogger ? m_ovLogger : OVLogger::sharedLogger();
    QPointer<OVDocumentDownloadManagerDeprecated> guard(this);
    // This method runs on the context's queue while finalizeOperation belongs on the main thread,
    // hence the hop.
    auto finalize = [guard, operation] {
        OVDispatch::async([guard, operation] {
            if (guard)
                guard->finalizeOperation(operation);
        });
    };
    auto usageLog = [logger, operation](Document *doc, DocumentVersion *version, const QString &status) {
        if (!logger || !doc)
            return;
        logger->logDocumentWithDisplayName(doc->displayName(), doc->fileName(), version ? version->fileHash() : QString(),
                                           doc->fileID(), version ? version->revisionNumber() : QString(),
                                           version ? version->version() : QString(), version ? version->modified() : QString(),
                                           status, operation->startTime().value_or(QDateTime()),
                                           operation->endTime().value_or(QDateTime()));
    };

    // The server's hashes come in either letter case; the content is what counts.
    if (received && !expected.isEmpty() && last && received->compare(expected, Qt::CaseInsensitive) == 0) {
        // Stored under the name the version's record gives its file.
        const QString destinationName = QFileInfo(last->filePath()).fileName();
        const QString tempName = QFileInfo(tempPath).fileName();
        if (OVUtilities::moveFileFromDownloadDirectory(tempName, destinationName)) {
            markStored(document);
            document->setIsDownloading(false);
            const QString path = last->filePath();
            const bool exists = QFileInfo(path).isFile();
            OVLog::info(QStringLiteral("[DocSync] legacy finishDownload OK displayName=%1 version=%2 hash=%3 path=%4 fileExists=%5 fileSize=%6")
                            .arg(document->displayName(), last->version(), last->fileHash(), path,
                                 documentDownloadManagerYesNo(exists))
                            .arg(QFileInfo(path).size()));
            if (!exists)
                OVLog::error(QStringLiteral("[DocSync] legacy finishDownload move OK but file missing at path=%1 displayName=%2")
                                 .arg(path, document->displayName()));
            if (preferences->keepBookmarks())
                document->copyBookmarksFromPreviouseVersion();
            DocumentVersion *latest = document->latestVersion();
            // Another version with the same hash has the same content, so it is marked downloaded
            // with the same size and needs no transfer of its own. The comparison ignores letter
            // case, as the check above does.
            for (DocumentVersion *version : document->versions()) {
                if (version == latest || version == last || version->isDownloaded().toBool())
                    continue;
                if (version->fileHash().compare(last->fileHash(), Qt::CaseInsensitive) == 0) {
                    version->setFileSize(last->fileSize());
                    version->setIsDownloaded(true);
                }
            }
            OVError saveError;
            // Saved after the loop, so that one save covers the stored version, the copied
            // bookmarks and the versions marked along with it.
            if (!OVPersistency::sharedPersistency()->saveChildContext(document->managedObjectContext(), &saveError))
                OVLog::error(QStringLiteral("[DocSync] legacy saving a downloaded document failed: ") + saveError.description());
            ++m_countFilesFinished;
            if (m_delegate)
                m_delegate->didFinishOperation(operation.get(), std::nullopt);
        } else {
            OVLog::error(QStringLiteral("[DocSync] legacy move to documents failed displayName=%1 source=%2 destination=%3 hash=%4")
                             .arg(document->displayName(), tempPath, destinationName, *received));
            OVManagedObjectContext *context = document->managedObjectContext();
            // A failed move need not mean a missing document: when the context knows a document
            // with this hash, or a file already stands at the version's path, the version is
            // recorded as downloaded all the same.
            if (CoreDataHelper::documentWithFileHash(last->fileHash(), context) || QFileInfo(last->filePath()).isFile()) {
                OVLog::info(QStringLiteral("[DocSync] legacy move failed but file already at destination, marking downloaded displayName=%1 path=%2")
                                .arg(document->displayName(), last->filePath()));
                markStored(document);
                OVError saveError;
                OVPersistency::sharedPersistency()->saveChildContext(context, &saveError);
                ++m_countFilesFinished;
            }
            QFile::remove(tempPath);
        }
        usageLog(document, last, QStringLiteral("success"));
        finalize();
        return;
    }

    OVLog::error(QStringLiteral("[DocSync] legacy MD5 checksumError displayName=%1 expected=%2 received=%3 tempPath=%4")
                     .arg(document->displayName(), expected, received.value_or(QString()), tempPath));
    const QString cdnUri = document->cdnUri();
    const qint64 configured = preferences->cdnSyncMode();
    // Concerns only files from the network address. At 2 an operation that was not cancelled is
    // retried from the server; above 2, or when cancelled, the file is dropped and the operation
    // finalized without a report to didFinishOperation. Below 2, and for files from the server,
    // the mismatch is reported further down.
    if (!cdnUri.isEmpty() && configured >= 2
        && operation->connectionURL().toString() == QUrl(normalizedURLStringForString(cdnUri)).toString()) {
        if (!operation->isCancelled() && configured == 2) {
            // No retry comes back when the server address cannot be built or the last version
            // counts as downloaded by now; the mismatch is then reported below like one from the
            // server.
            if (std::shared_ptr<OVDownloadOperationDeprecated> retry = operationForDocument(document, 0)) {
                // Deleted before the retry can start, since both operations are given the same
                // download folder.
                QFile::remove(tempPath);
                const quint64 generation = m_generation;
                OVDispatch::async([guard, operation, retry, generation] {
                    if (!guard || guard->m_generation != generation)
                        return;
                    // As after a failed transfer, the retry inherits its predecessor's place in
                    // the count, so finalize is not called on this way out.
                    guard->m_operations.remove(operation.get());
                    guard->m_startReported.remove(operation.get());
                    guard->addOperation(retry);
                });
                return;
            }
        } else {
            QFile::remove(tempPath);
            finalize();
            return;
        }
    }
    ++m_countFilesFinished;
    DocumentVersion *latest = document->latestVersion();
    usageLog(document, latest, QStringLiteral("MD5 checksumError. File will be deleted from Device"));
    QFile::remove(tempPath);
    std::optional<OVError> error;
    // A cancelled operation is reported as ended but without an error.
    if (!operation->isCancelled())
        error = OVError(preferences->errorDomain(), -1,
                        QStringLiteral("MD5 checksumError. Document name: %1. Expected hash %2, downloaded hash %3")
                            .arg(document->fileName(), expected, received.value_or(QString())));
    if (m_delegate)
        m_delegate->didFinishOperation(operation.get(), error);
    finalize();
}

// Settles an operation once: if it is no longer in m_operations, it was finalized or replaced
// before, and the count must not drop again. The last one takes the count from 1 to 0 and ends the
// run.
void OVDocumentDownloadManagerDeprecated::finalizeOperation(const std::shared_ptr<OVDownloadOperationDeprecated> &operation)
{
    if (!m_operations.remove(operation.get()))
        return;
    m_startReported.remove(operation.get());
    // Held at zero, because a negative count would slip past the test for the end below.
    m_filesToDownload = std::max<qint64>(0, m_filesToDownload - 1);
    if (m_delegate)
        m_delegate->didChangeOperationsInQueue(quint64(operationCount()));
    if (m_filesToDownload == 0)
        allOperationsDidFinished();
}

void OVDocumentDownloadManagerDeprecated::allOperationsDidFinished()
{
    // Reset before the delegate is told: a delegate that starts the next run from this call would
    // otherwise have its new m_filesToDownload wiped.
    resetFileCounters();
    if (m_delegate)
        m_delegate->didFinishLastOperation();
}

void OVDocumentDownloadManagerDeprecated::resetFileCounters()
{
    m_countFilesFinished = 0;
    m_countFilesStarted = 0;
    m_filesToDownload = 0;
}
