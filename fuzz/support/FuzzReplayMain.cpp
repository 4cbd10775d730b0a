// The regression run of a fuzz target without libFuzzer: every file of the folders (or the files)
// named on the command line is fed to the target once, in name order. A crash, a sanitizer report
// or an assertion ends the process as it would under the fuzzer; CTest reports the failure.
//
// Each input has a time limit, as under the fuzzer: an input that runs past it is named and ends
// the run, so a parser that once hung on it cannot come back slow and unnoticed. The limit is
// FUZZ_INPUT_SECONDS (default 3), far above what any kept input takes in a debug build.
#include "support/FuzzSupport.h"
#include "support/TestWatchdog.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

QStringList inputFiles(const QString &argument)
{
    const QFileInfo info(argument);
    if (info.isFile())
        return {info.filePath()};
    QStringList files;
    QDirIterator it(argument, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// Watches the input being replayed from a thread of its own and ends the process when one runs
// longer than the limit.
class FuzzReplayWatchdog
{
public:
    explicit FuzzReplayWatchdog(std::chrono::milliseconds limit) : m_limit(limit), m_thread([this] { watch(); }) {}
    ~FuzzReplayWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    void begin(const QString &input)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_input = input.toLocal8Bit();
        m_started = std::chrono::steady_clock::now();
        m_running = true;
        m_changed.notify_all();
    }

    void end()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopping) {
            if (!m_running) {
                m_changed.wait(lock);
                continue;
            }
            const auto deadline = m_started + m_limit;
            if (m_changed.wait_until(lock, deadline) == std::cv_status::timeout && m_running
                && std::chrono::steady_clock::now() >= deadline) {
                std::fprintf(stderr, "%s ran longer than the time limit of %lld ms\n", m_input.constData(),
                             static_cast<long long>(m_limit.count()));
                std::fflush(stderr);
                std::_Exit(1);
            }
        }
    }

    const std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    QByteArray m_input;
    std::chrono::steady_clock::time_point m_started;
    bool m_running = false;
    bool m_stopping = false;
    std::thread m_thread;
};

std::chrono::milliseconds fuzzReplayInputLimit()
{
    bool ok = false;
    const double seconds = qEnvironmentVariable("FUZZ_INPUT_SECONDS").toDouble(&ok);
    return std::chrono::milliseconds(ok && seconds > 0 ? qint64(seconds * 1000) : 3000);
}

}

int main(int argc, char **argv)
{
    // A replay that hangs prints its stacks and ends; the last input it named is the one.
    TestWatchdog::startFromEnvironment();
    QStringList files;
    for (int i = 1; i < argc; ++i)
        files << inputFiles(QString::fromLocal8Bit(argv[i]));
    // As libFuzzer does: a target's own start (a widget application, say) comes first.
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    FuzzSupport::initialize();

    QElapsedTimer timer;
    timer.start();
    FuzzReplayWatchdog watchdog(fuzzReplayInputLimit());
    for (const QString &path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = file.readAll();
        std::fprintf(stderr, "%s (%lld bytes)\n", qPrintable(path), static_cast<long long>(data.size()));
        watchdog.begin(path);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()), static_cast<size_t>(data.size()));
        watchdog.end();
    }
    FuzzSupport::finish();
    std::fprintf(stderr, "%lld inputs replayed in %lld ms\n", static_cast<long long>(files.size()),
                 static_cast<long long>(timer.elapsed()));
    return files.isEmpty() ? 1 : 0;
}
