/*
 * Turns a picture into the text of its QR code with ZXing. A file passes cheap checks first, on
 * its size on disk and then on its declared dimensions, and only then are its pixels decoded and
 * handed to the path that also takes images from memory. Each failure fills the caller's error and
 * returns no value, so an empty string is still a result.
 */
#include "preferences/OVQRCodeDecoder.h"

#include "core/OVLocalized.h"

#include <QFileInfo>
#include <QImageReader>
// Text as UTF-8 (the library's coming default).
#ifndef ZX_USE_UTF8
#define ZX_USE_UTF8
#endif
#include <ZXing/ReadBarcode.h>

namespace {

OVError ovQRCodeDecoderError(int code, const QString &text)
{
    return OVError(QStringLiteral("OVQRCodeDecoder"), code, OVLocalizedString("QR Code"), text);
}

}

std::optional<QString> OVQRCodeDecoder::decodeImage(const QImage &image, OVError *error)
{
    if (image.isNull()) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorUnreadableImage, OVLocalizedString("The picture cannot be read.")));
        return std::nullopt;
    }
    // A side of exactly 8192 passes, 8193 is refused; this also covers files whose format declared
    // no size.
    if (image.width() > maximumSide || image.height() > maximumSide) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorTooLarge, OVLocalizedString("The picture is too large.")));
        return std::nullopt;
    }
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    // The view only points at the pixels of grey, which must outlive the read. Rows are padded to
    // four bytes, so the stride is passed: a width of 101 has rows of 104 bytes.
    const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                int(grey.bytesPerLine()));
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid()) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorNoCode, OVLocalizedString("No QR code was found in the picture.")));
        return std::nullopt;
    }
    return QString::fromStdString(result.text());
}

std::optional<QString> OVQRCodeDecoder::decodeFile(const QString &path, OVError *error)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorUnreadableImage, OVLocalizedString("The picture cannot be read.")));
        return std::nullopt;
    }
    if (info.size() > maximumFileSize) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorTooLarge, OVLocalizedString("The picture is too large.")));
        return std::nullopt;
    }
    QImageReader reader(path);
    // The declared size is checked before any pixel is decoded.
    const QSize declared = reader.size();
    // A reader that cannot tell the size gives -1 by -1, which passes here; decodeImage then
    // measures the decoded picture.
    if (declared.width() > maximumSide || declared.height() > maximumSide) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorTooLarge, OVLocalizedString("The picture is too large.")));
        return std::nullopt;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        OVError::fail(error, ovQRCodeDecoderError(ErrorUnreadableImage, OVLocalizedString("The picture cannot be read.")));
        return std::nullopt;
    }
    return decodeImage(image, error);
}
