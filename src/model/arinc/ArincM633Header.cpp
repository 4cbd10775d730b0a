/*
 * Carries a timestamp and a version number between the stored entity and two XML attributes.
 * Reading inserts the object, stores both values and reports whether both were usable; writing
 * passes both to the codec whether or not they are set.
 */
#include "model/arinc/ArincM633Header.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincEFF.h"
#include "platform/store/OVManagedObjectContext.h"

ArincM633Header *ArincM633Header::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Null here covers an object of the wrong class as well as a failed insert.
    auto *object = dynamic_cast<ArincM633Header *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime ArincM633Header::timestamp() const { return dateValue(QStringLiteral("timestamp")); }
void ArincM633Header::setTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("timestamp")); }
QString ArincM633Header::versionNumber() const { return stringValue(QStringLiteral("versionNumber")); }
void ArincM633Header::setVersionNumber(const QString &value) { setValueForKey(value, QStringLiteral("versionNumber")); }
ArincEFF *ArincM633Header::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
void ArincM633Header::setEff(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff")); }

ArincM633Header *ArincM633Header::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincM633Header *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    // The result is not looked at, so a header lacking a timestamp or version is still inserted
    // and returned. Callers that need both must check the fields.
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincM633Header::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setTimestamp(ArincXMLCodec::dateTimeAttributeOrNilForName(element, QStringLiteral("timestamp")));
    setVersionNumber(ArincXMLCodec::decimalNumberAttributeOrNilForName(element, QStringLiteral("versionNumber")));
    // The check reads the stored values back, so it covers what the object now holds. A timestamp
    // without a version gives false, yet the timestamp stays set.
    return timestamp().isValid() && !versionNumber().isNull();
}

bool ArincM633Header::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincM633Header::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    // On failure the caller gets a default element and no error text.
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincM633Header::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    ArincXMLCodec::addAlwaysDateTimeAttribute(element, QStringLiteral("timestamp"), timestamp());
    // The version is held and written as text, so it never passes through a floating-point number
    // that could change its digits.
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("versionNumber"), versionNumber());
    return true;
}
