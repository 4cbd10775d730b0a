/*
 * Drives the user and password screen, from filling the form to signing in or out. The button's
 * tag decides which of the two a click does, and it is recomputed from the stored user, the server
 * addresses and the typed text. Signing in first probes the server, then authenticates, and puts
 * saved settings back if a step fails. Network answers hop through OVDispatch and a QPointer,
 * since the screen may be gone by then. The completion handler must be used up through finishWith
 * before the screen closes, or hiding it reports a cancellation.
 */
#include "authentication/screens/OVLoginViewController.h"

#include "authentication/OVAuthenticationController.h"
#include "authentication/OVFirstGenAuthentication.h"
#include "authentication/screens/OVSignInScreenServices.h"
#include "authentication/screens/OVUserInfoViewController.h"
#include "core/OVBundle.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "network/OVBackendConnectivity.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertAction.h"
#include "ui/OVRoundedView.h"
#include "ui/OVThemeFonts.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Remembers the latest screen without owning it; the pointer becomes null when the screen is
// destroyed.
QPointer<OVLoginViewController> &loginLastPresented()
{
    static QPointer<OVLoginViewController> screen;
    return screen;
}

// Logical pixels. Shipped vector logos are rendered at twice this width and marked as such, while
// a logo from the documents folder is merely limited to it.
constexpr int loginLogoWidth = 220;
// Checked against the file size before decoding; a file of exactly 16777216 bytes is still read.
constexpr qint64 loginMaximumLogoFileSize = 16 * 1024 * 1024;
// Shared by the refusal text, the form, the user panel and the button so that their edges line up
// in the column.
constexpr int loginFieldWidth = 360;

OVUITheme *loginTheme() { return OVThemeManager::sharedThemeManager()->currentTheme(); }

// Prefers the vector file and falls back to the bitmap if the former is missing or cannot be
// rendered. With neither, the result is a null image, which logoImage uses as the signal to try
// another name.
QImage loginShippedImage(const QString &name)
{
    const QString svg = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".svg"));
    if (!svg.isEmpty()) {
        QSvgRenderer renderer(svg);
        if (renderer.isValid()) {
            // Fits the drawing into a 440 x 440 box. A default size of 300 x 100 becomes 440 x 146
            // pixels, and with the ratio of 2 below it is laid out as 220 x 73.
            const QSize size = renderer.defaultSize().scaled(loginLogoWidth * 2, loginLogoWidth * 2, Qt::KeepAspectRatio);
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage has undefined content, so it must be cleared before an SVG with
            // transparent areas is drawn on it.
            image.fill(Qt::transparent);
            QPainter painter(&image);
            renderer.render(&painter);
            image.setDevicePixelRatio(2.0);
            return image;
        }
    }
    const QString png = OVBundle::pathForResource(QStringLiteral("icons/") + name + QStringLiteral(".png"));
    return png.isEmpty() ? QImage() : QImage(png);
}

// QColor::name() in its default form drops the alpha channel, so colours that must stay
// translucent are written in this form instead. An alpha of 0.6 comes out as 153 on the 0 to 255
// scale.
QString loginRgba(const QColor &color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alpha());
}

void loginColorLabel(QLabel *label, const QColor &color)
{
    if (color.isValid())
        label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(color.name()));
}

}

