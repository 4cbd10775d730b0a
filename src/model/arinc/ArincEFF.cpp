/*
 * Reads a flight folder from a local XML file into a context of managed objects and writes it
 * back. Reading normally takes two walks: the first checks that the file is well-formed and has
 * the required parts, the second builds the objects; a file with a document type declaration goes
 * through a whole tree instead. Writing fetches the folder's parts in groups, then streams the
 * headers and the sub-folder into a temporary file that replaces the target only on commit. The
 * element-based methods work on a tree, and both write routes share the attribute code.
 */
#include "model/arinc/ArincEFF.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/Briefing.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincLegalSign.h"
#include "model/arinc/ArincM633Header.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincSimpleSign.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLStreamReader.h"
#include "platform/xml/OVXMLStreamWriter.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

ArincEFF *ArincEFF::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincEFF *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QVariant ArincEFF::fullPackage() const { return valueForKey(QStringLiteral("fullPackage")); }
void ArincEFF::setFullPackage(const QVariant &value) { setValueForKey(value, QStringLiteral("fullPackage")); }
QDateTime ArincEFF::previousTimestamp() const { return dateValue(QStringLiteral("previousTimestamp")); }
void ArincEFF::setPreviousTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("previousTimestamp")); }
QString ArincEFF::state() const { return stringValue(QStringLiteral("state")); }
void ArincEFF::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QString ArincEFF::templateReference() const { return stringValue(QStringLiteral("templateReference")); }
void ArincEFF::setTemplateReference(const QString &value) { setValueForKey(value, QStringLiteral("templateReference")); }
ArincM633Header *ArincEFF::m633Header() const { return relatedObject<ArincM633Header>(QStringLiteral("m633Header")); }
void ArincEFF::setM633Header(ArincM633Header *value) { setObjectForKey(value, QStringLiteral("m633Header")); }
ArincM633SupplementaryHeader *ArincEFF::m633SupplementaryHeader() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("m633SupplementaryHeader")); }
void ArincEFF::setM633SupplementaryHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("m633SupplementaryHeader")); }
ArincSubFolder *ArincEFF::subFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("subFolder")); }
void ArincEFF::setSubFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("subFolder")); }
Briefing *ArincEFF::briefing_() const { return relatedObject<Briefing>(QStringLiteral("briefing_")); }
void ArincEFF::setBriefing_(Briefing *value) { setObjectForKey(value, QStringLiteral("briefing_")); }
// subFolder is the one folder the XML is written from, while subFolders_ is a separate
// relationship that the two collecting methods near the end read. No method of this class fills
// one from the other.
QList<ArincSubFolder *> ArincEFF::subFolders_() const { return relatedObjects<ArincSubFolder>(QStringLiteral("subFolders_")); }
void ArincEFF::setSubFolders_(const QList<ArincSubFolder *> &value) { setRelatedObjects(value, QStringLiteral("subFolders_")); }
void ArincEFF::addSubFolders_Object(ArincSubFolder *value) { addObjectForKey(value, QStringLiteral("subFolders_")); }
void ArincEFF::removeSubFolders_Object(ArincSubFolder *value) { removeObjectForKey(value, QStringLiteral("subFolders_")); }

ArincEFF *ArincEFF::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincEFF *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

namespace {

OVError effError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("The flight folder cannot be read"), text);
}

// The first EFUSUB anywhere below element, in the namespace of the document's root.
OVXMLElement findFlightFolderElement(const OVXMLElement &element, const QString &uri)
{
    // Goes down before it goes across, so the first match in document order wins: an EFUSUB nested
    // in the root's first child is found before one that is the root's second child. The stream
    // walks meet start tags in the same order and so choose the same folder.
    if (element.localName() == QLatin1String("EFUSUB") && element.prefix().isEmpty() && element.URI() == uri)
        return element;
    for (const OVXMLNode &child : element.children()) {
        if (!child.isElement())
            continue;
        const OVXMLElement found = findFlightFolderElement(child.toElement(), uri);
        if (!found.isNull())
            return found;
    }
    return OVXMLElement();
}

