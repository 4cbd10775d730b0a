// The text of every page of a PDF of about 1,000 pages (the installed Debian PDF manuals joined
// with `qpdf --pages`): our page text source (the text parser, fonts shared across pages) against
// poppler's `pdftotext -raw` on the same file, which opens it and writes every page's text.
#include "pdf/PVPageTextSource.h"
#include "support/BenchJoinedPDF.h"

#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

void BM_PVTextParserAllPages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(sample.joinedPath);
        if (!source) {
            state.SkipWithError("the joined PDF does not open");
            return;
        }
        qint64 characters = 0;
        for (int page = 0; page < source->pageCount(); ++page)
            characters += source->textForPage(page).size();
        benchmark::DoNotOptimize(characters);
        state.counters["characters"] = double(characters);
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

void BM_PdftotextAllPages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        QProcess pdftotext;
        pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                                      sample.joinedPath, QStringLiteral("-")});
        if (!pdftotext.waitForFinished(600000) || pdftotext.exitCode() != 0) {
            state.SkipWithError("pdftotext failed");
            return;
        }
        benchmark::DoNotOptimize(pdftotext.readAllStandardOutput().size());
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

} // namespace

BENCHMARK(BM_PVTextParserAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PdftotextAllPages)->Unit(benchmark::kMillisecond);
