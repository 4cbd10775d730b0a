// The app's store stack over the real model: child contexts, the store file, reopening,
// delete rules, identifiers and favourites, recovery of a broken file and migration.
#include "model/BaseItem.h"
#include "model/Briefing.h"
#include "model/BriefingDocument.h"
#include "model/BriefingDocumentFavorite.h"
#include "model/BriefingSection.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVCoreDataMigration.h"
#include "model/OVDatastoreModel.h"
#include "model/OVPersistency.h"
#include "model/arinc/ArincSubFolder.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVManagedObjectModel.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "platform/xml/OVXMLElement.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QJsonDocument>
#include <QJsonObject>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>
#include <sqlite3.h>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>

namespace {
// Drives the persistence stack over real files in a temporary home, mostly by closing one stack
// and building another on the same folders to see what reached the disk. Objects go from a child
// context to the main context with saveChildContext, and from there to the store file when the
// main context is saved. The store is opened by the first request for the main context, after
// which openingOutcome() tells how that went; backups are a separate step through backUpStore().
// Helpers outside the stack write a store of the older model and count the documents in a file.
// The two hash tests work on models alone.
class ModelStackTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }

    QString databaseFolder() const { return home.path(QStringLiteral("Database")); }
    QString backupFolder() const { return home.path(QStringLiteral("Backup/Database")); }
    // Stacks made in one test share both folders, so a second one acts like the next start of the
    // app. Building a stack doesn't open the store yet, which leaves room to connect signals,
    // change settings or call openStoreAhead() first.
    std::unique_ptr<OVPersistency> newStack() { return std::make_unique<OVPersistency>(databaseFolder(), backupFolder()); }

    // Runs the queued main-context save and waits for it.
    static void waitForMainSave(OVPersistency *stack)
    {
        // The callback has to arrive through the event loop: a quit() before exec() would have no
        // effect and the wait would never end. Capturing locals by reference works because this
        // function doesn't return before the callback has run.
        QEventLoop loop;
        std::optional<OVError> result;
        stack->saveContext([&](std::optional<OVError> error) {
            result = error;
            loop.quit();
        });
        loop.exec();
        // An ASSERT in a helper returns from the helper only; the calling test is marked as failed
        // but goes on.
        ASSERT_FALSE(result.has_value()) << result->description().toStdString();
    }

    // Stacks are locals of the test bodies, so they are closed before this member and its folders
    // go.
    TestAppHome home;
};

// Accepts upper-case hexadecimal digits only and wants the version digit 4 at the start of the
// third group. The variant digit that opens the fourth group is not checked.
const QRegularExpression kUUID(QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[0-9A-F]{4}-[0-9A-F]{12}$"));
}

TEST_F(ModelStackTest, DocumentWithVersionsAndFavoriteSurvivesANewStack)
{
    {
        // The inner scope ends this stack before the second one is built, so everything checked
        // afterwards was read back from the file.
        auto stack = newStack();
        auto child = stack->createChildManagedObjectContext();
        ASSERT_TRUE(child);
        // An ASSERT inside the block leaves only the lambda, not the test.
        child->performBlockAndWait([&] {
            Folder *folder = Folder::insertNewObjectInContext(child.get());
            folder->setFolderID(QStringLiteral("F1"));
            Document *document = Document::insertNewObjectInContext(child.get());
            document->setDisplayName(QStringLiteral("Operations Manual"));
            document->setFileID(QStringLiteral("D1"));
            document->setParentFolder(folder);
            // Both versions are added, and the last pass decides lastVersion: it ends at "2.0"
            // with the hash "hash-2.0".
            for (const char *v : {"1.0", "2.0"}) {
                DocumentVersion *version = DocumentVersion::insertNewObjectInContext(child.get());
                version->setVersion(QString::fromLatin1(v));
                version->setFileHash(QStringLiteral("hash-") + QString::fromLatin1(v));
                document->addVersionsObject(version);
                document->setLastVersion(version);
            }
            // The test inserts no Favorite itself; the document supplies one, and the new stack
            // must find exactly that one row.
            document->favorite()->setIsFavorite(true);
            OVError error;
            // This moves the changes up one level only. Without the save of the main context
            // further down, nothing would be in the file for the second stack.
            ASSERT_TRUE(stack->saveChildContext(child.get(), &error)) << error.description().toStdString();
        });
        // The child's changes are in the main context; the queued save writes them.
        EXPECT_TRUE(stack->managedObjectContext()->hasChanges());
        waitForMainSave(stack.get());
        EXPECT_FALSE(stack->managedObjectContext()->hasChanges());
    }
    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    const auto favorites = context->executeFetchRequest(Favorite::fetchRequest());
    ASSERT_EQ(favorites.size(), 1);
    auto *favorite = static_cast<Favorite *>(favorites.first());
    EXPECT_EQ(favorite->type(), QStringLiteral("Document"));
    EXPECT_TRUE(favorite->isFavorite().toBool());
    EXPECT_TRUE(kUUID.match(favorite->ovUUID()).hasMatch());
    // Reached through the favourite, the item is a Document with every base attribute.
    auto *document = dynamic_cast<Document *>(favorite->refEntity());
    // The cast succeeds only if the store built the object with its concrete class, although the
    // relationship is followed from the favourite's side.
    ASSERT_TRUE(document);
    EXPECT_EQ(document->displayName(), QStringLiteral("Operations Manual"));
    EXPECT_TRUE(kUUID.match(document->ovUIID()).hasMatch()) << document->ovUIID().toStdString();
    EXPECT_EQ(document->favorite(), favorite);
    EXPECT_EQ(document->parentFolder()->folderID(), QStringLiteral("F1"));
    // Only the document's parentFolder was set; the folder's list of documents is the inverse,
    // kept up by the store.
    EXPECT_EQ(document->parentFolder()->documents(), QList<Document *>{document});
    EXPECT_EQ(document->versions().size(), 2);
    ASSERT_TRUE(document->lastVersion());
    EXPECT_EQ(document->lastVersion()->version(), QStringLiteral("2.0"));
    EXPECT_EQ(document->lastVersion()->document(), document);
    // A key-path condition through the current version.
    const auto found = context->fetchObjectsForEntityName(Document::entityName(), QStringLiteral("lastVersion.fileHash == %@"), {QStringLiteral("hash-2.0")});
    // The condition sees the current version alone, so "hash-1.0" would find nothing. Comparing
    // pointers also checks that a context hands out one object per row: the fetch gives the same
    // instance as the path through the favourite.
    EXPECT_EQ(found, QList<OVManagedObject *>{document});
}

