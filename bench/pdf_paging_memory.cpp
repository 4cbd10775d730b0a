// Peak memory paging through 600 pages of memman.pdf (615 pages, texlive-latex-recommended-doc) as
// a reader does: each page drawn at 72 dpi and its words read (the text preload), one document
// for the whole run. The process's peak resident memory after 100 and after 600 pages, and their
// ratio (flat is near 1), against the peak of poppler's `pdftoppm -r 72 -f 1 -l 600` on the same
// pages (a process of its own, pages written to /dev/null; its peak read from its status), in the same run.
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdf/TextParser/PVTextParser.h"
#include "support/BenchAppHome.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

const QString kPdfPagingManual = QStringLiteral("/usr/share/doc/texlive-doc/latex/memoir/memman.pdf");
constexpr int kPdfPagingPages = 600;

double gPdfPagingOursPeakMB = 0;

// A field of a process's status in megabytes (VmHWM: the peak so far, VmRSS: now).
double pdfPagingStatusMB(const QByteArray &field, const QString &path = QStringLiteral("/proc/self/status"))
{
    QFile status(path);
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

void BM_PVDocumentPaging600PagesPeakMemory(benchmark::State &state)
{
    if (!QFileInfo::exists(kPdfPagingManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    const QVariantMap options{{kPVIgnoreDisplaySettings, true}};
    for (auto _ : state) {
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(kPdfPagingManual));
        if (document->pageCount() < quint64(kPdfPagingPages)) {
            state.SkipWithError("the manual has fewer pages than paged");
            return;
        }
        qint64 words = 0;
        for (int page = 0; page < kPdfPagingPages; ++page) {
            const std::shared_ptr<const PVPageInfo> info = document->pageInfoForPage(quint64(page));
            const QRectF box = info ? info->rotatedPageRect() : QRectF();
            const QImage image = document->renderImageForPage(quint64(page), QSizeF(std::round(box.width()), std::round(box.height())),
                                                              {}, std::nullopt, options);
            if (image.isNull()) {
                state.SkipWithError("a page did not render");
                return;
            }
            if (const std::shared_ptr<PVTextParser> parser = document->textParserForPage(quint64(page)))
                words += parser->words().size();
            if (page + 1 == 100) {
                state.counters["peak_after_100_MB"] = pdfPagingStatusMB("VmHWM");
                state.counters["resident_after_100_MB"] = pdfPagingStatusMB("VmRSS");
            }
        }
        benchmark::DoNotOptimize(words);
        const double peak = pdfPagingStatusMB("VmHWM");
        state.counters["peak_after_600_MB"] = peak;
        state.counters["resident_after_600_MB"] = pdfPagingStatusMB("VmRSS");
        state.counters["peak_600_to_100"] = peak / state.counters["peak_after_100_MB"];
        gPdfPagingOursPeakMB = peak;
    }
}

void BM_PdftoppmPaging600PagesPeakMemory(benchmark::State &state)
{
    if (!QFileInfo::exists(kPdfPagingManual)) {
        state.SkipWithError("memman.pdf is missing (texlive-latex-recommended-doc)");
        return;
    }
    for (auto _ : state) {
        // The child's own peak, read from its status while it runs: the peak the kernel reports
        // for a child at its end counts the memory of the process that started it.
        QProcess pdftoppm;
        pdftoppm.setStandardOutputFile(QProcess::nullDevice());
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"),
                                                     QStringLiteral("-l"), QString::number(kPdfPagingPages), kPdfPagingManual});
        if (!pdftoppm.waitForStarted(10000)) {
            state.SkipWithError("pdftoppm did not start");
            return;
        }
        const QString statusPath = QStringLiteral("/proc/%1/status").arg(pdftoppm.processId());
        double peak = 0;
        while (!pdftoppm.waitForFinished(5))
            peak = std::max(peak, pdfPagingStatusMB("VmHWM", statusPath));
        if (pdftoppm.exitStatus() != QProcess::NormalExit || pdftoppm.exitCode() != 0 || peak <= 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        state.counters["peak_MB"] = peak;
        if (gPdfPagingOursPeakMB > 0)
            state.counters["ours_to_pdftoppm"] = gPdfPagingOursPeakMB / peak;
    }
}

} // namespace

BENCHMARK(BM_PVDocumentPaging600PagesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdftoppmPaging600PagesPeakMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// Page rendering needs a GUI application object (the drawing backend draws into images).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
