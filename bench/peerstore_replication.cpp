// The peer-to-peer store against plain SQLite: 10,000 rows inserted on one instance, one
// statement (and one commit) each, until all of them are in the other instance's file, both
// instances syncing over TLS on loopback; against the sqlite3 program inserting the same rows in
// one transaction into a new file.
//
// Ratio: BM_PeerStoreInsertAndReplicate / BM_SQLiteProgramOneTransaction (time per iteration).
#include "platform/peerstore/OVPeerStore.h"
#include "support/TestWait.h"

#include "support/BenchPeerStore.h"
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Rows are inserted one by one on the first store, while a live query on the second records how
// large its latest result is; the timed part ends when that size reaches the row count. Opening,
// subscribing and meeting are repeated with new files and a stopped clock in each iteration. The
// yardstick builds its SQL text once, before its loop, and times the sqlite3 process from start to
// exit. Both sides derive a row's values from its index in the same way, so a change to the row's
// shape belongs in both.
constexpr int kRows = 10000;

QVariantMap rowDocument(int i)
{
    // Row 85 gets the _id row-85, the title Briefing 85 and 5 pages, as 85 % 40 is 5. The _id is
    // unique within a run, so the plain INSERT meets no conflict.
    return {{QStringLiteral("_id"), QStringLiteral("row-%1").arg(i)},
            {QStringLiteral("title"), QStringLiteral("Briefing %1").arg(i)},
            {QStringLiteral("state"), QStringLiteral("2")},
            {QStringLiteral("pages"), i % 40}};
}

void BM_PeerStoreInsertAndReplicate(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QList<quint16> ports = benchFreeDiscoveryPorts();
        auto a = benchOpenPeerStore(dir.filePath(QStringLiteral("a")), ports.at(0), ports);
        auto b = benchOpenPeerStore(dir.filePath(QStringLiteral("b")), ports.at(1), ports);
        auto subscriptionA = a->registerSubscription(QStringLiteral("SELECT * FROM rows"));
        auto subscriptionB = b->registerSubscription(QStringLiteral("SELECT * FROM rows"));
        qsizetype seenOnB = 0;
        // The size is assigned and not added up, because each call is taken as the whole current
        // result.
        auto liveQuery = b->registerObserver(QStringLiteral("SELECT * FROM rows"), {}, nullptr,
                                             [&](const QList<OVPeerStoreQueryResultItem> &items) { seenOnB = items.size(); });
        a->startSync();
        b->startSync();
        if (!TestWait::until([&] { return !a->presenceGraph().remotePeers.isEmpty() && !b->presenceGraph().remotePeers.isEmpty(); }, 20000)) {
            state.SkipWithError("the instances did not meet");
            return;
        }
        TestWait::processEventsFor(100);
        state.ResumeTiming();

        for (int i = 0; i < kRows; ++i) {
            a->execute(QStringLiteral("INSERT INTO rows DOCUMENTS (:doc)"), {{QStringLiteral("doc"), rowDocument(i)}});
            // True for 0, 500 and so on up to 9,500, which makes 20 turns of the event loop in a
            // run.
            if (i % 500 == 0)
                QCoreApplication::processEvents(); // let the session send while inserting, as the app's loop would
        }
        if (!TestWait::until([&] { return seenOnB == kRows; }, 600000)) {
            state.SkipWithError("not every row reached the other instance");
            return;
        }
        // The live query writes to a local by reference, so it is released before the stores, all
        // outside the measured time.
        state.PauseTiming();
        liveQuery.reset();
        a.reset();
        b.reset();
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_PeerStoreInsertAndReplicate)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SQLiteProgramOneTransaction(benchmark::State &state)
{
    QByteArray script = "CREATE TABLE rows (id TEXT PRIMARY KEY, body TEXT NOT NULL);\nBEGIN;\n";
    for (int i = 0; i < kRows; ++i) {
        // The first arg fills both places marked %1, the second the page count: 85 gives the id
        // row-85, the title Briefing 85 and 5 pages.
        script += QStringLiteral("INSERT INTO rows VALUES ('row-%1', '{\"title\":\"Briefing %1\",\"state\":\"2\",\"pages\":%2}');\n")
                      .arg(i)
                      .arg(i % 40)
                      .toUtf8();
    }
    script += "COMMIT;\n";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("rows.sqlite"))});
        sqlite.write(script);
        // sqlite3 reads statements until its input ends. Without this it would wait for more and
        // the run would end in the timeout.
        sqlite.closeWriteChannel();
        // The wait also returns false when the program could not be started at all.
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed (is the sqlite3 package installed?)");
            return;
        }
    }
    state.counters["rows"] = kRows;
}
BENCHMARK(BM_SQLiteProgramOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}
