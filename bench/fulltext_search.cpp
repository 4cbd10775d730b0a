// The full-text index against a plain FTS4 table holding the same rows, interleaved in the same
// run (the index's side, then plain FTS4's, round after round) so that both meet the same load.
// 10,000 generated documents (300 words each, drawn with Zipf weights from a vocabulary of made-up
// words; the first argument is the vocabulary size).
//
// BM_Index/30000/9: indexing. Each of 9 rounds writes the 10,000 rows into a fresh index file
// through the index database, batched as the documentation's indexer writes them (index_ms), and
// then into a fresh file's plain FTS4 table of the same columns in one transaction (plain_ms); each
// side from the opening of its file to its last commit. ratio is the median of the rounds'
// index_ms over plain_ms (goal: within 2), with the rounds' lowest and highest as ratio_min and
// ratio_max; both sides must hold 10,000 rows.
//
// BM_Query/N: a fixed set of 30 queries (word prefixes, whole words, two-word phrases, texts full
// of query syntax) on both files, filled once. Each of 20 rounds runs every query through the
// search path (OVFullTextQuery builds the bound match expression, OVIndexDatabase reads the ids)
// and then straight as a prepared MATCH with a hand-written expression on the plain table.
// index_ms and plain_ms are the medians of the rounds' sums, ratio their median ratio (no goal of
// its own; the search path should cost next to nothing over FTS4); p50_ms and p99_ms per query on
// the index's side, plain_p50_ms and plain_p99_ms on the plain side. index_found and plain_found
// are one round's rows: they differ by about one query's worth, the text full of query syntax,
// which the search reads as a phrase of its words where the plain side matches its one word.
//
// One run (RelWithDebInfo, pinned to two cores, load average 13.9 at the start and 12.1 at the
// end): BM_Index index_ms 3280, plain_ms 2331, ratio 1.34 (0.93-1.78); BM_Query/4000 index_ms
// 524, plain_ms 528, ratio 1.01; BM_Query/30000 index_ms 430, plain_ms 475, ratio 0.92.
#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "support/BenchInterleaved.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <random>
#include <sqlite3.h>
#include <vector>

