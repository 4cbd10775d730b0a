// Entity behaviour: version rules, the new-document rules, updates from server records, news,
// messages, web links, system files and the confinement of file places to their folders.
#include "DocumentsFixture.h"

#include "core/OVPathUtilities.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "model/LinkListItem.h"
#include "model/Message.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "pdf/PVBookmarkParser.h"
#include "viewers/OVPDFDocument.h"
#include "platform/pdf/OVPDFDocumentRef.h"
#include "preferences/OVPreferences.h"
#include "support/PDFFixtureBuilder.h"
#include "platform/crypto/OVCrypto.h"

#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <QFile>
#include <QJsonDocument>

namespace {
// Malformed JSON is reported as a failure but does not stop the test; the caller then gets an
// empty object.
QJsonObject record(const char *json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << json;
    return doc.object();
}

// Creates the missing parent folders and a file of one byte, replacing earlier content. The result
// is true when both the open and the write worked.
bool touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

class EntityBehaviourTest : public DocumentsFixture
{
};
}

TEST_F(EntityBehaviourTest, VersionOrderReadsNumbersNotText)
{
    Document *d = document(QStringLiteral("D"));
    // The versions are read as decimal numbers: 1.10 is 1.1 and comes before 1.9. None of the four
    // is made the last version, so the answers come from comparing them.
    DocumentVersion *v110 = version(d, QStringLiteral("1.10"), QStringLiteral("A"), false);
    DocumentVersion *v19 = version(d, QStringLiteral("1.9"), QStringLiteral("B"), false);
    DocumentVersion *v2 = version(d, QStringLiteral("2"), QStringLiteral("B"), false);
    version(d, QStringLiteral("draft"), QString(), false); // not a number: never the latest
    // Version 2 takes effect tomorrow. It is still the latest version, but the latest valid one is
    // 1.9.
    v2->setValidityDate(now.addDays(1));

    EXPECT_EQ(d->latestVersion(), v2);
    EXPECT_EQ(d->latestValidVersion(), v19);
    EXPECT_EQ(d->lastValidVersion(), v19);
    const QList<DocumentVersion *> sorted = d->versionsSortedByVersion();
    // The order is ascending, with the unreadable "draft" at 0, then 1.10 at 1, 1.9 at 2 and 2 at
    // 3.
    EXPECT_EQ(sorted.indexOf(v110), 1);
    EXPECT_EQ(sorted.indexOf(v19), 2);
    // Revision B begins at 1.9 and goes on in 2, so the first version carrying it is 1.9.
    EXPECT_EQ(d->firstVersionWithCurrentRevision(), v19);
    EXPECT_FALSE(d->revisionChanged());
    // A and B count; the draft has no revision and adds nothing.
    EXPECT_EQ(d->distinctRevisionNumberCount(), 2u);
    // A revision number is shown where it begins: A at 1.10 and B at 1.9. Version 2 repeats B and
    // shows none.
    EXPECT_TRUE(v110->showRevisionNumber());
    EXPECT_TRUE(v19->showRevisionNumber());
    EXPECT_FALSE(v2->showRevisionNumber());

    Document *empty = document(QStringLiteral("E"));
    EXPECT_EQ(empty->latestVersion(), nullptr);
    EXPECT_EQ(empty->lastValidVersion(), nullptr);
    EXPECT_EQ(empty->firstVersionWithCurrentRevision(), nullptr);
    EXPECT_TRUE(empty->revisionChanged());
    Document *two = document(QStringLiteral("T"));
    version(two, QStringLiteral("1"), QStringLiteral("A"));
    version(two, QStringLiteral("2"), QStringLiteral("A"));
    EXPECT_TRUE(two->revisionChanged());
}