// Fails with the first of the names that element has no child of.
bool hasChildren(const OVXMLElement &element, const QStringList &names, const QString &fileName, OVError *error)
{
    // The order of names decides the message: with both the header and the sub-folder missing, the
    // one that stands first in the list is named.
    for (const QString &name : names) {
        if (ArincXMLCodec::childElements(element, name).isEmpty())
            return OVError::fail(error, effError(QStringLiteral("%1 lacks the %2 element.").arg(fileName, name)));
    }
    return true;
}

} // namespace

namespace {

// Where the parts of a flight folder stand in a stream of its file.
struct EffOutline
{
    bool hasDocumentType = false;
    bool foundFolder = false;
    bool header = false, supplementary = false, subFolder = false, flight = false, aircraft = false;
};

// Namespace URIs as the parser has them: no namespace and an empty one alike.
bool effSameURI(const char *a, const char *b)
{
    // A missing URI can arrive in two forms: a null pointer from a tag, or the pointer to an empty
    // text that constData gives for a null QByteArray. Both have to compare equal. strcmp is
    // reached only when neither pointer is null.
    return (!a || !*a) ? (!b || !*b) : (b && std::strcmp(a, b) == 0);
}

bool effIsTag(const OVXMLStreamReader::ScanTag &tag, const char *name)
{
    return !tag.prefix && std::strcmp(tag.localName, name) == 0;
}

// Walks the whole file once, without keeping anything: it must be well-formed, and the first
// EFUSUB in the default namespace of the root (the folder) must have the parts a folder needs.
bool effReadOutline(const QByteArray &data, EffOutline *outline, OVError *parseError)
{
    QByteArray rootURI;
    QByteArray folderURI;
    // Depth -1 means not found yet, which no tag can match. With EFUSUB as the root, folderDepth
    // becomes 0, the headers and sub-folder are looked for at depth 1, and Flight and Aircraft at
    // depth 2.
    int folderDepth = -1;
    bool folderEnded = false;
    int supplementaryDepth = -1; // while inside the first M633SupplementaryHeader
    const auto visit = [&](const OVXMLStreamReader::ScanTag &tag) {
        if (!tag.start) {
            // An end tag is matched by depth alone, which is enough because nothing else at that
            // depth can end while the element is open.
            if (tag.depth == supplementaryDepth)
                supplementaryDepth = -1;
            else if (tag.depth == folderDepth)
                folderEnded = true;
            return;
        }
        // Comes before the EFUSUB test because the root may itself be the folder and is then
        // compared with its own default namespace.
        if (tag.depth == 0)
            rootURI = QByteArray(tag.declaredDefaultNamespace);
        // Tags after the folder no longer change the outline, but the scan still runs on, so
        // malformed text behind the folder is found as well.
        if (folderEnded)
            return;
        if (folderDepth < 0) {
            if (effIsTag(tag, "EFUSUB") && effSameURI(tag.namespaceURI, rootURI.constData())) {
                folderDepth = tag.depth;
                folderURI = QByteArray(tag.namespaceURI);
                outline->foundFolder = true;
            }
        } else if (tag.depth == folderDepth + 1) {
            if (!effSameURI(tag.namespaceURI, folderURI.constData()))
                return;
            if (effIsTag(tag, "M633Header")) {
                outline->header = true;
            } else if (effIsTag(tag, "SubFolder")) {
                outline->subFolder = true;
            } else if (effIsTag(tag, "M633SupplementaryHeader") && !outline->supplementary) {
                // Only the first supplementary header is looked into, since the second walk reads
                // only that one. If it lacks Flight and a later one has it, Flight still counts as
                // missing.
                outline->supplementary = true;
                supplementaryDepth = tag.depth;
            }
        } else if (supplementaryDepth >= 0 && tag.depth == supplementaryDepth + 1
                   && effSameURI(tag.namespaceURI, folderURI.constData())) {
            outline->flight = outline->flight || effIsTag(tag, "Flight");
            outline->aircraft = outline->aircraft || effIsTag(tag, "Aircraft");
        }
    };
    return OVXMLStreamReader::scan(data, visit, &outline->hasDocumentType, parseError);
}

OVError effUnreadable(const QString &fileName, const OVError &parseError)
{
    OVError e = effError(parseError.text().isEmpty()
                             ? QStringLiteral("%1 is not a readable XML document.").arg(fileName)
                             : QStringLiteral("%1 is not a readable XML document: %2").arg(fileName, parseError.text()));
    e.setUnderlyingError(parseError);
    return e;
}

// The second walk, over a file the first found sound: the folder into the context. The file is
// read a piece at a time, so the folder's objects never share the memory with the whole file.
ArincEFF *effReadStreamInto(OVXMLStreamReader &reader, OVManagedObjectContext *context)
{
    QString rootURI;
    // Moves forward to the folder's start tag, by the same test as the first walk. Running out of
    // tokens gives null before an object has been made.
    for (OVXMLStreamReader::Token token = reader.readNext();; token = reader.readNext()) {
        if (token == OVXMLStreamReader::EndOfDocument || token == OVXMLStreamReader::Invalid)
            return nullptr;
        if (token != OVXMLStreamReader::StartElement)
            continue;
        if (reader.depth() == 0)
            rootURI = reader.namespaceURIForPrefix(QString());
        if (reader.isUnprefixed("EFUSUB") && reader.namespaceURI() == rootURI)
            break;
    }
    ArincEFF *eff = ArincEFF::insertNewObjectInContext(context);
    if (!eff)
        return nullptr;
    // The attributes have to be read while the reader stands on the folder's start tag; the next
    // token moves it on.
    eff->readAttributesFromXMLElement(reader.element());
    const QString uri = reader.namespaceURI();
    bool header = false, supplementary = false;
    ArincSubFolder *root = nullptr;
    // The loop does not look at the depth, so each branch has to leave the reader behind the end
    // of its child. Otherwise elements inside a header would be taken for children of the folder.
    // The first token that is not a start element ends the loop, be it the folder's end or an
    // error.
    while (reader.readNext() == OVXMLStreamReader::StartElement) {
        if (reader.namespaceURI() != uri) {
            reader.skipElement();
        } else if (reader.isUnprefixed("M633Header") && !header) {
            header = true;
            eff->setM633Header(ArincM633Header::insertNewObjectWithXMLElement(reader.expandElement(), context));
        } else if (reader.isUnprefixed("M633SupplementaryHeader") && !supplementary) {
            // The flags keep the first element of each kind, as the tree route does with first();
            // repeats go to skipElement.
            supplementary = true;
            eff->setM633SupplementaryHeader(ArincM633SupplementaryHeader::insertNewObjectWithXMLElement(reader.expandElement(), context));
        } else if (reader.isUnprefixed("SubFolder") && !root) {
            // A sub-folder that could not be made ends the read with the folder as it is;
            // effReadStream then asks the reader whether the file was the cause.
            root = ArincSubFolder::insertNewObjectFromXMLStream(reader, context);
            if (!root)
                return eff;
        } else {
            reader.skipElement();
        }
    }
    if (root)
        root->setEff(eff);
    return eff;
}

ArincEFF *effReadStream(QIODevice *device, const QString &fileName, OVManagedObjectContext *context, OVError *error)
{
    const ArincXMLCodec::SharedTextsScope sharedTexts;
    OVXMLStreamReader reader(device);
    ArincEFF *eff = effReadStreamInto(reader, context);
    // The first walk found the file sound: a failure now means it changed meanwhile. Nothing of
    // a folder read in part stays in the context.
    if (reader.error().code() > 0) {
        if (eff)
            context->deleteObject(eff);
        OVError::fail(error, effUnreadable(fileName, reader.error()));
        return nullptr;
    }
    return eff;
}

// A file with a document type declaration: read whole, its entities expanded by the document.
ArincEFF *effReadTree(const QByteArray &data, const QString &fileName, OVManagedObjectContext *context, OVError *error)
{
    OVError parseError;
    const OVXMLDocument document(data, 0, &parseError);
    if (document.isNull()) {
        OVError::fail(error, effUnreadable(fileName, parseError));
        return nullptr;
    }
    const OVXMLElement root = document.rootElement();
    // A root without a default namespace gives a null node, and the empty URI used then stands for
    // elements that have no namespace.
    const OVXMLNode defaultNamespace = root.namespaceForPrefix(QString());
    const OVXMLElement element = findFlightFolderElement(root, defaultNamespace.isNull() ? QString() : defaultNamespace.URI());
    if (element.isNull()) {
        OVError::fail(error, effError(QStringLiteral("%1 holds no EFUSUB element.").arg(fileName)));
        return nullptr;
    }
    if (!hasChildren(element, {QStringLiteral("M633Header"), QStringLiteral("M633SupplementaryHeader"), QStringLiteral("SubFolder")},
                     fileName, error))
        return nullptr;
    const OVXMLElement supplementary = ArincXMLCodec::childElements(element, QStringLiteral("M633SupplementaryHeader")).first();
    if (!hasChildren(supplementary, {QStringLiteral("Flight"), QStringLiteral("Aircraft")}, fileName, error))
        return nullptr;
    // Everything that can make the read fail was checked above, so the entities go straight into
    // the caller's context.
    return ArincEFF::insertNewObjectWithXMLElement(element, context);
}

} // namespace