// Builds the widgets, then fills them and sets their state. Everything the later steps touch has
// to exist first: applyTheme, updateLoginForm and setInputEnabled use the labels, fields, button
// and indicator without null tests.
OVLoginViewController::OVLoginViewController(QWidget *parent)
    : QWidget(parent), m_backendConnectivity(std::make_shared<OVBackendConnectivity>())
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("loginViewController"));
    setAttribute(Qt::WA_StyledBackground);
    // The sheet shows this screen's own bar with its close button.
    setProperty("ovSheetHasCloseControl", true);
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Snapshot of the session and server settings before anything is edited. restoreBackups writes
    // these values back after a failed attempt, so they must be read before the screen can change
    // them.
    m_oldUserValue = session->firstGenAuthentication()->user();
    m_oldPasswordValue = session->firstGenAuthentication()->password();
    m_oldTenantValue = session->currentTenant();
    m_backupLastValidServerURL = preferences->lastValidServerUrl();
    m_backupBackendVersion = preferences->backendVersion();

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // The bar: the title in the middle, the close button at the right.
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("loginHeader"));
    m_header->setAttribute(Qt::WA_StyledBackground);
    m_header->setFixedHeight(48);
    auto *headerLayout = new QHBoxLayout(m_header);
    headerLayout->setContentsMargins(12, 0, 8, 0);
    m_titleLabel = new QLabel(m_header);
    m_titleLabel->setObjectName(QStringLiteral("loginTitle"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont = OVThemeFonts::scaledFont(titleFont, 1.15);
    m_titleLabel->setFont(titleFont);
    m_cancelButton = new QToolButton(m_header);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setAutoRaise(true);
    m_cancelButton->setCursor(Qt::PointingHandCursor);
    m_cancelButton->setToolTip(OVLocalizedString("Close"));
    m_cancelButton->setFixedSize(36, 36);
    const QIcon closeIcon = OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon"));
    // Without the icon the button shows a cross character, so the screen can still be closed when
    // the resource is missing.
    if (closeIcon.isNull())
        m_cancelButton->setText(QStringLiteral("\u2715"));
    else
        m_cancelButton->setIcon(closeIcon);
    // Balances the close button, so that the title sits in the middle.
    auto *spacer = new QWidget(m_header);
    spacer->setFixedSize(36, 36);
    headerLayout->addWidget(spacer);
    headerLayout->addWidget(m_titleLabel, 1);
    headerLayout->addWidget(m_cancelButton);
    root->addWidget(m_header);
    connect(m_cancelButton, &QToolButton::clicked, this, &OVLoginViewController::cancelAction);

    auto *body = new QWidget(this);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(32, 24, 32, 28);
    column->setSpacing(14);
    m_orvantaLogoImageView = new QLabel(body);
    m_orvantaLogoImageView->setObjectName(QStringLiteral("orvantaLogoImageView"));
    m_orvantaLogoImageView->setAlignment(Qt::AlignCenter);
    // Double clicks on the logo arrive at the label, not at this screen, hence the filter; see
    // eventFilter.
    m_orvantaLogoImageView->installEventFilter(this);
    column->addWidget(m_orvantaLogoImageView, 0, Qt::AlignHCenter);
    column->addSpacing(6);
    m_refusalLabel = new QLabel(body);
    m_refusalLabel->setObjectName(QStringLiteral("refusalLabel"));
    m_refusalLabel->setWordWrap(true);
    m_refusalLabel->setAlignment(Qt::AlignCenter);
    m_refusalLabel->setFixedWidth(loginFieldWidth);
    m_refusalLabel->hide();
    column->addWidget(m_refusalLabel, 0, Qt::AlignHCenter);

    m_inputForm = new QWidget(body);
    m_inputForm->setObjectName(QStringLiteral("inputForm"));
    m_inputForm->setFixedWidth(loginFieldWidth);
    auto *form = new QVBoxLayout(m_inputForm);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(4);
    m_serverURLTextField = addRow(form, m_serverLabel, QStringLiteral("serverURLTextField"));
    m_userTextField = addRow(form, m_userLabel, QStringLiteral("userTextField"));
    m_passwordTextField = addRow(form, m_passwordLabel, QStringLiteral("passwordTextField"));
    m_passwordTextField->setEchoMode(QLineEdit::Password);
    // The tenant label and field sit in a widget of their own so that one hide() removes both,
    // together with their spacing, from the form.
    m_tenantRow = new QWidget(m_inputForm);
    auto *tenantLayout = new QVBoxLayout(m_tenantRow);
    tenantLayout->setContentsMargins(0, 0, 0, 0);
    tenantLayout->setSpacing(4);
    m_tenantTextField = addRow(tenantLayout, m_tenantLabel, QStringLiteral("tenantTextField"));
    form->addWidget(m_tenantRow);
    m_serverURLTextField->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    m_userTextField->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    column->addWidget(m_inputForm, 0, Qt::AlignHCenter);

    m_userInfoView = new OVRoundedView(body);
    m_userInfoView->setObjectName(QStringLiteral("userInfoView"));
    m_userInfoView->setFixedWidth(loginFieldWidth);
    m_userInfoView->setCornerRadius(16);
    auto *userInfoLayout = new QVBoxLayout(m_userInfoView);
    userInfoLayout->setContentsMargins(0, 0, 0, 0);
    m_userInfoViewController = new OVUserInfoViewController(m_userInfoView);
    m_userInfoViewController->setShouldShowLogoutButton(false);
    m_userInfoViewController->chevronRightImageView()->hide();
    userInfoLayout->addWidget(m_userInfoViewController);
    column->addWidget(m_userInfoView, 0, Qt::AlignHCenter);

    column->addSpacing(6);
    m_loginButton = new QPushButton(body);
    m_loginButton->setObjectName(QStringLiteral("loginButton"));
    m_loginButton->setFixedWidth(loginFieldWidth);
    m_loginButton->setMinimumHeight(40);
    m_loginButton->setCursor(Qt::PointingHandCursor);
    m_loginButton->setDefault(true);
    column->addWidget(m_loginButton, 0, Qt::AlignHCenter);
    m_activityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, body);
    m_activityIndicator->setObjectName(QStringLiteral("activityIndicator"));
    m_activityIndicator->setHidesWhenStopped(true);
    column->addWidget(m_activityIndicator, 0, Qt::AlignHCenter);
    column->addStretch(1);
    root->addWidget(body, 1);
    connect(m_loginButton, &QPushButton::clicked, this, &OVLoginViewController::loginButtonAction);

    for (QLineEdit *field : {m_serverURLTextField, m_userTextField, m_passwordTextField, m_tenantTextField}) {
        // textEdited fires for typing but not for setText or clear. Filling the form from code
        // therefore does not recompute the button, and code that does so has to call
        // setInputEnabled or updateLoginButton itself.
        connect(field, &QLineEdit::textEdited, this, &OVLoginViewController::updateLoginButton);
        connect(field, &QLineEdit::returnPressed, this, [this, field] {
            field->clearFocus();
            // Return in an incomplete form just drops the focus and sends nothing.
            if (canLogin())
                login();
        });
    }

    // View loading.
    m_canEditServerURL = false;
    // The address starts locked and is opened through toggleServerURLEditing. setInputEnabled
    // deliberately leaves this field out, so locking and unlocking the rest does not alter it.
    m_serverURLTextField->setEnabled(false);
    setWindowTitle(OVLocalizedString("Login"));
    m_serverLabel->setText(OVLocalizedString("Server"));
    m_userLabel->setText(OVLocalizedString("User"));
    m_passwordLabel->setText(OVLocalizedString("Password"));
    m_tenantLabel->setText(OVLocalizedString("Tenant"));
    m_serverURLTextField->setText(preferences->defaultServerUrl());
    // A hidden tenant field still counts in isFormComplete. Its text then comes from the session's
    // tenant, filled in by updateLoginForm, and login passes it on as usual.
    if (!preferences->tenantEnabled())
        m_tenantRow->hide();
    applyTheme();
    // Must come before setInputEnabled, which reads the button tag that is decided here to know
    // whether the fields may be unlocked.
    updateLoginForm();
    setInputEnabled(true);
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) {
        applyTheme();
        updateTextFieldAppearance();
    });
}

