#include "briefings/model/BriefingEffWriter.h"

#include "model/arinc/ArincEFF.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

OVError briefingEffWriterError(const QString &text)
{
    return OVError(OVError::appDomain(), 2, QStringLiteral("The flight folder cannot be written"), text);
}

bool briefingEffWriterIsModelled(QStringView qualifiedName)
{
    const QStringView name = qualifiedName.mid(qualifiedName.indexOf(QLatin1Char(':')) + 1);
    return name == QLatin1String("M633Header") || name == QLatin1String("M633SupplementaryHeader") || name == QLatin1String("SubFolder");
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
            if (briefingEffWriterIsModelled(source.qualifiedName()))
                source.skipCurrentElement();
            else
                briefingEffWriterCopyElement(source, writer, declarations);
        } else if (source.isComment() || source.isProcessingInstruction() || (source.isCharacters() && !source.isWhitespace())) {
            writer.writeCurrentToken(source);
        }
    }
}

} // namespace

bool BriefingEffWriter::writeEFF(const ArincEFF *eff, const QString &targetPath, const QString &sourcePath, OVError *error)
{
    if (!eff || targetPath.isEmpty())
        return OVError::fail(error, briefingEffWriterError(QStringLiteral("There is no flight folder to write.")));
    const bool carry = !sourcePath.isEmpty() && QFileInfo(sourcePath).isFile();
    if (!carry)
        return eff->writeToURL(QUrl::fromLocalFile(targetPath), error);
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
