/*
 * Holds the state common to the PDF annotations and moves it between four forms: the PDF
 * dictionary, the key-value model used for copies and archives, the painter and the clipboard.
 * Reading fills the members from a dictionary and the Annots array; setters record edits through
 * setDirty(), which also dates them; the pdf... methods turn the members back into PDF syntax. An
 * annotation already in the file is replaced by a copy that remembers the original's index and
 * object reference, while the original is marked deleted. Geometry is kept in PDF page space, with
 * y growing upwards, so QRectF's top() is the lower edge.
 */
#include "pdf/Annotations/PVAnnotation.h"

#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Helper/PVColor.h"
#include "pdf/Helper/PVDate.h"
#include "pdf/Helper/PVGeometry.h"
#include "pdf/Model/PVConverter.h"
#include "pdf/PVDocument.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "platform/pdf/OVPDFObject.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QMarginsF>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QThread>

#include <cmath>
#include <mutex>

namespace {

// Strips the transparency from a colour, because an annotation keeps its opacity apart in m_alpha.
// A half transparent red becomes plain red, and an invalid colour, meaning none, stays invalid.
QColor pvAnnotationOpaque(const QColor &color)
{
    if (!color.isValid())
        return {};
    QColor rgb = color.toRgb();
    rgb.setAlphaF(1.0);
    return rgb;
}

// Gives the letter for the /S entry of a border style dictionary. Styles without one, such as None
// and Unknown, give a null string, which pdfBorderString() takes as "write no border".
QString pvAnnotationBorderLetter(PVAnnotationBorderStyle style)
{
    switch (style) {
    case PVAnnotationBorderStyleSolid: return QStringLiteral("S");
    case PVAnnotationBorderStyleDashed: return QStringLiteral("D");
    case PVAnnotationBorderStyleBeveled: return QStringLiteral("B");
    case PVAnnotationBorderStyleInset: return QStringLiteral("I");
    case PVAnnotationBorderStyleUnderline: return QStringLiteral("U");
    default: return {};
    }
}

// Decides by the first letter alone and ignores its case, so "D", "d" and "Dashed" all mean
// dashed. An empty name is no border, whereas an unfamiliar letter is kept apart as Unknown.
PVAnnotationBorderStyle pvAnnotationBorderStyleFromName(const QString &name)
{
    if (name.isEmpty())
        return PVAnnotationBorderStyleNone;
    switch (name.at(0).toUpper().unicode()) {
    case 'S': return PVAnnotationBorderStyleSolid;
    case 'D': return PVAnnotationBorderStyleDashed;
    case 'B': return PVAnnotationBorderStyleBeveled;
    case 'I': return PVAnnotationBorderStyleInset;
    case 'U': return PVAnnotationBorderStyleUnderline;
    default: return PVAnnotationBorderStyleUnknown;
    }
}

// Reads an entry as text whether the file wrote it as a string or as a name; /Subtype, for
// instance, is a name and /Contents a string. A missing entry or one of another type gives a null
// string.
QString pvAnnotationText(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (const auto text = value.textString())
        return *text;
    if (const auto name = value.nameValue())
        return QString::fromLatin1(*name);
    return {};
}

// Turns a PDF colour array into a colour by its length: one number is grey, three are RGB and four
// CMYK. An empty array is transparent, while two numbers or a value that is no array give an
// invalid colour. Numbers are clamped to 0 to 1, so [1.5 0 0] reads as pure red.
QColor pvAnnotationColorFromArray(const OVPDFObject &array)
{
    if (array.type() != OVPDFObjectType::Array)
        return {};
    QList<double> components;
    // Reading stops after four items, so a longer array is taken as CMYK from its first four. An
    // item that is no number counts as 0 and keeps its place.
    for (qint64 i = 0; i < array.count().value_or(0) && i < 4; ++i)
        components << array.arrayItem(i).numberValue().value_or(0);
    auto clamp = [](double value) { return std::clamp(value, 0.0, 1.0); };
    switch (components.size()) {
    case 0: return QColor(Qt::transparent);
    case 1: return QColor::fromRgbF(clamp(components[0]), clamp(components[0]), clamp(components[0]));
    case 3: return QColor::fromRgbF(clamp(components[0]), clamp(components[1]), clamp(components[2]));
    case 4: return QColor::fromCmykF(clamp(components[0]), clamp(components[1]), clamp(components[2]), clamp(components[3])).toRgb();
    default: return {};
    }
}

} // namespace

QString PVStringFromRect(const QRectF &rect)
{
    // Normalizing puts the smaller coordinates first, which gives the lower left and then the
    // upper right corner in PDF space. QRectF(10, 20, 30, 40) becomes "[10.000 20.000 40.000
    // 60.000]": corners, not a width and a height.
    const QRectF r = rect.normalized();
    return QString::asprintf("[%.3f %.3f %.3f %.3f]", r.left(), r.top(), r.right(), r.bottom());
}

QString PVEscapeParentheses(const QString &text)
{
    QString escaped = text;
    escaped.replace(QLatin1String("("), QLatin1String("\\(")).replace(QLatin1String(")"), QLatin1String("\\)"));
    return escaped;
}

// Builds a complete "/Key (text)" entry for a PDF dictionary. An empty text or key gives no bytes,
// so callers can append the result unconditionally and the entry is simply left out.
QByteArray PVEscapedStringDataForKey(const QString &text, const QString &key)
{
    if (text.isEmpty() || key.isEmpty())
        return {};
    QByteArray out = "/" + key.toLatin1() + " (";
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 128; });
    if (ascii) {
        QByteArray bytes = text.toLatin1();
        // The backslash must be doubled first; done last, it would double the backslashes just put
        // before the parentheses. The text a(b becomes a\(b.
        bytes.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)");
        out += bytes;
    } else {
        // Text beyond ASCII is written as big-endian UTF-16, and the bytes FE FF in front are the
        // mark by which a PDF reader recognizes it.
        out += char(254);
        out += char(255);
        for (const QChar c : text) {
            // High byte first. Low bytes and parentheses are written as three octal digits,
            // because a raw line break or an unbalanced parenthesis would change how the string is
            // parsed. "é" (U+00E9) becomes \000 followed by the raw byte E9.
            for (const uchar byte : {uchar(c.unicode() >> 8), uchar(c.unicode() & 0xff)}) {
                if (byte < 33 || byte == '(' || byte == ')')
                    out += QString::asprintf("\\%03o", byte).toLatin1();
                else if (byte == '\\')
                    out += "\\\\";
                else
                    out += char(byte);
            }
        }
    }
    out += ")";
    return out;
}

// Writes a PDF name, with each byte outside the printable ASCII range, and each delimiter, percent
// or number sign, as # and two hex digits. "My Type" becomes /My#20Type. The escaping works on
// UTF-8 bytes, so one non-ASCII character yields several escapes.
QByteArray PVPDFName(const QString &name)
{
    if (name.isEmpty())
        return {};
    QByteArray out("/");
    for (const char c : name.toUtf8()) {
        const uchar byte = uchar(c);
        const bool plain = byte >= 0x21 && byte <= 0x7e && !QByteArrayView("()<>[]{}/%#").contains(char(byte));
        if (plain)
            out += char(byte);
        else
            out += QString::asprintf("#%02X", byte).toLatin1();
    }
    return out;
}

QRectF PVOutsetRectForLineWidth(const QRectF &rect, double lineWidth)
{
    // A stroke lies half on either side of its path, so half the width on every edge covers it: a
    // 10 by 10 rectangle with a line width of 4 grows to 14 by 14.
    const double half = lineWidth / 2;
    return rect.adjusted(-half, -half, half, half);
}

