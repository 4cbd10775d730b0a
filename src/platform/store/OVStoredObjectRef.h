#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectID.h"

#include <QPointer>

// A store object held by its identity, for a screen or a callback that lives across saves,
// deletions or queue hops: a save frees the deleted objects, so a pointer kept from before may
// point at nothing. get() looks the object up again in its context each time and answers null
// once it is gone (deleted, or its context is). Used on the context's queue, as the object is.
template <typename T>
class OVStoredObjectRef
{
public:
    OVStoredObjectRef() = default;
    explicit OVStoredObjectRef(T *object)
        : m_context(object ? object->managedObjectContext() : nullptr), m_id(object ? object->objectID() : OVManagedObjectID())
    {
    }

    T *get() const
    {
        if (!m_context || !m_id.isValid())
            return nullptr;
        return dynamic_cast<T *>(m_context->existingObjectWithID(m_id));
    }
    // Whether an object was ever set (it may be gone since).
    bool isSet() const { return m_id.isValid(); }
    const OVManagedObjectID &objectID() const { return m_id; }
    OVManagedObjectContext *context() const { return m_context.data(); }
    void reset() { *this = OVStoredObjectRef(); }

private:
    QPointer<OVManagedObjectContext> m_context;
    OVManagedObjectID m_id;
};
