/*
 * Runs the document synchronizer, and the module built on it, against a local HTTP service and
 * compares three things afterwards: the files in the documents folder, the records in the store
 * and the confirmations the service received. The tests either run the whole module or take the
 * steps themselves: fetch the metadata, look up versions in the synchronizer's child context, hand
 * them over for download and turn the event loop until the delegate or completion handler reports
 * the end. Versions exist in the store only after the metadata fetch, and the delegate is set
 * before the download starts so that its reports are not missed. The tests share the fixture's
 * clock, its fake service and the process-wide preferences, so passes that repeat within one test
 * advance or clear these between them.
 */
#include "DocumentationSyncFixture.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QThread>
#include <nlohmann/json.hpp>

namespace {

class DocumentDownloadTest : public DocumentationSyncFixture
{
protected:
    // Metadata into a fresh store, then the given versions downloaded by a new synchronizer.
    void downloadVersions(OVDocumentSynchronizer &synchronizer, DocumentDownloadRecorder &recorder, const QStringList &ids)
    {
        // A failed ASSERT in this helper returns from the helper alone, so the calling test still
        // goes on to its own checks.
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        synchronizer.setDownloadDelegate(&recorder);
        QList<DocumentVersion *> versions;
        // The versions are looked up through the synchronizer's own context and inside its block,
        // because managed objects belong to the context that loaded them. The call waits for the
        // block, so the list is complete before it is handed over.
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (const QString &id : ids)
                versions.append(CoreDataHelper::versionByOVUIID(id, synchronizer.childManagedObjectContext()));
        });
        synchronizer.downloadWithVersions(versions);
        ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 15000));
        // The end has been reported by now; a little more event processing lets calls still queued
        // for this thread arrive before the test looks at the results.
        TestWait::processEventsFor(50);
    }
    // The metadata of a new synchronizer with every document downloaded and not yet confirmed.
    void markAllDownloaded(OVDocumentSynchronizer &synchronizer, DocumentDownloadRecorder &recorder)
    {
        ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
        synchronizer.setDownloadDelegate(&recorder);
        synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
            for (const char *id : {"d-1", "d-2", "d-3"}) {
                Document *d = CoreDataHelper::documentById(QString::fromLatin1(id), synchronizer.childManagedObjectContext());
                d->setDownloadedAt(now);
                // An invalid date stands for "not confirmed": the tests read this state back with
                // isValid(). Together with a set download time it makes the document due for
                // confirmation, without transferring a file.
                d->setDownloadConfirmed(QDateTime());
            }
        });
    }
    // Answers the download confirmations with true, running first the step on the main thread
    // while the service holds the answer to the confirmation with this index (from 0).
    void onConfirmation(int index, std::function<void()> step)
    {
        // The counter lives on the heap because the route's handler keeps using it after this
        // function has returned, and it is atomic because requests are handled away from the main
        // thread.
        auto seen = std::make_shared<std::atomic<int>>(0);
        server.http().addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/confirmations"))
                                   .onHost(documents->host())
                                   .handle([seen, index, step](const LocalHttpRequest &) {
                                       // The post-increment compares the number of requests seen
                                       // before this one, so index 0 picks the first confirmation
                                       // and later ones are answered without the step. The
                                       // blocking call holds the answer until the step has run on
                                       // the main thread; it needs that thread to be turning its
                                       // event loop and would deadlock if the handler ran there
                                       // itself.
                                       if ((*seen)++ == index)
                                           QMetaObject::invokeMethod(qApp, step, Qt::BlockingQueuedConnection);
                                       return LocalHttpResponse::json(QByteArray("true"));
                                   }));
    }
    // Lists the bearer token of each confirmation POST the server has recorded, so the list's size
    // also tells how many confirmations were sent, answered or not.
    QList<QByteArray> confirmationTokens()
    {
        QList<QByteArray> tokens;
        for (const LocalHttpRequest &request : server.http().requestsTo(QStringLiteral("/confirmations")))
            if (request.method == "POST")
                tokens.append(request.bearerToken());
        return tokens;
    }
    // Returns the first posted record for the document and type, or an empty object when there is
    // none, so isEmpty() on the result means that nothing was posted.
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

