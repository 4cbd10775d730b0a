#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

// Secret items (what the platform keeps in a keychain): a value of bytes under a service and an
// account. Backed by the desktop Secret Service where a session has one, otherwise by a file in
// the app home readable only by the user, each item encrypted with AES-256-GCM under a key kept
// beside it with the same permissions. ORVANTA_SECRET_BACKEND=file forces the file backend
// (tests do so). Secrets are never logged.
class OVSecretStore
{
public:
    enum class Backend { SecretService, File };

    static OVSecretStore *sharedInstance();
    // Drops the shared instance (tests with a new app home).
    static void resetSharedInstance();

    virtual ~OVSecretStore() = default;
    virtual Backend backend() const = 0;

    virtual bool setSecret(const QString &service, const QString &account, const QByteArray &secret,
                           OVError *error = nullptr) = 0;
    // Nothing (and no error) when the item does not exist.
    virtual std::optional<QByteArray> secret(const QString &service, const QString &account,
                                             OVError *error = nullptr) const = 0;
    virtual bool removeSecret(const QString &service, const QString &account, OVError *error = nullptr) = 0;
    virtual QStringList accounts(const QString &service) const = 0;

    // The file backend over the given folder (for tests and as the fallback).
    static std::unique_ptr<OVSecretStore> createFileStore(const QString &folder);
};
