/*
 * Moves a flight between its stored entity and an XML element. Reading inserts an object into the
 * context first, then fills its two dates from attributes and keeps the text the codec returns for
 * the element in nestedXml_. Writing sets the dates first and then hands the kept text back to the
 * codec. Values live in the managed object under string keys, so the accessors hold no state of
 * their own.
 */
#include "model/arinc/ArincFlight.h"

#include "model/arinc/ArincXMLCodec.h"

#include "core/XMLDateHelper.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincM633SupplementaryHeader.h"
#include "platform/store/OVManagedObjectContext.h"

ArincFlight *ArincFlight::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast gives null for an object of another class, so callers have one null check for each
    // way this can fail.
    auto *object = dynamic_cast<ArincFlight *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime ArincFlight::flightOriginDate() const { return dateValue(QStringLiteral("flightOriginDate")); }
void ArincFlight::setFlightOriginDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("flightOriginDate")); }
QDateTime ArincFlight::scheduledTimeOfDeparture() const { return dateValue(QStringLiteral("scheduledTimeOfDeparture")); }
void ArincFlight::setScheduledTimeOfDeparture(const QDateTime &value) { setValueForKey(value, QStringLiteral("scheduledTimeOfDeparture")); }
QString ArincFlight::nestedXml_() const { return stringValue(QStringLiteral("nestedXml_")); }
void ArincFlight::setNestedXml_(const QString &value) { setValueForKey(value, QStringLiteral("nestedXml_")); }
ArincM633SupplementaryHeader *ArincFlight::header() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("header")); }
void ArincFlight::setHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("header")); }

ArincFlight *ArincFlight::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincFlight *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincFlight::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setFlightOriginDate(ArincXMLCodec::dateAttributeOrNilForName(element, QStringLiteral("flightOriginDate")));
    setScheduledTimeOfDeparture(ArincXMLCodec::dateTimeAttributeOrNilForName(element, QStringLiteral("scheduledTimeOfDeparture")));
    setNestedXml_(ArincXMLCodec::nestedXMLStringOfElement(element));
    return true;
}

// The header link is not read here. ArincM633SupplementaryHeader inserts the flight and links it
// from its own side.
bool ArincFlight::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }

OVXMLElement ArincFlight::xmlElementWithName(const QString &name) const
{
    OVXMLElement element = OVXMLElement::elementWithName(name);
    // A failed write returns a default element instead of a half-filled one. The error detail is
    // lost here; call writeXMLIntoElement directly to get it.
    return writeXMLIntoElement(element) ? element : OVXMLElement();
}

bool ArincFlight::writeXMLIntoElement(OVXMLElement &element, OVError *error) const
{
    // The departure stands in when no valid origin is stored: with no origin and a departure of 5
    // March 22:40, flightOriginDate is made from that departure. Only the XML gets the substitute;
    // the stored origin stays unset.
    const QDateTime origin = flightOriginDate().isValid() ? flightOriginDate() : scheduledTimeOfDeparture();
    ArincXMLCodec::addAlwaysStringAttribute(element, QStringLiteral("flightOriginDate"),
                                            origin.isValid() ? XMLDateHelper::xmlDateFromDate(origin) : QString());
    // Both attribute names written here are also passed to appendNestedXML below, so keep that
    // list in step when adding or renaming one.
    ArincXMLCodec::addAlwaysDateTimeAttribute(element, QStringLiteral("scheduledTimeOfDeparture"), scheduledTimeOfDeparture());
    // The operator's own attributes and content go back with the folder unchanged.
    return ArincXMLCodec::appendNestedXML(element, nestedXml_(),
                                          {QStringLiteral("flightOriginDate"), QStringLiteral("scheduledTimeOfDeparture")}, error);
}
