/*
 * Keeps freehand strokes as lists of points, reads them from and writes them to a PDF /InkList,
 * and draws them as smooth curves. The stored points are only the control points of the curves:
 * drawInContext asks path, which asks drawnSamples, which calls PVInkSamplesForPoints anew for
 * each drawing, so nothing derived is cached. The bounding box follows the points and the line
 * width, and setLines is the call that keeps them in step. Saving writes the control points and,
 * unless switched off, an appearance stream made by the same drawing code.
 */
#include "pdf/Annotations/PVInkAnnotation.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFObject.h"

#include <QPainter>
#include <QPen>

#include <cmath>

QRectF PVBoundingBoxFromPoints(const PVInkLines &lines, double lineWidth)
{
    // Inverted infinities let the first point set all four limits. A NaN coordinate loses each
    // comparison and leaves the limits as they were.
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QList<QPointF> &line : lines)
        for (const QPointF &point : line) {
            minX = std::min(minX, point.x());
            minY = std::min(minY, point.y());
            maxX = std::max(maxX, point.x());
            maxY = std::max(maxY, point.y());
        }
    // Still inverted means that no point gave a usable x, so there is no box. A single point
    // passes and gives a rectangle of zero size, which only the line width outset can widen.
    if (minX > maxX)
        return {};
    return PVOutsetRectForLineWidth(QRectF(minX, minY, maxX - minX, maxY - minY), lineWidth);
}

QList<QPointF> PVConvertViewPointArrayToPDFPoints(const QList<QPointF> &points, int rotation, const QRectF &pageRect,
                                                  const QRectF &viewBounds)
{
    QList<QPointF> converted;
    converted.reserve(points.size());
    for (const QPointF &point : points)
        converted << PVConvertViewPointToPDFPoint(rotation, point, pageRect, viewBounds);
    return converted;
}

// Strokes map one to one, an empty one staying empty, so indexes into the result match those of
// the input.
PVInkLines PVConvertViewPointsToPDFPoints(const PVInkLines &lines, int rotation, const QRectF &pageRect, const QRectF &viewBounds)
{
    PVInkLines converted;
    for (const QList<QPointF> &line : lines)
        converted << PVConvertViewPointArrayToPDFPoints(line, rotation, pageRect, viewBounds);
    return converted;
}

// Evaluates a uniform cubic B-spline with the input as control points. The curve begins and ends
// on the outer points but only passes near the inner ones: for heights 0, 6, 0 it reaches (0 + 4 *
// 6 + 0) / 6 = 4 at the middle. maxSamplesPerSegment must be at least 1, as the step count is a
// divisor.
QList<QPointF> PVInkSamplesForPoints(const QList<QPointF> &input, int maxSamplesPerSegment)
{
    if (input.isEmpty())
        return {};
    QList<QPointF> points = input;
    // A lone point has no segment, so a second one almost on top of it is added. The result is a
    // tiny line that the round pen cap shows as a dot.
    if (points.size() == 1)
        points << points.first() + QPointF(double(0.001f), double(0.001f));
    const qsizetype n = points.size();
    QList<QPointF> samples;
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const QPointF q1 = points.at(i), q2 = points.at(i + 1);
        // The missing neighbour at either end is the mirror image of the inner one. With q0 = 2 *
        // q1 - q2 the first sample (q0 + 4 * q1 + q2) / 6 is exactly q1; the last point works out
        // the same way.
        const QPointF q0 = i > 0 ? points.at(i - 1) : 2 * q1 - q2;
        const QPointF q3 = i + 2 < n ? points.at(i + 2) : 2 * q2 - q1;
        const double distance = std::hypot(q2.x() - q1.x(), q2.y() - q1.y());
        // About one step per unit of length, up to the maximum: a distance of 10.7 gives 10 steps,
        // one of 2 or less gives 1. The finite check must come before the cast, since converting
        // NaN to int is undefined.
        const int steps = std::isfinite(distance) && distance > 2 ? int(std::min<double>(distance, maxSamplesPerSegment)) : 1;
        const QPointF a = (-q0 + 3 * q1 - 3 * q2 + q3), b = (3 * q0 - 6 * q1 + 3 * q2), c = (-3 * q0 + 3 * q2), d = (q0 + 4 * q1 + q2);
        // Each segment's first sample repeats the previous one's last: only the first segment
        // starts the sub-path with it.
        for (int k = i == 0 ? 0 : 1; k <= steps; ++k) {
            const double t = double(k) / steps;
            samples << (a * t * t * t + b * t * t + c * t + d) / 6;
        }
    }
    return samples;
}

void PVInkAnnotation::setLines(const PVInkLines &lines)
{
    m_lines = lines;
    setDirty(true);
    recalculateBoundingBox();
}

