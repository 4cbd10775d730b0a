// The Notifications sheet as a newcomer meets it, on the app as app/main.cpp builds it against the
// demo operator's content: the mail button, a crew message, the document its link names. Every
// click goes to a top-level window's QWindow, so that Qt's hit-testing decides who takes it.
#include "home/screens/OVHomeViewController.h"
#include "news/screens/OVMessageCenterView.h"
#include "news/screens/OVMessageViewerViewController.h"
#include "pdf/ui/Controller/PVViewController.h"
#include "platform/foundation/OVClock.h"
#include "support/AssembledApp.h"
#include "support/TestScreens.h"
#include "support/WindowInput.h"
#include "ui/OVTableView.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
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
    ASSERT_TRUE(TestScreens::clickInPage(viewer->webView(), QStringLiteral("a"), 30000, TestScreens::PageInput::ThroughTheWindow));

    PVViewController *reader = nullptr;
    ASSERT_TRUE(waitFor([&] { return (reader = findVisible<PVViewController>()) && reader->document(); }, 30000)) << "no reader opened";
    EXPECT_EQ(reader->windowTitle(), QStringLiteral("Winter Operations and De-icing"));
    EXPECT_EQ(reader->window(), mainWindow);
    EXPECT_TRUE(waitFor([&] { return !sheet || !sheet->isVisible(); })) << "the sheet stays over the document its link opened";
    EXPECT_TRUE(waitFor([&] { return QGuiApplication::focusWindow() == mainWindow->windowHandle(); })) << "the keyboard is not back in the window";
}

}