OVLoginViewController::~OVLoginViewController()
{
    // The observer registered in the constructor captures this, so it must not outlive the screen.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

// Creates a label with its field and appends both to the layout. The label comes back through the
// reference and the field as the result. The layout must already be set on a widget, because that
// widget becomes the parent of both.
QLineEdit *OVLoginViewController::addRow(QVBoxLayout *form, QLabel *&label, const QString &objectName)
{
    QWidget *owner = form->parentWidget();
    label = new QLabel(owner);
    label->setObjectName(objectName + QStringLiteral("Label"));
    auto *field = new QLineEdit(owner);
    field->setObjectName(objectName);
    field->setMinimumHeight(34);
    field->setClearButtonEnabled(false);
    form->addWidget(label);
    form->addWidget(field);
    form->addSpacing(6);
    return field;
}

// ---- Presentation -----------------------------------------------------------------------------

OVLoginViewController *OVLoginViewController::lastPresented() { return loginLastPresented().data(); }

// Chooses between two ways in. With OAuth but not Keycloak and no stored user, a token is acquired
// directly and no screen is created; otherwise the form is shown. An empty completion is replaced
// by one that does nothing, so the code below can call it without testing.
void OVLoginViewController::displayLogin(Completion completion)
{
    OV_ASSERT_MAIN_THREAD();
    if (!completion)
        completion = [](bool, bool) {};
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->isOAuthEnabled() && !preferences->isKeycloakAuthEnabled() && preferences->signedInUser().isNull()) {
        OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(
            [completion](const std::optional<QString> &token, const std::optional<OVError> &error) {
                // The token answer is moved to the dispatch queue before an alert is shown or the
                // caller is told, so neither happens inside the token callback.
                OVDispatch::async([completion, token, error] {
                    // No token and no error is a failed login too, never a success.
                    const std::optional<OVError> failure =
                        error ? error
                        : (!token || token->isEmpty())
                            ? std::optional<OVError>(OVError(OVError::appDomain(), -1, QString(), OVLocalizedString("No access token received")))
                            : std::nullopt;
                    if (failure) {
                        OVLog::info(failure->description());
                        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), failure->text());
                        completion(false, false);
                        return;
                    }
                    completion(true, false);
                });
            });
        return;
    }
    auto *screen = new OVLoginViewController;
    screen->setCompletionHandler(std::move(completion));
    // Recorded before the sheet is shown, because displayLoginForRefusedCredentials looks the
    // screen up right after displayLogin returns.
    loginLastPresented() = screen;
    QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(screen, nullptr);
    if (sheet) {
        // Modal in presentation: Escape does not dismiss it; only its close button does.
        sheet->setWindowModality(Qt::ApplicationModal);
        sheet->setWindowTitle(screen->windowTitle());
        // As tall as its content: no empty band below the button.
        sheet->resize(QSize(480, sheet->sizeHint().height()).expandedTo(sheet->minimumSizeHint()));
        OVUIUtilities::centreWindowOverParent(sheet, nullptr);
        // Looks at the sheet's direct children and disables those that are shortcuts, recognised
        // by class name. Shortcuts nested deeper are not reached.
        for (QObject *child : sheet->children()) {
            if (auto *shortcut = qobject_cast<QObject *>(child); shortcut && shortcut->inherits("QShortcut"))
                shortcut->setProperty("enabled", false);
        }
    }
}

// Opens the sign-in as usual and then tells the new screen why it appeared. With OAuth but not
// Keycloak the form has no visible password field to ask for, so the reason is not passed on.
void OVLoginViewController::displayLoginForRefusedCredentials(const std::optional<OVError> &refusal, Completion completion)
{
    OV_ASSERT_MAIN_THREAD();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->isOAuthEnabled() && !preferences->isKeycloakAuthEnabled()) {
        displayLogin(std::move(completion));
        return;
    }
    displayLogin(std::move(completion));
    // displayLogin has to run first: until then lastPresented returns an earlier screen or null.
    if (OVLoginViewController *screen = lastPresented()) {
        QString reason = refusal ? refusal->text().trimmed() : QString();
        if (reason.isEmpty())
            reason = OVLocalizedString("The server did not accept the stored password.");
        screen->askForPasswordAgain(reason);
    }
}

