// What the searches need of the object store: the columns that lookups go by are indexed (also in
// a file written before they were), prefix conditions read as a range answer exactly what the
// same condition answers in memory, a child context counts in the store without making objects, and
// faults are filled in one go from the contexts above where those hold the values.
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/store/OVPredicate.h"
#include "support/TestAppHome.h"

#include <QMap>
#include <QSet>
#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {
using StoreIndexType = OVAttributeDescription::Type;

// Goes up in the item's constructor and down in its destructor, so zero means that no such object
// is alive in any context of the process. It is atomic because a context's block may run on a
// thread other than the test's.
std::atomic<int> g_storeIndexLiveItems{0};

// Adds no behaviour to a managed object beyond the counting. The entity's factory makes this
// class, so objects that a fetch or count creates behind the scenes are seen as well as those a
// test inserts.
class StoreIndexCountedItem : public OVManagedObject
{
public:
    StoreIndexCountedItem() { ++g_storeIndexLiveItems; }
    ~StoreIndexCountedItem() override { --g_storeIndexLiveItems; }
};

std::shared_ptr<OVManagedObjectModel> storeIndexModel()
{
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    // The factory is what ties the live count to the contexts: without it the entity's objects
    // would not be of the counting class and the counter would stay at zero whatever was made.
    model->addEntity(QStringLiteral("Item"))
        .addAttribute(QStringLiteral("code"), StoreIndexType::String)
        .addIndex(QStringLiteral("code"))
        .setFactory([] { return new StoreIndexCountedItem; });
    // EXPECT and not ASSERT: a fatal assertion returns without a value, which does not compile in
    // a function that returns the model.
    EXPECT_TRUE(model->finalize());
    return model;
}

// Runs one statement on the file with a connection of its own; the first column of each row.
QStringList storeIndexQuery(const QString &path, const char *sql)
{
    QStringList out;
    sqlite3 *db = nullptr;
    // Opened without the create flag, so a wrong path makes no new file. A failed open or prepare
    // gives an empty list, just like a statement without rows; callers that depend on a change
    // having happened check for it themselves.
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        // Takes the last column of each row. With a single-column SELECT that is the only one;
        // with EXPLAIN QUERY PLAN it is the readable detail text after the numeric columns. DROP
        // and DELETE do their work in the first step, which yields no row, so the loop body never
        // runs for them.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK)
            while (sqlite3_step(st) == SQLITE_ROW)
                out << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, sqlite3_column_count(st) - 1)));
        // Finalizing comes before closing, since SQLite refuses to close a connection that still
        // has statements. A statement that failed to prepare is null here, which finalize accepts.
        sqlite3_finalize(st);
    }
    // Stands outside the check because SQLite usually hands out a handle even when opening fails,
    // and that handle has to be closed too.
    sqlite3_close(db);
    return out;
}

QStringList storeIndexNames(const QString &path)
{
    return storeIndexQuery(path, "SELECT name FROM sqlite_master WHERE type = 'index'");
}
} // namespace

TEST(SearchStoreIndex, LookupColumnsAreIndexedAndAnOlderFileGetsTheIndexesWhenOpened)
{
    TestAppHome home;
    const QString path = home.path(QStringLiteral("store.sqlite"));
    {
        // The coordinator lives only in this block, so it is gone before the file is read and
        // altered through plain SQLite connections below.
        OVPersistentStoreCoordinator coordinator(OVDatastoreModel::currentModel());
        ASSERT_TRUE(coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false));
    }
    // Index names are made of the entity, an underscore and the column. DocumentVersion_document
    // shows that a relationship's column is indexed as well as plain attributes.
    const QStringList wanted{QStringLiteral("BaseItem_ovUIID"), QStringLiteral("DocumentVersion_ovUIID"),
                             QStringLiteral("DocumentVersion_document"), QStringLiteral("BaseItem_lastVersion"),
                             QStringLiteral("BaseItem_fileID"), QStringLiteral("Folder_folderID")};
    for (const QString &name : wanted)
        EXPECT_TRUE(storeIndexNames(path).contains(name)) << name.toStdString();

    // A file written before: without the attribute indexes, same model version.
    storeIndexQuery(path, "DROP INDEX BaseItem_ovUIID");
    storeIndexQuery(path, "DROP INDEX DocumentVersion_ovUIID");
    // The helper reports no failure, so this proves that the drop took effect; otherwise the
    // checks after reopening could pass on an index that had never gone away.
    ASSERT_FALSE(storeIndexNames(path).contains(QStringLiteral("DocumentVersion_ovUIID")));
    {
        // Opening the same file with the same model has to put the dropped indexes back, and must
        // not be refused as a model mismatch.
        OVPersistentStoreCoordinator coordinator(OVDatastoreModel::currentModel());
        OVError error;
        ASSERT_TRUE(coordinator.addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false, &error))
            << "indexes don't change the model version: " << error.description().toStdString();
    }
    const QStringList names = storeIndexNames(path);
    EXPECT_TRUE(names.contains(QStringLiteral("BaseItem_ovUIID")));
    EXPECT_TRUE(names.contains(QStringLiteral("DocumentVersion_ovUIID")));
    // An index that exists may still go unused, so SQLite is asked how it would run a lookup by a
    // JSON list of values. The plan can span several rows, which are joined to search them for the
    // index name at once.
    const QString plan = storeIndexQuery(path, "EXPLAIN QUERY PLAN SELECT Z_PK FROM DocumentVersion WHERE ovUIID IN (SELECT value FROM json_each('[\"A\"]'))").join(QLatin1Char(' '));
    EXPECT_TRUE(plan.contains(QStringLiteral("DocumentVersion_ovUIID"))) << plan.toStdString();

    OVManagedObjectModel broken;
    // The entity has only the attribute "code" while the index asks for "name", so finalize has to
    // refuse the model.
    broken.addEntity(QStringLiteral("Item")).addAttribute(QStringLiteral("code"), StoreIndexType::String).addIndex(QStringLiteral("name"));
    OVError error;
    EXPECT_FALSE(broken.finalize(&error)) << "an index names one of the entity's own attributes";
}

