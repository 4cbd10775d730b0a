// Appearance streams for annotations: a drawing made into a one-page PDF in memory, whose content
// stream becomes a Form XObject and whose resources are copied with new object numbers.
#include "pdf/Model/PVDocumentParser.h"

#include "pdf/PVGlobals.h"

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>

#include <utility>

namespace {

// "N 0 R" references; only generation 0 is followed.
const QRegularExpression &pvAppearanceReferenceExpression()
{
    // The pattern is compiled on the first call and kept for later ones. The digits are the
    // captured part, while the whole match is the span that gets replaced when objects are
    // renumbered.
    static const QRegularExpression expression(QStringLiteral("([\\d]+) 0 R"), QRegularExpression::CaseInsensitiveOption);
    return expression;
}

// For "12 0 R" the length is 6 and the number 12: following a reference needs the number, and
// replacing it needs the span.
struct PVAppearanceReference
{
    qsizetype position = 0;
    qsizetype length = 0;
    qint64 number = 0;
};

QList<PVAppearanceReference> pvAppearanceReferencesIn(const QByteArray &text)
{
    QList<PVAppearanceReference> references;
    // Latin-1 keeps one character per byte, so positions in the string are positions in the bytes.
    const QString string = QString::fromLatin1(text);
    auto matches = pvAppearanceReferenceExpression().globalMatch(string);
    while (matches.hasNext()) {
        const auto match = matches.next();
        bool ok = false;
        // A run of digits too large for qint64 fails the conversion, and that match is left out of
        // the result.
        const qint64 number = match.captured(1).toLongLong(&ok);
        if (ok)
            references.append({match.capturedStart(0), match.capturedLength(0), number});
    }
    return references;
}

QString pvAppearanceRectString(const QRectF &rect)
{
    // QRectF's top() is its smaller y, which is the lower edge in PDF coordinates, so the order is
    // left, bottom, right, top. A 100 by 50 rect at the origin gives [0.000 0.000 100.000 50.000].
    return QString::asprintf("[%.3f %.3f %.3f %.3f]", rect.left(), rect.top(), rect.right(), rect.bottom());
}

} // namespace

QByteArray PVDocumentParser::createAppearanceStreamDataWithRect(const QRectF &rect, const DrawingBlock &drawing)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the writer before the bytes are returned. The painter is declared
        // after the writer and so is destroyed first, on the early return as well.
        QPdfWriter writer(&buffer);
        // At 72 dots per inch one painter unit is one point, so the rect's numbers need no
        // scaling.
        writer.setResolution(72);
        // An empty rect still gets a page of 1 by 1 point.
        writer.setPageSize(QPageSize(QSizeF(std::max(rect.width(), 1.0), std::max(rect.height(), 1.0)), QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter;
        if (!painter.begin(&writer)) {
            PVLogWarning(QStringLiteral("Could not begin a PDF page for an appearance stream."));
            return {};
        }
        // The page's origin is at its top left with y growing downwards; after this the drawing
        // is in the annotation's page coordinates, the rect's origin at the lower left corner.
        painter.scale(1, -1);
        // Painter transforms act on a point in reverse order of the calls: first the rect's origin
        // is taken off, then the height, then y is flipped. With a rect at (10, 20) of size 100 by
        // 50, the corner (10, 20) lands at (0, 50), the page's bottom left, and (110, 70) lands at
        // (100, 0), its top right.
        painter.translate(0, -rect.height());
        painter.translate(-rect.x(), -rect.y());
        if (drawing)
            drawing(painter);
        painter.end();
    }
    return bytes;
}

QList<QByteArray> PVDocumentParser::createAppearanceStreamWithRect(const QRectF &rect, qint64 firstFreeObjectNumber,
                                                                   const DrawingBlock &drawing)
{
    const QByteArray data = createAppearanceStreamDataWithRect(rect, drawing);
    if (data.isEmpty())
        return {};
    return extractAppearanceStreamFromData(data, rect, firstFreeObjectNumber);
}

