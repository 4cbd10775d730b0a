/*
 * Takes a synchronizer's metadata run from start to end against the fake server and checks what it
 * leaves behind: parsed rows, metadata file, release ID and recorded error. A run with a stored
 * release ID first asks the server for changes, under "identity" and under the module's name, and
 * downloads if either says so; without one it downloads at once. The fixture's clock supplies the
 * new release ID, so tests move it on to tell runs apart. Further tests cover turn-taking between
 * runs, confirmation bodies, work that arrives during destruction and version sorting.
 */
#include "support/operator/OperatorChangesService.h"
#include "sync/SyncFixture.h"
#include "sync/SynchronizerTestNews.h"

#include "platform/store/OVManagedObjectContext.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <nlohmann/json.hpp>

namespace {

class SynchronizerTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setAccessToken(QStringLiteral("token-1"));
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        // The two ids show up later as the rows n1 and n2, the state that a failed run must leave
        // alone.
        changes().setMetadata(QStringLiteral("news"), LocalHttpResponse::json(QByteArray(R"({"items":[{"id":"n1"},{"id":"n2"}]})")));
    }
    OperatorChangesService &changes() { return server.changes(); }

    // Runs the synchronizer's metadata run to its end; the completion's error.
    std::optional<OVError> run(SynchronizerTestNews &news)
    {
        bool done = false;
        std::optional<OVError> result;
        news.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) {
            result = error;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 10000));
        TestWait::processEventsFor(20);
        return result;
    }
    static QByteArray metadataFile(SynchronizerTestNews &news)
    {
        QFile file(news.metadataFileURL().toLocalFile());
        // A file that can't be opened reads as empty, so a comparison with earlier good content
        // also catches a missing file.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QString startedReleaseID() const { return OVSynchronizer::releaseIDText(now); }
};

TEST_F(SynchronizerTest, NeverSynchronisedModuleDownloadsWithoutCheckAndTakesTheStartAsReleaseID)
{
    SynchronizerTestNews news;
    EXPECT_FALSE(run(news).has_value());
    EXPECT_TRUE(changes().checks(QStringLiteral("identity")).isEmpty());
    EXPECT_EQ(changes().metadataRequests(QStringLiteral("news")), 1);
    EXPECT_EQ(news.rows, QStringList({QStringLiteral("n1"), QStringLiteral("n2")}));
    EXPECT_TRUE(metadataFile(news).contains("n2"));
    // Written out in full to pin the format as well as the time: UTC with seven fraction digits.
    EXPECT_EQ(news.releaseID(), QStringLiteral("2026-03-01T12:00:00.0000000Z"));
}

TEST_F(SynchronizerTest, OnlyTrueInAnyCaseMeansChanged)
{
    struct Case
    {
        // The raw bodies of the two change checks; one "true" among them is enough. Letter case is
        // ignored, but a trailing newline or space, quotes or a 1 make the answer count as
        // unchanged, without an error.
        QByteArray identity;
        QByteArray module;
        bool downloads;
    } cases[] = {
        {"TRUE", "false", true}, {"false", "true", true}, {"True", "false", true},  {"true\n", "false", false},
        {"true ", "", false},    {"\"true\"", "0", false}, {"1", "false", false}, {"", "", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identity.toStdString() + " / " + c.module.toStdString());
        SynchronizerTestNews news;
        // Set again for each case, because a case that downloads replaces it. Without a stored ID
        // the run would skip the check.
        preferences()->setString(QStringLiteral("2026-01-01T00:00:00.0000000Z"), news.recentModuleReleaseIDAttributeName());
        changes().setChangesAnswer(QStringLiteral("identity"), LocalHttpResponse::text(c.identity));
        changes().setChangesAnswer(QStringLiteral("news"), LocalHttpResponse::text(c.module));
        const int before = changes().metadataRequests(QStringLiteral("news"));
        EXPECT_FALSE(run(news).has_value());
        EXPECT_EQ(changes().metadataRequests(QStringLiteral("news")) - before, c.downloads ? 1 : 0);
        EXPECT_EQ(news.releaseID(), c.downloads ? startedReleaseID() : QStringLiteral("2026-01-01T00:00:00.0000000Z"));
        EXPECT_EQ(changes().checks(QStringLiteral("identity")).last(), QStringLiteral("2026-01-01T00:00:00.0000000Z"));
    }
}

TEST_F(SynchronizerTest, FailingChangeCheckIsAnErrorNotNoChanges)
{
    SynchronizerTestNews news;
    preferences()->setString(QStringLiteral("2026-01-01T00:00:00.0000000Z"), news.recentModuleReleaseIDAttributeName());
    changes().setChangesAnswer(QStringLiteral("identity"), LocalHttpResponse::withStatus(500, "broken"));
    const std::optional<OVError> error = run(news);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(news.error().has_value());
    EXPECT_EQ(changes().metadataRequests(QStringLiteral("news")), 0);
    // The old ID stays, so the next run asks about the same span again.
    EXPECT_EQ(news.releaseID(), QStringLiteral("2026-01-01T00:00:00.0000000Z"));
}

