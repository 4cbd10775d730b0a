#include "documentation/sync/OVDocumentDownloadsSync.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadManager.h"
#include "network/OVDownloadOperation.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "network/OVURLSessionTask.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <cstdio>
#include <future>
#include <mutex>
#include <nlohmann/json.hpp>

namespace {

// The version a completion was started for, found again by its identity (the version's id,
// read from the store through the context) when the completion runs: a sign-out may have deleted
// every document meanwhile, in another context, which this context's own objects do not show.
// Nothing when it is gone.
DocumentVersion *ovDocSyncLiveVersion(OVManagedObjectContext *context, const QString &versionID)
{
    if (!context || versionID.isEmpty())
        return nullptr;
    DocumentVersion *version = CoreDataHelper::versionByOVUIID(versionID, context);
    if (!version || version->isDeleted())
        return nullptr;
    Document *document = version->document();
    return document && !document->isDeleted() ? version : nullptr;
}

// What a transfer left at its temporary place, when nobody takes it any more.
void ovDocSyncDiscard(const OVDownloadResult &result)
{
    if (result.fileUrl() && !result.fileUrl()->toLocalFile().isEmpty())
        QFile::remove(result.fileUrl()->toLocalFile());
}

// How many of a document's newest versions stay on the device (1 when unset).
qint64 ovDocSyncVersionCountToStore()
{
    const QVariant value = OVPreferences::sharedInstance()->versionCountToStore();
    return value.isValid() && !value.isNull() ? qMax<qint64>(1, value.toLongLong()) : 1;
}

QString ovDocSyncOr(const QString &text, const char *fallback)
{
    return text.isEmpty() ? QString::fromLatin1(fallback) : text;
}

// The synchronizer as a callback holds it while it runs.
using Pass = OVSynchronizerPass<OVDocumentSynchronizer>;

// Tells the delegate about a transfer of the version with this id, with its document as the
// versions' context holds it when the report arrives there: a transfer's reports come from the
// network's thread, and a sign-out in between deletes every document. A version that is gone is
// dropped quietly.
void ovDocSyncReportLive(const OVSynchronizerGuard<OVDocumentSynchronizer> &guard, const QPointer<OVManagedObjectContext> &context,
                         const QString &versionID,
                         std::function<void(OVTempSynchronizerDownloadDelegate *delegate, Document *document)> report)
{
    if (!context)
        return;
    context->performBlock([guard, context, versionID, report = std::move(report)] {
        const Pass synchronizer = guard.lock();
        OVTempSynchronizerDownloadDelegate *delegate = synchronizer ? synchronizer->downloadDelegate() : nullptr;
        DocumentVersion *version = delegate ? ovDocSyncLiveVersion(context, versionID) : nullptr;
        if (version)
            report(delegate, version->document());
    });
}

// The byte counts of one transfer on their way to the delegate. A transfer reports every piece
// it writes (hundreds for a large file); the delegate hears of a new count once a hundredth of
// the file more has arrived, and of the last count always, and a count that arrives while the one
// before is still on its way only updates it. So the versions' queue and the GUI see a few
// hundred reports a batch at most, and the latest count is never lost.
struct OVDocSyncProgressGate
{
    std::mutex mutex;
    qint64 written = 0;
    qint64 expected = 0;
    double fraction = -1;
    qint64 passedWritten = -1; // the count of the last report that went out
    bool onItsWay = false;

    // Takes a count; true when a report is to be sent now.
    bool take(qint64 writtenNow, qint64 expectedNow, double fractionNow)
    {
        std::lock_guard<std::mutex> lock(mutex);
        written = writtenNow;
        expected = expectedNow;
        fraction = fractionNow;
        const bool worthIt = expectedNow <= 0 || writtenNow >= expectedNow || passedWritten < 0
                             || writtenNow - passedWritten >= expectedNow / 100;
        if (!worthIt || onItsWay)
            return false;
        onItsWay = true;
        passedWritten = writtenNow;
        return true;
    }

    // The latest count, for the report that is being sent.
    void latest(qint64 *writtenNow, qint64 *expectedNow, double *fractionNow)
    {
        std::lock_guard<std::mutex> lock(mutex);
        onItsWay = false;
        *writtenNow = written;
        *expectedNow = expected;
        *fractionNow = fraction;
        passedWritten = written;
    }
};

} // namespace

