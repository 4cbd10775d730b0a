// The Notifications sheet as a newcomer meets it, on the app as app/main.cpp builds it against the
// demo operator's content: the mail button, a crew message, the document its link names. Every
// click goes to a top-level window's QWindow, so that Qt's hit-testing decides who takes it.
#include "documentation/screens/OVDocumentGridViewController.h"
#include "home/screens/OVHomeViewController.h"
#include "diagnostics/screens/OVSettingsViewController.h"
#include "news/screens/OVMessageAlertViewController.h"
#include "news/screens/OVMessageCenterView.h"
#include "news/OVMessagePage.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/foundation/OVClock.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "support/WindowInput.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class NotificationsSheetRoad : public AssembledAppFixture
{
protected:
    void TearDown() override
    {
        OVClock::setTimeSource({});
        AssembledAppFixture::TearDown();
    }
    // The server's crew messages come with the server changes check, a minute after a run: the
    // clock is moved on past it.
    static void letTheServerChangesCheckRun()
    {
        OVClock::setTimeSource([] { return QDateTime::currentDateTimeUtc().addSecs(61); });
        OVClock::timeDidChange();
    }
    static OVMessageCellView *messageRow(const QString &headline)
    {
        return findVisible<OVMessageCellView>([&](OVMessageCellView *row) { return row->headlineLabel()->text() == headline; });
    }
    // The banner of new notifications, come with the server changes check and at rest.
    static OVMessageAlertViewController *restingBanner()
    {
        letTheServerChangesCheckRun();
        OVMessageAlertViewController *banner = nullptr;
        if (!waitFor([&] { return (banner = findVisible<OVMessageAlertViewController>()) && banner->messageLabel()->isVisible(); }, 30000))
            return nullptr;
        waitFor([] { return false; }, OVMessageAlertViewController::animationMilliseconds + 200);
        return banner;
    }
    static QRect onScreen(const QWidget *widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }
    // No title of a navigation bar of the window lies under the banner.
    static void expectNoBarTitleUnder(const OVMessageAlertViewController *banner, QMainWindow *mainWindow)
    {
        for (OVNavigationController *navigation : mainWindow->findChildren<OVNavigationController *>()) {
            if (!navigation->navigationBar() || !navigation->navigationBar()->isVisible())
                continue;
            for (QLabel *label : navigation->navigationBar()->findChildren<QLabel *>()) {
                if (!label->isVisible() || label->text().isEmpty())
                    continue;
                EXPECT_FALSE(onScreen(label).intersects(onScreen(banner))) << "the banner lies over " << label->text().toStdString();
            }
        }
    }
};

