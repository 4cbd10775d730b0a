#pragma once

#include "platform/foundation/OVError.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>

class OVActivityIndicator;
class OVBackendConnectivity;
class OVRoundedView;
class OVUserInfoViewController;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The login screen: server address, user name, password and tenant, a Login button that checks
// the server and signs in, or, for the signed-in user, a Logout button; the user area below shows
// who is signed in. Every part of the app asks for a sign-in through displayLogin(), which with
// single sign-on starts the token acquisition instead of showing the screen. A failed login
// keeps the screen with what was typed and puts the stored values back as they were when the
// screen was made. The completion hears (success, cancelled). Main thread.
class OVLoginViewController : public QWidget
{
    Q_OBJECT
public:
    using Completion = std::function<void(bool success, bool cancelled)>;

    explicit OVLoginViewController(QWidget *parent = nullptr);
    ~OVLoginViewController() override;

    // Also named displayLoginWithCompletionHandler.
    static void displayLogin(Completion completion);
    static void displayLoginWithCompletionHandler(Completion completion) { displayLogin(std::move(completion)); }
    // After the server refused the stored password (a changed password): the form for the same
    // user, in login mode with the password to type again and the server's reason above it. The
    // content on the device stays; only a browser sign-in device goes the displayLogin() way.
    static void displayLoginForRefusedCredentials(const std::optional<OVError> &refusal, Completion completion);
    // The screen presented last (null once it is gone).
    static OVLoginViewController *lastPresented();
    // Tells the user that the identity provider's sign-out failed and offers to sign out on this
    // device only.
    static void offerLocalLogout(const OVError &error);

    void setCompletionHandler(Completion completion) { m_completionHandler = std::move(completion); }
    bool hasCompletionHandler() const { return bool(m_completionHandler); }

    QLabel *orvantaLogoImageView() const { return m_orvantaLogoImageView; }
    QWidget *inputForm() const { return m_inputForm; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *serverLabel() const { return m_serverLabel; }
    QLineEdit *serverURLTextField() const { return m_serverURLTextField; }
    QLabel *userLabel() const { return m_userLabel; }
    QLineEdit *userTextField() const { return m_userTextField; }
    QLabel *passwordLabel() const { return m_passwordLabel; }
    QLineEdit *passwordTextField() const { return m_passwordTextField; }
    QLabel *tenantLabel() const { return m_tenantLabel; }
    QLineEdit *tenantTextField() const { return m_tenantTextField; }
    // Why the password is asked for again (hidden when it is not).
    QLabel *refusalLabel() const { return m_refusalLabel; }
    // Login mode for the stored user with the password field emptied and the reason shown.
    void askForPasswordAgain(const QString &reason);
    QPushButton *loginButton() const { return m_loginButton; }
    QToolButton *cancelButton() const { return m_cancelButton; }
    OVActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    OVRoundedView *userInfoView() const { return m_userInfoView; }
    OVUserInfoViewController *userInfoViewController() const { return m_userInfoViewController; }
    bool canEditServerURL() const { return m_canEditServerURL; }
    // 0 login, 1 logout.
    int loginButtonTag() const { return m_loginButtonTag; }
    bool isBusy() const { return m_busy; }

    void updateLoginForm();
    void setInputEnabled(bool enabled);
    bool canLogin() const;
    bool isFormComplete() const;
    void login();
    void loginWithUser(const QString &user, const QString &password, const QString &tenant, const QString &serverURL);
    void confirmLogout();
    void logout();
    void toggleServerURLEditing();
    void updateLoginButton();
    void updateTextFieldAppearance();
    void applyTheme();
    QImage logoImage() const;

    void loginButtonAction();
    void cancelAction();
    void doubleTapAction() { toggleServerURLEditing(); }

Q_SIGNALS:
    // The screen has dismissed itself (after a login, a single sign-on logout or the close button).
    void dismissed();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void handleBackendConnectivityResponse(const QString &user, const QString &password, const QString &tenant,
                                           const std::optional<QUrl> &url, const std::optional<OVError> &error);
    void authenticationEnded(const QString &user, const QString &tenant, const std::optional<QUrl> &url,
                             const std::optional<OVError> &error);
    void showLoginFailure(const OVError &error);
    void restoreBackups(bool credentials);
    void setLoginButtonMode(int tag);
    void dismiss();
    void finishWith(bool success, bool cancelled);
    QLineEdit *addRow(QVBoxLayout *form, QLabel *&label, const QString &objectName);

    QLabel *m_titleLabel = nullptr;
    QToolButton *m_cancelButton = nullptr;
    QLabel *m_orvantaLogoImageView = nullptr;
    QWidget *m_inputForm = nullptr;
    QLabel *m_serverLabel = nullptr;
    QLineEdit *m_serverURLTextField = nullptr;
    QLabel *m_userLabel = nullptr;
    QLineEdit *m_userTextField = nullptr;
    QLabel *m_passwordLabel = nullptr;
    QLineEdit *m_passwordTextField = nullptr;
    QLabel *m_tenantLabel = nullptr;
    QLineEdit *m_tenantTextField = nullptr;
    QWidget *m_tenantRow = nullptr;
    QPushButton *m_loginButton = nullptr;
    OVActivityIndicator *m_activityIndicator = nullptr;
    OVRoundedView *m_userInfoView = nullptr;
    OVUserInfoViewController *m_userInfoViewController = nullptr;
    QWidget *m_header = nullptr;
    QLabel *m_refusalLabel = nullptr;

    bool m_canEditServerURL = false;
    int m_loginButtonTag = 0;
    bool m_busy = false;
    bool m_passwordRefused = false;
    std::shared_ptr<OVBackendConnectivity> m_backendConnectivity;
    Completion m_completionHandler;
    QString m_oldUserValue;
    QString m_oldPasswordValue;
    QString m_oldTenantValue;
    QString m_backupLastValidServerURL;
    QString m_backupBackendVersion;
};
