#include "model/arinc/ArincParameter.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincBaseDocument.h"
#include "platform/store/OVManagedObjectContext.h"

ArincParameter *ArincParameter::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincParameter *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincParameter::key() const { return stringValue(QStringLiteral("key")); }
void ArincParameter::setKey(const QString &value) { setValueForKey(value, QStringLiteral("key")); }
QString ArincParameter::value() const { return stringValue(QStringLiteral("value")); }
void ArincParameter::setValue(const QString &value) { setValueForKey(value, QStringLiteral("value")); }
ArincBaseDocument *ArincParameter::document() const { return relatedObject<ArincBaseDocument>(QStringLiteral("document")); }
void ArincParameter::setDocument(ArincBaseDocument *value) { setObjectForKey(value, QStringLiteral("document")); }

ArincParameter *ArincParameter::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincParameter *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincParameter::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setKey(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("key")));
    setValue(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("value")));
    return true;
}

bool ArincParameter::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincParameter::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincParameter::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("key"), key());
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("value"), value());
    return true;
}
