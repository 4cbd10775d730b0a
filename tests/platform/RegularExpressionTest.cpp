/*
 * Checks that matches() gives a list of matches, each a list of group ranges, and that a broken
 * pattern or one past its time limit gives no list and fills the error.
 */
#include "platform/icu/OVRegularExpression.h"

#include <gtest/gtest.h>

namespace {

TEST(RegularExpression, MatchesWithGroupsAndCase)
{
    const OVRegularExpression sensitive(QStringLiteral("(ab)(c)?"));
    const OVRegularExpression insensitive(QStringLiteral("(ab)(c)?"), OVRegularExpression::CaseInsensitive);
    EXPECT_FALSE(sensitive.matchesAnywhere(QStringLiteral("AB")));
    EXPECT_TRUE(insensitive.matchesAnywhere(QStringLiteral("AB")));

    const auto matches = insensitive.matches(QStringLiteral("ab ABC x"));
    ASSERT_TRUE(matches);
    ASSERT_EQ(matches->size(), 2);
    EXPECT_EQ(matches->at(0).size(), 3);
    EXPECT_EQ(matches->at(0).at(0).length, 2);
    // The optional group took no part in "ab" and says so with start -1; in "ABC", which begins at
    // 3, it starts at 5.
    EXPECT_EQ(matches->at(0).at(2).start, -1);
    EXPECT_EQ(matches->at(1).at(0).start, 3);
    EXPECT_EQ(matches->at(1).at(2).start, 5);
    EXPECT_EQ(insensitive.matches(QStringLiteral("ab ab ab"), 2)->size(), 2);

    // Empty matches advance instead of looping.
    EXPECT_EQ(OVRegularExpression(QStringLiteral("x*")).matches(QStringLiteral("abc"))->size(), 4);
}

TEST(RegularExpression, RunawayAndBadPatternsGiveNothing)
{
    OVError error;
    EXPECT_FALSE(OVRegularExpression(QStringLiteral("(")).matches(QStringLiteral("a"), -1, &error));
    EXPECT_EQ(error.code(), 1);

    // With the b at the end no match is possible, and the nested repeats can split the 40 letters
    // in a vast number of ways before giving up.
    OVRegularExpression runaway(QStringLiteral("(a+)+$"));
    runaway.setTimeLimit(5);
    error = {};
    EXPECT_FALSE(runaway.matches(QString(40, QLatin1Char('a')) + QLatin1Char('b'), -1, &error));
    EXPECT_TRUE(error.text().contains(QStringLiteral("took too long")));
}

} // namespace
