// The briefings collection's set-up: 1,000 local briefings given their row ids and published
// (a lookup and an insert per briefing, as tasks) until the other crew device holds all their
// rows, both instances syncing over TLS on loopback; against the sqlite3 program inserting the
// same 1,000 row documents in one transaction into a new file.
//
// Ratio: BM_BriefingSetUpUntilPeerHoldsRows / BM_SQLiteProgramSameRows (time per iteration).
#include "support/BenchAppHome.h"
#include "support/TestWait.h"

#include "core/OVDateFormatter.h"
#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/OVPersistency.h"
#include "platform/peerstore/OVPeerStore.h"
#include "platform/store/OVManagedObjectContext.h"
#include "store/briefings/OVPeerStoreBriefingManager.h"

#include "support/BenchPeerStore.h"
#include <QCoreApplication>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Used for the briefings made, the row count awaited on the other instance and the rows in the
// sqlite3 script, so both sides keep handling the same amount.
constexpr int kBriefings = 1000;

// The round goes into the ovID and the hash, so briefing 17 of round 2 is R2-B17 with hash-2-17,
// while its server path, DAXYZ_XY17_F2403050600, is the same in each round. The save comes once,
// after the loop.
void briefingRowsMakeBriefings(OVManagedObjectContext *main, int round)
{
    for (int i = 0; i < kBriefings; ++i) {
        Briefing *b = Briefing::insertNewObjectInContext(main);
        b->setOvID(QStringLiteral("R%1-B%2").arg(round).arg(i));
        b->setServerPath(QStringLiteral("DAXYZ_XY%1_F2403050600").arg(i));
        b->setState(BriefingState::ActiveNotMaster);
        b->setIsUUpdate(false);
        b->setPackageHash(QStringLiteral("hash-%1-%2").arg(round).arg(i));
        b->setStateChangeDate(OVDateFormatter::synchronizer20DateFormatterCreateDateFromString("2024-03-05 06:00:00"));
        BriefingDescription *description = BriefingDescription::insertNewObjectInContext(main);
        // The description carries its briefing's ovID, and the link between the two is set from
        // both ends.
        description->setOvID(b->ovID());
        description->setMasterUser(QStringLiteral("captain"));
        b->setBriefingDescription(description);
        description->setCurrentBriefing(b);
    }
    main->save();
}

// Neither fetch is narrowed, so this removes the briefings and descriptions of the whole context,
// whatever round made them. Leftovers would be published again in the next round, and the wait for
// exactly 1,000 rows would no longer fit.
void briefingRowsDeleteBriefings(OVManagedObjectContext *main)
{
    OVFetchRequest request = Briefing::fetchRequest();
    for (OVManagedObject *object : main->executeFetchRequest(request))
        main->deleteObject(object);
    OVFetchRequest descriptions = BriefingDescription::fetchRequest();
    for (OVManagedObject *object : main->executeFetchRequest(descriptions))
        main->deleteObject(object);
    main->save();
}

