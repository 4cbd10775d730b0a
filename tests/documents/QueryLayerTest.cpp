// The named queries and counts over a real store file: the document rules, confirmation counts,
// folder counts and the briefing activation rules.
#include "DocumentsFixture.h"

#include "model/Briefing.h"
#include "model/BriefingDescription.h"
#include "model/BriefingDocument.h"
#include "model/BriefingSection.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/arinc/ArincEFF.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace {
// One row of the visibility table. The name doubles as the document's display name and as the key
// looked up in the query result, so two rows must not share a name. A zero, or -1 for the menu
// flag, means the attribute is left unset rather than set to some neutral value.
struct VisibilityCase
{
    const char *name;
    int validityHours;   // 0: none; otherwise relative to now (negative: in the past)
    int expirationHours; // 0: none
    int showInMenu;      // -1: none
    bool visible;
};

class QueryLayerTest : public DocumentsFixture
{
};
}

// Checks one rule through two routes: the store predicate, compared row by row, and the folder
// count, compared with a total summed from the same table. A change to the rule in one route but
// not the other fails here.
TEST_F(QueryLayerTest, VisibleDocumentRuleInStoreAndInFolderCount)
{
    const VisibilityCase cases[] = {
        {"no dates, no menu flag", 0, 0, -1, true},
        {"valid since an hour", -1, 0, 1, true},
        {"valid from tomorrow", 24, 0, 1, false},
        {"expired an hour ago", 0, -1, -1, false},
        {"expires tomorrow", 0, 24, -1, true},
        {"hidden from menu", 0, 0, 0, false},
        {"shown explicitly", -24, 24, 1, true},
    };
    Folder *root = folder(QStringLiteral("root"));
    int expected = 0;
    int i = 0;
    for (const VisibilityCase &c : cases) {
        // The running index gives the IDs D0 to D6, so each row gets a document of its own under
        // the same root.
        Document *d = document(QStringLiteral("D%1").arg(i++), root);
        d->setDisplayName(QString::fromLatin1(c.name));
        // Zero skips the setter, because a zero offset would store the date now and no longer test
        // an unset one. For 24 the date is 86400 seconds ahead, for -1 it is one hour back.
        if (c.validityHours)
            d->setValidityDate(now.addSecs(c.validityHours * 3600));
        if (c.expirationHours)
            d->setExpirationDate(now.addSecs(c.expirationHours * 3600));
        // Three states are covered: -1 leaves the flag unset, 0 stores false and 1 stores true.
        // The first row expects an unset flag to count as shown.
        if (c.showInMenu >= 0)
            d->setShowInMenu(c.showInMenu == 1);
        // For this table the sum reaches 4: the rows without dates, valid since an hour, expiring
        // tomorrow and shown explicitly.
        expected += c.visible ? 1 : 0;
    }
    saveAndReset();

    const QList<OVManagedObject *> visible = CoreDataHelper::searchObjectsForEntity(
        Document::entityName(), CoreDataHelper::predicateForVisibleDocuments(), QString(), true, context.get());
    QStringList names;
    for (OVManagedObject *o : visible)
        names << static_cast<Document *>(o)->displayName();
    // Comparing presence with the expected flag checks both directions, so a hidden document that
    // is returned fails just as a visible one that is left out.
    for (const VisibilityCase &c : cases)
        EXPECT_EQ(names.contains(QString::fromLatin1(c.name)), c.visible) << c.name;

    // The folder is looked up again by ID instead of using the pointer from before the reset.
    Folder *stored = CoreDataHelper::folderById(QStringLiteral("root"), context.get());
    ASSERT_TRUE(stored);
    EXPECT_EQ(CoreDataHelper::countVisibleDocumentsInFolder(stored), expected);
}

