/*
 * Reads, draws and writes the two kinds of annotation that carry typed text: text set directly on
 * the page and notes shown as an icon. A free text takes its style from several entries that are
 * read in a fixed order, where a later one replaces an earlier one, and it writes back entries
 * that the same reader understands. Drawing happens in page space, where y runs upwards, so text
 * and images are flipped just before they are painted. A note has one icon image, sized for the
 * screen when it is hit-tested, while its text is painted only when annotations are flattened. The
 * helpers at the top decode names, run patterns from a shared cache and build colours and fonts
 * from values that may be out of range.
 */
#include "pdf/Annotations/PVFreeTextAnnotation.h"

#include "pdf/Helper/PVGeometry.h"
#include "pdf/PVDocumentProvider.h"
#include "pdf/PVGlobals.h"
#include "pdf/PVPageInfo.h"
#include "pdf/Processor/PVProcessor.h"
#include "pdf/TextParser/PVFontInfo.h"
#include "platform/icu/OVRegularExpression.h"
#include "platform/pdf/OVPDFObject.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

// The text of a string or name entry. A missing key and a value of another type both give an empty
// text, so callers need just one test.
QString pvFreeTextText(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (const auto text = value.textString())
        return *text;
    if (const auto name = value.nameValue())
        return QString::fromUtf8(*name);
    return {};
}

// "#xx" escapes of a name written inside a string.
QString pvFreeTextDecodeName(const QString &name)
{
    // The work is done on bytes because one character can take several escapes: "#C3#A9" is two
    // bytes that only together make "é".
    QByteArray bytes = name.toUtf8(), out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        bool ok = false;
        // Two more bytes have to follow the "#". "A#20B" becomes "A B", while a "#" at the end or
        // before something that is no number stays as it is.
        if (bytes.at(i) == '#' && i + 2 < bytes.size() + 0 && i + 2 <= bytes.size() - 1 + 0) {
            const int value = bytes.mid(i + 1, 2).toInt(&ok, 16);
            if (ok) {
                out += char(value);
                i += 2;
                continue;
            }
        }
        out += bytes.at(i);
    }
    return QString::fromUtf8(out);
}

// The captures of the first (or last) match of a case-insensitive pattern, under the time limit.
QStringList pvFreeTextCaptures(const QString &pattern, const QString &text, bool last)
{
    // The lock and the cache are shared by all callers and threads. Entries are not removed, which
    // suits the few fixed patterns used here; patterns built from document text would make it grow
    // without end.
    static std::mutex lock;
    static QHash<QString, OVRegularExpression> cache;
    OVRegularExpression expression;
    {
        std::lock_guard guard(lock);
        if (!cache.contains(pattern))
            cache.insert(pattern, OVRegularExpression(pattern, OVRegularExpression::CaseInsensitive));
        // The expression is copied out, so matching runs after the lock is released and a slow
        // text does not hold up other threads.
        expression = cache.value(pattern);
    }
    OVError error;
    // One match is enough when the first is wanted. For the last one, all of them have to be
    // found, which -1 asks for.
    const auto matches = expression.matches(text, last ? -1 : 1, &error);
    // No match and a failed match look the same to the caller, an empty list, and the style is
    // then left as it was. Only a failure is logged.
    if (!matches || matches->isEmpty()) {
        if (!error.domain().isEmpty())
            PVLogWarning(QStringLiteral("Skipping a free text style: %1").arg(error.title()));
        return {};
    }
    QStringList captures;
    // Entry 0 is the whole match and the groups follow. A group that took no part has a negative
    // start and becomes an empty string, which keeps the numbers of the later groups right.
    for (const OVRegularExpression::Range &range : last ? matches->last() : matches->first())
        captures << (range.start < 0 ? QString() : text.mid(range.start, range.length));
    return captures;
}

