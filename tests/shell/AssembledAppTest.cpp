// The app as app/main.cpp assembles it, reached the way a crew member reaches it: started, signed
// in on the home tab's panel and synchronised by clicks against the fake operator server with the
// demo operator's content, in both server generations.
#include "support/AssembledApp.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/OVPersistency.h"
#include "epub/screens/BookReaderContainer.h"
#include "platform/application/OVSingleInstance.h"
#include "platform/application/OVURLOpener.h"
#include "shell/OVAppProcess.h"
#include "shell/OVAppRoot.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "ui/OVCustomSplitViewController.h"
#include "support/WindowInput.h"
#include "support/operator/DemoDataSet.h"
#include "ui/OVTableView.h"
#include "weblinks/screens/WebLinkViewCell.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <atomic>
#include <thread>

namespace {

class AssembledApp : public AssembledAppFixture, public ::testing::WithParamInterface<AssembledAppFixture::Generation>
{
};

using AssembledAppSeams = AssembledAppFixture;

TEST_P(AssembledApp, ACrewMemberSignsInSynchronisesAndFindsTheOperatorsDocuments)
{
    OVSeams::forgetReachedEmpty();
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
    // No road of the sign-in, the run or the tab reached a seam nobody filled.
    EXPECT_EQ(OVSeams::reachedEmpty(), QStringList());
}

// Every seam a lower floor waits for is filled once the app has started as app/main.cpp starts
// it; a name here is a road of the app that ends. The seams come from the registry each seam
// joins where it is declared, so the walk sees a seam nobody listed.
TEST_F(AssembledAppSeams, NoSeamIsLeftEmptyOnceTheAppHasStarted)
{
    ASSERT_NE(startApp(), nullptr);
    EXPECT_EQ(OVAppRoot::emptySeams(), QStringList());
    EXPECT_FALSE(logText().contains(QStringLiteral("not installed"))) << logText().toStdString();
    QStringList names;
    for (const OVSeams::Seam &seam : OVAppRoot::seams())
        names << seam.name;
    for (const char *seam : {"OVDocumentViewer::setBookOpener", "OVURLOpener::setRefusalReporter", "OVTransferAreaHooks::showBackup",
                             "OVAppCoreServices::switchToModuleTab", "OVAlertPresenter::current",
                             "OVDocumentPaneScreens::setFolderScreenMaker", "OVSynchronization::setMenuXMLLoader",
                             "OVDocumentManager::Hooks::showAlert", "OVServerStatusManager20::setModules",
                             "OVPeerStoreCollectionMakers::makeBriefingManager",
                             "OVDocumentViewControllerConfiguratorFactory::registerConfiguratorMaker(NoticesModule)",
                             "OVBiometricAuthenticationHelper::current", "OVAppURLHandler::setSignOut",
                             "OVSessionCredentials::setSessionProvider"})
        EXPECT_TRUE(names.contains(QLatin1String(seam))) << seam << " is not in the registry";
}

// Each seam of the registry, taken away in turn, is named by the assembled app, and only the ones
// taken are; a new start fills them all again.
TEST_F(AssembledAppSeams, EachSeamTakenAwayIsNamed)
{
    ASSERT_NE(startApp(), nullptr);
    const QList<OVSeams::Seam> seams = OVAppRoot::seams();
    ASSERT_GT(seams.size(), 60);
    QStringList taken;
    for (const OVSeams::Seam &seam : seams) {
        ASSERT_TRUE(seam.filled()) << seam.name.toStdString();
        seam.empty();
        taken << seam.name;
        taken.sort();
        ASSERT_EQ(OVAppRoot::emptySeams().join(", ").toStdString(), taken.join(", ").toStdString())
            << "after taking " << seam.name.toStdString();
    }
    ASSERT_NE(restartApp(), nullptr);
    EXPECT_EQ(OVAppRoot::emptySeams(), QStringList());
}

// A road that reaches a seam nobody filled ends there loudly: a link to the documentation with
// the tab switch taken away names that seam in the log, once however often the road is taken,
// and the app lists it among the seams reached empty.
TEST_F(AssembledAppSeams, ARoadThatReachesAnEmptySeamNamesItOnce)
{
    ASSERT_NE(startApp(), nullptr);
    OVSeams::forgetReachedEmpty();
    ASSERT_TRUE(OVSeams::empty(QStringLiteral("OVAppCoreServices::switchToModuleTab")));
    root()->openLink(QStringLiteral("orvanta://documentation"));
    ASSERT_TRUE(waitFor([] { return !OVSeams::reachedEmpty().isEmpty(); })) << logText().toStdString();
    // Once more, straight through the app's URL handler, which takes it at once.
    ASSERT_TRUE(OVOrvantaAppCore::shared()->appURLHandler()->openURL(QUrl(QStringLiteral("orvanta://documentation")), {}));
    EXPECT_EQ(OVSeams::reachedEmpty(), QStringList{QStringLiteral("OVAppCoreServices::switchToModuleTab")});
    const QString line = QStringLiteral("Seam not installed: OVAppCoreServices::switchToModuleTab");
    EXPECT_EQ(logText().count(line), 1) << logText().toStdString();
}

// The tests' app is started by the process's own steps, as app/main.cpp starts it: it creates
// its files for the user alone and holds the single-instance socket of its home, so that a later
// launch hands its link to it; once it has quit, the socket is free again.
TEST_F(AssembledAppSeams, TheTestsAppHoldsTheFileMaskAndTheSingleInstanceSocket)
{
    ASSERT_NE(startApp(), nullptr);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mask & 0777, 0077u);
    OVSingleInstance *instance = process()->singleInstance();
    ASSERT_NE(instance, nullptr);
    EXPECT_TRUE(instance->isListening());
    EXPECT_EQ(instance->serverName(), OVSingleInstance::defaultServerName());
    EXPECT_FALSE(OVSingleInstance().listen()) << "a second instance took the socket of a running app";

