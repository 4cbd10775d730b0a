/*
 * Feeds hand-written JSON straight into the news synchronizer and checks what reaches the managed
 * object context, the sync state and the disk. A parse goes through a fresh synchronizer into the
 * shared context, and the entities are then read back through CoreDataHelper. The context outlives
 * the synchronizers within a test, so a second parse meets the items of the first. Tests therefore
 * save in between where they look at pending changes. The last test leaves the parse and checks
 * the request URL and the reading of change-check answers.
 */
#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/operator/OperatorServer.h"

#include <QDir>
#include <QFile>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

class NewsSynchronizerParse : public TestAppHomeFixture
{
protected:
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // One parse with a fresh synchronizer, as a run reads the document.
    std::optional<OVError> parse(const QByteArray &json)
    {
        // A new object for each call, so no sync state carries over from one parse to the next;
        // only the context does.
        OVNewsSynchronizer synchronizer;
        std::optional<OVError> error = synchronizer.handleJSONDataInContext(json, context());
        // Copied out because the synchronizer ends with this call; the test of malformed metadata
        // compares it afterwards.
        lastState = synchronizer.syncState();
        return error;
    }
    static QStringList newsIDs()
    {
        QStringList ids;
        for (OVNews *news : CoreDataHelper::allNewsInManagedObjectContext(context()))
            ids.append(news->newsEntryID());
        // Sorted so that the expectations hold whatever order the fetch returns.
        ids.sort();
        return ids;
    }
    // The extra text is spliced in behind the title and must bring its own leading comma. Nothing
    // is escaped, so a guid must be free of quotes. For example, item("a", "prod") gives the title
    // "T a" and one version "a-v1" that points back to "a". All items built here share one file
    // hash.
    static QByteArray item(const QByteArray &guid, const QByteArray &versionState, const QByteArray &extra = {})
    {
        return "{\"guid\":\"" + guid + "\",\"title\":\"T " + guid + "\"" + extra + ",\"versions\":[{\"guid\":\"" + guid
            + "-v1\",\"state\":\"" + versionState + "\",\"news_guid\":\"" + guid
            + "\",\"file_hash\":\"0123456789abcdef0123456789abcdef\",\"file_name\":\"n.txt\"}]}";
    }
    int lastState = OVSyncStateNone;
};

TEST_F(NewsSynchronizerParse, AnItemAndItsReleasedVersionLandInTheEntities)
{
    // Mixes the forms a value can take: dates with and without milliseconds, a date that is none,
    // and a sort order given as a string.
    const QByteArray json = R"({"news":[{"guid":"n1","title":"Runway works","created_at":"2024-03-05T10:20:30+0000",
        "valid_from":"2024-03-01T00:00:00.000+0000","valid_to":"no date","sort_order":"7","is_fixed":true,
        "versions":[
          {"guid":"v1","state":"prod","news_guid":"n1","created_at":"2024-03-05T10:20:30+0000","revision":"1",
           "comment":"first","file_hash":"AA00AA00AA00AA00AA00AA00AA00AA00","file_size":12,"file_mimeType":"text/plain",
           "file_name":"works.txt"},
          {"guid":"v2","state":"test","news_guid":"n1","file_hash":"bb"},
          {"state":"prod","news_guid":"n1"},
          {"guid":"v3","state":"prod","news_guid":"n1","file_hash":"CC00CC00CC00CC00CC00CC00CC00CC00","file_name":"w.html"}]}]})";
    ASSERT_FALSE(parse(json));
    const QList<OVNews *> news = CoreDataHelper::allNewsInManagedObjectContext(context());
    ASSERT_EQ(news.size(), 1);
    OVNews *entry = news.first();
    EXPECT_EQ(entry->title(), "Runway works");
    const QDateTime instant(QDate(2024, 3, 5), QTime(10, 20, 30), Qt::UTC);
    EXPECT_EQ(entry->createdAt(), instant);
    EXPECT_EQ(entry->validFrom(), QDateTime(QDate(2024, 3, 1), QTime(0, 0), Qt::UTC));
    // An unreadable date leaves the field invalid and does not fail the parse.
    EXPECT_FALSE(entry->validTo().isValid());
    EXPECT_EQ(entry->sortOrder().toLongLong(), 7);
    EXPECT_TRUE(entry->isFixed().toBool());
    // The test version is not released, the one without a guid is skipped: v1 and v3 remain,
    // the last one read is the current one.
    ASSERT_EQ(entry->newsVersion().size(), 2);
    ASSERT_NE(entry->lastVersion(), nullptr);
    EXPECT_EQ(entry->lastVersion()->ovUIID(), "v3");
    OVNewsVersion *first = CoreDataHelper::versionByNewsID(QStringLiteral("n1"), QStringLiteral("v1"), context());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->createdAt(), instant);
    // The version names no modification time of its own; its creation time is expected in that
    // place.
    EXPECT_EQ(first->fileModifiedAt(), instant);
    EXPECT_EQ(first->revision(), "1");
    EXPECT_EQ(first->comment(), "first");
    EXPECT_EQ(first->fileSize().toLongLong(), 12);
    EXPECT_EQ(first->fileMimeType(), "text/plain");
    EXPECT_EQ(first->fileName(), "works.txt");
    // Parsing brings in metadata only, so the location stays empty although the hash and the file
    // name are known.
    EXPECT_TRUE(first->fileLocation().isEmpty());
    // The path is built from the current version: the hash of v3 plus the suffix of its file name
    // "w.html". The values of v1, "works.txt" and the AA00 hash, play no part in it.
    EXPECT_EQ(entry->localURL(), QDir(OVPathUtilities::orvantaNewsFolderPath()).filePath("CC00CC00CC00CC00CC00CC00CC00CC00.html"));
}