TEST_F(EntityBehaviourTest, IsNewFollowsUserMarkOpeningAndDayWindows)
{
    struct Case
    {
        const char *name;
        // 1 is the user's mark for old and 2 for new, and either one overrides the dates. An
        // invalid variant means no mark.
        QVariant mark;
        double modifiedHoursAgo;
        double openedHoursAgo; // < 0: never opened
        // The window is in days and may be a fraction: 0.5 is 12 hours, so a change 11 hours ago
        // is inside and one 13 hours ago is outside. Zero, a negative number or no value turns the
        // window off.
        QVariant markModifiedDays;
        QVariant markDownloadedDays;
        // Goes into the version's last sync date and is measured against markDownloadedDays. With
        // 2 days, 24 hours ago counts as new and 100 hours ago does not.
        double syncedHoursAgo;
        // Lets an opening after the change end the new state. With it off, the same opening makes
        // no difference.
        bool readWhenOpened;
        bool expected;
    };
    const Case cases[] = {
        {"marked old though fresh", 1, 1, -1, 1, QVariant(), 1, false, false},
        {"marked new though opened", 2, 100, 0.5, 1, QVariant(), 100, true, true},
        {"modified within a day", QVariant(), 1, -1, 1, QVariant(), 100, false, true},
        {"modified two days ago", QVariant(), 48, -1, 1, QVariant(), 100, false, false},
        {"half a day window, 11h", QVariant(), 11, -1, 0.5, QVariant(), 100, false, true},
        {"half a day window, 13h", QVariant(), 13, -1, 0.5, QVariant(), 100, false, false},
        {"zero window is off", QVariant(), 0.1, -1, 0, QVariant(), 100, false, false},
        {"negative window is off", QVariant(), 0.1, -1, -1, QVariant(), 100, false, false},
        {"opened after the change, read-when-opened", QVariant(), 1, 0.5, 1, QVariant(), 100, true, false},
        {"opened after the change, setting off", QVariant(), 1, 0.5, 1, QVariant(), 100, false, true},
        {"downloaded within two days", QVariant(), 100, -1, 1, 2, 24, false, true},
        {"no modified-days preference, downloaded long ago", QVariant(), 1, -1, QVariant(), 2, 100, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The preferences object is shared by the cases, so each case sets the four values anew,
        // invalid ones included, and nothing carries over from the case before.
        OVPreferences *prefs = OVPreferences::sharedInstance();
        prefs->setMarkModifiedDays(c.markModifiedDays);
        prefs->setMarkDownloadedDays(c.markDownloadedDays);
        prefs->setMarkReadWhenOpened(c.readWhenOpened);
        // Turned off so that the table tests the mark, the opening and the windows alone; the
        // revision rule has a test of its own below.
        prefs->setMarkNewOnRevisionChange(false);
        Document *d = document(QString::fromLatin1(c.name));
        d->setMarkedByUserAsOld(c.mark);
        DocumentVersion *v = version(d, QStringLiteral("1"));
        v->setModifiedDate(hoursAgo(c.modifiedHoursAgo));
        v->setLastSyncDate(hoursAgo(c.syncedHoursAgo));
        if (c.openedHoursAgo >= 0)
            d->favorite()->setLastOpened(hoursAgo(c.openedHoursAgo));
        EXPECT_EQ(d->isNew(), c.expected);
    }
}

// With the revision preference on, neighbouring versions of the same revision are judged as one
// run, dated by its first version. Here versions 2 and 3 form the run of B.
TEST_F(EntityBehaviourTest, RevisionRunDecidesOpenedAndNew)
{
    OVPreferences::sharedInstance()->setMarkNewOnRevisionChange(true);
    OVPreferences::sharedInstance()->setMarkModifiedDays(1);
    Document *d = document(QStringLiteral("D"));
    DocumentVersion *a = version(d, QStringLiteral("1"), QStringLiteral("A"));
    DocumentVersion *b1 = version(d, QStringLiteral("2"), QStringLiteral("B"));
    DocumentVersion *b2 = version(d, QStringLiteral("3"), QStringLiteral("B"));
    a->setModifiedDate(hoursAgo(100));
    // 50 hours lies outside the one-day window of 24 hours, and this date decides for the whole
    // run.
    b1->setModifiedDate(hoursAgo(50)); // the run started two days ago
    b2->setModifiedDate(hoursAgo(1));
    // The run's first version is old: not new, although the newest is an hour old.
    EXPECT_FALSE(d->isNew());
    // Ten hours ago is later than the start of B, so the run counts as opened although version 3
    // came afterwards.
    d->favorite()->setLastOpened(hoursAgo(10)); // after b1, before b2
    EXPECT_TRUE(d->isOnceOpenedSinceLastSync());
    EXPECT_TRUE(d->documentWithCurrentRevisionOnceOpened());
    // 60 hours ago falls between version 1, at 100 hours, and the start of B, at 50, so that
    // opening belongs to revision A.
    d->favorite()->setLastOpened(hoursAgo(60)); // only after a: another revision
    EXPECT_FALSE(d->isOnceOpenedSinceLastSync());
}

TEST_F(EntityBehaviourTest, ConfirmSetsLocalDatePendingAndNotifies)
{
    Folder *f = folder(QStringLiteral("F"));
    Document *d = document(QStringLiteral("D"), f);
    d->setConfirmationRequired(1);
    DocumentVersion *v = version(d, QStringLiteral("1"));
    // The answer comes as a variant, hence toBool().
    EXPECT_TRUE(d->needsToBeConfirmed().toBool());
    int posted = 0;
    QVariant postedObject;
    QObject owner;
    OVNotificationCenter::defaultCenter()->addObserver(&owner, QStringLiteral("DocumentVersionDidConfirmNotification"),
                                                       [&](const OVNotification &n) {
                                                           ++posted;
                                                           postedObject = n.value;
                                                       });
    d->confirm();
    // The date is taken from OVClock, so it can be compared exactly with the fixed time.
    EXPECT_EQ(v->localConfirmationDate(), now);
    EXPECT_TRUE(v->confirmationPending().toBool());
    EXPECT_TRUE(d->isConfirmed());
    EXPECT_FALSE(d->needsToBeConfirmed().toBool());
    EXPECT_EQ(d->lastChange(), now);
    EXPECT_EQ(posted, 1);
    // The confirmed version itself is the notification's object.
    EXPECT_EQ(postedObject.value<OVManagedObjectID>(), v->objectID());
    // The clock moves on by a minute, so a second confirm() that wrote the date again would leave
    // 12:01 instead of 12:00.
    OVClock::setTimeSource([t = now.addSecs(60)] { return t; });
    d->confirm(); // already confirmed: the date stays
    EXPECT_EQ(v->localConfirmationDate(), now);
}

TEST_F(EntityBehaviourTest, DocumentAndFolderRecordsFromServer)
{
    Document *d = document(QStringLiteral("old"));
    // A value set beforehand shows that the record replaces the document's state: its missing
    // priority key clears the 7.
    d->setPriority(7);
    d->updateDocumentWithDictionary(record(R"({"id":"D-17","folderID":"F-2","displayName":"Ops Manual","type":"pdf",
        "openInExternalApp":true,"isConfirmable":true,"isExportable":false,"isIndexable":true})"));
    EXPECT_EQ(d->fileID(), QStringLiteral("D-17"));
    EXPECT_EQ(d->folderID(), QStringLiteral("F-2"));
    // The record's type is pdf, but with openInExternalApp set the app type becomes "interaction".
    EXPECT_EQ(d->appType(), QStringLiteral("interaction"));
    EXPECT_TRUE(d->confirmationRequired().toBool());
    EXPECT_FALSE(d->isExportable().toBool());
    // An explicit false is stored as a value, which is different from a key that is missing.
    EXPECT_TRUE(d->isExportable().isValid());
    EXPECT_FALSE(d->priority().isValid()); // missing key: no value

    Folder *parent = folder(QStringLiteral("P"));
    // Made as a document group on purpose: the record has no such key, and the flag is expected to
    // be off afterwards.
    Folder *f = folder(QStringLiteral("x"), parent, true);
    f->updateFolderWithDictionary(record(R"({"id":"F-2","parentFolderID":"P","displayName":"Manuals"})"));
    EXPECT_EQ(f->folderID(), QStringLiteral("F-2"));
    EXPECT_EQ(f->displayName(), QStringLiteral("Manuals"));
    // The path uses the new display name Manuals, not the name "x" the folder was made with, and
    // starts at its parent P.
    EXPECT_EQ(f->totalPath(), QStringLiteral("P/Manuals"));
    EXPECT_TRUE(f->showInMenu());
    EXPECT_FALSE(f->documentGroup());
    d->setFileName(QStringLiteral("om.pdf"));
    d->setParentFolder(f);
    EXPECT_EQ(d->totalPath(), QStringLiteral("P/Manuals/om.pdf"));
}

TEST_F(EntityBehaviourTest, VersionRecordMissingAgainstNullRules)
{
    Document *d = document(QStringLiteral("D"));
    DocumentVersion *v = version(d, QStringLiteral("1"));
    v->updateVersionWithDictionary(record(R"({"id":"V-1","comment":"Rev note","revision":"R3","isConfirmationRequired":true,
        "createdAt":"2026-05-01T08:00:00Z","modifiedAt":"2026-05-02T09:30:00Z","validFrom":"2026-05-01T00:00:00Z",
        "validTo":"2026-12-31T00:00:00Z","fileHash":"abc123","fileGuid":"G-1","sourceFileName":"om.pdf","fileSize":2048,
        "confirmationRequiredUntil":"2026-07-01T00:00:00Z"})"));
    EXPECT_EQ(v->ovUIID(), QStringLiteral("V-1"));
    // The record carries both dates, and modifiedAt wins over createdAt.
    EXPECT_EQ(v->modifiedDate(), QDateTime(QDate(2026, 5, 2), QTime(9, 30), Qt::UTC));
    EXPECT_TRUE(v->isConfirmationRequired());
    EXPECT_EQ(v->fileSize().toLongLong(), 2048);
    // The text for the index is the comment and the revision, joined by a space.
    EXPECT_EQ(v->indexMetadata(), QStringLiteral("Rev note R3"));
    const QDateTime until = v->confirmationRequiredUntil();

    // Second record: validTo missing clears, confirmationRequiredUntil missing keeps, an
    // unreadable modifiedAt leaves createdAt's date, null comment counts as missing.
    v->updateVersionWithDictionary(record(R"({"id":"V-1","comment":null,"createdAt":"2026-05-03T10:00:00Z",
        "modifiedAt":"not a date","fileHash":"abc123"})"));
    EXPECT_FALSE(v->expirationDate().isValid());
    EXPECT_EQ(v->confirmationRequiredUntil(), until);
    EXPECT_EQ(v->modifiedDate(), QDateTime(QDate(2026, 5, 3), QTime(10, 0), Qt::UTC));
    EXPECT_TRUE(v->versionInfoText().isEmpty());
    // The second record leaves the flag out, and that turns it off; unlike the confirmation
    // deadline, it is not kept.
    EXPECT_FALSE(v->isConfirmationRequired());
    // Without createdAt and modifiedAt the date stays.
    v->updateVersionWithDictionary(record(R"({"id":"V-1"})"));
    EXPECT_EQ(v->modifiedDate(), QDateTime(QDate(2026, 5, 3), QTime(10, 0), Qt::UTC));
}

TEST_F(EntityBehaviourTest, FilePlacesAreConfinedToTheirFolders)
{
    Document *d = document(QStringLiteral("D"));
    // The app type makes this a zipped HTML document, which has two places on disk: the zip at
    // filePath() and the expanded copy in workingFolder().
    d->setAppType(QStringLiteral("htmlzip"));
    d->setFileName(QStringLiteral("guide.zip"));
    DocumentVersion *v = version(d, QStringLiteral("1"));
    v->setFileHash(QStringLiteral("h1"));
    // The file is named after the hash and takes its extension from the document's file name: "h1"
    // and "guide.zip" give "h1.zip".
    EXPECT_EQ(v->filePath(), QDir(OVPathUtilities::orvantaDocumentsFolderPath()).filePath(QStringLiteral("h1.zip")));
    EXPECT_EQ(d->localURL(), QUrl::fromLocalFile(v->filePath()));

    // Outside text that would leave the folder is refused: no place, nothing removed.
    const QString victim = appHome().dataHomePath() + QStringLiteral("/victim/keep.txt");
    // This file lies outside the documents folder and must still exist after the removals below.
    ASSERT_TRUE(touch(victim));
    for (const char *hash : {"../../victim", "a/b", ""}) {
        SCOPED_TRACE(hash);
        v->setFileHash(QString::fromLatin1(hash));
        EXPECT_TRUE(v->filePath().isEmpty());
        EXPECT_TRUE(v->workingFolder().isEmpty());
        // With no place to remove, removeArchive() reports success, while expandArchive() reports
        // failure because there is nothing to expand.
        EXPECT_TRUE(v->removeArchive());
        EXPECT_FALSE(v->expandArchive());
    }
    // Handled apart from the list because, with the extension added, ".." becomes "...zip", an
    // ordinary file name. As a bare folder name it would mean the parent, so the working folder is
    // what has to be refused.
    v->setFileHash(QStringLiteral(".."));
    EXPECT_TRUE(v->workingFolder().isEmpty());
    EXPECT_TRUE(v->removeArchive());
    EXPECT_TRUE(QFile::exists(victim));
    // Puts the usable hash back, as the deletion below needs real places on disk.
    v->setFileHash(QStringLiteral("h1"));

    // Deleting an HTML-zip version removes its expanded archive only.
    d->setFileName(QStringLiteral("guide.zip"));
    const QString working = v->workingFolder().toLocalFile();
    ASSERT_TRUE(touch(QDir(working).filePath(QStringLiteral("index.html"))));
    ASSERT_TRUE(touch(v->filePath()));
    // Deleting the object also cleans up on disk: the expanded folder goes and the zip stays.
    context->deleteObject(v);
    EXPECT_FALSE(QFileInfo::exists(working));
    // After the deletion the version may no longer know its file, so the path is put together from
    // the folder and the hash if filePath() is empty.
    EXPECT_TRUE(QFileInfo::exists(v->filePath().isEmpty() ? QDir(OVPathUtilities::orvantaDocumentsFolderPath()).filePath(QStringLiteral("h1.zip")) : v->filePath()));
}

TEST_F(EntityBehaviourTest, HtmlZipBookmarksComeFromTheNewestOlderFileOnly)
{
    Document *d = document(QStringLiteral("D"));
    d->setAppType(QStringLiteral("htmlzip"));
    d->setFileName(QStringLiteral("guide.zip"));
    DocumentVersion *old = version(d, QStringLiteral("1"), QString(), false);
    DocumentVersion *sameFile = version(d, QStringLiteral("2"), QString(), false);
    DocumentVersion *newest = version(d, QStringLiteral("3"));
    // Version 2 now shares the file and so the working folder of version 3. It cannot serve as the
    // source, and the search has to go on to version 1.
    sameFile->setFileHash(newest->fileHash());
    for (DocumentVersion *v : {old, sameFile, newest})
        v->setIsDownloaded(true);
    // Version 1 is the one folder given bookmarks, so finding the file beside version 3 proves
    // where it came from.
    ASSERT_TRUE(touch(QDir(old->workingFolder().toLocalFile()).filePath(QStringLiteral("bookmark.json"))));
    QDir().mkpath(newest->workingFolder().toLocalFile());
    d->copyBookmarksFromPreviouseVersion();
    EXPECT_TRUE(QFileInfo::exists(QDir(newest->workingFolder().toLocalFile()).filePath(QStringLiteral("bookmark.json"))));
}

TEST_F(EntityBehaviourTest, PdfBookmarksSkipAnOlderVersionWithTheNewestFile)
{
    Document *d = document(QStringLiteral("D")); // "D.pdf"
    DocumentVersion *donor = version(d, QStringLiteral("1"), QString(), false);
    DocumentVersion *sameFile = version(d, QStringLiteral("2"), QString(), false);
    DocumentVersion *newest = version(d, QStringLiteral("3"));
    // With the same hash, version 2 stands for the same file as version 3 and must be passed over
    // as a source of bookmarks.
    sameFile->setFileHash(newest->fileHash());
    for (DocumentVersion *v : {donor, sameFile, newest})
        v->setIsDownloaded(true);
    ASSERT_TRUE(touch(newest->filePath()));
    ASSERT_TRUE(d->isPDF());
    {
        OVPDFDocument pdf(sameFile);
        // Page 9 is a marker: it would turn up in the final list if version 2 had been used.
        pdf.bookmarkParser()->setBookmarks({PVBookmark(9)});
    }
    {
        OVPDFDocument pdf(donor);
        EXPECT_TRUE(pdf.isOldVersion());
        // Each of these documents is gone before the copy starts, so the bookmarks must come back
        // from storage and not from an object still in memory.
        pdf.bookmarkParser()->setBookmarks({PVBookmark(2, QStringLiteral("Limits")), PVBookmark(5)});
    }
    d->copyBookmarksFromPreviouseVersion();
    OVPDFDocument reread(newest);
    EXPECT_EQ(reread.bookmarkParser()->bookmarks(), (QList<PVBookmark>{PVBookmark(2, QStringLiteral("Limits")), PVBookmark(5)}));

    // A file hash that would leave the data folder names a folder by its MD5 instead, inside.
    newest->setFileHash(QStringLiteral("../escape"));
    OVPDFDocument refused(newest);
    // The hash text itself is run through MD5, and the hex digest, which has no separators or
    // dots, becomes the folder name.
    EXPECT_EQ(refused.dataFolderPath(),
              QDir(refused.dataDirectory()).filePath(QString::fromLatin1(OVCrypto::md5("../escape").toHex())));
    // The new name leads to a different folder, so the bookmarks copied before do not show up
    // here.
    EXPECT_TRUE(refused.bookmarkParser()->bookmarks().isEmpty());
}

TEST_F(EntityBehaviourTest, PdfFilesAreNamedAfterTheTitleWhileTheDocumentHasADisplayName)
{
    Document *d = document(QStringLiteral("D")); // "D.pdf"
    DocumentVersion *v = version(d, QStringLiteral("1"));
    OVPDFDocument plain(v);
    plain.setTitle(QStringLiteral("Ops/Manual"));
    // Without a display name the title is ignored, and the name is that of the file on disk.
    EXPECT_EQ(plain.fileNameForIndex(0), QFileInfo(v->localURL().toLocalFile()).fileName());

    d->setDisplayName(QStringLiteral("Operations manual"));
    OVPDFDocument named(v);
    named.setTitle(QStringLiteral("Ops/Manual"));
    // The name comes from the title, not from the display name, which merely switches this naming
    // on. The slash is replaced by a dash so that the title stays one file name.
    EXPECT_EQ(named.fileNameForIndex(0), QStringLiteral("Ops-Manual.pdf"));
    // The suffix is the index plus one, and index 0 has none.
    EXPECT_EQ(named.fileNameForIndex(1), QStringLiteral("Ops-Manual_2.pdf"));
}

TEST_F(EntityBehaviourTest, PdfWatermarksAreRemovedOnceWhenThePreferenceAsks)
{
    Document *d = document(QStringLiteral("W")); // "W.pdf"
    DocumentVersion *v = version(d, QStringLiteral("1"));
    d->setIsSearchable(true);
    const QString path = v->localURL().toLocalFile();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The objects are numbered from 1 in the order given: 4 is the watermark and 5 the square, and
    // page 3 refers to both.
    const QByteArray original = PDFFixtureBuilder::classicPDF(
        {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [4 0 R 5 0 R] >>",
         "<< /Type /Annot /Subtype /Watermark /Rect [0 0 100 100] >>", "<< /Type /Annot /Subtype /Square /Rect [0 0 10 10] >>"});
    {
        // The inner scope closes the file, so its bytes are on disk before a document opens it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    // Opens the file afresh on each call, so it reports what was written to disk. A result of -1
    // means that the file could not be opened or has no countable Annots entry.
    const auto annotsCount = [&] {
        const auto document = OVPDFDocumentRef::createWithFile(path);
        return document ? document->page(1).dictionaryValue("Annots").count().value_or(-1) : -1;
    };

    OVPreferences::sharedInstance()->setShouldRemoveWatermarksFromPDF(false);
    // Asking a temporary document for its providers is the step around which the file is checked.
    // With the preference off, both annotations stay and the version is not marked.
    OVPDFDocument(v).documentProviders();
    EXPECT_EQ(annotsCount(), 2);
    EXPECT_FALSE(v->watermarksAlreadyRemoved());

    OVPreferences::sharedInstance()->setShouldRemoveWatermarksFromPDF(true);
    OVPDFDocument(v).documentProviders();
    EXPECT_TRUE(v->watermarksAlreadyRemoved());
    // The square is left, so just the watermark annotation was taken out.
    EXPECT_EQ(annotsCount(), 1);
    const qint64 size = QFileInfo(path).size();
    // The file grows although an annotation is gone. Its new size then serves as the mark for the
    // check below, where a further change would show as a different length.
    EXPECT_GT(size, original.size());
    // Done once: the next document leaves the file alone.
    OVPDFDocument(v).documentProviders();
    EXPECT_EQ(QFileInfo(path).size(), size);
    // Lets jobs on the global thread pool finish before TearDown() takes the store and the test
    // home away.
    QThreadPool::globalInstance()->waitForDone();
}

TEST_F(EntityBehaviourTest, NewsRecordsKeepDatesOnNullAndClearThemWhenMissing)
{
    OVNews *news = OVNews::insertNewObjectInContext(context.get());
    news->updateNewsWithDictionary(record(R"({"id":"N-1","title":"Winter ops","createdAt":"2026-01-01T10:00:00Z",
        "validFrom":"2026-01-01T00:00:00Z","validTo":"2026-03-01T00:00:00Z","isFixed":true,"sortOrder":3})"));
    EXPECT_EQ(news->newsEntryID(), QStringLiteral("N-1"));
    EXPECT_EQ(news->sortOrder().toInt(), 3);
    const QDateTime validTo = news->validTo();
    ASSERT_TRUE(validTo.isValid());
    // Three cases in one record: a null validTo keeps the old date, an unreadable validFrom clears
    // it, and the missing createdAt and title are cleared too.
    news->updateNewsWithDictionary(record(R"({"id":"N-1","validTo":null,"validFrom":"garbage"})"));
    EXPECT_EQ(news->validTo(), validTo);
    EXPECT_FALSE(news->validFrom().isValid());
    EXPECT_FALSE(news->createdAt().isValid());
    EXPECT_TRUE(news->title().isEmpty());
    // With the key gone altogether, the validTo that null had kept is cleared as well.
    news->updateNewsWithDictionary(record(R"({"id":"N-1"})"));
    EXPECT_FALSE(news->validTo().isValid());

    EXPECT_EQ(news->lastestVersion(), nullptr);
    EXPECT_FALSE(news->isDownloaded());
    OVNewsVersion *ten = OVNewsVersion::insertNewObjectInContext(context.get());
    ten->updateVersionWithDictionary(record(R"({"id":"NV-2","fileName":"bulletin.pdf","fileHash":"nh2","createdAt":"2026-01-02T10:00:00Z"})"));
    OVNewsVersion *nine = OVNewsVersion::insertNewObjectInContext(context.get());
    nine->updateVersionWithDictionary(record(R"({"id":"NV-1","fileName":"bulletin.pdf","fileHash":"nh1","createdAt":"2026-01-02T09:00:00Z"})"));
    // The newer version is added first, so taking whichever was added last would give the wrong
    // one.
    news->addNewsVersionObject(ten);
    news->addNewsVersionObject(nine);
    news->setLastVersion(ten);
    EXPECT_EQ(news->lastestVersion(), ten);
    EXPECT_EQ(ten->localURL(), QDir(OVPathUtilities::orvantaNewsFolderPath()).filePath(QStringLiteral("nh2.pdf")));
    // Putting a file at the version's place is enough to make the news count as downloaded; no
    // flag is set here.
    ASSERT_TRUE(touch(ten->localURL()));
    EXPECT_TRUE(news->isDownloaded());
    // Deleting a news version takes its file with it.
    context->deleteObject(ten);
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaNewsFolderPath()).filePath(QStringLiteral("nh2.pdf"))));

    OVNewsVersion *evil = OVNewsVersion::insertNewObjectInContext(context.get());
    // A hash that climbs out of the news folder gives no place at all.
    evil->updateVersionWithDictionary(record(R"({"fileName":"x.pdf","fileHash":"../../escape"})"));
    EXPECT_TRUE(evil->localURL().isEmpty());
}

