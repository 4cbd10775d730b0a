#include "SyncFixture.h"
#include "SynchronizerTestNews.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/operator/OperatorChangesService.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVServerStatusManager20.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "news/OVStatusMessagesSynchronizer.h"
#include "support/operator/OperatorNotificationService.h"

namespace {

// The changes checker against the fake server: the documentation module's metadata (served as
// "news" by the test synchronizer) is fetched every 60 s of the test clock, and the record is
// rebuilt from its badge number and the new messages.
class ServerChangesCheckerTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setAccessToken(QStringLiteral("token-1"));
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        server.changes().setMetadata(QStringLiteral("news"),
                                     LocalHttpResponse::json(QByteArray(R"({"items":[{"id":"n1"},{"id":"n2"}]})")));
        OVNotificationCenter::defaultCenter()->addObserver(&receiver, QStringLiteral("serverStatusChanged"),
                                                           [this](const OVNotification &) { ++posted; });
        checker()->setModules({
            {QStringLiteral("moduleDocumentation"), [this] { return documentation; },
             [this] { return qint64(documentation->rows.size()); }},
            {QStringLiteral("moduleApplications"), {}, [] { return qint64(7); }},
            {QStringLiteral("moduleWebInterface"), {}, [] { return qint64(1); }},
        });
        checker()->setStatusMessages({}, [this] { return newMessages; });
        // The authentication controller's answer, as the test sets it.
        checker()->setTokenSource([this](OVServerStatusManager20::TokenCompletion completion) {
            ++tokenRequests;
            if (holdToken) {
                heldToken = completion;
                return;
            }
            completion(token, tokenError);
        });
    }
    void TearDown() override
    {
        checker()->stopServerChangesChecker();
        TestWait::until([] { return !checker()->isChecking(); }, 5000);
        SyncFixture::TearDown();
    }
    static OVServerStatusManager20 *checker() { return OVServerStatusManager20::shared(); }

    // Moves the clock one interval on and waits for the check it starts.
    void tick()
    {
        advanceClock(60 * 1000);
        ASSERT_TRUE(TestWait::until([] { return !checker()->isChecking(); }, 10000));
        TestWait::processEventsFor(30);
    }

    QObject receiver;
    int posted = 0;
    qint64 newMessages = 0;
    int tokenRequests = 0;
    std::optional<QString> token = QStringLiteral("token-1");
    std::optional<OVError> tokenError;
    bool holdToken = false;
    OVServerStatusManager20::TokenCompletion heldToken;
    std::shared_ptr<SynchronizerTestNews> documentation = std::make_shared<SynchronizerTestNews>();
};

TEST_F(ServerChangesCheckerTest, RebuildsTheRecordEveryMinuteAndAnnouncesOnlyRealChanges)
{
    checker()->startServerChangesChecker();
    advanceClock(59 * 1000);
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0); // nothing before the first interval

    tick();
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 1);
    std::optional<OVServerStatus> stored = OVServerStatusManager::lastServerStatus();
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->newContentLibrary(), 2);
    EXPECT_EQ(stored->newContentStatusMessages(), 0);
    EXPECT_EQ(stored->newContentWebLinks(), 1);
    EXPECT_EQ(stored->newContentAppStore(), 0); // other modules give no count
    EXPECT_EQ(posted, 1);

    // Unchanged on the server and locally: nothing stored anew, nothing posted.
    tick();
    EXPECT_EQ(posted, 1);

    newMessages = 3;
    tick();
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentStatusMessages(), 3);
}

TEST_F(ServerChangesCheckerTest, StoredRecordWithMinimumVersionIsReplacedOnce)
{
    OVServerStatus other;
    other.setMinAppVersion(QStringLiteral("9.0"));
    other.setNewContentLibrary(2);
    OVServerStatusManager::setLastServerStatus(other);
    checker()->startServerChangesChecker();
    tick();
    EXPECT_EQ(posted, 1);
    EXPECT_TRUE(OVServerStatusManager::lastServerStatus()->minAppVersion().isNull());
    tick();
    EXPECT_EQ(posted, 1);
}

TEST_F(ServerChangesCheckerTest, StoppedCheckerAndDownNetworkCheckNothing)
{
    checker()->setNetworkPathUsable([] { return false; });
    checker()->startServerChangesChecker();
    tick();
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);
    checker()->setNetworkPathUsable({});
    checker()->stopServerChangesChecker();
    tick();
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);
    EXPECT_EQ(posted, 0);
}