// Puts an open screen into a state where just the password is missing, although a user may still
// be stored.
void OVLoginViewController::askForPasswordAgain(const QString &reason)
{
    // Set before updateLoginForm, which reads the flag. Without it, a stored user with an
    // unchanged server would put the form in Logout mode and lock the password field.
    m_passwordRefused = true;
    updateLoginForm();
    // Has to follow updateLoginForm, which writes the stored password back into the field. Since
    // the field is now empty, setInputEnabled below leaves the button disabled until something is
    // typed.
    m_passwordTextField->clear();
    m_refusalLabel->setText(reason + QStringLiteral("\n") + OVLocalizedString("Please enter your password again."));
    m_refusalLabel->show();
    setInputEnabled(true);
    // The refusal text was hidden when the sheet got its height, so the height is computed again;
    // the width stays unless the minimum requires more. The test skips a screen that is its own
    // window.
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && sheet != static_cast<QWidget *>(this))
        sheet->resize(QSize(sheet->width(), sheet->sizeHint().height()).expandedTo(sheet->minimumSizeHint()));
    m_passwordTextField->setFocus();
}

// Needs no screen object, as it is called after a network answer that may arrive when the screen
// is already closed. Choosing Cancel runs no action, so the local session stays as it is.
void OVLoginViewController::offerLocalLogout(const OVError &error)
{
    const QString message = OVLocalizedString("Signing out at the identity provider failed") + QStringLiteral(": ")
                            + error.text() + QStringLiteral("\n\n")
                            + OVLocalizedString("Log out on this device only? The identity provider may keep your session.");
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Logout failed"), message,
        {OVAlertAction::actionWithTitle(OVLocalizedString("Log out locally"), OVAlertAction::Style::Destructive,
                                        [] { OVAuthenticationController::sharedAuthenticationController()->logout(); }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel)});
}

void OVLoginViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (OVUITheme *theme = loginTheme()) {
        const QColor highlight = theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor"));
        if (highlight.isValid())
            m_userInfoViewController->userInfoRoundedView()->setBackgroundColor(highlight);
    }
    // Takes the focus only when there is a user name to enter. In Logout mode the field is
    // disabled, and a prefilled name leaves the focus where it is.
    if (m_userTextField->isEnabled() && m_userTextField->text().isEmpty())
        m_userTextField->setFocus();
}

void OVLoginViewController::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Covers ways of closing that bypass the buttons: a handler that is still set is told of a
    // cancellation. Spontaneous events come from the window system, such as minimising, and are
    // not a dismissal. The end of an OAuth logout also passes here, as it dismisses without
    // calling finishWith.
    if (m_completionHandler && !event->spontaneous())
        m_completionHandler(false, true);
}

// Closes the dialog around the screen, or the screen itself when it stands alone. Closing hides
// the screen, so a result other than a cancellation has to be delivered through finishWith
// beforehand.
void OVLoginViewController::dismiss()
{
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && sheet != static_cast<QWidget *>(this))
        sheet->close();
    else
        close();
    Q_EMIT dismissed();
}

void OVLoginViewController::finishWith(bool success, bool cancelled)
{
    // Takes the handler out of the member before calling it. If the callback closes this screen,
    // hideEvent finds nothing to call and the result is reported once. The explicit reset is
    // needed because a moved-from handler is not guaranteed to be empty.
    Completion completion = std::move(m_completionHandler);
    m_completionHandler = nullptr;
    if (completion)
        completion(success, cancelled);
}

void OVLoginViewController::mouseDoubleClickEvent(QMouseEvent *event)
{
    QWidget::mouseDoubleClickEvent(event);
    doubleTapAction();
}

