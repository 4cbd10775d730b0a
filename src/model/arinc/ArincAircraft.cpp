/*
 * Carries an aircraft element from flight-folder XML into the managed-object store and back out.
 * Reading splits the element in two: the registration becomes a property of its own, and the
 * nested XML is kept as one string. Writing sets the registration first and then appends the kept
 * string, so a change to the registration property reaches the output while the rest is carried
 * along.
 */
#include "model/arinc/ArincAircraft.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "platform/store/OVManagedObjectContext.h"

ArincAircraft *ArincAircraft::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincAircraft *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincAircraft::aircraftRegistration() const { return stringValue(QStringLiteral("aircraftRegistration")); }
void ArincAircraft::setAircraftRegistration(const QString &value) { setValueForKey(value, QStringLiteral("aircraftRegistration")); }
QString ArincAircraft::nestedXml_() const { return stringValue(QStringLiteral("nestedXml_")); }
void ArincAircraft::setNestedXml_(const QString &value) { setValueForKey(value, QStringLiteral("nestedXml_")); }
ArincM633SupplementaryHeader *ArincAircraft::header() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("header")); }
void ArincAircraft::setHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("header")); }

ArincAircraft *ArincAircraft::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    // Without an object there is nothing to read into, so a failed insertion ends here and the
    // caller gets null.
    ArincAircraft *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincAircraft::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setAircraftRegistration(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("aircraftRegistration")));
    setNestedXml_(ArincXMLCodec::nestedXMLStringOfElement(element));
    return true;
}

// No child objects are built for an aircraft, as its content stays in the nestedXml_ string.
bool ArincAircraft::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincAircraft::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    // A failed write gives a default-made element, not a half-filled one. No error is passed on
    // this path; a caller that needs the reason uses writeXMLIntoElement() directly.
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincAircraft::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    // The registration is written from the property, and its name is then handed to
    // appendNestedXML() as the attribute already dealt with.
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("aircraftRegistration"), aircraftRegistration());
    // The operator's own attributes and content go back with the folder unchanged.
    return ArincXMLCodec::appendNestedXML(element, nestedXml_(), {QStringLiteral("aircraftRegistration")}, error);
}
