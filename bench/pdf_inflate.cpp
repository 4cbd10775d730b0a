// Inflating every compressed stream of a PDF of about 1,000 pages (the PDF manuals of the
// installed Debian documentation joined with `qpdf --pages` until they reach 1,000 pages), our
// capped inflation against the system's `zlib-flate -uncompress` on the same bytes in the same
// run. zlib-flate takes one stream per process, so two comparisons are made:
// - every stream, one zlib-flate process per stream (what a tool-per-stream pipeline would pay);
// - the same inflated content as one stream (all streams' output deflated together), one process,
//   so the ratio compares the inflation itself, not process starts.
#include "pdf/Helper/PVData.h"
#include "support/BenchJoinedPDF.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <zlib.h>

namespace {

constexpr int kTargetPages = 1000;

struct PDFInflateSample
{
    BenchJoinedPDF joined{kTargetPages};
    QString joinedPath;
    int pages = 0;
    QList<QByteArray> streams;
    qint64 streamBytes = 0;
    qint64 inflatedBytes = 0;
    QByteArray oneStream;
    QString error;

    PDFInflateSample() : joinedPath(joined.joinedPath), pages(joined.pages), error(joined.error)
    {
        if (error.isEmpty())
            readStreams();
    }

    // The raw bytes of every stream whose only filter is /FlateDecode.
    void readStreams()
    {
        QPDF pdf;
        pdf.processFile(joinedPath.toLocal8Bit().constData());
        QByteArray all;
        for (QPDFObjectHandle object : pdf.getAllObjects()) {
            if (!object.isStream())
                continue;
            QPDFObjectHandle filter = object.getDict().getKey("/Filter");
            if (filter.isArray() && filter.getArrayNItems() == 1)
                filter = filter.getArrayItem(0);
            if (!filter.isName() || filter.getName() != "/FlateDecode")
                continue;
            const auto buffer = object.getRawStreamData();
            QByteArray raw(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
            const auto inflated = PVData::pv_zlibInflate(raw);
            if (!inflated)
                continue; // a damaged stream of a source; left out of both sides
            streams << raw;
            streamBytes += raw.size();
            inflatedBytes += inflated->size();
            all += *inflated;
        }
        oneStream = PVData::pv_zlibDeflateWithCompressionLevel(all, Z_DEFAULT_COMPRESSION).value_or(QByteArray());
        QFile file(joined.dir.filePath(QStringLiteral("one.zlib")));
        if (file.open(QIODevice::WriteOnly))
            file.write(oneStream);
    }

    static qint64 zlibFlate(const QByteArray &input)
    {
        QProcess flate;
        flate.start(QStringLiteral("zlib-flate"), {QStringLiteral("-uncompress")});
        flate.write(input);
        flate.closeWriteChannel();
        flate.waitForFinished(600000);
        return flate.readAllStandardOutput().size();
    }
};

PDFInflateSample &pdfInflateSample()
{
    static PDFInflateSample sample;
    return sample;
}

bool pdfInflateReady(benchmark::State &state)
{
    PDFInflateSample &sample = pdfInflateSample();
    if (!sample.error.isEmpty() || sample.streams.isEmpty()) {
        state.SkipWithError(qPrintable(sample.error.isEmpty() ? QStringLiteral("no streams") : sample.error));
        return false;
    }
    state.counters["pages"] = sample.pages;
    state.counters["streams"] = double(sample.streams.size());
    state.counters["inMiB"] = double(sample.streamBytes) / (1024 * 1024);
    state.counters["outMiB"] = double(sample.inflatedBytes) / (1024 * 1024);
    return true;
}

void BM_PVInflateEveryStream(benchmark::State &state)
{
    if (!pdfInflateReady(state))
        return;
    for (auto _ : state) {
        qint64 total = 0;
        for (const QByteArray &stream : pdfInflateSample().streams)
            total += PVData::pv_zlibInflate(stream)->size();
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * pdfInflateSample().inflatedBytes);
}

void BM_ZlibFlateEveryStream(benchmark::State &state)
{
    if (!pdfInflateReady(state))
        return;
    for (auto _ : state) {
        qint64 total = 0;
        for (const QByteArray &stream : pdfInflateSample().streams)
            total += PDFInflateSample::zlibFlate(stream);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * pdfInflateSample().inflatedBytes);
}

void BM_PVInflateAsOneStream(benchmark::State &state)
{
    if (!pdfInflateReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(PVData::pv_zlibInflate(pdfInflateSample().oneStream)->size());
    state.SetBytesProcessed(state.iterations() * pdfInflateSample().inflatedBytes);
}

void BM_ZlibFlateAsOneStream(benchmark::State &state)
{
    if (!pdfInflateReady(state))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(PDFInflateSample::zlibFlate(pdfInflateSample().oneStream));
    state.SetBytesProcessed(state.iterations() * pdfInflateSample().inflatedBytes);
}

} // namespace

BENCHMARK(BM_PVInflateEveryStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibFlateEveryStream)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PVInflateAsOneStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibFlateAsOneStream)->Unit(benchmark::kMillisecond)->Iterations(3);
