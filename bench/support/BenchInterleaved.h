#pragma once

#include "support/BenchMedian.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// The app's side of a figure and its anchor in the same run, a round of each in turn, so that a
// bad minute of a shared machine lands on both; and the cold rounds of a first open, each in a
// process of its own (this program started again in a child mode), beside a new sqlite3 shell
// process over the same store file. Main thread of the benchmark program.

// The one-minute load average of the machine.
inline double benchLoadAverage()
{
    QFile loadavg(QStringLiteral("/proc/loadavg"));
    return loadavg.open(QIODevice::ReadOnly) ? loadavg.readAll().split(' ').value(0).toDouble() : 0;
}

// The milliseconds the work took.
inline double benchMilliseconds(const std::function<void()> &work)
{
    QElapsedTimer clock;
    clock.start();
    work();
    return double(clock.nsecsElapsed()) / 1e6;
}

// The monotonic clock in nanoseconds, one for every process of the machine: a child measures
// from the moment its parent started it.
inline qint64 benchMonotonicNs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// A, B, A, B ...: one untimed round of each side first (what any first use warms), then the
// rounds. Each side returns its round's milliseconds, or a negative figure when the round failed
// (why on stderr), which skips the benchmark. Counters: the medians of the sides (app_ms,
// anchor_ms), the median of the rounds' ratios (ratio) with the least and greatest of them, and
// the load average before and after; the benchmark's time is the app side's median (register it
// with UseManualTime and one iteration).
inline void benchInterleaved(benchmark::State &state, int rounds, const std::function<double()> &app,
                             const std::function<double()> &anchor)
{
    const double loadBefore = benchLoadAverage();
    std::vector<double> appMs, anchorMs, ratios;
    for (auto _ : state) {
        for (int round = -1; round < rounds; ++round) {
            const double a = app();
            const double b = a < 0 ? -1 : anchor();
            if (a < 0 || b < 0) {
                state.SkipWithError(a < 0 ? "a round of the app's side failed" : "a round of the anchor failed");
                return;
            }
            if (round < 0)
                continue;
            appMs.push_back(a);
            anchorMs.push_back(b);
            ratios.push_back(b > 0 ? a / b : 0);
        }
        state.SetIterationTime(benchMedian(appMs) / 1e3);
    }
    state.counters["app_ms"] = benchMedian(appMs);
    state.counters["anchor_ms"] = benchMedian(anchorMs);
    state.counters["ratio"] = benchMedian(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.cbegin(), ratios.cend());
    state.counters["ratio_max"] = *std::max_element(ratios.cbegin(), ratios.cend());
    state.counters["rounds"] = double(ratios.size());
    state.counters["load_before"] = loadBefore;
    state.counters["load_after"] = benchLoadAverage();
}

// The wall milliseconds of a new sqlite3 shell process running the statement read-only over the
// store file, its output thrown away, from its start to its end; negative when it failed.
inline double benchSqlite3ShellMs(const QString &storePath, const QString &sql)
{
    QProcess shell;
    shell.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), storePath, sql});
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed: %s\n", shell.readAllStandardError().constData());
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e6;
}

// Writes the store's log (WAL) into the store file and empties it, by a sqlite3 shell, as the
// end of the app's process leaves the file: a cold round then opens the file itself. False when
// a reader or writer kept part of the log.
inline bool benchSqlite3Checkpoint(const QString &storePath)
{
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {storePath, QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE);")});
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        std::fprintf(stderr, "the sqlite3 shell failed: %s\n", shell.readAllStandardError().constData());
        return false;
    }
    // busy|log frames|frames checkpointed
    return shell.readAllStandardOutput().trimmed().startsWith("0|");
}

// One cold round: this program started again with the child mode's flag and the monotonic time
// of the start (benchMonotonicNs) as its first two arguments, then the others; the figures of the
// line the child printed after the tag (benchPrintChildFigures). Empty when the child failed or
// printed no such line (its stderr on ours then, else kept from Qt's chatter).
inline QList<double> benchChildRound(const char *flag, const QByteArray &tag, const QStringList &arguments = {})
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                QStringList{QString::fromLatin1(flag), QString::number(benchMonotonicNs())} + arguments);
    if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "a cold round's process failed:\n%s\n", child.readAllStandardError().constData());
        return {};
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.value(0) != tag)
            continue;
        QList<double> figures;
        for (qsizetype i = 1; i < fields.size(); ++i)
            figures << fields.at(i).toDouble();
        return figures;
    }
    std::fprintf(stderr, "a cold round's process printed no figures:\n%s\n", child.readAllStandardError().constData());
    return {};
}

// The child's side: the tag and the figures on one line of stdout, flushed.
inline void benchPrintChildFigures(const QByteArray &tag, const QList<double> &figures)
{
    QByteArray line = tag;
    for (double figure : figures)
        line += ' ' + QByteArray::number(figure, 'f', 6);
    std::fprintf(stdout, "%s\n", line.constData());
    std::fflush(stdout);
}

// The same for a benchmark whose rounds carry more than its two sides (other figures of the
// round are kept by the caller): each round runs the benchmark's side and then the anchor, and
// each side returns its time in milliseconds.
struct BenchInterleaved
{
    std::vector<double> sideMs, anchorMs, ratios;

    void round(const std::function<double()> &side, const std::function<double()> &anchor)
    {
        sideMs.push_back(side());
        anchorMs.push_back(anchor());
        ratios.push_back(anchorMs.back() > 0 ? sideMs.back() / anchorMs.back() : 0);
    }

    // The medians of the rounds as <side>_ms, <anchor>_ms and <ratio> (with the rounds' lowest and
    // highest as <ratio>_min and <ratio>_max), and the number of rounds.
    void report(benchmark::State &state, const std::string &side, const std::string &anchor,
                const std::string &ratio = "ratio") const
    {
        state.counters[side + "_ms"] = benchMedian(sideMs);
        state.counters[anchor + "_ms"] = benchMedian(anchorMs);
        state.counters[ratio] = benchMedian(ratios);
        state.counters[ratio + "_min"] = ratios.empty() ? 0 : *std::min_element(ratios.cbegin(), ratios.cend());
        state.counters[ratio + "_max"] = ratios.empty() ? 0 : *std::max_element(ratios.cbegin(), ratios.cend());
        state.counters["rounds"] = double(ratios.size());
    }
};
