// A crew member's briefing across a sign-out, by clicks on the main window as app/main.cpp builds
// it, against the fake operator server of either generation whose briefing definition brings only
// its mapping and its section stylesheet: the briefing opened, the home's Logout, a new sign-in and
// a synchronisation; and a sign-out while a document is still coming down.
#include "support/AssembledApp.h"

#include "authentication/screens/OVUserInfoViewController.h"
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

#include <QDir>
#include <QFile>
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

INSTANTIATE_TEST_SUITE_P(BothGenerations, BriefingSessionRoad,
                         ::testing::Values(AssembledAppFixture::Generation::Second, AssembledAppFixture::Generation::First),
                         [](const ::testing::TestParamInfo<AssembledAppFixture::Generation> &generation) {
                             return generation.param == AssembledAppFixture::Generation::Second ? std::string("SecondGeneration")
                                                                                           : std::string("FirstGeneration");
                         });

} // namespace
