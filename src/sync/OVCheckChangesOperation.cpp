/*
 * Wraps a synchroniser's callback-based change check as an asynchronous operation: main() starts
 * the check, and the callback stores the outcome and calls finish().
 */
#include "sync/OVCheckChangesOperation.h"

#include "module/OVSynchronizer.h"

OVCheckChangesOperation::OVCheckChangesOperation(std::shared_ptr<OVSynchronizer> synchronizer)
    : m_synchronizer(std::move(synchronizer))
{
}

void OVCheckChangesOperation::main()
{
    if (isCancelled() || !m_synchronizer) {
        finish();
        return;
    }
    // Held weakly, so the callback does not keep the operation alive and does nothing once it is
    // gone.
    std::weak_ptr<OVCheckChangesOperation> weak =
        std::static_pointer_cast<OVCheckChangesOperation>(shared_from_this());
    m_synchronizer->checkAllChanges([weak](OVSynchronizer::ChangeCheck result, const std::optional<OVError> &error) {
        const std::shared_ptr<OVCheckChangesOperation> self = weak.lock();
        if (!self)
            return;
        if (error)
            self->setError(error);
        // Stored before finish(), so code that reacts to the end already reads this result.
        self->m_hasChanges.store(result == OVSynchronizer::ChangeCheck::Changed);
        self->finish();
    });
}

void OVCheckChangesOperation::cancel()
{
    OVAsynchronousOperation::cancel();
    if (m_synchronizer)
        m_synchronizer->stop();
}
