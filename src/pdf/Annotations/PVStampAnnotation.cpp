/*
 * Reads, draws and writes stamp annotations, whose subject decides the colour, shape and PDF name.
 * Drawing first tries the appearance stream and falls back to drawInCode(), which paints the held
 * picture or else a tick, a cross or a labelled frame. Writing records that same fallback drawing
 * as a new appearance stream. Lookups of colours, prefixes and signature subjects compare
 * normalized subjects, so spacing and case do not matter there. The picture is shared between
 * threads under m_imageLock; loadImageWithError() fills it, and its matrix, from the page's own
 * dictionary.
 */
#include "pdf/Annotations/PVStampAnnotation.h"

#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVStream.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "pdf/TextParser/PVTextParser.h"
#include "platform/pdf/OVPDFObject.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QSet>

#include <cmath>

namespace {

const QColor &pvStampDefaultColor()
{
    static const QColor color = QColor::fromRgbF(0.077f, 0.107f, 0.310f);
    return color;
}

// Keys must be in the form normalizedSubject() returns, lower-case letters and digits only, or a
// lookup never finds them.
const QHash<QString, QColor> &pvStampColors()
{
    static const QHash<QString, QColor> colors = [] {
        QHash<QString, QColor> table;
        const QColor green = QColor::fromRgbF(0.207f, 0.345f, 0.101f), red = QColor::fromRgbF(0.481f, 0.0f, 0.054f);
        for (const char *subject : {"approved", "completed", "final"})
            table.insert(QLatin1String(subject), green);
        for (const char *subject : {"void", "notapproved", "topsecret"})
            table.insert(QLatin1String(subject), red);
        table.insert(QStringLiteral("initialhere"), QColor::fromRgbF(0.197f, 0.140f, 0.426f));
        table.insert(QStringLiteral("signhere"), QColor::fromRgbF(0.347f, 0.0f, 0.040f));
        table.insert(QStringLiteral("witness"), QColor::fromRgbF(0.789f, 0.630f, 0.263f));
        return table;
    }();
    return colors;
}

// Each component raised by delta, capped at 1.
QColor pvStampLightened(const QColor &color, double delta, double alpha)
{
    // With delta 0.82 the default colour (0.077, 0.107, 0.310) becomes (0.897, 0.927, 1): blue
    // would reach 1.13 and is capped.
    return QColor::fromRgbF(float(std::min(1.0, color.redF() + delta)), float(std::min(1.0, color.greenF() + delta)),
                            float(std::min(1.0, color.blueF() + delta)), float(alpha));
}

// A quarter turn from the current point to end, rounding the corner (the tangents of both edges
// meet there), as an arc to a point with the corner's radius draws it.
void pvStampCorner(QPainterPath &path, const QPointF &corner, const QPointF &end)
{
    // The usual factor for drawing a quarter circle as one cubic curve. From (92, 0) round the
    // corner (100, 0) to (100, 8) the control points are about (96.42, 0) and (100, 3.58).
    constexpr double kappa = 0.5522847498;
    const QPointF start = path.currentPosition();
    path.cubicTo(start + kappa * (corner - start), end + kappa * (corner - end), end);
}

// Fills the shape (design box 100 × 100 scaled onto W × H) with a gradient and outlines it.
void pvStampPicture(QPainter &painter, const QRectF &rect, const QPainterPath &design, const QColor &stroke, const QColor &from,
                    const QColor &to)
{
    // Only the size of rect is used, so the painter's origin must already be at its corner. A 200
    // × 50 rect gives sx 2 and sy 0.5, and the pen follows the smaller one: 3 × 0.5 = 1.5.
    const double sx = rect.width() * 0.01, sy = rect.height() * 0.01;
    const QPainterPath shape = QTransform::fromScale(sx, sy).map(design);
    QLinearGradient gradient(QPointF(0, 0), QPointF(rect.width(), rect.height()));
    gradient.setColorAt(0, from);
    gradient.setColorAt(1, to);
    painter.save();
    // The clip shapes the gradient only. It is dropped before the outline is stroked, as half of
    // the pen's width falls outside the shape.
    painter.setClipPath(shape, Qt::IntersectClip);
    painter.fillRect(QRectF(0, 0, rect.width(), rect.height()), gradient);
    painter.restore();
    painter.strokePath(shape, QPen(stroke, 3 * std::min(sx, sy)));
}

// Searches depth first through nested XObjects and returns the first picture that decodes. Two
// limits end the search: visited stops streams that refer back to each other, and depth stops long
// chains, including streams without an identity, which visited cannot tell apart.
QImage pvStampFirstImage(const OVPDFObject &stream, int depth, QSet<const void *> &visited)
{
    if (depth > PVStampAnnotation::kMaxAppearanceSearchDepth || stream.type() != OVPDFObjectType::Stream)
        return {};
    const void *identity = stream.identity();
    if (identity && visited.contains(identity))
        return {};
    visited.insert(identity);
    const OVPDFObject objects = stream.streamDictionary().dictionaryValue("Resources").dictionaryValue("XObject");
    if (objects.type() != OVPDFObjectType::Dictionary)
        return {};
    for (const QByteArray &key : objects.dictionaryKeys()) {
        const OVPDFObject object = objects.dictionaryValue(key);
        if (object.type() != OVPDFObjectType::Stream)
            continue;
        // A stream that gives no picture may be a form holding one, so its own resources are
        // searched next.
        QImage image = PVStream(object).image();
        if (image.isNull())
            image = pvStampFirstImage(object, depth + 1, visited);
        if (!image.isNull())
            return image;
    }
    return {};
}

} // namespace