    QStringList received;
    QObject::connect(instance, &OVSingleInstance::urlReceived, instance, [&received](const QString &url) { received << url; });
    std::atomic<bool> handedOver = false;
    std::thread laterLaunch([&handedOver, name = instance->serverName()] {
        handedOver = OVSingleInstance::sendToRunningInstance(name, QStringList{QStringLiteral("orvanta://news")});
    });
    EXPECT_TRUE(waitFor([&received] { return !received.isEmpty(); })) << "the running app took no request";
    laterLaunch.join();
    EXPECT_TRUE(handedOver);
    EXPECT_EQ(received, QStringList{QStringLiteral("orvanta://news")});

    quitApp();
    OVSingleInstance next;
    EXPECT_TRUE(next.listen()) << "the socket outlived the app";
}

// The documentation tab's ePub opens in the app's own book reader, reached by clicks in the main
// window of the app as app/main.cpp starts it (not handed to the desktop).
TEST_F(AssembledAppSeams, AnEpubOfTheDocumentationTabOpensInTheBookReader)
{
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    int handedToTheDesktop = 0;
    OVURLOpener::setOpenHandler([&handedToTheDesktop](const QUrl &) {
        ++handedToTheDesktop;
        return true;
    });
    ASSERT_TRUE(openDocumentByClicks(QStringLiteral("Radiotelephony"), QStringLiteral("Radiotelephony Phrasebook")));
    EXPECT_TRUE(waitFor([] { return findVisible<BookReaderContainer>() != nullptr; }, 30000)) << visibleAlerts().join('\n').toStdString();
    EXPECT_EQ(handedToTheDesktop, 0);
    OVURLOpener::setOpenHandler({});
}

// A link the desktop takes and then refuses (no program opened it) is said to the crew by an
// alert that names it: the operator's web link, clicked in the Web-Interface tab of the app as
// app/main.cpp starts it, goes to a desktop opener that ends without opening anything.
TEST_F(AssembledAppSeams, ALinkTheDesktopRefusesIsAnAlertNamingIt)
{
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    const QString opener = appHome().writeScript(QStringLiteral("opens-nothing"), "exit 3");
    OVURLOpener::setDesktopOpener(opener, 5000);

    ASSERT_TRUE(openTab(QStringLiteral("Web-Interface"))) << tabTitles().join(", ").toStdString();
    WebLinkViewCell *row = nullptr;
    ASSERT_TRUE(waitFor([&row] {
        // The row once its table has laid it out where the table takes a click for it, and
        // nothing lies over it (the run's snackbar, until it goes): the crew clicks a row they
        // can reach.
        row = findVisible<WebLinkViewCell>([](WebLinkViewCell *cell) {
            auto *table = qobject_cast<OVTableView *>(cell->parentWidget() ? cell->parentWidget()->parentWidget() : nullptr);
            if (!table || cell->lblDisplayName()->text() != QLatin1String("Aviation weather"))
                return false;
            const QPoint centre = table->viewport()->mapFromGlobal(cell->mapToGlobal(cell->rect().center()));
            const OVIndexPath own = table->indexPathForCell(cell);
            if (!own.isValid() || table->indexPathForRowAtPoint(centre) != own)
                return false;
            const QWidget *under = WindowInput::widgetUnder(cell);
            return under && (under == cell || cell->isAncestorOf(under) || under == table->viewport());
        });
        return row != nullptr;
    }, 15000)) << "the row is not where a click reaches it";
    ASSERT_TRUE(WindowInput::click(row));
    const QString named = QStringLiteral("https://aviationweather.gov/");
    EXPECT_TRUE(waitFor([&named] { return visibleAlerts().join('\n').contains(named); }, 15000)) << visibleAlerts().join('\n').toStdString();
    EXPECT_EQ(visibleAlerts().join('\n').count(named), 1) << visibleAlerts().join('\n').toStdString();
    OVURLOpener::setDesktopOpener({});
    EXPECT_TRUE(clickAlertButton(QStringLiteral("OK")));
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
