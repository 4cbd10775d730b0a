#pragma once

#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFObject.h"

#include <QImage>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QUrl>
#include <QVariantMap>

#include <memory>
#include <mutex>

// One stream object of a PDF: its dictionary, its decoded bytes (JPEG kept encoded), an image of
// an image XObject, or a file holding its bytes for media that a player needs as a file.
// Copies share one lock, so two requests for the same stream's file do not write it twice. Any
// thread may call.
class PVStream
{
public:
    // Above this, the bytes are piped into the file without a copy in memory.
    static constexpr qint64 kStreamingThreshold = 10485760;
    // At or above this, the bytes are never copied into memory.
    static constexpr qint64 kMemoryCopyLimit = 41943040;

    PVStream() = default;
    explicit PVStream(const OVPDFObject &stream);

    const OVPDFObject &stream() const { return m_stream; }
    bool isValid() const { return m_stream.type() == OVPDFObjectType::Stream; }
    QVariantMap dictionary() const;
    // The declared (encoded) /Length; 0 when absent.
    quint64 dataLength() const;
    // The decoded bytes and their format; none when they cannot be read or reach the memory limit.
    std::optional<QByteArray> dataUsingFormat(OVPDFDataFormat *format) const;
    // An image XObject as an image; null for anything else.
    QImage image() const;

    // A file at path holding the decoded bytes; an existing file is returned untouched. The file
    // is created exclusively with owner-only access, links are not followed, and a failed write
    // leaves nothing behind. Empty on failure.
    QUrl fileURLWithPath(const QString &path, OVError *error = nullptr) const;
    // fileURLWithPath for a name (one component) inside the folder "ZAZUVEda" of the app's
    // temporary folder, which is created owner-only.
    QUrl fileURLWithName(const QString &name, OVError *error = nullptr) const;
    // The path of a name (one component) in that folder, the folder made when missing; empty
    // for a name that is no single component or a folder that cannot be had.
    static QString temporaryPathForName(const QString &name, OVError *error = nullptr);
    // "<asset base name letters and digits>_<document UID>_<page>.<extension letters and digits>".
    QUrl fileURLWithAssetName(const QString &assetName, const QString &documentUID, quint64 page,
                              OVError *error = nullptr) const;
    static QString fileNameForAsset(const QString &assetName, const QString &uid, quint64 page);

    QString description() const;
    static QString formatName(OVPDFDataFormat format);

private:
    OVPDFObject m_stream;
    std::shared_ptr<std::mutex> m_fileMutex = std::make_shared<std::mutex>();
};

Q_DECLARE_METATYPE(PVStream)

// A form XObject's /BBox as a rect (origin at the first corner); the zero rect unless four numbers.
QRectF PVBoundingBoxFromStream(const OVPDFObject &stream);
// A form XObject's /Matrix; the identity unless six numbers (more than six also logs a warning).
QTransform PVMatrixFromStream(const OVPDFObject &stream);