// Colours read from a file may lie outside 0 to 1, so each part is limited first: 1.2 becomes 1
// and -0.1 becomes 0.
QColor pvFreeTextOpaque(double red, double green, double blue)
{
    return QColor::fromRgbF(float(std::clamp(red, 0.0, 1.0)), float(std::clamp(green, 0.0, 1.0)), float(std::clamp(blue, 0.0, 1.0)));
}

} // namespace

// The comparison is exact, so "helv" comes back unchanged, as does every name but these three.
QString PVMapPDFFontName(const QString &name)
{
    if (name == QLatin1String("Helv"))
        return QStringLiteral("Helvetica");
    if (name == QLatin1String("Cour"))
        return QStringLiteral("Courier");
    if (name == QLatin1String("ComicSansMS"))
        return QStringLiteral("Noteworthy");
    return name;
}

QFont PVFontForFontName(const QString &name, double size)
{
    bool bold = false, italic = false;
    // Reports the family together with the bold and italic style found in the name, because a
    // family name alone would lose them.
    const QString family = PVFontInfo::installedFamilyForFontName(name, &bold, &italic);
    QFont font(family.isEmpty() ? QStringLiteral("Nimbus Sans") : family);
    // Qt takes only sizes above zero. An infinite or undefined size becomes 12, and a size of 0,
    // which readDictionary() can store, becomes 0.5.
    font.setPointSizeF(std::clamp(std::isfinite(size) ? size : 12.0, 0.5, PVFreeTextAnnotation::kMaximumFontSize));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// ---- Free text ----------------------------------------------------------------------------------

PVFreeTextAnnotation::PVFreeTextAnnotation() : PVAnnotation(PVAnnotationTypeFreeText)
{
    setColor(Qt::black);
    setLineWidth(0);
}

QRectF PVFreeTextAnnotation::textRectForBounds(const QRectF &bounds) const
{
    QRectF rect = bounds;
    // Left-aligned and centred text gets 6 units more before it wraps. Right-aligned text is
    // placed from the right edge, so a wider rectangle would push it out of the box.
    if (m_textAlignment != 2)
        rect.setWidth(rect.width() + 6);
    // Room for at least two font sizes: a box 10 high with 12-point text is laid out as 24 high.
    // drawInContext() still clips the result to the real box.
    rect.setHeight(std::max(rect.height(), 2 * m_fontSize));
    return rect;
}

QByteArray PVFreeTextAnnotation::pdfAppearanceString() const
{
    // Without a colour the entry is left out altogether, and a reader of the file has to fall back
    // on the font entries.
    if (!color().isValid())
        return {};
    const QColor rgb = color().toRgb();
    // The size is written without decimals and the colour with three, for instance "12 Tf 1.000
    // 0.000 0.000 rg". asprintf() ignores the locale, which matters because a decimal comma would
    // break the entry.
    return "/DA (" + PVPDFName(defaultFontName()) + QString::asprintf(" %.0f Tf %.3f %.3f %.3f rg)", defaultFontSize(), rgb.redF(), rgb.greenF(), rgb.blueF()).toLatin1();
}

bool PVFreeTextAnnotation::isEqualToAnnotation(const PVAnnotation &other) const
{
    const auto *text = dynamic_cast<const PVFreeTextAnnotation *>(&other);
    // The cast gives null for an annotation of another class, so it has to be tested before the
    // font is compared.
    return PVAnnotation::isEqualToAnnotation(other) && text && text->m_fontName == m_fontName && text->m_fontSize == m_fontSize;
}

QStringList PVFreeTextAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("fontName") << QStringLiteral("fontSize")
                                                      << QStringLiteral("textAlignment");
}

QVariant PVFreeTextAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("fontName")) return m_fontName;
    if (key == QLatin1String("fontSize")) return m_fontSize;
    if (key == QLatin1String("textAlignment")) return m_textAlignment;
    return PVAnnotation::valueForKey(key);
}

void PVFreeTextAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    // The alignment is limited to 0, 1 or 2, the values that drawing and writing know: 5 becomes
    // 2, and a text that is no number becomes 0.
    if (key == QLatin1String("fontName")) m_fontName = value.toString();
    else if (key == QLatin1String("fontSize")) m_fontSize = value.toDouble();
    else if (key == QLatin1String("textAlignment")) m_textAlignment = std::clamp(value.toInt(), 0, 2);
    else PVAnnotation::setValueForKey(value, key);
}

void PVFreeTextAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // For this kind /C is the background.
    const QColor background = color();
    // The base class has put /C into the colour, so it is copied to the fill before the next line
    // resets the colour to black. A missing or fully transparent background becomes no fill.
    setValueForKey(background.isValid() && background.alpha() > 0 ? QVariant(background) : PVModel::nullMarker(), QStringLiteral("fillColor"));
    setValueForKey(QColor(Qt::black), QStringLiteral("color"));
    // Every size from the file passes through here. A negative one becomes 0, while an infinite,
    // undefined or oversized one becomes the maximum.
    const auto takeSize = [this](double size) {
        if (!std::isfinite(size) || size < 0 || size > kMaximumFontSize) {
            PVLogWarning(QStringLiteral("Font size %1 of a free text taken as %2.").arg(size).arg(kMaximumFontSize));
            size = std::isfinite(size) && size < 0 ? 0 : kMaximumFontSize;
        }
        m_fontSize = size;
    };

    const QString appearance = pvFreeTextText(dictionary, "DA");
    if (!appearance.isEmpty()) {
        // "0 0 1 rg /Helv 12 Tf" has its slash at 9, and Tf is searched from there, which leaves
        // "/Helv 12 ". Without a Tf the rest of the string is taken.
        const qsizetype slash = appearance.indexOf(QLatin1Char('/'));
        const qsizetype operatorAt = slash < 0 ? -1 : appearance.indexOf(QLatin1String("Tf"), slash);
        const QString fontPart = slash < 0 ? QString() : appearance.mid(slash, operatorAt < 0 ? -1 : operatorAt - slash);
        // The last colour counts, as each rg operator replaces the one before it.
        const QStringList colour = pvFreeTextCaptures(QStringLiteral("((\\d|\\d.[\\d]+) (\\d|\\d.[\\d]+) (\\d|\\d.[\\d]+)) rg"), appearance, true);
        if (!colour.isEmpty()) {
            // The first capture is the whole match, such as "0 0 1 rg". Once the operator is
            // removed and the ends are trimmed, three numbers remain.
            const QStringList parts = QString(colour.first()).remove(QLatin1String("rg")).trimmed().split(QLatin1Char(' '));
            if (parts.size() == 3) {
                const QColor text = pvFreeTextOpaque(parts[0].toDouble(), parts[1].toDouble(), parts[2].toDouble());
                setValueForKey(text, QStringLiteral("color"));
                // Text in the colour of its background could not be read, so in that case the
                // background goes.
                if (fillColor().isValid() && fillColor() == text)
                    setValueForKey(PVModel::nullMarker(), QStringLiteral("fillColor"));
            }
        }
        if (fontPart.startsWith(QLatin1Char('/'))) {
            // "/Helv 12 " splits into "/Helv" and "12". The slash is cut off, escapes are decoded
            // and the short name is mapped, which gives Helvetica at 12. A missing size counts as
            // 0.
            const QStringList parts = fontPart.split(QLatin1Char(' '));
            m_fontName = PVMapPDFFontName(pvFreeTextDecodeName(parts.value(0).mid(1)));
            takeSize(parts.size() > 1 && !parts.at(1).isEmpty() ? parts.at(1).toDouble() : 0);
        }
    }
    // The separate font entries come after /DA and so override it.
    // pdfDataRepresentationsWithOptions() writes them alongside /DA.
    if (const QString name = pvFreeTextText(dictionary, "FontName"); !name.isEmpty())
        m_fontName = PVMapPDFFontName(name);
    // Decimals are cut off, not rounded: 12.7 becomes 12.
    if (const auto size = dictionary.dictionaryValue("FontSize").numberValue())
        takeSize(std::trunc(*size));
    const QString style = pvFreeTextText(dictionary, "DS");
    if (!style.isEmpty()) {
        // "color:#FF0000" gives FF0000. The style string is read last, so its colour replaces the
        // one from /DA, and it also removes the background.
        const QStringList colour = pvFreeTextCaptures(QStringLiteral("color:.*#([\\dA-F]{6})"), style, false);
        if (colour.size() > 1) {
            const QColor text(QLatin1Char('#') + colour.at(1));
            if (text.isValid()) {
                setValueForKey(text, QStringLiteral("color"));
                setValueForKey(PVModel::nullMarker(), QStringLiteral("fillColor"));
            }
        }
        // Spaces and digits after "font:" are skipped and the first run of letters is the name:
        // "font: 12 Arial" gives Arial.
        const QStringList font = pvFreeTextCaptures(QStringLiteral("font:[ \\d]*([A-Za-z]+)"), style, false);
        if (font.size() > 1 && !font.at(1).isEmpty())
            m_fontName = PVMapPDFFontName(font.at(1));
    }
    // A missing entry counts as 0, left-aligned. A value outside 0 to 2 is logged and the
    // alignment stays as it was.
    const qint64 justification = qint64(dictionary.dictionaryValue("Q").numberValue().value_or(0));
    if (justification >= 0 && justification <= 2)
        m_textAlignment = int(justification);
    else
        PVLog(QStringLiteral("Ignoring unsupported text justification level: %1").arg(justification));
}

void PVFreeTextAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    PVAnnotation::drawInContext(painter);
    const QColor textColor = colorWithAlpha().isValid() ? colorWithAlpha() : QColor(Qt::black);
    painter.save();
    const QRectF box = boundingBox().normalized();
    // The text rectangle can be larger than the box, so the clip keeps the overflow off the page.
    // Intersecting respects a clip the caller has already set.
    painter.setClipRect(box, Qt::IntersectClip);
    // Keeps the fill and the text inside the border, whose width is taken off on all four sides.
    QRectF bounds = box.adjusted(lineWidth(), lineWidth(), -lineWidth(), -lineWidth());
    if (const QColor fill = fillColorWithAlpha(); fill.isValid())
        painter.fillRect(bounds, fill);
    if (!contents().isEmpty()) {
        const int rotation = PVNormalizeRotation(int(this->rotation()));
        QRectF text;
        // For a quarter turn the area becomes a square of the longer side, so lines can run along
        // that side after turning: 200 × 50 is laid out as 200 × 200. The clip set above still
        // follows the original box.
        if (rotation == 90 || rotation == 270) {
            const double side = std::max(bounds.width(), bounds.height());
            bounds = QRectF(bounds.topLeft(), QSizeF(side, side));
            text = bounds;
        } else {
            text = textRectForBounds(bounds);
        }
        // Page space runs upwards; the text is laid out downwards from the box's top edge.
        painter.translate(bounds.center());
        // The three calls together turn the text about the centre of the area, not about the
        // page's origin.
        painter.rotate(rotation);
        painter.translate(-bounds.center());
        // Moves the origin to the upper left corner, which in page space is at y plus height.
        painter.translate(bounds.x(), bounds.y() + bounds.height());
        // The font size is in page units, as in the file's appearance: a device that lays out
        // points at more than 72 dpi (an image, the screen) is scaled back to them.
        QPaintDevice *device = painter.device();
        // At 96 dpi this is 0.75: a 12-point font is laid out 16 pixels high and scaled back to 12
        // page units. Without a device or a resolution nothing is scaled.
        const double units = device && device->logicalDpiY() > 0 ? 72.0 / device->logicalDpiY() : 1.0;
        // The negative y factor makes y run downwards, as the layout expects; without it the text
        // would be mirrored.
        painter.scale(units, -units);
        QTextLayout layout(contents(), defaultFont(), device);
        QTextOption option(m_textAlignment == 1 ? Qt::AlignHCenter : m_textAlignment == 2 ? Qt::AlignRight : Qt::AlignLeft);
        // Lines break between words, and a word wider than the line is broken inside so that it is
        // not cut off.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        double y = 0;
        // Lines below the text rectangle are not seen; stop there.
        while (y < text.height() / units) {
            // An invalid line means that all the text has been placed.
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The layout counts in device pixels, so page units are divided by the factor: a width
            // of 150 becomes 200 at 96 dpi.
            line.setLineWidth(text.width() / units);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        painter.setPen(textColor);
        layout.draw(&painter, QPointF(0, 0));
    }
    painter.restore();
}

