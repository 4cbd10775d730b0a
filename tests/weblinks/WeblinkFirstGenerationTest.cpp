/*
 * Runs the web-link synchronizer against a local fake operator server and checks what
 * first-generation answers do to stored links, tab titles, opened app URLs and the server status.
 * The fixture signs in, replaces the process-wide hooks with recorders and makes itself the
 * module's delegate through a run recorder. A test prepares an answer on the fake service, starts
 * a run, waits for the recorder to note its end, then reads the store and the recorded titles and
 * URLs. Hooks, preferences and server status are shared state, so set-up order and the clearing of
 * the hooks matter.
 */
#include "model/CoreDataHelper.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModuleDelegate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestModuleRunRecorder.h"
#include "support/TestSignIn.h"
#include "support/TestWait.h"
#include "support/operator/OperatorFirstGenService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorWeblinkService.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "weblinks/OVWeblinkSynchronizer.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QMutex>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

// Wraps a fragment in the SOAP response for GetWebLinks. The fragment goes in verbatim, without
// escaping, so callers can pass well-formed lists, other elements or broken markup.
QByteArray firstGenerationEnvelope(const QByteArray &list)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
           "<GetWebLinksResponse xmlns=\"http://orvanta.example/OrvantaService/\"><GetWebLinksResult>"
        + list + "</GetWebLinksResult></GetWebLinksResponse></s:Body></s:Envelope>";
}

// Lists compare as readable text.
std::string firstGenerationLines(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// A first-generation user against the fake operator server, with the web-link synchronizer, its
// service and recording hooks for the tab title, the app URL handler and the server status.
class WeblinkFirstGeneration : public TestAppHomeFixture
{
protected:
    // The base fixture comes first, and the server must listen before its URL is used to sign in.
    // The hooks are in place before the module exists, so no run can reach the hooks without the
    // recorders.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        TestSignIn::signInFirstGeneration(OperatorServer::serverURL().toString());
        service = std::make_unique<OperatorWeblinkService>(server.http(), OperatorServer::host(), server.serviceHost(QStringLiteral("weblink")));
        OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
        hooks.setWebTabTitle = [this](const QString &title) { titles << title; };
        // Records the URL instead of launching anything and returns true, so the caller sees the
        // open as successful.
        hooks.openURL = [this](const QUrl &url) {
            opened << url;
            return true;
        };
        // Gives nullopt when no server status is known, which keeps "unknown" apart from a known
        // count of 0.
        hooks.newContentWebLinks = []() -> std::optional<qint64> {
            const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            return status ? std::optional<qint64>(status->newContentWebLinks()) : std::nullopt;
        };
        hooks.resetNewContentWebLinks = [] {
            std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            if (!status)
                return;
            // This changes a local copy only. The reset takes effect through the manager call that
            // follows, and that call is what the status-change test relies on for its
            // notification.
            status->setNewContentWebLinks(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        };
        module = std::make_unique<OVWeblinkSynchronizer>();
        module->setDelegate(&owner);
    }
    // Pending events are delivered while module, service and server still exist. The module goes
    // before the hooks are cleared, and the hooks must be cleared because their lambdas capture
    // this fixture and the hooks object outlives it. GoogleTest also calls this after a failed
    // SetUp; resetting a null pointer does nothing.
    void TearDown() override
    {
        TestWait::processEventsFor(50);
        module.reset();
        TestWait::processEventsFor(30);
        OVWeblinksHooks::shared() = OVWeblinksHooks();
        service.reset();
        TestAppHomeFixture::TearDown();
    }

    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Starts one run and waits until the recorder holds more ends than before, so it works for a
    // second or later run in the same test. The extra 50 ms lets work queued behind the end report
    // arrive. A timeout marks the test failed but returns only from this helper, so callers check
    // the state themselves.
    void runOnce()
    {
        const qsizetype before = owner.ends.size();
        module->activate();
        module->synchronize();
        ASSERT_TRUE(TestWait::until([&] { return owner.ends.size() > before; }, 60000));
        TestWait::processEventsFor(50);
    }
    void runWith(const QByteArray &answer)
    {
        service->answerFirstGeneration(LocalHttpResponse::xml(answer), 1);
        runOnce();
    }
    // Every stored link as "id|name|url|category|homeTabURL|openIn|autoLogon|autoSynch|ovUIID".
    static QStringList stored()
    {
        // Rows come back ascending by linkEntryID, with a link that has no id first. An unset
        // autoLogon or autoSynch prints as empty text, while a stored false prints as 0, so the
        // two can be told apart in the expected lines.
        QStringList lines;
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(LinkListItem::entityName(), QStringLiteral("linkEntryID"), true, mainContext())) {
            auto *link = static_cast<LinkListItem *>(object);
            lines << QStringList{link->linkEntryID(), link->displayName(), link->linkEntry(), link->state(), link->homeTabURL(),
                                 link->openIn(), link->autoLogon().toString(), link->autoSynch().toString(), link->ovUIID()}
                         .join(QLatin1Char('|'));
        }
        return lines;
    }

    // Members are destroyed in reverse order, so the server outlives the service built on its HTTP
    // object. The recorder is declared after the module it serves as delegate, which is why
    // TearDown resets the module explicitly.
    OperatorServer server;
    std::unique_ptr<OperatorWeblinkService> service;
    std::unique_ptr<OVWeblinkSynchronizer> module;
    TestModuleRunRecorder owner;
    QStringList titles;
    QList<QUrl> opened;
};

