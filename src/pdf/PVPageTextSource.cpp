#include "pdf/PVPageTextSource.h"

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
    return PVOpenDefaultPageTextSource(path, error);
}

void PVPageTextSource::setBackend(Backend backend)
{
    std::lock_guard<std::mutex> lock(pvPageTextSourceMutex());
    pvPageTextSourceBackend() = std::move(backend);
}
