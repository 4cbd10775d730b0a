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
class ArincMappingSection;

// Entity ArincMappingSectionFile: a file of a mapping section.
class ArincMappingSectionFile : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincMappingSectionFile"); }
    // A new ArincMappingSectionFile in the context (null when the context's model has no such class).
    static ArincMappingSectionFile *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString name() const;
    void setName(const QString &value);
    QString type() const;
    void setType(const QString &value);
    ArincMappingSection *section() const;
    void setSection(ArincMappingSection *value);
    // The file inside the working folder of the file's own briefing definition; empty when either
    // is missing or the name would lead out of that folder.
    QUrl url() const;
    QString workingFolderPath() const;
    // Reading mapping.xml.
    static ArincMappingSectionFile *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
};
