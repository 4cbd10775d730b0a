#include "platform/application/OVWindowBuffer.h"

#include "platform/foundation/OVDispatch.h"

#include <QBackingStore>
#include <QImage>
#include <QWindow>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14 and later; older kernels refuse it and nothing is done
#endif

void OVWindowBuffer::prepareAhead(QBackingStore *store, const QSize &size)
{
    if (!store || !store->window() || size.isEmpty())
        return;
    // Made now at the window's size, the first paint keeps this buffer (it makes a new one only
    // for another size).
    if (store->size() != size)
        store->resize(size);
    QPaintDevice *device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image)
        return;
    const auto *image = static_cast<const QImage *>(device);
    if (image->isNull() || image->size() != size * store->window()->devicePixelRatio())
        return;
    const long page = ::sysconf(_SC_PAGESIZE);
    if (page <= 0)
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t first = (begin + std::uintptr_t(page) - 1) & ~(std::uintptr_t(page) - 1);
    const std::uintptr_t end = (begin + std::uintptr_t(image->sizeInBytes())) & ~(std::uintptr_t(page) - 1);
    if (end <= first)
        return;
    // Mapping ahead writes nothing: a page the paint has reached meanwhile stays as the paint left
    // it, and a buffer gone meanwhile (the window resized or closed) is refused by the system.
    // From the end back, as the paint fills from the top: the two meet, no page is mapped twice.
    OVDispatch::asyncGlobal([first, end, page] {
        const std::uintptr_t chunk = std::uintptr_t(page) * 64;
        for (std::uintptr_t stop = end; stop > first;) {
            const std::uintptr_t start = stop - first > chunk ? stop - chunk : first;
            if (::madvise(reinterpret_cast<void *>(start), stop - start, MADV_POPULATE_WRITE) != 0)
                return;
            stop = start;
        }
    });
}
