/*
 * Turns several kinds of PDF annotation into drawings on the page and, for attachments, sounds and
 * videos, into files that can be opened or played. Work comes in two steps: readDictionary() takes
 * names and settings and keeps the embedded stream or the dictionary, and parse() later writes the
 * bytes to a temporary file and sets the URL. parse() gives up the kept object once it has tried
 * it, so a failed extraction is logged or passed over but not repeated. The icons are paths in a
 * fixed design square, mapped onto the annotation's box before they are painted. The media kinds
 * share the helpers that walk nested dictionaries, list the playable extensions and write a stream
 * to disk.
 */
#include "pdf/Annotations/PVFileAnnotation.h"

#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Model/PVAction.h"
#include "pdf/PVDocumentProvider.h"
#include "platform/media/OVAudioFileWriter.h"
#include "pdf/PVDocument.h"
#include "pdf/PVGlobals.h"
#include "pdf/Renderer/PVPageRenderer.h"
#include "platform/pdf/OVPDFObject.h"

#include <QPainter>
#include <QFileInfo>
#include <QPainterPath>

namespace {

// The design box of an icon (size × size) mapped onto the annotation's box, turned by its rotation.
QTransform pvFileAnnotationDesign(const PVAnnotation &annotation, double size)
{
    // Qt applies the last of these calls first: a design point is turned, then scaled, then moved.
    // With no rotation, a size of 100 and a 50 × 50 box at (100, 200), the design point (50, 50)
    // lands on (125, 225). Width and height scale separately, so a box that is not square
    // stretches the icon.
    const QRectF box = annotation.boundingBox().normalized();
    QTransform transform;
    transform.translate(box.x(), box.y());
    transform.scale(box.width() / size, box.height() / size);
    transform.rotate(annotation.rotation());
    return transform;
}

// The text of a name or string object; empty for anything else.
QString pvFileAnnotationText(const OVPDFObject &object)
{
    if (const auto name = object.nameValue())
        return QString::fromUtf8(*name);
    return object.textString().value_or(QString());
}

// Follows a path of keys ("#n" an array item) from a dictionary.
OVPDFObject pvFileAnnotationValueAtPath(const OVPDFObject &root, const QList<QByteArray> &path)
{
    // Each step replaces the object by its child, so the root is left alone and an empty path
    // gives back the root itself.
    OVPDFObject object = root;
    for (const QByteArray &part : path) {
        // "#1" becomes item 1 of an array, counted from 0. A step whose container has the wrong
        // type yields an invalid object instead of a lookup; for a stream, the lookup goes to its
        // dictionary.
        if (part.startsWith('#'))
            object = object.type() == OVPDFObjectType::Array ? object.arrayItem(part.mid(1).toLongLong()) : OVPDFObject();
        else
            object = object.type() == OVPDFObjectType::Dictionary || object.type() == OVPDFObjectType::Stream
                         ? (object.type() == OVPDFObjectType::Stream ? object.streamDictionary() : object).dictionaryValue(part)
                         : OVPDFObject();
        // A missing step ends the walk at once, so callers can ask for a deep path in one call and
        // test just the result.
        if (!object.isValid())
            return {};
    }
    return object;
}

// The extensions of media the page's annotation parser plays.
QStringList pvFileAnnotationMediaTypes(const PVAnnotation &annotation)
{
    // An annotation that belongs to no document, or whose provider has no parser, falls back to
    // the extensions of the built-in table.
    const auto provider = annotation.documentProvider();
    PVAnnotationParser *parser = provider ? provider->annotationParser() : nullptr;
    return parser ? parser->mediaFileTypes() : PVAnnotationParser::defaultFileTypeTranslationTable().keys();
}

// The embedded stream written to the temporary folder under the asset's name; empty on failure.
QUrl pvFileAnnotationMediaFile(const PVAnnotation &annotation, const OVPDFObject &stream, const QString &assetName)
{
    // Callers pass the result of a path lookup directly, so a missing or wrongly typed stream has
    // to end here, quietly. A failed write is logged below, and both cases reach the caller as an
    // empty URL.
    if (stream.type() != OVPDFObjectType::Stream)
        return {};
    PVDocument *owner = annotation.document();
    OVError error;
    const QUrl url = PVStream(stream).fileURLWithAssetName(assetName, owner ? owner->UID() : QString(), annotation.page(), &error);
    if (url.isEmpty())
        PVLogWarning(QStringLiteral("The media %1 could not be written: %2").arg(assetName, error.title()));
    return url;
}

} // namespace

void PVCaretAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    PVAnnotation::drawInContext(painter);
    painter.save();
    const QTransform design = pvFileAnnotationDesign(*this, 32);
    // The bar and the stem overlap between x 14 and 18 and y 2 and 5. A painter path fills by the
    // odd-even rule, which would leave that patch empty; simplified() merges the two rectangles
    // into one outline first.
    QPainterPath caret;
    caret.addRect(QRectF(2, 2, 28, 3));
    caret.addRect(QRectF(14, 2, 4, 28));
    painter.fillPath(design.map(caret.simplified()), colorWithAlpha().isValid() ? colorWithAlpha() : QColor(Qt::black));
    painter.restore();
}

QList<QByteArray> PVCaretAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    // The header opens the dictionary and the ">>" below closes it, so every entry has to be added
    // between the two.
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += pdfColorString().toLatin1() + pdfRectString().toLatin1();
    // The options are const, hence the copy. One copy goes through both calls in this order, so
    // that anything the appearance step puts in it reaches the contents step.
    QVariantMap streamOptions = options;
    const QList<QByteArray> appearance = normalAppearanceWithOptions(streamOptions);
    appendEscapedContents(data, streamOptions);
    data += ">>";
    // The annotation's own dictionary comes first in the list and the pieces of its appearance
    // follow.
    return QList<QByteArray>{data} + appearance;
}

void PVWidgetAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document)
{
    readAnnotationDictionary(dictionary, annotsArray);
    // The action is built from the widget's whole dictionary, not from a single entry of it.
    m_action = PVAction::actionWithPDFDictionary(dictionary, document, nullptr);
}

void PVWidgetAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    PVAnnotation::drawInContext(painter);
    // A widget has no drawing of its own here: without an appearance stream, what the base class
    // paints is all there is.
    if (hasAppearanceStream())
        PVPageRenderer::sharedPageRenderer()->renderAppearanceStream(*this, painter);
}

QStringList PVFileAnnotation::propertyKeysInFormat(const QString &format) const
{
    // These names have to stay in step with the two key methods below, or a listed property would
    // fall through to the base class.
    return PVAnnotation::propertyKeysInFormat(format) << QStringLiteral("fileName") << QStringLiteral("appearanceName") << QStringLiteral("URL");
}

QVariant PVFileAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("fileName")) return m_fileName;
    if (key == QLatin1String("appearanceName")) return m_appearanceName;
    // A file not yet written is reported as the null marker, which keeps "no URL" apart from an
    // empty string.
    if (key == QLatin1String("URL")) return m_url.isEmpty() ? PVModel::nullMarker() : QVariant(m_url.toString());
    return PVAnnotation::valueForKey(key);
}

void PVFileAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("fileName")) m_fileName = value.toString();
    else if (key == QLatin1String("appearanceName")) m_appearanceName = value.toString();
    else if (key == QLatin1String("URL")) m_url = QUrl(value.toString());
    else PVAnnotation::setValueForKey(value, key);
}

void PVFileAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    readAnnotationDictionary(dictionary, annotsArray);
    const OVPDFObject name = dictionary.dictionaryValue("Name");
    // The icon may be given as a name or as a string. When it is neither, the text stays empty and
    // drawInContext() falls through to the push pin.
    m_appearanceName = name.nameValue() ? QString::fromUtf8(*name.nameValue()) : name.textString().value_or(QString());
    const OVPDFObject specification = dictionary.dictionaryValue("FS");
    m_fileName = specification.dictionaryValue("F").textString().value_or(QString());
    // This only logs: m_fileName keeps the text as the file gives it, for display. Both "../a.txt"
    // and ".profile" are reported, the first for its slash and its leading dot, the second for the
    // dot.
    if (m_fileName.contains(QLatin1Char('/')) || m_fileName.contains(QLatin1Char('\\')) || m_fileName.startsWith(QLatin1Char('.')))
        PVLogWarning(QStringLiteral("Attached file name %1 is kept as a name only.").arg(m_fileName));
    // The stream is held here but not written; that waits for parse(), so loading a page's
    // annotations creates no files.
    m_embedded = PVStream(specification.dictionaryValue("EF").dictionaryValue("F"));
}

void PVFileAnnotation::parse()
{
    // A second call does nothing, because by then there is a URL or the stream has been dropped.
    // The stream is dropped after a failed write too, so that write is not tried again.
    if (!m_url.isEmpty() || !m_embedded.isValid())
        return;
    PVDocument *owner = document();
    OVError error;
    // An attachment without a name still needs one for its file, so "attachment" stands in;
    // m_fileName itself stays empty.
    m_url = m_embedded.fileURLWithAssetName(m_fileName.isEmpty() ? QStringLiteral("attachment") : m_fileName, owner ? owner->UID() : QString(),
                                            page(), &error);
    if (m_url.isEmpty())
        PVLogWarning(QStringLiteral("The attached file %1 could not be written: %2").arg(m_fileName, error.title()));
    // The stream is needed once.
    m_embedded = PVStream();
}

