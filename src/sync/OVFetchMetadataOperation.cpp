/*
 * Runs a synchronizer's metadata fetch as an asynchronous operation. main starts the run and
 * returns; the completion handler later stores an error, if there was one, and finishes the
 * operation. cancel also stops the synchronizer.
 */
#include "sync/OVFetchMetadataOperation.h"

#include "module/OVSynchronizer.h"

OVFetchMetadataOperation::OVFetchMetadataOperation(std::shared_ptr<OVSynchronizer> synchronizer)
    : m_synchronizer(std::move(synchronizer))
{
}

void OVFetchMetadataOperation::main()
{
    if (isCancelled() || !m_synchronizer) {
        finish();
        return;
    }
    // A weak reference keeps a pending run from holding the operation alive; if it is gone by
    // then, the handler does nothing.
    std::weak_ptr<OVFetchMetadataOperation> weak =
        std::static_pointer_cast<OVFetchMetadataOperation>(shared_from_this());
    m_synchronizer->fetchMetadataWithProgressHandler([](const QString &) {},
                                                     [weak](const std::optional<OVError> &error) {
                                                         const std::shared_ptr<OVFetchMetadataOperation> self = weak.lock();
                                                         if (!self)
                                                             return;
                                                         // Stored before finish, so that error() is already
                                                         // set when the operation counts as finished.
                                                         if (error)
                                                             self->setError(error);
                                                         self->finish();
                                                     });
}

void OVFetchMetadataOperation::cancel()
{
    OVAsynchronousOperation::cancel();
    if (m_synchronizer)
        m_synchronizer->stop();
}