PVStampAnnotation::PVStampAnnotation(const QString &subject) : PVAnnotation(PVAnnotationTypeStamp)
{
    m_subject = subject;
    setColor(stampColorForSubject(subject));
}

// Drops everything but letters and digits and lowers the case, so "Not Approved" and "NotApproved"
// both become "notapproved". A subject of punctuation alone becomes empty.
QString PVStampAnnotation::normalizedSubject(const QString &subject)
{
    QString normalized;
    normalized.reserve(subject.size());
    for (const QChar character : subject)
        if (character.isLetterOrNumber())
            normalized += character.toLower();
    return normalized;
}

QColor PVStampAnnotation::stampColorForSubject(const QString &subject)
{
    return pvStampColors().value(normalizedSubject(subject), pvStampDefaultColor());
}

// The prefixes serve both ways: writing puts one before the subject to form the PDF name, and
// readDictionary() strips it again. Members may be spelled with spaces, since
// PDFNamePrefixForSubject() normalizes both sides.
const QList<QPair<QString, QStringList>> &PVStampAnnotation::prefixDictionary()
{
    static const QList<QPair<QString, QStringList>> prefixes{
        {QStringLiteral("SB"),
         {QStringLiteral("Approved"), QStringLiteral("Not Approved"), QStringLiteral("Draft"), QStringLiteral("Final"),
          QStringLiteral("Completed"), QStringLiteral("Confidential"), QStringLiteral("For Public Release"),
          QStringLiteral("Not For Public Release"), QStringLiteral("For Comment"), QStringLiteral("Void"),
          QStringLiteral("Preliminary Results"), QStringLiteral("Information only"), QStringLiteral("Rejected")}},
        {QStringLiteral("SH"), {QStringLiteral("Accepted"), QStringLiteral("InitialHere"), QStringLiteral("SignHere"), QStringLiteral("Witness")}},
    };
    return prefixes;
}

QString PVStampAnnotation::PDFNamePrefixForSubject(const QString &subject)
{
    const QString normalized = normalizedSubject(subject);
    if (normalized.isEmpty())
        return {};
    for (const auto &[prefix, members] : prefixDictionary())
        for (const QString &member : members)
            if (normalizedSubject(member) == normalized)
                return prefix;
    return {};
}

// These subjects get the frame with a pointed left edge in drawGenericStampAtRect().
bool PVStampAnnotation::isSignatureSubject(const QString &subject)
{
    const QString normalized = normalizedSubject(subject);
    return normalized == QLatin1String("initialhere") || normalized == QLatin1String("signhere") || normalized == QLatin1String("witness");
}