// A message's document link opens the document in the main window and the sheet goes, leaving
// the reader in front with the keyboard.
TEST_F(NotificationsSheetRoad, AMessagesDocumentLinkOpensTheDocumentAndClosesTheSheet)
{
    publishDemoContent();
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    letTheServerChangesCheckRun();
    OVHomeViewController *home = findVisible<OVHomeViewController>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(WindowInput::click(home->messageButton()));
    OVMessageCenterView *centre = nullptr;
    ASSERT_TRUE(waitFor([&] { return (centre = findVisible<OVMessageCenterView>()); }));
    QPointer<QWidget> sheet = centre->window();
    ASSERT_NE(sheet.data(), mainWindow);
    OVMessageCellView *row = nullptr;
    ASSERT_TRUE(waitFor([&] { return (row = messageRow(QStringLiteral("Please confirm"))); }, 30000)) << "the demo's two messages never came";
    EXPECT_TRUE(messageRow(QStringLiteral("Welcome")));
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(QStringLiteral("notifications-%1").arg(day ? "day" : "night"), sheet);
    }
    ASSERT_TRUE(WindowInput::click(row));
    OVMessageViewerViewController *viewer = nullptr;
    ASSERT_TRUE(waitFor([&] { return (viewer = findVisible<OVMessageViewerViewController>()) && viewer->webView(); }, 20000));
    ASSERT_TRUE(waitFor([&] {
        return viewer->webView()->url().scheme() == QLatin1String("data")
            && TestScreens::evaluateInPage(viewer->webView(), QStringLiteral("document.readyState === 'complete' && !!document.querySelector('a')")).toBool();
    }, 30000));
    // The message reads in the app's own face, not the engine's serif default.
    EXPECT_TRUE(TestScreens::evaluateInPage(viewer->webView(), QStringLiteral("getComputedStyle(document.body).fontFamily")).toString().startsWith(QStringLiteral("\"Noto Sans\"")));
    // The message was opened by night; its paper clips follow every change of theme.
    const auto clip = [&] {
        return TestScreens::evaluateInPage(viewer->webView(), QStringLiteral("(document.querySelector('img.ovAttachmentIcon') || {}).src || ''"))
            .toString();
    };
    ASSERT_FALSE(clip().isEmpty()) << "the message shows no paper clip";
    for (const bool day : {true, false}) {
        useTheme(day);
        EXPECT_TRUE(waitFor([&] { return clip() == OVMessagePage::attachmentIconSource(); }, 5000)) << (day ? "day" : "night");
        waitFor([] { return false; }, 200);
        grab(QStringLiteral("notifications-message-%1").arg(day ? "day" : "night"), sheet);
    }
    ASSERT_TRUE(TestScreens::clickInPage(viewer->webView(), QStringLiteral("a"), 30000, TestScreens::PageInput::ThroughTheWindow));

    PVViewController *reader = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reader = findVisible<PVViewController>()) && reader->document(); }, 30000)) << "no reader opened";
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("Winter Operations and De-icing"));
    EXPECT_EQ(reader->window(), mainWindow);
    EXPECT_TRUE(waitFor([&] { return !sheet || !sheet->isVisible(); })) << "the sheet stays over the document its link opened";
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == mainWindow->windowHandle(); })) << "the keyboard is not back in the window";
}

// The banner that says new notifications came, raised while the Settings sheet is open, stands in
// the main window under the bar of the screen in front: no title, the sheet's or the window's,
// lies under it.
TEST_F(NotificationsSheetRoad, TheNewNotificationsBannerCoversNoTitle)
{
    publishDemoContent();
    {
        const QSize size(1280, 800);
        QMainWindow *mainWindow = startApp(Generation::Second, size);
        ASSERT_NE(mainWindow, nullptr);
        ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
        ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
        ASSERT_TRUE(openTab(QStringLiteral("Home")));
        OVHomeViewController *home = findVisible<OVHomeViewController>();
        ASSERT_NE(home, nullptr);
        ASSERT_TRUE(WindowInput::click(home->settingsButton()));
        OVSettingsViewController *settings = nullptr;
        ASSERT_TRUE(waitFor([&] { return (settings = findVisible<OVSettingsViewController>()); }));
        OVMessageAlertViewController *banner = restingBanner();
        ASSERT_NE(banner, nullptr);
        grab(QStringLiteral("banner-over-settings-%1").arg(size.width()));
        grab(QStringLiteral("banner-settings-sheet-%1").arg(size.width()), settings->window());
        EXPECT_EQ(banner->window(), mainWindow) << "the banner lies in the sheet over its title";
        expectNoBarTitleUnder(banner, mainWindow);
    }
}

// On the Documentation tab the banner rests under the library's own rows too: the "Library" title
// row and the search field.
TEST_F(NotificationsSheetRoad, TheNewNotificationsBannerCoversNeitherTheLibraryTitleNorItsSearchField)
{
    publishDemoContent();
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentGridViewController *library = nullptr;
    ASSERT_TRUE(waitFor([&] { return (library = findVisible<OVDocumentGridViewController>()) && library->titleLabel()->text() == QLatin1String("Library"); }))
        << "no library in front";
    OVMessageAlertViewController *banner = restingBanner();
    ASSERT_NE(banner, nullptr);
    for (const bool day : {true, false}) {
        useTheme(day);
        grab(QStringLiteral("banner-documentation-%1").arg(day ? "day" : "night"));
    }
    ASSERT_TRUE(library->searchBar()->isVisible());
    EXPECT_FALSE(onScreen(library->titleLabel()).intersects(onScreen(banner))) << "the banner lies over the \"Library\" title";
    EXPECT_FALSE(onScreen(library->searchBar()).intersects(onScreen(banner))) << "the banner lies over the search field";
    expectNoBarTitleUnder(banner, mainWindow);
}

}