OVDocumentDownloadsSync::OVDocumentDownloadsSync(OVDocumentSynchronizer &synchronizer) : m_synchronizer(synchronizer) {}

OVDocumentDownloadsSync::~OVDocumentDownloadsSync() = default;

std::shared_ptr<OVDownloadManager> OVDocumentDownloadsSync::downloadManager() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadManager;
}

void OVDocumentDownloadsSync::setDownloadManager(const std::shared_ptr<OVDownloadManager> &manager)
{
    QMutexLocker locker(&m_mutex);
    m_downloadManager = manager;
}

void OVDocumentDownloadsSync::cancel()
{
    std::shared_ptr<OVDownloadManager> downloads;
    std::shared_ptr<OVDataTransferManager> confirmations;
    {
        QMutexLocker locker(&m_mutex);
        downloads = m_downloadManager;
        confirmations = m_downloadConfirmationManager;
    }
    if (downloads)
        downloads->cancelAll();
    if (confirmations)
        confirmations->cancelAll();
    releaseConfirmationHold();
}

void OVDocumentDownloadsSync::settle()
{
    if (m_downloadContext)
        m_downloadContext->performBlockAndWait([] {});
}

bool OVDocumentDownloadsSync::isUsableFileHash(const QString &hash)
{
    return OVCrypto::isMd5Hex(hash);
}

QString OVDocumentDownloadsSync::temporaryFilePath(const DocumentVersion *version, const QString &path)
{
    if (!version || path.isEmpty())
        return {};
    // Named by the version (its id hashed, as ids come from the server): the version's next
    // transfer takes the place of what a killed one left.
    const QByteArray id = QCryptographicHash::hash(version->ovUIID().toUtf8(), QCryptographicHash::Md5).toHex().left(16);
    return path + QLatin1Char('.') + QString::fromLatin1(id) + QStringLiteral(".download");
}

QList<DocumentVersion *> OVDocumentDownloadsSync::versionsToDownloadFromDocuments(const QList<Document *> &documents)
{
    QList<DocumentVersion *> result;
    const qint64 keep = ovDocSyncVersionCountToStore();
    for (Document *document : documents) {
        if (!document)
            continue;
        DocumentVersion *last = document->lastVersion();
        DocumentVersion *valid = document->lastValidVersion();
        if (valid && last != valid && !valid->isDownloaded().toBool())
            result.append(valid);
        if (!last)
            continue;
        result.append(last);
        // The older versions the device keeps come in the same run, after the newest, newest
        // first: those the clean-up would leave on the device once they were there.
        const QList<DocumentVersion *> sorted = document->versionsSortedByVersion();
        const qsizetype oldestKept = qMax<qsizetype>(0, sorted.size() - keep);
        for (qsizetype i = sorted.size() - 1; i >= oldestKept; --i) {
            DocumentVersion *older = sorted.at(i);
            if (older != last && older != valid && !older->isDownloaded().toBool())
                result.append(older);
        }
    }
    return result;
}

std::optional<OVURLRequest> OVDocumentDownloadsSync::downloadRequest(DocumentVersion *version, const QUrl &server, const QString &token)
{
    Document *document = version ? version->document() : nullptr;
    if (!document)
        return std::nullopt;
    if (!server.isValid() || server.host().isEmpty())
        return std::nullopt;
    // Each id is one path segment, encoded, so no id can reach another resource.
    QUrl address = server;
    const QString path = QStringLiteral("/documents/%1/versions/%2/download")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(document->fileID())),
                                  QString::fromLatin1(QUrl::toPercentEncoding(version->ovUIID())));
    address.setPath(path, QUrl::TolerantMode);
    const std::optional<QUrl> service = OVRequestBuilder().prependServiceName(QStringLiteral("document"), address);
    if (!service)
        return std::nullopt;
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(token);
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*service);
    return request;
}

