/*
 * Decides which session the transfer layer reads at the moment it asks. An installed session is
 * held in an atomic pointer and looked up without a lock; the provider is a function object
 * guarded by a mutex. When neither gives a session, a static empty one answers, so callers always
 * receive a non-null pointer.
 */
#include "network/OVSessionCredentials.h"

#include "platform/foundation/OVSeams.h"

#include <QMutex>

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

QMutex &sessionProviderMutex()
{
    // Built on first use, so it is ready even when called during another file's static
    // initialisation.
    static QMutex mutex;
    return mutex;
}

OVSessionCredentials::Provider &sessionProvider()
{
    static OVSessionCredentials::Provider provider;
    return provider;
}

OVSessionCredentials::Provider currentSessionProvider()
{
    // Returns a copy made under the lock. The provider is then called with the mutex free, so it
    // may take its time or set a new provider without a deadlock.
    QMutexLocker locker(&sessionProviderMutex());
    return sessionProvider();
}

}

OV_SEAM(OVSessionCredentials::setSessionProvider, currentSessionProvider(), OVSessionCredentials::setSessionProvider({}));

void OVSessionCredentials::renewRefusedToken(const QString &, std::function<void(const QString &)> done)
{
    // Answers at once on the caller's thread, before this function returns.
    if (done)
        done(QString());
}

OVSessionCredentials *OVSessionCredentials::current()
{
    if (OVSessionCredentials *installed = installedSessionCredentials.load(std::memory_order_acquire))
        return installed;
    const Provider provider = currentSessionProvider();
    OVSessionCredentials *provided = provider ? provider() : nullptr;
    return provided ? provided : &sessionCredentialsEmpty;
}

void OVSessionCredentials::setSessionProvider(Provider provider)
{
    QMutexLocker locker(&sessionProviderMutex());
    sessionProvider() = std::move(provider);
}

void OVSessionCredentials::install(OVSessionCredentials *credentials)
{
    installedSessionCredentials.store(credentials, std::memory_order_release);
}

void OVSessionCredentials::uninstall(OVSessionCredentials *credentials)
{
    // Clears the pointer only while it still holds this session: if A was installed and then B,
    // uninstalling A leaves B in place.
    OVSessionCredentials *expected = credentials;
    installedSessionCredentials.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel);
}
