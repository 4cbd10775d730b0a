// The object store used the way synchronisation uses it: several contexts changing the same
// objects, long-lived child contexts on worker queues, large lists in conditions, many waiting
// contexts, and a process killed in the middle of its saves.
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVPredicate.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

using Kind = OVRelationshipDescription::Kind;
using Type = OVAttributeDescription::Type;
using Ctx = OVManagedObjectContext;

namespace {
std::atomic<int> g_liveDocs{0};

class CountedDoc : public OVManagedObject
{
public:
    CountedDoc() { ++g_liveDocs; }
    ~CountedDoc() override { --g_liveDocs; }
};

std::shared_ptr<OVManagedObjectModel> soundnessModel()
{
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    model->addEntity(QStringLiteral("Doc"))
        .addAttribute(QStringLiteral("displayName"), Type::String)
        .addAttribute(QStringLiteral("fileHash"), Type::String)
        .addAttribute(QStringLiteral("fileSize"), Type::Number)
        .addAttribute(QStringLiteral("counter"), Type::Integer64, 0)
        .addAttribute(QStringLiteral("pages"), Type::Integer64)
        .addAttribute(QStringLiteral("price"), Type::Double)
        .addAttribute(QStringLiteral("flag"), Type::Boolean)
        .addRelationship(QStringLiteral("folder"), Kind::ToOne, QStringLiteral("Folder"), QStringLiteral("docs"))
        .setFactory([] { return new CountedDoc; });
    model->addEntity(QStringLiteral("Folder"))
        .addAttribute(QStringLiteral("name"), Type::String)
        .addAttribute(QStringLiteral("total"), Type::Integer64, 0)
        .addRelationship(QStringLiteral("docs"), Kind::ToMany, QStringLiteral("Doc"), QStringLiteral("folder"));
    EXPECT_TRUE(model->finalize());
    return model;
}

struct SoundStack
{
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    std::unique_ptr<Ctx> main;

    explicit SoundStack(const QString &path)
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(soundnessModel());
        OVError error;
        EXPECT_TRUE(coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true, &error)) << error.description().toStdString();
        main = std::make_unique<Ctx>(Ctx::MainQueueConcurrencyType);
        main->setPersistentStoreCoordinator(coordinator);
    }
    std::unique_ptr<Ctx> child(Ctx *parent = nullptr)
    {
        auto c = std::make_unique<Ctx>(Ctx::PrivateQueueConcurrencyType);
        c->setParentContext(parent ? parent : main.get());
        return c;
    }
    // A context of its own on the same store, as the synchronisation's private context is.
    std::unique_ptr<Ctx> attached()
    {
        auto c = std::make_unique<Ctx>(Ctx::PrivateQueueConcurrencyType);
        c->setPersistentStoreCoordinator(coordinator);
        return c;
    }
    QList<OVManagedObject *> fetch(Ctx *context, const QString &format = {}, const QVariantList &args = {}, OVError *error = nullptr)
    {
        OVFetchRequest r(QStringLiteral("Doc"));
        if (!format.isEmpty())
            r.setPredicate(OVPredicate::predicateWithFormat(format, args));
        return context->executeFetchRequest(r, error);
    }
};

class StoreSoundnessTest : public ::testing::Test
{
protected:
    TestAppHome home;
    QString path() const { return home.path(QStringLiteral("store.sqlite")); }
};
}