TEST_F(ModelStackTest, SavingNothingSavesNothing)
{
    auto stack = newStack();
    // No child context counts as nothing to save, which is success and not an error.
    EXPECT_TRUE(stack->saveChildContext(nullptr));
    auto child = stack->createChildManagedObjectContext();
    bool emitted = false;
    QObject::connect(stack->managedObjectContext(), &OVManagedObjectContext::didSave, [&] { emitted = true; });
    child->performBlockAndWait([&] { EXPECT_TRUE(stack->saveChildContext(child.get())); });
    // Lets queued work run first; otherwise a save that was merely still waiting would go
    // unnoticed.
    QCoreApplication::processEvents();
    EXPECT_FALSE(emitted);
}

TEST_F(ModelStackTest, DeleteRulesAndFavouriteHousekeeping)
{
    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    Document *document = Document::insertNewObjectInContext(context);
    DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
    document->addVersionsObject(version);
    document->setLastVersion(version);
    Favorite *favorite = document->favorite();
    favorite->setIsFavorite(true);
    // Clears the identifier to imitate a favourite that has none, which gives configureUUID
    // something to fill in.
    favorite->setOvUUID(QString());
    Briefing *briefing = Briefing::insertNewObjectInContext(context);
    for (int i = 0; i < 3; ++i) {
        BriefingSection *section = BriefingSection::insertNewObjectInContext(context);
        section->setSearchResult(QString::number(i));
        // Inserting at index 0 each time reverses the order: 0, then 1 0, then 2 1 0. The order
        // read back therefore can't be confused with the order of insertion.
        briefing->insertObjectInSectionsAtIndex(section, 0);
    }
    ASSERT_TRUE(context->save());

    Favorite::configureUUID(context);
    EXPECT_TRUE(kUUID.match(favorite->ovUUID()).hasMatch());
    const QString kept = favorite->ovUUID();
    // A second run must leave an existing identifier alone, since a new one would break references
    // to the old.
    Favorite::configureUUID(context);
    EXPECT_EQ(favorite->ovUUID(), kept);

    // Document: versions cascade, the favourite stays without its item.
    ASSERT_TRUE(context->deleteObject(document));
    // The delete rules act at once, before the save: the version is already marked as deleted and
    // the favourite has lost its item.
    EXPECT_TRUE(version->isDeleted());
    EXPECT_FALSE(favorite->isDeleted());
    EXPECT_EQ(favorite->refEntity(), nullptr);
    ASSERT_TRUE(context->save());
    // The result is the number of favourites changed. The one without an item is switched off but
    // not deleted, so the second call finds nothing left to do and returns 0.
    EXPECT_EQ(Favorite::cleanupFavoritesInContext(context), 1u);
    EXPECT_FALSE(favorite->isFavorite().toBool());
    // isFavorite holds a stored false now, not a missing value.
    EXPECT_TRUE(favorite->isFavorite().isValid());
    EXPECT_EQ(Favorite::cleanupFavoritesInContext(context), 0u);
    EXPECT_EQ(Favorite::cleanupFavoritesInContext(nullptr), 0u);

    // Ordered sections keep their order in the file; deleting the briefing takes them along.
    auto reopened = newStack();
    // The first stack is still open here, so this is a second connection to the same file. It sees
    // what was saved, not what the first context holds.
    OVManagedObjectContext *other = reopened->managedObjectContext();
    auto *again = static_cast<Briefing *>(other->executeFetchRequest(Briefing::fetchRequest()).first());
    QStringList order;
    for (BriefingSection *s : again->sections())
        order << s->searchResult();
    EXPECT_EQ(order, (QStringList{QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("0")}));
    ASSERT_TRUE(other->deleteObject(again));
    ASSERT_TRUE(other->save());
    // The sections went with their briefing and the version with its document, while the
    // favourite's row is still there.
    EXPECT_EQ(other->countForFetchRequest(BriefingSection::fetchRequest()), 0);
    EXPECT_EQ(other->countForFetchRequest(DocumentVersion::fetchRequest()), 0);
    EXPECT_EQ(other->countForFetchRequest(Favorite::fetchRequest()), 1);
}