// Chooses the route from the result of the first walk: a sound file is read again as a stream, a
// file with a document type declaration becomes a tree, and another failed walk is reported as an
// unreadable file.
ArincEFF *ArincEFF::arincEFFWithContentsOfURL(const QUrl &url, OVManagedObjectContext *context, OVError *error)
{
    if (!context) {
        OVError::fail(error, effError(QStringLiteral("There is no object context to read into.")));
        return nullptr;
    }
    if (!url.isLocalFile()) {
        OVError::fail(error, effError(QStringLiteral("Only local files can be read: %1").arg(url.toString())));
        return nullptr;
    }
    QFile file(url.toLocalFile());
    if (!file.open(QIODevice::ReadOnly)) {
        OVError::fail(error, effError(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString())));
        return nullptr;
    }
    const QString fileName = file.fileName();
    // A file too big to be read as XML is not read into memory either.
    if (file.size() > OVXMLStreamReader::maximumDataSize()) {
        OVError::fail(error, effError(QStringLiteral("%1 is not a readable XML document: it is larger than %2 bytes.")
                                          .arg(fileName)
                                          .arg(OVXMLStreamReader::maximumDataSize())));
        return nullptr;
    }
    QByteArray data = file.readAll();

    // Everything that can make the read fail is found by the first walk, so the entities go
    // straight into the caller's context: a context in between would hold a second copy of
    // every object of a folder that may have a hundred thousand documents.
    EffOutline outline;
    OVError parseError;
    ArincEFF *eff = nullptr;
    // A failed walk is not final when a document type declaration was seen: the tree parser gets
    // the same bytes and decides for itself.
    if (!effReadOutline(data, &outline, &parseError)) {
        if (!outline.hasDocumentType) {
            OVError::fail(error, effUnreadable(fileName, parseError));
            return nullptr;
        }
        eff = effReadTree(data, fileName, context, error);
        if (!eff)
            return nullptr;
    } else {
        if (!outline.foundFolder) {
            OVError::fail(error, effError(QStringLiteral("%1 holds no EFUSUB element.").arg(fileName)));
            return nullptr;
        }
        // The order sets which missing part is named. A file without M633SupplementaryHeader also
        // has flight and aircraft unset, and the message names the supplementary header because it
        // stands before them.
        const std::pair<bool, const char *> parts[] = {
            {outline.header, "M633Header"}, {outline.supplementary, "M633SupplementaryHeader"}, {outline.subFolder, "SubFolder"},
            {outline.flight, "Flight"}, {outline.aircraft, "Aircraft"}};
        for (const auto &[present, name] : parts) {
            if (!present) {
                OVError::fail(error, effError(QStringLiteral("%1 lacks the %2 element.").arg(fileName, QLatin1String(name))));
                return nullptr;
            }
        }
        // The whole file is let go before its objects are made; the second walk reads it again.
        data = QByteArray();
        // readAll left the position at the end, so the second walk would find nothing without
        // going back to the start. The outline holds only flags, so it does not refer to the bytes
        // just let go.
        if (!file.seek(0)) {
            OVError::fail(error, effError(QStringLiteral("%1: %2").arg(fileName, file.errorString())));
            return nullptr;
        }
        OVError streamError;
        eff = effReadStream(&file, fileName, context, &streamError);
        // A separate error tells two null results apart: with a code the file could not be read,
        // without one no folder object came out and the message further down applies.
        if (!eff && streamError.code() > 0) {
            OVError::fail(error, streamError);
            return nullptr;
        }
    }
    if (!eff)
        OVError::fail(error, effError(QStringLiteral("The object model has no flight folder entities.")));
    return eff;
}

