/*
 * Runs a news synchronisation: fetches the list, merges it into the news and versions of the child
 * context, downloads the missing files, checks their hashes, renames them into place and then
 * reports the end. A first-generation server takes a shorter path that writes its list straight to
 * the news-ticker file. Each run has a number, and late callbacks compare theirs with the current
 * one before they touch the run's state. Work hops between transfer threads, the context's queue
 * and blocks posted with OVDispatch::async, and a guard stands in for the object across those
 * hops. The mutex covers the managers, the download table, the run's first error and the flag that
 * its end was reported.
 */
#include "news/OVNewsSynchronizer.h"

#include "core/OVDateFormatter.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "network/OVDataTransferManager.h"
#include "network/OVDownloadManager.h"
#include "network/OVDownloadOperation.h"
#include "network/OVRequestBuilder.h"
#include "network/OVRequestManager.h"
#include "network/OVResponse.h"
#include "news/OVNewsSyncHooks.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "preferences/OVPreferences.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QSet>
#include <cmath>
#include <cstdio>
#include <QStringDecoder>
#include <nlohmann/json.hpp>

namespace {

// A text member, or none when the member is missing or of another type.
std::optional<QString> ovNewsSyncText(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    // The type is tested before the read because get<std::string>() throws on a number or a null.
    if (it == record.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

// An absent text becomes an empty string instead of a JSON null, so the dictionaries below hold a
// string under these keys whatever the server sent.
QJsonValue ovNewsSyncTextOrEmpty(const nlohmann::json &record, const char *key)
{
    return ovNewsSyncText(record, key).value_or(QString(QLatin1String("")));
}

// A date text in the form the entities read, or null when it is missing or no known form.
QJsonValue ovNewsSyncDate(const nlohmann::json &record, const char *key)
{
    const std::optional<QString> text = ovNewsSyncText(record, key);
    if (!text)
        return QJsonValue::Null;
    const QString normalised = OVDateFormatter::synchronizerDateFormatter(*text);
    return normalised.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(normalised);
}

// An integer member; a numeric text is converted; anything else is 0.
qint64 ovNewsSyncInteger(const nlohmann::json &record, const char *key)
{
    const auto it = record.find(key);
    if (it == record.end())
        return 0;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_number_float()) {
        // The cast cuts toward zero, so 2.9 gives 2. The range is tested first because converting
        // a double outside the 64-bit range is undefined; a NaN fails the comparisons and gives 0.
        const double value = it->get<double>();
        return value > -9.0e18 && value < 9.0e18 ? qint64(value) : 0;
    }
    if (it->is_string()) {
        bool ok = false;
        // The text " 12 " gives 12, while "12a" and "1.5" do not convert and give 0.
        const qint64 value = QString::fromStdString(it->get<std::string>()).trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    return 0;
}

// Translates the server's keys into those updateNewsWithDictionary() is given. A missing guid
// would end as an empty id here, so readNews() tests for the guid before it calls this.
QJsonObject ovNewsSyncNewsDictionary(const nlohmann::json &item)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovNewsSyncTextOrEmpty(item, "guid"));
    d.insert(QStringLiteral("title"), ovNewsSyncTextOrEmpty(item, "title"));
    d.insert(QStringLiteral("createdAt"), ovNewsSyncDate(item, "created_at"));
    d.insert(QStringLiteral("validFrom"), ovNewsSyncDate(item, "valid_from"));
    d.insert(QStringLiteral("validTo"), ovNewsSyncDate(item, "valid_to"));
    d.insert(QStringLiteral("sortOrder"), ovNewsSyncInteger(item, "sort_order"));
    const auto fixed = item.find("is_fixed");
    // Only a JSON true counts: the text "true" or the number 1 leaves the item not fixed.
    d.insert(QStringLiteral("isFixed"), fixed != item.end() && fixed->is_boolean() && fixed->get<bool>());
    return d;
}

// The same translation for one entry of an item's "versions". The fileGuid comes from "news_guid",
// and readNews() looks the stored version up by it together with the id.
QJsonObject ovNewsSyncVersionDictionary(const nlohmann::json &version)
{
    QJsonObject d;
    d.insert(QStringLiteral("id"), ovNewsSyncTextOrEmpty(version, "guid"));
    // The server's one date serves as the creation date and as the file's modification date.
    const QJsonValue created = ovNewsSyncDate(version, "created_at");
    d.insert(QStringLiteral("createdAt"), created);
    d.insert(QStringLiteral("fileModifiedAt"), created);
    d.insert(QStringLiteral("revision"), ovNewsSyncTextOrEmpty(version, "revision"));
    d.insert(QStringLiteral("comment"), ovNewsSyncTextOrEmpty(version, "comment"));
    d.insert(QStringLiteral("fileGuid"), ovNewsSyncTextOrEmpty(version, "news_guid"));
    d.insert(QStringLiteral("fileHash"), ovNewsSyncTextOrEmpty(version, "file_hash"));
    const auto size = version.find("file_size");
    // Stricter than the sort order: a size sent as text or as a fraction counts as 0.
    d.insert(QStringLiteral("fileSize"), size != version.end() && size->is_number_integer() ? size->get<qint64>() : qint64(0));
    d.insert(QStringLiteral("fileMimeType"), ovNewsSyncTextOrEmpty(version, "file_mimeType"));
    d.insert(QStringLiteral("fileName"), ovNewsSyncTextOrEmpty(version, "file_name"));
    return d;
}

OVError ovNewsSyncReadError(const QString &text)
{
    return OVUtilities::errorWithTitle(OVLocalizedString("Read Metadata Error"), text);
}

} // namespace