// ---- Creation -----------------------------------------------------------------------------------

PVAnnotation::PVAnnotation(quint64 type) : m_color(Qt::black), m_type(type), m_typeString(typeStringForType(type))
{
    PVRegisterAnnotationClasses();
}

std::shared_ptr<PVAnnotation> PVAnnotation::create(quint64 type)
{
    // The base class can be made directly only with the undefined type; a concrete type gives an
    // error in the log and a null pointer, which the caller must expect.
    if (type != PVAnnotationTypeUndefined) {
        PVLogError(QStringLiteral("PVAnnotation is an abstract class. Use the subclasses to initialize a specific type or use "
                                  "PVAnnotationTypeUndefined."));
        return nullptr;
    }
    return std::shared_ptr<PVAnnotation>(new PVAnnotation(type));
}

std::shared_ptr<PVAnnotation> PVAnnotation::createWithAnnotationDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray)
{
    // The type number stays undefined here, but reading takes the file's /Subtype into the type
    // string, so the header written later still names the right subtype.
    std::shared_ptr<PVAnnotation> annotation(new PVAnnotation(PVAnnotationTypeUndefined));
    annotation->readAnnotationDictionary(dictionary, annotsArray);
    return annotation;
}

std::shared_ptr<PVAnnotation> PVAnnotation::makeEmpty() const
{
    return std::shared_ptr<PVAnnotation>(new PVAnnotation(PVAnnotationTypeUndefined));
}

// Maps a type to the /Subtype name used in PDF. Two names differ from the constant: a note is
// "Text" and a shape starts as "Square". A type without a name gives a null string.
QString PVAnnotation::typeStringForType(quint64 type)
{
    switch (type) {
    case PVAnnotationTypeLink: return QStringLiteral("Link");
    case PVAnnotationTypeHighlight: return QStringLiteral("Highlight");
    case PVAnnotationTypeFreeText: return QStringLiteral("FreeText");
    case PVAnnotationTypeInk: return QStringLiteral("Ink");
    case PVAnnotationTypeShape: return QStringLiteral("Square");
    case PVAnnotationTypeLine: return QStringLiteral("Line");
    case PVAnnotationTypeNote: return QStringLiteral("Text");
    case PVAnnotationTypeStamp: return QStringLiteral("Stamp");
    case PVAnnotationTypeCaret: return QStringLiteral("Caret");
    case PVAnnotationTypeRichMedia: return QStringLiteral("RichMedia");
    case PVAnnotationTypeScreen: return QStringLiteral("Screen");
    case PVAnnotationTypeWidget: return QStringLiteral("Widget");
    case PVAnnotationTypeFile: return QStringLiteral("FileAttachment");
    case PVAnnotationTypePolygon: return QStringLiteral("Polygon");
    case PVAnnotationTypeWatermark: return QStringLiteral("Watermark");
    default: return {};
    }
}

// ---- Model ----------------------------------------------------------------------------------------

QStringList PVAnnotation::propertyKeysInFormat(const QString &format) const
{
    // Lists what is saved and copied, by format. The dirty flag, the editable setting and the
    // document provider are no keys, so copyAnnotation() carries them over by hand. A new key also
    // needs its branch in valueForKey() and setValueForKey().
    QStringList keys{QStringLiteral("type"),     QStringLiteral("typeString"),  QStringLiteral("boundingBox"),
                     QStringLiteral("rects"),    QStringLiteral("indexOnPage"), QStringLiteral("popupIndex"),
                     QStringLiteral("page"),     QStringLiteral("deleted"),     QStringLiteral("color"),
                     QStringLiteral("alpha"),    QStringLiteral("fillColor"),   QStringLiteral("contents"),
                     QStringLiteral("name"),     QStringLiteral("user"),        QStringLiteral("lineWidth"),
                     QStringLiteral("borderStyle"), QStringLiteral("dashArray"), QStringLiteral("lastModified"),
                     QStringLiteral("creationDate"), QStringLiteral("rotation"), QStringLiteral("flags")};
    // An empty format means the full in-memory set; these entries describe the running state and
    // are kept out of the named formats.
    if (format.isEmpty())
        keys << QStringLiteral("previousIndexOnPage") << QStringLiteral("overlay") << QStringLiteral("hasAppearanceStream")
             << QStringLiteral("userInfo");
    // Copies and side files keep which objects of the file an annotation stands for, so that a
    // save finds them by identity.
    if (format.isEmpty() || format == keyedArchiveFormat())
        keys << QStringLiteral("objectReference") << QStringLiteral("popupReference") << QStringLiteral("previousObjectReference");
    return keys;
}

std::optional<QVariantMap> PVAnnotation::migrateExternalRepresentation(const QVariantMap &representation, const QString &,
                                                                       quint64 fromVersion) const
{
    QVariantMap migrated = representation;
    // Archives before version 2 carried no usable flags; new annotations print.
    if (fromVersion < 2)
        migrated.insert(QStringLiteral("flags"), 4);
    return migrated;
}

// Supplies the conversions between members and plain lists that a text format can hold. The
// helpers are static, so the lambdas below use them without capturing, and the transformers are
// built once.
std::shared_ptr<PVValueTransformer> PVAnnotation::transformerForKey(const QString &key) const
{
    // The list is x, y, width and height, unlike the corner pairs of a PDF rectangle. A value that
    // already is a rectangle passes unchanged, and a list of any length but four gives an invalid
    // value.
    static const auto rectFromList = [](const QVariant &value) -> QVariant {
        if (value.typeId() == QMetaType::QRectF)
            return value;
        const QVariantList numbers = value.toList();
        if (numbers.size() != 4)
            return {};
        return QRectF(numbers.at(0).toDouble(), numbers.at(1).toDouble(), numbers.at(2).toDouble(), numbers.at(3).toDouble());
    };
    static const auto listFromRect = [](const QVariant &value) -> QVariant {
        const QRectF rect = value.toRectF();
        return QVariantList{rect.x(), rect.y(), rect.width(), rect.height()};
    };
    static const auto colors = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            if (value.typeId() == QMetaType::QColor)
                return value;
            const QVariantList parts = value.toList();
            // Four parts from 0 to 1, in the order red, green, blue, alpha: opaque red is [1, 0,
            // 0, 1].
            if (parts.size() != 4)
                return {};
            return QColor::fromRgbF(float(parts.at(0).toDouble()), float(parts.at(1).toDouble()), float(parts.at(2).toDouble()),
                                    float(parts.at(3).toDouble()));
        },
        [](const QVariant &value) -> QVariant {
            if (!value.value<QColor>().isValid())
                return {};
            const QColor color = value.value<QColor>().toRgb();
            return QVariantList{color.redF(), color.greenF(), color.blueF(), color.alphaF()};
        });
    static const auto rect = PVValueTransformer::reversibleTransformerWithForwardBlock(rectFromList, listFromRect);
    static const auto rects = PVValueTransformer::reversibleTransformerWithForwardBlock(
        [](const QVariant &value) -> QVariant {
            QVariantList out;
            // A malformed item still adds an invalid entry, so the other rectangles keep their
            // positions; setValueForKey() later reads it as an empty rectangle.
            for (const QVariant &item : value.toList())
                out << rectFromList(item);
            return out;
        },
        [](const QVariant &value) -> QVariant {
            QVariantList out;
            for (const QVariant &item : value.toList())
                out << listFromRect(item);
            return out;
        });
    if (key == QLatin1String("color") || key == QLatin1String("fillColor"))
        return colors;
    if (key == QLatin1String("boundingBox"))
        return rect;
    if (key == QLatin1String("rects"))
        return rects;
    return PVModel::transformerForKey(key);
}