void PVFileAnnotation::drawInContext(QPainter &painter) const
{
    if (isDeleted())
        return;
    PVAnnotation::drawInContext(painter);
    painter.save();
    const QTransform design = pvFileAnnotationDesign(*this, 100);
    const QRectF box = boundingBox().normalized();
    // Paths are mapped before they are painted, so pen widths do not pass through the transform
    // and need a scale of their own. The smaller side decides: a 50 × 200 box gives min(0.5, 2) =
    // 0.5, and the 3-unit pen becomes 1.5.
    const double k = std::min(box.width() / 100, box.height() / 100);
    const QColor fill = colorWithAlpha().isValid() ? colorWithAlpha() : QColor(Qt::yellow);
    // The outline is black whatever the annotation's colour, but it takes the annotation's opacity
    // so that it fades together with the fill.
    QColor outline(Qt::black);
    outline.setAlphaF(float(alpha()));
    QPen pen(outline, 3 * k, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Names are compared exactly, with case. Whatever is not one of the three names tested here,
    // an empty name included, is drawn as the push pin.
    if (m_appearanceName == QLatin1String("Graph")) {
        QPainterPath frame;
        frame.addRoundedRect(QRectF(2.5, 2.5, 95, 95), 4, 4);
        painter.strokePath(design.map(frame), pen);
        // All four bars start at y 9.5 and differ in height, so they stand on a common base line.
        for (const QRectF &bar : {QRectF(11.5, 9.5, 13, 66), QRectF(32.5, 9.5, 13, 47), QRectF(54.5, 9.5, 13, 82), QRectF(75.5, 9.5, 13, 62)}) {
            QPainterPath path;
            path.addRect(bar);
            // The shadow is the same bar moved by 2.1 units on both axes. It has to be painted
            // before the bar, which then covers all but its edge.
            painter.fillPath(design.map(path.translated(2.1, -2.1)), outline);
            painter.fillPath(design.map(path), fill);
            painter.strokePath(design.map(path), QPen(outline, k));
        }
    } else if (m_appearanceName == QLatin1String("Paperclip")) {
        QPainterPath clip;
        clip.moveTo(35, 20);
        clip.lineTo(35, 80);
        clip.arcTo(QRectF(35, 65, 30, 30), 180, -180);
        clip.lineTo(65, 15);
        clip.arcTo(QRectF(45, 5, 20, 20), 0, -180);
        clip.lineTo(45, 70);
        // The same line is stroked twice, wide in the outline colour and then narrower in the fill
        // colour. At k = 1 the widths are 11 and 6, which leaves 2.5 units of outline on each
        // side.
        painter.strokePath(design.map(clip), QPen(outline, 11 * k * k, Qt::SolidLine, Qt::RoundCap));
        painter.strokePath(design.map(clip), QPen(fill, 6 * k * k, Qt::SolidLine, Qt::RoundCap));
    } else if (m_appearanceName == QLatin1String("Tag")) {
        QPainterPath tag;
        tag.moveTo(5, 51);
        tag.lineTo(25, 90);
        tag.lineTo(88, 90);
        tag.quadTo(95.5, 90, 95.5, 82);
        tag.lineTo(95.5, 20);
        tag.quadTo(95.5, 12, 88, 12);
        tag.lineTo(25, 12);
        tag.closeSubpath();
        painter.fillPath(design.map(tag), fill);
        painter.strokePath(design.map(tag), QPen(outline, 2.5 * k));
        // Each moveTo() starts a separate piece, so one stroke draws all three lines without
        // joining them. The last one stops at 74 instead of 87, like the short last line of a
        // paragraph.
        QPainterPath lines;
        for (const double y : {71.5, 51.5}) {
            lines.moveTo(28, y);
            lines.lineTo(87, y);
        }
        lines.moveTo(28, 32.5);
        lines.lineTo(74, 32.5);
        painter.strokePath(design.map(lines), QPen(outline, 3 * k));
        // The hole is painted white on top of the tag; it is not cut out, so the page does not
        // show through it.
        QPainterPath hole;
        hole.addEllipse(QRectF(11, 46.5, 9.5, 9));
        painter.fillPath(design.map(hole), Qt::white);
        painter.strokePath(design.map(hole), QPen(outline, 2.5 * k));
    } else {
        // The push pin.
        QPainterPath head;
        head.moveTo(11.5, 99.5);
        head.lineTo(88.5, 99.5);
        head.lineTo(70.5, 79);
        head.lineTo(70.5, 35);
        head.lineTo(88.5, 16);
        head.lineTo(11.5, 16);
        head.lineTo(30.5, 35);
        head.lineTo(30.5, 79);
        head.closeSubpath();
        painter.fillPath(design.map(head), fill);
        painter.strokePath(design.map(head), pen);
        // The two lines close the narrow middle of the pin, x 30.5 to 70.5, where it widens at y
        // 79 and at y 35.
        QPainterPath cross;
        for (const double y : {79.0, 35.0}) {
            cross.moveTo(30.5, y);
            cross.lineTo(70.5, y);
        }
        painter.strokePath(design.map(cross), QPen(outline, 2 * k));
        // The needle starts from the lower edge of the head at y 16 and narrows to its tip at y
        // 0.5.
        QPainterPath needle;
        needle.moveTo(48.5, 16);
        needle.quadTo(50, 5, 51.5, 0.5);
        needle.quadTo(53, 5, 56, 16);
        needle.closeSubpath();
        painter.fillPath(design.map(needle), outline);
        painter.strokePath(design.map(needle), QPen(outline, 2.5 * k));
    }
    painter.restore();
}

// ---- Sound --------------------------------------------------------------------------------------

QStringList PVSoundAnnotation::propertyKeysInFormat(const QString &format) const
{
    return PVLinkAnnotation::propertyKeysInFormat(format) << QStringLiteral("iconName");
}

QVariant PVSoundAnnotation::valueForKey(const QString &key) const
{
    if (key == QLatin1String("iconName"))
        return m_iconName;
    return PVLinkAnnotation::valueForKey(key);
}

void PVSoundAnnotation::setValueForKey(const QVariant &value, const QString &key)
{
    if (key == QLatin1String("iconName"))
        m_iconName = value.toString();
    else
        PVLinkAnnotation::setValueForKey(value, key);
}

void PVSoundAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document)
{
    readLinkDictionary(dictionary, annotsArray, document);
    m_iconName = pvFileAnnotationText(dictionary.dictionaryValue("Name"));
    // Set after the link entries are read, so that this value replaces whatever link type they led
    // to.
    setLinkType(5);
    m_sound = PVStream(dictionary.dictionaryValue("Sound"));
}

