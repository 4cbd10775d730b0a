/*
 * Collects an entity's declarations and answers questions about its place in the hierarchy. The
 * add methods write only the entity's own lists and return the entity, so calls can be chained.
 * Lookups by name read the merged lists through their index maps, so a new declaration isn't found
 * until the model has resolved them. Walks up follow m_super, walks down m_subentities.
 */
#include "platform/store/OVEntityDescription.h"

#include "platform/store/OVManagedObject.h"

OVEntityDescription::OVEntityDescription(QString name, QString superentityName, bool isAbstract)
    : m_name(std::move(name)), m_superName(std::move(superentityName)), m_abstract(isAbstract)
{
}

OVEntityDescription::~OVEntityDescription() = default;

OVEntityDescription &OVEntityDescription::addAttribute(const QString &name, OVAttributeDescription::Type type,
                                                       const QVariant &defaultValue)
{
    m_ownAttributes.emplace_back(name, type, defaultValue);
    return *this;
}

OVEntityDescription &OVEntityDescription::addIndex(const QString &attributeName)
{
    if (!m_indexedAttributes.contains(attributeName))
        m_indexedAttributes.append(attributeName);
    return *this;
}

OVEntityDescription &OVEntityDescription::addRelationship(const QString &name, OVRelationshipDescription::Kind kind,
                                                          const QString &destination, const QString &inverse,
                                                          OVRelationshipDescription::DeleteRule rule)
{
    // Held by pointer, so the description keeps its address when this vector grows and raw
    // pointers to it stay valid.
    m_ownRelationships.push_back(std::make_unique<OVRelationshipDescription>(name, kind, destination, inverse, rule));
    return *this;
}

OVEntityDescription *OVEntityDescription::rootEntity() const
{
    const OVEntityDescription *e = this;
    while (e->m_super)
        e = e->m_super;
    return const_cast<OVEntityDescription *>(e);
}

QStringList OVEntityDescription::entityNamesIncludingSubentities() const
{
    QStringList names{m_name};
    for (const OVEntityDescription *sub : m_subentities)
        names += sub->entityNamesIncludingSubentities();
    return names;
}

bool OVEntityDescription::isKindOfEntity(const OVEntityDescription *other) const
{
    // The walk starts at the entity itself, so it is a kind of itself; a null other gives false.
    for (const OVEntityDescription *e = this; e; e = e->m_super) {
        if (e == other)
            return true;
    }
    return false;
}

const OVAttributeDescription *OVEntityDescription::attributeNamed(const QString &name) const
{
    const int i = attributeIndex(name);
    // Points into the vector, so it holds only while m_attributes isn't changed.
    return i < 0 ? nullptr : &m_attributes[size_t(i)];
}

const OVRelationshipDescription *OVEntityDescription::relationshipNamed(const QString &name) const
{
    const int i = relationshipIndex(name);
    return i < 0 ? nullptr : m_relationships[size_t(i)];
}

QString OVEntityDescription::tableName() const
{
    // With C derived from B and B from A, all three give A's name.
    return rootEntity()->m_name;
}

OVManagedObject *OVEntityDescription::createObject() const
{
    for (const OVEntityDescription *e = this; e; e = e->m_super) {
        if (e->m_factory && e == this)
            return e->m_factory();
    }
    return new OVManagedObject();
}