// An empty TrailingContent tests false, so the full method neither calls it nor keeps the folder
// element open for it.
bool ArincEFF::writeToURL(const QUrl &url, OVError *error) const
{
    return writeToURL(url, TrailingContent(), error);
}

// Puts the file out in this order: declaration, start tag with its attributes, the two headers,
// the sub-folder, the trailing content, end tag. A false written skips the parts that are left,
// and the reason is kept in partError until the end.
bool ArincEFF::writeToURL(const QUrl &url, const TrailingContent &trailing, OVError *error) const
{
    const auto failure = [](const QString &text) {
        return OVError(OVError::appDomain(), 2, QStringLiteral("The flight folder cannot be written"), text);
    };
    if (!url.isLocalFile())
        return OVError::fail(error, failure(QStringLiteral("Only local files can be written: %1").arg(url.toString())));
    prefetchPartsForWriting();
    // Each part is made in a small tree under a root that stands for EFUSUB, written, and freed
    // before the next; the root carries the folder's namespace, so the parts are written in it.
    OVXMLDocument document(OVXMLElement::elementWithName(QStringLiteral("EFUSUB")));
    OVXMLElement root = document.rootElement();
    if (document.isNull() || root.isNull())
        return OVError::fail(error, failure(QStringLiteral("The XML document could not be made.")));
    // Its encoding lets attribute values keep their characters (without one they would be
    // written as character references).
    document.setVersion(QStringLiteral("1.0"));
    document.setCharacterEncoding(QStringLiteral("UTF-8"));
    QSaveFile file(url.toLocalFile());
    if (!file.open(QIODevice::WriteOnly))
        return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(url.toLocalFile(), file.errorString())));
    OVXMLStreamWriter writer(&file);
    writer.writeDeclaration();
    // The attributes and the namespace have to be on the root before its start tag is written,
    // because a tag already in the stream cannot take more.
    writeAttributesIntoElement(root);
    ArincM633Header *header = m633Header();
    ArincM633SupplementaryHeader *supplementary = m633SupplementaryHeader();
    ArincSubFolder *folder = subFolder();
    // A part that cannot be written fails the whole file; the file on disk stays as it was.
    OVError partError;
    bool written = true;
    if (!header && !supplementary && !folder && !trailing) {
        writer.writeElement(root);
    } else {
        writer.writeStartElement(root);
        if (header)
            written = ArincXMLCodec::appendChild(root, QStringLiteral("M633Header"), header, &partError);
        if (written && supplementary)
            written = ArincXMLCodec::appendChild(root, QStringLiteral("M633SupplementaryHeader"), supplementary, &partError);
        writer.writeAndReleaseChildren(root);
        if (written && folder) {
            OVXMLElement child = root.addChildElementWithName(QStringLiteral("SubFolder"));
            // The sub-folder writes itself through the writer instead of being built as one tree;
            // child stands under the root so that it is written in the folder's namespace.
            written = !child.isNull() && folder->writeXMLToStream(writer, child, &partError);
            if (child.isNull())
                partError = failure(QStringLiteral("The element SubFolder could not be made."));
            // The handle is let go first, so that it no longer refers to the child that
            // releaseChildren frees.
            child = OVXMLElement();
            OVXMLStreamWriter::releaseChildren(root);
        }
        // The writer hands all it holds to the file before the trailing content goes in.
        if (written && trailing) {
            OVError writeError;
            // The trailing content goes straight to the file. Text still held by the writer would
            // otherwise land behind it.
            if (!writer.finish(&writeError))
                return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(url.toLocalFile(), file.errorString())));
            written = trailing(&file, &partError);
        }
        writer.writeEndElement(root);
    }
    // Returning without commit makes QSaveFile discard the temporary file when it goes out of
    // scope.
    if (!written) {
        OVError e = failure(partError.text());
        e.setUnderlyingError(partError);
        return OVError::fail(error, e);
    }
    OVError writeError;
    // finish comes first, since text still in the writer would miss the commit; if it fails,
    // commit is not called at all.
    if (!writer.finish(&writeError) || !file.commit())
        return OVError::fail(error, failure(QStringLiteral("%1: %2").arg(url.toLocalFile(), file.errorString())));
    return true;
}