void OVDocumentDownloadsSync::download(const QList<DocumentVersion *> &versions)
{
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    auto manager = std::make_shared<OVDownloadManager>([this, guard](const std::optional<OVError> &error) {
        if (const Pass synchronizer = guard.lock())
            batchFinished(error);
    });
    {
        QMutexLocker locker(&m_mutex);
        m_downloadManager = manager;
        m_downloadsDictionary.clear();
        m_sharedFileWaiters.clear();
    }
    // A batch that asks for nothing ends here, as an empty one would, with its confirmations. Its
    // manager, which would otherwise never finish, gives its completion up first: a stop later
    // would cancel it and end the batch a second time.
    const auto endUnsent = [this, guard, manager] {
        if (!manager->takeCompletion())
            return;
        OVDispatch::async([this, guard] {
            if (const Pass synchronizer = guard.lock())
                batchFinished(std::nullopt);
        });
    };
    if (versions.isEmpty()) {
        endUnsent();
        return;
    }
    m_downloadContext = versions.first() ? versions.first()->managedObjectContext() : nullptr;
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    const OVDataTransferManager::BatchHold hold = manager->holdBatchEnd();
    // Read once for the batch: the token comes from the secret store, a file read per request.
    const QUrl server(OVPreferences::sharedInstance()->lastValidServerUrl());
    const QString token = OVPreferences::sharedInstance()->accessToken();
    // The version that brings each stored file of this batch.
    QHash<QString, QString> bringerOfFile;
    bool appended = false;
    for (DocumentVersion *version : versions) {
        Document *document = version ? version->document() : nullptr;
        const QString id = version ? version->ovUIID() : QString();
        // A version without a usable hash has no place on the device: nothing is kept for it.
        if (!document || id.isEmpty() || !isUsableFileHash(m_synchronizer.expectedFileHash(version)))
            continue;
        const QString path = m_synchronizer.expectedFilePath(version);
        if (path.isEmpty())
            continue;
        if (const auto bringer = bringerOfFile.constFind(path); bringer != bringerOfFile.constEnd()) {
            // The same content for another document: one transfer serves both.
            QMutexLocker locker(&m_mutex);
            if (!m_downloadsDictionary.contains(id)) {
                m_sharedFileWaiters[*bringer].append(id);
                m_downloadsDictionary.insert(id, nullptr);
            }
            continue;
        }
        const std::optional<OVURLRequest> request = downloadRequest(version, server, token);
        if (!request)
            continue;
        const QUrl temporary = QUrl::fromLocalFile(temporaryFilePath(version, path));
        // The completion finds its version by identity: no pointer into the store crosses the hops.
        const QPointer<OVManagedObjectContext> versionContext(version->managedObjectContext());
        auto operation = manager->makeDownloadOperation(
            *request, temporary,
            [guard, versionContext, id] {
                ovDocSyncReportLive(guard, versionContext, id, [](OVTempSynchronizerDownloadDelegate *delegate, Document *item) {
                    delegate->didStartDownloadingItem(item);
                });
            },
            [guard, versionContext, id, gate = std::make_shared<OVDocSyncProgressGate>()](qint64, qint64 written, qint64 expected,
                                                                                           double fraction) {
                if (!gate->take(written, expected, fraction))
                    return;
                ovDocSyncReportLive(guard, versionContext, id, [gate](OVTempSynchronizerDownloadDelegate *delegate, Document *item) {
                    qint64 sent = 0, total = 0;
                    double share = -1;
                    gate->latest(&sent, &total, &share);
                    delegate->didChangeProgress(share, item, total < 0 ? 0 : quint64(total), quint64(qMax<qint64>(0, sent)));
                });
            },
            [this, guard, versionContext, id](const OVDownloadResult &result) {
                // The file's check begins here, beside the next transfer, while the completion
                // makes its way through the main queue to the versions' context.
                const std::shared_future<FileDigest> digest = fileDigestOf(result);
                OVDispatch::async([this, guard, versionContext, id, result, digest] {
                    const Pass synchronizer = guard.lock();
                    if (!synchronizer) {
                        ovDocSyncDiscard(result);
                        return;
                    }
                    // Checked and recorded in the versions' context, in the order the transfers
                    // ended, before the batch's end saves them.
                    finishDownloadOf(
                        result, versionContext, id,
                        [this, guard, versionContext, id](const std::optional<OVError> &error) {
                            if (const Pass finished = guard.lock())
                                versionDownloadFinished(ovDocSyncLiveVersion(versionContext, id), id, error);
                        },
                        digest);
                });
            });
        // The file's MD5 is made as it is written, so that its check ends soon after its last byte.
        if (const std::shared_ptr<OVURLSessionTask> task = operation->task())
            task->setFollowingDigest(OVCryptoDigest::Md5);
        {
            QMutexLocker locker(&m_mutex);
            m_downloadsDictionary.insert(id, operation);
        }
        bringerOfFile.insert(path, id);
        manager->appendOperation(operation);
        appended = true;
    }
    if (!appended)
        endUnsent();
}

