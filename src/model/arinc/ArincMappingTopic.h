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

// Entity ArincMappingTopic: a topic mask of a mapping section.
class ArincMappingTopic : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincMappingTopic"); }
    // A new ArincMappingTopic in the context (null when the context's model has no such class).
    static ArincMappingTopic *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString name() const;
    void setName(const QString &value);
    ArincMappingSection *section() const;
    void setSection(ArincMappingSection *value);
    // Reading mapping.xml.
    static ArincMappingTopic *insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context);
    bool readAttributesFromXMLElement(const OVXMLElement &element);
    bool readRelationshipsFromXMLElement(const OVXMLElement &element);
};
