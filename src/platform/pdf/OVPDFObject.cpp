#include "platform/pdf/OVPDFObject.h"

#include "platform/pdf/OVPDFDocumentCore_p.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>

#include <new>
#include <stdexcept>

namespace {

const QString kOVPDFObjectErrorDomain = QStringLiteral("OVPDFObject");

// Forwards decoded bytes to a sink; a sink that answers false stops qpdf through an exception,
// which pipeStreamData lets through and the caller catches.
class OVPDFObjectSinkPipeline : public Pipeline
{
public:
    explicit OVPDFObjectSinkPipeline(const std::function<bool(const char *, size_t)> &sink)
        : Pipeline("OVPDFObject sink", nullptr), m_sink(sink)
    {
    }
    void write(unsigned char const *data, size_t length) override
    {
        if (length && !m_sink(reinterpret_cast<const char *>(data), length))
            throw std::length_error("stream data refused by its reader");
    }
    void finish() override {}

private:
    const std::function<bool(const char *, size_t)> &m_sink;
};

bool ovPDFObjectFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(kOVPDFObjectErrorDomain, 1, QStringLiteral("Cannot read PDF stream"), text));
}

}

static_assert(sizeof(QPDFObjectHandle) <= sizeof(std::shared_ptr<void>)
                  && alignof(QPDFObjectHandle) <= alignof(std::shared_ptr<void>),
              "OVPDFObject keeps a libqpdf handle in place");

OVPDFObject::OVPDFObject()
{
    new (m_handleStorage) QPDFObjectHandle();
}

OVPDFObject::OVPDFObject(std::shared_ptr<OVPDFDocumentCore> core, const QPDFObjectHandle &handle)
    : m_core(std::move(core))
{
    new (m_handleStorage) QPDFObjectHandle(handle);
    if (m_core && !handle.isInitialized())
        m_core.reset();
}

OVPDFObject::OVPDFObject(const OVPDFObject &other) : m_core(other.m_core)
{
    new (m_handleStorage) QPDFObjectHandle(other.mutableHandle());
}

OVPDFObject::OVPDFObject(OVPDFObject &&other) noexcept : m_core(std::move(other.m_core))
{
    new (m_handleStorage) QPDFObjectHandle(std::move(other.mutableHandle()));
}

OVPDFObject &OVPDFObject::operator=(const OVPDFObject &other)
{
    m_core = other.m_core;
    mutableHandle() = other.mutableHandle();
    return *this;
}

OVPDFObject &OVPDFObject::operator=(OVPDFObject &&other) noexcept
{
    m_core = std::move(other.m_core);
    mutableHandle() = std::move(other.mutableHandle());
    return *this;
}

OVPDFObject::~OVPDFObject()
{
    mutableHandle().~QPDFObjectHandle();
}

QPDFObjectHandle &OVPDFObject::mutableHandle() const
{
    return *std::launder(reinterpret_cast<QPDFObjectHandle *>(m_handleStorage));
}

const QPDFObjectHandle &OVPDFObject::handle() const
{
    return mutableHandle();
}

#define OV_PDF_OBJECT_LOCK(failure)                                                                 \
    if (!m_core)                                                                                    \
        return failure;                                                                             \
    std::lock_guard<std::recursive_mutex> ovPdfGuard(m_core->mutex)

OVPDFObjectType OVPDFObject::type() const
{
    OV_PDF_OBJECT_LOCK(OVPDFObjectType::Invalid);
    try {
        switch (mutableHandle().getTypeCode()) {
        case ::ot_null: return OVPDFObjectType::Null;
        case ::ot_boolean: return OVPDFObjectType::Boolean;
        case ::ot_integer: return OVPDFObjectType::Integer;
        case ::ot_real: return OVPDFObjectType::Real;
        case ::ot_name: return OVPDFObjectType::Name;
        case ::ot_string: return OVPDFObjectType::String;
        case ::ot_array: return OVPDFObjectType::Array;
        case ::ot_dictionary: return OVPDFObjectType::Dictionary;
        case ::ot_stream: return OVPDFObjectType::Stream;
        default: return OVPDFObjectType::Invalid;
        }
    } catch (const std::exception &) {
        return OVPDFObjectType::Invalid;
    }
}

const void *OVPDFObject::identity() const
{
    OV_PDF_OBJECT_LOCK(nullptr);
    try {
        // Resolving first makes an indirect reference and the object itself agree.
        mutableHandle().getTypeCode();
        return mutableHandle().getObjectPtr();
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::optional<bool> OVPDFObject::boolValue() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    bool value = false;
    if (mutableHandle().getValueAsBool(value))
        return value;
    return std::nullopt;
}

std::optional<qint64> OVPDFObject::integerValue() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    long long value = 0;
    if (mutableHandle().getValueAsInt(value))
        return qint64(value);
    return std::nullopt;
}

std::optional<double> OVPDFObject::numberValue() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    double value = 0;
    if (mutableHandle().getValueAsNumber(value))
        return value;
    return std::nullopt;
}

