/*
 * Keeps a flight-folder document's values under string keys in the object store and turns them
 * into XML and back. Reading goes from insertNewObjectWithXMLElement through the attributes to the
 * child elements, with the base class called first in both steps. Writing has two routes: a tree
 * filled by writeXMLIntoElement, and bytes appended directly by appendXMLBytes for documents
 * without comments or signatures. Both routes have to agree on attribute order, child order and
 * value format, and the byte route also needs its value array to match a table of names, position
 * by position.
 */
#include "model/arinc/ArincDocument.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/BriefingDocument.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincBaseDocument.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincSubFolder.h"
#include "model/arinc/ArincTopic.h"
#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"

#include <iterator>

// The entity is looked up by name, so the cast checks that the context really made an
// ArincDocument; an object of another class comes out as null. Callers have to test the result.
ArincDocument *ArincDocument::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincDocument *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// Each getter and setter pair shares one key string. For the values that go into XML, the name
// table further down looks the attribute up by the same spelling, so a key renamed here has to be
// renamed there too.
QString ArincDocument::title() const { return stringValue(QStringLiteral("title")); }
void ArincDocument::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
// A QVariant keeps an unset number apart from 0; the yes/no values below use the same form, so
// unset differs from false.
QVariant ArincDocument::priority() const { return valueForKey(QStringLiteral("priority")); }
void ArincDocument::setPriority(const QVariant &value) { setValueForKey(value, QStringLiteral("priority")); }
QString ArincDocument::application() const { return stringValue(QStringLiteral("application")); }
void ArincDocument::setApplication(const QString &value) { setValueForKey(value, QStringLiteral("application")); }
QVariant ArincDocument::mandatory() const { return valueForKey(QStringLiteral("mandatory")); }
void ArincDocument::setMandatory(const QVariant &value) { setValueForKey(value, QStringLiteral("mandatory")); }
QString ArincDocument::constraint() const { return stringValue(QStringLiteral("constraint")); }
void ArincDocument::setConstraint(const QString &value) { setValueForKey(value, QStringLiteral("constraint")); }
QVariant ArincDocument::captainOnly() const { return valueForKey(QStringLiteral("captainOnly")); }
void ArincDocument::setCaptainOnly(const QVariant &value) { setValueForKey(value, QStringLiteral("captainOnly")); }
QDateTime ArincDocument::originalDateTime() const { return dateValue(QStringLiteral("originalDateTime")); }
void ArincDocument::setOriginalDateTime(const QDateTime &value) { setValueForKey(value, QStringLiteral("originalDateTime")); }
QDateTime ArincDocument::updateDateTime() const { return dateValue(QStringLiteral("updateDateTime")); }
void ArincDocument::setUpdateDateTime(const QDateTime &value) { setValueForKey(value, QStringLiteral("updateDateTime")); }
QDateTime ArincDocument::expectedUpdateAt() const { return dateValue(QStringLiteral("expectedUpdateAt")); }
void ArincDocument::setExpectedUpdateAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("expectedUpdateAt")); }
QDateTime ArincDocument::timeToLive() const { return dateValue(QStringLiteral("timeToLive")); }
void ArincDocument::setTimeToLive(const QDateTime &value) { setValueForKey(value, QStringLiteral("timeToLive")); }
QString ArincDocument::status() const { return stringValue(QStringLiteral("status")); }
void ArincDocument::setStatus(const QString &value) { setValueForKey(value, QStringLiteral("status")); }
QVariant ArincDocument::preliminary() const { return valueForKey(QStringLiteral("preliminary")); }
void ArincDocument::setPreliminary(const QVariant &value) { setValueForKey(value, QStringLiteral("preliminary")); }
// Held as text although the name suggests a flag, so the XML side uses the string helpers for it
// and not the boolean ones.
QString ArincDocument::changed() const { return stringValue(QStringLiteral("changed")); }
void ArincDocument::setChanged(const QString &value) { setValueForKey(value, QStringLiteral("changed")); }
QString ArincDocument::authorProfile() const { return stringValue(QStringLiteral("authorProfile")); }
void ArincDocument::setAuthorProfile(const QString &value) { setValueForKey(value, QStringLiteral("authorProfile")); }
QString ArincDocument::authorName() const { return stringValue(QStringLiteral("authorName")); }
void ArincDocument::setAuthorName(const QString &value) { setValueForKey(value, QStringLiteral("authorName")); }
QString ArincDocument::displayModel() const { return stringValue(QStringLiteral("displayModel")); }
void ArincDocument::setDisplayModel(const QString &value) { setValueForKey(value, QStringLiteral("displayModel")); }
QVariant ArincDocument::transferPending() const { return valueForKey(QStringLiteral("transferPending")); }
void ArincDocument::setTransferPending(const QVariant &value) { setValueForKey(value, QStringLiteral("transferPending")); }
// This date, syncModificationDate and peerStoreID have no place in the XML methods of this class,
// neither in reading nor in writing. They pass from one document to another through
// copyDataFromArincDocument, but not through copyDataFromUPackageArincDocument.
QDateTime ArincDocument::fileModificationDate_() const { return dateValue(QStringLiteral("fileModificationDate_")); }
void ArincDocument::setFileModificationDate_(const QDateTime &value) { setValueForKey(value, QStringLiteral("fileModificationDate_")); }
QDateTime ArincDocument::syncModificationDate() const { return dateValue(QStringLiteral("syncModificationDate")); }
void ArincDocument::setSyncModificationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("syncModificationDate")); }
QString ArincDocument::peerStoreID() const { return stringValue(QStringLiteral("peerStoreID")); }
void ArincDocument::setPeerStoreID(const QString &value) { setValueForKey(value, QStringLiteral("peerStoreID")); }
QList<ArincBaseDocument *> ArincDocument::commentDocuments() const { return relatedObjects<ArincBaseDocument>(QStringLiteral("commentDocuments")); }
void ArincDocument::setCommentDocuments(const QList<ArincBaseDocument *> &value) { setRelatedObjects(value, QStringLiteral("commentDocuments")); }
void ArincDocument::addCommentDocumentsObject(ArincBaseDocument *value) { addObjectForKey(value, QStringLiteral("commentDocuments")); }
void ArincDocument::removeCommentDocumentsObject(ArincBaseDocument *value) { removeObjectForKey(value, QStringLiteral("commentDocuments")); }
ArincSubFolder *ArincDocument::subFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("subFolder")); }
void ArincDocument::setSubFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("subFolder")); }
QList<BriefingDocument *> ArincDocument::briefingDocuments() const { return relatedObjects<BriefingDocument>(QStringLiteral("briefingDocuments")); }
void ArincDocument::setBriefingDocuments(const QList<BriefingDocument *> &value) { setRelatedObjects(value, QStringLiteral("briefingDocuments")); }
void ArincDocument::addBriefingDocumentsObject(BriefingDocument *value) { addObjectForKey(value, QStringLiteral("briefingDocuments")); }
void ArincDocument::removeBriefingDocumentsObject(BriefingDocument *value) { removeObjectForKey(value, QStringLiteral("briefingDocuments")); }