OVNewsSynchronizer::OVNewsSynchronizer(QObject *parent) : OVSynchronizer(parent) {}

OVNewsSynchronizer::~OVNewsSynchronizer()
{
    // The downloads' callbacks read this synchronizer's members, on transfer threads and the
    // child context's queue: from here on none starts, what is on its way is cancelled, and those
    // already running end before any member goes.
    beginEnding();
    // Late work of a run checks the run number and finds none left.
    m_run.store(0);
    std::shared_ptr<OVDataTransferManager> downloads;
    std::shared_ptr<OVDataTransferManager> request;
    {
        // The managers are moved out under the lock and cancelled after it is released, so a
        // callback that needs m_mutex in the meantime is not held up by the cancelling.
        QMutexLocker locker(&m_mutex);
        downloads = std::move(m_downloadManager);
        request = std::move(m_newsRequestManager);
        m_downloadsDictionary.clear();
    }
    if (downloads)
        downloads->cancelAll();
    if (request)
        request->cancelAll();
    waitForCallbacks();
}

// ---------------------------------------------------------------------------------------------
// Run

std::optional<OVError> OVNewsSynchronizer::newsDownloadError()
{
    // The domain is a preference. Without one there is no error to return, and the caller has to
    // bring its own, as synchronize() does with value_or().
    const QString domain = OVPreferences::sharedInstance()->errorDomain();
    if (domain.isEmpty())
        return std::nullopt;
    return OVError(domain, -1, OVLocalizedString("Error"), OVLocalizedString("Failed to download News"));
}

// Starts a run unless one is going on. A refused start, or a first-generation server whose version
// is unknown or too old, ends before this returns; otherwise the end comes later through the
// callbacks, by way of the delegate and runEnded().
void OVNewsSynchronizer::synchronize()
{
    if (syncState() == OVSyncStateSynchronizing) {
        // A second start leaves the running run alone; it reports its own end.
        OVLog::warning(QStringLiteral("News: a synchronisation is already running"));
        return;
    }
    setReport(OVLocalizedString("downloading News"));
    // fetch_add() returns the value before the addition: with 4 stored, the member becomes 5 and
    // so does run. The number changes before the members are cleared, so that callbacks of run 4
    // no longer count as current.
    const quint64 run = m_run.fetch_add(1) + 1;
    {
        QMutexLocker locker(&m_mutex);
        m_runError.reset();
        m_finishSent = false;
        m_downloadsDictionary.clear();
    }
    // An error left from the last run has to go too, since readNews() deletes nothing while one is
    // set.
    setError(std::nullopt);
    if (!canSynchronize()) {
        // The fallback covers an empty error domain, so a refused run ends with an error in either
        // case.
        const std::optional<OVError> refused = newsDownloadError().value_or(
            OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Failed to download News"), -1));
        noteError(run, refused);
        finishSynchronization(run);
        return;
    }
    setProgress(0);
    // Set before any request goes out: stop() acts only in this state, and readNews() looks at the
    // state to decide whether it may delete.
    setSyncState(OVSyncStateSynchronizing);
    if (!OVPreferences::sharedInstance()->isOrvanta20()) {
        synchronizeWithFirstGenerationServer(run);
        return;
    }
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    // The callback carries the guard instead of this, and the guard is tested after the hop,
    // because the synchronizer may be destroyed while the block is waiting.
    fetchMetadataWithProgressHandler({}, [guard, run](const std::optional<OVError> &error) {
        OVDispatch::async([guard, run, error] {
            if (guard)
                guard->metadataSynchronized(run, error);
        });
    });
}

// Reports the cancelled end at once and without an error. Work still on its way later reaches
// finishSynchronization(), which finds the end already reported, releases the managers and moves
// the state on to finished without telling the delegate again.
void OVNewsSynchronizer::stop()
{
    OVSynchronizer::stop();
    if (syncState() != OVSyncStateSynchronizing)
        return;
    setReport(OVLocalizedString("module %1 was cancelled").arg(OVLocalizedString("News")));
    setSyncState(OVSyncStateCancelled);
    setProgress(1.0);
    {
        QMutexLocker locker(&m_mutex);
        m_finishSent = true;
    }
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, std::nullopt);
    Q_EMIT runEnded();
}

