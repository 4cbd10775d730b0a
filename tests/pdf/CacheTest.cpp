/*
 * Checks the page image cache from its parts upwards: the record container, the memory cache with
 * its pixel budget, the operation stack that orders work newest first, and the disk cache with its
 * index file. Records are keyed by document UID, page and size, and the container under both
 * caches keeps them in a per-page index and in an LRU list that drives eviction. Work that runs in
 * the background is held at a known point by a semaphore, then released and waited for before
 * results are compared. Anything that may happen later is polled with a wait instead of being
 * asserted at once.
 */
#include "pdf/Cache/PVCacheData.h"
#include "pdf/Cache/PVCacheInfo.h"
#include "pdf/Cache/PVDiskCache.h"
#include "pdf/Cache/PVMemoryCache.h"
#include "pdf/Cache/PVOperationStack.h"
#include "platform/application/OVMemoryWarning.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"

#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include "platform/foundation/OVPropertyList.h"
#include <QSemaphore>
#include <QStringList>

#include <gtest/gtest.h>

#include <mutex>

namespace {

// The record starts without an image; tests that need one call setImage. The default fingerprint
// reappears as text in the delegate events, as in "willSet 0-0,0,1,1 prev=none".
PVCacheInfoRef cacheTestInfo(const QString &uid, quint64 page, double w, double h, const QString &fingerprint = QStringLiteral("0-0,0,1,1"))
{
    return std::make_shared<PVCacheInfo>(uid, page, QSizeF(w, h), fingerprint);
}

// Width and height are in pixels, and the scale sets just the device pixel ratio, so 2000 by 2000
// at scale 2 still holds 4,000,000 pixels. The fill gives every pixel one colour, which lets a
// test identify an image by reading a single pixel.
QImage cacheTestImage(int w, int h, QColor color = Qt::red, double scale = 1.0)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    image.setDevicePixelRatio(scale);
    return image;
}

// Turns each record's size into text and keeps the list order, so one comparison checks both which
// records came back and how they were sorted.
QStringList cacheTestSizes(const QList<PVCacheInfoRef> &infos)
{
    QStringList out;
    for (const auto &info : infos)
        out << QStringLiteral("%1x%2").arg(info->size().width()).arg(info->size().height());
    return out;
}

// Records what the container tells its owner.
class CacheTestDelegate : public PVCacheDataDelegate
{
public:
    void willSetCacheInfo(const PVCacheInfoRef &info, const PVCacheInfoRef &previous) override
    {
        // Logging the previous fingerprint tells a replacement from a first store, which reads
        // "prev=none". The null check is needed because a first store has no previous record.
        events << QStringLiteral("willSet %1 prev=%2").arg(info->renderFingerprintString(), previous ? previous->renderFingerprintString() : QStringLiteral("none"));
    }
    void didSetCacheInfo(const PVCacheInfoRef &) override { events << QStringLiteral("didSet"); }
    void willRemoveCacheInfo(const PVCacheInfoRef &info) override { events << QStringLiteral("remove %1").arg(info->page()); }
    void didClearCache() override { events << QStringLiteral("clear"); }
    QStringList events;
};

class CacheDataTest : public TestAppHomeFixture
{
};

// A record's identity is UID, page and size. A fingerprint or image that changes must leave
// equality and hash alone, or a newly rendered page would sit beside the old one instead of
// replacing it.
TEST_F(CacheDataTest, RecordEqualityIgnoresFingerprintAndImage)
{
    const auto a = cacheTestInfo(QStringLiteral("doc"), 3, 100, 150, QStringLiteral("a"));
    const auto b = cacheTestInfo(QStringLiteral("doc"), 3, 100, 150, QStringLiteral("b"));
    b->setImage(cacheTestImage(10, 10));
    EXPECT_TRUE(a->isEqual(b.get()));
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(nullptr));
    // Half a point of height is enough to make a different record, so sizes are compared without
    // rounding to whole points.
    EXPECT_FALSE(a->isEqual(cacheTestInfo(QStringLiteral("doc"), 3, 100, 150.5).get()));
    EXPECT_FALSE(a->isEqual(cacheTestInfo(QStringLiteral("doc"), 4, 100, 150).get()));
    EXPECT_FALSE(a->isEqual(cacheTestInfo(QStringLiteral("other"), 3, 100, 150).get()));
    EXPECT_TRUE(a->canBeScaledDownToSize(QSizeF(100, 150)));
    // Both dimensions have to be covered: the height of 10 fits easily within 150, but a width of
    // 101 exceeds the record's 100.
    EXPECT_FALSE(a->canBeScaledDownToSize(QSizeF(101, 10)));
    // The description cuts the 25-character UID to its first 20 characters and pads short numbers
    // with spaces, so 85 takes the same room as 110.
    EXPECT_EQ(cacheTestInfo(QStringLiteral("0123456789012345678901234"), 7, 85, 110)->description(),
              QStringLiteral("<PVCacheInfo: 01234567890123456789 page:  7, { 85x110}>"));
}

