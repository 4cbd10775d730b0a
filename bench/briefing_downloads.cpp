// Second-generation briefing downloads: 50 briefing packages of 5 MB each (a flight folder with
// one incompressible 5 MB document) from the loopback server, downloaded by the briefing download
// manager one after another, each checked against its MD5 and set up (stored, expanded, verified
// against its hash list, its flight folder read into the store), against curl fetching the same
// 50 files in one process in the same run. The ratio of the medians is the figure; the manager's
// downloads alone are measured too, to tell the transfer from the set-up.
#include "support/BenchStore.h"
#include "authentication/OVAuthenticationController.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/sync/OVBriefingDownloadHandler.h"
#include "briefings/sync/OVBriefingDownloadManager20.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpServer.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QNetworkProxy>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>

namespace {

// 50 archives with a document of 5,242,880 bytes each, so a batch moves a little over 250 MiB.
constexpr int kPackages = 50;
constexpr qint64 kDocumentSize = qint64(5) * 1024 * 1024;
// Made up of "briefing", the tenant and the host of the server URL that the constructor below
// sets. Names under .test do not resolve, so requests get through only by way of the proxy. Change
// the three together.
const char *const kServiceHost = "briefing.acme.ops.example.test";

// The flight folder shared by all packages. Its one document names ofp.pdf, the file the
// constructor writes beside eff.xml, so the two names have to agree.
QByteArray benchDownloadFlightFolderXml()
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"true\" state=\"released\">"
           "<M633Header timestamp=\"2026-03-01T06:15:00+0000\" versionNumber=\"1.0\"/>"
           "<M633SupplementaryHeader>"
           "<Flight flightOriginDate=\"2026-03-01\" scheduledTimeOfDeparture=\"2026-03-01T08:30:00+0000\">"
           "<FlightIdentification><FlightNumber number=\"123\"/></FlightIdentification></Flight>"
           "<Aircraft aircraftRegistration=\"D-AXYZ\"/></M633SupplementaryHeader>"
           "<SubFolder title=\"Briefing\"><Topic name=\"OFP\"/>"
           "<Document id=\"D0\" type=\"application/pdf\" file=\"ofp.pdf\" title=\"OFP\" "
           "updateDateTime=\"2026-03-01T05:30:00+0000\"><Topic name=\"OFP\"/></Document>"
           "</SubFolder></EFUSUB>";
}

// Everything the three benchmarks share. The server and the context are destroyed before the
// store, and the temporary folders last, after whatever uses their files. The briefings are bare
// pointers to objects of the context. ok stays false if a package could not be built.
struct BenchDownloadHome
{
    QTemporaryDir dir;
    QTemporaryDir curlTarget;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    std::unique_ptr<LocalHttpServer> server;
    QList<Briefing *> briefings;
    QStringList packages; // the server's files, by index
    qint64 totalBytes = 0;
    bool ok = false;

    BenchDownloadHome()
    {
        // The environment comes first: what follows the XDG variables then lands in the temporary
        // folder and not in the user's own data, settings and cache. Each variable's name doubles
        // as its folder's name.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
        qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(dir.filePath(QStringLiteral("none.plist"))));
        qputenv("ORVANTA_SECRET_BACKEND", "file");
        OVPathUtilities::createOrvantaFolders();
        store = std::make_unique<BenchStore>(dir.filePath(QStringLiteral("store.sqlite")));
        context = store->newContext();
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The session the requests are built from, as the app has it from its start.
        OVAuthenticationController::sharedAuthenticationController()->setTenant(QStringLiteral("acme"));
        preferences->setLastValidServerUrl(QStringLiteral("http://ops.example.test"));
        preferences->setAccessToken(QStringLiteral("bench-token"));