bool OVLoginViewController::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_orvantaLogoImageView && event->type() == QEvent::MouseButtonDblClick) {
        doubleTapAction();
        // Consumes the event. A label passes unhandled mouse events on to its parents, so it could
        // otherwise reach mouseDoubleClickEvent and run the action a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Form state -------------------------------------------------------------------------------

void OVLoginViewController::setLoginButtonMode(int tag)
{
    // 0 means Login and any other value Logout. The tag is more than a caption: loginButtonAction,
    // setInputEnabled and toggleServerURLEditing all branch on it.
    m_loginButtonTag = tag;
    m_loginButton->setText(tag == 0 ? OVLocalizedString("Login") : OVLocalizedString("Logout"));
}

// Resets the form to the stored session, discarding anything typed, and derives the mode from it.
// It does not finish the job alone: setInputEnabled has to follow to lock the user and password
// fields in Logout mode.
void OVLoginViewController::updateLoginForm()
{
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    m_userTextField->setText(session->firstGenAuthentication()->user());
    m_passwordTextField->setText(session->firstGenAuthentication()->password());
    m_tenantTextField->setText(session->currentTenant());
    // The embedded user area shows who is signed in; here it opens nothing.
    m_userInfoView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_userInfoViewController->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_userInfoViewController->userInfoRoundedView()->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString lastValid = preferences->lastValidServerUrl();
    const QString defaultServer = preferences->defaultServerUrl();
    // Compares the address of the last successful sign-in with the configured one. If both are
    // known and differ, the stored user belongs to another server and the form asks for a new
    // login. If either is empty, that does not count as a change.
    const bool serverChanged = !lastValid.isEmpty() && !defaultServer.isEmpty() && lastValid != defaultServer;
    const bool loginMode = preferences->signedInUser().isEmpty() || serverChanged || m_passwordRefused;
    if (loginMode) {
        for (QLineEdit *field : {m_userTextField, m_passwordTextField, m_tenantTextField})
            field->setEnabled(true);
        setLoginButtonMode(0);
        setWindowTitle(OVLocalizedString("Login"));
    } else {
        m_tenantTextField->setEnabled(false);
        setLoginButtonMode(1);
        setWindowTitle(OVLocalizedString("Logout"));
    }
    m_titleLabel->setText(windowTitle());
    if (auto *sheet = qobject_cast<QDialog *>(window()); sheet && sheet != static_cast<QWidget *>(this))
        sheet->setWindowTitle(windowTitle());
    updateTextFieldAppearance();
    // With OAuth but not Keycloak there is nothing to type, so the panel showing the user takes
    // the place of the fields. The hidden fields keep their text.
    if (preferences->isOAuthEnabled() && !preferences->isKeycloakAuthEnabled()) {
        m_inputForm->hide();
        m_userInfoView->show();
    } else {
        m_inputForm->show();
        m_userInfoView->hide();
    }
}

// Switches between waiting and ready, depending on the mode. In Logout mode the three fields stay
// locked even when input is enabled and just the button follows. In Login mode the fields follow,
// and the button additionally needs a complete form. The server field is not touched here.
void OVLoginViewController::setInputEnabled(bool enabled)
{
    if (m_loginButtonTag != 0) {
        for (QLineEdit *field : {m_userTextField, m_passwordTextField, m_tenantTextField})
            field->setEnabled(false);
        m_loginButton->setEnabled(enabled);
    } else {
        for (QLineEdit *field : {m_userTextField, m_passwordTextField, m_tenantTextField})
            field->setEnabled(enabled);
        m_loginButton->setEnabled(enabled && canLogin());
    }
    m_busy = !enabled;
    if (enabled) {
        m_activityIndicator->stopAnimating();
        m_activityIndicator->hide();
    } else {
        m_activityIndicator->show();
        m_activityIndicator->startAnimating();
    }
    updateTextFieldAppearance();
}

// The tenant counts as much as the other fields: a button that a form without one enabled would
// do nothing when clicked (no request, no message).
bool OVLoginViewController::canLogin() const { return isFormComplete(); }

bool OVLoginViewController::isFormComplete() const
{
    // Tests for empty text without trimming, so a field holding a single space counts as filled
    // in.
    return !m_userTextField->text().isEmpty() && !m_passwordTextField->text().isEmpty()
           && !m_serverURLTextField->text().isEmpty() && !m_tenantTextField->text().isEmpty();
}

// Runs on each edit. While the fields equal the stored session the button offers Logout, otherwise
// Login. With "crew1" stored, typing "crew12" switches to Login, and deleting the last character
// brings Logout back. A refused password rules Logout out whatever the fields hold.
void OVLoginViewController::updateLoginButton()
{
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    const auto same = [](const QString &a, const QString &b) { return (a.isEmpty() && b.isEmpty()) || a == b; };
    const bool stored = !m_passwordRefused && !preferences->signedInUser().isEmpty()
                        && same(m_userTextField->text(), session->firstGenAuthentication()->user())
                        && same(m_passwordTextField->text(), session->firstGenAuthentication()->password())
                        && same(m_tenantTextField->text(), session->currentTenant())
                        && same(m_serverURLTextField->text(), preferences->defaultServerUrl());
    if (stored) {
        setLoginButtonMode(1);
        m_loginButton->setEnabled(true);
    } else {
        setLoginButtonMode(0);
        m_loginButton->setEnabled(canLogin());
    }
}

void OVLoginViewController::toggleServerURLEditing()
{
    // In Logout mode the address belongs to the current session and cannot be changed.
    if (m_loginButtonTag == 1)
        return;
    m_canEditServerURL = !m_canEditServerURL;
    m_serverURLTextField->setEnabled(m_canEditServerURL);
    applyTheme();
    // Follows applyTheme on purpose: that hands the fields to the theme's own styling, and the
    // colours for enabled and disabled fields have to be set on top. The theme observer and logout
    // keep the same order.
    updateTextFieldAppearance();
    if (m_canEditServerURL)
        m_serverURLTextField->setFocus();
}

// Restyles all four fields from their enabled state, so it has to be called again whenever that
// state or the theme changes. Missing theme colours are replaced by fixed ones, so it works
// without a theme too.
void OVLoginViewController::updateTextFieldAppearance()
{
    OVThemeManager *manager = OVThemeManager::sharedThemeManager();
    // The first half of the test matters when there is no current theme: a null day theme would
    // otherwise compare equal and select the light colours.
    const bool day = manager->currentTheme() && manager->currentTheme() == manager->dayTheme();
    OVUITheme *theme = manager->currentTheme();
    const QColor text = theme ? theme->colorForName(QStringLiteral("textColor")) : QColor();
    const QColor border = theme ? theme->colorForName(QStringLiteral("borderColor")) : QColor();
    for (QLineEdit *field : {m_serverURLTextField, m_userTextField, m_passwordTextField, m_tenantTextField}) {
        const bool enabled = field->isEnabled();
        const qreal alpha = enabled ? 1.0 : (day ? 0.6 : 0.7);
        field->setProperty("ovAlpha", alpha);
        QColor background = day ? QColor(Qt::white) : (enabled ? QColor(56, 62, 77) : QColor(38, 44, 58));
        QColor foreground = text.isValid() ? text : QColor(day ? Qt::black : Qt::white);
        // The alpha of a disabled field is applied to what it paints.
        foreground.setAlphaF(alpha);
        if (day && !enabled)
            background = QColor(238, 241, 245);
        // The background is opaque and can use name(), but the text carries the field's alpha and
        // has to go through loginRgba.
        field->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: %2; border: 1px solid %3;"
                                            " border-radius: 7px; padding: 4px 10px; }")
                                 .arg(background.name(), loginRgba(foreground),
                                      (border.isValid() ? border : QColor(128, 128, 128)).name()));
    }
}

