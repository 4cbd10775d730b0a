/*
 * Joins an aircraft and a flight under one header element. It has no attributes of its own:
 * reading looks up the child elements by name, lets each child class build its object in the same
 * context and links the result. Writing hands each linked object to the codec, Flight before
 * Aircraft, and stops at the first failure.
 */
#include "model/arinc/ArincM633SupplementaryHeader.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincAircraft.h"
#include "model/arinc/ArincEFF.h"
#include "model/arinc/ArincFlight.h"
#include "platform/store/OVManagedObjectContext.h"

ArincM633SupplementaryHeader *ArincM633SupplementaryHeader::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // An object of another class counts as a failed insert and gives null.
    auto *object = dynamic_cast<ArincM633SupplementaryHeader *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

ArincAircraft *ArincM633SupplementaryHeader::aircraft() const { return relatedObject<ArincAircraft>(QStringLiteral("aircraft")); }
void ArincM633SupplementaryHeader::setAircraft(ArincAircraft *value) { setObjectForKey(value, QStringLiteral("aircraft")); }
ArincFlight *ArincM633SupplementaryHeader::flight() const { return relatedObject<ArincFlight>(QStringLiteral("flight")); }
void ArincM633SupplementaryHeader::setFlight(ArincFlight *value) { setObjectForKey(value, QStringLiteral("flight")); }
ArincEFF *ArincM633SupplementaryHeader::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
void ArincM633SupplementaryHeader::setEff(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff")); }

ArincM633SupplementaryHeader *ArincM633SupplementaryHeader::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincM633SupplementaryHeader *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincM633SupplementaryHeader::readAttributesFromXMLElement(const OVXMLElement &) { return true; }

bool ArincM633SupplementaryHeader::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    // The children go into this object's own context, so they can be linked to it; this object
    // must already be inserted when the method runs.
    OVManagedObjectContext *context = managedObjectContext();
    const QList<OVXMLElement> aircraftElements = ArincXMLCodec::childElements(element, QStringLiteral("Aircraft"));
    // Only the first Aircraft element counts: with two present, the second is ignored. With none,
    // the current link is left as it is.
    if (!aircraftElements.isEmpty())
        setAircraft(ArincAircraft::insertNewObjectWithXMLElement(aircraftElements.first(), context));
    const QList<OVXMLElement> flightElements = ArincXMLCodec::childElements(element, QStringLiteral("Flight"));
    // The same rule holds for Flight. If the element is there but the insert fails, the link is
    // set to null.
    if (!flightElements.isEmpty())
        setFlight(ArincFlight::insertNewObjectWithXMLElement(flightElements.first(), context));
    return true;
}

OVXMLElement ArincM633SupplementaryHeader::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincM633SupplementaryHeader::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    // This order fixes the order of the children in the XML. Reading finds them by name, so it
    // does not depend on it.
    if (ArincFlight *f = flight()) {
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Flight"), f, error))
            return false;
    }
    if (ArincAircraft *a = aircraft()) {
        // A failure here leaves the Flight child already in the element, so after false the caller
        // should discard the element.
        if (!ArincXMLCodec::appendChild(element, QStringLiteral("Aircraft"), a, error))
            return false;
    }
    return true;
}
