// Saving one annotation into a PDF of about 1,000 pages (the joined Debian PDF manuals of
// BenchJoinedPDF) by appending an incremental update, against `qpdf` rewriting the same file in
// the same run. The file is copied back before every iteration (outside the timing), so each save
// starts from the original bytes.
#include "pdf/Model/PVDocumentParser.h"
#include "support/BenchJoinedPDF.h"

#include <QFile>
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
BENCHMARK(BM_QpdfRewrite)->Unit(benchmark::kMillisecond)->Iterations(5);