// Builds one document for each confirmation state and then asks each count about the same data.
// Each expected number depends on the whole table, so a new row usually means going through all
// the assertions below again.
TEST_F(QueryLayerTest, ConfirmationCountsFollowServerDeviceAndPendingState)
{
    Folder *notices = folder(QStringLiteral("notices"));
    notices->setNoticesFolder(true);
    notices->setIsNoticesSubfolder(true);
    Folder *memo = folder(QStringLiteral("memo"));
    memo->setMemoFolder(QStringLiteral("Memo"));
    memo->setIsNoticesSubfolder(false); // an unset flag matches neither side of the notices rule

    struct Case
    {
        const char *id;
        // Null puts the document in no folder at all, which the counts have to handle as well as a
        // folder with the notices flag set or cleared.
        Folder *parent;
        bool required;
        bool serverConfirmed;
        bool localConfirmed; // also pending
        // Read only when localConfirmed is true; in the other rows its value has no effect.
        bool pendingSent;    // confirmed locally and already sent (pending false)
        int confirmByHours;  // 0: none
        int syncedHoursAgo;
    };
    const Case cases[] = {
        {"plain-unconfirmed", nullptr, true, false, false, false, -2, 72},
        {"plain-server", nullptr, true, true, false, false, 0, 1},
        {"plain-local-pending", nullptr, true, false, true, false, 0, 1},
        {"plain-local-sent", nullptr, true, false, true, true, 0, 1},
        {"not-required", nullptr, false, false, false, false, 0, 1},
        {"notice-unconfirmed", notices, true, false, false, false, -1, 1},
        {"memo-unconfirmed", memo, true, false, false, false, -3, 1},
    };
    for (const Case &c : cases) {
        Document *d = document(QString::fromLatin1(c.id), c.parent);
        d->setConfirmationRequired(c.required ? 1 : 0);
        // The offsets in the table are zero or negative, so a confirm-by date that gets set here
        // is already past. Documents with 0 have no date and must stay out of the overdue counts.
        if (c.confirmByHours)
            d->setConfirmBy(now.addSecs(c.confirmByHours * 3600));
        DocumentVersion *v = version(d, QStringLiteral("1"));
        v->setLastSyncDate(hoursAgo(c.syncedHoursAgo));
        if (c.serverConfirmed)
            v->setConfirmationDate(hoursAgo(5));
        if (c.localConfirmed) {
            v->setLocalConfirmationDate(hoursAgo(4));
            // A local confirmation is pending until it has been sent, hence the inverted flag:
            // plain-local-pending stores true, plain-local-sent stores false.
            v->setConfirmationPending(!c.pendingSent);
        }
    }
    saveAndReset();
    OVManagedObjectContext *ctx = context.get();

    // Three required documents carry no confirmation of either kind: plain-unconfirmed,
    // notice-unconfirmed and memo-unconfirmed. A local confirmation that is still pending already
    // takes its document out of this count.
    EXPECT_EQ(CoreDataHelper::countDocumentsToConfirm(ctx, true), 3);
    EXPECT_EQ(CoreDataHelper::countDocumentsToConfirm(ctx, false), 2);
    EXPECT_EQ(CoreDataHelper::countDocumetsConfirmed(ctx), 2);          // server, local-sent
    // This is plain-local-pending, the one row with a local confirmation that has not been sent.
    // It is counted here and left out of the confirmed count above.
    EXPECT_EQ(CoreDataHelper::countDocumetsPendingConfirmations(ctx), 1);
    EXPECT_EQ(CoreDataHelper::confirmedVersions(ctx).size(), 1);
    EXPECT_EQ(CoreDataHelper::countNoticesInContext(ctx), 1);
    EXPECT_EQ(CoreDataHelper::countNoticesToConfirmInContext(ctx), 1);
    EXPECT_EQ(CoreDataHelper::countDocumentsInMemoFolder(QStringLiteral("Memo"), ctx), 1);
    EXPECT_EQ(CoreDataHelper::countDocumentToConfirmInMemoFolder(QStringLiteral("Memo"), ctx), 1);
    EXPECT_EQ(CoreDataHelper::countDocumentsConfirmByDateInMemoFolder(QStringLiteral("Memo"), ctx), 1);
    // Past their confirm-by date: plain-unconfirmed and memo (not notices), the notice (notices).
    EXPECT_EQ(CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(false, ctx), 2);
    EXPECT_EQ(CoreDataHelper::countDocumentsConfirmByDateForNoticesDocuments(true, ctx), 1);
    // 0 days: synchronised before now; 2 days: only the one synchronised three days ago.
    EXPECT_EQ(CoreDataHelper::countDocumentsToConfirmBeforeDaysCount(0, false, ctx), 2);
    // Two days are 48 hours: plain-unconfirmed was synchronised 72 hours ago and counts,
    // memo-unconfirmed was synchronised one hour ago and does not.
    EXPECT_EQ(CoreDataHelper::countDocumentsToConfirmBeforeDaysCount(2, false, ctx), 1);
    EXPECT_EQ(CoreDataHelper::countDocumentsToConfirmBeforeDaysCount(0, true, ctx), 1);
}

