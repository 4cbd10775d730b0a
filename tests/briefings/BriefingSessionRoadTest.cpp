// A crew member's briefing across a sign-out, by clicks on the main window as app/main.cpp builds
// it, against the fake operator server of either generation whose briefing definition brings only
// its mapping and its section stylesheet: the briefing opened, the home's Logout, a new sign-in and
// a synchronisation; and a sign-out while a document is still coming down.
#include "support/AssembledApp.h"

#include "authentication/screens/OVUserInfoViewController.h"
#include "briefings/model/BriefingPackage.h"
#include "briefings/screens/BriefingListViewController.h"
#include "briefings/screens/OVBriefingSplitViewController.h"
#include "model/Briefing.h"
#include "model/CoreDataHelper.h"
#include "model/OVPersistency.h"
#include "platform/files/OVZipArchive.h"
#include "preferences/OVPreferences.h"
#include "support/LocalHttpRoute.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"
#include "support/operator/OperatorBriefingService.h"
#include "support/operator/OperatorUploadService.h"

#include <QDir>
#include <QFile>
#include <QToolBar>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// A definition package as both generations of the operator's server hand it out: the mapping of
// the demo briefing's topics and a section stylesheet, no page of its own.
QString sessionRoadPlainDefinition(const QString &folder)
{
    const QString mapping = QDir(folder).filePath(QStringLiteral("mapping.xml"));
    QFile out(mapping);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    out.write(R"(<?xml version="1.0" encoding="UTF-8"?>
<Mapping><Groups>
 <Group groupID="1" name="Flight"><Sections>
  <Section sectionID="10" name="Operational Flight Plan" filename="ofp" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^OFP"/></Topics></Section>
  <Section sectionID="11" name="NOTAM" filename="notam" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^NOTAM"/></Topics></Section>
 </Sections></Group>
 <Group groupID="2" name="Weather"><Sections>
  <Section sectionID="12" name="Weather" filename="weather" type="application/pdf" ovViewer="pdf"><Topics><Topic name="^MET"/></Topics></Section>
 </Sections></Group>
</Groups></Mapping>
)");
    out.close();
    const QString stylesheet = QDir(folder).filePath(QStringLiteral("section.xsl"));
    QFile::remove(stylesheet);
    if (!QFile::copy(TestPaths::dataFile(QStringLiteral("briefings/page/section.xsl")), stylesheet))
        return {};
    const QString zip = QDir(folder).filePath(QStringLiteral("definition-plain.zip"));
    return OVZipArchive::zipFiles({mapping, stylesheet}, zip) ? zip : QString();
}

