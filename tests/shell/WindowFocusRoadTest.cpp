// The main window and the app's own alerts and sheets as a newcomer meets them, on the app as
// app/main.cpp builds it: a file or link handed over from outside while an alert is up, the
// keyboard after a sheet has closed, a message's link in the Notifications sheet. Every click goes
// to a top-level window's QWindow and every key to the window that has the focus, as a mouse and
// a keyboard give them.
#include "documentation/screens/OVDocumentGridViewController.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/OVPersistency.h"
#include "pdfreader/PVActionSheet.h"
#include "home/screens/OVHomeViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "ui/OVCollectionView.h"
#include "ui/OVNavigationController.h"
#include "shell/OVAppRoot.h"
#include "shell/SceneDelegate.h"
#include "support/AssembledApp.h"
#include "support/WindowInput.h"
#include "ui/OVAlertController.h"
#include "ui/OVUIUtilities.h"

#include <QAbstractButton>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QMainWindow>
#include <QToolButton>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// Adds to the fixture what the three tests share: lookups for the sheet, the window that has the
// keyboard and an alert's button, and the removal of the quit handler. The lookups are static, so
// waits can call them from lambdas that capture nothing.
class WindowFocusRoad : public AssembledAppFixture
{
protected:
    // The quit handlers set below hold a reference to a counter local to the test body, which is
    // gone by the time TearDown runs. The handler is therefore replaced with an empty one before
    // the base class does its own teardown.
    void TearDown() override
    {
        SceneDelegate::setQuitHandler({});
        AssembledAppFixture::TearDown();
    }
    // Goes by the object name "formSheet", so a visible dialog with another name does not count as
    // a sheet.
    static QDialog *visibleSheet()
    {
        return findVisible<QDialog>([](QDialog *dialog) { return dialog->objectName() == QLatin1String("formSheet"); });
    }
    // Gives the top-level widget, not the child that has the focus inside it, so the result can be
    // compared directly with an alert or a sheet. It is null when none of the app's windows has
    // the focus.
    static QWidget *focusWidgetOfWindow()
    {
        QWindow *focus = QGuiApplication::focusWindow();
        // A top-level widget that was never shown may have no window handle. Without the first
        // check, such a widget would match while no window has the focus, as null equals null.
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() && top->windowHandle() == focus)
                return top;
        return nullptr;
    }
    // Button texts may carry a mnemonic mark, so "&OK" is found as "OK". Apart from that the text
    // must match exactly, case included; null means that the alert has no such button.
    static QAbstractButton *alertButton(OVAlertController *alert, const QString &title)
    {
        for (QAbstractButton *button : alert->buttons())
            if (button->text().remove(QLatin1Char('&')) == title)
                return button;
        return nullptr;
    }
};

// A hand-off while the app's alert is up: the alert stays in front with the keyboard, and the
// mouse answers it.
TEST_F(WindowFocusRoad, AHandOffWithAnAlertUpLeavesTheAlertInFrontAndClickable)
{
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    const QString file = QDir(appHome().path(QStringLiteral("handed"))).filePath(QStringLiteral("handed-over.txt"));
    // QFile creates the file but not its folder, so the folder has to be there before open.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).path()));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("from another app");
    out.close();

    const struct
    {
        const char *what;
        std::function<void()> handOff;
    } handOffs[] = {
        {"a file", [&] { root()->openFiles({file}, QString()); }},
        {"a link", [&] { root()->openLink(QStringLiteral("orvanta://news")); }},
    };
    // Each hand-off meets an alert of its own, with its own answered flag, so the link's round
    // can't pass on the file's answer.
    for (const auto &h : handOffs) {
        bool answered = false;
        OVAlertController *alert =
            OVUIUtilities::showAlertWithTitle(QStringLiteral("Hold on"), QStringLiteral("The crew's own question"), [&] { answered = true; });
        ASSERT_NE(alert, nullptr);
        // The alert must have the keyboard before the hand-off. Otherwise the check after it could
        // not tell an alert that lost the focus from one that never had it.
        ASSERT_TRUE(waitFor([&] { return alert->isVisible() && focusWidgetOfWindow() == alert; })) << h.what;
        h.handOff();
        // The condition never holds, so this waits out its whole limit and gives a late change of
        // focus time to happen before the checks. The other waits on a plain false serve as pauses
        // in the same way.
        waitFor([] { return false; }, 300);
        EXPECT_TRUE(alert->isVisible()) << h.what;
        EXPECT_EQ(focusWidgetOfWindow(), alert) << h.what << ": the main window took the keyboard from the alert";
        QAbstractButton *ok = alertButton(alert, QStringLiteral("OK"));
        ASSERT_NE(ok, nullptr);
        EXPECT_TRUE(WindowInput::click(ok)) << h.what;
        EXPECT_TRUE(waitFor([&] { return answered; })) << h.what << ": the alert ignored the click";
        // Whatever the hand-off showed is answered too.
        while (visibleAlert() && clickAlertButton(QStringLiteral("OK")))
            waitFor([] { return false; }, 50);
    }
}