// Three runs of one module. The first transfers three versions and refuses v-2a, the second
// fetches v-2a again, the third finds nothing to do. The wrong answer is given for one request, so
// the second run receives the right bytes. That makes 3 + 1 = 4 downloads and 2 + 1 = 3
// confirmations in total.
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
    // Temporary transfer files carry ".download" in their names; the refused transfer must have
    // removed its own.
    EXPECT_TRUE(QDir(documentsFolder()).entryList({QStringLiteral("*.download*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(version(QStringLiteral("v-1c"))->isDownloaded().toBool());
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    EXPECT_EQ(version(QStringLiteral("v-1c"))->fileSize().toDouble(), double(fileBytes(QStringLiteral("v-1c")).size()));
    // The run's error only counts the missing documents; the cause of each failure is kept in this
    // list, with the document's display name.
    ASSERT_EQ(module.downloadErrors().size(), 1);
    EXPECT_TRUE(module.downloadErrors().first().text().contains(QStringLiteral("MD5 checksumError displayName=Ops Bulletin")))
        << module.downloadErrors().first().text().toStdString();

    // Downloaded documents are confirmed with their time; the failed one is not.
    EXPECT_EQ(document(QStringLiteral("d-1"))->downloadedAt(), now);
    // Both times equal the fixture's clock exactly, because the clock stands still during a run
    // and moves only when the test moves it.
    EXPECT_EQ(document(QStringLiteral("d-1"))->downloadConfirmed(), now);
    EXPECT_EQ(postedFor(QStringLiteral("d-1")).value(QStringLiteral("version_guid")).toString(), QStringLiteral("v-1c"));
    EXPECT_EQ(postedFor(QStringLiteral("d-1")).value(QStringLiteral("confirmed_at")).toString(), QStringLiteral("2026-03-01T12:00:00.000Z"));
    EXPECT_FALSE(postedFor(QStringLiteral("d-3")).isEmpty());
    EXPECT_TRUE(postedFor(QStringLiteral("d-2")).isEmpty());
    // One folder request so far. The count is checked again after the second run, where it must
    // not grow, as the metadata is unchanged.
    EXPECT_EQ(documents->folderRequests(), 1);

    // Nothing changed on the server: the failed one is fetched again, nothing else.
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->folderRequests(), 1);
    EXPECT_EQ(documents->downloadCount(), 4);
    EXPECT_EQ(documents->downloads(QStringLiteral("v-2a")), 2);
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-2a"))), fileBytes(QStringLiteral("v-2a")));
    EXPECT_EQ(documents->postedConfirmations().size(), 3);

    // With every document stored and confirmed, this run must leave both totals where they were.
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->downloadCount(), 4);
    EXPECT_EQ(documents->postedConfirmations().size(), 3);
}

// Three runs feed v-2a a body that is too long, then one of the right length with a changed end,
// then the right one. After each run the whole folder is listed, so a leftover under any name
// would show.
TEST_F(DocumentDownloadTest, BytesThatDoNotMatchTheListedHashAreRefusedAndLeaveNoFileWhereverTheyComeInTheRun)
{
    // The file's digest is made as its bytes arrive: a body of many pieces whose start is right,
    // then a body of the right length with one byte changed, which only the whole hash tells.
    QByteArray long_(4 * 1024 * 1024 + 3, 'p');
    long_.replace(0, fileBytes(QStringLiteral("v-2a")).size(), fileBytes(QStringLiteral("v-2a")));
    QByteArray flipped = fileBytes(QStringLiteral("v-2a"));
    // Flipping the lowest bit changes the last byte and keeps the size, so neither a length check
    // nor a look at the start could tell this body from the right one.
    flipped[flipped.size() - 1] = char(flipped.at(flipped.size() - 1) ^ 1);
    documents->answerDownload(QStringLiteral("v-2a"), LocalHttpResponse::bytes(long_), 1);
    OVSynchronizeDocuments module;
    const auto onlyAcceptedFiles = [&](const QStringList &accepted) {
        QStringList expected;
        for (const QString &id : accepted)
            expected << QFileInfo(storedFile(id)).fileName();
        // QDir lists names in sorted order, while the expected names come in the order of the
        // version IDs, so they are sorted before the lists are compared.
        expected.sort();
        // Nothing half-written either: no temporary place of a transfer is left.
        EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files | QDir::Hidden), expected);
    };

    // Not the last file of its run: refused, and the files after it are taken.
    ASSERT_TRUE(runModule(module).has_value());
    // v-2a is the middle transfer of three; v-3a after it shows that a refused file does not end
    // the batch.
    EXPECT_EQ(documents->downloadedVersions(), QStringList({QStringLiteral("v-1c"), QStringLiteral("v-2a"), QStringLiteral("v-3a")}));
    ASSERT_EQ(module.downloadErrors().size(), 1);
    EXPECT_TRUE(module.downloadErrors().first().text().contains(QStringLiteral("MD5 checksumError displayName=Ops Bulletin")));
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    // The document keeps an invalid download time, which leaves it out of the confirmations.
    EXPECT_FALSE(document(QStringLiteral("d-2"))->downloadedAt().isValid());
    EXPECT_TRUE(version(QStringLiteral("v-3a"))->isDownloaded().toBool());
    onlyAcceptedFiles({QStringLiteral("v-1c"), QStringLiteral("v-3a")});

    // The last (here the only) file of its run: refused likewise.
    documents->answerDownload(QStringLiteral("v-2a"), LocalHttpResponse::bytes(flipped), 1);
    now = now.addSecs(600);
    ASSERT_TRUE(runModule(module).has_value());
    EXPECT_EQ(documents->downloads(QStringLiteral("v-2a")), 2);
    // One error again, not two: the list holds the errors of the latest run and does not add up
    // over runs of the same module.
    ASSERT_EQ(module.downloadErrors().size(), 1);
    EXPECT_TRUE(module.downloadErrors().first().text().contains(QStringLiteral("MD5 checksumError displayName=Ops Bulletin")));
    EXPECT_FALSE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    onlyAcceptedFiles({QStringLiteral("v-1c"), QStringLiteral("v-3a")});

    // The right bytes are taken.
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-2a"))), fileBytes(QStringLiteral("v-2a")));
    EXPECT_TRUE(version(QStringLiteral("v-2a"))->isDownloaded().toBool());
    onlyAcceptedFiles({QStringLiteral("v-1c"), QStringLiteral("v-2a"), QStringLiteral("v-3a")});
}

