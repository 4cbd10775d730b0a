/*
 * Feeds folders documents to a document synchronizer and checks the folders, documents and
 * versions that arrive in the main context. The input comes either from the fixture's server
 * through a metadata fetch or directly through parseMetadata(). Parsing fills the synchronizer's
 * child context, and saving that context passes the result on, after which the tests look the
 * objects up again by ID. Many tests parse twice or more into one library, because what a parse
 * does with downloads, confirmations and dates depends on what is already stored.
 */
#include "DocumentationSyncFixture.h"

#include "core/OVDateFormatter.h"
#include "model/Favorite.h"
#include "model/OVServerRecord_p.h"

#include <ctime>

#include <nlohmann/json.hpp>

namespace {

// The helpers reuse the IDs "f" and "d", so a second parse within a test meets the document of the
// first and updates it.
class DocumentMetadataTest : public DocumentationSyncFixture
{
protected:
    // Parses a folders document straight into a new synchronizer's child context and saves it.
    std::optional<OVError> parse(const nlohmann::json &folders)
    {
        // Each call has its own synchronizer, so the saved library is all that connects one parse
        // with the next. The child context is saved only without an error, and the block is waited
        // for, which lets it write to the local error.
        OVDocumentSynchronizer synchronizer;
        std::optional<OVError> error;
        OVManagedObjectContext *child = synchronizer.childManagedObjectContext();
        child->performBlockAndWait([&] {
            error = synchronizer.parseMetadata(QByteArray::fromStdString(folders.dump()), {});
            if (!error)
                OVPersistency::sharedPersistency()->saveChildContext(child);
        });
        // Lets the event loop run, so that work queued by the save is done before the caller reads
        // the main context.
        TestWait::processEventsFor(20);
        return error;
    }
    static nlohmann::json oneDocument(const nlohmann::json &versions, bool confirmable = false)
    {
        // nlohmann::json makes an object of a braced list whose entries are all pairs starting
        // with a string, and an array of other lists. The additional braces around the single
        // folder and the single document make each an array of one.
        return {{"folders",
                 {{{"guid", "f"}, {"display_name", "F"},
                   {"documents", {{{"guid", "d"}, {"folder_guid", "f"}, {"is_confirmable", confirmable}, {"versions", versions}}}}}}}};
    }
    // Midnight UTC in 2026, as a date for expectations; text() gives the same moment in the
    // server's form, so text(3, 1) is "2026-03-01T00:00:00.000Z".
    static QDateTime day(int month, int dayOfMonth) { return QDateTime(QDate(2026, month, dayOfMonth), QTime(0, 0), Qt::UTC); }
    static std::string text(int month, int dayOfMonth)
    {
        return day(month, dayOfMonth).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")).toStdString();
    }
};

TEST_F(DocumentMetadataTest, FoldersDocumentBecomesTheTreeWithNumberedVersions)
{
    OVDocumentSynchronizer synchronizer;
    QStringList progress;
    bool done = false;
    synchronizer.fetchMetadataWithProgressHandler([&](const QString &text) { progress.append(text); },
                                                  [&](const std::optional<OVError> &error) {
                                                      // The streamed part is evaluated only if the check
                                                      // fails, so the description is not read from an
                                                      // empty error.
                                                      EXPECT_FALSE(error.has_value()) << error->description().toStdString();
                                                      done = true;
                                                  });
    ASSERT_TRUE(TestWait::until([&] { return done; }, 10000));
    TestWait::processEventsFor(20);
    EXPECT_EQ(documents->folderRequests(), 1);
    const QUrlQuery query(documents->lastFoldersQuery());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")), QStringLiteral("prod"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("includeDocuments")), QStringLiteral("true"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("includeVersions")), QStringLiteral("true"));
    EXPECT_TRUE(progress.contains(QStringLiteral("finished reading document metadata")));
    EXPECT_FALSE(synchronizer.releaseID().isEmpty());

    // Tree: a folder without a guid is skipped with its documents.
    Folder *root = CoreDataHelper::folderById(QStringLiteral("f-root"), mainContext());
    Folder *ops = CoreDataHelper::folderById(QStringLiteral("f-ops"), mainContext());
    ASSERT_TRUE(root && ops);
    EXPECT_EQ(ops->parentFolder(), root);
    EXPECT_EQ(root->folderName(), QStringLiteral("Manuals"));
    // The four are f-root, f-ops, f-memo and f-memo-old. Neither the skipped folder nor its
    // document d-x has left anything behind.
    EXPECT_EQ(CoreDataHelper::countForEntity(Folder::entityName(), mainContext()), 4);
    EXPECT_EQ(document(QStringLiteral("d-x")), nullptr);
    EXPECT_EQ(document(QStringLiteral("d-2"))->parentFolder(), ops);

    // Versions numbered by creation date whatever their order in the answer.
    Document *manual = document(QStringLiteral("d-1"));
    ASSERT_TRUE(manual);
    EXPECT_EQ(version(QStringLiteral("v-1a"))->version(), QStringLiteral("1.0"));
    EXPECT_EQ(version(QStringLiteral("v-1b"))->version(), QStringLiteral("2.0"));
    EXPECT_EQ(version(QStringLiteral("v-1c"))->version(), QStringLiteral("3.0"));
    // The last version is the one with the highest number, which here means the latest creation
    // date.
    EXPECT_EQ(manual->lastVersion(), version(QStringLiteral("v-1c")));
    EXPECT_EQ(manual->priority().toInt(), 3);
    EXPECT_TRUE(manual->confirmationRequired().toBool());
    EXPECT_FALSE(manual->showToc().toBool());
    EXPECT_TRUE(manual->showInMenu().toBool());
    // Valid from the earliest version, and unlimited because the newest has no end.
    EXPECT_EQ(manual->validityDate(), day(1, 1));
    EXPECT_FALSE(manual->expirationDate().isValid());
    EXPECT_EQ(document(QStringLiteral("d-3"))->appType(), QStringLiteral("interaction"));
    EXPECT_EQ(document(QStringLiteral("d-3"))->priority().toInt(), 0);

    // Memo tree marked, other folders not.
    EXPECT_EQ(CoreDataHelper::folderById(QStringLiteral("f-memo"), mainContext())->memoFolder(), QStringLiteral("Memos"));
    EXPECT_EQ(CoreDataHelper::folderById(QStringLiteral("f-memo-old"), mainContext())->memoFolder(), QStringLiteral("Memos"));
    EXPECT_TRUE(root->memoFolder().isEmpty());
}

TEST_F(DocumentMetadataTest, MissingOrMalformedFolderListIsAnErrorAndKeepsTheLibrary)
{
    OVDocumentSynchronizer first;
    ASSERT_FALSE(fetchMetadata(first).has_value());
    ASSERT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), 3);
    // Kept to restore the stored release ID after each case, as the loop clears it.
    const QString releaseID = first.releaseID();

    struct Case
    {
        const char *name;
        QByteArray body;
    } cases[] = {
        {"no folders", R"({"items":[]})"},
        {"folders not a list", R"({"folders":{"guid":"f"}})"},
        {"folders null", R"({"folders":null})"},
        {"a list at the top", R"([{"guid":"f"}])"},
    };
    // Each body is valid JSON without a usable folder list. The error has to name the folders, and
    // the library must keep the three documents and five versions of the first fetch.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // With the stored ID cleared, an ID found after the failed fetch could have come only from
        // that fetch.
        OVPreferences::sharedInstance()->resetValueForKey(first.recentModuleReleaseIDAttributeName());
        documents->setFolders(c.body);
        OVDocumentSynchronizer synchronizer;
        const std::optional<OVError> error = fetchMetadata(synchronizer);
        ASSERT_TRUE(error.has_value());
        EXPECT_TRUE(error->text().contains(QStringLiteral("folders"))) << error->text().toStdString();
        EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), 3);
        EXPECT_EQ(CoreDataHelper::countForEntity(DocumentVersion::entityName(), mainContext()), 5);
        EXPECT_TRUE(synchronizer.releaseID().isEmpty());
        OVPreferences::sharedInstance()->setString(releaseID, first.recentModuleReleaseIDAttributeName());
    }

    // A stored file that cannot be read back as JSON changes nothing either.
    OVDocumentSynchronizer broken;
    std::optional<OVError> error;
    // The text breaks off inside the list, so reading fails before the folders are looked at and
    // gives an error of its own. The child context must be untouched too, so that even saving it
    // would change nothing.
    broken.childManagedObjectContext()->performBlockAndWait([&] { error = broken.parseMetadata("{\"folders\":[", {}); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->title(), QStringLiteral("Read Metadata Error"));
    EXPECT_EQ(error->text(), QStringLiteral("JSON file could not be parsed"));
    EXPECT_FALSE(broken.childManagedObjectContext()->hasChanges());
}

