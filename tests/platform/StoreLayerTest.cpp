// The object store layer over a small model of its own: contexts, relationships, delete rules,
// saving through a child into the file and reading it back with a fresh stack.
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <limits>
#include <gtest/gtest.h>
#include <sqlite3.h>

using Kind = OVRelationshipDescription::Kind;
using Rule = OVRelationshipDescription::DeleteRule;
using Type = OVAttributeDescription::Type;

namespace {
// Builds the model used by most tests here: to-one, to-many and ordered to-many links, with and
// without an inverse, and with different delete rules. Library names Book and Shelf before they
// are added, so finalize() has to come after the last entity. A failed finalize marks the test as
// failed but the model is still returned.
std::shared_ptr<OVManagedObjectModel> libraryModel(const QString &version = QStringLiteral("1"))
{
    auto model = std::make_shared<OVManagedObjectModel>(version);
    model->addEntity(QStringLiteral("Library"))
        .addAttribute(QStringLiteral("name"), Type::String)
        .addRelationship(QStringLiteral("books"), Kind::OrderedToMany, QStringLiteral("Book"), QStringLiteral("library"), Rule::Cascade)
        .addRelationship(QStringLiteral("shelves"), Kind::ToMany, QStringLiteral("Shelf"), QStringLiteral("library"), Rule::Deny)
        .addRelationship(QStringLiteral("featured"), Kind::ToOne, QStringLiteral("Book"));
    // The last argument makes Item abstract: it can be fetched, which covers Book and Magazine,
    // but inserting one gives null. Only "pages" has a default, so a new Book reads 0 there and
    // nothing in the other attributes.
    model->addEntity(QStringLiteral("Item"), {}, true)
        .addAttribute(QStringLiteral("title"), Type::String)
        .addAttribute(QStringLiteral("created"), Type::Date)
        .addAttribute(QStringLiteral("rating"), Type::Number)
        .addAttribute(QStringLiteral("flag"), Type::Boolean)
        .addAttribute(QStringLiteral("pages"), Type::Integer64, 0)
        .addAttribute(QStringLiteral("price"), Type::Double);
    // "related" has no inverse, so a book that is pointed at has no relationship of its own
    // leading back to the holder. Deleting such a book must still clear the link, which the delete
    // rule test checks in memory and in the file.
    model->addEntity(QStringLiteral("Book"), QStringLiteral("Item"))
        .addAttribute(QStringLiteral("isbn"), Type::String)
        .addRelationship(QStringLiteral("library"), Kind::ToOne, QStringLiteral("Library"), QStringLiteral("books"))
        .addRelationship(QStringLiteral("notes"), Kind::ToMany, QStringLiteral("Note"), QStringLiteral("book"), Rule::Cascade)
        .addRelationship(QStringLiteral("related"), Kind::OrderedToMany, QStringLiteral("Item"), {}, Rule::NoAction);
    model->addEntity(QStringLiteral("Magazine"), QStringLiteral("Item")).addAttribute(QStringLiteral("issue"), Type::Integer64);
    model->addEntity(QStringLiteral("Note"))
        .addAttribute(QStringLiteral("text"), Type::String)
        .addRelationship(QStringLiteral("book"), Kind::ToOne, QStringLiteral("Book"), QStringLiteral("notes"));
    model->addEntity(QStringLiteral("Shelf"))
        .addAttribute(QStringLiteral("label"), Type::String)
        .addRelationship(QStringLiteral("library"), Kind::ToOne, QStringLiteral("Library"), QStringLiteral("shelves"));
    OVError error;
    EXPECT_TRUE(model->finalize(&error)) << error.description().toStdString();
    return model;
}

// One opened store file with a main context on top. Several stacks may be open on one path at
// once, which is how tests act as a second connection or read back what was really written.
struct Stack
{
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
    // Declared after the coordinator so that it is destroyed before it. Object pointers from
    // insert() and fetch() are used only while the stack lives; a temporary Stack lasts until the
    // end of the full expression it stands in.
    std::unique_ptr<OVManagedObjectContext> main;

    // The default argument builds a new model for each stack, so two stacks have nothing in common
    // but the file. Object identifiers from one stack therefore name entities of that stack's
    // model.
    Stack(const QString &path, std::shared_ptr<OVManagedObjectModel> model = libraryModel())
    {
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(model);
        OVError error;
        // The true lets an older file be migrated on opening; the migration test passes false to
        // have it refused. EXPECT is used because the ASSERT macros return from the function and
        // cannot stand in a constructor.
        EXPECT_TRUE(coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, true, &error))
            << error.description().toStdString();
        main = std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::MainQueueConcurrencyType);
        main->setPersistentStoreCoordinator(coordinator);
    }
    OVManagedObject *insert(const char *entity) { return main->insertNewObjectForEntityForName(QString::fromLatin1(entity)); }
    // An empty format means no predicate, so all objects of the entity come back. No sort order is
    // set: callers that depend on order must build their own request.
    QList<OVManagedObject *> fetch(const char *entity, const QString &format = {}, const QVariantList &args = {}, OVError *error = nullptr)
    {
        OVFetchRequest r{QString::fromLatin1(entity)};
        if (!format.isEmpty())
            r.setPredicate(OVPredicate::predicateWithFormat(format, args));
        return main->executeFetchRequest(r, error);
    }
};

// Keeps the order of the list, so comparing the result also checks the order. The list must hold
// no null pointer.
QStringList titles(const QList<OVManagedObject *> &objects)
{
    QStringList out;
    for (OVManagedObject *o : objects)
        out << o->valueForKey(QStringLiteral("title")).toString();
    return out;
}

class StoreLayerTest : public TestAppHomeFixture
{
protected:
    QTemporaryDir dir;
    // googletest makes a new fixture object per test, so the directory is fresh and the file does
    // not exist until a test creates it.
    QString path() const { return dir.filePath(QStringLiteral("store.sqlite")); }
};
}