// Transfer and confirmation fail separately: the files stay stored when the service refuses the
// confirmations, yet the run still reports an error so that the user does not take it for
// finished.
TEST_F(DocumentDownloadTest, ARunWhoseConfirmationsTheServiceRefusesDoesNotEndInSuccess)
{
    documents->setConfirmationAnswer(LocalHttpResponse::withStatus(500, "down"));
    OVSynchronizeDocuments module;
    const std::optional<OVError> refused = runModule(module);
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(refused->text().contains(QStringLiteral("could not be confirmed"))) << refused->text().toStdString();
    EXPECT_FALSE(document(QStringLiteral("d-1"))->downloadConfirmed().isValid());
    // The files are there all the same, and the next run only confirms them.
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-1c"))), fileBytes(QStringLiteral("v-1c")));
    // Remembered before the second run, which must confirm the stored files without transferring
    // one again.
    const int downloads = documents->downloadCount();
    documents->setConfirmationAnswer(LocalHttpResponse::json(QByteArray(R"({"guid":"c-1","type":"download"})")));
    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(documents->downloadCount(), downloads);
    EXPECT_EQ(document(QStringLiteral("d-1"))->downloadConfirmed(), now);
}

// A stored file may be replaced only by content that passed its check. Each case breaks the
// transfer in another way: a complete body with the wrong hash, a connection closed in the middle
// and an HTTP error.
TEST_F(DocumentDownloadTest, FailedDownloadKeepsTheStoredFileAndLeavesNothingBehind)
{
    const QString good = storedFile(QStringLiteral("v-3a"));
    // The file is put in place by the test while the record still says "not downloaded", so the
    // synchronizer goes to the service and has a file to lose.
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
    // Each pass arms one bad answer and uses a new synchronizer and recorder, so the single
    // reported result belongs to this case. The file written above stays for all passes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        documents->answerDownload(QStringLiteral("v-3a"), c.answer, 1);
        OVDocumentSynchronizer synchronizer;
        DocumentDownloadRecorder recorder;
        downloadVersions(synchronizer, recorder, {QStringLiteral("v-3a")});
        ASSERT_EQ(recorder.finished.size(), 1);
        EXPECT_TRUE(recorder.finished.first().second.has_value());
        // The old content must be intact byte for byte: neither removed before the transfer, nor
        // cut, nor overwritten by the refused body.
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
    // The hash is changed after the metadata fetch and before the download, inside the context's
    // block, so the synchronizer compares its lower-case or upper-case digest with this value.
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
    // Fetching the older v-1b marks that version but not its document: the document's download
    // time stays invalid while the newest version is missing, and so no confirmation is sent.
    EXPECT_FALSE(document(QStringLiteral("d-1"))->downloadedAt().isValid());
    EXPECT_TRUE(documents->postedConfirmations().isEmpty());
}