QList<QByteArray> PVDocumentParser::extractAppearanceStreamFromData(const QByteArray &data, const QRectF &rect,
                                                                    qint64 firstFreeObjectNumber)
{
    // A second parser reads the one-page PDF. Its object numbers belong to that small file and
    // mean nothing in the target document until they are renumbered below.
    const auto parser = createWithData(data);
    if (!parser->parseDocument())
        return {};
    const QByteArray pageText = parser->objectDictionaryForPageIndex(0);
    // Scanning "/Contents 5 0 R" as an integer yields the object number 5. The default 0 stands
    // for a missing key, and both lookups below treat it as nothing to read.
    const qint64 contents = scanIntegerForKey("/Contents", pageText, 0);
    const qint64 resources = scanIntegerForKey("/Resources", pageText, 0);
    const QByteArray stream = contents > 0 ? parser->streamDataForObjectNumber(quint64(contents)) : QByteArray();
    if (stream.isNull()) {
        PVLogWarning(QStringLiteral("Stream data missing. Aborting serialization."));
        return {};
    }
    // The platform's content stream is Flate-encoded; only a stream marked so is taken as is.
    const QByteArray contentsText = parser->objectDictionaryForNumber(quint64(contents));
    const bool flate = contentsText.contains("/FlateDecode");
    // The box starts at 0, 0 because the drawing was already moved to the page's origin. The
    // resources are named by number before they are copied: with a first free number of 100 the
    // text says "/Resources 102 0 R", so the copies must start at exactly that number.
    QByteArray form = "<</BBox " + pvAppearanceRectString(QRectF(0, 0, rect.width(), rect.height())).toLatin1()
                      + (flate ? " /Filter /FlateDecode" : "") + " /FormType 1 /Length " + QByteArray::number(stream.size())
                      + " /Resources " + QByteArray::number(firstFreeObjectNumber + 2)
                      + " 0 R /Subtype /Form /Type /XObject >>\nstream\n";
    form += stream;
    form += "\nendstream";
    // The resources object comes first in the copied list and so receives first + 2, the number
    // the form refers to. Without it the form would point at nothing, hence the empty result
    // below.
    const QList<QByteArray> copies =
        resources > 0 ? parser->objectAndReferencedObjectsForObjectNumber(quint64(resources), firstFreeObjectNumber + 2)
                      : QList<QByteArray>();
    if (copies.isEmpty()) {
        PVLogWarning(QStringLiteral("Object data missing. Aborting serialization."));
        return {};
    }
    return QList<QByteArray>{form} + copies;
}

QByteArray PVDocumentParser::streamDataForObjectNumber(quint64 objectNumber)
{
    if (m_needsParsing)
        parseDocument();
    if (!m_crossReferenceTable.contains(qint64(objectNumber)))
        return {};
    const QByteArray data = objectDataForNumber(objectNumber);
    // The first "stream" ends the dictionary, and the last "endstream" is taken because encoded
    // bytes may happen to contain that word.
    const qsizetype start = data.indexOf("stream\n");
    const qsizetype end = data.lastIndexOf("\nendstream");
    // 7 is the length of "stream" with its line feed. In "stream\nendstream" both searches share
    // one line feed, the end lies at start + 6, and the result is null instead of a negative
    // length.
    if (start < 0 || end < 0 || end < start + 7)
        return {};
    return data.mid(start + 7, end - start - 7);
}

QList<qint64> PVDocumentParser::referencedObjectNumbersForObjectNumber(quint64 objectNumber)
{
    if (m_needsParsing)
        parseDocument();
    QList<qint64> found;
    // The starting object counts as seen, so a cycle back to it, such as a child naming its
    // parent, neither repeats it nor loops.
    QSet<qint64> seen{qint64(objectNumber)};
    // Depth first in order of appearance, on a stack of its own (a long chain of references
    // must not exhaust the thread's stack).
    struct Frame
    {
        QList<PVAppearanceReference> references;
        qsizetype next = 0;
    };
    // If object 4 refers to 5 and 7, and 5 refers to 6 and 4, the result is 5, 6, 7: the
    // references of 5 are worked off before the frame of 4 goes on to 7.
    QList<Frame> stack{{pvAppearanceReferencesIn(objectDictionaryForNumber(objectNumber)), 0}};
    while (!stack.isEmpty()) {
        Frame &frame = stack.last();
        if (frame.next >= frame.references.size()) {
            stack.removeLast();
            continue;
        }
        // The position moves on before a new frame is pushed. Appending may reallocate the stack
        // and leave the frame reference dangling, so it must not be used after the append.
        const qint64 number = frame.references.at(frame.next++).number;
        if (seen.contains(number))
            continue;
        seen.insert(number);
        found.append(number);
        stack.append({pvAppearanceReferencesIn(objectDictionaryForNumber(quint64(number))), 0});
    }
    return found;
}

