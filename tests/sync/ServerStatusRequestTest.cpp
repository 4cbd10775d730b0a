/*
 * Drives OVServerStatusManager against the fake operator server: the first-generation request, the
 * periodic check on a clock moved by hand, and the second-generation check that goes through the
 * registered modules. A test sets the server's answer, starts a check, waits for its callback, and
 * then compares the stored record, the interval preference, the requests the server saw and the
 * number of notifications. The manager, the preferences and the module registry are shared
 * objects, so the tests that change the token source or register modules undo that at their end.
 */
#include "SyncFixture.h"
#include "briefings/sync/OVSynchronizeBriefings.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "eforms/synchronisation/OVSynchronizeEReports.h"
#include "news/OVNewsSynchronizer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/operator/OperatorChangesService.h"
#include "support/operator/OperatorStatusService.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"
#include "sync/OVSynchronizeEnvironment.h"
#include "weblinks/OVWeblinkSynchronizer.h"

namespace {

// The first-generation status request over the network, against the fake operator server's
// "CheckStatus" action.
class ServerStatusRequestTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        // The base goes first, since it sets up the preferences that the next lines adjust.
        SyncFixture::SetUp();
        preferences()->setIsOrvanta20(false);
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        OVNotificationCenter::defaultCenter()->addObserver(&receiver, QStringLiteral("serverStatusChanged"),
                                                           [this](const OVNotification &) { ++posted; });
    }

    static OVServerStatusManager *manager() { return OVServerStatusManager::sharedServerStatusManager(); }

    // checkStatusWithCompletionHandler's answer.
    static bool check()
    {
        // Empty until the callback comes, which keeps "no answer yet" apart from an answer of
        // false. A callback that never comes fails the expectation below and is returned as false.
        std::optional<bool> result;
        manager()->checkStatusWithCompletionHandler([&result](bool succeeded) { result = succeeded; });
        EXPECT_TRUE(TestWait::until([&result] { return result.has_value(); }, 30000));
        // The extra events let a notification that follows the callback reach posted before the
        // caller reads it.
        TestWait::processEventsFor(30);
        return result.value_or(false);
    }

    QObject receiver;
    int posted = 0;
};

TEST_F(ServerStatusRequestTest, StatusFromTheServerIsStoredWithItsIntervalAndAnnouncedOnce)
{
    // Differs from the fixture's 15, so the 15 expected below must have come from the document.
    preferences()->setCheckStatusIntervalMinutes(5);
    ASSERT_TRUE(check());
    const std::optional<OVServerStatus> stored = OVServerStatusManager::lastServerStatus();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->newContentLibrary(), 3);
    EXPECT_EQ(stored->newContentCrewMemo(), 1);
    EXPECT_EQ(stored->minAppVersion(), QStringLiteral("5.2"));
    // An exact comparison works because the app's clock returns now, which moves only when a test
    // moves it.
    EXPECT_EQ(stored->timeStamp(), now);
    EXPECT_EQ(preferences()->checkStatusIntervalMinutes(), 15);
    EXPECT_EQ(posted, 1);

    // The request carries the user's credentials, the device and the test flag.
    const QList<LocalHttpRequest> requests = server.status().requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_TRUE(requests.first().path.endsWith(QLatin1String(".svc/soap")));
    EXPECT_EQ(OperatorFirstGenService::argument(requests.first(), QStringLiteral("userName")), QStringLiteral("jdoe"));
    EXPECT_EQ(OperatorFirstGenService::argument(requests.first(), QStringLiteral("deviceID")), preferences()->deviceId());
    // Only the presence of the flag is checked, not its value.
    EXPECT_TRUE(OperatorFirstGenService::argument(requests.first(), QStringLiteral("isTesting")).has_value());

    // The same status again changes nothing and is not announced.
    now = now.addSecs(60);
    ASSERT_TRUE(check());
    EXPECT_EQ(posted, 1);
    // An unchanged status leaves the old record in place, time stamp included: stored at 12:00:00,
    // checked again at 12:01:00, it still says 12:00:00.
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->timeStamp(), now.addSecs(-60));
}

TEST_F(ServerStatusRequestTest, AnswerWithoutIntervalSetsTheIntervalToZero)
{
    preferences()->setCheckStatusIntervalMinutes(15);
    // The Status element sits inside another element here and carries a single count and no
    // interval.
    server.status().setStatusDocument(QByteArrayLiteral("<Answer><Status><Briefing Count=\"2\"/></Status></Answer>"));
    ASSERT_TRUE(check());
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentBriefing(), 2);
    // The missing interval is written too, as 0, and does not leave the 15 standing.
    // checkIntervalSeconds() turns that 0 into 600 seconds, as the periodic test shows.
    EXPECT_EQ(preferences()->checkStatusIntervalMinutes(), 0);
}

