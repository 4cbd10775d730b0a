#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

class OVEntityDescription;

// The identity of one object of the store: its entity and its row. An identifier is permanent
// from the moment the object is inserted, so it can be handed between contexts and threads
// before the object was ever saved.
class OVManagedObjectID
{
public:
    OVManagedObjectID() = default;
    OVManagedObjectID(OVEntityDescription *entity, qint64 primaryKey) : m_entity(entity), m_pk(primaryKey) {}

    bool isValid() const { return m_entity && m_pk > 0; }
    OVEntityDescription *entity() const { return m_entity; }
    qint64 primaryKey() const { return m_pk; }
    // "x-orvanta://<entity>/p<row>", for logs and diagnostics.
    QString uriRepresentation() const;

    bool operator==(const OVManagedObjectID &other) const
    {
        // Rows of one hierarchy share their table (and their keys): the root entity decides.
        return m_pk == other.m_pk && (m_entity == other.m_entity || sameHierarchy(other));
    }
    bool operator!=(const OVManagedObjectID &other) const { return !(*this == other); }
    bool operator<(const OVManagedObjectID &other) const;

private:
    bool sameHierarchy(const OVManagedObjectID &other) const;

    OVEntityDescription *m_entity = nullptr;
    qint64 m_pk = 0;
};

size_t qHash(const OVManagedObjectID &id, size_t seed = 0) noexcept;

Q_DECLARE_METATYPE(OVManagedObjectID)

class OVManagedObject;
Q_DECLARE_OPAQUE_POINTER(OVManagedObject *)
Q_DECLARE_METATYPE(OVManagedObject *)
