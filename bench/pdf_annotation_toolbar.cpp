// The annotation toolbar's Done over 500 strokes on 10 pages (50 each, 40 points a stroke, every
// fifth in another colour so that ink annotations split), from the draw views' actions to the
// file saved with an appended update, against `qpdf` rewriting the saved file in the same run.
#include "pdf/PVDocument.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "support/BenchAppHome.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// Member order matters: both paths are initialised from dir, so dir has to be declared first. The
// directory and the files in it go when this object is destroyed.
struct BenchToolbarFiles
{
    QTemporaryDir dir;
    QString source = dir.filePath(QStringLiteral("source.pdf"));
    QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
    BenchToolbarFiles()
    {
        QPdfWriter writer(source);
        // At 72 dpi one painter unit is one PDF point.
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < 10; ++page) {
            // The painter opens the first page itself, so a call for page 0 would leave a blank
            // page in front.
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(72, 72), QStringLiteral("Page %1").arg(page + 1));
        }
    }
};

BenchToolbarFiles &benchToolbarFiles()
{
    // Built on the first call and kept until exit, so both benchmarks see the same directory.
    static BenchToolbarFiles files;
    return files;
}

QList<PVDrawActionRef> benchToolbarStrokes()
{
    QList<PVDrawActionRef> actions;
    for (int stroke = 0; stroke < 50; ++stroke) {
        QList<QPointF> points;
        // Every point stays inside the 595 by 842 page: x runs from 40 to 40 + 39 * 12 = 508, and
        // the last stroke waves around y = 60 + 49 * 14 = 746, 6 either way.
        for (int i = 0; i < 40; ++i)
            points << QPointF(40 + i * 12, 60 + stroke * 14 + 6 * std::sin(i / 3.0));
        // Strokes 4, 9, ... 49 are blue, which gives 10 blue and 40 red on a page.
        const QColor color = stroke % 5 == 4 ? QColor(Qt::blue) : QColor(Qt::red);
        actions << std::make_shared<PVDrawAction>(points, QPainterPath(), color, 3);
    }
    return actions;
}

void BM_ToolbarDoneOver500Strokes(benchmark::State &state)
{
    BenchToolbarFiles &files = benchToolbarFiles();
    const QList<PVDrawActionRef> strokes = benchToolbarStrokes();
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so the previous iteration's file has to go first;
        // otherwise its strokes would still be there.
        QFile::remove(files.drawn);
        QFile::copy(files.source, files.drawn);
        auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(files.drawn)));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        PVViewController reader(document);
        PVAnnotationToolbar toolbar(&reader);
        toolbar.setEditableAnnotationTypes({QStringLiteral("Ink")});
        toolbar.showDrawingToolbarWithMode(PVAnnotationToolbar::ModeInk);
        state.ResumeTiming();
        // The same 50 shared actions go to each of the 10 pages.
        for (quint64 page = 0; page < 10; ++page)
            toolbar.addAnnotationsWithActionList(strokes, QRectF(0, 0, 595, 842), page);
        OVError error;
        if (!document->saveChangedAnnotationsWithError(&error)) {
            state.SkipWithError(error.title().toStdString().c_str());
            break;
        }
        state.PauseTiming();
        toolbar.cancelDrawing();
        state.ResumeTiming();
    }
    state.counters["strokes"] = 500;
}

void BM_QpdfRewritingTheDrawnFile(benchmark::State &state)
{
    BenchToolbarFiles &files = benchToolbarFiles();
    // The input is what the last iteration of BM_ToolbarDoneOver500Strokes left behind, so running
    // this benchmark alone through a filter skips it.
    if (!QFile::exists(files.drawn)) {
        state.SkipWithError("no drawn file");
        return;
    }
    const QString out = files.dir.filePath(QStringLiteral("rewritten.pdf"));
    for (auto _ : state) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {files.drawn, out});
        qpdf.waitForFinished(-1);
        // qpdf exits with 3 when it succeeded with warnings.
        if (qpdf.exitCode() != 0 && qpdf.exitCode() != 3) {
            state.SkipWithError("qpdf failed");
            break;
        }
    }
}

} // namespace

// Benchmarks run in the order registered here, and the second needs the first one's file.
BENCHMARK(BM_ToolbarDoneOver500Strokes)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QpdfRewritingTheDrawnFile)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
