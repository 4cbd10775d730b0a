/*
 * Drives the sign-in screens with synthetic mouse and key events and checks what is shown, what
 * the session and settings hold, and what reached the test server. The helpers send events
 * straight to a widget and look up open alerts; the fixture provides a default theme and one
 * accepted user and takes the screens down again. Server answers come in through the event loop,
 * so a test clicks, waits for a completion or an alert, and only then checks. Results that a late
 * callback may still write to are owned by the fixture, not by the test body. The passcode tests
 * look for a telltale colour in a grabbed image to see whether the gate hides the window below it.
 */
#include "authentication/AuthenticationFixture.h"

#include "authentication/OVAppPasscode.h"
#include "authentication/OVBiometricAuthenticationHelper.h"
#include "authentication/OVOAuthLoopbackFlow.h"
#include "authentication/screens/OVBrowserAuthorizationFlowPresenter.h"
#include "authentication/screens/OVLoginViewController.h"
#include "authentication/screens/OVPasscodeGateViewController.h"
#include "authentication/screens/OVSignInScreens.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVAppCoreServices.h"
#include "platform/foundation/OVClock.h"
#include "platform/keychain/OVSecretStore.h"
#include "shell/OVAppRoot.h"
#include "support/TestLayout.h"
#include "support/TestScreens.h"
#include "ui/OVAlertController.h"
#include "ui/OVRoundedView.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <list>

namespace {

// Drives the screens as a person would: clicks land on the widget, keys are typed one by one.
void clickOn(QWidget *widget)
{
    // The event goes straight to this widget without a search for what lies under the pointer, so
    // a covered widget gets it too. sendEvent() returns after the handlers have run, which lets
    // callers check the result at once.
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    // For a release the fourth argument is the button that changed and the fifth the buttons still
    // held, hence LeftButton and then NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

void doubleClickOn(QWidget *widget)
{
    // Sends only the double-click event, without the press and release that come with it from a
    // real mouse. It reaches code that handles the double click itself.
    const QPointF at = QRectF(widget->rect()).center();
    QMouseEvent event(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

void key(QWidget *widget, int code, const QString &text = QString())
{
    // A line edit inserts the text, not the code, so a typed character may come with code 0, while
    // Return and Backspace are recognised by their code.
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

// Empties the field with backspaces and types the text.
void typeInto(QLineEdit *field, const QString &text)
{
    field->setFocus();
    // Puts the cursor behind the last character without selecting, so that each backspace removes
    // one character from the end.
    field->end(false);
    // The field must be enabled and editable: the loop ends only when the backspaces have emptied
    // it.
    while (!field->text().isEmpty())
        key(field, Qt::Key_Backspace);
    // One key per character, so whatever listens to the field runs after each of them, as with a
    // person typing.
    for (const QChar ch : text)
        key(field, 0, QString(ch));
}

// Counts only visible alerts, so one that was closed but not yet deleted is left out. The order is
// that of the top-level widget list and says nothing about which alert is in front.
QList<OVAlertController *> openAlerts()
{
    QList<OVAlertController *> alerts;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible())
            alerts << alert;
    }
    return alerts;
}

void pressAlertButton(OVAlertController *alert, const QString &title)
{
    for (QAbstractButton *button : alert->buttons()) {
        if (button->text() == title) {
            // Returns right after the click, because the button's action may close the alert and
            // with it the buttons this loop walks over.
            button->click();
            return;
        }
    }
    // Reports the missing button but does not stop the caller, which goes on with the alert still
    // open.
    ADD_FAILURE() << "no button " << title.toStdString();
}

void closeAlerts()
{
    // Guarded pointers, because closing one alert may delete another from the list; a plain
    // pointer would then dangle.
    QList<QPointer<OVAlertController>> alerts;
    for (OVAlertController *alert : openAlerts())
        alerts << alert;
    for (const QPointer<OVAlertController> &alert : std::as_const(alerts)) {
        if (alert)
            alert->close();
    }
}

// Adds up the differences of the three channels, and one matching pixel is enough. With tolerance
// 10 and the colour (255, 0, 255), a pixel (250, 3, 254) differs by 5 + 3 + 1 = 9 and counts;
// (250, 3, 253) differs by 10 and does not. The wider default leaves room for the softened edges
// of text.
bool paintsColor(const QImage &image, const QColor &color, int tolerance = 40)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) + qAbs(c.green() - color.green()) + qAbs(c.blue() - color.blue()) < tolerance)
                return true;
        }
    }
    return false;
}

// What one login screen told its caller. A screen keeps its completion until it goes, and a
// screen still open when a test ends goes only in TearDown: so the fixture owns these (see
// loginResult()), never the test's stack.
struct LoginResult
{
    // Counted rather than flagged, so a test can tell that a screen reported exactly once.
    int calls = 0;
    bool success = false;
    bool cancelled = false;
    std::function<void(bool, bool)> completion()
    {
        // Captures this, so the object must neither move nor go while a screen holds the function.
        return [this](bool s, bool c) {
            ++calls;
            success = s;
            cancelled = c;
        };
    }
};