TEST_F(ModelStackTest, FavoriteAnchorXml)
{
    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    BriefingDocument *document = BriefingDocument::insertNewObjectInContext(context);
    BriefingDocumentFavorite *anchor = BriefingDocumentFavorite::insertNewObjectInContext(context);
    EXPECT_TRUE(kUUID.match(anchor->ovUIID()).hasMatch());
    anchor->setName(QStringLiteral("a1"));
    anchor->setBriefingDocument(document);
    // Belonging to a document isn't enough to be its favourite. That takes the document's own
    // documentFavorite link, set on the next line; the list of anchors already follows from
    // setBriefingDocument.
    EXPECT_FALSE(anchor->isDocumentFavorite());
    document->setDocumentFavorite(anchor);
    EXPECT_TRUE(anchor->isDocumentFavorite());
    EXPECT_EQ(document->briefingDocumentFavorites(), QList<BriefingDocumentFavorite *>{anchor});

    const OVXMLElement element = anchor->xmlElement();
    EXPECT_EQ(element.attributeValue(QStringLiteral("id")), QStringLiteral("a1"));
    // isFavorite was never set on this anchor and is still written as "false", so the attribute
    // has a definite value.
    EXPECT_EQ(element.attributeValue(QStringLiteral("isFavorite")), QStringLiteral("false"));
    // A null and an empty QString compare equal, so this holds both for a missing attribute and
    // for an empty one.
    EXPECT_EQ(element.attributeValue(QStringLiteral("note")), QString());

    OVXMLElement incoming = OVXMLElement::elementWithName(QStringLiteral("FavoriteAnchor"));
    incoming.setAttribute(QStringLiteral("id"), QStringLiteral("b2"));
    // Upper case on purpose: reading must ignore case and store 1.
    incoming.setAttribute(QStringLiteral("isFavorite"), QStringLiteral("TRUE"));
    incoming.setAttribute(QStringLiteral("note"), QString());
    anchor->setNote(QStringLiteral("old"));
    anchor->updateWithXMLElement(incoming);
    EXPECT_EQ(anchor->name(), QStringLiteral("b2"));
    EXPECT_EQ(anchor->isFavorite().toLongLong(), 1);
    // The empty note in the element replaces "old" with no value at all, not with an empty text.
    // displayName doesn't occur in the element and stays without a value too.
    EXPECT_FALSE(anchor->valueForKey(QStringLiteral("note")).isValid());
    EXPECT_FALSE(anchor->valueForKey(QStringLiteral("displayName")).isValid());
}

TEST_F(ModelStackTest, ABrokenStoreFileIsReplacedByTheLastGoodCopy)
{
    {
        auto stack = newStack();
        Document::insertNewObjectInContext(stack->managedObjectContext())->setDisplayName(QStringLiteral("kept"));
        ASSERT_TRUE(stack->managedObjectContext()->save());
    }
    {
        // The routine backup after a good opening refreshes the copy, which now holds the document.
        auto stack = newStack();
        EXPECT_EQ(stack->managedObjectContext()->countForFetchRequest(Document::fetchRequest()), 1);
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
        // From here on the backup holds one document, which is what the recovery further down has
        // to bring back.
        EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::Made);
    }
    const QString store = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    // SQLite keeps recent changes in the -wal file. Left in place, it would belong to a file that
    // is about to be overwritten, and the test would no longer show a store that is simply
    // unreadable.
    for (const QString &companion : {store + QStringLiteral("-wal"), store + QStringLiteral("-shm")})
        QFile::remove(companion);
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Two pages of the letter x: the text that begins every SQLite database is missing, so the
    // file can't be opened as one.
    file.write(QByteArray(8192, 'x'));
    file.close();

    auto stack = newStack();
    // Starts with a value the recovery never reports, so a signal that didn't come would show.
    OVPersistency::OpeningOutcome reported = OVPersistency::OpeningOutcome::NotOpened;
    // Connected before the main context is asked for, because that call opens the store and emits
    // the signal on the way.
    QObject::connect(stack.get(), &OVPersistency::storeRecovered, [&](OVPersistency::OpeningOutcome o, const OVError &) { reported = o; });
    OVManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::RestoredFromBackup);
    EXPECT_EQ(reported, OVPersistency::OpeningOutcome::RestoredFromBackup);
    // The cause of the trouble stays available although the stack ended up with a working store.
    EXPECT_FALSE(stack->openingError().title().isEmpty());
    const auto documents = context->executeFetchRequest(Document::fetchRequest());
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(static_cast<Document *>(documents.first())->displayName(), QStringLiteral("kept"));

    // Without a copy to go back to, a fresh store is started rather than none.
    stack.reset();
    // With the stack closed, both sources of the old data are taken away: the backup folder here
    // and the store file below.
    QDir(backupFolder()).removeRecursively();
    QFile::remove(store + QStringLiteral("-wal"));
    QFile::remove(store + QStringLiteral("-shm"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'y'));
    file.close();
    auto fresh = newStack();
    ASSERT_TRUE(fresh->managedObjectContext());
    EXPECT_EQ(fresh->openingOutcome(), OVPersistency::OpeningOutcome::StartedFresh);
    EXPECT_EQ(fresh->managedObjectContext()->countForFetchRequest(Document::fetchRequest()), 0);
    // The new store must also take changes, not merely open empty.
    Document::insertNewObjectInContext(fresh->managedObjectContext());
    EXPECT_TRUE(fresh->managedObjectContext()->save());
}

