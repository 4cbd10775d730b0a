#include "model/arinc/ArincMappingTopic.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/store/OVManagedObjectContext.h"

ArincMappingTopic *ArincMappingTopic::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<ArincMappingTopic *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincMappingTopic::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingTopic::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
ArincMappingSection *ArincMappingTopic::section() const { return relatedObject<ArincMappingSection>(QStringLiteral("section")); }
void ArincMappingTopic::setSection(ArincMappingSection *value) { setObjectForKey(value, QStringLiteral("section")); }

ArincMappingTopic *ArincMappingTopic::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincMappingTopic *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincMappingTopic::readAttributesFromXMLElement(const OVXMLElement &element)
{
    setName(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("name")));
    return true;
}

bool ArincMappingTopic::readRelationshipsFromXMLElement(const OVXMLElement &) { return true; }
