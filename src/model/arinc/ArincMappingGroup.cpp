/*
 * Builds one group of a mapping, with its sections, from a Group element. The group is inserted
 * first, because its sections are created in the group's own context; then its number and name are
 * read, and the sections are built by their own class and linked in document order. There is no
 * writing side.
 */
#include "model/arinc/ArincMappingGroup.h"

#include "model/arinc/ArincXMLCodec.h"

#include "model/BriefingDefinition.h"
#include "model/OVModelIdentifiers.h"
#include "model/arinc/ArincMappingSection.h"
#include "platform/store/OVManagedObjectContext.h"

ArincMappingGroup *ArincMappingGroup::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // A wrong class gives null, and the mapping reader then leaves this group out of its list.
    auto *object = dynamic_cast<ArincMappingGroup *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

// A QVariant lets a missing number stay apart from a real 0, which a plain int could not do.
QVariant ArincMappingGroup::groupID() const { return valueForKey(QStringLiteral("groupID")); }
void ArincMappingGroup::setGroupID(const QVariant &value) { setValueForKey(value, QStringLiteral("groupID")); }
QString ArincMappingGroup::name() const { return stringValue(QStringLiteral("name")); }
void ArincMappingGroup::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QList<ArincMappingSection *> ArincMappingGroup::sections() const { return relatedObjects<ArincMappingSection>(QStringLiteral("sections")); }
void ArincMappingGroup::setSections(const QList<ArincMappingSection *> &value) { setRelatedObjects(value, QStringLiteral("sections")); }
void ArincMappingGroup::addSectionsObject(ArincMappingSection *value) { addObjectForKey(value, QStringLiteral("sections")); }
void ArincMappingGroup::removeSectionsObject(ArincMappingSection *value) { removeObjectForKey(value, QStringLiteral("sections")); }
void ArincMappingGroup::insertObjectInSectionsAtIndex(ArincMappingSection *value, int index) { insertObjectForKey(value, index, QStringLiteral("sections")); }
BriefingDefinition *ArincMappingGroup::briefingDefinition_() const { return relatedObject<BriefingDefinition>(QStringLiteral("briefingDefinition_")); }
void ArincMappingGroup::setBriefingDefinition_(BriefingDefinition *value) { setObjectForKey(value, QStringLiteral("briefingDefinition_")); }

ArincMappingGroup *ArincMappingGroup::insertNewObjectWithXMLElement(const OVXMLElement &element, OVManagedObjectContext *context)
{
    ArincMappingGroup *object = insertNewObjectInContext(context);
    if (!object)
        return nullptr;
    object->readAttributesFromXMLElement(element);
    object->readRelationshipsFromXMLElement(element);
    return object;
}

bool ArincMappingGroup::readAttributesFromXMLElement(const OVXMLElement &element)
{
    // The number stays boxed on its way from the codec to the store, so an absent attribute does
    // not turn into 0.
    setGroupID(ArincXMLCodec::intAttributeOrNilForName(element, QStringLiteral("groupID")));
    setName(ArincXMLCodec::stringAttributeOrNilForName(element, QStringLiteral("name")));
    return true;
}

bool ArincMappingGroup::readRelationshipsFromXMLElement(const OVXMLElement &element)
{
    QList<ArincMappingSection *> list;
    // Sections of several Sections holders end up in one list: holders with two and one Section
    // elements give three sections, in that order. A Section placed directly under the group is
    // not read.
    for (const OVXMLElement &holder : element.elementsForName(QStringLiteral("Sections"))) {
        for (const OVXMLElement &child : holder.elementsForName(QStringLiteral("Section"))) {
            // A section that cannot be inserted is dropped without failing the group.
            if (ArincMappingSection *section = ArincMappingSection::insertNewObjectWithXMLElement(child, managedObjectContext()))
                list.append(section);
        }
    }
    // An empty result leaves the sections already linked untouched. ArincMappingSection differs
    // here: it stores its lists even when they are empty.
    if (!list.isEmpty())
        setSections(list);
    return true;
}
