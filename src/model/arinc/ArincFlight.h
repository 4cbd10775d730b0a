#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincM633SupplementaryHeader;

// Entity ArincFlight: the flight of a flight folder.
class ArincFlight : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincFlight"); }
    // A new ArincFlight in the context (null when the context's model has no such class).
    static ArincFlight *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QDateTime flightOriginDate() const;
    void setFlightOriginDate(const QDateTime &value);
    QDateTime scheduledTimeOfDeparture() const;
    void setScheduledTimeOfDeparture(const QDateTime &value);
    QString nestedXml_() const;
    void setNestedXml_(const QString &value);
    ArincM633SupplementaryHeader *header() const;
    void setHeader(ArincM633SupplementaryHeader *value);
    // Reading and writing flight-folder XML.
    static ArincFlight *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
