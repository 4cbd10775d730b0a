// A selection handle dragged over a page of 10,000 glyphs (100 lines of 100 letters) in 200 moves:
// the text selection view finds the glyphs under the handle from the view rects it made once at the
// press and reselects at each move; against `pdftotext -bbox` writing every word's box of that page,
// in the same run. Ratio: BM_HandleDraggedOverTenThousandGlyphs over BM_PdftotextBoxesOfThePage.
#include "pdf/PVDocument.h"
#include "pdf/TextParser/PVTextParser.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "pdfreader/Views/PVTextSelectionView.h"
#include "support/BenchAppHome.h"
#include "support/BenchTemporaryFile.h"
#include "support/PDFFixtureBuilder.h"

#include <QApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

// Lines times columns gives the 10,000 characters of the page, and the handle benchmark uses the
// same product as the least number of glyphs it accepts.
constexpr int kTextSelectionBenchLines = 100;
constexpr int kTextSelectionBenchColumns = 100;
constexpr int kTextSelectionBenchMoves = 200;

QByteArray textSelectionBenchPDF()
{
    // The ' operator moves down one leading before it shows its string, so the first baseline is
    // at 780 - 6 = 774 and the hundredth at 780 - 600 = 180, inside the 792 point page. Courier is
    // 0.6 em wide, so a line takes 100 * 3 = 300 points from x = 20.
    QByteArray content = "BT /F1 5 Tf 6 TL 20 780 Td\n";
    for (int line = 0; line < kTextSelectionBenchLines; ++line) {
        QByteArray text;
        for (int column = 0; column < kTextSelectionBenchColumns; ++column)
            text += char('a' + (line * 7 + column) % 26);
        // A space every ten letters makes words.
        for (int at = 90; at > 0; at -= 10)
            text[at] = ' ';
        content += "(" + text + ") '\n";
    }
    content += "ET";
    // References such as "4 0 R" count on the bodies being numbered from 1 in list order, so an
    // entry inserted in the middle means renumbering them. Length is the size of the content
    // alone, without the line break before endstream.
    const QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                   "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
                                   "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>"};
    return PDFFixtureBuilder::classicPDF(bodies);
}

BenchTemporaryFile &textSelectionBenchFile()
{
    // Built on the first call and shared from then on, so both benchmarks read the same file and
    // neither pays for making it within its loop.
    static BenchTemporaryFile file(QStringLiteral("glyphs.pdf"), textSelectionBenchPDF());
    return file;
}

void BM_HandleDraggedOverTenThousandGlyphs(benchmark::State &state)
{
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(textSelectionBenchFile().path)));
    PVViewController controller(document);
    PVPageView page;
    page.setSuspendUpdate(true);
    page.displayDocument(document, 0, QRectF(0, 0, 612, 792), 1.25, false, &controller);
    page.setFrame(QRectF(0, 0, 612 * 1.25, 792 * 1.25));
    const PVGlyphList glyphs = document->textParserForPage(0)->glyphs();
    // The 10,000 include the 900 spaces, so the check passes when the parser reports spaces as
    // glyphs too. A page with fewer would make the drag cheaper than its name says.
    if (glyphs.size() < kTextSelectionBenchLines * kTextSelectionBenchColumns) {
        state.SkipWithError("the page lacks its glyphs");
        return;
    }
    state.counters["glyphs"] = double(glyphs.size());
    auto *selection = PVTextSelectionView::selectionViewForPageView(&page);
    qsizetype selected = 0;
    for (auto _ : state) {
        // Each iteration goes back to the first five glyphs. Otherwise the end handle would start
        // where the last drag left it, near the bottom of the page.
        selection->discardSelection();
        selection->setSelectedGlyphs(glyphs.mid(0, 5));
        // The press on the end handle makes the view rects; the moves run down the page.
        if (!selection->pressRecognizerShouldHandlePressImmediately(selection->endHandleFrame().center())) {
            state.SkipWithError("the end handle was not hit");
            return;
        }
        // The moves follow a straight line from the handle's centre to 30 short of the bottom
        // right corner, which is (735, 960) in a view of 765 by 990. Move 100 is halfway and move
        // 200 lands on the end point exactly.
        const QPointF from = selection->endHandleFrame().center();
        const QPointF to(page.bounds().width() - 30, page.bounds().height() - 30);
        for (int move = 1; move <= kTextSelectionBenchMoves; ++move)
            selection->moveHandle(from + (to - from) * (double(move) / kTextSelectionBenchMoves));
        selected = selection->selectedGlyphs().size();
        // Ends the press, so the next iteration begins a new drag with a press of its own.
        selection->longPress(PVTextSelectionView::PressState::Ended, QPointF(), nullptr, QPointF());
    }
    state.counters["selected"] = double(selected);
    state.SetItemsProcessed(state.iterations() * kTextSelectionBenchMoves);
}

void BM_PdftotextBoxesOfThePage(benchmark::State &state)
{
    BenchTemporaryFile &file = textSelectionBenchFile();
    for (auto _ : state) {
        QProcess tool;
        // The first and last page are both 1, and "-" sends the boxes to standard output, where
        // they are read back from the process.
        tool.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                 QStringLiteral("1"), file.path, QStringLiteral("-")});
        tool.waitForFinished(-1);
        if (tool.exitCode() != 0) {
            state.SkipWithError("pdftotext failed");
            break;
        }
        benchmark::DoNotOptimize(tool.readAllStandardOutput().size());
    }
    // Counts 200 items per run of the tool, the same as one drag, so the two item rates can be
    // compared directly.
    state.SetItemsProcessed(state.iterations() * kTextSelectionBenchMoves);
}

}

// Real time is used on both sides because the work of a child process does not show in this
// process's own CPU time.
BENCHMARK(BM_HandleDraggedOverTenThousandGlyphs)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PdftotextBoxesOfThePage)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