// Stores page 0, page 1, then page 0 again with another fingerprint and image. The third store
// must replace the first record both in the page's index and in the LRU list.
TEST_F(CacheDataTest, StoringTheSameKeyTwiceKeepsOneRecordWithTheNewImage)
{
    CacheTestDelegate delegate;
    auto data = std::make_shared<PVCacheData>();
    data->setDelegate(&delegate);
    const auto first = cacheTestInfo(QStringLiteral("doc"), 0, 100, 100, QStringLiteral("old"));
    data->storeCacheInfo(first, false);
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 1, 100, 100), false);
    const auto second = cacheTestInfo(QStringLiteral("doc"), 0, 100, 100, QStringLiteral("new"));
    second->setImage(cacheTestImage(4, 4, Qt::blue));
    data->storeCacheInfo(second, false);

    // The replacement is reported as a single willSet and didSet pair that carries the old record.
    // No "remove" event appears, so an owner that tracks totals has to subtract the previous
    // record in willSet.
    EXPECT_EQ(delegate.events, (QStringList{QStringLiteral("willSet old prev=none"), QStringLiteral("didSet"),
                                            QStringLiteral("willSet 0-0,0,1,1 prev=none"), QStringLiteral("didSet"),
                                            QStringLiteral("willSet new prev=old"), QStringLiteral("didSet")}));
    const auto records = data->recordsForUID(QStringLiteral("doc"), 0);
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.first()->renderFingerprintString(), QStringLiteral("new"));
    EXPECT_EQ(records.first()->image().pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(data->count(), 2u);
    EXPECT_EQ(data->lruObjects().last()->page(), 0u) << "the stored key moves to the recent end";
}

// Passing true as the second argument stores a record in the page index but keeps it out of the
// LRU list. Such a record is found by lookups, is not counted and is passed over by eviction until
// addCacheInfoToLRU adds it.
TEST_F(CacheDataTest, SkipLRUAndSizeOrderAndEvictionWalk)
{
    auto data = std::make_shared<PVCacheData>();
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 0, 100, 150), false);
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 0, 100, 140), false);
    const auto pending = cacheTestInfo(QStringLiteral("doc"), 0, 90, 200);
    data->storeCacheInfo(pending, true);
    // Three records are stored but count() reports the LRU list, which holds two of them.
    EXPECT_EQ(data->count(), 2u);
    // Records are sorted by width and then height, not by area: 90x200 comes first although its
    // area of 18,000 is the largest, and the two records of width 100 follow in order of height.
    EXPECT_EQ(cacheTestSizes(data->recordsForUID(QStringLiteral("doc"), 0)),
              (QStringList{QStringLiteral("90x200"), QStringLiteral("100x140"), QStringLiteral("100x150")}));
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("other"), 4, 10, 10), false);

    // A callback that keeps answering true lets the walk evict the whole LRU list. The pending
    // record survives because it is not on that list.
    data->iterateLRUUntilConstraintsAreSatisfied([](const PVCacheInfoRef &) { return true; });
    EXPECT_EQ(data->count(), 0u);
    // Evicting the last record of "other" also drops that UID from the index, which may happen
    // after the walk returns, hence the polling.
    ASSERT_TRUE(TestWait::until([&] { return data->indexedUIDCount() == 1; }));
    // NotFound in place of a page number asks for the UID's records without naming a page, and so
    // finds the pending one on page 0.
    EXPECT_EQ(cacheTestSizes(data->recordsForUID(QStringLiteral("doc"), PVCacheData::NotFound)), QStringList{QStringLiteral("90x200")});

    data->addCacheInfoToLRU(pending);
    EXPECT_EQ(data->count(), 1u);
    // The result says whether something was removed: an unknown UID gives false, the remaining
    // record gives true, and a second call for the same page gives false again.
    EXPECT_FALSE(data->invalidateAllImagesWithUID(QStringLiteral("nobody"), PVCacheData::NotFound, {}));
    EXPECT_TRUE(data->invalidateAllImagesWithUID(QStringLiteral("doc"), 0, {}));
    EXPECT_EQ(data->count(), 0u);
    EXPECT_FALSE(data->invalidateAllImagesWithUID(QStringLiteral("doc"), 0, {})) << "only an empty set is left";
}