// With transformLines the strokes are scaled and moved along with the box. The closing setLines
// computes the box again from the mapped points and the line width, so the final box need not
// equal rect.
void PVInkAnnotation::setBoundingBoxTransformLines(const QRectF &rect, bool transformLines)
{
    const QRectF old = boundingBox();
    if (rect == old)
        return;
    PVAnnotation::setBoundingBox(rect);
    // An empty old box has no size to scale from; the divisions below rely on this return.
    if (!transformLines || old.isEmpty())
        return;
    const double sx = rect.width() / old.width(), sy = rect.height() / old.height();
    // Maps the old box onto the new one. With x 10 and width 20 going to x 30 and width 40, sx is
    // 2 and the shift 30 - 10 * 2 = 10, so the edges 10 and 30 land on 30 and 70.
    const QTransform transform(sx, 0, 0, sy, rect.x() - old.x() * sx, rect.y() - old.y() * sy);
    setLines(copyLinesByApplyingTransform(transform));
}

PVInkLines PVInkAnnotation::copyLinesByApplyingTransform(const QTransform &transform) const
{
    PVInkLines mapped;
    for (const QList<QPointF> &line : m_lines) {
        QList<QPointF> points;
        points.reserve(line.size());
        for (const QPointF &point : line)
            points << transform.map(point);
        mapped << points;
    }
    return mapped;
}

void PVInkAnnotation::recalculateBoundingBox()
{
    // Must pass false: the box is fitted to the points here, and transforming them would move the
    // strokes and lead back into setLines.
    setBoundingBoxTransformLines(PVBoundingBoxFromPoints(m_lines, lineWidth()), false);
}

QList<QList<QPointF>> PVInkAnnotation::drawnSamples() const
{
    // Drawings of hostile size are thinned first so that sampling stays bounded.
    qsizetype total = 0;
    for (const QList<QPointF> &line : m_lines)
        total += line.size();
    // Rounded up, so 1 until the total exceeds the limit. If the limit were 1000, 2500 points
    // would give (2500 + 999) / 1000 = 3, keeping every third point.
    const qsizetype pointStride = std::max<qsizetype>(1, (total + kMaximumDrawnSamples - 1) / kMaximumDrawnSamples);
    QList<QList<QPointF>> lines;
    qsizetype samples = 0;
    for (const QList<QPointF> &line : m_lines) {
        QList<QPointF> kept;
        for (qsizetype i = 0; i < line.size(); i += pointStride)
            kept << line.at(i);
        // Adds the end point when the stride stepped over it. With stride 3, 8 points keep 0, 3, 6
        // and then 7, while 7 points already end on 6.
        if (!line.isEmpty() && (line.size() - 1) % pointStride != 0)
            kept << line.last();
        lines << PVInkSamplesForPoints(kept);
        samples += lines.last().size();
    }
    // Few points far apart can still yield many samples, so the result is checked again. Kept end
    // points may take the thinned total slightly over the limit.
    if (samples <= kMaximumDrawnSamples)
        return lines;
    // Too many samples to draw one by one: every stride-th, ends kept.
    const qsizetype stride = (samples + kMaximumDrawnSamples - 1) / kMaximumDrawnSamples;
    for (QList<QPointF> &line : lines) {
        QList<QPointF> thinned;
        for (qsizetype i = 0; i < line.size(); i += stride)
            thinned << line.at(i);
        if (!line.isEmpty() && (line.size() - 1) % stride != 0)
            thinned << line.last();
        line = thinned;
    }
    return lines;
}

QPainterPath PVInkAnnotation::path() const
{
    QPainterPath path;
    for (const QList<QPointF> &samples : drawnSamples()) {
        if (samples.isEmpty())
            continue;
        path.moveTo(samples.first());
        for (qsizetype i = 1; i < samples.size(); ++i)
            path.lineTo(samples.at(i));
    }
    return path;
}

QStringList PVInkAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("lines");
}

// Forward turns strings into points, reverse turns points into strings. Missing or unreadable
// numbers become 0, and 17 significant digits bring a double back unchanged.
std::shared_ptr<PVValueTransformer> PVInkAnnotation::transformerForKey(const QString &key) const
{
    // Points travel as "{x, y}".
    static const auto lines = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            QVariantList out;
            for (const QVariant &line : value.toList()) {
                QVariantList points;
                for (const QVariant &point : line.toList()) {
                    const QStringList parts = point.toString().remove(QLatin1Char('{')).remove(QLatin1Char('}')).split(QLatin1Char(','));
                    points << QPointF(parts.value(0).trimmed().toDouble(), parts.value(1).trimmed().toDouble());
                }
                // The QVariant wrapper keeps the stroke as one nested element; streaming the bare
                // list would append its points to the outer list and merge the strokes.
                out << QVariant(points);
            }
            return out;
        },
        [](const QVariant &value) -> QVariant {
            QVariantList out;
            for (const QVariant &line : value.toList()) {
                QVariantList points;
                for (const QVariant &point : line.toList())
                    points << QStringLiteral("{%1, %2}").arg(point.toPointF().x(), 0, 'g', 17).arg(point.toPointF().y(), 0, 'g', 17);
                out << QVariant(points);
            }
            return out;
        });
    if (key == QLatin1String("lines"))
        return lines;
    return PVAnnotation::transformerForKey(key);
}