void OVDocumentDownloadsSync::versionDownloadFinished(DocumentVersion *version, const QString &id, const std::optional<OVError> &error)
{
    QStringList waiters;
    {
        QMutexLocker locker(&m_mutex);
        waiters = m_sharedFileWaiters.take(id);
    }
    reportItemFinished(version ? version->document() : nullptr, id, error);
    OVManagedObjectContext *context = version ? version->managedObjectContext() : nullptr;
    for (const QString &waiter : waiters) {
        // Found by identity in the bringer's context, where this runs (the batch's versions share
        // it), and handled before this block ends, so the batch's confirmations that follow see it.
        DocumentVersion *live = ovDocSyncLiveVersion(context, waiter);
        if (!live) {
            reportItemFinished(nullptr, waiter, error ? error : OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
            continue;
        }
        const std::optional<OVError> waiterError = takeSharedFile(live, error);
        reportItemFinished(live->document(), waiter, waiterError);
    }
}

void OVDocumentDownloadsSync::reportItemFinished(Document *document, const QString &id, const std::optional<OVError> &error)
{
    // Read once: the owner may set none meanwhile, on the GUI thread.
    OVTempSynchronizerDownloadDelegate *delegate = m_synchronizer.downloadDelegate();
    if (delegate)
        delegate->didFinishDownloadingItem(document, error);
    qsizetype left = 0;
    {
        QMutexLocker locker(&m_mutex);
        m_downloadsDictionary.remove(id);
        left = m_downloadsDictionary.size();
    }
    if (delegate)
        delegate->didChangeNumberOfDownloads(quint64(left));
}

std::optional<OVError> OVDocumentDownloadsSync::takeSharedFile(DocumentVersion *version, const std::optional<OVError> &bringerError)
{
    Document *document = version->document();
    const QString name = document ? ovDocSyncOr(document->displayName(), "?") : QStringLiteral("?");
    const QString versionText = ovDocSyncOr(version->version(), "?");
    const QString path = m_synchronizer.expectedFilePath(version);
    if (document)
        document->setIsDownloading(false);
    QString problem;
    if (bringerError)
        problem = bringerError->text();
    else if (path.isEmpty() || !QFileInfo(path).isFile())
        problem = QStringLiteral("the file is not in place");
    if (!problem.isEmpty()) {
        const QString message = QStringLiteral("[DocSync] finishDownload shared file missing displayName=%1 version=%2 path=%3 reason=%4")
                                    .arg(name, versionText, ovDocSyncOr(path, "(nil)"), problem);
        OVLog::error(message);
        return OVUtilities::errorWithText(message);
    }
    m_synchronizer.takeRepublishedHash(version);
    recordDownloadedFile(version, path, QFileInfo(path).size());
    return std::nullopt;
}

void OVDocumentDownloadsSync::batchFinished(const std::optional<OVError> &error)
{
    m_synchronizer.setError(error);
    // New bytes that did not arrive are asked for again with the next run's metadata.
    if (m_synchronizer.hasRepublishedVersions())
        m_synchronizer.resetReleaseID();
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    OVDispatch::async([this, guard] {
        const Pass synchronizer = guard.lock();
        if (!synchronizer)
            return;
        // The batch's downloads are in the store before they are confirmed or the batch ends.
        saveRecordedDownloads([guard] {
            OVDispatch::async([guard] {
                const Pass saved = guard.lock();
                if (!saved)
                    return;
                if (saved->syncState() == OVSyncStateCancelled) {
                    if (OVTempSynchronizerDownloadDelegate *delegate = saved->downloadDelegate())
                        delegate->didFinishDownload();
                    return;
                }
                saved->confirmDownloads([guard](const std::optional<OVError> &) {
                    OVDispatch::async([guard] {
                        const Pass confirmed = guard.lock();
                        if (OVTempSynchronizerDownloadDelegate *delegate = confirmed ? confirmed->downloadDelegate() : nullptr)
                            delegate->didFinishDownload();
                    });
                });
            });
        });
    });
}

void OVDocumentDownloadsSync::saveRecordedDownloads(std::function<void()> next)
{
    // Behind the checks of the batch's last files, which are queued in the versions' context.
    OVManagedObjectContext *context = m_downloadContext ? m_downloadContext.data() : m_downloadSaves.context();
    if (!context) {
        next();
        return;
    }
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    context->performBlock([this, guard, next = std::move(next)] {
        if (const Pass synchronizer = guard.lock())
            m_downloadSaves.flush();
        next();
    });
}

void OVDocumentDownloadsSync::finishDownload(const OVDownloadResult &downloadResult, DocumentVersion *version,
                                             ErrorCompletion completion)
{
    finishDownloadOf(downloadResult, version ? version->managedObjectContext() : nullptr, version ? version->ovUIID() : QString(),
                     std::move(completion));
}

// The MD5 of a downloaded file in upper-case hex, and its length; empty when it cannot be read.
// The digest made when the transfer ended serves while the same file is at the path (nobody
// writes it in between; a later transfer of the version would put another one there); otherwise
// the file is read now.
QString OVDocumentDownloadsSync::fileMD5(const QString &path, const std::shared_future<FileDigest> &early, qint64 *bytes)
{
    QByteArray digest;
    if (early.valid()) {
        const FileDigest &made = early.get();
        if (!made.md5.isEmpty() && !made.identity.isEmpty() && made.identity == OVCrypto::fileIdentity(path))
            digest = made.md5;
    }
    if (digest.isEmpty())
        digest = OVCrypto::md5OfFile(path);
    if (digest.isEmpty())
        return {};
    *bytes = QFileInfo(path).size();
    return QString::fromLatin1(digest.toHex()).toUpper();
}

std::shared_future<OVDocumentDownloadsSync::FileDigest> OVDocumentDownloadsSync::fileDigestOf(const OVDownloadResult &downloadResult)
{
    const QString file = downloadResult.fileUrl() ? downloadResult.fileUrl()->toLocalFile() : QString();
    if (downloadResult.error() || file.isEmpty())
        return {};
    if (const std::optional<OVFollowingFileDigest> &following = downloadResult.followingDigest()) {
        // Made as the file was written: the rest of it is read by the time the check asks.
        return std::async(std::launch::deferred,
                          [following = *following] {
                              const OVFollowingFileDigest::Result made = following.result();
                              return made.digest.isEmpty() ? FileDigest() : FileDigest{made.digest, made.identity};
                          })
            .share();
    }
    return std::async(std::launch::async,
                      [file] {
                          // Made of one file from start to end, or of none.
                          FileDigest digest{{}, OVCrypto::fileIdentity(file)};
                          digest.md5 = OVCrypto::md5OfFile(file);
                          if (digest.identity != OVCrypto::fileIdentity(file))
                              digest = FileDigest();
                          return digest;
                      })
        .share();
}

void OVDocumentDownloadsSync::finishDownloadOf(const OVDownloadResult &downloadResult, const QPointer<OVManagedObjectContext> &context,
                                               const QString &versionID, ErrorCompletion completion,
                                               const std::shared_future<FileDigest> &digest)
{
    const QString temporary = downloadResult.fileUrl() ? downloadResult.fileUrl()->toLocalFile() : QString();
    const QString destination = temporary.isEmpty() ? QStringLiteral("(nil)") : temporary;
    if (!context) {
        OVLog::error(QStringLiteral("[DocSync] finishDownload missing managedObjectContext destination=") + destination);
        if (!temporary.isEmpty())
            QFile::remove(temporary);
        completion(OVUtilities::errorWithText(QStringLiteral("[DocSync] finishDownload missing managedObjectContext")));
        return;
    }
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    context->performBlock([this, guard, versionID, context, downloadResult, temporary, destination, completion, digest]() {
        // Taken once for the whole check: the destructor waits for it.
        const Pass synchronizer = guard.lock();
        // Found by identity when the block runs: a sign-out in between deletes every version.
        DocumentVersion *version = ovDocSyncLiveVersion(context, versionID);
        if (!synchronizer || !version) {
            // No file is put in place and nothing is recorded.
            if (!temporary.isEmpty())
                QFile::remove(temporary);
            completion(OVUtilities::errorWithText(OVLocalizedString("Cancelled")));
            return;
        }
        Document *document = version->document();
        const QString name = document ? ovDocSyncOr(document->displayName(), "?") : QStringLiteral("?");
        const QString versionText = ovDocSyncOr(version->version(), "?");
        // The new file of a version published again; the stored one serves until this is in place.
        const QString path = synchronizer->expectedFilePath(version);
        const QString pathText = ovDocSyncOr(path, "(nil)");
        auto fail = [&](const QString &message) {
            OVLog::error(message);
            if (document)
                document->setIsDownloading(false);
            if (!temporary.isEmpty())
                QFile::remove(temporary);
            completion(OVUtilities::errorWithText(message));
        };
        if (temporary.isEmpty() || path.isEmpty()) {
            fail(QStringLiteral("[DocSync] finishDownload missing fileUrl displayName=%1 version=%2 path=%3").arg(name, versionText, pathText));
            return;
        }
        if (downloadResult.error()) {
            // Whatever lies at the temporary place is not this transfer's: it is not looked at.
            fail(QStringLiteral("[DocSync] finishDownload failed displayName=%1 version=%2 path=%3 downloadError=%4")
                     .arg(name, versionText, pathText, downloadResult.error()->description()));
            return;
        }
        qint64 bytes = 0;
        const QString received = fileMD5(temporary, digest, &bytes);
        if (received.isEmpty()) {
            fail(QStringLiteral("[DocSync] finishDownload cannot read file displayName=%1 version=%2 destination=%3 "
                                "destinationExists=%4 expectedPath=%5 expectedPathExists=%6 downloadError=none")
                     .arg(name, versionText, destination, QFileInfo::exists(temporary) ? QStringLiteral("true") : QStringLiteral("false"),
                          pathText, QFileInfo::exists(path) ? QStringLiteral("true") : QStringLiteral("false")));
            return;
        }
        const QString expected = synchronizer->expectedFileHash(version).toUpper();
        if (document)
            document->setIsDownloading(false);
        if (expected != received) {
            // The stored file of an earlier download stays as it was; only the new bytes go.
            fail(QStringLiteral("[DocSync] MD5 checksumError displayName=%1 version=%2 expected=%3 received=%4 path=%5")
                     .arg(name, versionText, expected, received, pathText));
            return;
        }
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
            fail(QStringLiteral("[DocSync] finishDownload cannot put file in place displayName=%1 version=%2 path=%3")
                     .arg(name, versionText, pathText));
            return;
        }
        synchronizer->takeRepublishedHash(version);
        recordDownloadedFile(version, path, bytes);
        completion(std::nullopt);
    });
}