// Runs one lookup per row against two records of the same page, 85x110 and 1024x1325. The rows
// differ in option bits and requested size, and together they fix which record each mode picks and
// when it has to find nothing.
TEST_F(CacheDataTest, SelectorsChooseByMode)
{
    auto data = std::make_shared<PVCacheData>();
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 2, 85, 110), false);
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 2, 1024, 1325), false);
    struct Case
    {
        quint64 options;
        QSizeF requested;
        // The size text of the record to be found; an empty string means that no record may match.
        QString expected;
    };
    // Mode 0x1000 takes 1024x1325 for a 1024x1400 request because the width is equal and the
    // height is not larger, but refuses it for 1025x1326. Mode 0x0000 accepts that difference of
    // one point and refuses a width that is off by three. Mode 0x6000 goes downwards: 500x600
    // yields 85x110, and 50x50, below both records, yields nothing. Mode 0x7000 matches nothing
    // even at an exact size.
    const QList<Case> cases{
        {0x1000, {1024, 1400}, QStringLiteral("1024x1325")},
        {0x1000, {1025, 1326}, QString()},
        {0x0000, {1025, 1326}, QStringLiteral("1024x1325")},
        {0x0000, {1027, 1326}, QString()},
        {0x2000, {500, 600}, QStringLiteral("1024x1325")},
        {0x3000, {500, 600}, QStringLiteral("1024x1325")},
        {0x4000, {80, 100}, QStringLiteral("85x110")},
        {0x2000, {2000, 2000}, QString()},
        {0x5000, {1, 1}, QStringLiteral("1024x1325")},
        {0x6000, {500, 600}, QStringLiteral("85x110")},
        {0x6000, {50, 50}, QString()},
        {0x7000, {1024, 1325}, QString()},
        {0x1008, {85, 200}, QStringLiteral("85x110")}, // other bits do not change the mode
    };
    for (const Case &c : cases) {
        const auto found = data->cacheInfoForUID(QStringLiteral("doc"), 2,
                                                 PVCacheInfoSelectorForSize(c.options, c.requested.width(), c.requested.height()));
        // A lookup without a result becomes an empty string, which is what the rows without a
        // match expect.
        const QString got = found ? cacheTestSizes({found}).first() : QString();
        // std::hex prints the options as they are written in the table; the requested sizes are
        // doubles and keep their decimal form.
        EXPECT_EQ(got, c.expected) << std::hex << c.options << " " << c.requested.width() << "x" << c.requested.height();
    }
    // Mode 0x5000 accepted even a 1x1 request on page 2, so the null result here comes from page 9
    // having no records and not from the size.
    EXPECT_EQ(data->cacheInfoForUID(QStringLiteral("doc"), 9, PVCacheInfoSelectorForSize(0x5000, 1, 1)), nullptr);
    EXPECT_EQ(data->indexedUIDCount(), 1) << "a lookup creates nothing";
    EXPECT_EQ(data->recordsForUID(QStringLiteral("doc"), 9).size(), 0);
}

// Writes two records to an archive and reads them back, then damages a copy of the archive to show
// that decoding goes record by record: a bad entry is skipped and its neighbours are kept.
TEST_F(CacheDataTest, ArchiveRoundTripAndMissingVersion)
{
    auto data = std::make_shared<PVCacheData>();
    const auto info = cacheTestInfo(QStringLiteral("doc"), 5, 170, 220, QStringLiteral("1-2,0,1,1"));
    info->setDiskSize(1234);
    info->setImage(cacheTestImage(2, 2));
    data->storeCacheInfo(info, false);
    // Gives this record an access time, so the check after the round trip can tell a restored time
    // from a missing one.
    data->updateAccessTimeForInfo(info);
    data->storeCacheInfo(cacheTestInfo(QStringLiteral("doc"), 6, 170, 220), false);

    const QVariantMap archive = data->archive();
    EXPECT_EQ(archive.value(QStringLiteral("version")).toULongLong(), 2u);
    const auto restored = PVCacheData::fromArchive(archive);
    EXPECT_EQ(restored->version(), 2u);
    ASSERT_EQ(restored->count(), 2u);
    const auto back = restored->cacheInfoForUID(QStringLiteral("doc"), 5, PVCacheInfoSelectorForSize(0x1000, 170, 220));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->diskSize(), 1234u);
    EXPECT_EQ(back->renderFingerprintString(), QStringLiteral("1-2,0,1,1"));
    EXPECT_TRUE(back->lastAccessTime().has_value());
    EXPECT_FALSE(back->hasImage()) << "images are never archived";

    QVariantMap withoutVersion = archive;
    withoutVersion.remove(QStringLiteral("version"));
    QVariantList records = withoutVersion.value(QStringLiteral("lruCachedObjects")).toList();
    // Copies a valid record and changes just its page, so the page alone is the reason for
    // dropping it. Pages are unsigned, and -1 has no valid value there.
    QVariantMap badPage = records.first().toMap();
    badPage.insert(QStringLiteral("page"), -1);
    records.append(badPage);
    records.append(QStringLiteral("garbage"));
    withoutVersion.insert(QStringLiteral("lruCachedObjects"), records);
    const auto old = PVCacheData::fromArchive(withoutVersion);
    // A missing version reads as 0 and the records are still decoded. Rejecting an index by its
    // version is left to the disk cache, as the "version 1" case further down shows.
    EXPECT_EQ(old->version(), 0u);
    EXPECT_EQ(old->count(), 2u) << "undecodable records are dropped";
}

