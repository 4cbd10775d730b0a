// Packing a briefing back into its package (a finalised briefing goes up this way): the
// flight folder's 200 one-MB documents are zipped into eff.dat, digested for the hash list and
// put with it into the package, against `zip -r` of the same folder in the same run. The
// documents look like PDFs as servers deliver them: a text part that compresses and streams
// that are compressed already.
#include "briefings/model/BriefingPackage.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int briefingPackingDocuments = 200;
constexpr int briefingPackingDocumentSize = 1024 * 1024;

struct BriefingPackingFolder
{
    QTemporaryDir dir;
    BriefingPackage::PackingJob job;
    bool ready = false;

    BriefingPackingFolder()
    {
        job.workingFolder = dir.filePath(QStringLiteral("working"));
        job.effFolder = job.workingFolder + QStringLiteral("/eff");
        job.targetPath = dir.filePath(QStringLiteral("package.zip"));
        job.name = QStringLiteral("bench");
        if (!QDir().mkpath(job.effFolder))
            return;
        QRandomGenerator generator(20261219);
        const QByteArray text = QByteArray("BT /F1 10 Tf 72 712 Td (FLIGHT PLAN XY123 FRA-JFK FUEL 42.5 T ALTN EWR) Tj ET\n").repeated(3500);
        for (int i = 0; i < briefingPackingDocuments; ++i) {
            QByteArray document = "%PDF-1.7\n" + QByteArray::number(i) + "\n" + text;
            QByteArray stream(briefingPackingDocumentSize - document.size() - 6, Qt::Uninitialized);
            generator.fillRange(reinterpret_cast<quint32 *>(stream.data()), stream.size() / 4);
            document += stream + "\n%%EOF";
            QFile file(QDir(job.effFolder).filePath(QStringLiteral("doc%1.pdf").arg(i, 3, 10, QLatin1Char('0'))));
            if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size())
                return;
        }
        QFile xml(QDir(job.effFolder).filePath(QStringLiteral("eff.xml")));
        ready = xml.open(QIODevice::WriteOnly) && xml.write("<?xml version=\"1.0\"?><EFF/>") > 0;
    }
};

BriefingPackingFolder &briefingPackingFolder()
{
    static BriefingPackingFolder folder;
    return folder;
}

void BM_PackBriefingWorkingFolder(benchmark::State &state)
{
    BriefingPackingFolder &folder = briefingPackingFolder();
    if (!folder.ready) {
        state.SkipWithError("the documents could not be written");
        return;
    }
    for (auto _ : state) {
        QFile::remove(folder.job.targetPath);
        if (!BriefingPackage::packWorkingFolder(folder.job)) {
            state.SkipWithError("packing failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(briefingPackingDocuments) * briefingPackingDocumentSize);
}
BENCHMARK(BM_PackBriefingWorkingFolder)->Unit(benchmark::kMillisecond)->MinTime(5.0);

void BM_ZipRecursiveProcess(benchmark::State &state)
{
    BriefingPackingFolder &folder = briefingPackingFolder();
    if (!folder.ready) {
        state.SkipWithError("the documents could not be written");
        return;
    }
    const QString target = folder.dir.filePath(QStringLiteral("zip-r.zip"));
    for (auto _ : state) {
        QFile::remove(target);
        QProcess process;
        process.setWorkingDirectory(folder.job.effFolder);
        process.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), target, QStringLiteral(".")});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("zip -r did not run");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * qint64(briefingPackingDocuments) * briefingPackingDocumentSize);
}
BENCHMARK(BM_ZipRecursiveProcess)->Unit(benchmark::kMillisecond)->MinTime(5.0);

} // namespace
