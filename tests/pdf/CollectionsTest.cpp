/*
 * Exercises the PDF helper layer: ordered and thread-safe dictionaries, array and hash algorithms,
 * zlib packing, and the lock that bounds renders and open documents. The container and zlib tests
 * work on local values and compare whole results. The lock tests register counting providers or
 * start threads, and join those threads before reading the final counters. The last test uses the
 * process-wide lock, so it runs the reset hooks before it asks for that lock under another device
 * setting.
 */
#include "pdf/Helper/PVCollections.h"
#include "pdf/Helper/PVData.h"
#include "pdf/Helper/PVGlobalLock.h"
#include "pdf/Helper/PVOrderedDictionary.h"
#include "pdf/Helper/PVThreadSafeMutableDictionary.h"

#include "pdf/PVGlobals.h"
#include "platform/foundation/OVUserDefaults.h"
#include "support/TestAppHome.h"

#include <QRandomGenerator>

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <zlib.h>

namespace {

class PVCollectionsTest : public TestAppHomeFixture {};

TEST_F(PVCollectionsTest, OrderedDictionaryKeepsFirstPlaces)
{
    // Arguments run object first, key second, here and in the constructor from two lists below.
    PVOrderedDictionary<QString, int> d;
    d.setObject(1, QStringLiteral("a"));
    d.setObject(2, QStringLiteral("b"));
    d.setObject(3, QStringLiteral("c"));
    // Setting a key that is already present replaces its value in place: "b" stays at index 1 and
    // now holds 20.
    d.setObject(20, QStringLiteral("b"));
    EXPECT_EQ(d.keyArray(), QStringList({"a", "b", "c"}));
    EXPECT_EQ(d.objectAtIndex(1), 20);
    d.removeObjectForKey(QStringLiteral("b"));
    // Removal gives up the place, so the same key set again goes to the end: a, c, b.
    d.setObject(2, QStringLiteral("b"));
    EXPECT_EQ(d.keyArray(), QStringList({"a", "c", "b"}));
    EXPECT_EQ(d.reverseKeys(), QStringList({"b", "c", "a"}));

    // The index counts places after the key's own removal: "a" at 0 moved to 2 is last.
    d.insertObject(1, QStringLiteral("a"), 2);
    EXPECT_EQ(d.keyArray(), QStringList({"c", "b", "a"}));
    QStringList walked;
    for (const QString &key : d)
        walked << key;
    EXPECT_EQ(walked, d.keyArray());
    EXPECT_EQ(d.count(), 3);

    const PVOrderedDictionary<QString, QString> built({"x", "y"}, {"k1", "k2"});
    // Indent level 1 puts four spaces before the braces and eight before each entry.
    EXPECT_EQ(built.descriptionWithIndent(1), QStringLiteral("    {\n        k1 = x;\n        k2 = y;\n    }\n"));
}

TEST_F(PVCollectionsTest, HigherOrderOperations)
{
    const QList<int> numbers = {1, 2, 3, 4, 5, 6};
    // An empty optional drops the element, so 1, 3 and 5 vanish and 2, 4, 6 become 1, 2, 3. The
    // concurrent pass must give the same order as the serial one.
    for (const int options : {0, int(PVEnumerationConcurrent)}) {
        const QList<int> halved = pv_mappedArray<int, int>(
            numbers, [](const int &n, qsizetype) { return n % 2 ? std::optional<int>() : std::optional<int>(n / 2); },
            options);
        EXPECT_EQ(halved, QList<int>({1, 2, 3}));
    }
    EXPECT_EQ((pv_mappedArray<int, int>(numbers, [](const int &n, qsizetype) { return std::optional<int>(n); },
                                        PVEnumerationReverse)),
              QList<int>({6, 5, 4, 3, 2, 1}));

    // Receives the rejected elements. The second call below expects {1, 2, 3} alone, so each call
    // must replace the list and not append to what the reverse pass left.
    QList<int> failed;
    EXPECT_EQ(pv_filteredArray<int>(numbers, [](const int &n) { return n > 3; }, PVEnumerationReverse, &failed),
              QList<int>({6, 5, 4}));
    EXPECT_EQ(failed, QList<int>({3, 2, 1}));
    EXPECT_EQ(pv_filteredArray<int>(numbers, [](const int &n) { return n > 3; }, PVEnumerationConcurrent, &failed),
              QList<int>({4, 5, 6}));
    EXPECT_EQ(failed, QList<int>({1, 2, 3}));

    EXPECT_EQ((pv_foldLeft<QString, int>(numbers, QString(), [](const QString &a, const int &n) { return a + QString::number(n); })),
              QStringLiteral("123456"));
    // The right fold starts at the last element and passes the accumulator as the second argument,
    // the other way round from the left fold.
    EXPECT_EQ((pv_foldRight<QString, int>(numbers, QString(), [](const int &n, const QString &a) { return a + QString::number(n); })),
              QStringLiteral("654321"));
    // Both 5 and 6 pass the test; the first in list order is the answer.
    EXPECT_EQ(pv_objectPassingTest<int>(numbers, [](const int &n, qsizetype, bool &) { return n > 4; }), 5);
    EXPECT_FALSE(ps_firstObject(QList<int>()));

    QList<int> kept = numbers;
    // Filters the caller's own list in place, which is why it works on a copy of the numbers.
    pv_filterUsingBlock<int>(kept, [](const int &n) { return n % 3 == 0; });
    EXPECT_EQ(kept, QList<int>({3, 6}));

    const QHash<QString, int> hash = {{"a", 1}, {"b", 2}, {"c", 3}};
    QHash<QString, int> failedEntries;
    // The hash has no fixed order, so accepted and rejected entries are compared as whole hashes.
    EXPECT_EQ((pv_filterEntries<QString, int>(hash, [](const QString &, const int &v) { return v >= 2; },
                                              PVEnumerationConcurrent, &failedEntries)),
              (QHash<QString, int>{{"b", 2}, {"c", 3}}));
    EXPECT_EQ(failedEntries, (QHash<QString, int>{{"a", 1}}));
    // An empty optional removes the entry: "b" is dropped, while 1 and 3 become 10 and 30.
    EXPECT_EQ((pv_mapValues<int, QString, int>(hash, [](const QString &, const int &v) {
                  return v == 2 ? std::optional<int>() : std::optional<int>(v * 10);
              })),
              (QHash<QString, int>{{"a", 10}, {"c", 30}}));
    EXPECT_EQ((pv_foldEntries<int, QString, int>(hash, 0, [](const int &a, const QString &, const int &v) { return a + v; })), 6);
    // Just one entry has the value 3, so the answer does not depend on the hash's iteration order.
    EXPECT_EQ((pv_keyOfEntryPassingTest<QString, int>(hash, [](const QString &, const int &v, bool &) { return v == 3; })),
              QStringLiteral("c"));

    const auto folded = pv_caseInsensitiveDictionary<int>({{QStringLiteral("Content-Type"), 7}});
    // Lookup ignores case but still needs the whole key: the prefix "Content" finds nothing.
    EXPECT_EQ(folded.value(QStringLiteral("content-TYPE")), 7);
    EXPECT_FALSE(folded.value(QStringLiteral("Content")));
}

TEST_F(PVCollectionsTest, ThreadSafeDictionaryUnderConcurrentWriters)
{
    PVThreadSafeMutableDictionary<int, int> d;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&d, t] {
            for (int i = 0; i < 2000; ++i) {
                // The key is t * 10000 + i and the object is i, so the four threads never share a
                // key and the final content is predictable whatever the interleaving.
                d.setObject(i, t * 10000 + i);
                if (i % 2)
                    d.removeObjectForKey(t * 10000 + i);
                // Reads all keys while other threads may be writing, so that enumeration is also
                // run against concurrent changes.
                if (i % 100 == 0)
                    d.keys();
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    // Each thread removes its 1000 odd keys and leaves 1000 even ones. Key 20004 is thread 2 with
    // i = 4, so it holds 4; 20005 was odd and is gone.
    EXPECT_EQ(d.count(), 4 * 1000);
    EXPECT_EQ(d.objectForKey(20004), 4);
    EXPECT_FALSE(d.objectForKey(20005));
}

QByteArray pvCollectionsTestCompress(const QByteArray &data)
{
    // Level 9 lies within zlib's range, so a result is expected and dereferenced directly.
    return *PVData::pv_zlibDeflateWithCompressionLevel(data, 9);
}

TEST_F(PVCollectionsTest, InflateRoundTripsAndRefusesHostileStreams)
{
    // The numbers are random, but the checks hold for whatever text comes out, as they compare
    // only with that text.
    QByteArray text;
    for (int i = 0; i < 50000; ++i)
        text += QByteArray::number(QRandomGenerator::global()->bounded(1000)) + ' ';
    const QByteArray packed = pvCollectionsTestCompress(text);
    EXPECT_EQ(PVData::pv_zlibInflate(packed), text);
    // Empty input is a success with empty output, not a missing result; the same goes for
    // deflating.
    EXPECT_EQ(PVData::pv_zlibInflate(QByteArray()), QByteArray());
    EXPECT_EQ(PVData::pv_zlibDeflateWithCompressionLevel(QByteArray(), 6), QByteArray());
    EXPECT_FALSE(PVData::pv_zlibDeflateWithCompressionLevel(text, 42));

    // Not zlib, cut short, or damaged inside.
    EXPECT_FALSE(PVData::pv_zlibInflate(QByteArrayLiteral("not a zlib stream at all")));
    EXPECT_FALSE(PVData::pv_zlibInflate(packed.left(packed.size() / 2)));
    // A zlib stream ends with a four-byte checksum. Losing two bytes leaves it incomplete, so the
    // result must be refused even though the compressed data before it is whole.
    EXPECT_FALSE(PVData::pv_zlibInflate(packed.left(packed.size() - 2)));
    QByteArray damaged = packed;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    damaged[damaged.size() / 2 + 1] = char(damaged[damaged.size() / 2 + 1] ^ 0xAA);
    // Either outcome passes, no result or different bytes; only getting the original text back
    // would fail.
    EXPECT_NE(PVData::pv_zlibInflate(damaged), text);

    // A bomb: 64 MiB of zeros in about 64 KiB stops at the cap.
    const QByteArray bomb = pvCollectionsTestCompress(QByteArray(64 * 1024 * 1024, '\0'));
    EXPECT_LT(bomb.size(), 100 * 1024);
    EXPECT_FALSE(PVData::pv_zlibInflate(bomb, 8 * 1024 * 1024));
    // The cap is inclusive: output of exactly the allowed size is still returned.
    EXPECT_EQ(PVData::pv_zlibInflate(bomb, 64 * 1024 * 1024)->size(), 64 * 1024 * 1024);

    QByteArray ascii = "a";
    // A character outside ASCII becomes one question mark, so "bä" appends two bytes.
    PVData::pv_appendDataString(ascii, QStringLiteral("bä"));
    EXPECT_EQ(ascii, QByteArray("ab?"));
}

// Counts the flushes it grants. A refusing provider returns before the count, so its counter stays
// at zero.
struct PVCollectionsTestProvider : PVOpenDocumentReference
{
    explicit PVCollectionsTestProvider(bool refuses = false) : refuses(refuses) {}
    bool flushDocumentReference() override
    {
        if (refuses)
            return false;
        ++flushes;
        return true;
    }
    QString description() const override { return QStringLiteral("provider"); }
    bool refuses;
    std::atomic<int> flushes{0};
};

TEST_F(PVCollectionsTest, GlobalLockLimitsOpenProviders)
{
    // Three render slots and at most two open documents; this test uses just the second limit.
    PVGlobalLock lock(3, 2);
    EXPECT_TRUE(lock.description().contains(QStringLiteral("(no registered providers)")));
    auto a = std::make_shared<PVCollectionsTestProvider>();
    auto b = std::make_shared<PVCollectionsTestProvider>();
    auto c = std::make_shared<PVCollectionsTestProvider>();
    for (const auto &provider : {a, b, c})
        lock.registerDocumentProvider(provider);
    // Registering the same provider twice adds no entry and does not move it: "a" is still the
    // oldest and the one flushed below.
    lock.registerDocumentProvider(a);
    EXPECT_EQ(lock.openDocumentProviderCopy().size(), 3);
    lock.limitOpenDocumentProviders();
    // Three are open and two allowed, so one flush is enough.
    EXPECT_EQ(a->flushes + b->flushes + c->flushes, 1);
    EXPECT_EQ(a->flushes, 1);

    // A provider that is destroyed drops out by itself; one that refuses stays open.
    c.reset();
    EXPECT_EQ(lock.openDocumentProviderCopy().size(), 2);
    auto busy = std::make_shared<PVCollectionsTestProvider>(true);
    lock.registerDocumentProvider(busy);
    lock.setAllowedOpenDocumentRequests(1);
    // With "a" gone, "b" and the refusing provider remain against a limit of one; "b" is the older
    // and gets flushed.
    lock.deregisterDocumentProvider(a.get());
    lock.limitOpenDocumentProviders();
    EXPECT_EQ(b->flushes, 1);
    lock.freeAllDocumentProviders();
    EXPECT_EQ(b->flushes, 2);
}

TEST_F(PVCollectionsTest, ARenderThatOpensItsDocumentFinishesWithOneSlot)
{
    PVGlobalLock lock(1, 1);
    std::atomic<bool> finished{false};
    std::thread render([&] {
        PVGlobalLocker rendering(&lock);
        {
            // The same thread takes the lock again while holding the only slot. The nested acquire
            // must not wait for a second slot, or the join below would never return.
            PVGlobalLocker opening(&lock); // the provider opens its document under the lock
        }
        finished = true;
    });
    render.join();
    EXPECT_TRUE(finished);

    // The slot is free again for another thread, and a second holder waits for it.
    std::atomic<int> order{0};
    lock.lock();
    std::thread other([&] {
        PVGlobalLocker locker(&lock);
        // Appends a digit: 12 means the main thread wrote 1 first. Had this thread entered early,
        // the later assignment would have left 1.
        order = order * 10 + 2;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    order = 1;
    lock.unlock();
    other.join();
    EXPECT_EQ(order, 12);
}

TEST_F(PVCollectionsTest, SharedLockFollowsTheDeviceClassAndBoundsHolders)
{
    PVGlobalLock *shared = PVGlobalLock::sharedGlobalLock();
    EXPECT_EQ(shared->slotCount(), 3);
    EXPECT_EQ(shared->allowedOpenDocumentRequests(), 2u);

    std::atomic<int> inside{0};
    std::atomic<int> most{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 20; ++i) {
                PVGlobalLocker locker(shared);
                const int now = ++inside;
                int seen = most.load();
                // Raises the high-water mark without a lock. A failed exchange reloads the seen
                // value, and the loop ends once the mark is at least as high as this thread's
                // count.
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --inside;
            }
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_LE(most.load(), 3);
    // At least two holders must have overlapped, so a lock that admits one at a time would fail
    // here.
    EXPECT_GE(most.load(), 2);

    TestAppHome::runResetHooks();
    OVUserDefaults::standardUserDefaults()->setBool(true, QString::fromLatin1(PVForceOldDeviceDefaultsKey));
    // The lock is fetched anew after the reset and the setting, not read through the earlier
    // pointer.
    EXPECT_EQ(PVGlobalLock::sharedGlobalLock()->slotCount(), 1);
    EXPECT_EQ(PVGlobalLock::sharedGlobalLock()->allowedOpenDocumentRequests(), 1u);
}

} // namespace
