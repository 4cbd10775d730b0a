#pragma once

#include <functional>

#include "authentication/screens/OVLoginViewController.h"
#include "ui/OVAppliedLook.h"

#include <QPointer>
#include <QPushButton>
#include <QWidget>

class OVRoundedView;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
struct OVNotification;

// The user area: who is signed in (the part of the name before "@"), the time of the last
// successful synchronisation and the time of the last one in the colour of its outcome, and, on
// the home screen, a logout button. A tap or a long press opens the login screen while a
// synchronisation could start and the user may be changed. It refreshes on login, logout and
// when a synchronisation ends, and repaints on a theme switch. Main thread.
class OVUserInfoViewController : public QWidget
{
    Q_OBJECT
public:
    explicit OVUserInfoViewController(QWidget *parent = nullptr);
    ~OVUserInfoViewController() override;

    bool shouldShowLogoutButton() const { return m_shouldShowLogoutButton; }
    void setShouldShowLogoutButton(bool show);

    OVRoundedView *userInfoRoundedView() const { return m_userInfoRoundedView; }
    QLabel *usernameLabel() const { return m_usernameLabel; }
    QLineEdit *usernameTextField() const { return m_usernameTextField; }
    QLabel *lastUpdatedLabel() const { return m_lastUpdatedLabel; }
    QLabel *lastSyncStatusLabel() const { return m_lastSyncStatusLabel; }
    QLabel *syncStateImageView() const { return m_syncStateImageView; }
    QLabel *chevronRightImageView() const { return m_chevronRightImageView; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    int logoutButtonHeight() const { return m_logoutButtonHeight; }
    // The press time of a long press, in milliseconds.
    int longPressMilliseconds() const;

    void refresh();
    void configureUserNameLabel();
    void configureUserNameTextField();
    void configureLastUpdatedLabel();
    void configureLastSyncLabel();
    void configureLogoutButton();
    void applyTheme();
    void highlightUserInfoView();
    void resetUserNameTextField();
    void displayLoginWindow();

    void userAreaTapGestureRecognizerAction();
    // Acts only when the press has just been recognised.
    void handleUserAreaLongPress(bool began);
    void logoutButtonAction();
    void performLogout();
    // The whole sign-out, as the Logout's confirmation runs it, for a caller that has asked the
    // user already: refused, with the reason shown, while a module holds data not sent yet;
    // otherwise the session at the identity provider is ended, then the one on this device, with
    // everything of the user. done hears true once the user is signed out, false when not.
    static void signOut(std::function<void(bool signedOut)> done);
    // What the controller's syncState change means here: a refresh when a run leaves 2.
    void synchronizationStateChanged(int oldState, int newState);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loginCompleted(bool success, bool cancelled);
    static QPixmap personSymbol(const QColor &color, int size);
    static QPixmap chevronSymbol(const QColor &color, int size);
    // The theme's look of the Logout button, which it takes while it shows.
    void applyLogoutButtonLook();

    bool m_shouldShowLogoutButton = true;
    bool m_logoutButtonLookPending = false;
    // The person symbol the name line shows: its colour and size.
    QRgb m_personSymbolColor = 0;
    int m_personSymbolSize = 0;
    int m_logoutButtonHeight = 0;
    OVRoundedView *m_userInfoRoundedView = nullptr;
    QLabel *m_usernameLabel = nullptr;
    QLineEdit *m_usernameTextField = nullptr;
    QLabel *m_lastUpdatedLabel = nullptr;
    QLabel *m_lastSyncStatusLabel = nullptr;
    QLabel *m_syncStateImageView = nullptr;
    QLabel *m_chevronRightImageView = nullptr;
    QPointer<QPushButton> m_logoutButton;
    // Shown again with the look it applied unchanged, the panel keeps its colours (what a run or
    // a sign-in changes, refresh sets).
    OVAppliedLook m_appliedLook;
    // The login screen this panel opened, while it is open: its completion names this panel.
    QPointer<OVLoginViewController> m_openedLogin;
    QTimer *m_longPressTimer = nullptr;
    bool m_longPressFired = false;
    bool m_pressed = false;
};
