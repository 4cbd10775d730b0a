// The briefings tab of the app as app/main.cpp builds it, over a store written before the briefing
// states had a type of their own: the same groups, the same state words, in day and night.
#include "BriefingStoredStatesList.h"
#include "support/AssembledApp.h"

#include "core/OVPathUtilities.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class BriefingStoredStatesRoad : public AssembledAppFixture
{
};

TEST_F(BriefingStoredStatesRoad, TheTabListsAnOlderStoresBriefingsByTheirStoredStates)
{
    // The older store (BriefingStoredStatesList.h) as the app's own, before it starts.
    OVPathUtilities::createOrvantaFolders();
    const QString store = QDir(OVPathUtilities::orvantaDatabaseFolderPath()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    ASSERT_TRUE(QDir().mkpath(OVPathUtilities::orvantaDatabaseFolderPath()));
    ASSERT_TRUE(QFile::copy(TestPaths::dataFile(QStringLiteral("briefings/states-store.sqlite")), store));
    QFile::setPermissions(store, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_NE(startApp(Generation::Second), nullptr);
    ASSERT_TRUE(openTab(QStringLiteral("Briefing"))) << tabTitles().join(", ").toStdString();
    BriefingListViewController *list = nullptr;
    ASSERT_TRUE(waitFor([&] { return (list = findVisible<BriefingListViewController>()) && list->tableView()->count() > 0; }));
    EXPECT_EQ(briefingListRows(*list), briefingListRowsOfTheStatesStore());
    useTheme(true);
    grab(QStringLiteral("briefing-stored-states-day"));
    useTheme(false);
    grab(QStringLiteral("briefing-stored-states-night"));
}

} // namespace
