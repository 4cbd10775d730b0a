/*
 * Turns a passcode into one text record for the secret store and checks typed passcodes against
 * it. Setting writes four parts joined by "$" and verifying splits them again, so the layout must
 * change in both places together. Verifying derives with the count found in the record, not with
 * the current constant, which is why that count is range-checked first.
 */
#include "authentication/OVAppPasscode.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "platform/crypto/OVCrypto.h"
#include "platform/keychain/OVSecretStore.h"

#include <QByteArrayList>

namespace {

// Records of other costs stay readable; nothing below this count is accepted from the store.
constexpr int appPasscodeMinimumIterations = 100000;
// Bounds the time a damaged record can make one check take.
constexpr int appPasscodeMaximumIterations = 10000000;

}

bool OVAppPasscode::isSet()
{
    const std::optional<QByteArray> stored = OVSecretStore::sharedInstance()->secret(secretService(), secretAccount());
    return stored && !stored->isEmpty();
}

bool OVAppPasscode::setPasscode(const QString &passcode, OVError *error)
{
    if (passcode.size() < minimumLength) {
        OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"),
                                                         OVLocalizedString("The passcode must have at least 4 characters.")));
        return false;
    }
    // A fresh salt for each call gives the same passcode a different record every time.
    const QByteArray salt = OVCrypto::randomBytes(saltBytes);
    const QByteArray digest = OVCrypto::pbkdf2Sha256(passcode.toUtf8(), salt, iterations, digestBytes);
    // A failed or short result must not be stored: verifyPasscode accepts no digest of another
    // length, so the user would be locked out.
    if (salt.size() != saltBytes || digest.size() != digestBytes) {
        OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("The passcode could not be stored.")));
        return false;
    }
    const QByteArray record = "pbkdf2-sha256$" + QByteArray::number(iterations) + '$' + salt.toBase64() + '$' + digest.toBase64();
    return OVSecretStore::sharedInstance()->setSecret(secretService(), secretAccount(), record, error);
}

bool OVAppPasscode::verifyPasscode(const QString &passcode)
{
    const std::optional<QByteArray> stored = OVSecretStore::sharedInstance()->secret(secretService(), secretAccount());
    if (!stored)
        return false;
    // "$" is not a Base64 character, so salt and digest cannot add parts of their own.
    const QByteArrayList parts = stored->split('$');
    if (parts.size() != 4 || parts.at(0) != "pbkdf2-sha256")
        return false;
    bool ok = false;
    const int count = parts.at(1).toInt(&ok);
    const QByteArray salt = QByteArray::fromBase64(parts.at(2));
    const QByteArray expected = QByteArray::fromBase64(parts.at(3));
    if (!ok || count < appPasscodeMinimumIterations || count > appPasscodeMaximumIterations || salt.isEmpty()
        || expected.size() != digestBytes)
        return false;
    const QByteArray digest = OVCrypto::pbkdf2Sha256(passcode.toUtf8(), salt, count, digestBytes);
    return OVCrypto::constantTimeEquals(digest, expected);
}

bool OVAppPasscode::removePasscode()
{
    return OVSecretStore::sharedInstance()->removeSecret(secretService(), secretAccount());
}