// The key is year, month and day with leading zeros, eight digits in all. Days of different months
// therefore stay distinct, such as 5 December and 5 February.
TEST_F(EntityBehaviourTest, MessageDayKeyKeepsMonthsApart)
{
    struct Case
    {
        QDate day;
        const char *key;
    };
    const Case cases[] = {
        {QDate(2024, 12, 5), "20241205"},
        {QDate(2025, 2, 5), "20250205"},
        {QDate(2025, 2, 9), "20250209"},
        {QDate(2025, 2, 10), "20250210"},
    };
    QSet<QString> keys;
    for (const Case &c : cases) {
        const QString key = Message::dayKeyForDate(QDateTime(c.day, QTime(12, 0)));
        EXPECT_EQ(key, QString::fromLatin1(c.key));
        keys.insert(key);
    }
    EXPECT_EQ(keys.size(), 4);

    Message *m = Message::insertMessageIntoContext(context.get());
    ASSERT_TRUE(m);
    // 36 characters is the length of a UUID written with hyphens and without braces.
    EXPECT_EQ(m->ovUIID().size(), 36);
    // A new message takes its day from OVClock, so its section is the fixed test day and not the
    // real one.
    EXPECT_EQ(m->sectionIdentifier(), Message::dayKeyForDate(now));
    // Changing the timestamp must carry the section along, or the message would stay listed under
    // its old day.
    m->setTimestamp(QDateTime(QDate(2025, 2, 10), QTime(12, 0)));
    EXPECT_EQ(m->sectionIdentifier(), QStringLiteral("20250210"));
}