TEST_F(StoreLayerTest, ChildContextSaveReachesTheFileWithOrderAndInverses)
{
    {
        Stack stack(path());
        OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
        child.setParentContext(stack.main.get());
        // The child has a private queue, so its objects are used only inside blocks run there.
        // Waiting for the block makes it fine to capture locals by reference. An ASSERT in the
        // block leaves only the block, not the test.
        child.performBlockAndWait([&] {
            OVManagedObject *library = child.insertNewObjectForEntityForName(QStringLiteral("Library"));
            library->setValueForKey(QStringLiteral("City"), QStringLiteral("name"));
            for (const char *t : {"Charlie", "Alpha", "Bravo"}) {
                OVManagedObject *book = child.insertNewObjectForEntityForName(QStringLiteral("Book"));
                book->setValueForKey(QString::fromLatin1(t), QStringLiteral("title"));
                // Setting one side fills the other: here the book is added to the library, and
                // below the note is given its book. After reopening, both links are read from the
                // opposite side.
                library->addObjectForKey(book, QStringLiteral("books"));
                OVManagedObject *note = child.insertNewObjectForEntityForName(QStringLiteral("Note"));
                note->setObjectForKey(book, QStringLiteral("book"));
            }
            // Reordering an ordered relationship is kept.
            OVManagedObject *bravo = library->objectsForKey(QStringLiteral("books")).last();
            // The list is Charlie, Alpha, Bravo at this point. Inserting a member that is already
            // in it moves it instead of adding it twice, which gives Bravo, Charlie, Alpha.
            library->insertObjectForKey(bravo, 0, QStringLiteral("books"));
            library->setObjectForKey(bravo, QStringLiteral("featured"));
            OVError error;
            ASSERT_TRUE(child.save(&error)) << error.description().toStdString();
        });
        // The push reached the main context, not yet the file.
        EXPECT_TRUE(stack.main->hasChanges());
        EXPECT_EQ(Stack(dir.filePath(QStringLiteral("other.sqlite"))).fetch("Book").size(), 0);
        OVError error;
        ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
        EXPECT_FALSE(stack.main->hasChanges());
    }
    // A new coordinator and context over the same path, so whatever is read from here on comes
    // from the file.
    Stack reopened(path());
    const auto libraries = reopened.fetch("Library");
    ASSERT_EQ(libraries.size(), 1);
    OVManagedObject *library = libraries.first();
    EXPECT_EQ(library->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("City"));
    const auto books = library->objectsForKey(QStringLiteral("books"));
    EXPECT_EQ(titles(books), (QStringList{QStringLiteral("Bravo"), QStringLiteral("Charlie"), QStringLiteral("Alpha")}));
    // Pointers are compared, not titles: the same row reached through "featured" and through
    // "books" must be one object.
    EXPECT_EQ(library->objectForKey(QStringLiteral("featured")), books.first());
    for (OVManagedObject *book : books) {
        EXPECT_EQ(book->objectForKey(QStringLiteral("library")), library);
        const auto notes = book->objectsForKey(QStringLiteral("notes"));
        ASSERT_EQ(notes.size(), 1);
        EXPECT_EQ(notes.first()->objectForKey(QStringLiteral("book")), book);
    }
    // One object per row in a context.
    EXPECT_EQ(reopened.fetch("Book", QStringLiteral("title == 'Alpha'")).first(), books.last());
}

// A fetch two levels down sees what the nearest context holding an object holds (its unsaved
// value, not its deleted object), rows no context holds as they are in the file, and leaves the
// contexts above as they were (none registers objects on the child's behalf); a save back up
// through them then meets no conflict.
TEST_F(StoreLayerTest, AGrandchildFetchReadsThroughAnEmptyContextToTheNearestHolder)
{
    Stack stack(path());
    for (const char *t : {"Alpha", "Bravo", "Charlie", "Delta"})
        stack.insert("Book")->setValueForKey(QString::fromLatin1(t), QStringLiteral("title"));
    ASSERT_TRUE(stack.main->save());
    // Empties the context, so the fetch that follows registers only Alpha and Charlie. Bravo and
    // Delta are then held by no context and must be read from the file.
    stack.main->reset();
    for (OVManagedObject *book : stack.fetch("Book", QStringLiteral("title IN %@"), {QStringList{QStringLiteral("Alpha"), QStringLiteral("Charlie")}})) {
        if (book->valueForKey(QStringLiteral("title")).toString() == QLatin1String("Alpha"))
            book->setValueForKey(QStringLiteral("Alpha (changed)"), QStringLiteral("title"));
        else
            ASSERT_TRUE(stack.main->deleteObject(book));
    }
    // Main now holds a changed Alpha and a deleted Charlie. This count is compared after the
    // child's work to show that the fetch and the child's save registered nothing more here.
    const qsizetype heldInMain = stack.main->registeredObjects().size();

    OVManagedObjectContext middle(OVManagedObjectContext::PrivateQueueConcurrencyType);
    middle.setParentContext(stack.main.get());
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(&middle);
    child.performBlockAndWait([&] {
        OVFetchRequest request(QStringLiteral("Book"));
        // Pending changes are left out, yet "Alpha (changed)" is expected and Charlie is not:
        // unsaved state in a context above is part of what the child reads from, not a pending
        // change of its own.
        request.setIncludesPendingChanges(false);
        request.setSortDescriptors({OVSortDescriptor(QStringLiteral("title"), true)});
        const QList<OVManagedObject *> books = child.executeFetchRequest(request);
        EXPECT_EQ(titles(books), (QStringList{QStringLiteral("Alpha (changed)"), QStringLiteral("Bravo"), QStringLiteral("Delta")}));
        for (OVManagedObject *book : books)
            book->setValueForKey(book->valueForKey(QStringLiteral("title")).toString() + QStringLiteral("!"), QStringLiteral("title"));
        // The middle context only passes the fetch on. If it registered the books, it would hold a
        // copy of its own between the child and main.
        EXPECT_TRUE(middle.registeredObjects().isEmpty());
        OVError error;
        EXPECT_TRUE(child.save(&error)) << error.description().toStdString();
    });
    EXPECT_EQ(stack.main->registeredObjects().size(), heldInMain);
    // A save goes up one level at a time: child to middle, middle to main, main to the file. Each
    // is started on the queue of the context that saves.
    middle.performBlockAndWait([&] {
        OVError error;
        EXPECT_TRUE(middle.save(&error)) << error.description().toStdString();
    });
    ASSERT_TRUE(stack.main->save());
    Stack reopened(path());
    OVFetchRequest sorted(QStringLiteral("Book"));
    sorted.setSortDescriptors({OVSortDescriptor(QStringLiteral("title"), true)});
    // Charlie is missing because its deletion, pending in main all along, is saved together with
    // the three new titles.
    EXPECT_EQ(titles(reopened.main->executeFetchRequest(sorted)),
              (QStringList{QStringLiteral("Alpha (changed)!"), QStringLiteral("Bravo!"), QStringLiteral("Delta!")}));
}

