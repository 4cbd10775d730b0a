#include "BriefingSyncFixture.h"
#include "support/HeldCallback.h"

namespace {

// Holds the definitions' update on the child context's queue, and the making of the download
// confirmations on the queue of the caller's context.
class HeldBriefingSynchronizer : public OVBriefingSynchronizer
{
public:
    explicit HeldBriefingSynchronizer(HeldCallback *callback) : m_callback(callback) {}

    void updateDefinitions(const nlohmann::json &definitions, const QHash<QString, nlohmann::json> &chosen) override
    {
        // Taken before the hold: this class's own destructor has run by the time it ends.
        HeldCallback *callback = m_callback;
        callback->hold();
        OVBriefingSynchronizer::updateDefinitions(definitions, chosen);
    }
    std::optional<OVURLRequest> confirmationRequestForBriefing(const Briefing *briefing) const override
    {
        HeldCallback *callback = m_callback;
        callback->hold();
        return OVBriefingSynchronizer::confirmationRequestForBriefing(briefing);
    }

private:
    HeldCallback *m_callback;
};

using BriefingSynchronizerTeardownTest = BriefingSyncFixture;

// The briefing module drops its synchronizer for a new run, or with itself, while the run's work
// is on the context queues. The destructor waits for it: the work ends against a whole
// synchronizer, and the run's caller hears that it was cancelled.
TEST_F(BriefingSynchronizerTeardownTest, DestroyedWhileItsDefinitionsAreStoredItWaitsForThem)
{
    HeldCallback callback;
    std::unique_ptr<OVBriefingSynchronizer> synchronizer = std::make_unique<HeldBriefingSynchronizer>(&callback);
    std::atomic<bool> completed{false};
    std::optional<OVError> result;
    synchronizer->readBriefingMetaDataWithCompletionHandler([&](const std::optional<OVError> &error) {
        result = error;
        completed = true;
    });
    ASSERT_TRUE(TestWait::until([&] { return callback.inside.load(); }, 10000));
    callback.destroy(synchronizer);

    ASSERT_TRUE(TestWait::until([&] { return callback.held.load(); }, 10000));
    EXPECT_FALSE(callback.sawItGone);
    ASSERT_TRUE(TestWait::until([&] { return completed.load(); }, 10000));
    ASSERT_TRUE(result.has_value());
    // The briefings were never asked for.
    EXPECT_TRUE(service().requests("GET", QStringLiteral("/briefings")).isEmpty());
}

TEST_F(BriefingSynchronizerTeardownTest, DestroyedWhileItsConfirmationsAreMadeInAnotherContextItWaitsForThem)
{
    for (const QString &guid : {QStringLiteral("brf-1-v1"), QStringLiteral("brf-1-v2")}) {
        Briefing *downloaded = Briefing::insertNewObjectInContext(main);
        downloaded->setOvID(QStringLiteral("brf-1"));
        downloaded->setGuid(guid);
        downloaded->setUpdateDate_(now);
    }
    ASSERT_TRUE(main->save());
    std::unique_ptr<OVManagedObjectContext> context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    HeldCallback callback;
    std::unique_ptr<OVBriefingSynchronizer> synchronizer = std::make_unique<HeldBriefingSynchronizer>(&callback);
    std::atomic<bool> completed{false};
    synchronizer->confirmDownloadsWithManagedObjectContext(context.get(), [&](const std::optional<OVError> &) { completed = true; });
    ASSERT_TRUE(TestWait::until([&] { return callback.inside.load(); }, 10000));
    callback.destroy(synchronizer);

    ASSERT_TRUE(TestWait::until([&] { return callback.held.load(); }, 10000));
    EXPECT_FALSE(callback.sawItGone);
    ASSERT_TRUE(TestWait::until([&] { return completed.load(); }, 10000));
}

} // namespace
