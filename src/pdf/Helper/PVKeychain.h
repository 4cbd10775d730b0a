#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

// Secret items of the PDF framework addressed by service and account (the signature store keeps
// the user's saved signatures under "Signatures" / "ZAZUVEda"), kept in the app's secret store.
// Beside the items it keeps an index of their attributes (service "svce", account "acct",
// accessibility "pdmn"), so they can be listed across services. Errors carry the keychain error
// domain with the codes below. Any thread; the accessibility type is meant to be set before
// items are stored.
class PVKeychain
{
public:
    static constexpr int kErrorMissingArgument = -1001;
    static constexpr int kErrorItemNotFound = -25300;
    static constexpr int kErrorStoreFailed = -36;
    static constexpr const char *kAccessibleWhenUnlocked = "ak";

    // Attribute dictionaries of the items of a service (every item when the service is empty);
    // none with kErrorItemNotFound when there is none.
    static std::optional<QList<QVariantMap>> accountsForService(const QString &service, OVError *error = nullptr);
    static std::optional<QList<QVariantMap>> allAccounts(OVError *error = nullptr) { return accountsForService({}, error); }

    static std::optional<QByteArray> passwordDataForService(const QString &service, const QString &account,
                                                            OVError *error = nullptr);
    // The item as UTF-8 text; none for an empty item.
    static std::optional<QString> passwordForService(const QString &service, const QString &account,
                                                     OVError *error = nullptr);
    // Replaces any item of the service and account.
    static bool setPasswordData(const QByteArray &data, const QString &service, const QString &account,
                                OVError *error = nullptr);
    static bool setPassword(const QString &password, const QString &service, const QString &account,
                            OVError *error = nullptr);
    static bool deletePasswordForService(const QString &service, const QString &account, OVError *error = nullptr);

    // The accessibility new items get (empty: the store's default); items stored before keep theirs.
    static QString accessibilityType();
    static void setAccessibilityType(const QString &type);
};