// Tests the choice alone; nothing is transferred. The expected lists cover order as well as
// content: the versions of d-1 come first, then v-2a of d-2, following the order in which the
// documents are given.
TEST_F(DocumentDownloadTest, TheVersionsTheDeviceKeepsAreChosenInTheSameRunNewestFirst)
{
    // d-1: v-1a (expired), v-1b (valid to December), v-1c (newest, valid from 25 February).
    const struct
    {
        // How many versions of a document to keep. No value, 0 and 1 all give one version per
        // document, and a number above what exists gives all there are: 9 yields the three
        // versions of d-1.
        QVariant keep;
        const char *downloaded; // already on the device
        int day;                // of February 2026; 0 keeps 1 March
        QStringList expected;
    } cases[] = {
        {QVariant(), "", 0, {"v-1c", "v-2a"}},
        {qint64(1), "", 0, {"v-1c", "v-2a"}},
        {qint64(0), "", 0, {"v-1c", "v-2a"}},
        {qint64(2), "", 0, {"v-1c", "v-1b", "v-2a"}},
        {qint64(3), "", 0, {"v-1c", "v-1b", "v-1a", "v-2a"}},
        {qint64(9), "", 0, {"v-1c", "v-1b", "v-1a", "v-2a"}},
        {qint64(3), "v-1b", 0, {"v-1c", "v-1a", "v-2a"}},
        // Before v-1c is valid: the valid v-1b first, then the newest, each once.
        {qint64(2), "", 10, {"v-1b", "v-1c", "v-2a"}},
        {qint64(3), "", 10, {"v-1b", "v-1c", "v-1a", "v-2a"}},
    };
    OVDocumentSynchronizer synchronizer;
    ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
    OVManagedObjectContext *context = synchronizer.childManagedObjectContext();
    const QDateTime march = now;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keep.toString().toStdString() + " downloaded " + c.downloaded + " day " + std::to_string(c.day));
        OVPreferences::sharedInstance()->setVersionCountToStore(c.keep);
        // Day 10 sets the clock to noon UTC on 10 February, before v-1c becomes valid on the 25th.
        // With 2 to keep, v-1b therefore comes first as the valid one and v-1c second as the
        // newest.
        now = c.day ? QDateTime(QDate(2026, 2, c.day), QTime(12, 0), Qt::UTC) : march;
        QStringList chosen;
        context->performBlockAndWait([&] {
            for (const char *id : {"v-1a", "v-1b", "v-1c"}) {
                DocumentVersion *v = CoreDataHelper::versionByOVUIID(QString::fromLatin1(id), context);
                // Set for all three versions in each pass, which also clears the mark left by the
                // case before. A version already on the device is left out of the result: with 3
                // to keep and v-1b present, v-1c and v-1a remain.
                v->setIsDownloaded(QString::fromLatin1(id) == QString::fromLatin1(c.downloaded));
            }
            const QList<Document *> given = {CoreDataHelper::documentById(QStringLiteral("d-1"), context),
                                             CoreDataHelper::documentById(QStringLiteral("d-2"), context)};
            for (DocumentVersion *v : OVDocumentSynchronizer::versionsToDownloadFromDocuments(given))
                chosen << v->ovUIID();
        });
        // Joined into one string, so that a mismatch prints the whole order in readable form.
        EXPECT_EQ(chosen.join(QLatin1Char(' ')).toStdString(), c.expected.join(QLatin1Char(' ')).toStdString());
    }
    now = march;
}