// Loads the objects in groups: documents, their comments, the parts of both, and at last the
// signs. Each group is loaded before the next is collected, because collecting reads the links of
// the objects just loaded; in another order those reads would come before the group load.
void ArincEFF::prefetchPartsForWriting() const
{
    OVManagedObjectContext *context = managedObjectContext();
    ArincSubFolder *root = subFolder();
    if (!context || !root || m_partsPrefetched)
        return;
    // While the context holds unsaved changes the store reads nothing in one go; a later write
    // walks again.
    m_partsPrefetched = !context->hasChanges();
    QList<OVManagedObject *> documents;
    QList<ArincSubFolder *> folders{root};
    // The list grows while it is walked, so it is read by index; an iterator could be left
    // pointing at old storage. With two folders under the root and a third inside the first of
    // them, the size goes from 1 to 3 to 4, and each folder of the tree is visited once.
    for (qsizetype i = 0; i < folders.size(); ++i) {
        folders += folders.at(i)->subFolders();
        for (ArincDocument *document : folders.at(i)->documents())
            documents.append(document);
    }
    context->fulfillObjects(documents);
    context->prefetchRelationship(documents, QStringLiteral("commentDocuments"));
    QList<OVManagedObject *> comments;
    for (OVManagedObject *document : documents) {
        for (ArincBaseDocument *comment : static_cast<ArincDocument *>(document)->commentDocuments())
            comments.append(comment);
    }
    context->fulfillObjects(comments);
    // Each kind of part in one go: their lists first, then the objects a list names.
    QList<OVManagedObject *> parts;
    QList<ArincSignature *> signatures;
    for (const QList<OVManagedObject *> *owners : {&documents, &comments}) {
        for (const QString &key : {QStringLiteral("parameters"), QStringLiteral("signatures")})
            context->prefetchRelationship(*owners, key);
        for (OVManagedObject *owner : *owners) {
            auto *document = static_cast<ArincBaseDocument *>(owner);
            if (ArincTopic *topic = document->topic())
                parts.append(topic);
            if (ArincParameterFile *parameterFile = document->parameterFile())
                parts.append(parameterFile);
            for (ArincParameter *parameter : document->parameters())
                parts.append(parameter);
            // Signatures go into two lists: parts is for loading them, and the typed list is used
            // afterwards to reach their signs.
            for (ArincSignature *signature : document->signatures()) {
                parts.append(signature);
                signatures.append(signature);
            }
        }
    }
    context->fulfillObjects(parts);
    QList<OVManagedObject *> signs;
    // Has to follow the load of parts, since legalSign and simpleSign are read from the
    // signatures.
    for (ArincSignature *signature : signatures) {
        if (ArincLegalSign *legal = signature->legalSign())
            signs.append(legal);
        if (ArincSimpleSign *simple = signature->simpleSign())
            signs.append(simple);
    }
    context->fulfillObjects(signs);
}

