/*
 * Turns a document element of a flight folder into a stored object with its parameters, parameter
 * file, signatures and topic, and writes that tree back as XML. Reading inserts the object first,
 * then takes its attributes, then builds a child object for each part and links it. Writing goes
 * the other way through the codec and stops at the first part that fails. The file name is kept as
 * it came from the XML and is resolved against the package folder only when a URL is asked for.
 */
#include "model/arinc/ArincBaseDocument.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincParameter.h"
#include "model/arinc/ArincParameterFile.h"
#include "model/arinc/ArincSignature.h"
#include "model/arinc/ArincTopic.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/store/OVManagedObjectContext.h"

ArincBaseDocument *ArincBaseDocument::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincBaseDocument *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincBaseDocument::id() const { return stringValue(QStringLiteral("id")); }
void ArincBaseDocument::setId(const QString &value) { setValueForKey(value, QStringLiteral("id")); }
QString ArincBaseDocument::type() const { return stringValue(QStringLiteral("type")); }
void ArincBaseDocument::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
QString ArincBaseDocument::file() const { return stringValue(QStringLiteral("file")); }
void ArincBaseDocument::setFile(const QString &value) { setValueForKey(value, QStringLiteral("file")); }
QList<ArincParameter *> ArincBaseDocument::parameters() const { return relatedObjects<ArincParameter>(QStringLiteral("parameters")); }
void ArincBaseDocument::setParameters(const QList<ArincParameter *> &value) { setRelatedObjects(value, QStringLiteral("parameters")); }
void ArincBaseDocument::addParametersObject(ArincParameter *value) { addObjectForKey(value, QStringLiteral("parameters")); }
void ArincBaseDocument::removeParametersObject(ArincParameter *value) { removeObjectForKey(value, QStringLiteral("parameters")); }
ArincParameterFile *ArincBaseDocument::parameterFile() const { return relatedObject<ArincParameterFile>(QStringLiteral("parameterFile")); }
void ArincBaseDocument::setParameterFile(ArincParameterFile *value) { setObjectForKey(value, QStringLiteral("parameterFile")); }
QList<ArincSignature *> ArincBaseDocument::signatures() const { return relatedObjects<ArincSignature>(QStringLiteral("signatures")); }
void ArincBaseDocument::setSignatures(const QList<ArincSignature *> &value) { setRelatedObjects(value, QStringLiteral("signatures")); }
void ArincBaseDocument::addSignaturesObject(ArincSignature *value) { addObjectForKey(value, QStringLiteral("signatures")); }
void ArincBaseDocument::removeSignaturesObject(ArincSignature *value) { removeObjectForKey(value, QStringLiteral("signatures")); }
ArincTopic *ArincBaseDocument::topic() const { return relatedObject<ArincTopic>(QStringLiteral("topic")); }
void ArincBaseDocument::setTopic(ArincTopic *value) { setObjectForKey(value, QStringLiteral("topic")); }

ArincBaseDocument *ArincBaseDocument::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincBaseDocument *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    // The results of both readers are not looked at; each of them returns true in every case.
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincBaseDocument::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setId(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("id")));
    setType(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("type")));
    setFile(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("file")));
    return true;
}

// Parameters and signatures are added to those already linked, not put in their place. Reading the
// same element twice into one object would insert and link a second set of children, so this
// belongs to a freshly inserted object.
bool ArincBaseDocument::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    // Children go into the context this object lives in, so the whole document tree ends up in one
    // context.
    OVManagedObjectContext *context = managedObjectContext();
    for (const OVXMLElement &child : ArincXMLCodec::childElements(element, QStringLiteral("Parameter"))) {
        // A child that could not be inserted is left out and the loop goes on; the method still
        // returns true, so a caller cannot tell from the result that one is absent.
        if (ArincParameter *parameter = ArincParameter::insertNewObjectWithXMLElement(child, context))
            addParametersObject(parameter);
    }
    const QList<OVXMLElement> files = ArincXMLCodec::childElements(element, QStringLiteral("ParameterFile"));
    // Only the first ParameterFile element counts; with two of them the second is ignored. With
    // none, the relationship is not touched.
    if (!files.isEmpty())
        setParameterFile(ArincParameterFile::insertNewObjectWithXMLElement(files.first(), context));
    for (const OVXMLElement &child : ArincXMLCodec::childElements(element, QStringLiteral("Signature"))) {
        if (ArincSignature *signature = ArincSignature::insertNewObjectWithXMLElement(child, context))
            addSignaturesObject(signature);
    }
    const QList<OVXMLElement> topics = ArincXMLCodec::childElements(element, QStringLiteral("Topic"));
    // As with the parameter file, one topic at most is taken, the first in the element.
    if (!topics.isEmpty())
        setTopic(ArincTopic::insertNewObjectWithXMLElement(topics.first(), context));
    return true;
}

OVXMLElement ArincBaseDocument::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    // The element is returned only when every part was written. On failure the caller gets a
    // default-made element and no reason, since no error object is passed here.
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

// The order of the output is fixed: the attributes, then Topic, ParameterFile, the Parameter
// elements and the Signature elements. It does not follow the order in which the reader visits
// them. On false the element keeps whatever was added before the failing part, so the caller must
// not use it as a complete document.
bool ArincBaseDocument::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("id"), id());
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("type"), type());
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("file"), file());
    if (ArincTopic *t = topic()) {
        // The same error pointer goes to every child, and returning at once keeps the first
        // failure from being overwritten by a later one.
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Topic"), t, error))
            return false;
    }
    // The parameters of a crew note belong to the package sent back to the operator.
    if (ArincParameterFile *parameterFileObject = parameterFile()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("ParameterFile"), parameterFileObject, error))
            return false;
    }
    // Parameters are written in the order the relationship returns them, with no sorting here.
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

// The stored file name comes from the package, so it is resolved before it becomes a URL.
// OVSafePath reports a refused name through the error and an empty path.
QUrl ArincBaseDocument::urlInFolder(const QString &packageFolder, OVError *error) const
{
    // A package may name a file by a path with steps ("docs/../a.pdf"); it must stay inside.
    const QString path = OVSafePath::resolveSteppedUnder(packageFolder, file(), error);
    // The empty path becomes an empty QUrl, so callers test the result with isEmpty() before
    // opening it.
    return path.isEmpty() ? QUrl() : QUrl::fromLocalFile(path);
}
