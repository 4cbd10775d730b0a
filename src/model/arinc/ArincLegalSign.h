#pragma once

#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class ArincSignature;

// Entity ArincLegalSign: a legal signature.
class ArincLegalSign : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincLegalSign"); }
    // A new ArincLegalSign in the context (null when the context's model has no such class).
    static ArincLegalSign *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString cert() const;
    void setCert(const QString &value);
    QString digest() const;
    void setDigest(const QString &value);
    ArincSignature *signature() const;
    void setSignature(ArincSignature *value);
    // Reading and writing flight-folder XML.
    static ArincLegalSign *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
