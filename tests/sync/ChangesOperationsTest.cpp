/*
 * Runs the change check and the metadata fetch as queued operations against the local test server.
 * Each operation is built around a module, put on a queue and awaited until it is finished; its
 * result and error are read only afterwards. The server counts the requests, which shows which
 * steps an operation took and which it left out.
 */
#include "SyncFixture.h"
#include "SynchronizerTestNews.h"
#include "platform/foundation/OVOperationQueue.h"
#include "support/operator/OperatorChangesService.h"
#include "sync/OVCheckChangesOperation.h"
#include "sync/OVFetchMetadataOperation.h"

namespace {

class ChangesOperationsTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setAccessToken(QStringLiteral("token-1"));
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        // A valid, empty news list is the default answer; a test that needs a failing fetch
        // replaces it.
        server.changes().setMetadata(QStringLiteral("news"), LocalHttpResponse::json(QByteArray(R"({"items":[]})")));
    }
    // Waits for each operation to report finished, cancelled ones included. The assertion is fatal
    // only within this helper: after a time-out the calling test goes on to its own checks.
    static void runAll(OVOperationQueue &queue, const QList<OVOperation::Pointer> &operations)
    {
        queue.addOperations(operations, false);
        ASSERT_TRUE(TestWait::until([&] {
            for (const OVOperation::Pointer &operation : operations)
                if (!operation->isFinished())
                    return false;
            return true;
        }, 10000));
    }
};

TEST_F(ChangesOperationsTest, CheckOperationAsksIdentityThenModuleAndNeverDownloads)
{
    auto news = std::make_shared<SynchronizerTestNews>();
    OVOperationQueue queue;
    // Never synchronised: changed, without a request.
    auto first = std::make_shared<OVCheckChangesOperation>(news);
    runAll(queue, {first});
    EXPECT_TRUE(first->hasChanges());
    EXPECT_TRUE(server.changes().checks(QStringLiteral("identity")).isEmpty());

    // The value precedes the key. A stored release ID marks the module as synchronised before, so
    // from here on the check has to ask the server.
    preferences()->setString(QStringLiteral("2026-01-01T00:00:00.0000000Z"), news->recentModuleReleaseIDAttributeName());
    server.changes().setChanged(QStringLiteral("news"), true);
    auto second = std::make_shared<OVCheckChangesOperation>(news);
    runAll(queue, {second});
    EXPECT_TRUE(second->hasChanges());
    EXPECT_EQ(server.changes().checks(QStringLiteral("identity")).size(), 1);
    EXPECT_EQ(server.changes().checks(QStringLiteral("news")).size(), 1);

    // A failed check is no change, and its error is kept.
    server.changes().setChangesAnswer(QStringLiteral("identity"), LocalHttpResponse::withStatus(503, "busy"));
    auto third = std::make_shared<OVCheckChangesOperation>(news);
    runAll(queue, {third});
    EXPECT_FALSE(third->hasChanges());
    EXPECT_TRUE(third->error().has_value());
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);
}

TEST_F(ChangesOperationsTest, CancelledOperationsFinishWithoutAskingAndFetchKeepsTheRunError)
{
    auto news = std::make_shared<SynchronizerTestNews>();
    OVOperationQueue queue;
    auto check = std::make_shared<OVCheckChangesOperation>(news);
    auto fetch = std::make_shared<OVFetchMetadataOperation>(news);
    // Both are cancelled before they are queued; they must still reach the finished state, or
    // runAll would wait out its 10 s.
    check->cancel();
    fetch->cancel();
    runAll(queue, {check, fetch});
    EXPECT_FALSE(check->hasChanges());
    EXPECT_EQ(server.changes().metadataRequests(QStringLiteral("news")), 0);

    // The JSON breaks off after the items key, so the request succeeds and the parsing fails.
    server.changes().setMetadata(QStringLiteral("news"), LocalHttpResponse::json(QByteArray(R"({"items":)")));
    auto failing = std::make_shared<OVFetchMetadataOperation>(news);
    runAll(queue, {failing});
    ASSERT_TRUE(failing->error().has_value());
    EXPECT_TRUE(failing->error()->text().contains(QStringLiteral("not valid JSON")));
}

} // namespace