void OVLoginViewController::applyTheme()
{
    OVUITheme *theme = loginTheme();
    // Set before the theme test, because logoImage copes with a missing theme and the logo should
    // appear even then.
    m_orvantaLogoImageView->setPixmap(QPixmap::fromImage(logoImage()));
    if (!theme)
        return;
    for (QLabel *label : {m_serverLabel, m_userLabel, m_passwordLabel, m_tenantLabel})
        theme->customizeLabel(label);
    for (QLineEdit *field : {m_serverURLTextField, m_userTextField, m_passwordTextField, m_tenantTextField})
        theme->customizeTextField(field);
    // Comes before the screen's own style sheet so that the background set below has the last
    // word.
    theme->customizeView(this);
    const QColor background = theme->colorForName(QStringLiteral("newsTickerBackgroundColor"));
    const QColor text = theme->colorForName(QStringLiteral("textColor"));
    const QColor bar = theme->colorForName(QStringLiteral("navigationbarColor"));
    const QColor barText = theme->colorForName(QStringLiteral("navigationBarTextColor"));
    const QColor separator = theme->colorForName(QStringLiteral("tableFolderSeperatorColor"));
    if (background.isValid())
        setStyleSheet(QStringLiteral("QWidget#loginViewController { background-color: %1; }").arg(background.name()));
    // The bottom line takes the bar's own colour when the theme has no separator colour, which
    // makes it invisible instead of wrongly coloured.
    if (bar.isValid())
        m_header->setStyleSheet(QStringLiteral("QWidget#loginHeader { background-color: %1; border-bottom: 1px solid %2; }")
                                    .arg(bar.name(), (separator.isValid() ? separator : bar).name()));
    loginColorLabel(m_titleLabel, barText.isValid() ? barText : text);
    m_cancelButton->setStyleSheet(QStringLiteral("QToolButton { color: %1; border: 0px; font-size: 16px; }"
                                                 " QToolButton:hover { background: rgba(128,128,128,40); border-radius: 18px; }")
                                      .arg((barText.isValid() ? barText : text).name()));
    for (QLabel *label : {m_serverLabel, m_userLabel, m_passwordLabel, m_tenantLabel, m_refusalLabel})
        loginColorLabel(label, text);
    theme->customizeFullColoredButton(m_loginButton);
    // A button that cannot be used yet must look so in both themes.
    QColor dimmedText = text;
    // Setting an alpha does not make an invalid colour valid, so the test below still detects a
    // colour the theme does not define and leaves the disabled look alone.
    dimmedText.setAlphaF(0.45);
    QColor dimmedFill = theme->colorForName(QStringLiteral("synchronizeButtonColor"));
    dimmedFill.setAlphaF(0.45);
    // Appended to the style the button has at this point, so it must come after
    // customizeFullColoredButton. Replacing the sheet would lose the normal look.
    if (dimmedText.isValid() && dimmedFill.isValid())
        m_loginButton->setStyleSheet(m_loginButton->styleSheet()
                                     + QStringLiteral(" QAbstractButton:disabled { color: %1; background-color: %2; }")
                                           .arg(loginRgba(dimmedText), loginRgba(dimmedFill)));
    theme->customizeActivityIndicator(m_activityIndicator);
    const QColor highlight = theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor"));
    if (highlight.isValid()) {
        m_userInfoViewController->userInfoRoundedView()->setBackgroundColor(highlight);
        m_userInfoView->setBackgroundColor(highlight);
    }
}

