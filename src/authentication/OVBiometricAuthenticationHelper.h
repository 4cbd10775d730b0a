#pragma once

#include <QString>
#include <functional>

// The device-owner checks the passcode gate relies on, and the gate's screen. The failure kinds
// carry the codes of the platform's local-authentication errors. The sign-in screens install the
// one helper the app has (the app passcode backend over a gate that covers the window); without
// one the gate cannot ask and lets nothing happen. Every result is reported on the main thread.
class OVBiometricAuthenticationHelper
{
public:
    enum class Result {
        success = 0,
        authenticationFailed = -1,
        userCancel = -2,
        userFallback = -3,
        systemCancel = -4,
        passcodeNotSet = -5,
        biometryNotAvailable = -6,
        biometryNotEnrolled = -7,
        biometryLockout = -8,
        other = -99,
    };
    using Completion = std::function<void(Result result)>;

    virtual ~OVBiometricAuthenticationHelper() = default;

    // Empty texts take the helper's defaults.
    virtual void authenticateWithBiometrics(const QString &reason, const QString &fallbackTitle, const QString &cancelTitle,
                                            Completion completion) = 0;
    virtual void authenticateWithPasscode(const QString &reason, const QString &cancelTitle, Completion completion) = 0;
    // Whether the device's biometry is face recognition (the wording of the messages).
    virtual bool isFaceRecognition() const { return false; }
    // The place where the device-owner passcode is set (the system's settings page on a tablet).
    virtual void openPasscodeSettings() = 0;
    // The gate's one-button alert; the action runs when "OK" is chosen.
    virtual void showAlert(const QString &title, const QString &message, std::function<void()> action) = 0;
    // The app's content is hidden from showGate() until dismissGate().
    virtual void showGate() = 0;
    virtual void dismissGate() = 0;

    // The reason of the passcode prompt after a failed biometric check (empty for the kinds that
    // have none), in the face or fingerprint wording.
    QString messageForResult(Result result) const;
    // The kind's identifier, as the "Unhandled error: " alert shows it.
    static QString nameOfResult(Result result);
    static Result resultFromCode(int code);

    static OVBiometricAuthenticationHelper *current();
    // Not owned; null removes it.
    static void setCurrent(OVBiometricAuthenticationHelper *helper);
};