class MemoryCacheTest : public TestAppHomeFixture
{
};

// Each image costs 1,000,000 pixels, so thirteen fit into the budget of 13,107,200 and a
// fourteenth would bring the total to 14,000,000. One eviction is then enough to get back under
// the limit.
TEST_F(MemoryCacheTest, BudgetEvictsLeastRecentlyUsed)
{
    PVMemoryCache cache(false, nullptr);
    EXPECT_EQ(cache.maxNumberOfPixels(), 13107200u);
    for (int page = 0; page < 13; ++page)
        cache.storeImage(cacheTestImage(1000, 1000), QStringLiteral("doc"), page, QStringLiteral("f"));
    EXPECT_EQ(cache.numberOfPixels(), 13000000u);
    // This lookup counts as a use and moves page 0 to the recent end of the list. Without it page
    // 0, not page 1, would be the next to go.
    ASSERT_NE(cache.cacheInfoForImage(QStringLiteral("doc"), 0, QSizeF(1000, 1000)), nullptr);
    cache.storeImage(cacheTestImage(1000, 1000), QStringLiteral("doc"), 13, QStringLiteral("f"));
    EXPECT_EQ(cache.numberOfPixels(), 13000000u);
    EXPECT_EQ(cache.count(), 13u);
    EXPECT_NE(cache.cacheInfoForImage(QStringLiteral("doc"), 0, QSizeF(1000, 1000)), nullptr) << "used, so kept";
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(1000, 1000)), nullptr) << "least recently used";

    // The scale counts once: 2000 × 2000 pixels at scale 2 is 1000 × 1000 points, 2,000,000.
    EXPECT_EQ(PVMemoryCache::costOfImage(cacheTestImage(2000, 2000, Qt::red, 2.0)), 2000000u);
}

// Five images of 1,000,000 pixels each are held when the warning arrives. With the flag off,
// eviction stops at two images, since three would exceed 2,621,440; with the flag on, nothing is
// kept.
TEST_F(MemoryCacheTest, MemoryWarningReducesToTheStressBudget)
{
    for (const bool oldDevice : {false, true}) {
        // A new cache in each round goes out of scope before the next one is made, so each
        // notification is observed by one cache with a known content.
        PVMemoryCache cache(oldDevice, nullptr);
        for (int page = 0; page < 5; ++page)
            cache.storeImage(cacheTestImage(1000, 1000), QStringLiteral("doc"), page, QStringLiteral("f"));
        // The counts are compared right after posting, without waiting, so the cache has to shrink
        // before postNotification returns.
        OVNotificationCenter::defaultCenter()->postNotification(QString::fromLatin1(OVApplicationDidReceiveMemoryWarningNotification));
        if (oldDevice) {
            EXPECT_EQ(cache.count(), 0u);
            EXPECT_EQ(cache.numberOfPixels(), 0u);
        } else {
            EXPECT_EQ(cache.count(), 2u);
            EXPECT_LE(cache.numberOfPixels(), 2621440u);
            // Page 4 was stored last, so it is among the two most recent and has to survive.
            EXPECT_NE(cache.cacheInfoForImage(QStringLiteral("doc"), 4, QSizeF(1000, 1000)), nullptr);
        }
    }
}

TEST_F(MemoryCacheTest, StoresReplacementsOversizeAndClear)
{
    PVMemoryCache cache(false, nullptr);
    // 4000 by 4000 is 16,000,000 pixels, more than the default budget of 13,107,200, so the image
    // is evicted although nothing else is stored.
    cache.storeImage(cacheTestImage(4000, 4000), QStringLiteral("doc"), 0, QStringLiteral("f"));
    EXPECT_EQ(cache.count(), 0u) << "an image over the whole budget does not stay";
    EXPECT_EQ(cache.numberOfPixels(), 0u);

    cache.storeImage(cacheTestImage(100, 200, Qt::red), QStringLiteral("doc"), 1, QStringLiteral("a"));
    // Same UID, page and size with a new fingerprint: the record is replaced and the old cost has
    // to be taken off first. The total stays at 100 * 200 = 20,000; adding without subtracting
    // would give 40,000.
    cache.storeImage(cacheTestImage(100, 200, Qt::green), QStringLiteral("doc"), 1, QStringLiteral("b"));
    EXPECT_EQ(cache.numberOfPixels(), 20000u);
    EXPECT_EQ(cache.count(), 1u);
    const auto hit = cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(100, 200));
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->image().pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(hit->renderFingerprintString(), QStringLiteral("b"));

    // Without a selector: fits in one dimension and is not larger in the other.
    EXPECT_NE(cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(100, 250)), nullptr);
    EXPECT_NE(cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(150, 200)), nullptr);
    // The width matches, but the stored height of 200 is more than 150, so the record is refused.
    // For 50x100 neither dimension matches.
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(100, 150)), nullptr);
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 1, QSizeF(50, 100)), nullptr);

    // Adds 100 pixels under another UID. Invalidating that UID has to give back exactly those,
    // returning the total to 20,000 and leaving "doc" alone.
    cache.storeImage(cacheTestImage(10, 10), QStringLiteral("other"), 1, QStringLiteral("a"));
    EXPECT_TRUE(cache.invalidateAllImagesWithUID(QStringLiteral("other")));
    EXPECT_EQ(cache.numberOfPixels(), 20000u);

    cache.clearCache();
    // Clearing may still have work queued when it returns, so the totals are read after that work
    // is done.
    cache.waitForBackgroundWork();
    EXPECT_EQ(cache.numberOfPixels(), 0u);
    EXPECT_EQ(cache.count(), 0u);
}

