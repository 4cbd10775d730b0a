/*
 * Keeps one sub-folder of a flight folder as a managed object and moves it between the object
 * store and XML. Properties and relationships are reached by string key through the base class.
 * XML can be read and written over a whole element tree or over a stream; the two routes share the
 * attribute code, so an attribute added there works for either. Children are gathered into lists
 * and attached once per kind. The writers use a fixed order of topics, documents, sub-folders, and
 * the two must be changed together.
 */
#include "model/arinc/ArincSubFolder.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincDocument.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincTopic.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/xml/OVXMLStreamReader.h"
#include "platform/xml/OVXMLStreamWriter.h"

ArincSubFolder *ArincSubFolder::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincSubFolder *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincSubFolder::title() const { return stringValue(QStringLiteral("title")); }
void ArincSubFolder::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
// After reading from XML this is an index into ArincXMLCodec::changeValueValues(), so "Revised" is
// stored as 2. Invalid means the attribute was absent or held another text.
QVariant ArincSubFolder::changed() const { return valueForKey(QStringLiteral("changed")); }
void ArincSubFolder::setChanged(const QVariant &value) { setValueForKey(value, QStringLiteral("changed")); }
QString ArincSubFolder::changedText_() const { return stringValue(QStringLiteral("changedText_")); }
void ArincSubFolder::setChangedText_(const QString &value) { setValueForKey(value, QStringLiteral("changedText_")); }
QString ArincSubFolder::activeDocument() const { return stringValue(QStringLiteral("activeDocument")); }
void ArincSubFolder::setActiveDocument(const QString &value) { setValueForKey(value, QStringLiteral("activeDocument")); }
// Invalid and false differ: an absent attribute is read as invalid and left out again on writing,
// while false is written as "0".
QVariant ArincSubFolder::mandatory() const { return valueForKey(QStringLiteral("mandatory")); }
void ArincSubFolder::setMandatory(const QVariant &value) { setValueForKey(value, QStringLiteral("mandatory")); }
QString ArincSubFolder::constraint() const { return stringValue(QStringLiteral("constraint")); }
void ArincSubFolder::setConstraint(const QString &value) { setValueForKey(value, QStringLiteral("constraint")); }
QVariant ArincSubFolder::documentActivatable() const { return valueForKey(QStringLiteral("documentActivatable")); }
void ArincSubFolder::setDocumentActivatable(const QVariant &value) { setValueForKey(value, QStringLiteral("documentActivatable")); }
// After reading from XML this is an index into ArincXMLCodec::resetCommadsValues(), so
// "OnNewDocument" is stored as 3. The key is spelled like the XML attribute read and written
// below.
QVariant ArincSubFolder::resetContraint() const { return valueForKey(QStringLiteral("resetContraint")); }
void ArincSubFolder::setResetContraint(const QVariant &value) { setValueForKey(value, QStringLiteral("resetContraint")); }
QVariant ArincSubFolder::resetReadStatus() const { return valueForKey(QStringLiteral("resetReadStatus")); }
void ArincSubFolder::setResetReadStatus(const QVariant &value) { setValueForKey(value, QStringLiteral("resetReadStatus")); }
QVariant ArincSubFolder::transferPending() const { return valueForKey(QStringLiteral("transferPending")); }
void ArincSubFolder::setTransferPending(const QVariant &value) { setValueForKey(value, QStringLiteral("transferPending")); }
QList<ArincTopic *> ArincSubFolder::topics() const { return relatedObjects<ArincTopic>(QStringLiteral("topics")); }
void ArincSubFolder::setTopics(const QList<ArincTopic *> &value) { setRelatedObjects(value, QStringLiteral("topics")); }
void ArincSubFolder::addTopicsObject(ArincTopic *value) { addObjectForKey(value, QStringLiteral("topics")); }
void ArincSubFolder::removeTopicsObject(ArincTopic *value) { removeObjectForKey(value, QStringLiteral("topics")); }
void ArincSubFolder::insertObjectInTopicsAtIndex(ArincTopic *value, int index) { insertObjectForKey(value, index, QStringLiteral("topics")); }
QList<ArincDocument *> ArincSubFolder::documents() const { return relatedObjects<ArincDocument>(QStringLiteral("documents")); }
void ArincSubFolder::setDocuments(const QList<ArincDocument *> &value) { setRelatedObjects(value, QStringLiteral("documents")); }
void ArincSubFolder::addDocumentsObject(ArincDocument *value) { addObjectForKey(value, QStringLiteral("documents")); }
void ArincSubFolder::removeDocumentsObject(ArincDocument *value) { removeObjectForKey(value, QStringLiteral("documents")); }
void ArincSubFolder::insertObjectInDocumentsAtIndex(ArincDocument *value, int index) { insertObjectForKey(value, index, QStringLiteral("documents")); }
QList<ArincSubFolder *> ArincSubFolder::subFolders() const { return relatedObjects<ArincSubFolder>(QStringLiteral("subFolders")); }
void ArincSubFolder::setSubFolders(const QList<ArincSubFolder *> &value) { setRelatedObjects(value, QStringLiteral("subFolders")); }
void ArincSubFolder::addSubFoldersObject(ArincSubFolder *value) { addObjectForKey(value, QStringLiteral("subFolders")); }
void ArincSubFolder::removeSubFoldersObject(ArincSubFolder *value) { removeObjectForKey(value, QStringLiteral("subFolders")); }
void ArincSubFolder::insertObjectInSubFoldersAtIndex(ArincSubFolder *value, int index) { insertObjectForKey(value, index, QStringLiteral("subFolders")); }
ArincSubFolder *ArincSubFolder::parentFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("parentFolder")); }
void ArincSubFolder::setParentFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("parentFolder")); }
// Set by setEff() on the root folder. The folders below it carry the link under eff_, so a lookup
// from a nested folder must use eff_().
ArincEFF *ArincSubFolder::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
// Every folder below the root knows its flight folder through eff_, so attaching the root
// reaches the whole tree.
void ArincSubFolder::setEff(ArincEFF *value)
{
    // Goes one level down here and further through setEff_(). The sub-folders attached at this
    // moment are reached; one added later through addSubFoldersObject() needs its own setEff_()
    // call.
    for (ArincSubFolder *child : subFolders())
        child->setEff_(value);
    setObjectForKey(value, QStringLiteral("eff"));
}
ArincEFF *ArincSubFolder::eff_() const { return relatedObject<ArincEFF>(QStringLiteral("eff_")); }
// Passes the value to the whole subtree before storing it here. The recursion keeps no record of
// visited folders, so it relies on the sub-folders forming a tree without cycles.
void ArincSubFolder::setEff_(ArincEFF *value)
{
    for (ArincSubFolder *child : subFolders())
        child->setEff_(value);
    setObjectForKey(value, QStringLiteral("eff_"));
}

