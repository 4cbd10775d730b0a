// MD5 of a large file (every downloaded document is checked against the server's digest):
// our digest against the system's md5sum on the same 100 MB file. Both read it from the page
// cache after the first pass, so the numbers compare the digest work, not the disk.
#include "platform/crypto/OVCrypto.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 fileSize = 100LL * 1024 * 1024;

struct SampleFile
{
    QTemporaryDir dir;
    QString path;
    QByteArray expectedHex;

    SampleFile()
    {
        path = dir.filePath(QStringLiteral("sample.bin"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        QRandomGenerator generator(20261217);
        QByteArray block(1024 * 1024, Qt::Uninitialized);
        for (qint64 written = 0; written < fileSize; written += block.size()) {
            generator.fillRange(reinterpret_cast<quint32 *>(block.data()), block.size() / 4);
            file.write(block);
        }
        file.close();
        expectedHex = OVCrypto::md5OfFile(path).toHex();
    }
};

SampleFile &sample()
{
    static SampleFile file;
    return file;
}

void BM_Md5OfFile(benchmark::State &state)
{
    SampleFile &file = sample();
    for (auto _ : state) {
        const QByteArray digest = OVCrypto::md5OfFile(file.path);
        if (digest.size() != 16) {
            state.SkipWithError("md5OfFile could not read the file");
            return;
        }
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["MiB"] = double(fileSize) / (1024 * 1024);
}
BENCHMARK(BM_Md5OfFile)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Md5sumProcess(benchmark::State &state)
{
    SampleFile &file = sample();
    for (auto _ : state) {
        QProcess process;
        process.start(QStringLiteral("md5sum"), {file.path});
        if (!process.waitForFinished(120000) || process.exitCode() != 0) {
            state.SkipWithError("md5sum did not run");
            return;
        }
        const QByteArray hex = process.readAllStandardOutput().left(32);
        if (hex != file.expectedHex) {
            state.SkipWithError("md5sum and md5OfFile disagree");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
    state.counters["MiB"] = double(fileSize) / (1024 * 1024);
}
BENCHMARK(BM_Md5sumProcess)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}