namespace {
// A store file written with the older model (its ArincSubFolder.changed is text).
void writeOlderStore(const QString &path)
{
    // The older model has no matching classes, so the objects below are created by entity name and
    // filled through setValueForKey, which takes the value first and the key second.
    auto older = OVDatastoreModel::makeModel(14, false);
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(older);
    ASSERT_TRUE(coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false));
    OVManagedObjectContext context;
    context.setPersistentStoreCoordinator(coordinator);
    OVManagedObject *folder = context.insertNewObjectForEntityForName(QStringLiteral("ArincSubFolder"));
    // Text with a leading number: the migration is expected to turn it into 2. The second folder's
    // "Revised" has no number and becomes 0. The title is there to find this folder again.
    folder->setValueForKey(QStringLiteral("2 (Revised)"), QStringLiteral("changed"));
    folder->setValueForKey(QStringLiteral("Weather"), QStringLiteral("title"));
    OVManagedObject *other = context.insertNewObjectForEntityForName(QStringLiteral("ArincSubFolder"));
    other->setValueForKey(QStringLiteral("Revised"), QStringLiteral("changed"));
    OVManagedObject *document = context.insertNewObjectForEntityForName(QStringLiteral("Document"));
    document->setValueForKey(QStringLiteral("old"), QStringLiteral("displayName"));
    ASSERT_TRUE(context.save());
}
}

TEST_F(ModelStackTest, AnOlderStoreIsMigratedWhenOpened)
{
    // The folder has to be made by hand, since the store file is written before any stack exists.
    QDir().mkpath(databaseFolder());
    const QString store = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    writeOlderStore(store);
    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    // A migration is part of an ordinary opening and isn't reported as a recovery.
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
    const auto folders = context->fetchObjectsForEntityName(ArincSubFolder::entityName(), QStringLiteral("title == 'Weather'"), {});
    ASSERT_EQ(folders.size(), 1);
    EXPECT_EQ(static_cast<ArincSubFolder *>(folders.first())->changed().toLongLong(), 2);
    EXPECT_EQ(context->countForFetchRequest(Document::fetchRequest()), 1);
    // Reads the metadata from the file itself, so it shows that the store on disk now carries the
    // current model and not just that the open stack can work with it.
    EXPECT_TRUE(OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*OVDatastoreModel::currentModel(),
                                                                            OVPersistentStoreCoordinator::metadataForStoreAtPath(store)));
}

namespace {
// The number of documents in the store file at path, opened on its own.
qint64 documentsInStoreFile(const QString &path)
{
    auto coordinator = std::make_shared<OVPersistentStoreCoordinator>(OVDatastoreModel::currentModel());
    // A store that can't be opened gives -1, which keeps it apart from an empty one with 0
    // documents.
    if (!coordinator->addSQLiteStore(path, OVPersistentStoreCoordinator::JournalMode::WAL, false))
        return -1;
    OVManagedObjectContext context;
    context.setPersistentStoreCoordinator(coordinator);
    return context.countForFetchRequest(Document::fetchRequest());
}
}

TEST_F(ModelStackTest, TheCopyFromBeforeAMigrationSurvivesIt)
{
    QDir().mkpath(databaseFolder());
    writeOlderStore(QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite")));
    auto stack = newStack();
    // Asking for the main context is what triggers the copy and then the migration; the checks
    // below depend on it having happened.
    ASSERT_TRUE(stack->managedObjectContext());
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
    const QString copy = QDir(backupFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    const QVariantMap metadata = OVPersistentStoreCoordinator::metadataForStoreAtPath(copy);
    // Checked first, so that the incompatibility in the next check is that of a real older store
    // and not of a missing copy.
    ASSERT_FALSE(metadata.isEmpty()) << "the copy holds the store as it was";
    EXPECT_FALSE(OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*OVDatastoreModel::currentModel(), metadata));
    // A routine copy now would put the migrated store in place of the only one in the old form, so
    // the backup has to decline for this run.
    EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::NotDue) << "no routine copy replaces it in this run";
}

// The store opened on a worker at start-up is what the first opening takes; anything an ordinary
// opening would do beyond a plain open (migrate, recover, start a store) it still does itself.
TEST_F(ModelStackTest, AStoreOpenedAheadServesOnlyAPlainOpening)
{
    const QString store = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    {
        // No file yet: nothing is opened ahead, and the opening starts the store as always.
        auto stack = newStack();
        // Must cope with a missing file without creating it or reporting a failure; the opening on
        // the next line does the work.
        stack->openStoreAhead();
        Document::insertNewObjectInContext(stack->managedObjectContext())->setDisplayName(QStringLiteral("kept"));
        ASSERT_TRUE(stack->managedObjectContext()->save());
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
    }
    {
        auto stack = newStack();
        stack->openStoreAhead();
        OVManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
        // The path shows that the store taken over from the worker is the one in the Database
        // folder.
        EXPECT_EQ(stack->persistentStoreCoordinator()->storePath(), store);
        EXPECT_EQ(context->countForFetchRequest(Document::fetchRequest()), 1);
        EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::Made) << "a plain opening lets the routine copy run";
    }
    {
        // Opened ahead but never taken: the worker ends with the stack and the file stays usable.
        auto stack = newStack();
        stack->openStoreAhead();
    }
    EXPECT_EQ(documentsInStoreFile(store), 1);

    // A store of the older model is left to the opening, which copies it first and migrates it.
    QDir(databaseFolder()).removeRecursively();
    // The backup from the earlier blocks goes as well, so a copy found below can only come from
    // this opening.
    QDir(backupFolder()).removeRecursively();
    QDir().mkpath(databaseFolder());
    writeOlderStore(store);
    {
        auto stack = newStack();
        stack->openStoreAhead();
        OVManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
        EXPECT_EQ(context->fetchObjectsForEntityName(ArincSubFolder::entityName(), QStringLiteral("title == 'Weather'"), {}).size(), 1);
        const QVariantMap copied = OVPersistentStoreCoordinator::metadataForStoreAtPath(QDir(backupFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite")));
        // The copy still carries the older model, which proves that it was taken before the
        // migration and that opening ahead didn't migrate the file first.
        EXPECT_FALSE(OVPersistentStoreCoordinator::isModelCompatibleWithMetadata(*OVDatastoreModel::currentModel(), copied));
        EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::NotDue);
    }

    // A broken file is left to the opening too, which recovers as always.
    QFile::remove(store + QStringLiteral("-wal"));
    QFile::remove(store + QStringLiteral("-shm"));
    QFile file(store);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QByteArray(8192, 'x'));
    file.close();
    auto stack = newStack();
    stack->openStoreAhead();
    ASSERT_TRUE(stack->managedObjectContext());
    // The only copy to go back to is the one from before the migration, as the routine backup
    // declined above. The recovery therefore has to restore a store of the older model and bring
    // it up to date again.
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::RestoredFromBackup);
}