QVariant PVAnnotation::valueForKey(const QString &key) const
{
    // Distinguishes a known property that has no value, which gives the null marker, from an
    // unknown key, which falls through to an invalid QVariant at the end.
    auto nullable = [](const QVariant &value, bool isNull) { return isNull ? PVModel::nullMarker() : value; };
    if (key == QLatin1String("type")) return QVariant::fromValue(m_type);
    if (key == QLatin1String("typeString")) return nullable(m_typeString, m_typeString.isNull());
    if (key == QLatin1String("boundingBox")) return m_boundingBox;
    if (key == QLatin1String("rects")) {
        QVariantList list;
        for (const QRectF &rect : m_rects)
            list << rect;
        return list;
    }
    if (key == QLatin1String("indexOnPage")) return m_indexOnPage;
    if (key == QLatin1String("popupIndex")) return m_popupIndex;
    if (key == QLatin1String("previousIndexOnPage")) return m_previousIndexOnPage;
    // References as [number, generation], none for a null one.
    const auto referenceList = [](const PVPDFReference &reference) {
        return reference.isNull() ? QVariant() : QVariant(QVariantList{reference.number, reference.generation});
    };
    if (key == QLatin1String("objectReference")) return referenceList(m_objectReference);
    if (key == QLatin1String("popupReference")) return referenceList(m_popupReference);
    if (key == QLatin1String("previousObjectReference")) return referenceList(m_previousObjectReference);
    if (key == QLatin1String("page")) return QVariant::fromValue(m_page);
    if (key == QLatin1String("deleted")) return m_deleted;
    if (key == QLatin1String("overlay")) return m_overlay;
    if (key == QLatin1String("hasAppearanceStream")) return m_hasAppearanceStream;
    if (key == QLatin1String("color")) return nullable(m_color, !m_color.isValid());
    if (key == QLatin1String("fillColor")) return nullable(m_fillColor, !m_fillColor.isValid());
    if (key == QLatin1String("alpha")) return m_alpha;
    if (key == QLatin1String("contents")) return m_contents;
    if (key == QLatin1String("name")) return nullable(m_name, m_name.isNull());
    if (key == QLatin1String("user")) return nullable(m_user, m_user.isNull());
    if (key == QLatin1String("lineWidth")) return m_lineWidth;
    if (key == QLatin1String("borderStyle")) return int(m_borderStyle);
    if (key == QLatin1String("dashArray")) {
        QVariantList list;
        for (const double value : m_dashArray)
            list << value;
        return list;
    }
    if (key == QLatin1String("lastModified")) return nullable(m_lastModified, !m_lastModified.isValid());
    if (key == QLatin1String("creationDate")) return nullable(m_creationDate, !m_creationDate.isValid());
    if (key == QLatin1String("rotation")) return m_rotation;
    if (key == QLatin1String("flags")) return QVariant::fromValue(m_flags);
    if (key == QLatin1String("userInfo")) return m_userInfo;
    return {};
}

// Writes the members directly, bypassing the setters: nothing is marked dirty, no date changes and
// the bounding box is not recalculated. Code that restores an annotation this way has to set the
// dirty flag itself. An unknown key is ignored.
void PVAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("type")) m_type = value.toULongLong();
    else if (key == QLatin1String("typeString")) m_typeString = value.toString();
    else if (key == QLatin1String("boundingBox")) m_boundingBox = value.toRectF();
    else if (key == QLatin1String("rects")) {
        m_rects.clear();
        for (const QVariant &rect : value.toList())
            m_rects << rect.toRectF();
    } else if (key == QLatin1String("indexOnPage")) m_indexOnPage = value.toLongLong();
    else if (key == QLatin1String("popupIndex")) m_popupIndex = value.toLongLong();
    else if (key == QLatin1String("previousIndexOnPage")) m_previousIndexOnPage = value.toLongLong();
    else if (key == QLatin1String("objectReference") || key == QLatin1String("popupReference")
             || key == QLatin1String("previousObjectReference")) {
        // Anything but a number and generation pair resets the reference to null, which also
        // covers the invalid value that valueForKey() gives for a null reference.
        const QVariantList parts = value.toList();
        const PVPDFReference reference = parts.size() == 2 ? PVPDFReference{parts.at(0).toLongLong(), parts.at(1).toLongLong()} : PVPDFReference();
        (key == QLatin1String("objectReference") ? m_objectReference
         : key == QLatin1String("popupReference") ? m_popupReference : m_previousObjectReference) = reference;
    }
    else if (key == QLatin1String("page")) m_page = value.toULongLong();
    else if (key == QLatin1String("deleted")) m_deleted = value.toBool();
    else if (key == QLatin1String("overlay")) m_overlay = value.toBool();
    else if (key == QLatin1String("hasAppearanceStream")) m_hasAppearanceStream = value.toBool();
    else if (key == QLatin1String("color")) m_color = value.value<QColor>();
    else if (key == QLatin1String("fillColor")) m_fillColor = value.value<QColor>();
    else if (key == QLatin1String("alpha")) m_alpha = value.toDouble();
    else if (key == QLatin1String("contents")) m_contents = value.toString();
    else if (key == QLatin1String("name")) m_name = value.toString();
    else if (key == QLatin1String("user")) m_user = value.toString();
    else if (key == QLatin1String("lineWidth")) m_lineWidth = value.toDouble();
    else if (key == QLatin1String("borderStyle")) m_borderStyle = PVAnnotationBorderStyle(std::clamp(value.toInt(), 0, 6));
    else if (key == QLatin1String("dashArray")) {
        m_dashArray.clear();
        for (const QVariant &number : value.toList())
            m_dashArray << number.toDouble();
    } else if (key == QLatin1String("lastModified")) m_lastModified = value.toDateTime();
    else if (key == QLatin1String("creationDate")) m_creationDate = value.toDateTime();
    else if (key == QLatin1String("rotation")) m_rotation = quint32(value.toUInt() % 1024);
    else if (key == QLatin1String("flags")) m_flags = value.toULongLong();
    else if (key == QLatin1String("userInfo")) m_userInfo = value.toMap();
}

// ---- Properties ---------------------------------------------------------------------------------

quint64 PVAnnotation::absolutePage() const
{
    // The stored page counts within one document provider; the offset of that provider turns it
    // into a page of the whole document. Page 2 of a provider that starts at 10 is 12. Without a
    // provider or document the offset is 0.
    const auto provider = documentProvider();
    PVDocument *owner = provider ? provider->document() : nullptr;
    return m_page + (owner ? owner->pageOffsetForDocumentProvider(provider.get()) : 0);
}

PVDocument *PVAnnotation::document() const
{
    const auto provider = documentProvider();
    return provider ? provider->document() : nullptr;
}

// The early return keeps a call with the current value from marking the annotation as edited,
// which would cause a needless save. The setters below follow the same pattern.
void PVAnnotation::setBoundingBox(const QRectF &rect)
{
    if (rect == m_boundingBox)
        return;
    m_boundingBox = rect;
    setDirty(true);
}

void PVAnnotation::setRects(const QList<QRectF> &rects)
{
    // An empty list is never taken as "unchanged": setting it marks the annotation dirty even if
    // there were no rectangles before.
    if (rects == m_rects && !rects.isEmpty())
        return;
    m_rects = rects;
    setDirty(true);
}