// Inserts first and fills afterwards, so the object already belongs to the context in which its
// children are made. The results of the two readers are not looked at because they return true in
// every case; a missing attribute simply becomes a null or invalid value.
ArincSubFolder *ArincSubFolder::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincSubFolder *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincSubFolder::readAttributesFromXMLElement(const OVXMLElement &element)
{
    using C = ArincXMLCodec;
    setTitle(C::stringAttributeOrNilForName(element, QStringLiteral("title")));
    setChanged(C::changeValueAttributeOrNilForName(element, QStringLiteral("changed")));
    // The same attribute is read again as plain text so that a word outside the table is not lost.
    // With "Revised" changed() is 2 and the text is stored as null; with "Withdrawn" changed() is
    // invalid and "Withdrawn" is kept.
    const QString changedText = C::stringAttributeOrNilForName(element, QStringLiteral("changed"));
    // Asks changed() for the value stored just above, so setChanged() has to run first.
    setChangedText_(changed().isValid() ? QString() : changedText);
    setActiveDocument(C::idREFAttributeOrNilForName(element, QStringLiteral("activeDocument")));
    setMandatory(C::booleanAttributeOrNilForName(element, QStringLiteral("mandatory")));
    setConstraint(C::stringAttributeOrNilForName(element, QStringLiteral("constraint")));
    setDocumentActivatable(C::booleanAttributeOrNilForName(element, QStringLiteral("documentActivatable")));
    setResetContraint(C::resetCommandsAttributeOrNilForName(element, QStringLiteral("resetContraint")));
    setResetReadStatus(C::resetCommandsAttributeOrNilForName(element, QStringLiteral("resetReadStatus")));
    setTransferPending(C::booleanAttributeOrNilForName(element, QStringLiteral("transferPending")));
    return true;
}

