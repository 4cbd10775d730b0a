#include "pdf/PVPageTextSource.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <mutex>

namespace {
std::mutex &pvPageTextSourceMutex()
{
    static std::mutex mutex;
    return mutex;
}
PVPageTextSource::Backend &pvPageTextSourceBackend()
{
    static PVPageTextSource::Backend backend;
    return backend;
}
} // namespace

std::unique_ptr<PVPageTextSource> PVPageTextSource::open(const QString &path, OVError *error)
{
    Backend backend;
    {
        std::lock_guard<std::mutex> lock(pvPageTextSourceMutex());
        backend = pvPageTextSourceBackend();
    }
    if (backend)
        return backend(path, error);
    const std::unique_ptr<PVPageTextSourceFactory> factory = OVOnDemandModule::create<PVPageTextSourceFactory>(error);
    return factory ? factory->open(path, error) : nullptr;
}

void PVPageTextSource::setBackend(Backend backend)
{
    std::lock_guard<std::mutex> lock(pvPageTextSourceMutex());
    pvPageTextSourceBackend() = std::move(backend);
}