QVariant PVInkAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("lines")) {
        QVariantList out;
        for (const QList<QPointF> &line : m_lines) {
            QVariantList points;
            for (const QPointF &point : line)
                points << point;
            out << QVariant(points);
        }
        return out;
    }
    return PVAnnotation::valueForKey(key);
}

void PVInkAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    // Replaces the points directly, without the dirty flag and box update of setLines. A value
    // that is not a list leaves no strokes.
    if (key == QLatin1String("lines")) {
        m_lines.clear();
        for (const QVariant &line : value.toList()) {
            QList<QPointF> points;
            for (const QVariant &point : line.toList())
                points << point.toPointF();
            m_lines << points;
        }
        return;
    }
    PVAnnotation::setValueForKey(value, key);
}

bool PVInkAnnotation::hasFiniteGeometry() const
{
    for (const QList<QPointF> &line : m_lines)
        for (const QPointF &point : line)
            if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
                return false;
    return PVAnnotation::hasFiniteGeometry();
}

// The base keys are read first; setLines at the end then replaces the box with one computed from
// the points, which is empty if there are none.
void PVInkAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    if (!color().isValid())
        setValueForKey(QColor(Qt::black), QStringLiteral("color"));
    PVInkLines lines;
    const OVPDFObject list = dictionary.dictionaryValue("InkList");
    const qint64 count = list.type() == OVPDFObjectType::Array ? list.count().value_or(0) : 0;
    for (qint64 i = 0; i < count; ++i) {
        const OVPDFObject numbers = list.arrayItem(i);
        QList<QPointF> points;
        const qint64 size = numbers.type() == OVPDFObjectType::Array ? numbers.count().value_or(0) : 0;
        points.reserve(size / 2);
        // Takes numbers in pairs and drops an odd last one: 5 numbers give 2 points. An entry that
        // is not a number counts as 0, so later pairs stay aligned.
        for (qint64 j = 0; j + 1 < size; j += 2)
            points << QPointF(numbers.arrayItem(j).numberValue().value_or(0), numbers.arrayItem(j + 1).numberValue().value_or(0));
        lines << points;
    }
    setLines(lines);
}

void PVInkAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    painter.save();
    if (const QColor fill = fillColorWithAlpha(); fill.isValid())
        painter.fillRect(boundingBox(), fill);
    prepareBorderStyleInContext(painter);
    // The pen is read back after the border style has been applied, so that only its caps and
    // joins change.
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    // Without this a brush set earlier would fill the area enclosed by a stroke.
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path());
    painter.restore();
}

// Returns the annotation dictionary first, then the appearance objects, if any. /InkList gets the
// control points with six decimals, not the smoothed samples, so reading it back gives the same
// editable strokes.
QList<QByteArray> PVInkAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray ink = "[";
    for (const QList<QPointF> &line : m_lines) {
        ink += "[";
        for (const QPointF &point : line)
            ink += QString::asprintf("%f %f ", point.x(), point.y()).toLatin1();
        ink += "] ";
    }
    ink += "]";
    QVariantMap streamOptions = options;
    QList<QByteArray> appearance;
    const auto generate = options.constFind(QStringLiteral("kPVGenerateAPForInk"));
    // A missing option counts as yes; only an explicit false leaves the appearance out.
    if (generate == options.constEnd() || generate->toBool()) {
        const qint64 first = options.value(kPVRepresentationFirstObjectNumber).toLongLong();
        if (!boundingBox().isEmpty())
            appearance = PVDocumentParser::createAppearanceStreamWithRect(boundingBox().normalized(), first,
                                                                          [this](QPainter &painter) { drawInContext(painter); });
        // The stream number is passed on only when a stream was made, so the dictionary is not
        // given a number for an object that is absent.
        if (!appearance.isEmpty())
            streamOptions.insert(kPVRepresentationAPStreamNumber, first + 1);
    }
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + QStringLiteral(" ") + pdfColorWithAlphaString() + QStringLiteral(" ") + pdfFillColorString()
             + QString::asprintf(" /BS <</W %f>> /InkList ", lineWidth()))
                .toLatin1()
            + ink + " ";
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}

QString PVInkAnnotation::descriptionDetails() const
{
    return m_lines.isEmpty() ? QString() : QStringLiteral(" lines:#%1").arg(m_lines.size());
}