// The first error of a run wins: when two downloads fail, the end reports the one noted first. An
// empty error and one from an earlier run are ignored, so callers can pass on whatever they got.
void OVNewsSynchronizer::noteError(quint64 run, const std::optional<OVError> &error)
{
    if (!error || !isCurrentRun(run))
        return;
    QMutexLocker locker(&m_mutex);
    if (!m_runError)
        m_runError = error;
}

void OVNewsSynchronizer::metadataSynchronized(quint64 run, const std::optional<OVError> &error)
{
    if (!isCurrentRun(run))
        return;
    // A parse failure was recorded by the parse step; the run keeps the first error it met.
    noteError(run, this->error());
    noteError(run, error);
    // Missing files are fetched also after a failed or unchanged metadata step.
    downloadPendingNews(run);
}

// Looks for entries without a file on the context's queue, where the news objects have to be used,
// and hands them to downloadWithNewsArray(). A stopped run or an empty result goes to
// finishSynchronization() instead, posted so that the reports to the delegate do not run on that
// queue.
void OVNewsSynchronizer::downloadPendingNews(quint64 run)
{
    OVManagedObjectContext *context = childManagedObjectContext();
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    context->performBlock([guard, run, context] {
        // Taken once for the whole block: the destructor waits for it.
        const OVSynchronizerPass<OVNewsSynchronizer> synchronizer = guard.lock();
        if (!synchronizer || synchronizer->isStopped(run)) {
            OVDispatch::async([guard, run] {
                if (guard)
                    guard->finishSynchronization(run);
            });
            return;
        }
        QList<OVNews *> missing;
        // Goes over the stored news and not just the latest list, so a file that an earlier run
        // left missing is asked for again.
        for (OVNews *news : CoreDataHelper::allNewsInManagedObjectContext(context)) {
            if (!news->isDownloaded())
                missing.append(news);
        }
        if (missing.isEmpty()) {
            OVDispatch::async([guard, run] {
                if (guard)
                    guard->finishSynchronization(run);
            });
            return;
        }
        synchronizer->downloadWithNewsArray(missing);
    });
}

// Asks a first-generation server for its whole list and keeps the answer as a file, without making
// news or version objects. There are no separate file downloads on this path, so the run ends with
// this one answer.
void OVNewsSynchronizer::synchronizeWithFirstGenerationServer(quint64 run)
{
    const QString backend = OVPreferences::sharedInstance()->backendVersion();
    if (backend.isEmpty()) {
        // Without a known server version there is nothing to ask; the run must still end.
        noteError(run, OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                   OVLocalizedString("The server's version is not known: the news cannot be downloaded"), -1));
        finishSynchronization(run);
        return;
    }
    // A server at 3.3 makes the comparison positive, and the run ends without an error and without
    // a request; 3.4 itself goes on.
    if (OVUtilities::compareVersion(QStringLiteral("3.4"), backend) > 0) {
        finishSynchronization(run);
        return;
    }
    // The stored second-generation entries go before the first-generation list comes.
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    if (main) {
        // Waits for the block, so the deletion has been carried out and saved before the request
        // is sent.
        main->performBlockAndWait([main] {
            const QList<OVNews *> stored = CoreDataHelper::allNewsInManagedObjectContext(main);
            for (OVNews *news : stored)
                main->deleteObject(news);
            if (!stored.isEmpty())
                OVPersistency::sharedPersistency()->saveContext();
        });
    }
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    auto manager = std::make_shared<OVRequestManager>();
    {
        // The member keeps the manager alive while the request is running and lets the destructor
        // cancel it.
        QMutexLocker locker(&m_mutex);
        m_newsRequestManager = manager;
    }
    manager->addWithRequest(OVRequestBuilder().getNewsRequest(), [guard, run](OVResponse response) {
        // Error and data are taken out of the response before the hop, so the posted block works
        // on its own copies.
        std::optional<OVError> error = response.validate();
        const QByteArray answer = response.data().value_or(QByteArray());
        OVDispatch::async([guard, run, error, answer] {
            if (!guard || !guard->isCurrentRun(run))
                return;
            if (error) {
                // stop() has already reported this run, so the request's error is dropped and only
                // the cleanup is left to do.
                if (guard->syncState() == OVSyncStateCancelled) {
                    guard->finishSynchronization(run);
                    return;
                }
                // A failed request reports its own end here, because finishSynchronization() would
                // replace the failed state with the finished one.
                guard->noteError(run, error);
                guard->setError(error);
                guard->setSyncState(OVSyncStateFailed);
                guard->setProgress(1.0);
                guard->setReport(OVLocalizedString("error sync at News"));
                {
                    // The flag is tested and set under one lock, so a stop() that comes in between
                    // cannot lead to a second report. The delegate is called after the lock is
                    // released and can call back into this object.
                    QMutexLocker locker(&guard->m_mutex);
                    if (guard->m_finishSent)
                        return;
                    guard->m_finishSent = true;
                }
                if (OVSynchronizeModuleDelegate *owner = guard->delegate())
                    owner->synchronizeDidSynchWithError(guard, error);
                Q_EMIT guard->runEnded();
                return;
            }
            // A stopped run leaves the news-ticker file as it is.
            if (guard->syncState() != OVSyncStateCancelled)
                storeNewsResult(answer);
            // The delegate gets this preflight report before the final one, which
            // finishSynchronization() sends.
            if (OVSynchronizeModuleDelegate *owner = guard->delegate())
                owner->synchronizeDidSynchPreFlightWithError(guard, guard->error());
            guard->finishSynchronization(run);
        });
    });
}

