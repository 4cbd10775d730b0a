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
class ArincLegalSign;
class ArincSimpleSign;

// Entity ArincSignature: a signature of a flight-folder document.
class ArincSignature : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincSignature"); }
    // A new ArincSignature in the context (null when the context's model has no such class).
    static ArincSignature *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QDateTime timestamp() const;
    void setTimestamp(const QDateTime &value);
    QString type() const;
    void setType(const QString &value);
    ArincLegalSign *legalSign() const;
    void setLegalSign(ArincLegalSign *value);
    ArincSimpleSign *simpleSign() const;
    void setSimpleSign(ArincSimpleSign *value);
    ArincBaseDocument *document() const;
    void setDocument(ArincBaseDocument *value);
    // Reading and writing flight-folder XML.
    static ArincSignature *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
