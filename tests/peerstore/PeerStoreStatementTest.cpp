// Statements of the store's query language on one instance: every shape, what is refused, and
// what the file keeps across a reopen.
#include "PeerStoreTestSupport.h"

#include "platform/peerstore/OVPeerStoreAttachment.h"
#include "platform/peerstore/OVPeerStoreStatement.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using Kind = OVPeerStoreStatement::Kind;

// Checks the query language first in the parser alone, with accepted shapes and refused texts, and
// then in a store whose folder lies in the test home. The store tests share a fixture whose open
// replaces the store with a new one on the same folder, so calling it again serves as a reopen.
// Reads, writes that must succeed and statements that may fail each have their own small wrapper
// around execute. Attachments, live queries and asynchronous statements deliver through callbacks,
// so those tests run the event loop through TestWait.
struct ShapeCase
{
    const char *text;
    Kind kind;
    const char *collection;
    const char *whereField;
    const char *orderField;
    bool descending;
    bool merge;
    int assignments;
};

class PeerStoreStatementShapeTest : public ::testing::TestWithParam<ShapeCase>
{
};

TEST_P(PeerStoreStatementShapeTest, parses)
{
    const ShapeCase &c = GetParam();
    OVError error;
    const std::optional<OVPeerStoreStatement> s = OVPeerStoreStatement::parse(QString::fromUtf8(c.text), &error);
    // Stops here on a refused text, because the checks below dereference the result.
    ASSERT_TRUE(s.has_value()) << c.text << ": " << error.description().toStdString();
    EXPECT_EQ(s->kind(), c.kind);
    EXPECT_EQ(s->collection(), QString::fromUtf8(c.collection));
    EXPECT_EQ(s->whereField(), QString::fromUtf8(c.whereField));
    EXPECT_EQ(s->orderField(), QString::fromUtf8(c.orderField));
    EXPECT_EQ(s->orderDescending(), c.descending);
    EXPECT_EQ(s->mergeOnConflict(), c.merge);
    EXPECT_EQ(s->assignments().size(), c.assignments);
}

// The table also fixes the loose parts of the syntax: runs of spaces, tabs and newlines count as
// one separator, and the spaces around "=" and before "(" are optional. The UPDATE case expects 3
// assignments, for state, isCurrentBriefing and stateChangedDate; the :id of its WHERE is not
// counted.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PeerStoreStatementShapeTest,
    ::testing::Values(
        ShapeCase{"SELECT * FROM OrvantaBriefings", Kind::Select, "OrvantaBriefings", "", "", false, false, 0},
        ShapeCase{"  SELECT\t*\nFROM users   WHERE _id = :id ", Kind::Select, "users", "_id", "", false, false, 0},
        ShapeCase{"SELECT * FROM rooms ORDER BY createdOn ASC", Kind::Select, "rooms", "", "createdOn", false, false, 0},
        ShapeCase{"SELECT * FROM rooms WHERE kind=:k ORDER BY createdOn DESC", Kind::Select, "rooms", "kind", "createdOn", true, false, 0},
        ShapeCase{"INSERT INTO OrvantaBriefingTransfers DOCUMENTS (:doc)", Kind::Insert, "OrvantaBriefingTransfers", "", "", false, false, 0},
        ShapeCase{"INSERT INTO users DOCUMENTS(:doc) ON ID CONFLICT DO MERGE", Kind::Insert, "users", "", "", false, true, 0},
        ShapeCase{"UPDATE OrvantaBriefings SET state = :state, isCurrentBriefing = :isCurrent, stateChangedDate = :date WHERE _id = :id",
                  Kind::Update, "OrvantaBriefings", "_id", "", false, false, 3},
        ShapeCase{"DELETE FROM OrvantaBriefingTransfers WHERE _id = :id", Kind::Delete, "OrvantaBriefingTransfers", "_id", "", false, false, 0},
        ShapeCase{"EVICT FROM OrvantaBriefings", Kind::Evict, "OrvantaBriefings", "", "", false, false, 0},
        ShapeCase{"EVICT FROM c WHERE _id = :id", Kind::Evict, "c", "_id", "", false, false, 0},
        ShapeCase{"ALTER SYSTEM SET DQL_STRICT_MODE = false", Kind::StrictModeOff, "", "", "", false, false, 0}));

