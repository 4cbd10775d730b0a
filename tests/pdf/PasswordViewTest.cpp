/*
 * Drives the password panel of the PDF reader with synthetic keys and button clicks, against a
 * small PDF that the fixture builds and encrypts for each test. In the first test a recorder sits
 * between the panel and the reader as delegate: it logs the calls, can veto an attempt, and hands
 * a successful unlock on to the reader. That test is one long sequence in which later steps rely
 * on the field text and lock state left by earlier ones. The second test uses a bare panel without
 * a reader and swaps documents under it.
 */
#include "pdf/PVDocument.h"
#include "pdf/Renderer/PVRenderQueue.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/PVPasswordView.h"
#include "pdfreader/Views/PVPageView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"

#include "support/PDFFixtureBuilder.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

// Sends one press per QChar with key code 0, so the field has only the event's text to go by. A
// character that needs a surrogate pair would arrive as two events.
void passwordKeys(QWidget *field, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(field, &press);
    }
    QApplication::processEvents();
}

// For keys that act by code, such as Return and Backspace, so the events carry no text. Pending
// events are run before returning, so callers can check the outcome at once.
void passwordKey(QWidget *field, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(field, &release);
    QApplication::processEvents();
}

// What the reader's side hears of the panel, before passing it on.
struct PasswordRecorder : PVPasswordViewDelegate
{
    // Not owned. While it is null, an unlock is recorded and goes no further.
    PVPasswordViewDelegate *next = nullptr;
    QStringList calls;
    bool allow = true;
    void passwordViewDidUnlockWithPassword(PVPasswordView *view, const QString &password) override
    {
        // Logged without the password, unlike the "should " and "failed " entries, which append
        // it.
        calls << "unlocked";
        if (next)
            next->passwordViewDidUnlockWithPassword(view, password);
    }
    // Only recorded, so the reader is not told of failures through this delegate.
    void passwordViewDidFailToUnlockWithPassword(PVPasswordView *, const QString &password) override { calls << "failed " + password; }
    bool passwordViewShouldUnlockWithPassword(PVPasswordView *, const QString &password) override
    {
        calls << "should " + password;
        return allow;
    }
    void passwordViewWillUnlockWithPassword(PVPasswordView *, const QString &) override { calls << "will"; }
};

class PasswordViewTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The manager is shared, so a theme that is already current is kept and not configured
        // again.
        if (!OVThemeManager::sharedThemeManager()->currentTheme())
            OVThemeManager::sharedThemeManager()->configureThemes();
    }
    void TearDown() override
    {
        // The widgets go first, then their render jobs are cancelled and waited for. The thread
        // pool and the event loop are drained before the base fixture tears down the test home.
        navigation.reset();
        PVRenderQueue *queue = PVRenderQueue::sharedRenderQueue();
        queue->cancelAllJobs();
        TestWait::until([queue] { return queue->numberOfRunningJobs() == 0 && queue->numberOfQueuedJobs() == 0; }, 60000);
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();
        TestAppHomeFixture::TearDown();
    }
    // A two-page file encrypted with AES-256 by qpdf under the user password.
    QString encryptedFile(const QString &password)
    {
        const QString plain = dir.filePath(QStringLiteral("plain.pdf")), locked = dir.filePath(QStringLiteral("locked.pdf"));
        QFile file(plain);
        // EXPECT and not ASSERT, because gtest's ASSERT macros need a function that returns void.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QList<PDFFixtureBuilder::HandPage> pages(2);
        pages[0].content = "BT /F1 36 Tf 72 600 Td (Cockpit) Tj ET";
        file.write(PDFFixtureBuilder::handMadePDF(pages));
        // Closing flushes the buffered bytes, which qpdf must find on disk when it reads the plain
        // file.
        file.close();
        EXPECT_TRUE(PDFFixtureBuilder::runQpdf({QStringLiteral("--encrypt"), password, QStringLiteral("owner-key"), QStringLiteral("256"),
                                                QStringLiteral("--"), plain, locked}));
        return locked;
    }
    void grab(const QString &name)
    {
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        // Saves one picture per pass, for example password-panel-a.png and then
        // password-panel-b.png. The theme is advanced after each, so with two themes the second
        // call ends on the theme it began with.
        for (int theme = 0; theme < 2; ++theme) {
            TestWait::processEventsFor(30);
            EXPECT_TRUE(navigation->grab().save(QStringLiteral("%1/%2-%3.png").arg(folder, name, theme ? "b" : "a")));
            OVThemeManager::sharedThemeManager()->nextTheme();
        }
    }
    QTemporaryDir dir;
    // Stays null in a test that shows no reader; grab() needs it set.
    std::unique_ptr<OVNavigationController> navigation;
};

