#include "platform/logging/OVLog.h"
#include "platform/logging/OVCustomLogFormatter.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

#include <spdlog/sinks/daily_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <map>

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
};

LogState &state()
{
    static LogState *s = new LogState; // never destroyed: logging may happen during exit
    return *s;
}

} // namespace

void OVLog::write(Level level, const QString &message)
{
    LogState &s = state();
    if (!isEnabled(level))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString line = s.formatter.formatLogMessage(level, now, message);
    std::vector<Observer> observers;
    {
        QMutexLocker lock(&s.mutex);
        if (s.fileSink) {
            const QByteArray utf8 = line.toUtf8();
            spdlog::details::log_msg msg(spdlog::source_loc{}, "orvanta", spdlog::level::info,
                                         spdlog::string_view_t(utf8.constData(), size_t(utf8.size())));
            s.fileSink->log(msg);
        }
        for (const auto &entry : s.observers)
            observers.push_back(entry.second);
    }
    if (s.toStderr) {
        const QByteArray utf8 = line.toUtf8();
        std::fprintf(stderr, "%s\n", utf8.constData());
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
        if (s.fileSink)
            s.formatter.willRemoveFromLogger();
        s.fileSink = sink;
        s.folder = folder;
        s.baseName = baseName;
        s.formatter.didAddToLogger();
    } catch (const spdlog::spdlog_ex &) {
        return false;
    }
    return true;
}

void OVLog::stopFileLogging()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.fileSink) {
        s.fileSink->flush();
        s.formatter.willRemoveFromLogger();
    }
    s.fileSink.reset();
}

void OVLog::flush()
{
    LogState &s = state();
    QMutexLocker lock(&s.mutex);
    if (s.fileSink)
        s.fileSink->flush();
}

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