// Takes the JSON text out of the answer's GetNewsResult element, checks it and writes it over the
// news-ticker file. False, with the old file kept, when the element is missing or empty, the text
// is not usable or the write fails.
bool OVNewsSynchronizer::storeNewsResult(const QByteArray &answer)
{
    OVError parseError;
    const OVXMLDocument document(answer, 0, &parseError);
    // local-name() finds the element whatever namespace or prefix the answer gives it.
    const QList<OVXMLNode> nodes = document.nodesForXPath(QStringLiteral("//*[local-name()='GetNewsResult']/text()"));
    if (nodes.isEmpty())
        return false;
    const QString text = nodes.first().stringValue();
    if (text.isEmpty())
        return false;
    // Only a list the news page can read replaces the one it shows.
    const QByteArray bytes = text.toUtf8();
    OVError jsonError;
    if (!metadataJSONIsUsable(bytes, &jsonError)) {
        OVLog::error(QStringLiteral("News: the GetNews result is no JSON document, the news-ticker file is kept: ") + jsonError.description());
        return false;
    }
    QDir().mkpath(OVPathUtilities::orvantaNewstickerFolderPath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so the page finds
    // the old list or the new one but no half-written file. When open, write or commit fails, the
    // old list stays.
    QSaveFile file(newstickerFilePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        OVLog::error(QStringLiteral("News: could not write %1").arg(newstickerFilePath()));
        return false;
    }
    return true;
}

// Ends the run once the download table is empty; while an entry is left it returns, and
// downloadEnded() calls it again. The managers are released for a stopped run too, but the
// delegate and runEnded() hear only of an end that was not reported before.
void OVNewsSynchronizer::finishSynchronization(quint64 run)
{
    if (!isCurrentRun(run))
        return;
    {
        QMutexLocker locker(&m_mutex);
        if (!m_downloadsDictionary.isEmpty())
            return;
    }
    // Read before the state is set to finished below, which would hide the cancellation.
    const bool stopped = syncState() == OVSyncStateCancelled;
    std::optional<OVError> runError;
    bool reported = false;
    {
        QMutexLocker locker(&m_mutex);
        runError = m_runError;
        // Reading and setting the flag under the same lock lets just one of two competing calls
        // report the end.
        reported = m_finishSent;
        m_finishSent = true;
        m_downloadManager.reset();
        m_newsRequestManager.reset();
    }
    setProgress(1.0);
    // The state is finished even when a download failed; the failure travels separately, through
    // setError() and the delegate's error argument.
    setSyncState(OVSyncStateFinished);
    if (stopped || reported)
        return; // the stop already reported the end of this run
    setError(runError);
    // Tested first because calling an empty std::function throws. A run that was stopped or
    // already reported has returned above and leaves the count of new news alone.
    if (const auto &reset = OVNewsSyncHooks::shared().resetNewsTickerNewContent; OVSeams::filled(reset, "OVNewsSyncHooks::resetNewsTickerNewContent"))
        reset();
    setReport(OVLocalizedString("module %1 has been synchronized").arg(OVLocalizedString("Home")));
    if (OVSynchronizeModuleDelegate *owner = delegate())
        owner->synchronizeDidSynchWithError(this, runError);
    Q_EMIT runEnded();
}

// Entries leave the table in downloadEnded(), so a file that has arrived but is still being
// checked or saved counts as running.
qsizetype OVNewsSynchronizer::runningDownloads() const
{
    QMutexLocker locker(&m_mutex);
    return m_downloadsDictionary.size();
}

// ---------------------------------------------------------------------------------------------
// Files

void OVNewsSynchronizer::downloadWithNewsArray(const QList<OVNews *> &news)
{
    const quint64 run = m_run.load();
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    // This handler only notes the manager's errors. The end of the run is worked out from the
    // table, one downloadEnded() for each entry.
    auto manager = std::make_shared<OVDownloadManager>([guard, run](const std::optional<OVError> &error) {
        if (const OVSynchronizerPass<OVNewsSynchronizer> synchronizer = guard.lock())
            synchronizer->noteError(run, error);
    });
    {
        QMutexLocker locker(&m_mutex);
        // Stored before the loop, because downloadOperation() takes the manager from this member
        // and refuses an entry when it is null.
        m_downloadManager = manager;
        m_downloadsDictionary.clear();
    }
    // All operations are built and entered in the table before the manager gets them. If they were
    // handed over one by one, a quick first download could empty the table and end the run while
    // others were still to come.
    QList<std::shared_ptr<OVDataTransferOperation>> operations;
    for (OVNews *entry : news) {
        if (std::shared_ptr<OVDownloadOperation> operation = downloadOperation(run, entry))
            operations.append(operation);
    }
    // No entry could be downloaded, so no completion would come to end the run; the errors are
    // already noted.
    if (operations.isEmpty()) {
        OVDispatch::async([guard, run] {
            if (guard)
                guard->finishSynchronization(run);
        });
        return;
    }
    manager->appendOperations(operations);
}

// Builds the download of one entry and enters it in the table under the entry's id. Returns null
// and notes an error when there is no version with a file, no target path, no id or no manager; a
// null news gives null without an error. It reads the news object, so it belongs on the context's
// queue.
std::shared_ptr<OVDownloadOperation> OVNewsSynchronizer::downloadOperation(quint64 run, OVNews *news)
{
    if (!news)
        return nullptr;
    OVNewsVersion *version = news->lastVersion();
    // Id and title are read here, on the context's queue, so the progress callbacks can use copies
    // and leave the news object alone.
    const QString id = news->ovUIID();
    const QString title = news->title();
    const QString target = news->localURL();
    std::optional<QUrl> address;
    if (version && !version->fileGuid().isEmpty())
        address = moduleServiceURL(QStringLiteral("news"), {QStringLiteral("news"), news->newsEntryID(), QStringLiteral("versions"),
                                                            version->ovUIID(), QStringLiteral("download")});
    std::shared_ptr<OVDataTransferManager> manager;
    {
        // The local pointer keeps the manager alive even if finishSynchronization() resets the
        // member meanwhile.
        QMutexLocker locker(&m_mutex);
        manager = m_downloadManager;
    }
    if (!address || target.isEmpty() || id.isEmpty() || !manager) {
        noteError(run, OVUtilities::errorWithText(
                           OVLocalizedString("The news \"%1\" names no file that can be downloaded").arg(title)));
        return nullptr;
    }
    QDir().mkpath(OVPathUtilities::orvantaNewsFolderPath());
    OVURLRequest request = OVRequestBuilder::getBaseRequestWithToken(accessToken());
    request.setHttpMethod(QStringLiteral("GET"));
    request.setUrl(*address);
    // The file in place stays until the new one has arrived and matched its hash.
    const QString temporary = target + QStringLiteral(".download");
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    auto operation = manager->makeDownloadOperation(
        request, QUrl::fromLocalFile(temporary),
        [guard, run, title] {
            OVDispatch::async([guard, run, title] {
                if (guard && !guard->isStopped(run))
                    guard->setSecondaryReport(QStringLiteral("News: 0% - %1").arg(title));
            });
        },
        [guard, run, title](qint64, qint64 written, qint64 expected, double fraction) {
            OVDispatch::async([guard, run, title, written, expected, fraction] {
                // The run may have been stopped while the block was waiting, and its late progress
                // must not overwrite the report.
                if (!guard || guard->isStopped(run))
                    return;
                // The percentage is rounded up: a fraction of 0.421 shows as 43%. When the size is
                // not known, the bytes written so far are shown instead.
                if (fraction >= 0 && expected > 0) {
                    if (!title.isEmpty())
                        guard->setSecondaryReport(QStringLiteral("News: %1% - %2").arg(std::ceil(fraction * 100), 0, 'f', 0).arg(title));
                } else {
                    guard->setSecondaryReport(QStringLiteral("News: %1 - %2").arg(OVUtilities::humanReadableSize(written), title));
                }
            });
        },
        [guard, run, news, id, temporary](const OVDownloadResult &result) {
            OVDispatch::async([guard, run, news, id, temporary, result] {
                // With the synchronizer gone nobody would pick up the temporary file, so it is
                // removed here.
                if (!guard) {
                    QFile::remove(temporary);
                    return;
                }
                // The completion is called from the context's queue, hence the second hop before
                // downloadEnded().
                guard->finishDownload(run, result, news, temporary, [guard, run, id](const std::optional<OVError> &error) {
                    OVDispatch::async([guard, run, id, error] {
                        if (guard)
                            guard->downloadEnded(run, id, error);
                    });
                });
            });
        });
    {
        QMutexLocker locker(&m_mutex);
        m_downloadsDictionary.insert(id, operation);
    }
    return operation;
}

// Checks a finished download on the context's queue, moves it into place and saves the entry. Each
// way out has to call completion once: the entry leaves the download table only through it, and
// without the call the run would not end.
void OVNewsSynchronizer::finishDownload(quint64 run, const OVDownloadResult &result, OVNews *news, const QString &temporary,
                                        std::function<void(const std::optional<OVError> &)> completion)
{
    // An outdated run gets no context and takes the failure path; downloadEnded() then ignores its
    // completion.
    OVManagedObjectContext *context = isCurrentRun(run) ? childManagedObjectContext() : nullptr;
    if (!context || !news) {
        QFile::remove(temporary);
        completion(OVUtilities::errorWithText(OVLocalizedString("The news entry of a finished download is gone")));
        return;
    }
    OVSynchronizerGuard<OVNewsSynchronizer> guard(this);
    context->performBlock([guard, run, result, news, temporary, completion] {
        // Taken once for the whole check: the destructor waits for it.
        const OVSynchronizerPass<OVNewsSynchronizer> synchronizer = guard.lock();
        auto fail = [&](const QString &message) {
            OVLog::error(message);
            QFile::remove(temporary);
            completion(OVUtilities::errorWithText(message));
        };
        const QString title = news->title();
        if (result.error()) {
            fail(QStringLiteral("Download of news %1 failed: %2").arg(title, result.error()->description()));
            return;
        }
        if (!synchronizer || synchronizer->isStopped(run)) {
            // A stopped run stores nothing.
            QFile::remove(temporary);
            completion(std::nullopt);
            return;
        }
        OVNewsVersion *version = news->lastVersion();
        const QString target = news->localURL();
        const QByteArray digest = OVCrypto::md5OfFile(temporary);
        if (!version || target.isEmpty() || digest.isEmpty()) {
            fail(QStringLiteral("Download of news %1 could not be read").arg(title));
            return;
        }
        // Both sides are put in upper case, so "ab12" matches "AB12". The digest is not empty at
        // this point, so a version without a hash matches nothing and its download is refused.
        const QString expected = version->fileHash().toUpper();
        const QString received = QString::fromLatin1(digest.toHex()).toUpper();
        if (expected != received) {
            fail(QStringLiteral("MD5 checksumError. News name: %1. Expected hash %2, downloaded hash %3")
                     .arg(title, expected.isEmpty() ? QStringLiteral("(none)") : expected, received));
            return;
        }
        // std::rename() replaces an existing file on POSIX systems, whereas QFile::rename() fails
        // when the target exists.
        if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(target).constData()) != 0) {
            fail(QStringLiteral("Download of news %1 could not be put in place").arg(title));
            return;
        }
        // Read from the final place, since the temporary path no longer exists after the rename.
        QFile file(target);
        if (file.open(QIODevice::ReadOnly))
            news->setContent(QString::fromUtf8(file.readAll()));
        // Set only once the file is in place, so a failed check leaves the version's download date
        // as it was.
        version->setDownloadedAt(OVClock::now());
        OVError saveError;
        // A failed save counts as this entry's error, although the file is already in its place.
        if (!OVPersistency::sharedPersistency()->saveChildContext(news->managedObjectContext(), &saveError)) {
            completion(saveError);
            return;
        }
        completion(std::nullopt);
    });
}