void OVDocumentDownloadsSync::recordDownloadedFile(DocumentVersion *version, const QString &path, qint64 bytes)
{
    Document *document = version->document();
    version->setFileSize(double(bytes));
    const bool isLast = document && document->lastVersion() == version;
    if (isLast) {
        document->setVersionDownloaded(true);
        document->setDownloadedAt(OVClock::now());
        // What document->lastSyncDate() does, with the path at hand.
        version->didDownloadFile(path);
        document->triggerChanges();
        document->copyBookmarksFromPreviouseVersion();
    } else {
        // Only this version's file arrived: the newest version keeps its own state.
        version->setIsDownloaded(true);
        version->didDownloadFile(path);
        if (document)
            document->triggerChanges();
    }
    // The file is in place before the mark is made, so a kill before the batch's save loses only
    // the mark, which the next run's look at the documents folder makes again.
    m_downloadSaves.recorded(version->managedObjectContext());
    // The file was renamed into place just now and its bytes counted while they were hashed.
    const QString size = QString::number(bytes);
    OVLog::info(QStringLiteral("[DocSync] finishDownload OK displayName=%1 version=%2 hash=%3 bytes=%4 path=%5 fileExists=1 "
                               "fileSize=%6 isLastVersion=%7")
                    .arg(document ? ovDocSyncOr(document->displayName(), "?") : QStringLiteral("?"), ovDocSyncOr(version->version(), "?"),
                         version->fileHash().toUpper(), size, path, size, isLast ? QStringLiteral("1") : QStringLiteral("0")));
}