TEST_F(WeblinkFirstGeneration, TheAnswerIsReadAsTheServiceWritesIt)
{
    // A link the second generation stored earlier keeps its ovUIID; one without an id is never deleted.
    LinkListItem *earlier = LinkListItem::insertNewObjectInContext(mainContext());
    // The id matches the last link in the answer below, so the run has to update this row rather
    // than insert another.
    earlier->setLinkEntryID(QStringLiteral("d"));
    const QString uiid = earlier->ovUIID();
    LinkListItem *anonymous = LinkListItem::insertNewObjectInContext(mainContext());
    anonymous->setDisplayName(QStringLiteral("kept"));
    ASSERT_TRUE(mainContext()->save());

    // Covers the tolerant parts of reading: child names match in any letter case and under any
    // element name, and unknown children are skipped. Title is taken from weblink elements in
    // either case but not from Other, so b is stored without a name.
    runWith(firstGenerationEnvelope(
        "<Weblinks>"
        "<weblink Title=\"Lower\"><LinkEntryID>a</LinkEntryID><LinkURL>https://a.example.test</LinkURL><HomeTab>true</HomeTab></weblink>"
        "<Other Title=\"Ignored\"><linkentryid>b</linkentryid><LINKURL>https://b.example.test</LINKURL><Unknown>x</Unknown></Other>"
        "<WebLink Title=\"First\"><HomeTab>True</HomeTab><LinkURL>https://c.example.test</LinkURL><LinkEntryID>c</LinkEntryID>"
        "<AutoSignOn>True</AutoSignOn><AutoSynch>true</AutoSynch><OpenIn>Popup</OpenIn><LinkCategory>0 Internal</LinkCategory>"
        "<LinkComment>note</LinkComment></WebLink>"
        "<WebLink Title=\"Second\"><LinkURL>https://d.example.test</LinkURL><HomeTab>True</HomeTab><LinkEntryID>d</LinkEntryID></WebLink>"
        "</Weblinks>"));
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    ASSERT_EQ(owner.ends.size(), 1);
    // The recorder's entry is true for a failed run and false for a finished or a stopped one.
    EXPECT_FALSE(owner.ends.last());
    EXPECT_TRUE(server.firstGeneration().actionsReceived().contains("GetWebLinks"));
    // Fields take effect in document order. For c, HomeTab arrives before LinkURL, so its
    // homeTabURL stays empty; d has the URL first and gets it. Titles follow the same order: a's
    // lower-case "true" sends the default title, b has no HomeTab and sends nothing, then c and d
    // send their own.
    EXPECT_EQ(firstGenerationLines(stored()),
              firstGenerationLines({"|kept|||||||" + anonymous->ovUIID(), // sorted first: no id
                                    "a|Lower|https://a.example.test||||0|0|", // lower-case "true" is false
                                    "b||https://b.example.test||||0|0|",
                                    "c|First|https://c.example.test|0 Internal||Popup|1|0|", // HomeTab before LinkURL
                                    "d|Second|https://d.example.test||https://d.example.test||0|0|" + uiid}));
    // Read in order: the later home tab wins.
    EXPECT_EQ(firstGenerationLines(titles), firstGenerationLines({"Web-Interface", "First", "Second"}));

    // The next list no longer names a, b and c; a link after the home tab that is none resets the title.
    TestLogCapture log;
    titles.clear();
    runWith(firstGenerationEnvelope("<Weblinks><WebLink Title=\"Second\"><LinkURL>https://d.example.test</LinkURL><HomeTab>True</HomeTab>"
                                    "<LinkEntryID>d</LinkEntryID></WebLink><WebLink Title=\"E\"><LinkEntryID>e</LinkEntryID>"
                                    "<HomeTab>False</HomeTab></WebLink></Weblinks>"));
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_EQ(firstGenerationLines(titles), firstGenerationLines({"Second", "Web-Interface"}));
    EXPECT_TRUE(log.contains("weblinks to delete:a"));
    EXPECT_TRUE(log.contains("weblinks to delete:c"));
    const QStringList now = stored();
    // Guards the indexing below. Three rows remain: the one without an id, d updated in place, and
    // the new e; so b is gone too, although only a and c are looked up in the log.
    ASSERT_EQ(now.size(), 3);
    EXPECT_TRUE(now[0].startsWith("|kept|"));
    EXPECT_TRUE(now[1].startsWith("d|Second|"));
    EXPECT_TRUE(now[1].endsWith(uiid));
    EXPECT_EQ(now[2].toStdString(), "e|E|||||0|0|");

    // An empty list empties it, but for the link without an id.
    runWith(firstGenerationEnvelope("<Weblinks/>"));
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored().first().startsWith("|kept|"));
}