// Tries the sources from the most specific to the most general: an image in the documents folder,
// a shipped image for the current theme, then the standard logo. A file that is too large or
// cannot be decoded is passed over silently.
QImage OVLoginViewController::logoImage() const
{
    const QString customerLogo = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Zaz-ArezOvedo.png"));
    const QFileInfo info(customerLogo);
    if (info.isFile() && info.size() <= loginMaximumLogoFileSize) {
        QImageReader reader(customerLogo);
        const QSize size = reader.size();
        // Scales while decoding, and only downwards: 880 x 440 is read as 220 x 110, and an image
        // 200 wide keeps its size. The reader may not know the size in advance, in which case the
        // image is read as it is.
        if (size.isValid() && size.width() > loginLogoWidth)
            reader.setScaledSize(size.scaled(loginLogoWidth, size.height() * loginLogoWidth / size.width(), Qt::KeepAspectRatio));
        const QImage image = reader.read();
        if (!image.isNull())
            return image;
    }
    OVUITheme *theme = loginTheme();
    const QString themeName = theme ? theme->name() : QString();
    const QImage customer = loginShippedImage(QStringLiteral("Zaz-ArezOvedo-%1").arg(themeName));
    if (!customer.isNull())
        return customer;
    // Any theme name other than "day", including that of a missing theme, leads to the night logo.
    return loginShippedImage(themeName == QLatin1String("day") ? QStringLiteral("OrvantaLogoNew_day")
                                                                : QStringLiteral("OrvantaLogoNew_night"));
}

// ---- Actions ----------------------------------------------------------------------------------

void OVLoginViewController::loginButtonAction()
{
    if (m_loginButtonTag != 0)
        confirmLogout();
    else
        login();
}

void OVLoginViewController::cancelAction()
{
    finishWith(false, true);
    dismiss();
}

// Input is locked before the form is checked, which shows the busy state and blocks a second
// click. Each path that ends without closing the screen must therefore enable input again.
void OVLoginViewController::login()
{
    setInputEnabled(false);
    if (!isFormComplete()) {
        setInputEnabled(true);
        return;
    }
    loginWithUser(m_userTextField->text(), m_passwordTextField->text(), m_tenantTextField->text(), m_serverURLTextField->text());
}

void OVLoginViewController::loginWithUser(const QString &user, const QString &password, const QString &tenant,
                                          const QString &serverURL)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    // Used by the callbacks below instead of this: the screen can be closed while a request is on
    // its way, and the pointer is then null.
    QPointer<OVLoginViewController> self(this);
    // With Keycloak the tenant and the server address are not used, and the connectivity probe is
    // skipped. The credentials are stored after the token request succeeded, so a failure has
    // nothing to restore.
    if (preferences->isKeycloakAuthEnabled() && preferences->isOAuthEnabled()) {
        session->acquireKeycloakAuthTokenWithUser(user, password, [self, user, password](const std::optional<QString> &,
                                                                                          const std::optional<OVError> &error) {
            OVDispatch::async([self, user, password, error] {
                if (!self)
                    return;
                if (error) {
                    OVLog::info(error->description());
                    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), error->text());
                } else {
                    OVAuthenticationController *controller = OVAuthenticationController::sharedAuthenticationController();
                    controller->firstGenAuthentication()->setUser(user);
                    controller->firstGenAuthentication()->setPassword(password);
                    // The success has to be reported before closing. In the opposite order
                    // hideEvent would find the handler still set and report a cancellation.
                    self->finishWith(true, false);
                    self->dismiss();
                }
                self->setInputEnabled(true);
            });
        });
        return;
    }
    if (serverURL.isEmpty()) {
        setInputEnabled(true);
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Server URL cannot be empty"));
        return;
    }
    // Strict mode rejects malformed addresses where the tolerant mode would repair them. The
    // scheme is tested as well, so "server" without a scheme and "ftp" addresses are refused
    // before any connection is tried.
    const QUrl url(serverURL, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        setInputEnabled(true);
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString(QStringLiteral("Incorrect server URL ") + serverURL));
        return;
    }
    m_backendConnectivity->configureConnectionWithServerURL(
        url, tenant, [self, user, password, tenant](const std::optional<QUrl> &reported, const std::optional<OVError> &error) {
            OVDispatch::async([self, user, password, tenant, reported, error] {
                if (self)
                    self->handleBackendConnectivityResponse(user, password, tenant, reported, error);
            });
        });
}

// Writes back the values noted in the constructor, not those from the start of the latest attempt.
// The flag says whether user, password and tenant were already overwritten; after a failed probe
// they were not, so just the server address and version are reset.
void OVLoginViewController::restoreBackups(bool credentials)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (credentials) {
        OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
        session->firstGenAuthentication()->setUser(m_oldUserValue);
        session->firstGenAuthentication()->setPassword(m_oldPasswordValue);
        preferences->setTenant(m_oldTenantValue);
    }
    preferences->setLastValidServerUrl(m_backupLastValidServerURL);
    preferences->setBackendVersion(m_backupBackendVersion);
}

