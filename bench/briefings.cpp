// The briefing package: expanding and verifying a package of 100 MB (a flight folder of 50
// documents of 2 MB each, incompressible like real PDFs) against the same work done by `unzip`
// and `md5sum` on the same package in the same run. The ratio of the two means is the figure.
#include "briefings/model/BriefingPackage.h"
#include "core/OVPathUtilities.h"
#include "model/Briefing.h"
#include "model/arinc/ArincEFF.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// Together 50 documents of 2,097,152 bytes, or 104,857,600 bytes before packing.
constexpr int kDocuments = 50;
constexpr qint64 kDocumentSize = qint64(2) * 1024 * 1024;

// The file names doc0.pdf to doc49.pdf must match those the constructor writes into the working
// folder.
QByteArray benchFlightFolderXml()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"true\" state=\"released\">"
                     "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1.0\"/>"
                     "<M633SupplementaryHeader>"
                     "<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">"
                     "<FlightIdentification><FlightNumber number=\"123\"/></FlightIdentification></Flight>"
                     "<Aircraft aircraftRegistration=\"D-AXYZ\"/></M633SupplementaryHeader>"
                     "<SubFolder title=\"Briefing\"><Topic name=\"OFP\"/>";
    for (int d = 0; d < kDocuments; ++d) {
        const QByteArray id = QByteArray::number(d);
        xml += "<Document id=\"D" + id + "\" type=\"application/pdf\" file=\"doc" + id + ".pdf\" title=\"Document " + id
               + "\" updateDateTime=\"2024-03-05T05:30:00+0000\"><Topic name=\"OFP\"/></Document>";
    }
    xml += "</SubFolder></EFUSUB>";
    return xml;
}

struct BenchBriefingHome
{
    // Outlives the context and the store, since members are destroyed in reverse order, so the
    // store's file is still there when they close.
    QTemporaryDir dir;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    Briefing *briefing = nullptr;
    QString package;
    QString shellFolder;
    // Turns true only when the package has been compressed; an earlier return leaves it false and
    // both benchmarks skip.
    bool ok = false;

    // Uses two briefings: the working folder of the first is the material to pack, and the second
    // owns the resulting package and is the one expanded in the benchmark.
    BenchBriefingHome()
    {
        // Each variable gets a folder of its own name inside the temporary directory, before the
        // application's folders are created.
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
            qputenv(name, QFile::encodeName(dir.filePath(QString::fromLatin1(name))));
        OVPathUtilities::createOrvantaFolders();
        store = std::make_unique<BenchStore>(dir.filePath(QStringLiteral("store.sqlite")));
        context = store->newContext();

        Briefing *source = Briefing::insertNewObjectInContext(context.get());
        source->setPackageHash(QStringLiteral("SOURCE"));
        const QString eff = BriefingPackage::effWorkingFolderPath(source);
        QDir().mkpath(eff);
        QFile xml(eff + QStringLiteral("/eff.xml"));
        xml.open(QIODevice::WriteOnly);
        xml.write(benchFlightFolderXml());
        xml.close();
        // May start uninitialised because fillRange overwrites all of it: the size divides by 4
        // into 524,288 whole words, with no tail left over. The one buffer serves every document
        // in turn.
        QByteArray content(kDocumentSize, Qt::Uninitialized);
        for (int d = 0; d < kDocuments; ++d) {
            // Fixed seeds from 1 to 50 give each document different content, yet the same content
            // on every run.
            QRandomGenerator(quint32(d + 1)).fillRange(reinterpret_cast<quint32 *>(content.data()), content.size() / 4);
            // Closed by its destructor at the end of each pass, so the bytes are written out
            // before the folder is read and packed.
            QFile file(eff + QStringLiteral("/doc%1.pdf").arg(d));
            file.open(QIODevice::WriteOnly);
            file.write(content);
        }
        if (!BriefingPackage::readEFFDataAtPath(source, eff))
            return;
        briefing = Briefing::insertNewObjectInContext(context.get());
        briefing->setPackageHash(QStringLiteral("BENCH"));
        briefing->setDisplayName(QStringLiteral("bench"));
        package = BriefingPackage::localPath(briefing);
        // The target is the second briefing's own local path, which lets the expansion find the
        // package from the briefing alone.
        ok = BriefingPackage::compressWorkingFolderAtPath(source, package);
        shellFolder = dir.filePath(QStringLiteral("shell"));
    }
};

BenchBriefingHome &benchBriefingHome()
{
    static BenchBriefingHome home;
    return home;
}

void BM_ExpandAndVerifyPackage(benchmark::State &state)
{
    BenchBriefingHome &home = benchBriefingHome();
    if (!home.ok) {
        state.SkipWithError("could not build the package");
        return;
    }
    for (auto _ : state) {
        OVError error;
        if (!BriefingPackage::expandArchiveWithError(home.briefing, &error)) {
            state.SkipWithError(error.description().toUtf8().constData());
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(home.package).size());
}

// The same work with the system's tools: replace the old tree, unpack both levels, digest the
// container and every file.
void BM_UnzipAndMd5sum(benchmark::State &state)
{
    BenchBriefingHome &home = benchBriefingHome();
    if (!home.ok) {
        state.SkipWithError("could not build the package");
        return;
    }
    // With set -e a failing command ends the script with a nonzero code. The o option overwrites
    // without asking, as a prompt would stall the run. Digests are discarded, but md5sum still has
    // to read every file.
    const QString script = QStringLiteral(
        "set -e; rm -rf \"$2\"; mkdir -p \"$2\"; unzip -qo \"$1\" -d \"$2\"; unzip -qo \"$2/eff.dat\" -d \"$2/eff\"; "
        "cd \"$2\"; md5sum eff.dat eff/* > /dev/null");
    for (auto _ : state) {
        // The extra sh fills $0, so the package becomes $1 and the folder $2. As separate
        // arguments the paths need no escaping. A shell that cannot start gives a negative code,
        // caught by the same test.
        const int code = QProcess::execute(QStringLiteral("/bin/sh"),
                                           {QStringLiteral("-c"), script, QStringLiteral("sh"), home.package, home.shellFolder});
        if (code != 0) {
            state.SkipWithError("unzip or md5sum failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * QFileInfo(home.package).size());
}

} // namespace

BENCHMARK(BM_ExpandAndVerifyPackage)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_UnzipAndMd5sum)->Unit(benchmark::kMillisecond)->Iterations(10);