// Four documents cover the download states: A downloaded but not indexed, B downloaded and indexed
// with the same file hash as A, C with a version that was not downloaded, and one with no version.
TEST_F(QueryLayerTest, DownloadAndIndexCountsAndDistinctHashes)
{
    Document *a = document(QStringLiteral("A"));
    a->setFileSize(1000);
    version(a, QStringLiteral("1"))->setIsDownloaded(true);
    a->lastVersion()->setIndexingStarted(0);
    Document *b = document(QStringLiteral("B"));
    DocumentVersion *bv = version(b, QStringLiteral("1"));
    bv->setIsDownloaded(true);
    bv->setIsIndexed(true);
    // Copying the hash makes a duplicate, so the distinct query below has something to collapse.
    bv->setFileHash(a->lastVersion()->fileHash()); // same file as A
    Document *c = document(QStringLiteral("C"));
    version(c, QStringLiteral("1")); // never downloaded: no value
    document(QStringLiteral("unreleased"));
    saveAndReset();
    OVManagedObjectContext *ctx = context.get();

    EXPECT_EQ(CoreDataHelper::countDocumentsDownloaded(ctx), 2);
    EXPECT_EQ(CoreDataHelper::countDocumentsMissing(ctx), 2); // C and the one without a version
    // Released here means having a version, downloaded or not: A, B and C count, the document
    // without a version does not.
    EXPECT_EQ(CoreDataHelper::countDocumentsReleased(ctx), 3);
    EXPECT_EQ(CoreDataHelper::countDocumentsIndexed(true, ctx), 1);
    // Two downloaded versions but one hash, so A and B must collapse into a single entry, and C,
    // which was not downloaded, must add none.
    EXPECT_EQ(CoreDataHelper::documentsDistinctFileHashAndContext(ctx).size(), 1);
    EXPECT_EQ(CoreDataHelper::countDocumentsAssociated(ctx), 2);
    EXPECT_EQ(CoreDataHelper::allVersionsWithHashDistinct(true, ctx), CoreDataHelper::allVersionsWithHashDistinct(false, ctx));
    EXPECT_EQ(CoreDataHelper::documentsToBeIndexedInContext(ctx).size(), 1); // A, not the indexed B
}