TEST_F(StoreLayerTest, DeleteRulesCascadeNullifyAndDeny)
{
    Stack stack(path());
    OVManagedObject *library = stack.insert("Library");
    OVManagedObject *book = stack.insert("Book");
    OVManagedObject *other = stack.insert("Book");
    OVManagedObject *note = stack.insert("Note");
    OVManagedObject *shelf = stack.insert("Shelf");
    // Sets the whole list at once, and with it the "library" side of both books.
    library->setObjectsForKey({book, other}, QStringLiteral("books"));
    note->setObjectForKey(book, QStringLiteral("book"));
    shelf->setObjectForKey(library, QStringLiteral("library"));
    library->setObjectForKey(book, QStringLiteral("featured"));
    // A link without an inverse from a book that stays to the one deleted first.
    other->addObjectForKey(book, QStringLiteral("related"));
    ASSERT_TRUE(stack.main->save());

    // Book: its notes cascade, the library forgets it (nullify), links without an inverse read empty.
    ASSERT_TRUE(stack.main->deleteObject(book));
    // The rules act at once in memory, before any save. The deleted note can still be asked here;
    // after the save the test counts notes with a fetch and no longer touches the pointer.
    EXPECT_TRUE(note->isDeleted());
    EXPECT_EQ(library->objectsForKey(QStringLiteral("books")), QList<OVManagedObject *>{other});
    EXPECT_EQ(library->objectForKey(QStringLiteral("featured")), nullptr);
    EXPECT_TRUE(other->objectsForKey(QStringLiteral("related")).isEmpty());
    ASSERT_TRUE(stack.main->save());
    EXPECT_EQ(stack.fetch("Note").size(), 0);

    // The library is held by a shelf (deny): refused, nothing changes.
    OVError error;
    // The refusal has to come before anything is marked. The library's books would cascade, so a
    // rule applied halfway would leave "other" deleted and the context with changes.
    EXPECT_FALSE(stack.main->deleteObject(library, &error));
    EXPECT_FALSE(error.text().isEmpty());
    EXPECT_FALSE(library->isDeleted());
    EXPECT_FALSE(stack.main->hasChanges());
    ASSERT_TRUE(stack.main->deleteObject(shelf));
    // The shelf's deletion is still unsaved, but it already lifts the denial: the rule looks at
    // the state in the context, not at the file.
    ASSERT_TRUE(stack.main->deleteObject(library));
    EXPECT_TRUE(other->isDeleted());
    ASSERT_TRUE(stack.main->save());

    Stack reopened(path());
    for (const char *entity : {"Library", "Book", "Note", "Shelf"})
        EXPECT_EQ(reopened.fetch(entity).size(), 0) << entity;
    // The rows that referred to the deleted book without an inverse were cleared in the file too.
    sqlite3 *db = nullptr;
    // Read with SQLite directly, because a fetch returns objects and would not show a link row
    // left behind in the table.
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Z_Book_related", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST_F(StoreLayerTest, FetchIncludesUnsavedChangesWithSortAndWindow)
{
    Stack stack(path());
    for (const char *t : {"d", "b"}) {
        stack.insert("Book")->setValueForKey(QString::fromLatin1(t), QStringLiteral("title"));
    }
    stack.insert("Magazine")->setValueForKey(QStringLiteral("e"), QStringLiteral("title"));
    ASSERT_TRUE(stack.main->save());
    // From here the file holds b, d and the magazine e, while the context has a new "a" and has
    // renamed "d" to "c".
    stack.insert("Book")->setValueForKey(QStringLiteral("a"), QStringLiteral("title"));
    stack.fetch("Book", QStringLiteral("title == 'd'")).first()->setValueForKey(QStringLiteral("c"), QStringLiteral("title"));

    OVFetchRequest request(QStringLiteral("Item"));
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("title"))});
    // A request for Item takes in books and magazines. The unsaved "a" is sorted in among the
    // saved ones, and the renamed object stands at "c", its value in memory, not where the file's
    // "d" would put it.
    EXPECT_EQ(titles(stack.main->executeFetchRequest(request)), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("e")}));
    request.setFetchOffset(1);
    request.setFetchLimit(2);
    // Offset and limit cut the merged and sorted list a, b, c, e: skipping one and taking two
    // gives b, c. Cutting the file's rows first would give another window.
    EXPECT_EQ(titles(stack.main->executeFetchRequest(request)), (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    // The count respects the window as well, so it is 2 and not 4.
    EXPECT_EQ(stack.main->countForFetchRequest(request), 2);
    request.setIncludesSubentities(false);
    request.setEntityName(QStringLiteral("Book"));
    // A limit of 0 means no limit.
    request.setFetchLimit(0);
    request.setFetchOffset(0);
    request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("title != %@"), {QStringLiteral("d")}));
    // The renamed book is still "d" in the file but counts with its value in memory, "c". So a, b
    // and c match, and the count stays 3 once the save has brought the file level.
    EXPECT_EQ(stack.main->countForFetchRequest(request), 3);
    ASSERT_TRUE(stack.main->save());
    EXPECT_EQ(stack.main->countForFetchRequest(request), 3);

    // Distinct values and dictionary rows.
    stack.insert("Book")->setValueForKey(QStringLiteral("a"), QStringLiteral("title"));
    // The second "a" is unsaved, so saved and pending values are joined before duplicates are
    // dropped. The magazine's "e" is not a value of Book.
    QVariantList values = stack.main->distinctValuesForKeyPath(QStringLiteral("Book"), QStringLiteral("title"));
    // The values come in no promised order, so they are sorted before the comparison.
    std::sort(values.begin(), values.end(), [](const QVariant &x, const QVariant &y) { return x.toString() < y.toString(); });
    EXPECT_EQ(values, (QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
}

TEST_F(StoreLayerTest, BadKeyPathsAndFailedCountsAreClearErrors)
{
    Stack stack(path());
    stack.insert("Book");
    ASSERT_TRUE(stack.main->save());
    OVError error;
    // The result is an empty list both when nothing matches and when the request is bad. The error
    // tells them apart, and it names the key that was not found.
    EXPECT_TRUE(stack.fetch("Book", QStringLiteral("nosuch == 1"), {}, &error).isEmpty());
    EXPECT_TRUE(error.text().contains(QStringLiteral("nosuch"))) << error.text().toStdString();

    OVFetchRequest count(QStringLiteral("Book"));
    // The first step of this path is a real relationship and the second does not exist, so the
    // path has to be checked to its end.
    count.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("library.nosuch == %@"), {QStringLiteral("x")}));
    OVError countError;
    // A failed count is 0, like a count that finds nothing, so a caller who needs to know the
    // difference must look at the error.
    EXPECT_EQ(stack.main->countForFetchRequest(count, &countError), 0);
    EXPECT_FALSE(countError.title().isEmpty());

    OVError unknown;
    EXPECT_EQ(stack.main->countForFetchRequest(OVFetchRequest(QStringLiteral("Nothing")), &unknown), 0);
    EXPECT_FALSE(unknown.title().isEmpty());
    EXPECT_EQ(stack.main->insertNewObjectForEntityForName(QStringLiteral("Item")), nullptr); // abstract
}

TEST_F(StoreLayerTest, FailedSaveKeepsTheChanges)
{
    // Two stacks on one file hand out the same row numbers: the second save meets a row that
    // is already there and fails inside its transaction.
    Stack first(path());
    // Both stacks must be open before the first one saves. A stack opened afterwards would read
    // the highest key in the file and go on after it, and the two rows would not collide.
    Stack second(path());
    first.insert("Book")->setValueForKey(QStringLiteral("first"), QStringLiteral("title"));
    ASSERT_TRUE(first.main->save());

    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(second.main.get());
    child.performBlockAndWait([&] {
        // The object enters the second stack through a child, so the test covers an insert that
        // was pushed up and not made in the main context itself.
        child.insertNewObjectForEntityForName(QStringLiteral("Book"))->setValueForKey(QStringLiteral("second"), QStringLiteral("title"));
        ASSERT_TRUE(child.save());
    });
    OVError error;
    EXPECT_FALSE(second.main->save(&error));
    EXPECT_FALSE(error.title().isEmpty());
    // The insert must still be pending with its value, so that the caller can try again or save
    // elsewhere. The ASSERTs guard the first() call below against an empty list.
    ASSERT_TRUE(second.main->hasChanges());
    ASSERT_EQ(second.main->insertedObjects().size(), 1);
    EXPECT_EQ(second.main->insertedObjects().first()->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("second"));
    // A third stack sees only the first book: the failed transaction left no row behind.
    EXPECT_EQ(titles(Stack(path()).fetch("Book")), QStringList{QStringLiteral("first")});
}