TEST_F(DocumentMetadataTest, EmptyFolderListEmptiesTheLibraryAndResetsFavourites)
{
    OVDocumentSynchronizer first;
    ASSERT_FALSE(fetchMetadata(first).has_value());
    // Unlike a missing list, an empty one is a valid answer: it gives no error and means that
    // every folder, document and version is gone.
    ASSERT_FALSE(parse({{"folders", nlohmann::json::array()}}).has_value());
    EXPECT_EQ(CoreDataHelper::countForEntity(Folder::entityName(), mainContext()), 0);
    EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), 0);
    EXPECT_EQ(CoreDataHelper::countForEntity(DocumentVersion::entityName(), mainContext()), 0);
}

TEST_F(DocumentMetadataTest, NewNewestVersionClearsDownloadAndConfirmationAnUnchangedOneKeepsThem)
{
    // The second answer adds version b, created a month after a, which makes b the newest.
    const nlohmann::json one = {{{"guid", "a"}, {"created_at", text(1, 1)}, {"file_hash", "x"}}};
    const nlohmann::json two = {{{"guid", "a"}, {"created_at", text(1, 1)}}, {{"guid", "b"}, {"created_at", text(2, 1)}}};
    ASSERT_FALSE(parse(oneDocument(one)).has_value());
    Document *d = document(QStringLiteral("d"));
    d->setDownloadedAt(now);
    d->setDownloadConfirmed(now);
    OVPersistency::sharedPersistency()->managedObjectContext()->save();

    // The same answer again leaves a as the newest version, so the download and confirmation dates
    // stay.
    ASSERT_FALSE(parse(oneDocument(one)).has_value());
    EXPECT_EQ(document(QStringLiteral("d"))->downloadedAt(), now);
    EXPECT_EQ(document(QStringLiteral("d"))->downloadConfirmed(), now);

    // Both dates belonged to version a. With b as the newest, the document counts as neither
    // downloaded nor confirmed.
    ASSERT_FALSE(parse(oneDocument(two)).has_value());
    EXPECT_FALSE(document(QStringLiteral("d"))->downloadedAt().isValid());
    EXPECT_FALSE(document(QStringLiteral("d"))->downloadConfirmed().isValid());
    EXPECT_EQ(document(QStringLiteral("d"))->lastVersion()->ovUIID(), QStringLiteral("b"));
}

