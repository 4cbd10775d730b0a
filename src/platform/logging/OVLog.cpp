#include "platform/logging/OVLog.h"
#include "platform/logging/OVCustomLogFormatter.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>

namespace {

struct LogState
{
    QMutex mutex;
    std::atomic<int> maximumLevel{OVLog::Info};
    OVCustomLogFormatter formatter;
    std::shared_ptr<spdlog::sinks::daily_file_sink_mt> fileSink;
    QString folder;
    QString baseName;
    std::map<int, OVLog::Observer> observers;
    int nextToken = 1;
    bool toStderr = !qEnvironmentVariableIsSet("ORVANTA_LOG_QUIET");
    // Lines written to the file since its last flush.
    bool unflushed = false;
    // Lines below the warning level waiting for standard error: written together (one write for
    // many lines) with the next warning or error, when the buffer is full, by the flusher, or at
    // exit. Guarded by mutex.
    QByteArray stderrPending;
    bool stderrFlushAtExit = false;
    // Lines logged between holdUntilFileLogging() and the file's start (the start-up's workers
    // log before the file is opened), written to the file first. Guarded by mutex.
    bool holding = false;
    std::vector<QByteArray> held;

    // The flusher pushes unflushed lines to the file at a fixed interval, so a killed process
    // loses at most that interval of lines below the warning level.
    std::mutex flusherMutex;
    std::condition_variable flusherWake;
    std::thread flusher;
    bool flusherStopping = false;
    std::atomic<int> flushIntervalMilliseconds{OVLog::defaultFlushIntervalMilliseconds};
};

LogState &state()
{
    static LogState *s = new LogState; // never destroyed: logging may happen during exit
    return *s;
}

constexpr qsizetype logStderrBufferBytes = 16 * 1024;
// What holdUntilFileLogging() keeps at the most; later lines before the file reach only the console.
constexpr size_t maximumHeldLines = 1000;

// Called with s.mutex held.
void writeStderrPending(LogState &s)
{
    if (s.stderrPending.isEmpty())
        return;
    std::fwrite(s.stderrPending.constData(), 1, size_t(s.stderrPending.size()), stderr);
    std::fflush(stderr);
    s.stderrPending.clear();
}

void flushIfUnflushed(LogState &s)
{
    QMutexLocker lock(&s.mutex);
    if (s.fileSink && s.unflushed) {
        s.fileSink->flush();
        s.unflushed = false;
    }
    writeStderrPending(s);
}

void runFlusher(LogState &s)
{
    std::unique_lock<std::mutex> lock(s.flusherMutex);
    while (!s.flusherStopping) {
        s.flusherWake.wait_for(lock, std::chrono::milliseconds(s.flushIntervalMilliseconds.load()));
        if (s.flusherStopping)
            break;
        lock.unlock();
        flushIfUnflushed(s);
        lock.lock();
    }
}

// Called with s.mutex held.
void startFlusher(LogState &s)
{
    std::lock_guard<std::mutex> lock(s.flusherMutex);
    if (s.flusher.joinable())
        return;
    s.flusherStopping = false;
    s.flusher = std::thread([&s] { runFlusher(s); });
}

// Called without s.mutex held (the flusher takes it).
void stopFlusher(LogState &s)
{
    {
        std::lock_guard<std::mutex> lock(s.flusherMutex);
        if (!s.flusher.joinable())
            return;
        s.flusherStopping = true;
    }
    s.flusherWake.notify_all();
    s.flusher.join();
}

void writeToFile(LogState &s, const QByteArray &utf8)
{
    spdlog::details::log_msg msg(spdlog::source_loc{}, "orvanta", spdlog::level::info,
                                 spdlog::string_view_t(utf8.constData(), size_t(utf8.size())));
    s.fileSink->log(msg);
}

} // namespace

void OVLog::holdUntilFileLogging()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (!s.fileSink)
        s.holding = true;
}

