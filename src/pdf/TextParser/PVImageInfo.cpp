/*
 * Answers where an image lies on its page, fetches its pixels and turns its description into a map
 * and back. The geometry rests on the four corners alone, so it also holds for turned or slanted
 * images. Pixels are not kept here: each request looks the stream up again by imageID in the
 * resources of pageDictionary, and the RGB variant builds on that lookup. The page number and the
 * page dictionary are not part of the archived map.
 */
#include "pdf/TextParser/PVImageInfo.h"

#include "pdf/Model/PVStream.h"
#include "pdf/PVGlobals.h"

#include <QPainter>

#include <algorithm>

// Counts how many edges cross the point's height to its left; an odd count means inside. With
// corners (0,0), (10,0), (10,10), (0,10) and the point (5,5), the left edge crosses at x = 0 and
// flips the flag, the right edge crosses at 10 and does not, so the answer is true.
bool PVImageInfo::isPointInImage(const QPointF &point) const
{
    static const int edges[4][2] = {{0, 3}, {1, 0}, {2, 1}, {3, 2}};
    bool inside = false;
    for (const auto &edge : edges) {
        const QPointF &a = m_vertices[size_t(edge[0])];
        const QPointF &b = m_vertices[size_t(edge[1])];
        // The same strict test on both ends counts a corner at exactly the point's height for one
        // side only. It also keeps level edges out, so the division below never has a zero
        // divisor.
        if ((a.y() < point.y()) != (b.y() < point.y())) {
            const double x = (b.x() - a.x()) * (point.y() - a.y()) / (b.y() - a.y()) + a.x();
            if (x < point.x())
                inside = !inside;
        }
    }
    return inside;
}

// Starts from the first corner instead of from zero, so an image far from the origin does not get
// a box stretched back to it.
QRectF PVImageInfo::boundingBox() const
{
    double minX = m_vertices[0].x(), maxX = minX, minY = m_vertices[0].y(), maxY = minY;
    for (const QPointF &corner : m_vertices) {
        minX = std::min(minX, corner.x());
        maxX = std::max(maxX, corner.x());
        minY = std::min(minY, corner.y());
        maxY = std::max(maxY, corner.y());
    }
    return QRectF(minX, minY, maxX - minX, maxY - minY);
}

QImage PVImageInfo::imageWithError(OVError *error) const
{
    const QString keyPath = QStringLiteral("Resources.XObject.%1").arg(imageID);
    OVPDFObject stream;
    if (pageDictionary.isValid()) {
        const OVPDFObject resources = pageDictionary.dictionaryValue("Resources");
        const OVPDFObject xobjects = resources.isValid() ? resources.dictionaryValue("XObject") : OVPDFObject();
        if (xobjects.isValid())
            stream = xobjects.dictionaryValue(imageID.toUtf8());
    }
    // A missing entry and an entry that is no stream end the same way: error 220 and a null image.
    if (!stream.isValid() || stream.type() != OVPDFObjectType::Stream) {
        PVError(220, QStringLiteral("Stream not found for %1").arg(keyPath), error);
        return {};
    }
    return PVStream(stream).image();
}

QImage PVImageInfo::imageInRGBColorSpaceWithError(OVError *error) const
{
    const QImage image = imageWithError(error);
    if (image.isNull())
        return image;
    // Images in other formats go back as they are, so the result need not be Format_RGB32. For
    // 32-bit images isGrayscale looks at the pixels, so a colour image that holds only greys is
    // converted too.
    if (!image.isGrayscale() && image.format() != QImage::Format_Mono && image.format() != QImage::Format_MonoLSB
        && image.format() != QImage::Format_Indexed8)
        return image;
    QImage rgb(image.size(), QImage::Format_RGB32);
    // QImage is null when its memory cannot be had; this case is logged and does not fill the
    // error argument.
    if (rgb.isNull()) {
        PVLogError(QStringLiteral("Failed to convert image."));
        return {};
    }
    QPainter painter(&rgb);
    painter.drawImage(0, 0, image);
    painter.end();
    return rgb;
}

