// 200 eForm definitions of 1 MB from a first-generation server on the loopback: a whole run of the
// eForms synchronisation module (the SOAP definitions list, the records brought in line, every
// file downloaded four at a time into a temporary file, checked against its MD5, renamed into
// place, marked and logged) against curl fetching the same files with the same four parallel
// transfers in one process, followed by md5sum over them. Both reach the loopback server as their
// HTTP proxy under the operator's host name.
#include "authentication/OVAuthenticationController.h"
#include "core/OVPathUtilities.h"
#include "eforms/synchronisation/OVSynchronizeEReports.h"
#include "eforms/synchronisation/OVSynchronizeEReportsDownload.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/OVPersistency.h"
#include "network/OVLogger.h"
#include "platform/network/OVNetworkPathMonitor.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/BenchAppHome.h"
#include "support/BenchDownloads.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"

#include <QCryptographicHash>
#include <atomic>
#include <benchmark/benchmark.h>

namespace {

constexpr int firstGenDefinitionCount = 200;
constexpr int firstGenDefinitionSize = 1024 * 1024;
const QString firstGenBenchHost = QStringLiteral("ops.example.test");

struct FirstGenEFormsBenchSetup : BenchDownloadSetup // files by server path
{
    FirstGenEFormsBenchSetup()
    {
        QByteArray definitions;
        for (int i = 0; i < firstGenDefinitionCount; ++i) {
            const QByteArray bytes = benchPatternFile(i, firstGenDefinitionSize);
            const QString path = QStringLiteral("forms/f%1.zip").arg(i);
            files.insert(path, bytes);
            definitions += "<Definition><GUID>g-" + QByteArray::number(i) + "</GUID><Name>Form " + QByteArray::number(i)
                + "</Name><FileServerPath>" + path.toUtf8() + "</FileServerPath><FileHash>"
                + QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() + "</FileHash></Definition>";
        }
        const QByteArray reply = "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
                                 "<s:Body><GetDefinitionsAndReportsXMLResponse><GetDefinitionsAndReportsXMLResult><Definitions>"
            + definitions + "</Definitions></GetDefinitionsAndReportsXMLResult></GetDefinitionsAndReportsXMLResponse></s:Body></s:Envelope>";
        server->addRoute(LocalHttpRoute::prefix("POST", QStringLiteral("/")).respond(LocalHttpResponse::xml(reply)));
        server->addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/OrvantaDownload/GetReportDefinitions/(.+)"))
                             .handle([this](const LocalHttpRequest &request) {
                                 return LocalHttpResponse::bytes(files.value(QUrl::fromPercentEncoding(request.pathCaptures.value(0).toUtf8())));
                             }));
        useServerAsProxy();
        TestSignIn::signInFirstGeneration(QStringLiteral("http://") + firstGenBenchHost);
        OVLogger::sharedLogger()->start();
    }

    // Back to a device that holds the definition records but none of their files.
    void clearFiles()
    {
        benchClearFolder(OVPathUtilities::orvantaEReportsFolderPath());
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        for (EReport *report : CoreDataHelper::allEReportsInManagedObjectContext(context))
            report->setSubmittedDate(QDateTime());
        context->save();
        TestWait::processEventsFor(10);
    }
};

FirstGenEFormsBenchSetup &firstGenEFormsBenchSetup()
{
    static FirstGenEFormsBenchSetup instance;
    return instance;
}

void BM_FirstGenEFormsRun(benchmark::State &state)
{
    FirstGenEFormsBenchSetup &s = firstGenEFormsBenchSetup();
    for (auto _ : state) {
        state.PauseTiming();
        s.clearFiles();
        OVSynchronizeEReports module;
        TestModuleRunRecorder owner;
        module.setDelegate(&owner);
        module.activate();
        state.ResumeTiming();
        module.synchronize();
        TestWait::until([&owner] { return owner.ended(); }, 600000);
        state.PauseTiming();
        const qsizetype downloaded = CoreDataHelper::allEReportsWithoutFilesInManagedObjectContext(
                                         OVPersistency::sharedPersistency()->managedObjectContext())
                                         .size();
        if (owner.lastError() || downloaded != 0) {
            state.SkipWithError("a definition download failed");
            break;
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * qint64(firstGenDefinitionCount) * firstGenDefinitionSize);
}

void BM_FirstGenCurlPlusMd5sum(benchmark::State &state)
{
    FirstGenEFormsBenchSetup &s = firstGenEFormsBenchSetup();
    QStringList outputs;
    QList<QPair<QString, QString>> fetches;
    for (int i = 0; i < firstGenDefinitionCount; ++i) {
        outputs.append(s.curlTarget.filePath(QStringLiteral("%1.zip").arg(i)));
        // The server path goes out as one encoded segment ("forms%2Ff<i>.zip"), as the module sends it.
        const QString path = QString::fromLatin1(QUrl::toPercentEncoding(QStringLiteral("forms/f%1.zip").arg(i)));
        fetches.append({QStringLiteral("http://%1/OrvantaDownload/GetReportDefinitions/%2").arg(firstGenBenchHost, path), outputs.last()});
    }
    s.runCurl(state, QStringLiteral("curl-firstgen.config"), fetches, outputs,
              {QStringLiteral("--parallel"), QStringLiteral("--parallel-max"),
               QString::number(OVSynchronizeEReportsDownload::maxConcurrentDownloads)});
    state.SetBytesProcessed(state.iterations() * qint64(firstGenDefinitionCount) * firstGenDefinitionSize);
}

BENCHMARK(BM_FirstGenEFormsRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_FirstGenCurlPlusMd5sum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

}
