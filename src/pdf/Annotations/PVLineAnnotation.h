#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QPainterPath>

enum PVLineEndType : int {
    PVLineEndTypeNone = 0,
    PVLineEndTypeSquare = 1,
    PVLineEndTypeCircle = 2,
    PVLineEndTypeDiamond = 3,
    PVLineEndTypeOpenArrow = 4,
    PVLineEndTypeClosedArrow = 5,
    PVLineEndTypeButt = 6,
    PVLineEndTypeReverseOpenArrow = 7,
    PVLineEndTypeReverseClosedArrow = 8,
    PVLineEndTypeSlash = 9,
};

// The PDF line ending names: forward a name to its type (an unknown name 0), reverse a type to
// its name (none for a value without one).
std::shared_ptr<PVValueTransformer> PVLineEndTypeTransformer();
PVLineEndType PVLineEndTypeFromName(const QString &name);
QString PVNameForLineEndType(int type);

struct PVLineEndPaths
{
    QPainterPath fill;
    QPainterPath stroke;
};
// The decoration at a line's end in a frame whose origin is the end point and whose x axis runs
// along the line, outwards: size 12 + 1.75 × the line width (none for two coinciding points).
PVLineEndPaths PVLineEndPath(int type, const QList<QPointF> &points, double lineWidth);
// Strokes the poly-line with butt caps, shortened at an end with a decoration that covers the end
// (none of None, OpenArrow, Butt, Slash), and draws both decorations: fill paths with the
// painter's brush, stroke paths with its pen. Needs two points at least.
void PVDrawPolyLine(QPainter &painter, const QList<QPointF> &points, int startType, int endType, double lineWidth);

// A straight line between two points with a decoration at each end. Its box is fitted to the
// line, its width and its ends after every change.
class PVLineAnnotation : public PVAnnotation
{
public:
    PVLineAnnotation() : PVAnnotation(PVAnnotationTypeLine) {}
    static QStringList supportedTypes() { return {QStringLiteral("Line")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVLineAnnotation"); }

    QPointF point1() const { return m_point1; }
    QPointF point2() const { return m_point2; }
    int lineEnd1() const { return m_lineEnd1; }
    int lineEnd2() const { return m_lineEnd2; }
    void setPoint1(const QPointF &point);
    void setPoint2(const QPointF &point);
    void setLineEnd1(int type);
    void setLineEnd2(int type);
    // Two points; any other count changes nothing (a warning).
    void setLinePoints(const QList<QPointF> &points);
    void setBoundingBox(const QRectF &rect) override { setBoundingBoxTransformLine(rect, true); }
    void setBoundingBoxTransformLine(const QRectF &rect, bool transformLine);
    void recalculateBoundingBox() override;

    QStringList propertyKeysInFormat(const QString &format) const override;
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    void didLoadModelInstance() override;
    bool hasFiniteGeometry() const override;

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVLineAnnotation>(); }
    QString descriptionDetails() const override;

private:
    void syncPoints() { setPoints({m_point1, m_point2}); }

    QPointF m_point1;
    QPointF m_point2;
    int m_lineEnd1 = PVLineEndTypeNone;
    int m_lineEnd2 = PVLineEndTypeNone;
};

// A polygon (closed, optionally filled) or a poly-line (open, with a decoration at each end) of
// vertices in page space. Its box is fitted to the vertices; resizing the box stretches them.
class PVPolygonAnnotation : public PVAnnotation
{
public:
    enum PolygonType { Unknown = 0, Polygon = 1, PolyLine = 2 };
    explicit PVPolygonAnnotation(int polygonType = Unknown);
    static QStringList supportedTypes() { return {QStringLiteral("Polygon"), QStringLiteral("PolyLine")}; }
    static bool isWriteable() { return true; }
    static QString nameForPolygonType(int type);
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVPolygonAnnotation"); }

    int polygonType() const { return m_polygonType; }
    void setPolygonType(int type);
    const QList<QPointF> &vertices() const { return points(); }
    // At least two; the same vertices change nothing.
    void setVertices(const QList<QPointF> &vertices);
    int lineEnd1() const { return m_lineEnd1; }
    int lineEnd2() const { return m_lineEnd2; }
    void setLineEnd1(int type);
    void setLineEnd2(int type);
    QPainterPath bezierPath() const;
    void setBoundingBox(const QRectF &rect) override { setBoundingBoxTransformPolygon(rect, true); }
    void setBoundingBoxTransformPolygon(const QRectF &rect, bool transform);
    void recalculateBoundingBox() override;
    // Read with fewer than two vertices (or none at all) it is no annotation.
    bool isValidAfterReading() const override { return points().size() >= 2; }

    QStringList propertyKeysInFormat(const QString &format) const override;
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVPolygonAnnotation>(); }
    QString descriptionDetails() const override
    {
        return QStringLiteral(" polygonType:%1 lineEnd1:%2 lineEnd2:%3").arg(m_polygonType).arg(m_lineEnd1).arg(m_lineEnd2);
    }

private:
    int m_polygonType = Unknown;
    int m_lineEnd1 = PVLineEndTypeNone;
    int m_lineEnd2 = PVLineEndTypeNone;
};
