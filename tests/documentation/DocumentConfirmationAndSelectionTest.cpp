/*
 * These tests drive the document synchronizer and its module against the fixture's local document
 * service. The first group feeds read confirmations in through the service and checks how they
 * merge with dates set on the device, including a confirmation made offline that the service first
 * refuses. The second group checks which documents are chosen for download, given the files on
 * disk, their hashes and the network path. Both groups need the metadata fetched first, because it
 * creates the documents and versions they look up. Changes made in the synchronizer's child
 * context run inside performBlockAndWait, and most results are then read back through the main
 * context.
 */
#include "DocumentationSyncFixture.h"

#include "core/OVUtilities.h"

#include <QJsonObject>

namespace {

// Tests how confirmation records from the service and confirmations made on the device end up in
// the same DocumentVersion. The helpers turn the asynchronous update into a plain call and build
// the records and dates that the tests compare.
class DocumentReadConfirmationTest : public DocumentationSyncFixture
{
protected:
    // Starts the update and runs the event loop until its completion fires, for at most ten
    // seconds, then returns the error the completion delivered. An empty result means success only
    // because the wait itself is checked with EXPECT_TRUE: a timeout would also leave the result
    // empty.
    std::optional<OVError> updateConfirmations(OVDocumentSynchronizer &synchronizer)
    {
        bool done = false;
        std::optional<OVError> result;
        synchronizer.updateDocumentConfirmationsWithCompletion([&](const std::optional<OVError> &error) {
            result = error;
            done = true;
        });
        EXPECT_TRUE(TestWait::until([&] { return done; }, 10000));
        // Lets events queued behind the completion run, so that a caller reading through the main
        // context sees the finished state.
        TestWait::processEventsFor(30);
        return result;
    }
    static QJsonObject record(const char *type, const char *versionID, const char *at)
    {
        // Uses the field names of the service's JSON. The date stays plain text so that a test can
        // also send one that is no date.
        return {{QStringLiteral("type"), QString::fromLatin1(type)},
                {QStringLiteral("version_guid"), QString::fromLatin1(versionID)},
                {QStringLiteral("confirmed_at"), QString::fromLatin1(at)}};
    }
    // A full hour in February 2026 in UTC. For example at(5, 11) equals the record text
    // "2026-02-05T11:00:00.000Z", whatever the time zone of the machine.
    static QDateTime at(int day, int hour) { return QDateTime(QDate(2026, 2, day), QTime(hour, 0), Qt::UTC); }
};

TEST_F(DocumentReadConfirmationTest, ServerReadConfirmationsMergeIntoTheVersions)
{
    OVDocumentSynchronizer synchronizer;
    // The merge looks versions up by their id, so they have to be in the store before any
    // confirmation arrives.
    ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
    synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
        // Confirmed on the device while offline.
        DocumentVersion *offline = CoreDataHelper::versionByOVUIID(QStringLiteral("v-2a"), synchronizer.childManagedObjectContext());
        // The device's date, 3 February 09:00, is a day earlier than the server's date for the
        // same version, so the checks below can tell which of the two was kept.
        offline->setLocalConfirmationDate(at(3, 9));
        offline->setConfirmationPending(true);
    });
    // Same version as the next record but an hour earlier and of type "download". If the type were
    // ignored, 10:00 could end up in the version instead of 11:00.
    documents->addConfirmation(record("download", "v-1c", "2026-02-05T10:00:00.000Z"));
    documents->addConfirmation(record("read", "v-1c", "2026-02-05T11:00:00.000Z"));
    documents->addConfirmation(record("read", "v-2a", "2026-02-04T10:00:00.000Z"));
    // A version the store does not hold and, in the next record, a date that cannot be parsed.
    // Neither may make the update fail or stop the other records from being merged.
    documents->addConfirmation(record("read", "unknown", "2026-02-04T10:00:00.000Z"));
    documents->addConfirmation(record("read", "v-3a", "someday"));
    ASSERT_FALSE(updateConfirmations(synchronizer).has_value());

    // Never confirmed here: both dates are the server's; only the read record counts.
    EXPECT_EQ(version(QStringLiteral("v-1c"))->confirmationDate(), at(5, 11));
    EXPECT_EQ(version(QStringLiteral("v-1c"))->localConfirmationDate(), at(5, 11));
    // Pending on the device: the server's date arrives, the device's stays, pending ends.
    EXPECT_EQ(version(QStringLiteral("v-2a"))->confirmationDate(), at(4, 10));
    EXPECT_EQ(version(QStringLiteral("v-2a"))->localConfirmationDate(), at(3, 9));
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->confirmationPending().toBool());
    // Its only record had the unreadable date, so the version must not count as confirmed at all.
    EXPECT_FALSE(version(QStringLiteral("v-3a"))->isConfirmed());
}

