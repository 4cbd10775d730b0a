/*
 * Finds, loads and hands out the PDF engine, which lives in a separate shared module. The first
 * call of shared() resolves the module's entry function under a mutex and publishes the backend in
 * one atomic pointer; later calls return that pointer without locking. A failed load stores
 * nothing, so the next call tries again.
 */
#include "platform/pdf/OVPDFBackend.h"

#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace {

// Set once, when the module has loaded; never reset (the module is never unloaded).
std::atomic<OVPDFBackend *> ovPDFBackendLoaded {nullptr};

std::mutex &ovPDFBackendLoadMutex()
{
    static std::mutex mutex;
    return mutex;
}

}

QString OVPDFBackend::modulePath()
{
    Dl_info info {};
    // This function's own address leads to the binary that contains it, which need not be the
    // running program.
    if (!dladdr(reinterpret_cast<const void *>(&OVPDFBackend::modulePath), &info) || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath() + QStringLiteral("/liborvanta_qpdf.so");
}

OVPDFBackend *OVPDFBackend::loaded()
{
    return ovPDFBackendLoaded.load(std::memory_order_acquire);
}

OVPDFBackend *OVPDFBackend::shared(OVError *error)
{
    if (OVPDFBackend *backend = loaded())
        return backend;
    std::lock_guard<std::mutex> guard(ovPDFBackendLoadMutex());
    // A thread that waited for the mutex may find the load already done.
    if (OVPDFBackend *backend = loaded())
        return backend;
    // Never destroyed, the module never unloaded: objects of the module may outlive every static
    // of the process.
    static auto *library = new QLibrary;
    library->setFileName(modulePath());
    library->setLoadHints(QLibrary::PreventUnloadHint);
    auto entry = reinterpret_cast<OVPDFBackendEntry>(library->resolve(kOVPDFBackendEntryName));
    OVPDFBackend *backend = entry ? entry() : nullptr;
    if (!backend) {
        const QString reason = library->errorString();
        OVError::fail(error, OVError(QStringLiteral("OVPDFBackend"), kErrorNotLoaded,
                                     QStringLiteral("PDF files cannot be read"),
                                     QStringLiteral("The PDF reader could not be loaded: %1").arg(reason)));
        return nullptr;
    }
    // The release pairs with the acquire in loaded(), so a reader without the lock sees a fully
    // built backend.
    ovPDFBackendLoaded.store(backend, std::memory_order_release);
    return backend;
}
