/*
 * Sets up the process a benchmark runs in and gives it helpers for test files, outside tools,
 * memory figures and waiting. The run functions settle the Qt environment first, then build the
 * application object, then pass the remaining arguments to benchRunSpecified and return its
 * result. Settings travel as environment variables, so they have to be in place before the code
 * that reads them starts. Temporary homes are noted in one static list, which an exit handler
 * works through.
 */
#include "support/BenchAppHome.h"

#include "core/OVPathUtilities.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>

namespace {

// Homes whose holder outlives the run (a library made once and never freed) are removed when the
// process ends, as their folder would be with the holder.
QStringList &benchHomesToRemove()
{
    static QStringList homes;
    return homes;
}

void benchRemoveHomes()
{
    for (const QString &home : std::as_const(benchHomesToRemove()))
        QDir(home).removeRecursively();
}

}

void benchUseAppHome(QTemporaryDir &home)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    qputenv("ORVANTA_MANAGED_CONFIGURATION", QFile::encodeName(home.filePath(QStringLiteral("none.plist"))));
    qputenv("ORVANTA_SECRET_BACKEND", "file");
    // Only a non-zero integer keeps the home; a value such as "yes" reads as 0.
    if (qEnvironmentVariableIntValue("BENCH_KEEP_HOME")) {
        home.setAutoRemove(false);
        fprintf(stderr, "app home: %s\n", qPrintable(home.path()));
    } else {
        qputenv("ORVANTA_LOG_QUIET", "1");
        // Asking for the list constructs it before the handler is registered. Exit work runs in
        // reverse order, so the handler still finds the list alive. The empty check registers it
        // once, however many homes follow.
        if (benchHomesToRemove().isEmpty())
            std::atexit(benchRemoveHomes);
        benchHomesToRemove().append(home.path());
    }
    OVPathUtilities::createOrvantaFolders();
}

// The byte pattern repeats for indexes 251 apart, so the index itself is written over the first
// four bytes: 7 gives "0007". The size holds for indexes up to 9999 and sizes of at least 4.
QByteArray benchPatternFile(int index, int size)
{
    QByteArray bytes(size, '\0');
    for (int b = 0; b < size; ++b)
        bytes[b] = char((b * 31 + index) % 251);
    bytes.replace(0, 4, QByteArray::number(index).rightJustified(4, '0'));
    return bytes;
}

void benchWriteCurlConfig(const QString &configPath, const QList<QPair<QString, QString>> &addressesAndOutputs)
{
    QFile file(configPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        fprintf(stderr, "cannot write %s\n", qPrintable(configPath));
        return;
    }
    // The two-argument arg() fills both places in one pass, so a "%20" inside an address is not
    // taken for a place marker.
    for (const auto &[address, output] : addressesAndOutputs)
        file.write(QStringLiteral("url = \"%1\"\noutput = \"%2\"\n").arg(address, output).toUtf8());
}

void benchClearFolder(const QString &folderPath)
{
    QDir folder(folderPath);
    for (const QString &name : folder.entryList(QDir::Files))
        folder.remove(name);
}

bool benchMd5sum(const QStringList &files)
{
    QProcess md5sum;
    md5sum.setStandardOutputFile(QProcess::nullDevice());
    md5sum.start(QStringLiteral("md5sum"), files);
    return md5sum.waitForFinished(600000) && md5sum.exitStatus() == QProcess::NormalExit && md5sum.exitCode() == 0;
}

int benchRunSpecified(int &argc, char **argv)
{
    // Initialize takes out the flags it knows, so whatever is left counts as unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Counts newlines in the output: two plain rows give 2, no rows give 0. On failure the count is
// left untouched and the state is already marked as skipped.
bool benchSqlite3ReadOnly(benchmark::State &state, const QString &storePath, const QString &sql, qint64 *lines)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), storePath, sql});
    if (!shell.waitForFinished(60000) || shell.exitCode() != 0) {
        state.SkipWithError(qPrintable(QStringLiteral("the sqlite3 shell failed: ") + QString::fromUtf8(shell.readAllStandardError())));
        return false;
    }
    *lines = shell.readAllStandardOutput().count('\n');
    return true;
}

int benchRunWithWidgets(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication reads the platform name while it is constructed and removes its own options
    // from argv before the benchmark library sees them.
    QApplication app(argc, argv);
    return benchRunSpecified(argc, argv);
}

int benchRunWithWidgetsInAppHome(int &argc, char **argv, const std::function<void()> &prepare)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    // The home comes before prepare, so whatever prepare writes lands in it.
    benchUseAppHome(home);
    if (prepare)
        prepare();
    return benchRunSpecified(argc, argv);
}

// A pid of 0 or less means this process. A line "VmHWM:   2048 kB" gives 2048; an unreadable file
// or an absent field gives -1.
qint64 benchProcessStatusKiB(const QByteArray &field, qint64 pid)
{
    QFile status(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = field + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The -1 of a failed reading becomes 0; 2048 KiB gives 2.0.
double benchPeakResidentMiB(qint64 pid)
{
    return qMax<qint64>(benchProcessStatusKiB("VmHWM", pid), 0) / 1024.0;
}

void benchResetPeakResidentSize()
{
    // Linux resets the peak resident size to the current one when "5" is written here. If the file
    // cannot be opened, the old peak stays.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

void benchUseTheAppsProcessEnvironment()
{
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND"))
        qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}

int benchRunWithWebPages(int &argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS"))
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox");
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // As the app starts: no shared context from the start; the on-demand module makes it when the
    // web engine loads.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orvanta"));
    QApplication::setOrganizationName(QStringLiteral("orvanta"));
    return benchRunSpecified(argc, argv);
}

// The condition may be called again after it has held, so it must stay true once met. The last
// call decides the result, so a condition met just as the time runs out still counts.
bool benchWaitInEventLoop(const std::function<bool()> &condition, int timeoutMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return condition();
}