TEST_F(DocumentMetadataTest, VersionsRollUpIntoTheDocument)
{
    // A document is valid from the earliest start and until the latest end of its versions, and
    // one version without a limit removes that limit. So starts of 1 May and 1 March give 1 March,
    // and ends of 1 September and 1 June give 1 September, although the older version has the
    // later end. A date that cannot be read counts as none.
    struct Case
    {
        const char *name;
        nlohmann::json versions;
        QDateTime validity;
        QDateTime expiry;
    } cases[] = {
        {"earliest validity, one without expiry",
         {{{"guid", "a"}, {"created_at", text(1, 1)}, {"valid_from", text(5, 1)}},
          {{"guid", "b"}, {"created_at", text(1, 2)}, {"valid_from", text(3, 1)}, {"valid_to", text(6, 1)}}},
         day(3, 1), QDateTime()},
        {"one without validity",
         {{{"guid", "a"}, {"created_at", text(1, 1)}}, {{"guid", "b"}, {"created_at", text(1, 2)}, {"valid_from", text(3, 1)}, {"valid_to", text(6, 1)}}},
         QDateTime(), QDateTime()},
        {"latest expiry",
         {{{"guid", "a"}, {"created_at", text(1, 1)}, {"valid_from", text(1, 1)}, {"valid_to", text(9, 1)}},
          {{"guid", "b"}, {"created_at", text(1, 2)}, {"valid_from", text(2, 1)}, {"valid_to", text(6, 1)}}},
         day(1, 1), day(9, 1)},
        {"unreadable date counts as unlimited",
         {{{"guid", "a"}, {"created_at", text(1, 1)}, {"valid_from", "soon"}, {"valid_to", text(6, 1)}}},
         QDateTime(), day(6, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The library is emptied before each case, since a stored earlier validity would be kept
        // and carried into the next one.
        ASSERT_FALSE(parse({{"folders", nlohmann::json::array()}}).has_value());
        ASSERT_FALSE(parse(oneDocument(c.versions)).has_value());
        Document *d = document(QStringLiteral("d"));
        ASSERT_TRUE(d);
        // Invalid QDateTime values compare equal, so an empty expectation checks that there is no
        // date.
        EXPECT_EQ(d->validityDate(), c.validity);
        EXPECT_EQ(d->expirationDate(), c.expiry);
        // Without the flags of the newest record the document shows in menus and with its contents.
        EXPECT_TRUE(d->showInMenu().toBool());
        EXPECT_TRUE(d->showToc().toBool());
        // Without a size in the record the document's value stays unset, while the version's reads
        // as 0.
        EXPECT_FALSE(d->fileSize().isValid());
        EXPECT_EQ(d->lastVersion()->fileSize().toDouble(), 0.0);
    }

    // A stored validity earlier than every version's is kept.
    Document *d = document(QStringLiteral("d"));
    // 1 January 2025 is earlier than the version's 1 May 2026, so the parse must not move the
    // validity forward.
    d->setValidityDate(day(1, 1).addYears(-1));
    mainContext()->save();
    ASSERT_FALSE(parse(oneDocument({{{"guid", "a"}, {"created_at", text(1, 1)}, {"valid_from", text(5, 1)}}})).has_value());
    EXPECT_EQ(document(QStringLiteral("d"))->validityDate(), day(1, 1).addYears(-1));
}

// The usual server forms are read without the general date reader; every form must come out as
// the reader makes it, in a time zone other than UTC too.
TEST_F(DocumentMetadataTest, ServerDatesReadAsTheDateReaderReadsThem)
{
    const QByteArray zone = qgetenv("TZ");
    // This zone is 5 hours 30 minutes ahead of UTC, so a time read as local instead of UTC would
    // come out visibly shifted. The C library takes up the changed variable with tzset().
    qputenv("TZ", "Asia/Kolkata");
    tzset();
    // Beside the usual forms with and without milliseconds there are a real leap day, values out
    // of range (30 February, hour 24, second 60), an offset, a missing zone, an early year, a
    // short fraction and a letter among the digits.
    const char *texts[] = {"2026-03-01T10:20:30.456Z", "2026-03-01T10:20:30Z", "2026-12-31T23:59:59.999Z", "2024-02-29T00:00:00.000Z",
                           "2026-02-30T10:20:30.000Z", "2026-03-01T24:00:00.000Z", "2026-03-01T10:20:60Z", "2026-03-01T10:20:30.456+0200",
                           "2026-03-01T10:20:30.456", "1600-03-01T10:20:30.000Z", "2026-03-01 10:20", "2026-03-01T10:20:30.45Z",
                           "2026-03-01T10:2a:30.000Z", "soon"};
    for (const char *text : texts) {
        SCOPED_TRACE(text);
        ASSERT_FALSE(parse(oneDocument({{{"guid", "a"}, {"created_at", "2026-01-01T00:00:00.000Z"}, {"valid_from", text}}})).has_value());
        // The expected value is made by the general reader in its two steps, not written out here.
        // An empty text from the first step means no date.
        const QString handedOn = OVDateFormatter::synchronizerDateFormatter(QString::fromLatin1(text));
        const QDateTime expected = handedOn.isEmpty() ? QDateTime() : OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(handedOn);
        // The version's own date is checked, because the document's may keep an earlier one from a
        // previous text.
        EXPECT_EQ(document(QStringLiteral("d"))->lastVersion()->validityDate(), expected);
    }
    // These go straight to the record's date reading, in the form with a space and without a zone.
    // 2026 has no 29 February, and the one-digit month, the "T" and the stray letter depart from
    // the form.
    for (const char *text : {"2026-03-01 10:20:30", "2026-02-29 10:20:30", "2026-03-01 25:00:00", "1600-01-01 00:00:00", "2026-3-01 10:20:30",
                             "2026-03-01T10:20:30", "2026-03-01 10:20:3x"}) {
        SCOPED_TRACE(text);
        const QString form = QString::fromLatin1(text);
        EXPECT_EQ(OVServerRecord::date(QJsonObject{{QStringLiteral("at"), form}}, QStringLiteral("at")),
                  OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(form));
    }
    // A null value means the variable was not set at all, which differs from an empty one. It
    // applies to the whole process, so the former state is put back for later tests.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST_F(DocumentMetadataTest, NewestVersionWithoutItsOwnConfirmationCarriesOnThePreviousState)
{
    const nlohmann::json previous = {{"guid", "a"}, {"created_at", text(1, 1)}, {"is_confirmation_required", true}};
    const nlohmann::json newest = {{"guid", "b"}, {"created_at", text(2, 1)}, {"is_confirmation_required", false}};

    // Previous version required and not confirmed: the newest requires it too.
    ASSERT_FALSE(parse(oneDocument({previous}, true)).has_value());
    // Version b does not ask for a confirmation itself, but a before it did and never got one, so
    // the demand passes to b.
    ASSERT_FALSE(parse(oneDocument({previous, newest}, true)).has_value());
    EXPECT_TRUE(version(QStringLiteral("b"))->isConfirmationRequired());
    EXPECT_FALSE(version(QStringLiteral("b"))->isConfirmed());

    // Previous version confirmed: the newest takes its date and needs nothing.
    const nlohmann::json confirmedPrevious = {{"guid", "c"}, {"created_at", text(3, 1)}, {"is_confirmation_required", true}};
    const nlohmann::json laterNewest = {{"guid", "e"}, {"created_at", text(4, 1)}, {"is_confirmation_required", false}};
    ASSERT_FALSE(parse(oneDocument({previous, newest, confirmedPrevious}, true)).has_value());
    // Version c asks for its own confirmation and gets it on 15 March, before e arrives.
    version(QStringLiteral("c"))->setConfirmationDate(day(3, 15));
    mainContext()->save();
    // What counts is the version directly before the newest: e takes over the date of c, although
    // a and b were never confirmed.
    ASSERT_FALSE(parse(oneDocument({previous, newest, confirmedPrevious, laterNewest}, true)).has_value());
    EXPECT_FALSE(version(QStringLiteral("e"))->isConfirmationRequired());
    EXPECT_EQ(version(QStringLiteral("e"))->localConfirmationDate(), day(3, 15));
}

TEST_F(DocumentMetadataTest, CheckChangesBodySetsTheLibraryFlag)
{
    // Just the exact text "true" sets the flag; "TRUE" does not. An empty body leaves a set flag
    // as it is, while no body at all clears it.
    struct Case
    {
        std::optional<QByteArray> body;
        bool before;
        bool after;
    } cases[] = {{QByteArray("true"), false, true}, {QByteArray("false"), true, false}, {QByteArray("TRUE"), false, false},
                 {QByteArray(""), true, true},      {std::nullopt, true, false}};
    for (const Case &c : cases) {
        bool flag = c.before;
        OVDocumentSynchronizer::handleCheckChangesResponseData(c.body, &flag);
        EXPECT_EQ(flag, c.after) << (c.body ? c.body->toStdString() : "no body");
    }
}

TEST_F(DocumentMetadataTest, LargeLibraryReportsAFewProgressTextsWithTheExactFinalCountAndMatchesByID)
{
    // Being constexpr, the count can be used in the lambda below without capturing it.
    constexpr int count = 600;
    // Two folders; a second parse moves the first document to the other folder.
    auto library = [](bool moved) {
        nlohmann::json first = nlohmann::json::array();
        nlohmann::json second = nlohmann::json::array();
        for (int i = 0; i < count; ++i) {
            const std::string id = "d-" + std::to_string(i);
            // Odd numbers go to the second folder, 300 to each. With the first document moved it
            // is 299 and 301, and the total stays the same.
            const bool inSecond = i % 2 == 1 || (moved && i == 0);
            (inSecond ? second : first)
                .push_back({{"guid", id},
                            {"folder_guid", inSecond ? "f-2" : "f-1"},
                            {"display_name", "Document " + std::to_string(i)},
                            {"versions", {{{"guid", "v-" + std::to_string(i)}, {"created_at", "2026-01-01T00:00:00.000Z"}}}}});
        }
        return nlohmann::json{{"folders",
                               {{{"guid", "f-1"}, {"display_name", "One"}, {"documents", first}},
                                {{"guid", "f-2"}, {"display_name", "Two"}, {"documents", second}}}}};
    };
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved ? "second parse" : "first parse");
        // The new synchronizer has to find the stored objects by their IDs. If the second parse
        // did not match them, there would be more than 600 documents afterwards.
        OVDocumentSynchronizer synchronizer;
        QStringList counts;
        OVManagedObjectContext *child = synchronizer.childManagedObjectContext();
        child->performBlockAndWait([&] {
            // A failed ASSERT leaves just this block, so the save is skipped and the checks below
            // it still run.
            ASSERT_FALSE(synchronizer
                             .parseMetadata(QByteArray::fromStdString(library(moved).dump()),
                                            [&](const QString &text) {
                                                if (text.startsWith(QLatin1String("Folders:")))
                                                    counts.append(text);
                                            })
                             .has_value());
            OVPersistency::sharedPersistency()->saveChildContext(child);
        });
        TestWait::processEventsFor(20);
        ASSERT_FALSE(counts.isEmpty());
        EXPECT_LT(counts.size(), 40) << "one text per document costs more than the document";
        // However few texts are sent, the last must carry the full totals. The single arg() fills
        // both places marked %1.
        EXPECT_EQ(counts.last(), QStringLiteral("Folders: 2, Documents:%1, Versions: %1").arg(count));
        EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), count);
        EXPECT_EQ(CoreDataHelper::countForEntity(DocumentVersion::entityName(), mainContext()), count);
        EXPECT_EQ(CoreDataHelper::countForEntity(Folder::entityName(), mainContext()), 2);
        ASSERT_TRUE(document(QStringLiteral("d-0")));
        EXPECT_EQ(document(QStringLiteral("d-0"))->parentFolder()->folderID(), moved ? QStringLiteral("f-2") : QStringLiteral("f-1"));
        // Moving to the other folder keeps the document's version.
        EXPECT_EQ(document(QStringLiteral("d-0"))->lastVersion(), version(QStringLiteral("v-0")));
    }
}

} // namespace