// Opening copies nothing; the routine backup copies the open store with the online backup, only
// when it changed, and off the GUI thread when started as a routine.
TEST_F(ModelStackTest, TheRoutineBackupCopiesTheOpenStoreOnlyWhenItChanged)
{
    const QString copy = QDir(backupFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    ASSERT_TRUE(context);
    // The whole folder is missing at this point, so whatever appears in it later comes from
    // backUpStore().
    EXPECT_FALSE(QFileInfo::exists(backupFolder())) << "opening makes no copy";

    // One round of the backup: how many documents to add first, what backUpStore() should answer
    // and how many documents the copy then holds in total.
    struct Step
    {
        int documentsToAdd;
        OVPersistency::BackupResult result;
        qint64 documentsInCopy;
    };
    const Step steps[] = {
        {1, OVPersistency::BackupResult::Made, 1},
        {0, OVPersistency::BackupResult::Unchanged, 1},
        {2, OVPersistency::BackupResult::Made, 3},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.documentsInCopy);
        for (int i = 0; i < step.documentsToAdd; ++i)
            Document::insertNewObjectInContext(context);
        // Without new documents there is no save either, so the second step offers the backup an
        // unchanged store.
        if (step.documentsToAdd) {
            ASSERT_TRUE(context->save());
        }
        EXPECT_EQ(stack->backUpStore(), step.result);
        // Counting opens the copy as a store of its own. That mustn't count as a change: the
        // second step expects Unchanged right after the first step's copy was opened here.
        EXPECT_EQ(documentsInStoreFile(copy), step.documentsInCopy);
    }

    // The next opening leaves the copy alone (a marker in the Backup folder stays).
    stack.reset();
    {
        QFile marker(QDir(backupFolder()).filePath(QStringLiteral("marker")));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    }
    stack = newStack();
    ASSERT_TRUE(stack->managedObjectContext());
    EXPECT_TRUE(QFileInfo::exists(QDir(backupFolder()).filePath(QStringLiteral("marker"))));

    // As a routine: on a worker thread, reported on this one.
    Document::insertNewObjectInContext(stack->managedObjectContext());
    // Gives the routine a change to copy; otherwise it would answer Unchanged and the marker would
    // stay.
    ASSERT_TRUE(stack->managedObjectContext()->save());
    QEventLoop loop;
    std::optional<OVPersistency::BackupResult> reported;
    Qt::HANDLE reportedOn = nullptr;
    // The result comes through this thread's event loop while the copying runs elsewhere. The
    // thread id is recorded inside the callback and compared afterwards.
    stack->startRoutineBackup([&](OVPersistency::BackupResult result) {
        reported = result;
        reportedOn = QThread::currentThreadId();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(reported, OVPersistency::BackupResult::Made);
    EXPECT_EQ(reportedOn, QThread::currentThreadId());
    // One document from the first step, two from the third and one added just now make four.
    EXPECT_EQ(documentsInStoreFile(copy), 4);
    EXPECT_FALSE(QFileInfo::exists(QDir(backupFolder()).filePath(QStringLiteral("marker")))) << "a new copy replaced the folder";

    // A start after one that changed nothing copies nothing.
    stack.reset();
    stack = newStack();
    ASSERT_TRUE(stack->managedObjectContext());
    // Nothing was added since the last copy, yet the store file itself changed: closing the last
    // connection moves the contents of the -wal file into it. The next restart has an empty log to
    // fold in, so it finds the file as it was and answers Unchanged.
    EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::Made) << "closing folded the last run's log into the store file after its copy";
    stack.reset();
    stack = newStack();
    ASSERT_TRUE(stack->managedObjectContext());
    EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::Unchanged);
    EXPECT_EQ(documentsInStoreFile(copy), 4);
}