// Order within each kind of child follows the XML, but the order between kinds is not recorded. A
// child that could not be inserted is left out and reading goes on.
bool ArincSubFolder::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    OVManagedObjectContext *context = managedObjectContext();
    QList<ArincDocument *> documentList;
    for (const OVXMLElement &child : ArincXMLCodec::childElements(element, QStringLiteral("Document"))) {
        if (ArincDocument *document = ArincDocument::insertNewObjectWithXMLElement(child, context))
            documentList.append(document);
    }
    setDocuments(documentList);
    QList<ArincTopic *> topicList;
    for (const OVXMLElement &child : ArincXMLCodec::childElements(element, QStringLiteral("Topic"))) {
        if (ArincTopic *topic = ArincTopic::insertNewObjectWithXMLElement(child, context))
            topicList.append(topic);
    }
    setTopics(topicList);
    QList<ArincSubFolder *> folderList;
    for (const OVXMLElement &child : ArincXMLCodec::childElements(element, QStringLiteral("SubFolder"))) {
        if (ArincSubFolder *folder = ArincSubFolder::insertNewObjectWithXMLElement(child, context))
            folderList.append(folder);
    }
    setSubFolders(folderList);
    return true;
}

// Gives a null element when a child cannot be written. No error pointer is passed on, so a caller
// that needs the reason has to use writeXMLIntoElement().
OVXMLElement ArincSubFolder::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

// Null or invalid values produce no attribute, apart from the title, which is then written as an
// empty one. An attribute already on the element is not overwritten.
void ArincSubFolder::writeAttributesIntoElement(OVXMLElement &element) const
{
    using C = ArincXMLCodec;
    C::addAlwaysStringAttribute(element, QStringLiteral("title"), title());
    C::addAttributeWithChangeValueValue(element, QStringLiteral("changed"), changed());
    // Falls back to the kept text for a word outside the table, so "Withdrawn" comes out as it was
    // read. When there was no attribute at all the kept text is null and nothing is written.
    if (!changed().isValid())
        C::addAttributeWithStringValue(element, QStringLiteral("changed"), changedText_());
    C::addAttributeWithStringValue(element, QStringLiteral("activeDocument"), activeDocument());
    C::addAttributeWithBooleanValue(element, QStringLiteral("mandatory"), mandatory());
    C::addAttributeWithStringValue(element, QStringLiteral("constraint"), constraint());
    C::addAttributeWithBooleanValue(element, QStringLiteral("documentActivatable"), documentActivatable());
    C::addAttributeWithResetCommandsValue(element, QStringLiteral("resetContraint"), resetContraint());
    C::addAttributeWithResetCommandsValue(element, QStringLiteral("resetReadStatus"), resetReadStatus());
    C::addAttributeWithBooleanValue(element, QStringLiteral("transferPending"), transferPending());
}

// Stops at the first child that fails and leaves the element with what was added before, so after
// false it must not be used as a finished folder.
bool ArincSubFolder::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    writeAttributesIntoElement(element);
    for (ArincTopic *topic : topics()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Topic"), topic, error))
            return false;
    }
    for (ArincDocument *document : documents()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Document"), document, error))
            return false;
    }
    for (ArincSubFolder *folder : subFolders()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("SubFolder"), folder, error))
            return false;
    }
    return true;
}