// The stored file is named by the hash, so a hash that is not a plain MD5 must be refused before
// it becomes a path. One sample would climb out of the folder, one has three characters instead of
// 32, and one has 32 characters but starts with letters that are not hexadecimal.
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
        // No request at all: the version is refused before the transfer, not after its bytes have
        // arrived.
        EXPECT_EQ(documents->downloads(QStringLiteral("v-3a")), 0);
        EXPECT_TRUE(QDir(documentsFolder()).entryList(QDir::Files).isEmpty());
        // The preference outlives the synchronizer, so it is cleared before the next pass fetches
        // its metadata.
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

// However a download batch or a confirmation pass ends, and whatever stops or ends its
// synchronizer afterwards, it reports its end once. The counts live on the heap: a second report
// must show as a count, not as a write into a frame that has returned.
TEST_F(DocumentDownloadTest, EveryBatchAndConfirmationPassEndsOnceAlsoWhenItsSynchronizerStopsOrEnds)
{
    // The service holds the answer to a confirmation while the test's step runs, when there is one.
    auto held = std::make_shared<std::function<void()>>();
    // The route reads the step through the shared pointer, so a case can change the step without
    // adding a route. The check is needed because calling an empty std::function throws.
    onConfirmation(0, [held] {
        if (*held)
            (*held)();
    });

    // Two batches that end without a transfer: one has no versions, the other has a version that
    // is refused for its hash. Both must still report an end, or a caller waiting for it would
    // hang.
    enum class Batch { NothingListed, NothingUsable };
    for (const Batch batch : {Batch::NothingListed, Batch::NothingUsable}) {
        SCOPED_TRACE(batch == Batch::NothingListed ? "a batch of no versions" : "a batch of no version with a usable hash");
        auto synchronizer = std::make_unique<OVDocumentSynchronizer>();
        // Taken while the synchronizer exists, because the preference is cleared after it has been
        // destroyed.
        const QString releaseKey = synchronizer->recentModuleReleaseIDAttributeName();
        auto recorder = std::make_shared<DocumentDownloadRecorder>();
        ASSERT_FALSE(fetchMetadata(*synchronizer).has_value());
        synchronizer->setDownloadDelegate(recorder.get());
        QList<DocumentVersion *> versions;
        if (batch == Batch::NothingUsable) {
            synchronizer->childManagedObjectContext()->performBlockAndWait([&] {
                DocumentVersion *v = CoreDataHelper::versionByOVUIID(QStringLiteral("v-3a"), synchronizer->childManagedObjectContext());
                v->setFileHash(QString());
                versions.append(v);
            });
        }
        synchronizer->downloadWithVersions(versions);
        // An EXPECT rather than an ASSERT, so that the synchronizer is still taken down and the
        // preference cleared when the end does not come.
        EXPECT_TRUE(TestWait::until([&] { return recorder->batchEnds.load() > 0; }, 15000));
        synchronizer->stop();
        // What a second end would need to arrive: the main queue's turn and the context's.
        TestWait::processEventsFor(100);
        synchronizer->childManagedObjectContext()->performBlockAndWait([] {});
        TestWait::processEventsFor(100);
        EXPECT_EQ(recorder->batchEnds.load(), 1);
        synchronizer->setDownloadDelegate(nullptr);
        synchronizer.reset();
        OVPreferences::sharedInstance()->resetValueForKey(releaseKey);
    }

    enum class End { NothingToConfirm, EndedAtOnce, EndedWhileAnswered, AllAnswered };
    struct Case
    {
        const char *name;
        End end;
        // Whether the completion handler is to receive an error: it does when the synchronizer
        // ended before its pass was through, and does not when the pass ended by itself and stop()
        // came later.
        bool cancelled;
    };
    const Case cases[] = {
        {"nothing to confirm, then stopped", End::NothingToConfirm, false},
        {"the synchronizer ended right after the call", End::EndedAtOnce, true},
        {"the synchronizer ended while the service answers", End::EndedWhileAnswered, true},
        {"every confirmation answered, then stopped", End::AllAnswered, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The step of one case captures this local pointer by reference, which is why the step is
        // emptied again before the pass ends.
        auto synchronizer = std::make_unique<OVDocumentSynchronizer>();
        const QString releaseKey = synchronizer->recentModuleReleaseIDAttributeName();
        DocumentDownloadRecorder recorder;
        markAllDownloaded(*synchronizer, recorder);
        // The helper has set the recorder as delegate; it is taken off again because this part
        // counts calls of the completion handler alone.
        synchronizer->setDownloadDelegate(nullptr);
        if (c.end == End::NothingToConfirm) {
            synchronizer->childManagedObjectContext()->performBlockAndWait([&] {
                for (const char *id : {"d-1", "d-2", "d-3"})
                    CoreDataHelper::documentById(QString::fromLatin1(id), synchronizer->childManagedObjectContext())->setDownloadConfirmed(now);
            });
        }
        *held = c.end == End::EndedWhileAnswered ? std::function<void()>([&synchronizer] { synchronizer.reset(); }) : nullptr;
        // The server's record of requests grows over all cases, so a case measures its own
        // confirmations as the difference from this number.
        const qsizetype postsBefore = confirmationTokens().size();

        // The handler stores the error first and raises the count last, so a waiter that sees the
        // count above zero finds the error in place. The lock guards the error, which the handler
        // may write on another thread.
        struct Calls
        {
            std::atomic<int> count{0};
            QMutex lock;
            std::optional<OVError> error;
        };
        auto calls = std::make_shared<Calls>();
        synchronizer->confirmDownloadsWithCompletionHandler([calls](const std::optional<OVError> &error) {
            QMutexLocker locker(&calls->lock);
            calls->error = error;
            ++calls->count;
        });
        // The synchronizer goes away while its pass may not have begun, be under way or be
        // answered; the handler must be called in each of these.
        if (c.end == End::EndedAtOnce)
            synchronizer.reset();
        EXPECT_TRUE(TestWait::until([&] { return calls->count.load() > 0; }, 15000));
        // The pointer is null where the case itself has ended the synchronizer. Otherwise the pass
        // is over by now, and neither stop() nor the destructor may report it a second time.
        if (synchronizer) {
            synchronizer->stop();
            synchronizer.reset();
        }
        TestWait::processEventsFor(100);
        EXPECT_EQ(calls->count.load(), 1);
        QMutexLocker locker(&calls->lock);
        // A synchronizer ended right after the call may find its pass already answered: once,
        // either way.
        if (c.end != End::EndedAtOnce || calls->error.has_value()) {
            EXPECT_EQ(calls->error.has_value(), c.cancelled);
        }
        if (c.end == End::NothingToConfirm) {
            EXPECT_EQ(confirmationTokens().size(), postsBefore);
        }
        if (c.end == End::AllAnswered) {
            EXPECT_EQ(confirmationTokens().size() - postsBefore, 3);
        }
        *held = nullptr;
        OVPreferences::sharedInstance()->resetValueForKey(releaseKey);
    }
}

// Documents with the same content share one stored file (it is named by the content's hash).
class DocumentSharedFileTest : public DocumentDownloadTest
{
protected:
    static constexpr int sharingCount = 4;
    // Builds IDs that do not collide with those of the fixture: sharingID("v", 2) gives "v-s2",
    // which belongs to the document "d-s2".
    static QString sharingID(const char *prefix, int i) { return QStringLiteral("%1-s%2").arg(QLatin1String(prefix)).arg(i); }
    static QByteArray sharedBytes() { return QByteArrayLiteral("the same file for every document"); }

    // A folder of documents whose versions all carry the hash of the same bytes.
    void serveSharingDocuments()
    {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < sharingCount; ++i) {
            // The documents differ in their IDs and names while hash and file name are the same.
            // nlohmann reads a brace list of string-keyed pairs as an object and other lists as
            // arrays, so the additional braces make "versions" an array of one object.
            list.push_back({{"guid", sharingID("d", i).toStdString()},
                            {"folder_guid", "f"},
                            {"display_name", "Shared " + std::to_string(i)},
                            {"versions",
                             {{{"guid", sharingID("v", i).toStdString()},
                               {"created_at", "2026-01-01T00:00:00.000Z"},
                               {"file_hash", md5(sharedBytes()).toStdString()},
                               {"file_name", "shared.pdf"}}}}});
            documents->addFile(sharingID("d", i), sharingID("v", i), sharedBytes());
        }
        documents->setFolders(
            QByteArray::fromStdString(nlohmann::json{{"folders", {{{"guid", "f"}, {"display_name", "F"}, {"documents", list}}}}}.dump()));
    }
    // The one place where all versions are stored: the hash of the shared bytes with the extension
    // of the listed file name.
    QString sharedFile() const { return QDir(documentsFolder()).filePath(md5(sharedBytes()) + QStringLiteral(".pdf")); }
    QStringList allSharing(const char *prefix) const
    {
        QStringList ids;
        for (int i = 0; i < sharingCount; ++i)
            ids << sharingID(prefix, i);
        return ids;
    }
};

