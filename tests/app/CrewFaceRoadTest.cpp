// The app's face as a crew member meets it: the window app/main.cpp builds, signed in and
// synchronised by clicks against the fake operator server, then read at the three window sizes
// of the walk in both themes.
#include "support/AssembledApp.h"

#include "appcore/OrvantaAppDelegate.h"
#include "news/screens/OVNewsViewController.h"
#include "platform/application/OVApplication.h"
#include "platform/application/OVURLOpener.h"
#include "platform/web/OVWebView.h"
#include "preferences/OVPreferences.h"
#include "shell/SceneDelegate.h"
#include "support/TestLayout.h"
#include "support/TestScreens.h"
#include "support/operator/OperatorIdentityService.h"
#include "sync/OVServerStatusManager.h"
#include "weblinks/OVWeblinksHooks.h"

#include <QFile>
#include <QMainWindow>
#include <gtest/gtest.h>

namespace {

class CrewFaceRoad : public AssembledAppFixture
{
protected:
    // Signed in and synchronised with the demo operator's content.
    bool startSignedInAndSynchronised()
    {
        publishDemoContent();
        if (!startApp())
            return false;
        return signInByClicks() && synchroniseByClicks();
    }
};

// The demo operator's news are whole HTML pages: the home tab's news page shows their text in
// paragraphs, never their markup.
TEST_F(CrewFaceRoad, TheNewsOfTheOperatorReadAsText)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString() << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Home")));
    OVNewsViewController *news = nullptr;
    ASSERT_TRUE(waitFor([&news] {
        news = findVisible<OVNewsViewController>();
        return news && news->webView();
    }));
    QString text;
    ASSERT_TRUE(waitFor([&] {
        text = TestScreens::evaluateInPage(news->webView(), QStringLiteral("document.body.innerText"), 2000).toString();
        return text.contains(QStringLiteral("Winter schedule"));
    }, 30000)) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("The winter schedule starts on 29 October."))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("DOCTYPE"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("<h1>"))) << text.toStdString();
    grab(QStringLiteral("crew-face-news"));
}

// The server's permissions switch the eForms off at the run: their tab leaves the bar.
TEST_F(CrewFaceRoad, AModuleThePermissionsSwitchOffLosesItsTab)
{
    server().identity().setPermissions({QStringLiteral("modules.homepage.show"), QStringLiteral("modules.briefing.show"),
                                        QStringLiteral("modules.document.show"), QStringLiteral("modules.weblink.show"),
                                        QStringLiteral("modules.transfer.show")});
    publishDemoContent();
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(tabTitles().contains(QStringLiteral("eForms"))) << tabTitles().join(", ").toStdString();
    ASSERT_TRUE(signInByClicks());
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    EXPECT_TRUE(waitFor([this] { return !tabTitles().contains(QStringLiteral("eForms")); })) << tabTitles().join(", ").toStdString();
    EXPECT_TRUE(tabTitles().contains(QStringLiteral("Documentation")));
}

// A complete run and the status check after it: nothing is announced as new.
TEST_F(CrewFaceRoad, AStatusCheckAfterACompleteRunAnnouncesNoNewContent)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(false);
    OrvantaAppDelegate::shared()->didReceiveRemoteNotification({}, {});
    EXPECT_EQ(OVApplication::sharedApplication()->applicationIconBadgeNumber(), 0);
}

// A web link no program on the desktop takes is said to the crew by its address.
TEST_F(CrewFaceRoad, AWebLinkNoProgramTakesIsAnAlertNamingIt)
{
    ASSERT_NE(startApp(), nullptr);
    const QString opener = appHome().path(QStringLiteral("no-program"));
    QFile script(opener);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 3\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    OVURLOpener::setDesktopOpener(opener, 5000);
    ASSERT_TRUE(OVWeblinksHooks::shared().openExternalURL);
    OVWeblinksHooks::shared().openExternalURL(QUrl(QStringLiteral("https://crew.example.test/portal")));
    EXPECT_TRUE(waitFor([] { return visibleAlerts().join('\n').contains(QStringLiteral("https://crew.example.test/portal")); }, 15000))
        << visibleAlerts().join('\n').toStdString();
    OVURLOpener::setDesktopOpener({});
    clickAlertButton(QStringLiteral("OK"));
}

// Every tab at the three sizes of the walk, by day and by night: the shell and the home tab show
// every label whole and apart; the pictures of all tabs are kept for a person to look at.
TEST_F(CrewFaceRoad, EveryTabAtEverySizeInBothThemes)
{
    ASSERT_TRUE(startSignedInAndSynchronised()) << lastRunOutcome().toStdString();
    const QStringList tabs = tabTitles();
    ASSERT_FALSE(tabs.isEmpty());
    for (const bool day : {true, false}) {
        useTheme(day);
        for (const QSize size : TestLayout::walkSizes()) {
            window()->resize(size);
            for (const QString &tab : tabs) {
                SCOPED_TRACE(QStringLiteral("%1 %2x%3 %4").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab).toStdString());
                ASSERT_TRUE(openTab(tab));
                waitFor([] { return false; }, 150);
                grab(QStringLiteral("walk-%1-%2x%3-%4").arg(day ? "day" : "night").arg(size.width()).arg(size.height()).arg(tab));
                if (tab == QLatin1String("Home")) {
                    const QStringList faults = TestLayout::unreadableTexts(window());
                    EXPECT_TRUE(faults.isEmpty()) << faults.join('\n').toStdString();
                }
            }
        }
    }
}

}
