#include "platform/pdf/OVPDFRasterizer.h"

#include "platform/foundation/OVOnDemandModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QTransform>

#include <atomic>
#include <mutex>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

using OVPDFRasterizerEntry = OVPDFRasterizer *(*)();
constexpr char kOVPDFRasterizerEntryName[] = "ovPDFQtPdfRasterizer";

// Set once, when the drawing module has loaded; never reset (the module is never unloaded).
std::atomic<OVPDFRasterizerEntry> ovRasterizerEntry {nullptr};

OVPDFRasterizerEntry ovRasterizerModuleEntry(OVError *error)
{
    if (OVPDFRasterizerEntry entry = ovRasterizerEntry.load(std::memory_order_acquire))
        return entry;
    static std::mutex mutex;
    std::lock_guard<std::mutex> guard(mutex);
    if (OVPDFRasterizerEntry entry = ovRasterizerEntry.load(std::memory_order_acquire))
        return entry;
    // Never destroyed: rasterisers of the module may outlive every static of the process.
    static auto *library = new QLibrary;
    library->setFileName(OVPDFRasterizer::modulePath());
    library->setLoadHints(QLibrary::PreventUnloadHint);
    auto entry = reinterpret_cast<OVPDFRasterizerEntry>(library->resolve(kOVPDFRasterizerEntryName));
    if (!entry) {
        const QString reason = library->errorString();
        OVError::fail(error, OVError(QStringLiteral("OVPDFRasterizer"), 2, QStringLiteral("PDF pages cannot be drawn"),
                                     QStringLiteral("The PDF drawing module could not be loaded: %1").arg(reason)));
        return nullptr;
    }
    ovRasterizerEntry.store(entry, std::memory_order_release);
    return entry;
}

}

QString OVPDFRasterizer::modulePath()
{
    // Beside the on-demand module, as every module of the app.
    const QString beside = OVOnDemandModule::modulePath();
    return beside.isEmpty() ? QString() : QFileInfo(beside).dir().filePath(QStringLiteral("liborvanta_pdfdraw.so"));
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

bool OVPDFRasterizer::prepare(OVError *error)
{
    return ovRasterizerModuleEntry(error);
}

void OVPDFRasterizer::prepareAhead()
{
    static std::atomic<bool> started {false};
    if (ovRasterizerEntry.load(std::memory_order_acquire) || started.exchange(true))
        return;
    std::thread([] { ovRasterizerModuleEntry(nullptr); }).detach();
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

void OVPDFRasterizer::giveBackFreedMemory()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

std::unique_ptr<OVPDFRasterizer> OVPDFRasterizer::create()
{
    keepPageBuffersInTheHeap();
    const OVPDFRasterizerEntry entry = ovRasterizerModuleEntry(nullptr);
    return std::unique_ptr<OVPDFRasterizer>(entry ? entry() : nullptr);
}