TEST_F(ServerStatusRequestTest, FailedOrUnusableAnswersKeepTheStoredRecordAndTheInterval)
{
    // The seeds 4 and 7 differ from the fixture's 3 and 15, so anything written from a failed
    // answer would show.
    OVServerStatus stored;
    stored.setNewContentLibrary(4);
    OVServerStatusManager::setLastServerStatus(stored);
    preferences()->setCheckStatusIntervalMinutes(7);
    // A small cap, so that a body beyond it need not be large.
    preferences()->setMaximumSOAPResponseSize(1024 * 1024);
    const QByteArray status = OperatorServer::fixture(QStringLiteral("status/status.xml"));
    // 200000 opening tags of three bytes make 600000 bytes. That is below the cap of 1048576, so
    // it is the nesting and not the size that this case tries.
    QByteArray nested;
    for (int i = 0; i < 200000; ++i)
        nested += "<a>";
    // The two cut documents differ: one response is broken off by the fault helper at half the
    // fixture's length, while the other is a complete response whose XML stops before the closing
    // Status tag. The last case sends 4 MiB against the cap of 1 MiB.
    const struct
    {
        const char *name;
        LocalHttpResponse answer;
    } cases[] = {
        {"SOAP fault", OperatorFault::soapFault(905)},
        {"server error", OperatorFault::status(500, "busy")},
        {"login page", OperatorFault::htmlErrorPage(200)},
        {"empty body", OperatorFault::emptyBody()},
        {"cut status document", OperatorFault::cut(LocalHttpResponse::xml(status), status.size() / 2)},
        {"status document cut at the source", LocalHttpResponse::xml(status.left(status.indexOf("</Status>")))},
        {"deep nesting", LocalHttpResponse::xml(nested)},
        {"not UTF-8", LocalHttpResponse::xml(QByteArray("<Status><Library Count=\"\xff\xfe\"/></Status>\xc3"))},
        {"body beyond the cap", OperatorFault::hugeBody(4LL * 1024 * 1024)},
    };
    for (const auto &c : cases) {
        // Names the case in the output of a failure, which would otherwise point only at the
        // shared loop body.
        SCOPED_TRACE(c.name);
        server.status().setAnswer(c.answer);
        EXPECT_FALSE(check());
        ASSERT_TRUE(OVServerStatusManager::lastServerStatus());
        EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 4);
        EXPECT_EQ(preferences()->checkStatusIntervalMinutes(), 7);
    }
    // Checked after the loop, so it covers all the cases together.
    EXPECT_EQ(posted, 0);
}

TEST_F(ServerStatusRequestTest, BackgroundCheckReportsNewContentAndLeavesTheInterval)
{
    // Unlike checkStatusWithCompletionHandler, the background check must not write the server's
    // interval: 7 has to survive although the fixture says 15.
    preferences()->setCheckStatusIntervalMinutes(7);
    std::optional<bool> news;
    manager()->checkStatusWithBackgroundTask(nullptr, [&news](bool result) { news = result; });
    ASSERT_TRUE(TestWait::until([&news] { return news.has_value(); }, 15000));
    EXPECT_TRUE(*news);
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 3);
    EXPECT_EQ(preferences()->checkStatusIntervalMinutes(), 7);

    // A refused request is no new content.
    server.status().setAnswer(OperatorFault::soapFault(906));
    // Without the reset the next wait would end at once on the first check's result.
    news.reset();
    manager()->checkStatusWithBackgroundTask(nullptr, [&news](bool result) { news = result; });
    ASSERT_TRUE(TestWait::until([&news] { return news.has_value(); }, 15000));
    EXPECT_FALSE(*news);
}

TEST_F(ServerStatusRequestTest, NoRequestWithoutServerAddressOrOnTheSecondGeneration)
{
    // The second generation is the one signed in with OAuth.
    preferences()->setIsOAuthEnabled(true);
    // A check that has nothing to ask answers true, so true from check() does not prove that a
    // request was sent. The empty request list below is what shows that.
    EXPECT_TRUE(check());
    // Back to the first generation, so that the missing address alone is what holds back the
    // second check.
    preferences()->setIsOAuthEnabled(false);
    preferences()->setLastValidServerUrl(QString());
    EXPECT_TRUE(check());
    EXPECT_TRUE(server.status().requests().isEmpty());
    EXPECT_EQ(posted, 0);
}

}