TEST_F(StoreLayerTest, OlderStoreIsMigratedInPlace)
{
    {
        // A model of version 1 with just one entity, where "level" is a text. The enclosing block
        // closes this stack before the file is opened with the newer model.
        auto old = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
        old->addEntity(QStringLiteral("Shelf")).addAttribute(QStringLiteral("label"), Type::String).addAttribute(QStringLiteral("level"), Type::String);
        ASSERT_TRUE(old->finalize());
        Stack stack(path(), old);
        OVManagedObject *shelf = stack.main->insertNewObjectForEntityForName(QStringLiteral("Shelf"));
        shelf->setValueForKey(QStringLiteral("Top"), QStringLiteral("label"));
        shelf->setValueForKey(QStringLiteral("3rd floor"), QStringLiteral("level"));
        ASSERT_TRUE(stack.main->save());
    }
    // Version 2 differs in three ways that migration has to handle: "level" turns from text into a
    // number, "width" is new with a default of 1.5, and Lamp is a new entity.
    auto current = std::make_shared<OVManagedObjectModel>(QStringLiteral("2"));
    current->addEntity(QStringLiteral("Shelf"))
        .addAttribute(QStringLiteral("label"), Type::String)
        .addAttribute(QStringLiteral("level"), Type::Integer64)
        .addAttribute(QStringLiteral("width"), Type::Double, 1.5);
    current->addEntity(QStringLiteral("Lamp")).addAttribute(QStringLiteral("watts"), Type::Integer64);
    ASSERT_TRUE(current->finalize());
    EXPECT_FALSE(OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*current, OVPersistentStoreCoordinator::metadataForStoreAtPath(path())));

    // Refused untouched: the caller may copy the file as it was before migrating it.
    const auto storeBytes = [this] {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // Taken while no stack has the file open, so the bytes are those a caller would copy.
    const QByteArray beforeRefusal = storeBytes();
    auto strict = std::make_shared<OVPersistentStoreCoordinator>(current);
    OVError refused;
    // The false forbids migration, so opening must fail. The journal mode asked for also differs
    // from the WAL the file was written with. SQLite notes WAL in the file header, so applying the
    // new mode before refusing would change the bytes compared below.
    EXPECT_FALSE(strict->addSQLiteStore(path(), OVPersistentStoreCoordinator::JournalMode::Delete, false, &refused));
    EXPECT_EQ(refused.code(), 134100);
    EXPECT_EQ(storeBytes(), beforeRefusal);

    Stack stack(path(), current);
    const auto shelves = stack.fetch("Shelf");
    ASSERT_EQ(shelves.size(), 1);
    EXPECT_EQ(shelves.first()->valueForKey(QStringLiteral("label")).toString(), QStringLiteral("Top"));
    // The text "3rd floor" becomes 3: the leading digits are kept and the rest is dropped.
    EXPECT_EQ(shelves.first()->valueForKey(QStringLiteral("level")).toLongLong(), 3);
    // The row existed before the attribute did, so it is filled with the model's default.
    EXPECT_DOUBLE_EQ(shelves.first()->valueForKey(QStringLiteral("width")).toDouble(), 1.5);
    // Saving a Lamp works only if migration also created the place for the new entity.
    stack.main->insertNewObjectForEntityForName(QStringLiteral("Lamp"));
    EXPECT_TRUE(stack.main->save());
    // The file must now describe itself with the new model, or it would be migrated again at the
    // next opening.
    EXPECT_TRUE(OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*current, OVPersistentStoreCoordinator::metadataForStoreAtPath(path())));
}

