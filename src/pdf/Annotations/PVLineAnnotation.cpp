/*
 * Draws, edits, reads and writes straight lines, polygons and poly-lines, with the decorations at
 * their ends. PVLineEndPath builds a decoration in a local frame; PVDrawPolyLine turns it onto the
 * page when drawing, and the line's box calculation does the same to measure it. The setters store
 * a value, mark the annotation dirty and refit the box, while key-value loading and dictionary
 * reading write the fields directly. A line keeps its two points in its own fields and mirrors
 * them into the base class's point list; a polygon keeps its vertices only in that list.
 */
#include "pdf/Annotations/PVLineAnnotation.h"

#include "pdf/PVGlobals.h"
#include "platform/pdf/OVPDFObject.h"

#include <QPainter>
#include <QPainterPathStroker>
#include <QPen>

#include <cmath>

namespace {

// The index of a name is its PVLineEndType value, so the order must match the enum: index 4 is
// "OpenArrow" and PVLineEndTypeOpenArrow is 4. A new type needs an entry here and a higher bound
// in both lookups below, which use the literal 10.
const char *const kPVLineEndNames[] = {"None", "Square", "Circle", "Diamond", "OpenArrow", "ClosedArrow", "Butt", "ROpenArrow", "RClosedArrow", "Slash"};

// Turns the frame of an end decoration onto the page: rotated by the angle, moved to the point.
QTransform pvLineEndFrame(const QPointF &origin, double angle)
{
    // QTransform applies the operation added last first, so a point is rotated about the local
    // origin and then moved. Adding the rotation before the translation would swing the decoration
    // around the page origin instead of the line's end.
    QTransform transform;
    transform.translate(origin.x(), origin.y());
    transform.rotateRadians(angle);
    return transform;
}

} // namespace

// Searches the name table with an exact, case-sensitive comparison, so "openarrow" gives None just
// as an empty name does.
PVLineEndType PVLineEndTypeFromName(const QString &name)
{
    for (int i = 0; i < 10; ++i)
        if (name == QLatin1String(kPVLineEndNames[i]))
            return PVLineEndType(i);
    return PVLineEndTypeNone;
}

QString PVNameForLineEndType(int type)
{
    // The range check comes before the table access because the type can be any integer set
    // through a setter or a key. A value such as -1 or 10 gives a null string, which callers test
    // with isEmpty().
    return type >= 0 && type < 10 ? QString::fromLatin1(kPVLineEndNames[type]) : QString();
}

std::shared_ptr<PVValueTransformer> PVLineEndTypeTransformer()
{
    // Built on the first call and then shared by every line and polygon. The forward direction
    // always yields a type; the reverse yields an invalid QVariant for a number without a name, so
    // no empty name is passed on.
    static const auto transformer = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant { return int(PVLineEndTypeFromName(value.toString())); },
        [](const QVariant &value) -> QVariant {
            const QString name = PVNameForLineEndType(value.toInt());
            return name.isEmpty() ? QVariant() : QVariant(name);
        });
    return transformer;
}