std::optional<OVURLRequest> OVDocumentDownloadsSync::downloadConfirmationRequest(Document *document) const
{
    DocumentVersion *version = document ? document->lastVersion() : nullptr;
    const std::optional<QUrl> service = m_synchronizer.documentServiceURL();
    if (!version || !service)
        return std::nullopt;
    const std::optional<QUrl> address = OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("confirmations"));
    const QDateTime downloaded = document->downloadedAt();
    std::optional<OVURLRequest> request =
        OVSynchronizer::confirmationRequest(downloaded.isValid() ? std::optional<QDateTime>(downloaded) : std::nullopt,
                                            QStringLiteral("download"), QStringLiteral("document_guid"), document->fileID(),
                                            version->ovUIID());
    if (!request || !address)
        return std::nullopt;
    request->setUrl(*address);
    return request;
}

void OVDocumentDownloadsSync::confirmDownloads(ErrorCompletion completion)
{
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    auto manager = std::make_shared<OVDataTransferManager>([this, guard, completion](const std::optional<OVError> &error) {
        if (const Pass synchronizer = guard.lock()) {
            synchronizer->setWarning(error);
        } else {
            // The synchronizer's end cancelled the batch: nothing is left to save, and the caller
            // still hears of the end.
            OVDispatch::async([completion, error] { completion(error); });
            return;
        }
        // The batch's confirmations are saved before it is over (on the main thread, where the
        // synchronizer and its context end, and then on the context's queue).
        OVDispatch::async([this, guard, completion, error] {
            auto done = [completion, error] {
                OVDispatch::async([completion, error] { completion(error); });
            };
            const Pass synchronizer = guard.lock();
            OVManagedObjectContext *saving = synchronizer ? synchronizer->childManagedObjectContext() : nullptr;
            if (!saving) {
                done();
                return;
            }
            saving->performBlock([this, guard, done] {
                if (const Pass saver = guard.lock())
                    m_confirmationSaves.flush();
                done();
            });
        });
    });
    OVManagedObjectContext *context = m_synchronizer.childManagedObjectContext();
    {
        QMutexLocker locker(&m_mutex);
        m_confirmationError.reset();
        m_downloadConfirmationManager = manager;
        m_confirmationHold = manager->holdBatchEnd();
    }
    std::weak_ptr<OVDataTransferManager> weakManager = manager;
    // A pass that sends nothing completes here, in place of its manager, which would otherwise
    // never finish; unless the manager has completed already (cancelled by a stop or by the
    // synchronizer's end, which is also the only way it goes before the pass has ended).
    const auto completeUnsent = [weakManager, completion] {
        const std::shared_ptr<OVDataTransferManager> unsent = weakManager.lock();
        if (unsent && unsent->takeCompletion())
            completion(std::nullopt);
    };
    context->performBlock([this, guard, weakManager, context, completeUnsent] {
        const Pass synchronizer = guard.lock();
        if (!synchronizer) {
            completeUnsent();
            return;
        }
        auto batch = std::make_shared<ConfirmationBatch>();
        batch->manager = weakManager;
        batch->context = context;
        for (OVManagedObject *object : CoreDataHelper::itemIsDownloadedNotConfirmedForEntity(Document::entityName(), context)) {
            Document *document = static_cast<Document *>(object);
            batch->documents.append(document);
            batch->requests.append(synchronizer->downloadConfirmationRequest(document));
        }
        if (!sendDownloadConfirmation(batch, 0))
            completeUnsent();
    });
}