void OVLog::write(Level level, const QString &message)
{
    LogState &s = state();
    if (!isEnabled(level))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = s.formatter.formatLogMessage(level, now, message);
    std::vector<Observer> observers;
    bool needsFlusher = false;
    {
        QMutexLocker lock(&s.mutex);
        if (s.toStderr) {
            s.stderrPending += line.toUtf8();
            s.stderrPending += '\n';
            if (level <= Warning || s.stderrPending.size() >= logStderrBufferBytes) {
                writeStderrPending(s);
            } else {
                // Whatever waits is written by the flusher within its interval, and at the latest
                // when the process ends normally.
                if (!s.stderrFlushAtExit) {
                    s.stderrFlushAtExit = true;
                    std::atexit([] {
                        LogState &state = ::state();
                        QMutexLocker exitLock(&state.mutex);
                        writeStderrPending(state);
                    });
                }
                needsFlusher = true;
            }
        }
        if (s.fileSink) {
            writeToFile(s, line.toUtf8());
            // Warnings and errors reach the disk at once: they are what a crash report needs.
            if (level <= Warning) {
                s.fileSink->flush();
                s.unflushed = false;
            } else {
                s.unflushed = true;
            }
        } else if (s.holding && s.held.size() < maximumHeldLines) {
            s.held.push_back(line.toUtf8());
        }
        for (const auto &entry : s.observers)
            observers.push_back(entry.second);
        if (needsFlusher)
            startFlusher(s);
    }
    for (const auto &observer : observers)
        observer(level, now, message);
}

void OVLog::setMaximumLevel(Level level) { state().maximumLevel.store(level); }
OVLog::Level OVLog::maximumLevel() { return Level(state().maximumLevel.load()); }
bool OVLog::isEnabled(Level level) { return int(level) <= state().maximumLevel.load(); }

bool OVLog::startFileLogging(const QString &folder, const QString &baseName, int maxFiles)
{
    if (!QDir().mkpath(folder))
        return false;
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    try {
        const std::string path = QDir(folder).filePath(baseName + QStringLiteral(".log")).toStdString();
        auto sink = std::make_shared<spdlog::sinks::daily_file_sink_mt>(path, 0, 0, false, uint16_t(maxFiles));
        // The line is fully formatted by OVCustomLogFormatter; the sink only adds the line end.
        sink->set_pattern("%v");
        if (s.fileSink) {
            s.fileSink->flush();
            s.formatter.willRemoveFromLogger();
        }
        s.fileSink = sink;
        s.unflushed = false;
        for (const QByteArray &line : s.held)
            writeToFile(s, line);
        s.unflushed = !s.held.empty();
        s.held.clear();
        s.holding = false;
        s.folder = folder;
        s.baseName = baseName;
        s.formatter.didAddToLogger();
        startFlusher(s);
    } catch (const spdlog::spdlog_ex &) {
        return false;
    }
    return true;
}

void OVLog::stopFileLogging()
{
    LogState &s = state();
    stopFlusher(s);
    QMutexLocker lock(&s.mutex);
    writeStderrPending(s);
    if (s.fileSink) {
        s.fileSink->flush();
        s.formatter.willRemoveFromLogger();
    }
    // Stopping a file ends a hold; with no file started yet there is nothing to stop, and the
    // lines held for the first file (a configuration stops before it starts) still wait for it.
    if (s.fileSink) {
        s.holding = false;
        s.held.clear();
    }
    s.fileSink.reset();
    s.unflushed = false;
}

void OVLog::flush()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.fileSink)
        s.fileSink->flush();
    s.unflushed = false;
    writeStderrPending(s);
}

void OVLog::setFlushIntervalMilliseconds(int milliseconds)
{
    LogState &s = state();
    s.flushIntervalMilliseconds.store(milliseconds > 0 ? milliseconds : defaultFlushIntervalMilliseconds);
    s.flusherWake.notify_all();
}

int OVLog::flushIntervalMilliseconds() { return state().flushIntervalMilliseconds.load(); }

QStringList OVLog::logFiles()
{
    LogState &s = state();
    QString folder, baseName;
    {
        QMutexLocker lock(&s.mutex);
        folder = s.folder;
        baseName = s.baseName;
    }
    if (folder.isEmpty())
        return {};
    QDir dir(folder);
    const QFileInfoList files = dir.entryInfoList({baseName + QStringLiteral("*.log")}, QDir::Files, QDir::Time);
    QStringList paths;
    for (const QFileInfo &info : files)
        paths << info.absoluteFilePath();
    return paths;
}

int OVLog::addObserver(Observer observer)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    const int token = s.nextToken++;
    s.observers[token] = std::move(observer);
    return token;
}

void OVLog::removeObserver(int token)
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    s.observers.erase(token);
}
