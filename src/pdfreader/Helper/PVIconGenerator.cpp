/*
 * Draws bar icons in code, as mostly white shapes on a transparent image at the screen's pixel
 * ratio. iconForType serves a shadowless icon from m_cache or has draw make it; draw sizes the
 * canvas by sizeForType and paints through iconGeneratorPaintGlyph, both switching over the same
 * types. Shadowed and etched versions are made on request and not stored. The shapes' coordinates
 * are points, which the image's pixel ratio turns into pixels.
 */
#include "pdfreader/Helper/PVIconGenerator.h"

#include "pdf/PVGlobals.h"

#include <QGuiApplication>
#include <QMutexLocker>
#include <QPainter>
#include <QPainterPath>

namespace {

// Falls back to 1 when no application object exists. Qt's application-wide ratio is the highest
// among the screens, so an icon has enough pixels for the densest one.
double iconGeneratorScale()
{
    return qGuiApp ? qGuiApp->devicePixelRatio() : 1.0;
}

QImage iconGeneratorCanvas(const QSize &points)
{
    const double scale = iconGeneratorScale();
    // Rounded up so that a fractional ratio cuts nothing off: 23 points at 1.5 make 34.5, and so
    // 35 pixels.
    QImage image(QSize(int(std::ceil(points.width() * scale)), int(std::ceil(points.height() * scale))), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    return image;
}

// Clear mode makes the pixels transparent, which painting a transparent colour in the normal mode
// would not do. Save and restore keep the mode from leaking into the shapes drawn next.
void iconGeneratorCut(QPainter &painter, const QRectF &rect)
{
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.fillRect(rect, Qt::transparent);
    painter.restore();
}

// Starts from a white brush and no pen, and the cases change what they need. A type without a case
// leaves the canvas blank, so a new type needs an entry here and in sizeForType.
void iconGeneratorPaintGlyph(QPainter &painter, int type)
{
    const QColor white(Qt::white);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    switch (type) {
    case PVIconTypeOutline:
        for (double y : {6.0, 12.0, 18.0}) {
            painter.fillRect(QRectF(2, y, 3, 3), white);
            painter.fillRect(QRectF(7, y, 17, 3), white);
        }
        break;
    case PVIconTypePage:
        painter.setPen(QPen(white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(7, 5, 10, 14));
        break;
    case PVIconTypeThumbnails:
        for (const QPointF &at : {QPointF(6, 4), QPointF(14, 4), QPointF(6, 13), QPointF(14, 13)})
            painter.fillRect(QRectF(at, QSizeF(5, 6)), white);
        break;
    case PVIconTypeLeftTriangle:
        painter.drawPolygon(QPolygonF({QPointF(8, 13), QPointF(24, 4), QPointF(24, 22)}));
        break;
    case PVIconTypeLeftTriangleSmall:
        painter.drawPolygon(QPolygonF({QPointF(8, 13), QPointF(20, 6), QPointF(20, 20)}));
        break;
    case PVIconTypeDisclosure:
        painter.setBrush(QColor(Qt::darkGray));
        painter.drawPolygon(QPolygonF({QPointF(18, 14.5), QPointF(18, 29.5), QPointF(28, 22)}));
        break;
    case PVIconTypePrint:
        painter.drawRoundedRect(QRectF(0, 9, 20, 7), 1, 1);
        painter.fillRect(QRectF(3, 3, 14, 5), white);
        for (const QRectF &cut : {QRectF(2, 10, 1, 1), QRectF(4, 10, 1, 1), QRectF(2, 13, 16, 1), QRectF(2, 14, 1, 1), QRectF(17, 14, 1, 1)})
            iconGeneratorCut(painter, cut);
        // A cut removes what is already there, so this strip, filled after the cuts above, needs
        // its own two.
        painter.fillRect(QRectF(3, 16, 14, 3), white);
        iconGeneratorCut(painter, QRectF(4, 15, 12, 1));
        iconGeneratorCut(painter, QRectF(4, 17, 12, 1));
        break;
    case PVIconTypeEmail: {
        painter.drawRoundedRect(QRectF(0, 4, 24, 14), 1, 1);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::transparent, 1));
        painter.drawPolyline(QPolygonF({QPointF(0, 18), QPointF(12, 5), QPointF(24, 18)}));
        painter.restore();
        const QPolygonF flap({QPointF(0, 4), QPointF(12, 12), QPointF(24, 4)});
        // The flap is filled over the erased lines, covering their upper part, and is then set off
        // by an erased outline.
        painter.drawPolygon(flap);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(QPen(Qt::transparent, 1));
        // With the white brush still set, clearing would erase the whole flap and not just its
        // edge.
        painter.setBrush(Qt::NoBrush);
        painter.drawPolygon(flap);
        painter.restore();
        break;
    }
    case PVIconTypeAnnotations: {
        // With a pen 1 wide, edges on half points cover whole pixels at ratio 1: a line at x = 1.5
        // fills 1 to 2.
        painter.setPen(QPen(white, 1));
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(1.5, 2.5, 14, 11), 3, 3);
        painter.drawPath(bubble);
        painter.drawPolygon(QPolygonF({QPointF(5.5, 13.5), QPointF(8.5, 16.5), QPointF(11.5, 13.5)}));
        painter.drawPolygon(QPolygonF({QPointF(12.5, 18.5), QPointF(21.5, 8.5), QPointF(23.5, 10.5), QPointF(14.5, 20.5)}));
        painter.drawPolygon(QPolygonF({QPointF(11.5, 19.5), QPointF(10.5, 22.5), QPointF(13.5, 21.5)}));
        break;
    }
    case PVIconTypeBookmark:
    case PVIconTypeBookmarkActive: {
        const QPolygonF ribbon({QPointF(17.5, 20.5), QPointF(12.5, 13.5), QPointF(7.65, 20.5), QPointF(7.5, 1.5), QPointF(17.5, 1.5)});
        painter.setPen(QPen(white, 1));
        painter.setBrush(type == PVIconTypeBookmarkActive ? QBrush(white) : QBrush(Qt::NoBrush));
        painter.drawPolygon(ribbon);
        break;
    }
    default:
        break;
    }
}

}