QByteArray sessionRoadReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class BriefingSessionRoad : public AssembledAppFixture, public ::testing::WithParamInterface<AssembledAppFixture::Generation>
{
protected:
    void publishWithPlainDefinition()
    {
        const QString folder = appHome().path(QStringLiteral("plain-definition"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString zip = sessionRoadPlainDefinition(folder);
        ASSERT_FALSE(zip.isEmpty());
        replaceDemoContentFile(QStringLiteral("definition-standard.zip"), zip);
        publishDemoContent();
    }
    QMainWindow *startWithLogoutAtHome()
    {
        return startApp(GetParam(), QSize(1280, 800), {{QStringLiteral("LogoutButtonAtHomeEnabled"), QStringLiteral("true")}});
    }
    // The home's user area, its Logout, the confirmation; true once nobody is signed in.
    bool signOutByClicks()
    {
        if (!openTab(QStringLiteral("Home")))
            return false;
        OVUserInfoViewController *area = nullptr;
        if (!waitFor([&] {
                return (area = findVisible<OVUserInfoViewController>([](OVUserInfoViewController *candidate) {
                            return candidate->logoutButton() && candidate->logoutButton()->isVisible();
                        }));
            }))
            return false;
        click(area->logoutButton());
        if (!waitFor([] { return visibleAlert() != nullptr; }) || !clickAlertButton(QStringLiteral("Logout")))
            return false;
        return waitFor([] { return OVPreferences::sharedInstance()->signedInUser().isEmpty(); }, 15000);
    }
    BriefingListViewController *briefingList()
    {
        BriefingListViewController *list = nullptr;
        waitFor([&] { return (list = findVisible<BriefingListViewController>()) != nullptr; });
        return list;
    }
    OVBriefingSplitViewController *openByClick(BriefingListViewController *list, Briefing *briefing)
    {
        QListWidgetItem *row = list->itemForBriefing(briefing);
        if (!row)
            return nullptr;
        list->tableView()->scrollToItem(row);
        clickAt(list->tableView()->viewport(), list->tableView()->visualItemRect(row).center());
        OVBriefingSplitViewController *screen = nullptr;
        waitFor([&] { return (screen = findVisible<OVBriefingSplitViewController>()) != nullptr; });
        return screen;
    }
    // Clicks the bar's button of the item on the opened briefing's screen.
    bool tapOnBar(OVBriefingSplitViewController *screen, QAction *item)
    {
        QWidget *button = nullptr;
        if (!waitFor([&] { return (button = screen->navigationBar()->widgetForAction(item)) && button->isVisible(); }))
            return false;
        click(button);
        return true;
    }
    static Briefing *readyBriefing()
    {
        const QList<Briefing *> stored =
            CoreDataHelper::briefingsWithState(BriefingState::Ready, OVPersistency::sharedPersistency()->managedObjectContext());
        return stored.size() == 1 ? stored.first() : nullptr;
    }
};

TEST_P(BriefingSessionRoad, SignOutWithABriefingOpenReturnsToTheListAndTheNextSignInSynchronises)
{
    publishWithPlainDefinition();
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    Briefing *briefing = readyBriefing();
    ASSERT_TRUE(briefing);

    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    BriefingListViewController *list = briefingList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->itemForBriefing(briefing) != nullptr; }));
    QPointer<OVBriefingSplitViewController> opened = openByClick(list, briefing);
    ASSERT_TRUE(opened) << visibleAlerts().join('\n').toStdString();

    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    // The briefing went with the crew member: its screen is closed and the tab shows the list.
    ASSERT_TRUE(waitFor([&] { return !opened && list->openedBriefingScreen() == nullptr; }));
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    EXPECT_TRUE(waitFor([&] { return list->isVisible(); }));

    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    Briefing *again = readyBriefing();
    ASSERT_TRUE(again);
    ASSERT_TRUE(waitFor([&] { return list->isVisible() && list->itemForBriefing(again) != nullptr; }));
    EXPECT_EQ(findVisible<OVBriefingSplitViewController>(), nullptr);
    // And it opens again.
    ASSERT_TRUE(openByClick(list, again)) << visibleAlerts().join('\n').toStdString();
}

TEST_P(BriefingSessionRoad, SignOutWhileADocumentIsComingDownEndsWithoutACrash)
{
    publishWithPlainDefinition();
    // Every document's file trickles in: the run is still downloading when the crew signs out.
    for (const QString &path : {QStringLiteral("/documents/.+/download"), QStringLiteral("/OrvantaDownload/GetDocs/.+")})
        server().http().addRoute(LocalHttpRoute::regex("GET", path).respond(LocalHttpResponse::generated(4 * 1024 * 1024).withPieces(4096, 50)));
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    OVUserInfoViewController *area = nullptr;
    ASSERT_TRUE(waitFor([&] { return (area = findVisible<OVUserInfoViewController>()) != nullptr; }));
    // Synchronize, without waiting for the end of the run.
    const int before = server().http().requestCount();
    QWidget *home = window();
    ASSERT_TRUE(home);
    QPushButton *synchronize = findVisible<QPushButton>([](QPushButton *button) { return button->text() == QStringLiteral("Synchronize"); });
    ASSERT_TRUE(synchronize);
    click(synchronize);
    ASSERT_TRUE(waitFor(
        [&] {
            for (const LocalHttpRequest &request : server().http().requests().mid(before))
                if (request.path.contains(QLatin1String("/download")) || request.path.contains(QLatin1String("/GetDocs/")))
                    return true;
            return false;
        },
        60000));
    // Progress has been reported for the transfer before the documents go.
    TestWait::processEventsFor(300);
    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
    // The run comes to its end, the transfers' late reports find nothing, and the app goes on.
    TestWait::processEventsFor(1500);
    EXPECT_TRUE(CoreDataHelper::getAllDocuments(OVPersistency::sharedPersistency()->managedObjectContext()).isEmpty());
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
}