TEST_F(EntityBehaviourTest, WebLinksAndSystemFiles)
{
    LinkListItem *link = LinkListItem::insertNewObjectInContext(context.get());
    link->updateLinkListItemWithDictionary(record(R"({"id":"L1","displayName":"Crew portal","description":"Rosters","url":"https://portal.example","category":"Sync Links"})"));
    // The record has no openInternal key, and a link without it opens in the browser.
    EXPECT_EQ(link->openIn(), QStringLiteral("Browser"));
    EXPECT_EQ(link->indexMetadata(), QStringLiteral("Crew portal Rosters"));
    // The second record leaves out the name and the category, which clears both. The search for
    // sync links at the end therefore finds nothing.
    link->updateLinkListItemWithDictionary(record(R"({"id":"L1","openInternal":true})"));
    EXPECT_EQ(link->openIn(), QStringLiteral("OrvantaApp"));
    EXPECT_TRUE(link->displayName().isEmpty());

    SystemFile *file = SystemFile::insertNewObjectInContext(context.get());
    file->updateFileWithDictionary(record(R"({"name":"Fleet list","typeID":"T-1","typeName":"fleet"})"));
    EXPECT_EQ(file->latestVersion(), nullptr);
    SystemFileVersion *early = SystemFileVersion::insertNewObjectInContext(context.get());
    // The creation times decide which version is latest: late is an hour newer, although it is
    // added to the file before early.
    early->setCreatedAt(hoursAgo(2));
    SystemFileVersion *late = SystemFileVersion::insertNewObjectInContext(context.get());
    late->setCreatedAt(hoursAgo(1));
    late->updateVersionWithDictionary(record(R"({"id":"SV-1","fileModifiedAt":null,"fileSize":10})"));
    late->setFileHash(QStringLiteral("dropped"));
    // The record is the whole version: a hash it no longer carries is cleared.
    late->updateVersionWithDictionary(record(R"({"id":"SV-1"})"));
    EXPECT_TRUE(late->fileHash().isEmpty());
    file->addSystemFileVersionsObject(late);
    file->addSystemFileVersionsObject(early);
    EXPECT_EQ(file->latestVersion(), late);
    saveAndReset();
    // The reset has dropped file, early and late, so the system file is fetched again by its type
    // id, which shows that the id was written to the store.
    SystemFile *stored = CoreDataHelper::systemFileByTypeID(QStringLiteral("T-1"), context.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(CoreDataHelper::versionBySystemFile(stored, QString(), context.get()), nullptr);
    EXPECT_EQ(CoreDataHelper::allSyncLinksInContext(context.get()).size(), 0); // category was cleared
}

// Documentation folders are shown through the shared folder interface (section headers count
// them); folders without ids are told apart by identity.
TEST_F(EntityBehaviourTest, FolderServesTheSharedFolderInterface)
{
    Folder *top = folder(QStringLiteral("F-1"));
    Folder *sub = folder(QStringLiteral("F-2"), top);
    sub->setFolderMenuName(QStringLiteral("Manuals"));
    Document *d = document(QStringLiteral("D"), sub);
    version(d, QStringLiteral("1"));
    OVFolder *shown = sub;
    EXPECT_EQ(shown->folderID(), QStringLiteral("F-2"));
    // No display name was set, so the menu name is shown.
    EXPECT_EQ(shown->displayName(), QStringLiteral("Manuals"));
    // The cast turns top into a pointer to the same interface type before the comparison, since a
    // Folder is reached through more than one base class.
    EXPECT_EQ(shown->parentFolder(), static_cast<OVFolder *>(top));
    EXPECT_EQ(shown->relativeFolderPath(), sub->totalParentPath());
    ASSERT_EQ(shown->items().size(), 1);
    EXPECT_EQ(shown->items().first(), static_cast<OVManagedObject *>(d));
    const QList<OVFolder *> below = static_cast<OVFolder *>(top)->subFolders();
    ASSERT_EQ(below.size(), 1);
    EXPECT_EQ(below.first(), shown);
    // Code that holds just the managed object must be able to get across to the folder interface
    // at run time, and land on the same object.
    EXPECT_EQ(dynamic_cast<OVFolder *>(static_cast<OVManagedObject *>(top)), static_cast<OVFolder *>(top));

    // Two folders with an empty id are not equal to each other, but each is equal to itself.
    Folder *first = folder(QString());
    Folder *second = folder(QString());
    EXPECT_FALSE(first->isEqualToFolder(second));
    EXPECT_TRUE(first->isEqualToFolder(first));
    // Here the ids match, so a different object with the id F-1 counts as the same folder.
    EXPECT_TRUE(top->isEqualToFolder(folder(QStringLiteral("F-1"))));
}

// Versions, link entries and eReports are all held by the full-text index through one interface.
TEST_F(EntityBehaviourTest, IndexedItemsShareTheIndexInterface)
{
    EReport *report = EReport::insertNewObjectInContext(context.get());
    ASSERT_TRUE(report);
    report->setDisplayName(QStringLiteral("Crew report"));
    report->setUserRemark(QStringLiteral("bird strike"));
    LinkListItem *link = LinkListItem::insertNewObjectInContext(context.get());
    link->updateLinkListItemWithDictionary(record(R"({"id":"L1","displayName":"Crew portal","description":"Rosters"})"));
    DocumentVersion *v = version(document(QStringLiteral("D")), QStringLiteral("1"));
    // Each object is kept as a pointer to the shared interface, so the loop reaches the three
    // classes through the same virtual calls.
    const QList<std::pair<OVIndexItem *, QString>> items = {{report, QStringLiteral("EReport")},
                                                            {link, QStringLiteral("LinkListItem")},
                                                            {v, QStringLiteral("Version")}};
    for (const auto &[item, type] : items) {
        SCOPED_TRACE(type.toStdString());
        EXPECT_EQ(item->indexType(), type);
        item->setIsIndexed(true);
        item->setSearchResult(QStringLiteral("hit"));
        EXPECT_TRUE(item->isIndexed());
        EXPECT_EQ(item->searchResult(), QStringLiteral("hit"));
    }
    // The report's text for the index is its display name and the user's remark, joined by a
    // space.
    EXPECT_EQ(static_cast<OVIndexItem *>(report)->indexMetadata(), QStringLiteral("Crew report bird strike"));
    // The id asked for through the index interface must be the one BaseItem holds, or a search hit
    // could not be traced back to its report.
    EXPECT_EQ(static_cast<OVIndexItem *>(report)->ovUIID(), report->BaseItem::ovUIID());
}