// Built on first use and alive until the program exits; callers do not own it.
PVIconGenerator *PVIconGenerator::sharedGenerator()
{
    static PVIconGenerator generator;
    return &generator;
}

QSize PVIconGenerator::sizeForType(int type)
{
    switch (type) {
    case PVIconTypeOutline: return {26, 26};
    case PVIconTypePage: return {23, 24};
    case PVIconTypeThumbnails: return {26, 24};
    case PVIconTypeLeftTriangle: return {27, 22};
    case PVIconTypeLeftTriangleSmall: return {20, 20};
    case PVIconTypeDisclosure: return {44, 44};
    case PVIconTypePrint: return {20, 24};
    case PVIconTypeEmail: return {24, 22};
    case PVIconTypeAnnotations: return {24, 24};
    case PVIconTypeBookmark:
    case PVIconTypeBookmarkActive: return {24, 22};
    // The default QSize counts as empty, which iconForType takes as the sign of an unknown type.
    default: return {};
    }
}

// Style 1 gets the etched look, one point taller than the plain icon: 25 points for a 24-point
// one. It is made anew for each request; the null image of an unknown type passes through.
QImage PVIconGenerator::iconForType(int type, int barButtonStyle)
{
    const QImage plain = iconForType(type);
    return barButtonStyle == 1 && !plain.isNull() ? etchedImage(plain) : plain;
}

