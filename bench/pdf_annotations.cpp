// Reading every annotation of a PDF of about 1,000 pages (the joined Debian PDF manuals of
// BenchJoinedPDF) with 20 annotations a page (squares, highlights, links and one subtype without
// a kind, written once before timing as one appended update) into annotation models, page by
// page through a fresh document's annotation parser, against `qpdf --json=1 --json-key=objects`
// dumping every object of the same file in the same run. Then a page of 1,000 annotations of the
// kinds that draw themselves rendered at 150 dpi, against `pdftoppm -r 150` of the saved page.
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVFreeTextAnnotation.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/Annotations/PVLineAnnotation.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

constexpr int kPdfAnnotationsPerPage = 20;

// A dictionary as the file would hold it, for filling the sample.
class PdfAnnotationsSampleMark : public PVSavableAnnotation
{
public:
    explicit PdfAnnotationsSampleMark(int index) : m_index(index) {}
    bool isDirty() const override { return m_dirty; }
    void setDirty(bool value) override { m_dirty = value; }
    bool isDeleted() const override { return false; }
    qint64 indexOnPage() const override { return -1; }
    // The index is dropped, so indexOnPage() keeps answering -1 whatever a caller assigns.
    void setIndexOnPage(qint64) override {}
    qint64 previousIndexOnPage() const override { return -1; }
    qint64 popupIndex() const override { return -1; }
    bool hasAppearanceStream() const override { return false; }
    quint64 type() const override { return 32; }
    // Ignores the options and returns a list with exactly one finished dictionary, chosen and
    // placed by m_index alone. The same index therefore gives the same bytes on every page.
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &) const override
    {
        // Five columns, 100 apart, and rows 150 apart. Index 7 gives x = 20 + 2 * 100 = 220 and y
        // = 20 + 1 * 150 = 170.
        const QByteArray x = QByteArray::number(20 + (m_index % 5) * 100), y = QByteArray::number(20 + (m_index / 5) * 150);
        // With indexes 0 to 19 each of the four subtypes comes up five times a page. Index 7 has
        // remainder 3 and becomes the Projection.
        switch (m_index % 4) {
        case 0:
            return {"<</Type/Annot/Subtype/Square /F 4/Rect [" + x + " " + y + " 200 300] /C [1 0 0] /IC [0 0 1] /BS <</W 2 /S/D>> "
                    "/M(D:20240101120000Z) /Contents (Fuel check " + QByteArray::number(m_index) + ")>>"};
        case 1:
            return {"<</Type/Annot/Subtype/Highlight /F 4/Rect [" + x + " " + y + " 90 40] /C [1 1 0] /CA 0.5 "
                    "/QuadPoints [10 40 90 40 10 30 90 30 10 30 90 30 10 20 90 20] /T (F/O)>>"};
        case 2:
            return {"<</Type/Annot/Subtype/Link /F 4/Rect [" + x + " " + y + " 60 30] /Border[0 0 0] "
                    "/A <</Type /Action /S/URI/URI(https://example.invalid/" + QByteArray::number(m_index) + ")>> >>"};
        default:
            return {"<</Type/Annot/Subtype/Projection /F 4/Rect [" + x + " " + y + " 60 30] /Contents (unknown kind)>>"};
        }
    }

private:
    int m_index;
    bool m_dirty = true;
};

struct PdfAnnotationsSample
{
    // Declared first, so the joined file exists before the constructor body runs. It also owns the
    // folder that holds annotated.pdf, which therefore lasts as long as this sample.
    BenchJoinedPDF joined{1000};
    QString path;
    QString error;
    int annotations = 0;

    PdfAnnotationsSample()
    {
        if (!joined.error.isEmpty()) {
            error = joined.error;
            return;
        }
        path = joined.dir.filePath(QStringLiteral("annotated.pdf"));
        // The marks go into a copy, so the joined file itself stays without them.
        QFile::copy(joined.joinedPath, path);
        PVAnnotationsByPage pages;
        for (int page = 0; page < joined.pages; ++page) {
            QList<std::shared_ptr<PVSavableAnnotation>> marks;
            for (int i = 0; i < kPdfAnnotationsPerPage; ++i)
                marks << std::make_shared<PdfAnnotationsSampleMark>(i);
            // Page numbers count from 0 here. Each page gets its own mark objects, although their
            // dictionaries repeat from page to page.
            pages.append({quint64(page), marks});
        }
        OVError saveError;
        auto parser = PVDocumentParser::createWithFilePath(path);
        // All pages go in with a single call, after the loop has collected them.
        if (!parser->saveAnnotations(pages, &saveError))
            error = QStringLiteral("filling the sample failed: ") + saveError.title();
    }
};