TEST_F(ServerStatusRequestTest, PeriodicCheckStartsAtOnceRunsOnTheClockAndIsNotStarvedByRestarts)
{
    preferences()->setCheckServerStatusEnabled(true);
    preferences()->setSignedInUser(QStringLiteral("jdoe"));
    // No interval set yet: 600 s, and the first check at once.
    preferences()->setCheckStatusIntervalMinutes(0);
    EXPECT_EQ(OVServerStatusManager::checkIntervalSeconds(), 600);
    manager()->checkStatusPeriodically();
    // Both conditions are needed: the server counts a request before the manager has dealt with
    // its answer, and the interval read below is there only once it has.
    ASSERT_TRUE(TestWait::until([&] { return server.status().requests().size() == 1 && !manager()->isCheckingStatus(); }, 15000));
    EXPECT_TRUE(manager()->isPeriodicCheckRunning());
    EXPECT_EQ(preferences()->checkStatusIntervalMinutes(), 15); // the server's

    // A synchronisation that ends starts the check again: a fresh status is not asked again, and
    // the timer keeps its rhythm, so the check comes one interval (the server's 15 minutes) after
    // the last one.
    manager()->checkStatusPeriodically(); // at the server's interval now: a new timer
    // The clock now stands at 12:10, ten minutes after the check at 12:00. That is less than the
    // 15 minute interval, so the restart below must not send a request.
    advanceClock(10 * 60 * 1000);
    manager()->checkStatusPeriodically();
    // Real time for an unwanted request to reach the server before the count is compared.
    TestWait::processEventsFor(100);
    EXPECT_EQ(server.status().requests().size(), 1);
    // At 12:20 the check due at 12:15 has to run. Had the restart at 12:10 begun a new interval,
    // the check would be due at 12:25 and this wait would time out.
    advanceClock(10 * 60 * 1000);
    ASSERT_TRUE(TestWait::until([&] { return server.status().requests().size() == 2 && !manager()->isCheckingStatus(); }, 15000));
    TestWait::processEventsFor(100);
    // The clock passed the due time by five minutes, yet that brings one request and not several.
    EXPECT_EQ(server.status().requests().size(), 2);
    // The manager outlives the test, so its timer is stopped here.
    manager()->stopPeriodicCheck();
    EXPECT_FALSE(manager()->isPeriodicCheckRunning());
}

TEST_F(ServerStatusRequestTest, SecondGenerationCheckAsksEveryModuleAndStoresWhatTheyTell)
{
    OperatorServer::signInSecondGeneration();
    preferences()->setCheckServerStatusEnabled(true);
    // Hands over a fixed token at once and without an error, so the check does not depend on a
    // real token request.
    manager()->setTokenSource([](OVServerStatusManager::TokenCompletion done) { done(QStringLiteral("token-1"), std::nullopt); });
    // These modules live on the stack and are registered by address, so they have to leave the
    // registry before they go out of scope.
    OVSynchronizeDocuments documentation;
    OVSynchronizeBriefings briefings;
    sync()->registerSynchronizeModule(&documentation);
    sync()->registerSynchronizeModule(&briefings);
    auto checkAll = [&] {
        // The outer optional says whether the callback came, the inner one whether it brought an
        // error. A timeout is returned as "no error", but the expectation below has then already
        // failed the test.
        std::optional<std::optional<OVError>> result;
        manager()->checkStatusForOrvanta20ForAllModulesWithCompletionHandler([&](const std::optional<OVError> &error) { result = error; });
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 15000));
        TestWait::processEventsFor(30);
        return result.value_or(std::nullopt);
    };
    server.changes().setChangesAnswer(QStringLiteral("document"), LocalHttpResponse::text("true"));
    server.changes().setChangesAnswer(QStringLiteral("briefing"), LocalHttpResponse::text("false"));
    const std::optional<OVError> first = checkAll();
    ASSERT_FALSE(first.has_value()) << first->description().toStdString() << " " << first->text().toStdString();
    ASSERT_TRUE(OVServerStatusManager::lastServerStatus().has_value());
    // This check answers with yes or no instead of a number, so "true" is stored as a count of 1.
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 1);
    // Only a lower bound is fixed: the number of notifications for a run over several modules is
    // left open.
    EXPECT_GE(posted, 1);
    EXPECT_FALSE(server.changes().checks(QStringLiteral("document")).isEmpty());
    EXPECT_FALSE(server.changes().checks(QStringLiteral("briefing")).isEmpty());

    server.changes().setChangesAnswer(QStringLiteral("document"), LocalHttpResponse::text("false"));
    ASSERT_FALSE(checkAll().has_value());
    // An answer of "false" overwrites the earlier 1 with 0.
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 0);

    // Without OAuth or Keycloak nothing is asked.
    preferences()->setIsOAuthEnabled(false);
    // Taken before the call, because the two rounds above have already left checks on the server.
    // The same number afterwards shows that the refused call added none.
    const qsizetype checks = server.changes().checks(QStringLiteral("document")).size();
    const std::optional<OVError> refused = checkAll();
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->text(), QStringLiteral("OAuth is not enabled"));
    EXPECT_EQ(server.changes().checks(QStringLiteral("document")).size(), checks);
    sync()->unregisterModule(documentation.name());
    sync()->unregisterModule(briefings.name());
    // An empty source takes this test's lambda out of the shared manager.
    manager()->setTokenSource({});
}