TEST_F(MemoryCacheTest, BackgroundReducesToTheNormalBudget)
{
    PVMemoryCache cache(false, nullptr);
    for (int page = 0; page < 3; ++page)
        cache.storeImage(cacheTestImage(1000, 1000), QStringLiteral("doc"), page, QStringLiteral("f"));
    // Lowers the budget while 3,000,000 pixels are held, which gives the background call something
    // to evict. Two images would still exceed 1,500,000, so one remains.
    cache.setMaxNumberOfPixels(1500000);
    cache.didEnterBackgroundNotification();
    cache.waitForBackgroundWork();
    EXPECT_EQ(cache.count(), 1u);
    EXPECT_LE(cache.numberOfPixels(), 1500000u);
}

// Operations that record when they start and end, and may wait for a release.
class OperationStackTest : public TestAppHomeFixture
{
protected:
    // The block keeps a plain pointer to the gate and to the fixture, so both must outlive the
    // operation. This is why each test waits for the stack to finish before its local semaphore
    // goes away. With a gate, the operation logs its start and then occupies its slot until the
    // test releases a permit.
    OVOperation::Pointer op(const QString &name, QSemaphore *gate = nullptr)
    {
        auto operation = OVBlockOperation::blockOperationWithBlock([this, name, gate] {
            log(QStringLiteral("start ") + name);
            if (gate)
                gate->acquire();
            log(QStringLiteral("end ") + name);
        });
        operation->setName(name);
        return operation;
    }
    // Called from the threads that run the operations, possibly several at once, so the list is
    // changed under the lock.
    void log(const QString &line)
    {
        std::lock_guard lock(m_mutex);
        m_log << line;
    }
    // Returns a copy taken under the lock, so a caller can search it while operations go on
    // logging.
    QStringList events() const
    {
        std::lock_guard lock(m_mutex);
        return m_log;
    }
    // Gives the operation names in the order they started. The prefix "start " is six characters
    // long, so mid(6) leaves the name.
    QStringList starts() const
    {
        QStringList out;
        for (const QString &line : events())
            if (line.startsWith(QStringLiteral("start ")))
                out << line.mid(6);
        return out;
    }

    // Mutable because events() is const and still has to lock it.
    mutable std::mutex m_mutex;
    QStringList m_log;
};

// Operation 1 holds the single slot while 2 to 5 are added. Each newcomer goes ahead of those
// already waiting, so the release gives 1, 5, 4, 3, 2.
TEST_F(OperationStackTest, WidthOneRunsNewestFirst)
{
    PVOperationStack stack;
    stack.setMaxConcurrentOperationCount(1);
    QSemaphore gate;
    stack.addOperation(op(QStringLiteral("1"), &gate));
    // Operation 1 has to be running before the others are added. If it were still waiting, the
    // newer ones could be placed ahead of it and the expected order would not hold.
    ASSERT_TRUE(TestWait::until([&] { return starts().size() == 1; }));
    for (int i = 2; i <= 5; ++i)
        stack.addOperation(op(QString::number(i)));
    gate.release();
    stack.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(starts(), (QStringList{"1", "5", "4", "3", "2"}));
}