QString PVImageInfo::description() const
{
    const QRectF box = boundingBox();
    return QString::asprintf("<PVImageInfo: %p imageID:%s boundingBox:{{%g, %g}, {%g, %g}} pixelWidth:%lld "
                             "pixelHeight:%lld bitsPerComponent:%lld displayWidth:%.2f displayHeight: %.2f "
                             "horizontalResolution: %.2f verticalResolution: %.2f, vertices: {%g, %g} {%g, %g} "
                             "{%g, %g} {%g, %g} ctm: [%g %g %g %g %g %g]>",
                             static_cast<const void *>(this), imageID.toUtf8().constData(), box.x(), box.y(),
                             box.width(), box.height(), static_cast<long long>(pixelWidth),
                             static_cast<long long>(pixelHeight), static_cast<long long>(bitsPerComponent),
                             displayWidth, displayHeight, horizontalResolution, verticalResolution, m_vertices[0].x(),
                             m_vertices[0].y(), m_vertices[1].x(), m_vertices[1].y(), m_vertices[2].x(),
                             m_vertices[2].y(), m_vertices[3].x(), m_vertices[3].y(), ctm.m11(), ctm.m12(), ctm.m21(),
                             ctm.m22(), ctm.dx(), ctm.dy());
}

// The keys are shared with fromArchive as plain strings, so a key changed in one place must change
// in the other. Corners go under numbered keys, from PVImageInfoVertex0Key to
// PVImageInfoVertex3Key.
QVariantMap PVImageInfo::archive() const
{
    QVariantMap map;
    map.insert(QStringLiteral("imageID"), imageID);
    map.insert(QStringLiteral("pixelWidth"), pixelWidth);
    map.insert(QStringLiteral("pixelHeight"), pixelHeight);
    map.insert(QStringLiteral("bitsPerComponent"), bitsPerComponent);
    map.insert(QStringLiteral("displayWidth"), displayWidth);
    map.insert(QStringLiteral("displayHeight"), displayHeight);
    map.insert(QStringLiteral("horizontalResolution"), horizontalResolution);
    map.insert(QStringLiteral("verticalResolution"), verticalResolution);
    map.insert(QStringLiteral("ctm"), QVariantList{ctm.m11(), ctm.m12(), ctm.m21(), ctm.m22(), ctm.dx(), ctm.dy()});
    for (int k = 0; k < 4; ++k)
        map.insert(QStringLiteral("PVImageInfoVertex%1Key").arg(k),
                   QVariantList{m_vertices[size_t(k)].x(), m_vertices[size_t(k)].y()});
    return map;
}

// Missing keys give an empty name or zeros. A ctm without exactly six entries leaves the identity
// matrix, and a corner without two entries stays at (0,0).
PVImageInfo PVImageInfo::fromArchive(const QVariantMap &map)
{
    PVImageInfo info;
    info.imageID = map.value(QStringLiteral("imageID")).toString();
    info.pixelWidth = map.value(QStringLiteral("pixelWidth")).toLongLong();
    info.pixelHeight = map.value(QStringLiteral("pixelHeight")).toLongLong();
    info.bitsPerComponent = map.value(QStringLiteral("bitsPerComponent")).toLongLong();
    info.displayWidth = map.value(QStringLiteral("displayWidth")).toDouble();
    info.displayHeight = map.value(QStringLiteral("displayHeight")).toDouble();
    info.horizontalResolution = map.value(QStringLiteral("horizontalResolution")).toDouble();
    info.verticalResolution = map.value(QStringLiteral("verticalResolution")).toDouble();
    const QVariantList m = map.value(QStringLiteral("ctm")).toList();
    if (m.size() == 6)
        info.ctm = QTransform(m[0].toDouble(), m[1].toDouble(), m[2].toDouble(), m[3].toDouble(), m[4].toDouble(),
                              m[5].toDouble());
    for (int k = 0; k < 4; ++k) {
        const QVariantList point = map.value(QStringLiteral("PVImageInfoVertex%1Key").arg(k)).toList();
        if (point.size() == 2)
            info.m_vertices[size_t(k)] = QPointF(point[0].toDouble(), point[1].toDouble());
    }
    return info;
}
