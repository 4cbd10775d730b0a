#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QPainterPath>

using PVInkLines = QList<QList<QPointF>>;

// The smallest rectangle holding every point, grown by half the line width; zero for no points.
QRectF PVBoundingBoxFromPoints(const PVInkLines &lines, double lineWidth);
PVInkLines PVConvertViewPointsToPDFPoints(const PVInkLines &lines, int rotation, const QRectF &pageRect, const QRectF &viewBounds);
QList<QPointF> PVConvertViewPointArrayToPDFPoints(const QList<QPointF> &points, int rotation, const QRectF &pageRect,
                                                  const QRectF &viewBounds);
// The samples of one line's smooth curve (a uniform cubic B-spline through phantom end points,
// about one sample per unit of length, at most maxSamplesPerSegment a segment); a lone point
// gets a second one 0.001 away so that it still shows.
QList<QPointF> PVInkSamplesForPoints(const QList<QPointF> &points, int maxSamplesPerSegment = 64);

// Freehand drawing: lines of points in page space, drawn as smooth curves with the colour and the
// line width. The box follows the lines; resizing the box scales the lines. Written with an
// appearance stream unless "kPVGenerateAPForInk" is false.
class PVInkAnnotation : public PVAnnotation
{
public:
    // Drawings with more samples than this are drawn thinned to it.
    static constexpr qsizetype kMaximumDrawnSamples = 5000;

    PVInkAnnotation() : PVAnnotation(PVAnnotationTypeInk) {}
    static QStringList supportedTypes() { return {QStringLiteral("Ink")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVInkAnnotation"); }

    const PVInkLines &lines() const { return m_lines; }
    // Marks dirty and refits the box.
    void setLines(const PVInkLines &lines);
    // Scales the lines from the old box onto the new one; the box is then refitted to them.
    void setBoundingBox(const QRectF &rect) override { setBoundingBoxTransformLines(rect, true); }
    void setBoundingBoxTransformLines(const QRectF &rect, bool transformLines);
    PVInkLines copyLinesByApplyingTransform(const QTransform &transform) const;
    void recalculateBoundingBox() override;
    // The samples drawn for each line (thinned to kMaximumDrawnSamples in all).
    QList<QList<QPointF>> drawnSamples() const;
    QPainterPath path() const;

    QStringList propertyKeysInFormat(const QString &format) const override;
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    bool hasFiniteGeometry() const override;

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVInkAnnotation>(); }
    QString descriptionDetails() const override;

private:
    PVInkLines m_lines;
};
