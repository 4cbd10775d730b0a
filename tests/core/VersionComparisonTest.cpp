/*
 * Checks version ordering through a table run in both directions, then the splitting and
 * classifying of parts beneath it. Each table row becomes its own test, which also holds the
 * OVUtilities entry point to the same answer as OVVersionComparison.
 */
#include "core/OVUtilities.h"
#include "core/OVVersionComparison.h"

#include <gtest/gtest.h>

namespace {

// Expected is the result of comparing a with b: 1, 0 or -1.
struct VersionCase
{
    const char *a;
    const char *b;
    int expected;
};

class VersionOrdering : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionOrdering, OrdersBothWays)
{
    const VersionCase c = GetParam();
    const QString a = QString::fromUtf8(c.a);
    const QString b = QString::fromUtf8(c.b);
    EXPECT_EQ(OVVersionComparison::compareVersion(a, b), c.expected) << c.a << " vs " << c.b;
    // Swapping the arguments must flip the sign; a 0 stays 0.
    EXPECT_EQ(OVVersionComparison::compareVersion(b, a), -c.expected) << c.b << " vs " << c.a;
    EXPECT_EQ(OVUtilities::compareVersion(a, b), c.expected);
}

// Numbers compare by value, so 10 beats 9, and any separator equals another. When one version ends
// first, a further separator makes the longer one greater (1.2 before 1.2.0), but further text
// makes it smaller (1.2b before 1.2). In 1a2 against 1a.2, the third part is a number against a
// separator, and the number wins.
INSTANTIATE_TEST_SUITE_P(Table, VersionOrdering,
                         ::testing::Values(VersionCase{"1.2.10", "1.2.9", 1}, VersionCase{"1.2", "1.2.0", -1},
                                           VersionCase{"1.2", "1.2b", 1}, VersionCase{"1.2a", "1.2b", -1},
                                           VersionCase{"1-2", "1.2", 0}, VersionCase{"1 2", "1.2", 0},
                                           VersionCase{"1a2", "1a.2", 1}, VersionCase{"", "", 0},
                                           VersionCase{"", "1", -1}, VersionCase{"", "a", 1},
                                           VersionCase{"10", "9", 1}, VersionCase{"2.0", "10.0", -1},
                                           VersionCase{"1.2B", "1.2a", -1}, // case-sensitive, ordinal
                                           VersionCase{"3.4.5", "3.4.5", 0},
                                           // digit runs beyond 64 bits saturate instead of wrapping
                                           VersionCase{"1.99999999999999999999", "1.5", 1}));

TEST(VersionComparison, SplitsIntoRunsAndSingleSeparators)
{
    EXPECT_EQ(OVVersionComparison::splitVersionString(QStringLiteral("1.10b2")),
              (QStringList{"1", ".", "10", "b", "2"}));
    // Adjacent separators stay separate parts, whereas digits and letters group into runs.
    EXPECT_EQ(OVVersionComparison::splitVersionString(QStringLiteral("1..2")), (QStringList{"1", ".", ".", "2"}));
    EXPECT_TRUE(OVVersionComparison::splitVersionString(QString()).isEmpty());
    using Kind = OVVersionComparison::PartKind;
    EXPECT_EQ(OVVersionComparison::typeOfCharacter(QStringLiteral("7")), Kind::Number);
    EXPECT_EQ(OVVersionComparison::typeOfCharacter(QStringLiteral("beta")), Kind::Text);
    EXPECT_EQ(OVVersionComparison::typeOfCharacter(QStringLiteral("-")), Kind::Separator);
    EXPECT_EQ(OVVersionComparison::typeOfCharacter(QStringLiteral("\n")), Kind::Separator);
}

} // namespace