// Collects from subFolders_ and does not follow subFolder. The stable sort keeps documents with
// the same file in the order they were collected; QString's less-than compares code units, so
// B.pdf comes before a.pdf.
QList<ArincDocument *> ArincEFF::allArincDocuments() const
{
    QList<ArincDocument *> result;
    for (ArincSubFolder *folder : subFolders_())
        result += folder->documents();
    std::stable_sort(result.begin(), result.end(),
                     [](ArincDocument *a, ArincDocument *b) { return a->file() < b->file(); });
    return result;
}

// The root comes first, and the contains test keeps it from appearing a second time when
// subFolders_ holds it as well.
QList<ArincSubFolder *> ArincEFF::allArincSubFolders() const
{
    QList<ArincSubFolder *> result;
    if (ArincSubFolder *root = subFolder())
        result.append(root);
    for (ArincSubFolder *folder : subFolders_()) {
        if (!result.contains(folder))
            result.append(folder);
    }
    return result;
}

bool ArincEFF::readAttributesFromXMLElement(const OVXMLElement &element)
{
    const QVariant full = ArincXMLCodec::booleanAttributeOrNilForName(element, QStringLiteral("fullPackage"));
    // A missing fullPackage is stored as false, so a folder read without the attribute is written
    // back with fullPackage set to false.
    setFullPackage(full.isValid() ? full : QVariant(false));
    setPreviousTimestamp(ArincXMLCodec::dateTimeAttributeOrNilForName(element, QStringLiteral("previousTimestamp")));
    setState(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("state")));
    setTemplateReference(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("templateReference")));
    return true;
}

