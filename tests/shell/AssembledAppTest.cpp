// The app as app/main.cpp assembles it, reached the way a crew member reaches it: started, signed
// in on the home tab's panel and synchronised by clicks against the fake operator server with the
// demo operator's content, in both server generations.
#include "support/AssembledApp.h"

#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/OVPersistency.h"
#include "shell/OVAppRoot.h"
#include "core/OVAppCoreServices.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "ui/OVCustomSplitViewController.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "support/operator/DemoDataSet.h"

#include <QMainWindow>
#include <QPointer>
#include <gtest/gtest.h>

namespace {

class AssembledApp : public AssembledAppFixture, public ::testing::WithParamInterface<AssembledAppFixture::Generation>
{
};

using AssembledAppSeams = AssembledAppFixture;

TEST_P(AssembledApp, ACrewMemberSignsInSynchronisesAndFindsTheOperatorsDocuments)
{
    publishDemoContent();
    QMainWindow *mainWindow = startApp(GetParam());
    ASSERT_NE(mainWindow, nullptr);
    EXPECT_TRUE(mainWindow->isVisible());
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();

    QStringList titles;
    for (Document *document : CoreDataHelper::getAllDocuments(OVPersistency::sharedPersistency()->managedObjectContext()))
        titles << document->displayName();
    for (const QString &title : DemoDataSet::documentTitles())
        EXPECT_TRUE(titles.contains(title)) << title.toStdString() << " missing from " << titles.join(", ").toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Documentation"))) << tabTitles().join(", ").toStdString();
}

// Every seam a lower floor waits for is filled once the app has started as app/main.cpp starts
// it; a name here is a road of the app that ends.
TEST_F(AssembledAppSeams, NoSeamIsLeftEmptyOnceTheAppHasStarted)
{
    ASSERT_NE(startApp(), nullptr);
    EXPECT_EQ(OVAppRoot::emptySeams(), QStringList());
    EXPECT_FALSE(logText().contains(QStringLiteral("not installed"))) << logText().toStdString();
    // A seam that goes empty is named.
    OVTransferAreaHooks::shared().showBackup = nullptr;
    OVAppCoreServices::current().switchToModuleTab = nullptr;
    EXPECT_EQ(OVAppRoot::emptySeams(),
              (QStringList{QStringLiteral("OVAppCoreServices::switchToModuleTab"), QStringLiteral("OVTransferAreaHooks::showBackup")}));
}

// The star on the documentation tab's own bar, as the app's root sets it up, opens the favourites
// popover; a second star opens it afresh after it closed. Grabbed in both themes.
TEST_F(AssembledAppSeams, TheStarOfTheDocumentationBarOpensTheFavourites)
{
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(openTab(QStringLiteral("Documentation"))) << tabTitles().join(", ").toStdString();
    OVCustomSplitViewController *split = nullptr;
    ASSERT_TRUE(waitFor([&split] {
        split = findVisible<OVCustomSplitViewController>();
        return split != nullptr;
    }));
    for (int round = 0; round < 2; ++round) {
        QWidget *star = split->widgetForBarButtonItem(split->favoritesButton());
        ASSERT_TRUE(star && star->isVisible());
        click(star);
        OVFavoritesViewController *popover = nullptr;
        ASSERT_TRUE(waitFor([&popover] {
            popover = findVisible<OVFavoritesViewController>();
            return popover != nullptr;
        })) << "round " << round;
        if (round == 0) {
            for (const bool day : {true, false}) {
                useTheme(day);
                grab(day ? QStringLiteral("favourites-popover-day") : QStringLiteral("favourites-popover-night"), popover);
            }
        }
        QPointer<OVFavoritesViewController> open(popover);
        popover->close();
        EXPECT_TRUE(waitFor([&open] { return open.isNull() || !open->isVisible(); }));
    }
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, AssembledApp,
                         ::testing::Values(AssembledAppFixture::Generation::First, AssembledAppFixture::Generation::Second),
                         [](const auto &info) {
                             return info.param == AssembledAppFixture::Generation::First ? std::string("First") : std::string("Second");
                         });

}