void PVAnnotation::setColor(const QColor &color)
{
    // The colour is compared in its stored, opaque form, so a colour that differs in nothing but
    // transparency is no change. Use setAlpha() for the opacity.
    const QColor stored = pvAnnotationOpaque(color);
    if (stored == m_color && stored.isValid() == m_color.isValid())
        return;
    m_color = stored;
    setDirty(true);
}

void PVAnnotation::setFillColor(const QColor &color)
{
    // A fully transparent fill is stored as no fill at all; otherwise making it opaque would turn
    // it into solid black. This is also how an empty /IC array from the file ends up as "no fill".
    const QColor stored = color.isValid() && color.alpha() == 0 ? QColor() : pvAnnotationOpaque(color);
    // While an annotation is being read or copied the comparison is skipped, so the value is
    // stored and the dirty flag set even if nothing differs.
    if (stored == m_fillColor && stored.isValid() == m_fillColor.isValid() && !m_isInitializing)
        return;
    m_fillColor = stored;
    setDirty(true);
}

// Joins the opaque colour with the separate opacity for drawing. No colour stays invalid, so a
// caller can choose its own fallback as prepareBorderStyleInContext() does.
QColor PVAnnotation::colorWithAlpha() const
{
    if (!m_color.isValid())
        return {};
    QColor color = m_color.toRgb();
    color.setAlphaF(float(m_alpha));
    return color;
}

QColor PVAnnotation::fillColorWithAlpha() const
{
    if (!m_fillColor.isValid())
        return {};
    QColor color = m_fillColor.toRgb();
    color.setAlphaF(float(m_alpha));
    return color;
}

void PVAnnotation::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    setDirty(true);
}

void PVAnnotation::setLineWidth(double lineWidth)
{
    if (lineWidth == m_lineWidth)
        return;
    m_lineWidth = lineWidth;
    // The width is stored before the box is recalculated, since a kind whose box depends on its
    // stroke needs the new value.
    recalculateBoundingBox();
    setDirty(true);
}

void PVAnnotation::setContents(const QString &contents)
{
    // Setting empty contents marks the annotation dirty even when they were empty already.
    if (contents == m_contents && !contents.isEmpty())
        return;
    m_contents = contents;
    setDirty(true);
}

void PVAnnotation::setName(const QString &name)
{
    // A null name counts as a change each time, while an empty but non-null one is compared as
    // usual.
    if (name == m_name && !name.isNull())
        return;
    m_name = name;
    setDirty(true);
}

void PVAnnotation::setDeleted(bool deleted)
{
    if (deleted == m_deleted)
        return;
    m_deleted = deleted;
    setDirty(true);
}

void PVAnnotation::setDirty(bool dirty)
{
    // While the flag is already set, a further edit returns here, so the date is that of the edit
    // that first made the annotation dirty.
    if (dirty == m_dirty)
        return;
    m_dirty = dirty;
    // The date of the edit: clearing the flag (after loading or saving) keeps the date the file
    // or the edit gave.
    if (dirty && !m_isInitializing)
        m_lastModified = QDateTime::currentDateTimeUtc();
}

bool PVAnnotation::isEqualToAnnotation(const PVAnnotation &other) const
{
    // Providers are compared by ownership: they are the same when neither orders before the other,
    // so two annotations without a provider match as well. Contents, colours and dates play no
    // part, and boxes are compared with Qt's tolerance for rounding.
    return m_page == other.m_page && m_boundingBox == other.m_boundingBox && m_type == other.m_type
           && !m_documentProvider.owner_before(other.m_documentProvider) && !other.m_documentProvider.owner_before(m_documentProvider);
}

// Copies by way of the key-value model into a new object from makeEmpty(). The copy still claims
// the same index and file references as its source; callers that need a separate annotation must
// clear these, as copyAndDeleteOriginalIfNeeded() and copyToClipboard() do.
std::shared_ptr<PVAnnotation> PVAnnotation::copyAnnotation() const
{
    std::shared_ptr<PVAnnotation> copy = makeEmpty();
    // The flag keeps anything that marks the copy dirty in between from replacing its modification
    // date with the current time.
    copy->m_isInitializing = true;
    copy->setValuesFromDictionary(dictionaryValue());
    copy->m_isInitializing = false;
    // These three are not among the property keys, so the dictionary does not bring them along.
    copy->m_dirty = m_dirty;
    copy->m_editable = m_editable;
    copy->m_documentProvider = m_documentProvider;
    return copy;
}

// Prepares an annotation for editing: one that is in the file is replaced by a copy and marked
// deleted, one not yet saved is returned as it is. Callers must go on with the returned pointer.
// The object has to be owned by a shared_ptr, as shared_from_this() throws otherwise.
std::shared_ptr<PVAnnotation> PVAnnotation::copyAndDeleteOriginalIfNeeded()
{
    if (!document())
        PVLogWarning(QStringLiteral("Document is not set for annotation %1!").arg(description()));
    if (m_indexOnPage < 0)
        return shared_from_this();
    std::shared_ptr<PVAnnotation> copy = copyAnnotation();
    // The copy is new to the file but remembers what it replaces: with an original at index 3 it
    // gets the previous index 3 and the index -1, which stands for "not saved".
    copy->m_previousIndexOnPage = m_indexOnPage;
    copy->m_indexOnPage = -1;
    copy->m_popupIndex = -1;
    // The copy replaces the original's object and takes over its pop-up (still in the file).
    copy->m_previousObjectReference = m_objectReference;
    copy->m_objectReference = {};
    copy->setDirty(true);
    // The original is marked deleted before the notification goes out, so observers already see
    // the final state of both objects. The copy is not yet in the parser's list at that moment.
    setDeleted(true);
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(
        kPVAnnotationChangedNotification, QVariant::fromValue(copy),
        {{kPVAnnotationChangedNotificationOriginalAnnotationKey, QVariant::fromValue(shared_from_this())}});
    // The copy joins the page, so that it is shown and saved in the original's place.
    if (const auto provider = documentProvider(); provider && provider->annotationParser())
        provider->annotationParser()->addAnnotations({copy}, m_page);
    return copy;
}

QString PVAnnotation::infoDescription() const
{
    // The text shown for an annotation is its own contents, or the localized name of its type when
    // it has none.
    return m_contents.isEmpty() ? PVLocalize(m_typeString) : m_contents;
}

// ---- Drawing ------------------------------------------------------------------------------------

void PVAnnotation::drawInContext(QPainter &painter) const
{
    // A deleted annotation stays in memory until the file is saved, so drawing has to leave it
    // out.
    if (m_deleted)
        return;
    drawBorderInContext(painter);
    // A subtype without a kind of its own shows what the file drew for it.
    if (instanceSupportedTypes().isEmpty() && m_hasAppearanceStream && (m_flags & 1) == 0)
        PVPageRenderer::sharedPageRenderer()->renderAppearanceStream(*this, painter);
}

void PVAnnotation::drawInContextWithOptions(QPainter &painter, const QVariantMap &) const
{
    drawInContext(painter);
}

void PVAnnotation::drawBorderInContext(QPainter &painter) const
{
    if (m_borderStyle == PVAnnotationBorderStyleNone)
        return;
    // Saved and restored because the pen and brush set here would otherwise leak into what the
    // caller paints next.
    painter.save();
    prepareBorderStyleInContext(painter);
    painter.setBrush(Qt::NoBrush);
    const double half = m_lineWidth / 2;
    // The path is moved inwards by half the line width so that the stroke ends at the box edge. A
    // box 100 wide with a line of 4 draws a path 96 wide, whose stroke covers 100.
    painter.drawRect(m_boundingBox.normalized().adjusted(half, half, -half, -half));
    painter.restore();
}

