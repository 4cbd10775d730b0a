#pragma once

#include <QElapsedTimer>
#include <QMutex>

class OVManagedObjectContext;

// Saves what a run records in one object context in batches instead of once per record: after
// `batchSize` records, after `intervalMs` since the first unsaved one, and when flushed. A save
// is the context's save into the store (through its parent), so a batch costs one transaction.
//
// Whatever a batch holds is lost with a kill before its save; callers record only what the
// device can find out again (a verified file already in place, a confirmation the server will
// take twice), never a state that claims more than the disk holds.
//
// recorded() and flush() run on the queue of the context they name; context() from any thread.
class OVContextSaveBatch
{
public:
    explicit OVContextSaveBatch(int batchSize = 64, qint64 intervalMs = 1000);

    // One more record made in this context; saves when the batch is due. A record in another
    // context first saves the batch of the earlier one (on this queue: callers keep to one).
    void recorded(OVManagedObjectContext *context);
    // Saves what is unsaved now.
    void flush();
    // The context of the unsaved records, or none.
    OVManagedObjectContext *context() const;

private:
    void save(OVManagedObjectContext *context);

    const int m_batchSize;
    const qint64 m_intervalMs;
    mutable QMutex m_mutex;
    OVManagedObjectContext *m_context = nullptr;
    int m_unsaved = 0;
    QElapsedTimer m_firstUnsaved;
};
