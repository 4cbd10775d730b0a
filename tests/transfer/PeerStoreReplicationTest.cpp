// Two store instances of two devices on loopback, syncing for real: what each device wrote while
// they were apart, and how the rows read once they meet again.
#include "peerstore/PeerStoreTestSupport.h"

#include "platform/peerstore/OVPeerStore.h"
#include "platform/peerstore/OVPeerStoreRecord.h"
#include "support/TestAppHome.h"
#include "support/TestLogCapture.h"
#include "support/TestWait.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// One statement serves new documents and edits: when the _id exists already, the given fields are
// merged into the row. The test relies on this when it later writes r1 without its state.
const QString replicationInsert = QStringLiteral("INSERT INTO OrvantaBriefings DOCUMENTS (:doc) ON ID CONFLICT DO MERGE");

// Holds both devices in one process, each with its own folder, name and port. Tests write through
// either store and use meet() and part() to decide when the two exchange anything.
class PeerStoreReplication : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Both ports are picked in one call. Alpha gets the first and Bravo the second as its own,
        // and both configurations receive the whole list.
        const QList<quint16> ports = PeerStoreTestSupport::freeUdpPorts(2);
        OVError error;
        alpha = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("alpha")), QStringLiteral("Alpha"),
                                                                      ports.at(0), ports),
                                  &error);
        bravo = OVPeerStore::open(PeerStoreTestSupport::configuration(appHome().path(QStringLiteral("bravo")), QStringLiteral("Bravo"),
                                                                      ports.at(1), ports),
                                  &error);
        ASSERT_TRUE(alpha && bravo) << error.description().toStdString();
        // Both sides subscribe to the same collection before any sync starts. The handles live in
        // the fixture, so the subscriptions last for the whole test.
        alphaSubscription = alpha->registerSubscription(QStringLiteral("SELECT * FROM OrvantaBriefings"));
        bravoSubscription = bravo->registerSubscription(QStringLiteral("SELECT * FROM OrvantaBriefings"));
    }
    void TearDown() override
    {
        // Handles are released before the stores they came from, and the stores before the app
        // home that contains their folders.
        alphaSubscription.reset();
        bravoSubscription.reset();
        alpha.reset();
        bravo.reset();
        TestAppHomeFixture::TearDown();
    }
    void meet()
    {
        // If Alpha fails to start, the && skips Bravo and the assertion reports it.
        ASSERT_TRUE(alpha->startSync() && bravo->startSync());
    }
    void part()
    {
        // Only the sync stops. Both stores stay open and take writes, which is what lets a test
        // make edits the other side has not seen.
        alpha->stopSync();
        bravo->stopSync();
    }
    static QVariantMap rowOf(OVPeerStore *store, const QString &id)
    {
        // A failed query and a missing row both come back as an empty map, so callers can poll
        // with isEmpty() or compare a value without handling errors.
        const auto result = store->execute(QStringLiteral("SELECT * FROM OrvantaBriefings WHERE _id = :id"), {{QStringLiteral("id"), id}});
        return result && !result->items.isEmpty() ? result->items.first().value() : QVariantMap();
    }
    static void write(OVPeerStore *store, const QString &statement, const QVariantMap &arguments)
    {
        OVError error;
        // The result is tested for success only; on failure the store's own description goes into
        // the test output.
        ASSERT_TRUE(store->execute(statement, arguments, &error)) << error.description().toStdString();
    }
    std::unique_ptr<OVPeerStore> alpha;
    std::unique_ptr<OVPeerStore> bravo;
    std::shared_ptr<OVPeerStoreHandle> alphaSubscription;
    std::shared_ptr<OVPeerStoreHandle> bravoSubscription;
};