// Renders the annotation into a transparent image of the given logical size, keeping its
// proportions. An empty or non-finite box, a size outside 1 to 16384, or margins that leave no
// room give a null image, so callers must check for one.
QImage PVAnnotation::imageWithSize(const QSizeF &size, const QVariantMap &options) const
{
    const QRectF box = m_boundingBox.normalized();
    // Nothing to fit: an empty box would scale without bound.
    if (box.width() <= 0 || box.height() <= 0 || !std::isfinite(box.width()) || !std::isfinite(box.height()) || size.width() < 1
        || size.height() < 1 || size.width() > 16384 || size.height() > 16384)
        return {};
    const bool centered = options.value(kPVAnnotationDrawCentered).toBool();
    const QMarginsF margin = options.value(kPVAnnotationMargin).value<QMarginsF>();
    const double usableWidth = size.width() - margin.left() - margin.right();
    const double usableHeight = size.height() - margin.top() - margin.bottom();
    if (usableWidth <= 0 || usableHeight <= 0)
        return {};
    // The smaller ratio makes the whole box fit: a box of 200 by 100 in a usable area of 100 by
    // 100 is scaled by 0.5 to 100 by 50.
    const double scale = std::min(usableWidth / box.width(), usableHeight / box.height());
    const double screenScale = PVScreenScale();
    QImage image(QSize(int(std::ceil(size.width() * screenScale)), int(std::ceil(size.height() * screenScale))),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that painting is done in logical units while the image
    // holds the higher number of real pixels.
    image.setDevicePixelRatio(screenScale);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // These two steps turn the painter's downward y axis into the upward one of PDF. The
    // transformations apply to a point in reverse order of the calls: the box is first moved to
    // the origin, then scaled, then shifted by margin and centring, and flipped last, so the order
    // must stay.
    painter.translate(0, size.height());
    painter.scale(1, -1);
    // The free space is split evenly: in the example of a 50 high result in an area of 100, the
    // shift is 25. Without this option the drawing sits at the lower left margin.
    if (centered)
        painter.translate(std::max(0.0, (usableWidth - scale * box.width()) / 2), std::max(0.0, (usableHeight - scale * box.height()) / 2));
    // In the flipped space the bottom margin is the one at the origin.
    painter.translate(margin.left(), margin.bottom());
    painter.scale(scale, scale);
    painter.translate(-box.x(), -box.y());
    drawInContextWithOptions(painter, options);
    painter.end();
    return image;
}

void PVAnnotation::setAbsolutePage(quint64 absolutePage)
{
    const auto provider = documentProvider();
    PVDocument *owner = provider ? provider->document() : nullptr;
    const quint64 offset = owner ? owner->pageOffsetForDocumentProvider(provider.get()) : 0;
    // The reverse of absolutePage(): with an offset of 10, page 12 becomes 2. The value is
    // unsigned, so a page before the offset is set to 0 instead of wrapping to a huge number. The
    // annotation is not marked dirty.
    m_page = absolutePage >= offset ? absolutePage - offset : 0;
}

quint64 PVAnnotation::pageRotation() const
{
    const auto provider = documentProvider();
    const auto info = provider ? provider->pageInfoForPage(m_page) : nullptr;
    // Without a provider or page information the page counts as unrotated.
    return info ? info->pageRotation() : 0;
}

QRectF PVAnnotation::rectForPageRect(const QRectF &viewBounds) const
{
    const auto provider = documentProvider();
    const auto info = provider ? provider->pageInfoForPage(m_page) : nullptr;
    // Without a page or with an empty page or view rectangle there is no scale to convert by, so
    // the result is an empty rectangle.
    if (!info || viewBounds.isEmpty() || info->pageRect().isEmpty())
        return {};
    const QRectF view = PVConvertPDFRectToViewRect(int(info->pageRotation()), m_boundingBox.normalized(), info->pageRect(), viewBounds);
    return view.normalized();
}

bool PVAnnotation::hitTest(const QPointF &point) const
{
    const QRectF box = m_boundingBox.normalized();
    // The point is in page coordinates, not view coordinates, and the edges count as inside.
    // Normalizing first lets a box stored with negative width or height be hit too.
    return point.x() >= box.left() && point.x() <= box.right() && point.y() >= box.top() && point.y() <= box.bottom();
}

std::partial_ordering PVAnnotation::compareByPositionOnPage(const PVAnnotation &other) const
{
    const QRectF mine = m_boundingBox.normalized(), theirs = other.m_boundingBox.normalized();
    // In PDF space the upper edge is y plus height, so the box with the larger sum lies higher on
    // the page and sorts first: a top of 700 comes before one of 500. The values are compared
    // exactly, without tolerance.
    const double myTop = mine.y() + mine.height(), theirTop = theirs.y() + theirs.height();
    if (myTop != theirTop)
        return myTop > theirTop ? std::partial_ordering::less : std::partial_ordering::greater;
    if (mine.x() != theirs.x())
        return mine.x() > theirs.x() ? std::partial_ordering::less : std::partial_ordering::greater;
    return std::partial_ordering::equivalent;
}

// Checks the numbers that feed drawing and writing for infinity and NaN, which have no form in PDF
// syntax. One bad value in any rectangle, point or dash is enough to fail; empty lists pass.
bool PVAnnotation::hasFiniteGeometry() const
{
    const auto finiteRect = [](const QRectF &rect) {
        return std::isfinite(rect.x()) && std::isfinite(rect.y()) && std::isfinite(rect.width()) && std::isfinite(rect.height());
    };
    if (!finiteRect(m_boundingBox) || !std::isfinite(m_lineWidth) || !std::isfinite(m_alpha))
        return false;
    for (const QRectF &rect : m_rects)
        if (!finiteRect(rect))
            return false;
    for (const QPointF &point : m_points)
        if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
            return false;
    for (const double dash : m_dashArray)
        if (!std::isfinite(dash))
            return false;
    return true;
}

QString PVAnnotation::description() const
{
    QString text = QStringLiteral("<%1 %2: type:%3(%4)")
                       .arg(className(), QStringLiteral("0x%1").arg(quintptr(this), 0, 16))
                       .arg(m_type)
                       .arg(m_typeString);
    if (m_dirty) text += QStringLiteral(" DIRTY");
    if (m_deleted) text += QStringLiteral(" DELETED");
    if (isOverlay()) text += QStringLiteral(" OVERLAY");
    if (isEditable()) text += QStringLiteral(" EDITABLE");
    // Long contents are cut to 200 characters to keep log lines readable.
    if (!m_contents.isEmpty()) text += QStringLiteral(" contents:%1").arg(m_contents.left(200));
    if (!m_name.isEmpty()) text += QStringLiteral(" name:%1").arg(m_name);
    text += m_indexOnPage < 0 ? QStringLiteral(" indexOnPage:<NONE YET - NOT SAVED>") : QStringLiteral(" indexOnPage:%1").arg(m_indexOnPage);
    if (m_popupIndex > 0) text += QStringLiteral(" popupIndex:%1").arg(m_popupIndex);
    if (!m_boundingBox.isNull())
        text += QStringLiteral(" boundingBox:") + PVStringFromRect(m_boundingBox);
    if (m_rotation != 0) text += QStringLiteral(" rotation:%1").arg(m_rotation);
    if (m_alpha < 1) text += QString::asprintf(" alpha:%.1f", m_alpha);
    const auto colorText = [](const QColor &color) {
        const QString closest = PVColor::fromQColor(color).closestAnnotationColorName();
        return QStringLiteral("%1 (%2)").arg(closest.isEmpty() ? closest : closest.at(0).toUpper() + closest.mid(1), color.name(QColor::HexArgb));
    };
    if (m_color.isValid()) text += QStringLiteral(" color:") + colorText(m_color);
    if (m_fillColor.isValid()) text += QStringLiteral(" fillColor:") + colorText(m_fillColor);
    if (m_lineWidth > 0) text += QString::asprintf(" lineWidth:%.1f", m_lineWidth);
    if (!m_user.isEmpty()) text += QStringLiteral(" user %1").arg(m_user);
    if (m_lastModified.isValid()) text += QStringLiteral(" lastmodified: %1").arg(m_lastModified.toString(Qt::ISODate));
    if (m_creationDate.isValid()) text += QStringLiteral(" creationDate: %1").arg(m_creationDate.toString(Qt::ISODate));
    // The largest page number stands for "no page set" and is left out.
    if (m_page != std::numeric_limits<quint64>::max()) text += QStringLiteral(" page:%1").arg(m_page);
    if (PVDocument *owner = document()) text += QStringLiteral(" document: %1").arg(owner->UID());
    // The details come from descriptionDetails(), so a subclass can add its own part before the
    // closing bracket.
    return text + descriptionDetails() + QStringLiteral(">");
}

// ---- Clipboard ----------------------------------------------------------------------------------

bool PVAnnotation::copyToClipboard() const
{
    // A copy is used because its position and file identity are changed below, which must not
    // touch the annotation on the page.
    const std::shared_ptr<PVAnnotation> copy = copyAnnotation();
    // Written before those changes, so the text describes the annotation as it is on its page.
    const QByteArray text = QJsonDocument::fromVariant(copy->externalRepresentationInFormat(PVModel::jsonFormat())).toJson(QJsonDocument::Indented);
    copy->m_previousIndexOnPage = m_indexOnPage;
    if (copy->m_type == PVAnnotationTypeStamp) {
        // A stamp is turned back by the page's rotation around its centre, so the archived box no
        // longer depends on the page it came from. With a rotation of 90 the box is turned by -90,
        // which swaps its width and height.
        if (const quint64 rotation = pageRotation(); rotation != 0)
            copy->m_boundingBox = PVRotateRectAroundCenter(-int(rotation), copy->m_boundingBox).normalized();
    }
    // The archive must not name objects of this file: pasted elsewhere, the same numbers would
    // point to unrelated objects.
    copy->m_indexOnPage = -1;
    copy->m_objectReference = {};
    copy->m_popupReference = {};
    copy->m_previousObjectReference = {};
    OVError error;
    const QByteArray archive = copy->archivedData(&error);
    auto *mime = new QMimeData;
    mime->setText(QString::fromUtf8(text));
    if (archive.isEmpty())
        PVLogWarning(QStringLiteral("Archived to copyToClipboard failed: %1").arg(error.title()));
    else
        mime->setData(kPVAnnotationPasteboardType, archive);
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (!clipboard) {
        // The clipboard takes ownership of the data in setMimeData(); with no clipboard it still
        // belongs to this method and has to be deleted here.
        delete mime;
        return false;
    }
    clipboard->setMimeData(mime);
    return !archive.isEmpty();
}

std::shared_ptr<PVAnnotation> PVAnnotation::annotationFromClipboard(const PVOverrideClassNames &overrides)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const QMimeData *mime = clipboard ? clipboard->mimeData() : nullptr;
    // Content of another kind, the plain text form included, is no annotation and gives null.
    if (!mime || !mime->hasFormat(kPVAnnotationPasteboardType))
        return nullptr;
    return annotationFromPasteboardData(mime->data(kPVAnnotationPasteboardType), overrides);
}