PVLineEndPaths PVLineEndPath(int type, const QList<QPointF> &points, double lineWidth)
{
    // Both paths start empty, and an empty path is how callers learn that there is nothing to draw
    // or measure.
    PVLineEndPaths paths;
    if (type == PVLineEndTypeNone || points.size() < 2)
        return paths;
    // Two equal points give no direction to turn the decoration to. The points serve only for
    // these checks; they don't influence the shape.
    if (points.size() == 2 && points.at(0) == points.at(1))
        return paths;
    // A negative, infinite or NaN width counts as 0, which keeps the size at 12 or more and the
    // coordinates finite.
    const double width = std::isfinite(lineWidth) ? std::max(0.0, lineWidth) : 0.0;
    // s is the depth along the line, h half the extent across it, and t how far an arrow tip
    // reaches past the end point. A width of 2 gives s = 15.5, h = 7.75 and t = 1.
    const double s = 12 + 1.75 * width, h = s / 2, t = width / 2;
    // Lies wholly on the inner side of the end point, from x = -s to 0, and is centred on the
    // line.
    const QRectF square(-s, -h, s, s);
    switch (type) {
    case PVLineEndTypeSquare:
        paths.fill.addRect(square);
        paths.stroke = paths.fill;
        break;
    case PVLineEndTypeCircle:
        paths.fill.addEllipse(square);
        paths.stroke = paths.fill;
        break;
    case PVLineEndTypeDiamond: {
        // The square moved up by h and turned by 45 degrees: one corner on the end point.
        QPainterPath moved;
        moved.addRect(square.translated(0, h));
        // The corner at the origin stays put, and the opposite corner (-s, s) lands on (-s·√2, 0),
        // so the diagonal runs along the line. With s = 12 the diamond reaches about 17 units
        // inwards.
        paths.fill = QTransform().rotateRadians(M_PI / 4).map(moved);
        paths.stroke = paths.fill;
        break;
    }
    case PVLineEndTypeOpenArrow:
        paths.stroke.moveTo(-s, h);
        paths.stroke.lineTo(t, 0);
        paths.stroke.lineTo(-s, -h);
        // Going back to the tip lets closeSubpath retrace the first arm. Closing straight from
        // (-s, -h) would draw a line across the open back of the arrow.
        paths.stroke.lineTo(t, 0);
        paths.stroke.closeSubpath();
        break;
    case PVLineEndTypeClosedArrow:
        paths.fill.moveTo(-s, h);
        paths.fill.lineTo(t, 0);
        paths.fill.lineTo(-s, -h);
        paths.fill.closeSubpath();
        // The outline starts in the middle of the back edge, not at a corner, so all three corners
        // are ordinary joins within the path.
        paths.stroke.moveTo(-s, 0);
        paths.stroke.lineTo(-s, h);
        paths.stroke.lineTo(t, 0);
        paths.stroke.lineTo(-s, -h);
        paths.stroke.lineTo(-s, 0);
        paths.stroke.closeSubpath();
        break;
    case PVLineEndTypeButt:
        paths.stroke.moveTo(0, h);
        paths.stroke.lineTo(0, -h);
        paths.stroke.closeSubpath();
        break;
    case PVLineEndTypeReverseOpenArrow:
        paths.stroke.moveTo(-s, 0);
        paths.stroke.lineTo(0, h);
        // A second subpath from the same inner point forms the other arm. Closing it only retraces
        // that arm and leaves the side at the end point open.
        paths.stroke.moveTo(-s, 0);
        paths.stroke.lineTo(0, -h);
        paths.stroke.closeSubpath();
        break;
    case PVLineEndTypeReverseClosedArrow:
        paths.fill.moveTo(-s, 0);
        paths.fill.lineTo(0, h);
        paths.fill.lineTo(0, -h);
        paths.fill.closeSubpath();
        paths.stroke = paths.fill;
        break;
    case PVLineEndTypeSlash: {
        QPainterPath bar;
        bar.moveTo(0, -h);
        bar.lineTo(0, h);
        bar.closeSubpath();
        paths.stroke = QTransform().rotateRadians(-0.52).map(bar);
        break;
    }
    // A number outside the enum, such as 42, leaves both paths empty and so shows no decoration.
    default: break;
    }
    return paths;
}