// Two files in one folder differ in letter case alone. The lookup has to ignore case and still
// prefer the exact spelling when there is one.
TEST_F(QueryLayerTest, RelativePathPrefersLaterExactMatchAndSortKeyMayBeEmpty)
{
    Folder *manuals = folder(QStringLiteral("Manuals"));
    Document *upper = document(QStringLiteral("x"), manuals);
    upper->setFileName(QStringLiteral("OM-A.PDF"));
    // The exact match is inserted second on purpose: a lookup that stopped at the first caseless
    // match in insertion order would return x instead of y.
    Document *exact = document(QStringLiteral("y"), manuals);
    exact->setFileName(QStringLiteral("om-a.pdf"));
    saveAndReset();

    Document *found = CoreDataHelper::documentFromRelativePath(QStringLiteral("Manuals/om-a.pdf"), context.get());
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fileID(), QStringLiteral("y"));
    // Neither stored name has this spelling, so either document is an acceptable answer and the
    // test asks only that one is found. The folder part is matched without regard to case too.
    Document *caseless = CoreDataHelper::documentFromRelativePath(QStringLiteral("MANUALS/Om-A.pdf"), context.get());
    ASSERT_TRUE(caseless);
    // The file name alone is not enough; the folder has to match as well.
    EXPECT_EQ(CoreDataHelper::documentFromRelativePath(QStringLiteral("Other/om-a.pdf"), context.get()), nullptr);

    // QString("") is empty but not null, while QString() is null. Both must mean no sorting, and
    // the list comparison below also requires the same order.
    const auto unsortedEmpty = CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(""), true, context.get());
    const auto unsortedNull = CoreDataHelper::getObjectsForEntity(Document::entityName(), QString(), true, context.get());
    EXPECT_EQ(unsortedEmpty, unsortedNull);
    EXPECT_EQ(unsortedEmpty.size(), 2);
}

