// 1,000 documents of 100 kB from the loopback server's document service: the documentation
// synchronisation (folders document, read confirmations, the choice of what to fetch, the
// downloads with their MD5 check and bookkeeping, the download confirmations) against curl
// fetching the same files in one process over one reused connection, as the client does (its
// transfers run one at a time). Both go through the loopback server as their HTTP proxy, so they
// name the same per-tenant host. BM_DocumentDownloads times the download batch alone, up to the
// last file checked and recorded: the transfers that curl does too (the run adds the metadata
// and one download confirmation request per document); its counter confirmations_s is the time
// from the last file to the batch's end (the confirmations, one after the other). BM_DocumentMetadata
// times the metadata step alone and counts its progress texts.
#include "core/OVPathUtilities.h"
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "documentation/sync/OVTempSynchronizerDownloadDelegate.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "network/OVDownloadManager.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/BenchAppHome.h"
#include "support/BenchDownloads.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr int documentCount = 1000;
constexpr int fileSize = 100 * 1024;
const QString benchServiceHost = QStringLiteral("document.acme.ops.example.test");

struct DocBenchSetup : BenchDownloadSetup // files by version id
{
    DocBenchSetup()
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < documentCount; ++i) {
            const QByteArray bytes = benchPatternFile(i, fileSize);
            const QString version = QStringLiteral("v-%1").arg(i);
            files.insert(version, bytes);
            const std::string hash = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
            list.push_back({{"guid", "d-" + std::to_string(i)},
                            {"folder_guid", "f"},
                            {"display_name", "Document " + std::to_string(i)},
                            {"versions",
                             {{{"guid", version.toStdString()},
                               {"created_at", "2026-01-01T00:00:00.000Z"},
                               {"file_hash", hash},
                               {"file_name", "doc.pdf"}}}}});
        }
        const QByteArray folders =
            QByteArray::fromStdString(nlohmann::json{{"folders", {{{"guid", "f"}, {"display_name", "F"}, {"documents", list}}}}}.dump());
        server->on("GET", "/folders", LocalHttpResponse::json(folders));
        server->on("GET", "/confirmations", LocalHttpResponse::json(QByteArray(R"({"confirmations":[]})")));
        server->on("POST", "/confirmations", LocalHttpResponse::json(QByteArray("true")));
        server->onRegex("GET", QStringLiteral("/documents/[^/]+/versions/([^/]+)/download"), [this](const LocalHttpRequest &request) {
            return LocalHttpResponse::bytes(files.value(request.pathCaptures.value(0)));
        });
        useServerAsProxy();
        TestSignIn::signInSecondGeneration(QStringLiteral("http://ops.example.test"));
    }

    // Back to a device that holds none of the files (and, with metadata, none of the records).
    void clearDevice(bool metadata)
    {
        benchClearFolder(OVPathUtilities::orvantaDocumentsFolderPath());
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        if (metadata) {
            OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentDocumentationReleaseID"));
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, context))
                context->deleteObject(object);
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(), true, context))
                context->deleteObject(object);
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(DocumentVersion::entityName(), QString(), true, context))
                context->deleteObject(object);
        } else {
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(DocumentVersion::entityName(), QString(), true, context))
                static_cast<DocumentVersion *>(object)->setIsDownloaded(false);
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(), true, context)) {
                static_cast<Document *>(object)->setDownloadedAt(QDateTime());
                static_cast<Document *>(object)->setDownloadConfirmed(QDateTime());
            }
        }
        context->save();
        TestWait::processEventsFor(10);
    }
};


DocBenchSetup &docBenchSetup()
{
    static DocBenchSetup instance;
    return instance;
}

qint64 downloadedVersions()
{
    return qint64(CoreDataHelper::allVersionsDownloaded(true, OVPersistency::sharedPersistency()->managedObjectContext()).size());
}

void BM_DocumentSyncRun(benchmark::State &state)
{
    DocBenchSetup &s = docBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearDevice(true);
        state.ResumeTiming();
        OVSynchronizeDocuments module;
        TestModuleRunRecorder end;
        module.setDelegate(&end);
        module.activate();
        module.synchronize();
        benchWaitInEventLoop([&end] { return end.ended(); }, 600000);
        state.PauseTiming();
        module.setDelegate(nullptr);
        if (end.lastError() || module.warning() || downloadedVersions() != documentCount) {
            const std::string why = "the synchronisation did not fetch every document: "
                                    + (end.lastError() ? end.lastError()->description().toStdString() : std::string("no error"))
                                    + ", " + std::to_string(downloadedVersions()) + " downloaded";
            state.SkipWithError(why.c_str());
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(documentCount) * fileSize);
}

// The metadata step alone on a device without records: the change check, the folders document
// fetched, parsed into 1,000 documents with their versions and saved; the progress texts go to the
// main thread as the module sends them.
void BM_DocumentMetadata(benchmark::State &state)
{
    DocBenchSetup &s = docBenchSetup();
    std::atomic<int> texts{0};
    for (auto _ : state) {
        state.PauseTiming();
        s.clearDevice(true);
        texts = 0;
        state.ResumeTiming();
        OVDocumentSynchronizer synchronizer;
        std::atomic<bool> read{false};
        std::optional<OVError> error;
        synchronizer.fetchMetadataWithProgressHandler(
            [&texts](const QString &) { OVDispatch::async([&texts] { ++texts; }); },
            [&read, &error](const std::optional<OVError> &e) {
                error = e;
                read = true;
            });
        benchWaitInEventLoop([&read] { return read.load(); }, 600000);
        state.PauseTiming();
        if (error || CoreDataHelper::countForEntity(Document::entityName(), OVPersistency::sharedPersistency()->managedObjectContext()) != documentCount) {
            state.SkipWithError("the metadata did not arrive");
            break;
        }
        TestWait::processEventsFor(10);
        state.counters["progress_texts"] = texts.load();
        state.ResumeTiming();
    }
}

