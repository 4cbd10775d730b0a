#include "pdf/Helper/PVGlobalLock.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVSharedInstance.h"

#include <QHash>
#include <QStringList>

#include <algorithm>

namespace {

// Per thread: how many times this thread holds each lock.
thread_local QHash<const PVGlobalLock *, int> pvGlobalLockHeld;

} // namespace

PVGlobalLock *PVGlobalLock::sharedGlobalLock()
{
    return OVSharedInstance<PVGlobalLock>::get([] {
        const bool old = PVIsCrappyDevice();
        return new PVGlobalLock(old ? 1 : 3, old ? 1 : 2);
    });
}

PVGlobalLock::PVGlobalLock(int slots, quint64 allowedOpenDocumentRequests)
    : m_slots(std::clamp(slots, 1, 64)), m_semaphore(std::clamp(slots, 1, 64)),
      m_allowedOpenDocumentRequests(allowedOpenDocumentRequests)
{
}

PVGlobalLock::~PVGlobalLock() = default;

int &PVGlobalLock::heldCount()
{
    return pvGlobalLockHeld[this];
}

void PVGlobalLock::lock()
{
    int &held = heldCount();
    if (held > 0) {
        ++held;
        return;
    }
    PVLogVerbose(QStringLiteral("Applying global lock"));
    m_semaphore.acquire();
    ++held;
    PVLogVerbose(QStringLiteral("Applying global lock... done"));
}

void PVGlobalLock::unlock()
{
    int &held = heldCount();
    if (held <= 0) {
        PVLogWarning(QStringLiteral("Unlocking the global lock without holding it."));
        return;
    }
    if (--held > 0)
        return;
    pvGlobalLockHeld.remove(this);
    PVLogVerbose(QStringLiteral("Freeing global lock"));
    m_semaphore.release();
    PVLogVerbose(QStringLiteral("Freeing global lock... done"));
}

void PVGlobalLock::registerDocumentProvider(const std::shared_ptr<PVOpenDocumentReference> &provider)
{
    if (!provider)
        return;
    std::lock_guard<std::mutex> guard(m_registryMutex);
    for (const auto &entry : m_providers) {
        if (entry.first == provider.get() && !entry.second.expired())
            return;
    }
    std::erase_if(m_providers, [&](const auto &entry) { return entry.first == provider.get() || entry.second.expired(); });
    m_providers.emplace_back(provider.get(), provider);
}

void PVGlobalLock::deregisterDocumentProvider(const PVOpenDocumentReference *provider)
{
    std::lock_guard<std::mutex> guard(m_registryMutex);
    std::erase_if(m_providers, [&](const auto &entry) { return entry.first == provider || entry.second.expired(); });
}

QList<std::shared_ptr<PVOpenDocumentReference>> PVGlobalLock::openDocumentProviderCopy() const
{
    std::lock_guard<std::mutex> guard(m_registryMutex);
    QList<std::shared_ptr<PVOpenDocumentReference>> list;
    for (const auto &entry : m_providers) {
        if (auto provider = entry.second.lock())
            list.append(std::move(provider));
    }
    return list;
}

void PVGlobalLock::freeAllDocumentProviders()
{
    std::lock_guard<std::mutex> guard(m_limitOpenProviderMutex);
    for (const auto &provider : openDocumentProviderCopy())
        provider->flushDocumentReference();
}

void PVGlobalLock::limitOpenDocumentProviders()
{
    // One trim at a time, and none skipped: a trim that started before the newest provider
    // opened does not see it, so a request arriving meanwhile must run after it, not be dropped.
    std::lock_guard<std::mutex> guard(m_limitOpenProviderMutex);
    auto providers = openDocumentProviderCopy();
    qsizetype i = 0;
    while (quint64(providers.size()) > allowedOpenDocumentRequests() && i < providers.size()) {
        if (providers.at(i)->flushDocumentReference())
            providers.removeAt(i);
        else
            ++i;
    }
}

QString PVGlobalLock::description() const
{
    QStringList providers;
    for (const auto &provider : openDocumentProviderCopy())
        providers.append(provider->description());
    return QStringLiteral("<PVGlobalLock: %1 %2>")
        .arg(QStringLiteral("0x%1").arg(quintptr(this), 0, 16),
             providers.isEmpty() ? QStringLiteral("(no registered providers)")
                                 : QLatin1Char('(') + providers.join(QStringLiteral(", ")) + QLatin1Char(')'));
}
