// Exporting 100 pages of a PDF of about 1,000 pages (the installed Debian PDF manuals joined with
// `qpdf --pages`) into a new file: the processor (each page placed upright as a form, /Info, a
// ".part" file renamed into place), the same with an annotation flattened over every page, and
// `qpdf file --pages file 1-100 -- out.pdf` on the same file as the yardstick.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/PVDocument.h"
#include "pdf/Processor/PVProcessor.h"
#include "support/BenchJoinedPDF.h"

#include <QDir>
#include <QProcess>
#include <QUrl>
#include <benchmark/benchmark.h>

namespace {

constexpr int kPdfExportPages = 100;

// All three benchmarks write to this one path in the joined sample's own directory, so each export
// meets the file left by the one before it.
QString pdfExportOutput()
{
    return QDir(BenchJoinedPDF::thousandPages().dir.path()).filePath(QStringLiteral("export.pdf"));
}

// Shared body of the two processor benchmarks. Only the options differ between them, so the gap
// between their times is the cost of the annotations.
void pdfExportRun(benchmark::State &state, bool annotated)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfExportPages, kPdfExportPages))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    QList<quint64> range;
    // Page indexes count from zero here: 0 to 99 are the pages that qpdf is asked for as 1-100.
    for (quint64 page = 0; page < kPdfExportPages; ++page)
        range << page;
    for (auto _ : state) {
        // Opened anew inside the timed loop, so that opening the source is counted, as it is for a
        // qpdf process that starts afresh each time.
        std::unique_ptr<PVDocument> document = PVDocument::documentWithURL(QUrl::fromLocalFile(sample.joinedPath));
        QVariantMap options;
        if (annotated) {
            // The map is keyed by page index and holds a separate square for each page. Building
            // it is timed too, and so is part of the flattened figure.
            PVAnnotationsByPageIndex annotations;
            for (const quint64 page : std::as_const(range)) {
                auto square = std::make_shared<PVShapeAnnotation>();
                square->setBoundingBox(QRectF(100, 100, 200, 150));
                square->setColor(Qt::red);
                annotations.insert(page, {square});
            }
            options.insert(kPVProcessorAnnotationDict, QVariant::fromValue(annotations));
        }
        OVError error;
        if (!PVProcessor::defaultProcessor()->generatePDFFromDocument(document.get(), range, QUrl::fromLocalFile(pdfExportOutput()),
                                                                      options, &error)) {
            state.SkipWithError(qPrintable(error.description()));
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPdfExportPages);
}

void BM_PVProcessorExport100Pages(benchmark::State &state)
{
    pdfExportRun(state, false);
}

void BM_PVProcessorExport100PagesFlattened(benchmark::State &state)
{
    pdfExportRun(state, true);
}

void BM_QpdfPagesExport100Pages(benchmark::State &state)
{
    if (!BenchJoinedPDF::thousandPages().readyFor(state, kPdfExportPages, kPdfExportPages))
        return;
    const BenchJoinedPDF &sample = BenchJoinedPDF::thousandPages();
    for (auto _ : state) {
        QProcess qpdf;
        // The joined file is named twice: first as the primary input, then after --pages as the
        // source of the range, which becomes "1-100".
        qpdf.start(QStringLiteral("qpdf"), {sample.joinedPath, QStringLiteral("--pages"), sample.joinedPath,
                                            QStringLiteral("1-%1").arg(kPdfExportPages), QStringLiteral("--"), pdfExportOutput()});
        // The limit is ten minutes, in milliseconds. The wait also returns false when qpdf could
        // not be started, so a missing tool ends in the skip.
        if (!qpdf.waitForFinished(600000) || qpdf.exitCode() > 3) {
            state.SkipWithError("qpdf --pages failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPdfExportPages);
}

} // namespace

// The fixed count replaces the library's own search for one: three iterations of 100 pages, 300
// items in all.
BENCHMARK(BM_PVProcessorExport100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PVProcessorExport100PagesFlattened)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QpdfPagesExport100Pages)->Unit(benchmark::kMillisecond)->Iterations(3);
