#pragma once

#include "platform/foundation/OVError.h"
#include "platform/pdf/OVPDFObject.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <QVariantMap>

#include <array>

// One image a page paints: its resource name, pixel size and depth, its four corners in the
// rotated page space the reader shows, its size on the page and its resolution. Made by the text
// parser, read-only afterwards.
class PVImageInfo
{
public:
    QString imageID;
    qint64 pixelWidth = 0;
    qint64 pixelHeight = 0;
    qint64 bitsPerComponent = 0;
    double displayWidth = 0;
    double displayHeight = 0;
    double horizontalResolution = 0;
    double verticalResolution = 0;
    // Corners of the unit square (0,0), (1,0), (1,1), (0,1) on the page.
    QPointF *vertices() { return m_vertices.data(); }
    const QPointF *vertices() const { return m_vertices.data(); }
    quint64 page = 0;
    QTransform ctm;
    // The page dictionary the image was found on (extraction reads its resources).
    OVPDFObject pageDictionary;

    bool isPointInImage(const QPointF &point) const;
    QRectF boundingBox() const;
    // The image, or none with error 220 when the page has no such image resource.
    QImage imageWithError(OVError *error = nullptr) const;
    QImage imageInRGBColorSpaceWithError(OVError *error = nullptr) const;
    QString description() const;

    QVariantMap archive() const;
    static PVImageInfo fromArchive(const QVariantMap &archive);

private:
    std::array<QPointF, 4> m_vertices{};
};