bool OVDocumentDownloadsSync::sendDownloadConfirmation(const std::shared_ptr<ConfirmationBatch> &batch, qsizetype index)
{
    const std::shared_ptr<OVDataTransferManager> manager = batch->manager.lock();
    for (; manager && index < batch->documents.size() && m_synchronizer.syncState() != OVSyncStateCancelled; ++index) {
        std::optional<OVURLRequest> request = batch->requests.at(index);
        if (!request)
            continue;
        // The confirmations go one after the other, each appended when the one before has been
        // answered: each carries the token of its time, so a refresh during the batch is used.
        const QString token = OVSynchronizer::accessToken();
        if (token.isEmpty())
            continue;
        request->setValue(QStringLiteral("Bearer ") + token, QStringLiteral("Authorization"));
        OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
        manager->addWithRequest(*request, [this, guard, batch, index](const OVResponse &response) {
            // On the transfer's thread: held until the answer is handled, so the synchronizer's
            // destructor waits for it.
            if (const Pass synchronizer = guard.lock())
                handleConfirmationAnswer(batch, index, response);
        });
        return true;
    }
    releaseConfirmationHold();
    return false;
}

void OVDocumentDownloadsSync::releaseConfirmationHold()
{
    OVDataTransferManager::BatchHold hold;
    {
        QMutexLocker locker(&m_mutex);
        hold = std::move(m_confirmationHold);
    }
    hold.release();
}