void BM_BriefingSetUpUntilPeerHoldsRows(benchmark::State &state)
{
    QTemporaryDir home;
    benchUseAppHome(home);
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // New folders each round give both instances empty stores, so B has to receive every row
        // again.
        QTemporaryDir dir;
        const QList<quint16> ports = benchFreeDiscoveryPorts();
        auto a = benchOpenPeerStore(dir.filePath(QStringLiteral("a")), ports.at(0), ports);
        auto b = benchOpenPeerStore(dir.filePath(QStringLiteral("b")), ports.at(1), ports);
        const QString all = QStringLiteral("SELECT * FROM OrvantaBriefings");
        auto subscriptionA = a->registerSubscription(all);
        auto subscriptionB = b->registerSubscription(all);
        qsizetype seenOnB = 0;
        // Each call replaces the count with the size of the current result, so it follows the rows
        // B holds and not the number of updates. The handler writes to a local variable, which is
        // declared before the query and so outlives it.
        auto liveQuery = b->registerObserver(all, {}, nullptr, [&](const QList<OVPeerStoreQueryResultItem> &items) { seenOnB = items.size(); });
        a->startSync();
        b->startSync();
        if (!TestWait::until([&] { return !a->presenceGraph().remotePeers.isEmpty() && !b->presenceGraph().remotePeers.isEmpty(); }, 20000)) {
            state.SkipWithError("the instances did not meet");
            return;
        }
        // The round is raised first, so the first one uses R1, the same prefix as the rows in the
        // sqlite3 script.
        briefingRowsMakeBriefings(main, ++round);
        auto manager = std::make_unique<OVPeerStoreBriefingManager>(a.get());
        // Lets events that are already queued run before the clock starts, so they are not counted
        // as set-up.
        TestWait::processEventsFor(100);
        state.ResumeTiming();

        bool completed = false;
        manager->setupPeerStoreCollection([&] { completed = true; });
        // Both conditions are needed: the callback reports the set-up on A, while the live query
        // shows what has reached B. The limit is ten minutes.
        if (!TestWait::until([&] { return completed && seenOnB == kBriefings; }, 600000)) {
            state.SkipWithError("not every row reached the other instance");
            return;
        }
        state.PauseTiming();
        // Row tasks work for the manager, and the manager holds a bare pointer to A. So the tasks
        // are waited for first, then the manager goes, then the query, and the stores last.
        manager->waitForRowTasks(60000);
        manager.reset();
        liveQuery.reset();
        a.reset();
        b.reset();
        briefingRowsDeleteBriefings(main);
        state.ResumeTiming();
    }
    state.counters["briefings"] = kBriefings;
}
BENCHMARK(BM_BriefingSetUpUntilPeerHoldsRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SQLiteProgramSameRows(benchmark::State &state)
{
    // The script is built once, outside the timed loop. The single transaction spares sqlite3 a
    // commit for each row.
    QByteArray script = "CREATE TABLE OrvantaBriefings (id TEXT PRIMARY KEY, body TEXT NOT NULL);\nBEGIN;\n";
    for (int i = 0; i < kBriefings; ++i) {
        const QString ovID = QStringLiteral("R1-B%1").arg(i);
        const QString serverPath = QStringLiteral("DAXYZ_XY%1_F2403050600").arg(i);
        // The id joins ovID and server path, as in R1-B5-DAXYZ_XY5_F2403050600. Fields without a
        // value are written as JSON nulls.
        const QVariantMap row{{"_id", ovID + "-" + serverPath}, {"ovID", ovID}, {"serverPath", serverPath},
                              {"packageHash", QStringLiteral("hash-1-%1").arg(i)}, {"state", "3"}, {"isCurrentBriefing", true},
                              {"masterUser", "captain"}, {"stateChangedByUser", QVariant()},
                              {"stateChangedDate", "2024-03-05 06:00:00"}, {"briefingModificationDate", "2024-03-05 06:00:00"},
                              {"briefingDefinitionOVID", QVariant()}, {"briefingDefinitionID", QVariant()},
                              {"briefingDefinitionModificationDate", QVariant()}};
        QByteArray body = QJsonDocument::fromVariant(row).toJson(QJsonDocument::Compact);
        // A single quote would end the SQL string, so each one in the JSON is doubled. The id
        // needs no such step, being made of letters, digits, hyphens and underscores.
        body.replace('\'', "''");
        script += "INSERT INTO OrvantaBriefings VALUES ('" + (ovID + "-" + serverPath).toUtf8() + "', '" + body + "');\n";
    }
    script += "COMMIT;\n";
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        state.ResumeTiming();
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {dir.filePath(QStringLiteral("rows.sqlite"))});
        sqlite.write(script);
        // Closing the channel gives sqlite3 the end of its input. Without it the program would
        // keep waiting for more statements until the two-minute limit.
        sqlite.closeWriteChannel();
        if (!sqlite.waitForFinished(120000) || sqlite.exitCode() != 0) {
            state.SkipWithError("sqlite3 failed (is the sqlite3 package installed?)");
            return;
        }
    }
    state.counters["rows"] = kBriefings;
}
BENCHMARK(BM_SQLiteProgramSameRows)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}