void PVDrawPolyLine(QPainter &painter, const QList<QPointF> &points, int startType, int endType, double lineWidth)
{
    if (points.size() < 2)
        return;
    // The same formula as the depth s in PVLineEndPath. The two must change together, or the line
    // will stop short of its decoration or run on into it.
    const double size = 12 + 1.75 * lineWidth;
    const auto shortens = [](int type) {
        return type != PVLineEndTypeNone && type != PVLineEndTypeOpenArrow && type != PVLineEndTypeButt && type != PVLineEndTypeSlash;
    };
    // Only this copy is shortened. The original points are still needed below to place and turn
    // the decorations.
    QList<QPointF> line = points;
    // An end segment of no length has no direction to shorten along.
    const auto shorten = [size](QPointF &end, const QPointF &towards) {
        const QPointF delta = towards - end;
        const double length = std::hypot(delta.x(), delta.y());
        if (length <= 0 || !std::isfinite(length))
            return;
        // The min keeps the end from passing its neighbour. With a size of 15.5, an end on a
        // segment 100 long moves in by 15.5, while on a segment 10 long it lands on the
        // neighbouring point.
        end += delta * (std::min(size, length) / length);
    };
    if (shortens(startType))
        shorten(line.first(), points.at(1));
    if (shortens(endType))
        shorten(line.last(), points.at(points.size() - 2));
    QPen pen = painter.pen();
    pen.setCapStyle(Qt::FlatCap);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(line.constData(), int(std::min<qsizetype>(line.size(), std::numeric_limits<int>::max())));
    // Brings back the caller's brush and cap style, which the decorations below are drawn with;
    // the flat cap is meant for the line alone.
    painter.restore();

    const QPointF first = points.at(0), second = points.at(1);
    const QPointF last = points.last(), beforeLast = points.at(points.size() - 2);
    // Both angles point outwards, from the neighbour to the end. For (0,0) to (100,0) the start
    // angle is π and the end angle 0. In a longer poly-line whose end segment has no length,
    // atan2(0, 0) gives 0 and the decoration is drawn unturned.
    const double startAngle = std::atan2(first.y() - second.y(), first.x() - second.x());
    const double endAngle = std::atan2(last.y() - beforeLast.y(), last.x() - beforeLast.x());
    for (const auto &[type, origin, angle] : {std::tuple{startType, first, startAngle}, std::tuple{endType, last, endAngle}}) {
        const PVLineEndPaths paths = PVLineEndPath(type, points, lineWidth);
        const QTransform frame = pvLineEndFrame(origin, angle);
        if (!paths.fill.isEmpty())
            painter.fillPath(frame.map(paths.fill), painter.brush());
        if (!paths.stroke.isEmpty())
            painter.strokePath(frame.map(paths.stroke), painter.pen());
    }
}

// ---- Line ---------------------------------------------------------------------------------------

namespace {

// Stores a changed drawing value: the annotation is marked changed and its box fitted to the new
// drawing. Returns whether the value changed.
template <typename Annotation, typename Value>
bool changeLineGeometry(Annotation *annotation, Value &field, const Value &value, void (*afterStore)(Annotation *) = nullptr)
{
    // Qt compares QPointF values approximately, so a minute move counts as no change and neither
    // marks the annotation dirty nor refits its box.
    if (field == value)
        return false;
    field = value;
    // Runs before the refit, so the base class's point list already holds the new points when the
    // box is set.
    if (afterStore)
        afterStore(annotation);
    annotation->setDirty(true);
    annotation->recalculateBoundingBox();
    return true;
}

// The two line ends of "/LE" (names, or texts written as names); none without a pair.
void readLineEnds(const OVPDFObject &dictionary, int *end1, int *end2)
{
    *end1 = *end2 = PVLineEndTypeNone;
    // Anything but an array of exactly two entries leaves both ends at None. Within a pair, an
    // entry that is neither a name nor a text, or that is unknown, becomes None without affecting
    // the other.
    const OVPDFObject ends = dictionary.dictionaryValue("LE");
    if (ends.type() != OVPDFObjectType::Array || ends.count().value_or(0) != 2)
        return;
    const auto name = [&ends](int i) {
        const OVPDFObject item = ends.arrayItem(i);
        if (const auto value = item.nameValue())
            return QString::fromLatin1(*value);
        return item.textString().value_or(QString());
    };
    *end1 = PVLineEndTypeFromName(name(0));
    *end2 = PVLineEndTypeFromName(name(1));
}

} // namespace