void OVDocumentDownloadsSync::handleConfirmationAnswer(const std::shared_ptr<ConfirmationBatch> &batch, qsizetype index,
                                                       const OVResponse &answer)
{
    Document *document = batch->documents.at(index);
    const quint64 count = quint64(batch->documents.size());
    OVSynchronizerGuard<OVDocumentSynchronizer> guard(&m_synchronizer);
    // The service answers a confirmation with the record it stored: any body that reads as JSON
    // confirms. Anything else leaves the document to be sent again.
    const std::optional<QByteArray> &body = answer.data();
    bool readable = false;
    if (body && !body->isEmpty())
        readable = nlohmann::json::accept(body->constBegin(), body->constEnd());
    OVResponse response = answer;
    const std::optional<OVError> invalid = response.validate();
    const bool accepted = !invalid && readable;
    // Appended before this answer's operation ends, so the batch never runs dry in between; the
    // next request goes out before this answer is recorded.
    sendDownloadConfirmation(batch, index + 1);
    // Recorded on the documents' queue, ahead of the batch's closing save (which follows the end
    // of this answer's operation).
    batch->context->performBlock([this, guard, document, invalid, accepted] {
        // Taken once: the synchronizer may begin ending while this runs, and then waits for it.
        const Pass synchronizer = guard.lock();
        if (!synchronizer || document->isDeleted())
            return;
        if (invalid) {
            const QString message = QStringLiteral("Download of document ") + ovDocSyncOr(document->displayName(), "XXX")
                + QStringLiteral(" could not be confirmed. Error: ") + invalid->description();
            OVLog::error(message);
            synchronizer->setError(OVUtilities::errorWithTitle(OVLocalizedString("Document Download Error"), message));
            setConfirmationError(synchronizer->error());
        } else if (accepted) {
            document->setDownloadConfirmed(OVClock::now());
            // Saved with the batch: a confirmation lost to a kill is only sent again.
            m_confirmationSaves.recorded(document->managedObjectContext());
        } else {
            synchronizer->logConfirmationError(document);
        }
    });
    if (m_synchronizer.downloadDelegate()) {
        OVDispatch::async([guard, count, index] {
            const Pass synchronizer = guard.lock();
            if (OVTempSynchronizerDownloadDelegate *delegate = synchronizer ? synchronizer->downloadDelegate() : nullptr)
                delegate->didChangeNumberOfConfirmDownloads(count, quint64(index));
        });
    }
}

void OVDocumentDownloadsSync::logConfirmationError(Document *document)
{
    const QString message = QStringLiteral("Download of document ") + ovDocSyncOr(document ? document->displayName() : QString(), "XXX")
        + QStringLiteral(" could not be confirmed. Did not find TRUE in body");
    OVLog::error(message);
    m_synchronizer.setError(OVUtilities::errorWithTitle(OVLocalizedString("Document Download Error"), message));
    setConfirmationError(m_synchronizer.error());
}

std::optional<OVError> OVDocumentDownloadsSync::confirmationError() const
{
    QMutexLocker locker(&m_mutex);
    return m_confirmationError;
}

void OVDocumentDownloadsSync::setConfirmationError(const std::optional<OVError> &error)
{
    QMutexLocker locker(&m_mutex);
    m_confirmationError = error;
}