TEST_F(ModelStackTest, ExplicitMigrationSwapsTheFilesAndLeavesNoCompanions)
{
    QDir().mkpath(databaseFolder());
    const QString store = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    const QString menu = home.path(QStringLiteral("menu.xml"));
    writeOlderStore(store);
    // An empty file is enough, as the test only asks whether the migration removes it.
    QFile m(menu);
    ASSERT_TRUE(m.open(QIODevice::WriteOnly));
    m.close();
    OVCoreDataMigration migration(nullptr, databaseFolder());
    migration.setMenuFilePath(menu);
    EXPECT_TRUE(migration.canMigrate());
    EXPECT_EQ(migration.datastoreIDToMigrate(), QStringLiteral("15.0"));
    // True means that a migration was carried out. The same call further down returns false,
    // because the store then matches the current model.
    ASSERT_TRUE(migration.checkForMigration(OVDatastoreModel::currentModel()));
    // The migrated store is built under this second name and then takes the place of the old file,
    // so nothing may be left there.
    EXPECT_FALSE(QFileInfo::exists(migration.stringForDataBaseMigrate()));
    // A log of the old file lying next to the new one wouldn't belong to it, so both companions
    // have to go with the swap.
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral("-wal")));
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral("-shm")));
    EXPECT_FALSE(QFileInfo::exists(menu));
    // Nothing more to do the second time.
    EXPECT_FALSE(migration.checkForMigration(OVDatastoreModel::currentModel()));

    auto stack = newStack();
    OVManagedObjectContext *context = stack->managedObjectContext();
    QList<qint64> changed;
    for (OVManagedObject *o : context->executeFetchRequest(ArincSubFolder::fetchRequest()))
        changed << static_cast<ArincSubFolder *>(o)->changed().toLongLong();
    // The fetch asks for no order, so the values are sorted before they are compared: "Revised"
    // gave 0 and "2 (Revised)" gave 2.
    std::sort(changed.begin(), changed.end());
    EXPECT_EQ(changed, (QList<qint64>{0, 2}));
    EXPECT_EQ(context->countForFetchRequest(Document::fetchRequest()), 1);
}

TEST_F(ModelStackTest, GroupContainerTakesACopyOfTheStoreOnce)
{
    {
        auto stack = newStack();
        Document::insertNewObjectInContext(stack->managedObjectContext());
        // No group name is set yet, so this document goes into the Database folder.
        ASSERT_TRUE(stack->managedObjectContext()->save());
    }
    // The value comes first and the key second. Stacks built from here on look for their store in
    // the group container.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("group.orvanta.crew"), QStringLiteral("appGroupName"));
    {
        auto stack = newStack();
        const QString container = stack->databaseStoreURL().toLocalFile();
        EXPECT_NE(container, databaseFolder());
        EXPECT_TRUE(container.endsWith(QStringLiteral("/group.orvanta.crew")));
        // The container had no store, so this document can only have come with the copy from the
        // Database folder.
        EXPECT_EQ(stack->managedObjectContext()->countForFetchRequest(Document::fetchRequest()), 1);
        // This second document is saved in the container alone; the Database folder stays at one.
        Document::insertNewObjectInContext(stack->managedObjectContext());
        ASSERT_TRUE(stack->managedObjectContext()->save());
        // The Database folder keeps its own copy.
        EXPECT_TRUE(QFileInfo::exists(QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"))));
    }
    {
        // The container already has a store: nothing is copied over it.
        auto stack = newStack();
        // Copying again would bring back the Database folder's store and its single document, so 2
        // shows that the container's own store was kept.
        EXPECT_EQ(stack->managedObjectContext()->countForFetchRequest(Document::fetchRequest()), 2);
    }
    // A group name that isn't a single safe folder name keeps the store in the Database folder.
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("../escape"), QStringLiteral("appGroupName"));
    EXPECT_EQ(newStack()->databaseStoreURL().toLocalFile(), databaseFolder());
}

// A first launch's store is made on a worker once the settings are read, in the place they give
// (the global configuration file may name the group); the Database folder then gets none.
TEST_F(ModelStackTest, AFirstLaunchsStoreIsMadeAheadWhereTheSettingsPutIt)
{
    // The test writes its own global configuration file into the resources folder, which therefore
    // has to belong to this test.
    home.useOwnResources();
    struct Case
    {
        const char *name;
        QString group; // what the global configuration file names, if anything
    };
    const Case cases[] = {{"no group", {}}, {"the global file's group", QStringLiteral("group.orvanta.crew")}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has to look like a first launch. Without this clearing, the second would find
        // the store left by the first.
        TestAppHome::runResetHooks();
        QDir(home.dataHomePath()).removeRecursively();
        QDir(databaseFolder()).removeRecursively();
        QVariantMap global;
        if (!c.group.isEmpty())
            global.insert(QStringLiteral("appGroupName"), c.group);
        // Written before the stack is built, so that the settings are in place when it works out
        // where the store belongs. The case without a group writes an empty file.
        ASSERT_TRUE(OVPropertyList::writeFile(global, QDir(home.resourcesPath()).filePath(QStringLiteral("OrvantaGlobal.plist"))));

        auto stack = newStack();
        stack->createStoreAhead();
        const QString store = stack->storeFilePath();
        // Compares two truth values: the store lies in the Database folder exactly when no group
        // is named.
        EXPECT_EQ(QFileInfo(store).absolutePath() == databaseFolder(), c.group.isEmpty()) << store.toStdString();
        // The wait has to come before the main context is asked for. That call would create a
        // missing file itself, and the test would pass without any work done ahead.
        ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(store); })) << "made before anyone asked for the store";
        OVManagedObjectContext *context = stack->managedObjectContext();
        ASSERT_TRUE(context);
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
        EXPECT_EQ(stack->persistentStoreCoordinator()->storePath(), store);
        Document::insertNewObjectInContext(context);
        ASSERT_TRUE(context->save());
        EXPECT_EQ(documentsInStoreFile(store), 1);
        // With a group, a store in the Database folder would mean that the worker used the wrong
        // place.
        if (!c.group.isEmpty())
            EXPECT_FALSE(QFileInfo::exists(QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"))));
        else
            EXPECT_EQ(stack->backUpStore(), OVPersistency::BackupResult::Made) << "a made store lets the routine copy run";
    }
}