TEST_F(NewsSynchronizerParse, LooseValuesReadAsTheirDefaults)
{
    struct Case
    {
        const char *extra;
        qint64 sortOrder;
        bool fixed;
    };
    // A number inside a string counts, blanks around it included (" 12 " reads as 12), but "x" and
    // null give 0. The flag is stricter: just the JSON value true sets it, while "true" and 1 read
    // as false.
    const Case cases[] = {
        {"", 0, false},
        {R"(,"sort_order":3,"is_fixed":false)", 3, false},
        {R"(,"sort_order":" 12 ","is_fixed":"true")", 12, false},
        {R"(,"sort_order":"x","is_fixed":1)", 0, false},
        {R"(,"sort_order":null,"is_fixed":true)", 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.extra);
        // Every case writes the same guid into the same context, so from the second case on this
        // is an update. The "x" case must therefore bring the stored 12 back to 0 and not leave
        // the old value standing.
        ASSERT_FALSE(parse("{\"news\":[" + item("n", "prod", c.extra) + "]}"));
        OVNews *news = CoreDataHelper::newsById(QStringLiteral("n"), context());
        ASSERT_NE(news, nullptr);
        EXPECT_EQ(news->sortOrder().toLongLong(), c.sortOrder);
        EXPECT_EQ(news->isFixed().toBool(), c.fixed);
    }
    // A version without a hash has no file to match and no local path.
    ASSERT_FALSE(parse(R"({"news":[{"guid":"n","versions":[{"guid":"v","state":"prod","news_guid":"n"}]}]})"));
    OVNews *news = CoreDataHelper::newsById(QStringLiteral("n"), context());
    ASSERT_NE(news, nullptr);
    ASSERT_NE(news->lastVersion(), nullptr);
    EXPECT_TRUE(news->lastVersion()->fileHash().isEmpty());
    EXPECT_TRUE(news->localURL().isEmpty());
    // The item now comes without a title, so the "T n" of the cases above has to be cleared.
    EXPECT_EQ(news->title(), "");
}

