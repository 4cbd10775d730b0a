// The reader's highlight store: 1,000 highlights saved one write transaction each (every save
// opens the database file, as the reader does), then the book's highlights listed; against the
// sqlite3 shell running the same statements (one transaction per insert, then the select) on a
// file of the same schema.
#include "epub/highlights/Highlight.h"
#include "epub/reader/BookReaderConfig.h"
#include "platform/objectdb/OVObjectDatabase.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times two ways of filling a fresh SQLite file with the same generated highlights and reading
// them back. One generator feeds both the store and the shell's script. A round counter names a
// new file for each iteration, so the inserts never meet rows of an earlier round. Either side
// reports an error through the benchmark state unless the listing gives back the full count.
constexpr int kHighlightBenchCount = 1000;

// The values depend on the index alone. Pages run from 1 to 40 and types from 0 to 4: index 41
// gives page 2 and type 1.
Highlight highlightBenchRecord(int index)
{
    Highlight highlight;
    highlight.highlightId = QStringLiteral("highlight-%1").arg(index);
    highlight.bookId = QStringLiteral("Manual");
    highlight.page = 1 + index % 40;
    highlight.type = index % 5;
    // Keep single quotes and line breaks out of these texts: the script puts them unescaped
    // between SQL quotes, and the shell's rows are counted by newlines.
    highlight.content = QStringLiteral("The cabin crew checks the emergency equipment before every flight, item %1.").arg(index);
    highlight.contentPre = QStringLiteral("Before boarding: ");
    highlight.contentPost = QStringLiteral(" Then the briefing.");
    highlight.date = QDateTime::fromMSecsSinceEpoch(1766140000000 + index);
    highlight.startOffset = index;
    highlight.endOffset = index + 60;
    return highlight;
}

void BM_HighlightsSavedAndListed(benchmark::State &state)
{
    QTemporaryDir folder;
    int round = 0;
    for (auto _ : state) {
        BookReaderConfig config;
        config.databaseConfiguration.filePath = folder.filePath(QStringLiteral("highlights-%1.sqlite").arg(round++));
        config.databaseConfiguration.schemaVersion = 0;
        for (int i = 0; i < kHighlightBenchCount; ++i) {
            bool saved = false;
            // The flag is read right after the call, so the callback has to have run by then; one
            // that never ran counts as a failure.
            highlightBenchRecord(i).persist(config, [&](const std::optional<OVError> &error) { saved = !error; });
            if (!saved)
                state.SkipWithError("a highlight was not saved");
        }
        if (Highlight::allByBookId(config, QStringLiteral("Manual")).size() != kHighlightBenchCount)
            state.SkipWithError("the list is not whole");
    }
}

// The statements the store runs, as a script for the shell.
QByteArray highlightBenchScript()
{
    // The insert below names no columns, so this order fixes the order of its values, with
    // contentPost ahead of contentPre.
    QByteArray script = "CREATE TABLE \"Highlight\" (\"bookId\" TEXT, \"content\" TEXT, \"contentPost\" TEXT, \"contentPre\" TEXT, "
                        "\"date\" INTEGER, \"highlightId\" TEXT PRIMARY KEY, \"page\" INTEGER, \"type\" INTEGER, "
                        "\"startOffset\" INTEGER, \"endOffset\" INTEGER, \"noteForHighlight\" TEXT);\n";
    for (int i = 0; i < kHighlightBenchCount; ++i) {
        const Highlight h = highlightBenchRecord(i);
        // The four-string arg fills %1 to %4 in one pass, then each later call fills the lowest
        // marker left: the date %5, the id %6. The ids differ, so the conflict branch is never
        // taken.
        script += QStringLiteral("BEGIN IMMEDIATE; INSERT INTO \"Highlight\" VALUES ('%1', '%2', '%3', '%4', %5, '%6', %7, %8, %9, %10, NULL) "
                                 "ON CONFLICT(\"highlightId\") DO UPDATE SET \"content\" = excluded.\"content\"; COMMIT;\n")
                      .arg(*h.bookId, *h.content, *h.contentPost, *h.contentPre)
                      .arg(h.date->toMSecsSinceEpoch())
                      .arg(*h.highlightId)
                      .arg(h.page)
                      .arg(h.type)
                      .arg(h.startOffset)
                      .arg(h.endOffset)
                      .toUtf8();
    }
    script += "SELECT * FROM \"Highlight\" WHERE \"bookId\" = 'Manual' ORDER BY rowid;\n";
    return script;
}

void BM_Sqlite3ShellSameStatements(benchmark::State &state)
{
    QTemporaryDir folder;
    // Built before the loop, so the script's making is not timed.
    const QByteArray script = highlightBenchScript();
    int round = 0;
    for (auto _ : state) {
        QProcess shell;
        shell.start(QStringLiteral("sqlite3"), {folder.filePath(QStringLiteral("shell-%1.sqlite").arg(round++))});
        shell.write(script);
        // End of input makes the shell exit; without it the wait below would run into its timeout.
        shell.closeWriteChannel();
        if (!shell.waitForFinished(120000) || shell.exitCode() != 0
            || shell.readAllStandardOutput().count('\n') != kHighlightBenchCount)
            state.SkipWithError("the sqlite3 shell failed");
    }
}

// Wall-clock time, since the shell works in a process of its own.
BENCHMARK(BM_HighlightsSavedAndListed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);
BENCHMARK(BM_Sqlite3ShellSameStatements)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3)->Repetitions(3);

}