// Takes the first child of each kind and ignores repeats; a missing child leaves its relationship
// as it was.
bool ArincEFF::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    const QList<OVXMLElement> headers = ArincXMLCodec::childElements(element, QStringLiteral("M633Header"));
    if (!headers.isEmpty())
        setM633Header(ArincM633Header::insertNewObjectWithXMLElement(headers.first(), context));
    const QList<OVXMLElement> supplementary = ArincXMLCodec::childElements(element, QStringLiteral("M633SupplementaryHeader"));
    if (!supplementary.isEmpty())
        setM633SupplementaryHeader(ArincM633SupplementaryHeader::insertNewObjectWithXMLElement(supplementary.first(), context));
    const QList<OVXMLElement> folders = ArincXMLCodec::childElements(element, QStringLiteral("SubFolder"));
    if (!folders.isEmpty()) {
        if (ArincSubFolder *root = ArincSubFolder::insertNewObjectWithXMLElement(folders.first(), context))
            root->setEff(const_cast<ArincEFF *>(this));
    }
    return true;
}

OVXMLElement ArincEFF::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

// Used by the tree route and by writeToURL, so both give the folder element the same attributes.
// The default namespace is declared here, and unprefixed elements below inherit it.
void ArincEFF::writeAttributesIntoElement(OVXMLElement &element) const
{
    element.addNamespace(OVXMLNode::namespaceWithName(QString(), arincNamespaceURI()));
    ArincXMLCodec::addAttributeWithDateTimeValue(element, QStringLiteral("previousTimestamp"), previousTimestamp());
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("state"), state());
    const QVariant full = fullPackage();
    if (full.isValid() && !full.isNull())
        ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("fullPackage"),
                                                   full.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    ArincXMLCodec::addAttributeWithStringValue(element, QStringLiteral("templateReference"), templateReference());
}

// Builds the whole folder in memory, in the same child order as writeToURL. On failure the element
// keeps the parts added before the failing one, so the caller has to drop it.
bool ArincEFF::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    writeAttributesIntoElement(element);
    if (ArincM633Header *header = m633Header()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("M633Header"), header, error))
            return false;
    }
    if (ArincM633SupplementaryHeader *supplementary = m633SupplementaryHeader()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("M633SupplementaryHeader"), supplementary, error))
            return false;
    }
    if (ArincSubFolder *root = subFolder()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("SubFolder"), root, error))
            return false;
    }
    return true;
}
