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
class BriefingDefinition;

// Entity ArincMappingGroup: a group of sections of a briefing-definition mapping.
class ArincMappingGroup : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincMappingGroup"); }
    // A new ArincMappingGroup in the context (null when the context's model has no such class).
    static ArincMappingGroup *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QVariant groupID() const; // boxed number; no value: invalid
    void setGroupID(const QVariant &value);
    QString name() const;
    void setName(const QString &value);
    QList<ArincMappingSection *> sections() const; // in order
    void setSections(const QList<ArincMappingSection *> &value);
    void addSectionsObject(ArincMappingSection *value);
    void removeSectionsObject(ArincMappingSection *value);
    void insertObjectInSectionsAtIndex(ArincMappingSection *value, int index);
    BriefingDefinition *briefingDefinition_() const;
    void setBriefingDefinition_(BriefingDefinition *value);
    // Reading mapping.xml.
    static ArincMappingGroup *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
};