        const QString serverFolder = dir.filePath(QStringLiteral("server"));
        QDir().mkpath(serverFolder);
        // One buffer serves all packages. It starts uninitialized, which is fine because it is
        // filled completely before each write.
        QByteArray content(kDocumentSize, Qt::Uninitialized);
        for (int i = 0; i < kPackages; ++i) {
            // Each package takes two briefings: this one only serves to build the archive, and the
            // one made further down is downloaded. It gets a hash of its own before its working
            // folder is asked for.
            Briefing *source = Briefing::insertNewObjectInContext(context.get());
            source->setPackageHash(QStringLiteral("SOURCE%1").arg(i));
            const QString eff = BriefingPackage::effWorkingFolderPath(source);
            QDir().mkpath(eff);
            QFile xml(eff + QStringLiteral("/eff.xml"));
            xml.open(QIODevice::WriteOnly);
            xml.write(benchDownloadFlightFolderXml());
            xml.close();
            // The seed is the package number plus one, so the bytes differ between packages but
            // repeat from run to run. Random bytes hardly compress, which keeps each archive near
            // 5 MB. The size divides by four, so 1,310,720 words fill the buffer to its end.
            QRandomGenerator(quint32(i + 1)).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
            QFile document(eff + QStringLiteral("/ofp.pdf"));
            document.open(QIODevice::WriteOnly);
            document.write(content);
            document.close();
            // The flight folder is read into the source briefing before the archive is made. A
            // failure here or in the compression leaves the constructor early, and the benchmarks
            // then report an error instead of measuring.
            if (!BriefingPackage::readEFFDataAtPath(source, eff))
                return;
            const QString package = QDir(serverFolder).filePath(QStringLiteral("%1.zip").arg(i));
            if (!BriefingPackage::compressWorkingFolderAtPath(source, package))
                return;
            BriefingPackage::removeWorkingFolder(source);
            packages.append(package);
            totalBytes += QFileInfo(package).size();

            QFile file(package);
            file.open(QIODevice::ReadOnly);
            Briefing *briefing = Briefing::insertNewObjectInContext(context.get());
            // The server finds the file by this number: brf-7 is captured as 7 and answered with
            // 7.zip. The curl configuration spells the same paths, so IDs, route and configuration
            // have to change together.
            briefing->setOvID(QStringLiteral("brf-%1").arg(i));
            briefing->setGuid(QStringLiteral("v-%1").arg(i));
            briefing->setDisplayName(QStringLiteral("FRA - JFK %1").arg(i));
            // The MD5 is taken over the finished archive, as hex, because that is the file the
            // server sends.
            briefing->setPackageHash(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()));
            briefings.append(briefing);
        }
        context->save();

        server = std::make_unique<LocalHttpServer>();
        // The handler captures a copy of the list, so it does not depend on this object's member
        // while it answers requests.
        const QStringList files = packages;
        server->onRegex("GET", QStringLiteral("/briefings/brf-([0-9]+)/versions/[^/]+/download"), [files](const LocalHttpRequest &request) {
            return LocalHttpResponse::file(files.value(request.pathCaptures.value(0).toInt()));
        });
        // The service's host name reaches the loopback server through the application proxy.
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), server->port()));
        // Set last, so that it vouches for all 50 packages, the server and the proxy.
        ok = true;
    }

    // Back to briefings without a package: files, expansions and flight folders gone.
    void reset()
    {
        // The files go while the briefing still has its local URL, which is cleared afterwards.
        // The package hash stays, since the next download is checked against it.
        for (Briefing *briefing : std::as_const(briefings)) {
            BriefingPackage::removeArchive(briefing);
            QFile::remove(BriefingPackage::localPath(briefing));
            BriefingPackage::removeWorkingFolder(briefing);
            briefing->setLocalURL_(QString());
            briefing->setArincEFF(nullptr);
        }
        context->save();
    }
};

// Built on the first call, before any timed loop, and then kept, so that the download manager and
// curl fetch the very same files from the same server.
BenchDownloadHome &benchDownloadHome()
{
    static BenchDownloadHome home;
    return home;
}

