// 200 eForm templates of 1 MB from the loopback server's eForms service: the transfer run of the
// second-generation eForms synchronizer (each file received into a temporary file, checked
// against its MD5, put in place and recorded) against curl fetching the same files in one process
// over one reused connection followed by md5sum over them. Both go through the loopback server as
// their HTTP proxy, so they name the same per-tenant host. BM_EFormsTemplateDownloads times the
// run up to the last file checked and recorded (the download confirmations that follow are left
// out, curl sends none).
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "eforms/synchronisation/OVEFormsDownloadDelegate.h"
#include "eforms/synchronisation/OVEFormsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace {

constexpr int templateCount = 200;
constexpr int templateSize = 1024 * 1024;
const QString eFormsBenchHost = QStringLiteral("eform.acme.ops.example.test");

struct EFormsBenchSetup
{
    QTemporaryDir home;
    QTemporaryDir curlTarget;
    std::unique_ptr<LocalHttpServer> server;
    QHash<QString, QByteArray> files; // by version id

    EFormsBenchSetup()
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
        qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(home.filePath("none.plist")));
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        qputenv("ORVANTA_LOG_QUIET", "1");
        OVPathUtilities::createOrvantaFolders();
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < templateCount; ++i) {
            QByteArray bytes(templateSize, '\0');
            for (int b = 0; b < templateSize; ++b)
                bytes[b] = char((b * 31 + i) % 251);
            bytes.replace(0, 4, QByteArray::number(i).rightJustified(4, '0'));
            const QString version = QStringLiteral("v-%1").arg(i);
            files.insert(version, bytes);
            list.push_back({{"guid", "d-" + std::to_string(i)},
                            {"display_name", "Template " + std::to_string(i)},
                            {"versions",
                             {{{"guid", version.toStdString()},
                               {"created_at", "2026-01-01T00:00:00.0000000Z"},
                               {"file_hash", QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString()},
                               {"file_name", "form.zip"},
                               {"file_size", templateSize}}}}});
        }
        server = std::make_unique<LocalHttpServer>();
        server->on("GET", "/definitions", LocalHttpResponse::json(QByteArray::fromStdString(nlohmann::json{{"definitions", list}}.dump())));
        server->on("GET", "/changes/check", LocalHttpResponse::text("true"));
        server->on("POST", "/confirmations", LocalHttpResponse::json(QByteArray("true")));
        server->onRegex("GET", QStringLiteral("/definitions/[^/]+/versions/([^/]+)/download"), [this](const LocalHttpRequest &request) {
            return LocalHttpResponse::bytes(files.value(request.pathCaptures.value(0)));
        });
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
        OVNetworkPathMonitor::shared()->setFollowsSystem(false);
        OVNetworkPathMonitor::shared()->updatePath({true, false});
        OVPreferences *preferences = OVPreferences::sharedInstance();
        preferences->setIsOAuthEnabled(true);
        preferences->setIsOrvanta20(true);
        preferences->setTenant(QStringLiteral("acme"));
        preferences->setBool(true, QStringLiteral("tenantEnabled"));
        OVAuthenticationController::sharedAuthenticationController()->setUser(QStringLiteral("jdoe"));
        preferences->setAccessToken(QStringLiteral("token-1"));
        preferences->setSignedInUser(QStringLiteral("jdoe"));
        preferences->setLastValidServerUrl(QStringLiteral("http://ops.example.test"));
    }

    // Back to a device that holds the template records but none of their files.
    void clearFiles()
    {
        QDir folder(OVPathUtilities::orvantaEReportsFolderPath());
        for (const QString &name : folder.entryList(QDir::Files))
            folder.remove(name);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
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
        if (error)
            ++failures;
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
        if (CoreDataHelper::allEReportsInManagedObjectContext(OVPersistency::sharedPersistency()->managedObjectContext()).size() != templateCount) {
            std::atomic<bool> read{false};
            synchronizer.fetchMetadataWithProgressHandler({}, [&read](const std::optional<OVError> &) { read = true; });
            TestWait::until([&read] { return read.load(); }, 600000);
            TestWait::processEventsFor(10);
        }
        EFormsBenchEnd end;
        synchronizer.setDownloadDelegate(&end);
        state.ResumeTiming();
        end.clock.start();
        synchronizer.transferEForms();
        TestWait::until([&end] { return end.done.load(); }, 600000);
        state.SetIterationTime(double(end.lastFileNs.load()) / 1e9);
        state.PauseTiming();
        if (end.failures || end.finished != templateCount) {
            state.SkipWithError("a template download failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(templateCount) * templateSize);
}

void BM_EFormsCurlPlusMd5sum(benchmark::State &state)
{
    EFormsBenchSetup &s = eFormsBenchSetup();
    const QString config = s.home.filePath(QStringLiteral("curl.config"));
    QStringList outputs;
    {
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < templateCount; ++i) {
            const QString output = s.curlTarget.filePath(QStringLiteral("%1.zip").arg(i));
            outputs.append(output);
            file.write(QStringLiteral("url = \"http://%1/definitions/d-%2/versions/v-%2/download\"\noutput = \"%3\"\n")
                           .arg(eFormsBenchHost)
                           .arg(i)
                           .arg(output)
                           .toUtf8());
        }
    }
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(s.server->port());
    for (auto _ : state) {
        state.PauseTiming();
        QDir target(s.curlTarget.path());
        for (const QString &name : target.entryList(QDir::Files))
            target.remove(name);
        state.ResumeTiming();
        const int curl = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--proxy"), proxy,
                                                                   QStringLiteral("-K"), config});
        QProcess md5sum;
        md5sum.setStandardOutputFile(QProcess::nullDevice());
        md5sum.start(QStringLiteral("md5sum"), outputs);
        md5sum.waitForFinished(600000);
        if (curl != 0 || md5sum.exitCode() != 0)
            state.SkipWithError("curl or md5sum failed");
    }
    state.SetBytesProcessed(state.iterations() * qint64(templateCount) * templateSize);
}

BENCHMARK(BM_EFormsTemplateDownloads)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_EFormsCurlPlusMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}
