#pragma once

#include "platform/foundation/OVError.h"

#include <QString>

// The app's own passcode, the device-owner check of the passcode gate where the desktop offers
// none: only a salted PBKDF2-HMAC-SHA256 digest is kept, in the secret store (never the passcode,
// never in the settings file), and a typed passcode is compared with it in constant time. The
// stored record is "pbkdf2-sha256$<iterations>$<salt, Base64>$<digest, Base64>", so the cost can
// be raised later without losing the passcodes already set. Deriving takes a noticeable fraction
// of a second on purpose. Any thread; no state of its own.
class OVAppPasscode
{
public:
    static constexpr int iterations = 310000;
    static constexpr int saltBytes = 16;
    static constexpr int digestBytes = 32;
    // Passcodes shorter than this are refused when set.
    static constexpr int minimumLength = 4;

    static QString secretService() { return QStringLiteral("OrvantaAppPasscode"); }
    static QString secretAccount() { return QStringLiteral("passcode"); }

    static bool isSet();
    static bool setPasscode(const QString &passcode, OVError *error = nullptr);
    // False for a wrong passcode, for none set and for a stored record that cannot be read.
    static bool verifyPasscode(const QString &passcode);
    static bool removePasscode();
};