TEST_F(WeblinkFirstGeneration, AnAnswerThatIsNoListFailsTheRunAndChangesNothing)
{
    // Stores a baseline through a normal run. Its title reaches the tab hook, so an empty title
    // list after a bad answer shows that the run never got as far as applying a link.
    service->setLinks({{QStringLiteral("w1"), QStringLiteral("Crew portal"), QStringLiteral("https://crew.example.test"),
                        QStringLiteral("1 Public"), QString(), QStringLiteral("Browser"), QStringLiteral("True")}});
    runOnce();
    ASSERT_EQ(module->syncState(), OVSyncStateFinished);
    const QStringList before = stored();
    ASSERT_EQ(before.size(), 1);
    ASSERT_EQ(titles, QStringList({"Crew portal"}));

    QByteArray deep;
    for (int i = 0; i < 10000; ++i)
        deep += "<Weblinks>";
    // Each entity from b to g repeats the one before it ten times, so a full expansion of &g;
    // yields 10^6 copies of a's text from a document of a few hundred bytes.
    const QByteArray bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\"><!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">]>"
                            "<Weblinks><WebLink Title=\"&g;\"><LinkEntryID>x</LinkEntryID></WebLink></Weblinks>";
    // XML forbids a reference to an external entity inside an attribute value, so this document is
    // not well-formed even if the file exists.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/hostname\">]>"
                                "<Weblinks><WebLink Title=\"&x;\"><LinkEntryID>x</LinkEntryID></WebLink></Weblinks>";
    // One attribute value of 52,428,800 bytes in otherwise well-formed XML.
    QByteArray huge = "<Weblinks><WebLink Title=\"";
    huge += QByteArray(50 * 1024 * 1024, 'a');
    huge += "\"><LinkEntryID>x</LinkEntryID></WebLink></Weblinks>";
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
    };
    // The truncated case keeps 200 bytes. The envelope's opening part takes 197 of them, so just
    // "<We" of the list is left and no element is closed.
    const Case cases[] = {
        {"server error", LocalHttpResponse::withStatus(500, "Internal Server Error")},
        {"html page", LocalHttpResponse::text("<html><body>Maintenance</body></html>", "text/html")},
        {"not xml", LocalHttpResponse::text("garbage")},
        {"fault without list", LocalHttpResponse::xml(firstGenerationEnvelope("<Error>busy</Error>"))},
        {"truncated", LocalHttpResponse::xml(firstGenerationEnvelope("<Weblinks><WebLink Title=\"x\">").left(200))},
        {"10,000 deep", LocalHttpResponse::xml(deep)},
        {"entity bomb", LocalHttpResponse::xml(bomb)},
        {"external entity", LocalHttpResponse::xml(external)},
        {"50 MB", LocalHttpResponse::xml(huge)},
    };
    // The cases share one store and one module, and each is compared with the same baseline. A
    // case that altered a row would therefore also show up in the cases after it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        titles.clear();
        service->answerFirstGeneration(c.answer, 1);
        runOnce();
        EXPECT_EQ(module->syncState(), OVSyncStateFailed);
        ASSERT_FALSE(owner.ends.isEmpty());
        EXPECT_TRUE(owner.ends.last());
        EXPECT_EQ(firstGenerationLines(stored()), firstGenerationLines(before));
        EXPECT_TRUE(titles.isEmpty());
    }
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(WeblinkFirstGeneration, TheFirstSyncLinkOpensAfterTheRunAlsoAfterAStop)
{
    using Link = OperatorWeblinkService::Link;
    // An id that would add keys to the app URL if it went in unencoded.
    const QString sneaky = QStringLiteral("s1&url=https://evil.example.test/#x");
    // Two links have the category "Sync Links", and the one listed first must be chosen, although
    // a link of another category precedes it.
    service->setLinks({Link{.entryID = QStringLiteral("p1"), .title = QStringLiteral("Portal"), .url = QStringLiteral("https://p.example.test"), .category = QStringLiteral("1 Public")},
                       Link{.entryID = sneaky, .title = QStringLiteral("Sign on"), .url = QStringLiteral("https://s.example.test"), .category = QStringLiteral("Sync Links")},
                       Link{.entryID = QStringLiteral("s2"), .title = QStringLiteral("Other"), .url = QStringLiteral("https://s2.example.test"), .category = QStringLiteral("Sync Links")}});
    runOnce();
    ASSERT_TRUE(TestWait::until([&] { return !opened.isEmpty(); }, 15000));
    // Gives a wrongly opened second link time to arrive before the count is checked.
    TestWait::processEventsFor(50);
    ASSERT_EQ(opened.size(), 1);
    const QUrl url = opened.first();
    EXPECT_EQ(url.scheme(), "orvanta");
    EXPECT_EQ(url.host(), "weblinks");
    EXPECT_EQ(url.path(), "/viewer");
    const QUrlQuery query(url);
    // Unencoded, the & in the id would start a url key and the # would start a fragment. Exactly
    // two items, an intact decoded id and an empty fragment together show that the id was encoded.
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).size(), 2);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("linkEntryID"), QUrl::FullyDecoded), sneaky);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("openModule")), "false");
    EXPECT_TRUE(url.fragment().isEmpty());

    // A stop ends the report at once; the answer is still stored and its link opened, with no second report.
    service->setLinks({Link{.entryID = QStringLiteral("s3"), .title = QStringLiteral("Later"), .url = QStringLiteral("https://s3.example.test"), .category = QStringLiteral("Sync Links")}});
    const qsizetype before = owner.ends.size();
    module->activate();
    module->synchronize();
    module->stop();
    // No events are processed between stop() and this check, so the end must be reported from
    // within the calls themselves.
    ASSERT_EQ(owner.ends.size(), before + 1);
    EXPECT_FALSE(owner.ends.last());
    ASSERT_TRUE(TestWait::until([&] { return opened.size() == 2; }, 15000));
    // A late second report from the arriving answer would need time to show, hence the wait before
    // counting again.
    TestWait::processEventsFor(200);
    EXPECT_EQ(owner.ends.size(), before + 1);
    EXPECT_EQ(module->syncState(), OVSyncStateCancelled);
    EXPECT_EQ(QUrlQuery(opened.last()).queryItemValue(QStringLiteral("linkEntryID")), "s3");
    // The three links of the first run are gone, so the stopped run's answer replaced the list in
    // full.
    ASSERT_EQ(stored().size(), 1);
    EXPECT_TRUE(stored().first().startsWith("s3|Later|"));
}

