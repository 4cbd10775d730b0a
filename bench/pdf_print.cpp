// Printing 100 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) to a PDF file: the reader's print renderer (each page drawn by the page
// renderer onto a paged device at the print panel's 300 dpi, the file's annotations but links
// drawn over it) against `pdftocairo -pdf -f 1 -l 100` on the same file as the yardstick.
#include "pdfreader/Controller/PVPrintInteraction.h"
#include "support/BenchJoinedPDF.h"

#include <QDir>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPdfPrintPages = 100;

QString pdfPrintOutput()
{
    return QDir(BenchJoinedPDF::thousandPages().dir.path()).filePath(QStringLiteral("printed.pdf"));
}

void BM_PVPrintRenderer100PagesToPDF(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfPrintPages, kPdfPrintPages))
        return;
    const QList<PVPrintItem> items{PVPrintItem{QUrl::fromLocalFile(BenchJoinedPDF::thousandPages().joinedPath), {}}};
    for (auto _ : state) {
        QPdfWriter writer(pdfPrintOutput());
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        OVError error;
        if (PVPrintRenderer::printItems(writer, items, 1, kPdfPrintPages, {}, &error) != kPdfPrintPages) {
            state.SkipWithError(qPrintable(error.description()));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPdfPrintPages);
}

void BM_PdftocairoPdf100Pages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfPrintPages, kPdfPrintPages))
        return;
    for (auto _ : state) {
        QProcess cairo;
        cairo.start(QStringLiteral("pdftocairo"), {QStringLiteral("-pdf"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QString::number(kPdfPrintPages), BenchJoinedPDF::thousandPages().joinedPath, pdfPrintOutput()});
        if (!cairo.waitForFinished(600000) || cairo.exitCode() != 0) {
            state.SkipWithError("pdftocairo failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPdfPrintPages);
}

} // namespace

BENCHMARK(BM_PVPrintRenderer100PagesToPDF)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PdftocairoPdf100Pages)->Unit(benchmark::kMillisecond)->Iterations(2);