// Two contexts change different properties of one document: nothing of either is lost, and where
// they meet on the same property the merge policy decides, never a silent overwrite.
TEST_F(StoreSoundnessTest, SavesWriteChangedPropertiesAndConflictsFollowTheMergePolicy)
{
    struct Case
    {
        const char *name;
        Ctx::MergePolicy policy;
        bool mergeDidSaveFirst;
        bool mainChangesName; // the same property as the other context
        bool saved;
        const char *storedName;
        qint64 storedSize;
    };
    const Case cases[] = {
        {"default policy", Ctx::ErrorMergePolicy, false, false, false, "theirs", 1},
        {"merged first", Ctx::ErrorMergePolicy, true, false, true, "theirs", 2},
        {"object wins", Ctx::MergeByPropertyObjectTrumpMergePolicy, false, true, true, "mine", 2},
        {"store wins", Ctx::MergeByPropertyStoreTrumpMergePolicy, false, true, true, "theirs", 2},
        {"object wins, other property", Ctx::MergeByPropertyObjectTrumpMergePolicy, false, false, true, "theirs", 2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SoundStack stack(home.path(QStringLiteral("policy%1.sqlite").arg(n++)));
        OVManagedObject *doc = stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"));
        doc->setValueForKey(QStringLiteral("original"), QStringLiteral("displayName"));
        doc->setValueForKey(1, QStringLiteral("fileSize"));
        ASSERT_TRUE(stack.main->save());
        stack.main->setMergePolicy(c.policy);

        auto other = stack.attached();
        OVContextSaveInfo theirSave;
        other->performBlockAndWait([&] {
            OVManagedObject *d = other->objectWithID(doc->objectID());
            d->setValueForKey(QStringLiteral("theirs"), QStringLiteral("displayName"));
            QObject::connect(other.get(), &Ctx::didSave, [&](const OVContextSaveInfo &info) { theirSave = info; });
            ASSERT_TRUE(other->save());
        });
        doc->setValueForKey(2, QStringLiteral("fileSize"));
        if (c.mainChangesName)
            doc->setValueForKey(QStringLiteral("mine"), QStringLiteral("displayName"));
        if (c.mergeDidSaveFirst)
            stack.main->mergeChangesFromContextDidSave(theirSave);
        OVError error;
        EXPECT_EQ(stack.main->save(&error), c.saved);
        if (!c.saved) {
            EXPECT_EQ(error.code(), Ctx::MergeConflictErrorCode);
            EXPECT_TRUE(error.text().contains(doc->objectID().uriRepresentation())) << error.text().toStdString();
            EXPECT_TRUE(stack.main->hasChanges()); // kept for the caller to resolve
        }
        SoundStack reopened(stack.coordinator->storePath());
        const auto docs = reopened.fetch(reopened.main.get());
        ASSERT_EQ(docs.size(), 1);
        EXPECT_EQ(docs.first()->valueForKey(QStringLiteral("displayName")).toString(), QLatin1String(c.storedName));
        EXPECT_EQ(docs.first()->valueForKey(QStringLiteral("fileSize")).toLongLong(), c.storedSize);
        if (c.saved) { // the saved object reads what the store holds
            EXPECT_EQ(doc->valueForKey(QStringLiteral("displayName")).toString(), QLatin1String(c.storedName));
        }
    }
}

// Six long-lived workers increment one attribute of 50 documents through child contexts of the
// main context: every increment a save acknowledged is in the store; the others were refused
// with a conflict (and retried).
TEST_F(StoreSoundnessTest, LongLivedChildContextsLoseNoAcknowledgedIncrement)
{
    constexpr int kWorkers = 6, kDocs = 50, kRounds = 8;
    SoundStack stack(path());
    for (int i = 0; i < kDocs; ++i)
        stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setValueForKey(i, QStringLiteral("pages"));
    ASSERT_TRUE(stack.main->save());

    std::vector<std::unique_ptr<Ctx>> workers;
    std::atomic<int> acknowledged{0}, conflicts{0}, finished{0}, otherErrors{0};
    for (int w = 0; w < kWorkers; ++w) {
        workers.push_back(stack.child());
        Ctx *child = workers.back().get();
        child->performBlock([&, child] {
            for (int round = 0; round < kRounds; ++round) {
                for (;;) {
                    const auto docs = stack.fetch(child);
                    for (OVManagedObject *d : docs)
                        d->setValueForKey(d->valueForKey(QStringLiteral("counter")).toLongLong() + 1, QStringLiteral("counter"));
                    OVError error;
                    if (child->save(&error)) {
                        acknowledged += int(docs.size());
                        break;
                    }
                    if (error.code() != Ctx::MergeConflictErrorCode) {
                        ++otherErrors;
                        break;
                    }
                    ++conflicts;
                    child->rollback();
                }
            }
            ++finished;
        });
    }
    // The main context saves what the workers push, as the app's queued saves do.
    ASSERT_TRUE(TestWait::until([&] {
        stack.main->save();
        return finished.load() == kWorkers;
    }, 60000));
    ASSERT_TRUE(stack.main->save());
    EXPECT_EQ(otherErrors.load(), 0);
    EXPECT_EQ(acknowledged.load(), kWorkers * kRounds * kDocs);
    SoundStack reopened(path());
    qint64 total = 0;
    for (OVManagedObject *d : reopened.fetch(reopened.main.get()))
        total += d->valueForKey(QStringLiteral("counter")).toLongLong();
    EXPECT_EQ(total, acknowledged.load()) << conflicts.load() << " conflicts were retried";
}

// The clean-up of withdrawn documents: NOT (SELF IN list) and fileHash IN list with thousands of
// entries, in fetches and counts, with and without options and nil in the list.
TEST_F(StoreSoundnessTest, InTakesListsOfAnySize)
{
    constexpr int kDocs = 1500;
    SoundStack stack(path());
    for (int i = 0; i < kDocs; ++i)
        stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setValueForKey(QStringLiteral("hash-%1").arg(i), QStringLiteral("fileHash"));
    ASSERT_TRUE(stack.main->save());
    const auto docs = stack.fetch(stack.main.get());
    ASSERT_EQ(docs.size(), kDocs);

    QVariantList kept;
    for (int i = 0; i < 1200; ++i)
        kept << QVariant::fromValue(docs[i]);
    QVariantList hashes;
    for (int i = 0; i < 5000; ++i)
        hashes << QStringLiteral("hash-%1").arg(i * 2); // every other document and many unknown
    // Options compare each value in code: a shorter list keeps the test quick.
    QVariantList upper;
    for (int i = 0; i < 300; ++i)
        upper << QStringLiteral("HASH-%1").arg(i * 2);
    QVariantList withNil = hashes.mid(0, 10);
    withNil << QVariant();

    struct Case
    {
        const char *format;
        QVariant argument;
        qint64 expected;
    };
    const Case cases[] = {
        {"NOT (SELF IN %@)", kept, kDocs - 1200},
        {"SELF IN %@", kept, 1200},
        {"fileHash IN %@", hashes, kDocs / 2},
        {"fileHash IN[c] %@", upper, 300},
        {"fileHash IN %@", withNil, 10},
        {"fileHash IN %@", QVariantList{}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.format);
        OVError error;
        const auto found = stack.fetch(stack.main.get(), QString::fromLatin1(c.format), {c.argument}, &error);
        EXPECT_TRUE(error.title().isEmpty()) << error.description().toStdString();
        EXPECT_EQ(found.size(), c.expected);
        OVFetchRequest count(QStringLiteral("Doc"));
        count.setPredicate(OVPredicate::predicateWithFormat(QString::fromLatin1(c.format), {c.argument}));
        EXPECT_EQ(stack.main->countForFetchRequest(count, &error), c.expected);
    }
}

// A child's push runs on the main thread: main-thread code sees the main context change only
// between its turns, and the main context's notification comes on the main thread.
TEST_F(StoreSoundnessTest, ChildPushesReachTheMainContextOnTheMainThread)
{
    constexpr int kDocs = 40;
    SoundStack stack(path());
    for (int i = 0; i < kDocs; ++i)
        stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setValueForKey(i, QStringLiteral("pages"));
    ASSERT_TRUE(stack.main->save());
    std::atomic<int> offMainThread{0}, notifications{0};
    QObject::connect(stack.main.get(), &Ctx::objectsDidChange, stack.main.get(), [&](const OVContextSaveInfo &) {
        ++notifications;
        if (QThread::currentThread() != QCoreApplication::instance()->thread())
            ++offMainThread;
    }, Qt::DirectConnection);

    auto child = stack.child();
    std::atomic<bool> done{false};
    child->performBlock([&] {
        for (OVManagedObject *d : stack.fetch(child.get())) {
            child->deleteObject(d);
            child->save();
        }
        done = true;
    });
    int turns = 0, disagreements = 0, deletedUnderUs = 0;
    while (!done.load() || turns < 5) {
        // One turn of main-thread code: a fetch, a pause, then a count and the objects again.
        const auto fetched = stack.fetch(stack.main.get());
        QThread::msleep(2);
        if (stack.main->countForFetchRequest(OVFetchRequest(QStringLiteral("Doc"))) != fetched.size())
            ++disagreements;
        for (OVManagedObject *d : fetched)
            deletedUnderUs += d->isDeleted() ? 1 : 0;
        stack.main->save();
        QCoreApplication::processEvents();
        ++turns;
    }
    EXPECT_EQ(offMainThread.load(), 0);
    EXPECT_EQ(notifications.load(), kDocs);
    EXPECT_EQ(disagreements, 0);
    EXPECT_EQ(deletedUnderUs, 0);
    EXPECT_EQ(stack.fetch(stack.main.get()).size(), 0);
}

// More busy contexts than any fixed pool has threads, each waiting on others from inside its
// block, and two contexts waiting on each other: everything finishes.
TEST_F(StoreSoundnessTest, WaitsBetweenPrivateQueuesNeverLockUp)
{
    constexpr int kBusy = 24;
    std::vector<std::unique_ptr<Ctx>> contexts;
    for (int i = 0; i < kBusy + 1; ++i)
        contexts.push_back(std::make_unique<Ctx>(Ctx::PrivateQueueConcurrencyType));
    Ctx *idle = contexts.back().get();
    std::atomic<int> arrived{0}, together{0}, waited{0};
    for (int i = 0; i < kBusy; ++i) {
        Ctx *c = contexts[size_t(i)].get();
        c->performBlock([&, c, i] {
            // Long blocks: every context holds its queue until all of them run at once.
            ++arrived;
            QElapsedTimer t;
            t.start();
            while (arrived.load() < kBusy && t.elapsed() < 10000)
                QThread::msleep(1);
            if (arrived.load() == kBusy)
                ++together;
            idle->performBlockAndWait([&] { ++waited; });
            // A nested wait on the next busy context, which in turn waits on others.
            contexts[size_t((i + 1) % kBusy)]->performBlockAndWait([&] { c->performBlockAndWait([] {}); });
        });
    }
    const bool finished = TestWait::until([&] {
        for (int i = 0; i < kBusy; ++i)
            contexts[size_t(i)]->performBlockAndWait([] {});
        return true;
    }, 30000);
    EXPECT_TRUE(finished);
    EXPECT_EQ(together.load(), kBusy);
    EXPECT_EQ(waited.load(), kBusy);

    // Two contexts inside their blocks at once, each waiting on the other.
    Ctx &a = *contexts[0], &b = *contexts[1];
    std::atomic<int> inside{0}, crossed{0};
    auto cross = [&](Ctx &other) {
        ++inside;
        while (inside.load() < 2)
            QThread::yieldCurrentThread();
        other.performBlockAndWait([&] { ++crossed; });
    };
    a.performBlock([&] { cross(b); });
    b.performBlock([&] { cross(a); });
    EXPECT_TRUE(TestWait::until([&] { return crossed.load() == 2; }, 30000));
}

// Deleted and rolled-back objects don't pile up in a long-lived context.
// A block that holds the last reference to another context (a synchronizer's completion that
// owns its module, say): the other context goes once the block has run, and its teardown, which
// takes the queues' lock, must not find that lock still held by the queue that ran the block.
TEST_F(StoreSoundnessTest, ABlockHoldingTheLastOfAnotherContextLetsItGo)
{
    auto runner = std::make_unique<Ctx>(Ctx::PrivateQueueConcurrencyType);
    std::atomic<bool> ran{false};
    {
        auto held = std::make_shared<Ctx>(Ctx::PrivateQueueConcurrencyType);
        held->performBlockAndWait([] {});
        runner->performBlock([held, &ran] { ran = true; });
    }
    auto settled = std::make_shared<std::atomic<bool>>(false);
    Ctx *queue = runner.get();
    // Asked from a thread of its own, so that a lock-up fails the test instead of hanging it.
    std::thread([queue, settled] {
        queue->performBlockAndWait([] {});
        *settled = true;
    }).detach();
    ASSERT_TRUE(TestWait::until([&] { return settled->load(); }, 10000)) << "the queue locked up";
    EXPECT_TRUE(ran.load());
}

// A completion that holds the last reference to the context it runs on (a synchronizer released by
// its own run's last block) ends that context and its queue from inside the queue's worker, which
// must then touch nothing of the queue (the sanitizers caught the app's start-up doing it).
TEST_F(StoreSoundnessTest, ABlockHoldingTheLastOfItsOwnContextEndsTheQueueCleanly)
{
    auto go = std::make_shared<std::atomic<bool>>(false);
    auto ran = std::make_shared<std::atomic<int>>(0);
    {
        auto own = std::make_shared<Ctx>(Ctx::PrivateQueueConcurrencyType);
        own->performBlock([own, go, ran] {
            // Waits until the test has let go, so that this block holds the last reference.
            for (int i = 0; i < 1000 && !go->load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ++*ran;
        });
    }
    *go = true;
    ASSERT_TRUE(TestWait::until([&] { return ran->load() == 1; }, 10000));
    // Another context's queue still works after the first one ended under its worker.
    auto other = std::make_unique<Ctx>(Ctx::PrivateQueueConcurrencyType);
    bool answered = false;
    other->performBlockAndWait([&] { answered = true; });
    EXPECT_TRUE(answered);
}

// A fetch leaves the values of objects the context holds at the row's version as they are and
// reads only rows that others saved since, or that the context holds as faults.
TEST_F(StoreSoundnessTest, AFetchReadsAgainOnlyTheRowsThatChangedSinceTheyWereRead)
{
    SoundStack s(path());
    for (const char *name : {"unchangedHere", "changedElsewhere", "changedHere", "fault"}) {
        OVManagedObject *d = s.main->insertNewObjectForEntityForName(QStringLiteral("Doc"));
        d->setValueForKey(QString::fromLatin1(name), QStringLiteral("displayName"));
        d->setValueForKey(qint64(1), QStringLiteral("counter"));
    }
    ASSERT_TRUE(s.main->save());
    auto byName = [&s](Ctx *context) {
        QHash<QString, OVManagedObject *> out;
        for (OVManagedObject *d : s.fetch(context))
            out.insert(d->valueForKey(QStringLiteral("displayName")).toString(), d);
        return out;
    };
    const QHash<QString, OVManagedObject *> before = byName(s.main.get());
    ASSERT_EQ(before.size(), 4);
    const OVManagedObjectID faultID = before.value(QStringLiteral("fault"))->objectID();
    s.main->refreshObject(before.value(QStringLiteral("fault")), false);
    ASSERT_TRUE(before.value(QStringLiteral("fault"))->isFault());

    // Others save to the file; this context changes one object without saving.
    auto other = s.attached();
    other->performBlockAndWait([&] {
        for (OVManagedObject *d : s.fetch(other.get(), QStringLiteral("displayName != %@"), {QStringLiteral("changedHere")}))
            d->setValueForKey(qint64(2), QStringLiteral("counter"));
        ASSERT_TRUE(other->save());
    });
    before.value(QStringLiteral("changedHere"))->setValueForKey(qint64(7), QStringLiteral("counter"));

    const QHash<QString, OVManagedObject *> after = byName(s.main.get());
    ASSERT_EQ(after.size(), 4);
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        EXPECT_EQ(it.value(), before.value(it.key())) << "one object per row: " << it.key().toStdString();
    EXPECT_EQ(after.value(QStringLiteral("unchangedHere"))->valueForKey(QStringLiteral("counter")).toLongLong(), 2) << "a newer row is read";
    EXPECT_EQ(after.value(QStringLiteral("changedHere"))->valueForKey(QStringLiteral("counter")).toLongLong(), 7) << "unsaved changes stay";
    EXPECT_EQ(s.main->objectWithID(faultID)->valueForKey(QStringLiteral("counter")).toLongLong(), 2);

    // Read again at the same version, the objects keep their values; a child reads them from here.
    const QHash<QString, OVManagedObject *> again = byName(s.main.get());
    EXPECT_EQ(again.value(QStringLiteral("unchangedHere"))->valueForKey(QStringLiteral("displayName")).toString(), QStringLiteral("unchangedHere"));
    auto child = s.child();
    child->performBlockAndWait([&] {
        const QHash<QString, OVManagedObject *> seen = byName(child.get());
        ASSERT_EQ(seen.size(), 4);
        EXPECT_EQ(seen.value(QStringLiteral("changedHere"))->valueForKey(QStringLiteral("counter")).toLongLong(), 7);
        EXPECT_EQ(seen.value(QStringLiteral("changedElsewhere"))->valueForKey(QStringLiteral("counter")).toLongLong(), 2);
    });
    EXPECT_TRUE(s.main->save());
}

// Fetches by a key, one row each and rarely held, read whole rows at once; they still see what
// others saved, keep this context's unsaved changes and one object per row, and so does a fetch of
// the same shape that then finds many rows, held.
TEST_F(StoreSoundnessTest, FetchesByAKeySeeWhatOthersSavedAndKeepUnsavedChanges)
{
    SoundStack s(path());
    for (int i = 0; i < 40; ++i) {
        OVManagedObject *d = s.main->insertNewObjectForEntityForName(QStringLiteral("Doc"));
        d->setValueForKey(QStringLiteral("doc%1").arg(i), QStringLiteral("displayName"));
        d->setValueForKey(QStringLiteral("h%1").arg(i), QStringLiteral("fileHash"));
        d->setValueForKey(qint64(1), QStringLiteral("counter"));
    }
    ASSERT_TRUE(s.main->save());
    auto reader = s.attached();
    auto byHash = [&](const QString &hash) { return s.fetch(reader.get(), QStringLiteral("fileHash == %@"), {hash}); };
    auto others = [&](const QString &hash, qint64 counter) {
        auto other = s.attached();
        other->performBlockAndWait([&] {
            for (OVManagedObject *d : s.fetch(other.get())) {
                if (!hash.isEmpty())
                    d->setValueForKey(hash, QStringLiteral("fileHash"));
                d->setValueForKey(counter, QStringLiteral("counter"));
            }
            ASSERT_TRUE(other->save());
        });
    };
    reader->performBlockAndWait([&] {
        QList<OVManagedObject *> first;
        for (int round = 0; round < 2; ++round)
            for (int i = 0; i < 40; ++i) {
                const QList<OVManagedObject *> found = byHash(QStringLiteral("h%1").arg(i));
                ASSERT_EQ(found.size(), 1);
                if (round == 0)
                    first << found.first();
                else
                    EXPECT_EQ(found.first(), first.at(i)) << "one object per row";
            }
        first.at(1)->setValueForKey(qint64(7), QStringLiteral("counter"));
    });
    others({}, 2);
    reader->performBlockAndWait([&] {
        EXPECT_EQ(byHash(QStringLiteral("h0")).value(0)->valueForKey(QStringLiteral("counter")).toLongLong(), 2) << "a newer row is read";
        EXPECT_EQ(byHash(QStringLiteral("h1")).value(0)->valueForKey(QStringLiteral("counter")).toLongLong(), 7) << "unsaved changes stay";
    });
    // The same shape over many rows, held, changed by others in between.
    others(QStringLiteral("shared"), 3);
    for (qint64 counter : {3, 4}) {
        if (counter == 4)
            others({}, 4);
        reader->performBlockAndWait([&] {
            const QList<OVManagedObject *> all = byHash(QStringLiteral("shared"));
            // The one changed here still holds its own hash in this context.
            ASSERT_EQ(all.size(), 39);
            for (OVManagedObject *d : all)
                EXPECT_EQ(d->valueForKey(QStringLiteral("counter")).toLongLong(), counter);
        });
    }
}

// A large fetch of objects the context holds reads only the rows' keys and versions first: the
// rows others changed, added or deleted are still seen as the file has them, in the order and
// window asked for, while the held ones keep their objects and this context's unsaved changes.
TEST_F(StoreSoundnessTest, AFetchOverManyHeldObjectsSeesWhatOthersSaved)
{
    SoundStack s(path());
    constexpr int count = 200;
    for (int i = 0; i < count; ++i) {
        OVManagedObject *d = s.main->insertNewObjectForEntityForName(QStringLiteral("Doc"));
        d->setValueForKey(QStringLiteral("doc %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("displayName"));
        d->setValueForKey(qint64(i), QStringLiteral("counter"));
    }
    ASSERT_TRUE(s.main->save());
    QHash<QString, OVManagedObject *> held;
    for (OVManagedObject *d : s.fetch(s.main.get()))
        held.insert(d->valueForKey(QStringLiteral("displayName")).toString(), d);
    ASSERT_EQ(held.size(), count);
    // One object turned back into a fault, one changed here without a save.
    s.main->refreshObject(held.value(QStringLiteral("doc 150")), false);
    held.value(QStringLiteral("doc 160"))->setValueForKey(qint64(-1), QStringLiteral("counter"));

    // Another context renames every twentieth, deletes three and adds two, and saves.
    auto other = s.attached();
    other->performBlockAndWait([&] {
        for (OVManagedObject *d : s.fetch(other.get())) {
            const QString name = d->valueForKey(QStringLiteral("displayName")).toString();
            const int i = name.mid(4).toInt();
            if (i % 20 == 5)
                d->setValueForKey(name + QStringLiteral(" renamed"), QStringLiteral("displayName"));
            if (i == 0 || i == 99 || i == 198)
                other->deleteObject(d);
        }
        for (const char *name : {"doc 120 added", "doc 999 added"}) {
            OVManagedObject *d = other->insertNewObjectForEntityForName(QStringLiteral("Doc"));
            d->setValueForKey(QString::fromLatin1(name), QStringLiteral("displayName"));
            d->setValueForKey(qint64(1000), QStringLiteral("counter"));
        }
        ASSERT_TRUE(other->save());
    });

    const QList<OVManagedObject *> all = s.fetch(s.main.get());
    ASSERT_EQ(all.size(), count - 3 + 2);
    QStringList names;
    for (OVManagedObject *d : all)
        names << d->valueForKey(QStringLiteral("displayName")).toString();
    for (const char *name : {"doc 005 renamed", "doc 185 renamed", "doc 120 added", "doc 999 added", "doc 150", "doc 160"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    for (const char *name : {"doc 005", "doc 000", "doc 099", "doc 198"})
        EXPECT_FALSE(names.contains(QString::fromLatin1(name))) << name;
    EXPECT_EQ(names.removeDuplicates(), 0);
    for (const char *name : {"doc 001", "doc 150", "doc 160"}) {
        const qsizetype at = names.indexOf(QString::fromLatin1(name));
        ASSERT_GE(at, 0) << name;
        EXPECT_EQ(all.at(at), held.value(QString::fromLatin1(name))) << "one object per row: " << name;
    }
    EXPECT_EQ(all.at(names.indexOf(QStringLiteral("doc 150")))->valueForKey(QStringLiteral("counter")).toLongLong(), 150) << "the fault fills";
    EXPECT_EQ(all.at(names.indexOf(QStringLiteral("doc 160")))->valueForKey(QStringLiteral("counter")).toLongLong(), -1) << "unsaved changes stay";

    // Sorted and windowed in the file: the window of the file's rows, renamed ones included.
    OVFetchRequest window(QStringLiteral("Doc"));
    window.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("counter >= %@"), {qint64(40)}));
    window.setSortDescriptors({OVSortDescriptor(QStringLiteral("displayName"), false)});
    window.setFetchOffset(10);
    window.setFetchLimit(50);
    OVError error;
    // The unsaved change would take the fetch to the objects: saved first, the file answers.
    ASSERT_TRUE(s.main->save(&error)) << error.description().toStdString();
    const QList<OVManagedObject *> page = s.main->executeFetchRequest(window, &error);
    ASSERT_TRUE(error.domain().isEmpty()) << error.description().toStdString();
    QStringList expected;
    for (int i = count - 1; i >= 40; --i)
        if (i != 99 && i != 198 && i != 160)
            expected << (i % 20 == 5 ? QStringLiteral("doc %1 renamed").arg(i, 3, 10, QLatin1Char('0')) : QStringLiteral("doc %1").arg(i, 3, 10, QLatin1Char('0')));
    expected << QStringLiteral("doc 999 added") << QStringLiteral("doc 120 added");
    expected.sort();
    std::reverse(expected.begin(), expected.end());
    QStringList paged;
    for (OVManagedObject *d : page)
        paged << d->valueForKey(QStringLiteral("displayName")).toString();
    EXPECT_EQ(paged, expected.mid(10, 50));
}

TEST_F(StoreSoundnessTest, RetiredObjectsAreFreedWhenTheSaveOrRollbackEnds)
{
    SoundStack stack(path());
    OVManagedObject *folder = stack.main->insertNewObjectForEntityForName(QStringLiteral("Folder"));
    const int before = g_liveDocs.load();
    for (int i = 0; i < 1000; ++i)
        stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setObjectForKey(folder, QStringLiteral("folder"));
    stack.main->rollback();
    EXPECT_EQ(g_liveDocs.load(), before);

    folder = stack.main->insertNewObjectForEntityForName(QStringLiteral("Folder"));
    for (int i = 0; i < 1000; ++i)
        stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setObjectForKey(folder, QStringLiteral("folder"));
    ASSERT_TRUE(stack.main->save());
    EXPECT_EQ(g_liveDocs.load(), before + 1000);
    for (OVManagedObject *d : folder->objectsForKey(QStringLiteral("docs")))
        stack.main->deleteObject(d);
    ASSERT_TRUE(stack.main->save());
    EXPECT_EQ(g_liveDocs.load(), before);
    // The folder no longer lists them and the context still works.
    EXPECT_TRUE(folder->objectsForKey(QStringLiteral("docs")).isEmpty());
    stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setObjectForKey(folder, QStringLiteral("folder"));
    EXPECT_TRUE(stack.main->save());
    EXPECT_EQ(folder->objectsForKey(QStringLiteral("docs")).size(), 1);
}

TEST_F(StoreSoundnessTest, DeeplyNestedConditionsAreRefusedWithAClearError)
{
    const QString brackets = QString(16000, QLatin1Char('(')) + QStringLiteral("pages == 1") + QString(16000, QLatin1Char(')'));
    QString nots;
    for (int i = 0; i < 16000; ++i)
        nots += QStringLiteral("NOT ");
    nots += QStringLiteral("pages == 1");
    const QString lists = QStringLiteral("pages IN ") + QString(16000, QLatin1Char('{')) + QLatin1Char('1') + QString(16000, QLatin1Char('}'));
    for (const QString &format : {brackets, nots, lists}) {
        OVError error;
        EXPECT_TRUE(OVPredicate::predicateWithFormat(format, {}, &error).isNull());
        EXPECT_TRUE(error.text().contains(QStringLiteral("nests deeper"))) << error.text().left(200).toStdString();
    }
    // Ordinary nesting still works, in the file too.
    SoundStack stack(path());
    stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"))->setValueForKey(1, QStringLiteral("pages"));
    ASSERT_TRUE(stack.main->save());
    const QString fifty = QString(50, QLatin1Char('(')) + QStringLiteral("NOT pages == 2") + QString(50, QLatin1Char(')'));
    EXPECT_EQ(stack.fetch(stack.main.get(), fifty).size(), 1);
}

// A number compared with text gets the same answer from the file and from memory.
TEST_F(StoreSoundnessTest, NumbersAgainstTextAnswerTheSameInTheFileAndInMemory)
{
    SoundStack stack(path());
    auto add = [&](const QVariant &size, const QVariant &pages, const QVariant &price, const QVariant &flag) {
        OVManagedObject *d = stack.main->insertNewObjectForEntityForName(QStringLiteral("Doc"));
        d->setValueForKey(size, QStringLiteral("fileSize"));
        d->setValueForKey(pages, QStringLiteral("pages"));
        d->setValueForKey(price, QStringLiteral("price"));
        d->setValueForKey(flag, QStringLiteral("flag"));
        d->setValueForKey(size.isValid() ? QVariant(size.toString()) : QVariant(), QStringLiteral("displayName"));
    };
    add(5, 12, 2.5, true);
    add(100, -3, 0.0, false);
    add(QVariant(), QVariant(), QVariant(), QVariant());
    ASSERT_TRUE(stack.main->save());
    const auto all = stack.fetch(stack.main.get());
    const char *keys[] = {"fileSize", "pages", "price", "flag"};
    const char *ops[] = {"==", "!=", "<", "<=", ">", ">="};
    const QVariant texts[] = {QStringLiteral("abc"), QStringLiteral("!"), QStringLiteral(" 12 "), QStringLiteral("12.5"), QStringLiteral("-x"),
                              QStringLiteral("1e3"), QStringLiteral(""), QStringLiteral("true"), QStringLiteral("5")};
    int checked = 0;
    for (const char *key : keys) {
        for (const char *op : ops) {
            for (const QVariant &text : texts) {
                const QString format = QStringLiteral("%1 %2 %@").arg(QLatin1String(key), QLatin1String(op));
                SCOPED_TRACE((format + QStringLiteral(" with \"") + text.toString() + QLatin1Char('"')).toStdString());
                const OVPredicate p = OVPredicate::predicateWithFormat(format, {text});
                QSet<OVManagedObject *> inMemory;
                for (OVManagedObject *o : all)
                    if (p.evaluateWithObject(o))
                        inMemory.insert(o);
                const auto fetched = stack.fetch(stack.main.get(), format, {text});
                EXPECT_EQ(QSet<OVManagedObject *>(fetched.begin(), fetched.end()), inMemory);
                ++checked;
            }
        }
    }
    // And text against numbers: "5" and "5.0" name the same number.
    for (const QVariant &number : {QVariant(5), QVariant(5.0), QVariant(100)}) {
        const OVPredicate p = OVPredicate::predicateWithFormat(QStringLiteral("displayName == %@"), {number});
        const auto fetched = stack.fetch(stack.main.get(), QStringLiteral("displayName == %@"), {number});
        ASSERT_EQ(fetched.size(), 1);
        EXPECT_TRUE(p.evaluateWithObject(fetched.first()));
    }
    EXPECT_GT(checked, 0);
}

// The writer of the kill test: saves forever, printing each acknowledged save.
TEST_F(StoreSoundnessTest, KillWriterSavesUntilKilled)
{
    const QString storePath = qEnvironmentVariable("ORVANTA_STORE_KILL_WRITER");
    if (storePath.isEmpty())
        GTEST_SKIP() << "runs only as the child of the kill test";
    SoundStack stack(storePath);
    OVFetchRequest folders(QStringLiteral("Folder"));
    folders.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("name == 'totals'")));
    QList<OVManagedObject *> found = stack.main->executeFetchRequest(folders);
    OVManagedObject *totals = found.isEmpty() ? stack.main->insertNewObjectForEntityForName(QStringLiteral("Folder")) : found.first();
    totals->setValueForKey(QStringLiteral("totals"), QStringLiteral("name"));
    qint64 next = totals->valueForKey(QStringLiteral("total")).toLongLong() + 1;
    ASSERT_TRUE(stack.main->save());
    auto child = stack.child();
    for (;; ++next) {
        // Each save: a batch folder with five documents, the running total, and the documents of
        // an older batch renamed, through a child context every other time.
        Ctx *context = next % 2 ? child.get() : stack.main.get();
        bool ok = false;
        auto work = [&] {
            OVManagedObject *batch = context->insertNewObjectForEntityForName(QStringLiteral("Folder"));
            batch->setValueForKey(QStringLiteral("batch-%1").arg(next), QStringLiteral("name"));
            for (int i = 0; i < 5; ++i) {
                OVManagedObject *d = context->insertNewObjectForEntityForName(QStringLiteral("Doc"));
                d->setValueForKey(QStringLiteral("%1-%2").arg(next).arg(i), QStringLiteral("displayName"));
                d->setValueForKey(QStringLiteral("%1").arg(QString(2000, QLatin1Char('x'))), QStringLiteral("fileHash"));
                d->setObjectForKey(batch, QStringLiteral("folder"));
            }
            // Read afresh: the other context changed it since.
            OVManagedObject *t = context->objectWithID(totals->objectID());
            context->refreshObject(t, true);
            t->setValueForKey(next, QStringLiteral("total"));
            ok = context->save();
        };
        context->performBlockAndWait(work);
        ok = ok && stack.main->save();
        if (!ok)
            break;
        std::printf("ack %lld\n", static_cast<long long>(next));
        std::fflush(stdout);
    }
}

// Killed at random moments during its saves (SIGKILL, at least 50 times), the writer leaves a
// store in which every save it acknowledged is whole.
TEST_F(StoreSoundnessTest, EveryAcknowledgedSaveSurvivesAKill)
{
    constexpr int kKills = 50;
    qint64 acknowledged = 0;
    int kills = 0;
    QRandomGenerator random(20240611);
    for (int round = 0; round < kKills; ++round) {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANTA_STORE_KILL_WRITER"), path());
        writer.setProcessEnvironment(env);
        writer.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=StoreSoundnessTest.KillWriterSavesUntilKilled")});
        ASSERT_TRUE(writer.waitForStarted());
        // Wait for the first save of this run, then kill after a random pause: most kills land
        // inside a save.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ack ") && t.elapsed() < 20000 && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(50);
            out += writer.readAllStandardOutput();
        }
        ASSERT_TRUE(out.contains("ack ")) << out.toStdString() << writer.readAllStandardError().toStdString();
        QThread::usleep(random.bounded(1000, 40000));
        writer.kill();
        ASSERT_TRUE(writer.waitForFinished(10000));
        if (writer.exitStatus() == QProcess::CrashExit)
            ++kills;
        out += writer.readAllStandardOutput();
        for (const QByteArray &line : out.split('\n'))
            if (line.startsWith("ack "))
                acknowledged = qMax(acknowledged, line.mid(4).toLongLong());

        SoundStack check(path());
        OVFetchRequest totals(QStringLiteral("Folder"));
        totals.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("name == 'totals'")));
        const auto found = check.main->executeFetchRequest(totals);
        ASSERT_EQ(found.size(), 1);
        const qint64 total = found.first()->valueForKey(QStringLiteral("total")).toLongLong();
        // Saves are whole: the total names the last batch, every batch up to it has its five
        // documents, and no batch beyond it exists.
        ASSERT_GE(total, acknowledged) << "round " << round;
        OVFetchRequest batches(QStringLiteral("Folder"));
        batches.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("name BEGINSWITH 'batch-'")));
        EXPECT_EQ(check.main->countForFetchRequest(batches), total);
        EXPECT_EQ(check.main->countForFetchRequest(OVFetchRequest(QStringLiteral("Doc"))), total * 5);
        OVFetchRequest last(QStringLiteral("Doc"));
        last.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("folder.name == %@"), {QStringLiteral("batch-%1").arg(total)}));
        EXPECT_EQ(check.main->countForFetchRequest(last), 5);
    }
    EXPECT_GE(kills, kKills);
    EXPECT_GT(acknowledged, kKills);
}