TEST_F(PasswordViewTest, TheReadersPanelTakesTheRightPasswordOnlyAndShakesAtAWrongOne)
{
    // The umlaut matters: the wrong password used later differs from this one in that letter
    // alone, so the check must tell the two apart.
    const QString password = QStringLiteral("Pässwort");
    auto document = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(encryptedFile(password))));
    ASSERT_TRUE(document->isLocked());
    navigation = std::make_unique<OVNavigationController>(new QWidget);
    navigation->resize(1024, 768);
    navigation->show();
    auto *reader = new PVViewController(document);
    navigation->pushViewController(reader, false);
    // The panel is fetched only after the reader has appeared.
    ASSERT_TRUE(TestWait::until([&] { return reader->viewDidAppearCalled(); }));
    PVPasswordView *panel = reader->passwordView();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    PasswordRecorder recorder;
    // Without this link the reader would not hear of the unlock once the recorder takes over as
    // delegate.
    recorder.next = reader;
    panel->setDelegate(&recorder);
    EXPECT_EQ(panel->messageLabel()->text(), QStringLiteral("Please enter the password."));
    // A 300-point panel: status at (10, 240, 280 x 50), field at (30, 210), 240 wide.
    EXPECT_EQ(panel->messageLabel()->geometry(), QRect(10, 240, 280, 50));
    EXPECT_EQ(panel->passwordField()->geometry().topLeft(), QPoint(30, 210));
    EXPECT_EQ(panel->passwordField()->width(), 240);
    // Focus can only be demanded when the window is active, which a test run may not grant.
    EXPECT_TRUE(panel->passwordField()->hasFocus() || !panel->window()->isActiveWindow());
    grab(QStringLiteral("password-panel"));

    // Before any edit the button is enabled; an edit to nothing disables it, a character enables it.
    EXPECT_TRUE(panel->unlockButton()->isEnabled());
    passwordKeys(panel->passwordField(), QStringLiteral("x"));
    // Typing and deleting one character makes a real edit that ends in empty text.
    passwordKey(panel->passwordField(), Qt::Key_Backspace);
    EXPECT_FALSE(panel->unlockButton()->isEnabled());
    // Return submits even the empty text.
    passwordKey(panel->passwordField(), Qt::Key_Return);
    // The trailing spaces are right: the password appended to each entry is empty.
    EXPECT_EQ(recorder.calls, (QStringList{"should ", "will", "failed "}));
    recorder.calls.clear();

    // A wrong password is told, shakes the panel and stays in the field.
    passwordKeys(panel->passwordField(), QStringLiteral("Passwort"));
    EXPECT_TRUE(panel->unlockButton()->isEnabled());
    // Worked out before the shake moves the panel. With a parent 1024 wide and a panel 300 wide, x
    // would be (1024 - 300) / 2 = 362.
    const QPoint home((panel->parentWidget()->width() - panel->width()) / 2, (panel->parentWidget()->height() - panel->height()) / 2);
    passwordKey(panel->passwordField(), Qt::Key_Return);
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("failed Passwort"));
    EXPECT_TRUE(panel->isShaking());
    EXPECT_EQ(panel->passwordField()->text(), QStringLiteral("Passwort"));
    EXPECT_TRUE(TestWait::until([&] { return !panel->isShaking(); }));
    // Back at the centre of the pages' area.
    EXPECT_EQ(panel->pos(), home);
    panel->setShakeOnError(false);
    // Submits the same wrong password again, as it is still in the field.
    panel->unlockButton()->click();
    EXPECT_FALSE(panel->isShaking());
    EXPECT_TRUE(document->isLocked());

    // A veto leaves everything as it is; the right password opens page 1.
    panel->passwordField()->clear();
    passwordKeys(panel->passwordField(), password);
    recorder.allow = false;
    recorder.calls.clear();
    panel->unlockButton()->click();
    // After a veto neither "will" nor "failed" follows, so the list holds this single entry.
    EXPECT_EQ(recorder.calls, QStringList{"should " + password});
    EXPECT_TRUE(document->isLocked());
    recorder.allow = true;
    // The vetoed text is still in the field, so a second click is enough.
    panel->unlockButton()->click();
    EXPECT_EQ(recorder.calls.last(), QStringLiteral("unlocked"));
    EXPECT_FALSE(document->isLocked());
    EXPECT_FALSE(panel->isVisible());
    // Rendering finishes later than the unlock, and the page view may not exist yet, so null is
    // checked first on each poll. Index 0 is page 1.
    ASSERT_TRUE(TestWait::until([&] {
        PVPageView *page = reader->pageViewForPage(0);
        return page && !page->isRendering() && !page->backgroundImage().isNull();
    }, 30000));
    grab(QStringLiteral("password-unlocked"));
}

TEST_F(PasswordViewTest, TheSameDocumentAgainKeepsTheFieldAndAnOpenDocumentOffersNone)
{
    auto locked = std::shared_ptr<PVDocument>(PVDocument::documentWithURL(QUrl::fromLocalFile(encryptedFile(QStringLiteral("crew")))));
    PVPasswordView panel;
    panel.resize(250, 250);
    panel.setDocument(locked);
    panel.passwordField()->setText(QStringLiteral("typed"));
    // Setting the same document again must not wipe what the user has typed.
    panel.setDocument(locked);
    EXPECT_EQ(panel.passwordField()->text(), QStringLiteral("typed"));
    EXPECT_TRUE(panel.becomeFirstResponder());
    // A document that is not locked has nothing to unlock: no field, the filter named (none here).
    auto open = std::shared_ptr<PVDocument>(PVDocument::documentWithData(PDFFixtureBuilder::handMadePDF(QList<PDFFixtureBuilder::HandPage>(1))));
    // A different document does reset the panel: "typed" is gone and the field and button are
    // hidden.
    panel.setDocument(open);
    EXPECT_TRUE(panel.passwordField()->text().isEmpty());
    EXPECT_TRUE(panel.passwordField()->isHidden());
    EXPECT_TRUE(panel.unlockButton()->isHidden());
    // With the field hidden there is nothing to focus, so the call that returned true above now
    // returns false.
    EXPECT_FALSE(panel.becomeFirstResponder());
    EXPECT_TRUE(panel.messageLabel()->text().startsWith(QStringLiteral("This document cannot be unlocked.")));
}

}
