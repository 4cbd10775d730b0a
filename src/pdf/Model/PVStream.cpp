/*
 * Gives a PDF stream object as a dictionary, bytes, an image or a file on disk. For an image, the
 * colour space is resolved first, then /Decode, and only then are the bytes turned into pixels,
 * either from raw samples or from what Qt decodes. For a file, an asset name is reduced to letters
 * and digits, joined to a checked private folder, and the decoded bytes are piped straight to a
 * newly created file under a lock that copies of the stream share. Failures are logged and give an
 * empty result instead of a partial one. The two functions at the end read a form's /BBox and
 * /Matrix with the same strictness.
 */
#include "pdf/Model/PVStream.h"

#include "core/OVPathUtilities.h"
#include "pdf/Model/PVConverter.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVSafePath.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kPVStreamErrorDomain = QStringLiteral("PVStream");

// The text goes both to the log and into the error as its detail. The callers here ignore the
// returned value and return their own empty path or URL.
bool pvStreamFail(OVError *error, const QString &text)
{
    PVLogError(text);
    return OVError::fail(error, OVError(kPVStreamErrorDomain, 1, QStringLiteral("Cannot write the stream to a file"), text));
}

// Letters and digits only: names from a file's assets must not steer where the file goes.
QString pvStreamLettersAndDigits(const QString &text)
{
    // Dots, slashes, spaces, dashes and percent signs are dropped, so "../a-b" becomes "ab". The
    // result can be empty.
    QString result;
    for (const QChar c : text)
        if (c.isLetterOrNumber())
            result.append(c);
    return result;
}


// ---- Images

// The colour model of an image: its components and, for an indexed image, the base's colour of
// every index.
struct PVStreamColorSpace
{
    // Indexed pixels hold a position in the palette; the other models hold the colour itself.
    enum class Model { Gray, RGB, CMYK, Indexed };
    Model model = Model::Gray;
    // Samples per pixel, 1 to 4. The code that unpacks pixels uses arrays of four, so a model with
    // more components would need those enlarged.
    int components = 1;
    // Filled for Indexed only, with the colours already converted to RGB.
    QList<QRgb> palette;
    // Valid only for an ICC space whose model is RGB, or for an indexed space built on one.
    QColorSpace profile;
};

