// Searching a common word through a PDF of about 1,000 pages (the installed Debian PDF manuals
// joined with `qpdf --pages`): our search (page text, tolerant pattern, previews and glyph
// selections on every page) against `pdftotext file - | grep -ci` on the same file.
#include "pdf/PVDocument.h"
#include "pdf/Search/PVSearchOperation.h"
#include "support/BenchJoinedPDF.h"

#include <QProcess>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

// The term both benchmarks search for, so the two times cover the same work. Their counters still
// differ in kind: ours counts matches, while grep -c counts lines, so a line holding the term
// three times adds three to one and one to the other.
const char *const kPdfTextSearchTerm = "the";

void BM_PVSearchOperationCommonWord(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        // The document is opened inside the timed loop, because pdftotext also has to open and
        // read the file on its run.
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath));
        // The operation gets a bare pointer to the document. Declared second, the local handle to
        // it is released first, while the document still exists.
        auto operation = std::make_shared<PVSearchOperation>(document.get(), QString::fromLatin1(kPdfTextSearchTerm));
        operation->compareOptions = PVSearchOperation::CaseInsensitive | PVSearchOperation::DiacriticInsensitive
            | PVSearchOperation::WidthInsensitive | PVSearchOperation::RegularExpression;
        operation->shouldSearchAllPages = true;
        // The results are read on the next line with no wait in between, so the count depends on
        // the search being complete when start() returns.
        operation->start();
        state.counters["matches"] = double(operation->searchResults().size());
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

void BM_PdftotextGrepCommonWord(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        QProcess pdftotext;
        QProcess grep;
        // This must come before either process starts. It joins the two programs directly, so the
        // text does not pass through this process.
        pdftotext.setStandardOutputProcess(&grep);
        pdftotext.start(QStringLiteral("pdftotext"), {sample.joinedPath, QStringLiteral("-")});
        grep.start(QStringLiteral("grep"), {QStringLiteral("-ci"), QString::fromLatin1(kPdfTextSearchTerm)});
        if (!pdftotext.waitForFinished(600000) || !grep.waitForFinished(600000)) {
            state.SkipWithError("pdftotext | grep failed");
            return;
        }
        // grep prints one number and a newline, so "4213\n" is trimmed and becomes 4213.
        state.counters["lines"] = grep.readAllStandardOutput().trimmed().toDouble();
    }
    state.SetItemsProcessed(state.iterations() * sample.pages);
}

} // namespace

BENCHMARK(BM_PVSearchOperationCommonWord)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PdftotextGrepCommonWord)->Unit(benchmark::kMillisecond)->Iterations(1);
