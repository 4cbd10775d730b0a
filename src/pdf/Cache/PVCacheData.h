#pragma once

#include "pdf/Cache/PVCacheInfo.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <atomic>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

// The owner of a PVCacheData (a cache tier) hears of every change and keeps its budget from them.
// The will-calls come while a lock of the container is held: a delegate must not call back into
// the container from them.
class PVCacheDataDelegate
{
public:
    virtual ~PVCacheDataDelegate() = default;
    virtual void willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous) = 0;
    virtual void didSetCacheInfo(const PVCacheInfoRef &info) = 0;
    virtual void willRemoveCacheInfo(const PVCacheInfoRef &info) = 0;
    virtual void didClearCache() = 0;
};

// Records indexed by UID, page and size (each page's records sorted smallest first), plus one
// least-recently-used list of records (first = least recent) with set semantics over record
// equality. Safe to use from any thread. Create it with std::make_shared so that the clean-up
// after an eviction walk can run in the background; a container owned otherwise cleans up at once.
class PVCacheData : public std::enable_shared_from_this<PVCacheData>
{
public:
    static constexpr quint64 CurrentVersion = 2;
    static constexpr quint64 NotFound = ~quint64(0);

    PVCacheData();
    // Rebuilds a container from an LRU list (an archived index): every record enters the index.
    explicit PVCacheData(const QList<PVCacheInfoRef> &lruList, quint64 version = CurrentVersion);
    ~PVCacheData();

    void setDelegate(PVCacheDataDelegate *delegate);
    PVCacheDataDelegate *delegate() const;
    quint64 version() const { return m_version; }

    void storeCacheInfo(const PVCacheInfoRef &info, bool skipLRU);
    void addCacheInfoToLRU(const PVCacheInfoRef &info);
    PVCacheInfoRef cacheInfoForUID(const QString &uid, quint64 page, const PVCacheInfoSelector &selector) const;
    void updateAccessTimeForInfo(const PVCacheInfoRef &info);

    void invalidateCacheInfo(const PVCacheInfoRef &info);
    // page NotFound: every page; no selector: every record.
    bool invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector);

    // Evicts from the least recently used end while the block answers true.
    void iterateLRUUntilConstraintsAreSatisfied(const std::function<bool(const PVCacheInfoRef &)> &shouldEvict);
    void cleanupEmptyCacheInfo();
    void clearCache();

    quint64 count() const;
    // A copy of the LRU list, least recent first.
    QList<PVCacheInfoRef> lruObjects() const;
    // Every record of the index (tests, rebuilding).
    int indexedUIDCount() const;
    QList<PVCacheInfoRef> recordsForUID(const QString &uid, quint64 page) const;

    QString description() const;
    QString debugDescription();

    // The archive: "lruCachedObjects" (the records' archives) and "version".
    QVariantMap archive() const;
    // A container from an archive: records that do not decode are dropped; version 0 without key.
    static std::shared_ptr<PVCacheData> fromArchive(const QVariantMap &archive);

private:
    struct Key
    {
        QString uid;
        quint64 page;
        double width;
        double height;
        bool operator==(const Key &other) const
        {
            return page == other.page && width == other.width && height == other.height && uid == other.uid;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept;
    };
    static Key keyOf(const PVCacheInfoRef &info);

    using PageSet = QList<PVCacheInfoRef>;
    PageSet &orderedSetLocked(const QString &uid, quint64 page);
    void invalidateAlreadyLocked(const PVCacheInfoRef &info);
    void lruRemoveLocked(const PVCacheInfoRef &info);
    void lruAppendLocked(const PVCacheInfoRef &info);
    static void sortPageSet(PageSet &set);

    mutable std::mutex m_cacheInfoLock;
    mutable std::mutex m_cacheLRULock;
    std::atomic<PVCacheDataDelegate *> m_delegate{nullptr};
    quint64 m_version = CurrentVersion;
    QHash<QString, QHash<quint64, PageSet>> m_cacheInfo;
    std::list<PVCacheInfoRef> m_lru;
    std::unordered_map<Key, std::list<PVCacheInfoRef>::iterator, KeyHash> m_lruIndex;
};