// Making a store ahead never stands in for the copy the group container takes of the Database
// folder's store, and a store made for a place the settings then moved is not left behind.
TEST_F(ModelStackTest, AStoreMadeAheadNeverReplacesTheGroupsCopyNorStaysBehind)
{
    const QString databaseStore = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    {
        // Made ahead in the Database folder, then the group is set before the store opens.
        auto stack = newStack();
        stack->createStoreAhead();
        // The file has to exist before the settings change, or the test wouldn't cover a store
        // made for the old place.
        ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(databaseStore); }));
        OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("group.orvanta.crew"), QStringLiteral("appGroupName"));
        ASSERT_TRUE(stack->managedObjectContext());
        // The opening follows the settings as they are now, not as they were when the store was
        // made ahead.
        EXPECT_TRUE(stack->persistentStoreCoordinator()->storePath().contains(QStringLiteral("/group.orvanta.crew/")));
        // A leftover here would later pass for a real store, and an opening with an empty
        // container would copy it.
        for (const char *suffix : {"", "-wal", "-shm"})
            EXPECT_FALSE(QFileInfo::exists(databaseStore + QLatin1String(suffix))) << suffix;
    }
    // The group is still set, so the new stack gives the container's path, and that folder is
    // removed. With a store still in it, the copy tested below wouldn't take place.
    QDir(QFileInfo(newStack()->storeFilePath()).absolutePath()).removeRecursively();

    // The Database folder has a store and the group container none: the opening copies it.
    OVUserDefaults::standardUserDefaults()->removeObjectForKey(QStringLiteral("appGroupName"));
    {
        auto stack = newStack();
        Document::insertNewObjectInContext(stack->managedObjectContext());
        ASSERT_TRUE(stack->managedObjectContext()->save());
    }
    OVUserDefaults::standardUserDefaults()->setString(QStringLiteral("group.orvanta.crew"), QStringLiteral("appGroupName"));
    auto stack = newStack();
    // An empty store made in the container now would keep the opening from copying the Database
    // folder's store, and the count below would be 0 instead of 1.
    stack->createStoreAhead();
    EXPECT_EQ(stack->managedObjectContext()->countForFetchRequest(Document::fetchRequest()), 1);
}

