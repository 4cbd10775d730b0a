/*
 * Holds image records in two structures, a hash of UID, page and size-sorted set that answers
 * lookups, and a recency list with its own hash of iterators that decides evictions. Storing and
 * invalidating update both, while an eviction walk starts at the list and then removes its victims
 * from the lookup hash. Each structure has its own mutex; where both are held, m_cacheInfoLock is
 * taken first, and the reverse order could deadlock. Removals leave empty page sets behind, which
 * cleanupEmptyCacheInfo drops later. Counting and archiving read the recency list alone.
 */
#include "pdf/Cache/PVCacheData.h"

#include "pdf/PVGlobals.h"

#include <QThreadPool>

#include <cmath>

#include <algorithm>

// Width and height enter only as a truncated sum, so 170 x 220 and 220 x 170 both add 390 and
// collide; Key's operator== tells them apart. Equal keys give equal hashes, as the map requires.
size_t PVCacheData::KeyHash::operator()(const Key &key) const noexcept
{
    return size_t(quint64(31) * (qHash(key.uid) + key.page) + quint64(std::trunc(key.width + key.height)));
}

PVCacheData::Key PVCacheData::keyOf(const PVCacheInfoRef &info)
{
    return Key{info->UID(), info->page(), info->size().width(), info->size().height()};
}

PVCacheData::PVCacheData() = default;

// Takes no locks, since no other thread can know the object yet. The list order is kept, so the
// first record stays the first to be evicted.
PVCacheData::PVCacheData(const QList<PVCacheInfoRef> &lruList, quint64 version) : m_version(version)
{
    for (const auto &info : lruList) {
        // A second record with the same key must be skipped here: lruAppendLocked would refuse it,
        // but the page set would accept it and the two structures would differ.
        if (!info || m_lruIndex.count(keyOf(info)))
            continue;
        PageSet &set = orderedSetLocked(info->UID(), info->page());
        set.append(info);
        sortPageSet(set);
        lruAppendLocked(info);
    }
}

PVCacheData::~PVCacheData() = default;

void PVCacheData::setDelegate(PVCacheDataDelegate *delegate)
{
    m_delegate.store(delegate);
}

PVCacheDataDelegate *PVCacheData::delegate() const
{
    return m_delegate.load();
}

// Orders by width, then height: 50 x 65 comes before 170 x 200, which comes before 170 x 220.
void PVCacheData::sortPageSet(PageSet &set)
{
    std::stable_sort(set.begin(), set.end(), [](const PVCacheInfoRef &a, const PVCacheInfoRef &b) {
        if (a->size().width() != b->size().width())
            return a->size().width() < b->size().width();
        return a->size().height() < b->size().height();
    });
}

// Finds or creates the page's set, so merely asking can leave an empty one. Callers hold
// m_cacheInfoLock and use the reference only under it, because a later insertion into the hash may
// move the set.
PVCacheData::PageSet &PVCacheData::orderedSetLocked(const QString &uid, quint64 page)
{
    auto &pages = m_cacheInfo[uid];
    auto it = pages.find(page);
    if (it == pages.end()) {
        it = pages.insert(page, PageSet());
        it->reserve(5);
    }
    return *it;
}

// Finds the entry by key, not by pointer, so another object with the same UID, page and size
// removes it too. A record that is not listed is ignored.
void PVCacheData::lruRemoveLocked(const PVCacheInfoRef &info)
{
    const auto it = m_lruIndex.find(keyOf(info));
    if (it == m_lruIndex.end())
        return;
    // The list node goes first, while the map entry holding its iterator still exists. Storing
    // iterators works because std::list keeps them valid when other nodes come or go.
    m_lru.erase(it->second);
    m_lruIndex.erase(it);
}

// Adds at the most recent end; a key already listed keeps its old place. To move a record, call
// lruRemoveLocked first.
void PVCacheData::lruAppendLocked(const PVCacheInfoRef &info)
{
    const Key key = keyOf(info);
    if (m_lruIndex.count(key))
        return;
    m_lru.push_back(info);
    m_lruIndex.emplace(key, std::prev(m_lru.end()));
}

// Stores a record, or updates the equal one already in the page set. With skipLRU the record can
// be looked up but is neither counted, archived nor evicted until it enters the list.
void PVCacheData::storeCacheInfo(const PVCacheInfoRef &info, bool skipLRU)
{
    PVAssert(info != nullptr, QStringLiteral("cacheInfo != nil"));
    // Read once, so that the will-call and the did-call reach the same delegate even if
    // setDelegate runs in between.
    PVCacheDataDelegate *delegate = m_delegate.load();
    PVCacheInfoRef existing;
    {
        std::lock_guard lock(m_cacheInfoLock);
        PageSet &set = orderedSetLocked(info->UID(), info->page());
        for (const auto &candidate : set)
            if (candidate->isEqual(info.get())) {
                existing = candidate;
                break;
            }
        // Must come before the update below, while the previous record still carries its old
        // image.
        if (delegate)
            delegate->willSetCacheInfo(info, existing);
        if (!existing) {
            set.append(info);
            sortPageSet(set);
        } else if (existing != info) {
            // The set keeps its existing object and takes over the new image and fingerprint, so
            // holders of that object see the change.
            existing->setImage(info->image());
            existing->setRenderFingerprintString(info->renderFingerprintString());
        }
    }
    if (!skipLRU) {
        std::lock_guard lock(m_cacheLRULock);
        if (existing)
            lruRemoveLocked(existing);
        // After the removal above the key is free, so the append puts the record at the most
        // recent end.
        lruAppendLocked(info);
    }
    if (delegate)
        delegate->didSetCacheInfo(info);
}

