#include "support/AssembledApp.h"
#include "support/TestWait.h"

// The operator's permissions as the demo server grants them (the fixture it serves), met as a
// newcomer meets them: after the first synchronisation every module the demo serves has its tab.
class DemoPermissionsTabs : public AssembledAppFixture
{
};

TEST_F(DemoPermissionsTabs, AfterTheFirstSynchronisationAllTenTabsShow)
{
    publishDemoContent();
    ASSERT_TRUE(startApp());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    const QStringList wanted = {QStringLiteral("eForms"), QStringLiteral("Transfer Area"), QStringLiteral("Web-Interface")};
    EXPECT_TRUE(waitFor([this, &wanted] {
        const QStringList titles = tabTitles();
        return std::all_of(wanted.cbegin(), wanted.cend(), [&titles](const QString &title) { return titles.contains(title); });
    })) << tabTitles().join(", ").toStdString();
    EXPECT_EQ(tabTitles().size(), 10) << tabTitles().join(", ").toStdString();
    grab(QStringLiteral("demo-permissions-tabs"));
}