// Ctrl+Q quits whatever had the focus: after a sheet closed, with no click in the window.
TEST_F(WindowFocusRoad, CtrlQAfterASheetClosedQuits)
{
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    int quits = 0;
    SceneDelegate::setQuitHandler([&quits] { ++quits; });
    OVHomeViewController *home = findVisible<OVHomeViewController>();
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(WindowInput::click(home->settingsButton()));
    QDialog *sheet = nullptr;
    ASSERT_TRUE(waitFor([&] { return (sheet = visibleSheet()); }));
    // Escape goes to whichever window has the focus, so it is sent only once that is the sheet.
    ASSERT_TRUE(waitFor([&] { return focusWidgetOfWindow() == sheet; }));
    ASSERT_TRUE(WindowInput::keyToFocusWindow(Qt::Key_Escape));
    // Looks for a sheet afresh instead of asking the pointer, which holds whether closing hides
    // the dialog or deletes it.
    ASSERT_TRUE(waitFor([] { return !visibleSheet(); })) << "Escape leaves the sheet";
    waitFor([] { return false; }, 100);
    EXPECT_TRUE(WindowInput::keyToFocusWindow(Qt::Key_Q, Qt::ControlModifier)) << "no window has the keyboard";
    EXPECT_TRUE(waitFor([&] { return quits == 1; }, 2000));
}

// Ctrl+Q quits after Back from a reader to the library's search list, with no click in the window:
// a PDF's reader, an ePub's and an HTML edition's.
TEST_F(WindowFocusRoad, CtrlQAfterBackFromAReaderToASearchListQuits)
{
    publishDemoContent();
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
    ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
    int quits = 0;
    SceneDelegate::setQuitHandler([&quits] { ++quits; });
    ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
    OVDocumentSplitViewController *split = nullptr;
    ASSERT_TRUE(waitFor([&] { return (split = findVisible<OVDocumentSplitViewController>()); }));
    OVDocumentGridViewController *grid = split->documentGridViewController();
    OVNavigationController *navigation = split->splitViewNavigationController();
    // Each term has to narrow the list to exactly one document, so that the first cell is surely
    // the one meant.
    for (const char *search : {"Minimum", "Phrasebook", "Cabin"}) {
        SCOPED_TRACE(search);
        ASSERT_TRUE(WindowInput::click(grid->searchBar()));
        typeInto(grid->searchBar(), QString::fromLatin1(search));
        // The click needs a cell as well as a search result, so both are waited for.
        ASSERT_TRUE(waitFor([&] { return grid->documents().size() == 1 && grid->collectionView()->cellForItem(0); }, 15000));
        // From the second term on, the list may still show the single hit of the term before,
        // which meets the condition above too; the pause lets it settle.
        waitFor([] { return false; }, 200);
        ASSERT_TRUE(WindowInput::click(grid->collectionView()->cellForItem(0)));
        // A reader counts as open once something other than the split view is on top of the
        // navigation stack; Back is done when the split view is on top again.
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() != split; }, 30000)) << visibleAlerts().join('\n').toStdString();
        waitFor([] { return false; }, 1500);
        ASSERT_TRUE(waitFor([&] { return navigation->backButton()->isVisible(); }));
        ASSERT_TRUE(WindowInput::click(navigation->backButton()));
        ASSERT_TRUE(waitFor([&] { return navigation->topViewController() == split; }));
        waitFor([] { return false; }, 300);
        // The counter runs on through the rounds, so each compares with its own start: the first
        // expects 0 to become 1, the second 1 to become 2.
        const int before = quits;
        EXPECT_TRUE(WindowInput::keyToFocusWindow(Qt::Key_Q, Qt::ControlModifier)) << "no window has the keyboard";
        EXPECT_TRUE(waitFor([&] { return quits == before + 1; }, 2000))
            << "focus: " << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "none");
    }
}