// Takes one entry off the table and ends the run with the last. Of three downloads, the first two
// calls leave 2 and 1 entries and return; the third finds the table empty. The error is noted
// before that, so the end can report it.
void OVNewsSynchronizer::downloadEnded(quint64 run, const QString &id, const std::optional<OVError> &error)
{
    if (!isCurrentRun(run))
        return;
    noteError(run, error);
    {
        QMutexLocker locker(&m_mutex);
        m_downloadsDictionary.remove(id);
        if (!m_downloadsDictionary.isEmpty())
            return;
    }
    // Called after the locked block has ended, because finishSynchronization() locks m_mutex
    // itself.
    finishSynchronization(run);
}

std::optional<QUrl> OVNewsSynchronizer::serverURL() const
{
    return moduleServiceURL(QStringLiteral("news"));
}

// Has the same file name as newstickerFilePath() but lies in the private folder: this one belongs
// to the metadata step, the other is what the news page reads.
QUrl OVNewsSynchronizer::metadataFileURL() const
{
    return QUrl::fromLocalFile(QDir(OVPathUtilities::orvantaPrivateFolderPath()).filePath(QStringLiteral("news.json")));
}

QString OVNewsSynchronizer::newstickerFilePath()
{
    return QDir(OVPathUtilities::orvantaNewstickerFolderPath()).filePath(QStringLiteral("news.json"));
}

