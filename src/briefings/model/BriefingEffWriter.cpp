#include "briefings/model/BriefingEffWriter.h"

#include "model/arinc/ArincEFF.h"

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cctype>

namespace {

OVError briefingEffWriterError(const QString &text)
{
    return OVError(OVError::appDomain(), 2, QStringLiteral("The flight folder cannot be written"), text);
}

// The children of EFUSUB that the model reads: unprefixed, in the folder's (default) namespace.
// A prefixed one, or one that declares another default namespace, is read by no one.
bool briefingEffWriterIsModelledName(QByteArrayView name)
{
    return name == "M633Header" || name == "M633SupplementaryHeader" || name == "SubFolder";
}

bool briefingEffWriterIsModelled(QStringView qualifiedName, const QXmlStreamAttributes &attributes, QStringView folderURI)
{
    if (!briefingEffWriterIsModelledName(qualifiedName.toUtf8()))
        return false;
    return !attributes.hasAttribute(QStringLiteral("xmlns")) || attributes.value(QStringLiteral("xmlns")) == folderURI;
}

// Writes the token the reader stands on as it is spelt: names keep their prefixes, namespace
// declarations are attributes (the readers do not process namespaces).
void briefingEffWriterToken(QXmlStreamReader &reader, QXmlStreamWriter &writer)
{
    switch (reader.tokenType()) {
    case QXmlStreamReader::StartElement:
        writer.writeStartElement(reader.qualifiedName().toString());
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
        break;
    case QXmlStreamReader::EndElement:
        writer.writeEndElement();
        break;
    default:
        writer.writeCurrentToken(reader);
        break;
    }
}

// Copies the element the reader stands on, with all it holds.
void briefingEffWriterCopyElement(QXmlStreamReader &reader, QXmlStreamWriter &writer, const QXmlStreamAttributes &inherited)
{
    writer.writeStartElement(reader.qualifiedName().toString());
    const QXmlStreamAttributes own = reader.attributes();
    // The root's namespace declarations, which the element may rely on, unless it makes its own.
    for (const QXmlStreamAttribute &declaration : inherited) {
        if (!own.hasAttribute(declaration.qualifiedName().toString()))
            writer.writeAttribute(declaration.qualifiedName().toString(), declaration.value().toString());
    }
    for (const QXmlStreamAttribute &attribute : own)
        writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    int depth = 1;
    while (depth > 0 && !reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
        briefingEffWriterToken(reader, writer);
    }
}

// Writes the source's root children that the model does not read.
void briefingEffWriterCarry(QXmlStreamReader &source, QXmlStreamWriter &writer)
{
    while (!source.atEnd() && !source.isStartElement())
        source.readNext();
    if (!source.isStartElement())
        return;
    QXmlStreamAttributes declarations;
    const QString folderURI = source.attributes().value(QStringLiteral("xmlns")).toString();
    QSet<QString> modelled;
    for (const QXmlStreamAttribute &attribute : source.attributes()) {
        const QString name = attribute.qualifiedName().toString();
        if (name == QLatin1String("xmlns") || name.startsWith(QLatin1String("xmlns:")))
            declarations.append(attribute);
    }
    while (!source.atEnd()) {
        source.readNext();
        if (source.hasError() || source.isEndElement())
            return;
        if (source.isStartElement()) {
            // The first of each part the model reads is the model's, and it writes that one itself.
            const QString name = source.qualifiedName().toString();
            if (briefingEffWriterIsModelled(name, source.attributes(), folderURI) && !modelled.contains(name)) {
                modelled.insert(name);
                source.skipCurrentElement();
            } else {
                briefingEffWriterCopyElement(source, writer, declarations);
            }
        } else if (source.isComment() || source.isProcessingInstruction() || (source.isCharacters() && !source.isWhitespace())) {
            writer.writeCurrentToken(source);
        }
    }
}

// What the model does not read of a source file, found by one walk over its bytes and copied
// from them as spelt: nothing is parsed into strings or trees, so a source of fifty megabytes
// costs about a read of it. The walk understands only files it can copy safely: UTF-8, no
// document type declaration (no entities but the predefined ones and character references),
// EFUSUB at the root, well-formed as far as the carried content goes. Anything else is left
// to the token-by-token merge.
class BriefingEffCarriedContent
{
public:
    // False when the walk cannot vouch for the file (the merge then takes it).
    bool scan(QByteArrayView data);
    bool isEmpty() const { return m_pieces.isEmpty(); }
    bool writeTo(QIODevice *out, QByteArrayView data) const;

private:
    struct Span
    {
        qsizetype begin = 0, end = 0;
    };
    struct Attribute
    {
        Span name, value, whole;
    };
    struct Tag
    {
        Span name;
        QList<Attribute> attributes;
        qsizetype end = 0; // after '>'
        bool empty = false;
    };
    // A carried piece: its bytes, the root's namespace declarations going in after its name.
    struct Piece
    {
        Span bytes;
        qsizetype nameEnd = -1; // an element's name ends here; -1 for other nodes
        QByteArray declarations;
    };

