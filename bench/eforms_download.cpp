// 200 eForm templates of 1 MB from the loopback server's eForms service: the transfer run of the
// second-generation eForms synchronizer (each file received into a temporary file, checked
// against its MD5, put in place and recorded) against curl fetching the same files in one process
// over one reused connection followed by md5sum over them. Both go through the loopback server as
// their HTTP proxy, so they name the same per-tenant host. BM_EFormsTemplateDownloads times the
// run up to the last file checked and recorded (the download confirmations that follow are left
// out, curl sends none).
#include "core/OVPathUtilities.h"
#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "support/BenchDownloads.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

// The set-up, built once, keeps the template files in a map by version id, lists them as JSON
// definitions and serves the downloads from that same map. The synchronizer's benchmark clears the
// files, fetches the metadata only if the records are not there yet, starts the transfer and waits
// on a delegate that notes when the last file finished. The curl benchmark fetches the same files
// from the same server. Both report their throughput over the same number of bytes.
constexpr int templateCount = 200;
constexpr int templateSize = 1024 * 1024;
// Only curl's URLs use this constant. As the requests go to a proxy, the name need not resolve on
// this machine.
const QString eFormsBenchHost = QStringLiteral("eform.acme.ops.example.test");

struct EFormsBenchSetup : BenchDownloadSetup // files by version id
{
    EFormsBenchSetup()
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < templateCount; ++i) {
            // The bytes put in the map are also the ones hashed for file_hash below, so a file
            // received whole passes its MD5 check.
            const QByteArray bytes = benchPatternFile(i, templateSize);
            const QString version = QStringLiteral("v-%1").arg(i);
            files.insert(version, bytes);
            // The JSON library reads a braced list as an object when each element is a pair
            // starting with a string, otherwise as an array. The extra braces around the version
            // therefore make "versions" an array of one object.
            list.push_back({{"guid", "d-" + std::to_string(i)},
                            {"display_name", "Template " + std::to_string(i)},
                            {"versions",
                             {{{"guid", version.toStdString()},
                               {"created_at", "2026-01-01T00:00:00.0000000Z"},
                               {"file_hash", QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString()},
                               {"file_name", "form.zip"},
                               {"file_size", templateSize}}}}});
        }
        server->on("GET", "/definitions", LocalHttpResponse::json(QByteArray::fromStdString(nlohmann::json{{"definitions", list}}.dump())));
        server->on("GET", "/changes/check", LocalHttpResponse::text("true"));
        server->on("POST", "/confirmations", LocalHttpResponse::json(QByteArray("true")));
        // Only the version id is captured, as it alone identifies a file:
        // /definitions/d-7/versions/v-7/download looks up v-7. An unknown id gets an empty body.
        // The handler keeps this pointer, so the set-up must stay alive and in place while the
        // server answers; the static instance sees to that.
        server->onRegex("GET", QStringLiteral("/definitions/[^/]+/versions/([^/]+)/download"), [this](const LocalHttpRequest &request) {
            return LocalHttpResponse::bytes(files.value(request.pathCaptures.value(0)));
        });
        useServerAsProxy();
        TestSignIn::signInSecondGeneration(QStringLiteral("http://ops.example.test"));
    }

    // Back to a device that holds the template records but none of their files.
    void clearFiles()
    {
        benchClearFolder(OVPathUtilities::orvantaEReportsFolderPath());
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        // The records themselves stay, which lets later repetitions skip the metadata fetch; only
        // the marks of a finished and confirmed download are reset.
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context)) {
            report->setDownloadedAt(QDateTime());
            report->setDownloadConfirmed(QDateTime());
        }
        context->save();
        TestWait::processEventsFor(10);
    }
};

EFormsBenchSetup &eFormsBenchSetup()
{
    static EFormsBenchSetup instance;
    return instance;
}

// Gathers the run's outcome for the waiting benchmark. The counters are atomic, so the callbacks
// may come from another thread than the one that polls them.
class EFormsBenchEnd : public OVEFormsDownloadDelegate
{
public:
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> finished{0};
    QElapsedTimer clock;
    std::atomic<qint64> lastFileNs{0};
    void didStartDownloadingItem(EReport *) override {}
    void didChangeProgress(double, EReport *, quint64, quint64) override {}
    void didFinishDownloadingItem(EReport *, const std::optional<OVError> &error) override
    {
        // A failed file counts as finished too, so the total still reaches 200 and the run can
        // end; the failures have to be checked separately.
        if (error)
            ++failures;
        // Increment and comparison use one atomic result, so a single callback sees the value 200
        // and stamps the time. The 199th file leaves the stamp at zero.
        if (++finished == templateCount)
            lastFileNs = clock.nsecsElapsed();
    }
    void didChangeNumberOfDownloads(quint64) override {}
    void didChangeNumberOfConfirmDownloads(quint64, quint64) override {}
    void didFinishDownload() override { done = true; }
};

void BM_EFormsTemplateDownloads(benchmark::State &state)
{
    EFormsBenchSetup &s = eFormsBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearFiles();
        OVEFormsSynchronizer synchronizer;
        // True on the first run over an empty store, when the definitions must be read before
        // there is anything to transfer. This happens while timing is paused.
        if (CoreDataHelper::allEReportsInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()).size() != templateCount) {
            std::atomic<bool> read{false};
            synchronizer.fetchMetadataWithProgressHandler({}, [&read](const std::optional<OVError> &) { read = true; });
            TestWait::until([&read] { return read.load(); }, 600000);
            TestWait::processEventsFor(10);
        }
        EFormsBenchEnd end;
        synchronizer.setDownloadDelegate(&end);
        state.ResumeTiming();
        // Started directly before the transfer, because the delegate measures the last file's time
        // from here.
        end.clock.start();
        synchronizer.transferEForms();
        TestWait::until([&end] { return end.done.load(); }, 600000);
        // With manual time this is the figure reported. The wait above lasts until the
        // confirmations are through, but the stamp was taken earlier: 1,500,000,000 ns gives 1.5 s
        // whatever followed.
        state.SetIterationTime(double(end.lastFileNs.load()) / 1e9);
        state.PauseTiming();
        if (end.failures || end.finished != templateCount) {
            state.SkipWithError("a template download failed");
            break;
        }
        state.ResumeTiming();
    }
    // One iteration counts 200 x 1,048,576 = 209,715,200 bytes.
    state.SetBytesProcessed(state.iterations() * qint64(templateCount) * templateSize);
}

void BM_EFormsCurlPlusMd5sum(benchmark::State &state)
{
    EFormsBenchSetup &s = eFormsBenchSetup();
    QStringList outputs;
    QList<QPair<QString, QString>> fetches;
    for (int i = 0; i < templateCount; ++i) {
        outputs.append(s.curlTarget.filePath(QStringLiteral("%1.zip").arg(i)));
        // The second arg() fills both places marked %2, so i = 7 asks for version v-7 of
        // definition d-7, paired with the output 7.zip just appended.
        fetches.append({QStringLiteral("http://%1/definitions/d-%2/versions/v-%2/download").arg(eFormsBenchHost).arg(i), outputs.last()});
    }
    s.runCurl(state, QStringLiteral("curl.config"), fetches, outputs);
    state.SetBytesProcessed(state.iterations() * qint64(templateCount) * templateSize);
}

// One iteration per repetition, since each needs its files cleared first; the five repetitions
// show the spread.
BENCHMARK(BM_EFormsTemplateDownloads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
// Wall-clock time is used because the work is done in child processes, whose CPU time is not
// counted for this one.
BENCHMARK(BM_EFormsCurlPlusMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}
