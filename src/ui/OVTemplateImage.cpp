#include "ui/OVTemplateImage.h"

#include <QColor>
#include <QImage>

namespace {
QList<QSize> iconSizes(const QIcon &icon)
{
    QList<QSize> sizes = icon.availableSizes();
    if (sizes.isEmpty())
        sizes = {QSize(16, 16), QSize(24, 24), QSize(32, 32), QSize(64, 64)};
    return sizes;
}
}

QImage OVTemplateImage::tinted(const QImage &image, const QColor &tint)
{
    if (image.isNull() || !tint.isValid())
        return image;
    // The tint in the image's shape: what a painter's "source in" fill gives, pixel by pixel.
    // (The painter fills images of 96 rows and more on the GUI thread pool and waits for it:
    // the first such fill started that pool's threads on the way to the first screen.)
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QRgb color = tint.rgba();
    const quint64 spread = (quint64(qPremultiply(color)) | (quint64(qPremultiply(color)) << 24)) & 0x00ff00ff00ff00ffULL;
    for (int y = 0; y < result.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        for (int x = 0; x < result.width(); ++x) {
            // The tint times the pixel's alpha, rounded as the painter rounds it.
            quint64 t = spread * qAlpha(line[x]);
            t = ((t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8) & 0x00ff00ff00ff00ffULL;
            line[x] = QRgb(t) | QRgb(t >> 24);
        }
    }
    return result;
}

QPixmap OVTemplateImage::tinted(const QPixmap &pixmap, const QColor &tint)
{
    if (pixmap.isNull() || !tint.isValid())
        return pixmap;
    QPixmap result = QPixmap::fromImage(tinted(pixmap.toImage(), tint));
    result.setDevicePixelRatio(pixmap.devicePixelRatio());
    return result;
}

QIcon OVTemplateImage::tinted(const QIcon &icon, const QColor &tint)
{
    if (icon.isNull() || !tint.isValid())
        return icon;
    QIcon result;
    for (const QSize &size : iconSizes(icon)) {
        result.addPixmap(tinted(icon.pixmap(size, QIcon::Normal, QIcon::Off), tint), QIcon::Normal, QIcon::Off);
        result.addPixmap(tinted(icon.pixmap(size, QIcon::Normal, QIcon::Off), tint), QIcon::Normal, QIcon::On);
    }
    return result;
}

QIcon OVTemplateImage::tintedForStates(const QIcon &icon, const QColor &offTint, const QColor &onTint)
{
    if (icon.isNull())
        return icon;
    QIcon result;
    for (const QSize &size : iconSizes(icon)) {
        const QPixmap source = icon.pixmap(size, QIcon::Normal, QIcon::Off);
        result.addPixmap(tinted(source, offTint), QIcon::Normal, QIcon::Off);
        result.addPixmap(tinted(source, onTint), QIcon::Normal, QIcon::On);
        result.addPixmap(tinted(source, onTint), QIcon::Selected, QIcon::On);
        result.addPixmap(tinted(source, onTint), QIcon::Active, QIcon::On);
        result.addPixmap(tinted(source, offTint), QIcon::Active, QIcon::Off);
    }
    return result;
}