QRgb pvStreamRgbFromComponents(PVStreamColorSpace::Model model, const double *c)
{
    // The clamp matters because a /Decode array may map samples outside 0 to 1, and qRgb does not
    // limit its channels to a byte in a useful way.
    const auto byte = [](double v) { return int(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    switch (model) {
    case PVStreamColorSpace::Model::RGB: return qRgb(byte(c[0]), byte(c[1]), byte(c[2]));
    // Plain arithmetic without a profile: each ink is scaled by what black leaves over. For
    // example 0 1 1 0 gives 255, 0, 0, and the same inks with black 0.5 give 128, 0, 0.
    case PVStreamColorSpace::Model::CMYK:
        return qRgb(byte((1 - c[0]) * (1 - c[3])), byte((1 - c[1]) * (1 - c[3])), byte((1 - c[2]) * (1 - c[3])));
    // Gray repeats its one component. Indexed samples do not come this way, since the raw decoder
    // looks them up in the palette first.
    default: return qRgb(byte(c[0]), byte(c[0]), byte(c[0]));
    }
}

std::optional<PVStreamColorSpace> pvStreamDeviceSpace(const QByteArray &name)
{
    // Accepts the full device names and their short forms. Any other name gives none, so each
    // caller decides whether a fallback is right.
    PVStreamColorSpace space;
    if (name == "DeviceRGB" || name == "RGB")
        space.model = PVStreamColorSpace::Model::RGB, space.components = 3;
    else if (name == "DeviceCMYK" || name == "CMYK")
        space.model = PVStreamColorSpace::Model::CMYK, space.components = 4;
    else if (name == "DeviceGray" || name == "G")
        space.model = PVStreamColorSpace::Model::Gray, space.components = 1;
    else
        return std::nullopt;
    return space;
}

std::optional<PVStreamColorSpace> pvStreamColorSpace(const OVPDFObject &object, qint64 bits, int depth)
{
    // Every nested base or alternate adds one to the depth, so depths 0 to 4 are handled and an
    // array that refers back to itself comes to an end.
    if (depth > 4)
        return std::nullopt;
    if (const std::optional<QByteArray> name = object.nameValue()) {
        if (auto space = pvStreamDeviceSpace(*name))
            return space;
        // Any other name: gray for 1-bit images, else RGB.
        return pvStreamDeviceSpace(bits == 1 ? "DeviceGray" : "DeviceRGB");
    }
    if (object.type() != OVPDFObjectType::Array)
        return std::nullopt;
    const QByteArray family = object.arrayItem(0).nameValue().value_or(QByteArray());
    if (family == "Indexed" || family == "I") {
        // A base given by name must be a known device space; the fallback for unknown names above
        // applies to the image's own colour space and not here. A nested array is resolved with 8
        // bits because the lookup table holds one byte per component.
        const OVPDFObject baseObject = object.arrayItem(1);
        const std::optional<PVStreamColorSpace> base = baseObject.type() == OVPDFObjectType::Array
                                                           ? pvStreamColorSpace(baseObject, 8, depth + 1)
                                                           : pvStreamDeviceSpace(baseObject.nameValue().value_or(QByteArray()));
        // Palette bytes must be colour components, which an indexed base could not supply.
        if (!base || base->model == PVStreamColorSpace::Model::Indexed)
            return std::nullopt;
        // The highest index comes from the file, so it is held to 0 to 255. The palette therefore
        // has between 1 and 256 entries, one when the number is missing.
        const qint64 highest = std::clamp<qint64>(object.arrayItem(2).integerValue().value_or(0), 0, 255);
        const OVPDFObject lookupObject = object.arrayItem(3);
        QByteArray lookup;
        if (lookupObject.type() == OVPDFObjectType::Stream) {
            // The table may be a stream or a string. 256 * 4 bytes is the largest one that can be
            // used: 256 colours of four components.
            OVPDFDataFormat format = OVPDFDataFormat::Raw;
            lookup = lookupObject.streamData(&format, 256 * 4).value_or(QByteArray());
        } else {
            lookup = lookupObject.stringBytes().value_or(QByteArray());
        }
        PVStreamColorSpace space;
        space.model = PVStreamColorSpace::Model::Indexed;
        space.components = 1;
        space.profile = base->profile;
        // Entries lie one after another, so with an RGB base index 2 reads bytes 6, 7 and 8. Bytes
        // past the end of a short table count as 0, which keeps every index up to the highest
        // usable.
        for (qint64 index = 0; index <= highest; ++index) {
            double c[4] = {0, 0, 0, 0};
            for (int k = 0; k < base->components; ++k) {
                const qsizetype at = qsizetype(index * base->components + k);
                c[k] = at < lookup.size() ? quint8(lookup.at(at)) / 255.0 : 0.0;
            }
            space.palette << pvStreamRgbFromComponents(base->model, c);
        }
        return space;
    }
    // The model comes from /Alternate when that resolves, and from the component count /N
    // otherwise. The profile itself only refines an RGB result.
    if (family == "ICCBased") {
        const OVPDFObject profile = object.arrayItem(1);
        if (profile.type() != OVPDFObjectType::Stream)
            return std::nullopt;
        const OVPDFObject profileDictionary = profile.streamDictionary();
        OVPDFDataFormat format = OVPDFDataFormat::Raw;
        const std::optional<QByteArray> profileData = profile.streamData(&format, 4 * 1024 * 1024);
        // Profile bytes that are still image-encoded cannot be read as a profile, so the whole
        // colour space is refused.
        if (!profileData || format != OVPDFDataFormat::Raw)
            return std::nullopt;
        std::optional<PVStreamColorSpace> space;
        const OVPDFObject alternate = profileDictionary.dictionaryValue("Alternate");
        if (alternate.isValid())
            space = alternate.type() == OVPDFObjectType::Array ? pvStreamColorSpace(alternate, bits, depth + 1)
                                                               : pvStreamDeviceSpace(alternate.nameValue().value_or(QByteArray()));
        if (!space) {
            const qint64 n = profileDictionary.dictionaryValue("N").integerValue().value_or(0);
            space = pvStreamDeviceSpace(n == 4 ? "DeviceCMYK" : n == 3 ? "DeviceRGB" : n == 1 ? "DeviceGray" : "");
        }
        if (!space)
            return std::nullopt;
        // The profile describes the colours when Qt can read it; otherwise the alternate stands alone.
        const QColorSpace described = QColorSpace::fromIccProfile(*profileData);
        // CMYK samples are turned into RGB pixels before the image is returned, so a CMYK profile
        // would no longer describe them. Gray images stay untagged as well.
        if (described.isValid() && space->model == PVStreamColorSpace::Model::RGB)
            space->profile = described;
        return space;
    }
    return std::nullopt;
}

// The numbers of /Decode, two per component, else the default of the colour model.
QList<double> pvStreamDecodeArray(const OVPDFObject &decodeObject, const PVStreamColorSpace &space, qint64 bits)
{
    // The result has exactly two numbers per component whichever way it is made, and the pixel
    // loops index it without checking.
    QList<double> decode;
    const qint64 count = decodeObject.type() == OVPDFObjectType::Array ? decodeObject.count().value_or(0) : 0;
    // An array of the wrong length, or one with an entry that is no number, is ignored as a whole
    // and not mixed with defaults.
    if (count == 2 * space.components) {
        for (qint64 i = 0; i < count; ++i) {
            const std::optional<double> value = decodeObject.arrayItem(i).numberValue();
            if (!value)
                break;
            decode << *value;
        }
        if (decode.size() == count)
            return decode;
        decode.clear();
    }
    // This default maps an index to itself: with 4 bits it is 0 to 15, and sample 7 gives 7 * 15 /
    // 15 = 7. The clamp keeps the shift defined, since the bit count comes from the file and has
    // not been checked yet.
    if (space.model == PVStreamColorSpace::Model::Indexed)
        return {0, double((qint64(1) << std::clamp<qint64>(bits, 1, 16)) - 1)};
    for (int i = 0; i < space.components; ++i)
        decode << 0 << 1;
    return decode;
}

QImage pvStreamRawImage(const QByteArray &data, int width, int height, int bits, const PVStreamColorSpace &space,
                        const QList<double> &decode)
{
    // With these depths a sample is two whole bytes, one byte, or a part that never crosses a byte
    // boundary. The extraction below depends on that.
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return {};
    // Each row is padded to a whole byte: 5 pixels of 3 components at 4 bits are 60 bits, so 8
    // bytes. The sizes are 64-bit because a 32768 by 32768 image with 16-bit CMYK exceeds 32 bits.
    const qint64 rowBytes = (qint64(space.components) * bits * width + 7) / 8;
    // This one check covers the reads in the loops below, which have no bounds checks of their
    // own. Surplus bytes are ignored.
    if (data.size() < rowBytes * height)
        return {};
    const double maxSample = double((qint64(1) << bits) - 1);
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uchar *row = bytes + qint64(y) * rowBytes;
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        // Counted from the start of the row, so the padding bits at the end of the previous row
        // are skipped.
        qint64 bit = 0;
        for (int x = 0; x < width; ++x) {
            double c[4] = {0, 0, 0, 0};
            for (int k = 0; k < space.components; ++k, bit += bits) {
                // 16-bit samples have their high byte first. Smaller ones are packed from the high
                // bit down: with 2 bits at bit offset 2 the shift is 8 - 2 - 2 = 4, which picks
                // the second pair from the top.
                quint32 sample = 0;
                if (bits == 16)
                    sample = quint32(row[bit / 8]) << 8 | row[bit / 8 + 1];
                else if (bits == 8)
                    sample = row[bit / 8];
                else
                    sample = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // Sample 0 gives the first number of the pair and the largest sample gives the
                // second. At 8 bits with a decode of 1 0, sample 64 gives 1 - 64 / 255, about
                // 0.75.
                c[k] = decode.at(2 * k) + sample * (decode.at(2 * k + 1) - decode.at(2 * k)) / maxSample;
            }
            if (space.model == PVStreamColorSpace::Model::Indexed) {
                // An index beyond the palette takes the last colour, as the samples can count
                // higher than the palette reaches.
                const qint64 index = std::clamp<qint64>(qint64(std::lround(c[0])), 0, space.palette.size() - 1);
                line[x] = space.palette.isEmpty() ? qRgb(0, 0, 0) : space.palette.at(qsizetype(index));
            } else {
                line[x] = pvStreamRgbFromComponents(space.model, c);
            }
        }
    }
    if (space.model == PVStreamColorSpace::Model::Gray)
        return image.convertToFormat(QImage::Format_Grayscale8);
    return image;
}

// A JPEG decoded by Qt: a /Decode other than the default maps each component of gray and RGB
// images (an inverted [1 0] decode gives the negative).
QImage pvStreamDecodedImage(QImage image, const PVStreamColorSpace &space, const QList<double> &decode)
{
    // Other models keep the colours Qt decoded, since the three channels here no longer match
    // their components.
    if (image.isNull() || (space.model != PVStreamColorSpace::Model::Gray && space.model != PVStreamColorSpace::Model::RGB))
        return image;
    bool identity = true;
    for (int i = 0; i < decode.size(); i += 2)
        identity = identity && decode.at(i) == 0 && decode.at(i + 1) == 1;
    if (identity)
        return image;
    // The loop reads and writes each pixel as a QRgb, which needs this 32-bit format.
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int channels[3] = {qRed(line[x]), qGreen(line[x]), qBlue(line[x])};
            double c[3];
            for (int k = 0; k < 3; ++k) {
                // A gray image has a single decode pair, used for all three channels; reading pair
                // 1 or 2 would run past the list.
                const int pair = space.model == PVStreamColorSpace::Model::Gray ? 0 : k;
                // With a decode of 1 0, channel 200 becomes 1 - 200 / 255 and is stored as 55.
                c[k] = decode.at(2 * pair) + channels[k] / 255.0 * (decode.at(2 * pair + 1) - decode.at(2 * pair));
            }
            line[x] = pvStreamRgbFromComponents(PVStreamColorSpace::Model::RGB, c);
        }
    }
    return image;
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
    // The limit is 41943039 bytes, the same figure that description() compares with /Length.
    return m_stream.streamData(format, kMemoryCopyLimit - 1);
}

