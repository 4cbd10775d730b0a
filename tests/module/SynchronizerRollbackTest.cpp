#include "model/CoreDataHelper.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/store/OVManagedObjectContext.h"
#include "support/operator/OperatorChangesService.h"
#include "sync/SyncFixture.h"
#include "sync/SynchronizerTestNews.h"

#include <QMap>
#include <sqlite3.h>

namespace {

// A module synchronizer that keeps real rows: each metadata item {"id", "name"} becomes a Folder
// of that id in the synchronizer's child context, folders missing from the document are deleted,
// and an item without a name fails the parse after the items before it were written.
class SynchronizerRollbackFolders : public SynchronizerTestNews
{
public:
    std::optional<OVError> parseMetadata(const QByteArray &data, const ProgressHandler &) override
    {
        OVError error;
        const std::optional<nlohmann::json> document = parseMetadataJSON(data, &error);
        if (!document)
            return error;
        const nlohmann::json *items = requiredMember(*document, "items", ArrayMember, &error);
        if (!items)
            return error;
        OVManagedObjectContext *context = childManagedObjectContext();
        QMap<QString, Folder *> existing;
        for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, context))
            existing.insert(static_cast<Folder *>(object)->folderID(), static_cast<Folder *>(object));
        if (beforeWriting)
            beforeWriting();
        for (const nlohmann::json &item : *items) {
            const nlohmann::json *id = requiredMember(item, "id", StringMember, &error);
            if (!id)
                return error;
            const QString folderID = QString::fromStdString(id->get<std::string>());
            Folder *folder = existing.take(folderID);
            if (!folder) {
                folder = Folder::insertNewObjectInContext(context);
                folder->setFolderID(folderID);
            }
            const nlohmann::json *name = requiredMember(item, "name", StringMember, &error);
            if (!name)
                return error;
            folder->setFolderName(QString::fromStdString(name->get<std::string>()));
        }
        for (Folder *gone : std::as_const(existing))
            context->deleteObject(gone);
        return std::nullopt;
    }

    // Runs on the child's queue after the rows were read, before any is written.
    std::function<void()> beforeWriting;
};

// Folder rows as the store file holds them: id -> name.
QMap<QString, QString> storedFolders()
{
    QMap<QString, QString> rows;
    sqlite3 *db = nullptr;
    const QByteArray path = OVPersistency::sharedPersistency()->storeFilePath().toUtf8();
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open the store " << path.constData();
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT \"folderID\", \"folderName\" FROM \"Folder\"", -1, &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
    } else {
        while (sqlite3_step(statement) == SQLITE_ROW)
            rows.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))),
                        QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 1))));
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// The same rows as the main context shows them.
QMap<QString, QString> mainContextFolders()
{
    QMap<QString, QString> rows;
    OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
    for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, main))
        rows.insert(static_cast<Folder *>(object)->folderID(), static_cast<Folder *>(object)->folderName());
    return rows;
}

class SynchronizerRollbackTest : public SyncFixture
{
protected:
    void SetUp() override
    {
        SyncFixture::SetUp();
        preferences()->setIsOAuthEnabled(true);
        preferences()->setAccessToken(QStringLiteral("token-1"));
        preferences()->setLastValidServerUrl(OperatorServer::serverURL().toString());
        serve(R"J({"items":[{"id":"f1","name":"Manuals"},{"id":"f2","name":"Charts"},{"id":"f3","name":"Memos"}]})J");
        ASSERT_FALSE(run().has_value());
        ASSERT_EQ(storedFolders(), original());
        releaseID = folders.releaseID();
    }

    void serve(const QByteArray &metadata)
    {
        now = now.addSecs(60);
        server.changes().setChanged(QStringLiteral("identity"), true);
        server.changes().setMetadata(QStringLiteral("news"), LocalHttpResponse::json(metadata));
    }
    std::optional<OVError> run()
    {
        bool done = false;
        std::optional<OVError> result;
        folders.fetchMetadataWithProgressHandler({}, [&](const std::optional<OVError> &error) {
            result = error;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 10000));
        TestWait::processEventsFor(30);
        return result;
    }
    static QMap<QString, QString> original()
    {
        return {{QStringLiteral("f1"), QStringLiteral("Manuals")},
                {QStringLiteral("f2"), QStringLiteral("Charts")},
                {QStringLiteral("f3"), QStringLiteral("Memos")}};
    }

    SynchronizerRollbackFolders folders;
    QString releaseID;
};

TEST_F(SynchronizerRollbackTest, FailedParseLeavesTheRowsAndNothingOfItReachesTheNextSave)
{
    // f1 renamed, f4 added, f3 gone: then the item without a name fails the parse.
    serve(R"J({"items":[{"id":"f1","name":"Renamed"},{"id":"f4","name":"New"},{"id":"f2"}]})J");
    ASSERT_TRUE(run().has_value());
    EXPECT_EQ(storedFolders(), original());
    EXPECT_EQ(mainContextFolders(), original());
    EXPECT_EQ(folders.releaseID(), releaseID);
    bool childHasChanges = true;
    folders.childManagedObjectContext()->performBlockAndWait(
        [&] { childHasChanges = folders.childManagedObjectContext()->hasChanges(); });
    EXPECT_FALSE(childHasChanges);

    // The next good document saves its own changes only: no trace of the failed one.
    serve(R"J({"items":[{"id":"f1","name":"Manuals"},{"id":"f2","name":"Charts 2"},{"id":"f3","name":"Memos"}]})J");
    ASSERT_FALSE(run().has_value());
    QMap<QString, QString> expected = original();
    expected[QStringLiteral("f2")] = QStringLiteral("Charts 2");
    EXPECT_EQ(storedFolders(), expected);
    EXPECT_EQ(mainContextFolders(), expected);
}

TEST_F(SynchronizerRollbackTest, FailedChildSaveLeavesTheParentsRowsAsTheyWere)
{
    // While the synchronizer works, the app renames f2 and saves: the child's save then meets a
    // change it did not read, and fails as a whole; none of its other changes reach the parent.
    folders.beforeWriting = [] {
        OVManagedObjectContext *main = OVPersistency::sharedPersistency()->managedObjectContext();
        main->performBlockAndWait([main] {
            for (OVManagedObject *object : CoreDataHelper::getObjectsForEntity(Folder::entityName(), QString(), true, main)) {
                if (static_cast<Folder *>(object)->folderID() == QLatin1String("f2"))
                    static_cast<Folder *>(object)->setFolderName(QStringLiteral("Charts (app)"));
            }
            main->save();
        });
    };
    serve(R"J({"items":[{"id":"f1","name":"Renamed"},{"id":"f2","name":"Charts (server)"},{"id":"f4","name":"New"}]})J");
    const std::optional<OVError> error = run();
    ASSERT_TRUE(error.has_value());
    QMap<QString, QString> expected = original();
    expected[QStringLiteral("f2")] = QStringLiteral("Charts (app)");
    EXPECT_EQ(mainContextFolders(), expected);
    EXPECT_EQ(storedFolders(), expected);
    EXPECT_EQ(folders.releaseID(), releaseID);

    // Once the app's change is in, the same document goes through.
    folders.beforeWriting = nullptr;
    ASSERT_FALSE(run().has_value());
    const QMap<QString, QString> synchronised{{QStringLiteral("f1"), QStringLiteral("Renamed")},
                                              {QStringLiteral("f2"), QStringLiteral("Charts (server)")},
                                              {QStringLiteral("f4"), QStringLiteral("New")}};
    EXPECT_EQ(mainContextFolders(), synchronised);
    EXPECT_EQ(storedFolders(), synchronised);
}

}