void PVCacheData::addCacheInfoToLRU(const PVCacheInfoRef &info)
{
    if (!info)
        return;
    std::lock_guard lock(m_cacheLRULock);
    lruAppendLocked(info);
}

// The selector runs under m_cacheInfoLock, which is not recursive, so it must not call methods
// here that take that lock.
PVCacheInfoRef PVCacheData::cacheInfoForUID(const QString &uid, quint64 page, const PVCacheInfoSelector &selector) const
{
    std::lock_guard lock(m_cacheInfoLock);
    const auto pages = m_cacheInfo.constFind(uid);
    if (pages == m_cacheInfo.cend())
        return nullptr;
    const auto set = pages->constFind(page);
    if (set == pages->cend())
        return nullptr;
    const PVCacheInfoSelector chooser = selector ? selector : PVCacheInfoSelectorForSize(PVCacheSizeExact, 0, 0);
    return chooser(*set);
}

// Removing and appending under one lock moves the record to the most recent end: touching A in A,
// B, C gives B, C, A. A record not yet listed is added.
void PVCacheData::updateAccessTimeForInfo(const PVCacheInfoRef &info)
{
    PVAssert(info != nullptr, QStringLiteral("info != nil"));
    info->setLastAccessTime(QDateTime::currentDateTimeUtc());
    std::lock_guard lock(m_cacheLRULock);
    lruRemoveLocked(info);
    lruAppendLocked(info);
}

// Expects m_cacheInfoLock to be held and takes m_cacheLRULock itself.
void PVCacheData::invalidateAlreadyLocked(const PVCacheInfoRef &info)
{
    PageSet &set = orderedSetLocked(info->UID(), info->page());
    if (PVCacheDataDelegate *delegate = m_delegate.load())
        delegate->willRemoveCacheInfo(info);
    set.removeIf([&info](const PVCacheInfoRef &candidate) { return candidate->isEqual(info.get()); });
    std::lock_guard lock(m_cacheLRULock);
    lruRemoveLocked(info);
}

void PVCacheData::invalidateCacheInfo(const PVCacheInfoRef &info)
{
    if (!info)
        return;
    std::lock_guard lock(m_cacheInfoLock);
    invalidateAlreadyLocked(info);
}

bool PVCacheData::invalidateAllImagesWithUID(const QString &uid, quint64 page, const PVCacheInfoArraySelector &selector)
{
    std::lock_guard lock(m_cacheInfoLock);
    const auto pagesIt = m_cacheInfo.find(uid);
    if (pagesIt == m_cacheInfo.end())
        return false;
    // These pointers into the hash survive the loop below because invalidating a record of an
    // existing set inserts no new entry.
    QList<PageSet *> sets;
    if (page != NotFound) {
        const auto setIt = pagesIt->find(page);
        if (setIt != pagesIt->end())
            sets.append(&*setIt);
    } else {
        for (auto it = pagesIt->begin(); it != pagesIt->end(); ++it)
            sets.append(&*it);
    }
    bool removed = false;
    for (PageSet *set : sets) {
        if (set->isEmpty())
            continue;
        // A separate list is needed, as each invalidation shrinks the set being walked.
        const QList<PVCacheInfoRef> victims = selector ? selector(*set) : QList<PVCacheInfoRef>(*set);
        for (const auto &victim : victims)
            if (victim)
                invalidateAlreadyLocked(victim);
        // Reports that a non-empty set was found, even when the selector picked nothing from it.
        removed = true;
    }
    return removed;
}

// The block runs under m_cacheLRULock, so it must not call count() or lruObjects(). The walk stops
// at the first record it declines, even if later ones would qualify.
void PVCacheData::iterateLRUUntilConstraintsAreSatisfied(const std::function<bool(const PVCacheInfoRef &)> &shouldEvict)
{
    QList<PVCacheInfoRef> evicted;
    {
        std::lock_guard lock(m_cacheLRULock);
        while (!m_lru.empty()) {
            // A copy, not a reference: lruRemoveLocked destroys the list node while the record is
            // still in use.
            const PVCacheInfoRef first = m_lru.front();
            if (!shouldEvict(first))
                break;
            if (PVCacheDataDelegate *delegate = m_delegate.load())
                delegate->willRemoveCacheInfo(first);
            evicted.append(first);
            lruRemoveLocked(first);
        }
    }
    if (evicted.isEmpty())
        return;
    {
        // Taken only after the list lock is released, since invalidation locks in the opposite
        // order.
        std::lock_guard lock(m_cacheInfoLock);
        for (const auto &info : evicted) {
            const auto pages = m_cacheInfo.find(info->UID());
            if (pages == m_cacheInfo.end())
                continue;
            const auto set = pages->find(info->page());
            if (set != pages->end())
                set->removeIf([&info](const PVCacheInfoRef &candidate) { return candidate->isEqual(info.get()); });
        }
    }
    // The weak pointer keeps a queued clean-up from prolonging the container's life; if it is gone
    // by then, the task does nothing.
    const std::weak_ptr<PVCacheData> weak = weak_from_this();
    if (weak.expired()) {
        cleanupEmptyCacheInfo();
        return;
    }
    QThreadPool::globalInstance()->start(
        [weak] {
            if (const auto self = weak.lock())
                self->cleanupEmptyCacheInfo();
        },
        QThread::LowPriority);
}

