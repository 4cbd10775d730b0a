/*
 * Wraps one PDF object as a backend handle kept in m_handleStorage, beside a shared reference to
 * the core it came from. A null m_core means an empty object with no handle in the storage, and
 * that one test guards each call passed to the backend. The constructors, assignments and
 * destructor keep the two members in step by hand. Stream bytes flow through pipeStreamData, on
 * which streamData builds a read into memory with a size limit.
 */
#include "platform/pdf/OVPDFObject.h"

#include "platform/pdf/OVPDFBackend.h"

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
    // Moving the shared pointer has left other without a core, so its destructor will not call
    // destroyHandle; moveHandle is the last call to touch its storage.
    if (m_core)
        OVPDFBackend::loaded()->moveHandle(m_handleStorage, other.m_handleStorage);
}

OVPDFObject &OVPDFObject::operator=(const OVPDFObject &other)
{
    // Without this test the handle would be destroyed and then copied from itself.
    if (this == &other)
        return *this;
    // The old handle goes while the old core is still held: assigning m_core first could release
    // the last reference to the parse under it.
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
    // Same order as in the copy: the old handle is destroyed before its core can be released.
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

std::pair<qint64, qint64> OVPDFObject::indirectObjectID() const
{
    // PDF gives no indirect object the number 0, so the pair 0, 0 cannot be taken for a real one.
    return m_core ? OVPDFBackend::loaded()->indirectObjectID(*this) : std::pair<qint64, qint64>(0, 0);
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
    // An empty object answers with another empty one, so lookups can be chained and only the last
    // result tested.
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

// Collects the decoded chunks in memory up to maxBytes. It gives either the whole stream or
// nothing, never a shortened one.
std::optional<QByteArray> OVPDFObject::streamData(OVPDFDataFormat *format, qint64 maxBytes, OVError *error) const
{
    QByteArray bytes;
    bool tooLarge = false;
    const bool ok = pipeStreamData(
        [&](const char *data, size_t length) {
            // Tested before the chunk is appended, so bytes never grows beyond the limit. With a
            // limit of 100 and 80 bytes held, a chunk of 20 fits exactly, while one of 30 would
            // make 110 and is refused. The sum is taken in 64 bits.
            if (qint64(bytes.size()) + qint64(length) > maxBytes) {
                tooLarge = true;
                return false;
            }
            bytes.append(data, qsizetype(length));
            return true;
        },
        format, error);
    // Looked at before ok, because the refusal came from the callback above and the caller should
    // get the limit as the reason.
    if (tooLarge) {
        ovPDFObjectFail(error, QStringLiteral("the decoded stream exceeds %1 bytes").arg(maxBytes));
        return std::nullopt;
    }
    if (!ok)
        return std::nullopt;
    return bytes;
}
