// Two store instances in one process that find each other on loopback and replicate.
#include "PeerStoreTestSupport.h"

#include "platform/peerstore/OVPeerStoreAttachment.h"
#include "support/TestWait.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using namespace PeerStoreTestSupport;

// Runs several stores in one process, each with its own folder and discovery port, and checks how
// rows, attachments and presence pass between them. A test first calls openInstances, then
// registers subscriptions or observers and writes rows, and calls startAll only when that state is
// in place. From there it polls with TestWait::until for results that must appear, and waits a
// fixed time where something must not appear. The stores share nothing but the loopback network,
// so what one shows of another's rows has come through sync.
class PeerStoreSyncTest : public TestAppHomeFixture
{
protected:
    // Opens n instances that announce to each other; the shared keys and app ids may differ.
    void openInstances(const QList<QByteArray> &keys, const QStringList &appIDs = {})
    {
        // All ports are picked before the first store opens, because each configuration lists the
        // whole set as its announce targets, its own port included.
        const QList<quint16> ports = freeUdpPorts(int(keys.size()));
        for (int i = 0; i < keys.size(); ++i) {
            OVError error;
            // Folder and name come from the same index: the second store lives in "device1" and is
            // called "Device 1". The attachment and presence tests rely on both.
            auto store = OVPeerStore::open(
                configuration(appHome().path(QStringLiteral("device%1").arg(i)), QStringLiteral("Device %1").arg(i),
                              ports.at(i), ports, keys.at(i), appIDs.isEmpty() ? QStringLiteral("orvanta-test-app") : appIDs.at(i)),
                &error);
            ASSERT_TRUE(store) << error.description().toStdString();
            stores.push_back(std::move(store));
        }
    }
    // Kept apart from opening so that a test can subscribe, observe and write while no store is
    // syncing yet.
    void startAll()
    {
        for (auto &store : stores) {
            OVError error;
            ASSERT_TRUE(store->startSync(&error)) << error.description().toStdString();
        }
    }
    OVPeerStore &a() { return *stores.at(0); }
    OVPeerStore &b() { return *stores.at(1); }

    // ASSERT returns from this helper only, so after a failed statement the calling test still
    // runs its next line.
    static void write(OVPeerStore &store, const QString &statement, const QVariantMap &arguments)
    {
        OVError error;
        ASSERT_TRUE(store.execute(statement, arguments, &error)) << error.description().toStdString();
    }
    // An empty map stands for a failed query as well as for a missing row. The collection goes
    // into the statement text, while the id is bound as an argument.
    static QVariantMap row(OVPeerStore &store, const QString &collection, const QString &id)
    {
        const auto result = store.execute(QStringLiteral("SELECT * FROM %1 WHERE _id = :id").arg(collection),
                                          {{QStringLiteral("id"), id}});
        return result && !result->items.isEmpty() ? result->items.first().value() : QVariantMap();
    }
    // The count must match exactly, so connected(store, 0) is the check for a store that sees
    // nobody.
    static bool connected(OVPeerStore &store, int peers = 1)
    {
        return store.presenceGraph().remotePeers.size() == peers;
    }

    // Members are destroyed in reverse order, so the stores go first and the handles kept here are
    // released after them.
    std::vector<std::shared_ptr<OVPeerStoreHandle>> subscriptions;
    std::vector<std::unique_ptr<OVPeerStore>> stores;
};

