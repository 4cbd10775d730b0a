/*
 * Builds large sample PDFs from the manuals installed on the machine and checks the rounds
 * measured on them. Either constructor unpacks or copies the manuals into the temporary folder,
 * picks sources by pages or by bytes, and has qpdf join them. A failure on the way is kept as text
 * in error, which readyFor later turns into a skipped benchmark.
 */
#include "BenchJoinedPDF.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

BenchJoinedPDF::BenchJoinedPDF(int targetPages)
{
    const QStringList sources = collectSources();
    if (sources.isEmpty()) {
        error = QStringLiteral("no PDF manuals under /usr/share/doc");
        return;
    }
    join(sources, targetPages);
}

BenchJoinedPDF::BenchJoinedPDF(qint64 targetBytes, int part, int parts)
{
    const QStringList sources = collectSources();
    if (sources.isEmpty()) {
        error = QStringLiteral("no PDF manuals under /usr/share/doc");
        return;
    }
    QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
    qint64 bytes = 0;
    // With 10 sources, part 1 of 4 starts at index 10 * 1 / 4 = 2; qMax keeps parts = 0 from
    // dividing by zero.
    const qsizetype firstSource = sources.size() * part / qMax(parts, 1);
    for (qsizetype i = 0; i < sources.size() && bytes < targetBytes; ++i) {
        const QString source = sources.at((firstSource + i) % sources.size());
        // A source without a readable page count is left out and its size not counted, so one
        // damaged manual does not spoil the join.
        if (pageCount(source) <= 0)
            continue;
        arguments << source;
        bytes += QFileInfo(source).size();
    }
    joinPages(arguments);
}

BenchJoinedPDF &BenchJoinedPDF::thousandPages()
{
    static BenchJoinedPDF sample(1000);
    return sample;
}

bool BenchJoinedPDF::readyFor(benchmark::State &state, int needed, int counted) const
{
    // At least one page is required even when needed is 0.
    if (!error.isEmpty() || pages < qMax(needed, 1)) {
        state.SkipWithError(qPrintable(error.isEmpty() ? QStringLiteral("no joined PDF") : error));
        return false;
    }
    state.counters["pages"] = counted > 0 ? counted : pages;
    return true;
}

QStringList BenchJoinedPDF::collectSources()
{
    QStringList found;
    QDirIterator it(QStringLiteral("/usr/share/doc"), {QStringLiteral("*.pdf"), QStringLiteral("*.pdf.gz")}, QDir::Files,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths << it.next();
    // The directory walk has no fixed order; sorting gives the same joined file on each run over
    // the same manuals.
    paths.sort();
    for (const QString &path : paths) {
        const QString target = dir.filePath(QStringLiteral("source%1.pdf").arg(found.size()));
        if (path.endsWith(QLatin1String(".gz"))) {
            QProcess gunzip;
            gunzip.setStandardOutputFile(target);
            gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), path});
            if (!gunzip.waitForFinished(60000) || gunzip.exitCode() != 0)
                continue;
        } else if (!QFile::copy(path, target)) {
            continue;
        }
        found << target;
    }
    return found;
}

int BenchJoinedPDF::pageCount(const QString &path)
{
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--show-npages"), path});
    qpdf.waitForFinished(60000);
    // The exit code is not consulted: the printed number decides, and empty output becomes 0.
    return qpdf.readAllStandardOutput().trimmed().toInt();
}

bool BenchJoinedPDF::join(const QStringList &sources, int targetPages)
{
    QStringList arguments{QStringLiteral("--empty"), QStringLiteral("--pages")};
    // Here pages is a running sum: manuals of 300 and 250 pages reach a target of 1000 after four
    // entries (300, 550, 850, 1100). The modulo needs a non-empty list, which the constructor
    // checks.
    for (int i = 0; pages < targetPages; ++i) {
        const QString source = sources.at(i % sources.size());
        const int count = pageCount(source);
        if (count <= 0) {
            // Ends the loop when nothing can be counted: with 10 unreadable sources it stops at i
            // = 41.
            if (i > 4 * sources.size())
                break;
            continue;
        }
        arguments << source;
        pages += count;
    }
    return joinPages(arguments);
}

bool BenchJoinedPDF::joinPages(const QStringList &pageArguments)
{
    QStringList arguments = pageArguments;
    joinedPath = dir.filePath(QStringLiteral("joined.pdf"));
    // The double dash closes the --pages list, so that qpdf takes the next path as its output.
    arguments << QStringLiteral("--") << joinedPath;
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), arguments);
    // qpdf exits with 3 when it joined with warnings (damaged sources it repaired).
    if (!qpdf.waitForFinished(600000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
        error = QStringLiteral("qpdf could not join the manuals: ") + QString::fromLocal8Bit(qpdf.readAllStandardError());
        return false;
    }
    // Counted from the written file, replacing the sum join made.
    pages = pageCount(joinedPath);
    return true;
}

bool benchPageViewSettled(PVPageView *view)
{
    // The exact size match rejects a picture rendered for another frame size or scale.
    return view && !view->isRendering() && !view->backgroundImage().isNull()
           && QSizeF(view->backgroundImage().size()) == PVDevicePixelSize(view->frame().size());
}

bool benchPdftoppmRound(benchmark::State &state, const QStringList &options, const QString &pdf)
{
    QTemporaryDir out;
    QProcess pdftoppm;
    pdftoppm.start(QStringLiteral("pdftoppm"), options + QStringList{pdf, out.filePath(QStringLiteral("page"))});
    if (!pdftoppm.waitForFinished(1800000) || pdftoppm.exitCode() != 0) {
        state.SkipWithError("pdftoppm failed");
        return false;
    }
    benchmark::DoNotOptimize(QDir(out.path()).count());
    return true;
}