// setUp 0: the downloads alone (the files are placed, nothing is checked), to split the figure.
void runBriefingDownloads(benchmark::State &state, bool setUp)
{
    BenchDownloadHome &home = benchDownloadHome();
    if (!home.ok) {
        state.SkipWithError("could not build the packages");
        return;
    }
    for (auto _ : state) {
        // Clearing away the previous batch is not part of the figure; creating the manager and its
        // operations is.
        state.PauseTiming();
        home.reset();
        state.ResumeTiming();
        auto manager = std::make_shared<OVBriefingDownloadManager20>();
        // Atomic, as the callbacks may run on another thread than the wait below. Both are
        // captured by reference and belong to one iteration.
        std::atomic<bool> finished{false};
        std::atomic<int> failures{0};
        // Only marks the end of the batch. Whether it went well is told by the failures counted
        // for each download.
        manager->setCompletionHandler([&finished](const std::optional<OVError> &) { finished = true; });
        QList<std::shared_ptr<OVDataTransferOperation>> operations;
        for (Briefing *briefing : std::as_const(home.briefings)) {
            OVManagedObjectContext *context = home.context.get();
            auto operation = manager->makeDownload(briefing, nullptr, [context, briefing, setUp, &failures](const OVDownloadResult &result) {
                if (!setUp) {
                    if (result.error())
                        ++failures;
                    return;
                }
                // The briefing belongs to the context, so its set-up runs in the context's block.
                // The waiting form is needed: the block refers to result, which is only a
                // reference passed to this callback, and the set-up has to fall inside the
                // measured time.
                context->performBlockAndWait([&] {
                    if (!OVBriefingDownloadHandler::handleDownloadedItem(briefing, result))
                        ++failures;
                });
            });
            if (!operation) {
                state.SkipWithError("no download request");
                return;
            }
            operations.append(operation);
        }
        // Handed over in one go once all 50 exist, so a request that cannot be made ends the run
        // before any transfer starts.
        manager->appendOperations(operations);
        // The failures are looked at only after the batch has finished. One failed download out of
        // 50 discards the run, as a shorter batch would look faster. The limit turns a hanging
        // download into an error.
        if (!TestWait::until([&finished] { return finished.load(); }, 600000) || failures > 0) {
            state.SkipWithError("a download or its set-up failed");
            return;
        }
    }
    // Counts the bytes of the archives as transferred, not their expanded contents, so the rate
    // compares directly with curl's.
    state.SetBytesProcessed(state.iterations() * home.totalBytes);
}

void BM_DownloadAndSetUpBriefings(benchmark::State &state)
{
    runBriefingDownloads(state, true);
}

// The difference between this median and the one with set-up is the cost of checking, expanding
// and reading the packages.
void BM_DownloadManagerOnly(benchmark::State &state)
{
    runBriefingDownloads(state, false);
}

void BM_CurlFetchesTheSameFiles(benchmark::State &state)
{
    BenchDownloadHome &home = benchDownloadHome();
    if (!home.ok) {
        state.SkipWithError("could not build the packages");
        return;
    }
    // Kept outside curlTarget, which is emptied before each run.
    const QString config = home.dir.filePath(QStringLiteral("curl.config"));
    {
        // The block closes the file, and so writes out its buffer, before curl reads it. Each
        // package adds a url and an output line; .arg(i) fills both places marked %2, so package 7
        // asks for brf-7 and v-7 and is saved as 7.zip.
        QFile file(config);
        file.open(QIODevice::WriteOnly);
        for (int i = 0; i < kPackages; ++i)
            file.write(QStringLiteral("url = \"http://%1/briefings/brf-%2/versions/v-%2/download\"\noutput = \"%3\"\n")
                           .arg(QString::fromLatin1(kServiceHost))
                           .arg(i)
                           .arg(home.curlTarget.filePath(QStringLiteral("%1.zip").arg(i)))
                           .toUtf8());
    }
    // curl knows nothing of Qt's application proxy, so it is given the same one on its command
    // line.
    const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(home.server->port());
    for (auto _ : state) {
        state.PauseTiming();
        // As with reset(), each run starts without the files of the one before, and removing them
        // is not timed.
        QDir target(home.curlTarget.path());
        for (const QString &name : target.entryList(QDir::Files))
            target.remove(name);
        state.ResumeTiming();
        // -f makes an HTTP error status a failure instead of saving the error page as a package.
        // execute() waits for curl to end and returns a negative number if it cannot be started,
        // so a missing curl is reported too. Starting the process is part of curl's time.
        const int exitCode = QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-x"),
                                                                       proxy, QStringLiteral("-K"), config});
        if (exitCode != 0) {
            state.SkipWithError("curl failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * home.totalBytes);
}

} // namespace

// One batch per repetition; compare the medians (the machine is shared, so the spread is reported).
BENCHMARK(BM_DownloadAndSetUpBriefings)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
// Real time, because much of the work is waiting for transfers, which this thread's processor time
// would not show.
BENCHMARK(BM_DownloadManagerOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
// curl works in a process of its own, so only real time covers it.
BENCHMARK(BM_CurlFetchesTheSameFiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(7)->ReportAggregatesOnly(true);
