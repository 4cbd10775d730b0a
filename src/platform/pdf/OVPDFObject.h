#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

// libqpdf stays out of this header: it is loaded on first use (OVPDFBackend), and only the files
// of its module include its headers.
struct OVPDFDocumentCore;
struct OVPDFObjectAccess;

// The kinds of PDF objects, numbered as the framework's readers expect them.
enum class OVPDFObjectType { Invalid = 0, Null = 1, Boolean = 2, Integer = 3, Real = 4, Name = 5, String = 6,
                             Array = 7, Dictionary = 8, Stream = 9 };

// How decoded stream data comes back: decoded to raw bytes, or kept as the JPEG or JPEG 2000
// bytes that an image decoder reads.
enum class OVPDFDataFormat { Raw = 0, JPEGEncoded = 1, JPEG2000 = 2 };

// One object of an open PDF (libqpdf underneath, through OVPDFBackend). Copies are cheap and
// share the parsed file, which stays alive as long as any object of it exists. Indirect
// references are followed on access. Any thread may call; every access holds the file's lock.
class OVPDFObject
{
public:
    OVPDFObject();
    OVPDFObject(const OVPDFObject &other);
    OVPDFObject(OVPDFObject &&other) noexcept;
    OVPDFObject &operator=(const OVPDFObject &other);
    OVPDFObject &operator=(OVPDFObject &&other) noexcept;
    ~OVPDFObject();

    bool isValid() const { return bool(m_core); }
    OVPDFObjectType type() const;
    // The same for every handle of one object (an indirect object met twice, a back-pointer);
    // null for an invalid object.
    const void *identity() const;
    // The object number and generation of an indirect object, as its references name it; (0, 0)
    // for a direct object (an array item or dictionary value written in place).
    std::pair<qint64, qint64> indirectObjectID() const;

    std::optional<bool> boolValue() const;
    std::optional<qint64> integerValue() const;
    // Integers and reals.
    std::optional<double> numberValue() const;
    std::optional<QByteArray> nameValue() const;
    // The raw bytes of a string object.
    std::optional<QByteArray> stringBytes() const;
    // A text string: UTF-16 with a byte-order mark, or PDFDocEncoding.
    std::optional<QString> textString() const;

    // Arrays: element count; dictionaries: entry count; otherwise none.
    std::optional<qint64> count() const;
    OVPDFObject arrayItem(qint64 index) const;
    // Dictionary (or a stream's dictionary) entry; invalid when absent. The key has no slash.
    OVPDFObject dictionaryValue(const QByteArray &key) const;
    QList<QByteArray> dictionaryKeys() const;
    OVPDFObject streamDictionary() const;

    // Streams larger than this never come back as one byte array.
    static constexpr qint64 kMaxStreamDataInMemory = qint64(40) * 1024 * 1024;
    // The decoded bytes of a stream, JPEG and JPEG 2000 kept encoded; none (and the error) for an
    // unreadable stream, an unsupported filter, or more than maxBytes decoded bytes.
    std::optional<QByteArray> streamData(OVPDFDataFormat *format, qint64 maxBytes = kMaxStreamDataInMemory,
                                         OVError *error = nullptr) const;
    // Hands the decoded bytes to sink piece by piece without holding them; the sink answers false
    // to stop. False on any failure.
    bool pipeStreamData(const std::function<bool(const char *data, size_t length)> &sink, OVPDFDataFormat *format,
                        OVError *error = nullptr) const;

    const std::shared_ptr<OVPDFDocumentCore> &core() const { return m_core; }

private:
    // The PDF backend's module makes objects and reads their handles.
    friend struct OVPDFObjectAccess;

    std::shared_ptr<OVPDFDocumentCore> m_core;
    // The backend's handle itself, kept in place (it is one shared pointer), alive exactly while
    // m_core is set: objects are made and copied by the thousand in a content scan, so no
    // allocation of their own. libqpdf mutates a handle when it resolves an indirect reference,
    // also through const access.
    alignas(std::shared_ptr<void>) mutable unsigned char m_handleStorage[sizeof(std::shared_ptr<void>)];
};
