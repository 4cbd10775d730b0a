// Serving 200 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) from the page-image cache's disk tier at 96 dpi (synchronous load and decode,
// memory tier emptied before each round), against poppler's `pdftoppm -r 96` rendering the same
// pages (each written as a PPM file into a temporary folder). The disk tier is filled once before
// timing. Peak resident memory of this process and of the pdftoppm child are reported as counters.
#include "pdf/Cache/PVCache.h"
#include "pdf/Cache/PVDiskCache.h"
#include "pdf/Cache/PVMemoryCache.h"
#include "pdf/PVDocument.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPdfCacheFirstPage = 100;
constexpr int kPdfCachePageCount = 200;
constexpr double kPdfCacheDpi = 96;
// Exact size, synchronous load with decoding, never render, no fingerprint check.
constexpr quint64 kPdfCacheOptions = 0x1000 | 0x10 | 0xc0 | 0x200;

QSizeF pdfCacheSize(PVDocument *document, int page)
{
    const QRectF box = document->pageInfoForPage(quint64(page))->rotatedPageRect();
    return QSizeF(std::round(box.width() * kPdfCacheDpi / 72), std::round(box.height() * kPdfCacheDpi / 72));
}



struct PdfCacheFilled
{
    QTemporaryDir folder;
    PVRenderQueue queue;
    std::unique_ptr<PVCache> cache;
    std::shared_ptr<PVDocument> document;
    QString error;

    PdfCacheFilled()
    {
        BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
        if (!sample.error.isEmpty() || sample.pages < kPdfCacheFirstPage + kPdfCachePageCount) {
            error = sample.error.isEmpty() ? QStringLiteral("no joined PDF") : sample.error;
            return;
        }
        cache = std::make_unique<PVCache>(folder.filePath(QStringLiteral("Pages")), &queue);
        document = PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath));
        const QVariantMap options{{kPVIgnoreDisplaySettings, true}};
        for (int page = kPdfCacheFirstPage; page < kPdfCacheFirstPage + kPdfCachePageCount; ++page) {
            std::shared_ptr<PVRenderReceipt> receipt;
            const QImage image = document->renderImageForPage(quint64(page), pdfCacheSize(document.get(), page), {}, std::nullopt,
                                                              options, &receipt);
            if (image.isNull() || !receipt) {
                error = QStringLiteral("page %1 did not render").arg(page);
                return;
            }
            // Straight to disk: the memory tier must not hold them.
            cache->saveImage(image, document, quint64(page), receipt->renderFingerprintString(), false, 2);
            cache->diskCache()->waitForWrites();
        }
    }
};

PdfCacheFilled &pdfCacheFilled()
{
    static PdfCacheFilled filled;
    return filled;
}

void BM_PVCacheServe200PagesFromDisk(benchmark::State &state)
{
    PdfCacheFilled &filled = pdfCacheFilled();
    if (!filled.error.isEmpty()) {
        state.SkipWithError(qPrintable(filled.error));
        return;
    }
    benchResetPeakResidentSize();
    for (auto _ : state) {
        state.PauseTiming();
        filled.cache->clearMemoryCache();
        state.ResumeTiming();
        qint64 pixels = 0;
        for (int page = kPdfCacheFirstPage; page < kPdfCacheFirstPage + kPdfCachePageCount; ++page) {
            const QImage image = filled.cache->imageFromDocument(filled.document, quint64(page),
                                                                 pdfCacheSize(filled.document.get(), page), kPdfCacheOptions);
            if (image.isNull()) {
                state.SkipWithError("a page was not on disk");
                return;
            }
            pixels += qint64(image.width()) * image.height();
        }
        benchmark::DoNotOptimize(pixels);
        state.counters["megapixels"] = double(pixels) / 1e6;
    }
    state.counters["pages"] = kPdfCachePageCount;
    state.counters["disk_MiB"] = double(filled.cache->currentDiskUsage()) / 1048576.0;
    state.counters["peak_rss_MiB"] = benchPeakResidentMiB();
    state.SetItemsProcessed(state.iterations() * kPdfCachePageCount);
}

void BM_Pdftoppm200PagesAt96Dpi(benchmark::State &state)
{
    BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    if (!sample.error.isEmpty() || sample.pages < kPdfCacheFirstPage + kPdfCachePageCount) {
        state.SkipWithError("no joined PDF");
        return;
    }
    double childPeak = 0;
    for (auto _ : state) {
        QTemporaryDir out;
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"),
                       {QStringLiteral("-r"), QString::number(kPdfCacheDpi), QStringLiteral("-f"), QString::number(kPdfCacheFirstPage + 1),
                        QStringLiteral("-l"), QString::number(kPdfCacheFirstPage + kPdfCachePageCount), sample.joinedPath,
                        out.filePath(QStringLiteral("page"))});
        // The child's own peak, sampled while it runs (a forked child's rusage starts from ours).
        const qint64 pid = pdftoppm.processId();
        while (pdftoppm.state() != QProcess::NotRunning && !pdftoppm.waitForFinished(5))
            childPeak = std::max(childPeak, benchPeakResidentMiB(pid));
        if (pdftoppm.exitStatus() != QProcess::NormalExit || pdftoppm.exitCode() != 0) {
            state.SkipWithError("pdftoppm failed");
            return;
        }
        benchmark::DoNotOptimize(QDir(out.path()).count());
    }
    state.counters["pages"] = kPdfCachePageCount;
    state.counters["child_peak_rss_MiB"] = childPeak;
    state.SetItemsProcessed(state.iterations() * kPdfCachePageCount);
}

} // namespace

BENCHMARK(BM_PVCacheServe200PagesFromDisk)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Pdftoppm200PagesAt96Dpi)->Unit(benchmark::kMillisecond)->Iterations(3);

// Page rendering needs a GUI application object (the drawing backend draws into images).
int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
