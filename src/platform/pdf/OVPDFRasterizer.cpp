#include "platform/pdf/OVPDFRasterizer.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QTransform>

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

std::mutex &ovRasterizerFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

OVPDFRasterizer::Factory &ovRasterizerFactory()
{
    static OVPDFRasterizer::Factory factory;
    return factory;
}

}

QImage OVPDFRasterizer::renderPageArea(int pageIndex, const QSize &fullSize, const QRect &clip, int extraRotation)
{
    const bool turned = extraRotation == 90 || extraRotation == 270;
    QImage whole = renderPage(pageIndex, turned ? fullSize.transposed() : fullSize);
    if (whole.isNull())
        return {};
    if (extraRotation % 360 != 0)
        whole = whole.transformed(QTransform().rotate(extraRotation));
    return whole.copy(clip);
}

void OVPDFRasterizer::installFactory(Factory factory)
{
    std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
    ovRasterizerFactory() = std::move(factory);
}

bool OVPDFRasterizer::hasFactory()
{
    std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
    return bool(ovRasterizerFactory());
}

bool OVPDFRasterizer::prepare(OVError *error)
{
    if (hasFactory() || OVOnDemandModule::isLoaded())
        return true;
    return OVOnDemandModule::load(error);
}

void OVPDFRasterizer::keepPageBuffersInTheHeap()
{
#if defined(__GLIBC__)
    // Every page drawn allocates images of several megabytes (the library's own and the one it
    // is drawn into). The C library's default gives such blocks back to the kernel when they are
    // freed, so each page faults its pages in again, which takes about as long as drawing it.
    // Blocks below 32 MiB now come from the heap, and up to 64 MiB of freed heap stays mapped.
    static std::once_flag once;
    std::call_once(once, [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    });
#endif
}

std::unique_ptr<OVPDFRasterizer> OVPDFRasterizer::create()
{
    keepPageBuffersInTheHeap();
    Factory factory;
    {
        std::lock_guard<std::mutex> guard(ovRasterizerFactoryMutex());
        factory = ovRasterizerFactory();
    }
    if (factory)
        return factory();
    return OVOnDemandModule::create<OVPDFRasterizer>();
}
