/*
 * Runs an operation's body on the queue of its object's context and passes start, finish and
 * cancel reports to the delegate, if one is set.
 */
#include "documentation/search/OVIndexOperation.h"

#include "documentation/search/OVIndexOperationDelegate.h"
#include "model/OVIndexItem.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"

// The cast gives null for a null object or one that is not an OVIndexItem; main turns that into an
// error.
OVIndexOperation::OVIndexOperation(OVManagedObject *object)
    : m_object(object), m_item(dynamic_cast<OVIndexItem *>(object))
{
}

void OVIndexOperation::notifyStartOperation()
{
    if (m_delegate)
        m_delegate->didStartOperation(this);
}

void OVIndexOperation::notifyFinishOperation()
{
    if (m_delegate)
        m_delegate->didFinishOperation(this);
}

void OVIndexOperation::notifyCancelOperation()
{
    if (m_delegate)
        m_delegate->didCancelOperation(this);
}

void OVIndexOperation::main()
{
    notifyStartOperation();
    OVManagedObjectContext *context = m_object ? m_object->managedObjectContext() : nullptr;
    if (!context || !m_item) {
        // The error is set before the finish report, so the delegate can read it there.
        m_error = OVError(OVError::appDomain(), -1, QString::fromLatin1(metaObject()->className()),
                          QStringLiteral("The operation has no item to index"));
        notifyFinishOperation();
        return;
    }
    context->performBlockAndWait([this] { body(); });
}