void PVCacheData::cleanupEmptyCacheInfo()
{
    std::lock_guard lock(m_cacheInfoLock);
    // erase already returns the next iterator, so the loop advances by itself only when the UID
    // stays.
    for (auto pages = m_cacheInfo.begin(); pages != m_cacheInfo.end();) {
        pages->removeIf([](const auto &entry) { return entry.value().isEmpty(); });
        if (pages->isEmpty())
            pages = m_cacheInfo.erase(pages);
        else
            ++pages;
    }
}

// Sends no willRemoveCacheInfo for the dropped records; didClearCache alone tells the delegate,
// after both locks are released.
void PVCacheData::clearCache()
{
    {
        std::lock_guard lock(m_cacheInfoLock);
        m_cacheInfo.clear();
    }
    {
        std::lock_guard lock(m_cacheLRULock);
        m_lru.clear();
        m_lruIndex.clear();
    }
    if (PVCacheDataDelegate *delegate = m_delegate.load())
        delegate->didClearCache();
}

quint64 PVCacheData::count() const
{
    std::lock_guard lock(m_cacheLRULock);
    return m_lru.size();
}

QList<PVCacheInfoRef> PVCacheData::lruObjects() const
{
    std::lock_guard lock(m_cacheLRULock);
    return QList<PVCacheInfoRef>(m_lru.begin(), m_lru.end());
}

// Includes UIDs whose sets are all empty until the next clean-up.
int PVCacheData::indexedUIDCount() const
{
    std::lock_guard lock(m_cacheInfoLock);
    return m_cacheInfo.size();
}

// Records are sorted by size within a page, but with NotFound the pages follow in hash order, not
// by number.
QList<PVCacheInfoRef> PVCacheData::recordsForUID(const QString &uid, quint64 page) const
{
    std::lock_guard lock(m_cacheInfoLock);
    const auto pages = m_cacheInfo.constFind(uid);
    if (pages == m_cacheInfo.cend())
        return {};
    QList<PVCacheInfoRef> result;
    for (auto it = pages->cbegin(); it != pages->cend(); ++it)
        if (page == NotFound || it.key() == page)
            result += it.value();
    return result;
}

QString PVCacheData::description() const
{
    return QString::asprintf("<%s: %p count:#%lu>", "PVCacheData", static_cast<const void *>(this),
                             static_cast<unsigned long>(count()));
}

QString PVCacheData::debugDescription()
{
    cleanupEmptyCacheInfo();
    QString index;
    int uids = 0;
    {
        std::lock_guard lock(m_cacheInfoLock);
        uids = m_cacheInfo.size();
        for (auto pages = m_cacheInfo.cbegin(); pages != m_cacheInfo.cend(); ++pages)
            for (auto set = pages->cbegin(); set != pages->cend(); ++set)
                index += QStringLiteral("%1/%2:#%3 ").arg(pages.key()).arg(set.key()).arg(set->size());
    }
    const QList<PVCacheInfoRef> lru = lruObjects();
    QStringList lruTexts;
    for (const auto &info : lru)
        lruTexts << info->description();
    return QStringLiteral("%1 - cacheInfo:(#%2) %3 lruCachedObjects:(#%4) %5")
        .arg(description())
        .arg(uids)
        .arg(index.trimmed())
        .arg(lru.size())
        .arg(lruTexts.join(QStringLiteral(", ")));
}

// Records are written least recent first, so fromArchive restores the eviction order. The version
// is the one the container was built with, so a loaded older number is written back unchanged.
QVariantMap PVCacheData::archive() const
{
    QVariantList records;
    for (const auto &info : lruObjects())
        records.append(info->archive());
    QVariantMap map;
    map.insert(QStringLiteral("lruCachedObjects"), records);
    map.insert(QStringLiteral("version"), QVariant::fromValue<quint64>(m_version));
    return map;
}

std::shared_ptr<PVCacheData> PVCacheData::fromArchive(const QVariantMap &archive)
{
    QList<PVCacheInfoRef> records;
    for (const QVariant &entry : archive.value(QStringLiteral("lruCachedObjects")).toList())
        if (const auto info = PVCacheInfo::fromArchive(entry.toMap()))
            records.append(info);
    const quint64 version = archive.value(QStringLiteral("version"), 0).toULongLong();
    return std::make_shared<PVCacheData>(records, version);
}