// Four versions ask for one file. The bytes are to be fetched once, yet each version must get its
// own report, its downloaded mark and its file size, and each document its confirmation.
TEST_F(DocumentSharedFileTest, VersionsWithTheSameHashShareOneFileWhileTheStoreIsBusy)
{
    serveSharingDocuments();
    OVDocumentSynchronizer synchronizer;
    DocumentDownloadRecorder recorder;
    ASSERT_FALSE(fetchMetadata(synchronizer).has_value());
    synchronizer.setDownloadDelegate(&recorder);
    QList<DocumentVersion *> versions;
    synchronizer.childManagedObjectContext()->performBlockAndWait([&] {
        for (const QString &id : allSharing("v"))
            versions.append(CoreDataHelper::versionByOVUIID(id, synchronizer.childManagedObjectContext()));
    });
    synchronizer.downloadWithVersions(versions);
    // The store is slow to take the first file: every transfer could end before any is checked.
    synchronizer.childManagedObjectContext()->performBlock([] { QThread::msleep(300); });
    ASSERT_TRUE(TestWait::until([&] { return recorder.done.load(); }, 15000));
    TestWait::processEventsFor(50);

    ASSERT_EQ(recorder.finished.size(), sharingCount);
    for (const auto &[id, error] : recorder.finished)
        EXPECT_FALSE(error.has_value()) << id.toStdString() << ": " << error->text().toStdString();
    EXPECT_EQ(readFile(sharedFile()), sharedBytes());
    EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files), QStringList({QFileInfo(sharedFile()).fileName()}));
    for (const QString &id : allSharing("v")) {
        EXPECT_TRUE(version(id)->isDownloaded().toBool()) << id.toStdString();
        EXPECT_EQ(version(id)->fileSize().toDouble(), double(sharedBytes().size())) << id.toStdString();
    }
    // The file came once; every document is confirmed.
    EXPECT_EQ(documents->downloadCount(), 1);
    EXPECT_EQ(documents->postedConfirmations().size(), sharingCount);
    for (const QString &id : allSharing("d"))
        EXPECT_TRUE(document(id)->downloadConfirmed().isValid()) << id.toStdString();
}