// Ctrl+Q quits after an alert of the app was answered by a click, with no click in the window:
// the Logout question answered either way, a read confirmation put off.
TEST_F(WindowFocusRoad, CtrlQAfterAnAlertWasAnsweredQuits)
{
    publishDemoContent();
    QMainWindow *mainWindow = startApp();
    ASSERT_NE(mainWindow, nullptr);
    int quits = 0;
    SceneDelegate::setQuitHandler([&quits] { ++quits; });
    // Does nothing while no Login button shows, so every round can call it: after the answer
    // Logout it signs in again, after Cancel the crew is still signed in.
    const auto signIn = [this] {
        if (findVisible<QPushButton>([](QPushButton *button) { return button->text() == QStringLiteral("Login"); })) {
            ASSERT_TRUE(signInByClicks()) << visibleAlerts().join('\n').toStdString();
        }
    };
    const auto askLogout = [&] {
        signIn();
        OVUserInfoViewController *area = nullptr;
        ASSERT_TRUE(waitFor([&] {
            return (area = findVisible<OVUserInfoViewController>([](OVUserInfoViewController *candidate) {
                        return candidate->logoutButton() && candidate->logoutButton()->isVisible();
                    }));
        }));
        ASSERT_TRUE(WindowInput::click(area->logoutButton()));
    };
    const struct
    {
        const char *what;
        std::function<void()> ask;
        QString answer;
    } alerts[] = {
        {"Logout, answered Logout", askLogout, QStringLiteral("Logout")},
        {"Logout, answered Cancel", askLogout, QStringLiteral("Cancel")},
        {"a read confirmation, put off", [&] {
             signIn();
             ASSERT_TRUE(synchroniseByClicks()) << lastRunOutcome().toStdString();
             ASSERT_TRUE(openTab(QStringLiteral("Documentation")));
             OVDocumentSplitViewController *split = nullptr;
             ASSERT_TRUE(waitFor([&] { return (split = findVisible<OVDocumentSplitViewController>()); }));
             Document *document = nullptr;
             // The loop does not stop at a match; were two documents to have this name, the last
             // would be taken.
             for (Document *candidate : CoreDataHelper::getAllDocuments(OVPersistency::sharedPersistency()->managedObjectContext()))
                 if (candidate->displayName() == QStringLiteral("Operations Manual Part A"))
                     document = candidate;
             ASSERT_NE(document, nullptr);
             // As the document cell's confirm control asks for it.
             split->showConfirmationAlertForDocument(document);
         },
         QStringLiteral("Later")},
    };
    for (const auto &a : alerts) {
        SCOPED_TRACE(a.what);
        a.ask();
        // A failed ASSERT inside a lambda leaves only that lambda, so the test itself has to stop
        // here.
        if (HasFatalFailure())
            return;
        QAbstractButton *answer = nullptr;
        ASSERT_TRUE(waitFor([&] {
            // The question may come as either of two kinds of alert. For the second, the button
            // must lie inside the alert view, as one elsewhere on the screen could have the same
            // text.
            if (OVAlertController *alert = visibleAlert())
                answer = alertButton(alert, a.answer);
            else if (PVAlertView *view = findVisible<PVAlertView>())
                answer = findVisible<QPushButton>([&](QPushButton *button) { return view->isAncestorOf(button) && button->text() == a.answer; });
            return answer != nullptr;
        })) << visibleAlerts().join('\n').toStdString();
        ASSERT_TRUE(WindowInput::click(answer));
        // Both kinds must be gone before the key is sent, or it could still go to the alert.
        ASSERT_TRUE(waitFor([] { return !visibleAlert() && !findVisible<PVAlertView>(); }));
        waitFor([] { return false; }, 300);
        const int before = quits;
        EXPECT_TRUE(WindowInput::keyToFocusWindow(Qt::Key_Q, Qt::ControlModifier)) << "no window has the keyboard";
        EXPECT_TRUE(waitFor([&] { return quits == before + 1; }, 2000));
    }
}

}
