#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

// The levelled text log. Lines go to standard error and, once a folder is set, to a rolling
// file (a new file every 24 hours, at most 10 kept) in the line format of OVCustomLogFormatter.
// Warnings and errors are on disk and on standard error when write() returns; other lines within
// the flush interval (a thread of the log flushes them, many lines in one write), so a killed or
// crashed process keeps its log up to then.
// Never pass a secret: use OVLog::redacted() for values that might hold one.
class OVLog
{
public:
    // The levels as flags, as the line formatter reads them.
    enum Level { Error = 1, Warning = 2, Info = 4, Debug = 8, Verbose = 16 };

    static void error(const QString &message) { write(Error, message); }
    static void warning(const QString &message) { write(Warning, message); }
    static void info(const QString &message) { write(Info, message); }
    static void debug(const QString &message) { write(Debug, message); }
    static void verbose(const QString &message) { write(Verbose, message); }
    static void write(Level level, const QString &message);

    // Lines of a level above this one are dropped (Info by default).
    static void setMaximumLevel(Level level);
    static Level maximumLevel();
    static bool isEnabled(Level level);

    // Starts writing the rolling file in the folder; false when the folder cannot be used.
    static bool startFileLogging(const QString &folder, const QString &baseName = QStringLiteral("orvanta"),
                                 int maxFiles = 10);
    // Flushes and closes the file.
    static void stopFileLogging();
    // From here until the file is started, lines are also kept (a thousand at the most) and
    // written to the file first when it starts: the start-up's workers log before the app has
    // opened its file. Nothing is kept while a file is open.
    static void holdUntilFileLogging();
    static void flush();
    static constexpr int defaultFlushIntervalMilliseconds = 2000;
    // How long a line below the warning level may wait before it reaches the disk (tests shorten it).
    static void setFlushIntervalMilliseconds(int milliseconds);
    static int flushIntervalMilliseconds();
    // The log files currently in the folder, newest first.
    static QStringList logFiles();

    // Every line is also handed to these observers (tests, the logs screen).
    using Observer = std::function<void(Level level, const QDateTime &time, const QString &message)>;
    static int addObserver(Observer observer);
    static void removeObserver(int token);

    // What a log shows in place of a secret value.
    static QString redacted() { return QStringLiteral("<redacted>"); }
};