TEST_F(StoreLayerTest, OpeningAddsMissingVersionColumnsAndGoesOnAfterTheHighestKeys)
{
    {
        // One row each in two tables. The stack is closed at the end of the block, so SQLite can
        // then alter the tables without another connection open.
        Stack stack(path());
        stack.insert("Shelf")->setValueForKey(QStringLiteral("Top"), QStringLiteral("label"));
        stack.insert("Note")->setValueForKey(QStringLiteral("first"), QStringLiteral("text"));
        ASSERT_TRUE(stack.main->save());
    }
    // As a file written before rows had versions, with keys left high by rows deleted since.
    QStringList tables;
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // Lists the tables that have a Z_OPT column by joining each table name with its column
        // list, so the test need not know the names. The outer query repeats the table condition
        // on the names the inner one returns.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                               "(SELECT m.name FROM sqlite_master AS m, pragma_table_info(m.name) AS c WHERE c.name = 'Z_OPT')",
                           -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            tables << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        // Shelf and Note have rows and must both be in the list; an empty list would make the
        // loops below check nothing.
        ASSERT_GE(tables.size(), 2);
        for (const QString &table : std::as_const(tables)) {
            const QByteArray sql = "ALTER TABLE \"" + table.toUtf8() + "\" DROP COLUMN Z_OPT";
            ASSERT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
            // Works because the filled tables hold one row each: a second row set to 41 would
            // break the uniqueness of the key. Tables without rows are not affected.
            const QByteArray raise = "UPDATE \"" + table.toUtf8() + "\" SET Z_PK = 41";
            ASSERT_EQ(sqlite3_exec(db, raise.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        }
        sqlite3_close(db);
    }

    Stack stack(path());
    ASSERT_EQ(stack.fetch("Shelf").size(), 1);
    OVManagedObject *shelf = stack.insert("Shelf");
    OVManagedObject *note = stack.insert("Note");
    ASSERT_TRUE(stack.main->save());
    // The next key is the highest in the file plus one, 41 + 1 = 42, and not the number of rows
    // plus one, which would be 2. Each of the two tables is counted for itself, so both reach 42.
    EXPECT_EQ(shelf->objectID().primaryKey(), 42);
    EXPECT_EQ(note->objectID().primaryKey(), 42);
    EXPECT_EQ(stack.fetch("Shelf").size(), 2);
    EXPECT_EQ(stack.fetch("Note").size(), 2);
    // Every table has its version column again.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(path().toUtf8().constData(), &db), SQLITE_OK);
    for (const QString &table : std::as_const(tables)) {
        // The result is not looked at: the statement cannot even be prepared if the column is
        // missing, so SQLITE_OK is the proof that it is back.
        const QByteArray sql = "SELECT MIN(Z_OPT) FROM \"" + table.toUtf8() + "\"";
        EXPECT_EQ(sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << table.toStdString();
    }
    sqlite3_close(db);
}

TEST_F(StoreLayerTest, ANonStoreFileIsRefused)
{
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a database, just some text that is long enough to be looked at");
    // Closed first, so that the text is on disk when the coordinator opens the file.
    f.close();
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(libraryModel());
    OVError error;
    EXPECT_FALSE(coordinator->addSQLiteStore(path(), OVPersistentStoreCoordinator::JournalMode::WAL, true, &error));
    EXPECT_FALSE(error.title().isEmpty());
    // A refused file must not stay attached: the coordinator is as empty as before.
    EXPECT_FALSE(coordinator->hasStore());
}

TEST_F(StoreLayerTest, ChildContextsWorkOnTheirQueuesAtTheSameTime)
{
    Stack stack(path());
    OVManagedObject *library = stack.insert("Library");
    ASSERT_TRUE(stack.main->save());
    // Objects belong to their context, so the children are given the identifier, which can be
    // copied, and look up an object of their own.
    const OVManagedObjectID libraryID = library->objectID();
    // The contexts are held by pointer, so their addresses stay the same while the vector grows;
    // the blocks capture these addresses.
    std::vector<std::unique_ptr<OVManagedObjectContext>> children;
    for (int c = 0; c < 4; ++c) {
        children.push_back(std::make_unique<OVManagedObjectContext>(OVManagedObjectContext::PrivateQueueConcurrencyType));
        children.back()->setParentContext(stack.main.get());
    }
    std::atomic<int> failures{0};
    for (int c = 0; c < 4; ++c) {
        OVManagedObjectContext *child = children[size_t(c)].get();
        // Returns at once, so the four blocks can overlap. The counter is captured by reference
        // and must outlive them, which the waiting loop further down ensures.
        child->performBlock([child, c, libraryID, &failures] {
            OVManagedObject *lib = child->objectWithID(libraryID);
            for (int i = 0; i < 100; ++i) {
                OVManagedObject *book = child->insertNewObjectForEntityForName(QStringLiteral("Book"));
                book->setValueForKey(QStringLiteral("%1-%2").arg(c).arg(i), QStringLiteral("title"));
                book->setObjectForKey(lib, QStringLiteral("library"));
                // Saves after i = 9, 19, ..., 99, ten times per child. The last save falls on the
                // last book, so nothing is left pending when the block ends.
                if (i % 10 == 9 && !child->save())
                    ++failures;
            }
        });
    }
    // Meanwhile the main thread keeps reading.
    for (int i = 0; i < 20; ++i)
        stack.main->countForFetchRequest(OVFetchRequest(QStringLiteral("Book")));
    // The queue runs its blocks in order, so an empty block that is waited for ends only after the
    // long one before it.
    for (auto &child : children)
        child->performBlockAndWait([] {});
    EXPECT_EQ(failures.load(), 0);
    ASSERT_TRUE(stack.main->save());
    // All children added to the same library, each knowing only its own books. The main context
    // has to join these additions, 4 × 100 = 400; had one child's list replaced another's, fewer
    // would remain.
    EXPECT_EQ(library->objectsForKey(QStringLiteral("books")).size(), 400);
    EXPECT_EQ(Stack(path()).fetch("Book", QStringLiteral("library != nil")).size(), 400);
}

// An object holds only the attribute values that are set: values set in any order, across more
// attributes than one word of presence bits, cleared, replaced, saved through a child, read back
// from the file, and changed and rolled back, read as they would from a slot per attribute.
TEST_F(StoreLayerTest, SparseAttributeValuesReadBackAsSetAcrossSavesAndRollbacks)
{
    // With 64 presence bits to a word, 70 attributes need a second word that holds numbers 64 to
    // 69.
    constexpr int kAttributes = 70;
    // Builds the model anew for each stack, always with the same version and attributes, so
    // reopening finds a matching file. Every third attribute is a number and the others are texts,
    // which mixes the two forms within each word.
    const auto wideModel = [] {
        auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
        OVEntityDescription &wide = model->addEntity(QStringLiteral("Wide"));
        for (int i = 0; i < kAttributes; ++i)
            wide.addAttribute(QStringLiteral("a%1").arg(i), i % 3 == 0 ? Type::Integer64 : Type::String);
        OVError error;
        EXPECT_TRUE(model->finalize(&error)) << error.description().toStdString();
        return model;
    };
    const auto key = [](int i) { return QStringLiteral("a%1").arg(i); };
    // The round tells a replaced value from the first one: attribute 30 gives 3000 in round 0 and
    // 3001 in round 1, attribute 1 gives "v1.0" and "v1.2" in rounds 0 and 2.
    const auto valueFor = [](int i, int round) {
        return i % 3 == 0 ? QVariant(qint64(i * 100 + round)) : QVariant(QStringLiteral("v%1.%2").arg(i).arg(round));
    };
    // Set, then cleared or replaced: the values expected afterwards.
    QHash<int, QVariant> expected;
    {
        Stack stack(path(), wideModel());
        OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
        child.setParentContext(stack.main.get());
        child.performBlockAndWait([&] {
            OVManagedObject *o = child.insertNewObjectForEntityForName(QStringLiteral("Wide"));
            // The order jumps between both words and their edges, 0, 63, 64 and 69, so most values
            // must be placed before or between ones already held.
            for (int i : {69, 0, 64, 63, 5, 1, 68, 30, 65})
                o->setValueForKey(valueFor(i, 0), key(i));
            o->setValueForKey(QVariant(), key(64));     // the first of the second word
            o->setValueForKey(QVariant(), key(0));      // the first of all
            o->setValueForKey(valueFor(30, 1), key(30)); // replaced in place
            o->setValueForKey(QStringLiteral(""), key(2)); // an empty text is a value
            for (int i : {69, 63, 5, 1, 68, 65})
                expected.insert(i, valueFor(i, 0));
            expected.insert(30, valueFor(30, 1));
            expected.insert(2, QStringLiteral(""));
            // Asks for all 70 and not just those set, so a value that slipped to a neighbouring
            // attribute is noticed.
            for (int i = 0; i < kAttributes; ++i)
                EXPECT_EQ(o->valueForKey(key(i)), expected.value(i)) << "attribute " << i;
            OVError error;
            ASSERT_TRUE(child.save(&error)) << error.description().toStdString();
        });
        OVError error;
        ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
    }
    Stack reopened(path(), wideModel());
    const auto objects = reopened.fetch("Wide");
    ASSERT_EQ(objects.size(), 1);
    OVManagedObject *o = objects.first();
    // Compared as text, in which an unset attribute and an empty text look alike; whether a
    // cleared one is really unset is asked separately.
    for (int i = 0; i < kAttributes; ++i)
        EXPECT_EQ(o->valueForKey(key(i)).toString(), expected.value(i).toString()) << "attribute " << i << " read back";
    EXPECT_FALSE(o->valueForKey(key(64)).isValid());
    // Changes over both words, undone by a rollback.
    o->setValueForKey(valueFor(64, 2), key(64));
    o->setValueForKey(QVariant(), key(69));
    o->setValueForKey(valueFor(1, 2), key(1));
    EXPECT_EQ(o->valueForKey(key(64)), valueFor(64, 2));
    EXPECT_FALSE(o->valueForKey(key(69)).isValid());
    // The object itself stays in use after the rollback; only its values go back to those read
    // from the file, 6900 for attribute 69 and "v1.0" for attribute 1.
    reopened.main->rollback();
    EXPECT_FALSE(o->valueForKey(key(64)).isValid());
    EXPECT_EQ(o->valueForKey(key(69)).toLongLong(), valueFor(69, 0).toLongLong());
    EXPECT_EQ(o->valueForKey(key(1)), valueFor(1, 0));
}

// Values are held packed: each reads back as the value that was set, of the same type, whatever
// its form (short and long texts, Latin-1 or not, small and large numbers, truth values, dates),
// while a neighbour's value is replaced by longer and shorter ones, and again from the file.
TEST_F(StoreLayerTest, PackedValuesReadBackWithTheirTypeAsValuesAroundThemChange)
{
    // The last three digits are milliseconds, so a date kept only to the second would not compare
    // equal.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(1709616600123, Qt::UTC);
    // One attribute with one value per case. Neighbouring cases sit on either side of a size step,
    // such as 64 and 65 characters or 127 and 128, and at both ends of qint64. "rating" appears
    // with an integer and with a fraction, since a Number attribute must keep whichever it was
    // given.
    const struct
    {
        const char *key;
        QVariant value;
    } cases[] = {
        {"title", QStringLiteral("")},
        {"title", QStringLiteral("Zürich Ops")},
        {"title", QStringLiteral("Жуковский ✈ 𝄞")},
        {"title", QString(64, QLatin1Char('x'))},
        {"title", QString(65, QLatin1Char('y'))},
        {"title", QString(300, QChar(0x416))},
        {"pages", QVariant::fromValue<qint64>(0)},
        {"pages", QVariant::fromValue<qint64>(-128)},
        {"pages", QVariant::fromValue<qint64>(127)},
        {"pages", QVariant::fromValue<qint64>(128)},
        {"pages", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::min())},
        {"pages", QVariant::fromValue<qint64>(std::numeric_limits<qint64>::max())},
        {"price", QVariant(-1.5e300)},
        {"flag", QVariant(true)},
        {"flag", QVariant(false)},
        {"created", QVariant(when)},
        {"rating", QVariant::fromValue<qint64>(-7)},
        {"rating", QVariant(2.5)},
        {"price", QVariant(3.0)},
    };
    // The type is compared as well, because QVariant treats numbers of different types as equal
    // when their values are: the double 3.0 equals the integer 3.
    const auto same = [](const QVariant &got, const QVariant &want) {
        return got.typeId() == want.typeId() && got == want;
    };
    QList<OVManagedObjectID> ids;
    {
        Stack stack(path());
        for (const auto &c : cases) {
            OVManagedObject *book = stack.insert("Book");
            // "isbn" is set before the tested value and changed four times after it, so the tested
            // value has to survive both its own arrival beside another one and the changes that
            // follow.
            book->setValueForKey(QStringLiteral("before"), QStringLiteral("isbn"));
            book->setValueForKey(c.value, QString::fromLatin1(c.key));
            // The last attribute's value grows, shrinks, goes and comes back after the value.
            for (const QVariant &isbn : {QVariant(QStringLiteral("a much longer text")), QVariant(QStringLiteral("x")), QVariant(),
                                         QVariant(QStringLiteral("after"))})
                book->setValueForKey(isbn, QStringLiteral("isbn"));
            EXPECT_TRUE(same(book->valueForKey(QString::fromLatin1(c.key)), c.value)) << c.key << " " << c.value.toString().toStdString();
            EXPECT_EQ(book->valueForKey(QStringLiteral("isbn")).toString(), QStringLiteral("after"));
            // Taken before the save. The later parts find the rows by this primary key, so it has
            // to be the one the row gets in the file.
            ids << book->objectID();
        }
        OVError error;
        ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
    }
    Stack reopened(path());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // The identifier is made from the key and the Book entity of the reopened stack's own
        // model, since the saved identifiers refer to the model of the first stack.
        OVManagedObject *book = reopened.main->existingObjectWithID(OVManagedObjectID(reopened.coordinator->managedObjectModel()->entityNamed(QStringLiteral("Book")), ids[i].primaryKey()));
        ASSERT_TRUE(book);
        const QVariant got = book->valueForKey(QString::fromLatin1(cases[i].key));
        EXPECT_EQ(got, cases[i].value) << cases[i].key << " read back";
        EXPECT_EQ(book->valueForKey(QStringLiteral("isbn")).toString(), QStringLiteral("after"));
    }
    // A fetch packs most values straight from the file: each value, and each one around it, comes
    // back with its type, in a context of its own, as it did after the save.
    Stack fetched(path());
    const QList<OVManagedObject *> books = fetched.fetch("Book");
    ASSERT_EQ(books.size(), ids.size());
    for (const OVManagedObject *book : books) {
        // The fetch has no sort order, so each book finds its case through its primary key. An
        // unknown key gives -1, which must not be used as an index into the cases.
        const qsizetype i = ids.indexOf(OVManagedObjectID(ids.first().entity(), book->objectID().primaryKey()));
        ASSERT_GE(i, 0);
        for (const char *key : {"title", "pages", "price", "flag", "created", "rating"}) {
            const QVariant got = book->valueForKey(QString::fromLatin1(key));
            // The keys are C strings, so their text has to be compared; == would compare
            // addresses.
            if (qstrcmp(key, cases[i].key) == 0)
                EXPECT_TRUE(same(got, cases[i].value)) << key << " fetched: " << got.toString().toStdString();
            else if (qstrcmp(key, "pages") == 0)
                EXPECT_TRUE(same(got, QVariant::fromValue<qint64>(0))) << "the default beside " << cases[i].key;
            else
                EXPECT_FALSE(got.isValid()) << key << " beside " << cases[i].key;
        }
        EXPECT_TRUE(same(book->valueForKey(QStringLiteral("isbn")), QVariant(QStringLiteral("after"))));
    }
}

