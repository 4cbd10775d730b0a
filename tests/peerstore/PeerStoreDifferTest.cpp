// The live-query differ: what changed between two complete results, row by row.
#include "platform/peerstore/OVPeerStoreDiffer.h"

#include <gtest/gtest.h>

namespace {

// Runs OVPeerStoreDiffer over pairs of complete results and compares the index sets it returns.
// The table test calls diff twice on one differ: the first call only sets the baseline, and the
// second gives the change that is checked. Insertions, updates and the second number of a move
// index the new result, while deletions and the first number of a move index the previous one. The
// small builders make the rows, with or without an _id.
OVPeerStoreQueryResultItem item(const QVariant &id, const QVariantMap &fields = {})
{
    QVariantMap value = fields;
    // An invalid QVariant leaves _id out altogether, while a null QString is still a valid
    // QVariant and is stored as an _id.
    if (id.isValid())
        value.insert(QStringLiteral("_id"), id);
    return OVPeerStoreQueryResultItem(value);
}

OVPeerStoreQueryResultItem row(const char *id, int version = 0)
{
    return item(QString::fromLatin1(id), {{QStringLiteral("v"), version}});
}

using Set = std::set<qint64>;
using Moves = QList<OVPeerStoreQueryIndexMove>;

struct DifferCase
{
    const char *name;
    QList<OVPeerStoreQueryResultItem> previous;
    QList<OVPeerStoreQueryResultItem> next;
    Set insertions;
    Set updates;
    Moves moves;
    Set deletions;
};

class PeerStoreDifferTableTest : public ::testing::TestWithParam<DifferCase>
{
};

TEST_P(PeerStoreDifferTableTest, reportsTheChange)
{
    const DifferCase &c = GetParam();
    OVPeerStoreDiffer differ;
    differ.diff(c.previous);
    const OVPeerStoreQueryItemsDiff diff = differ.diff(c.next);
    EXPECT_EQ(diff.insertions, c.insertions);
    EXPECT_EQ(diff.updates, c.updates);
    EXPECT_EQ(diff.moves, c.moves);
    EXPECT_EQ(diff.deletions, c.deletions);
    // The next call compares with what is kept here, so this must be the new result even when the
    // diff is empty.
    EXPECT_EQ(differ.previousItems(), c.next);
}

const QVariantMap nullField{{QStringLiteral("x"), QVariant::fromValue(nullptr)}};

// Traced for movedAndChanged: B goes from index 1 to 0, giving the move {1, 0}; its v goes from 1
// to 2, so new index 0 is also an update; A was at old index 0, so 0 is deleted. A shift caused by
// an insertion ahead counts as a move too, as insertedAtFront shows. The names become test names,
// so they must stay unique.
INSTANTIATE_TEST_SUITE_P(
    Cases, PeerStoreDifferTableTest,
    ::testing::Values(
        DifferCase{"bothEmpty", {}, {}, {}, {}, {}, {}},
        DifferCase{"allGone", {row("A"), row("B"), row("C")}, {}, {}, {}, {}, {0, 1, 2}},
        DifferCase{"unchanged", {row("A"), row("B")}, {row("A"), row("B")}, {}, {}, {}, {}},
        DifferCase{"swapped", {row("A"), row("B")}, {row("B"), row("A")}, {}, {}, {{1, 0}, {0, 1}}, {}},
        DifferCase{"insertedAtFront", {row("A"), row("B")}, {row("X"), row("A"), row("B")}, {0}, {}, {{0, 1}, {1, 2}}, {}},
        DifferCase{"changedInPlace", {row("A", 1)}, {row("A", 2)}, {}, {0}, {}, {}},
        DifferCase{"movedAndChanged", {row("A"), row("B", 1)}, {row("B", 2)}, {}, {0}, {{1, 0}}, {0}},
        DifferCase{"nullEqualsAbsent", {item(QStringLiteral("A"), nullField)}, {item(QStringLiteral("A"))}, {}, {}, {}, {}},
        DifferCase{"numbersByValue", {item(QStringLiteral("A"), {{QStringLiteral("n"), 1}})},
                   {item(QStringLiteral("A"), {{QStringLiteral("n"), 1.0}})}, {}, {}, {}, {}},
        DifferCase{"nestedChange",
                   {item(QStringLiteral("A"), {{QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), QVariantList{1, 2}}}}})},
                   {item(QStringLiteral("A"), {{QStringLiteral("m"), QVariantMap{{QStringLiteral("k"), QVariantList{1, 3}}}}})},
                   {}, {0}, {}, {}},
        // Rows without a usable id are new on every call and never reported gone.
        DifferCase{"unidentifiedAlwaysNew", {row("A"), item(5)}, {row("A"), item(5), item(QString())}, {1, 2}, {}, {}, {}},
        DifferCase{"unidentifiedNeverDeleted", {item(QVariant()), item(QVariantMap())}, {}, {}, {}, {}, {}},
        // A repeated id keeps its last position: only that one is deleted.
        DifferCase{"repeatedPreviousID", {row("A"), row("A")}, {row("C")}, {0}, {}, {}, {1}},
        // The same id twice in the new result: both compare with the previous row.
        DifferCase{"repeatedNewID", {row("A", 1)}, {row("A", 1), row("A", 2)}, {}, {1}, {{0, 1}}, {}}),
    [](const ::testing::TestParamInfo<DifferCase> &caseInfo) { return std::string(caseInfo.param.name); });

TEST(PeerStoreDifferTest, firstCallInsertsEverythingAndKeepsTheResult)
{
    OVPeerStoreDiffer differ;
    const QList<OVPeerStoreQueryResultItem> items{row("A"), item(QVariant()), row("B")};
    const OVPeerStoreQueryItemsDiff diff = differ.diff(items);
    // Index 1 has no id and still counts as an insertion.
    EXPECT_EQ(diff.insertions, (Set{0, 1, 2}));
    EXPECT_TRUE(diff.updates.empty() && diff.moves.isEmpty() && diff.deletions.empty());
    EXPECT_EQ(differ.previousItems(), items);

    // A reset is a new differ: everything is new again.
    differ = OVPeerStoreDiffer();
    EXPECT_EQ(differ.diff(items).insertions, (Set{0, 1, 2}));
}

}