// Folder names from the server may end in "/": the paths join as path components, and the
// lookup by path finds the document.
TEST_F(QueryLayerTest, TotalPathsJoinFolderNamesAsPathComponents)
{
    // One folder chain, the path the document must report, and the path it must be found by, which
    // may differ from the reported one in case or in doubled slashes.
    struct Case
    {
        QStringList folders; // from the top folder down
        const char *totalPath;
        const char *lookup;
    };
    // In the second row plain concatenation would leave repeated slashes between Root and Sub,
    // while the expected path has one. The last row has no folder, so the path is just the file
    // name.
    const Case cases[] = {
        {{"Manuals/"}, "Manuals/guide.pdf", "Manuals/guide.pdf"},
        {{"Root/", "/Sub/"}, "Root/Sub/guide.pdf", "root//sub/guide.pdf"},
        {{"Ops", "Charts"}, "Ops/Charts/guide.pdf", "Ops/Charts/guide.pdf"},
        {{}, "guide.pdf", "guide.pdf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.totalPath);
        context->reset();
        // Each round creates a document with the ID guide, so the one from the round before has to
        // go first; otherwise the lookup could find the old one. The deletion is stored by the
        // save further down, together with the new objects.
        for (Document *old : CoreDataHelper::getAllDocuments(context.get()))
            context->deleteObject(old);
        Folder *parent = nullptr;
        for (const QString &name : c.folders) {
            // Each folder is created inside the one before it, so after the loop parent is the
            // innermost folder, or null when the list is empty.
            Folder *next = folder(name, parent);
            parent = next;
        }
        Document *d = document(QStringLiteral("guide"), parent);
        // Checked before the save, so the path must also be right for objects that are not stored
        // yet.
        EXPECT_EQ(d->totalPath(), QString::fromUtf8(c.totalPath));
        if (parent) {
            EXPECT_FALSE(parent->totalPath().endsWith('/'));
        }
        saveAndReset();
        Document *found = CoreDataHelper::documentFromRelativePath(QString::fromUtf8(c.lookup), context.get());
        ASSERT_TRUE(found);
        EXPECT_EQ(found->fileID(), QStringLiteral("guide"));
    }
}

// Document groups are folders by type but are shown like documents, so they must raise the
// document count and not the subfolder count. The tree is root with group, sub and empty below it,
// and sub holds deep, which holds d1.
TEST_F(QueryLayerTest, FolderCountsTreatDocumentGroupsAsDocuments)
{
    Folder *root = folder(QStringLiteral("root"));
    // The third argument makes this folder a document group.
    folder(QStringLiteral("group"), root, true);
    Folder *withDoc = folder(QStringLiteral("sub"), root);
    Folder *deep = folder(QStringLiteral("deep"), withDoc);
    document(QStringLiteral("d1"), deep);
    folder(QStringLiteral("empty"), root);
    saveAndReset();

    Folder *storedRoot = CoreDataHelper::folderById(QStringLiteral("root"), context.get());
    Folder *group = CoreDataHelper::folderById(QStringLiteral("group"), context.get());
    ASSERT_TRUE(storedRoot && group);
    EXPECT_EQ(CoreDataHelper::countVisibleDocumentsInFolder(storedRoot), 1); // the group
    EXPECT_EQ(CoreDataHelper::countVisibleSubfoldersInFolder(storedRoot), 1); // sub, through deep
    EXPECT_EQ(CoreDataHelper::visibleSubFoldersInFolder(storedRoot).size(), 1);
    // Must come before onlyGroup and hiddenOnly are created below, since those have no parent
    // either and would raise the number of root folders.
    EXPECT_EQ(CoreDataHelper::rootFoldersInContext(context.get()).size(), 1);

    // From here on the new folders are not saved, so the checks also cover unsaved objects next to
    // stored ones.
    Folder *onlyGroup = folder(QStringLiteral("onlyGroup"));
    folder(QStringLiteral("g2"), onlyGroup, true);
    EXPECT_EQ(CoreDataHelper::countVisibleDocumentsInFolder(onlyGroup), 1);
    EXPECT_EQ(CoreDataHelper::countVisibleSubfoldersInFolder(onlyGroup), 0);
    // Whether a folder has a visible subfolder, as the folder headers ask it: the same answer as
    // the list of them, for a subfolder shown through one below it, a document group, and a
    // subfolder whose only document is hidden.
    Folder *hiddenOnly = folder(QStringLiteral("hiddenOnly"));
    // The hidden document sits one level down in hiddenSub, so hiddenOnly does have a subfolder,
    // but none with anything to show.
    document(QStringLiteral("hidden"), folder(QStringLiteral("hiddenSub"), hiddenOnly))->setShowInMenu(false);
    for (Folder *asked : {storedRoot, onlyGroup, hiddenOnly, CoreDataHelper::folderById(QStringLiteral("sub"), context.get())}) {
        ASSERT_NE(asked, nullptr);
        SCOPED_TRACE(asked->folderID().toStdString());
        EXPECT_EQ(Folder::hasVisibleFoldersInFolder(asked), !Folder::visibleFoldersInFolder(asked).isEmpty());
    }
    // Fixed answers besides the comparison in the loop, which would still pass if both methods
    // were wrong in the same way.
    EXPECT_TRUE(Folder::hasVisibleFoldersInFolder(storedRoot));
    EXPECT_FALSE(Folder::hasVisibleFoldersInFolder(onlyGroup));
    EXPECT_FALSE(Folder::hasVisibleFoldersInFolder(hiddenOnly));

    const QList<qint64> counts = storedRoot->countItemsInFolderRec();
    // The terms follow root, sub and deep. Visible documents: the group, none, d1, which makes 2.
    // Visible subfolders: sub, deep, none, which makes 2. Nothing here requires confirmation, so
    // the last two values are 0.
    EXPECT_EQ(counts, (QList<qint64>{1 + 0 + 1, 1 + 1 + 0, 0, 0}));
}

// The counts of a whole tree come from a few queries over all its folders at once; they must
// equal what counting folder by folder gives, for saved rows and unsaved changes alike.
TEST_F(QueryLayerTest, TreeCountsTakeEveryRuleOfTheFolderByFolderCount)
{
    Folder *top = folder(QStringLiteral("top"));
    Folder *sub = folder(QStringLiteral("sub"), top);
    Folder *deep = folder(QStringLiteral("deep"), sub);
    folder(QStringLiteral("group"), top, true);
    folder(QStringLiteral("empty"), top);
    Folder *hiddenOnly = folder(QStringLiteral("hiddenOnly"), top);
    Folder *other = folder(QStringLiteral("other"));
    // Creates a document with a version that still needs confirming; a negative number of days
    // makes it overdue. The document is returned so that a caller can change one more attribute,
    // as the hidden and the locally confirmed cases do.
    auto unconfirmed = [&](const QString &id, Folder *parent, int confirmByDays) {
        Document *d = document(id, parent);
        d->setConfirmationRequired(1);
        d->setConfirmBy(now.addDays(confirmByDays));
        version(d, QStringLiteral("1"));
        return d;
    };
    document(QStringLiteral("plain"), top);
    document(QStringLiteral("hidden"), top)->setShowInMenu(false);
    document(QStringLiteral("onlyHidden"), hiddenOnly)->setShowInMenu(false);
    document(QStringLiteral("expired"), sub)->setExpirationDate(now.addDays(-1));
    unconfirmed(QStringLiteral("dueLater"), sub, 3);
    unconfirmed(QStringLiteral("overdue"), deep, -1);
    // Overdue but hidden: it must be missing from the confirmation counts as well as from the
    // visible ones.
    unconfirmed(QStringLiteral("overdueHidden"), deep, -1)->setShowInMenu(false);
    // The local confirmation date takes this document out of both confirmation counts, yet it
    // stays visible and adds to the first value.
    unconfirmed(QStringLiteral("confirmedHere"), deep, -1)->lastVersion()->setLocalConfirmationDate(now);
    // Lies under a separate root folder, so it shows up in the counts only if the query is not
    // limited to the tree of top.
    unconfirmed(QStringLiteral("elsewhere"), other, -1);
    saveAndReset();

    Folder *stored = CoreDataHelper::folderById(QStringLiteral("top"), context.get());
    ASSERT_TRUE(stored);
    // Visible: plain, the group, dueLater, overdue, confirmedHere; subfolders that show
    // something: sub (and deep below it); to confirm: dueLater and overdue; overdue: one.
    const QList<qint64> expected{5, 2, 2, 1};
    EXPECT_EQ(stored->countItemsInFolderRec(), expected);

    // Unsaved: a new overdue document deeper down, and a loop back to the top that adds nothing.
    Folder *storedDeep = CoreDataHelper::folderById(QStringLiteral("deep"), context.get());
    ASSERT_TRUE(storedDeep);
    Folder *loop = folder(QStringLiteral("loop"), storedDeep);
    unconfirmed(QStringLiteral("new"), loop, -2);
    // Closes a cycle of top, sub, deep, loop and back to top. The walk must take each folder once,
    // or it would not end or would count twice.
    stored->setParentFolder(loop);
    // Each value grows by one: the new document is visible, needs confirming and is overdue, and
    // loop becomes a subfolder that shows something. Top, now also a child of loop, is not counted
    // as a subfolder.
    EXPECT_EQ(stored->countItemsInFolderRec(), (QList<qint64>{6, 3, 3, 2}));
}

// The generic helpers must accept a null context and answer with a value that says so: NotFound
// for a count, an empty list, or false for a delete. The rest covers deleting and both forms of
// saving.
TEST_F(QueryLayerTest, GenericHelpersOnNilAndDelete)
{
    CoreDataHelper::saveContext(nullptr);
    EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), nullptr), CoreDataHelper::NotFound);
    EXPECT_TRUE(CoreDataHelper::getAllDocuments(nullptr).isEmpty());
    EXPECT_FALSE(CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), nullptr));

    document(QStringLiteral("a"));
    document(QStringLiteral("b"));
    saveAndReset();
    EXPECT_TRUE(CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), context.get()));
    CoreDataHelper::saveContext(context.get());
    EXPECT_FALSE(context->hasChanges());
    // Zero is a real count of an empty table, unlike NotFound, which the null context gave above.
    EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), context.get()), 0);

    // The queued save reports its outcome to the handler, once.
    document(QStringLiteral("c"));
    int calls = 0;
    // Starts out holding an error, so the check for no value below passes only if the handler ran
    // and stored an empty result.
    std::optional<OVError> outcome = OVError();
    CoreDataHelper::saveContext(context.get(), [&](std::optional<OVError> error) {
        ++calls;
        outcome = error;
    });
    // The queued save needs the event loop to run. The loop stops at the first call of the handler
    // and gives up after 100 rounds of at most 10 ms, so a lost callback fails the test instead of
    // hanging it.
    for (int i = 0; i < 100 && calls == 0; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(outcome.has_value());
    EXPECT_FALSE(context->hasChanges());
}