void PVSoundAnnotation::parse()
{
    PVLinkAnnotation::parse();
    // The base class parses as a link and may choose a type of its own, so the type is set once
    // more after it.
    setLinkType(5);
    if (!URL().isEmpty() || !m_sound.isValid())
        return;
    // The stream is taken out of the member before anything is checked. An unsupported format or a
    // failed write therefore ends the matter, and a later parse() returns early.
    const PVStream sound = std::exchange(m_sound, PVStream());
    const OVPDFObject entries = sound.stream().streamDictionary();
    // An entry that is missing or is not a number counts as 0.
    auto number = [&](const char *key) { return entries.dictionaryValue(key).numberValue().value_or(0); };
    OVAudioFileWriter::Format format;
    format.sampleRate = number("R");
    const double channels = number("C"), bits = number("B");
    // Converting a double outside the range of quint32 is undefined in C++, so the range is
    // checked first. A count of 1e12, -1 or NaN becomes 0, and 2.7 becomes 2.
    format.channels = channels >= 0 && channels <= 64 ? quint32(channels) : 0;
    format.bitsPerChannel = bits >= 0 && bits <= 64 ? quint32(bits) : 0;
    if (!OVAudioFileWriter::isSupportedFormat(format)) {
        // The message shows the channels and bits as the file gives them, before they were cut
        // down, so an odd value can be recognised in the log.
        PVLogWarning(QStringLiteral("Sound of %1 Hz, %2 channels, %3 bits is not played.").arg(format.sampleRate).arg(channels).arg(bits));
        return;
    }
    OVPDFDataFormat dataFormat = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> samples = sound.dataUsingFormat(&dataFormat);
    if (!samples) {
        PVLogError(QStringLiteral("Error starting conversion: the sound's samples cannot be read."));
        return;
    }
    PVDocument *owner = document();
    // The name is built from the identity of the stream's dictionary in hexadecimal, so an
    // identity of 255 gives TEMPff.caf. That keeps two sounds on one page apart; the document's
    // UID and the page go into the final name as well.
    const QString name = PVStream::fileNameForAsset(QStringLiteral("TEMP%1.caf").arg(quintptr(entries.identity()), 0, 16),
                                                    owner ? owner->UID() : QString(), page());
    OVError error;
    const QString path = PVStream::temporaryPathForName(name, &error);
    // The file is written only if a path was obtained. Both calls report through the same error,
    // so the message fits whichever failed.
    if (path.isEmpty() || !OVAudioFileWriter::writeFile(path, format, *samples, &error)) {
        PVLogError(QStringLiteral("Error writing conversion: %1").arg(error.title()));
        return;
    }
    // Set last, so that a URL is present only when the whole file has been written.
    setURL(QUrl::fromLocalFile(path));
}

// ---- Rich media ---------------------------------------------------------------------------------

void PVRichMediaAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document)
{
    readLinkDictionary(dictionary, annotsArray, document);
    setControlsEnabled(false);
    // Looks at the first instance of the first configuration only. A missing step gives an empty
    // text, and the loop below then finds nothing.
    const QString flashVars = pvFileAnnotationText(pvFileAnnotationValueAtPath(
        dictionary, {"RichMediaContent", "Configurations", "#0", "Instances", "#0", "Params", "FlashVars"}));
    // The variables are joined by "&". "source=" has 7 characters, so mid(7) leaves the bare
    // address; other schemes are passed over, and the last matching source wins. A skin stands for
    // a player with controls.
    for (const QString &part : flashVars.split(QLatin1Char('&'))) {
        if (part.startsWith(QLatin1String("source=http://")) || part.startsWith(QLatin1String("source=https://")))
            setURL(QUrl(part.mid(7)));
        else if (part.startsWith(QLatin1String("skin=")))
            setControlsEnabled(true);
    }
    // With an address found there is nothing to extract. The dictionary is then not kept, and
    // parse() stops before the assets and the activation condition.
    if (URL().isEmpty())
        m_dictionary = dictionary;
    setLinkType(3);
}

