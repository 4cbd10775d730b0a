// Dictionary fetches over to-one key paths are read from the store in one query; their rows must
// be what the objects themselves answer, missing related objects, repeats, order and window
// included, and unsaved changes of the context must still show.
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVDatastoreModel.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"

#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {
// Runs dictionary fetches against a small SQLite store and compares them with a slow reference.
// SetUp saves six documents, their versions, a folder and two favourites; fromObjects then answers
// a request by walking the objects, and render turns both results into text that can be compared.
// Contexts share only the coordinator, so each new one sees what was saved and none of another's
// pending changes. The later tests change objects without saving, read through a child context,
// and ask for key paths that a join can't serve.
class DictionaryFetchTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
        ASSERT_TRUE(coordinator->addSQLiteStore(dir.filePath(QStringLiteral("d.sqlite")), OVPersistentStoreCoordinator::JournalMode::WAL, true));
        auto c = newContext();
        Folder *folder = Folder::insertNewObjectInContext(c.get());
        folder->setFolderID(QStringLiteral("F"));
        // Hashes with a repeat, a version without a hash, a document without a current version,
        // and one whose current version is deleted (the relationship has no inverse, so the
        // document still names the gone row).
        struct D { const char *id; const char *hash; bool version; bool downloaded; bool inFolder; };
        const QList<D> docs{{"a", "h1", true, true, true}, {"b", "h1", true, true, false}, {"c", nullptr, true, false, true},
                            {"d", nullptr, false, false, false}, {"e", "h2", true, true, false}, {"f", "h3", true, false, true}};
        // Will point to the version of "f", which is deleted after the first save.
        DocumentVersion *gone = nullptr;
        for (const D &d : docs) {
            Document *doc = Document::insertNewObjectInContext(c.get());
            doc->setFileID(QString::fromLatin1(d.id));
            doc->setDisplayName(QStringLiteral("Doc %1").arg(QString::fromLatin1(d.id)));
            if (d.inFolder)
                doc->setParentFolder(folder);
            if (!d.version)
                continue;
            DocumentVersion *v = DocumentVersion::insertNewObjectInContext(c.get());
            // Without a hash the attribute stays nil; setting an empty string instead would make a
            // different value.
            if (d.hash)
                v->setFileHash(QString::fromLatin1(d.hash));
            v->setIsDownloaded(d.downloaded);
            doc->addVersionsObject(v);
            doc->setLastVersion(v);
            if (QLatin1String(d.id) == QLatin1String("f"))
                gone = v;
        }
        Favorite *favorite = Favorite::insertNewObjectInContext(c.get());
        favorite->setType(QStringLiteral("Document"));
        favorite->setRefEntity(documentWithFileID(c.get(), "a"));
        // A favourite with no refEntity, to cover a missing object at the start of a key path.
        Favorite *unlinked = Favorite::insertNewObjectInContext(c.get());
        unlinked->setType(QStringLiteral("none"));
        // Two saves are needed: the first writes the reference from "f" to its version, the second
        // removes the version's row and leaves that reference dangling. Deleting before the first
        // save would never put it in the store.
        ASSERT_TRUE(c->save());
        ASSERT_TRUE(c->deleteObject(gone));
        ASSERT_TRUE(c->save());
    }

    // Scans all documents of the context and returns null when no fileID matches. The object
    // belongs to the context passed in.
    static Document *documentWithFileID(OVManagedObjectContext *c, const char *fileID)
    {
        for (OVManagedObject *o : c->fetchObjectsForEntityName(Document::entityName()))
            if (static_cast<Document *>(o)->fileID() == QLatin1String(fileID))
                return static_cast<Document *>(o);
        return nullptr;
    }

    std::unique_ptr<OVManagedObjectContext> newContext()
    {
        auto c = std::make_unique<OVManagedObjectContext>();
        c->setPersistentStoreCoordinator(coordinator);
        return c;
    }

    // What the objects answer for the request, worked out one object at a time.
    static QList<QVariantMap> fromObjects(OVManagedObjectContext *c, const OVFetchRequest &request)
    {
        // A copy, so that entity, condition and sort order stay the same while the result type and
        // window change.
        OVFetchRequest objects = request;
        objects.setResultType(OVFetchRequest::ResultType::ManagedObject);
        // The window is lifted here and applied at the end, because it counts rows after
        // duplicates are removed. Applied to the objects, an offset of 1 would skip document "a"
        // and still return "h1" from "b".
        objects.setFetchLimit(0);
        objects.setFetchOffset(0);
        QList<QVariantMap> rows;
        QList<QVariantMap> seen;
        for (OVManagedObject *o : c->executeFetchRequest(objects)) {
            QVariantMap row;
            for (const QString &path : request.propertiesToFetch()) {
                QVariant v = o->valueForKeyPath(path);
                // A dictionary row names a related object by its ID, so the reference has to do
                // the same.
                if (v.typeId() == qMetaTypeId<OVManagedObject *>())
                    v = QVariant::fromValue(v.value<OVManagedObject *>()->objectID());
                // A nil value leaves its key out of the row instead of storing an empty entry.
                if (v.isValid())
                    row.insert(path, v);
            }
            if (request.returnsDistinctResults()) {
                // Keeps the first of equal rows, so the sort order of the objects decides where a
                // distinct row stands.
                if (seen.contains(row))
                    continue;
                seen.append(row);
            }
            rows.append(row);
        }
        // For distinct hashes by fileID the rows are h1, none, h2; offset 1 and limit 2 leave none
        // and h2. A limit of 0 means no limit.
        rows = rows.mid(request.fetchOffset());
        return request.fetchLimit() > 0 ? rows.mid(0, request.fetchLimit()) : rows;
    }

    // Rows as text, objects by their URI so the entity named counts too, values with their type.
    static std::vector<std::string> render(const QList<QVariantMap> &rows)
    {
        std::vector<std::string> out;
        for (const QVariantMap &row : rows) {
            QStringList fields;
            // QVariantMap iterates in key order, so equal rows give equal text whatever order they
            // were filled in.
            for (auto it = row.cbegin(); it != row.cend(); ++it) {
                const QVariant &v = it.value();
                const QString text = v.typeId() == qMetaTypeId<OVManagedObjectID>() ? v.value<OVManagedObjectID>().uriRepresentation() : v.toString();
                // The type name keeps a number 1 apart from the text "1". Passing all three
                // strings to one arg() call keeps a percent sign in a value from being taken for a
                // placeholder.
                fields << QStringLiteral("%1=%2:%3").arg(it.key(), QString::fromLatin1(v.typeName()), text);
            }
            out.push_back(fields.join(QLatin1Char(' ')).toStdString());
        }
        return out;
    }

    // By default the request has no condition, no sort order, no removal of duplicates and no
    // window, so a case spells out just what it tests.
    static OVFetchRequest dictionary(const QString &entity, const QStringList &paths, const QString &condition = {},
                                     const QList<OVSortDescriptor> &sort = {}, bool distinct = false, int offset = 0, int limit = 0)
    {
        OVFetchRequest r(entity);
        r.setResultType(OVFetchRequest::ResultType::Dictionary);
        r.setPropertiesToFetch(paths);
        if (!condition.isEmpty())
            r.setPredicate(OVPredicate::predicateWithFormat(condition));
        r.setSortDescriptors(sort);
        r.setReturnsDistinctResults(distinct);
        r.setFetchOffset(offset);
        r.setFetchLimit(limit);
        return r;
    }

    // Declared before the coordinator and therefore destroyed after it: the directory is removed
    // once the fixture has let go of the store.
    QTemporaryDir dir;
    std::shared_ptr<OVPersistentStoreCoordinator> coordinator;
};