TEST(PeerStoreStatementTest, refusesWhatIsNotAStatementShape)
{
    // Many of these differ from an accepted shape in one place. A value must be a :name argument,
    // so both 'x' and 1 are refused. UPDATE and DELETE need a WHERE, while EVICT may go without
    // one but filters by _id alone. An UPDATE cannot assign _id, and strict mode can be set to
    // false but not to true.
    const char *malformed[] = {
        "",
        "SELECT",
        "SELECT name FROM c",
        "SELECT * FROM",
        "SELECT * FROM c WHERE",
        "SELECT * FROM c WHERE f = 'x'",
        "SELECT * FROM c WHERE f = 1",
        "SELECT * FROM c WHERE f = :",
        "SELECT * FROM c WHERE f = :a OR 1=1",
        "SELECT * FROM c; DROP TABLE records",
        "SELECT * FROM c -- comment",
        "SELECT * FROM \"c\"",
        "SELECT * FROM c WHERE a.b = :a",
        "SELECT * FROM c WHERE \"f\" = :a",
        "SELECT * FROM c WHERE f' = :a",
        "SELECT * FROM c ORDER BY f SIDEWAYS",
        "INSERT INTO c DOCUMENTS (:doc) ON ID CONFLICT DO REPLACE",
        "INSERT INTO c VALUES (:doc)",
        "UPDATE c SET f = :a",
        "UPDATE c SET _id = :a WHERE f = :b",
        "UPDATE c SET f = :a, WHERE f = :b",
        "DELETE FROM c",
        "EVICT FROM c WHERE name = :n",
        "ALTER SYSTEM SET DQL_STRICT_MODE = true",
        "DROP TABLE records",
        "SELECT * FROM 1c",
    };
    for (const char *text : malformed) {
        // A new error for each text, so a code left by an earlier one cannot satisfy the checks.
        OVError error;
        EXPECT_FALSE(OVPeerStoreStatement::parse(QString::fromUtf8(text), &error).has_value()) << text;
        EXPECT_EQ(error.code(), OVPeerStoreStatement::ErrorMalformed) << text;
        EXPECT_FALSE(error.text().isEmpty()) << text;
    }
}

class PeerStoreStatementStoreTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        open();
    }
    void open()
    {
        // The old store has to be gone before the same folder is opened again. Without this line
        // it would live until the assignment below, after the new one had already been opened.
        store.reset();
        OVPeerStore::Configuration c;
        c.appID = QStringLiteral("app");
        c.sharedKey = QByteArrayLiteral("key");
        c.deviceName = QStringLiteral("device");
        c.folder = appHome().path(QStringLiteral("store"));
        // The limits are low so that the tests can cross them cheaply: 65536 bytes for a document
        // and 1 MiB for an attachment.
        c.maximumDocumentBytes = 64 * 1024;
        c.maximumAttachmentBytes = 1024 * 1024;
        OVError error;
        store = OVPeerStore::open(c, &error);
        ASSERT_TRUE(store) << error.description().toStdString();
    }
    // A failing statement is recorded as a test failure and gives an empty list, so a statement
    // that is expected to fail goes through run instead.
    QList<QVariantMap> select(const QString &statement, const QVariantMap &arguments = {})
    {
        OVError error;
        const auto result = store->execute(statement, arguments, &error);
        EXPECT_TRUE(result.has_value()) << error.description().toStdString();
        QList<QVariantMap> rows;
        if (result) {
            for (const auto &item : result->items)
                rows.append(item.value());
        }
        return rows;
    }
    bool run(const QString &statement, const QVariantMap &arguments, OVError *error = nullptr)
    {
        return store->execute(statement, arguments, error).has_value();
    }
    // The ASSERT leaves this helper only; the calling test carries on with the failure recorded.
    void insert(const QVariantMap &document)
    {
        OVError error;
        ASSERT_TRUE(run(QStringLiteral("INSERT INTO c DOCUMENTS (:doc)"), {{QStringLiteral("doc"), document}}, &error))
            << error.description().toStdString();
    }

    std::unique_ptr<OVPeerStore> store;
};

