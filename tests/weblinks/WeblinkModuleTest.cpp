/*
 * Runs web link synchronizations and drives the web interface module against an operator server
 * inside the test process, then reads the results from the object store, the preferences and the
 * server's request counters. The fixture installs two shared hooks that read and zero the
 * new-links count in the last server status. A count that is stored or zeroed raises a
 * notification, which the tests observe as a counter or as the module's badge. These effects
 * arrive through the event loop, so the checks on them wait. A stored release id decides whether a
 * run asks for changes first or fetches the list outright.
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
#include "support/TestModuleRunRecorder.h"
#include "support/TestWait.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorServer.h"
#include "support/operator/OperatorWeblinkService.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVSortState.h"
#include "weblinks/OVModuleWebInterface.h"
#include "weblinks/OVWeblinkSynchronizer.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/screens/WebLinksSortController.h"

#include <gtest/gtest.h>

namespace {

// Tests seed this text as the stored release id and expect the same text back, both in the change
// check the server received and in the preferences afterwards.
const char *const weblinkModuleReleaseID = "2026-02-01T00:00:00.0000000Z";

} // namespace

// A second-generation user against the fake operator server, with the server status hooks the
// app core installs for the web links.
class WeblinkModule : public TestAppHomeFixture
{
protected:
    // The base fixture comes first because the sign-in and the preferences below belong to the
    // test's own app home. If the server is not listening, the assertion leaves here with no
    // service made; TearDown still runs and copes with the null pointer.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        ASSERT_TRUE(server.isListening());
        OperatorServer::signInSecondGeneration();
        service = std::make_unique<OperatorWeblinkService>(server.http(), OperatorServer::host(), server.serviceHost(QStringLiteral("weblink")));
        OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
        OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
        // No stored status gives nullopt, which is different from a status whose count is 0.
        hooks.newContentWebLinks = []() -> std::optional<qint64> {
            const std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            return status ? std::optional<qint64>(status->newContentWebLinks()) : std::nullopt;
        };
        // Changes a copy of the last status and stores it again, so the other values survive and
        // the change is announced. Without a status it returns early and announces nothing.
        hooks.resetNewContentWebLinks = [] {
            std::optional<OVServerStatus> status = OVServerStatusManager::lastServerStatus();
            if (!status)
                return;
            status->setNewContentWebLinks(0);
            OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        };
        OVNotificationCenter::defaultCenter()->addMainQueueObserver(&observer, QStringLiteral("serverStatusChanged"),
                                                                    [this](const OVNotification &) { ++statusChanges; });
    }
    // Pending events are handled while the observer and hooks are still in place. The hooks are
    // then replaced with empty ones because they live in a shared object that would carry them
    // into the next test.
    void TearDown() override
    {
        TestWait::processEventsFor(50);
        OVNotificationCenter::defaultCenter()->removeObserver(&observer);
        OVWeblinksHooks::shared() = OVWeblinksHooks();
        service.reset();
        TestAppHomeFixture::TearDown();
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Stores a new status in which just the count is set; it replaces the whole previous status
    // instead of amending it.
    static void storeNewLinks(qint64 count)
    {
        OVServerStatus status;
        status.setNewContentWebLinks(count);
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
    }
    // The link is inserted but not saved; the caller saves the context.
    static LinkListItem *addLink(const QString &id, const QString &name, const QString &homeTabURL)
    {
        LinkListItem *link = LinkListItem::insertNewObjectInContext(mainContext());
        link->setLinkEntryID(id);
        link->setDisplayName(name);
        link->setHomeTabURL(homeTabURL);
        return link;
    }
    // Waits for one more end than before the start, so the same recorder can serve several runs.
    // The extra 50 ms let work queued behind the end arrive. A timeout leaves only this helper,
    // not the calling test.
    static void runToEnd(OVWeblinkSynchronizer &module, TestModuleRunRecorder &owner)
    {
        const qsizetype before = owner.ends.size();
        module.activate();
        module.synchronize();
        ASSERT_TRUE(TestWait::until([&] { return owner.ends.size() > before; }, 60000));
        TestWait::processEventsFor(50);
    }

    OperatorServer server;
    std::unique_ptr<OperatorWeblinkService> service;
    QObject observer;
    int statusChanges = 0;
};

// The first run has no stored release id and fetches; the second has one, hears that nothing
// changed and must still zero the count.
TEST_F(WeblinkModule, ASecondGenerationRunThatFindsNothingNewStillResetsTheCount)
{
    using Link = OperatorWeblinkService::Link;
    service->setLinks({Link{.entryID = QStringLiteral("w1"), .title = QStringLiteral("Crew portal"), .url = QStringLiteral("https://crew.example.test"), .category = QStringLiteral("1 Public")}});
    OVWeblinkSynchronizer module;
    TestModuleRunRecorder owner;
    module.setDelegate(&owner);
    runToEnd(module, owner);
    ASSERT_EQ(module.syncState(), OVSyncStateFinished);
    EXPECT_EQ(service->secondGenerationRequests(), 1);
    EXPECT_EQ(service->lastState(), "prod");
    ASSERT_EQ(CoreDataHelper::allWebLinksInContext(mainContext()).size(), 1);

    // Gives the reset something to clear. Waiting for this first announcement keeps it apart from
    // the one the second run causes.
    storeNewLinks(1);
    ASSERT_TRUE(TestWait::until([&] { return statusChanges == 1; }, 10000));
    // Overwrites the id the first run stored with a known text, so the id sent with the next check
    // can be compared exactly.
    OVPreferences::sharedInstance()->setString(QString::fromLatin1(weblinkModuleReleaseID), QStringLiteral("recentWeblinksReleaseID"));
    server.changes().setChanged(QStringLiteral("identity"), false);
    server.changes().setChanged(QStringLiteral("weblink"), false);
    runToEnd(module, owner);
    EXPECT_EQ(module.syncState(), OVSyncStateFinished);
    // The recorder's entry is false for a run without an error and true for a failed one.
    EXPECT_FALSE(owner.ends.last());
    EXPECT_EQ(module.report(), "module OVSynchronizeWebLinks has been synchronized");
    EXPECT_EQ(service->secondGenerationRequests(), 1) << "nothing changed: no fetch";
    EXPECT_EQ(server.changes().checks(QStringLiteral("weblink")).last(), weblinkModuleReleaseID);
    EXPECT_EQ(OVPreferences::sharedInstance()->stringForKey("recentWeblinksReleaseID"), weblinkModuleReleaseID);
    // One announcement from storing the count plus one from the reset makes 2.
    ASSERT_TRUE(TestWait::until([&] { return statusChanges == 2; }, 10000));
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentWebLinks(), 0);
    // A repeated announcement would come late, so the count is read again after a further pause.
    TestWait::processEventsFor(100);
    EXPECT_EQ(statusChanges, 2) << "announced once";

    // A fetch the server refuses ends the run failed; the links stay.
    OVPreferences::sharedInstance()->resetValueForKey(QStringLiteral("recentWeblinksReleaseID"));
    // The change check is still set to answer "unchanged", so the refusal is met because the
    // release id was removed and the run goes to the fetch.
    service->answerSecondGeneration(LocalHttpResponse::withStatus(500, "busy"), 1);
    runToEnd(module, owner);
    EXPECT_EQ(module.syncState(), OVSyncStateFailed);
    EXPECT_TRUE(owner.ends.last());
    EXPECT_EQ(CoreDataHelper::allWebLinksInContext(mainContext()).size(), 1);
}

TEST_F(WeblinkModule, TheChangeCheckerOnlyAsksAndItsAnswerBecomesTheBadge)
{
    OVPreferences::sharedInstance()->setString(QString::fromLatin1(weblinkModuleReleaseID), QStringLiteral("recentWeblinksReleaseID"));
    server.changes().setChanged(QStringLiteral("identity"), false);
    struct Case
    {
        LocalHttpResponse answer;
        // nullopt means the check got no usable answer; 0 means it was told that nothing changed.
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {LocalHttpResponse::text("true"), 1},
        {LocalHttpResponse::text("false"), 0},
        {LocalHttpResponse::withStatus(500, "busy"), std::nullopt},
    };
    for (const Case &c : cases) {
        server.changes().setChangesAnswer(QStringLiteral("weblink"), c.answer);
        // A new synchronizer for each case, so an answer from the case before cannot pass for this
        // one.
        OVWeblinkSynchronizer check;
        check.setChecksChangesOnly(true);
        bool done = false;
        check.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &) { done = true; });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 30000));
        EXPECT_EQ(check.checkedNewContent(), c.expected);
    }
    EXPECT_EQ(service->secondGenerationRequests(), 0) << "a check fetches no links";
    // Even the answer "true" leaves the stored id alone; a check must not move the point from
    // which the next run asks.
    EXPECT_EQ(OVPreferences::sharedInstance()->stringForKey("recentWeblinksReleaseID"), weblinkModuleReleaseID);

    OVModuleWebInterface module;
    module.setName(QStringLiteral("moduleWebInterface"));
    module.setIsEnabled(true);
    module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    EXPECT_EQ(module.badgeValue(), std::nullopt);
    storeNewLinks(1);
    ASSERT_TRUE(TestWait::until([&] { return module.badgeValue() == std::optional<QString>(QStringLiteral("1")); }, 10000));
    // A count of 0 removes the badge; it does not show "0".
    storeNewLinks(0);
    ASSERT_TRUE(TestWait::until([&] { return module.badgeValue() == std::nullopt; }, 10000));
}

TEST_F(WeblinkModule, TheTabIsNamedAfterTheFirstHomeTabLinkAndLogoutRemovesTheLinks)
{
    // A plain object stands in for the tab, since the module sets the title as a property by name.
    // It is declared before the module and so outlives it.
    QObject tab;
    OVModuleWebInterface module;
    module.setName(QStringLiteral("moduleWebInterface"));
    module.setIsEnabled(true);
    module.setTabItem(&tab);
    EXPECT_EQ(tab.property("title").toString(), "Web-Interface");

    addLink(QStringLiteral("a"), QStringLiteral("Empty home"), QString(QLatin1String(""))); // the empty text names nothing
    // This link precedes the next one by insertion, id and name alike, so the expected title holds
    // for each of these orders.
    addLink(QStringLiteral("b"), QStringLiteral("Ops portal"), QStringLiteral("https://ops.example.test"));
    addLink(QStringLiteral("c"), QStringLiteral("Other portal"), QStringLiteral("https://other.example.test"));
    ASSERT_TRUE(mainContext()->save());
    module.configureTabTitle();
    EXPECT_EQ(tab.property("title").toString(), "Ops portal");

    // After a run the title follows the links again.
    module.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    OVWeblinkSynchronizer *synchronizer = module.weblinkSynchronizer();
    ASSERT_NE(synchronizer, nullptr);
    // The new list deletes the three links above and inserts one without a home tab address, so
    // the title falls back to the default.
    service->setLinks({{QStringLiteral("x"), QStringLiteral("Only"), QStringLiteral("https://x.example.test")}});
    TestModuleRunRecorder owner;
    // The recorder takes the delegate's place, and the title must still be updated after the run.
    synchronizer->setDelegate(&owner);
    runToEnd(*synchronizer, owner);
    EXPECT_EQ(tab.property("title").toString(), "Web-Interface");

    storeNewLinks(2);
    ASSERT_TRUE(TestWait::until([&] { return module.badgeValue() == std::optional<QString>(QStringLiteral("2")); }, 10000));
    // A logout notification without a value must leave the links; the copy below, which carries a
    // user name, removes them.
    OVNotification bare;
    bare.name = QStringLiteral("OVUserWillLogoutNotification");
    module.userWillLogoutNotification(bare);
    EXPECT_EQ(CoreDataHelper::allWebLinksInContext(mainContext()).size(), 1);
    OVNotification logout = bare;
    logout.value = QStringLiteral("jdoe");
    storeNewLinks(0);
    module.userWillLogoutNotification(logout);
    EXPECT_TRUE(CoreDataHelper::allWebLinksInContext(mainContext()).isEmpty());
    // Read without waiting: the badge must be gone by the time the logout call returns.
    EXPECT_EQ(module.badgeValue(), std::nullopt);
}

TEST_F(WeblinkModule, TheListSortsByNameAndKeepsTheOrderAcrossStarts)
{
    {
        WebLinksSortController sort;
        EXPECT_EQ(sort.title(), "Sort Weblinks by");
        EXPECT_EQ(sort.sortColums(), QStringList({"displayName"}));
        EXPECT_EQ(sort.sortColumNames(), QStringList({"Name"}));
        EXPECT_TRUE(sort.viewColums().isEmpty());
        ASSERT_NE(sort.sortState(), nullptr);
        EXPECT_EQ(sort.sortState()->sortColumn(), "displayName");
        EXPECT_EQ(sort.sortState()->sortOrder(), 1u);
        // Differs from the initial 1, so the second controller can show 0 only if it read the
        // stored state. The block ends the first controller before that.
        sort.sortState()->setSortOrder(0);
    }
    EXPECT_TRUE(OVPreferences::sharedInstance()->objectForKey(QStringLiteral("weblinksSortState")).isValid());
    WebLinksSortController next;
    EXPECT_EQ(next.sortState()->sortOrder(), 0u);
    EXPECT_EQ(next.sortState()->sortColumn(), "displayName");
}
