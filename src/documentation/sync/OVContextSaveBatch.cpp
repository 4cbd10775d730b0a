/*
 * Counts records per context under a mutex and passes the context to the save once the lock is
 * released, so context() never waits for a store transaction.
 */
#include "documentation/sync/OVContextSaveBatch.h"

#include "model/OVPersistency.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

OVContextSaveBatch::OVContextSaveBatch(int batchSize, qint64 intervalMs) : m_batchSize(batchSize), m_intervalMs(intervalMs) {}

OVManagedObjectContext *OVContextSaveBatch::context() const
{
    QMutexLocker locker(&m_mutex);
    return m_context;
}

void OVContextSaveBatch::recorded(OVManagedObjectContext *context)
{
    if (!context)
        return;
    OVManagedObjectContext *earlier = nullptr;
    bool due = false;
    {
        QMutexLocker locker(&m_mutex);
        if (m_context && m_context != context)
            earlier = m_context;
        if (earlier || !m_context) {
            m_context = context;
            m_unsaved = 0;
            m_firstUnsaved.start();
        }
        ++m_unsaved;
        // Age is checked only when a record arrives, as no timer runs here. With the defaults the
        // 64th record saves, or an earlier one that comes 1000 ms after the first; a shorter tail
        // waits for flush().
        due = m_unsaved >= m_batchSize || m_firstUnsaved.elapsed() >= m_intervalMs;
    }
    if (earlier)
        save(earlier);
    if (due)
        flush();
}

void OVContextSaveBatch::flush()
{
    OVManagedObjectContext *context = nullptr;
    {
        QMutexLocker locker(&m_mutex);
        context = m_context;
        // Cleared before the save, so a second flush finds nothing and the next record opens a new
        // batch.
        m_context = nullptr;
        m_unsaved = 0;
    }
    if (context)
        save(context);
}

void OVContextSaveBatch::save(OVManagedObjectContext *context)
{
    OVError error;
    // Into the parent and on into the store; a failed save keeps the changes for the next one.
    if (!OVPersistency::sharedPersistency()->saveChildContext(context, &error))
        OVLog::error(QStringLiteral("[DocSync] saving the recorded downloads and confirmations failed: ") + error.description());
}