TEST_F(PeerStoreSyncTest, rowsMergesDeletionsAndEvictionsTravelAsTheyShould)
{
    openInstances({"key", "key"});
    auto subscriptionA = a().registerSubscription(QStringLiteral("SELECT * FROM notes"));
    auto subscriptionB = b().registerSubscription(QStringLiteral("SELECT * FROM notes"));
    ASSERT_TRUE(subscriptionA && subscriptionB);
    // A row written before sync started reaches the peer when they meet.
    write(a(), QStringLiteral("INSERT INTO notes DOCUMENTS (:doc)"),
          {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("n1")}, {QStringLiteral("title"), QStringLiteral("Brief")},
                                              {QStringLiteral("pages"), 3}, {QStringLiteral("crew"), QVariantList{"PF", "PM"}}}}});
    // Declared before the observer whose handler writes to it, so it is destroyed after that
    // observer's handle. Each call replaces the list with the full result, which lets its size be
    // compared directly.
    QList<OVPeerStoreQueryResultItem> seenOnB;
    auto liveQuery = b().registerObserver(QStringLiteral("SELECT * FROM notes"), {}, nullptr,
                                          [&](const QList<OVPeerStoreQueryResultItem> &items) { seenOnB = items; });
    startAll();
    ASSERT_TRUE(TestWait::until([&] { return connected(a()) && connected(b()); }, 10000));
    ASSERT_TRUE(TestWait::until([&] { return seenOnB.size() == 1; }, 10000));
    EXPECT_EQ(seenOnB.first().value().value(QStringLiteral("title")).toString(), QStringLiteral("Brief"));
    EXPECT_EQ(seenOnB.first().value().value(QStringLiteral("crew")).toList().size(), 2);

    // Merge on B changes one field; the field A did not name survives on both.
    write(b(), QStringLiteral("INSERT INTO notes DOCUMENTS (:doc) ON ID CONFLICT DO MERGE"),
          {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("n1")}, {QStringLiteral("title"), QStringLiteral("Brief v2")}}}});
    // The title written on B has to show up on A first. Only then does the next check mean
    // anything: pages is still 3 although the merged document did not contain it.
    ASSERT_TRUE(TestWait::until([&] { return row(a(), "notes", "n1").value("title") == QStringLiteral("Brief v2"); }));
    EXPECT_EQ(row(a(), "notes", "n1").value("pages").toInt(), 3);

    // Concurrent writes of two different fields, one on each side: both survive everywhere.
    write(a(), QStringLiteral("UPDATE notes SET pages = :p WHERE _id = :id"), {{"p", 4}, {"id", "n1"}});
    write(b(), QStringLiteral("UPDATE notes SET status = :s WHERE _id = :id"), {{"s", "closed"}, {"id", "n1"}});
    // Each store is asked for the field the other one wrote: A for status, B for pages. Waiting on
    // a store's own write would succeed at once and prove nothing.
    ASSERT_TRUE(TestWait::until([&] {
        return row(a(), "notes", "n1").value("status") == QStringLiteral("closed") && row(b(), "notes", "n1").value("pages") == 4;
    }));
    EXPECT_EQ(row(a(), "notes", "n1"), row(b(), "notes", "n1"));

    // DELETE travels, EVICT does not.
    write(a(), QStringLiteral("INSERT INTO notes DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "n2"}}}});
    write(a(), QStringLiteral("INSERT INTO notes DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "n3"}}}});
    // n1, n2 and n3 must all be on B before the next two statements. Otherwise n2 could be missing
    // merely because it had not arrived yet.
    ASSERT_TRUE(TestWait::until([&] { return seenOnB.size() == 3; }));
    write(a(), QStringLiteral("DELETE FROM notes WHERE _id = :id"), {{"id", "n2"}});
    write(a(), QStringLiteral("EVICT FROM notes WHERE _id = :id"), {{"id", "n3"}});
    ASSERT_TRUE(TestWait::until([&] { return row(b(), "notes", "n2").isEmpty(); }));
    // The eviction is issued after the deletion, so n2 being gone does not show that n3 will stay.
    // The extra time would let a wrongly sent eviction arrive; B should then still hold n1 and n3,
    // which makes two.
    TestWait::processEventsFor(300);
    EXPECT_FALSE(row(b(), "notes", "n3").isEmpty());
    EXPECT_TRUE(row(a(), "notes", "n3").isEmpty());
    EXPECT_EQ(seenOnB.size(), 2);
}

TEST_F(PeerStoreSyncTest, aCancelledSubscriptionStopsSyncingItsCollection)
{
    openInstances({"key", "key"});
    auto subscriptionA = a().registerSubscription(QStringLiteral("SELECT * FROM chat"));
    auto subscriptionB = b().registerSubscription(QStringLiteral("SELECT * FROM chat"));
    startAll();
    ASSERT_TRUE(TestWait::until([&] { return connected(a()) && connected(b()); }, 10000));
    write(a(), QStringLiteral("INSERT INTO chat DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "m1"}}}});
    ASSERT_TRUE(TestWait::until([&] { return !row(b(), "chat", "m1").isEmpty(); }));

    subscriptionB->cancel();
    // Gives the cancellation time to take effect before m2 is written, as otherwise m2 might still
    // be sent under the old subscription.
    TestWait::processEventsFor(200);
    write(a(), QStringLiteral("INSERT INTO chat DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "m2"}}}});
    // Rows of a collection B never followed do not reach it either.
    write(a(), QStringLiteral("INSERT INTO elsewhere DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "e1"}}}});
    // A row that stays away cannot be polled for, so this waits a fixed time before looking.
    TestWait::processEventsFor(500);
    EXPECT_TRUE(row(b(), "chat", "m2").isEmpty());
    EXPECT_TRUE(row(b(), "elsewhere", "e1").isEmpty());

    // Following it again brings what was missed.
    subscriptionB = b().registerSubscription(QStringLiteral("SELECT * FROM chat"));
    ASSERT_TRUE(TestWait::until([&] { return !row(b(), "chat", "m2").isEmpty(); }));
}

TEST_F(PeerStoreSyncTest, anAttachmentMadeOnOneDeviceIsFetchedOnTheOther)
{
    openInstances({"key", "key"});
    auto subscriptionA = a().registerSubscription(QStringLiteral("SELECT * FROM docs"));
    auto subscriptionB = b().registerSubscription(QStringLiteral("SELECT * FROM docs"));
    const QString source = appHome().path(QStringLiteral("package.zip"));
    // The pattern repeats every 251 bytes (i = 8 gives 248, i = 9 gives 279 % 251 = 28). As 251 is
    // an odd prime, a block shifted by a power of two would not match, so misplaced pieces show in
    // the final comparison.
    QByteArray content;
    for (int i = 0; i < 700000; ++i)
        content.append(char(i * 31 % 251));
    {
        // The inner scope closes the file, which flushes Qt's write buffer before newAttachment
        // reads it by path.
        QFile file(source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    OVError error;
    const auto token = a().newAttachment(source, {{"modifiedDate", "1700000000.5"}, {"name", "package.zip"}}, &error);
    ASSERT_TRUE(token) << error.description().toStdString();
    write(a(), QStringLiteral("INSERT INTO docs DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", "d1"}, {"attachment", *token}}}});
    startAll();
    ASSERT_TRUE(TestWait::until([&] { return !row(b(), "docs", "d1").isEmpty(); }, 10000));

    // The events and the context object are declared before the fetcher and so outlive it.
    QList<OVPeerStoreAttachmentFetchEvent> events;
    QObject context;
    auto fetcher = b().fetchAttachment(row(b(), "docs", "d1").value("attachment"), &context,
                                       [&](const OVPeerStoreAttachmentFetchEvent &event) { events.append(event); }, &error);
    ASSERT_TRUE(fetcher) << error.description().toStdString();
    ASSERT_TRUE(TestWait::until([&] {
        return !events.isEmpty() && events.last().type == OVPeerStoreAttachmentFetchEvent::Type::Completed;
    }, 10000));
    // At least one progress event has to come before the completion; with fewer, the loop below
    // would check nothing.
    ASSERT_GE(events.size(), 2);
    qint64 last = 0;
    // Stops short of the last event, which is the completion. Progress must grow strictly from
    // above 0 and end at exactly 700000, so a repeated count fails as well.
    for (qsizetype i = 0; i + 1 < events.size(); ++i) {
        EXPECT_EQ(events.at(i).type, OVPeerStoreAttachmentFetchEvent::Type::Progress);
        EXPECT_GT(events.at(i).downloadedBytes, last);
        EXPECT_EQ(events.at(i).totalBytes, content.size());
        last = events.at(i).downloadedBytes;
    }
    EXPECT_EQ(last, content.size());
    const OVPeerStoreAttachment attachment = events.last().attachment;
    EXPECT_EQ(attachment.data().value_or(QByteArray()), content);
    EXPECT_EQ(attachment.metadata().value("modifiedDate"), QStringLiteral("1700000000.5"));
    EXPECT_EQ(attachment.metadata().value("name"), QStringLiteral("package.zip"));
    // The fetched bytes must lie in B's own folder, not at the source path that A was given.
    EXPECT_TRUE(attachment.path().startsWith(appHome().path(QStringLiteral("device1"))));

    // A token for bytes nobody has: every peer says so, the fetch reports deleted.
    QVariantMap missing = OVPeerStoreAttachmentToken::make(QByteArray(64, 'a'), 10, {});
    std::optional<OVPeerStoreAttachmentFetchEvent> gone;
    auto missingFetcher = b().fetchAttachment(missing, nullptr, [&](const OVPeerStoreAttachmentFetchEvent &e) { gone = e; });
    ASSERT_TRUE(TestWait::until([&] { return gone.has_value(); }));
    EXPECT_EQ(gone->type, OVPeerStoreAttachmentFetchEvent::Type::Deleted);
    // A path in place of an attachment id is refused by the call itself: no fetcher is returned,
    // so no event is waited for.
    EXPECT_FALSE(b().fetchAttachment(QVariantMap{{"_attachment", "../etc/passwd"}, {"len", 1}}, nullptr, {}, &error));
}

TEST_F(PeerStoreSyncTest, presenceCountsPeersAndTheirConnections)
{
    openInstances({"key", "key", "key"});
    QList<int> countsOnA;
    // Notes a count only when it differs from the last one, so graphs with 0, 0, 1, 2, 2 peers
    // leave 0, 1, 2.
    auto observer = a().observePresence(nullptr, [&](const OVPeerStorePresenceGraph &graph) {
        if (countsOnA.isEmpty() || countsOnA.last() != graph.remotePeers.size())
            countsOnA.append(int(graph.remotePeers.size()));
    });
    startAll();
    // With three stores each must see the other two. That gives A two connections of its own,
    // while each remote peer it lists has one.
    ASSERT_TRUE(TestWait::until([&] { return connected(a(), 2) && connected(b(), 2) && connected(*stores.at(2), 2); }, 15000));
    const OVPeerStorePresenceGraph graph = a().presenceGraph();
    EXPECT_EQ(graph.localPeer.deviceName, QStringLiteral("Device 0"));
    EXPECT_EQ(graph.localPeer.connections.size(), 2);
    QStringList names;
    for (const OVPeerStorePeer &peer : graph.remotePeers) {
        names.append(peer.deviceName);
        EXPECT_EQ(peer.address, QStringLiteral("127.0.0.1"));
        EXPECT_FALSE(peer.peerKey.isEmpty());
        ASSERT_EQ(peer.connections.size(), 1);
        EXPECT_FALSE(peer.connections.first().transport.isEmpty());
    }
    // Sorted because the order in which peers are listed is not part of the check.
    names.sort();
    EXPECT_EQ(names, (QStringList{"Device 1", "Device 2"}));

    stores.at(2)->stopSync();
    ASSERT_TRUE(TestWait::until([&] { return connected(a(), 1); }));
    b().stopSync();
    ASSERT_TRUE(TestWait::until([&] { return connected(a(), 0); }));
    EXPECT_FALSE(a().presenceGraph().remotePeers.size());
    // The observer was registered before sync started, so the first count it notes has to be 0.
    // Passing through 2 is required, but an intermediate 1 is not.
    EXPECT_EQ(countsOnA.first(), 0);
    EXPECT_EQ(countsOnA.last(), 0);
    EXPECT_TRUE(countsOnA.contains(2));
    observer->cancel();
}

TEST_F(PeerStoreSyncTest, aWrongKeyOrAppIDGivesNoSyncAndNoPresence)
{
    // Device 0 and 1 share a key; device 2 knows another; device 3 belongs to another app id.
    openInstances({"key", "key", "wrong", "key"}, {"app", "app", "app", "other-app"});
    for (auto &store : stores) {
        // Stored in the fixture because a handle local to the loop would be released at the end of
        // each pass.
        subscriptions.push_back(store->registerSubscription(QStringLiteral("SELECT * FROM notes")));
        // The device name serves as the row id, so each store starts with one row of its own and
        // the row counts at the end tell whose rows arrived.
        write(*store, QStringLiteral("INSERT INTO notes DOCUMENTS (:doc)"), {{"doc", QVariantMap{{"_id", store->deviceName()}}}});
    }
    int presenceChangesOnWrongKey = 0;
    auto observer = stores.at(2)->observePresence(nullptr, [&](const OVPeerStorePresenceGraph &graph) {
        // Adds up peers over all calls, so even a peer that appeared briefly and left again would
        // keep the sum from being 0.
        presenceChangesOnWrongKey += int(graph.remotePeers.size());
    });
    startAll();
    ASSERT_TRUE(TestWait::until([&] { return connected(a()) && connected(b()); }, 10000));
    // A and B have met by now; this leaves the other two about 15 announce intervals of 100 ms in
    // which a wrong connection could show.
    TestWait::processEventsFor(1500);
    EXPECT_EQ(a().presenceGraph().remotePeers.size(), 1);
    EXPECT_EQ(a().presenceGraph().remotePeers.first().deviceName, QStringLiteral("Device 1"));
    EXPECT_TRUE(connected(*stores.at(2), 0));
    EXPECT_TRUE(connected(*stores.at(3), 0));
    EXPECT_EQ(presenceChangesOnWrongKey, 0);
    const auto rowsOn = [](OVPeerStore &store) { return store.execute(QStringLiteral("SELECT * FROM notes"))->items.size(); };
    EXPECT_EQ(rowsOn(a()), 2);
    EXPECT_EQ(rowsOn(*stores.at(2)), 1);
    EXPECT_EQ(rowsOn(*stores.at(3)), 1);
}

}