// The colour set by the constructor is not recomputed here. Standard stamps take theirs from the
// subject when drawn; others keep color().
void PVStampAnnotation::setSubject(const QString &subject)
{
    m_subject = subject;
    if (!m_isInitializing)
        setDirty(true);
}

QImage PVStampAnnotation::image() const
{
    std::lock_guard guard(m_imageLock);
    return m_image;
}

void PVStampAnnotation::setImage(const QImage &image)
{
    {
        // The inner scope releases the lock before setDirty(), so nothing that call reaches runs
        // under m_imageLock. Setting an equal picture returns early and leaves the annotation's
        // dirty state alone.
        std::lock_guard guard(m_imageLock);
        if (image == m_image)
            return;
        m_image = image;
    }
    if (!m_isInitializing)
        setDirty(true);
}

bool PVStampAnnotation::isStandardStamp() const
{
    // The test is for a null subtext, not an empty one, so readDictionary() has to turn an empty
    // PVSubtext into a null string for the stamp to count as standard.
    return m_subtext.isNull() && !PDFNamePrefixForSubject(m_subject).isEmpty();
}

QString PVStampAnnotation::infoDescriptionText() const
{
    if (!contents().isEmpty())
        return contents();
    return m_subject;
}

QString PVStampAnnotation::descriptionDetails() const
{
    const QImage picture = image();
    return QStringLiteral(" - image:%1 subject:%2")
        .arg(picture.isNull() ? QStringLiteral("(null)") : QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height()), m_subject);
}

// ---- Model --------------------------------------------------------------------------------------

QStringList PVStampAnnotation::propertyKeysInFormat(const QString &format) const
{
    QStringList keys = PVAnnotation::propertyKeysInFormat(format);
    keys << QStringLiteral("subject") << QStringLiteral("subtext");
    // The base class may already list this key, and it must not appear twice.
    if (!keys.contains(QStringLiteral("hasAppearanceStream")))
        keys << QStringLiteral("hasAppearanceStream");
    // JSON carries neither the picture, which is binary PNG data, nor the matrix that places it.
    if (format != PVModel::jsonFormat())
        keys << QStringLiteral("image") << QStringLiteral("imageTransform");
    return keys;
}

QVariant PVStampAnnotation::valueForKey(const QString &key) const
{
    // A null string travels as the null marker, so it stays distinct from an empty one when read
    // back.
    if (key == QLatin1String("subject"))
        return m_subject.isNull() ? PVModel::nullMarker() : QVariant(m_subject);
    if (key == QLatin1String("subtext"))
        return m_subtext.isNull() ? PVModel::nullMarker() : QVariant(m_subtext);
    if (key == QLatin1String("image")) {
        const QImage picture = image();
        if (picture.isNull())
            return PVModel::nullMarker();
        // setValueForKey() accepts PNG alone, so the two formats must be changed together.
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        return png;
    }
    if (key == QLatin1String("imageTransform")) {
        const QTransform &t = m_imageTransform;
        // setValueForKey() reads the six numbers back in this same order.
        return QVariantList{t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    }
    return PVAnnotation::valueForKey(key);
}

// Writes the fields directly instead of calling the setters, so restoring the keys handled here
// does not mark the annotation dirty.
void PVStampAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("subject")) {
        m_subject = PVModel::isNullMarker(value) ? QString() : value.toString();
    } else if (key == QLatin1String("subtext")) {
        m_subtext = PVModel::isNullMarker(value) ? QString() : value.toString();
    } else if (key == QLatin1String("image")) {
        // Stays null when the value is no byte array or does not decode, and then clears the held
        // picture.
        QImage picture;
        // Only PNG: an archive from the clipboard is outside input.
        if (value.typeId() == QMetaType::QByteArray)
            picture.loadFromData(value.toByteArray(), "PNG");
        std::lock_guard guard(m_imageLock);
        m_image = picture;
    } else if (key == QLatin1String("imageTransform")) {
        const QVariantList list = value.toList();
        // The matrix is replaced whole or not at all: a list of another length, or one with an
        // infinite or NaN entry, leaves the present matrix in place.
        if (list.size() == 6) {
            double v[6];
            bool finite = true;
            for (int i = 0; i < 6; ++i) {
                v[i] = list.at(i).toDouble();
                finite &= std::isfinite(v[i]);
            }
            if (finite)
                m_imageTransform = QTransform(v[0], v[1], v[2], v[3], v[4], v[5]);
        }
    } else {
        PVAnnotation::setValueForKey(value, key);
    }
}

