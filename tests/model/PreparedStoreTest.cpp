// A first start's store taken from the build's prepared empty store: the same store as one the
// schema's statements make, used only when it is whole and of the running model, and never in
// place of a store that is there.
#include "core/OVBundle.h"
#include "model/Document.h"
#include "model/Folder.h"
#include "model/OVDatastoreModel.h"
#include "model/OVPersistency.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestAppHome.h"
#include "support/TestPaths.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <sys/stat.h>
#include <gtest/gtest.h>

namespace {

// Points ORVANTA_PREPARED_DIR at a folder for the object's life (unset: the build's own).
class PreparedFolderScope
{
public:
    explicit PreparedFolderScope(const QString &folder)
        : m_wasSet(qEnvironmentVariableIsSet("ORVANTA_PREPARED_DIR")), m_previous(qgetenv("ORVANTA_PREPARED_DIR"))
    {
        if (folder.isNull())
            qunsetenv("ORVANTA_PREPARED_DIR");
        else
            qputenv("ORVANTA_PREPARED_DIR", QFile::encodeName(folder));
    }
    ~PreparedFolderScope()
    {
        if (m_wasSet)
            qputenv("ORVANTA_PREPARED_DIR", m_previous);
        else
            qunsetenv("ORVANTA_PREPARED_DIR");
    }

private:
    bool m_wasSet;
    QByteArray m_previous;
};

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What a closed store file holds besides rows: its schema, its metadata and the settings of the
// file itself, one line each.
QStringList storeShape(const QString &path)
{
    QStringList lines;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return {QStringLiteral("(not opened)")};
    }
    for (const char *sql : {"SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
                            "SELECT Z_KEY, Z_VALUE FROM Z_METADATA ORDER BY Z_KEY", "PRAGMA journal_mode", "PRAGMA page_size",
                            "PRAGMA auto_vacuum", "PRAGMA user_version", "PRAGMA encoding"}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            lines << QStringLiteral("(%1 failed)").arg(QLatin1String(sql));
            continue;
        }
        while (sqlite3_step(statement) == SQLITE_ROW) {
            QStringList values;
            for (int column = 0; column < sqlite3_column_count(statement); ++column)
                values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, column)));
            lines << values.join(QLatin1Char('|'));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return lines;
}

// The entries of a store's folder, hidden ones too.
QString folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name).join(QLatin1Char(' '));
}

const QString kStoreFiles = QStringLiteral("OrvantaApp2.sqlite OrvantaApp2.sqlite-shm OrvantaApp2.sqlite-wal");

unsigned fileMode(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0;
}

enum class Opening { Ahead, Ordinary };

class PreparedStoreTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    std::unique_ptr<OVPersistency> newStack(const QString &name)
    {
        return std::make_unique<OVPersistency>(home.path(name + QStringLiteral("/Database")), home.path(name + QStringLiteral("/Backup")));
    }

    // A store opened the way a first start opens it: made ahead on the worker, or by the opening.
    static OVManagedObjectContext *open(OVPersistency &stack, Opening opening)
    {
        if (opening == Opening::Ahead)
            stack.createStoreAhead();
        return stack.managedObjectContext();
    }

    // Writes a folder and a document into the store, reopens it in a new stack and answers what
    // it reads back; empty when any step fails.
    QString writeAndReadBack(const QString &name)
    {
        {
            auto stack = newStack(name);
            OVManagedObjectContext *context = stack->managedObjectContext();
            if (!context)
                return {};
            Folder *folder = Folder::insertNewObjectInContext(context);
            folder->setFolderID(QStringLiteral("F1"));
            Document *document = Document::insertNewObjectInContext(context);
            document->setFileID(QStringLiteral("D1"));
            document->setDisplayName(QStringLiteral("Operations Manual"));
            document->setParentFolder(folder);
            OVError error;
            if (!context->save(&error))
                return QStringLiteral("(save failed: %1)").arg(error.text());
        }
        auto stack = newStack(name);
        OVManagedObjectContext *context = stack->managedObjectContext();
        OVFetchRequest request = Document::fetchRequest();
        const QList<OVManagedObject *> found = context->executeFetchRequest(request);
        if (found.size() != 1)
            return QStringLiteral("(%1 documents)").arg(found.size());
        auto *document = static_cast<Document *>(found.first());
        return document->displayName() + QLatin1Char('/') + document->fileID() + QLatin1Char('/')
            + (document->parentFolder() ? document->parentFolder()->folderID() : QStringLiteral("(no folder)"));
    }

    TestAppHome home;
};

}

