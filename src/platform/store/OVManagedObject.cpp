#include "platform/store/OVManagedObject.h"

#include "platform/store/OVEntityDescription.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QHash>
#include <mutex>

OVManagedObject::OVManagedObject() = default;
OVManagedObject::~OVManagedObject() = default;

namespace {

struct ManagedObjectDeletionHandlers
{
    std::mutex mutex;
    QHash<QString, OVManagedObject::DeletionHandler> handlers;
};

ManagedObjectDeletionHandlers &managedObjectDeletionHandlers()
{
    static ManagedObjectDeletionHandlers handlers;
    return handlers;
}

} // namespace

void OVManagedObject::setDeletionHandler(const QString &entityName, DeletionHandler handler)
{
    ManagedObjectDeletionHandlers &all = managedObjectDeletionHandlers();
    std::lock_guard<std::mutex> lock(all.mutex);
    if (handler)
        all.handlers.insert(entityName, std::move(handler));
    else
        all.handlers.remove(entityName);
}

void OVManagedObject::prepareForDeletion()
{
    DeletionHandler handler;
    {
        ManagedObjectDeletionHandlers &all = managedObjectDeletionHandlers();
        std::lock_guard<std::mutex> lock(all.mutex);
        if (m_entity)
            handler = all.handlers.value(m_entity->name());
    }
    if (handler)
        handler(this);
}

QStringList OVManagedObject::changedKeys() const
{
    QStringList keys;
    if (!m_entity || !m_changes)
        return keys;
    for (int i = 0; i < m_changes->attributes.size(); ++i)
        if (m_changes->attributes[i])
            keys << m_entity->attributes()[size_t(i)].name();
    for (int i = 0; i < m_changes->relations.size(); ++i)
        if (m_changes->relations[i])
            keys << m_entity->relationships()[size_t(i)]->name();
    return keys;
}

const QList<OVManagedObject *> &OVManagedObject::Relation::emptyMembers()
{
    static const QList<OVManagedObject *> none;
    return none;
}

QVariant OVManagedObject::valueForKey(const QString &key) const
{
    return m_context ? m_context->valueForKey(this, key) : QVariant();
}

void OVManagedObject::setValueForKey(const QVariant &value, const QString &key)
{
    if (m_context)
        m_context->setValueForKey(this, value, key);
}

QVariant OVManagedObject::valueForKeyPath(const QString &keyPath) const
{
    const OVManagedObject *o = this;
    const QStringList parts = keyPath.split(QLatin1Char('.'));
    for (int i = 0; i < parts.size() - 1; ++i) {
        o = o->objectForKey(parts[i]);
        if (!o)
            return {};
    }
    return o->valueForKey(parts.last());
}

OVManagedObject *OVManagedObject::objectForKey(const QString &key) const
{
    return m_context ? m_context->objectForKey(this, key) : nullptr;
}

void OVManagedObject::setObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->setObjectForKey(this, object, key);
}

QList<OVManagedObject *> OVManagedObject::objectsForKey(const QString &key) const
{
    return m_context ? m_context->objectsForKey(this, key) : QList<OVManagedObject *>();
}

void OVManagedObject::setObjectsForKey(const QList<OVManagedObject *> &objects, const QString &key)
{
    if (m_context)
        m_context->setObjectsForKey(this, objects, key);
}

void OVManagedObject::addObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->insertObjectForKey(this, object, -1, key);
}

void OVManagedObject::removeObjectForKey(OVManagedObject *object, const QString &key)
{
    if (m_context)
        m_context->removeObjectForKey(this, object, key);
}

void OVManagedObject::insertObjectForKey(OVManagedObject *object, int index, const QString &key)
{
    if (m_context)
        m_context->insertObjectForKey(this, object, index, key);
}