// Second step of signing in, after the server probe. On failure the stored credentials have not
// been touched yet and the form is opened again with an alert.
void OVLoginViewController::handleBackendConnectivityResponse(const QString &user, const QString &password, const QString &tenant,
                                                              const std::optional<QUrl> &url, const std::optional<OVError> &error)
{
    if (error) {
        restoreBackups(false);
        setInputEnabled(true);
        const QString text = error->text().isEmpty() ? error->description() : error->text();
        OVUIUtilities::showAlertWithTitle(error->title().isEmpty() ? text : error->title(), text);
        return;
    }
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    // Stored before the server has confirmed them, which is why authenticationEnded has to restore
    // all backups when authentication fails.
    session->firstGenAuthentication()->setUser(user);
    session->firstGenAuthentication()->setPassword(password);
    OVPreferences::sharedInstance()->setTenant(tenant);
    QPointer<OVLoginViewController> self(this);
    // The boolean result is ignored: the presence of an error alone decides whether the sign-in
    // failed.
    session->authenticateWithUser(user, password, tenant, [self, user, tenant, url](bool, const std::optional<OVError> &failure) {
        OVDispatch::async([self, user, tenant, url, failure] {
            if (self)
                self->authenticationEnded(user, tenant, url, failure);
        });
    });
}

// Last step of signing in. Success records the address reported by the probe, which
// updateLoginForm later compares with the configured one, and then closes the screen.
void OVLoginViewController::authenticationEnded(const QString &user, const QString &tenant, const std::optional<QUrl> &url,
                                                const std::optional<OVError> &error)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (error) {
        restoreBackups(true);
        const OVError failure = *error;
        QPointer<OVLoginViewController> self(this);
        // The alert waits for a later turn, so the settings are restored and the form is usable
        // again before it appears. The error is copied because the reference does not last until
        // then.
        OVDispatch::async([self, failure] {
            if (self)
                self->showLoginFailure(failure);
        });
        setInputEnabled(true);
        return;
    }
    preferences->setLastValidServerUrl(url ? url->toString() : QString());
    preferences->setTenant(tenant);
    OVLog::info(QStringLiteral("User %1 signed in").arg(user));
    finishWith(true, false);
    dismiss();
}

void OVLoginViewController::showLoginFailure(const OVError &error)
{
    // For such a server the codes 401 and 404 get messages of their own and the title is fixed.
    // Other codes show the error's text, and other servers may supply a title too.
    if (OVPreferences::sharedInstance()->isOrvanta20()) {
        QString message = error.text();
        if (error.code() == 401)
            message = OVLocalizedString("The username or password that you've entered doesnt match any account.");
        else if (error.code() == 404)
            message = OVLocalizedString("Login with user and password is not possible for this system. Please use keycloak authentication");
        OVUIUtilities::showAlertWithTitle(QStringLiteral("Login Failed"), message);
        return;
    }
    OVUIUtilities::showAlertWithTitle(error.title().isEmpty() ? OVLocalizedString("Login Failed") : error.title(), error.text());
}

void OVLoginViewController::confirmLogout()
{
    // A non-empty warning stops the logout altogether: the user sees the reason and is offered no
    // way to continue from here.
    if (const std::optional<QString> warning = OVSignInScreenServices::shared()->dataWarningBeforeSignOut(); warning && !warning->isEmpty()) {
        OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Logout will be cancelled to avoid data loss")
                                                                          + QStringLiteral(": \n ") + *warning);
        return;
    }
    QPointer<OVLoginViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Logout"), OVLocalizedString("Users content will be permanently removed from device"),
        {OVAlertAction::actionWithTitle(OVLocalizedString("Logout"), OVAlertAction::Style::Destructive,
                                        [self] {
                                            if (!self)
                                                return;
                                            self->setInputEnabled(false);
                                            // Input is locked at once, while the logout itself
                                            // starts in a later turn, after the alert's action has
                                            // returned. The screen is tested again because it may
                                            // close in between.
                                            OVDispatch::async([self] {
                                                if (self)
                                                    self->logout();
                                            });
                                        }),
         OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel)});
}

void OVLoginViewController::logout()
{
    OVAuthenticationController *session = OVAuthenticationController::sharedAuthenticationController();
    // Read before the session is ended, since the name is still needed for the log line at the
    // end.
    const QString user = session->firstGenAuthentication()->user();
    if (OVPreferences::sharedInstance()->isOAuthEnabled()) {
        QPointer<OVLoginViewController> self(this);
        session->logoutWithCompletionHandler([self](const std::optional<OVError> &error) {
            OVDispatch::async([self, error] {
                if (error) {
                    OVLog::info(QStringLiteral("Logout error %1").arg(error->text()));
                    // Does not depend on the screen: a failed remote logout still offers the local
                    // one, and a successful one still ends the local session, even if the user has
                    // closed the window meanwhile.
                    OVLoginViewController::offerLocalLogout(*error);
                } else {
                    OVAuthenticationController::sharedAuthenticationController()->logout();
                }
                // The screen closes after the delay on success and on failure alike, so the offer
                // of a local logout must not rely on it staying open.
                OVDispatch::after(500, [self] {
                    if (self)
                        self->dismiss();
                });
            });
        });
    } else {
        session->logout();
        // Without OAuth the screen stays open. The form is filled again from the session after
        // logout, and setInputEnabled then unlocks the fields if that put the button back into
        // Login mode.
        updateLoginForm();
        setInputEnabled(true);
        applyTheme();
        updateTextFieldAppearance();
    }
    OVLog::info(QStringLiteral("User %1 signed out").arg(user.isEmpty() ? QStringLiteral("NO-USER") : user));
}
