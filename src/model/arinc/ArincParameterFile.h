#pragma once

#include "platform/foundation/OVError.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObject.h"
#include "platform/xml/OVXMLElement.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>
#include <QVariant>

class OVManagedObjectContext;
class ArincBaseDocument;

// Entity ArincParameterFile: the parameter file of a flight-folder document.
class ArincParameterFile : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincParameterFile"); }
    // A new ArincParameterFile in the context (null when the context's model has no such class).
    static ArincParameterFile *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString file() const;
    void setFile(const QString &value);
    ArincBaseDocument *document() const;
    void setDocument(ArincBaseDocument *value);
    // The file inside the package folder; empty (and the error) when the name from eff.xml would
    // lead out of it.
    QUrl urlInFolder(const QString &packageFolder, OVError *error = nullptr) const;

    // One line of label:value pairs, for logs.
    QString description() const;

    // Reading and writing flight-folder XML.
    static ArincParameterFile *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
    OVXMLElement xmlElementWithName(const QString &name) const;
    // Fills an element made by the caller (attributes, then children, each made in place);
    // false with the error when a part cannot be written.
    bool writeXMLIntoElement(OVXMLElement &element, OVError *error = nullptr) const;
};