QList<QByteArray> PVFreeTextAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    // The counterpart of reading: the fill goes out as /C, while the text colour is written in
    // /DA.
    const QByteArray background = pdfColorStringWithKey(QStringLiteral("C"), fillColor()).toLatin1();
    // Left is the default and needs no style. The style names neither a colour nor a font, so
    // reading it back does not override the other entries.
    const QByteArray style = m_textAlignment == 2 ? "/DS (text-align:right)" : m_textAlignment == 1 ? "/DS (text-align:center)" : "";
    QByteArray data = pdfMutableDataRepresentationHeader();
    // Without a border of its own, say so: readers draw a default one otherwise.
    const QByteArray border = pdfBorderString().isEmpty() ? QByteArray(" /BS <</W 0>>") : pdfBorderString().toLatin1();
    data += pdfRectString().toLatin1() + pdfAppearanceString() + border + " /FontName " + PVPDFName(defaultFontName())
            + QString::asprintf(" /FontSize %.0f /Q %d ", defaultFontSize(), m_textAlignment).toLatin1() + background
            + QString::asprintf(" /CA %f ", alpha()).toLatin1() + style;
    // The appearance comes before the contents because both use this one copy of the options.
    QVariantMap streamOptions = options;
    const QList<QByteArray> appearance = normalAppearanceWithOptions(streamOptions);
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}

QString PVFreeTextAnnotation::descriptionDetails() const
{
    return QStringLiteral(" fontName:%1 fontSize:%2").arg(m_fontName).arg(m_fontSize, 0, 'f', 1);
}

// ---- Note ---------------------------------------------------------------------------------------

PVNoteAnnotation::PVNoteAnnotation() : PVAnnotation(PVAnnotationTypeNote)
{
    setValueForKey(pvFreeTextOpaque(0.95, 0.87, 0.28), QStringLiteral("color"));
}

QStringList PVNoteAnnotation::iconNames()
{
    // All of these but Comment have a sign of their own in noteImage(). A name added here without
    // one there is drawn as the speech bubble.
    return {QStringLiteral("Comment"), QStringLiteral("RightPointer"), QStringLiteral("RightArrow"), QStringLiteral("Check"),
            QStringLiteral("Circle"),  QStringLiteral("Cross"),        QStringLiteral("Insert"),     QStringLiteral("NewParagraph"),
            QStringLiteral("Note"),    QStringLiteral("Paragraph"),    QStringLiteral("Help"),       QStringLiteral("Star")};
}

void PVNoteAnnotation::setIconName(const QString &name)
{
    // A change made here marks the note as changed; setValueForKey() assigns the member without
    // this mark.
    m_iconName = name;
    setDirty(true);
}