std::shared_ptr<PVAnnotation> PVAnnotation::annotationFromPasteboardData(const QByteArray &data, const PVOverrideClassNames &overrides)
{
    // The archive names its class, and this static method may run before any annotation has been
    // constructed, so the classes are registered here first.
    PVRegisterAnnotationClasses();
    // Clipboard data can come from any program, so its size is limited before it is decoded. Empty
    // data is ignored silently, oversized data with a warning.
    if (data.isEmpty() || data.size() > kPVPasteboardMaxSize) {
        if (!data.isEmpty())
            PVLogWarning(QStringLiteral("Ignoring pasted annotation data of %1 bytes.").arg(data.size()));
        return nullptr;
    }
    OVError error;
    std::unique_ptr<PVModel> model = PVModel::modelWithArchivedData(data, QStringLiteral("PVAnnotation"), &error, overrides);
    // The archive could hold another model class. On a failed cast the unique_ptr still owns the
    // object and frees it on return.
    auto *annotation = dynamic_cast<PVAnnotation *>(model.get());
    if (!annotation) {
        PVLogWarning(QStringLiteral("Pasted data is no annotation: %1").arg(error.title()));
        return nullptr;
    }
    // Ownership passes from the unique_ptr to the shared_ptr. Releasing comes after the check so
    // that nothing leaks, and before the shared_ptr takes over so that the object has one owner.
    model.release();
    std::shared_ptr<PVAnnotation> pasted(annotation);
    // A pasted annotation is new: it has no place in a file and no pop-up, and it is shown even if
    // its source was deleted.
    pasted->m_indexOnPage = -1;
    pasted->m_popupIndex = -1;
    pasted->m_deleted = false;
    pasted->m_editable.reset();
    return pasted;
}

// Sets the pen for a border from colour, opacity, width and dashes, and leaves the brush to the
// caller. Without a colour the border is black. Mitred joins keep the corners of a rectangle
// sharp.
void PVAnnotation::prepareBorderStyleInContext(QPainter &painter) const
{
    QPen pen(colorWithAlpha().isValid() ? colorWithAlpha() : QColor(Qt::black));
    pen.setWidthF(m_lineWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    const QList<double> lengths = borderDashLengths();
    if (!lengths.isEmpty()) {
        // Qt counts dash lengths in pen widths and wants them in pairs; an odd PDF pattern
        // repeats itself, so it is written twice.
        const double width = m_lineWidth > 0 && std::isfinite(m_lineWidth) ? m_lineWidth : 1.0;
        QList<qreal> pattern;
        // A length that is zero, negative or not finite becomes a tiny dash, as Qt needs usable
        // positive entries. A length of 6 with a pen 2 wide gives 3.
        for (const double length : lengths)
            pattern << (std::isfinite(length) && length > 0 ? length / width : 0.01);
        // The pattern [3 1 2] is thus written as [3 1 2 3 1 2]. The explicit copy avoids appending
        // the list to itself while it grows.
        if (pattern.size() % 2)
            pattern += QList<qreal>(pattern);
        pen.setDashPattern(pattern);
        pen.setDashOffset(0);
    }
    painter.setPen(pen);
}

// Gives the dash and gap lengths in page units, scaled with the line width; an empty list means a
// solid line. A single entry serves as dash and gap alike: {3} with a width of 2 gives {6, 6}. A
// dashed border without entries uses 30 widths for each.
QList<double> PVAnnotation::borderDashLengths() const
{
    if (m_borderStyle != PVAnnotationBorderStyleDashed)
        return {};
    if (m_dashArray.isEmpty())
        return {30 * m_lineWidth, 30 * m_lineWidth};
    if (m_dashArray.size() == 1)
        return {m_dashArray.first() * m_lineWidth, m_dashArray.first() * m_lineWidth};
    QList<double> lengths;
    for (const double value : m_dashArray)
        lengths << value * m_lineWidth;
    return lengths;
}

// ---- Writing ------------------------------------------------------------------------------------

QList<QByteArray> PVAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &) const
{
    // The base class has no PDF form of its own and writes nothing.
    return {};
}