QImage PVStream::image() const
{
    const OVPDFObject dictionary = m_stream.streamDictionary();
    const OVPDFObject subtype = dictionary.dictionaryValue("Subtype");
    // Width, height and bit depth are all required, for encoded images too. The limit on the sides
    // bounds the memory an image can ask for and keeps the later casts to int exact.
    const std::optional<qint64> width = dictionary.dictionaryValue("Width").integerValue();
    const std::optional<qint64> height = dictionary.dictionaryValue("Height").integerValue();
    const std::optional<qint64> bits = dictionary.dictionaryValue("BitsPerComponent").integerValue();
    if (subtype.nameValue().value_or(QByteArray()) != "Image" || !width || !height || !bits || *width <= 0 || *height <= 0
        || *width > 32768 || *height > 32768)
        return {};
    const std::optional<PVStreamColorSpace> space = pvStreamColorSpace(dictionary.dictionaryValue("ColorSpace"), *bits, 0);
    if (!space)
        return {};
    OVPDFDataFormat format = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> data = dataUsingFormat(&format);
    if (!data)
        return {};
    const QList<double> decode = pvStreamDecodeArray(dictionary.dictionaryValue("Decode"), *space, *bits);
    QImage image;
    // Raw bytes are samples and are laid out by /Width and /Height. Encoded bytes carry their own
    // size, which is what the image then has; a format Qt cannot read gives a null image.
    if (format == OVPDFDataFormat::Raw)
        image = pvStreamRawImage(*data, int(*width), int(*height), int(*bits), *space, decode);
    else
        image = pvStreamDecodedImage(QImage::fromData(*data), *space, decode);
    // This tags the image and leaves the pixel values as they are.
    if (!image.isNull() && space->profile.isValid())
        image.setColorSpace(space->profile);
    return image;
}

