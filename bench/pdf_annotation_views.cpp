// A page with 500 stored notes: the reader's page view shows it with a view per note, the page is
// painted, the page view lets it go (scrolled away: the views go back to the reader's view cache)
// and shows it again (back: the views come from the cache) and paints it; against `pdftoppm`
// rendering the same page with its notes at that size, in the same run. Ratio:
// BM_PageWith500NoteViewsAwayAndBack over BM_PdftoppmRenderingThePageWithItsNotes.
#include "pdf/PVDocument.h"
#include "pdfreader/Annotations/PVGenericAnnotationView.h"
#include "pdfreader/Controller/PVAnnotationViewCache.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Views/PVPageView.h"
#include "support/BenchAppHome.h"
#include "support/BenchTemporaryFile.h"
#include "support/PDFFixtureBuilder.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>

#include <benchmark/benchmark.h>

namespace {

constexpr int kNoteViewsBenchNotes = 500;
constexpr double kNoteViewsBenchScale = 1.25;

QByteArray noteViewsBenchPDF()
{
    const QByteArray content = "BT /F1 12 Tf 72 760 Td (Notes) Tj ET";
    QList<QByteArray> bodies{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>", QByteArray(),
                             "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "\nendstream"};
    QByteArray annots;
    for (int i = 0; i < kNoteViewsBenchNotes; ++i) {
        // 20 columns of 25 rows over a letter page.
        const double x = 12 + (i % 20) * 29.5;
        const double y = 20 + (i / 20) * 29;
        bodies << "<< /Type /Annot /Subtype /Text /Rect [" + QByteArray::number(x) + " " + QByteArray::number(y) + " "
                      + QByteArray::number(x + 24) + " " + QByteArray::number(y + 24) + "] /Contents (Note " + QByteArray::number(i)
                      + ") /C [1 0.85 0.25] /Name /Comment >>";
        annots += QByteArray::number(bodies.size()) + " 0 R ";
    }
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R /Annots [" + annots + "] >>";
    return PDFFixtureBuilder::classicPDF(bodies);
}

BenchTemporaryFile &noteViewsBenchFile()
{
    static BenchTemporaryFile file(QStringLiteral("notes.pdf"), noteViewsBenchPDF());
    return file;
}

void noteViewsPaint(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    widget->render(&painter);
}

int noteViewsCount(const PVPageView &page)
{
    int notes = 0;
    for (PVLinkAnnotationBaseView *view : page.visibleAnnotationViews())
        notes += qobject_cast<PVNoteAnnotationView *>(view) ? 1 : 0;
    return notes;
}

void BM_PageWith500NoteViewsAwayAndBack(benchmark::State &state)
{
    const QString path = noteViewsBenchFile().path;
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(path)));
    PVViewController controller(document);
    PVPageView page;
    page.setSuspendUpdate(true);
    const QRectF pageRect(0, 0, 612, 792);
    // The annotations parsed once, as a reader has them after the first visit.
    page.displayDocument(document, 0, pageRect, kNoteViewsBenchScale, false, &controller);
    page.loadPageAnnotationsAnimated(false, true);
    page.prepareForReuse();
    for (auto _ : state) {
        page.displayDocument(document, 0, pageRect, kNoteViewsBenchScale, false, &controller);
        page.loadPageAnnotationsAnimated(false, true);
        noteViewsPaint(&page);
        if (noteViewsCount(page) != kNoteViewsBenchNotes) {
            state.SkipWithError("the page lacks note views");
            return;
        }
        // Away: every view goes back to the cache; back: the same views return.
        page.prepareForReuse();
        page.displayDocument(document, 0, pageRect, kNoteViewsBenchScale, false, &controller);
        page.loadPageAnnotationsAnimated(false, true);
        noteViewsPaint(&page);
        page.prepareForReuse();
    }
    state.counters["cached"] = controller.annotationViewCache()->storedViewCount();
    state.SetItemsProcessed(state.iterations() * kNoteViewsBenchNotes);
}

void BM_PdftoppmRenderingThePageWithItsNotes(benchmark::State &state)
{
    BenchTemporaryFile &file = noteViewsBenchFile();
    const QString out = file.dir.filePath(QStringLiteral("page"));
    for (auto _ : state) {
        QProcess tool;
        tool.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(72 * kNoteViewsBenchScale), QStringLiteral("-png"),
                                                QStringLiteral("-singlefile"), file.path, out});
        tool.waitForFinished(-1);
        if (tool.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kNoteViewsBenchNotes);
}

}

BENCHMARK(BM_PageWith500NoteViewsAwayAndBack)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_PdftoppmRenderingThePageWithItsNotes)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();

int main(int argc, char **argv)
{
    return benchRunWithWidgetsInAppHome(argc, argv);
}