QList<QByteArray> PVDocumentParser::referencedObjectsForObjectNumber(quint64 objectNumber)
{
    return referencedObjectsForObjectNumber(objectNumber, false, 0);
}

QList<QByteArray> PVDocumentParser::objectAndReferencedObjectsForObjectNumber(quint64 objectNumber, qint64 firstFreeObjectNumber)
{
    return referencedObjectsForObjectNumber(objectNumber, true, firstFreeObjectNumber);
}

QList<QByteArray> PVDocumentParser::referencedObjectsForObjectNumber(quint64 objectNumber, bool rewireObjects, qint64 firstFreeObjectNumber)
{
    QList<qint64> list = referencedObjectNumbersForObjectNumber(objectNumber);
    QList<QByteArray> result;
    if (!rewireObjects) {
        // Without renumbering, the bodies come back as read, and an object without data is
        // dropped, so the result can be shorter than the list of numbers.
        for (const qint64 number : std::as_const(list)) {
            const QByteArray data = objectDataForNumber(quint64(number));
            if (!data.isNull())
                result.append(data);
        }
        return result;
    }
    // The object itself goes to the front and therefore gets the first free number, which callers
    // rely on when they refer to it.
    list.prepend(qint64(objectNumber));
    QHash<qint64, QByteArray> textCache;
    auto textOf = [&](qint64 number) {
        const auto cached = textCache.constFind(number);
        if (cached != textCache.constEnd())
            return *cached;
        const QByteArray text = objectDictionaryForNumber(quint64(number));
        textCache.insert(number, text);
        return text;
    };
    // Objects that only hold a stream's length are written inline instead of being copied.
    QHash<qint64, QByteArray> lengths;
    for (const qint64 number : std::as_const(list)) {
        qint64 lengthObject = 0;
        // The scan reports an object number when the value is a reference. For "/Length 12 0 R",
        // with object 12 holding 4096, the map gets 12 with the text 4096.
        const QByteArray length = scanStringForKey("/Length", textOf(number), &lengthObject);
        if (lengthObject > 0)
            lengths.insert(lengthObject, length.trimmed());
    }
    // The length objects must go before numbers are handed out, or the new numbers would have
    // gaps. From the list 8, 9, 12, 10 with 12 a length and 102 as first number, 8 becomes 102, 9
    // becomes 103 and 10 becomes 104.
    list.removeIf([&](qint64 number) { return lengths.contains(number); });
    QHash<qint64, qint64> newNumbers;
    for (qsizetype i = 0; i < list.size(); ++i)
        newNumbers.insert(list.at(i), firstFreeObjectNumber + i);

    for (const qint64 number : std::as_const(list)) {
        QByteArray body = objectDataForNumber(quint64(number));
        if (body.isNull())
            continue;
        const QByteArray text = textOf(number);
        // References are located in the dictionary text but replaced in the full data, which
        // relies on that text being the data's leading bytes. Stream bytes that happen to look
        // like a reference are thus left alone. The shift corrects later positions: "12 0 R"
        // turned into "103 0 R" adds 1, turned into "4096" it takes off 2.
        qsizetype shift = 0;
        for (const PVAppearanceReference &reference : pvAppearanceReferencesIn(text)) {
            QByteArray replacement;
            const QByteArray length = lengths.value(reference.number);
            if (!length.isEmpty()) {
                replacement = length;
                PVLogVerbose(QStringLiteral("(scrap that, we're inlining the length instead: %1)").arg(QString::fromLatin1(length)));
            } else if (const auto it = newNumbers.constFind(reference.number); it != newNumbers.constEnd()) {
                replacement = QByteArray::number(*it) + " 0 R";
                PVLogVerbose(QStringLiteral("Replacing %1 with %2").arg(reference.number).arg(*it));
            } else {
                continue;
            }
            body.replace(reference.position + shift, reference.length, replacement);
            shift += replacement.size() - reference.length;
        }
        result.append(body);
    }
    return result;
}