TEST_F(WeblinkFirstGeneration, EveryEndResetsTheNewContentCount)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    OVServerStatus status;
    status.setNewContentWebLinks(1);
    OVServerStatusManager::setLastServerStatus(status);
    int changes = 0;
    QObject observer;
    // Registered after the status is seeded with a count of 1, so that changes counts what the
    // runs cause. The lambda refers to local variables, so the observer is removed before the test
    // returns.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(&observer, QStringLiteral("serverStatusChanged"),
                                                                [&](const OVNotification &) { ++changes; });
    // The 500 is meant for one request; the second run below gets the service's ordinary answer
    // and finishes.
    service->answerFirstGeneration(LocalHttpResponse::withStatus(500), 1);
    runOnce();
    EXPECT_EQ(module->syncState(), OVSyncStateFailed);
    // The notification is delivered through the main queue and may come after the run's end, so it
    // is waited for. The failed run has to bring the count from 1 to 0.
    ASSERT_TRUE(TestWait::until([&] { return changes == 1; }, 10000));
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentWebLinks(), 0);
    runOnce(); // nothing more to announce
    EXPECT_EQ(module->syncState(), OVSyncStateFinished);
    EXPECT_EQ(changes, 1);
    OVNotificationCenter::defaultCenter()->removeObserver(&observer);
}