// ---- Briefings

namespace {
// Adds builders for briefings, their descriptions and their documents. They insert into the
// context without saving, so a test can either work on the unsaved objects or call saveAndReset
// itself.
class BriefingQueryTest : public DocumentsFixture
{
protected:
    // The state text also forms the ovID and the local URL, so two briefings made with the same
    // state share both: two calls with 1 each give B-1. Tests tell such briefings apart by pointer
    // or by other attributes.
    Briefing *briefing(const QString &state, bool loaded = true, BriefingDescription *description = nullptr)
    {
        Briefing *b = Briefing::insertNewObjectInContext(context.get());
        b->setState(briefingStateFromText(state));
        b->setOvID(QStringLiteral("B-") + state);
        // A loaded briefing has both a local package path and an EFF object; with false neither is
        // set, which is how a briefing without its package is represented here.
        if (loaded) {
            b->setLocalURL_(QStringLiteral("/packages/") + state);
            b->setArincEFF(ArincEFF::insertNewObjectInContext(context.get()));
        }
        if (description)
            b->setBriefingDescription(description);
        return b;
    }
    BriefingDescription *description(bool master)
    {
        BriefingDescription *d = BriefingDescription::insertNewObjectInContext(context.get());
        d->setIsMaster(master);
        return d;
    }
    // A briefing reaches its documents through sections, so each call adds a new section holding
    // one document.
    void addDocument(Briefing *b)
    {
        BriefingSection *section = BriefingSection::insertNewObjectInContext(context.get());
        b->addSectionsObject(section);
        section->addDocumentsObject(BriefingDocument::insertNewObjectInContext(context.get()));
    }
};
}