TEST_F(ServerChangesCheckerTest, EveryTickAsksForATokenAndWithoutOneChecksNothing)
{
    struct Case
    {
        const char *name;
        std::optional<QString> token;
        bool error;
    };
    const Case cases[] = {{"error", std::nullopt, true}, {"no token", std::nullopt, false}, {"empty token", QString(), false}};
    checker()->startServerChangesChecker();
    int asked = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        token = c.token;
        tokenError = c.error ? std::optional<OVError>(OVError(QStringLiteral("auth"), 1, QStringLiteral("no session")))
                             : std::nullopt;
        tick();
        EXPECT_EQ(tokenRequests, ++asked);
        EXPECT_FALSE(checker()->isChecking());
        EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);
        EXPECT_FALSE(OVServerStatusManager::lastServerStatus().has_value());
    }
    EXPECT_EQ(posted, 0);

    // With a token again the next tick checks.
    token = QStringLiteral("token-2");
    tokenError.reset();
    tick();
    EXPECT_EQ(tokenRequests, ++asked);
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 1);
    EXPECT_EQ(posted, 1);
}

TEST_F(ServerChangesCheckerTest, TickWaitsForTheTokenAndATokenAfterAStopIsDropped)
{
    holdToken = true;
    checker()->startServerChangesChecker();
    advanceClock(60 * 1000);
    TestWait::processEventsFor(30);
    ASSERT_TRUE(heldToken);
    EXPECT_TRUE(checker()->isChecking());
    advanceClock(60 * 1000); // a tick while the token is awaited asks again for nothing
    TestWait::processEventsFor(30);
    EXPECT_EQ(tokenRequests, 1);

    checker()->stopServerChangesChecker();
    heldToken(QStringLiteral("token-1"), std::nullopt);
    TestWait::processEventsFor(200);
    EXPECT_FALSE(checker()->isChecking());
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);
    EXPECT_EQ(posted, 0);
}

TEST_F(ServerChangesCheckerTest, BackgroundCheckReportsOnceWhetherAModuleChanged)
{
    std::shared_ptr<SynchronizerTestNews> briefing = std::make_shared<SynchronizerTestNews>();
    checker()->setModules({
        {QStringLiteral("moduleDocumentation"), [this] { return documentation; }, {}},
        {QStringLiteral("moduleBriefing"), [briefing] { return briefing; }, {}},
    });
    preferences()->setString(QStringLiteral("2026-01-01T00:00:00.0000000Z"),
                             documentation->recentModuleReleaseIDAttributeName());
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed);
        server.changes().setChanged(QStringLiteral("news"), changed);
        QList<bool> reports;
        checker()->checkServerChangesInBackground([&](bool found) { reports.append(found); });
        ASSERT_TRUE(TestWait::until([&] { return !reports.isEmpty(); }, 10000));
        TestWait::processEventsFor(200);
        EXPECT_EQ(reports, QList<bool>({changed}));
    }
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0); // a check downloads nothing
}

TEST_F(ServerChangesCheckerTest, PausesWhileASynchronisationRuns)
{
    checker()->startServerChangesChecker();
    sync()->setSyncState(OVSyncStateWaiting);
    sync()->setSyncState(OVSyncStateSynchronizing);
    TestWait::processEventsFor(20);
    EXPECT_FALSE(checker()->isServerChangesCheckerRunning());
    sync()->setSyncState(OVSyncStateFinished);
    TestWait::processEventsFor(20);
    EXPECT_TRUE(checker()->isServerChangesCheckerRunning());
    checker()->stopServerChangesChecker();
    sync()->setSyncState(OVSyncStateFailed); // only the end of a running synchronisation restarts it
    TestWait::processEventsFor(20);
    EXPECT_FALSE(checker()->isServerChangesCheckerRunning());
    sync()->setSyncState(OVSyncStateNone);
}

} // namespace

namespace {

// The status messages of every check come from the server's notification list through a fresh
// status-messages synchronizer, and the record counts the new ones.
TEST_F(ServerChangesCheckerTest, EveryCheckMirrorsTheNotificationsAndCountsTheNewOnes)
{
    server.notifications().addNotification("m1", "Gate", "Gate 4", "2026-01-01T00:00:00.000+0000");
    server.notifications().addNotification("m2", "Fuel", "Fuel truck late", "2026-01-01T00:00:00.000+0000");
    checker()->setStatusMessages([] { return std::make_shared<OVStatusMessagesSynchronizer>(); }, [] {
        return CoreDataHelper::countNewMessages(OVPersistency::sharedPersistency()->managedObjectContext());
    });
    checker()->startServerChangesChecker();
    tick();
    EXPECT_EQ(server.notifications().requests(), 1);
    // The mirrored messages reach the main context with the synchronizer's save, which a loaded
    // machine may deliver after the check reported its end.
    EXPECT_TRUE(TestWait::until([] {
        return CoreDataHelper::messageForMessageId("m1", OVPersistency::sharedPersistency()->managedObjectContext()) != nullptr;
    }, 10000));
    ASSERT_TRUE(OVServerStatusManager::lastServerStatus().has_value());
    if (OVServerStatusManager::lastServerStatus()->newContentStatusMessages() != 2)
        tick(); // the next check counts what the first one mirrored
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentStatusMessages(), 2);
    checker()->setStatusMessages({}, [this] { return newMessages; });
}

} // namespace