QUrl PVStream::fileURLWithPath(const QString &path, OVError *error) const
{
    // Held from the check to the end of the write, so a copy waiting here finds the finished file
    // and returns it.
    std::lock_guard<std::mutex> guard(*m_fileMutex);
    const QByteArray nativePath = QFile::encodeName(path);
    struct stat status {};
    // lstat looks at the path itself, so a link counts as something other than a regular file and
    // is refused, whatever it points to.
    if (::lstat(nativePath.constData(), &status) == 0) {
        if (S_ISREG(status.st_mode))
            return QUrl::fromLocalFile(path);
        pvStreamFail(error, QStringLiteral("can't create %1 for writing").arg(path));
        return {};
    }
    // Tested after the look for an existing file, so a file already there is returned even when
    // this object holds no stream.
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
            // write may take fewer bytes than offered, so the rest is offered again. A call
            // interrupted by a signal is repeated. A result of 0 counts as failure, because the
            // loop would otherwise make no progress.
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
    // Closed before the results are judged, since a file system may report a failed write only at
    // this point.
    const bool closed = ::close(fd) == 0;
    // The partial file has to go: the next call would take any regular file at this path as
    // complete.
    if (!piped || writeFailed || !closed) {
        ::unlink(nativePath.constData());
        // A failed write is reported as such, even though piping was cut short too. Otherwise the
        // reader's own error is passed on.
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

QString PVStream::temporaryPathForName(const QString &name, OVError *error)
{
    const QString temporary = OVPathUtilities::applicationTemporaryFolderPath();
    if (temporary.isEmpty()) {
        pvStreamFail(error, QStringLiteral("no temporary folder"));
        return {};
    }
    const QString folder = QDir(temporary).filePath(QStringLiteral("ZAZUVEda"));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    // The result is not tested here, because a parent that is still missing makes the mkdir below
    // fail.
    QDir().mkpath(temporary);
    // Made with mkdir so that the folder is owner-only from the start. An existing entry is
    // accepted for now and examined next.
    if (::mkdir(nativeFolder.constData(), 0700) != 0 && errno != EEXIST) {
        pvStreamFail(error, QStringLiteral("can't create %1").arg(folder));
        return {};
    }
    struct stat status {};
    // Whatever was already at that name must be a real folder, not a link to one, and must belong
    // to this user. Only then are its permissions narrowed and files placed in it.
    if (::lstat(nativeFolder.constData(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        pvStreamFail(error, QStringLiteral("%1 is not a folder of this user").arg(folder));
        return {};
    }
    ::chmod(nativeFolder.constData(), 0700);
    OVError pathError;
    const QString path = OVSafePath::childPath(folder, name, &pathError);
    if (path.isEmpty())
        pvStreamFail(error, pathError.description());
    return path;
}

QUrl PVStream::fileURLWithName(const QString &name, OVError *error) const
{
    const QString path = temporaryPathForName(name, error);
    return path.isEmpty() ? QUrl() : fileURLWithPath(path, error);
}

QString PVStream::fileNameForAsset(const QString &assetName, const QString &uid, quint64 page)
{
    // "clip.final.mp4" with uid "A-1" and page 3 becomes "clipfinal_A1_3.mp4". Without a suffix
    // the whole name serves as the base and the result ends in a dot. The cleaned parts contain no
    // percent sign, so they cannot disturb the later arg() calls.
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
    // Judged by the declared length, so that a large stream is not decoded just to be described.
    // Below the limit the call does decode the whole stream, which makes it costly for logging.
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
    // Anything but four real numbers gives the zero rect, null entries included.
    if (box.size() != 4)
        return {};
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = box.at(i).toDouble(&ok);
        if (!ok || PVIsNullMarker(box.at(i)))
            return {};
    }
    // The array holds two corners, the rect a corner and a size: 10 20 110 70 becomes x 10, y 20,
    // width 100, height 50. Corners in reverse order give a negative width or height, which
    // callers have to expect.
    return QRectF(v[0], v[1], v[2] - v[0], v[3] - v[1]);
}

QTransform PVMatrixFromStream(const OVPDFObject &stream)
{
    const QVariantList matrix = PVDictionaryGetArray(stream.streamDictionary(), QStringLiteral("Matrix")).toList();
    if (matrix.size() > 6)
        PVLogWarning(QStringLiteral("IGO: matrix count is greater than 6"));
    // The default QTransform is the identity, so a form without a usable matrix is left where it
    // is.
    if (matrix.size() != 6)
        return {};
    double v[6];
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        v[i] = matrix.at(i).toDouble(&ok);
        if (!ok || PVIsNullMarker(matrix.at(i)))
            return {};
    }
    // PDF and QTransform list the six numbers in the same order, with the translation last: 1 0 0
    // 1 30 40 moves by 30 and 40.
    return QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
}
