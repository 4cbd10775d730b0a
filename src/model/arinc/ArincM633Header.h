#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincEFF;

// Entity ArincM633Header: the M633 header of a flight folder.
class ArincM633Header : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincM633Header"); }
    // A new ArincM633Header in the context (null when the context's model has no such class).
    static ArincM633Header *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QDateTime timestamp() const;
    void setTimestamp(const QDateTime &value);
    QString versionNumber() const; // exact decimal as its plain text
    void setVersionNumber(const QString &value);
    ArincEFF *eff() const;
    void setEff(ArincEFF *value);
    // Reading and writing flight-folder XML.
    static ArincM633Header *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