class SignInScreensTest : public AuthenticationFixture
{
protected:
    void SetUp() override
    {
        // The base comes first: the lines below need its server and the cipher settings it
        // provides.
        AuthenticationFixture::SetUp();
        // The theme manager is shared by the whole process, so a night theme chosen in one test
        // would otherwise still be on in the next.
        OVThemeManager::resetSharedThemeManager();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        // The first-generation service is given the password in enciphered form, so the accepted
        // one is registered that way too.
        server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(QStringLiteral("s3cret")),
                                            QStringLiteral("acme"));
    }
    void TearDown() override
    {
        // Alerts and windows go first and the event loop then runs briefly, so that deferred
        // deletions and last completions happen while the fixture and the screens' services are
        // still there.
        closeAlerts();
        TestScreens::closeTopLevelWindows(false);
        TestWait::processEventsFor(20);
        OVSignInScreens::uninstall();
        // These hooks outlive a test. One opener below captures a list from its test body by
        // reference, so leaving it in place would hand the next test a reference to memory that is
        // gone.
        OVOAuthLoopbackFlow::setBrowserOpener(nullptr);
        OVBiometricAuthenticationHelper::setCurrent(nullptr);
        OVClock::setTimeSource({});
        AuthenticationFixture::TearDown();
    }

    void useTheme(bool day)
    {
        // nextTheme() only steps onwards, so it is called just when the mode differs; asking twice
        // for the same mode leaves the theme as it is.
        if (OVThemeManager::sharedThemeManager()->isDayMode() != day)
            OVThemeManager::sharedThemeManager()->nextTheme();
    }
    // Saved for a person to look at when ORVANTA_SCREENSHOT_DIR names a folder.
    static QImage grab(QWidget *widget, const QString &name)
    {
        // Gives layout and style changes that are still queued time to take effect before the
        // picture is taken.
        TestWait::processEventsFor(30);
        const QImage image = widget->grab().toImage();
        const QString folder = qEnvironmentVariable("ORVANTA_SCREENSHOT_DIR");
        // The folder must exist already, since it is not created here. The result of saving is not
        // looked at, so a picture that cannot be written does not fail the test.
        if (!folder.isEmpty())
            image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
        return image;
    }

    // A result that lives as long as the fixture, so a screen that outlives the test body (closed
    // by TearDown) still reports into memory that is there.
    LoginResult &loginResult() { return m_loginResults.emplace_back(); }
    // Likewise for a sign-in flow that may still answer after the test body.
    AuthOutcome &authOutcome() { return m_authOutcomes.emplace_back(); }

    OVLoginViewController *openLogin(std::function<void(bool, bool)> completion)
    {
        OVLoginViewController::displayLogin(std::move(completion));
        OVLoginViewController *screen = OVLoginViewController::lastPresented();
        // Does not stop the test, and the pointer handed back may be null; callers assert on it
        // before use.
        EXPECT_TRUE(screen && screen->isVisible());
        return screen;
    }

private:
    // A list, because adding to it leaves the earlier elements where they are. The completions
    // hold their addresses and the tests hold references, both of which a growing vector would
    // break.
    std::list<LoginResult> m_loginResults;
    std::list<AuthOutcome> m_authOutcomes;
};

TEST_F(SignInScreensTest, ATypedLoginSignsInAndClosesTheForm)
{
    useFirstGeneration();
    // With nobody signed in the screen opens as a login; with a name set it would offer a logout
    // instead.
    preferences()->setSignedInUser(QString());
    LoginResult &result = loginResult();
    const TestScreens::AppFontInForce appFont;
    OVLoginViewController *screen = openLogin(result.completion());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Login"));
    // The title stands out from the form's text, whatever unit the application's font is set in.
    EXPECT_GT(OVThemeFonts::pixelSizeOf(screen->titleLabel()->font()), OVThemeFonts::pixelSizeOf(screen->loginButton()->font()));
    EXPECT_EQ(screen->loginButton()->text(), QStringLiteral("Login"));
    // The server address is locked at first; the failed-login test unlocks it with a double click
    // on the logo.
    EXPECT_FALSE(screen->serverURLTextField()->isEnabled());
    EXPECT_FALSE(screen->loginButton()->isEnabled());

    typeInto(screen->userTextField(), QStringLiteral("jdoe"));
    typeInto(screen->passwordTextField(), QStringLiteral("s3cret"));
    typeInto(screen->tenantTextField(), QStringLiteral("acme"));
    ASSERT_TRUE(screen->loginButton()->isEnabled());
    // The screen may be deleted once the login succeeds. The guarded pointer lets the check
    // further down accept both a deleted screen and a hidden one.
    QPointer<OVLoginViewController> guard(screen);
    clickOn(screen->loginButton());
    // Can be checked right after the click, because the server's answer needs the event loop,
    // which has not run since.
    EXPECT_TRUE(screen->isBusy());
    ASSERT_TRUE(TestWait::until([&result] { return result.calls > 0; }, 15000));
    EXPECT_TRUE(result.success);
    EXPECT_FALSE(result.cancelled);
    EXPECT_EQ(preferences()->signedInUser(), QStringLiteral("jdoe"));
    EXPECT_EQ(session()->user(), QStringLiteral("jdoe"));
    EXPECT_EQ(session()->tenant(), QStringLiteral("acme"));
    // Runs on a little after success so that a second call of the completion would still be
    // counted by the check for exactly one.
    TestWait::processEventsFor(50);
    EXPECT_TRUE(!guard || !guard->isVisible());
    EXPECT_EQ(result.calls, 1);
    EXPECT_TRUE(openAlerts().isEmpty());
}