void PVLineAnnotation::setPoint1(const QPointF &point)
{
    // The template arguments are spelled out because they can't be deduced from a lambda; with
    // them given, the lambda converts to the function pointer expected.
    changeLineGeometry<PVLineAnnotation, QPointF>(this, m_point1, point, [](PVLineAnnotation *line) { line->syncPoints(); });
}

void PVLineAnnotation::setPoint2(const QPointF &point)
{
    changeLineGeometry<PVLineAnnotation, QPointF>(this, m_point2, point, [](PVLineAnnotation *line) { line->syncPoints(); });
}

void PVLineAnnotation::setLineEnd1(int type)
{
    changeLineGeometry(this, m_lineEnd1, type);
}

void PVLineAnnotation::setLineEnd2(int type)
{
    changeLineGeometry(this, m_lineEnd2, type);
}

void PVLineAnnotation::setLinePoints(const QList<QPointF> &points)
{
    if (points.size() != 2) {
        PVLogWarning(QStringLiteral("Invalid number of points set: (2 are needed) %1").arg(points.size()));
        return;
    }
    // Each call refits the box by itself, so between the two the box spans the new first point and
    // the old second one.
    setPoint1(points.at(0));
    setPoint2(points.at(1));
}

void PVLineAnnotation::setBoundingBoxTransformLine(const QRectF &rect, bool transformLine)
{
    // Taken before the box is overwritten, since the scale is worked out from the old size.
    const QRectF old = boundingBox();
    if (rect == old)
        return;
    // Calls the base class explicitly; the override in this class would lead straight back here.
    PVAnnotation::setBoundingBox(rect);
    // An empty old box has no width or height to divide by, so the new box is stored and the
    // points stay where they are.
    if (!transformLine || old.isEmpty())
        return;
    const double sx = rect.width() / old.width(), sy = rect.height() / old.height();
    // Maps the old box's corner onto the new one and scales from there. From (0, 0, 100, 50) to
    // (10, 10, 200, 50), sx is 2 and sy 1, so the point (50, 25) goes to (110, 35).
    const QTransform transform(sx, 0, 0, sy, rect.x() - old.x() * sx, rect.y() - old.y() * sy);
    const QPointF first = transform.map(m_point1), second = transform.map(m_point2);
    // The setters refit the box to the moved line, so the final box can differ from the requested
    // one: line width and decorations keep their size and don't scale with it.
    setPoint1(first);
    setPoint2(second);
}

void PVLineAnnotation::recalculateBoundingBox()
{
    const double w = lineWidth();
    const QPointF p1 = m_point1, p2 = m_point2;
    const double dx = std::abs(p2.x() - p1.x()), dy = std::abs(p2.y() - p1.y());
    const double length = std::hypot(dx, dy);
    QRectF box(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y()), dx, dy);
    // Widens the box by half the line width at right angles to the line, split over the axes by
    // its slope. A horizontal line from (0,0) to (10,0) of width 2 grows by 1 above and below and
    // not at all at its ends, in keeping with flat caps.
    if (length > 0 && std::isfinite(length))
        box.adjust(-(w / 2) * dy / length, -(w / 2) * dx / length, (w / 2) * dy / length, (w / 2) * dx / length);
    else
        // Coinciding points: the round dot a stroke of that width leaves.
        box.adjust(-w / 2, -w / 2, w / 2, w / 2);
    // The line's direction with its sign reversed, so -a points outwards at the second point and π
    // - a outwards at the first. For (0,0) to (0,10), a is -π/2 and the second end's frame is
    // turned by π/2.
    const double a = std::atan2(p1.y() - p2.y(), p2.x() - p1.x());
    QPainterPathStroker stroker;
    stroker.setWidth(w);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    for (const auto &[type, origin, angle] : {std::tuple{m_lineEnd1, p1, M_PI - a}, std::tuple{m_lineEnd2, p2, -a}}) {
        const PVLineEndPaths paths = PVLineEndPath(type, {p1, p2}, w);
        // Measuring the strokes is enough: each shape that has a fill also has a stroke along the
        // fill's outline.
        if (paths.stroke.isEmpty())
            continue;
        // The frame's x axis runs along the line, outwards.
        box |= pvLineEndFrame(origin, angle).map(stroker.createStroke(paths.stroke)).boundingRect();
    }
    // Passing false leaves the points alone. Going through setBoundingBox would scale them, and
    // their setters would call this method again.
    setBoundingBoxTransformLine(box, false);
}

