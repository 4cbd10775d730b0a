#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class QTemporaryDir;

namespace benchmark {
class State;
}

// Set-up the benchmarks of server exchanges share.

// Points the app's data and settings at the folder (no managed configuration, secrets in a file)
// and makes the app's folders. The log stays quiet, unless BENCH_KEEP_HOME=1 keeps the folder and
// its log for a look after a failed run.
void benchUseAppHome(QTemporaryDir &home);

// The bytes of the index-th file a benchmark serves: a fixed pattern whose first four bytes are
// the index, so that every file differs (the pattern alone repeats every 251 files).
QByteArray benchPatternFile(int index, int size);

// Writes a curl config that fetches each address into its output path.
void benchWriteCurlConfig(const QString &configPath, const QList<QPair<QString, QString>> &addressesAndOutputs);

// Empties the folder of files (the outputs of the previous round).
void benchClearFolder(const QString &folderPath);

// Whether md5sum read all the files.
bool benchMd5sum(const QStringList &files);

// Waits as the app does: in an event loop that wakes for each event posted to the main thread
// (a test's wait sleeps between rounds of events, which would add up to a millisecond to every
// hop to the main thread and time the waiting instead of the work). True once the condition holds.
bool benchWaitInEventLoop(const std::function<bool()> &condition, int timeoutMs);

// A field of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"); pid 0 is this process; -1 when it
// cannot be read.
qint64 benchProcessStatusKiB(const QByteArray &field, qint64 pid = 0);
// This process's peak resident size so far (VmHWM), in MiB; 0 when it cannot be read.
double benchPeakResidentMiB(qint64 pid = 0);
// Starts a new peak: the kernel sets this process's peak resident size back to the current one.
void benchResetPeakResidentSize();

// Runs the benchmarks the command line selects; the caller made the application object.
int benchRunSpecified(int &argc, char **argv);

// Runs the sqlite3 shell read-only over the store file with the statement and counts the lines it
// printed; false, with the benchmark skipped and the shell's error, when it failed.
bool benchSqlite3ReadOnly(benchmark::State &state, const QString &storePath, const QString &sql, qint64 *lines);

// Makes a widget application (offscreen unless the environment names a platform), then runs the
// benchmarks the command line selects.
int benchRunWithWidgets(int &argc, char **argv);

// The same in an app home of its own for the whole run; prepare runs once the home is there.
int benchRunWithWidgetsInAppHome(int &argc, char **argv, const std::function<void()> &prepare = {});

// The environment the app's process starts with, as app/main.cpp sets it before any thread: the
// media backend and, for a build machine's super-user, the web engine without its sandbox. For
// the mains of benchmarks that run the app itself.
void benchUseTheAppsProcessEnvironment();

// Makes a widget application that can show web pages offscreen (no sandbox, no GPU unless the
// environment says otherwise), then runs the benchmarks the command line selects.
int benchRunWithWebPages(int &argc, char **argv);
