// The flight folder: reading an eff.xml of 500 documents with 2,000 parameters into a store
// context, and writing it back; and folders of 5, 20 and 50 MB against xmllint.
#include "model/arinc/ArincEFF.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
constexpr int kFolders = 10;
constexpr int kDocuments = 500;
constexpr int kParametersPerDocument = 4; // 2,000 in all

QByteArray largeFlightFolder()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"true\" state=\"released\">"
                     "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1.0\"/>"
                     "<M633SupplementaryHeader>"
                     "<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">"
                     "<FlightIdentification><FlightNumber number=\"123\"/></FlightIdentification></Flight>"
                     "<Aircraft aircraftRegistration=\"D-AXYZ\"/></M633SupplementaryHeader>"
                     "<SubFolder title=\"Briefing\">";
    for (int f = 0; f < kFolders; ++f) {
        xml += "<SubFolder title=\"Section " + QByteArray::number(f) + "\" changed=\"New\"><Topic name=\"T"
               + QByteArray::number(f) + "\"/>";
        for (int d = 0; d < kDocuments / kFolders; ++d) {
            const QByteArray id = QByteArray::number(f * 1000 + d);
            xml += "<Document id=\"D" + id + "\" type=\"application/pdf\" file=\"doc" + id
                   + ".pdf\" title=\"Document " + id
                   + "\" priority=\"3\" mandatory=\"1\" updateDateTime=\"2024-03-05T05:30:00+0000\" changed=\"New\">"
                     "<Topic name=\"T" + QByteArray::number(f) + "\"/>";
            for (int p = 0; p < kParametersPerDocument; ++p)
                xml += "<Parameter key=\"k" + QByteArray::number(p) + "\" value=\"v" + id + "\"/>";
            xml += "</Document>";
        }
        xml += "</SubFolder>";
    }
    xml += "</SubFolder></EFUSUB>";
    return xml;
}

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<BenchStore> store;
    std::unique_ptr<OVManagedObjectContext> context;
    QUrl input;

    Fixture()
    {
        store = std::make_unique<BenchStore>(dir.filePath(QStringLiteral("store.sqlite")));
        context = store->newContext();
        QFile file(dir.filePath(QStringLiteral("eff.xml")));
        file.open(QIODevice::WriteOnly);
        file.write(largeFlightFolder());
        file.close();
        input = QUrl::fromLocalFile(file.fileName());
    }
};

void BM_ReadFlightFolder(benchmark::State &state)
{
    Fixture fixture;
    for (auto _ : state) {
        ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(fixture.input, fixture.context.get());
        if (!eff)
            state.SkipWithError("reading failed");
        state.PauseTiming();
        fixture.context->rollback();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadFlightFolder)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_WriteFlightFolder(benchmark::State &state)
{
    Fixture fixture;
    ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(fixture.input, fixture.context.get());
    const QUrl output = QUrl::fromLocalFile(fixture.dir.filePath(QStringLiteral("out.xml")));
    for (auto _ : state) {
        if (!eff || !eff->writeToURL(output))
            state.SkipWithError("writing failed");
    }
}
BENCHMARK(BM_WriteFlightFolder)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

// Flight folders of the size operators send (5, 20 and 50 MB; the largest seen had 127,545
// documents in 50 MB). Each size is read and written in a child process of its own, so that its
// peak memory is its own; xmllint --c14n of the same file, run in the same way, is the yardstick.
namespace {

// The peak and current resident memory of this process, in bytes (VmHWM, VmRSS).
std::pair<qint64, qint64> arincBenchMemory()
{
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = 0, current = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts.at(0) == "VmHWM:")
                peak = parts.at(1).toLongLong() * 1024;
            else if (parts.size() >= 2 && parts.at(0) == "VmRSS:")
                current = parts.at(1).toLongLong() * 1024;
        }
    }
    return {peak, current};
}

// Starts a new peak (Linux: writing 5 to clear_refs resets VmHWM to the current size).
void arincBenchResetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// Writes a flight folder of at least the size: 25 sections of sub-folders with documents of the
// form seen in operators' folders (a topic and four parameters each).
qint64 arincBenchWriteFlightFolder(const QString &path, qint64 bytes, int *documentCount)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    qint64 written = 0;
    auto put = [&](const QByteArray &data) { written += file.write(data); };
    put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<EFUSUB xmlns=\"http://aeec.aviation-ia.net/633\" fullPackage=\"true\" state=\"released\">"
        "<M633Header timestamp=\"2024-03-05T06:15:00+0000\" versionNumber=\"1.0\"/>"
        "<M633SupplementaryHeader>"
        "<Flight flightOriginDate=\"2024-03-05\" scheduledTimeOfDeparture=\"2024-03-05T08:30:00+0000\">"
        "<FlightIdentification><FlightNumber number=\"123\"/></FlightIdentification></Flight>"
        "<Aircraft aircraftRegistration=\"D-AXYZ\"/></M633SupplementaryHeader>"
        "<SubFolder title=\"Briefing\">");
    constexpr int kSections = 25;
    const qint64 perSection = bytes / kSections;
    int documents = 0;
    for (int f = 0; f < kSections; ++f) {
        const QByteArray section = QByteArray::number(f);
        put("<SubFolder title=\"Section " + section + "\" changed=\"New\"><Topic name=\"T" + section + "\"/>");
        const qint64 end = written + perSection;
        while (written < end) {
            const QByteArray id = QByteArray::number(documents++);
            QByteArray document = "<Document id=\"D" + id + "\" type=\"application/pdf\" file=\"doc" + id + ".pdf\" title=\"Document " + id
                + "\" priority=\"3\" mandatory=\"1\" updateDateTime=\"2024-03-05T05:30:00+0000\" changed=\"New\">"
                  "<Topic name=\"T" + section + "\"/>";
            for (int p = 0; p < 4; ++p)
                document += "<Parameter key=\"k" + QByteArray::number(p) + "\" value=\"v" + id + "\"/>";
            put(document + "</Document>");
        }
        put("</SubFolder>");
    }
    put("</SubFolder></EFUSUB>\n");
    *documentCount = documents;
    return written;
}

