/*
 * Checks how a status document becomes an OVServerStatus record and when OVServerStatusManager
 * replaces the record it has stored. The first test parses the fixture directly. The second hands
 * the manager parsed bodies through setStatusRequester, then watches the stored record and the
 * "serverStatusChanged" notification together, because an unusable answer must leave both alone.
 */
#include "SyncFixture.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "sync/OVServerStatus.h"
#include "sync/OVServerStatusManager.h"

namespace {

class ServerStatusDocumentTest : public SyncFixture
{
};

TEST_F(ServerStatusDocumentTest, StatusFixtureGivesItsCounts)
{
    OVError error;
    const std::optional<OVServerStatus> status =
        OVServerStatus::fromStatusDocument(OperatorServer::fixture(QStringLiteral("status/status.xml")), &error);
    // Fatal on purpose: the lines below dereference the optional.
    ASSERT_TRUE(status.has_value()) << error.description().toStdString();
    EXPECT_EQ(status->newContentLibrary(), 3);
    EXPECT_EQ(status->newContentCrewMemo(), 1);
    EXPECT_EQ(status->checkStatusIntervalMinutes(), 15);
    EXPECT_EQ(status->newContentNotices(), 0);
    EXPECT_EQ(status->newContentEForms(), 2); // digits up to the first other character
    EXPECT_EQ(status->newContentBriefing(), 0);
    EXPECT_EQ(status->minAppVersion(), QStringLiteral("5.2"));
    ASSERT_EQ(status->statusMessages().size(), 1);
    EXPECT_EQ(status->statusMessages().first().title(), QStringLiteral("Outage"));
    // A message without a valid creation date is still kept, with its title.
    EXPECT_FALSE(status->statusMessages().first().created().isValid());
}

TEST_F(ServerStatusDocumentTest, AnswerThatIsNoStatusDocumentFailsAndKeepsTheStoredRecord)
{
    preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
    OVServerStatus stored;
    stored.setNewContentLibrary(4);
    OVServerStatusManager::setLastServerStatus(stored);
    int posted = 0;
    QObject receiver;
    // The observer is added after the seed record is stored, so posted is there to count what the
    // checks below cause.
    OVNotificationCenter::defaultCenter()->addObserver(&receiver, QStringLiteral("serverStatusChanged"),
                                                       [&](const OVNotification &) { ++posted; });
    OVServerStatusManager *manager = OVServerStatusManager::sharedServerStatusManager();
    // Well-formed markup with no status in it, plain text, nothing at all, and a tag that breaks
    // off.
    for (const QByteArray &body : {QByteArray("<html><body>Login</body></html>"), QByteArray("not xml"),
                                   QByteArray(), QByteArray("<Status")}) {
        manager->setStatusRequester([body](std::function<void(std::optional<OVServerStatus>)> done) {
            done(OVServerStatus::fromStatusDocument(body));
        });
        // Starts as true, so that the false expected below must have come from the callback.
        bool result = true;
        bool called = false;
        manager->checkStatusWithBackgroundTask(nullptr, [&](bool news) {
            result = news;
            called = true;
        });
        ASSERT_TRUE(TestWait::until([&] { return called; }, 5000));
        EXPECT_FALSE(result);
    }
    // Gives a late notification time to arrive before posted is expected to be zero.
    TestWait::processEventsFor(30);
    ASSERT_TRUE(OVServerStatusManager::lastServerStatus().has_value());
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 4);
    EXPECT_EQ(posted, 0);

    // A real change is announced once; storing the same counts again is not.
    manager->setStatusRequester([](std::function<void(std::optional<OVServerStatus>)> done) {
        done(OVServerStatus::fromStatusDocument(OperatorServer::fixture(QStringLiteral("status/status.xml"))));
    });
    // The first pass changes the library count from 4 to 3 and posts; the second finds 3 again, so
    // posted stays at 1.
    for (int i = 0; i < 2; ++i) {
        bool called = false;
        manager->checkStatusWithBackgroundTask(nullptr, [&](bool) { called = true; });
        ASSERT_TRUE(TestWait::until([&] { return called; }, 5000));
    }
    TestWait::processEventsFor(30);
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(OVServerStatusManager::lastServerStatus()->newContentLibrary(), 3);
}

} // namespace