// ---- Reading ------------------------------------------------------------------------------------

void PVStampAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // Accepts a PDF name or a text string under the key; an entry of another kind, or none, gives
    // a null string.
    auto text = [&](const char *key) -> QString {
        const OVPDFObject object = dictionary.dictionaryValue(key);
        if (const auto name = object.nameValue())
            return QString::fromUtf8(*name);
        return object.textString().value_or(QString());
    };
    m_subject = text("Subj");
    const QString subtext = text("PVSubtext");
    m_subtext = subtext.isEmpty() ? QString() : subtext;
    // Without a Subj the subject comes from Name, less its prefix: "SBApproved" reads as
    // "Approved" and "SHSignHere" as "SignHere". A name that starts with neither prefix is kept
    // whole.
    if (m_subject.isEmpty()) {
        const OVPDFObject nameObject = dictionary.dictionaryValue("Name");
        if (nameObject.isValid() && nameObject.type() != OVPDFObjectType::Null) {
            QString name = text("Name");
            for (const auto &[prefix, members] : prefixDictionary()) {
                if (name.startsWith(prefix)) {
                    name = name.mid(prefix.size());
                    break;
                }
            }
            m_subject = name;
        } else {
            m_subject = QString();
        }
    }
}

QImage PVStampAnnotation::loadImageWithError(OVError *error)
{
    // Held for the whole load, so image() on another thread waits for the result. Each path that
    // finds no new picture returns the one already held.
    std::lock_guard loading(m_imageLock);
    const std::shared_ptr<PVDocumentProvider> provider = documentProvider();
    if (!provider)
        return m_image;
    // The request takes page() plus one. Each return after it passes the reference to
    // releasePageRef(), even a null one.
    const PVPageRef pageRef = provider->requestPageRefForPageNumber(page() + 1, error);
    if (pageRef.isNull()) {
        provider->releasePageRef(pageRef);
        return m_image;
    }
    // A negative indexOnPage() falls back to the previous index. If that is negative too, no
    // dictionary is looked up and the held picture stays.
    const qint64 index = indexOnPage() >= 0 ? indexOnPage() : previousIndexOnPage();
    const OVPDFObject dictionary = index >= 0 ? pageRef.page.dictionaryValue("Annots").arrayItem(index) : OVPDFObject();
    if (dictionary.type() == OVPDFObjectType::Dictionary) {
        const OVPDFObject stream = dictionary.dictionaryValue("AP").dictionaryValue("N");
        QSet<const void *> visited;
        const QImage found = pvStampFirstImage(stream, 0, visited);
        if (!found.isNull()) {
            m_image = found;
            // Reset first, so a matrix belonging to an earlier picture does not linger when the
            // parser finds no placement for the new one.
            m_imageTransform = QTransform();
            PVTextParser parser(stream);
            const QRectF box = PVBoundingBoxFromStream(stream);
            if (!parser.images().isEmpty() && box.width() > 0 && box.height() > 0) {
                const QTransform placed = parser.images().first().ctm;
                // Dividing by the box keeps turn, flip and relative scale but removes the absolute
                // size. In a 200 × 50 box an upright picture with matrix (200, 0, 0, 50) becomes
                // the identity, and a quarter turn (0, 50, -200, 0) becomes (0, 1, -1, 0). The
                // offset is dropped because drawInCode() works about the centre of the box.
                m_imageTransform = QTransform(placed.m11() / box.width(), placed.m12() / box.height(), placed.m21() / box.width(),
                                              placed.m22() / box.height(), 0, 0);
            }
        }
    }
    provider->releasePageRef(pageRef);
    return m_image;
}

