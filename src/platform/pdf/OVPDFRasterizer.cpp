#include "platform/pdf/OVPDFRasterizer.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QTransform>

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

bool OVPDFRasterizer::prepare(OVError *error)
{
    if (OVOnDemandModule::isLoaded())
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
    return OVOnDemandModule::create<OVPDFRasterizer>();
}
