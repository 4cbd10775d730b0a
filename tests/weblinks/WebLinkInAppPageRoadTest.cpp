// A web link the operator opens inside the app, as a newcomer follows it on the main window as
// app/main.cpp builds it: the Web-Interface tab, the link's row clicked through the window, the
// page with a bar that names it and leads back to the list, and a page that cannot load.
#include "support/AssembledApp.h"
#include "support/LocalHttpServer.h"
#include "support/TestLayout.h"
#include "support/WindowInput.h"
#include "support/operator/DemoDataSet.h"
#include "support/operator/OperatorWeblinkService.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "weblinks/screens/WebLinkSplitViewController.h"
#include "weblinks/screens/WebLinkViewCell.h"
#include "weblinks/screens/WebLinkViewController.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"

#include <QToolButton>
#include <QLabel>
#include <QMainWindow>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace {

// Runs the assembled app against a local operator server. Links are published before the app
// starts, reach it through the synchronisation, and are then opened and left again by clicks. The
// two finders look up the visible row and page afresh at each call, because both come and go as
// the test moves between the list and a page.
class WebLinkInAppPageRoad : public AssembledAppFixture
{
protected:
    // The operator's links: a page of its own inside the app, and one whose server is not there.
    void publishLinks()
    {
        // The demo content comes first, since the links are set on its web link service at the
        // end.
        publishDemoContent();
        server().http().on("GET", QStringLiteral("/portal.html"),
                           LocalHttpResponse::text("<html><head><title>Crew portal</title></head><body><h1>Welcome aboard</h1></body></html>",
                                                   "text/html; charset=utf-8"));
        // A port that nothing listens on: a listener opened and closed again.
        quint16 closedPort = 0;
        {
            // The system picks a free port, and the listener closes at the end of this block while
            // its number is kept. A connection to it is then refused at once instead of running
            // into a timeout.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost);
            closedPort = probe.serverPort();
        }
        OperatorWeblinkService::Link portal;
        portal.entryID = QStringLiteral("w-portal");
        portal.title = QStringLiteral("Operator portal");
        portal.url = server().http().url(QStringLiteral("/portal.html")).toString();
        portal.category = QStringLiteral("Crew");
        portal.openIn = QStringLiteral("OrvantaApp");
        // Copied from the working link, so the category and the way of opening stay the same, and
        // the two differ in id, title and address alone.
        OperatorWeblinkService::Link gone = portal;
        gone.entryID = QStringLiteral("w-gone");
        gone.title = QStringLiteral("Retired portal");
        gone.url = QStringLiteral("http://127.0.0.1:%1/").arg(closedPort);
        demoContent()->weblinks()->setLinks({portal, gone});
    }
    // Matches the whole title against the label. The result belongs to the table and is good for
    // the moment, so it is looked up again after each return to the list.
    static WebLinkViewCell *rowOf(const QString &title)
    {
        return findVisible<WebLinkViewCell>([&](WebLinkViewCell *cell) { return cell->lblDisplayName()->text() == title; });
    }
    // Null while no web link page is visible, which the test uses both to wait for the page and to
    // see that it has gone.
    static OVWebLinkWebFormViewController *page()
    {
        return findVisible<OVWebLinkWebFormViewController>();
    }
};

TEST_F(WebLinkInAppPageRoad, AnInAppLinkHasABarWithBackAndItsTitleAndAPageThatCannotLoadSaysSo)
{
    publishLinks();
    // These steps depend on each other: the app must run before the sign-in, and the links have to
    // be synchronised before the tab can list them. Each one stops the test on failure and prints
    // what the app showed.
    ASSERT_NE(startApp(), nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Web-Interface"))) << tabTitles().join(',').toStdString();
    const struct
    {
        const char *link;
        bool loads;
    } links[] = {{"Operator portal", true}, {"Retired portal", false}};
    for (const auto &l : links) {
        const QString title = QString::fromLatin1(l.link);
        WebLinkViewCell *row = nullptr;
        // The lambda also stores the row it finds, so the pointer is set once the wait succeeds.
        ASSERT_TRUE(waitFor([&] { return (row = rowOf(title)); }, 20000)) << l.link;
        OVTableView *table = findVisible<WebLinkSplitViewController>()->detailViewController()->tableView();
        // The list stands still (the run's last reload done) before the click.
        ASSERT_TRUE(waitFor([&] { return table->indexPathForRowAtPoint(row->mapTo(table->viewport(), row->rect().center())).isValid(); }));
        // The click goes through the window to the label, so anything lying over the row would be
        // noticed, which a direct call to the table would miss.
        ASSERT_TRUE(WindowInput::click(row->lblDisplayName()));

        ASSERT_TRUE(waitFor([] { return page() != nullptr; }, 20000))
            << l.link << ": " << visibleAlerts().join('\n').toStdString() << " top "
            << [this] {
                   // Built for the failure message: the class names of the visible navigation
                   // controllers' top screens tell where the click led instead.
                   std::string out;
                   for (OVNavigationController *n : window()->findChildren<OVNavigationController *>())
                       if (n->isVisible() && n->topViewController())
                           out += std::string(n->topViewController()->metaObject()->className()) + " ";
                   return out;
               }();
        OVNavigationController *navigation = OVNavigationController::navigationControllerOf(page());
        ASSERT_NE(navigation, nullptr);
        // The bar must show the link's title. For the first link that is Operator portal, while
        // the page calls itself Crew portal, so the two cannot be mixed up.
        EXPECT_TRUE(waitFor([&] { return navigation->navigationBar()->isVisible() && navigation->titleLabel()->text() == title; }))
            << l.link << ": " << navigation->titleLabel()->text().toStdString();
        QWidget *back = navigation->backButton();
        EXPECT_TRUE(waitFor([&] { return back->isVisible(); })) << l.link << ": no way back";
        if (l.loads) {
            EXPECT_TRUE(waitFor([] { return page()->isWebViewShown(); }, 30000)) << l.link;
        } else {
            // The message is looked for by a part of its text in any visible label of the page's
            // window, so its exact wording and place may change.
            EXPECT_TRUE(waitFor([] {
                return findVisible<QLabel>([](QLabel *label) {
                           return label->window() == page()->window() && label->text().contains(QStringLiteral("could not be loaded"));
                       }) != nullptr;
            }, 30000)) << l.link << ": a page that failed says nothing";
        }
        // Comparing with an empty list makes a failure print the texts that cannot be read.
        EXPECT_EQ(TestLayout::unreadableTexts(navigation->navigationBar()), QStringList()) << l.link;
        // Each link gives two pictures, for example weblink-in-app-page-day and
        // weblink-in-app-failed-night.
        for (const bool day : {true, false}) {
            useTheme(day);
            grab(QStringLiteral("weblink-in-app-%1-%2").arg(l.loads ? "page" : "failed").arg(day ? "day" : "night"));
        }
        ASSERT_TRUE(WindowInput::click(back));
        // Both conditions must hold at once: the page has gone and the link's row is visible
        // again. The next link starts from that list.
        EXPECT_TRUE(waitFor([&] { return !page() && rowOf(title); })) << l.link << ": Back leads to the list";
    }
}

}