void PVRichMediaAnnotation::parse()
{
    PVLinkAnnotation::parse();
    const OVPDFObject dictionary = std::exchange(m_dictionary, OVPDFObject());
    if (!dictionary.isValid())
        return;
    // The base class may have found an address of its own, and that one takes precedence over the
    // embedded assets.
    if (URL().isEmpty()) {
        const OVPDFObject names = pvFileAnnotationValueAtPath(dictionary, {"RichMediaContent", "Assets", "Names"});
        // The array alternates between a key and its file: #0 is the first key, #1 the first file,
        // #2 the second key and #3 the second file.
        QByteArray index = "#1";
        QString asset = pvFileAnnotationText(pvFileAnnotationValueAtPath(names, {index, "F"}));
        // A player's file first: the video is the second asset.
        if (QFileInfo(asset).suffix().compare(QLatin1String("swf"), Qt::CaseInsensitive) == 0) {
            index = "#3";
            asset = pvFileAnnotationText(pvFileAnnotationValueAtPath(names, {index, "F"}));
        }
        if (!asset.isEmpty()) {
            // A prefix leaves the extension alone: "intro" and "a.mp4" give "intro_a.mp4", which
            // still passes the type test below.
            if (!name().isEmpty())
                asset = QStringLiteral("%1_%2").arg(name(), asset);
            if (pvFileAnnotationMediaTypes(*this).contains(QFileInfo(asset).suffix().toLower())) {
                const QUrl url = pvFileAnnotationMediaFile(*this, pvFileAnnotationValueAtPath(names, {index, "EF", "F"}), asset);
                if (!url.isEmpty()) {
                    setURL(url);
                    setLinkType(3);
                }
            }
        }
    }
    // PO starts the media when the page opens and PV when it becomes visible. Any other condition,
    // or none, turns autoplay off, and this is decided even if no file could be written.
    const QString condition = pvFileAnnotationText(pvFileAnnotationValueAtPath(dictionary, {"RichMediaSettings", "Activation", "Condition"}));
    setAutoplayEnabled(condition == QLatin1String("PO") || condition == QLatin1String("PV"));
}

// ---- Screen -------------------------------------------------------------------------------------

void PVScreenAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document)
{
    readLinkDictionary(dictionary, annotsArray, document);
    setLinkType(3);
    m_dictionary = dictionary;
}

void PVScreenAnnotation::parse()
{
    PVLinkAnnotation::parse();
    setLinkType(3);
    const OVPDFObject dictionary = std::exchange(m_dictionary, OVPDFObject());
    // The dictionary has already left the member at this point, so it is released even when a URL
    // makes it unnecessary.
    if (!dictionary.isValid() || !URL().isEmpty())
        return;
    // The path leads from the action (A) through its rendition (R) to the media clip (C).
    const OVPDFObject clip = pvFileAnnotationValueAtPath(dictionary, {"A", "R", "C"});
    // The clip's own name is preferred, but the type is judged by the extension. A clip called
    // "Intro" gives way to the name in its file specification, such as "intro.mp4".
    QString media = pvFileAnnotationText(clip.dictionaryValue("N"));
    if (QFileInfo(media).suffix().isEmpty())
        media = pvFileAnnotationText(pvFileAnnotationValueAtPath(clip, {"D", "F"}));
    // The list is searched with case, so the extension is lowered first. A name that has no
    // extension at all ends here as well.
    if (!pvFileAnnotationMediaTypes(*this).contains(QFileInfo(media).suffix().toLower()))
        return;
    const QUrl url = pvFileAnnotationMediaFile(*this, pvFileAnnotationValueAtPath(clip, {"D", "EF", "F"}), media);
    if (!url.isEmpty()) {
        setURL(url);
        setControlsEnabled(false);
    }
}
