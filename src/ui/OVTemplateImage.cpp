#include "ui/OVTemplateImage.h"

#include <QPainter>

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
    QImage result = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(result.rect(), tint);
    painter.end();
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