// A context finds each of its many objects by identifier, also after others among them went
// (the slots they leave are closed up without losing the objects behind them).
TEST_F(StoreLayerTest, AContextFindsEachOfThousandsOfObjectsAfterManyOthersWent)
{
    Stack stack(path());
    QList<OVManagedObject *> notes;
    // Of the 5000 notes those with i % 3 == 1 stay, 1667 in all, and the other 3333 are deleted.
    // The gaps are thus spread evenly among the objects that remain.
    for (int i = 0; i < 5000; ++i)
        notes << stack.insert("Note");
    for (int i = 0; i < notes.size(); ++i)
        if (i % 3 != 1) {
            ASSERT_TRUE(stack.main->deleteObject(notes[i]));
        }
    OVError error;
    ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
    qsizetype kept = 0;
    for (int i = 0; i < notes.size(); ++i) {
        // The addresses of the deleted ones, which the context no longer holds, asked first.
        if (i % 3 != 1) {
            // The save may have freed the deleted note, so its pointer serves here only as an
            // address to look up. It is never followed, and its identifier is not asked for.
            EXPECT_FALSE(stack.main->holdsObject(notes[i])) << i;
            continue;
        }
        ++kept;
        // The lookup must return the very same object and not a new one for the same row.
        EXPECT_EQ(stack.main->objectWithID(notes[i]->objectID()), notes[i]) << i;
        EXPECT_TRUE(stack.main->holdsObject(notes[i]));
    }
    // Shows the other direction: besides the kept notes nothing is registered any more.
    EXPECT_EQ(stack.main->registeredObjects().size(), kept);
    // Objects made after the first question are held too, and one deleted after it is not.
    OVManagedObject *later = stack.insert("Note");
    EXPECT_TRUE(stack.main->holdsObject(later));
    ASSERT_TRUE(stack.main->deleteObject(later));
    ASSERT_TRUE(stack.main->save());
    // The object is deleted and saved after holdsObject() has already answered for it, so an
    // earlier answer must not be remembered.
    EXPECT_FALSE(stack.main->holdsObject(later));
    // Objects read from the file join them, one per row.
    EXPECT_EQ(stack.fetch("Note").size(), kept);
    EXPECT_EQ(stack.main->registeredObjects().size(), kept);
}

