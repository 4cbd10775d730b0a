// A page save that adds a flight-folder entry to a briefing whose eff.xml is about 50 MB
// (127,616 documents in one folder): from the page's message to its promise answered, with the
// entry looked for and made in the model, saved, and eff.xml written again. The yardstick is
// xmllint --c14n over the same eff.xml, which reads and writes the file and keeps no model.
// Alongside, the longest time the window's event loop stood still during the save.
// Release build, 15 cores (load average about 5), 3 each: 2706 ms against xmllint's 1013 ms on
// the written eff.xml of 38 MB, a ratio of about 2.7 (3.6 before, 9.3 before the write went to
// one pass), the window never still for more than 5 ms. Per save, the worker reads the folder's
// 127,616 documents, their parameters and topics into its context (about 1.7 s; the comment
// documents and signatures that no document has are settled from the store's index alone),
// saves (under 0.1 s: of the folder's ordered documents only the positions that moved are
// written) and writes the file (about 0.8 s). The worker's context, a whole folder of objects,
// is freed off the window after the answer.
#include "briefings/bridge/OVBriefingOrvantaHandlerJS20.h"
#include "briefings/model/BriefingOperations.h"
#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/BriefingSection.h"
#include "platform/web/OVWebView.h"
#include "support/RecordingBriefingBridge.h"
#include "support/BenchAppHome.h"
#include "support/BenchFlightFolder.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr int kFlightFolderEntryBenchDocuments = 127616;

QByteArray flightFolderEntryBenchEff()
{
    QByteArray documents;
    documents.reserve(kFlightFolderEntryBenchDocuments * 420);
    for (int i = 0; i < kFlightFolderEntryBenchDocuments; ++i)
        documents += QStringLiteral("<Document id=\"DOC-%1-0000-4000-8000-BRIEFINGDOCS\" type=\"text/xml\" file=\"forms/form-%1.xml\" "
                                    "title=\"Crew form %1 for the sector\" updateDateTime=\"2024-03-05T05:30:00+0000\" "
                                    "originalDateTime=\"2024-03-05T05:00:00+0000\"><Topic name=\"FORM_%2\"/>"
                                    "<Parameter name=\"station\" value=\"EDDF-KJFK-%1\"/></Document>")
                         .arg(i)
                         .arg(i % 64)
                         .toUtf8();
    return benchFlightFolderXML("<SubFolder title=\"Forms\">" + documents + "</SubFolder>");
}

// A briefing over that flight folder, read into the store, its temporary folder made.
struct FlightFolderEntryBenchHome
{
    QTemporaryDir home;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    OVManagedObjectID briefingID;
    QString effPath;
    QString error;

    FlightFolderEntryBenchHome()
    {
        benchUseAppHome(home);
        OVPathUtilities::createOrvantaFolders();
        store = std::make_unique<BenchStore>(home.filePath(QStringLiteral("store.sqlite")));
        auto loading = store->newContext();
        Briefing *briefing = Briefing::insertNewObjectInContext(loading.get());
        briefing->setPackageHash(QStringLiteral("BENCH"));
        briefing->setDisplayName(QStringLiteral("XY1 FRA-JFK"));
        briefing->setState(BriefingState::ActiveMaster);
        const QString eff = BriefingPackage::effWorkingFolderPath(briefing);
        if (!benchWriteFile(QDir(eff).filePath(QStringLiteral("eff.xml")), flightFolderEntryBenchEff())
            || !BriefingPackage::readEFFDataAtPath(briefing, eff)) {
            error = QStringLiteral("the flight folder was not read");
            return;
        }
        briefing->setLocalURL_(BriefingPackage::localPath(briefing));
        if (!loading->save() || !BriefingOperations::persistEFFIntoTempFolder(briefing)) {
            error = QStringLiteral("the briefing was not saved");
            return;
        }
        briefingID = briefing->objectID();
        effPath = QDir(BriefingPackage::temporaryFolderPath(briefing)).filePath(QStringLiteral("eff.xml"));
        // The window's context, as after a start: none of the documents read yet.
        context = store->newContext();
    }
};

FlightFolderEntryBenchHome &flightFolderEntryBenchHome()
{
    static FlightFolderEntryBenchHome home;
    return home;
}

void BM_PageSaveAddsAFlightFolderEntry(benchmark::State &state)
{
    FlightFolderEntryBenchHome &home = flightFolderEntryBenchHome();
    if (!home.error.isEmpty()) {
        state.SkipWithError(home.error.toStdString().c_str());
        return;
    }
    auto *briefing = dynamic_cast<Briefing *>(home.context->existingObjectWithID(home.briefingID));
    BriefingSection *section = BriefingSection::insertNewObjectInContext(home.context.get());
    section->setBriefing(briefing);
    home.context->save();
    RecordingBriefingBridge bridge;
    bridge.setBriefingSection(section);

    QElapsedTimer loop;
    qint64 last = 0, longest = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longest = std::max(longest, loop.elapsed() - last);
        last = loop.elapsed();
    });
    int entry = 0;
    for (auto _ : state) {
        const QString promise = QStringLiteral("p%1").arg(++entry);
        const QString answer = QStringLiteral("resolvePromise('%1',null, null);").arg(promise);
        loop.start();
        last = 0;
        ticker.start(5);
        bridge.didReceiveScriptMessage(OVScriptMessage{QStringLiteral("generateEFFEntry"),
                                                       QVariantMap{{"fileName", QStringLiteral("crew-%1.xml").arg(entry)},
                                                                   {"topic", "CREW"},
                                                                   {"title", QStringLiteral("Crew entry %1").arg(entry)},
                                                                   {"subfolder", "Forms"},
                                                                   {"promiseId", promise}},
                                                       QUrl()});
        while (!bridge.replies.contains(answer)) {
            if (loop.elapsed() > 600000) {
                state.SkipWithError("the page was not answered");
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        ticker.stop();
    }
    state.counters["effBytes"] = double(QFileInfo(home.effPath).size());
    state.counters["windowStillMs"] = double(longest);
    bridge.setBriefingSection(nullptr);
}
BENCHMARK(BM_PageSaveAddsAFlightFolderEntry)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_XmllintC14nOnTheFlightFolder(benchmark::State &state)
{
    FlightFolderEntryBenchHome &home = flightFolderEntryBenchHome();
    if (!home.error.isEmpty()) {
        state.SkipWithError(home.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QProcess xmllint;
        xmllint.setStandardOutputFile(home.home.filePath(QStringLiteral("c14n.xml")));
        xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--nonet"), QStringLiteral("--c14n"), home.effPath});
        if (!xmllint.waitForFinished(600000) || xmllint.exitCode() != 0) {
            state.SkipWithError("xmllint did not canonicalise the flight folder");
            return;
        }
    }
    state.counters["effBytes"] = double(QFileInfo(home.effPath).size());
}
BENCHMARK(BM_XmllintC14nOnTheFlightFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