// None when there is no service address. The versions are asked for along with the news because
// readNews() does not keep an item without an accepted version.
std::optional<OVURLRequest> OVNewsSynchronizer::baseRequest() const
{
    const std::optional<QUrl> service = serverURL();
    if (!service)
        return std::nullopt;
    return stateQueryRequest(OVRequestBuilder::urlByAppendingPathSegments(*service, QStringLiteral("news")),
                             {{QStringLiteral("includeVersions"), QStringLiteral("true")}});
}

std::optional<OVError> OVNewsSynchronizer::parseMetadata(const QByteArray &data, const ProgressHandler &progress)
{
    return handleJSONData(data, progress);
}

std::optional<OVError> OVNewsSynchronizer::handleJSONData(const QByteArray &data, const ProgressHandler &)
{
    return handleJSONDataInContext(data, childManagedObjectContext());
}

// Parses the list and hands its "news" member to readNews(). An oversized or unreadable document,
// or one without that member, sets the error and the failed state and leaves the stored news
// alone. A member that is no array is passed on as null, which readNews() treats like an empty
// list.
std::optional<OVError> OVNewsSynchronizer::handleJSONDataInContext(const QByteArray &data, OVManagedObjectContext *context)
{
    OVError jsonError;
    // A news list is small; one of many megabytes is no list the page could show.
    const std::optional<nlohmann::json> document =
        data.size() > newsMetadataSizeLimit ? std::nullopt : parseMetadataJSON(data, &jsonError);
    // An oversized list does not reach the parser, so the reason for the log line below is filled
    // in here.
    if (data.size() > newsMetadataSizeLimit)
        jsonError = OVUtilities::errorWithText(QStringLiteral("The news list has %1 bytes, more than %2").arg(data.size()).arg(newsMetadataSizeLimit));
    if (!document) {
        const OVError error = ovNewsSyncReadError(OVLocalizedString("JSON file could not be parsed"));
        setError(error);
        setSyncState(OVSyncStateFailed);
        OVLog::error(QStringLiteral("News JSON parsing error: ") + jsonError.description());
        return error;
    }
    const auto news = document->is_object() ? document->find("news") : document->end();
    if (!document->is_object() || news == document->end()) {
        const OVError error = ovNewsSyncReadError(OVLocalizedString("JSON structure is invalid: 'news' field missing"));
        setError(error);
        setSyncState(OVSyncStateFailed);
        OVLog::error(QStringLiteral("News JSON structure invalid: 'news' field missing"));
        return error;
    }
    readNews(news->is_array() ? &*news : nullptr, context);
    return std::nullopt;
}