TEST_F(StoreLayerTest, AFaultFilledFromAContextAboveTakesItsUnsavedValuesAndKeys)
{
    Stack stack(path());
    OVManagedObject *library = stack.insert("Library");
    library->setValueForKey(QStringLiteral("Old"), QStringLiteral("name"));
    OVManagedObject *first = stack.insert("Book");
    first->setValueForKey(QStringLiteral("First"), QStringLiteral("title"));
    OVManagedObject *second = stack.insert("Book");
    second->setValueForKey(QStringLiteral("Second"), QStringLiteral("title"));
    library->setObjectForKey(first, QStringLiteral("featured"));
    OVManagedObject *gone = stack.insert("Book");
    gone->setValueForKey(QStringLiteral("Gone"), QStringLiteral("title"));
    ASSERT_TRUE(stack.main->save());
    // Unsaved in the main context: a new name, another featured book, a deleted book.
    library->setValueForKey(QStringLiteral("New"), QStringLiteral("name"));
    // The name goes from "Old" to "New", then to nothing, then to the long text, all unsaved. The
    // child must see only the last of these.
    library->setValueForKey(QVariant(), QStringLiteral("name"));
    // Longer than a value kept in the object's own block: the filled copy needs one of its own.
    const QString newer = QStringLiteral("Newer library of the fleet's manuals \u00e9dition \u2708 ").repeated(3);
    library->setValueForKey(newer, QStringLiteral("name"));
    library->setObjectForKey(second, QStringLiteral("featured"));
    // The identifiers are taken while both objects are still there; the child can be given nothing
    // else, as the pointers belong to the main context.
    const OVManagedObjectID libraryID = library->objectID(), goneID = gone->objectID();
    ASSERT_TRUE(stack.main->deleteObject(gone));

    // Nothing is ever fetched into the middle context before the child asks, so the values have to
    // come through it from main.
    OVManagedObjectContext middle(OVManagedObjectContext::PrivateQueueConcurrencyType);
    middle.setParentContext(stack.main.get());
    OVManagedObjectContext child(OVManagedObjectContext::PrivateQueueConcurrencyType);
    child.setParentContext(&middle);
    child.performBlockAndWait([&] {
        // Asking by identifier gives an object without values yet; reading the name below is what
        // fills it.
        OVManagedObject *fault = child.objectWithID(libraryID);
        ASSERT_NE(fault, nullptr);
        EXPECT_EQ(fault->valueForKey(QStringLiteral("name")).toString(), newer);
        // Follows a relationship changed but not saved above: main points at the second book while
        // the file still names the first.
        OVManagedObject *featured = fault->objectForKey(QStringLiteral("featured"));
        ASSERT_NE(featured, nullptr);
        EXPECT_EQ(featured->valueForKey(QStringLiteral("title")).toString(), QStringLiteral("Second"));
        // A change made over the filled values goes up without a conflict.
        fault->setValueForKey(QStringLiteral("Child"), QStringLiteral("name"));
        OVError error;
        EXPECT_TRUE(child.save(&error)) << error.description().toStdString();
        // The deleted book answers no values.
        OVManagedObject *deleted = child.objectWithID(goneID);
        // Both answers are allowed, no object at all or one without a title. What may not happen
        // is that the file's "Gone" shows through the deletion pending in main.
        EXPECT_TRUE(deleted == nullptr || !deleted->valueForKey(QStringLiteral("title")).isValid());
    });
    middle.performBlockAndWait([&] {
        OVError error;
        EXPECT_TRUE(middle.save(&error)) << error.description().toStdString();
    });
    // The same object the test has held since the start receives the child's name, without being
    // fetched again.
    EXPECT_EQ(library->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Child"));
    ASSERT_TRUE(stack.main->save());
    Stack reopened(path());
    const QList<OVManagedObject *> libraries = reopened.fetch("Library");
    ASSERT_EQ(libraries.size(), 1);
    EXPECT_EQ(libraries.first()->valueForKey(QStringLiteral("name")).toString(), QStringLiteral("Child"));
    EXPECT_EQ(titles({libraries.first()->objectForKey(QStringLiteral("featured"))}), QStringList{QStringLiteral("Second")});
    // Three books were made and one was deleted, and the work in the child brought none back.
    EXPECT_EQ(reopened.fetch("Book").size(), 2);
}

// A long ordered list is saved by writing only the positions that differ from the file's. The
// file must still hold each member at its place, numbered from 0 without gaps, whatever the edit
// and also when another store connection reordered the list after this context read it.
TEST_F(StoreLayerTest, ALongOrderedListKeepsEveryPlaceThroughEditsAndAnotherSaveInBetween)
{
    using Edit = std::function<void(QStringList *expected, OVManagedObject *library, OVManagedObjectContext *context)>;
    auto newBook = [](OVManagedObjectContext *context) {
        OVManagedObject *book = context->insertNewObjectForEntityForName(QStringLiteral("Book"));
        book->setValueForKey(QStringLiteral("New"), QStringLiteral("title"));
        return book;
    };
    const struct
    {
        const char *name;
        bool reversedByAnotherConnection;
        Edit edit;
    } cases[] = {
        {"append", false, [&](QStringList *e, OVManagedObject *l, OVManagedObjectContext *c) {
             l->addObjectForKey(newBook(c), QStringLiteral("books"));
             e->append(QStringLiteral("New"));
         }},
        {"insert in the middle", false, [&](QStringList *e, OVManagedObject *l, OVManagedObjectContext *c) {
             l->insertObjectForKey(newBook(c), 20, QStringLiteral("books"));
             e->insert(20, QStringLiteral("New"));
         }},
        {"remove", false, [&](QStringList *e, OVManagedObject *l, OVManagedObjectContext *) {
             l->removeObjectForKey(l->objectsForKey(QStringLiteral("books")).at(10), QStringLiteral("books"));
             e->removeAt(10);
         }},
        {"last to first", false, [&](QStringList *e, OVManagedObject *l, OVManagedObjectContext *) {
             // Inserting a member already in the list moves it. All other places shift by one, so
             // this small edit changes 40 positions.
             l->insertObjectForKey(l->objectsForKey(QStringLiteral("books")).last(), 0, QStringLiteral("books"));
             e->prepend(e->takeLast());
         }},
        {"append over another's reorder", true, [&](QStringList *e, OVManagedObject *l, OVManagedObjectContext *c) {
             l->addObjectForKey(newBook(c), QStringLiteral("books"));
             e->append(QStringLiteral("New"));
         }},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("store.sqlite"));
        QStringList expected;
        {
            Stack stack(file);
            OVManagedObject *library = stack.insert("Library");
            for (int i = 0; i < 40; ++i) {
                OVManagedObject *book = stack.insert("Book");
                // Numbers are padded to two digits, giving B00 to B39, so each title shows the
                // place it started from.
                expected << QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'));
                book->setValueForKey(expected.last(), QStringLiteral("title"));
                library->addObjectForKey(book, QStringLiteral("books"));
            }
            OVError error;
            ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
            // A context that read the list, as the file held it then.
            OVManagedObjectContext reader(OVManagedObjectContext::MainQueueConcurrencyType);
            reader.setPersistentStoreCoordinator(stack.coordinator);
            OVFetchRequest request(QStringLiteral("Library"));
            OVManagedObject *read = reader.executeFetchRequest(request, &error).value(0);
            ASSERT_NE(read, nullptr);
            // This read has to happen before the other connection saves. It fixes the order the
            // reader knows; read later, the list would already be reversed and the case would test
            // nothing.
            ASSERT_EQ(titles(read->objectsForKey(QStringLiteral("books"))), expected);
            if (tc.reversedByAnotherConnection) {
                // A stack of its own, with its own coordinator, so the reader is not told that the
                // rows have changed.
                Stack other(file);
                OVManagedObject *theirs = other.fetch("Library").value(0);
                ASSERT_NE(theirs, nullptr);
                QList<OVManagedObject *> reversed = theirs->objectsForKey(QStringLiteral("books"));
                std::reverse(reversed.begin(), reversed.end());
                theirs->setObjectsForKey(reversed, QStringLiteral("books"));
                ASSERT_TRUE(other.main->save(&error)) << error.description().toStdString();
            }
            tc.edit(&expected, read, &reader);
            // The reader's order wins as a whole. After the reversal B00 stands at 39 in the file
            // while the reader has it at 0 and never moved it. Writing only the appended book
            // would leave the old members reversed, so the differences must be taken against what
            // the file holds now.
            ASSERT_TRUE(reader.save(&error)) << error.description().toStdString();
        }
        Stack reopened(file);
        OVManagedObject *library = reopened.fetch("Library").value(0);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(titles(library->objectsForKey(QStringLiteral("books"))), expected);
        // The file's own numbers: 0, 1, 2, ... in the list's order.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(file.toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *st = nullptr;
        // The place in the list is kept with each book, beside the library it belongs to. A
        // removed book has no library any more and drops out of the query.
        ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT title, Z_ORD_library FROM Item WHERE library IS NOT NULL ORDER BY Z_ORD_library", -1, &st, nullptr),
                  SQLITE_OK);
        QStringList stored;
        int position = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Counts up with the rows, so a gap, a duplicate or a start other than 0 fails. After
            // "remove" the 39 books left must be numbered 0 to 38.
            EXPECT_EQ(sqlite3_column_int(st, 1), position++);
            stored << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        EXPECT_EQ(stored, expected);
    }
}