// With three slots a new operation goes ahead of the one added three places earlier: 4 before 1, 5
// before 2 and 6 before 3. Operations a, b and c fill the slots first, so that all six have to
// wait.
TEST_F(OperationStackTest, WidthThreeFormsThreeChains)
{
    PVOperationStack stack;
    stack.setMaxConcurrentOperationCount(3);
    QSemaphore runningGate, chainGate;
    for (const char *name : {"a", "b", "c"})
        stack.addOperation(op(QString::fromLatin1(name), &runningGate));
    ASSERT_TRUE(TestWait::until([&] { return starts().size() == 3; }));
    // Just 4, 5 and 6 get the second gate. Holding them open shows whether 1, 2 and 3 really wait
    // for them.
    for (int i = 1; i <= 6; ++i)
        stack.addOperation(op(QString::number(i), i >= 4 ? &chainGate : nullptr));
    runningGate.release(3);
    ASSERT_TRUE(TestWait::until([&] { return starts().size() == 6; }));
    // Leaves time for 1, 2 or 3 to start too early; without the pause such a start could come
    // after the log is read and go unnoticed.
    TestWait::processEventsFor(100);
    // Skips a, b and c, the first three starts. The next three run side by side and may start in
    // any order, so their names are sorted before comparing.
    QStringList next = starts().mid(3);
    next.sort();
    EXPECT_EQ(next, (QStringList{"4", "5", "6"})) << "1, 2 and 3 wait for their chain";
    chainGate.release(3);
    stack.waitUntilAllOperationsAreFinished();
    const QStringList log = events();
    for (const auto &[before, after] : QList<std::pair<QString, QString>>{{"4", "1"}, {"5", "2"}, {"6", "3"}})
        EXPECT_LT(log.indexOf(QStringLiteral("end ") + before), log.indexOf(QStringLiteral("start ") + after)) << after.toStdString();
}

// With one slot, 2 is made to depend on the newer 3. Cancelling 3 has to remove that dependency at
// once, or 2 would wait for an operation that does not run.
TEST_F(OperationStackTest, CancellingAWaitingOperationFreesItsDependants)
{
    PVOperationStack stack;
    stack.setMaxConcurrentOperationCount(1);
    QSemaphore gate;
    stack.addOperation(op(QStringLiteral("1"), &gate));
    ASSERT_TRUE(TestWait::until([&] { return starts().size() == 1; }));
    const auto two = op(QStringLiteral("2"));
    const auto three = op(QStringLiteral("3"));
    stack.addOperation(two);
    stack.addOperation(three);
    EXPECT_TRUE(two->dependencies().contains(three));
    stack.cancelOperation(three);
    EXPECT_TRUE(two->dependencies().isEmpty());
    // Operation 1 is still running here, yet 2 is ready: an operation in progress is no
    // dependency, it merely occupies the slot.
    EXPECT_TRUE(two->isReady());
    gate.release();
    stack.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(starts(), (QStringList{"1", "2"}));
}

TEST_F(OperationStackTest, WithoutALimitNothingIsLinked)
{
    PVOperationStack stack;
    QSemaphore gate;
    QList<OVOperation::Pointer> ops;
    for (int i = 1; i <= 4; ++i) {
        // The gate keeps earlier operations unfinished while later ones are added, the same
        // situation in which a stack with a limit creates dependencies.
        ops << op(QString::number(i), &gate);
        stack.addOperation(ops.last());
    }
    for (const auto &operation : ops)
        EXPECT_TRUE(operation->dependencies().isEmpty());
    gate.release(4);
    stack.waitUntilAllOperationsAreFinished();
    EXPECT_EQ(starts().size(), 4);
}

