#include "platform/pdf/OVPDFObject.h"

#include "platform/pdf/OVPDFBackend.h"

#include <QFileInfo>
#include <QLibrary>

#include <atomic>
#include <dlfcn.h>
#include <mutex>

// An object with a core came from the backend, which is loaded by then: every call below that
// reaches the handle has one.

namespace {

bool ovPDFObjectFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFObject"), 1, QStringLiteral("Cannot read PDF stream"), text));
}

}

OVPDFObject::OVPDFObject() = default;

OVPDFObject::OVPDFObject(const OVPDFObject &other) : m_core(other.m_core)
{
    if (m_core)
        OVPDFBackend::loaded()->copyHandle(m_handleStorage, other.m_handleStorage);
}

OVPDFObject::OVPDFObject(OVPDFObject &&other) noexcept : m_core(std::move(other.m_core))
{
    if (m_core)
        OVPDFBackend::loaded()->moveHandle(m_handleStorage, other.m_handleStorage);
}

OVPDFObject &OVPDFObject::operator=(const OVPDFObject &other)
{
    if (this == &other)
        return *this;
    if (m_core)
        OVPDFBackend::loaded()->destroyHandle(m_handleStorage);
    m_core = other.m_core;
    if (m_core)
        OVPDFBackend::loaded()->copyHandle(m_handleStorage, other.m_handleStorage);
    return *this;
}

OVPDFObject &OVPDFObject::operator=(OVPDFObject &&other) noexcept
{
    if (this == &other)
        return *this;
    if (m_core)
        OVPDFBackend::loaded()->destroyHandle(m_handleStorage);
    m_core = std::move(other.m_core);
    if (m_core)
        OVPDFBackend::loaded()->moveHandle(m_handleStorage, other.m_handleStorage);
    return *this;
}

OVPDFObject::~OVPDFObject()
{
    // The handle goes before the core it points into.
    if (m_core)
        OVPDFBackend::loaded()->destroyHandle(m_handleStorage);
}

OVPDFObjectType OVPDFObject::type() const
{
    return m_core ? OVPDFBackend::loaded()->type(*this) : OVPDFObjectType::Invalid;
}

const void *OVPDFObject::identity() const
{
    return m_core ? OVPDFBackend::loaded()->identity(*this) : nullptr;
}

std::optional<bool> OVPDFObject::boolValue() const
{
    return m_core ? OVPDFBackend::loaded()->boolValue(*this) : std::nullopt;
}

std::optional<qint64> OVPDFObject::integerValue() const
{
    return m_core ? OVPDFBackend::loaded()->integerValue(*this) : std::nullopt;
}

std::optional<double> OVPDFObject::numberValue() const
{
    return m_core ? OVPDFBackend::loaded()->numberValue(*this) : std::nullopt;
}

std::optional<QByteArray> OVPDFObject::nameValue() const
{
    return m_core ? OVPDFBackend::loaded()->nameValue(*this) : std::nullopt;
}

std::optional<QByteArray> OVPDFObject::stringBytes() const
{
    return m_core ? OVPDFBackend::loaded()->stringBytes(*this) : std::nullopt;
}

std::optional<QString> OVPDFObject::textString() const
{
    return m_core ? OVPDFBackend::loaded()->textString(*this) : std::nullopt;
}

std::optional<qint64> OVPDFObject::count() const
{
    return m_core ? OVPDFBackend::loaded()->count(*this) : std::nullopt;
}

OVPDFObject OVPDFObject::arrayItem(qint64 index) const
{
    return m_core ? OVPDFBackend::loaded()->arrayItem(*this, index) : OVPDFObject();
}

OVPDFObject OVPDFObject::dictionaryValue(const QByteArray &key) const
{
    return m_core ? OVPDFBackend::loaded()->dictionaryValue(*this, key) : OVPDFObject();
}

QList<QByteArray> OVPDFObject::dictionaryKeys() const
{
    return m_core ? OVPDFBackend::loaded()->dictionaryKeys(*this) : QList<QByteArray>();
}

OVPDFObject OVPDFObject::streamDictionary() const
{
    return m_core ? OVPDFBackend::loaded()->streamDictionary(*this) : OVPDFObject();
}

bool OVPDFObject::pipeStreamData(const std::function<bool(const char *data, size_t length)> &sink, OVPDFDataFormat *format,
                                 OVError *error) const
{
    if (!m_core)
        return ovPDFObjectFail(error, QStringLiteral("no stream"));
    return OVPDFBackend::loaded()->pipeStreamData(*this, sink, format, error);
}

std::optional<QByteArray> OVPDFObject::streamData(OVPDFDataFormat *format, qint64 maxBytes, OVError *error) const
{
    QByteArray bytes;
    bool tooLarge = false;
    const bool ok = pipeStreamData(
        [&](const char *data, size_t length) {
            if (qint64(bytes.size()) + qint64(length) > maxBytes) {
                tooLarge = true;
                return false;
            }
            bytes.append(data, qsizetype(length));
            return true;
        },
        format, error);
    if (tooLarge) {
        ovPDFObjectFail(error, QStringLiteral("the decoded stream exceeds %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    return bytes;
}

// TEMP-SPLIT OVPDFBackend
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
    if (OVPDFBackend *backend = loaded())
        return backend;
    // Never unloaded (a QLibrary leaves its library loaded when it goes): objects of the module
    // may outlive every static of the process.
    static QLibrary library;
    library.setFileName(modulePath());
    library.setLoadHints(QLibrary::PreventUnloadHint);
    auto entry = reinterpret_cast<OVPDFBackendEntry>(library.resolve(kOVPDFBackendEntryName));
    OVPDFBackend *backend = entry ? entry() : nullptr;
    if (!backend) {
        const QString reason = library.errorString();
        OVError::fail(error, OVError(QStringLiteral("OVPDFBackend"), kErrorNotLoaded,
                                     QStringLiteral("PDF files cannot be read"),
                                     QStringLiteral("The PDF reader could not be loaded: %1").arg(reason)));
        return nullptr;
    }
    ovPDFBackendLoaded.store(backend, std::memory_order_release);
    return backend;
}
