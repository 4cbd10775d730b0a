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

// Entity ArincAircraft: the aircraft of a flight folder.
class ArincAircraft : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincAircraft"); }
    // A new ArincAircraft in the context (null when the context's model has no such class).
    static ArincAircraft *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString aircraftRegistration() const;
    void setAircraftRegistration(const QString &value);
    QString nestedXml_() const;
    void setNestedXml_(const QString &value);
    ArincM633SupplementaryHeader *header() const;
    void setHeader(ArincM633SupplementaryHeader *value);
    // Reading and writing flight-folder XML.
    static ArincAircraft *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
