// Opening a PDF of about 1,000 pages (the installed Debian PDF manuals joined with `qpdf --pages`)
// and reading every page's geometry: our document (open, count, one page info per page) against
// poppler's `pdfinfo -box -f 1 -l <pages>` on the same file, which opens it and prints every
// page's boxes and rotation.
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "support/BenchJoinedPDF.h"

#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

void BM_PVDocumentOpenAndReadAllPageInfos(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const QUrl url = QUrl::fromLocalFile(BenchJoinedPDF::thousandPages().joinedPath);
    for (auto _ : state) {
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(url);
        const quint64 count = document->pageCount();
        double area = 0;
        for (quint64 page = 0; page < count; ++page)
            area += document->rectBoxForPage(page).width();
        benchmark::DoNotOptimize(area);
        if (count != quint64(BenchJoinedPDF::thousandPages().pages))
            state.SkipWithError("page count differs from qpdf's");
    }
    state.SetItemsProcessed(state.iterations() * BenchJoinedPDF::thousandPages().pages);
}

void BM_PdfinfoBoxAllPages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        QProcess pdfinfo;
        pdfinfo.start(QStringLiteral("pdfinfo"), {QStringLiteral("-box"), QStringLiteral("-f"), QStringLiteral("1"),
                                                  QStringLiteral("-l"), QString::number(sample.pages), sample.joinedPath});
        if (!pdfinfo.waitForFinished(600000) || pdfinfo.exitCode() != 0) {
            state.SkipWithError("pdfinfo failed");
            return;
        }
        benchmark::DoNotOptimize(pdfinfo.readAllStandardOutput().size());
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

} // namespace

BENCHMARK(BM_PVDocumentOpenAndReadAllPageInfos)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdfinfoBoxAllPages)->Unit(benchmark::kMillisecond);