TEST(SearchStoreIndex, PrefixConditionsAnswerAsInMemory)
{
    TestAppHome home;
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(storeIndexModel());
    ASSERT_TRUE(coordinator->addSQLiteStore(home.path(QStringLiteral("items.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
    OVManagedObjectContext main;
    main.setPersistentStoreCoordinator(coordinator);
    // The highest code point there is. A range for a prefix needs an upper bound just past it, and
    // a prefix ending in this character has no next character to build that bound from.
    const QString top = QString::fromUcs4(U"\U0010FFFF", 1);
    // The last code point before the surrogates. Its numeric successor, 0xD800, is no character of
    // its own; the next usable one is 0xE000, which is among the codes as a value just outside
    // this prefix.
    const QString beforeSurrogates = QString(QChar(0xD7FF));
    const QStringList codes{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("abd"), QStringLiteral("ac"), QStringLiteral("ABC"),
                            QStringLiteral("abc") + top, QStringLiteral("ab") + top, top, top + top + QStringLiteral("x"),
                            QStringLiteral("\u00e9t\u00e9"), QStringLiteral("\u00e9"), beforeSurrogates + QStringLiteral("z"),
                            QString(QChar(0xE000)), QStringLiteral("a"), QString(), QStringLiteral("\u00e9t\u00e9") + top};
    // The null string in the list sets nothing, so together with the item inserted after the loop
    // two items have no code. They matter for NOT: in SQL the negation of a comparison with NULL
    // is NULL and drops the row, so store and memory could easily disagree there.
    for (const QString &code : codes) {
        OVManagedObject *item = main.insertNewObjectForEntityForName(QStringLiteral("Item"));
        if (!code.isNull())
            item->setValueForKey(code, QStringLiteral("code"));
    }
    main.insertNewObjectForEntityForName(QStringLiteral("Item")); // no code at all
    ASSERT_TRUE(main.save());
    const QList<OVManagedObject *> all = main.fetchObjectsForEntityName(QStringLiteral("Item"));

    // For "ab" the plain condition matches five codes: ab, abc, abd and the two of these that end
    // in the top character. Ignoring case adds ABC. "zz" matches none, and the null string tries
    // an empty prefix.
    const QStringList prefixes{QStringLiteral("ab"), QStringLiteral("abc"), QStringLiteral("a"), top, top + top,
                               QStringLiteral("\u00e9"), beforeSurrogates, QStringLiteral("A"), QStringLiteral("zz"), QString()};
    for (const QString &prefix : prefixes) {
        for (const char *format : {"code BEGINSWITH %@", "NOT (code BEGINSWITH %@)", "code BEGINSWITH[c] %@"}) {
            SCOPED_TRACE(QStringLiteral("%1 / %2").arg(QString::fromLatin1(format), prefix).toStdString());
            const OVPredicate predicate = OVPredicate::predicateWithFormat(QString::fromLatin1(format), {prefix});
            // The expected answer comes from evaluating the same predicate on every object in
            // memory, so no list of matches has to be kept by hand.
            QSet<OVManagedObject *> expected;
            for (OVManagedObject *o : all)
                if (predicate.evaluateWithObject(o))
                    expected.insert(o);
            OVFetchRequest request(QStringLiteral("Item"));
            request.setPredicate(predicate);
            OVError error;
            const QList<OVManagedObject *> found = main.executeFetchRequest(request, &error);
            // Checked on its own because a failed fetch also returns nothing, which would look
            // right wherever no match is expected, as for "zz".
            EXPECT_TRUE(error.title().isEmpty()) << error.description().toStdString();
            // Compares pointers, which works because both fetches go through one context and it
            // gives the same object for the same row. The sets leave the order of results out of
            // the comparison.
            EXPECT_EQ(QSet<OVManagedObject *>(found.cbegin(), found.cend()), expected);
            EXPECT_EQ(main.countForFetchRequest(request), expected.size());
        }
    }
}

TEST(SearchStoreIndex, AChildContextCountsInTheStoreWithoutMakingObjects)
{
    TestAppHome home;
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(storeIndexModel());
    ASSERT_TRUE(coordinator->addSQLiteStore(home.path(QStringLiteral("items.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
    {
        // The writer's block ends before anything is counted, so that its 300 items are destroyed
        // with it; the assertion after the block confirms a start from zero.
        OVManagedObjectContext writer;
        writer.setPersistentStoreCoordinator(coordinator);
        for (int i = 0; i < 300; ++i)
            writer.insertNewObjectForEntityForName(QStringLiteral("Item"))->setValueForKey(QStringLiteral("K%1").arg(i), QStringLiteral("code"));
        ASSERT_TRUE(writer.save());
    }
    ASSERT_EQ(g_storeIndexLiveItems.load(), 0);
    OVManagedObjectContext main;
    main.setPersistentStoreCoordinator(coordinator);
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    // The child has no coordinator of its own: its count has to reach the store by way of the main
    // context, and neither of the two may make objects for it.
    child.setParentContext(&main);
    OVFetchRequest request(QStringLiteral("Item"));
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("code BEGINSWITH %@"), {QStringLiteral("K1")}));
    child.performBlockAndWait([&] {
        EXPECT_EQ(child.countForFetchRequest(request), 111); // K1, K10..K19, K100..K199
        EXPECT_EQ(g_storeIndexLiveItems.load(), 0) << "the count made no object";
        // An unsaved new item counts too.
        child.insertNewObjectForEntityForName(QStringLiteral("Item"))->setValueForKey(QStringLiteral("K1x"), QStringLiteral("code"));
        // The 111 saved rows plus K1x, which exists only in the child and begins with K1.
        EXPECT_EQ(child.countForFetchRequest(request), 112);
    });
}

TEST(SearchStoreIndex, PrefetchedToManyHoldsWhatEachObjectWouldRead)
{
    TestAppHome home;
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
    ASSERT_TRUE(coordinator->addSQLiteStore(home.path(QStringLiteral("store.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
    {
        OVManagedObjectContext writer;
        writer.setPersistentStoreCoordinator(coordinator);
        // Document d gets d versions, six in all. Document 0 stays without any, which covers the
        // empty relationship and serves as the target of the move further down.
        for (int d = 0; d < 4; ++d) {
            OVManagedObject *document = writer.insertNewObjectForEntityForName(QStringLiteral("Document"));
            document->setValueForKey(QString::number(d), QStringLiteral("fileID"));
            for (int v = 0; v < d; ++v) { // 0 to 3 versions
                OVManagedObject *version = writer.insertNewObjectForEntityForName(QStringLiteral("DocumentVersion"));
                version->setValueForKey(QString::number(v), QStringLiteral("version"));
                // Only the version's side of the relationship is set; the document's "versions"
                // read below is the other side of it.
                version->setObjectForKey(document, QStringLiteral("document"));
            }
        }
        ASSERT_TRUE(writer.save());
    }
    // Keyed by fileID and holding plain strings, so that results from two contexts with different
    // objects can be compared. The versions are sorted because the order of a to-many relationship
    // is not what is tested.
    auto membersByFileID = [](OVManagedObjectContext &context, bool prefetch) {
        const QList<OVManagedObject *> documents = context.fetchObjectsForEntityName(QStringLiteral("Document"));
        if (prefetch)
            context.prefetchRelationship(documents, QStringLiteral("versions"));
        QMap<QString, QStringList> out;
        for (OVManagedObject *document : documents) {
            QStringList versions;
            for (OVManagedObject *version : document->objectsForKey(QStringLiteral("versions")))
                versions << version->valueForKey(QStringLiteral("version")).toString();
            versions.sort();
            out.insert(document->valueForKey(QStringLiteral("fileID")).toString(), versions);
        }
        return out;
    };
    // Two separate contexts, so that nothing the lazy reading loaded can help the prefetched one.
    OVManagedObjectContext lazy, prefetched;
    lazy.setPersistentStoreCoordinator(coordinator);
    prefetched.setPersistentStoreCoordinator(coordinator);
    const QMap<QString, QStringList> expected = membersByFileID(lazy, false);
    // Pins one known answer first: if both ways read nothing, comparing them with each other would
    // still succeed.
    EXPECT_EQ(expected.value(QStringLiteral("3")), (QStringList{QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(membersByFileID(prefetched, true), expected);

    // With an unsaved move of a version the objects read their own, and see the move.
    OVManagedObjectContext moving;
    moving.setPersistentStoreCoordinator(coordinator);
    const QList<OVManagedObject *> documents = moving.fetchObjectsForEntityName(QStringLiteral("Document"));
    OVManagedObject *target = nullptr;
    for (OVManagedObject *document : documents)
        if (document->valueForKey(QStringLiteral("fileID")).toString() == QLatin1String("0"))
            target = document;
    ASSERT_NE(target, nullptr);
    // Whichever version comes first will do: document 0 has none of its own, so the one moved
    // surely belonged to another document.
    OVManagedObject *version = moving.fetchObjectsForEntityName(QStringLiteral("DocumentVersion")).value(0);
    ASSERT_NE(version, nullptr);
    version->setObjectForKey(target, QStringLiteral("document"));
    // The prefetch comes after the unsaved move, while the file still links the version to its old
    // document. Filling the relationship from the rows alone would leave the target with 0
    // versions instead of 1.
    moving.prefetchRelationship(documents, QStringLiteral("versions"));
    EXPECT_EQ(target->objectsForKey(QStringLiteral("versions")).size(), 1);
}

TEST(SearchStoreIndex, FaultsAreFilledInOneGoFromTheContextsAboveWhereTheyHoldThem)
{
    TestAppHome home;
    const QString path = home.path(QStringLiteral("items.sqlite"));
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(storeIndexModel());
    ASSERT_TRUE(coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true));
    QList<OVManagedObjectID> ids;
    {
        OVManagedObjectContext writer;
        writer.setPersistentStoreCoordinator(coordinator);
        QList<OVManagedObject *> items;
        for (int i = 0; i < 6; ++i) {
            items << writer.insertNewObjectForEntityForName(QStringLiteral("Item"));
            items.last()->setValueForKey(QStringLiteral("K%1").arg(i), QStringLiteral("code"));
        }
        ASSERT_TRUE(writer.save());
        // The ids are collected after the save and outlive the writer; they are how the other
        // contexts name the same rows.
        for (OVManagedObject *item : std::as_const(items))
            ids << item->objectID();
    }
    // The main context holds K0 to K2 (K1 with an unsaved change) and the middle context K3 as a
    // fault; then the rows of K2 and K5 go from the file behind the contexts' back.
    OVManagedObjectContext main;
    main.setPersistentStoreCoordinator(coordinator);
    for (int i = 0; i < 3; ++i)
        main.existingObjectWithID(ids.at(i));
    // Left unsaved, so the file still says K1 and only the main context knows the new value.
    main.objectWithID(ids.at(1))->setValueForKey(QStringLiteral("K1 changed"), QStringLiteral("code"));
    OVManagedObjectContext middle(OVManagedObjectContext::PrivateQueueConcurrencyType);
    middle.setParentContext(&main);
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    // The chain runs from child to middle to main to the store, so a value held by main has to
    // pass through a context that does not hold it.
    child.setParentContext(&middle);
    middle.performBlockAndWait([&] { middle.objectWithID(ids.at(3)); });
    // Uses a connection of its own, so no context learns of it. K2 is still held by the main
    // context and K5 by none, which tells a value read from a context apart from one read from the
    // file.
    storeIndexQuery(path, "DELETE FROM Item WHERE code IN ('K2', 'K5')");

    child.performBlockAndWait([&] {
        QList<OVManagedObject *> faults;
        for (const OVManagedObjectID &id : std::as_const(ids))
            faults << child.objectWithID(id);
        // One call for all six, with different sources: K0, K1 and K2 are held in main, K3 is only
        // a fault in the middle context and K4 is held nowhere, so these two come from the file.
        child.fulfillObjects(faults);
        QStringList codes;
        for (int i = 0; i < 5; ++i) {
            // Asked before the value is read, since reading could itself fill the object and hide
            // that the call had not.
            EXPECT_FALSE(faults.at(i)->isFault()) << i;
            codes << faults.at(i)->valueForKey(QStringLiteral("code")).toString();
        }
        EXPECT_EQ(codes, (QStringList{QStringLiteral("K0"), QStringLiteral("K1 changed"), QStringLiteral("K2"), QStringLiteral("K3"), QStringLiteral("K4")}))
            << "what the main context holds is read from it, unsaved change included, not from the file";
        EXPECT_TRUE(faults.at(5)->isFault()) << "a row that is gone fills nothing";
        // The order matters: the object is still an ordinary fault after the call, then reading it
        // gives an invalid value, and after that it counts as inaccessible.
        EXPECT_FALSE(faults.at(5)->valueForKey(QStringLiteral("code")).isValid());
        EXPECT_TRUE(faults.at(5)->isInaccessible());
    });
}
