/*
 * Reads and writes the flight part of a folder's supplementary header: two dates, a piece of text
 * and the link back to the header. All four properties pass through the managed-object base class
 * by key, with no copy held here.
 */
#include "model/ArincFlight.h"

#include "model/ArincM633SupplementaryHeader.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincFlight *ArincFlight::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast leaves null if no ArincFlight came back, so the result needs a check before use.
    auto *object = dynamic_cast<ArincFlight *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// Held separately from the scheduled departure below; neither date is derived from the other here.
QDateTime ArincFlight::flightOriginDate() const { return dateValue(QStringLiteral("flightOriginDate")); }
void ArincFlight::setFlightOriginDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("flightOriginDate")); }
QDateTime ArincFlight::scheduledTimeOfDeparture() const { return dateValue(QStringLiteral("scheduledTimeOfDeparture")); }
void ArincFlight::setScheduledTimeOfDeparture(const QDateTime &value) { setValueForKey(value, QStringLiteral("scheduledTimeOfDeparture")); }
QString ArincFlight::nestedXml_() const { return stringValue(QStringLiteral("nestedXml_")); }
void ArincFlight::setNestedXml_(const QString &value) { setValueForKey(value, QStringLiteral("nestedXml_")); }
ArincM633SupplementaryHeader *ArincFlight::header() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("header")); }
void ArincFlight::setHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("header")); }