std::optional<QByteArray> OVPDFObject::nameValue() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    std::string value;
    if (!mutableHandle().getValueAsName(value) || value.empty())
        return std::nullopt;
    // qpdf keeps the leading slash.
    return QByteArray(value.data() + 1, qsizetype(value.size() - 1));
}

std::optional<QByteArray> OVPDFObject::stringBytes() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    std::string value;
    if (!mutableHandle().getValueAsString(value))
        return std::nullopt;
    return QByteArray(value.data(), qsizetype(value.size()));
}

std::optional<QString> OVPDFObject::textString() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    std::string value;
    if (!mutableHandle().getValueAsUTF8(value))
        return std::nullopt;
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

std::optional<qint64> OVPDFObject::count() const
{
    OV_PDF_OBJECT_LOCK(std::nullopt);
    try {
        if (mutableHandle().isArray())
            return qint64(mutableHandle().getArrayNItems());
        if (mutableHandle().isDictionary())
            return qint64(mutableHandle().getKeys().size());
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

OVPDFObject OVPDFObject::arrayItem(qint64 index) const
{
    OV_PDF_OBJECT_LOCK({});
    try {
        if (!mutableHandle().isArray() || index < 0 || index >= mutableHandle().getArrayNItems())
            return {};
        return OVPDFObject(m_core, mutableHandle().getArrayItem(int(index)));
    } catch (const std::exception &) {
        return {};
    }
}

OVPDFObject OVPDFObject::dictionaryValue(const QByteArray &key) const
{
    OV_PDF_OBJECT_LOCK({});
    try {
        QPDFObjectHandle dictionary = mutableHandle().isStream() ? mutableHandle().getDict() : mutableHandle();
        const std::string name = "/" + key.toStdString();
        if (!dictionary.isDictionary() || !dictionary.hasKey(name))
            return {};
        return OVPDFObject(m_core, dictionary.getKey(name));
    } catch (const std::exception &) {
        return {};
    }
}

QList<QByteArray> OVPDFObject::dictionaryKeys() const
{
    OV_PDF_OBJECT_LOCK({});
    QList<QByteArray> keys;
    try {
        QPDFObjectHandle dictionary = mutableHandle().isStream() ? mutableHandle().getDict() : mutableHandle();
        if (!dictionary.isDictionary())
            return {};
        for (const std::string &key : dictionary.getKeys())
            keys << QByteArray(key.data() + 1, qsizetype(key.size() - 1));
    } catch (const std::exception &) {
        return {};
    }
    return keys;
}

OVPDFObject OVPDFObject::streamDictionary() const
{
    OV_PDF_OBJECT_LOCK({});
    try {
        if (!mutableHandle().isStream())
            return {};
        return OVPDFObject(m_core, mutableHandle().getDict());
    } catch (const std::exception &) {
        return {};
    }
}

bool OVPDFObject::pipeStreamData(const std::function<bool(const char *, size_t)> &sink, OVPDFDataFormat *format,
                                 OVError *error) const
{
    OV_PDF_OBJECT_LOCK(ovPDFObjectFail(error, QStringLiteral("no stream")));
    try {
        if (!mutableHandle().isStream())
            return ovPDFObjectFail(error, QStringLiteral("not a stream"));
        // The image filters stay: their bytes go to an image decoder as they are. Every other
        // filter of the chain must be one that libqpdf decodes.
        QPDFObjectHandle filter = mutableHandle().getDict().getKey("/Filter");
        std::vector<std::string> filters;
        if (filter.isName())
            filters.push_back(filter.getName());
        else if (filter.isArray())
            for (QPDFObjectHandle item : filter.aitems())
                filters.push_back(item.isName() ? item.getName() : std::string());
        OVPDFDataFormat found = OVPDFDataFormat::Raw;
        if (filters.size() == 1 && (filters[0] == "/DCTDecode" || filters[0] == "/DCT"))
            found = OVPDFDataFormat::JPEGEncoded;
        else if (filters.size() == 1 && filters[0] == "/JPXDecode")
            found = OVPDFDataFormat::JPEG2000;
        OVPDFObjectSinkPipeline pipeline(sink);
        bool filtered = false;
        const qpdf_stream_decode_level_e level = found == OVPDFDataFormat::Raw ? qpdf_dl_generalized : qpdf_dl_none;
        const bool ok = mutableHandle().pipeStreamData(&pipeline, &filtered, 0, level, true, false);
        if (!ok)
            return ovPDFObjectFail(error, QStringLiteral("the stream data is damaged"));
        if (found == OVPDFDataFormat::Raw && !filters.empty() && !filtered)
            return ovPDFObjectFail(error, QStringLiteral("unsupported stream filter"));
        if (format)
            *format = found;
        return true;
    } catch (const std::exception &exception) {
        return ovPDFObjectFail(error, QString::fromUtf8(exception.what()));
    }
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