// The object must be in the context before its parts are read, because
// readRelationshipsFromXMLElement asks it for that context to put the comment documents in. The
// results of both reads are not looked at, so a non-null return says that the object was made, not
// that the element held any particular attribute.
ArincDocument *ArincDocument::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincDocument *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

// Assigns 17 values without a condition, so reading into an object that already has values
// replaces them all. The id, type and file that the writers put out are not set in this body. The
// result is true whatever the element holds.
bool ArincDocument::readAttributesFromXMLElement(const OVXMLElement &element)
{
    using C = ArincXMLCodec;
    ArincBaseDocument::readAttributesFromXMLElement(element);
    setTitle(C::stringAttributeOrNilForName(element, QStringLiteral("title")));
    // Each value needs the helper of its kind: int for priority, boolean for the four flags, date
    // and time for the four times, string for the rest. The writers use the matching kinds, and a
    // read followed by a write depends on that.
    setPriority(C::intAttributeOrNilForName(element, QStringLiteral("priority")));
    setApplication(C::stringAttributeOrNilForName(element, QStringLiteral("application")));
    setMandatory(C::booleanAttributeOrNilForName(element, QStringLiteral("mandatory")));
    setConstraint(C::stringAttributeOrNilForName(element, QStringLiteral("constraint")));
    setCaptainOnly(C::booleanAttributeOrNilForName(element, QStringLiteral("captainOnly")));
    setOriginalDateTime(C::dateTimeAttributeOrNilForName(element, QStringLiteral("originalDateTime")));
    setUpdateDateTime(C::dateTimeAttributeOrNilForName(element, QStringLiteral("updateDateTime")));
    setExpectedUpdateAt(C::dateTimeAttributeOrNilForName(element, QStringLiteral("expectedUpdateAt")));
    setTimeToLive(C::dateTimeAttributeOrNilForName(element, QStringLiteral("timeToLive")));
    setStatus(C::stringAttributeOrNilForName(element, QStringLiteral("status")));
    setPreliminary(C::booleanAttributeOrNilForName(element, QStringLiteral("preliminary")));
    setChanged(C::stringAttributeOrNilForName(element, QStringLiteral("changed")));
    setAuthorProfile(C::stringAttributeOrNilForName(element, QStringLiteral("authorProfile")));
    setAuthorName(C::stringAttributeOrNilForName(element, QStringLiteral("authorName")));
    setDisplayModel(C::stringAttributeOrNilForName(element, QStringLiteral("displayModel")));
    setTransferPending(C::booleanAttributeOrNilForName(element, QStringLiteral("transferPending")));
    return true;
}

