#pragma once

#include "authentication/OVBiometricAuthenticationHelper.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The passcode gate over the app's window, and the device-owner checks of the desktop: the app's
// own passcode (OVAppPasscode) stands in for the device passcode, and there is no biometry. The
// gate covers the whole window, so nothing of the app's content shows or takes input until a
// check succeeds; a cancel or an error leaves it covering, with an "Unlock" button that runs the
// gate again. A wrong passcode is answered on the spot; after maximumAttempts wrong ones the
// check fails. Where no passcode is set, the gate offers to set one and then asks for it.
// Main thread.
class OVPasscodeGateViewController : public QWidget, public OVBiometricAuthenticationHelper
{
    Q_OBJECT
public:
    static constexpr int maximumAttempts = 5;
    enum class Page { Locked = 0, Passcode = 1, SetPasscode = 2 };

    // Covers the window (a child of it, kept at its size and on top).
    explicit OVPasscodeGateViewController(QWidget *window);
    ~OVPasscodeGateViewController() override;

    void authenticateWithBiometrics(const QString &reason, const QString &fallbackTitle, const QString &cancelTitle,
                                    Completion completion) override;
    void authenticateWithPasscode(const QString &reason, const QString &cancelTitle, Completion completion) override;
    void openPasscodeSettings() override;
    void showAlert(const QString &title, const QString &message, std::function<void()> action) override;
    void showGate() override;
    void dismissGate() override;

    bool isGateShown() const { return isVisible(); }
    Page page() const;
    QLabel *reasonLabel() const { return m_reasonLabel; }
    QLabel *messageLabel() const { return m_messageLabel; }
    QLineEdit *passcodeField() const { return m_passcodeField; }
    QPushButton *unlockButton() const { return m_unlockButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QPushButton *lockedUnlockButton() const { return m_lockedUnlockButton; }
    QLineEdit *newPasscodeField() const { return m_newPasscodeField; }
    QLineEdit *confirmPasscodeField() const { return m_confirmPasscodeField; }
    QPushButton *setPasscodeButton() const { return m_setPasscodeButton; }
    void applyTheme();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void submitPasscode();
    void submitNewPasscode();
    void cancelPasscode();
    void endPasscodeCheck(Result result);
    void setPage(Page page);
    void coverWindow();

    QPointer<QWidget> m_window;
    QStackedWidget *m_pages = nullptr;
    QWidget *m_card = nullptr;
    QLabel *m_logo = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_reasonLabel = nullptr;
    QLabel *m_messageLabel = nullptr;
    QLineEdit *m_passcodeField = nullptr;
    QPushButton *m_unlockButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QPushButton *m_lockedUnlockButton = nullptr;
    QLabel *m_setReasonLabel = nullptr;
    QLineEdit *m_newPasscodeField = nullptr;
    QLineEdit *m_confirmPasscodeField = nullptr;
    QPushButton *m_setPasscodeButton = nullptr;
    QLabel *m_setMessageLabel = nullptr;
    Completion m_passcodeCompletion;
    int m_failedAttempts = 0;
};