// ---- Drawing ------------------------------------------------------------------------------------

void PVStampAnnotation::drawStampText(const QString &text, const QRectF &rect, const QFont &font, const QColor &color, QPainter &painter)
{
    if (text.isEmpty() || rect.width() <= 0)
        return;
    // Laid out large and stretched into place: the stamp's text fills its box whatever its length.
    QFont layout = font;
    layout.setPixelSize(48);
    const QFontMetricsF metrics(layout);
    const double sw = metrics.horizontalAdvance(text), sh = metrics.height();
    if (sw <= 0 || sh <= 0)
        return;
    QPainterPath glyphs;
    // With the baseline at the ascent, the line occupies layout y from 0 to sh, the range the
    // mapping below expects.
    glyphs.addText(0, metrics.ascent(), layout, text);
    // Layout y grows downwards; page space upwards.
    const QTransform place(rect.width() / sw, 0, 0, -(rect.height() + 4) / sh, rect.x(), rect.y() - 2 + rect.height() + 4);
    // The mapping overshoots the box by 2 units above and below: for a rect at y 8 with height 84,
    // layout y 0 lands at 94 and sh at 6.
    painter.fillPath(place.map(glyphs), color);
}

// The points lie in the 100 × 100 design box with y upwards: the foot of the tick is near (30.7,
// 6.5) and its long arm ends near (95.5, 84.2).
void PVStampAnnotation::drawAcceptedStampAtRect(const QRectF &rect, QPainter &painter) const
{
    QPainterPath check;
    check.moveTo(15.51, 50.08);
    check.lineTo(5.5, 43.37);
    check.cubicTo(5.5, 43.37, 30.18, 9.95, 30.7, 6.52);
    check.cubicTo(30.95, 4.81, 41.27, 26, 58.07, 45.67);
    check.cubicTo(74.92, 65.37, 97.14, 83.03, 95.49, 84.17);
    check.cubicTo(93.76, 85.35, 89.4, 84.7, 83.33, 90.42);
    check.cubicTo(77.74, 95.68, 78.69, 93.38, 78.69, 93.38);
    check.lineTo(30.7, 32.84);
    check.lineTo(21.1, 56.53);
    check.lineTo(15.51, 50.08);
    check.closeSubpath();
    pvStampPicture(painter, rect, check, QColor::fromRgbF(0.259f, 0.412f, 0.133f), QColor::fromRgbF(0.704f, 0.915f, 0.490f),
                   QColor::fromRgbF(0.349f, 0.506f, 0.208f));
}

void PVStampAnnotation::drawRejectedStampAtRect(const QRectF &rect, QPainter &painter) const
{
    // Twelve corners in order around an X centred on (49.5, 49.5). The order matters, as the loop
    // joins each to the next.
    const QPointF points[] = {{6.5, 20.01},  {37.21, 49.5}, {6.5, 80.21},  {18.79, 92.5}, {49.5, 61.79}, {80.21, 92.5},
                              {92.5, 80.21}, {61.79, 49.5}, {92.5, 20.01}, {80.21, 6.5},  {49.5, 37.21}, {18.79, 6.5}};
    QPainterPath cross;
    cross.moveTo(points[0]);
    for (const QPointF &point : points)
        cross.lineTo(point);
    cross.closeSubpath();
    pvStampPicture(painter, rect, cross, QColor::fromRgbF(0.561f, 0.065f, 0.059f), QColor::fromRgbF(0.957f, 0.549f, 0.467f),
                   QColor::fromRgbF(0.710f, 0.157f, 0.125f));
}