TEST_F(DictionaryFetchTest, RowsReadFromTheStoreMatchTheObjects)
{
    const OVSortDescriptor byFileID(QStringLiteral("fileID"), true);
    // Descending, with nil below every hash as SQLite sorts it: e (h2), a and b (h1), then c, d
    // and f. The fileID breaks ties, so the window of offset 1 and limit 3 holds a, b and c.
    const OVSortDescriptor byHashDown(QStringLiteral("lastVersion.fileHash"), false);
    const QString doc = Document::entityName();
    const QString hash = QStringLiteral("lastVersion.fileHash");
    // The row count is written out by hand, since two empty results would match each other and
    // prove nothing.
    struct Case { const char *name; OVFetchRequest request; qsizetype rows; };
    // Over all documents there are three distinct hashes, h1, h2 and none; "h3" went with the
    // deleted version. In the last case a, c and f lie in the folder, and each must still give a
    // row although the row has no fields.
    const QList<Case> cases{
        {"value through a to-one, nil to-one and nil value", dictionary(doc, {QStringLiteral("fileID"), hash}, {}, {byFileID}), 6},
        {"distinct hashes of downloaded documents", dictionary(doc, {hash}, QStringLiteral("lastVersion.isDownloaded == 1"), {byFileID}, true), 2},
        {"distinct over every document keeps the first of each", dictionary(doc, {hash}, {}, {byFileID}, true), 3},
        {"distinct with a window", dictionary(doc, {hash}, {}, {byFileID}, true, 1, 2), 2},
        {"sorted by a key path, window in SQL order", dictionary(doc, {QStringLiteral("fileID")}, {}, {byHashDown, byFileID}, false, 1, 3), 3},
        {"related objects, missing and gone ones",
         dictionary(doc, {QStringLiteral("lastVersion"), QStringLiteral("parentFolder"), QStringLiteral("parentFolder.folderID")}, {}, {byFileID}), 6},
        // Every document gets a favourite of its own besides the two made here.
        {"object of an entity hierarchy", dictionary(Favorite::entityName(), {QStringLiteral("type"), QStringLiteral("refEntity"), QStringLiteral("refEntity.displayName")},
                                                       {}, {OVSortDescriptor(QStringLiteral("type"), true)}), 8},
        {"no properties", dictionary(doc, {}, QStringLiteral("parentFolder != nil"), {byFileID}), 3},
    };
    for (const Case &c : cases) {
        // Separate contexts, so objects loaded for the reference can't help the fetch under test.
        auto expectedContext = newContext();
        auto actualContext = newContext();
        const QList<QVariantMap> expected = fromObjects(expectedContext.get(), c.request);
        OVError error;
        const QList<QVariantMap> actual = actualContext->executeDictionaryFetchRequest(c.request, &error);
        EXPECT_TRUE(error.title().isEmpty()) << c.name << ": " << error.text().toStdString();
        EXPECT_EQ(actual.size(), c.rows) << c.name;
        // The comparison includes the order of the rows, not only their contents.
        EXPECT_EQ(render(actual), render(expected)) << c.name;
    }
}