// Reading a to-many for many owners at once settles the owners the file names no member for
// without reading them: whether none, a few or most owners hold members, each owner ends up with
// the members a read of its own gives.
TEST_F(StoreLayerTest, ARelationshipReadForManyOwnersGivesEachItsOwnMembersWhetherFewOrMostHoldAny)
{
    // A small model with two to-many relationships: "notes" has an inverse on the member and
    // "tags" has none, so both ways of finding an owner's members are read.
    auto model = std::make_shared<OVManagedObjectModel>(QStringLiteral("1"));
    model->addEntity(QStringLiteral("Owner"))
        .addAttribute(QStringLiteral("title"), Type::String)
        .addRelationship(QStringLiteral("notes"), Kind::ToMany, QStringLiteral("Note"), QStringLiteral("owner"), Rule::Cascade)
        .addRelationship(QStringLiteral("tags"), Kind::ToMany, QStringLiteral("Tag"), {}, Rule::NoAction);
    model->addEntity(QStringLiteral("Note"))
        .addAttribute(QStringLiteral("title"), Type::String)
        .addRelationship(QStringLiteral("owner"), Kind::ToOne, QStringLiteral("Owner"), QStringLiteral("notes"));
    model->addEntity(QStringLiteral("Tag")).addAttribute(QStringLiteral("title"), Type::String);
    OVError modelError;
    ASSERT_TRUE(model->finalize(&modelError)) << modelError.description().toStdString();
    constexpr int kOwners = 12;
    const struct
    {
        const char *name;
        QList<int> membersOf;  // members per owner, by owner
    } cases[] = {
        {"none", QList<int>(kOwners, 0)},
        {"a few", {0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0}},
        {"most", {1, 1, 1, 1, 1, 0, 1, 1, 3, 1, 1, 1}},
    };
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.name);
        QTemporaryDir caseDir;
        const QString file = caseDir.filePath(QStringLiteral("store.sqlite"));
        Stack stack(file, model);
        for (int o = 0; o < kOwners; ++o) {
            OVManagedObject *owner = stack.insert("Owner");
            owner->setValueForKey(QStringLiteral("O%1").arg(o), QStringLiteral("title"));
            // Each member counted gives the owner one note and one tag, so both relationships have
            // the same spread of empty and filled owners.
            for (int m = 0; m < tc.membersOf[o]; ++m) {
                OVManagedObject *note = stack.insert("Note");
                note->setValueForKey(QStringLiteral("N%1.%2").arg(o).arg(m), QStringLiteral("title"));
                note->setObjectForKey(owner, QStringLiteral("owner"));
                OVManagedObject *tag = stack.insert("Tag");
                tag->setValueForKey(QStringLiteral("T%1.%2").arg(o).arg(m), QStringLiteral("title"));
                owner->addObjectForKey(tag, QStringLiteral("tags"));
            }
        }
        OVError error;
        ASSERT_TRUE(stack.main->save(&error)) << error.description().toStdString();
        // Reads the members of each owner in a new context, so no result of an earlier call is
        // already held there. The prefetch is the only difference between the two ways of calling
        // it, and the results can be compared directly.
        auto membersByOwner = [&](bool together) {
            OVManagedObjectContext context(OVManagedObjectContext::MainQueueConcurrencyType);
            context.setPersistentStoreCoordinator(stack.coordinator);
            OVFetchRequest request(QStringLiteral("Owner"));
            OVError fetchError;
            const QList<OVManagedObject *> owners = context.executeFetchRequest(request, &fetchError);
            if (together) {
                context.prefetchRelationship(owners, QStringLiteral("notes"));
                context.prefetchRelationship(owners, QStringLiteral("tags"));
            }
            QMap<QString, QStringList> out;
            for (OVManagedObject *owner : owners) {
                // A to-many has no order, so the names are sorted. Notes start with N and tags
                // with T and carry the owner's number, so a member given to the wrong owner shows.
                QStringList names = titles(owner->objectsForKey(QStringLiteral("notes"))) + titles(owner->objectsForKey(QStringLiteral("tags")));
                names.sort();
                out.insert(owner->valueForKey(QStringLiteral("title")).toString(), names);
            }
            return out;
        };
        const QMap<QString, QStringList> alone = membersByOwner(false);
        ASSERT_EQ(alone.size(), kOwners);
        // Checks the baseline before it is used: owner 3 has 0, 2 or 1 members in the three cases,
        // which makes 0, 4 or 2 names with notes and tags together.
        EXPECT_EQ(alone.value(QStringLiteral("O3")).size(), tc.membersOf[3] * 2);
        EXPECT_EQ(membersByOwner(true), alone);
    }
}