// Merges the list into the context: updates or inserts news and versions by their ids, then
// deletes what was not accepted, if deleting was allowed at the start. Returns the news with at
// least one accepted version, in the list's order; nothing without a context.
QList<OVNews *> OVNewsSynchronizer::readNews(const nlohmann::json *jsonNewsArray, OVManagedObjectContext *context)
{
    if (!context)
        return {};
    QList<OVNewsVersion *> acceptedVersions;
    QList<OVNews *> keptNews;
    // Fetched before anything is inserted. The later deletion can go over just these versions,
    // because one inserted below is accepted in the same step.
    const QList<OVManagedObject *> storedVersions =
        CoreDataHelper::getObjectsForEntity(OVNewsVersion::entityName(), QString(), true, context);
    const QList<OVManagedObject *> storedNews = CoreDataHelper::getObjectsForEntity(OVNews::entityName(), QString(), true, context);

    // Decided once, before any item is read.
    const int state = syncState();
    const std::optional<OVError> earlierError = error();
    // An error set by an earlier step is enough to keep the stored news, even when the list is
    // empty.
    const bool mayDelete = state != OVSyncStateCancelled && state != OVSyncStateFailed && !earlierError;

    if (!jsonNewsArray || jsonNewsArray->empty()) {
        if (!mayDelete) {
            OVLog::warning(QStringLiteral("News will not be deleted due to sync state: %1, Error: %2")
                               .arg(state)
                               .arg(earlierError ? earlierError->description() : QStringLiteral("nil")));
            return {};
        }
        for (OVManagedObject *version : storedVersions)
            context->deleteObject(version);
        for (OVManagedObject *news : storedNews)
            context->deleteObject(news);
        // The news page reads this file, so it goes together with the entries; otherwise the page
        // would still show the deleted news.
        const QString ticker = newstickerFilePath();
        if (QFile::exists(ticker))
            QFile::remove(ticker);
        return {};
    }

    const bool testing = OVPreferences::sharedInstance()->isTesting();
    for (const nlohmann::json &item : *jsonNewsArray) {
        if (syncState() == OVSyncStateCancelled)
            break;
        // Without a guid a stored entry could not be found again on the next read, so such an item
        // is skipped.
        if (!item.is_object() || !ovNewsSyncText(item, "guid"))
            continue;
        const QJsonObject newsDictionary = ovNewsSyncNewsDictionary(item);
        const QString newsID = newsDictionary.value(QStringLiteral("id")).toString();
        OVNews *news = CoreDataHelper::newsById(newsID, context);
        if (!news)
            news = OVNews::insertNewObjectInContext(context);
        if (!news)
            continue;
        news->updateNewsWithDictionary(newsDictionary);

        bool accepted = false;
        const auto versions = item.find("versions");
        if (versions != item.end() && versions->is_array()) {
            for (const nlohmann::json &entry : *versions) {
                if (syncState() == OVSyncStateCancelled)
                    break;
                if (!entry.is_object())
                    continue;
                // A version without a state is unequal to "prod" as well, so outside testing it is
                // skipped like an unreleased one.
                if (!testing && ovNewsSyncText(entry, "state") != QStringLiteral("prod"))
                    continue;
                if (!ovNewsSyncText(entry, "guid"))
                    continue;
                const QJsonObject versionDictionary = ovNewsSyncVersionDictionary(entry);
                OVNewsVersion *version = CoreDataHelper::versionByNewsID(versionDictionary.value(QStringLiteral("fileGuid")).toString(),
                                                                         versionDictionary.value(QStringLiteral("id")).toString(), context);
                if (!version)
                    version = OVNewsVersion::insertNewObjectInContext(context);
                if (!version)
                    continue;
                version->updateVersionWithDictionary(versionDictionary);
                if (version->news() != news)
                    news->addNewsVersionObject(version);
                // Set again for each accepted version, so the last one in the list's order wins:
                // of A, B and C, with C not "prod" and testing off, B becomes the last version.
                news->setLastVersion(version);
                acceptedVersions.append(version);
                accepted = true;
            }
        }
        // The second test keeps a news that the list names twice from being returned twice.
        if (accepted && !keptNews.contains(news))
            keptNews.append(news);
    }

    if (mayDelete) {
        const QSet<OVNewsVersion *> keepVersions(acceptedVersions.cbegin(), acceptedVersions.cend());
        const QSet<OVNews *> keepNews(keptNews.cbegin(), keptNews.cend());
        for (OVManagedObject *object : storedVersions) {
            auto *version = static_cast<OVNewsVersion *>(object);
            if (!keepVersions.contains(version))
                context->deleteObject(version);
        }
        // Also the entries this read inserted without a released version.
        for (OVManagedObject *object : context->fetchObjectsForEntityName(OVNews::entityName())) {
            auto *news = static_cast<OVNews *>(object);
            if (!keepNews.contains(news))
                context->deleteObject(news);
        }
    }
    return keptNews;
}

// The -1 stands for no usable answer. The key is then not inserted, and a count already in the
// table stays.
void OVNewsSynchronizer::takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
{
    int count = -1;
    handleCheckChangesResponseData(data, &count);
    if (count >= 0)
        counts.insert(QStringLiteral("newContentNewsTicker"), count);
}

// Gives a flag and not a number of news: 1 when the server reports changes, 0 when it reports
// none. Without a usable answer the caller's value is left untouched.
void OVNewsSynchronizer::handleCheckChangesResponseData(const std::optional<QByteArray> &data, int *newContentNewsTicker)
{
    const std::optional<bool> changed = moduleChangesAnswer(data);
    if (newContentNewsTicker && changed)
        *newContentNewsTicker = *changed ? 1 : 0;
}
