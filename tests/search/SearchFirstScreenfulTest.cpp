// A search shows its first screenful before it has read its whole result: the index hands out the
// first ids of a result on their own, and they are the first of the whole reading.
#include "search/FullTextSearchFixture.h"

TEST_F(FullTextSearchFixture, AFirstScreenfulIsTheHeadOfTheWholeResult)
{
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE(database()->writeEntry(QStringLiteral("id-%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Version"),
                                           QStringLiteral("m"), QStringLiteral("holding pattern %1").arg(i)));
    const QString expression = OVFullTextQuery::documentationExpression(QStringLiteral("holding"));
    const QStringList all = database()->matchingIds(expression).value_or(QStringList());
    ASSERT_EQ(all.size(), 60);
    struct Case
    {
        int limit;
        qsizetype expected;
    };
    for (const Case &c : {Case{22, 22}, Case{1, 1}, Case{0, 0}, Case{60, 60}, Case{500, 60}, Case{-1, 60}})
        EXPECT_EQ(database()->matchingIds(expression, {}, nullptr, c.limit).value_or(QStringList()), all.mid(0, c.expected))
            << c.limit;
}
