/*
 * Renders, compares, orders and hashes object identifiers. Comparison, order and hash all reduce
 * the entity to the root of its hierarchy, so an identifier made with a base entity and one made
 * with a derived entity match when their row is the same.
 */
#include "platform/store/OVManagedObjectID.h"

#include "platform/store/OVEntityDescription.h"

QString OVManagedObjectID::uriRepresentation() const
{
    if (!m_entity)
        return QStringLiteral("x-orvanta://invalid");
    return QStringLiteral("x-orvanta://%1/p%2").arg(m_entity->name()).arg(m_pk);
}

bool OVManagedObjectID::sameHierarchy(const OVManagedObjectID &other) const
{
    return m_entity && other.m_entity && m_entity->rootEntity() == other.m_entity->rootEntity();
}

bool OVManagedObjectID::operator<(const OVManagedObjectID &other) const
{
    const void *a = m_entity ? m_entity->rootEntity() : nullptr;
    const void *b = other.m_entity ? other.m_entity->rootEntity() : nullptr;
    if (a != b)
        return a < b;
    return m_pk < other.m_pk;
}

size_t qHash(const OVManagedObjectID &id, size_t seed) noexcept
{
    // Equal identifiers must hash alike: row 7 under a base and row 7 under its subentity compare
    // equal, so the root goes into the hash, not the entity itself.
    const void *root = id.entity() ? static_cast<const void *>(id.entity()->rootEntity()) : nullptr;
    return qHashMulti(seed, root, id.primaryKey());
}