// Adds to whatever the list already holds, so a second call with the same element would make and
// add a second set of comment documents.
bool ArincDocument::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    ArincBaseDocument::readRelationshipsFromXMLElement(element);
    OVManagedObjectContext *context = managedObjectContext();
    const QList<OVXMLElement> comments = ArincXMLCodec::childElements(element, QStringLiteral("CommentDocument"));
    for (const OVXMLElement &child : comments) {
        // Comments are made by the base class's factory, so they are plain ArincBaseDocument
        // objects without the attributes read above. A null result adds nothing, and the loop goes
        // on with the next child.
        if (ArincBaseDocument *comment = ArincBaseDocument::insertNewObjectWithXMLElement(child, context))
            addCommentDocumentsObject(comment);
    }
    return true;
}

// Gives a null element when a part cannot be written, so a half-filled element does not leave this
// method. No error is passed on; a caller who needs the reason has to call writeXMLIntoElement
// with an OVError.
OVXMLElement ArincDocument::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincDocument::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    using C = ArincXMLCodec;
    // These three go through a different helper from the attributes below. appendXMLBytes makes
    // the same split, and both have to change together for the two forms to stay alike.
    C::addAlwaysStringAttribute(element, QStringLiteral("id"), id());
    C::addAlwaysStringAttribute(element, QStringLiteral("type"), type());
    C::addAlwaysStringAttribute(element, QStringLiteral("file"), file());
    C::addAttributeWithStringValue(element, QStringLiteral("title"), title());
    C::addAttributeWithIntValue(element, QStringLiteral("priority"), priority());
    C::addAttributeWithStringValue(element, QStringLiteral("application"), application());
    C::addAttributeWithBooleanValue(element, QStringLiteral("mandatory"), mandatory());
    C::addAttributeWithStringValue(element, QStringLiteral("constraint"), constraint());
    C::addAttributeWithBooleanValue(element, QStringLiteral("captainOnly"), captainOnly());
    C::addAttributeWithDateTimeValue(element, QStringLiteral("originalDateTime"), originalDateTime());
    C::addAttributeWithDateTimeValue(element, QStringLiteral("updateDateTime"), updateDateTime());
    C::addAttributeWithDateTimeValue(element, QStringLiteral("expectedUpdateAt"), expectedUpdateAt());
    C::addAttributeWithDateTimeValue(element, QStringLiteral("timeToLive"), timeToLive());
    C::addAttributeWithStringValue(element, QStringLiteral("status"), status());
    C::addAttributeWithBooleanValue(element, QStringLiteral("preliminary"), preliminary());
    C::addAttributeWithStringValue(element, QStringLiteral("changed"), changed());
    C::addAttributeWithStringValue(element, QStringLiteral("authorProfile"), authorProfile());
    C::addAttributeWithStringValue(element, QStringLiteral("authorName"), authorName());
    C::addAttributeWithStringValue(element, QStringLiteral("displayModel"), displayModel());
    C::addAttributeWithBooleanValue(element, QStringLiteral("transferPending"), transferPending());
    // The children go out in a fixed order: topic, comment documents, parameter file, parameters,
    // signatures. Without comments and signatures this leaves topic, parameter file, parameters,
    // which is the order appendXMLBytes uses.
    if (ArincTopic *t = topic()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Topic"), t, error))
            return false;
    }
    for (ArincBaseDocument *comment : commentDocuments()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("CommentDocument"), comment, error))
            return false;
    }
    if (ArincParameterFile *parameterFileObject = parameterFile()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("ParameterFile"), parameterFileObject, error))
            return false;
    }
    for (ArincParameter *parameter : parameters()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Parameter"), parameter, error))
            return false;
    }
    for (ArincSignature *signature : signatures()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Signature"), signature, error))
            return false;
    }
    return true;
}

namespace {
// The attributes a Document element carries, in the order they are written.
constexpr const char *kArincDocumentXMLAttributes[] = {
    "id", "type", "file", "title", "priority", "application", "mandatory", "constraint", "captainOnly", "originalDateTime",
    "updateDateTime", "expectedUpdateAt", "timeToLive", "status", "preliminary", "changed", "authorProfile", "authorName",
    "displayModel", "transferPending"};
}