// Every module of a run answers the second generation's check of all modules: eForms, web links,
// news and the environment each ask their own change check and write their own count; an answer
// that is neither "true" nor "false" keeps what the stored record had.
TEST_F(ServerStatusRequestTest, SecondGenerationCheckReachesEFormsWebLinksNewsAndEnvironment)
{
    OperatorServer::signInSecondGeneration();
    preferences()->setCheckServerStatusEnabled(true);
    manager()->setTokenSource([](OVServerStatusManager::TokenCompletion done) { done(QStringLiteral("token-1"), std::nullopt); });
    OVSynchronizeEReports eForms;
    OVWeblinkSynchronizer weblinks;
    OVNewsSynchronizer news;
    std::unique_ptr<OVSynchronizeEnvironment> ownEnvironment;
    // The controller is shared and may already hold an environment module. The test adds its own
    // only when the lookup by name finds none; otherwise ownEnvironment stays null.
    if (!sync()->synchronizeModuleByName(QStringLiteral("OVSynchronizeEnvironment"))) {
        ownEnvironment = std::make_unique<OVSynchronizeEnvironment>();
        sync()->registerSynchronizeModule(ownEnvironment.get());
    }
    // The list type is spelled out because the three addresses have different types, from which a
    // common element type cannot be deduced.
    for (OVSynchronizeModule *module : std::initializer_list<OVSynchronizeModule *>{&eForms, &weblinks, &news})
        sync()->registerSynchronizeModule(module);
    auto checkAll = [&] {
        std::optional<std::optional<OVError>> result;
        manager()->checkStatusForOrvanta20ForAllModulesWithCompletionHandler([&](const std::optional<OVError> &error) { result = error; });
        EXPECT_TRUE(TestWait::until([&] { return result.has_value(); }, 15000));
        TestWait::processEventsFor(30);
        return result.value_or(std::nullopt);
    };
    struct Row
    {
        QString service;
        // A pointer to the getter lets one loop read a different count for each service.
        qint64 (OVServerStatus::*count)() const;
    };
    const QList<Row> rows = {
        {QStringLiteral("eform"), &OVServerStatus::newContentEForms},
        {QStringLiteral("weblink"), &OVServerStatus::newContentWebLinks},
        {QStringLiteral("news"), &OVServerStatus::newContentNewsTicker},
        {QStringLiteral("server"), &OVServerStatus::newContentEnvironment},
    };
    for (const Row &row : rows)
        server.changes().setChangesAnswer(row.service, LocalHttpResponse::text("true"));
    ASSERT_FALSE(checkAll().has_value());
    ASSERT_TRUE(OVServerStatusManager::lastServerStatus().has_value());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.service.toStdString());
        // Exactly one check per service and run; the second run below brings the number to 2.
        EXPECT_EQ(server.changes().checks(row.service).size(), 1);
        EXPECT_EQ(((*OVServerStatusManager::lastServerStatus()).*row.count)(), 1);
    }

    // "false" clears each count; an answer of another kind leaves the stored one.
    for (const Row &row : rows)
        server.changes().setChangesAnswer(row.service, LocalHttpResponse::text(row.service == QLatin1String("news") ? "maybe" : "false"));
    ASSERT_FALSE(checkAll().has_value());
    for (const Row &row : rows) {
        SCOPED_TRACE(row.service.toStdString());
        EXPECT_EQ(server.changes().checks(row.service).size(), 2);
        // "news" was answered with "maybe", so it keeps the 1 of the first run while the others
        // drop to 0.
        EXPECT_EQ(((*OVServerStatusManager::lastServerStatus()).*row.count)(), row.service == QLatin1String("news") ? 1 : 0);
    }
    for (OVSynchronizeModule *module : std::initializer_list<OVSynchronizeModule *>{&eForms, &weblinks, &news})
        sync()->unregisterModule(module->name());
    // Removes the environment module only if this test registered it.
    if (ownEnvironment)
        sync()->unregisterModule(ownEnvironment->name());
    manager()->setTokenSource({});
}