ArincSubFolder *ArincSubFolder::insertNewObjectFromXMLStream(OVXMLStreamReader &reader, OVManagedObjectContext *context)
{
    ArincSubFolder *object = insertNewObjectInContext(context);
    if (!object) {
        // The caller expects the reader to have passed this element in every case; without the
        // skip its loop would go on inside the folder.
        reader.skipElement();
        return nullptr;
    }
    object->readAttributesFromXMLElement(reader.element());
    // Depth and namespace are fixed now because the reader's own change as it moves. For a folder
    // at depth 3, only elements at depth 4 in the same namespace count as its parts.
    const int depth = reader.depth();
    const QString uri = reader.namespaceURI();
    QList<ArincDocument *> documentList;
    QList<ArincTopic *> topicList;
    QList<ArincSubFolder *> folderList;
    // Each child is read or passed over whole, so the next end tag is the folder's own.
    while (reader.readNext() == OVXMLStreamReader::StartElement) {
        if (reader.depth() != depth + 1 || reader.namespaceURI() != uri) {
            reader.skipElement();
        } else if (reader.isUnprefixed("Document")) {
            // expandElement() is an argument of the call, so the child is taken from the stream
            // even when no document comes back.
            if (ArincDocument *document = ArincDocument::insertNewObjectWithXMLElement(reader.expandElement(), context))
                documentList.append(document);
        } else if (reader.isUnprefixed("Topic")) {
            if (ArincTopic *topic = ArincTopic::insertNewObjectWithXMLElement(reader.expandElement(), context))
                topicList.append(topic);
        } else if (reader.isUnprefixed("SubFolder")) {
            // The nested call consumes its sub-folder whole, also when it returns null, so the
            // loop can go on with the next sibling.
            if (ArincSubFolder *folder = insertNewObjectFromXMLStream(reader, context))
                folderList.append(folder);
        } else {
            reader.skipElement();
        }
    }
    // The loop ends at the first token that is not a start tag, whatever the cause. The folder is
    // then returned with the parts read so far, and this method itself does not report an input
    // error.
    object->setDocuments(documentList);
    object->setTopics(topicList);
    object->setSubFolders(folderList);
    return object;
}

// After false the writer may already have received part of the folder, so the output as a whole
// must be discarded.
bool ArincSubFolder::writeXMLToStream(OVXMLStreamWriter &writer, OVXMLElement &element, OVError *error) const
{
    writeAttributesIntoElement(element);
    const QList<ArincTopic *> topicList = topics();
    const QList<ArincDocument *> documentList = documents();
    const QList<ArincSubFolder *> folderList = subFolders();
    if (topicList.isEmpty() && documentList.isEmpty() && folderList.isEmpty()) {
        writer.writeElement(element);
        return true;
    }
    // The attributes must be complete at this point; one set on the element afterwards would come
    // too late for the start tag.
    writer.writeStartElement(element);
    for (ArincTopic *topic : topicList) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Topic"), topic, error))
            return false;
        writer.writeAndReleaseChildren(element);
    }
    // Collects documents already in serialised form. It must be emptied into the writer before
    // anything else is written, or the parts would change places.
    QByteArray bytes;
    const OVEntityDescription *indexedEntity = nullptr;
    QList<int> attributeIndexes;
    for (ArincDocument *document : documentList) {
        // The index list depends on the entity, so it is worked out again only when the entity
        // differs from that of the document before.
        if (document->entity() != indexedEntity) {
            indexedEntity = document->entity();
            attributeIndexes = ArincDocument::xmlAttributeIndexes(indexedEntity);
        }
        // Most documents are written without a tree, in runs of bytes.
        if (document->appendXMLBytes(bytes, attributeIndexes)) {
            // Checked after each document, so the buffer goes out at 65536 bytes or more and can
            // exceed that by nearly the size of the last document.
            if (bytes.size() >= 64 * 1024) {
                writer.writeRaw(bytes);
                bytes.clear();
            }
            continue;
        }
        // This document needs a tree, so the ones gathered before it go out first to keep the
        // order.
        writer.writeRaw(bytes);
        bytes.clear();
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Document"), document, error))
            return false;
        writer.writeAndReleaseChildren(element);
    }
    writer.writeRaw(bytes);
    for (ArincSubFolder *folder : folderList) {
        OVXMLElement child = element.addChildElementWithName(QStringLiteral("SubFolder"));
        if (child.isNull())
            return OVError::fail(error, OVError(OVError::appDomain(), 3, QStringLiteral("The flight folder cannot be written"),
                                                QStringLiteral("The element SubFolder could not be made.")));
        const bool written = folder->writeXMLToStream(writer, child, error);
        // Lets go of the handle before the node behind it is released on the next line. The
        // release also runs after a failure, which is why the result is tested only afterwards.
        child = OVXMLElement();
        OVXMLStreamWriter::releaseChildren(element);
        if (!written)
            return false;
    }
    writer.writeEndElement(element);
    return true;
}