// Draws from the origin, using only the size of rect, with an 8 unit margin inside the frame. For
// 116 × 66, iw is 100, ih 50 and m 20. A signature stamp then starts its straight edges at x 28,
// has its tip at (0, 33) and leaves 80 units for text; another stamp starts at 8 and has 100.
void PVStampAnnotation::drawGenericStampAtRect(const QRectF &rect, QPainter &painter) const
{
    const double W = rect.width(), H = rect.height();
    const double iw = W - 16, ih = H - 16;
    const double m = std::round(iw * 0.2);
    const bool signature = isSignatureSubject(m_subject);
    const double start = signature ? m + 8 : 8;

    QPainterPath outline;
    outline.moveTo(start, 0);
    outline.lineTo(W - 8, 0);
    pvStampCorner(outline, QPointF(W, 0), QPointF(W, 8));
    outline.lineTo(W, H - 8);
    pvStampCorner(outline, QPointF(W, H), QPointF(W - 8, H));
    outline.lineTo(start, H);
    if (signature) {
        // Runs to the tip at half height; closeSubpath() then draws the other slanted edge back to
        // the start.
        outline.lineTo(0, 8 + ih / 2);
    } else {
        pvStampCorner(outline, QPointF(0, H), QPointF(0, H - 8));
        outline.lineTo(0, 8);
        pvStampCorner(outline, QPointF(0, 0), QPointF(8, 0));
    }
    outline.closeSubpath();

    const bool standard = isStandardStamp();
    // A standard stamp ignores color() and takes the colour of its subject. Others use color(),
    // unless it is invalid.
    const QColor color = standard || !this->color().isValid() ? stampColorForSubject(m_subject) : this->color();
    painter.save();
    // The clip still applies when the outline is stroked, so only the inner half of the 2 unit pen
    // shows and nothing spills over the frame. It ends before the text is drawn.
    painter.setClipPath(outline, Qt::IntersectClip);
    QLinearGradient gradient(QPointF(0, 0), QPointF(W, H));
    gradient.setColorAt(0, pvStampLightened(color, 0.82, 0.8));
    gradient.setColorAt(1, pvStampLightened(color, 0.6, 0.8));
    painter.fillPath(outline, gradient);
    painter.strokePath(outline, QPen(color, 2));
    painter.restore();

    if (m_subject.isEmpty() && m_subtext.isEmpty())
        return;
    QFont font(QStringLiteral("Helvetica"));
    font.setBold(true);
    font.setItalic(standard);
    const QString subject = standard ? m_subject.toUpper() : m_subject;
    const double textWidth = signature ? iw - m : iw;
    if (!m_subtext.isEmpty()) {
        // With y upwards the subject takes the upper half and the subtext the lower: at height 66
        // they span 33 to 58 and 8 to 33.
        drawStampText(subject, QRectF(start, 8 + ih / 2, textWidth, ih / 2), font, color, painter);
        drawStampText(m_subtext, QRectF(start, 8, textWidth, ih / 2), font, color, painter);
    } else {
        drawStampText(subject, QRectF(start, 8, textWidth, ih), font, color, painter);
    }
}

void PVStampAnnotation::drawInContext(QPainter &painter) const
{
    PVAnnotation::drawInContext(painter);
    if (isDeleted())
        return;
    painter.save();
    // The save and restore around this call keep painter changes made by the renderer out of the
    // fallback, which runs when there is no appearance stream or rendering it reports failure.
    const bool drawn = hasAppearanceStream() && PVPageRenderer::sharedPageRenderer()->renderAppearanceStream(*this, painter);
    painter.restore();
    if (!drawn)
        drawInCode(painter);
}