TEST_F(PeerStoreStatementStoreTest, insertSelectUpdateDeleteAndEvict)
{
    // The rows go in as b, a, c with n as 2, 3, 1, so insertion order, id order and ascending n
    // are three different orders and the selects below can tell them apart.
    insert({{QStringLiteral("_id"), QStringLiteral("b")}, {QStringLiteral("n"), 2}, {QStringLiteral("kind"), QStringLiteral("x")}});
    insert({{QStringLiteral("_id"), QStringLiteral("a")}, {QStringLiteral("n"), 3}, {QStringLiteral("kind"), QStringLiteral("y")}});
    insert({{QStringLiteral("_id"), QStringLiteral("c")}, {QStringLiteral("n"), 1}, {QStringLiteral("kind"), QStringLiteral("x")}});

    auto ids = [](const QList<QVariantMap> &rows) {
        QStringList out;
        for (const QVariantMap &row : rows)
            out.append(row.value(QStringLiteral("_id")).toString());
        return out;
    };
    // Without ORDER BY the rows come back by id, not in the order they were inserted.
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c"))), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c ORDER BY n ASC"))), (QStringList{"c", "b", "a"}));
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c ORDER BY n DESC"))), (QStringList{"a", "b", "c"}));
    // kind x matches b with n 2 and c with n 1. ORDER BY without a direction sorts upwards, so c
    // comes first.
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c WHERE kind = :k ORDER BY n"), {{QStringLiteral("k"), QStringLiteral("x")}})),
              (QStringList{"c", "b"}));
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("b")}})),
              QStringList{"b"});

    // A second insert of an existing id without merge fails and changes nothing.
    OVError error;
    EXPECT_FALSE(run(QStringLiteral("INSERT INTO c DOCUMENTS (:doc)"),
                     {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("a")}, {QStringLiteral("n"), 9}}}}, &error));
    EXPECT_EQ(error.code(), OVPeerStoreStatement::ErrorDuplicateID);

    // Merge replaces the named top-level fields and keeps the others.
    ASSERT_TRUE(run(QStringLiteral("INSERT INTO c DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
                    {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("a")},
                                                         {QStringLiteral("n"), QVariantMap{{QStringLiteral("deep"), true}}}}}}));
    // n was 3 and is now a map, while kind was not in the merged document and must still be y.
    // value(0) gives an empty map when there is no row, so a miss fails the checks instead of
    // reading past the list.
    const QVariantMap a = select(QStringLiteral("SELECT * FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("a")}}).value(0);
    EXPECT_EQ(a.value(QStringLiteral("kind")).toString(), QStringLiteral("y"));
    EXPECT_EQ(a.value(QStringLiteral("n")).toMap().value(QStringLiteral("deep")).toBool(), true);

    // One argument gives the new kind and another the kind to look for, so the field that is
    // changed is also the one filtered on. b and c match. flag was in neither document, so an
    // UPDATE may also add a field.
    const auto updated = store->execute(QStringLiteral("UPDATE c SET kind = :k, flag = :f WHERE kind = :old"),
                                        {{QStringLiteral("k"), QStringLiteral("z")}, {QStringLiteral("f"), true}, {QStringLiteral("old"), QStringLiteral("x")}});
    ASSERT_TRUE(updated);
    EXPECT_EQ(updated->mutatedDocumentIDs, (QStringList{"b", "c"}));
    EXPECT_EQ(select(QStringLiteral("SELECT * FROM c WHERE kind = :k"), {{QStringLiteral("k"), QStringLiteral("z")}}).size(), 2);

    ASSERT_TRUE(run(QStringLiteral("DELETE FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("b")}}));
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c"))), (QStringList{"a", "c"}));
    // A deleted id may be inserted again.
    insert({{QStringLiteral("_id"), QStringLiteral("b")}, {QStringLiteral("again"), 1}});
    // Compares the whole document: n, kind and flag of the deleted b must not come back with the
    // new one.
    EXPECT_EQ(select(QStringLiteral("SELECT * FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("b")}}).value(0),
              (QVariantMap{{QStringLiteral("_id"), QStringLiteral("b")}, {QStringLiteral("again"), 1}}));

    ASSERT_TRUE(run(QStringLiteral("EVICT FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("a")}}));
    // b is here because it was inserted again after its deletion.
    EXPECT_EQ(ids(select(QStringLiteral("SELECT * FROM c"))), (QStringList{"b", "c"}));
    ASSERT_TRUE(run(QStringLiteral("EVICT FROM c"), {}));
    EXPECT_TRUE(select(QStringLiteral("SELECT * FROM c")).isEmpty());
    EXPECT_TRUE(run(QStringLiteral("ALTER SYSTEM SET DQL_STRICT_MODE = false"), {}));
}

TEST_F(PeerStoreStatementStoreTest, valuesStayValuesAndBadInputIsRefused)
{
    // The id reads like a piece of a condition, and two field names hold a dot and a quote,
    // characters that a name inside a statement may not have.
    insert({{QStringLiteral("_id"), QStringLiteral("x' OR 1=1")}, {QStringLiteral("a.b"), 1}, {QStringLiteral("q\"uote"), 2}});
    insert({{QStringLiteral("_id"), QStringLiteral("other")}});
    // Hostile texts are compared as values: they match exactly themselves.
    for (const char *field : {"_id", "name"}) {
        // The field name goes into the statement text, but the value travels as an argument. No
        // document has a field called name, so that pass finds nothing and the _id pass finds one
        // row.
        const auto rows = select(QStringLiteral("SELECT * FROM c WHERE %1 = :v").arg(QLatin1String(field)),
                                 {{QStringLiteral("v"), QStringLiteral("x' OR 1=1")}});
        EXPECT_EQ(rows.size(), QString::fromLatin1(field) == QLatin1String("_id") ? 1 : 0) << field;
    }
    // Pasted into the text between quotes, this value would make the condition true for both rows.
    // Compared as a value it equals neither id.
    EXPECT_TRUE(select(QStringLiteral("SELECT * FROM c WHERE _id = :v"), {{QStringLiteral("v"), QStringLiteral("' OR ''='")}}).isEmpty());
    // Field names with dots and quotes are plain map keys of the document.
    const QVariantMap row = select(QStringLiteral("SELECT * FROM c WHERE _id = :v"), {{QStringLiteral("v"), QStringLiteral("x' OR 1=1")}}).value(0);
    EXPECT_EQ(row.value(QStringLiteral("a.b")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("q\"uote")).toInt(), 2);

    struct Refused
    {
        const char *statement;
        QVariantMap arguments;
        int code;
    };
    // 71680 characters, above the 65536 bytes that open allows for a document.
    const QString big(70 * 1024, QLatin1Char('x'));
    // An argument that is absent is told apart from a document that is present but unusable: not a
    // map, without an _id, or with an _id that is null, empty or a number. The size limit holds
    // for an UPDATE as well as an INSERT. Both UPDATE rows name "other", which exists, so they are
    // refused although there is a row to change.
    const Refused refused[] = {
        {"SELECT * FROM c WHERE _id = :id", {}, OVPeerStoreStatement::ErrorMissingArgument},
        {"UPDATE c SET f = :f WHERE _id = :id", {{QStringLiteral("id"), QStringLiteral("other")}}, OVPeerStoreStatement::ErrorMissingArgument},
        {"INSERT INTO c DOCUMENTS (:doc)", {}, OVPeerStoreStatement::ErrorMissingArgument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QStringLiteral("text")}}, OVPeerStoreStatement::ErrorInvalidDocument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("f"), 1}}}}, OVPeerStoreStatement::ErrorInvalidDocument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QVariant::fromValue(nullptr)}}}}, OVPeerStoreStatement::ErrorInvalidDocument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QString()}}}}, OVPeerStoreStatement::ErrorInvalidDocument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), 7}}}}, OVPeerStoreStatement::ErrorInvalidDocument},
        {"INSERT INTO c DOCUMENTS (:doc)", {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("big")}, {QStringLiteral("f"), big}}}}, OVPeerStoreStatement::ErrorTooLarge},
        {"UPDATE c SET f = :f WHERE _id = :id", {{QStringLiteral("id"), QStringLiteral("other")}, {QStringLiteral("f"), big}}, OVPeerStoreStatement::ErrorTooLarge},
        {"SELECT * FROM c WHERE x = 'y'", {}, OVPeerStoreStatement::ErrorMalformed},
    };
    for (const Refused &r : refused) {
        OVError error;
        EXPECT_FALSE(run(QString::fromUtf8(r.statement), r.arguments, &error)) << r.statement;
        EXPECT_EQ(error.code(), r.code) << r.statement << " " << error.description().toStdString();
    }
    // Nothing refused left a trace.
    EXPECT_EQ(select(QStringLiteral("SELECT * FROM c")).size(), 2);
    // Both refused UPDATEs aimed at this document, so a missing f shows that neither was partly
    // applied.
    EXPECT_FALSE(select(QStringLiteral("SELECT * FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("other")}})
                     .value(0)
                     .contains(QStringLiteral("f")));
}

TEST_F(PeerStoreStatementStoreTest, aReopenedFileKeepsRowsAndAttachments)
{
    const QString source = appHome().path(QStringLiteral("source.bin"));
    QFile file(source);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 100000 bytes, well within the attachment limit of 1 MiB.
    file.write(QByteArray(100000, 'p'));
    file.close();
    OVError error;
    const auto token = store->newAttachment(source, {{QStringLiteral("modifiedDate"), QStringLiteral("1700000000")}}, &error);
    ASSERT_TRUE(token) << error.description().toStdString();
    insert({{QStringLiteral("_id"), QStringLiteral("doc")}, {QStringLiteral("file"), *token}});
    // Kept to show that the reopened store goes on with the same peer key.
    const QString peerKey = store->peerKey();

    open();
    EXPECT_EQ(store->peerKey(), peerKey);
    const QVariantMap row = select(QStringLiteral("SELECT * FROM c")).value(0);
    // The token is taken from the reloaded row and not from the variable above, so the fetch below
    // depends on what the file kept.
    EXPECT_TRUE(OVPeerStoreAttachmentToken::isToken(row.value(QStringLiteral("file"))));
    // Declared before the fetcher, so it is still there while the fetcher is destroyed; the
    // callback writes to it by reference.
    std::optional<OVPeerStoreAttachmentFetchEvent> completed;
    auto fetcher = store->fetchAttachment(row.value(QStringLiteral("file")), nullptr,
                                          [&](const OVPeerStoreAttachmentFetchEvent &event) { completed = event; });
    ASSERT_TRUE(fetcher);
    // The wait ends with the first event of whatever type, so the type has to be checked on its
    // own.
    ASSERT_TRUE(TestWait::until([&] { return completed.has_value(); }));
    EXPECT_EQ(completed->type, OVPeerStoreAttachmentFetchEvent::Type::Completed);
    EXPECT_EQ(completed->attachment.data().value_or(QByteArray()), QByteArray(100000, 'p'));
    EXPECT_EQ(completed->attachment.metadata().value(QStringLiteral("modifiedDate")), QStringLiteral("1700000000"));

    // An attachment above the limit is refused before anything is copied.
    QFile large(appHome().path(QStringLiteral("large.bin")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // 2 MiB, twice the limit.
    large.write(QByteArray(2 * 1024 * 1024, 'l'));
    large.close();
    EXPECT_FALSE(store->newAttachment(large.fileName(), {}, &error));
}

TEST_F(PeerStoreStatementStoreTest, liveQueriesDeliverTheWholeResultCoalesced)
{
    // One entry for each delivery, each holding the full result, so both the number of deliveries
    // and their contents can be checked.
    QList<QList<OVPeerStoreQueryResultItem>> deliveries;
    auto handle = store->registerObserver(QStringLiteral("SELECT * FROM c ORDER BY n"), {}, nullptr,
                                          [&](const QList<OVPeerStoreQueryResultItem> &items) { deliveries.append(items); });
    ASSERT_TRUE(handle);
    // An observer first gets the current result, even when it has no rows.
    ASSERT_TRUE(TestWait::until([&] { return deliveries.size() == 1; }));
    EXPECT_TRUE(deliveries.first().isEmpty());
    // Three commits in one turn of the event loop: one delivery with all three rows.
    for (int i = 0; i < 3; ++i)
        insert({{QStringLiteral("_id"), QStringLiteral("r%1").arg(i)}, {QStringLiteral("n"), 3 - i}});
    // The inserts above never return to the event loop. Had each one called the observer directly,
    // the count would already be 4 and this wait for exactly 2 would fail.
    ASSERT_TRUE(TestWait::until([&] { return deliveries.size() == 2; }));
    EXPECT_EQ(deliveries.last().size(), 3);
    // The rows got n as 3, 2 and 1, so r2 has the smallest and comes first.
    EXPECT_EQ(deliveries.last().first().documentID(), QStringLiteral("r2"));
    // Another collection does not wake it; a cancelled handle hears nothing more.
    ASSERT_TRUE(run(QStringLiteral("INSERT INTO other DOCUMENTS (:d)"), {{QStringLiteral("d"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("o")}}}}));
    // That nothing arrives cannot be waited for as a condition, so the loop runs for a fixed time
    // before the count is compared.
    TestWait::processEventsFor(100);
    EXPECT_EQ(deliveries.size(), 2);
    handle->cancel();
    // Inserts into the observed collection, so only the cancellation can keep this commit from
    // being delivered.
    insert({{QStringLiteral("_id"), QStringLiteral("late")}});
    TestWait::processEventsFor(100);
    EXPECT_EQ(deliveries.size(), 2);

    OVError error;
    // Only a SELECT can be observed, and a missing argument is reported at registration rather
    // than at the first delivery. Both calls return no handle.
    EXPECT_FALSE(store->registerObserver(QStringLiteral("DELETE FROM c WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("x")}}, nullptr, {}, &error));
    EXPECT_FALSE(store->registerObserver(QStringLiteral("SELECT * FROM c WHERE _id = :id"), {}, nullptr, {}, &error));
}

}

// Statements run off the main thread may still be running when the store goes: it waits for them,
// they never reach a store that is gone, and their answers are dropped. What they wrote is kept.
TEST_F(PeerStoreStatementStoreTest, aStoreThatGoesWhileAsynchronousStatementsRunWaitsForThem)
{
    // Lives outside the loop because the callbacks keep a reference to it.
    int answered = 0;
    for (int round = 0; round < 20; ++round) {
        // Queues 40 statements and goes on to open without running the event loop, so the store is
        // replaced right after they were handed over. Repeating this 20 times meets them at
        // different stages of their work.
        for (int i = 0; i < 40; ++i)
            store->executeAsync(QStringLiteral("INSERT INTO c DOCUMENTS (:doc)"),
                                {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("r%1-%2").arg(round).arg(i)}}}},
                                [&answered](std::optional<OVPeerStoreQueryResult>, std::optional<OVError>) { ++answered; });
        // The reset inside open destroys the store that was given the statements, and the next one
        // opens the same folder.
        open();
    }
    // An answer still queued for a store that is gone would be delivered here and counted.
    TestWait::processEventsFor(100);
    EXPECT_EQ(answered, 0);
    const QList<QVariantMap> rows = select(QStringLiteral("SELECT * FROM c"));
    // 20 rounds of 40 give at most 800 rows. The bound is an upper one, because the test does not
    // settle how many statements were carried out before their store went.
    EXPECT_LE(rows.size(), 800);
    // Ids run from r0-0 to r19-39, so a row that does not start with r was not written by this
    // test.
    for (const QVariantMap &row : rows)
        EXPECT_TRUE(row.value(QStringLiteral("_id")).toString().startsWith(QLatin1Char('r')));
}