class DocBenchBatchEnd : public OVTempSynchronizerDownloadDelegate
{
public:
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> finished{0};
    QElapsedTimer clock;
    std::atomic<qint64> lastFileNs{0};
    void didStartDownloadingItem(Document *) override {}
    void didChangeProgress(double, Document *, quint64, quint64) override {}
    void didFinishDownloadingItem(Document *, const std::optional<OVError> &error) override
    {
        if (error)
            ++failures;
        if (++finished == documentCount)
            lastFileNs = clock.nsecsElapsed();
    }
    void didChangeNumberOfDownloads(quint64) override {}
    std::atomic<qint64> firstConfirmationNs{0};
    void didChangeNumberOfConfirmDownloads(quint64, quint64) override
    {
        if (!firstConfirmationNs)
            firstConfirmationNs = clock.nsecsElapsed();
    }
    std::atomic<qint64> doneNs{0};
    void didFinishDownload() override
    {
        doneNs = clock.nsecsElapsed();
        done = true;
    }
};

void BM_DocumentDownloads(benchmark::State &state)
{
    DocBenchSetup &s = docBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearDevice(false);
        OVDocumentSynchronizer synchronizer;
        if (CoreDataHelper::countForEntity(Document::entityName(), OVPersistency::sharedPersistency()->managedObjectContext()) != documentCount) {
            OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
            std::atomic<bool> read{false};
            synchronizer.fetchMetadataWithProgressHandler({}, [&read](const std::optional<OVError> &) { read = true; });
            benchWaitInEventLoop([&read] { return read.load(); }, 600000);
            TestWait::processEventsFor(10);
        }
        QList<DocumentVersion *> versions;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(), true,
                                                                                synchronizer.childManagedObjectContext()))
                versions.append(static_cast<Document *>(object)->lastVersion());
        });
        if (versions.size() != documentCount) {
            state.SkipWithError("the metadata did not arrive");
            break;
        }
        DocBenchBatchEnd end;
        synchronizer.setDownloadDelegate(&end);
        const int connectionsBefore = s.server->connectionCount();
        state.ResumeTiming();
        end.clock.start();
        synchronizer.downloadWithVersions(versions);
        benchWaitInEventLoop([&end] { return end.done.load(); }, 600000);
        // The time until the last file was checked and recorded; the confirmations that follow
        // (one request per document) are the synchronisation's, not the transfer's.
        state.SetIterationTime(double(end.lastFileNs.load()) / 1e9);
        state.PauseTiming();
        if (end.failures || downloadedVersions() != documentCount) {
            state.SkipWithError("a download failed");
            break;
        }
        state.counters["connections"] = s.server->connectionCount() - connectionsBefore;
        state.counters["first_confirmation_s"] = double(end.firstConfirmationNs.load()) / 1e9;
        // From the last file checked to the batch's end: the records' save and the confirmations.
        state.counters["confirmations_s"] = double(end.doneNs.load() - end.lastFileNs.load()) / 1e9;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(documentCount) * fileSize);
}

// The transfer layer alone on the same files (no check, no records): through the loopback server
// as proxy with the service's host name, as the synchronisation goes, and straight to 127.0.0.1.
void docBenchPlainDownloads(benchmark::State &state, bool viaProxy)
{
    DocBenchSetup &s = docBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        benchClearFolder(s.curlTarget.path());
        state.ResumeTiming();
        std::atomic_bool done{false};
        std::atomic_int failures{0};
        auto manager = std::make_shared<OVDownloadManager>([&](const std::optional<OVError> &) { done = true; });
        for (int i = 0; i < documentCount; ++i) {
            const QString path = QStringLiteral("/documents/d-%1/versions/v-%1/download").arg(i);
            const QUrl url = viaProxy ? QUrl(QStringLiteral("http://") + benchServiceHost + path) : s.server->url(path);
            manager->createDownloadOperation(url, QUrl::fromLocalFile(s.curlTarget.filePath(QStringLiteral("%1.pdf").arg(i))), nullptr,
                                             [&](const OVDownloadResult &result) {
                                                 if (result.error())
                                                     ++failures;
                                             });
        }
        manager.reset();
        benchWaitInEventLoop([&done] { return done.load(); }, 600000);
        if (failures)
            state.SkipWithError("a download failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(documentCount) * fileSize);
}

void BM_DocumentPlainDownloadsViaProxy(benchmark::State &state) { docBenchPlainDownloads(state, true); }
void BM_DocumentPlainDownloadsDirect(benchmark::State &state) { docBenchPlainDownloads(state, false); }

void BM_DocumentCurlOneConnection(benchmark::State &state)
{
    DocBenchSetup &s = docBenchSetup();
    QList<QPair<QString, QString>> fetches;
    for (int i = 0; i < documentCount; ++i)
        fetches.append({QStringLiteral("http://%1/documents/d-%2/versions/v-%2/download").arg(benchServiceHost).arg(i),
                        s.curlTarget.filePath(QStringLiteral("%1.pdf").arg(i))});
    s.runCurl(state, QStringLiteral("curl.config"), fetches, {});
    state.SetBytesProcessed(state.iterations() * qint64(documentCount) * fileSize);
}

// One run per repetition, alternating so that both see the same load; compare the medians.
BENCHMARK(BM_DocumentSyncRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_DocumentMetadata)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_DocumentDownloads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_DocumentPlainDownloadsViaProxy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_DocumentPlainDownloadsDirect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(3);
BENCHMARK(BM_DocumentCurlOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}
