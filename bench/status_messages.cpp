// Mirroring 5,000 server notifications into an empty store: the list parsed and each record
// stored as a message with one attachment, then saved to the SQLite file, against the sqlite3
// shell inserting the same rows (a message table and an attachment table) in one transaction
// into a fresh file.
#include "news/OVStatusMessagesSynchronizer.h"
#include "support/BenchStore.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

namespace {

// Shared by the list and the script, so that both sides store the same 5,000 messages and 5,000
// attachments.
constexpr int statusMessagesBenchCount = 5000;

// Built once per benchmark call, before the clock starts. The ids run from m-0 to m-4999, so no
// notification repeats another, and the extra braces around the reference make it an array of one
// object.
QByteArray statusMessagesBenchList()
{
    nlohmann::json list = nlohmann::json::array();
    for (int i = 0; i < statusMessagesBenchCount; ++i)
        list.push_back({{"guid", "m-" + std::to_string(i)},
                        {"title", "Notice " + std::to_string(i)},
                        {"message", "Runway 27 closed for works between 22:00 and 04:00 UTC, use 09 (" + std::to_string(i) + ")"},
                        {"created_at", "2026-01-01T00:00:00.000+0000"},
                        {"references", {{{"guid", "doc-" + std::to_string(i)}, {"type", "document"}}}}});
    return QByteArray::fromStdString(nlohmann::json{{"notifications", list}}.dump());
}

void BM_StatusMessagesMirror(benchmark::State &state)
{
    const QByteArray list = statusMessagesBenchList();
    for (auto _ : state) {
        // Each round needs an empty store, so the folder, store and context are made with the
        // clock stopped.
        state.PauseTiming();
        QTemporaryDir dir;
        BenchStore store(dir.filePath(QStringLiteral("store.sqlite")));
        std::unique_ptr<OVManagedObjectContext> context = store.newContext();
        OVStatusMessagesSynchronizer synchronizer;
        state.ResumeTiming();
        // A failed parse short-circuits the save. SkipWithError only marks the run, so the break
        // is needed to leave the loop.
        if (synchronizer.parseNotificationsInContext(list, context.get()) || !context->save()) {
            state.SkipWithError("the list could not be mirrored");
            break;
        }
    }
}

void BM_Sqlite3InsertInOneTransaction(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("insert.sql"));
    {
        // The inner block closes the file, which flushes the buffered rows before sqlite3 reads
        // the script.
        QFile file(script);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write("CREATE TABLE message(id INTEGER PRIMARY KEY, uiid TEXT UNIQUE, title TEXT, text TEXT, created REAL, is_new INTEGER,"
                   " is_hidden INTEGER, type INTEGER, timestamp REAL);\n"
                   "CREATE TABLE attachment(id INTEGER PRIMARY KEY, message INTEGER, guid TEXT, type TEXT);\nBEGIN;\n");
        for (int i = 0; i < statusMessagesBenchCount; ++i) {
            // Base64 output holds no apostrophe, so it can stand between the SQL quotes as it is.
            const QByteArray text = QByteArray("Runway 27 closed for works between 22:00 and 04:00 UTC, use 09 (" + QByteArray::number(i) + ")").toBase64();
            file.write("INSERT INTO message VALUES(" + QByteArray::number(i + 1) + ",'m-" + QByteArray::number(i) + "','Notice "
                       + QByteArray::number(i) + "','" + text + "',789000000.0,1,0,1,789000000.0);\n");
            // Both numbers are i + 1, the id of the message just inserted: for i = 0, attachment 1
            // belongs to message 1 and names doc-0.
            file.write("INSERT INTO attachment VALUES(" + QByteArray::number(i + 1) + "," + QByteArray::number(i + 1) + ",'doc-"
                       + QByteArray::number(i) + "','document');\n");
        }
        file.write("COMMIT;\n");
    }
    int round = 0;
    for (auto _ : state) {
        // Each round gets its own file name, as CREATE TABLE fails on a database that already has
        // the tables.
        const QString database = dir.filePath(QStringLiteral("sqlite-%1.db").arg(round++));
        QProcess process;
        process.setStandardInputFile(script);
        process.start(QStringLiteral("sqlite3"), {database});
        if (!process.waitForFinished(600000) || process.exitCode() != 0) {
            state.SkipWithError("sqlite3 did not run");
            break;
        }
    }
}

// Real time is measured because the sqlite3 shell works in a child process, whose CPU time is not
// counted in this one's.
BENCHMARK(BM_StatusMessagesMirror)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);
BENCHMARK(BM_Sqlite3InsertInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(5);

} // namespace
