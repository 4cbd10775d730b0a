// A sign-out while a document is still arriving: the late download finds its version gone and
// leaves no file and no record behind.
#include "DocumentationSyncFixture.h"

namespace {

class DocumentDownloadSignOutTest : public DocumentationSyncFixture
{
};

TEST_F(DocumentDownloadSignOutTest, ASignOutDuringATrickledDownloadLeavesNoFileAndRecordsNothing)
{
    // Nine bytes, one every 150 ms: the sign-out comes while they arrive.
    documents->answerDownload(QStringLiteral("v-1c"), LocalHttpResponse::bytes(fileBytes(QStringLiteral("v-1c"))).withPieces(1, 150));
    OVDocumentSynchronizer synchronizer;
    DocumentDownloadRecorder recorder;
    ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
    synchronizer.setDownloadDelegate(&recorder);
    QList<DocumentVersion *> versions;
    synchronizer.childManagedObjectContext()->performBlockAndWait(
        [&] { versions.append(CoreDataHelper::versionByOVUIID(QStringLiteral("v-1c"), synchronizer.childManagedObjectContext())); });
    ASSERT_TRUE(versions.first());
    synchronizer.downloadWithVersions(versions);
    ASSERT_TRUE(TestWait::until([&] { return documents->downloads(QStringLiteral("v-1c")) == 1; }, 10000));

    // What the documentation module does when the user signs out.
    OVManagedObjectContext *context = mainContext();
    CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), context);
    CoreDataHelper::deleteAllObjectsForEntity(Folder::entityName(), context);
    OVPersistency::sharedPersistency()->saveContext();
    QDir(documentsFolder()).removeRecursively();
    // The next user's first run makes the folder again before the old transfer ends.
    QDir().mkpath(documentsFolder());

    ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 20000));
    TestWait::processEventsFor(50);
    {
        QMutexLocker locker(&recorder.mutex);
        ASSERT_EQ(recorder.finished.size(), 1);
        EXPECT_TRUE(recorder.finished.first().second.has_value());
    }
    EXPECT_FALSE(QFile::exists(storedFile(QStringLiteral("v-1c"))));
    EXPECT_TRUE(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_FALSE(CoreDataHelper::versionByOVUIID(QStringLiteral("v-1c"), context));
    EXPECT_FALSE(CoreDataHelper::documentById(QStringLiteral("d-1"), context));
    EXPECT_TRUE(documents->postedConfirmations().isEmpty());
}

} // namespace