// The build's prepared store is what a first start opens, whichever way it opens the store: the
// copy in place is byte for byte the build's file, the user's alone, and the store is the one the
// schema's statements make (schema, metadata, file settings) and works the same.
TEST_F(PreparedStoreTest, AFirstStartTakesTheBuildsPreparedStoreAndGetsTheSameStore)
{
    const PreparedFolderScope buildsOwn{QString()};
    const QString prepared = QDir(OVBundle::preparedFolderPath()).filePath(OVPersistency::storeFileName());
    const QString buildFolder = QFileInfo(TestPaths::appBinary()).dir().absoluteFilePath(QStringLiteral(".."));
    ASSERT_EQ(QFileInfo(prepared).canonicalFilePath(), QFileInfo(buildFolder + QStringLiteral("/prepared/OrvantaApp2.sqlite")).canonicalFilePath());
    const QByteArray shipped = fileBytes(prepared);
    ASSERT_FALSE(shipped.isEmpty()) << "the build makes " << prepared.toStdString();
    for (const char *sidecar : {"-wal", "-shm", "-journal"})
        EXPECT_FALSE(QFileInfo::exists(prepared + QLatin1String(sidecar))) << "the prepared store is one file: " << sidecar;

    QStringList madeShape;
    QString madeRows;
    {
        const QString empty = home.path(QStringLiteral("no prepared store"));
        QDir().mkpath(empty);
        const PreparedFolderScope none(empty);
        {
            auto stack = newStack(QStringLiteral("made"));
            ASSERT_TRUE(open(*stack, Opening::Ahead));
        }
        madeShape = storeShape(home.path(QStringLiteral("made/Database/OrvantaApp2.sqlite")));
        madeRows = writeAndReadBack(QStringLiteral("made"));
    }
    EXPECT_EQ(madeRows, QStringLiteral("Operations Manual/D1/F1"));

    for (Opening opening : {Opening::Ahead, Opening::Ordinary}) {
        const QString name = opening == Opening::Ahead ? QStringLiteral("ahead") : QStringLiteral("ordinary");
        SCOPED_TRACE(name.toStdString());
        const QString store = home.path(name + QStringLiteral("/Database/OrvantaApp2.sqlite"));
        {
            auto stack = newStack(name);
            ASSERT_TRUE(open(*stack, opening));
            EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
            // Opened without a write: the file is still the copy, the log beside it empty.
            EXPECT_EQ(fileBytes(store), shipped) << "the store is the build's prepared file";
            EXPECT_EQ(fileMode(store), 0600u);
            EXPECT_EQ(folderEntries(QFileInfo(store).absolutePath()), kStoreFiles);
        }
        EXPECT_EQ(storeShape(store), madeShape);
        EXPECT_EQ(writeAndReadBack(name), madeRows);
    }
    EXPECT_EQ(fileBytes(prepared), shipped) << "the prepared store itself is never written";
}