class DiskCacheTest : public TestAppHomeFixture
{
protected:
    QString folder() const { return homePath() + QStringLiteral("/Caches/ZAZUVEda/Pages"); }
    // The place that a UID of "../../x" leads to when it is appended to folder(): two levels up
    // from Pages is Caches. The file there reveals whether a crafted index can reach outside the
    // cache folder.
    QString outsideFile() const { return homePath() + QStringLiteral("/Caches/x"); }
    // A test may have installed a time source that refers to its own local variable, so the clock
    // is reset before the next test can use it.
    void TearDown() override
    {
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
};

// Follows one image through its whole life: served from memory while its write is held back,
// written once, released from memory, and decoded from its file by a second cache on the same
// folder.
TEST_F(DiskCacheTest, WritesServeFromDiskAndSurviveARestart)
{
    std::atomic<int> encodes{0};
    {
        PVDiskCache cache(folder(), QStringLiteral("png"));
        QSemaphore gate;
        // Takes the place of the plain encoder. It blocks on the gate to keep the write pending
        // and counts its calls, with an atomic because writes run in the background.
        auto encryption = [&](const QImage &image) {
            gate.acquire();
            ++encodes;
            return cache.encode(image);
        };
        cache.storeImage(cacheTestImage(170, 220, Qt::blue), QStringLiteral("doc"), 3, QStringLiteral("f1"), encryption);
        PVCacheInfoRef info;
        EXPECT_EQ(cache.imageWithUID(QStringLiteral("doc"), 3, QSizeF(170, 220), {}, {}, &info).pixelColor(1, 1), QColor(Qt::blue))
            << "a pending write serves its image";
        // Ten permits are more than one write needs. A wrongly repeated write would then run
        // through and show up as a count of 2 instead of blocking the test.
        gate.release(10);
        cache.waitForWrites();
        cache.storeImage(cacheTestImage(170, 220, Qt::blue), QStringLiteral("doc"), 3, QStringLiteral("f1"), encryption);
        cache.waitForWrites();
        EXPECT_EQ(encodes.load(), 1) << "the same fingerprint is not written again";
        EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/doc/3-170x220.png")));
        EXPECT_GT(cache.usedDiskSpace(), 0u);
        // This is the record handed out while the write was pending, so the cache must have
        // dropped the image from that very object once the file existed.
        EXPECT_FALSE(info->hasImage()) << "written records drop their image";
        // Writes the index now, so the cache opened after this scope can find the file again.
        cache.saveDiskCache();
    }
    PVDiskCache again(folder(), QStringLiteral("png"));
    std::atomic<int> decodes{0};
    // The restored record has no image in memory, so the file must be decoded, and the counter
    // proves that it was. PNG is lossless, which allows an exact colour comparison afterwards.
    const QImage image = again.imageWithUID(QStringLiteral("doc"), 3, QSizeF(170, 220), {}, [&](const QString &path) {
        ++decodes;
        return again.decode(path);
    });
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_GT(again.usedDiskSpace(), 0u);
}

// Ten writes are queued while the gate is closed. The cache keeps at most seven waiting and
// cancels the rest, and a second store for page 9 replaces the write for the same page and size
// that came before.
TEST_F(DiskCacheTest, SupersededWritesAndAtMostSevenWaiting)
{
    PVDiskCache cache(folder(), QStringLiteral("jpg"));
    QSemaphore gate;
    auto encryption = [&](const QImage &image) {
        gate.acquire();
        return cache.encode(image);
    };
    for (int page = 0; page < 10; ++page)
        cache.storeImage(cacheTestImage(50, 60), QStringLiteral("doc"), page, QStringLiteral("f"), encryption);
    ASSERT_TRUE(TestWait::until([&] { return cache.waitingWriteCount() <= 7; }));
    cache.storeImage(cacheTestImage(50, 60, Qt::green), QStringLiteral("doc"), 9, QStringLiteral("g"), encryption);
    // More permits than there can be writes, so none of them stays blocked.
    gate.release(100);
    // The gate and the encoder are declared after the cache and are destroyed before it, so no
    // write may still be using them when the test ends.
    cache.waitForWrites();
    QStringList files = QDir(folder() + QStringLiteral("/doc")).entryList(QDir::Files);
    files.sort();
    // Seven waiting writes plus one that may already have been running give at most eight files.
    EXPECT_LE(files.size(), 8);
    EXPECT_TRUE(files.contains(QStringLiteral("9-50x60.jpg")));
    EXPECT_EQ(cache.cacheData()->count(), quint64(files.size())) << "cancelled writes leave no record";
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 9, QSizeF(50, 60))->renderFingerprintString(), QStringLiteral("g"));
}

TEST_F(DiskCacheTest, BudgetEvictsLeastRecentlyUsedFilesAndZeroWritesNothing)
{
    PVDiskCache cache(folder(), QStringLiteral("png"));
    // Waiting after each store makes the files finish in page order, so page 0 is the least
    // recently used. The images are identical, which makes a third of the used space the size of
    // one file.
    for (int page = 0; page < 3; ++page) {
        cache.storeImage(cacheTestImage(40, 40), QStringLiteral("doc"), page, QStringLiteral("f"));
        cache.waitForWrites();
    }
    const quint64 one = cache.usedDiskSpace() / 3;
    // Leaves room for two files and one spare byte. With the fourth file stored, the two oldest
    // have to go, so page 0 is deleted and page 3 stays.
    cache.setAllowedDiskSpace(one * 2 + 1);
    cache.storeImage(cacheTestImage(40, 40), QStringLiteral("doc"), 3, QStringLiteral("f"));
    cache.waitForWrites();
    // Eviction runs half a second later.
    ASSERT_TRUE(TestWait::until([&] { return cache.usedDiskSpace() <= cache.allowedDiskSpace(); }));
    EXPECT_FALSE(QFile::exists(folder() + QStringLiteral("/doc/0-40x40.png")));
    EXPECT_TRUE(QFile::exists(folder() + QStringLiteral("/doc/3-40x40.png")));

    cache.setAllowedDiskSpace(0);
    cache.storeImage(cacheTestImage(40, 40), QStringLiteral("doc"), 7, QStringLiteral("f"));
    cache.waitForWrites();
    EXPECT_EQ(cache.cacheInfoForImage(QStringLiteral("doc"), 7, QSizeF(40, 40)), nullptr);
}