TEST_F(DocumentReadConfirmationTest, AnswersWithoutConfirmationsStoreNothing)
{
    // Separates answers that hold no confirmations, which are a success, from answers that cannot
    // be used, which must return an error. In both cases no version may gain a confirmation date.
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        bool fails;
    } cases[] = {
        {"empty list", LocalHttpResponse::json(QByteArray(R"({"confirmations":[]})")), false},
        {"no key", LocalHttpResponse::json(QByteArray(R"({"items":[]})")), false},
        {"not JSON", LocalHttpResponse::text("<html>"), true},
        {"refused", LocalHttpResponse::withStatus(401, "no"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each round gets its own synchronizer, so no state held in the object carries over from
        // the previous answer.
        OVDocumentSynchronizer synchronizer;
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        documents->setConfirmationsAnswer(c.answer);
        EXPECT_EQ(updateConfirmations(synchronizer).has_value(), c.fails);
        EXPECT_EQ(CoreDataHelper::countForEntity(DocumentVersion::entityName(),
                                                 CoreDataHelper::predicate(QStringLiteral("confirmationDate != nil")), mainContext()),
                  0);
        // Drops the preference value stored under the synchronizer's release attribute, so that
        // the next round's metadata fetch does not start from what this round left behind.
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

TEST_F(DocumentReadConfirmationTest, OfflineConfirmationsStayPendingUntilTheServerListsThem)
{
    OVSynchronizeDocuments module;
    // The first run only brings the metadata and files in. Nothing is confirmed yet, so it adds no
    // read record to the count checked at the end.
    ASSERT_FALSE(runModule(module).has_value());
    // Confirmed by the crew without a connection; the store is all that is left after a restart.
    version(QStringLiteral("v-1c"))->confirm();
    // Two saves are needed: the first saves the main context, the second has the persistency save
    // its own context.
    mainContext()->save();
    OVPersistency::sharedPersistency()->saveContext();
    TestWait::processEventsFor(30);

    // The service refuses the confirmation: it stays pending, in the store.
    documents->setConfirmationAnswer(LocalHttpResponse::withStatus(503, "busy"));
    // Moves the fixture's clock on by a minute, so that this run has a later time than the one
    // before it.
    now = now.addSecs(60);
    OVSynchronizeDocuments refused;
    // A refused confirmation is no failure of the whole run: the module ends without an error and
    // only the pending flag tells that work is left.
    ASSERT_FALSE(runModule(refused).has_value());
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->confirmationPending().toBool());
    EXPECT_EQ(CoreDataHelper::confirmedVersions(mainContext()).size(), 1);

    // Accepted next time: sent with the device's time, listed back, no longer pending.
    documents->setConfirmationAnswer(LocalHttpResponse::json(QByteArray("true")));
    now = now.addSecs(60);
    OVSynchronizeDocuments accepted;
    ASSERT_FALSE(runModule(accepted).has_value());
    const QList<QJsonObject> posted = documents->postedConfirmations();
    // The posted list covers all runs and may hold other types, so only the "read" records are
    // counted.
    int reads = 0;
    for (const QJsonObject &r : posted) {
        if (r.value(QStringLiteral("type")).toString() == QLatin1String("read")) {
            ++reads;
            EXPECT_EQ(r.value(QStringLiteral("version_guid")).toString(), QStringLiteral("v-1c"));
            EXPECT_EQ(r.value(QStringLiteral("document_guid")).toString(), QStringLiteral("d-1"));
        }
    }
    // One attempt answered with 503 and one accepted, which makes two. A count of one would mean
    // the pending confirmation was not sent again.
    EXPECT_EQ(reads, 2);
    EXPECT_FALSE(version(QStringLiteral("v-1c"))->confirmationPending().toBool());
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->confirmationDate().isValid());
}

// Tests the choice of documents to download without downloading them. The module works on the
// synchronizer's child context, so the objects it selects belong to that context and are touched
// only inside its blocks.
class DocumentSelectionTest : public DocumentationSyncFixture
{
protected:
    void SetUp() override
    {
        DocumentationSyncFixture::SetUp();
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        // Has to follow the fetch and come before the first select(), which reads the documents
        // through this context.
        module.setManagedObjectContext(synchronizer.childManagedObjectContext());
    }
    // The selection in the synchronizer's context: the chosen documents' ids.
    QStringList select()
    {
        QStringList chosen;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            // The list of files is read anew on each call, because the tests write files between
            // two selections.
            module.setFilesStoredOnDevice(OVSynchronizeDocuments::documentsOnDevice());
            // The selection also has effects: a version whose file is found gets marked as
            // downloaded. Only ids leave the block, not the managed objects.
            for (Document *d : module.calculateDocumentsToDownload())
                chosen.append(d->fileID());
        });
        TestWait::processEventsFor(30);
        return chosen;
    }
    // Replaces the hash delivered with the metadata, and with it the file name the selection looks
    // for.
    void setHash(const QString &versionID, const QString &hash)
    {
        synchronizer.childManagedObjectContext()->performBlockAndWait(
            [&] { CoreDataHelper::versionByOVUIID(versionID, synchronizer.childManagedObjectContext())->setFileHash(hash); });
    }

    OVDocumentSynchronizer synchronizer;
    // Declared after the synchronizer and so destroyed before it, while the context it was given
    // still exists.
    OVSynchronizeDocuments module;
};

