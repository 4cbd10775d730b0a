#include "DocumentationSyncFixture.h"

#include <QJsonObject>

namespace {

class DocumentDownloadTest : public DocumentationSyncFixture
{
protected:
    // Metadata into a fresh store, then the given versions downloaded by a new synchronizer.
    void downloadVersions(OVDocumentSynchronizer &synchronizer, DocumentDownloadRecorder &recorder, const QStringList &ids)
    {
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        synchronizer.setDownloadDelegate(&recorder);
        QList<DocumentVersion *> versions;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (const QString &id : ids)
                versions.append(CoreDataHelper::versionByOVUIID(id, synchronizer.childManagedObjectContext()));
        });
        synchronizer.downloadWithVersions(versions);
        ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 15000));
        TestWait::processEventsFor(50);
    }
    QJsonObject postedFor(const QString &documentID, const QString &type = QStringLiteral("download")) const
    {
        for (const QJsonObject &record : documents->postedConfirmations()) {
            if (record.value(QStringLiteral("document_guid")).toString() == documentID
                && record.value(QStringLiteral("type")).toString() == type)
                return record;
        }
        return {};
    }
};

TEST_F(DocumentDownloadTest, RunDownloadsChecksConfirmsAndASecondRunDownloadsNothing)
{
    // The bulletin first arrives with the wrong bytes.
    documents->answerDownload(QStringLiteral("v-2a"), LocalHttpResponse::bytes("tampered"), 1);
    OVSynchronizeDocuments module;
    // A failed download makes the run's error: one document is still missing.
    const std::optional<OVError> error = runModule(module);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->title(), QStringLiteral("Synchronization error"));
    EXPECT_EQ(error->text(), QStringLiteral("One document could not be downloaded. Please, try again!"));

    // The newest manual version is valid now: only it comes; the memo comes; the bulletin fails.
    EXPECT_EQ(documents->downloadedVersions(), QStringList({QStringLiteral("v-1c"), QStringLiteral("v-2a"), QStringLiteral("v-3a")}));
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-1c"))), fileBytes(QStringLiteral("v-1c")));
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-3a"))), fileBytes(QStringLiteral("v-3a")));
    EXPECT_FALSE(QFile::exists(storedFile(QStringLiteral("v-2a"))));
    EXPECT_TRUE(QDir(documentsFolder()).entryList({QStringLiteral("*.download*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->isDownloaded().toBool());
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    EXPECT_EQ(version(QStringLiteral("v-1c"))->fileSize().toDouble(), double(fileBytes(QStringLiteral("v-1c")).size()));
    ASSERT_EQ(module.downloadErrors().size(), 1);
    EXPECT_TRUE(module.downloadErrors().first().text().contains(QStringLiteral("MD5 checksumError displayName=Ops Bulletin")))
        << module.downloadErrors().first().text().toStdString();

    // Downloaded documents are confirmed with their time; the failed one is not.
    EXPECT_EQ(document(QStringLiteral("d-1"))->downloadedAt(), now);
    EXPECT_EQ(document(QStringLiteral("d-1"))->downloadConfirmed(), now);
    EXPECT_EQ(postedFor(QStringLiteral("d-1")).value(QStringLiteral("version_guid")).toString(), QStringLiteral("v-1c"));
    EXPECT_EQ(postedFor(QStringLiteral("d-1")).value(QStringLiteral("confirmed_at")).toString(), QStringLiteral("2026-03-01T12:00:00.000Z"));
    EXPECT_FALSE(postedFor(QStringLiteral("d-3")).isEmpty());
    EXPECT_TRUE(postedFor(QStringLiteral("d-2")).isEmpty());
    EXPECT_EQ(documents->folderRequests(), 1);

    // Nothing changed on the server: the failed one is fetched again, nothing else.
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->folderRequests(), 1);
    EXPECT_EQ(documents->downloadCount(), 4);
    EXPECT_EQ(documents->downloads(QStringLiteral("v-2a")), 2);
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-2a"))), fileBytes(QStringLiteral("v-2a")));
    EXPECT_EQ(documents->postedConfirmations().size(), 3);

    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->downloadCount(), 4);
    EXPECT_EQ(documents->postedConfirmations().size(), 3);
}

TEST_F(DocumentDownloadTest, FailedDownloadKeepsTheStoredFileAndLeavesNothingBehind)
{
    const QString good = storedFile(QStringLiteral("v-3a"));
    writeFile(good, fileBytes(QStringLiteral("v-3a")));
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
    } cases[] = {
        {"wrong bytes", LocalHttpResponse::bytes("not the memo")},
        {"cut", LocalHttpResponse::bytes(QByteArray(200000, 'x')).withCloseAfterBodyBytes(1000)},
        {"server error", LocalHttpResponse::withStatus(500, "broken")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->answerDownload(QStringLiteral("v-3a"), c.answer, 1);
        OVDocumentSynchronizer synchronizer;
        DocumentDownloadRecorder recorder;
        downloadVersions(synchronizer, recorder, {QStringLiteral("v-3a")});
        ASSERT_EQ(recorder.finished.size(), 1);
        EXPECT_TRUE(recorder.finished.first().second.has_value());
        EXPECT_EQ(readFile(good), fileBytes(QStringLiteral("v-3a")));
        EXPECT_FALSE(version(QStringLiteral("v-3a"))->isDownloaded().toBool());
        EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files), QStringList({QFileInfo(good).fileName()}));
    }
}

