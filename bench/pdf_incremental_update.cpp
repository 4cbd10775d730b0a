// Saving one annotation into a PDF of about 1,000 pages (the joined Debian PDF manuals of
// BenchJoinedPDF) by appending an incremental update, against `qpdf` rewriting the same file in
// the same run; and 100 new stamps with their appearance streams saved through the document into
// a 1,000-page file, against `qpdf` rewriting the saved file. The file is copied back before every iteration (outside the timing), so each save
// starts from the original bytes.
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVStampAnnotation.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "support/BenchAppHome.h"
#include "support/BenchJoinedPDF.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace {

class BenchSquareAnnotation : public PVSavableAnnotation
{
public:
    bool dirty = true;
    bool isDirty() const override { return dirty; }
    void setDirty(bool value) override { dirty = value; }
    bool isDeleted() const override { return false; }
    qint64 indexOnPage() const override { return -1; }
    void setIndexOnPage(qint64) override {}
    qint64 previousIndexOnPage() const override { return -1; }
    qint64 popupIndex() const override { return -1; }
    bool hasAppearanceStream() const override { return false; }
    quint64 type() const override { return 32; }
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &) const override
    {
        return {"<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] /C [1 0 0] >>"};
    }
};

BenchJoinedPDF &joinedPDF()
{
    static BenchJoinedPDF joined(1000);
    return joined;
}

void resetCopy(const QString &copy)
{
    QFile::remove(copy);
    QFile::copy(joinedPDF().joinedPath, copy);
}

void BM_AppendOneAnnotation(benchmark::State &state)
{
    if (!joinedPDF().error.isEmpty()) {
        state.SkipWithError(joinedPDF().error.toStdString().c_str());
        return;
    }
    const QString copy = joinedPDF().dir.filePath(QStringLiteral("append.pdf"));
    for (auto _ : state) {
        state.PauseTiming();
        resetCopy(copy);
        state.ResumeTiming();
        auto parser = PVDocumentParser::createWithFilePath(copy);
        const bool saved = parser->saveAnnotations({{quint64(joinedPDF().pages / 2), {std::make_shared<BenchSquareAnnotation>()}}});
        if (!saved)
            state.SkipWithError("save failed");
    }
    state.counters["pages"] = joinedPDF().pages;
}

// 100 new stamps on ten pages, each saved with an appearance stream of its drawing, through the
// document as the reader saves them (mode 2: appended to the file).
void BM_AppendHundredStamps(benchmark::State &state)
{
    if (!joinedPDF().error.isEmpty()) {
        state.SkipWithError(joinedPDF().error.toStdString().c_str());
        return;
    }
    // A 1,000-page file painted by Qt's PDF writer: in the joined manuals our parser finds fewer
    // page objects than there are pages (988 of the first 1,000), and the document refuses to
    // append to a file whose pages it cannot tell apart.
    const QString source = joinedPDF().dir.filePath(QStringLiteral("stamps-source.pdf"));
    if (!QFile::exists(source)) {
        QPdfWriter writer(source);
        writer.setResolution(72);
        QPainter painter(&writer);
        for (int page = 0; page < 1000; ++page) {
            if (page > 0)
                writer.newPage();
            painter.drawText(QPointF(72, 72), QStringLiteral("Page %1").arg(page + 1));
            painter.fillRect(QRectF(72, 100, 300, 20), Qt::black);
        }
    }
    const QString copy = joinedPDF().dir.filePath(QStringLiteral("stamps.pdf"));
    const QStringList subjects{QStringLiteral("Approved"), QStringLiteral("Sign Here"), QStringLiteral("Accepted"), QStringLiteral("Void")};
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(copy);
        QFile::copy(source, copy);
        state.ResumeTiming();
        auto document = PVDocument::documentWithURL(QUrl::fromLocalFile(copy));
        document->setAnnotationSaveMode(PVAnnotationSaveMode::Embedded);
        const auto provider = document->documentProviders().value(0);
        for (int page = 0; page < 10; ++page) {
            QList<PVAnnotationRef> stamps;
            for (int i = 0; i < 10; ++i) {
                auto stamp = std::make_shared<PVStampAnnotation>(subjects.at(i % subjects.size()));
                if (i % 3 == 0)
                    stamp->setSubtext(QStringLiteral("19 Dec 2026"));
                stamp->setBoundingBox(QRectF(40 + 10 * i, 40 + 60 * i, 180, 50));
                stamps << stamp;
            }
            provider->annotationParser()->addAnnotations(stamps, quint64(page * 100));
        }
        OVError error;
        if (!provider->saveChangedAnnotationsWithError(&error)) {
            state.SkipWithError(error.title().toStdString().c_str());
            break;
        }
    }
    state.counters["pages"] = 1000;
}

// qpdf rewriting the file the stamps were saved into (left by the benchmark above).
void BM_QpdfRewriteStampedFile(benchmark::State &state)
{
    const QString stamped = joinedPDF().dir.filePath(QStringLiteral("stamps.pdf"));
    if (!QFile::exists(stamped)) {
        state.SkipWithError("no stamped file");
        return;
    }
    const QString out = joinedPDF().dir.filePath(QStringLiteral("stamps-rewritten.pdf"));
    for (auto _ : state) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {stamped, out});
        qpdf.waitForFinished(-1);
        if (qpdf.exitCode() != 0 && qpdf.exitCode() != 3) {
            state.SkipWithError("qpdf failed");
            break;
        }
    }
}

void BM_QpdfRewrite(benchmark::State &state)
{
    if (!joinedPDF().error.isEmpty()) {
        state.SkipWithError(joinedPDF().error.toStdString().c_str());
        return;
    }
    const QString out = joinedPDF().dir.filePath(QStringLiteral("rewritten.pdf"));
    for (auto _ : state) {
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), {joinedPDF().joinedPath, out});
        qpdf.waitForFinished(-1);
        if (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)
            state.SkipWithError("qpdf failed");
    }
    state.counters["pages"] = joinedPDF().pages;
}

} // namespace

BENCHMARK(BM_AppendOneAnnotation)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AppendHundredStamps)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QpdfRewriteStampedFile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond)->Iterations(5);

// Stamps draw their text with fonts: a GUI application is needed.
int main(int argc, char **argv)
{
    return benchRunWithWidgets(argc, argv);
}
