// The reader's search screen over a PDF of about 1,000 pages (the installed Debian PDF manuals
// joined with `qpdf --pages`): a term typed into the field until the first result row is listed,
// and until the screen's cap of 600 results is reached (or the search ends below it); against
// `pdftotext file - | grep -i -m 600` on the same file, which stops at its 600th matching line.
// Ratios: BM_SearchScreenFirstRow and BM_SearchScreenSixHundredResults over
// BM_PdftotextGrepSixHundred.
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVSearchViewController.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

const char *const kSearchScreenTerm = "the";
constexpr int kSearchScreenCap = 600;

// One search from the typed term: the time to the first listed result, and to the cap or the end.
void searchScreenRun(benchmark::State &state, bool untilCap)
{
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        state.PauseTiming();
        PVSearchViewController::resetLastSearch();
        auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath)));
        auto *screen = new PVSearchViewController(document, nullptr);
        screen->resize(480, 720);
        screen->show();
        QApplication::processEvents();
        state.ResumeTiming();
        screen->setSearchText(QString::fromLatin1(kSearchScreenTerm));
        const bool reached = benchWaitInEventLoop(
            [&] {
                const qsizetype results = screen->searchResults() ? screen->searchResults()->size() : 0;
                if (!untilCap)
                    return results > 0 && screen->numberOfRows() > 1;
                return results >= kSearchScreenCap || screen->searchStatus() == PVSearchStatusFinished;
            },
            600000);
        state.PauseTiming();
        if (!reached) {
            state.SkipWithError("the search screen did not get there");
            delete screen;
            return;
        }
        state.counters["results"] = double(screen->searchResults() ? screen->searchResults()->size() : 0);
        delete screen;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}

void BM_SearchScreenFirstRow(benchmark::State &state)
{
    if (BenchJoinedPDF::thousandPages().readyFor(state))
        searchScreenRun(state, false);
}

void BM_SearchScreenSixHundredResults(benchmark::State &state)
{
    if (BenchJoinedPDF::thousandPages().readyFor(state))
        searchScreenRun(state, true);
}

void BM_PdftotextGrepSixHundred(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        QProcess pdftotext;
        QProcess grep;
        pdftotext.setStandardOutputProcess(&grep);
        pdftotext.start(QStringLiteral("pdftotext"), {sample.joinedPath, QStringLiteral("-")});
        grep.start(QStringLiteral("grep"), {QStringLiteral("-i"), QStringLiteral("-m"), QString::number(kSearchScreenCap),
                                            QString::fromLatin1(kSearchScreenTerm)});
        // grep stops at its cap and closes the pipe; pdftotext then ends on the broken pipe.
        if (!grep.waitForFinished(600000)) {
            state.SkipWithError("grep did not finish");
            return;
        }
        pdftotext.waitForFinished(600000);
        state.counters["lines"] = double(grep.readAllStandardOutput().count('\n'));
    }
}

} // namespace

BENCHMARK(BM_SearchScreenFirstRow)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_SearchScreenSixHundredResults)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PdftotextGrepSixHundred)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv, [] { OVThemeManager::sharedThemeManager()->configureThemes(); });
}
