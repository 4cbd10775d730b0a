#pragma once

#include "platform/keychain/OVSecretStore.h"

// Secret items in the desktop Secret Service (libsecret), one item per service and account in
// the default collection.
class OVSecretServiceStore : public OVSecretStore
{
public:
    // Whether a Secret Service answers on the session bus within a short time.
    static bool isAvailable();

    Backend backend() const override { return Backend::SecretService; }
    bool setSecret(const QString &service, const QString &account, const QByteArray &secret,
                   OVError *error = nullptr) override;
    std::optional<QByteArray> secret(const QString &service, const QString &account,
                                     OVError *error = nullptr) const override;
    bool removeSecret(const QString &service, const QString &account, OVError *error = nullptr) override;
    QStringList accounts(const QString &service) const override;
};
