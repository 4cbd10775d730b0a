/*
 * Implements the calls on single PDF objects: managing the libqpdf handle inside an object's
 * storage, reading its type and value, stepping to its children, and sending stream data to a
 * sink. Apart from the three storage calls, each method starts with the lock macro, which also
 * gives it the handle. Children are wrapped with the parent's core, so they lock the same mutex.
 * Value calls answer nullopt for a value of another type, and calls that step to a child answer an
 * empty object.
 */
#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDFExc.hh>

#include <stdexcept>

// The object calls of the backend: each holds the object's core lock, libqpdf's exceptions become
// empty answers.

namespace {

// Forwards decoded bytes to a sink; a sink that answers false stops qpdf through an exception,
// which pipeStreamData lets through and the caller catches.
class OVQpdfSinkPipeline : public Pipeline
{
public:
    explicit OVQpdfSinkPipeline(const std::function<bool(const char *, size_t)> &sink)
        : Pipeline("OVPDFObject sink", nullptr), m_sink(sink)
    {
    }
    void write(unsigned char const *data, size_t length) override
    {
        // Empty pieces are not passed on, so a sink is called only with bytes.
        if (length && !m_sink(reinterpret_cast<const char *>(data), length))
            throw std::length_error("stream data refused by its reader");
    }
    // Nothing is buffered and there is no next pipeline, so the end needs no work.
    void finish() override {}

private:
    // Held by reference: the caller's function must outlive the pipeline, which is a local of
    // pipeStreamData.
    const std::function<bool(const char *, size_t)> &m_sink;
};

bool ovQpdfStreamFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFObject"), 1, QStringLiteral("Cannot read PDF stream"), text));
}

}

void OVQpdfBackend::copyHandle(void *storage, const void *from)
{
    // Builds a handle in raw storage. Storage that already holds a live handle must go through
    // destroyHandle first, or that handle's reference is never released.
    new (storage) QPDFObjectHandle(*OVPDFObjectAccess::handleIn(from));
}

void OVQpdfBackend::moveHandle(void *storage, void *from)
{
    QPDFObjectHandle *source = OVPDFObjectAccess::handleIn(from);
    new (storage) QPDFObjectHandle(std::move(*source));
    // The source is destroyed too, so its storage is raw afterwards and must not be given to
    // destroyHandle again.
    source->~QPDFObjectHandle();
}

void OVQpdfBackend::destroyHandle(void *storage)
{
    OVPDFObjectAccess::handleIn(storage)->~QPDFObjectHandle();
}

// Declares two names in the calling scope, the guard and handle, so it stands once at the start of
// a method and not as the body of an if. The object must have a core, since its mutex is taken
// without a check. handle is a reference to the object's own handle.
#define OV_QPDF_OBJECT_LOCK(object)                                                                 \
    std::lock_guard<std::recursive_mutex> ovQpdfObjectGuard((object).core()->mutex);                \
    QPDFObjectHandle &handle = OVPDFObjectAccess::handle(object)

OVPDFObjectType OVQpdfBackend::type(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        switch (handle.getTypeCode()) {
        case ::ot_null: return OVPDFObjectType::Null;
        case ::ot_boolean: return OVPDFObjectType::Boolean;
        case ::ot_integer: return OVPDFObjectType::Integer;
        case ::ot_real: return OVPDFObjectType::Real;
        case ::ot_name: return OVPDFObjectType::Name;
        case ::ot_string: return OVPDFObjectType::String;
        case ::ot_array: return OVPDFObjectType::Array;
        case ::ot_dictionary: return OVPDFObjectType::Dictionary;
        case ::ot_stream: return OVPDFObjectType::Stream;
        // Kinds without a case, such as the inline images a content scan wraps, are reported as
        // Invalid.
        default: return OVPDFObjectType::Invalid;
        }
    } catch (const std::exception &) {
        return OVPDFObjectType::Invalid;
    }
}

const void *OVQpdfBackend::identity(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        // Resolving first makes an indirect reference and the object itself agree.
        handle.getTypeCode();
        // Meant for comparing, not for reading through: the address can be reused once the object
        // is gone.
        return handle.getObjectPtr();
    } catch (const std::exception &) {
        return nullptr;
    }
}

std::pair<qint64, qint64> OVQpdfBackend::indirectObjectID(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        if (!handle.isIndirect())
            return {0, 0};
        // For 12 0 R this is {12, 0}. The {0, 0} of a direct object cannot be mistaken for a
        // reference, as object number 0 is never in use.
        return {qint64(handle.getObjectID()), qint64(handle.getGeneration())};
    } catch (const std::exception &) {
        return {0, 0};
    }
}

std::optional<bool> OVQpdfBackend::boolValue(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    bool value = false;
    if (handle.getValueAsBool(value))
        return value;
    return std::nullopt;
}

std::optional<qint64> OVQpdfBackend::integerValue(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    long long value = 0;
    // Integers only: 3 gives 3, while the real 3.0 gives nullopt; numberValue takes both.
    if (handle.getValueAsInt(value))
        return qint64(value);
    return std::nullopt;
}

std::optional<double> OVQpdfBackend::numberValue(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    double value = 0;
    if (handle.getValueAsNumber(value))
        return value;
    return std::nullopt;
}

std::optional<QByteArray> OVQpdfBackend::nameValue(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    std::string value;
    // The empty check keeps size() - 1 below from wrapping around.
    if (!handle.getValueAsName(value) || value.empty())
        return std::nullopt;
    // qpdf keeps the leading slash.
    return QByteArray(value.data() + 1, qsizetype(value.size() - 1));
}

std::optional<QByteArray> OVQpdfBackend::stringBytes(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    std::string value;
    if (!handle.getValueAsString(value))
        return std::nullopt;
    // The length is passed so that zero bytes inside the string are kept.
    return QByteArray(value.data(), qsizetype(value.size()));
}

std::optional<QString> OVQpdfBackend::textString(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    std::string value;
    // libqpdf turns the string's own encoding into UTF-8 here, whereas stringBytes gives the bytes
    // undecoded.
    if (!handle.getValueAsUTF8(value))
        return std::nullopt;
    return QString::fromUtf8(value.data(), qsizetype(value.size()));
}

std::optional<qint64> OVQpdfBackend::count(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        if (handle.isArray())
            return qint64(handle.getArrayNItems());
        // A stream is no dictionary here and gives nullopt, unlike in dictionaryKeys, which looks
        // into a stream's dictionary.
        if (handle.isDictionary())
            return qint64(handle.getKeys().size());
    } catch (const std::exception &) {
    }
    return std::nullopt;
}

OVPDFObject OVQpdfBackend::arrayItem(const OVPDFObject &object, qint64 index)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        // The range is checked on the 64-bit index before it is narrowed to int, so a large index
        // cannot wrap onto a valid item.
        if (!handle.isArray() || index < 0 || index >= handle.getArrayNItems())
            return {};
        return OVPDFObjectAccess::make(object.core(), handle.getArrayItem(int(index)));
    } catch (const std::exception &) {
        return {};
    }
}

OVPDFObject OVQpdfBackend::dictionaryValue(const OVPDFObject &object, const QByteArray &key)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        QPDFObjectHandle dictionary = handle.isStream() ? handle.getDict() : handle;
        // Keys come without the slash: Type looks up /Type.
        const std::string name = "/" + key.toStdString();
        // hasKey() is also false for a key whose value is null, so both cases give the empty
        // object.
        if (!dictionary.isDictionary() || !dictionary.hasKey(name))
            return {};
        return OVPDFObjectAccess::make(object.core(), dictionary.getKey(name));
    } catch (const std::exception &) {
        return {};
    }
}

QList<QByteArray> OVQpdfBackend::dictionaryKeys(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    QList<QByteArray> keys;
    try {
        QPDFObjectHandle dictionary = handle.isStream() ? handle.getDict() : handle;
        if (!dictionary.isDictionary())
            return {};
        for (const std::string &key : dictionary.getKeys())
            keys << QByteArray(key.data() + 1, qsizetype(key.size() - 1));
    } catch (const std::exception &) {
        return {};
    }
    return keys;
}

OVPDFObject OVQpdfBackend::streamDictionary(const OVPDFObject &object)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        if (!handle.isStream())
            return {};
        return OVPDFObjectAccess::make(object.core(), handle.getDict());
    } catch (const std::exception &) {
        return {};
    }
}

bool OVQpdfBackend::pipeStreamData(const OVPDFObject &object, const std::function<bool(const char *, size_t)> &sink,
                                   OVPDFDataFormat *format, OVError *error)
{
    OV_QPDF_OBJECT_LOCK(object);
    try {
        if (!handle.isStream())
            return ovQpdfStreamFail(error, QStringLiteral("not a stream"));
        // The image filters stay: their bytes go to an image decoder as they are. Every other
        // filter of the chain must be one that libqpdf decodes.
        QPDFObjectHandle filter = handle.getDict().getKey("/Filter");
        // One entry per filter, in chain order. An array item that is no name still takes a place,
        // so the chain's length stays right for the single-filter tests below.
        std::vector<std::string> filters;
        if (filter.isName())
            filters.push_back(filter.getName());
        else if (filter.isArray())
            for (QPDFObjectHandle item : filter.aitems())
                filters.push_back(item.isName() ? item.getName() : std::string());
        // Only a lone image filter counts. For [/FlateDecode /DCTDecode] this stays Raw, libqpdf
        // does not decode the chain at the generalized level, and the call ends with the
        // unsupported filter error.
        OVPDFDataFormat found = OVPDFDataFormat::Raw;
        if (filters.size() == 1 && (filters[0] == "/DCTDecode" || filters[0] == "/DCT"))
            found = OVPDFDataFormat::JPEGEncoded;
        else if (filters.size() == 1 && filters[0] == "/JPXDecode")
            found = OVPDFDataFormat::JPEG2000;
        OVQpdfSinkPipeline pipeline(sink);
        bool filtered = false;
        const qpdf_stream_decode_level_e level = found == OVPDFDataFormat::Raw ? qpdf_dl_generalized : qpdf_dl_none;
        const bool ok = handle.pipeStreamData(&pipeline, &filtered, 0, level, true, false);
        if (!ok)
            return ovQpdfStreamFail(error, QStringLiteral("the stream data is damaged"));
        // Known only after piping, so the sink may have received undecoded bytes by now; what it
        // got counts only when the call returns true.
        if (found == OVPDFDataFormat::Raw && !filters.empty() && !filtered)
            return ovQpdfStreamFail(error, QStringLiteral("unsupported stream filter"));
        if (format)
            *format = found;
        return true;
    } catch (const std::exception &exception) {
        // A sink that refuses data ends up here, so stopping early is reported as a failure as
        // well.
        return ovQpdfStreamFail(error, QString::fromUtf8(exception.what()));
    }
}
