// Opening the message centre over 10,000 messages, each figure with its anchor in the same run
// (a round of each in turn, an untimed round of each first, medians of 9 rounds; counters app_ms,
// anchor_ms and ratio, the median of the rounds' ratios with ratio_min and ratio_max, and the
// load average before and after):
//
// - BM_OpenMessageCentre, warm: in a process whose main context already holds the messages (it
//   wrote them), the model's fetch (sorted by type, newest first), the sections, the rows and the
//   first screen of cells painted; the centre let go of untimed.
// - BM_OpenMessageCentreCold, a first open on a cold context: each round is a process of its own
//   (this program started again) over the store file the parent wrote beforehand, its log written
//   into the file first. Timed in the child from the start of the open (the store's first
//   opening, as the first use after a start does it) to the same first paint; store_ms is the
//   opening's share, spawn_ms the child's time from its start by the parent to the paint (its
//   process and Qt's start, which the warm line has behind it, included).
//
// The anchor of both: the model's query run by a new sqlite3 shell process over the same store file
// (-readonly), its output thrown away, timed from its start to its end. The store file stays in
// the page cache: cold is a new process and a new context, not a cold disk.
//
// RelWithDebInfo (build-rel-bench), `taskset -c 9,10`, load average 11.4 (15 cores): warm
// 44.3 ms against the shell's 20.9 ms (2.15); cold 108 ms (store 4.3 ms) against 18.6 ms (5.49),
// 128 ms from the spawn. Where the cold open goes (perf, one child on the two cores): about 45% of
// it is the model's fetch turning the 10,000 rows into objects of the new context (the warm
// line's context holds them already; the SQLite steps are about a fifth of the open), about a
// tenth the fonts' first load for the cells' labels, most of the rest the labels' layout.
#include "model/Message.h"
#include "model/OVPersistency.h"
#include "news/screens/OVMessageCenterView.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/BenchAppHome.h"
#include "support/BenchInterleaved.h"
#include "ui/OVTableView.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int messageCentreRounds = 9;
const char *const messageCentreColdFlag = "--cold-open-round";
const QByteArray messageCentreColdTag = QByteArrayLiteral("cold-open");

const char *messageCentreBenchSql =
    "SELECT Z_PK, ovUIID, title, text, type, timestamp, isNew, isHidden FROM Message ORDER BY type ASC, timestamp DESC;";

struct MessageCentreBenchSetup
{
    QTemporaryDir home;
    QString storePath;

    MessageCentreBenchSetup()
    {
        benchUseAppHome(home);
        OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-400);
        for (int i = 0; i < 10000; ++i) {
            Message *message = Message::insertMessageIntoContext(context);
            // A tenth push texts, the rest status messages, a few hidden.
            message->setType(i % 10 == 0 ? 0 : 1);
            message->setTitle(QStringLiteral("Status %1").arg(i));
            message->setText(QStringLiteral("U3RhdHVzIG1lc3NhZ2UgYm9keQ=="));
            message->setTimestamp(start.addSecs(qint64(i) * 3000));
            message->setIsNew(i % 3 == 0);
            message->setIsHidden(i % 50 == 0);
        }
        context->save();
        storePath = OVPersistency::sharedPersistency()->storeFilePath();
    }
};

MessageCentreBenchSetup &messageCentreBenchSetup()
{
    static MessageCentreBenchSetup setup;
    return setup;
}

struct MessageCentreOpened
{
    std::unique_ptr<OVMessageCenterView> centre;
    qint64 rows = 0;
    qint64 cells = 0;
};

// The centre made, shown at the window's size and its first screen painted.
MessageCentreOpened messageCentreOpen()
{
    MessageCentreOpened opened;
    opened.centre = std::make_unique<OVMessageCenterView>();
    opened.centre->resize(1024, 768);
    opened.centre->show();
    benchmark::DoNotOptimize(opened.centre->grab());
    opened.rows = opened.centre->tableView()->count();
    opened.cells = opened.centre->tableView()->madeCellCount();
    return opened;
}

double messageCentreShell()
{
    return benchSqlite3ShellMs(messageCentreBenchSetup().storePath, QString::fromLatin1(messageCentreBenchSql));
}

void BM_OpenMessageCentre(benchmark::State &state)
{
    messageCentreBenchSetup();
    qint64 rows = 0;
    qint64 cells = 0;
    benchInterleaved(
        state, messageCentreRounds,
        [&] {
            MessageCentreOpened opened;
            const double ms = benchMilliseconds([&] { opened = messageCentreOpen(); });
            rows = opened.rows;
            cells = opened.cells;
            opened.centre.reset();
            QApplication::processEvents();
            return ms;
        },
        messageCentreShell);
    state.counters["rows"] = double(rows);
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_OpenMessageCentre)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_OpenMessageCentreCold(benchmark::State &state)
{
    if (!benchSqlite3Checkpoint(messageCentreBenchSetup().storePath)) {
        state.SkipWithError("the store's log could not be written into its file");
        return;
    }
    std::vector<double> storeMs, spawnMs;
    qint64 rows = 0;
    qint64 cells = 0;
    benchInterleaved(
        state, messageCentreRounds,
        [&] {
            const QList<double> figures = benchChildRound(messageCentreColdFlag, messageCentreColdTag);
            if (figures.size() != 5)
                return -1.0;
            storeMs.push_back(figures.at(1));
            spawnMs.push_back(figures.at(2));
            rows = qint64(figures.at(3));
            cells = qint64(figures.at(4));
            return figures.at(0);
        },
        messageCentreShell);
    state.counters["store_ms"] = benchMedian(storeMs);
    state.counters["spawn_ms"] = benchMedian(spawnMs);
    state.counters["rows"] = double(rows);
    state.counters["cells"] = double(cells);
}
BENCHMARK(BM_OpenMessageCentreCold)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A cold round's process: the app home the parent's environment names, the store opened and the
// centre painted; the figures on stdout.
int messageCentreColdChild(qint64 startedNs)
{
    QElapsedTimer clock;
    clock.start();
    OVPersistency::sharedPersistency()->managedObjectContext();
    const double storeMs = double(clock.nsecsElapsed()) / 1e6;
    const MessageCentreOpened opened = messageCentreOpen();
    const double openMs = double(clock.nsecsElapsed()) / 1e6;
    const double spawnMs = double(benchMonotonicNs() - startedNs) / 1e6;
    benchPrintChildFigures(messageCentreColdTag, {openMs, storeMs, spawnMs, double(opened.rows), double(opened.cells)});
    return opened.rows > 0 ? 0 : 1;
}

}

int main(int argc, char **argv)
{
    if (argc >= 3 && std::strcmp(argv[1], messageCentreColdFlag) == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        const int result = messageCentreColdChild(QByteArray(argv[2]).toLongLong());
        std::fflush(nullptr);
        // The centre and the store go with the process, as they would at the app's end.
        std::_Exit(result);
    }
    return benchRunWithWidgets(argc, argv);
}