// Two loaded briefings in state 1 wait while at most one other briefing is in the state under
// test. It shows that permission to activate, the choice of the next briefing and the active count
// follow different rules: state 4 blocks the first but not the second.
TEST_F(BriefingQueryTest, ActivationRulesByActiveState)
{
    struct Case
    {
        const char *activeState; // "" for none
        bool canActivateInformative;
        bool hasNext;
        qint64 activeCount;
    };
    const Case cases[] = {
        {"", true, true, 0},
        {"2", false, false, 1},
        {"3", false, false, 0},
        {"4", false, true, 1}, // an active copy blocks activation but is not an active briefing
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.activeState);
        // Nothing in this test is saved, so a rollback removes the briefings of the previous case
        // and each case starts empty.
        context->rollback();
        Briefing *informative = briefing(QStringLiteral("1"));
        // The later departure, two hours ahead, is inserted first, so the next briefing can be
        // right only by comparing departure times and not by insertion order.
        informative->setScheduledTimeOfDeparture(now.addSecs(7200));
        Briefing *earlier = briefing(QStringLiteral("1"));
        earlier->setScheduledTimeOfDeparture(now.addSecs(3600));
        // Tests the first character: an empty string starts with its terminating zero, and no
        // further briefing is created.
        if (*c.activeState)
            briefing(QString::fromLatin1(c.activeState));
        EXPECT_EQ(CoreDataHelper::canActivateBriefing(informative), c.canActivateInformative);
        Briefing *next = CoreDataHelper::nextBriefingToBeActivatedInContext(context.get());
        EXPECT_EQ(next != nullptr, c.hasNext);
        if (next) {
            EXPECT_EQ(next, earlier);
        }
        EXPECT_EQ(CoreDataHelper::countBriefingsActive(context.get()), c.activeCount);
    }
}