QByteArray PVAnnotation::pdfMutableDataRepresentationHeader() const
{
    // Opens the annotation's dictionary without closing it, for example
    // "<</Type/Annot/Subtype/Highlight /F 4". The caller appends further entries and has to add
    // the closing ">>".
    return "<</Type/Annot/Subtype" + PVPDFName(m_typeString) + " /F " + QByteArray::number(m_flags);
}

QString PVAnnotation::pdfRectString() const
{
    return QStringLiteral("/Rect %1").arg(PVStringFromRect(m_boundingBox));
}

QString PVAnnotation::pdfColorStringWithKey(const QString &key, const QColor &color)
{
    // No colour or a fully transparent one writes no entry, so the key is missing from the
    // dictionary instead of reading as black.
    if (!color.isValid() || color.alpha() == 0)
        return {};
    // PDF colour arrays carry no opacity, so only three components are written: opaque red under
    // the key C is "/C [1.000 0.000 0.000]".
    const QColor rgb = color.toRgb();
    return QStringLiteral("/%1 %2").arg(key, QString::asprintf("[%.3f %.3f %.3f]", rgb.redF(), rgb.greenF(), rgb.blueF()));
}

QString PVAnnotation::pdfColorWithAlphaString() const
{
    // Full opacity is the PDF default, so /CA is written only for other values; half transparent
    // red gives "/C [1.000 0.000 0.000] /CA 0.500".
    if (m_alpha == 1.0)
        return pdfColorString();
    if (!m_color.isValid())
        return {};
    const QColor rgb = m_color.toRgb();
    return QString::asprintf("/C [%.3f %.3f %.3f] /CA %.3f", rgb.redF(), rgb.greenF(), rgb.blueF(), m_alpha);
}

// Writes eight numbers, four corners, per rectangle. A rectangle wider than high goes row by row
// from the upper edge, any other column by column from the left. rectsFromQuadPointsInArray()
// recovers the same rectangle from either order, so a change here must be matched there.
QString PVAnnotation::pdfQuadPointsString() const
{
    QString out = QStringLiteral("[");
    for (const QRectF &rect : m_rects) {
        const QRectF r = rect.normalized();
        const QList<QPointF> points = r.width() > r.height()
                                          ? QList<QPointF>{{r.left(), r.bottom()}, {r.right(), r.bottom()}, {r.left(), r.top()}, {r.right(), r.top()}}
                                          : QList<QPointF>{{r.left(), r.top()}, {r.left(), r.bottom()}, {r.right(), r.top()}, {r.right(), r.bottom()}};
        for (const QPointF &point : points)
            out += QString::asprintf("%.3f %.3f ", point.x(), point.y());
    }
    return out + QStringLiteral("]");
}

QString PVAnnotation::pdfBorderString() const
{
    // Styles without a letter, None and Unknown among them, write nothing, and the line width is
    // then not written either.
    const QString letter = pvAnnotationBorderLetter(m_borderStyle);
    if (letter.isEmpty())
        return {};
    return QString::asprintf("/BS <</Type /Border /W %.1f ", m_lineWidth) + QStringLiteral("/S/%1>>").arg(letter);
}

// For kinds that draw a stroke even without a border style: the width has to reach the file, so a
// solid style is written in place of the missing one. The width keeps up to six significant
// digits, so 0.25 stays 0.25.
QString PVAnnotation::pdfStrokeBorderString() const
{
    const QString border = pdfBorderString();
    if (!border.isEmpty())
        return border;
    return QStringLiteral("/BS <</Type /Border /W %1 /S/S>>").arg(QString::number(m_lineWidth, 'g', 6));
}

QString PVAnnotation::appearanceStreamDictForObjectNumber(quint64 objectNumber)
{
    // Object number 0 stands for "no appearance stream" and gives no entry.
    return objectNumber == 0 ? QString() : QStringLiteral("/AP<</N %1 0 R >>").arg(objectNumber);
}

// Builds the objects of the drawn appearance and records the stream's number in the options, from
// which appendEscapedContents() writes the /AP entry. It must therefore run before that method,
// with the same options.
QList<QByteArray> PVAnnotation::normalAppearanceWithOptions(QVariantMap &options) const
{
    const QRectF box = boundingBox().normalized();
    // Nothing is made for an empty box, when an appearance number is already given, or when the
    // caller names no first object number to count from.
    if (box.isEmpty() || options.contains(kPVRepresentationAPStreamNumber) || !options.contains(kPVRepresentationFirstObjectNumber))
        return {};
    const qint64 first = options.value(kPVRepresentationFirstObjectNumber).toLongLong();
    QList<QByteArray> bodies =
        PVDocumentParser::createAppearanceStreamWithRect(box, first, [this](QPainter &painter) { drawAppearance(painter); });
    // The number is recorded only if objects were made. With a first object number of 20 the
    // appearance is 21, and the dictionary gets "/AP<</N 21 0 R >>".
    if (!bodies.isEmpty())
        options.insert(kPVRepresentationAPStreamNumber, first + 1);
    return bodies;
}

// Appends the optional entries that annotations share to an open dictionary. Missing dates, a zero
// rotation and empty texts add nothing, so their keys are absent and read back as unset.
void PVAnnotation::appendEscapedContents(QByteArray &data, const QVariantMap &options) const
{
    if (options.contains(kPVRepresentationAPStreamNumber))
        data += appearanceStreamDictForObjectNumber(options.value(kPVRepresentationAPStreamNumber).toULongLong()).toLatin1();
    if (m_lastModified.isValid())
        data += "/M(" + PVDate::pv_PDFDateString(m_lastModified).toLatin1() + ")";
    if (m_creationDate.isValid())
        data += "/CreationDate(" + PVDate::pv_PDFDateString(m_creationDate).toLatin1() + ")";
    if (m_rotation != 0)
        data += "/Rotate " + QByteArray::number(m_rotation);
    data += PVEscapedStringDataForKey(m_contents, QStringLiteral("Contents"));
    data += PVEscapedStringDataForKey(m_user, QStringLiteral("T"));
    data += PVEscapedStringDataForKey(m_name, QStringLiteral("NM"));
}

// ---- Reading ------------------------------------------------------------------------------------

QRectF PVAnnotation::rectFromPDFArray(const OVPDFObject &array)
{
    if (array.count().value_or(0) != 4) {
        PVLogWarning(QStringLiteral("Invalid rect array (expected 4 elements, got %1)").arg(array.count().value_or(0)));
        return {};
    }
    // The file gives two opposite corners in any order. [50 60 10 20] first yields a size of -40
    // by -40, and normalizing turns it into a rectangle at (10, 20) of 40 by 40. An item that is
    // no number counts as 0.
    const double x1 = array.arrayItem(0).numberValue().value_or(0), y1 = array.arrayItem(1).numberValue().value_or(0);
    const double x2 = array.arrayItem(2).numberValue().value_or(0), y2 = array.arrayItem(3).numberValue().value_or(0);
    return QRectF(x1, y1, x2 - x1, y2 - y1).normalized();
}