// The versions that wait for a shared transfer share its failure too: one bad body gives four
// errors, no file and no confirmation. The next run fetches the file once for all four, which
// makes two downloads in total.
TEST_F(DocumentSharedFileTest, SharedFileThatFailsItsCheckFailsEveryDocumentThatWaitsForIt)
{
    serveSharingDocuments();
    // The first transfer of the shared file brings wrong bytes; the next run gets the right ones.
    documents->answerDownload(sharingID("v", 0), LocalHttpResponse::bytes("tampered"), 1);
    OVSynchronizeDocuments module;
    const std::optional<OVError> error = runModule(module);
    ASSERT_TRUE(error.has_value());
    // One error per document, not per transfer, so the user learns of each document that is
    // missing.
    EXPECT_EQ(module.downloadErrors().size(), sharingCount);
    EXPECT_TRUE(QDir(documentsFolder()).entryList(QDir::Files).isEmpty());
    for (const QString &id : allSharing("v"))
        EXPECT_FALSE(version(id)->isDownloaded().toBool()) << id.toStdString();
    EXPECT_TRUE(documents->postedConfirmations().isEmpty());

    now = now.addSecs(600);
    ASSERT_FALSE(runModule(module).has_value());
    EXPECT_EQ(readFile(sharedFile()), sharedBytes());
    for (const QString &id : allSharing("v"))
        EXPECT_TRUE(version(id)->isDownloaded().toBool()) << id.toStdString();
    EXPECT_EQ(documents->postedConfirmations().size(), sharingCount);
    EXPECT_EQ(documents->downloadCount(), 2);
}