// Looks up each name in the entity and keeps the order of the table: entry 3 is the index of
// title, entry 19 that of transferPending. Without an entity each entry is -1, so the list still
// has 20 entries. The names are plain ASCII, which makes fromLatin1 exact.
QList<int> ArincDocument::xmlAttributeIndexes(const OVEntityDescription *entity)
{
    QList<int> indexes;
    for (const char *name : kArincDocumentXMLAttributes)
        indexes.append(entity ? entity->attributeIndex(QString::fromLatin1(name)) : -1);
    return indexes;
}

// Has to give up before the first byte goes into out, so that a caller can still write the same
// document through the tree. Once the opening text is appended, no path returns false.
bool ArincDocument::appendXMLBytes(QByteArray &out, const QList<int> &attributeIndexes) const
{
    if (!commentDocuments().isEmpty() || !signatures().isEmpty())
        return false;
    using C = ArincXMLCodec;
    // The table has 20 names, so a list of another length cannot belong to it. The check also ties
    // the length of the index list to the size of v.
    constexpr qsizetype kCount = std::size(kArincDocumentXMLAttributes);
    if (attributeIndexes.size() != kCount)
        return false;
    // All the values in one read, each taken as its accessor takes it.
    QVariant v[kCount];
    // The position in v is the position in the name table. A name put in right after title, for
    // example, would take position 4 and push priority to 5, so all later reads from v would have
    // to move by one as well.
    valuesAtAttributeIndexes(attributeIndexes, v);
    // The name is written bare, without a namespace declaration, so the element takes the default
    // namespace in force where the bytes are placed.
    out += "<Document";
    C::appendAlwaysAttributeBytes(out, "id", v[0].toString());
    C::appendAlwaysAttributeBytes(out, "type", v[1].toString());
    C::appendAlwaysAttributeBytes(out, "file", v[2].toString());
    C::appendAttributeBytes(out, "title", v[3].toString());
    // Numbers, flags and dates are turned into text by the codec first. An invalid QVariant gives
    // a null string from toString and an invalid date from toDateTime, so unset values reach the
    // helpers in that form.
    C::appendAttributeBytes(out, "priority", C::intAttributeText(v[4]));
    C::appendAttributeBytes(out, "application", v[5].toString());
    C::appendAttributeBytes(out, "mandatory", C::booleanAttributeText(v[6]));
    C::appendAttributeBytes(out, "constraint", v[7].toString());
    C::appendAttributeBytes(out, "captainOnly", C::booleanAttributeText(v[8]));
    C::appendAttributeBytes(out, "originalDateTime", C::dateTimeAttributeText(v[9].toDateTime()));
    C::appendAttributeBytes(out, "updateDateTime", C::dateTimeAttributeText(v[10].toDateTime()));
    C::appendAttributeBytes(out, "expectedUpdateAt", C::dateTimeAttributeText(v[11].toDateTime()));
    C::appendAttributeBytes(out, "timeToLive", C::dateTimeAttributeText(v[12].toDateTime()));
    C::appendAttributeBytes(out, "status", v[13].toString());
    C::appendAttributeBytes(out, "preliminary", C::booleanAttributeText(v[14]));
    C::appendAttributeBytes(out, "changed", v[15].toString());
    C::appendAttributeBytes(out, "authorProfile", v[16].toString());
    C::appendAttributeBytes(out, "authorName", v[17].toString());
    C::appendAttributeBytes(out, "displayModel", v[18].toString());
    C::appendAttributeBytes(out, "transferPending", C::booleanAttributeText(v[19]));
    // The parts are fetched before the start tag is finished, since their presence decides how it
    // ends: with none of them the element closes itself, otherwise it stays open for the children.
    ArincTopic *t = topic();
    ArincParameterFile *parameterFileObject = parameterFile();
    const QList<ArincParameter *> parameterList = parameters();
    if (!t && !parameterFileObject && parameterList.isEmpty()) {
        out += "/>";
        return true;
    }
    out += '>';
    if (t) {
        out += "<Topic";
        // Each child is written here by hand with fixed attributes: name for a topic, file for a
        // parameter file, key and value for a parameter. An attribute added to the XML of one of
        // those classes has to be added here too.
        C::appendAlwaysAttributeBytes(out, "name", t->name());
        out += "/>";
    }
    if (parameterFileObject) {
        out += "<ParameterFile";
        C::appendAlwaysAttributeBytes(out, "file", parameterFileObject->file());
        out += "/>";
    }
    for (ArincParameter *parameter : parameterList) {
        out += "<Parameter";
        C::appendAlwaysAttributeBytes(out, "key", parameter->key());
        C::appendAlwaysAttributeBytes(out, "value", parameter->value());
        out += "/>";
    }
    out += "</Document>";
    return true;
}