QList<QRectF> PVAnnotation::rectsFromQuadPointsInArray(const OVPDFObject &array)
{
    const qint64 count = array.count().value_or(0);
    // Each quadrilateral takes eight numbers. If the count does not divide evenly the groups
    // cannot be told apart reliably, so the whole array is dropped. An empty array gives an empty
    // list without a warning.
    if (count % 8 != 0) {
        PVLogWarning(QStringLiteral("Invalid quad point array."));
        return {};
    }
    QList<QRectF> rects;
    for (qint64 group = 0; group + 8 <= count; group += 8) {
        double v[8];
        for (int i = 0; i < 8; ++i)
            v[i] = array.arrayItem(group + i).numberValue().value_or(0);
        // The minimum comes from the second and third point and the maximum from the first and
        // fourth. That works for both corner orders pdfQuadPointsString() writes: in each, the
        // inner two points together hold the smallest x and y, and the outer two the largest.
        const double minX = std::min(v[2], v[4]), minY = std::min(v[3], v[5]);
        const double maxX = std::max(v[0], v[6]), maxY = std::max(v[1], v[7]);
        rects << QRectF(minX, minY, maxX - minX, maxY - minY);
    }
    return rects;
}

void PVAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    // The base class needs nothing from the document itself, so the last parameter stays unnamed.
    readAnnotationDictionary(dictionary, annotsArray);
}

void PVAnnotation::readAnnotationDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray)
{
    // Entries read mark the annotation dirty as the setters do (the provider clears it once the
    // page is read) but leave the file's /M.
    const bool wasInitializing = m_isInitializing;
    // The local object below puts the former value back on every way out, early returns included.
    // It restores rather than clears, so a caller that had already set the flag keeps it set.
    m_isInitializing = true;
    struct Restore
    {
        bool &flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_isInitializing, wasInitializing};
    const bool hasDictionary = dictionary.type() == OVPDFObjectType::Dictionary;
    if (hasDictionary) {
        // A missing /Subtype leaves the name that came from the type.
        const QString subtype = pvAnnotationText(dictionary, "Subtype");
        if (!subtype.isEmpty())
            m_typeString = subtype;
    }
    // These entries are replaced even when absent, so reading into a used object clears its old
    // texts and dates.
    m_contents = pvAnnotationText(dictionary, "Contents");
    m_name = pvAnnotationText(dictionary, "NM");
    m_user = pvAnnotationText(dictionary, "T");
    m_lastModified = PVDateFromDictionary(dictionary, "M");
    m_creationDate = PVDateFromDictionary(dictionary, "CreationDate");
    const OVPDFObject rotate = dictionary.dictionaryValue("Rotate");
    m_rotation = quint32(qint64(rotate.numberValue().value_or(0))) % 1024;
    // With no dictionary the geometry, colours and border keep their defaults.
    if (!hasDictionary)
        return;
    // The file's flags (hidden, invisible, no-print, ...) stay what they were when it is written back.
    if (const auto flags = dictionary.dictionaryValue("F").numberValue(); flags && std::isfinite(*flags) && *flags >= 0 && *flags < 4294967296.0)
        m_flags = quint64(*flags);
    // Without a /Rect array the box keeps its value; an array of the wrong length empties it.
    if (const OVPDFObject rect = dictionary.dictionaryValue("Rect"); rect.type() == OVPDFObjectType::Array)
        m_boundingBox = rectFromPDFArray(rect);
    if (const OVPDFObject quads = dictionary.dictionaryValue("QuadPoints"); quads.type() == OVPDFObjectType::Array)
        m_rects = rectsFromQuadPointsInArray(quads);
    // Assigned in any case, so a file without /C replaces the default black with no colour.
    m_color = pvAnnotationColorFromArray(dictionary.dictionaryValue("C"));
    // An opacity of 0 is read as fully opaque, other values are clamped: 0.4 stays, 1.7 becomes 1.
    // A missing entry leaves the opacity alone.
    if (const auto alpha = dictionary.dictionaryValue("CA").numberValue())
        m_alpha = *alpha == 0 ? 1.0 : std::clamp(*alpha, 0.0, 1.0);
    // Goes through the setter, which turns the transparent colour of an empty array into no fill.
    if (const OVPDFObject interior = dictionary.dictionaryValue("IC"); interior.type() == OVPDFObjectType::Array)
        setFillColor(pvAnnotationColorFromArray(interior));
    m_popupIndex = -1;
    m_popupReference = {};
    // The reference is noted whether or not the pop-up is listed in the page's array; a direct
    // object has no number above 0 and leaves it null.
    if (const auto [number, generation] = dictionary.dictionaryValue("Popup").indirectObjectID(); number > 0)
        m_popupReference = {number, generation};
    if (annotsArray.type() == OVPDFObjectType::Array) {
        const OVPDFObject popup = dictionary.dictionaryValue("Popup");
        if (popup.type() == OVPDFObjectType::Dictionary) {
            // The pop-up's position is found by object identity, since two pop-ups may have equal
            // contents. If it is not in the array the index stays -1.
            for (qint64 i = 0; i < annotsArray.count().value_or(0); ++i) {
                if (annotsArray.arrayItem(i).identity() == popup.identity()) {
                    m_popupIndex = i;
                    break;
                }
            }
        }
    }
    const OVPDFObject border = dictionary.dictionaryValue("BS");
    // A width of 1 is the PDF default. The flag beside it records whether the file really named a
    // width, which the value alone cannot tell.
    m_lineWidth = 1.0;
    m_widthFromFile = false;
    if (border.type() == OVPDFObjectType::Dictionary) {
        if (const auto width = border.dictionaryValue("W").numberValue()) {
            m_lineWidth = *width;
            m_widthFromFile = true;
        }
        // The style is accepted as a name or as a string. If /S is missing, the border style stays
        // as it was.
        const OVPDFObject style = border.dictionaryValue("S");
        if (const auto styleName = style.nameValue())
            m_borderStyle = pvAnnotationBorderStyleFromName(QString::fromLatin1(*styleName));
        else if (const auto styleText = style.textString())
            m_borderStyle = pvAnnotationBorderStyleFromName(*styleText);
        if (m_borderStyle == PVAnnotationBorderStyleDashed) {
            m_dashArray.clear();
            const OVPDFObject dashes = border.dictionaryValue("D");
            // Reading stops after 64 dashes, which bounds the work for a huge array, and items
            // that are no numbers are left out. Without an array the PDF default of 3 applies,
            // which borderDashLengths() uses for dash and gap.
            if (dashes.type() == OVPDFObjectType::Array) {
                for (qint64 i = 0; i < dashes.count().value_or(0) && i < 64; ++i) {
                    if (const auto number = dashes.arrayItem(i).numberValue())
                        m_dashArray << *number;
                }
            } else {
                m_dashArray = {3};
            }
        }
    }
    // Links end here, so their appearance stream is neither looked up nor noted.
    if (m_type == PVAnnotationTypeLink)
        return;
    const OVPDFObject appearance = dictionary.dictionaryValue("AP").dictionaryValue("N");
    // The normal appearance may also be a dictionary with one stream per state; only a direct
    // stream counts here, and drawInContext() relies on this flag before it asks the renderer.
    m_hasAppearanceStream = appearance.type() == OVPDFObjectType::Stream;
    if (m_hasAppearanceStream)
        PVLogVerbose(QStringLiteral("appearance stream detected! %1").arg(description()));
}