TEST_F(PeerStoreReplication, EditsApartKeepEveryKeyTheDeleteDoesNotBeatALaterUpdateAndConflictsAreLogged)
{
    meet();
    const QVariantMap attributes{{QStringLiteral("DisplayName"), QStringLiteral("FRA-JFK")},
                                 {QStringLiteral("Comment"), QStringLiteral("crew")},
                                 {QStringLiteral("Gate"), QStringLiteral("A1")}};
    write(alpha.get(), replicationInsert,
          {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("r1")},
                                               {QStringLiteral("state"), QStringLiteral("2")},
                                               {QStringLiteral("briefingAttributes"), attributes}}}});
    write(alpha.get(), replicationInsert,
          {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("r2")}, {QStringLiteral("state"), QStringLiteral("2")}}}});
    // Both rows have to reach Bravo before the devices part. Otherwise Bravo's edits would not
    // start from Alpha's rows, and the merge checked below would be a different one.
    ASSERT_TRUE(TestWait::until([&] { return !rowOf(bravo.get(), QStringLiteral("r1")).isEmpty() && !rowOf(bravo.get(), QStringLiteral("r2")).isEmpty(); },
                                20000));

    // Apart: each device edits another key of the same map, and both the same key; Alpha deletes
    // r2, which Bravo updates afterwards.
    part();
    // Alpha's copy changes DisplayName and Gate and leaves Comment at "crew", although the whole
    // map is written.
    QVariantMap a = attributes;
    a.insert(QStringLiteral("DisplayName"), QStringLiteral("FRA-EWR"));
    a.insert(QStringLiteral("Gate"), QStringLiteral("B7"));
    write(alpha.get(), replicationInsert, {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("r1")}, {QStringLiteral("briefingAttributes"), a}}}});
    write(alpha.get(), QStringLiteral("DELETE FROM OrvantaBriefings WHERE _id = :id"), {{QStringLiteral("id"), QStringLiteral("r2")}});
    // The pause puts Bravo's writes later in time than Alpha's. The expected Gate and the return
    // of r2 both depend on that order.
    TestWait::processEventsFor(20);
    QVariantMap b = attributes;
    b.insert(QStringLiteral("Comment"), QStringLiteral("crew of two"));
    b.insert(QStringLiteral("Gate"), QStringLiteral("C3"));
    // Taking the key out and putting it back with the same value leaves Bravo's map unchanged at
    // this key. Alpha's "FRA-EWR" must still win, although Bravo wrote its map later: an unchanged
    // value does not count as an edit.
    b.remove(QStringLiteral("DisplayName"));
    b.insert(QStringLiteral("DisplayName"), QStringLiteral("FRA-JFK"));
    write(bravo.get(), replicationInsert, {{QStringLiteral("doc"), QVariantMap{{QStringLiteral("_id"), QStringLiteral("r1")}, {QStringLiteral("briefingAttributes"), b}}}});
    // Bravo still has r2 here, because Alpha's delete cannot reach it while the sync is stopped.
    write(bravo.get(), QStringLiteral("UPDATE OrvantaBriefings SET state = :state WHERE _id = :id"),
          {{QStringLiteral("state"), QStringLiteral("3")}, {QStringLiteral("id"), QStringLiteral("r2")}});

    TestLogCapture log;
    meet();
    // DisplayName comes from Alpha and Comment from Bravo, since one side alone changed each. Both
    // changed Gate, to B7 and then C3, and the later C3 stays.
    const QVariantMap expected{{QStringLiteral("DisplayName"), QStringLiteral("FRA-EWR")},
                               {QStringLiteral("Comment"), QStringLiteral("crew of two")},
                               {QStringLiteral("Gate"), QStringLiteral("C3")}};
    // Both stores are checked against the same values: it is not enough that one of them merged
    // correctly, they have to agree.
    for (OVPeerStore *store : {alpha.get(), bravo.get()}) {
        EXPECT_TRUE(TestWait::until([&] { return rowOf(store, QStringLiteral("r1")).value(QStringLiteral("briefingAttributes")).toMap() == expected; }, 20000))
            << QJsonDocument::fromVariant(rowOf(store, QStringLiteral("r1"))).toJson().toStdString();
        // The later update brings the deleted row back with what it wrote.
        EXPECT_TRUE(TestWait::until([&] { return rowOf(store, QStringLiteral("r2")).value(QStringLiteral("state")) == QLatin1String("3"); }, 20000))
            << QJsonDocument::fromVariant(rowOf(store, QStringLiteral("r2"))).toJson().toStdString();
    }
    // Both changed "Gate": the earlier value is dropped, and said so; the keys only one changed are no conflict.
    EXPECT_TRUE(log.contains(QStringLiteral("field briefingAttributes.Gate"))) << log.lines.join('\n').toStdString();
    // These checks for absence mean something because the waits above have already seen both
    // stores reach the merged state.
    EXPECT_FALSE(log.contains(QStringLiteral("field briefingAttributes.Comment")));
    EXPECT_FALSE(log.contains(QStringLiteral("field briefingAttributes.DisplayName")));
}

TEST(PeerStoreRecordMerge, AnUpdateInSequenceIsNoConflictAndOlderRecordsStillMerge)
{
    TestLogCapture log;
    // Works on bare records without a store or a sync, so the times can be chosen by hand.
    OVPeerStoreRecord first{QStringLiteral("c"), QStringLiteral("d"), {}, {}, {}, {}, {}};
    // The last argument is the time of the write, padded with zeros to a fixed width, then a colon
    // and the writer. The times in this test rise from 10000 to 20000 and 30000.
    first.setField(QStringLiteral("_id"), QStringLiteral("d"), QStringLiteral("0000000000010000:A"));
    first.setField(QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), 1}}, QStringLiteral("0000000000010000:A"));
    // The other device saw it and changed the key: an ordinary update.
    OVPeerStoreRecord second = first;
    second.setField(QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), 2}}, QStringLiteral("0000000000020000:B"));
    // merge() reports whether the receiving record changed. Here first takes k = 2, because
    // 20000:B is later than its own 10000:A.
    EXPECT_TRUE(first.merge(second));
    EXPECT_EQ(first.fields.value(QStringLiteral("m")).toMap().value(QStringLiteral("k")).toInt(), 2);
    // The other way round there is nothing left to take: first now holds what second has, so the
    // result is false.
    EXPECT_FALSE(second.merge(first));
    // second began as a copy of first, so its change follows on the value it replaces. A later
    // time alone is therefore not logged as a conflict.
    EXPECT_FALSE(log.contains(QStringLiteral("conflict")));

    // A record of an earlier version (no key times) merges as a whole field.
    OVPeerStoreRecord old{QStringLiteral("c"), QStringLiteral("d"), {}, {}, {}, {}, {}};
    // Fields and clocks are filled directly instead of through setField(), which leaves the record
    // with one time for the whole map and none for the key k.
    old.fields = {{QStringLiteral("_id"), QStringLiteral("d")}, {QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), 3}}}};
    old.clocks = {{QStringLiteral("_id"), QStringLiteral("0000000000030000:C")}, {QStringLiteral("m"), QStringLiteral("0000000000030000:C")}};
    // The field's time 30000:C is later than the key's 20000:B, so the old record's map is taken
    // over and k becomes 3.
    EXPECT_TRUE(first.merge(old));
    EXPECT_EQ(first.fields.value(QStringLiteral("m")).toMap().value(QStringLiteral("k")).toInt(), 3);
}

} // namespace