TEST_F(DocumentDownloadTest, AnyJSONAnswerOfTheServiceConfirmsADownload)
{
    struct Case
    {
        const char *name;
        std::optional<LocalHttpResponse> answer; // none: the service's own (the stored record)
        bool confirmed;
    } cases[] = {
        {"stored record", std::nullopt, true},
        {"true", LocalHttpResponse::json(QByteArray("true")), true},
        {"object", LocalHttpResponse::json(QByteArray("{}")), true},
        {"not JSON", LocalHttpResponse::text("accepted"), false},
        {"empty", LocalHttpResponse::text(""), false},
        {"refused", LocalHttpResponse::withStatus(403, "no"), false},
    };
    // An answer once set is not taken back in this loop, so the case that needs the service's own
    // answer has to come first.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.answer)
            documents->setConfirmationAnswer(*c.answer);
        OVDocumentSynchronizer synchronizer;
        DocumentDownloadRecorder recorder;
        markAllDownloaded(synchronizer, recorder);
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
        // Progress is reported for each of the three documents even when the service refuses: the
        // pass goes on after a failed confirmation. Each report pairs the total with the index
        // from 0, giving (3, 0), (3, 1) and (3, 2).
        ASSERT_EQ(recorder.confirmations.size(), 3);
        for (quint64 i = 0; i < 3; ++i) {
            EXPECT_EQ(recorder.confirmations.at(qsizetype(i)), qMakePair(quint64(3), i));
        }
        // The handler's argument is ignored in this test; the outcome is read from the
        // synchronizer, which keeps an error exactly in the cases that confirm nothing.
        EXPECT_EQ(synchronizer.confirmationError().has_value(), !c.confirmed);
        OVPreferences::sharedInstance()->resetValueForKey(synchronizer.recentModuleReleaseIDAttributeName());
    }
}

TEST_F(DocumentDownloadTest, ConfirmationsCarryATokenRefreshedWhileTheyRun)
{
    OVDocumentSynchronizer synchronizer;
    DocumentDownloadRecorder recorder;
    markAllDownloaded(synchronizer, recorder);
    // The sign-in refreshes the token while the service answers the first confirmation.
    onConfirmation(0, [] { OVPreferences::sharedInstance()->setAccessToken(QStringLiteral("token-2")); });
    bool done = false;
    synchronizer.confirmDownloadsWithCompletionHandler([&](const std::optional<OVError> &) { done = true; });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
    // The first request left with the old token, and its answer is held until the new one is set.
    // The other two carry the new token only if they are sent after that answer and read the token
    // at that moment; a token taken once for the whole pass would give "token-1" three times.
    EXPECT_EQ(confirmationTokens(), QList<QByteArray>({"token-1", "token-2", "token-2"}));
    for (const char *id : {"d-1", "d-2", "d-3"})
        EXPECT_TRUE(document(QString::fromLatin1(id))->downloadConfirmed().isValid()) << id;
}

// The stop comes while the first of three confirmations is still unanswered. The pass must then
// end with an error through its handler, so that the caller is not left waiting, and leave the
// other two documents unsent.
TEST_F(DocumentDownloadTest, StopDuringTheConfirmationsSendsNoFurtherOne)
{
    OVDocumentSynchronizer synchronizer;
    DocumentDownloadRecorder recorder;
    markAllDownloaded(synchronizer, recorder);
    onConfirmation(0, [&synchronizer] { synchronizer.stop(); });
    std::optional<OVError> result;
    bool done = false;
    synchronizer.confirmDownloadsWithCompletionHandler([&](const std::optional<OVError> &error) {
        result = error;
        done = true;
    });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
    // Time for a further confirmation to reach the server, if one were sent after the stop;
    // without it the count below could be read too early.
    TestWait::processEventsFor(200);
    EXPECT_TRUE(result.has_value());
    EXPECT_EQ(confirmationTokens().size(), 1);
}

} // namespace