// Changes one condition at a time, so each refusal has a single cause: no package, a finished
// state, no documents, or a description that is not a master.
TEST_F(BriefingQueryTest, ActivationAndFinalisationNeedPackageStateAndDocuments)
{
    Briefing *unloaded = briefing(QStringLiteral("1"), false);
    Briefing *finished = briefing(QStringLiteral("5"));
    EXPECT_FALSE(CoreDataHelper::canActivateBriefing(unloaded));
    EXPECT_FALSE(CoreDataHelper::canActivateBriefing(finished));

    Briefing *activeOfMaster = briefing(QStringLiteral("2"), true, description(true));
    EXPECT_FALSE(CoreDataHelper::canFinalizeBriefing(activeOfMaster)); // no documents
    // The document is the one thing that changes between the two checks, so it alone turns the
    // answer from false to true.
    addDocument(activeOfMaster);
    EXPECT_TRUE(CoreDataHelper::canFinalizeBriefing(activeOfMaster));
    activeOfMaster->briefingDescription()->setIsMaster(false);
    EXPECT_FALSE(CoreDataHelper::canFinalizeBriefing(activeOfMaster));
}

// First asks an empty store, then checks that the archive count and the list of unmerged
// descriptions do not simply count rows.
TEST_F(BriefingQueryTest, ArchivedUnmergedAndEmptyResults)
{
    EXPECT_TRUE(CoreDataHelper::briefingsWithState(BriefingState::ClosedCopy, context.get()).isEmpty());

    BriefingDescription *d1 = description(true);
    BriefingDescription *d2 = description(true);
    Briefing *current = briefing(QStringLiteral("7"), true, d1);
    current->setPackageHash(QStringLiteral("H1"));
    d1->setCurrentBriefing(current);
    // Shares description d1 and state 7 with the current briefing but has another package hash.
    // The archived count below is 1, so the two must not both be counted.
    Briefing *older = briefing(QStringLiteral("7"), true, d1);
    older->setPackageHash(QStringLiteral("H0"));
    // Two updates for d2 and one for d1, with d1 in between so that the duplicates are not
    // adjacent. Three updates must still give two unmerged descriptions.
    for (BriefingDescription *d : {d2, d1, d2}) {
        Briefing *update = briefing(QStringLiteral("0"), true, d);
        update->setIsUUpdate(true);
    }
    saveAndReset();

    EXPECT_EQ(CoreDataHelper::countBriefingsArchived(context.get()), 1);
    const QList<BriefingDescription *> unmerged = CoreDataHelper::allUnmergedBriefingDescriptionsInManagedObjectContext(context.get());
    EXPECT_EQ(unmerged.size(), 2);
    // Matches the three updates in state 0; the two briefings in state 7 would make it 5.
    EXPECT_EQ(CoreDataHelper::countBriefingsRecent(context.get()), 3);
}

// The stored path and the one looked up differ in case in the folder, the file name and the
// extension. The report gets just a server path and a state, so it must also appear among the
// templates and among the reports without files.
TEST_F(BriefingQueryTest, EFormPathIgnoresCase)
{
    EReport *report = EReport::insertNewObjectInContext(context.get());
    report->setServerPath(QStringLiteral("Forms/Cabin Report.xml"));
    report->setState(QStringLiteral("0 definition"));
    saveAndReset();
    EXPECT_TRUE(CoreDataHelper::eFormFromRelativePath(QStringLiteral("forms/cabin report.XML"), context.get()));
    EXPECT_EQ(CoreDataHelper::countEReportsTemplate(context.get()), 1);
    EXPECT_EQ(CoreDataHelper::allEReportsWithoutFilesInManagedObjectContext(context.get()).size(), 1);
}
