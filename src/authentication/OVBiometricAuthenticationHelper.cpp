#include "authentication/OVBiometricAuthenticationHelper.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVSeams.h"

#include <atomic>

namespace {

std::atomic<OVBiometricAuthenticationHelper *> biometricHelperCurrent{nullptr};

}

OVBiometricAuthenticationHelper *OVBiometricAuthenticationHelper::current() { return biometricHelperCurrent.load(); }

void OVBiometricAuthenticationHelper::setCurrent(OVBiometricAuthenticationHelper *helper) { biometricHelperCurrent.store(helper); }

OV_SEAM(OVBiometricAuthenticationHelper::current, OVBiometricAuthenticationHelper::current(),
        OVBiometricAuthenticationHelper::setCurrent(nullptr));

OVBiometricAuthenticationHelper::Result OVBiometricAuthenticationHelper::resultFromCode(int code)
{
    if (code <= 0 && code >= -8)
        return Result(code);
    return Result::other;
}

QString OVBiometricAuthenticationHelper::nameOfResult(Result result)
{
    switch (result) {
    case Result::success: return QStringLiteral("success");
    case Result::authenticationFailed: return QStringLiteral("authenticationFailed");
    case Result::userCancel: return QStringLiteral("userCancel");
    case Result::userFallback: return QStringLiteral("userFallback");
    case Result::systemCancel: return QStringLiteral("systemCancel");
    case Result::passcodeNotSet: return QStringLiteral("passcodeNotSet");
    case Result::biometryNotAvailable: return QStringLiteral("biometryNotAvailable");
    case Result::biometryNotEnrolled: return QStringLiteral("biometryNotEnrolled");
    case Result::biometryLockout: return QStringLiteral("biometryLockout");
    case Result::other: break;
    }
    return QStringLiteral("other");
}

QString OVBiometricAuthenticationHelper::messageForResult(Result result) const
{
    const bool face = isFaceRecognition();
    switch (result) {
    case Result::authenticationFailed:
    case Result::other:
        return face ? OVLocalizedString("Face ID does not recognize your face. Please try again with your enrolled face.")
                    : OVLocalizedString("Touch ID does not recognize your fingerprint. Please try again with your enrolled fingerprint.");
    case Result::passcodeNotSet:
        return face ? OVLocalizedString("Please set device passcode to use Face ID for authentication.")
                    : OVLocalizedString("Please set device passcode to use Touch ID for authentication.");
    case Result::biometryNotAvailable:
        return OVLocalizedString("Biometric authentication is not available for this device.");
    case Result::biometryLockout:
        return face ? OVLocalizedString("Face ID is locked now, because of too many failed attempts. Enter passcode to unlock Face ID.")
                    : OVLocalizedString("Touch ID is locked now, because of too many failed attempts. Enter passcode to unlock Touch ID.");
    default:
        return QString();
    }
}