void PVStampAnnotation::drawInCode(QPainter &painter) const
{
    painter.save();
    // Both rotations are added and wrapped, so 90 and 270 cancel to 0 and no turn is applied.
    const int r = int((rotation() + pageRotation()) % 360);
    const QRectF box = boundingBox().normalized();
    const QImage picture = image();
    // A held picture wins over anything the subject would draw.
    if (!picture.isNull()) {
        // QTransform puts each new step before the earlier ones. A point is therefore moved so the
        // box centre is the origin, then put through m_imageTransform, then turned by r, then
        // moved back. Swapping the calls would turn the picture about the wrong point.
        QTransform transform;
        transform.translate(box.center().x(), box.center().y());
        if (r != 0)
            transform.rotate(r);
        // An all-zero matrix would collapse the picture to a single point, so it is treated as no
        // matrix.
        const bool none = m_imageTransform == QTransform(0, 0, 0, 0, 0, 0);
        if (!none)
            transform = m_imageTransform * transform;
        transform.translate(-box.center().x(), -box.center().y());
        painter.setTransform(transform, true);
        const QRectF target = PVRotateRectAroundCenter(int(pageRotation()), box).normalized();
        // Image rows run downwards; page space upwards.
        painter.translate(target.x(), target.bottom());
        // QRectF::bottom() is y plus height, the upper edge in page space. With the origin there
        // and y flipped, row 0 of the picture lies at the top.
        painter.scale(1, -1);
        painter.drawImage(QRectF(0, 0, target.width(), target.height()), picture);
        painter.restore();
        return;
    }
    const QRectF rect = pageRotation() != 0 ? PVRotateRectAroundCenter(r, box).normalized() : box;
    if (r != 0) {
        painter.translate(rect.center());
        painter.rotate(r);
        painter.translate(-rect.center());
    }
    // The three stamp drawings start at (0, 0), so the origin moves to the corner of the rect
    // after the turn about its centre.
    painter.translate(rect.topLeft());
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF local(0, 0, rect.width(), rect.height());
    // These two comparisons are exact, unlike the normalized lookups: "accepted" in lower case
    // gets the generic frame.
    if (m_subject == QLatin1String("Accepted"))
        drawAcceptedStampAtRect(local, painter);
    else if (m_subject == QLatin1String("Rejected"))
        drawRejectedStampAtRect(local, painter);
    else
        drawGenericStampAtRect(local, painter);
    painter.restore();
}

// ---- Writing ------------------------------------------------------------------------------------

QList<QByteArray> PVStampAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QVariantMap streamOptions = options;
    QList<QByteArray> appearance;
    // A caller that already names an appearance stream gets no second one. Otherwise one is made
    // here, unless the box is empty.
    if (!options.contains(kPVRepresentationAPStreamNumber)) {
        const qint64 first = options.value(kPVRepresentationFirstObjectNumber).toLongLong();
        const QRectF box = boundingBox().normalized();
        if (!box.isEmpty()) {
            // A drawing of its own, whatever the file held for it.
            appearance = PVDocumentParser::createAppearanceStreamWithRect(box, first, [this](QPainter &painter) {
                // The same steps as drawInContext() without its attempt to render the existing
                // appearance stream. Calling drawInContext() itself could copy the old appearance
                // into the new one.
                PVAnnotation::drawInContext(painter);
                drawInCode(painter);
            });
        }
        // The dictionary refers to the number after first, so 12 gives 13. This must agree with
        // how createAppearanceStreamWithRect() numbers its objects.
        if (!appearance.isEmpty())
            streamOptions.insert(kPVRepresentationAPStreamNumber, first + 1);
    }
    const QString prefix = PDFNamePrefixForSubject(m_subject);
    QByteArray name;
    // Only subjects with a prefix get a Name; others rely on Subj alone. "Not Approved" loses its
    // space and is written as SBNotApproved, which readDictionary() can strip again.
    if (!prefix.isEmpty()) {
        QString letters;
        for (const QChar character : PVEscapeParentheses(m_subject))
            if (character.isLetterOrNumber())
                letters += character;
        name = "/Name" + PVPDFName(prefix + letters);
    }
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += "/C[0 0 1]/CA 1 " + pdfRectString().toLatin1() + " " + name + " ";
    data += PVEscapedStringDataForKey(m_subject, QStringLiteral("Subj"));
    data += PVEscapedStringDataForKey(m_subtext, QStringLiteral("PVSubtext"));
    // Takes streamOptions, not options, so that the stream number added above is passed on.
    appendEscapedContents(data, streamOptions);
    data += ">>";
    // The annotation's own object comes first and the appearance objects follow.
    return QList<QByteArray>{data} + appearance;
}
