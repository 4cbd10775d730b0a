// Opening a book Debian ships (the live manual, 190 chapters): the first opening unpacks the ePub
// into its book folder and reads container, package and contents; the second finds the folder
// unpacked and only reads. Against unzip -q of the same archive followed by xmllint --noout over
// its container, package and NCX (the first opening), and xmllint alone over the unpacked files
// (the second).
#include "epub/model/BREpubParser.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

const QString kEpubBenchBook = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");

QStringList epubBenchXMLFiles(const QString &folder)
{
    return {QDir(folder).filePath(QStringLiteral("META-INF/container.xml")), QDir(folder).filePath(QStringLiteral("OEBPS/content.opf")),
            QDir(folder).filePath(QStringLiteral("OEBPS/toc.ncx"))};
}

bool epubBenchXmllint(const QString &folder)
{
    return QProcess::execute(QStringLiteral("xmllint"), QStringList{QStringLiteral("--noout")} + epubBenchXMLFiles(folder)) == 0;
}

// Each round unpacks into a folder of its own; the folders go when the benchmark ends.
void BM_EpubFirstOpening(benchmark::State &state)
{
    QTemporaryDir root;
    int round = 0;
    for (auto _ : state) {
        BREpubParser parser;
        if (!parser.readEpub(kEpubBenchBook, false, root.filePath(QString::number(round++))))
            state.SkipWithError("the book did not open");
    }
}

void BM_EpubSecondOpening(benchmark::State &state)
{
    QTemporaryDir unzip;
    BREpubParser first;
    if (!first.readEpub(kEpubBenchBook, false, unzip.path())) {
        state.SkipWithError("the book did not open");
        return;
    }
    for (auto _ : state) {
        BREpubParser parser;
        if (!parser.readEpub(kEpubBenchBook, false, unzip.path()))
            state.SkipWithError("the book did not open");
    }
}

void BM_EpubUnzipPlusXmllint(benchmark::State &state)
{
    QTemporaryDir root;
    int round = 0;
    for (auto _ : state) {
        const QString unzip = root.filePath(QString::number(round++));
        if (QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), kEpubBenchBook, QStringLiteral("-d"), unzip}) != 0
            || !epubBenchXmllint(unzip))
            state.SkipWithError("unzip or xmllint failed");
    }
}

void BM_EpubXmllintOnly(benchmark::State &state)
{
    QTemporaryDir unzip;
    QProcess::execute(QStringLiteral("unzip"), {QStringLiteral("-q"), kEpubBenchBook, QStringLiteral("-d"), unzip.path()});
    for (auto _ : state) {
        if (!epubBenchXmllint(unzip.path()))
            state.SkipWithError("xmllint failed");
    }
}

BENCHMARK(BM_EpubFirstOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_EpubUnzipPlusXmllint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5)->Repetitions(3);
BENCHMARK(BM_EpubSecondOpening)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);
BENCHMARK(BM_EpubXmllintOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20)->Repetitions(3);

} // namespace