namespace {
constexpr int kFullTextDocuments = 10000;
constexpr int kFullTextWordsPerDocument = 300;
constexpr int kFullTextRepetitions = 20;
constexpr int kFullTextIndexRounds = 9;

// Two vocabularies: 4,000 words (every common word is in nearly every document, the hard case)
// and 30,000 words (closer to a library of manuals).
constexpr int kFullTextSmallVocabulary = 4000;
constexpr int kFullTextLargeVocabulary = 30000;

QStringList makeFullTextVocabulary(int size)
{
    return [size] {
        static const char *const syllables[] = {"ka", "ro", "mi", "ten", "la", "vor", "qu", "is", "an", "pel",
                                                "dru", "so", "ne", "bix", "ta", "fo", "gri", "um", "ze", "lo"};
        std::mt19937 random(7);
        QStringList list;
        QSet<QString> known;
        while (list.size() < size) {
            QString word;
            const int parts = 2 + int(random() % 3);
            for (int i = 0; i < parts; ++i)
                word += QString::fromLatin1(syllables[random() % 20]);
            if (!known.contains(word)) {
                known.insert(word);
                list.append(word);
            }
        }
        return list;
    }();
}

const QStringList &fullTextVocabulary(int size)
{
    static const QStringList small = makeFullTextVocabulary(kFullTextSmallVocabulary);
    static const QStringList large = makeFullTextVocabulary(kFullTextLargeVocabulary);
    return size == kFullTextSmallVocabulary ? small : large;
}

struct FullTextRow
{
    QString id, type, metadata, content;
};

std::vector<FullTextRow> makeFullTextRows(int vocabularySize)
{
    return [vocabularySize] {
        std::mt19937 random(11);
        // Zipf-like: low indices are common words, high ones rare.
        std::vector<double> weights;
        for (int i = 0; i < vocabularySize; ++i)
            weights.push_back(1.0 / (i + 1));
        std::discrete_distribution<int> word(weights.begin(), weights.end());
        std::vector<FullTextRow> list;
        for (int d = 0; d < kFullTextDocuments; ++d) {
            QStringList text;
            for (int w = 0; w < kFullTextWordsPerDocument; ++w)
                text.append(fullTextVocabulary(vocabularySize).at(word(random)));
            list.push_back({QStringLiteral("%1-0000-4000-8000-%2").arg(d, 8, 10, QLatin1Char('0')).arg(d, 12, 10, QLatin1Char('0')),
                            QStringLiteral("Version"), QStringLiteral("Edition %1").arg(d % 50), text.join(QLatin1Char(' '))});
        }
        return list;
    }();
}

const std::vector<FullTextRow> &fullTextRows(int vocabularySize)
{
    static const std::vector<FullTextRow> small = makeFullTextRows(kFullTextSmallVocabulary);
    static const std::vector<FullTextRow> large = makeFullTextRows(kFullTextLargeVocabulary);
    return vocabularySize == kFullTextSmallVocabulary ? small : large;
}

// The fixed query set: the user's text, and the expression a developer would write by hand.
struct FullTextQueryCase
{
    QString userText;
    QString plainExpression;
};

std::vector<FullTextQueryCase> fullTextQueries(int vocabularySize)
{
    const QStringList &words = fullTextVocabulary(vocabularySize);
    std::vector<FullTextQueryCase> queries;
    // Word ranks spread over the vocabulary, from the most common word to rare ones.
    for (int permille : {0, 1, 3, 10, 40, 150, 400, 750, 999}) {
        const int i = permille * (vocabularySize - 1) / 999;
        const QString w = words.at(i);
        queries.push_back({w.left(4), QStringLiteral("\"%1*\"").arg(w.left(4))});
        queries.push_back({w, QStringLiteral("\"%1*\"").arg(w)});
        const QString pair = words.at(i) + QLatin1Char(' ') + words.at((i + 1) % words.size());
        queries.push_back({pair, QStringLiteral("\"%1*\"").arg(pair)});
    }
    queries.push_back({QStringLiteral("edition 7"), QStringLiteral("\"edition 7*\"")});
    queries.push_back({QStringLiteral("\"") + words.at(5) + QStringLiteral("\" OR (content:*"), QStringLiteral("\"%1*\"").arg(words.at(5))});
    queries.push_back({words.at(8) + QStringLiteral(" NEAR -") + words.at(9), QStringLiteral("\"%1 near %2*\"").arg(words.at(8), words.at(9))});
    return queries;
}

void fullTextExec(sqlite3 *db, const char *sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }

struct PlainFTS
{
    sqlite3 *db = nullptr;
    explicit PlainFTS(const QString &path)
    {
        sqlite3_open(path.toUtf8().constData(), &db);
        fullTextExec(db, "CREATE VIRTUAL TABLE IF NOT EXISTS plain USING fts4(indexId, indexType, metadata, content);");
    }
    ~PlainFTS() { sqlite3_close(db); }
    void fill(int vocabularySize)
    {
        fullTextExec(db, "BEGIN");
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO plain (indexId, indexType, metadata, content) VALUES(?, ?, ?, ?)", -1, &insert, nullptr);
        for (const FullTextRow &row : fullTextRows(vocabularySize)) {
            const QByteArray values[] = {row.id.toUtf8(), row.type.toUtf8(), row.metadata.toUtf8(), row.content.toUtf8()};
            for (int i = 0; i < 4; ++i)
                sqlite3_bind_text(insert, i + 1, values[i].constData(), int(values[i].size()), SQLITE_TRANSIENT);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        fullTextExec(db, "COMMIT");
    }
    int query(const QString &expression)
    {
        sqlite3_stmt *select = nullptr;
        sqlite3_prepare_v2(db, "SELECT indexId FROM plain WHERE plain MATCH ?", -1, &select, nullptr);
        const QByteArray bound = expression.toUtf8();
        sqlite3_bind_text(select, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        int rows = 0;
        while (sqlite3_step(select) == SQLITE_ROW)
            rows += sqlite3_column_bytes(select, 0) > 0 ? 1 : 0;
        sqlite3_finalize(select);
        return rows;
    }
};

// As the documentation's indexer writes: each row joins the batch, which is committed about once
// a second and at the end.
void fillIndex(OVIndexDatabase &index, int vocabularySize)
{
    QElapsedTimer sinceCommit;
    sinceCommit.start();
    for (const FullTextRow &row : fullTextRows(vocabularySize)) {
        index.writeEntry(row.id, row.type, row.metadata, row.content, nullptr, OVIndexDatabase::Commit::WithBatch);
        if (sinceCommit.elapsed() >= 1000) {
            index.commitPendingEntries();
            sinceCommit.start();
        }
    }
    index.commitPendingEntries();
}

void reportPercentiles(benchmark::State &state, const std::string &prefix, std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    state.counters[prefix + "p50_ms"] = latencies[latencies.size() / 2];
    state.counters[prefix + "p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
}

double fullTextMilliseconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

qint64 plainRowCount(sqlite3 *db)
{
    sqlite3_stmt *count = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM plain", -1, &count, nullptr);
    const qint64 rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    return rows;
}

// Each round writes the rows into a fresh index file through the index database, then into a
// fresh plain FTS4 file in one transaction; each side is timed from the opening of its file to
// its last commit.
void BM_Index(benchmark::State &state)
{
    const int vocabulary = int(state.range(0));
    const int rounds = int(state.range(1));
    fullTextRows(vocabulary);
    BenchInterleaved figures;
    bool wrong = false;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            figures.round([&] {
                QTemporaryDir dir;
                std::unique_ptr<OVIndexDatabase> index;
                const double ms = fullTextMilliseconds([&] {
                    index = std::make_unique<OVIndexDatabase>(dir.filePath(QStringLiteral("OVIndex.sqlite")));
                    fillIndex(*index, vocabulary);
                });
                wrong = wrong || index->entriesCount().value_or(0) != quint64(kFullTextDocuments);
                return ms;
            }, [&] {
                QTemporaryDir dir;
                std::unique_ptr<PlainFTS> plain;
                const double ms = fullTextMilliseconds([&] {
                    plain = std::make_unique<PlainFTS>(dir.filePath(QStringLiteral("plain.sqlite")));
                    plain->fill(vocabulary);
                });
                wrong = wrong || plainRowCount(plain->db) != kFullTextDocuments;
                return ms;
            });
        }
        state.SetIterationTime(benchMedian(figures.sideMs) / 1e3);
    }
    figures.report(state, "index", "plain");
    state.counters["rows"] = kFullTextDocuments;
    if (wrong)
        state.SkipWithError("a side wrote another number of rows");
}

// Both files filled once; each round runs every query through the search path and then the same
// query on the plain table (A, B per query), kFullTextRepetitions rounds.
void BM_Query(benchmark::State &state)
{
    const int vocabulary = int(state.range(0));
    QTemporaryDir dir;
    OVIndexDatabase index(dir.filePath(QStringLiteral("OVIndex.sqlite")));
    fillIndex(index, vocabulary);
    PlainFTS plain(dir.filePath(QStringLiteral("plain.sqlite")));
    plain.fill(vocabulary);
    const std::vector<FullTextQueryCase> queries = fullTextQueries(vocabulary);
    std::vector<double> indexLatencies, plainLatencies;
    BenchInterleaved rounds;
    qint64 indexFound = 0, plainFound = 0;
    for (auto _ : state) {
        for (int r = 0; r < kFullTextRepetitions; ++r) {
            double indexMs = 0, plainMs = 0;
            indexFound = plainFound = 0;
            for (const FullTextQueryCase &q : queries) {
                indexLatencies.push_back(fullTextMilliseconds([&] {
                    const QString expression = OVFullTextQuery::documentationExpression(q.userText);
                    indexFound += index.matchingIds(expression).value_or(QStringList()).size();
                }));
                plainLatencies.push_back(fullTextMilliseconds([&] { plainFound += plain.query(q.plainExpression); }));
                indexMs += indexLatencies.back();
                plainMs += plainLatencies.back();
            }
            rounds.round([indexMs] { return indexMs; }, [plainMs] { return plainMs; });
        }
        state.SetIterationTime(benchMedian(rounds.sideMs) / 1e3);
    }
    rounds.report(state, "index", "plain");
    reportPercentiles(state, "", indexLatencies);
    reportPercentiles(state, "plain_", plainLatencies);
    state.counters["queries"] = double(queries.size());
    state.counters["index_found"] = double(indexFound);
    state.counters["plain_found"] = double(plainFound);
}

} // namespace

// Rounds of indexing: kFullTextIndexRounds of 10,000 documents each side.
BENCHMARK(BM_Index)->Name("BM_Index")->Args({kFullTextLargeVocabulary, kFullTextIndexRounds})->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Query)->Name("BM_Query")->Arg(kFullTextSmallVocabulary)->Arg(kFullTextLargeVocabulary)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