TEST_F(NewsSynchronizerParse, OnlyItemsWithAReleasedVersionStayWhateverTheirOrder)
{
    // Both orders are tried because a result that depended on the item read last would pass one of
    // them and fail the other.
    for (const bool releasedFirst : {false, true}) {
        SCOPED_TRACE(releasedFirst);
        const QByteArray unreleased = item("draft", "test");
        const QByteArray released = item("live", "prod");
        ASSERT_FALSE(parse("{\"news\":[" + (releasedFirst ? released + "," + unreleased : unreleased + "," + released) + "]}"));
        EXPECT_EQ(newsIDs(), QStringList({"live"}));
        // The draft's version must be gone too, not left behind without its news.
        EXPECT_EQ(context()->fetchObjectsForEntityName(OVNewsVersion::entityName()).size(), 1);
    }
    // While testing, versions of every state are taken.
    OVPreferences::sharedInstance()->setIsTesting(true);
    ASSERT_FALSE(parse("{\"news\":[" + item("draft", "test") + "," + item("live", "prod") + "]}"));
    EXPECT_EQ(newsIDs(), QStringList({"draft", "live"}));
}

TEST_F(NewsSynchronizerParse, ReadingTheSameListAgainChangesNothingAndDroppedItemsGo)
{
    const QByteArray json = "{\"news\":[" + item("a", "prod") + "," + item("b", "prod") + "]}";
    ASSERT_FALSE(parse(json));
    // Saving leaves the context clean, so hasChanges() below reports just what the second parse
    // touched.
    ASSERT_TRUE(context()->save());
    OVNews *a = CoreDataHelper::newsById(QStringLiteral("a"), context());
    ASSERT_NE(a, nullptr);
    const QString uiid = a->ovUIID();
    ASSERT_FALSE(parse(json));
    EXPECT_FALSE(context()->hasChanges());
    // The same pointer and the same id show that the entity was reused, not deleted and created
    // anew.
    EXPECT_EQ(CoreDataHelper::newsById(QStringLiteral("a"), context()), a);
    EXPECT_EQ(a->ovUIID(), uiid);

    // "b" given with a numeric guid is skipped, so the stored "b" is stale.
    ASSERT_FALSE(parse("{\"news\":[" + item("a", "prod") + R"(,{"guid":2,"title":"b"}]})"));
    EXPECT_EQ(newsIDs(), QStringList({"a"}));
}

TEST_F(NewsSynchronizerParse, AnEmptyListClearsNewsVersionFilesAndTheTickerFile)
{
    ASSERT_FALSE(parse("{\"news\":[" + item("a", "prod") + "]}"));
    // The path is read now because the entity it comes from is deleted further down.
    const QString file = CoreDataHelper::newsById(QStringLiteral("a"), context())->localURL();
    QDir().mkpath(OVPathUtilities::orvantaNewsFolderPath());
    QDir().mkpath(OVPathUtilities::orvantaNewstickerFolderPath());
    // Both files are put in place by hand, since the parse itself downloads nothing.
    ASSERT_TRUE(FixtureBuilders::writeFile(file, "text"));
    ASSERT_TRUE(FixtureBuilders::writeFile(OVNewsSynchronizer::newstickerFilePath(), "[]"));
    ASSERT_TRUE(context()->save());

    // A failed or cancelled run deletes nothing and says why.
    TestLogCapture log;
    for (const int state : {int(OVSyncStateFailed), int(OVSyncStateCancelled)}) {
        // Built here and not through parse(), because the state has to be set before the document
        // is read.
        OVNewsSynchronizer synchronizer;
        synchronizer.setSyncState(state);
        // Declining to delete is no error to the caller; it shows in the log alone.
        ASSERT_FALSE(synchronizer.handleJSONDataInContext(R"({"news":[]})", context()));
        EXPECT_EQ(newsIDs(), QStringList({"a"}));
    }
    EXPECT_TRUE(log.contains("News will not be deleted due to sync state: 6, Error: nil")) << qPrintable(log.lines.join('\n'));

    // A null list counts as an empty one, unlike a missing field, which is an error. The first
    // round has already removed the news and the files, so the second shows that null is accepted
    // and brings nothing back.
    for (const QByteArray &empty : {QByteArray(R"({"news":[]})"), QByteArray(R"({"news":null})")}) {
        SCOPED_TRACE(empty.constData());
        ASSERT_FALSE(parse(empty));
        EXPECT_TRUE(newsIDs().isEmpty());
        EXPECT_TRUE(context()->fetchObjectsForEntityName(OVNewsVersion::entityName()).isEmpty());
        // The files are looked at only after the save, so the test leaves open which of the two
        // steps removes them.
        ASSERT_TRUE(context()->save());
        EXPECT_FALSE(QFile::exists(file));
        EXPECT_FALSE(QFile::exists(OVNewsSynchronizer::newstickerFilePath()));
    }
}

TEST_F(NewsSynchronizerParse, MalformedMetadataIsAnErrorAndChangesNothing)
{
    // The stored item is what a bad document could destroy: read as an empty list, it would make
    // "a" stale.
    ASSERT_FALSE(parse("{\"news\":[" + item("a", "prod") + "]}"));
    ASSERT_TRUE(context()->save());
    // The brackets are balanced, so this is well-formed JSON; its depth alone gets it the same
    // answer as a cut document.
    const QByteArray deep = QByteArray(500, '[') + QByteArray(500, ']');
    struct Case
    {
        QByteArray json;
        const char *text;
    };
    // Two groups with a text each: bytes that yield no JSON, and JSON that parses but has no
    // "news" at its top level.
    const Case cases[] = {
        {"", "JSON file could not be parsed"},
        {"{\"news\":[", "JSON file could not be parsed"},
        {"\xff\xfe{}", "JSON file could not be parsed"},
        {deep, "JSON file could not be parsed"},
        {"[1,2]", "JSON structure is invalid: 'news' field missing"},
        {"{}", "JSON structure is invalid: 'news' field missing"},
        {"{\"items\":[]}", "JSON structure is invalid: 'news' field missing"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json.left(40).constData());
        const std::optional<OVError> error = parse(c.json);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title(), "Read Metadata Error");
        EXPECT_EQ(error->text(), c.text);
        EXPECT_EQ(lastState, OVSyncStateFailed);
        // The helper neither saves nor rolls back, so the parse itself must have left the context
        // untouched.
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_EQ(newsIDs(), QStringList({"a"}));
    }
}

TEST_F(NewsSynchronizerParse, RequestAndChangeCheckAnswers)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVNewsSynchronizer synchronizer;
    // Without a usable server address there is no host to build from, and the request is absent
    // instead of half filled.
    preferences->setLastValidServerUrl(QStringLiteral("not a url"));
    EXPECT_FALSE(synchronizer.baseRequest());
    OperatorServer::signInSecondGeneration(); // the tenant "acme" on the operator's server
    // One synchronizer serves both rounds, so the testing preference must be read at each call and
    // not kept from the first.
    for (const bool testing : {false, true}) {
        preferences->setIsTesting(testing);
        const std::optional<OVURLRequest> request = synchronizer.baseRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->url().host(), QStringLiteral("news.acme.") + OperatorServer::host());
        EXPECT_EQ(request->url().path(), "/news");
        const QUrlQuery query(request->url());
        // The pipe may be percent-encoded in the URL; full decoding lets the plain text be
        // compared.
        EXPECT_EQ(query.queryItemValue("state", QUrl::FullyDecoded), testing ? "test|prod" : "prod");
        EXPECT_EQ(query.queryItemValue("includeVersions"), "true");
    }
    EXPECT_TRUE(synchronizer.metadataFileURL().toLocalFile().endsWith("/Private/news.json"));

    struct Case
    {
        std::optional<QByteArray> body;
        int expected;
    };
    // The match is byte for byte: "true" gives 1, "false" gives 0, and a missing body also gives
    // 0. Other capitals, a leading blank or an empty body leave the count as it was.
    const Case cases[] = {{std::nullopt, 0}, {QByteArray("true"), 1}, {QByteArray("false"), 0}, {QByteArray("TRUE"), 7},
                          {QByteArray(" true"), 7}, {QByteArray(""), 7}, {QByteArray("\xff"), 7}};
    for (const Case &c : cases) {
        // Starting at 7 makes an untouched count visible; starting at 0 it would look the same as
        // the answer "false".
        int count = 7;
        OVNewsSynchronizer::handleCheckChangesResponseData(c.body, &count);
        EXPECT_EQ(count, c.expected) << (c.body ? c.body->constData() : "no body");
    }
}

} // namespace