QStringList PVLineAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("point1") << QStringLiteral("point2") << QStringLiteral("lineEnd1")
                                                      << QStringLiteral("lineEnd2");
}

std::shared_ptr<PVValueTransformer> PVLineAnnotation::transformerForKey(const QString &key) const
{
    if (key == QLatin1String("lineEnd1") || key == QLatin1String("lineEnd2"))
        return PVLineEndTypeTransformer();
    return PVAnnotation::transformerForKey(key);
}

QVariant PVLineAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("point1")) return QVariantList{m_point1.x(), m_point1.y()};
    if (key == QLatin1String("point2")) return QVariantList{m_point2.x(), m_point2.y()};
    if (key == QLatin1String("lineEnd1")) return m_lineEnd1;
    if (key == QLatin1String("lineEnd2")) return m_lineEnd2;
    return PVAnnotation::valueForKey(key);
}

void PVLineAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    // Accepts a list of two numbers, as valueForKey returns it, or a QPointF; any other value
    // gives (0, 0).
    const auto point = [&value] {
        const QVariantList list = value.toList();
        return list.size() == 2 ? QPointF(list.at(0).toDouble(), list.at(1).toDouble()) : value.toPointF();
    };
    // Stored without marking dirty, refitting the box or updating the base class's point list.
    // didLoadModelInstance brings that list up to date once the keys are set.
    if (key == QLatin1String("point1")) m_point1 = point();
    else if (key == QLatin1String("point2")) m_point2 = point();
    else if (key == QLatin1String("lineEnd1")) m_lineEnd1 = value.toInt();
    else if (key == QLatin1String("lineEnd2")) m_lineEnd2 = value.toInt();
    else PVAnnotation::setValueForKey(value, key);
}

void PVLineAnnotation::didLoadModelInstance()
{
    syncPoints();
}

bool PVLineAnnotation::hasFiniteGeometry() const
{
    return std::isfinite(m_point1.x()) && std::isfinite(m_point1.y()) && std::isfinite(m_point2.x()) && std::isfinite(m_point2.y())
           && PVAnnotation::hasFiniteGeometry();
}

void PVLineAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // Cleared first, so a missing or malformed "/L" leaves both points at the origin and not at
    // earlier values.
    m_point1 = m_point2 = QPointF();
    const OVPDFObject line = dictionary.dictionaryValue("L");
    if (line.type() == OVPDFObjectType::Array && line.count().value_or(0) == 4) {
        double v[4];
        bool numbers = true;
        for (int i = 0; i < 4; ++i) {
            const auto number = line.arrayItem(i).numberValue();
            numbers = numbers && number && std::isfinite(*number);
            v[i] = number.value_or(0);
        }
        // All or nothing: one entry that is not a finite number discards all four, so no line is
        // made of half-read coordinates.
        if (numbers) {
            m_point1 = QPointF(v[0], v[1]);
            m_point2 = QPointF(v[2], v[3]);
        }
    }
    readLineEnds(dictionary, &m_lineEnd1, &m_lineEnd2);
    syncPoints();
    // Comes last because the box depends on the points and on the line ends.
    recalculateBoundingBox();
}

void PVLineAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    painter.save();
    // This brush fills the end decorations only. It falls back from the fill colour to the line
    // colour and then to black, so a closed arrow is filled even when no fill colour is set.
    const QColor fill = fillColorWithAlpha().isValid() ? fillColorWithAlpha() : colorWithAlpha();
    painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::black));
    prepareBorderStyleInContext(painter);
    PVDrawPolyLine(painter, {m_point1, m_point2}, m_lineEnd1, m_lineEnd2, lineWidth());
    painter.restore();
}

QList<QByteArray> PVLineAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfRectString().toLatin1();
    data += QString::asprintf("/L[%.3f %.3f %.3f %.3f]", m_point1.x(), m_point1.y(), m_point2.x(), m_point2.y()).toLatin1();
    // Left out when both ends are None, which is also what reading gives without the entry. A type
    // without a name is written as None, so the array keeps the two entries readLineEnds requires.
    if (m_lineEnd1 != PVLineEndTypeNone || m_lineEnd2 != PVLineEndTypeNone)
        data += "/LE[" + PVPDFName(PVNameForLineEndType(m_lineEnd1).isEmpty() ? QStringLiteral("None") : PVNameForLineEndType(m_lineEnd1))
                + PVPDFName(PVNameForLineEndType(m_lineEnd2).isEmpty() ? QStringLiteral("None") : PVNameForLineEndType(m_lineEnd2)) + "]";
    data += (pdfColorWithAlphaString() + pdfFillColorString() + pdfStrokeBorderString()).toLatin1();
    QVariantMap streamOptions = options;
    const QList<QByteArray> appearance = normalAppearanceWithOptions(streamOptions);
    appendEscapedContents(data, streamOptions);
    data += ">>";
    // The annotation's own dictionary is the first element; the appearance objects follow it.
    return QList<QByteArray>{data} + appearance;
}

QString PVLineAnnotation::descriptionDetails() const
{
    return QStringLiteral(" point1:{%1, %2} point2:{%3, %4}").arg(m_point1.x()).arg(m_point1.y()).arg(m_point2.x()).arg(m_point2.y());
}

// ---- Polygon ------------------------------------------------------------------------------------

PVPolygonAnnotation::PVPolygonAnnotation(int polygonType) : PVAnnotation(PVAnnotationTypePolygon), m_polygonType(polygonType)
{
    // Other values leave the type string untouched.
    if (polygonType == Polygon || polygonType == PolyLine)
        setTypeString(nameForPolygonType(polygonType));
}

QString PVPolygonAnnotation::nameForPolygonType(int type)
{
    switch (type) {
    case Polygon: return QStringLiteral("Polygon");
    case PolyLine: return QStringLiteral("PolyLine");
    case Unknown: return QStringLiteral("Unknown");
    default: return {};
    }
}

void PVPolygonAnnotation::setPolygonType(int type)
{
    if (type == m_polygonType)
        return;
    m_polygonType = type;
    setTypeString(nameForPolygonType(type));
    setDirty(true);
}

void PVPolygonAnnotation::setVertices(const QList<QPointF> &vertices)
{
    if (vertices.size() < 2) {
        PVLogWarning(QStringLiteral("Invalid number of points set: (at least 2 are needed) %1").arg(vertices.size()));
        return;
    }
    // Compares point by point with QPointF's approximate equality, so nearly identical vertices
    // also count as unchanged.
    if (vertices == points())
        return;
    setPoints(vertices);
    setDirty(true);
    recalculateBoundingBox();
}

void PVPolygonAnnotation::setLineEnd1(int type)
{
    changeLineGeometry(this, m_lineEnd1, type);
}

void PVPolygonAnnotation::setLineEnd2(int type)
{
    changeLineGeometry(this, m_lineEnd2, type);
}

QPainterPath PVPolygonAnnotation::bezierPath() const
{
    QPainterPath path;
    if (points().isEmpty())
        return path;
    path.moveTo(points().first());
    for (qsizetype i = 1; i < points().size(); ++i)
        path.lineTo(points().at(i));
    // Closes the path whatever the polygon type is, so drawInContext uses it for Polygon only and
    // draws a PolyLine from the vertices.
    path.closeSubpath();
    return path;
}

