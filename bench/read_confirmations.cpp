// 1,000 read confirmations posted to the loopback server's document service: the confirmations
// synchronizer (pending versions read from the store, one JSON post after the other, each answer
// taken and the version marked confirmed in the store) against curl posting the same bodies in one
// process over one reused connection. Both go through the loopback server as their HTTP proxy, so
// they name the same per-tenant host; the service answers each post with its stored record.
#include "documentation/sync/OVDocumentSynchronizer.h"
#include "home/OVConfirmationsSynchronizer.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "support/BenchDownloads.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"

#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

// One setup object, built on first use, serves both benchmarks: it fills the store with confirmed
// versions, registers the server's answer and keeps the bodies and the authorization value of the
// requests the app's own code builds. The upload benchmark runs the synchronizer over the pending
// versions and then asks the store whether any are left. The curl benchmark writes the kept bodies
// into a config file and runs one process over it. An upload uses up the pending marks, so they
// are set again before every iteration.
constexpr int confirmationCount = 1000;
// Only the curl config uses this name. The app's requests take their address from
// readConfirmationsURL, so a change to the sign-in address below has to be matched here.
const QString confirmationBenchHost = QStringLiteral("document.acme.ops.example.test");

struct ConfirmationBenchSetup : BenchDownloadSetup
{
    ConfirmationBenchSetup()
    {
        server->on("POST", "/confirmations", LocalHttpResponse::json(QByteArray(R"({"guid":"c-1","type":"read"})")));
        useServerAsProxy();
        TestSignIn::signInSecondGeneration(QStringLiteral("http://ops.example.test"));
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        const QDateTime confirmed(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);
        // Each document gets one version, linked from both sides and set as its last. The local
        // confirmation dates lie a second apart, from 08:00:00 for the first to 08:16:39 for the
        // last.
        for (int i = 0; i < confirmationCount; ++i) {
            Document *document = Document::insertNewObjectInContext(context);
            document->setOvUIID(QStringLiteral("d-%1").arg(i));
            document->setFileID(document->ovUIID());
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
            version->setOvUIID(QStringLiteral("v-%1").arg(i));
            version->setLocalConfirmationDate(confirmed.addSecs(i));
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
        }
        context->save();
        // The loop below reads its versions through confirmedVersions, so they have to be marked
        // as pending first.
        markAllPending();
        // The bodies curl posts: those the app builds.
        for (DocumentVersion *version : CoreDataHelper::confirmedVersions(context))
            if (std::optional<OVURLRequest> request =
                    OVDocumentSynchronizer::readConfirmationRequest(version, OVDocumentSynchronizer::readConfirmationsURL())) {
                // A version without a request adds no body. The list is then shorter than the
                // number of confirmations, and the upload benchmark declines to run.
                bodies << request->httpBody();
                authorization = request->valueForHTTPHeaderField(QStringLiteral("Authorization"));
            }
    }
    // Puts every version in the store back to the state before an upload: pending, with a null
    // confirmation date. The local confirmation date stays as it was.
    static void markAllPending()
    {
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(DocumentVersion::entityName(), QString(), true, context)) {
            auto *version = static_cast<DocumentVersion *>(object);
            version->setConfirmationPending(true);
            version->setConfirmationDate(QDateTime());
        }
        context->save();
        // Gives work queued by the save a chance to run here, before the caller starts the clock
        // again.
        TestWait::processEventsFor(10);
    }
    QList<QByteArray> bodies;
    QString authorization;
};

ConfirmationBenchSetup &confirmationBenchSetup()
{
    // Built at the first call and kept for all repetitions. Both benchmarks call this ahead of
    // their loops, so filling the store is not timed.
    static ConfirmationBenchSetup instance;
    return instance;
}


void BM_ReadConfirmationsUpload(benchmark::State &state)
{
    ConfirmationBenchSetup &s = confirmationBenchSetup();
    if (s.bodies.size() != confirmationCount) {
        state.SkipWithError("the confirmation posts could not be built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        ConfirmationBenchSetup::markAllPending();
        state.ResumeTiming();
        OVConfirmationsSynchronizer module;
        TestModuleRunRecorder end;
        // Set before the module starts, so that the recorder is in place whenever the run ends.
        module.setDelegate(&end);
        module.activate();
        module.synchronize();
        if (!benchWaitInEventLoop([&end] { return end.ended(); }, 600000) || end.lastError())
            state.SkipWithError("the upload did not end well");
        state.PauseTiming();
        // A run that ended without an error could still have left versions behind, so the store
        // itself is asked, with the clock stopped.
        if (!CoreDataHelper::confirmedVersions(OVPersistency::sharedPersistency()->managedObjectContext()).isEmpty())
            state.SkipWithError("versions are still pending");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * confirmationCount);
}

void BM_ReadConfirmationsCurlOneConnection(benchmark::State &state)
{
    ConfirmationBenchSetup &s = confirmationBenchSetup();
    const QString config = s.home.filePath(QStringLiteral("curl-confirmations.config"));
    {
        // The block closes the file, and so writes out what is buffered, before curl reads it.
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            state.SkipWithError("cannot write the curl config");
            return;
        }
        const QString proxy = QStringLiteral("http://127.0.0.1:%1").arg(s.server->port());
        for (qsizetype i = 0; i < s.bodies.size(); ++i) {
            QByteArray body = s.bodies.at(i);
            // Backslashes are doubled first. In the other order the backslash put before each
            // quote would be doubled too, and the quote would end the value early. As it stands,
            // {"type":"read"} becomes {\"type\":\"read\"}.
            body.replace('\\', "\\\\").replace('"', "\\\"");
            file.write(QStringLiteral("url = \"http://%1/confirmations\"\nproxy = \"%2\"\noutput = \"/dev/null\"\n")
                           .arg(confirmationBenchHost, proxy)
                           .toUtf8());
            file.write("header = \"Content-Type: application/json\"\nheader = \"Authorization: " + s.authorization.toUtf8() + "\"\n");
            file.write("data-binary = \"" + body + "\"\n");
            // After next, curl starts on a new set of options, which is why address, proxy, output
            // and headers are repeated for each body. The last body gets none, since no transfer
            // follows it: 1,000 bodies make 999 such lines.
            if (i + 1 < s.bodies.size())
                file.write("next\n");
        }
    }
    for (auto _ : state) {
        // Blocks until curl has exited, so the process start is part of the time. The result is
        // negative when curl cannot be started or crashes, which counts as a failure as well.
        if (QProcess::execute(QStringLiteral("curl"), {QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("-K"), config}) != 0)
            state.SkipWithError("curl failed");
    }
    state.SetItemsProcessed(state.iterations() * confirmationCount);
}

// One run per repetition, alternating so that both see the same load; compare the medians.
BENCHMARK(BM_ReadConfirmationsUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_ReadConfirmationsCurlOneConnection)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace
