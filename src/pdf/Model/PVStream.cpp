#include "pdf/Model/PVStream.h"

#include "core/OVPathUtilities.h"
#include "pdf/Model/PVConverter.h"
#include "pdf/PVGlobals.h"
#include "platform/files/OVSafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPVStreamErrorDomain = QStringLiteral("PVStream");

bool pvStreamFail(OVError *error, const QString &text)
{
    PVLogError(text);
    return OVError::fail(error, OVError(kPVStreamErrorDomain, 1, QStringLiteral("Cannot write the stream to a file"), text));
}

// Letters and digits only: names from a file's assets must not steer where the file goes.
QString pvStreamLettersAndDigits(const QString &text)
{
    QString result;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            result.append(c);
    return result;
}

}

PVStream::PVStream(const OVPDFObject &stream) : m_stream(stream) {}

QVariantMap PVStream::dictionary() const
{
    return PVConvertPDFDictionary(m_stream.streamDictionary()).toMap();
}

quint64 PVStream::dataLength() const
{
    return PVDictionaryGetInteger(m_stream.streamDictionary(), "Length");
}

std::optional<QByteArray> PVStream::dataUsingFormat(OVPDFDataFormat *format) const
{
    return m_stream.streamData(format, kMemoryCopyLimit - 1);
}

QImage PVStream::image() const
{
    const OVPDFObject dictionary = m_stream.streamDictionary();
    const OVPDFObject subtype = dictionary.dictionaryValue("Subtype");
    const std::optional<qint64> width = dictionary.dictionaryValue("Width").integerValue();
    const std::optional<qint64> height = dictionary.dictionaryValue("Height").integerValue();
    const std::optional<qint64> bits = dictionary.dictionaryValue("BitsPerComponent").integerValue();
    if (subtype.nameValue().value_or(QByteArray()) != "Image" || !width || !height || !bits || *width <= 0 || *height <= 0
        || *width > 32768 || *height > 32768)
        return {};
    OVPDFDataFormat format = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> data = dataUsingFormat(&format);
    if (!data)
        return {};
    if (format != OVPDFDataFormat::Raw)
        return QImage::fromData(*data);
    const QByteArray space = dictionary.dictionaryValue("ColorSpace").nameValue().value_or(QByteArray());
    int components = 0;
    if (space == "DeviceRGB")
        components = 3;
    else if (space == "DeviceGray" || (*bits == 1 && !space.isEmpty() && space != "DeviceCMYK"))
        components = 1;
    if (components == 0 || (*bits != 8 && !(*bits == 1 && components == 1)))
        return {};
    const qint64 rowBytes = (components * *bits * *width + 7) / 8;
    if (data->size() < rowBytes * *height)
        return {};
    const QImage::Format imageFormat = components == 3 ? QImage::Format_RGB888
                                       : *bits == 8    ? QImage::Format_Grayscale8
                                                       : QImage::Format_Mono;
    QImage image(int(*width), int(*height), imageFormat);
    if (imageFormat == QImage::Format_Mono)
        image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), data->constData() + y * rowBytes, size_t(rowBytes));
    return image;
}

QUrl PVStream::fileURLWithPath(const QString &path, OVError *error) const
{
    std::lock_guard<std::mutex> guard(*m_fileMutex);
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status {};
    if (::lstat(nativePath.constData(), &status) == 0) {
        if (S_ISREG(status.st_mode))
            return QUrl::fromLocalFile(path);
        pvStreamFail(error, QStringLiteral("can't create %1 for writing").arg(path));
        return {};
    }
    if (!isValid()) {
        pvStreamFail(error, QStringLiteral("not a stream"));
        return {};
    }
    // Created here and only here, owner-only; a link planted at the path is not followed.
    const int fd = ::open(nativePath.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        pvStreamFail(error, QStringLiteral("can't create %1 for writing").arg(path));
        return {};
    }
    // The decoded bytes go straight into the file: a large medium is never held in memory.
    bool writeFailed = false;
    OVError streamError;
    const bool piped = m_stream.pipeStreamData(
        [&](const char *data, size_t length) {
            while (length > 0) {
                const ssize_t written = ::write(fd, data, length);
                if (written < 0 && errno == EINTR)
                    continue;
                if (written <= 0) {
                    writeFailed = true;
                    return false;
                }
                data += written;
                length -= size_t(written);
            }
            return true;
        },
        nullptr, &streamError);
    const bool closed = ::close(fd) == 0;
    if (!piped || writeFailed || !closed) {
        ::unlink(nativePath.constData());
        if (writeFailed || !closed)
            pvStreamFail(error, QStringLiteral("write error"));
        else {
            PVLogWarning(QStringLiteral("Failed to get stream data."));
            OVError::fail(error, streamError);
        }
        return {};
    }
    return QUrl::fromLocalFile(path);
}

QUrl PVStream::fileURLWithName(const QString &name, OVError *error) const
{
    const QString temporary = OVPathUtilities::applicationTemporaryFolderPath();
    if (temporary.isEmpty()) {
        pvStreamFail(error, QStringLiteral("no temporary folder"));
        return {};
    }
    const QString folder = QDir(temporary).filePath(QStringLiteral("ZAZUVEda"));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    QDir().mkpath(temporary);
    if (::mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST) {
        pvStreamFail(error, QStringLiteral("can't create %1").arg(folder));
        return {};
    }
    struct stat status {};
    if (::lstat(nativeFolder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        pvStreamFail(error, QStringLiteral("%1 is not a folder of this user").arg(folder));
        return {};
    }
    ::chmod(nativeFolder.constData(), 0700);
    OVError pathError;
    const QString path = OVSafePath::childPath(folder, name, &pathError);
    if (path.isEmpty()) {
        pvStreamFail(error, pathError.description());
        return {};
    }
    return fileURLWithPath(path, error);
}

QString PVStream::fileNameForAsset(const QString &assetName, const QString &uid, quint64 page)
{
    const QFileInfo info(assetName);
    const QString extension = pvStreamLettersAndDigits(info.suffix());
    const QString base = pvStreamLettersAndDigits(info.suffix().isEmpty() ? assetName : info.completeBaseName());
    return QStringLiteral("%1_%2_%3.%4").arg(base, pvStreamLettersAndDigits(uid)).arg(page).arg(extension);
}

QUrl PVStream::fileURLWithAssetName(const QString &assetName, const QString &documentUID, quint64 page, OVError *error) const
{
    return fileURLWithName(fileNameForAsset(assetName, documentUID, page), error);
}

QString PVStream::formatName(OVPDFDataFormat format)
{
    switch (format) {
    case OVPDFDataFormat::Raw: return QStringLiteral("Raw");
    case OVPDFDataFormat::JPEGEncoded: return QStringLiteral("JPEGEncoded");
    case OVPDFDataFormat::JPEG2000: return QStringLiteral("JPEG2000");
    }
    return QStringLiteral("Unknown");
}

QString PVStream::description() const
{
    const QString address = QStringLiteral("0x%1").arg(quintptr(m_stream.identity()), 0, 16);
    const QString dictionaryText = QString::fromUtf8(QVariant(dictionary()).toString().toUtf8());
    if (dataLength() > quint64(kMemoryCopyLimit - 1))
        return QStringLiteral("<PVStream: %1 dictionary: %2>").arg(address, dictionaryText);
    OVPDFDataFormat format = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> data = dataUsingFormat(&format);
    return QStringLiteral("<PVStream: %1 format: %2, length: %3, dictionary: %4>")
        .arg(address, data ? formatName(format) : QStringLiteral("Unknown"))
        .arg(data ? data->size() : 0)
        .arg(dictionaryText);
}

QRectF PVBoundingBoxFromStream(const OVPDFObject &stream)
{
    const QVariantList box = PVDictionaryGetArray(stream.streamDictionary(), QStringLiteral("BBox")).toList();
    if (box.size() != 4)
        return {};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = box.at(i).toDouble(&ok);
        if (!ok || PVIsNullMarker(box.at(i)))
            return {};
    }
    return QRectF(v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

QTransform PVMatrixFromStream(const OVPDFObject &stream)
{
    const QVariantList matrix = PVDictionaryGetArray(stream.streamDictionary(), QStringLiteral("Matrix")).toList();
    if (matrix.size() > 6)
        PVLogWarning(QStringLiteral("IGO: matrix count is greater than 6"));
    if (matrix.size() != 6)
        return {};
    double v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = matrix.at(i).toDouble(&ok);
        if (!ok || PVIsNullMarker(matrix.at(i)))
            return {};
    }
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}