TEST_F(DocumentDownloadTest, HashCaseIsIgnoredAndAnOlderValidVersionLeavesTheNewestAlone)
{
    // The metadata's hash in upper case still matches; v-1b is an older version, valid today.
    OVDocumentSynchronizer synchronizer;
    DocumentDownloadRecorder recorder;
    ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
    synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
        DocumentVersion *older = CoreDataHelper::versionByOVUIID(QStringLiteral("v-1b"), synchronizer.childManagedObjectContext());
        older->setFileHash(older->fileHash().toUpper());
    });
    synchronizer.setDownloadDelegate(&recorder);
    QList<DocumentVersion *> versions;
    synchronizer.childManagedObjectContext()->performBlockAndWait(
        [&] { versions.append(CoreDataHelper::versionByOVUIID(QStringLiteral("v-1b"), synchronizer.childManagedObjectContext())); });
    synchronizer.downloadWithVersions(versions);
    ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 15000));
    TestWait::processEventsFor(50);
    ASSERT_EQ(recorder.finished.size(), 1);
    EXPECT_FALSE(recorder.finished.first().second.has_value());
    EXPECT_TRUE(version(QStringLiteral("v-1b"))->isDownloaded().toBool());
    EXPECT_FALSE(version(QStringLiteral("v-1c"))->isDownloaded().toBool());
    EXPECT_FALSE(document(QStringLiteral("d-1"))->downloadedAt().isValid());
    EXPECT_TRUE(documents->postedConfirmations().isEmpty());
}

TEST_F(DocumentDownloadTest, VersionWithoutAUsableHashKeepsNoFile)
{
    for (const char *hash : {"", "../../escape", "abc", "zz345678901234567890123456789012"}) {
        SCOPED_TRACE(hash);
        OVDocumentSynchronizer synchronizer;
        DocumentDownloadRecorder recorder;
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        synchronizer.setDownloadDelegate(&recorder);
        QList<DocumentVersion *> versions;
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            DocumentVersion *v = CoreDataHelper::versionByOVUIID(QStringLiteral("v-3a"), synchronizer.childManagedObjectContext());
            v->setFileHash(QString::fromLatin1(hash));
            versions.append(v);
        });
        synchronizer.downloadWithVersions(versions);
        ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 15000));
        EXPECT_EQ(documents->downloads(QStringLiteral("v-3a")), 0);
        EXPECT_TRUE(QDir(documentsFolder()).entryList(QDir::Files).isEmpty());
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

TEST_F(DocumentDownloadTest, OnlyTheServicesYesConfirmsADownload)
{
    struct Case
    {
        const char *name;
        LocalHttpResponse answer;
        bool confirmed;
    } cases[] = {
        {"true", LocalHttpResponse::json(QByteArray("true")), true},
        {"false", LocalHttpResponse::json(QByteArray("false")), false},
        {"object", LocalHttpResponse::json(QByteArray("{}")), false},
        {"empty", LocalHttpResponse::text(""), false},
        {"refused", LocalHttpResponse::withStatus(403, "no"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->setConfirmationAnswer(c.answer);
        OVDocumentSynchronizer synchronizer;
        DocumentDownloadRecorder recorder;
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        synchronizer.setDownloadDelegate(&recorder);
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (const char *id : {"d-1", "d-2", "d-3"}) {
                Document *d = CoreDataHelper::documentById(QString::fromLatin1(id), synchronizer.childManagedObjectContext());
                d->setDownloadedAt(now);
                d->setDownloadConfirmed(QDateTime());
            }
        });
        bool done = false;
        synchronizer.confirmDownloadsWithCompletionHandler([&](const std::optional<OVError> &) { done = true; });
        ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
        TestWait::processEventsFor(30);
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (const char *id : {"d-1", "d-2", "d-3"}) {
                Document *d = CoreDataHelper::documentById(QString::fromLatin1(id), synchronizer.childManagedObjectContext());
                EXPECT_EQ(d->downloadConfirmed().isValid(), c.confirmed) << id;
            }
        });
        QMutexLocker locker(&recorder.mutex);
        ASSERT_EQ(recorder.confirmations.size(), 3);
        for (quint64 i = 0; i < 3; ++i) {
            EXPECT_EQ(recorder.confirmations.at(qsizetype(i)), qMakePair(quint64(3), i));
        }
        if (!c.confirmed) {
            EXPECT_TRUE(synchronizer.error().has_value());
        }
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

} // namespace