TEST_F(SynchronizerTest, BadMetadataGivesAClearErrorAndKeepsReleaseIDRowsAndFile)
{
    // 5,242,880 opening brackets and as many closing ones: well-formed apart from its depth, so
    // the error has to be about nesting. A parser that recursed once per level would run out of
    // stack here.
    QByteArray deep(5 * 1024 * 1024, '[');
    deep.append(QByteArray(5 * 1024 * 1024, ']'));
    struct Case
    {
        const char *name;
        QByteArray body;
        // A piece of the expected error text, so that each body has to fail for its own reason.
        const char *mentions;
    } cases[] = {
        {"truncated", R"({"items":[{"id":"x1"},{"id":)", "not valid JSON"},
        {"wrong type", R"({"items":"x1"})", "\"items\""},
        {"wrong item type", R"({"items":[{"id":7}]})", "\"id\""},
        {"missing field", R"({"entries":[]})", "\"items\" is missing"},
        {"deep nesting", deep, "nested too deeply"},
        {"not UTF-8", QByteArray("{\"items\":[{\"id\":\"\xff\xfe\"}]}"), "not valid JSON"},
        {"scalar", "42", "neither an object nor a list"},
    };
    SynchronizerTestNews news;
    // One good run comes first, so that there are rows, a file and a release ID for the bad
    // documents to damage.
    ASSERT_FALSE(run(news).has_value());
    const QString goodReleaseID = news.releaseID();
    const QByteArray goodFile = metadataFile(news);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With a later clock, a release ID taken from a failed run would differ from the good one.
        now = now.addSecs(60);
        changes().setChanged(QStringLiteral("identity"), true);
        changes().setMetadata(QStringLiteral("news"), LocalHttpResponse::json(c.body));
        const std::optional<OVError> error = run(news);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->text().contains(QString::fromUtf8(c.mentions))) << error->description().toStdString();
        EXPECT_EQ(news.releaseID(), goodReleaseID);
        EXPECT_EQ(news.rows, QStringList({QStringLiteral("n1"), QStringLiteral("n2")}));
        // The document the rows came from stays the module's metadata file.
        EXPECT_EQ(metadataFile(news), goodFile);
    }
}

// The fetched document is only checked before it replaces the stored one; the check must accept
// exactly what the parse accepts.
TEST(SynchronizerMetadataCheckTest, CheckAcceptsWhatTheParseAccepts)
{
    // The bodies mix byte order marks, whole and cut short, with whitespace, scalars, trailing
    // text, a comment and bad UTF-8. No verdict is listed: the parse itself is the reference, and
    // both its result and its error text must match.
    const QByteArray bodies[] = {"{}", "[]", " \n\t{\"a\":[1,2]}\r\n", "\xEF\xBB\xBF{\"a\":1}", "\xEF\xBB\xBF 42", "42", "\"x\"",
                                 "null", "", "   ", "{", "{} x", "{}{}", "[1,]", "{\"a\":\"\xff\"}", "/* c */ {}", "\xEF\xBB{}"};
    for (const QByteArray &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        OVError parsed, checked;
        EXPECT_EQ(OVSynchronizer::metadataJSONIsUsable(body, &checked), OVSynchronizer::parseMetadataJSON(body, &parsed).has_value());
        EXPECT_EQ(checked.text(), parsed.text());
    }
}

TEST_F(SynchronizerTest, TwoRunsOfOneModuleNeverParseAtTheSameTime)
{
    SynchronizerTestNews first;
    SynchronizerTestNews second;
    // The run that goes second may find the first one's release ID stored; the changed answer
    // makes it download all the same.
    changes().setChanged(QStringLiteral("identity"), true);
    // Each parse is drawn out by 150 ms, so that an overlap would last long enough for the polling
    // below to see it.
    first.parseDelayMs = 150;
    second.parseDelayMs = 150;
    std::atomic<int> parsingBoth{0};
    int done = 0;
    // Both synchronizers serve the same module (same key): they take turns.
    first.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &) { ++done; });
    second.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &) { ++done; });
    const auto both = [&] {
        // The wait's predicate also does the sampling. It keeps the highest number of parses seen
        // at any poll, so a later quiet moment can't hide an overlap.
        parsingBoth = std::max(parsingBoth.load(), first.parsing.load() + second.parsing.load());
        return done == 2;
    };
    ASSERT_TRUE(TestWait::until(both, 10000));
    EXPECT_LE(parsingBoth.load(), 1);
    EXPECT_EQ(changes().metadataRequests(QStringLiteral("news")), 2);
}