QImage PVIconGenerator::iconForType(int type, const QPointF &shadowOffset, const QColor &shadowColor)
{
    // Held through the drawing, so two threads asking for the same new icon do not both draw it.
    QMutexLocker lock(&m_mutex);
    // The cache key is the type alone, so only images without a shadow may go in; a shadowed one
    // would reach callers who asked for none.
    const bool plain = shadowOffset.isNull();
    if (plain)
        if (auto hit = m_cache.constFind(type); hit != m_cache.constEnd())
            return *hit;
    if (sizeForType(type).isEmpty()) {
        PVLogWarning(QStringLiteral("Unknown type: %1").arg(type));
        return QImage();
    }
    QImage image = draw(type, plain ? QPointF() : shadowOffset, shadowColor);
    if (plain)
        m_cache.insert(type, image);
    return image;
}

QImage PVIconGenerator::draw(int type, const QPointF &shadowOffset, const QColor &shadowColor)
{
    ++m_drawCount;
    QImage glyph = iconGeneratorCanvas(sizeForType(type));
    {
        QPainter painter(&glyph);
        painter.setRenderHint(QPainter::Antialiasing);
        iconGeneratorPaintGlyph(painter, type);
    }
    // Without an offset the shadow would lie right under the glyph, so the glyph alone is
    // returned.
    if (shadowOffset.isNull() || !shadowColor.isValid())
        return glyph;
    // Blur 0: the glyph's shape in the shadow colour, moved, under the glyph.
    QImage shadow = glyph;
    {
        QPainter tint(&shadow);
        // SourceIn keeps the glyph's coverage and replaces its colour, so smooth edges stay smooth
        // and the shadow colour's own alpha still counts.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(QRectF(QPointF(0, 0), QSizeF(sizeForType(type))), shadowColor);
    }
    // Same size as the glyph, so any part of the shadow moved past the edge is cut off.
    QImage result = iconGeneratorCanvas(sizeForType(type));
    QPainter painter(&result);
    painter.drawImage(shadowOffset, shadow);
    painter.drawImage(QPointF(0, 0), glyph);
    return result;
}

QImage PVIconGenerator::etchedImage(const QImage &image)
{
    if (image.isNull())
        return image;
    const double scale = image.devicePixelRatio();
    const QSizeF points(image.width() / scale, image.height() / scale);
    // One extra point of height holds the shifted copy: 24 points at ratio 2 are 48 pixels and
    // become 50.
    QImage result(QSize(image.width(), int(std::ceil((points.height() + 1) * scale))), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    const auto masked = [&](const QColor &color) {
        QImage copy = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QPainter tint(&copy);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // This rectangle is in pixels while the painter counts points, so at ratios above 1 it
        // reaches past the image and still covers it fully.
        tint.fillRect(copy.rect(), color);
        return copy;
    };
    QPainter painter(&result);
    // Seen upright: the dark copy at the top, the white glyph one point below it.
    painter.drawImage(QPointF(0, 0), masked(QColor(0, 0, 0, int(0.54 * 255))));
    // Drawn second, the white glyph covers the dark copy except for a thin rim along its upper
    // edges.
    painter.drawImage(QPointF(0, 1), masked(Qt::white));
    return result;
}

// Drawn once, on the first call, and kept in a static, so it needs neither m_cache nor the lock.
// It keeps the pixel ratio of that first call.
QImage PVIconGenerator::systemActionImage()
{
    static const QImage image = [] {
        QImage canvas = iconGeneratorCanvas(QSize(24, 24));
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Qt::white, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The box stays open at the top between x = 8 and x = 16, leaving room for the arrow at x
        // = 12.
        painter.drawPolyline(QPolygonF({QPointF(8, 10), QPointF(5, 10), QPointF(5, 22), QPointF(19, 22), QPointF(19, 10), QPointF(16, 10)}));
        painter.drawLine(QPointF(12, 2), QPointF(12, 15));
        painter.drawPolyline(QPolygonF({QPointF(8, 6), QPointF(12, 2), QPointF(16, 6)}));
        return canvas;
    }();
    return image;
}
