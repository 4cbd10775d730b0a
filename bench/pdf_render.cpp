// Rendering 100 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) at 150 dpi: the document's page rendering (page renderer over the PDF drawing
// backend, images kept in memory) against poppler's `pdftoppm -r 150` on the same pages (which
// writes each page as a PPM file into a temporary folder).
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPdfRenderFirstPage = 100;
constexpr int kPdfRenderPageCount = 100;
constexpr double kPdfRenderDpi = 150;

void BM_PVDocumentRender100PagesAt150Dpi(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfRenderFirstPage + kPdfRenderPageCount, kPdfRenderPageCount))
        return;
    const QVariantMap options{{kPVIgnoreDisplaySettings, true}};
    for (auto _ : state) {
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(BenchJoinedPDF::thousandPages().joinedPath));
        qint64 pixels = 0;
        for (int page = kPdfRenderFirstPage; page < kPdfRenderFirstPage + kPdfRenderPageCount; ++page) {
            const QRectF box = document->pageInfoForPage(page)->rotatedPageRect();
            const QSizeF size(std::round(box.width() * kPdfRenderDpi / 72), std::round(box.height() * kPdfRenderDpi / 72));
            const QImage image = document->renderImageForPage(quint64(page), size, {}, std::nullopt, options);
            if (image.isNull()) {
                state.SkipWithError("a page did not render");
                return;
            }
            pixels += qint64(image.width()) * image.height();
        }
        benchmark::DoNotOptimize(pixels);
        state.counters["megapixels"] = double(pixels) / 1e6;
    }
    state.SetItemsProcessed(state.iterations() * kPdfRenderPageCount);
}

void BM_Pdftoppm100PagesAt150Dpi(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfRenderFirstPage + kPdfRenderPageCount, kPdfRenderPageCount))
        return;
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QString::number(kPdfRenderDpi), QStringLiteral("-f"), QString::number(kPdfRenderFirstPage + 1),
                        QStringLiteral("-l"), QString::number(kPdfRenderFirstPage + kPdfRenderPageCount), BenchJoinedPDF::thousandPages().joinedPath,
                        out.filePath(QStringLiteral("page"))});
        if (!pdftoppm.waitForFinished(600000) || pdftoppm.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        benchmark::DoNotOptimize(QDir(out.path()).count());
    }
    state.SetItemsProcessed(state.iterations() * kPdfRenderPageCount);
}

} // namespace

BENCHMARK(BM_PVDocumentRender100PagesAt150Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdftoppm100PagesAt150Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

// Page rendering needs a GUI application object (the drawing backend draws into images).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