    QByteArrayView at(Span span) const { return m_data.sliced(span.begin, span.end - span.begin); }
    bool isSpace(qsizetype i) const;
    qsizetype skipSpace(qsizetype i) const;
    qsizetype find(QByteArrayView what, qsizetype from) const;
    bool readTag(qsizetype lt, Tag *tag) const;
    // The end of the element whose start tag was read, after its end tag; -1 when not well-formed.
    qsizetype elementEnd(const Tag &tag) const;
    // The end of the comment, processing instruction or CDATA section at lt; -1 for none of those.
    qsizetype markupEnd(qsizetype lt) const;
    // Only the predefined entities and character references stand in text without a DTD.
    bool referencesAreKnown(Span span) const;
    qsizetype prologEnd() const;

    QByteArrayView m_data;
    QList<Piece> m_pieces;
};

bool BriefingEffCarriedContent::isSpace(qsizetype i) const
{
    const char c = m_data[i];
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

qsizetype BriefingEffCarriedContent::skipSpace(qsizetype i) const
{
    while (i < m_data.size() && isSpace(i))
        ++i;
    return i;
}

qsizetype BriefingEffCarriedContent::find(QByteArrayView what, qsizetype from) const
{
    return from > m_data.size() ? -1 : m_data.indexOf(what, from);
}

bool BriefingEffCarriedContent::readTag(qsizetype lt, Tag *tag) const
{
    const qsizetype size = m_data.size();
    const auto nameEnd = [&](qsizetype i) {
        while (i < size && !isSpace(i) && m_data[i] != '/' && m_data[i] != '>' && m_data[i] != '=' && m_data[i] != '<')
            ++i;
        return i;
    };
    tag->name = {lt + 1, nameEnd(lt + 1)};
    tag->attributes.clear();
    if (tag->name.end == tag->name.begin)
        return false;
    for (qsizetype i = tag->name.end;;) {
        const qsizetype next = skipSpace(i);
        if (next >= size)
            return false;
        if (m_data[next] == '>' || (m_data[next] == '/' && next + 1 < size && m_data[next + 1] == '>')) {
            tag->empty = m_data[next] == '/';
            tag->end = next + (tag->empty ? 2 : 1);
            return true;
        }
        // An attribute needs space before it.
        if (next == i)
            return false;
        Attribute attribute;
        attribute.name = {next, nameEnd(next)};
        qsizetype j = skipSpace(attribute.name.end);
        if (attribute.name.end == next || j >= size || m_data[j] != '=')
            return false;
        j = skipSpace(j + 1);
        if (j >= size || (m_data[j] != '"' && m_data[j] != '\''))
            return false;
        const qsizetype close = m_data.indexOf(m_data[j], j + 1);
        if (close < 0)
            return false;
        attribute.value = {j + 1, close};
        attribute.whole = {next, close + 1};
        if (at(attribute.value).contains('<') || !referencesAreKnown(attribute.value))
            return false;
        tag->attributes.append(attribute);
        i = close + 1;
    }
}

qsizetype BriefingEffCarriedContent::markupEnd(qsizetype lt) const
{
    const QByteArrayView rest = m_data.sliced(lt);
    qsizetype end = -1;
    if (rest.startsWith("<!--"))
        end = find("-->", lt + 4) < 0 ? -1 : find("-->", lt + 4) + 3;
    else if (rest.startsWith("<![CDATA["))
        end = find("]]>", lt + 9) < 0 ? -1 : find("]]>", lt + 9) + 3;
    else if (rest.startsWith("<?"))
        end = find("?>", lt + 2) < 0 ? -1 : find("?>", lt + 2) + 2;
    return end;
}

bool BriefingEffCarriedContent::referencesAreKnown(Span span) const
{
    // Searched within the span only: the file is long and most spans hold no reference.
    const QByteArrayView text = at(span);
    for (qsizetype amp = text.indexOf('&'); amp >= 0; amp = text.indexOf('&', amp + 1)) {
        const qsizetype semicolon = text.sliced(amp, std::min<qsizetype>(text.size() - amp, 12)).indexOf(';');
        if (semicolon < 0)
            return false;
        const QByteArrayView name = text.sliced(amp + 1, semicolon - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
            continue;
        bool numeric = name.size() > 1 && name[0] == '#';
        for (qsizetype k = 1; numeric && k < name.size(); ++k)
            numeric = std::isxdigit(static_cast<unsigned char>(name[k])) || (k == 1 && name[k] == 'x');
        if (!numeric)
            return false;
    }
    return true;
}

qsizetype BriefingEffCarriedContent::elementEnd(const Tag &start) const
{
    if (start.empty)
        return start.end;
    QList<Span> open{start.name};
    qsizetype i = start.end;
    Tag tag;
    while (!open.isEmpty()) {
        const qsizetype lt = m_data.indexOf('<', i);
        if (lt < 0 || !referencesAreKnown({i, lt}))
            return -1;
        if (lt + 1 < m_data.size() && m_data[lt + 1] == '/') {
            const qsizetype gt = m_data.indexOf('>', lt);
            if (gt < 0)
                return -1;
            qsizetype nameEnd = lt + 2;
            while (nameEnd < gt && !isSpace(nameEnd))
                ++nameEnd;
            if (at({lt + 2, nameEnd}) != at(open.last()) || skipSpace(nameEnd) != gt)
                return -1;
            open.removeLast();
            i = gt + 1;
        } else if (lt + 1 < m_data.size() && (m_data[lt + 1] == '!' || m_data[lt + 1] == '?')) {
            i = markupEnd(lt);
            if (i < 0)
                return -1;
        } else {
            if (!readTag(lt, &tag))
                return -1;
            if (!tag.empty)
                open.append(tag.name);
            i = tag.end;
        }
    }
    return i;
}

qsizetype BriefingEffCarriedContent::prologEnd() const
{
    qsizetype i = m_data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (m_data.sliced(i).startsWith("<?xml") && i + 5 < m_data.size() && isSpace(i + 5)) {
        const qsizetype end = find("?>", i);
        if (end < 0)
            return -1;
        // Only UTF-8 is copied as it is; a file in another encoding goes to the merge.
        const QByteArray declaration = m_data.sliced(i, end - i).toByteArray().toLower();
        const qsizetype encoding = declaration.indexOf("encoding");
        if (encoding >= 0 && !declaration.contains("\"utf-8\"") && !declaration.contains("'utf-8'"))
            return -1;
        i = end + 2;
    }
    // Comments, processing instructions and space before the root; a DOCTYPE goes to the merge.
    for (;;) {
        i = skipSpace(i);
        if (i >= m_data.size() || m_data[i] != '<')
            return -1;
        if (m_data.sliced(i).startsWith("<!--") || m_data.sliced(i).startsWith("<?")) {
            i = markupEnd(i);
            if (i < 0)
                return -1;
            continue;
        }
        return m_data.sliced(i).startsWith("<!") ? -1 : i;
    }
}

bool BriefingEffCarriedContent::scan(QByteArrayView data)
{
    m_data = data;
    m_pieces.clear();
    const qsizetype rootStart = prologEnd();
    Tag root;
    if (rootStart < 0 || !readTag(rootStart, &root) || at(root.name) != "EFUSUB")
        return false;
    if (root.empty)
        return true;
    // The root's namespace declarations go onto every carried element that does not make its own.
    QList<Attribute> declarations;
    QByteArrayView folderURI;
    for (const Attribute &attribute : root.attributes) {
        const QByteArrayView name = at(attribute.name);
        if (name == "xmlns")
            folderURI = at(attribute.value);
        if (name == "xmlns" || name.startsWith("xmlns:"))
            declarations.append(attribute);
    }
    QSet<QByteArray> modelled;
    Tag tag;
    for (qsizetype i = root.end;;) {
        const qsizetype lt = m_data.indexOf('<', i);
        if (lt < 0 || !referencesAreKnown({i, lt}))
            return false;
        // Text other than space directly in EFUSUB is kept too.
        qsizetype text = i;
        while (text < lt && isSpace(text))
            ++text;
        if (text < lt)
            m_pieces.append({{i, lt}, -1, {}});
        if (lt + 1 < m_data.size() && m_data[lt + 1] == '/') {
            const qsizetype gt = m_data.indexOf('>', lt);
            return gt >= 0 && at({lt + 2, gt}).trimmed() == "EFUSUB";
        }
        if (lt + 1 < m_data.size() && (m_data[lt + 1] == '!' || m_data[lt + 1] == '?')) {
            i = markupEnd(lt);
            if (i < 0)
                return false;
            m_pieces.append({{lt, i}, -1, {}});
            continue;
        }
        if (!readTag(lt, &tag))
            return false;
        i = elementEnd(tag);
        if (i < 0)
            return false;
        const QByteArrayView name = at(tag.name);
        QByteArrayView ownURI = folderURI;
        QSet<QByteArrayView> own;
        for (const Attribute &attribute : tag.attributes) {
            own.insert(at(attribute.name));
            if (at(attribute.name) == "xmlns")
                ownURI = at(attribute.value);
        }
        // The first of each part the model reads is the model's, and it writes that one itself.
        if (briefingEffWriterIsModelledName(name) && ownURI == folderURI && !modelled.contains(name.toByteArray())) {
            modelled.insert(name.toByteArray());
            continue;
        }
        Piece piece{{lt, i}, tag.name.end, {}};
        for (const Attribute &declaration : declarations) {
            if (!own.contains(at(declaration.name)))
                piece.declarations += ' ' + at(declaration.whole).toByteArray();
        }
        m_pieces.append(piece);
    }
}

bool BriefingEffCarriedContent::writeTo(QIODevice *out, QByteArrayView data) const
{
    const auto put = [out](QByteArrayView bytes) { return out->write(bytes.data(), bytes.size()) == bytes.size(); };
    for (const Piece &piece : m_pieces) {
        const qsizetype split = piece.nameEnd < 0 ? piece.bytes.end : piece.nameEnd;
        if (!put(data.sliced(piece.bytes.begin, split - piece.bytes.begin)) || !put(piece.declarations)
            || !put(data.sliced(split, piece.bytes.end - split)))
            return false;
    }
    return true;
}

} // namespace

bool BriefingEffWriter::writeEFF(const ArincEFF *eff, const QString &targetPath, const QString &sourcePath, OVError *error)
{
    if (!eff || targetPath.isEmpty())
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("There is no flight folder to write.")));
    const bool carry = !sourcePath.isEmpty() && QFileInfo(sourcePath).isFile();
    if (!carry)
        return eff->writeToURL(QUrl::fromLocalFile(targetPath), error);
    // The usual source, one this writer wrote or the operator's own, is carried from its bytes
    // into the model's file as that is written: one pass, and nothing of it parsed.
    QFile source(sourcePath);
    const uchar *mapped = source.open(QIODevice::ReadOnly) && source.size() > 0 ? source.map(0, source.size()) : nullptr;
    if (mapped) {
        const QByteArrayView bytes(reinterpret_cast<const char *>(mapped), source.size());
        BriefingEffCarriedContent carried;
        if (carried.scan(bytes)) {
            if (carried.isEmpty())
                return eff->writeToURL(QUrl::fromLocalFile(targetPath), error);
            return eff->writeToURL(QUrl::fromLocalFile(targetPath), [&](QIODevice *out, OVError *carryError) {
                return carried.writeTo(out, bytes)
                    || OVError::fail(carryError, briefingEffWriterError(QStringLiteral("%1: %2").arg(targetPath, out->errorString())));
            }, error);
        }
    }
    source.close();
    const QString modelPath = targetPath + QStringLiteral(".model");
    QFile::remove(modelPath);
    if (!eff->writeToURL(QUrl::fromLocalFile(modelPath), error)) {
        QFile::remove(modelPath);
        return false;
    }
    const bool merged = mergeUnmodelledContent(modelPath, sourcePath, targetPath, error);
    QFile::remove(modelPath);
    return merged;
}