// A prepared store that is stale, damaged or no store at all is not used: the store is made as
// before, nothing of the copy stays in the store's folder, and the bad file is left as it was.
TEST_F(PreparedStoreTest, AStaleDamagedOrForeignPreparedStoreIsNotUsed)
{
    const QString reference = home.path(QStringLiteral("reference.sqlite"));
    {
        const PreparedFolderScope buildsOwn{QString()};
        ASSERT_TRUE(QFile::copy(QDir(OVBundle::preparedFolderPath()).filePath(OVPersistency::storeFileName()), reference));
    }
    const QByteArray shipped = fileBytes(reference);
    ASSERT_GT(shipped.size(), 3 * 4096);
    const QStringList expectedShape = storeShape(reference);

    const QString older = home.path(QStringLiteral("older.sqlite"));
    {
        OVPersistentStoreCoordinator coordinator(OVDatastoreModel::allModels().at(1));
        ASSERT_TRUE(coordinator.addSQLiteStore(older, OVPersistentStoreCoordinator::JournalMode::WAL, false));
        ASSERT_TRUE(coordinator.removeStore());
    }
    QByteArray overwritten = shipped;
    overwritten.replace(overwritten.size() / 2 / 4096 * 4096, 4096, QByteArray(4096, '\xff'));
    QByteArray emptyDatabase;
    {
        const QString path = home.path(QStringLiteral("plain.sqlite"));
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE notes (text TEXT)", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        emptyDatabase = fileBytes(path);
    }
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a store of the older model", fileBytes(older)},
        {"cut short by a page", shipped.left(shipped.size() - 4096)},
        {"cut short in the middle of a page", shipped.left(shipped.size() / 2 + 100)},
        {"only its first page", shipped.left(4096)},
        {"a page overwritten", overwritten},
        {"a database of other tables", emptyDatabase},
        {"not a database", QByteArray("<plist><dict/></plist>\n")},
        {"empty", QByteArray()},
    };
    int round = 0;
    for (const Case &c : cases) {
        for (Opening opening : {Opening::Ahead, Opening::Ordinary}) {
            SCOPED_TRACE(std::string(c.name) + (opening == Opening::Ahead ? " (made ahead)" : " (ordinary opening)"));
            ASSERT_FALSE(c.bytes.isEmpty() && qstrcmp(c.name, "empty") != 0);
            const QString folder = home.path(QStringLiteral("prepared%1").arg(round));
            ASSERT_TRUE(QDir().mkpath(folder));
            const QString name = QStringLiteral("home%1").arg(round++);
            const QString bad = home.writeFile(QStringLiteral("prepared%1/OrvantaApp2.sqlite").arg(round - 1), c.bytes);
            const PreparedFolderScope scope(folder);
            const QString store = home.path(name + QStringLiteral("/Database/OrvantaApp2.sqlite"));
            {
                auto stack = newStack(name);
                ASSERT_TRUE(open(*stack, opening));
                EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
                EXPECT_EQ(folderEntries(QFileInfo(store).absolutePath()), kStoreFiles);
            }
            EXPECT_NE(fileBytes(store), c.bytes);
            EXPECT_EQ(storeShape(store), expectedShape);
            EXPECT_EQ(writeAndReadBack(name), QStringLiteral("Operations Manual/D1/F1"));
            EXPECT_EQ(fileBytes(bad), c.bytes) << "the prepared file is left as it was";
            EXPECT_EQ(folderEntries(folder), QStringLiteral("OrvantaApp2.sqlite"));
        }
    }
}

// Where a store file is there, the prepared store never takes its place, however the store opens;
// nor where only a log of a store is left, which would be read as the copy's.
TEST_F(PreparedStoreTest, AStoreThatIsThereIsNeverReplaced)
{
    const PreparedFolderScope buildsOwn{QString()};
    ASSERT_EQ(writeAndReadBack(QStringLiteral("kept")), QStringLiteral("Operations Manual/D1/F1"));
    const QString store = home.path(QStringLiteral("kept/Database/OrvantaApp2.sqlite"));
    struct stat before = {};
    ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &before), 0);
    for (Opening opening : {Opening::Ahead, Opening::Ordinary}) {
        auto stack = newStack(QStringLiteral("kept"));
        OVManagedObjectContext *context = open(*stack, opening);
        ASSERT_TRUE(context);
        EXPECT_EQ(context->countForFetchRequest(Document::fetchRequest()), 1);
        struct stat after = {};
        ASSERT_EQ(::stat(QFile::encodeName(store).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, not a copy put in its place";
    }

    // A log without its store: the store is made by the statements and the log is not removed
    // by the placing (SQLite's own opening deals with it as it always has).
    const QString folder = home.path(QStringLiteral("log only/Database"));
    ASSERT_TRUE(QDir().mkpath(folder));
    home.writeFile(QStringLiteral("log only/Database/OrvantaApp2.sqlite-wal"), QByteArray());
    auto stack = newStack(QStringLiteral("log only"));
    stack->createStoreAhead();
    ASSERT_TRUE(stack->managedObjectContext());
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
    const QByteArray shipped = fileBytes(QDir(OVBundle::preparedFolderPath()).filePath(OVPersistency::storeFileName()));
    EXPECT_NE(fileBytes(QDir(folder).filePath(QStringLiteral("OrvantaApp2.sqlite"))), shipped);
}
