// The flight folder: reading an eff.xml of 500 documents with 2,000 parameters into a store
// context, and writing it back.
#include "model/ArincEFF.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {
constexpr int kFolders = 10;
constexpr int kDocuments = 500;
constexpr int kParametersPerDocument = 4; // 2,000 in all

QByteArray largeFlightFolder()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"true\" state=\"released\">"
                     "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1.0\"/>"
                     "<M633SupplementaryHeader>"
                     "<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">"
                     "<FlightIdentification><FlightNumber number=\"123\"/></FlightIdentification></Flight>"
                     "<Aircraft aircraftRegistration=\"D-AXYZ\"/></M633SupplementaryHeader>"
                     "<SubFolder title=\"Briefing\">";
    for (int f = 0; f < kFolders; ++f) {
        xml += "<SubFolder title=\"Section " + QByteArray::number(f) + "\" changed=\"New\"><Topic name=\"T"
               + QByteArray::number(f) + "\"/>";
        for (int d = 0; d < kDocuments / kFolders; ++d) {
            const QByteArray id = QByteArray::number(f * 1000 + d);
            xml += "<Document id=\"D" + id + "\" type=\"application/pdf\" file=\"doc" + id
                   + ".pdf\" title=\"Document " + id
                   + "\" priority=\"3\" mandatory=\"1\" updateDateTime=\"2024-03-05T05:30:00+0000\" changed=\"New\">"
                     "<Topic name=\"T" + QByteArray::number(f) + "\"/>";
            for (int p = 0; p < kParametersPerDocument; ++p)
                xml += "<Parameter key=\"k" + QByteArray::number(p) + "\" value=\"v" + id + "\"/>";
            xml += "</Document>";
        }
        xml += "</SubFolder>";
    }
    xml += "</SubFolder></EFUSUB>";
    return xml;
}

struct Fixture
{
    QTemporaryDir dir;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<OVManagedObjectContext> context;
    QUrl input;

    Fixture()
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        coordinator->addSQLiteStore(dir.filePath(QStringLiteral("store.sqlite")),
                                    OVPersistentStoreCoordinator::JournalMode::WAL, false);
        context = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        context->setPersistentStoreCoordinator(coordinator);
        QFile file(dir.filePath(QStringLiteral("eff.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(largeFlightFolder());
        file.close();
        input = QUrl::fromLocalFile(file.fileName());
    }
};

void BM_ReadFlightFolder(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(fixture.input, fixture.context.get());
        if (!eff)
            state.SkipWithError("reading failed");
        state.PauseTiming();
        fixture.context->rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadFlightFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteFlightFolder(benchmark::State &state)
{
    Fixture fixture;
    ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(fixture.input, fixture.context.get());
    const QUrl output = QUrl::fromLocalFile(fixture.dir.filePath(QStringLiteral("out.xml")));
    for (auto _ : state) {
        if (!eff || !eff->writeToURL(output))
            state.SkipWithError("writing failed");
    }
}
BENCHMARK(BM_WriteFlightFolder)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace
