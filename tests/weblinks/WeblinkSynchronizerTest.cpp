/*
 * Feeds link lists to the synchronizer, directly as JSON and through a local server, and checks
 * which records the object store then holds. A list is the full truth: listed ids are updated or
 * inserted and stored links it leaves out are deleted, while a list that cannot be read changes
 * nothing. Parsing works on the shared main context and does not need a save to be visible, so
 * tests save first when they want to see whether a later parse changes anything. The last tests
 * cover whole runs, a stop, the request's address and the change check's answer.
 */
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestWait.h"
#include "support/operator/OperatorServer.h"
#include "weblinks/OVWeblinkSynchronizer.h"

#include <QUrlQuery>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// Holds one synchronizer and small readers of the main context. The tests compare ids and records,
// not the order in which the store returns them.
class WeblinkSync : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        module = std::make_unique<OVWeblinkSynchronizer>();
    }
    // The synchronizer goes first, then the event loop runs briefly so that work it left queued is
    // handled before the base fixture takes the app home down.
    void TearDown() override
    {
        module.reset();
        TestWait::processEventsFor(30);
        TestAppHomeFixture::TearDown();
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // An empty result means success, so ASSERT_FALSE around a parse reads as "no error".
    std::optional<OVError> parse(const QByteArray &json) { return module->parseMetadataInContext(json, context()); }
    // Gives null for a missing id and also for a duplicated one, so a non-null result proves the
    // id is unique.
    static LinkListItem *link(const QString &id)
    {
        const QList<LinkListItem *> found = CoreDataHelper::weblinkWithID(id, context());
        return found.size() == 1 ? found.first() : nullptr;
    }
    // Duplicates stay in the list, so comparing it with the expected ids also catches a link
    // inserted twice.
    static QStringList linkIDs()
    {
        QStringList ids;
        for (OVManagedObject *object : context()->fetchObjectsForEntityName(LinkListItem::entityName()))
            ids.append(static_cast<LinkListItem *>(object)->linkEntryID());
        ids.sort();
        return ids;
    }
    std::unique_ptr<OVWeblinkSynchronizer> module;
};

// A and C are stored, then a list of A and B arrives: A is updated, B is inserted and C is
// deleted.
TEST_F(WeblinkSync, ListedLinksAreUpdatedInPlaceInsertedOrDeleted)
{
    ASSERT_FALSE(parse(R"({"weblinks":[{"guid":"A","title":"a"},{"guid":"C","title":"c"}]})"));
    ASSERT_TRUE(context()->save());
    LinkListItem *a = link("A");
    ASSERT_NE(a, nullptr);
    // Set on the record by hand, because the list has no such field; the next parse must not wipe
    // it.
    a->setHomeTabURL(QStringLiteral("https://home.example.test"));
    const QString uiid = a->ovUIID();

    OVWeblinkSynchronizer fresh; // a second run reads into what the first stored
    ASSERT_FALSE(fresh.parseMetadataInContext(R"({"weblinks":[{"guid":"A","title":"a2"},{"guid":"B","title":"b"}]})", context()));
    EXPECT_EQ(linkIDs(), QStringList({"A", "B"}));
    // The same pointer, not just the same id: the record is changed in place, so references held
    // elsewhere stay good.
    EXPECT_EQ(link("A"), a);
    EXPECT_EQ(a->ovUIID(), uiid);
    EXPECT_EQ(a->displayName(), "a2");
    EXPECT_EQ(a->homeTabURL(), "https://home.example.test"); // not part of the list, kept
    ASSERT_NE(link("B"), nullptr);
    EXPECT_FALSE(link("B")->ovUIID().isEmpty());
    EXPECT_NE(link("B")->ovUIID(), uiid);
    EXPECT_EQ(fresh.weblinkArray().size(), 2);

    // The same list again changes nothing.
    ASSERT_TRUE(context()->save());
    // The save above cleared the pending changes, so a change seen afterwards comes from this
    // parse. Equal values must not mark a record as changed.
    ASSERT_FALSE(fresh.parseMetadataInContext(R"({"weblinks":[{"guid":"A","title":"a2"},{"guid":"B","title":"b"}]})", context()));
    EXPECT_FALSE(context()->hasChanges());
}

// Each case is parsed on top of the one before and must leave exactly one link, because the
// previous case's link is no longer listed.
TEST_F(WeblinkSync, EachLinkObjectReadsIntoItsRecord)
{
    struct Case
    {
        const char *link;
        const char *id;
        const char *displayName;
        const char *openIn;
    };
    // Numbers and booleans become id text, as 42 gives "42", while null and an array give an empty
    // id. A title that is no string is empty. A link opens in the app for true, a non-zero number
    // or the texts "YES", "y", "T" and "1"; "on", a leading blank, 0, false, null and a missing
    // value give the browser.
    const Case cases[] = {
        {R"({"guid":"g","title":"T","open_internal":true})", "g", "T", "OrvantaApp"},
        {R"({"guid":42,"title":7})", "42", "", "Browser"},
        {R"({"guid":4.5,"open_internal":"YES"})", "4.5", "", "OrvantaApp"},
        {R"({"guid":true,"open_internal":"y"})", "true", "", "OrvantaApp"},
        {R"({"guid":false,"open_internal":"T"})", "false", "", "OrvantaApp"},
        {R"({"guid":null,"open_internal":"1"})", "", "", "OrvantaApp"},
        {R"({"guid":"h","open_internal":2})", "h", "", "OrvantaApp"},
        {R"({"guid":"i","open_internal":0})", "i", "", "Browser"},
        {R"({"guid":"j","open_internal":false})", "j", "", "Browser"},
        {R"({"guid":"k","open_internal":"on"})", "k", "", "Browser"},
        {R"({"guid":"l","open_internal":" yes"})", "l", "", "Browser"},
        {R"({"guid":["x"],"open_internal":null})", "", "", "Browser"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.link);
        // Wraps the case's object as a list of one, for example
        // {"weblinks":[{"guid":42,"title":7}]}.
        ASSERT_FALSE(parse(QByteArray("{\"weblinks\":[") + c.link + "]}"));
        const QStringList ids = linkIDs();
        ASSERT_EQ(ids, QStringList({QString::fromUtf8(c.id)}));
        LinkListItem *item = link(ids.first());
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->displayName(), c.displayName);
        EXPECT_EQ(item->openIn(), c.openIn);
    }

    // The category is the link's folder; the link's own "state" is not kept anywhere.
    ASSERT_FALSE(parse(R"({"weblinks":[{"guid":"m","url":"https://m.example.test","state":"test","category":"0 Internal",
                           "description":"Crew portal","extra":1}]})"));
    LinkListItem *item = link("m");
    ASSERT_NE(item, nullptr);
    // The record's state takes "0 Internal" from the category and not "test" from the key of the
    // same name. The unknown key "extra" is ignored without an error.
    EXPECT_EQ(item->state(), "0 Internal");
    EXPECT_EQ(item->linkEntry(), "https://m.example.test");
    EXPECT_EQ(item->linkComment(), "Crew portal");

    // Links without an id all update one and the same link; the later values stay.
    ASSERT_FALSE(parse(R"({"weblinks":[{"title":"first"},{"title":"second"}]})"));
    EXPECT_EQ(linkIDs(), QStringList({""}));
    ASSERT_NE(link(""), nullptr);
    EXPECT_EQ(link("")->displayName(), "second");
    // An element that is no object is such a link too, with all its values empty.
    ASSERT_FALSE(parse(R"({"weblinks":[{"title":"first"},7]})"));
    ASSERT_NE(link(""), nullptr);
    // The second element does not leave the title alone: it overwrites "first" with the empty
    // text.
    EXPECT_EQ(link("")->displayName(), "");
}

TEST_F(WeblinkSync, MalformedListsChangeNothingAndAnEmptyOneClearsTheLinks)
{
    // One saved link gives the failing cases something to lose and starts them from a context
    // without changes.
    ASSERT_FALSE(parse(R"({"weblinks":[{"guid":"A"}]})"));
    ASSERT_TRUE(context()->save());
    struct Case
    {
        QByteArray json;
        const char *text;
    };
    // The first three are refused as JSON: empty, cut off, and 300 nested arrays, which are well
    // formed but too deep. The other four can be read but have no array under "weblinks".
    const Case cases[] = {
        {"", "JSON file could not be parsed"},
        {"{\"weblinks\":[{\"guid\":", "JSON file could not be parsed"},
        {QByteArray(300, '[') + QByteArray(300, ']'), "JSON file could not be parsed"},
        {"[]", "JSON structure is invalid: 'weblinks' field missing"},
        {"{}", "JSON structure is invalid: 'weblinks' field missing"},
        {"{\"weblinks\":null}", "JSON structure is invalid: 'weblinks' field missing"},
        {"{\"weblinks\":{\"guid\":\"B\"}}", "JSON structure is invalid: 'weblinks' field missing"},
    };
    for (const Case &c : cases) {
        // Cut to 40 bytes so that the nested case does not flood a failure message.
        SCOPED_TRACE(c.json.left(40).constData());
        OVWeblinkSynchronizer fresh;
        const std::optional<OVError> error = fresh.parseMetadataInContext(c.json, context());
        ASSERT_TRUE(error);
        EXPECT_EQ(error->title(), "Read Metadata Error");
        EXPECT_EQ(error->text(), c.text);
        // Checked before the ids, since even a change that leaves the ids equal would show here.
        EXPECT_FALSE(context()->hasChanges());
        EXPECT_EQ(linkIDs(), QStringList({"A"}));
    }
    // An empty array is a valid list with no links in it, unlike a missing field, so A is deleted.
    ASSERT_FALSE(parse(R"({"weblinks":[]})"));
    EXPECT_TRUE(linkIDs().isEmpty());
}

TEST_F(WeblinkSync, ARunAgainstTheServerStoresTheListAndFinishes)
{
    OperatorServer server;
    ASSERT_TRUE(server.isListening());
    OperatorServer::signInSecondGeneration();
    QString query;
    int answers = 0;
    // The handler holds this by reference, so assigning a new text later changes the next answer
    // without a new route.
    QByteArray body = R"({"weblinks":[{"guid":"w1","title":"Crew portal","url":"https://crew.example.test","category":"1 Public"}]})";
    // Bound to the weblink host as well as the path; a request sent to another service's host
    // would not raise the counter.
    server.http().addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/weblinks"))
                               .onHost(server.serviceHost(QStringLiteral("weblink")))
                               .handle([&](const LocalHttpRequest &request) {
                                   query = request.query;
                                   ++answers;
                                   LocalHttpResponse response;
                                   response.body = body;
                                   response.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
                                   return response;
                               }));
    TestModuleRunRecorder recorder;
    module->setDelegate(&recorder);
    // Compares the number of ends with that before the start, because one recorder serves every
    // run in this test.
    auto runToEnd = [&] {
        const qsizetype before = recorder.ends.size();
        module->activate();
        module->synchronize();
        EXPECT_TRUE(TestWait::until([&] { return recorder.ends.size() > before; }, 15000));
    };
    runToEnd();
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_FALSE(recorder.ends.last());
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(QUrlQuery(query).queryItemValue("state", QUrl::FullyDecoded), "prod");
    EXPECT_EQ(module->report(), "module OVSynchronizeWebLinks has been synchronized");
    EXPECT_EQ(linkIDs(), QStringList({"w1"}));
    // A finished run stores a release id. The later parts remove it again so that their runs fetch
    // the list and do not stop at a change check.
    EXPECT_FALSE(OVPreferences::sharedInstance()->stringForKey("recentWeblinksReleaseID").isEmpty());

    // A broken answer fails the run and keeps the stored links.
    OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentWeblinksReleaseID"));
    // Cut off in the middle of the list, so w2 must not be stored although its id is readable.
    body = R"({"weblinks":[{"guid":"w2")";
    runToEnd();
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    EXPECT_TRUE(recorder.ends.last());
    EXPECT_EQ(linkIDs(), QStringList({"w1"}));

    // A stop reports once, with no error; nothing follows it.
    OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentWeblinksReleaseID"));
    const qsizetype before = recorder.ends.size();
    module->activate();
    module->synchronize();
    // Called before the event loop runs again, so the run is stopped before this thread can handle
    // an answer.
    module->stop();
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    ASSERT_EQ(recorder.ends.size(), before + 1);
    // A stop is recorded without an error, just like a finished run; only the state tells them
    // apart.
    EXPECT_FALSE(recorder.ends.last());
    // Leaves time for a late answer, which must neither add a second end nor change the state.
    TestWait::processEventsFor(500);
    EXPECT_EQ(recorder.ends.size(), before + 1);
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
}

TEST_F(WeblinkSync, RequestAndChangeCheckAnswers)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Without a server address there is nothing to build a request from, and the result is empty.
    preferences->setLastValidServerUrl(QString());
    EXPECT_FALSE(module->baseRequest());
    OperatorServer::signInSecondGeneration(); // the tenant "acme" on the operator's server
    // Widens the requested state to "test|prod"; the run in the test above, without this setting,
    // asks for "prod".
    preferences->setIsTesting(true);
    const std::optional<OVURLRequest> request = module->baseRequest();
    ASSERT_TRUE(request);
    // The host is built from the service, the tenant and the server's host, in that order.
    EXPECT_EQ(request->url().host(), QStringLiteral("weblink.acme.") + OperatorServer::host());
    EXPECT_EQ(request->url().path(), "/weblinks");
    EXPECT_EQ(QUrlQuery(request->url()).queryItemValue("state", QUrl::FullyDecoded), "test|prod");

    struct Case
    {
        std::optional<QByteArray> body;
        int expected;
    };
    // The comparison is exact to the byte: "true" gives 1, "false" and a missing body give 0.
    // Another letter case, a trailing line break or a broken UTF-8 byte leaves the count as it
    // was.
    const Case cases[] = {{std::nullopt, 0}, {QByteArray("true"), 1}, {QByteArray("false"), 0},
                          {QByteArray("True"), 7}, {QByteArray("true\n"), 7}, {QByteArray("\xc3"), 7}};
    for (const Case &c : cases) {
        // 7 is no result the function gives for a known answer, so finding it afterwards shows
        // that the count was not written.
        int count = 7;
        OVWeblinkSynchronizer::handleCheckChangesResponseData(c.body, &count);
        EXPECT_EQ(count, c.expected) << (c.body ? c.body->constData() : "no body");
    }
}

} // namespace