// Store files carry the hash of the model that wrote them: the hash is the SHA-256 of the model's
// compact JSON without its version identifier, and must stay so for every model the app knows,
// or every store would count as written by another version and be migrated.
TEST(ModelVersionHash, IsTheDigestOfTheStructureWithoutTheVersion)
{
    for (const std::shared_ptr<OVManagedObjectModel> &model : OVDatastoreModel::allModels()) {
        QJsonObject structure = QJsonDocument::fromJson(model->toJson()).object();
        // take() returns the version and removes it from the object in one go, so the digest below
        // covers the structure alone.
        EXPECT_EQ(structure.take(QStringLiteral("version")).toString(), model->versionIdentifier());
        // QJsonObject keeps its keys sorted, so writing the object out again gives the same text
        // each time, whatever order the keys were added in.
        const QByteArray expected =
            QCryptographicHash::hash(QJsonDocument(structure).toJson(QJsonDocument::Compact), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(model->versionHash(), expected) << model->versionIdentifier().toStdString();
        // A model read back from its own JSON must have the same hash, so nothing that counts
        // towards it may be lost on the way.
        EXPECT_EQ(OVManagedObjectModel::fromJson(model->toJson())->versionHash(), model->versionHash());
    }
    // Equal hashes would make a store of one model pass for a store of the other, and it would be
    // opened without a migration.
    EXPECT_NE(OVDatastoreModel::allModels().at(0)->versionHash(), OVDatastoreModel::allModels().at(1)->versionHash());
}

// The model's JSON is written as QJsonDocument writes its compact form, whatever the defaults and
// names hold: read back and written again by QJsonDocument, it is the same bytes (and so is the
// text the hash digests).
TEST(ModelVersionHash, TheModelsJsonIsQJsonDocumentsCompactForm)
{
    // Quotation marks and a letter beyond ASCII in the version identifier put its escaping to the
    // test as well.
    OVManagedObjectModel odd(QStringLiteral("Odd \"1\" \u00e9"));
    OVEntityDescription &base = odd.addEntity(QStringLiteral("Base"), {}, true);
    base.addAttribute(QStringLiteral("flag"), OVAttributeDescription::Type::Boolean, false);
    base.addAttribute(QStringLiteral("count"), OVAttributeDescription::Type::Integer64, qint64(-42));
    // The numbers cover the forms a writer could get wrong: a fraction without an exact binary
    // value, a double that is whole and one that needs an exponent, besides the negative integer
    // above.
    base.addAttribute(QStringLiteral("ratio"), OVAttributeDescription::Type::Double, 0.1);
    base.addAttribute(QStringLiteral("whole"), OVAttributeDescription::Type::Double, 2.0);
    base.addAttribute(QStringLiteral("big"), OVAttributeDescription::Type::Number, 1e300);
    // Holds what JSON has to escape (quotation marks, a backslash, a line break and a tab) and
    // text it may leave as it is, including a character that takes two QString units.
    base.addAttribute(QStringLiteral("text"), OVAttributeDescription::Type::String,
                      QStringLiteral("a \"quoted\"\\ line\nwith \u00fcml\u00e4ut, \t and \U0001F600"));
    // The date ends in 123 milliseconds, so a default cut to whole seconds would show.
    base.addAttribute(QStringLiteral("since"), OVAttributeDescription::Type::Date,
                      QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC));
    // Given as text, so that the final zero of 12.50 isn't lost in a number.
    base.addAttribute(QStringLiteral("amount"), OVAttributeDescription::Type::Decimal, QStringLiteral("12.50"));
    base.addAttribute(QStringLiteral("plain"), OVAttributeDescription::Type::String);
    OVEntityDescription &child = odd.addEntity(QStringLiteral("Child"), QStringLiteral("Base"));
    // parent and children are each other's inverse within one entity, while loose has no inverse
    // at all, so both forms of a relationship get written.
    child.addRelationship(QStringLiteral("parent"), OVRelationshipDescription::Kind::ToOne, QStringLiteral("Child"),
                          QStringLiteral("children"), OVRelationshipDescription::DeleteRule::Nullify);
    child.addRelationship(QStringLiteral("children"), OVRelationshipDescription::Kind::ToMany, QStringLiteral("Child"),
                          QStringLiteral("parent"), OVRelationshipDescription::DeleteRule::Cascade);
    child.addRelationship(QStringLiteral("loose"), OVRelationshipDescription::Kind::ToOne, QStringLiteral("Base"));
    ASSERT_TRUE(odd.finalize());

    // The made-up model goes through the same check as the real ones, whose names and defaults may
    // not reach these cases.
    std::vector<const OVManagedObjectModel *> models{&odd};
    for (const std::shared_ptr<OVManagedObjectModel> &model : OVDatastoreModel::allModels())
        models.push_back(model.get());
    for (const OVManagedObjectModel *model : models) {
        const QByteArray json = model->toJson();
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(json, &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << model->versionIdentifier().toStdString();
        // The bytes are compared, not the meaning: another order of keys, other escaping or
        // another way to write a number fails even if the JSON says the same.
        EXPECT_EQ(document.toJson(QJsonDocument::Compact), json) << model->versionIdentifier().toStdString();
    }
}

// Workers and the GUI thread asking for the store at once share one opening: none of them meets
// the others' locks and mistakes the new file for a broken one.
TEST_F(ModelStackTest, ThreadsAskingForTheStoreAtOnceShareOneOpening)
{
    // How the threads meet differs from run to run, so the race is repeated, each round with a new
    // stack and no store file.
    for (int round = 0; round < 4; ++round) {
        QDir(databaseFolder()).removeRecursively();
        auto stack = newStack();
        std::atomic<bool> go{false};
        std::vector<std::thread> workers;
        // Sized before the threads start. Each worker writes only its own element and the vector
        // never grows, so no lock is needed.
        std::vector<OVManagedObjectContext *> parents(6, nullptr);
        for (int i = 0; i < 6; ++i)
            workers.emplace_back([&, i] {
                // Holds the workers back until all six exist, so that they ask for the store at
                // nearly the same moment as this thread.
                while (!go.load())
                    std::this_thread::yield();
                auto child = stack->createChildManagedObjectContext();
                parents[i] = child ? child->parentContext() : nullptr;
            });
        go.store(true);
        OVManagedObjectContext *main = stack->managedObjectContext();
        // The joins come before any ASSERT: leaving the test with a thread still joinable would
        // end the whole process. They also make the workers' entries in parents complete before
        // they are read.
        for (std::thread &worker : workers)
            worker.join();
        ASSERT_TRUE(main);
        for (OVManagedObjectContext *parent : parents)
            EXPECT_EQ(parent, main);
        // A worker may be the one that opens the store, but the main context must belong to the
        // application's thread all the same.
        EXPECT_EQ(main->thread(), QCoreApplication::instance()->thread());
        EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened) << "round " << round;
        Document::insertNewObjectInContext(main)->setDisplayName(QStringLiteral("kept"));
        ASSERT_TRUE(main->save());
    }
}

// Another connection that keeps the file locked past the wait makes the opening try again; the
// file is neither replaced nor restored, and its rows are all there once the lock goes.
TEST_F(ModelStackTest, AStoreLockedByAnotherConnectionIsWaitedForAndNeverReplaced)
{
    {
        auto stack = newStack();
        Document::insertNewObjectInContext(stack->managedObjectContext())->setDisplayName(QStringLiteral("kept"));
        ASSERT_TRUE(stack->managedObjectContext()->save());
    }
    const QString store = QDir(databaseFolder()).filePath(QStringLiteral("OrvantaApp2.sqlite"));
    sqlite3 *holder = nullptr;
    ASSERT_EQ(sqlite3_open_v2(store.toUtf8().constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // In write-ahead logging, BEGIN EXCLUSIVE alone still lets other connections read. The
    // exclusive locking mode shuts them out completely, which is what the opening has to run into.
    ASSERT_EQ(sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    // Held past the first attempt's wait, let go before the next one gives up.
    std::thread release([holder] {
        std::this_thread::sleep_for(std::chrono::milliseconds(6500));
        // In exclusive locking mode the lock outlasts the COMMIT; it is closing the connection
        // that lets the file go.
        sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(holder);
    });
    auto stack = newStack();
    // This call blocks through the failed attempt and the next one, which is why the lock has to
    // be released from another thread.
    OVManagedObjectContext *context = stack->managedObjectContext();
    // Joined before the ASSERT below, since a failing one would otherwise leave the test with the
    // thread still joinable.
    release.join();
    ASSERT_TRUE(context);
    EXPECT_EQ(stack->openingOutcome(), OVPersistency::OpeningOutcome::Opened);
    EXPECT_EQ(context->countForFetchRequest(Document::fetchRequest()), 1);
    // No file set aside under this name, together with the outcome Opened and the one document,
    // shows that the original store was used and not a replacement.
    EXPECT_FALSE(QFileInfo::exists(store + QStringLiteral(".failed")));
}