// The whole first-generation sign-in as a crew member does it, against the service as it answers:
// a tenant-aware one (its version, then "CheckUser_Tenant" answered by "CheckUser_TenantResponse")
// and an older one without tenant actions (an empty version, then the plain "CheckUser").
TEST_F(SignInScreensTest, AFirstGenerationSignInSucceedsWithAndWithoutTenantActions)
{
    // userCheck is the action expected after the version request, and version is the text that
    // must end up in the settings.
    struct Case
    {
        const char *label;
        bool tenantActions;
        QString version;
        QString userCheck;
    };
    const QList<Case> cases = {
        {"tenant-aware service", true, "4.2.1", "CheckUser_Tenant"},
        {"service without tenant actions", false, "", "CheckUser"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Nothing in this loop turns the tenant actions on again, so the tenant-aware row has to
        // stay first.
        if (!c.tenantActions)
            server.firstGeneration().withoutTenantActions();
        // Forgets the requests of the row before, so the exact list of actions at the end covers
        // this sign-in alone.
        server.http().clearRequests();
        useFirstGeneration();
        // A value neither service answers with. For the older service the setting must become
        // empty, which would not show if it had been empty from the start.
        preferences()->setBackendVersion(QStringLiteral("stale"));
        preferences()->setSignedInUser(QString());
        LoginResult &result = loginResult();
        OVLoginViewController *screen = openLogin(result.completion());
        ASSERT_TRUE(screen);
        typeInto(screen->userTextField(), QStringLiteral("jdoe"));
        typeInto(screen->passwordTextField(), QStringLiteral("s3cret"));
        typeInto(screen->tenantTextField(), QStringLiteral("acme"));
        clickOn(screen->loginButton());
        // Also stops at an alert, so a refused login fails at once with the alert's text and not
        // after 15 seconds without a reason.
        ASSERT_TRUE(TestWait::until([&result] { return result.calls > 0 || !openAlerts().isEmpty(); }, 15000));
        EXPECT_TRUE(openAlerts().isEmpty()) << (openAlerts().isEmpty() ? std::string() : openAlerts().first()->message().toStdString());
        EXPECT_TRUE(result.success);
        EXPECT_FALSE(result.cancelled);
        EXPECT_EQ(preferences()->signedInUser(), QStringLiteral("jdoe"));
        EXPECT_EQ(preferences()->backendVersion(), c.version);
        EXPECT_EQ(preferences()->lastValidServerUrl(), OperatorServer::serverURL().toString());
        // Compares the whole list, so an extra action, a repeated one or a changed order fails
        // too: the version is asked first, and it settles which user check follows.
        EXPECT_EQ(server.firstGeneration().actionsReceived(), QStringList({QStringLiteral("GetServiceVersion"), c.userCheck}));
        closeAlerts();
        // Takes away the signed-in name, the credentials and the last valid address, so the next
        // row cannot pass on what this one left behind.
        session()->logout();
    }
}

TEST_F(SignInScreensTest, EachFailedLoginKeepsTheFormWithItsMessage)
{
    // An empty title means that no alert may be needed to explain the case; with a title set and
    // the message empty, whatever text the alert shows will do as long as there is some.
    struct Case
    {
        const char *label;
        bool secondGeneration;
        QString server; // empty: the configured one
        QString user;
        QString password;
        QString tenant;
        QString title;   // empty: no alert
        QString message;
    };
    // The last row differs in kind: the others are sent or tried and fail with an alert, while an
    // empty tenant is held back by the form itself.
    const QList<Case> cases = {
        {"wrong password", false, {}, "jdoe", "wrong", "acme", "Password Error", {}},
        {"unknown tenant", false, {}, "jdoe", "s3cret", "other", "Tenant Error", {}},
        {"identity provider refuses", true, {}, "jdoe", "wrong", "acme", "Error", {}},
        {"address is not a URL", false, "not a server", "jdoe", "s3cret", "acme", "Error", "Incorrect server URL not a server"},
        {"tenant left empty", false, {}, "jdoe", "s3cret", "", {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        if (c.secondGeneration) {
            useSecondGeneration(true);
            preferences()->setBool(true, QStringLiteral("tenantEnabled"));
        } else {
            useFirstGeneration();
        }
        preferences()->setSignedInUser(QString());
        // Known values that no row types. If a failed login stored its input, the comparisons with
        // "before" and "before-pw" below would show it.
        storeCredentials(QStringLiteral("before"), QStringLiteral("before-pw"));
        session()->setTenant(QStringLiteral("acme"));
        // Taken before the attempt, so the check below holds for whatever address was stored and
        // only asks that a failure does not change it.
        const QString lastValid = preferences()->lastValidServerUrl();
        LoginResult &result = loginResult();
        OVLoginViewController *screen = openLogin(result.completion());
        ASSERT_TRUE(screen);
        if (c.secondGeneration) {
            // The identity provider's password login: the form shows even with single sign-on.
            ASSERT_FALSE(screen->inputForm()->isHidden());
        }
        if (!c.server.isEmpty()) {
            doubleClickOn(screen->orvantaLogoImageView());
            // Stops here if the field is still locked, because typing into it relies on its being
            // editable.
            ASSERT_TRUE(screen->serverURLTextField()->isEnabled());
            typeInto(screen->serverURLTextField(), c.server);
        }
        typeInto(screen->userTextField(), c.user);
        typeInto(screen->passwordTextField(), c.password);
        typeInto(screen->tenantTextField(), c.tenant);
        // A form without a tenant cannot be sent: the button says so before anything is tried.
        EXPECT_EQ(screen->loginButton()->isEnabled(), !c.tenant.isEmpty());
        // The count before the attempt. For the empty tenant it must be the same after a click on
        // the disabled button and after Return in the tenant field, the two ways to send the form.
        const qsizetype requestsBefore = server.http().requests().size();
        clickOn(screen->loginButton());
        if (c.tenant.isEmpty()) {
            key(screen->tenantTextField(), Qt::Key_Return);
            EXPECT_EQ(server.http().requests().size(), requestsBefore);
        }
        if (!c.title.isEmpty()) {
            ASSERT_TRUE(TestWait::until([] { return !openAlerts().isEmpty(); }, 15000));
            // Taken only after the wait has succeeded, so the list is known to hold an alert when
            // first() is called.
            OVAlertController *alert = openAlerts().first();
            EXPECT_EQ(alert->title(), c.title);
            if (!c.message.isEmpty()) {
                EXPECT_EQ(alert->message(), c.message);
            } else {
                EXPECT_FALSE(alert->message().isEmpty());
            }
        }
        // The alert may appear before the screen has finished its work. The result of the wait is
        // not used, since the next line reports a screen that is still busy; in the empty-tenant
        // row it was not busy at all and the wait ends at once.
        TestWait::until([screen] { return !screen->isBusy(); }, 15000);
        EXPECT_FALSE(screen->isBusy());
        // The form stays, with what was typed; the stored values are the earlier ones.
        EXPECT_TRUE(screen->isVisible());
        // A refusal does not use up the completion. It is held back until the screen closes, which
        // is why the count goes from 0 here to 1 after the close button.
        EXPECT_EQ(result.calls, 0);
        EXPECT_EQ(screen->userTextField()->text(), c.user);
        EXPECT_EQ(screen->passwordTextField()->text(), c.password);
        EXPECT_EQ(session()->user(), QStringLiteral("before"));
        EXPECT_EQ(session()->password(), QStringLiteral("before-pw"));
        EXPECT_EQ(session()->tenant(), QStringLiteral("acme"));
        EXPECT_EQ(preferences()->lastValidServerUrl(), lastValid);
        EXPECT_TRUE(preferences()->signedInUser().isEmpty());
        closeAlerts();
        // The close button ends the screen once, as cancelled.
        clickOn(screen->cancelButton());
        TestWait::processEventsFor(20);
        EXPECT_EQ(result.calls, 1);
        EXPECT_FALSE(result.success);
        EXPECT_TRUE(result.cancelled);
    }
}

TEST_F(SignInScreensTest, SignedInUserSeesLogoutModeAndAFailedSignOutAtTheProviderOffersALocalOne)
{
    // Single sign-on without the password form, so the signed-in screen shows the user's details
    // and no fields.
    useSecondGeneration(false);
    preferences()->setSignedInUser(QStringLiteral("jo.doe@acme.example"));
    // Needed to bring the provider into play: without an identity token the sign-out at the
    // provider has nothing to do and could not fail.
    session()->setIdToken(QStringLiteral("id.token.hint"));
    session()->setToken(QStringLiteral("access"));
    // Makes the provider refuse its logout request, which is what leads to the offer of a local
    // logout.
    server.identityProvider().answer("POST", QStringLiteral("logout"), LocalHttpResponse::withStatus(503));
    LoginResult &result = loginResult();
    OVLoginViewController *screen = openLogin(result.completion());
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Logout"));
    EXPECT_EQ(screen->loginButton()->text(), QStringLiteral("Logout"));
    EXPECT_TRUE(screen->inputForm()->isHidden());
    EXPECT_FALSE(screen->userInfoView()->isHidden());
    // The name is shown up to the @ sign, while the settings keep the full address.
    EXPECT_EQ(screen->userInfoViewController()->usernameTextField()->text(), QStringLiteral("jo.doe"));
    // No field can be made editable in logout mode.
    doubleClickOn(screen->orvantaLogoImageView());
    EXPECT_FALSE(screen->canEditServerURL());

    clickOn(screen->loginButton());
    // The first click only asks for confirmation; the logout starts when the alert's own button is
    // pressed.
    ASSERT_EQ(openAlerts().size(), 1);
    EXPECT_EQ(openAlerts().first()->message(), QStringLiteral("Users content will be permanently removed from device"));
    pressAlertButton(openAlerts().first(), QStringLiteral("Logout"));
    // Waits for the title and not just for an alert, so the confirmation that was just answered
    // cannot be mistaken for the failure.
    ASSERT_TRUE(TestWait::until([] {
        const QList<OVAlertController *> alerts = openAlerts();
        return !alerts.isEmpty() && alerts.first()->title() == QStringLiteral("Logout failed");
    }, 15000));
    // Still signed in until the crew member chooses the local logout.
    EXPECT_EQ(preferences()->signedInUser(), QStringLiteral("jo.doe@acme.example"));
    pressAlertButton(openAlerts().first(), QStringLiteral("Log out locally"));
    // Checked without waiting: the local logout is finished when the button's click returns.
    EXPECT_TRUE(preferences()->signedInUser().isEmpty());
    EXPECT_TRUE(session()->token().isNull());
    EXPECT_TRUE(session()->idToken().isNull());
}

TEST_F(SignInScreensTest, WithSingleSignOnNobodySignedInGoesStraightToTheBrowser)
{
    useSecondGeneration(false);
    preferences()->setSignedInUser(QString());
    OVBrowserAuthorizationFlowPresenter presenter;
    OVAuthenticationController::setAuthorizationFlowPresenter(&presenter);
    QList<QUrl> opened;
    // Takes the place of the real browser. It records the address and answers true, so the flow
    // believes a page was opened and goes on waiting for it.
    OVOAuthLoopbackFlow::setBrowserOpener([&opened](const QUrl &url) {
        opened << url;
        return true;
    });
    LoginResult &result = loginResult();
    OVLoginViewController::displayLogin(result.completion());
    ASSERT_TRUE(TestWait::until([&opened] { return !opened.isEmpty(); }, 15000));
    // lastPresented() may be null or may point to a screen that is no longer shown; either is fine
    // as long as no login form is visible.
    EXPECT_FALSE(OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible());
    QDialog *sheet = OVBrowserAuthorizationFlowPresenter::currentSheet();
    ASSERT_TRUE(sheet);
    clickOn(sheet->findChild<OVAuthorizationWaitViewController *>()->cancelButton());
    ASSERT_TRUE(TestWait::until([&result] { return result.calls > 0; }));
    EXPECT_FALSE(result.success);
    // Cancelling the waiting sheet counts as a failed sign-in with an error alert, not as a closed
    // login form, so both flags stay false.
    EXPECT_FALSE(result.cancelled);
    ASSERT_EQ(openAlerts().size(), 1);
    EXPECT_EQ(openAlerts().first()->title(), QStringLiteral("Error"));
    EXPECT_EQ(openAlerts().first()->message(), QStringLiteral("Authentication was cancelled"));
    // The presenter is a local object, so the controller's pointer to it is taken back before it
    // goes.
    OVAuthenticationController::setAuthorizationFlowPresenter(nullptr);
}

// The password was changed at the server: the run's refusal opens the form for the same user,
// with the server's reason and the password to type again; signing in again keeps the content
// (no sign-out happens on the way).
TEST_F(SignInScreensTest, ARefusedPasswordIsAskedForAgainForTheSameUser)
{
    struct Case
    {
        const char *label;
        bool secondGeneration;
        QString reason;
    };
    const QList<Case> cases = {
        {"first generation", false, QStringLiteral("Wrong Password")},
        {"identity provider's password form", true, QStringLiteral("Invalid user credentials")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // From here on the server accepts only what the test types at the end, "n3w", while the
        // device still stores "s3cret"; that mismatch produces the refusal.
        if (c.secondGeneration) {
            useSecondGeneration(true);
            server.identityProvider().acceptUser(QStringLiteral("jdoe"), QStringLiteral("n3w"));
        } else {
            useFirstGeneration();
            server.firstGeneration().acceptUser(QStringLiteral("jdoe"), OVAuthenticationController::encryptWithString(QStringLiteral("n3w")),
                                                QStringLiteral("acme"));
        }
        storeCredentials(QStringLiteral("jdoe"), QStringLiteral("s3cret"));
        session()->setTenant(QStringLiteral("acme"));
        preferences()->setSignedInUser(QStringLiteral("jdoe"));
        // Declared inside the loop, so every row has its own owner and its own count of sign-outs.
        QObject owner;
        int signOuts = 0;
        OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("OVUserWillLogoutNotification"),
                                                           [&signOuts](const OVNotification &) { ++signOuts; });

        // What a run hears from the server with the old password.
        AuthOutcome &refused = authOutcome();
        // Both calls use what is stored: the first-generation call is given null for password and
        // tenant, which stands for the saved ones.
        if (c.secondGeneration)
            session()->acquireKeycloakToken(refused.tokens());
        else
            session()->authenticateWithUser(QStringLiteral("jdoe"), QString(), QString(), refused.login());
        ASSERT_TRUE(waitFor(refused));
        // The error is handed on to the login screen below, which takes its reason from it, so
        // there is no point in going on without one.
        ASSERT_TRUE(refused.error);

        LoginResult &result = loginResult();
        OVLoginViewController::displayLoginForRefusedCredentials(refused.error, result.completion());
        OVLoginViewController *screen = OVLoginViewController::lastPresented();
        ASSERT_TRUE(screen && screen->isVisible());
        // Someone is signed in, which opens the screen as a logout in the other tests; the refused
        // credentials make it a login instead.
        EXPECT_EQ(screen->titleLabel()->text(), QStringLiteral("Login"));
        EXPECT_EQ(screen->loginButton()->text(), QStringLiteral("Login"));
        EXPECT_FALSE(screen->inputForm()->isHidden());
        EXPECT_EQ(screen->userTextField()->text(), QStringLiteral("jdoe"));
        EXPECT_TRUE(screen->passwordTextField()->isEnabled());
        // The user is filled in but the refused password is not, so it has to be typed again.
        EXPECT_TRUE(screen->passwordTextField()->text().isEmpty());
        EXPECT_FALSE(screen->refusalLabel()->isHidden());
        EXPECT_TRUE(screen->refusalLabel()->text().contains(c.reason)) << screen->refusalLabel()->text().toStdString();
        // A brace would mean that the raw JSON answer had been put in front of the user in place
        // of its message.
        EXPECT_FALSE(screen->refusalLabel()->text().contains(QLatin1Char('{')));
        for (const bool day : {true, false}) {
            useTheme(day);
            grab(screen, QStringLiteral("login-password-again-%1-%2").arg(c.secondGeneration ? 2 : 1).arg(day ? "day" : "night"));
        }

        // Typing the old password back still offers a login, never a sign-out.
        typeInto(screen->passwordTextField(), QStringLiteral("s3cret"));
        EXPECT_EQ(screen->loginButton()->text(), QStringLiteral("Login"));
        typeInto(screen->passwordTextField(), QStringLiteral("n3w"));
        ASSERT_TRUE(screen->loginButton()->isEnabled());
        clickOn(screen->loginButton());
        ASSERT_TRUE(TestWait::until([&result] { return result.calls > 0 || !openAlerts().isEmpty(); }, 15000));
        EXPECT_TRUE(openAlerts().isEmpty()) << (openAlerts().isEmpty() ? std::string() : openAlerts().first()->message().toStdString());
        EXPECT_TRUE(result.success);
        EXPECT_EQ(session()->user(), QStringLiteral("jdoe"));
        EXPECT_EQ(session()->password(), QStringLiteral("n3w"));
        EXPECT_FALSE(preferences()->signedInUser().isEmpty());
        // The observer above adds one for every announced logout. Zero shows that the password was
        // replaced within the running session, so nothing was triggered that removes the user's
        // content.
        EXPECT_EQ(signOuts, 0);
        closeAlerts();
    }
}

TEST_F(SignInScreensTest, UserAreaShowsTheNameBeforeTheAtAndTheLastSynchronisation)
{
    OVUserInfoViewController area;
    area.resize(360, 110);
    area.show();
    EXPECT_EQ(area.usernameTextField()->text(), QStringLiteral("Not signed in"));
    EXPECT_EQ(area.lastUpdatedLabel()->text(), QStringLiteral("Last Success: n/a"));
    EXPECT_EQ(area.lastSyncStatusLabel()->text(), QStringLiteral("Last Sync: n/a"));

    preferences()->setSignedInUser(QStringLiteral("jo.doe@acme.example@x"));
    preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime(QDate(2024, 5, 1), QTime(13, 45), Qt::UTC));
    preferences()->setSynchronizeLastSyncFinishDate(QDateTime(QDate(2024, 5, 2), QTime(8, 5), Qt::UTC));
    preferences()->setSynchronizeLastSyncState(6);
    // Changing the settings does not redraw the panel; this notification makes it read them again.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLoginNotification"));
    EXPECT_EQ(area.usernameTextField()->text(), QStringLiteral("jo.doe"));
    EXPECT_EQ(area.lastUpdatedLabel()->text(), QStringLiteral("Last Success: 2024-05-01 13:45"));
    EXPECT_EQ(area.lastSyncStatusLabel()->text(), QStringLiteral("Last Sync: 2024-05-02 08:05"));
    // The failed synchronisation is painted in the error colour.
    const QColor error = OVThemeManager::sharedThemeManager()->colorForSyncState(6);
    // Each label is grabbed on its own, so the error colour must be in the synchronisation line
    // and must not spread to the success line.
    EXPECT_TRUE(paintsColor(area.lastSyncStatusLabel()->grab().toImage(), error));
    EXPECT_FALSE(paintsColor(area.lastUpdatedLabel()->grab().toImage(), error));

    // A synchronisation that ends refreshes the panel; one that starts does not.
    preferences()->setSynchronizeLastSyncState(5);
    preferences()->setSynchronizeLastSyncFinishDate(QDateTime(QDate(2024, 5, 3), QTime(9, 0), Qt::UTC));
    // The new date is already in the settings here. The old text "08:05" in the next line
    // therefore proves that the start of a synchronisation caused no refresh.
    Q_EMIT OVSignInScreenServices::shared()->syncStateChanged(1, 2);
    EXPECT_EQ(area.lastSyncStatusLabel()->text(), QStringLiteral("Last Sync: 2024-05-02 08:05"));
    Q_EMIT OVSignInScreenServices::shared()->syncStateChanged(2, 5);
    EXPECT_EQ(area.lastSyncStatusLabel()->text(), QStringLiteral("Last Sync: 2024-05-03 09:00"));
    EXPECT_FALSE(paintsColor(area.lastSyncStatusLabel()->grab().toImage(), error));

    // An empty name shows an empty field; the logout button shows only where asked and allowed.
    preferences()->setSignedInUser(QString(QLatin1String("")));
    area.refresh();
    EXPECT_EQ(area.usernameTextField()->text(), QString());
    EXPECT_TRUE(area.logoutButton()->isHidden());
    preferences()->setSignedInUser(QStringLiteral("jdoe"));
    // The setting allows the button and the area's own flag can still turn it off, as the call
    // with false below shows.
    preferences()->setBool(true, QStringLiteral("logoutButtonAtHomeEnabled"));
    area.refresh();
    EXPECT_FALSE(area.logoutButton()->isHidden());
    EXPECT_EQ(area.logoutButtonHeight(), 25);
    EXPECT_FALSE(area.logoutButton()->styleSheet().isEmpty()) << "a button shown after the theme came takes its look";
    area.setShouldShowLogoutButton(false);
    EXPECT_TRUE(area.logoutButton()->isHidden());
    // A hidden button asks for no height, so it leaves no gap of 25 pixels in the layout.
    EXPECT_EQ(area.logoutButtonHeight(), 0);

    // A tap opens the login screen only while a synchronisation could start and the user may change.
    OVSignInScreenServices::shared()->canSynchronize = [] { return false; };
    // Allowed for both taps, so the only thing that differs between them is whether a
    // synchronisation could start.
    preferences()->setCanChangeUser(true);
    clickOn(area.userInfoRoundedView());
    EXPECT_FALSE(OVLoginViewController::lastPresented() && OVLoginViewController::lastPresented()->isVisible());
    OVSignInScreenServices::shared()->canSynchronize = [] { return true; };
    clickOn(area.userInfoRoundedView());
    ASSERT_TRUE(OVLoginViewController::lastPresented());
    EXPECT_TRUE(OVLoginViewController::lastPresented()->isVisible());
    // The service object is shared beyond this test, so the function set here is taken out again.
    OVSignInScreenServices::shared()->canSynchronize = nullptr;
}

// A main window with easily found content and the passcode gate laid over it the way the app does
// it. Tests grab the window and look for the content's colour.
class GateWindow
{
public:
    GateWindow()
    {
        window.resize(900, 640);
        auto *content = new QLabel(QStringLiteral("SECRET BRIEFING"), &window);
        // Plain magenta as the telltale: the tests take a pixel of it in a grabbed picture as a
        // sign that the content shows through the gate.
        content->setStyleSheet(QStringLiteral("background: rgb(255,0,255); color: black; font-size: 40px;"));
        window.setCentralWidget(content);
        window.show();
        // As the app's root does: the gate over the window, and the app core's gate service.
        OVAppRoot::fillWindowSeams(&window);
        gate = OVSignInScreens::passcodeGate();
        EXPECT_TRUE(gate);
    }
    QMainWindow window;
    // Guarded and not owning, since the gate is part of the window's widget tree and goes with it.
    QPointer<OVPasscodeGateViewController> gate;
};

TEST_F(SignInScreensTest, TheGateIsBuiltAtInstallOnlyWhenThePasscodeIsOn)
{
    QMainWindow window;
    window.resize(900, 640);
    window.show();
    // With the passcode off, installing sets up the helper but builds no gate, so the window
    // carries no extra widget until one is needed.
    OVSignInScreens::install(&window);
    EXPECT_FALSE(OVSignInScreens::isPasscodeGateBuilt());
    EXPECT_TRUE(window.findChildren<OVPasscodeGateViewController *>().isEmpty());
    // Its first use builds it over the window, and it covers the window.
    ASSERT_TRUE(OVBiometricAuthenticationHelper::current());
    // Asking for the gate through the helper is what builds it.
    OVBiometricAuthenticationHelper::current()->showGate();
    ASSERT_TRUE(OVSignInScreens::isPasscodeGateBuilt());
    EXPECT_EQ(window.findChildren<OVPasscodeGateViewController *>().size(), 1);
    EXPECT_TRUE(OVSignInScreens::passcodeGate()->isGateShown());
    // Dismissing only hides the gate; it stays built for the next time.
    OVBiometricAuthenticationHelper::current()->dismissGate();
    EXPECT_FALSE(OVSignInScreens::passcodeGate()->isGateShown());

    preferences()->setIsPasscodeEnabled(true);
    // Installs a second time on the same window, now with the passcode on. The count must remain
    // one, so the earlier gate may not be left beside a new one.
    OVSignInScreens::install(&window);
    EXPECT_TRUE(OVSignInScreens::isPasscodeGateBuilt());
    EXPECT_EQ(window.findChildren<OVPasscodeGateViewController *>().size(), 1);
    // Takes away both halves: the gate in the window and the helper that would otherwise still
    // lead to it.
    OVSignInScreens::uninstall();
    EXPECT_TRUE(window.findChildren<OVPasscodeGateViewController *>().isEmpty());
    EXPECT_FALSE(OVBiometricAuthenticationHelper::current());
}

TEST_F(SignInScreensTest, TheGateHidesTheAppUntilThePasscodeIsGiven)
{
    GateWindow w;
    const QColor secret(255, 0, 255);
    // Proves that the colour can be found while the window is open. Without this, the later checks
    // that it is absent would also pass on a broken picture.
    ASSERT_TRUE(paintsColor(w.window.grab().toImage(), secret, 10));
    // One minute of reuse, which the end of this test needs for unlocking again without a
    // question.
    preferences()->setPasscodeReuseDuration(60);

    // No passcode yet: the gate covers the app and asks to set one (the app core's call on activation).
    ASSERT_TRUE(OVAppCoreServices::current().authenticateWithBioMetrics);
    OVAppCoreServices::current().authenticateWithBioMetrics();
    EXPECT_TRUE(w.gate->isGateShown());
    EXPECT_FALSE(paintsColor(w.window.grab().toImage(), secret, 10));
    ASSERT_TRUE(TestWait::until([] { return !openAlerts().isEmpty(); }));
    EXPECT_EQ(openAlerts().first()->message(), QStringLiteral("In order to proceed you must first set the passcode of this device"));
    TestWait::processEventsFor(50);
    TestLayout::saveGrab(openAlerts().first(), QStringLiteral("passcode-gate-alert"));
    EXPECT_TRUE(TestLayout::unreadableTexts(openAlerts().first()).isEmpty())
        << TestLayout::unreadableTexts(openAlerts().first()).join("\n").toStdString();
    pressAlertButton(openAlerts().first(), QStringLiteral("OK"));
    ASSERT_EQ(w.gate->page(), OVPasscodeGateViewController::Page::SetPasscode);
    TestWait::processEventsFor(50);
    TestLayout::saveGrab(&w.window, QStringLiteral("passcode-gate-%1").arg(int(w.gate->page())));
    EXPECT_TRUE(TestLayout::unreadableTexts(w.gate).isEmpty()) << TestLayout::unreadableTexts(w.gate).join("\n").toStdString();
    typeInto(w.gate->newPasscodeField(), QStringLiteral("2468"));
    // Differs from the new passcode in the last digit, so the button must store nothing.
    typeInto(w.gate->confirmPasscodeField(), QStringLiteral("2469"));
    clickOn(w.gate->setPasscodeButton());
    EXPECT_FALSE(OVAppPasscode::isSet());
    // Only the confirmation is typed again, so the passcode entered first must still be in its
    // field after the failed try.
    typeInto(w.gate->confirmPasscodeField(), QStringLiteral("2468"));
    clickOn(w.gate->setPasscodeButton());
    ASSERT_TRUE(OVAppPasscode::isSet());

    // Then the gate asks for it; there is no biometry on the desktop.
    ASSERT_TRUE(TestWait::until([&w] { return w.gate->page() == OVPasscodeGateViewController::Page::Passcode; }));
    EXPECT_EQ(w.gate->reasonLabel()->text(), QStringLiteral("Biometric authentication is not available for this device."));
    TestWait::processEventsFor(50);
    TestLayout::saveGrab(&w.window, QStringLiteral("passcode-gate-%1").arg(int(w.gate->page())));
    EXPECT_TRUE(TestLayout::unreadableTexts(w.gate).isEmpty()) << TestLayout::unreadableTexts(w.gate).join("\n").toStdString();
    typeInto(w.gate->passcodeField(), QStringLiteral("1111"));
    clickOn(w.gate->unlockButton());
    EXPECT_EQ(w.gate->messageLabel()->text(), QStringLiteral("Wrong passcode. Please try again."));
    EXPECT_TRUE(w.gate->isGateShown());
    // A wrong passcode must not leave a success time, or the next check would let the user in
    // within the reuse time.
    EXPECT_FALSE(preferences()->successfullPassodeAuthenticationDate().isValid());

    // A cancel keeps the app hidden and asks to try again.
    clickOn(w.gate->cancelButton());
    ASSERT_TRUE(TestWait::until([] { return !openAlerts().isEmpty(); }));
    EXPECT_EQ(openAlerts().first()->message(), QStringLiteral("In order to proceed you must pass biometric authentication. Please, try again"));
    EXPECT_TRUE(w.gate->isGateShown());
    EXPECT_FALSE(paintsColor(w.window.grab().toImage(), secret, 10));
    pressAlertButton(openAlerts().first(), QStringLiteral("OK"));
    ASSERT_TRUE(TestWait::until([&w] { return w.gate->page() == OVPasscodeGateViewController::Page::Passcode; }));
    typeInto(w.gate->passcodeField(), QStringLiteral("2468"));
    // Return in the field does the same as the unlock button.
    key(w.gate->passcodeField(), Qt::Key_Return);
    EXPECT_FALSE(w.gate->isGateShown());
    EXPECT_TRUE(paintsColor(w.window.grab().toImage(), secret, 10));
    const QDateTime success = preferences()->successfullPassodeAuthenticationDate();
    ASSERT_TRUE(success.isValid());

    // Within the reuse time nothing is asked; a success time in the future counts for nothing.
    session()->authenticateWithBioMetrics();
    EXPECT_FALSE(w.gate->isGateShown());
    // An hour ahead gives an age of -3600 seconds. A plain test for "less than 60" would accept
    // that, so a clock that was set back could keep the gate open.
    preferences()->setSuccessfullPassodeAuthenticationDate(OVClock::now().addSecs(3600));
    session()->authenticateWithBioMetrics();
    EXPECT_TRUE(w.gate->isGateShown());
}

TEST_F(SignInScreensTest, TheGateReusesASuccessOnlyForItsTime)
{
    GateWindow w;
    // A passcode must exist first, otherwise the gate would ask to set one and not reach the page
    // this test waits for.
    ASSERT_TRUE(OVAppPasscode::setPasscode(QStringLiteral("2468")));
    const QDateTime now = OVClock::now();
    struct Case
    {
        const char *label;
        double reuse;
        // No value stands for "never passed" and becomes an invalid date below, which is different
        // from 0 seconds ago.
        std::optional<qint64> secondsAgo;
        bool asks;
    };
    // The two middle rows sit on either side of 60 seconds. In the last row the age is 0 and so is
    // the reuse time, and the gate still asks, so a success must be younger than the limit and not
    // equal to it.
    const QList<Case> cases = {
        {"never passed", 600, std::nullopt, true},
        {"10 s ago, 60 s honoured", 60, 10, false},
        {"61 s ago, 60 s honoured", 60, 61, true},
        {"no reuse time", 0, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.label);
        // Freezes the app's clock at the moment the dates are counted from, so "61 s ago" is
        // exactly 61 however slowly the test runs.
        OVClock::setTimeSource([now] { return now; });
        // Closes what the row before left open, so that an open gate below is this row's doing.
        w.gate->dismissGate();
        preferences()->setPasscodeReuseDuration(c.reuse);
        preferences()->setSuccessfullPassodeAuthenticationDate(c.secondsAgo ? now.addSecs(-*c.secondsAgo) : QDateTime());
        session()->authenticateWithBioMetrics();
        EXPECT_EQ(w.gate->isGateShown(), c.asks);
        if (c.asks) {
            // The gate reaches this page a little later than it is shown. Waiting for it keeps the
            // change from falling into the next row.
            EXPECT_TRUE(TestWait::until([&w] { return w.gate->page() == OVPasscodeGateViewController::Page::Passcode; }));
        }
        closeAlerts();
    }
}

TEST_F(SignInScreensTest, ThePasscodeIsKeptOnlyAsASaltedSlowDigest)
{
    // Nothing is set yet, so no passcode may match, not even the one chosen later.
    EXPECT_FALSE(OVAppPasscode::verifyPasscode(QStringLiteral("2468")));
    // Three digits are refused as too short; four are accepted in the next line.
    EXPECT_FALSE(OVAppPasscode::setPasscode(QStringLiteral("123")));
    ASSERT_TRUE(OVAppPasscode::setPasscode(QStringLiteral("2468")));
    const QByteArray record = *OVSecretStore::sharedInstance()->secret(OVAppPasscode::secretService(), OVAppPasscode::secretAccount());
    EXPECT_FALSE(record.contains("2468"));
    // The record is text with four parts divided by '$': the name of the method first, then the
    // number of rounds, which makes each guess slow.
    const QByteArrayList parts = record.split('$');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_EQ(parts[0], QByteArray("pbkdf2-sha256"));
    EXPECT_GE(parts[1].toInt(), 310000);
    EXPECT_TRUE(OVAppPasscode::verifyPasscode(QStringLiteral("2468")));
    EXPECT_FALSE(OVAppPasscode::verifyPasscode(QStringLiteral("2469")));
    EXPECT_FALSE(OVAppPasscode::verifyPasscode(QString()));
    // The same passcode set again gets a new salt.
    ASSERT_TRUE(OVAppPasscode::setPasscode(QStringLiteral("2468")));
    EXPECT_NE(*OVSecretStore::sharedInstance()->secret(OVAppPasscode::secretService(), OVAppPasscode::secretAccount()), record);
    // A record whose cost was lowered is not taken.
    QByteArrayList weak = parts;
    // Changes only the number of rounds and puts the other three parts back as they were, so the
    // right passcode is refused because of the altered cost alone.
    weak[1] = "1";
    OVSecretStore::sharedInstance()->setSecret(OVAppPasscode::secretService(), OVAppPasscode::secretAccount(), weak.join('$'));
    EXPECT_FALSE(OVAppPasscode::verifyPasscode(QStringLiteral("2468")));
}

TEST_F(SignInScreensTest, ScreensInDayAndNightLookFinished)
{
    useFirstGeneration();
    preferences()->setSignedInUser(QString());
    // A stored user without a password, so the login form is drawn with a filled and an empty
    // field.
    storeCredentials(QStringLiteral("jdoe"), QString());
    preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime(QDate(2024, 5, 1), QTime(13, 45), Qt::UTC));
    preferences()->setSynchronizeLastSyncFinishDate(QDateTime(QDate(2024, 5, 2), QTime(8, 5), Qt::UTC));
    preferences()->setSynchronizeLastSyncState(6);
    // Lets the gate open on the page that asks for a passcode, not on the one that sets it.
    ASSERT_TRUE(OVAppPasscode::setPasscode(QStringLiteral("2468")));
    for (const bool day : {true, false}) {
        SCOPED_TRACE(day ? "day" : "night");
        useTheme(day);
        const QString suffix = day ? QStringLiteral("-day") : QStringLiteral("-night");
        // Read after the theme was switched, since the expected background differs between day and
        // night.
        const QColor background = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("newsTickerBackgroundColor"));

        // Passes an empty completion: the screen is only looked at and its result is of no
        // interest.
        OVLoginViewController *login = openLogin({});
        ASSERT_TRUE(login);
        const QImage loginImage = grab(login->window(), QStringLiteral("login") + suffix);
        EXPECT_TRUE(paintsColor(loginImage, background, 6));
        // Every field and the button lie fully inside the screen.
        for (QWidget *part : QList<QWidget *>{login->serverURLTextField(), login->tenantTextField(), login->loginButton()}) {
            // Positions are relative to each widget's parent, so they are mapped to the window
            // before they are compared with its area.
            const QRect inWindow(part->mapTo(login->window(), QPoint(0, 0)), part->size());
            EXPECT_TRUE(login->window()->rect().contains(inWindow)) << part->objectName().toStdString();
        }
        login->window()->close();

        // A signed-in name is needed for the user area and for the logout form of the screen
        // opened further down.
        preferences()->setSignedInUser(QStringLiteral("jo.doe@acme.example"));
        OVUserInfoViewController area;
        area.resize(380, 100);
        area.show();
        grab(&area, QStringLiteral("userarea") + suffix);
        EXPECT_GE(area.height(), area.minimumSizeHint().height());

        preferences()->setIsOAuthEnabled(true);
        preferences()->setIsKeycloakAuthEnabled(false);
        OVLoginViewController *logout = openLogin({});
        ASSERT_TRUE(logout);
        grab(logout->window(), QStringLiteral("logout-sso") + suffix);
        logout->window()->close();
        // Back to the first generation and nobody signed in. Otherwise the night round would not
        // show the login form, because single sign-on with nobody signed in goes straight to the
        // browser.
        preferences()->setIsOAuthEnabled(false);
        preferences()->setSignedInUser(QString());

        // The waiting sheet of the sign-in in the browser.
        OVBrowserAuthorizationFlowPresenter presenter;
        OVAuthenticationController::setAuthorizationFlowPresenter(&presenter);
        // Answers that the page was opened without starting a browser, so the waiting sheet stays
        // up for its picture.
        OVOAuthLoopbackFlow::setBrowserOpener([](const QUrl &) { return true; });
        AuthOutcome &sso = authOutcome();
        session()->startAuthorizationFlow(sso.tokens());
        ASSERT_TRUE(TestWait::until([] { return OVBrowserAuthorizationFlowPresenter::currentSheet() != nullptr; }));
        QDialog *sheet = OVBrowserAuthorizationFlowPresenter::currentSheet();
        grab(sheet, QStringLiteral("browser-sign-in") + suffix);
        auto *wait = sheet->findChild<OVAuthorizationWaitViewController *>();
        ASSERT_TRUE(wait);
        EXPECT_FALSE(wait->messageLabel()->text().isEmpty());
        wait->cancelButton()->click();
        // Waits for the cancelled flow to answer before the presenter is taken away, as the
        // presenter ends with this round of the loop.
        ASSERT_TRUE(waitFor(sso));
        EXPECT_EQ(sso.errorText(), QStringLiteral("Authentication was cancelled"));
        OVAuthenticationController::setAuthorizationFlowPresenter(nullptr);

        GateWindow w;
        // With no reuse time the gate asks whatever success time is stored.
        preferences()->setPasscodeReuseDuration(0);
        session()->authenticateWithBioMetrics();
        ASSERT_TRUE(TestWait::until([&w] { return w.gate->page() == OVPasscodeGateViewController::Page::Passcode; }));
        // A wrong passcode on purpose, so the picture includes the gate's error message.
        typeInto(w.gate->passcodeField(), QStringLiteral("1"));
        clickOn(w.gate->unlockButton());
        const QImage gateImage = grab(&w.window, QStringLiteral("gate") + suffix);
        EXPECT_FALSE(paintsColor(gateImage, QColor(255, 0, 255), 10));
        // Cancelling brings up an alert; it is closed so that the last picture shows the locked
        // window by itself.
        clickOn(w.gate->cancelButton());
        closeAlerts();
        grab(&w.window, QStringLiteral("gate-locked") + suffix);
    }
}

}