TEST_F(SynchronizerTest, ConfirmationRequestHoldsOnlyTheGivenMembers)
{
    const std::optional<OVURLRequest> full = OVSynchronizer::confirmationRequest(
        QDateTime(QDate(2026, 3, 1), QTime(12, 30, 5, 250), Qt::UTC), QStringLiteral("download"),
        QStringLiteral("document_guid"), QStringLiteral("d1"), QStringLiteral("v1"));
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->httpMethod(), QStringLiteral("POST"));
    EXPECT_EQ(full->valueForHTTPHeaderField(QStringLiteral("Authorization")), QStringLiteral("Bearer token-1"));
    const nlohmann::json body = nlohmann::json::parse(full->httpBody().toStdString());
    // Compared as parsed JSON: the order of members is free, but an extra or missing one fails.
    // The 250 ms appear as ".250Z".
    EXPECT_EQ(body, nlohmann::json::parse(R"({"type":"download","document_guid":"d1","version_guid":"v1",
                                             "confirmed_at":"2026-03-01T12:30:05.250Z"})"));
    EXPECT_EQ(full->valueForHTTPHeaderField(QStringLiteral("Content-Length")), QString::number(full->httpBody().size()));

    // No date and empty ids: their members are left out instead of being sent empty, so the key
    // "id" doesn't appear either.
    const std::optional<OVURLRequest> undated =
        OVSynchronizer::confirmationRequest(std::nullopt, QStringLiteral("download"), QStringLiteral("id"), {}, {});
    EXPECT_EQ(nlohmann::json::parse(undated->httpBody().toStdString()), nlohmann::json::parse(R"({"type":"download"})"));

    preferences()->setAccessToken(QString());
    EXPECT_FALSE(OVSynchronizer::confirmationRequest(std::nullopt, {}, QStringLiteral("id"), {}, {}).has_value());
}

// Its destructor lets its own work end, then queues one block more on the child context, as an
// answer that arrives on a transfer thread at that moment does. The block runs from the base's
// destructor.
class LateBlockSynchronizer : public SynchronizerTestNews
{
public:
    using Late = std::function<void(LateBlockSynchronizer *whole)>;
    explicit LateBlockSynchronizer(Late late) : m_late(std::move(late)) {}
    ~LateBlockSynchronizer() override
    {
        settleChildContext();
        // The queue is held until the base's destructor has begun, so the late block surely runs
        // from there (as it does when the answer comes just after this destructor's own settle).
        const OVSynchronizer *base = this;
        // Works through the base pointer, because the subclass part is already gone when isEnding
        // turns true. The five-second limit keeps the queue from being held for good if that
        // doesn't happen.
        childManagedObjectContext()->performBlock([base] {
            QDeadlineTimer deadline(5000);
            while (!base->isEnding() && !deadline.hasExpired())
                QThread::msleep(1);
        });
        // Made while the subclass's destructor still runs, but read in the block after the
        // subclass part has gone, which is when it has to give null.
        OVSynchronizerGuard<LateBlockSynchronizer> guard(this);
        // The callback is copied into the block, since the member m_late is destroyed before the
        // base's destructor gets to run the block.
        childManagedObjectContext()->performBlock([guard, late = m_late] { late(guard.data()); });
    }

private:
    Late m_late;
};

TEST_F(SynchronizerTest, WorkQueuedAfterTheSubclassEndedFindsNoSynchronizer)
{
    int lateRuns = 0;
    // Starts as true, so the false expected at the end has to come from the late block.
    bool lateFoundOne = true;
    {
        LateBlockSynchronizer synchronizer([&](LateBlockSynchronizer *whole) {
            ++lateRuns;
            lateFoundOne = whole != nullptr;
        });
        const OVSynchronizerGuard<LateBlockSynchronizer> guard(&synchronizer);
        LateBlockSynchronizer *found = nullptr;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] { found = guard.data(); });
        EXPECT_EQ(found, &synchronizer);
    }
    // Checked right after the scope ends, with no waiting: the destructor must have run the queued
    // block before it returned.
    EXPECT_EQ(lateRuns, 1);
    EXPECT_FALSE(lateFoundOne);
}

TEST(SynchronizerVersionsTest, SortsStablyByCreationTimeWithUnreadableTimesFirst)
{
    const auto ids = [](const nlohmann::json &list) {
        QStringList result;
        for (const nlohmann::json &version : list)
            result.append(QString::fromStdString(version.at("id").get<std::string>()));
        return result;
    };
    const nlohmann::json versions = nlohmann::json::parse(R"([
        {"id":"c","created_at":"2026-02-01T00:00:00.0000000Z"},
        {"id":"a","created_at":"2026-01-01T00:00:00.0000000Z"},
        {"id":"x"},
        {"id":"b","created_at":"2026-01-01T00:00:00.0000000Z"},
        {"id":"y","created_at":"yesterday"}])");
    // x has no time and y an unreadable one, so both go first, in input order. a and b share a
    // time, so a stays ahead of b, and c, a month later, comes last.
    EXPECT_EQ(ids(OVSynchronizer::sortVersionsByCreatedAt(versions)),
              QStringList({"x", "y", "a", "b", "c"}));
    const nlohmann::json unreadableFirst = nlohmann::json::parse(R"([{"id":"x"},{"id":"a","created_at":"2026-01-01T00:00:00.0000000Z"}])");
    EXPECT_EQ(OVSynchronizer::sortVersionsByCreatedAt(unreadableFirst), unreadableFirst);
    EXPECT_TRUE(OVSynchronizer::sortVersionsByCreatedAt(nlohmann::json::array()).empty());
}

} // namespace