struct ArincBenchChildResult
{
    double readSeconds = 0, writeSeconds = 0;
    qint64 baseline = 0, readPeak = 0, writeStart = 0, writePeak = 0, writtenBytes = 0;
    bool ok = false;
};

// Reads and writes the folder in a child process; the child reports through a pipe.
ArincBenchChildResult arincBenchReadAndWriteInChild(const QString &input, const QString &output)
{
    ArincBenchChildResult result;
    int channel[2];
    if (::pipe(channel) != 0)
        return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ArincBenchChildResult mine;
        QTemporaryDir dir;
        const BenchStore store(dir.filePath(QStringLiteral("store.sqlite")));
        const std::unique_ptr<OVManagedObjectContext> ownContext = store.newContext();
        OVManagedObjectContext &context = *ownContext;
        mine.baseline = arincBenchMemory().second;
        arincBenchResetPeak();
        QElapsedTimer timer;
        timer.start();
        ArincEFF *eff = ArincEFF::arincEFFWithContentsOfURL(QUrl::fromLocalFile(input), &context);
        mine.readSeconds = timer.nsecsElapsed() / 1e9;
        mine.readPeak = arincBenchMemory().first;
        arincBenchResetPeak();
        // What the read left resident (the entities); the write's own memory comes on top.
        mine.writeStart = arincBenchMemory().second;
        timer.restart();
        mine.ok = eff && eff->writeToURL(QUrl::fromLocalFile(output));
        mine.writeSeconds = timer.nsecsElapsed() / 1e9;
        mine.writePeak = arincBenchMemory().first;
        mine.writtenBytes = QFileInfo(output).size();
        [[maybe_unused]] const ssize_t sent = ::write(channel[1], &mine, sizeof mine);
        ::_exit(0);
    }
    ::close(channel[1]);
    if (child > 0) {
        [[maybe_unused]] const ssize_t got = ::read(channel[0], &result, sizeof result);
        int status = 0;
        ::waitpid(child, &status, 0);
    }
    ::close(channel[0]);
    return result;
}

// Seconds and peak memory (bytes) of xmllint --c14n over the file, output discarded.
std::pair<double, qint64> arincBenchXmllint(const QString &input)
{
    QElapsedTimer timer;
    timer.start();
    const pid_t child = ::fork();
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        const QByteArray file = QFile::encodeName(input);
        ::execlp("xmllint", "xmllint", "--c14n", file.constData(), static_cast<char *>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    struct rusage usage = {};
    ::wait4(child, &status, 0, &usage);
    return {timer.nsecsElapsed() / 1e9, qint64(usage.ru_maxrss) * 1024};
}

void BM_FlightFolderBySize(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("eff.xml"));
    int documents = 0;
    const qint64 size = arincBenchWriteFlightFolder(input, state.range(0) * 1024 * 1024, &documents);
    for (auto _ : state) {
        const ArincBenchChildResult app = arincBenchReadAndWriteInChild(input, dir.filePath(QStringLiteral("out.xml")));
        const auto [lintSeconds, lintPeak] = arincBenchXmllint(input);
        if (!app.ok)
            state.SkipWithError("reading or writing failed");
        constexpr double MB = 1024.0 * 1024.0;
        state.counters["file_MB"] = size / MB;
        state.counters["documents"] = documents;
        state.counters["read_s"] = app.readSeconds;
        state.counters["write_s"] = app.writeSeconds;
        state.counters["xmllint_s"] = lintSeconds;
        state.counters["write_x_xmllint"] = app.writeSeconds / lintSeconds;
        state.counters["read_x_xmllint"] = app.readSeconds / lintSeconds;
        // The goal: reading and writing together within three times xmllint --c14n of the file.
        state.counters["read_write_x_xmllint"] = (app.readSeconds + app.writeSeconds) / lintSeconds;
        state.counters["base_MB"] = app.baseline / MB;
        state.counters["read_peak_MB"] = app.readPeak / MB;
        state.counters["write_peak_MB"] = app.writePeak / MB;
        state.counters["write_own_MB"] = (app.writePeak - app.writeStart) / MB;
        state.counters["write_own_x_file"] = double(app.writePeak - app.writeStart) / double(size);
        state.counters["read_own_x_file"] = double(app.readPeak - app.baseline) / double(size);
        // The process's whole peak while reading, against the file (goal: under four times).
        state.counters["read_peak_x_file"] = double(app.readPeak) / double(size);
        state.counters["xmllint_peak_MB"] = lintPeak / MB;
        // The same peak against xmllint's own while it reads the file into its tree.
        state.counters["read_peak_x_xmllint_peak"] = double(app.readPeak) / double(lintPeak);
        state.counters["written_MB"] = app.writtenBytes / MB;
    }
}
// Five runs of each size, each against its own xmllint run: under a loaded machine single runs
// vary by half, so the figures to read are the minimum, median and maximum of the five ratios.
double arincBenchMin(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}
double arincBenchMax(const std::vector<double> &values)
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}
BENCHMARK(BM_FlightFolderBySize)
    ->Arg(5)
    ->Arg(20)
    ->Arg(50)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", arincBenchMin)
    ->ComputeStatistics("max", arincBenchMax);
} // namespace