void PVPolygonAnnotation::setBoundingBoxTransformPolygon(const QRectF &rect, bool transform)
{
    const QRectF old = boundingBox();
    if (rect == old)
        return;
    PVAnnotation::setBoundingBox(rect);
    if (!transform || old.isEmpty())
        return;
    QList<QPointF> moved;
    // Each vertex keeps its relative place in the box. When (0, 0, 100, 50) becomes (0, 0, 200,
    // 50), the vertex (50, 25) moves to (100, 25). No refit follows, unlike for a line, so the box
    // stays exactly as requested.
    for (const QPointF &point : points())
        moved << QPointF(rect.x() + (point.x() - old.x()) * rect.width() / old.width(), rect.y() + (point.y() - old.y()) * rect.height() / old.height());
    setPoints(moved);
    setDirty(true);
}

void PVPolygonAnnotation::recalculateBoundingBox()
{
    if (points().isEmpty()) {
        setBoundingBoxTransformPolygon(QRectF(), false);
        return;
    }
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const QPointF &point : points()) {
        minX = std::min(minX, point.x());
        minY = std::min(minY, point.y());
        maxX = std::max(maxX, point.x());
        maxY = std::max(maxY, point.y());
    }
    // With a line width of 2 and no decorations, the vertices (0,0) and (10,5) give a box from
    // (-1.2, -1.2) to (11.2, 6.2); a decoration at either end raises the margin to 2.
    const double margin = lineWidth() * (m_lineEnd1 == PVLineEndTypeNone && m_lineEnd2 == PVLineEndTypeNone ? 0.6 : 1.0);
    setBoundingBoxTransformPolygon(QRectF(minX, minY, maxX - minX, maxY - minY).adjusted(-margin, -margin, margin, margin), false);
}

QStringList PVPolygonAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("points") << QStringLiteral("lineEnd1") << QStringLiteral("lineEnd2")
                                                      << QStringLiteral("polygonType");
}

std::shared_ptr<PVValueTransformer> PVPolygonAnnotation::transformerForKey(const QString &key) const
{
    static const auto types = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            const QString name = value.toString();
            // The numbers are the PolygonType values; an unknown name becomes 0, Unknown.
            return name == QLatin1String("Polygon") ? 1 : name == QLatin1String("PolyLine") ? 2 : 0;
        },
        [](const QVariant &value) -> QVariant {
            const QString name = nameForPolygonType(value.toInt());
            return name.isEmpty() ? QVariant() : QVariant(name);
        });
    if (key == QLatin1String("lineEnd1") || key == QLatin1String("lineEnd2"))
        return PVLineEndTypeTransformer();
    if (key == QLatin1String("polygonType"))
        return types;
    return PVAnnotation::transformerForKey(key);
}

QVariant PVPolygonAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("points")) {
        QVariantList list;
        for (const QPointF &point : points())
            list << QVariant(QVariantList{point.x(), point.y()});
        return list;
    }
    if (key == QLatin1String("lineEnd1")) return m_lineEnd1;
    if (key == QLatin1String("lineEnd2")) return m_lineEnd2;
    if (key == QLatin1String("polygonType")) return m_polygonType;
    return PVAnnotation::valueForKey(key);
}

void PVPolygonAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("points")) {
        QList<QPointF> vertices;
        for (const QVariant &point : value.toList()) {
            const QVariantList pair = point.toList();
            // An entry that is neither a pair nor a point becomes (0, 0) and is not dropped, so
            // the number of vertices is kept. Unlike setVertices, this accepts fewer than two.
            vertices << (pair.size() == 2 ? QPointF(pair.at(0).toDouble(), pair.at(1).toDouble()) : point.toPointF());
        }
        setPoints(vertices);
    } else if (key == QLatin1String("lineEnd1")) m_lineEnd1 = value.toInt();
    else if (key == QLatin1String("lineEnd2")) m_lineEnd2 = value.toInt();
    else if (key == QLatin1String("polygonType")) m_polygonType = value.toInt();
    else PVAnnotation::setValueForKey(value, key);
}

void PVPolygonAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // The shape follows from the annotation's type string, so this must come after the base class
    // has read the dictionary.
    m_polygonType = typeString() == QLatin1String("Polygon") ? Polygon : typeString() == QLatin1String("PolyLine") ? PolyLine : Unknown;
    QList<QPointF> vertices;
    const OVPDFObject numbers = dictionary.dictionaryValue("Vertices");
    const qint64 count = numbers.type() == OVPDFObjectType::Array ? numbers.count().value_or(0) : 0;
    vertices.reserve(count / 2);
    // Takes the numbers in pairs and ignores an odd one at the end: five numbers give two
    // vertices. An entry that isn't a number counts as 0.
    for (qint64 i = 0; i + 1 < count; i += 2)
        vertices << QPointF(numbers.arrayItem(i).numberValue().value_or(0), numbers.arrayItem(i + 1).numberValue().value_or(0));
    // Drawing closes a polygon anyway, so a repeated first point is redundant: (0,0) (10,0)
    // (10,10) (0,0) keeps three vertices. A PolyLine keeps its repeat, since without it the last
    // side would vanish.
    if (m_polygonType == Polygon && vertices.size() > 1 && vertices.last() == vertices.first()) {
        vertices.removeLast();
        PVLog(QStringLiteral("Removed duplicate polygon point"));
    }
    // This only logs; the rejection itself rests on isValidAfterReading, which asks for two
    // vertices.
    if (vertices.size() < 2)
        PVLogWarning(QStringLiteral("A %1 annotation with %2 vertices is skipped.").arg(typeString()).arg(vertices.size()));
    setPoints(vertices);
    readLineEnds(dictionary, &m_lineEnd1, &m_lineEnd2);
    recalculateBoundingBox();
}

void PVPolygonAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted() || points().size() < 2)
        return;
    painter.save();
    prepareBorderStyleInContext(painter);
    if (m_polygonType == Polygon) {
        const QPainterPath path = bezierPath();
        // The fill goes first so that the outline, half of which lies inside the shape, is painted
        // over it. Without a fill colour the polygon stays hollow.
        if (const QColor fill = fillColorWithAlpha(); fill.isValid())
            painter.fillPath(path, fill);
        painter.strokePath(path, painter.pen());
    } else if (m_polygonType == PolyLine) {
        const QColor fill = fillColorWithAlpha().isValid() ? fillColorWithAlpha() : colorWithAlpha();
        painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::black));
        PVDrawPolyLine(painter, points(), m_lineEnd1, m_lineEnd2, lineWidth());
    } else {
        PVLogError(QStringLiteral("Unknown polygon annotation type."));
    }
    painter.restore();
}

QList<QByteArray> PVPolygonAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray vertices = "/Vertices[";
    // The trailing space separates one pair from the next; (0,0) and (10,5) give "0.000 0.000
    // 10.000 5.000 ".
    for (const QPointF &point : points())
        vertices += QString::asprintf("%.3f %.3f ", point.x(), point.y()).toLatin1();
    vertices += "]";
    QByteArray ends;
    if (m_lineEnd1 != PVLineEndTypeNone || m_lineEnd2 != PVLineEndTypeNone)
        ends = "/LE[" + PVPDFName(PVNameForLineEndType(m_lineEnd1)) + PVPDFName(PVNameForLineEndType(m_lineEnd2)) + "]";
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfRectString().toLatin1() + vertices + ends + (pdfColorWithAlphaString() + pdfFillColorString() + pdfStrokeBorderString()).toLatin1();
    // A working copy, since the caller's options are const; the appearance and the contents are
    // both built with it.
    QVariantMap streamOptions = options;
    const QList<QByteArray> appearance = normalAppearanceWithOptions(streamOptions);
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}