PdfAnnotationsSample &pdfAnnotationsSample()
{
    // Built on the first call, not at program start, so main has already created the application
    // object by then. Both reading benchmarks get the same file.
    static PdfAnnotationsSample sample;
    return sample;
}

void BM_ReadAnnotationModels(benchmark::State &state)
{
    QTemporaryDir home;
    // Set up before the sample is requested, because building it already runs the PDF code. The
    // folder is removed when this function returns.
    benchUseAppHome(home);
    PdfAnnotationsSample &sample = pdfAnnotationsSample();
    if (!sample.error.isEmpty()) {
        state.SkipWithError(sample.error.toStdString().c_str());
        return;
    }
    // Lives outside the loop so the counter below can read it, and is reset in each round. Without
    // the reset, three rounds would report three times the real number.
    qsizetype found = 0;
    for (auto _ : state) {
        // A new document each round keeps one round from using what an earlier document has
        // already parsed. Opening and destroying it are part of the measured time.
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(sample.path));
        found = 0;
        for (const auto &provider : document->documentProviders()) {
            PVAnnotationParser *parser = provider->annotationParser();
            // Page numbers are relative to the provider, so the count restarts at 0 for each one.
            for (quint64 page = 0; page < provider->pageCount(); ++page)
                found += parser->annotationsForPage(page, PVAnnotationTypeAll).size();
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["pages"] = sample.joined.pages;
    state.counters["annotations"] = double(found);
}

void BM_QpdfJsonObjects(benchmark::State &state)
{
    PdfAnnotationsSample &sample = pdfAnnotationsSample();
    if (!sample.error.isEmpty()) {
        state.SkipWithError(sample.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        QProcess qpdf;
        // The dump is discarded by the system, so this process neither reads nor buffers it.
        qpdf.setStandardOutputFile(QProcess::nullDevice());
        qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--json=1"), QStringLiteral("--json-key=objects"), sample.path});
        qpdf.waitForFinished(-1);
        // qpdf exits with 3 when it succeeded but had warnings, so that counts as a finished round
        // as well.
        if (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)
            state.SkipWithError("qpdf failed");
    }
    state.counters["pages"] = sample.joined.pages;
}

} // namespace

// The number of rounds is fixed, so the library does not search for one by running these long
// benchmarks repeatedly.
BENCHMARK(BM_ReadAnnotationModels)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QpdfJsonObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

namespace {

// One page with 1,000 annotations of every kind that draws itself, saved into a one-page PDF.
struct PdfAnnotationsBusyPage
{
    // Members are destroyed in reverse order, so the document and its annotations are gone before
    // this folder and the file in it are removed.
    QTemporaryDir dir;
    QString path;
    QString error;
    std::unique_ptr<PVDocument> document;
    QList<PVAnnotationRef> annotations;

    // Works in steps that depend on each other: write a bare page, let qpdf rewrite it, open it,
    // add and save the marks, then open it again. An early return leaves error set and annotations
    // empty.
    PdfAnnotationsBusyPage()
    {
        path = dir.filePath(QStringLiteral("busy.pdf"));
        QFile file(path);
        const QByteArray page = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
                                "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >> endobj\n";
        if (!file.open(QIODevice::WriteOnly) || file.write(page + "trailer << /Root 1 0 R /Size 4 >>\n%%EOF\n") < 0) {
            error = QStringLiteral("cannot write the sample");
            return;
        }
        file.close();
        // qpdf gives the hand-made file its cross-reference table.
        QProcess fix;
        // qpdf writes to a second name because it still reads the first. The old file must be
        // removed before the rename, since QFile::rename does not overwrite.
        fix.start(QStringLiteral("qpdf"), {path, path + QStringLiteral(".fixed")});
        fix.waitForFinished(-1);
        QFile::remove(path);
        QFile::rename(path + QStringLiteral(".fixed"), path);
        document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        // Chosen before the save below, which has to put the marks into busy.pdf itself, the only
        // file pdftoppm is given.
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        QList<PVAnnotationRef> made;
        for (int i = 0; i < 1000; ++i) {
            // A grid of 25 columns and 40 rows using integer division. The last mark, 999, starts
            // at x = 20 + 24 * 23 = 572 and y = 20 + 39 * 19 = 761, so a box of up to 20 by 14
            // still fits the 612 by 792 page.
            const double x = 20 + (i % 25) * 23, y = 20 + (i / 25) * 19;
            // 1,000 is not a multiple of six: cases 0 to 3 come up 167 times each, the last two
            // 166 times.
            switch (i % 6) {
            case 0: {
                auto shape = std::make_shared<PVShapeAnnotation>();
                shape->setBoundingBox(QRectF(x, y, 18, 14));
                shape->setColor(Qt::red);
                shape->setBorderStyle(PVAnnotationBorderStyleSolid);
                made << shape;
                break;
            }
            case 1: {
                auto ink = std::make_shared<PVInkAnnotation>();
                // The outer list holds strokes and the inner one points, so this is one stroke
                // with a bend in the middle. For i = 1 it runs through (43, 20), (52, 34) and (61,
                // 20).
                ink->setLines({{QPointF(x, y), QPointF(x + 9, y + 14), QPointF(x + 18, y)}});
                ink->setColor(Qt::darkGreen);
                made << ink;
                break;
            }
            case 2: {
                auto line = std::make_shared<PVLineAnnotation>();
                line->setLinePoints({QPointF(x, y), QPointF(x + 18, y + 12)});
                line->setLineEnd2(PVLineEndTypeClosedArrow);
                line->setColor(Qt::blue);
                made << line;
                break;
            }
            case 3: {
                auto highlight = std::make_shared<PVHighlightAnnotation>();
                highlight->setRects({QRectF(x, y, 18, 10)});
                highlight->setBoundingBox(QRectF(x, y, 18, 10));
                made << highlight;
                break;
            }
            case 4: {
                auto text = std::make_shared<PVFreeTextAnnotation>();
                text->setBoundingBox(QRectF(x, y, 20, 14));
                text->setFontSize(6);
                // The number makes each text different, for example FL4 and then FL10.
                text->setContents(QStringLiteral("FL%1").arg(i));
                made << text;
                break;
            }
            default: {
                // Drawn as a circle despite the variable's name; the equal sides of its box keep
                // it round.
                auto square = std::make_shared<PVShapeAnnotation>();
                square->setShapeType(PVShapeAnnotation::Circle);
                square->setBoundingBox(QRectF(x, y, 14, 14));
                square->setFillColor(Qt::yellow);
                made << square;
                break;
            }
            }
        }
        auto provider = document->documentProviders().value(0);
        OVError saveError;
        // The save is tried only when the add succeeded, and either failure ends the build here.
        if (!provider->annotationParser()->addAnnotations(made, 0) || !provider->saveChangedAnnotationsWithError(&saveError)) {
            error = QStringLiteral("saving the busy page failed: ") + saveError.title();
            return;
        }
        // Replaces the document that did the saving, so the annotations kept for drawing are
        // parsed from the file and are not the objects made above.
        document = PVDocument::documentWithURL(QUrl::fromLocalFile(path));
        annotations = document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll);
    }
};

PdfAnnotationsBusyPage &pdfAnnotationsBusyPage()
{
    static PdfAnnotationsBusyPage page;
    return page;
}

// Every annotation drawn by itself (as after an edit), at 150 dpi.
void BM_RenderThousandAnnotations(benchmark::State &state)
{
    QTemporaryDir home;
    benchUseAppHome(home);
    PdfAnnotationsBusyPage &page = pdfAnnotationsBusyPage();
    if (!page.error.isEmpty()) {
        state.SkipWithError(page.error.toStdString().c_str());
        return;
    }
    // Done once before timing, on the same objects that are passed to the renderer in every round.
    for (const auto &annotation : page.annotations)
        annotation->setDirty(true);
    // Points to pixels: 612 * 150 / 72 = 1275 and 792 * 150 / 72 = 1650, the size pdftoppm gives
    // this page at -r 150. Change both together.
    const QSizeF size(612 * 150 / 72.0, 792 * 150 / 72.0);
    for (auto _ : state) {
        const QImage image = page.document->renderImageForPage(0, size, {}, page.annotations, {{QStringLiteral("kPVIgnoreDisplaySettings"), true}});
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["annotations"] = double(page.annotations.size());
}

void BM_PdftoppmThousandAnnotations(benchmark::State &state)
{
    PdfAnnotationsBusyPage &page = pdfAnnotationsBusyPage();
    if (!page.error.isEmpty()) {
        state.SkipWithError(page.error.toStdString().c_str());
        return;
    }
    // With -singlefile, pdftoppm adds only the extension, so each round overwrites reference.png
    // in the sample's folder. PNG encoding is part of its time.
    const QString base = page.dir.filePath(QStringLiteral("reference"));
    for (auto _ : state) {
        QProcess pdftoppm;
        pdftoppm.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("150"), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                                                    page.path, base});
        pdftoppm.waitForFinished(-1);
        if (pdftoppm.exitCode() != 0)
            state.SkipWithError("pdftoppm failed");
    }
}

} // namespace

BENCHMARK(BM_RenderThousandAnnotations)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PdftoppmThousandAnnotations)->Unit(benchmark::kMillisecond)->Iterations(5);

// Fonts and images need a GUI application (offscreen).
int main(int argc, char **argv)
{
    // Must come before the application object, whose constructor picks the platform plugin. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}