// A definition without a page of its own: Finalize runs the app's page, which finds no required
// inputs, the package goes up with its finalise call, and the crew member can sign out after.
TEST_P(BriefingSessionRoad, ABriefingWhoseDefinitionBringsNoPageFinalisesWithTheAppsPageAndTheCrewCanSignOut)
{
    publishWithPlainDefinition();
    ASSERT_NE(startWithLogoutAtHome(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    Briefing *briefing = readyBriefing();
    ASSERT_TRUE(briefing);
    const QString ovID = briefing->ovID();
    const QString name = briefing->displayName();
    ASSERT_TRUE(openTab(QStringLiteral("Briefing")));
    BriefingListViewController *list = briefingList();
    ASSERT_TRUE(list);
    ASSERT_TRUE(waitFor([&] { return list->itemForBriefing(briefing) != nullptr; }));
    OVBriefingSplitViewController *screen = openByClick(list, briefing);
    ASSERT_TRUE(screen) << visibleAlerts().join('\n').toStdString();
    // Both of the app's pages stand in the briefing's folder, whatever the definition brought.
    const QString folder = BriefingPackage::temporaryFolderPath(briefing);
    for (const QString &page : {QStringLiteral("finalize.html"), QStringLiteral("updateBriefingValidation.html")}) {
        EXPECT_EQ(sessionRoadReadFile(QDir(folder).filePath(page)),
                  sessionRoadReadFile(QDir(TestPaths::sourceRoot()).filePath(QStringLiteral("resources/") + page)))
            << page.toStdString();
    }

    ASSERT_TRUE(tapOnBar(screen, screen->activateButton()));
    ASSERT_TRUE(waitFor([] { return visibleAlerts().contains(QStringLiteral("Activate Briefing: ")); })) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(clickAlertButton(QStringLiteral("Activate")));
    ASSERT_TRUE(waitFor([&] { return briefing->state() == BriefingState::ActiveMaster; }));

    ASSERT_TRUE(waitFor([&] { return screen->finalizeButton()->isVisible(); }));
    ASSERT_TRUE(tapOnBar(screen, screen->finalizeButton()));
    const QString sent = QStringLiteral("Briefing: The finalised briefing %1 was sent to the server.").arg(name);
    ASSERT_TRUE(waitFor([&] { return visibleAlerts().contains(sent); }, 60000)) << visibleAlerts().join('\n').toStdString();
    if (GetParam() == Generation::Second) {
        EXPECT_EQ(server().briefings().requests("POST", QStringLiteral("/file-upload")).size(), 1);
        EXPECT_EQ(server().briefings().requests("PUT", QStringLiteral("/briefings/%1/finalize").arg(ovID)).size(), 1);
    } else {
        EXPECT_EQ(server().briefings().finalizedIDs(), QStringList({ovID}));
        int packages = 0;
        for (const OperatorUploadService::Upload &upload : server().uploads().uploads())
            packages += upload.type == QLatin1String("briefingfinalized") ? 1 : 0;
        EXPECT_EQ(packages, 1);
    }
    EXPECT_EQ(briefing->state(), BriefingState::Archived);
    ASSERT_TRUE(clickAlertButton(QStringLiteral("OK")));

    // Nothing active is left: Logout goes through.
    ASSERT_TRUE(signOutByClicks()) << visibleAlerts().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(BothGenerations, BriefingSessionRoad,
                         ::testing::Values(AssembledAppFixture::Generation::Second, AssembledAppFixture::Generation::First),
                         [](const ::testing::TestParamInfo<AssembledAppFixture::Generation> &generation) {
                             return generation.param == AssembledAppFixture::Generation::Second ? std::string("SecondGeneration")
                                                                                           : std::string("FirstGeneration");
                         });

} // namespace