// Opens a cache on three prepared folders: an index with an old version, an unreadable one, and
// one that mixes a valid record with bad ones. The first two clear the folder; the third keeps
// just the record that is valid and has its file.
TEST_F(DiskCacheTest, BadIndexesStartEmptyAndTouchNothingOutside)
{
    QDir().mkpath(homePath() + QStringLiteral("/Caches"));
    QFile outside(outsideFile());
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("keep");
    outside.close();
    // Matches the file written in each round: page 1 of "doc", 10x10, four bytes. Each bad record
    // below is a copy with one field changed, so that field alone explains why it is dropped.
    const QVariantMap good{{QStringLiteral("UID"), QStringLiteral("doc")}, {QStringLiteral("page"), 1},
                           {QStringLiteral("size"), QVariantList{10.0, 10.0}}, {QStringLiteral("renderReceipt"), QStringLiteral("f")},
                           {QStringLiteral("diskSize"), 4}};
    QVariantMap escaping = good;
    escaping.insert(QStringLiteral("UID"), QStringLiteral("../../x"));
    QVariantMap negative = good;
    negative.insert(QStringLiteral("page"), -1);
    // Well formed, but there is no file for page 2, so the record has to be dropped when the index
    // is loaded.
    QVariantMap missingFile = good;
    missingFile.insert(QStringLiteral("page"), 2);

    struct Case
    {
        const char *name;
        QByteArray index;
        int records;
    };
    auto plist = [](quint64 version, const QVariantList &records) {
        return OVPropertyList::write(QVariantMap{{QStringLiteral("version"), version}, {QStringLiteral("lruCachedObjects"), records}},
                                     OVPropertyList::Format::Binary);
    };
    const QList<Case> cases{
        {"version 1", plist(1, {good}), 0},
        {"garbage", QByteArrayLiteral("bplist00\xff\xfe garbage"), 0},
        {"crafted", plist(2, {escaping, negative, good, missingFile, QStringLiteral("junk")}), 1},
    };
    for (const Case &c : cases) {
        // The folder and file are made again in each round, because the previous round ended with
        // the cache cleared.
        QDir().mkpath(folder() + QStringLiteral("/doc"));
        QFile file(folder() + QStringLiteral("/doc/1-10x10.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1234");
        file.close();
        QFile index(folder() + QStringLiteral("/PVCache.data"));
        ASSERT_TRUE(index.open(QIODevice::WriteOnly));
        index.write(c.index);
        index.close();

        PVDiskCache cache(folder(), QStringLiteral("png"));
        // "version 1" contains the same valid record that "crafted" keeps, so its count of 0 is
        // due to the version alone.
        EXPECT_EQ(cache.cacheData()->count(), quint64(c.records)) << c.name;
        EXPECT_EQ(cache.usedDiskSpace(), c.records ? 4u : 0u) << c.name;
        if (!c.records) {
            EXPECT_FALSE(QFile::exists(folder())) << c.name << ": the folder is cleared";
        }
        EXPECT_TRUE(QFile::exists(outsideFile())) << c.name;
        cache.clearCache();
    }
}

// Drives the delayed save with a clock under the test's control: no index right after the writes,
// none after 29 seconds, and one after 31. saveDiskCache is not called, so the file has to come
// from the timer.
TEST_F(DiskCacheTest, IndexIsSavedThirtySecondsAfterAChangeAndServesAfterRestart)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    // The clock reads the local variable by reference, so assigning to now moves the time.
    // timeDidChange then has to be called for waiting timers to notice the jump.
    OVClock::setTimeSource([&now] { return now; });
    {
        PVDiskCache cache(folder(), QStringLiteral("jpg"));
        for (int page = 0; page < 3; ++page)
            cache.storeImage(cacheTestImage(170, 220), QStringLiteral("doc"), page, QStringLiteral("f"));
        cache.waitForWrites();
        TestWait::processEventsFor(50);
        EXPECT_FALSE(QFile::exists(cache.cacheFilePath()));
        now = now.addSecs(29);
        OVClock::timeDidChange();
        TestWait::processEventsFor(50);
        EXPECT_FALSE(QFile::exists(cache.cacheFilePath()));
        now = now.addSecs(2);
        OVClock::timeDidChange();
        EXPECT_TRUE(TestWait::until([&] { return QFile::exists(cache.cacheFilePath()); }));
    }
    PVDiskCache again(folder(), QStringLiteral("jpg"));
    int decodes = 0;
    for (int page = 0; page < 3; ++page)
        EXPECT_FALSE(again.imageWithUID(QStringLiteral("doc"), page, QSizeF(170, 220), {}, [&](const QString &path) {
                              ++decodes;
                              return again.decode(path);
                          }).isNull());
    // One decode per page shows that all three records came from the saved index and were read
    // from their files.
    EXPECT_EQ(decodes, 3);
}

} // namespace
