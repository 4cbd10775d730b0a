#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincBaseDocument;

// Entity ArincParameter: a key and value of a flight-folder document.
class ArincParameter : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincParameter"); }
    // A new ArincParameter in the context (null when the context's model has no such class).
    static ArincParameter *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString key() const;
    void setKey(const QString &value);
    QString value() const;
    void setValue(const QString &value);
    ArincBaseDocument *document() const;
    void setDocument(ArincBaseDocument *value);
    // Reading and writing flight-folder XML.
    static ArincParameter *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