TEST_F(DocumentSelectionTest, FilesOnTheDeviceAreTakenInsteadOfDownloaded)
{
    // By priority: the manual (high), the bulletin (mid), the memo (none).
    EXPECT_EQ(select(), QStringList({QStringLiteral("d-1"), QStringLiteral("d-2"), QStringLiteral("d-3")}));

    // In the documents folder (the manual), only in the backup (the memo), in a sub-folder only
    // (the bulletin, which stays to download).
    writeFile(storedFile(QStringLiteral("v-1c")), fileBytes(QStringLiteral("v-1c")));
    // Same file name as in the documents folder, but in the backup folder.
    const QString backup = QDir(OVPathUtilities::orvantaBackupDocumentsFolderPath()).filePath(QFileInfo(storedFile(QStringLiteral("v-3a"))).fileName());
    writeFile(backup, fileBytes(QStringLiteral("v-3a")));
    writeFile(QDir(documentsFolder()).filePath(QStringLiteral("sub/") + QFileInfo(storedFile(QStringLiteral("v-2a"))).fileName()), "x");
    // An older version's file found on disk is recorded too.
    writeFile(storedFile(QStringLiteral("v-1a")), fileBytes(QStringLiteral("v-1a")));

    // d-1 and d-3 drop out because their files were found; d-2 stays, since a file in a sub-folder
    // does not count.
    EXPECT_EQ(select(), QStringList({QStringLiteral("d-2")}));
    // Together with the next check this shows that the backup file is moved, not copied.
    EXPECT_TRUE(QFile::exists(storedFile(QStringLiteral("v-3a"))));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->isDownloaded().toBool());
    EXPECT_EQ(version(QStringLiteral("v-1c"))->fileSize().toDouble(), double(fileBytes(QStringLiteral("v-1c")).size()));
    // The sync date is the creation date of the file found, not the time of the selection.
    EXPECT_EQ(version(QStringLiteral("v-1c"))->lastSyncDate(), OVUtilities::fileCreationDate(storedFile(QStringLiteral("v-1c"))));
    EXPECT_TRUE(version(QStringLiteral("v-3a"))->isDownloaded().toBool());
    EXPECT_TRUE(version(QStringLiteral("v-1a"))->isDownloaded().toBool());
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    EXPECT_EQ(documents->downloadCount(), 0);
}

