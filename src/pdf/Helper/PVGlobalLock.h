#pragma once

#include <QList>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <semaphore>
#include <vector>

// What the global lock asks of a document provider: to give up its platform document when it is
// not busy.
class PVOpenDocumentReference
{
public:
    virtual ~PVOpenDocumentReference() = default;
    // True when the document was closed; false when it is busy and stays open.
    virtual bool flushDocumentReference() = 0;
    // For the lock's description.
    virtual QString description() const = 0;
};

// The process-wide counting lock around work on platform PDF objects (rendering a page, saving a
// page image, opening and closing a document), with the registry of open document providers and
// how many of them may keep their document open.
//
// Thread contract: every operation may be called from any thread. lock() admits up to slotCount()
// holders at once (1 on an old device, 3 otherwise) and waits without time-out for a free slot.
// A thread that already holds a slot does not wait for a second one: its nested lock() only
// counts, and the slot is given back by its last unlock(). (A render that opens its document
// while it holds the lock would otherwise wait for itself when there is only one slot.) The
// registry holds providers weakly: one that is destroyed drops out by itself.
class PVGlobalLock
{
public:
    static PVGlobalLock *sharedGlobalLock();

    // A lock of its own (tests); the shared one sizes itself by PVIsCrappyDevice().
    PVGlobalLock(int slots, quint64 allowedOpenDocumentRequests);
    ~PVGlobalLock();
    PVGlobalLock(const PVGlobalLock &) = delete;
    PVGlobalLock &operator=(const PVGlobalLock &) = delete;

    void lock();
    void unlock();
    int slotCount() const { return m_slots; }

    void registerDocumentProvider(const std::shared_ptr<PVOpenDocumentReference> &provider);
    void deregisterDocumentProvider(const PVOpenDocumentReference *provider);
    // The registered providers that still exist.
    QList<std::shared_ptr<PVOpenDocumentReference>> openDocumentProviderCopy() const;
    // Asks every registered provider to close its document.
    void freeAllDocumentProviders();
    // Closes documents of providers, first registered first, until no more than the allowance stay
    // open; busy providers that refuse stay open. Returns at once while another flush runs.
    void limitOpenDocumentProviders();

    quint64 allowedOpenDocumentRequests() const { return m_allowedOpenDocumentRequests.load(); }
    void setAllowedOpenDocumentRequests(quint64 allowed) { m_allowedOpenDocumentRequests.store(allowed); }

    QString description() const;

private:
    int &heldCount();

    const int m_slots;
    std::counting_semaphore<64> m_semaphore;
    std::atomic<quint64> m_allowedOpenDocumentRequests;
    mutable std::mutex m_registryMutex;
    std::vector<std::pair<const PVOpenDocumentReference *, std::weak_ptr<PVOpenDocumentReference>>> m_providers;
    std::mutex m_limitOpenProviderMutex;
};

// Holds the global lock for a scope.
class PVGlobalLocker
{
public:
    explicit PVGlobalLocker(PVGlobalLock *lock = PVGlobalLock::sharedGlobalLock()) : m_lock(lock) { m_lock->lock(); }
    ~PVGlobalLocker() { m_lock->unlock(); }
    PVGlobalLocker(const PVGlobalLocker &) = delete;
    PVGlobalLocker &operator=(const PVGlobalLocker &) = delete;

private:
    PVGlobalLock *m_lock;
};
