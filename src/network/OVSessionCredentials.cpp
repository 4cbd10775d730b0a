#include "network/OVSessionCredentials.h"

#include <atomic>

namespace {

// The session before anyone signed in: no user, no token, the default tenant.
class OVSessionCredentialsEmpty final : public OVSessionCredentials
{
public:
    QString user() const override { return QString(); }
    QString password() const override { return QString(); }
    QString tenant() const override { return QString(); }
    QString currentTenant() const override { return QStringLiteral("default"); }
    QString token() const override { return QString(); }
    QString hashedCredentials() const override { return QString(); }
    bool hasCredentials() const override { return false; }
};

OVSessionCredentialsEmpty sessionCredentialsEmpty;
std::atomic<OVSessionCredentials *> installedSessionCredentials{nullptr};

}

void OVSessionCredentials::renewRefusedToken(const QString &, std::function<void(const QString &)> done)
{
    if (done)
        done(QString());
}

OVSessionCredentials *OVSessionCredentials::current()
{
    OVSessionCredentials *installed = installedSessionCredentials.load(std::memory_order_acquire);
    return installed ? installed : &sessionCredentialsEmpty;
}

void OVSessionCredentials::install(OVSessionCredentials *credentials)
{
    installedSessionCredentials.store(credentials, std::memory_order_release);
}

void OVSessionCredentials::uninstall(OVSessionCredentials *credentials)
{
    OVSessionCredentials *expected = credentials;
    installedSessionCredentials.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}
