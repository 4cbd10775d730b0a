#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincAircraft;
class ArincEFF;
class ArincFlight;

// Entity ArincM633SupplementaryHeader: the supplementary header of a flight folder.
class ArincM633SupplementaryHeader : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincM633SupplementaryHeader"); }
    // A new ArincM633SupplementaryHeader in the context (null when the context's model has no such class).
    static ArincM633SupplementaryHeader *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    ArincAircraft *aircraft() const;
    void setAircraft(ArincAircraft *value);
    ArincFlight *flight() const;
    void setFlight(ArincFlight *value);
    ArincEFF *eff() const;
    void setEff(ArincEFF *value);
    // Reading and writing flight-folder XML.
    static ArincM633SupplementaryHeader *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