QImage PVNoteAnnotation::noteImage(double scale) const
{
    static const QHash<QString, QString> glyphs{
        {QStringLiteral("RightPointer"), QString(QChar(0x261E))}, {QStringLiteral("RightArrow"), QString(QChar(0x2192))},
        {QStringLiteral("Check"), QString(QChar(0x2713))},        {QStringLiteral("Circle"), QString(QChar(0x25CB))},
        {QStringLiteral("Cross"), QString(QChar(0x2717))},        {QStringLiteral("Insert"), QString(QChar(0x2038))},
        {QStringLiteral("NewParagraph"), QStringLiteral("\u00b6+")}, {QStringLiteral("Note"), QString(QChar(0x2261))},
        {QStringLiteral("Paragraph"), QString(QChar(0x00B6))},    {QStringLiteral("Help"), QStringLiteral("?")},
        {QStringLiteral("Star"), QString(QChar(0x2605))}};
    // The scale is limited to between 0.25 and 8, so an extreme request yields neither an empty
    // image nor a huge one.
    const double side = kIconSize * std::clamp(scale, 0.25, 8.0);
    const int pixels = int(side);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = color().isValid() ? color() : pvFreeTextOpaque(0.95, 0.87, 0.28);
    // The frame ends at 80 percent of the height, 8 of margin plus 72, which leaves room for the
    // tail that reaches down to 95.
    const QRectF frame(side * 0.08, side * 0.08, side * 0.84, side * 0.72);
    QPainterPath bubble;
    bubble.addRoundedRect(frame, side * 0.12, side * 0.12);
    if (!glyphs.contains(iconName())) {
        // The comment: a speech bubble with its tail.
        QPolygonF tail;
        // The tail begins one pixel inside the frame so that the shapes overlap. simplified() then
        // merges them, and no border line runs between the bubble and its tail.
        tail << QPointF(side * 0.3, frame.bottom() - 1) << QPointF(side * 0.25, side * 0.95) << QPointF(side * 0.5, frame.bottom() - 1);
        bubble.addPolygon(tail);
        bubble = bubble.simplified();
    }
    painter.fillPath(bubble, colour);
    // The border grows with the icon but stays at least one pixel wide, so small icons keep it.
    painter.setPen(QPen(colour.darker(160), std::max(1.0, side / 32)));
    painter.drawPath(bubble);
    // Black on a light colour and white on a dark one, so that the sign can be read on any note.
    painter.setPen(colour.lightnessF() > 0.5 ? QColor(Qt::black) : QColor(Qt::white));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(int(side * 0.5));
    painter.setFont(font);
    // Comment and unknown names have no entry and show an ellipsis.
    painter.drawText(frame, Qt::AlignCenter, glyphs.value(iconName(), QStringLiteral("\u2026")));
    // Painting has to end before the image is changed and returned.
    painter.end();
    image.setDevicePixelRatio(scale);
    return image;
}

QRectF PVNoteAnnotation::boundingBoxForPageViewBounds(const QRectF &viewBounds) const
{
    const auto provider = documentProvider();
    const auto info = provider ? provider->pageInfoForPage(page()) : nullptr;
    QSizeF size(kIconSize, kIconSize);
    // The icon keeps its size on screen, so its size in page units shrinks as the page grows:
    // shown at twice the size, the page gives it half of kIconSize. Without page information or a
    // view, kIconSize is taken as page units.
    if (info && !viewBounds.isEmpty() && !info->pageRect().isEmpty())
        size = PVConvertViewRectToPDFRect(int(info->pageRotation()), QRectF(0, 0, kIconSize, kIconSize), info->pageRect(), viewBounds).normalized().size();
    const QRectF box = boundingBox().normalized();
    // The upper left corner stays fixed. A box from y 100 to 132 with an icon 16 high gives 116 to
    // 132, so the icon hangs from the same top edge at any zoom.
    return QRectF(box.x(), box.y() + box.height() - size.height(), size.width(), size.height());
}

bool PVNoteAnnotation::hitTest(const QPointF &point, const QRectF &viewBounds) const
{
    // Tests the icon as it appears on screen, not the stored box, so the point has to be in page
    // space. The edges count as hits.
    const QRectF box = boundingBoxForPageViewBounds(viewBounds);
    return point.x() >= box.left() && point.x() <= box.right() && point.y() >= box.top() && point.y() <= box.bottom();
}