TEST_F(DictionaryFetchTest, UnsavedChangesOfRelatedObjectsShow)
{
    auto c = newContext();
    const OVFetchRequest hashes = dictionary(Document::entityName(), {QStringLiteral("fileID"), QStringLiteral("lastVersion.fileHash")}, {},
                                             {OVSortDescriptor(QStringLiteral("fileID"), true)});
    auto hashOf = [&](const QString &fileID) {
        for (const QVariantMap &row : c->executeDictionaryFetchRequest(hashes))
            if (row.value(QStringLiteral("fileID")).toString() == fileID)
                return row.value(QStringLiteral("lastVersion.fileHash"), QStringLiteral("<none>")).toString();
        return QStringLiteral("<no row>");
    };
    // Starting value, read while the context has no unsaved changes.
    ASSERT_EQ(hashOf(QStringLiteral("a")), QStringLiteral("h1"));

    // Only the version changes: the documents themselves have nothing unsaved.
    Document *a = documentWithFileID(c.get(), "a");
    a->lastVersion()->setFileHash(QStringLiteral("changed"));
    EXPECT_EQ(hashOf(QStringLiteral("a")), QStringLiteral("changed"));
    // Drops the unsaved hash, and the same context must answer with the stored value again.
    c->rollback();
    EXPECT_EQ(hashOf(QStringLiteral("a")), QStringLiteral("h1"));

    // Neither this deletion nor the insertion below is saved, so the store still holds "b" and
    // knows nothing of "new".
    ASSERT_TRUE(c->deleteObject(documentWithFileID(c.get(), "b")));
    Document *added = Document::insertNewObjectInContext(c.get());
    added->setFileID(QStringLiteral("new"));
    EXPECT_EQ(hashOf(QStringLiteral("b")), QStringLiteral("<no row>"));
    EXPECT_EQ(hashOf(QStringLiteral("new")), QStringLiteral("<none>"));

    // The same in a context that reads through a parent holding the changes.
    OVManagedObjectContext child;
    // The child gets no coordinator of its own, so it reaches the documents through the parent,
    // pending changes included.
    child.setParentContext(c.get());
    QSet<QString> ids;
    for (const QVariantMap &row : child.executeDictionaryFetchRequest(hashes))
        ids.insert(row.value(QStringLiteral("fileID")).toString());
    EXPECT_TRUE(ids.contains(QStringLiteral("new")));
    EXPECT_FALSE(ids.contains(QStringLiteral("b")));
}

TEST_F(DictionaryFetchTest, KeyPathsTheStoreCantJoinStillAnswerOrFail)
{
    auto c = newContext();
    OVError error;
    // "documents" is a to-many relationship. The fetch must answer with one row for the folder
    // that holds a list of its three documents a, c and f, not with one row per document.
    const QList<QVariantMap> counts = c->executeDictionaryFetchRequest(
        dictionary(Folder::entityName(), {QStringLiteral("folderID"), QStringLiteral("documents")}), &error);
    EXPECT_TRUE(error.title().isEmpty()) << error.text().toStdString();
    ASSERT_EQ(counts.size(), 1);
    EXPECT_EQ(counts.first().value(QStringLiteral("documents")).toList().size(), 3);

    // A separate error object, so the message can't be left over from the fetch above.
    OVError bad;
    EXPECT_TRUE(c->executeDictionaryFetchRequest(dictionary(Document::entityName(), {QStringLiteral("lastVersion.nosuch")}), &bad).isEmpty());
    // An empty result is also a valid answer when nothing matches; the error is what marks the
    // unknown key as a failure.
    EXPECT_FALSE(bad.title().isEmpty());
}
}