TEST_F(DocumentSelectionTest, OnlyARealMD5NamesAFile)
{
    // A file named like the hash is taken only when the hash is an MD5; otherwise the document
    // is passed over (there is nothing it could be checked against).
    struct Case
    {
        // The second value has the 32 characters of an MD5 but ends in "g", which is no hex digit.
        // The third would lead out of the folder. The last shows that upper and lower case digits
        // may be mixed.
        const char *hash;
        bool taken;
    } cases[] = {{"readme", false}, {"0123456789abcdef0123456789abcdeg", false}, {"../v-1c", false},
                 {"0123456789ABCDEF0123456789abcdef", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.hash);
        setHash(QStringLiteral("v-2a"), QString::fromLatin1(c.hash));
        // The content "x" does not match the hash in the name, so a version that is taken here was
        // accepted by name alone.
        writeFile(QDir(documentsFolder()).filePath(QString::fromLatin1(c.hash) + QStringLiteral(".pdf")), "x");
        // The document is left out in each case, for different reasons; the next check tells a
        // file that was taken from a document that was passed over.
        EXPECT_FALSE(select().contains(QStringLiteral("d-2")));
        EXPECT_EQ(version(QStringLiteral("v-2a"))->isDownloaded().toBool(), c.taken);
    }
}

TEST_F(DocumentSelectionTest, VersionIsNeverMarkedDownloadedWithoutItsFile)
{
    // Starts as true so that the test fails if the block never assigns it.
    bool marked = true;
    synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
        DocumentVersion *v = CoreDataHelper::versionByOVUIID(QStringLiteral("v-3a"), synchronizer.childManagedObjectContext());
        // The path is the version's own, but no file has been written there, so the call must
        // refuse and leave the flag alone.
        marked = module.markVersionAsDownloaded(v, v->filePath(), true);
        EXPECT_FALSE(v->isDownloaded().toBool());
    });
    EXPECT_FALSE(marked);
}

TEST_F(DocumentSelectionTest, CellularLeavesWiFiOnlyDocumentsWithAWarning)
{
    synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
        QList<Document *> chosen;
        // The order matters below: positions 0 and 2, d-1 and d-3, become WiFi-only, which leaves
        // d-2 in the middle.
        for (const char *id : {"d-1", "d-2", "d-3"})
            chosen.append(CoreDataHelper::documentById(QString::fromLatin1(id), synchronizer.childManagedObjectContext()));
        chosen.at(0)->setIsWiFiOnlySync(true);
        chosen.at(2)->setIsWiFiOnlySync(true);
        module.setDocumentsToDownload(chosen);
        // The first pass runs before the path changes and must keep all three documents without a
        // warning, although two are WiFi-only.
        module.filterWiFiOnlyDocuments();
        EXPECT_EQ(module.documentsToDownload().size(), 3);
        EXPECT_FALSE(module.warning().has_value());
        OVNetworkPathMonitor::shared()->updatePath({true, true});
        module.filterWiFiOnlyDocuments();
        // Three documents less two WiFi-only ones leaves one. The assertion stops here otherwise,
        // because first() needs a list that is not empty.
        ASSERT_EQ(module.documentsToDownload().size(), 1);
        EXPECT_EQ(module.documentsToDownload().first()->fileID(), QStringLiteral("d-2"));
        ASSERT_TRUE(module.warning().has_value());
        // The number in brackets counts the documents taken out, not those that remain.
        EXPECT_EQ(module.warning()->text(),
                  QStringLiteral("You are missing Documents (2) which can only be downloaded using a WiFi connection."));
    });
}

} // namespace
