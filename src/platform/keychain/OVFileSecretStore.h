#pragma once

#include "platform/keychain/OVSecretStore.h"

#include <QMutex>
#include <QString>

// Secret items as files in one folder readable only by the user (0700, files 0600). Each item
// is one file named by a digest of its service and account; it holds the service and account,
// and the secret sealed with AES-256-GCM with the service and account as associated data, so an
// item copied under another name does not open. The key is 32 random bytes in the file "key"
// beside the items, made on first use and never replaced: the items are guarded by the file
// modes of the user's account alone, not by an unlock (the README says so among what the app does
// not do); the Secret Service backend is preferred wherever one runs.
class OVFileSecretStore : public OVSecretStore
{
public:
    explicit OVFileSecretStore(const QString &folder);

    Backend backend() const override { return Backend::File; }
    bool setSecret(const QString &service, const QString &account, const QByteArray &secret,
                   OVError *error = nullptr) override;
    std::optional<QByteArray> secret(const QString &service, const QString &account,
                                     OVError *error = nullptr) const override;
    bool removeSecret(const QString &service, const QString &account, OVError *error = nullptr) override;
    QStringList accounts(const QString &service) const override;

    QString folder() const { return m_folder; }

private:
    std::optional<QByteArray> key(bool create, OVError *error) const;
    QString itemPath(const QString &service, const QString &account) const;

    QString m_folder;
    mutable QMutex m_mutex;
};