bool PVNoteAnnotation::isEqualToAnnotation(const PVAnnotation &other) const
{
    const auto *note = dynamic_cast<const PVNoteAnnotation *>(&other);
    return PVAnnotation::isEqualToAnnotation(other) && note && note->iconName() == iconName();
}

QStringList PVNoteAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("iconName");
}

QVariant PVNoteAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("iconName"))
        return iconName();
    return PVAnnotation::valueForKey(key);
}

void PVNoteAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("iconName"))
        m_iconName = value.toString();
    else
        PVAnnotation::setValueForKey(value, key);
}

void PVNoteAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    const QString name = pvFreeTextText(dictionary, "Name");
    // A note without an icon name becomes a Comment, so the written /Name is not empty.
    m_iconName = name.isEmpty() ? QStringLiteral("Comment") : name;
    // A missing or fully transparent colour would make the icon invisible, so the default yellow
    // takes its place.
    if (!color().isValid() || color().alpha() == 0)
        setValueForKey(pvFreeTextOpaque(0.95, 0.87, 0.28), QStringLiteral("color"));
}

void PVNoteAnnotation::drawAppearance(QPainter &painter) const
{
    // The icon as the note view shows it, upright in the note's box (the painter is in page space,
    // y up).
    const QRectF box = boundingBox().normalized();
    painter.save();
    // In page space bottom() is the larger y and so the upper edge. Moving there and flipping y
    // puts the image upright.
    painter.translate(box.left(), box.bottom());
    painter.scale(1, -1);
    // Drawn with four times the icon's pixels in each direction, so that it stays sharp on an
    // enlarged page. The target rectangle, not the image, decides the size.
    painter.drawImage(QRectF(0, 0, box.width(), box.height()), noteImage(4));
    painter.restore();
}

void PVNoteAnnotation::drawInContextWithOptions(QPainter &painter, const QVariantMap &options) const
{
    // The text is painted only into a flattened page; elsewhere, or when the note is empty, this
    // method draws nothing.
    if (isDeleted() || !options.value(kPVAnnotationDrawFlattened).toBool() || contents().isEmpty())
        return;
    const QFont font = PVFontForFontName(QStringLiteral("Helvetica"), 12);
    const QFontMetricsF metrics(font);
    // Measured with the same wrapping that the drawing below uses, at most 400 units wide.
    const QRectF measured = metrics.boundingRect(QRectF(0, 0, 400, 400), Qt::TextWordWrap, contents());
    const QPointF corner = boundingBox().normalized().topLeft();
    // The box is centred on the note's corner but starts at 5 or more on both axes: a corner at x
    // 20 with text 100 wide would begin at -30 and is moved to 5.
    const QRectF box(std::max(corner.x() - measured.width() / 2, 5.0), std::max(corner.y() - measured.height() / 2, 5.0), measured.width(),
                     measured.height());
    painter.save();
    if (color().isValid()) {
        QColor fill = color();
        // The fill is slightly transparent, so the page beneath stays visible through it.
        fill.setAlphaF(0.8f);
        painter.fillRect(box, fill);
        painter.setPen(color());
        painter.drawRect(box);
    }
    // Starts at the upper edge and turns y downwards, as drawText() lays its lines from top to
    // bottom.
    painter.translate(box.x(), box.y() + box.height());
    painter.scale(1, -1);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 0, box.width(), box.height()), Qt::TextWordWrap, contents());
    painter.restore();
}

QList<QByteArray> PVNoteAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    // The spaces keep the entries apart, since the next piece is appended directly.
    data += pdfColorString().toLatin1() + " " + pdfRectString().toLatin1() + " /Name " + PVPDFName(iconName()) + " ";
    QVariantMap streamOptions = options;
    // Built ahead of the contents, with the options copy that both calls share.
    const QList<QByteArray> appearance = normalAppearanceWithOptions(streamOptions);
    appendEscapedContents(data, streamOptions);
    data += ">>";
    return QList<QByteArray>{data} + appearance;
}