bool BriefingEffWriter::mergeUnmodelledContent(const QString &modelPath, const QString &sourcePath, const QString &targetPath,
                                               OVError *error)
{
    QFile model(modelPath);
    if (!model.open(QIODevice::ReadOnly))
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("%1: %2").arg(modelPath, model.errorString())));
    QFile source(sourcePath);
    const bool haveSource = source.open(QIODevice::ReadOnly);
    // The target may be the source itself: the result goes to a file of its own first.
    QSaveFile out(targetPath);
    if (!out.open(QIODevice::WriteOnly))
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("%1: %2").arg(targetPath, out.errorString())));
    QXmlStreamReader reader(&model);
    reader.setNamespaceProcessing(false);
    QXmlStreamWriter writer(&out);
    int depth = 0;
    bool carried = false;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.hasError())
            break;
        if (reader.isStartElement())
            ++depth;
        if (reader.isEndElement() && --depth == 0 && haveSource && !carried) {
            carried = true;
            QXmlStreamReader sourceReader(&source);
            sourceReader.setNamespaceProcessing(false);
            // The source was read once already; one that stops parsing carries what came before.
            briefingEffWriterCarry(sourceReader, writer);
        }
        if (reader.tokenType() == QXmlStreamReader::StartDocument) {
            writer.writeStartDocument(QStringLiteral("1.0"));
            continue;
        }
        if (reader.tokenType() == QXmlStreamReader::EndDocument) {
            writer.writeEndDocument();
            continue;
        }
        briefingEffWriterToken(reader, writer);
    }
    if (reader.hasError()) {
        out.cancelWriting();
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("%1: %2").arg(modelPath, reader.errorString())));
    }
    if (writer.hasError() || !out.commit())
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("%1: %2").arg(targetPath, out.errorString())));
    return true;
}
