/*
 * Checks which documents the grid filter lists, and in which order, for each module kind, view
 * mode, folder, search scope and sort setting. The fixture fills one store with documents that
 * each differ from a neutral default in a chosen way, and expectations are written as lists of
 * their ids. Two styles of test follow: fixed tables of expected ids, and comparisons of the
 * filter's listing with the result of running its own fetch request against the store. Clock,
 * module lookup and preferences are shared state that tests change while a filter exists, so a
 * filter that has already listed is usually reset before it is asked again.
 */
#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <memory>

namespace {

// A module's configurator with the mode under test.
class GridFilterTestConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    explicit GridFilterTestConfigurator(OVDocumentModuleKind kind) : m_kind(kind) {}
    OVDocumentModuleKind moduleKind() const override { return m_kind; }
    qint64 lastViewMode() const override { return mode; }
    // Public and mutable, so a test can switch the view mode on a configurator that a filter
    // already holds.
    qint64 mode = 0;

private:
    OVDocumentModuleKind m_kind;
};

// One store file with a document for each state the view modes tell apart, the clock fixed at
// 1 March 2026 noon, and the notices, memo and confirmation modules registered and enabled.
class DocumentGridFilterTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The clock follows the member, so adding to now in a test lets time pass for the filter.
        OVClock::setTimeSource([this] { return now; });
        for (const char *name : {"moduleNotices", "moduleMemo", "moduleConfirmation"}) {
            auto module = std::make_unique<OVModule>();
            module->setName(QString::fromLatin1(name));
            module->setIsEnabled(true);
            // The map keeps plain pointers for lookup by name, while the owned vector keeps the
            // modules alive until the fixture goes.
            modules.insert(module->name(), module.get());
            owned.push_back(std::move(module));
        }
        // QHash::value gives a null pointer for an unknown name, so a module removed from the map
        // looks unregistered to the filter.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * { return modules.value(name); };
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // Must equal the memo folder value set on the "memos" folder in buildStore, or the memo
        // documents would not be recognised as such.
        preferences->setMemoFolderName(QStringLiteral("Memos"));
        preferences->setDocumentationRecentDownloadsInterval(4);
        preferences->setDocumentationSortOrder(1);
        preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
        // Comes last because the documents' dates are computed from now and the store is opened
        // through the prepared app home.
        buildStore();
    }
    void TearDown() override
    {
        // The lookup and the time source capture this fixture, so both are dropped before it is
        // destroyed.
        OVAppCoreServices::reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    Folder *addFolder(const QString &id, Folder *parent)
    {
        Folder *folder = Folder::insertNewObjectInContext(context());
        folder->setFolderID(id);
        folder->setParentFolder(parent);
        return folder;
    }
    // Gives a document that belongs to none of the special modes: downloaded, indexed, marked as
    // old, without validity or expiry dates, and last synchronised ten days ago, which is too long
    // to count as recent. Callers then change only the property they want to test.
    Document *addDocument(const QString &id, Folder *folder)
    {
        Document *document = Document::insertNewObjectInContext(context());
        document->setFileID(id);
        document->setOvUIID(id);
        document->setFileName(id + QStringLiteral(".pdf"));
        document->setDisplayName(QStringLiteral("Title ") + id);
        document->setParentFolder(folder);
        document->setMarkedByUserAsOld(1);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context());
        version->setOvUIID(id + QStringLiteral("-v"));
        version->setIsDownloaded(true);
        version->setIsIndexed(true);
        version->setLastSyncDate(now.addDays(-10));
        version->setDocument(document);
        // The relation is set from both sides and the version also becomes the last one, since the
        // state that callers adjust is reached through lastVersion.
        document->addVersionsObject(version);
        document->setLastVersion(version);
        return document;
    }
    // Creates 23 documents. Four are in the notices and memo folders, four others are hidden,
    // expired or not yet valid, and the remaining 15 are the ones a plain listing shows. Adding a
    // document here changes those totals and the id lists in the tests below.
    void buildStore()
    {
        library = addFolder(QStringLiteral("lib"), nullptr);
        Folder *sub = addFolder(QStringLiteral("sub"), library);
        Folder *group = addFolder(QStringLiteral("group"), library);
        group->setDocumentGroup(true);
        // The stored file is called "index.pdf", so finding it through this upper-case name shows
        // that the comparison ignores case.
        group->setIndexDocument(QStringLiteral("INDEX.pdf"));
        Folder *notices = addFolder(QStringLiteral("notices"), nullptr);
        notices->setIsNoticesSubfolder(true);
        Folder *memos = addFolder(QStringLiteral("memos"), nullptr);
        memos->setMemoFolder(QStringLiteral("Memos"));

        addDocument(QStringLiteral("plain"), library);
        addDocument(QStringLiteral("deep"), sub);
        addDocument(QStringLiteral("index"), group);
        addDocument(QStringLiteral("member"), group);
        // Zero hides a document, while both 1 and an unset value leave it listed; "plain" covers
        // the unset case.
        addDocument(QStringLiteral("hidden"), library)->setShowInMenu(0);
        addDocument(QStringLiteral("shown"), library)->setShowInMenu(1);
        // One day past its expiry and one day short of its validity: these two bracket the range
        // in which a document counts as valid.
        addDocument(QStringLiteral("expired"), library)->setExpirationDate(now.addDays(-1));
        addDocument(QStringLiteral("future"), library)->setValidityDate(now.addDays(1));
        // The next documents cover the stages of a required confirmation: no date at all, a local
        // date with the pending flag, and a confirmation date.
        Document *unconfirmed = addDocument(QStringLiteral("unconfirmed"), library);
        unconfirmed->setConfirmationRequired(1);
        Document *pending = addDocument(QStringLiteral("pending"), library);
        pending->setConfirmationRequired(1);
        pending->lastVersion()->setLocalConfirmationDate(now.addDays(-1));
        pending->lastVersion()->setConfirmationPending(true);
        Document *confirmed = addDocument(QStringLiteral("confirmed"), library);
        confirmed->setConfirmationRequired(1);
        confirmed->lastVersion()->setConfirmationDate(now.addDays(-2));
        // A favourite that also requires confirmation, so that mode 9 has something to list for
        // the confirmation module, where the ordinary favourite is left out.
        confirmed->insertFavorite()->setIsFavorite(1);
        Document *recentUnconfirmed = addDocument(QStringLiteral("recentunconfirmed"), library);
        recentUnconfirmed->setConfirmationRequired(1);
        // Thirty minutes old, so it is both recent and unconfirmed; it is the one document the
        // confirmation module lists in mode 11.
        recentUnconfirmed->lastVersion()->setLastSyncDate(now.addSecs(-1800));
        addDocument(QStringLiteral("missing"), library)->lastVersion()->setIsDownloaded(false);
        Document *favourite = addDocument(QStringLiteral("favourite"), library);
        favourite->insertFavorite()->setIsFavorite(1);
        addDocument(QStringLiteral("unindexed"), library)->lastVersion()->setIsIndexed(false);
        addDocument(QStringLiteral("recent"), library)->lastVersion()->setLastSyncDate(now.addSecs(-3600));
        // Expired yesterday but synchronised a minute ago. It shows that the recent listing of the
        // documentation module, unlike the plain one, does not drop expired documents.
        Document *expiredRecent = addDocument(QStringLiteral("expiredrecent"), library);
        expiredRecent->setExpirationDate(now.addDays(-1));
        expiredRecent->lastVersion()->setLastSyncDate(now.addSecs(-60));
        // The value 2 puts the document in mode 2, whereas the helper's default of 1 keeps the
        // others out of it.
        addDocument(QStringLiteral("new"), library)->setMarkedByUserAsOld(2);
        addDocument(QStringLiteral("notice"), notices);
        addDocument(QStringLiteral("notice-missing"), notices)->lastVersion()->setIsDownloaded(false);
        addDocument(QStringLiteral("memo"), memos);
        addDocument(QStringLiteral("memo-favourite"), memos)->insertFavorite()->setIsFavorite(1);
        // What the full-text search marked for the text "title" (compared ignoring case).
        for (const char *id : {"plain", "missing", "notice", "memo-favourite", "unindexed", "expiredrecent", "confirmed"})
            CoreDataHelper::documentById(QString::fromLatin1(id), context())->lastVersion()->setSearchResult(QStringLiteral("title"));
        // Upper case on purpose: this document must still count as marked when the search is for
        // "Title".
        favourite->lastVersion()->setSearchResult(QStringLiteral("TITLE"));
        // Without a parent folder it can never show up in a folder's view, yet listings across all
        // folders must include it.
        addDocument(QStringLiteral("nofolder"), nullptr);
        OVError error;
        ASSERT_TRUE(context()->save(&error)) << error.description().toStdString();
    }

    // The ids a screen of that module lists in that mode, sorted by id.
    QStringList listed(OVDocumentModuleKind kind, qint64 mode, Folder *folder = nullptr)
    {
        // A new configurator and filter for each call, so no earlier listing can influence the
        // result.
        auto configurator = std::make_shared<GridFilterTestConfigurator>(kind);
        configurator->mode = mode;
        OVDocumentGridFilterManager filter(configurator);
        filter.setFolder(folder);
        QStringList ids;
        for (Document *document : filter.fetchedDocuments())
            ids << document->fileID();
        // Sorting removes the influence of the sort preferences; these checks are about membership
        // only.
        ids.sort();
        return ids;
    }
    // A search through the filter: the ids it lists, in order, and the store's own answer to the
    // same request (its filter, its collation), in the store's order.
    std::pair<QStringList, QStringList> listedAndStored(OVDocumentGridFilterManager &filter, const QString &text)
    {
        // An empty text switches the search off altogether, so the same helper also covers the
        // plain listing.
        filter.setSearchActive(!text.isEmpty());
        filter.setSearchText(text);
        // Forces the listing to be built again from the text, clock and preferences that apply
        // now.
        filter.resetFetchedResultsController();
        QStringList listed;
        for (Document *document : filter.fetchedDocuments())
            listed << document->fileID();
        QStringList stored;
        // The second answer runs the filter's request directly on the context, so it does not pass
        // through the listing that is being checked.
        const std::optional<OVFetchRequest> request = filter.fetchRequestWithSearchString(text);
        EXPECT_TRUE(request.has_value());
        // EXPECT_TRUE does not end the function, so the optional is tested again before it is
        // dereferenced.
        if (request)
            for (OVManagedObject *object : context()->executeFetchRequest(*request))
                stored << static_cast<Document *>(object)->fileID();
        return {listed, stored};
    }
    // Skipping empty parts makes "" an empty list; otherwise it would become a list holding one
    // empty id.
    static QStringList ids(const char *text) { return QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts); }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    QHash<QString, OVModule *> modules;
    // Sole owner of the modules that the map above points to.
    std::vector<std::unique_ptr<OVModule>> owned;
    Folder *library = nullptr;
};

TEST_F(DocumentGridFilterTest, FolderViewWithoutAFolderAndModesOutsideTheRangeListNothing)
{
    using K = OVDocumentModuleKind;
    // Without a search: folder view without a folder lists nothing, modes outside 0-11 nothing.
    const struct
    {
        K kind;
        qint64 mode;
        const char *expected;
    } plain[] = {
        {K::documentation, 0, ""},
        {K::documentation, 12, ""},
        {K::documentation, -1, ""},
        {K::notices, 99, ""},
    };
    // No folder is passed, so mode 0 has nothing to show, and the values 12, -1 and 99 lie outside
    // the known modes.
    for (const auto &c : plain) {
        SCOPED_TRACE(testing::Message() << "module " << int(c.kind) << " mode " << c.mode);
        EXPECT_EQ(listed(c.kind, c.mode), ids(c.expected));
    }
}

// Every mode of every module, with the notices, memo and confirmation modules on and off, the
// search "Title" in both scopes, full-text search on and off. The title search matches every
// document; scope "All" with full-text search on keeps only what the full-text search marked
// (mode 10 ignores the scope). Folder view without a folder and with a search lists every valid
// document.
TEST_F(DocumentGridFilterTest, FullTableOfModesModulesSwitchesScopesAndFullTextSearch)
{
    using K = OVDocumentModuleKind;
    // The 15 ids left when hidden, expired, not yet valid, notice and memo documents are taken
    // out. "missing" stays in, because a document need not be downloaded to be listed.
    const QString everyValid = QStringLiteral(
        "confirmed deep favourite index member missing new nofolder pending plain recent recentunconfirmed shown unconfirmed unindexed");
    // Begins with a space so that it can be appended directly to the list above; these four ids
    // join the documentation and confirmation listings when their own modules are off.
    const QString slices = QStringLiteral(" memo memo-favourite notice notice-missing");
    // Must name the same documents whose last versions were given a search result in buildStore,
    // including the one marked in upper case.
    const QStringList marked = ids("confirmed expiredrecent favourite memo-favourite missing notice plain unindexed");
    // Per module and switch, the ids of modes 0 to 11 with the search's titles.
    const struct
    {
        // Each row gives one module kind under one switch position, and the array index is the
        // view mode. For documentation, mode 8 changes from "missing" to "missing notice-missing"
        // once the modules are off, because the notice then falls back to it.
        K kind;
        bool modulesOn;
        QString modes[12];
    } table[] = {
        {K::documentation, true,
         {everyValid, everyValid, "new", "expired expiredrecent", "future", "recentunconfirmed unconfirmed", "pending", "confirmed",
          "missing", "confirmed favourite", "unindexed", "expiredrecent recent recentunconfirmed"}},
        {K::documentation, false,
         {everyValid + slices, everyValid + slices, "new", "expired expiredrecent", "future", "recentunconfirmed unconfirmed", "pending",
          "confirmed", "missing notice-missing", "confirmed favourite memo-favourite", "unindexed",
          "expiredrecent recent recentunconfirmed"}},
        {K::confirmation, true,
         {everyValid, everyValid, "new", "expired expiredrecent", "future", "recentunconfirmed unconfirmed", "pending", "confirmed",
          "missing", "confirmed", "unindexed", "recentunconfirmed"}},
        {K::confirmation, false,
         {everyValid + slices, everyValid + slices, "new", "expired expiredrecent", "future", "recentunconfirmed unconfirmed", "pending",
          "confirmed", "missing notice-missing", "", "unindexed", "recentunconfirmed"}},
        {K::notices, true, {"notice notice-missing", "notice notice-missing", "", "", "", "", "", "", "notice-missing", "", "", ""}},
        {K::notices, false, {"", "", "", "", "", "", "", "", "", "", "", ""}},
        {K::memo, true, {"memo memo-favourite", "memo memo-favourite", "", "", "", "", "", "", "", "memo-favourite", "", ""}},
        {K::memo, false, {"", "", "", "", "", "", "", "", "", "", "", ""}},
    };
    OVPreferences *preferences = OVPreferences::sharedInstance();
    int checked = 0;
    for (const auto &row : table) {
        // All three modules are switched together here; switching them one at a time is left to
        // the next test.
        for (OVModule *module : std::as_const(modules))
            module->setIsEnabled(row.modulesOn);
        for (const bool fullText : {false, true}) {
            preferences->setFtsEnabled(fullText);
            preferences->setBool(fullText, QStringLiteral("fullTextSearchEnabled"));
            // Two settings are written to turn full-text search on or off, so the resulting state
            // is confirmed before the expectations depend on it.
            ASSERT_EQ(preferences->isFTSEnabled(), fullText);
            for (const int scope : {int(OVDocumentGridFilterManager::ScopeTitles), int(OVDocumentGridFilterManager::ScopeAll)}) {
                for (qint64 mode = 0; mode < 12; ++mode) {
                    SCOPED_TRACE(testing::Message() << "module " << int(row.kind) << (row.modulesOn ? " on" : " off") << " full text "
                                                    << fullText << " scope " << scope << " mode " << mode);
                    auto configurator = std::make_shared<GridFilterTestConfigurator>(row.kind);
                    configurator->mode = mode;
                    OVDocumentGridFilterManager filter(configurator);
                    filter.setSearchActive(true);
                    filter.setSearchText(QStringLiteral("Title"));
                    // No reset is needed after these setters, because this filter has not listed
                    // anything yet.
                    filter.setScopeIndex(scope);
                    QStringList found;
                    for (Document *document : filter.fetchedDocuments())
                        found << document->fileID();
                    found.sort();
                    QStringList expected = row.modes[mode].split(QLatin1Char(' '), Qt::SkipEmptyParts);
                    expected.sort();
                    // With full-text search on and scope "All", only marked ids may remain.
                    // Documentation with its modules on, mode 0, shrinks from 15 ids to confirmed,
                    // favourite, missing, plain and unindexed, while mode 5 becomes empty because
                    // neither of its two documents is marked.
                    if (fullText && scope == OVDocumentGridFilterManager::ScopeAll && mode != 10)
                        expected.removeIf([&](const QString &id) { return !marked.contains(id); });
                    EXPECT_EQ(found, expected);
                    ++checked;
                }
            }
        }
    }
    // Twelve modes, four kinds, two switch positions, two full-text settings and two scopes make
    // 384 cases. The count would reveal a row or loop that was skipped without any failure.
    EXPECT_EQ(checked, 12 * 4 * 2 * 2 * 2);
}

TEST_F(DocumentGridFilterTest, SlicesFollowWhetherTheirModulesAreEnabled)
{
    using K = OVDocumentModuleKind;
    // Only the notices module goes off, so notices move into the documentation listing while
    // memos, whose module is still on, stay out of it.
    modules.value(QStringLiteral("moduleNotices"))->setIsEnabled(false);
    EXPECT_EQ(listed(K::notices, 1), QStringList());
    EXPECT_TRUE(listed(K::documentation, 1).contains(QStringLiteral("notice")));
    EXPECT_FALSE(listed(K::documentation, 1).contains(QStringLiteral("memo")));

    // A memo folder name is needed as well as the module.
    OVPreferences::sharedInstance()->setMemoFolderName(QString());
    // The memo module is still enabled at this point; the empty folder name alone empties its
    // listing and sends the memos back to documentation.
    EXPECT_EQ(listed(K::memo, 1), QStringList());
    EXPECT_TRUE(listed(K::documentation, 1).contains(QStringLiteral("memo")));

    // Removed from the lookup and not merely disabled, so the filter gets a null module. The
    // favourites mode then lists nothing, where an enabled module would give "confirmed".
    modules.remove(QStringLiteral("moduleConfirmation"));
    EXPECT_EQ(listed(K::confirmation, 9), QStringList());
}

TEST_F(DocumentGridFilterTest, FolderViewShowsTheFolderAndItsGroupsIndexDocument)
{
    using K = OVDocumentModuleKind;
    // Only the folder's direct documents and the index document of the group below it appear.
    // "deep" in the ordinary subfolder and "member" of the group are absent, as is "nofolder".
    EXPECT_EQ(listed(K::documentation, 0, library),
              ids("confirmed favourite index missing new pending plain recent recentunconfirmed shown unconfirmed unindexed"));

    // A title search in folder view with full-text search on covers the whole subtree.
    OVPreferences::sharedInstance()->setFtsEnabled(true);
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("fullTextSearchEnabled"));
    ASSERT_TRUE(OVPreferences::sharedInstance()->isFTSEnabled());
    auto configurator = std::make_shared<GridFilterTestConfigurator>(K::documentation);
    OVDocumentGridFilterManager filter(configurator);
    filter.setFolder(library);
    filter.setSearchActive(true);
    // The match lies one level below the chosen folder, in "sub", and its title is "Title deep",
    // so both the reach of the search and its disregard of case are covered.
    filter.setSearchText(QStringLiteral("title DEEP"));
    QStringList found;
    for (Document *document : filter.fetchedDocuments())
        found << document->fileID();
    EXPECT_EQ(found, QStringList{QStringLiteral("deep")});

    // Without a folder a search covers every valid document.
    filter.setFolder(nullptr);
    // "Title index" and "Title plain" contain an n as well, but not directly after "Title ", so
    // only two titles match. "Title notice" would match but belongs to the enabled notices module.
    filter.setSearchText(QStringLiteral("Title n"));
    // This filter has already listed its documents for the previous search, so it is reset before
    // the next one.
    filter.resetFetchedResultsController();
    found.clear();
    for (Document *document : filter.fetchedDocuments())
        found << document->fileID();
    found.sort();
    EXPECT_EQ(found, ids("new nofolder"));

    // Scope "All" matches only the versions the full-text search marked; an unknown scope nothing.
    CoreDataHelper::documentById(QStringLiteral("plain"), context())->lastVersion()->setSearchResult(QStringLiteral("title n"));
    ASSERT_TRUE(context()->save());
    filter.setScopeIndex(OVDocumentGridFilterManager::ScopeAll);
    filter.resetFetchedResultsController();
    found.clear();
    for (Document *document : filter.fetchedDocuments())
        found << document->fileID();
    EXPECT_EQ(found, QStringList{QStringLiteral("plain")});
    filter.setScopeIndex(5);
    filter.resetFetchedResultsController();
    EXPECT_TRUE(filter.fetchedDocuments().isEmpty());
}

TEST_F(DocumentGridFilterTest, SubfolderWalkEndsOnACycle)
{
    // Two more levels are added below the library, and the lowest then becomes its parent, which
    // closes the loop.
    Folder *a = addFolder(QStringLiteral("a"), library);
    Folder *b = addFolder(QStringLiteral("b"), a);
    library->setParentFolder(b); // a loop the server should never send: lib, a, b, lib
    OVError error;
    ASSERT_TRUE(context()->save(&error));
    OVDocumentGridFilterManager filter(std::make_shared<GridFilterTestConfigurator>(OVDocumentModuleKind::documentation));
    filter.fetchedResultsController();
    const QList<Folder *> below = filter.allSubfolders(library);
    QStringList names;
    for (Folder *folder : below)
        names << folder->folderID();
    names.sort();
    // Each folder appears once, and the starting folder is not among its own subfolders although
    // the walk leads back to it.
    EXPECT_EQ(names, ids("a b group sub"));
}

TEST_F(DocumentGridFilterTest, SortColumnAndOrderAndAHostileColumnFallsBack)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // An empty preference is treated differently from an unusable one: it is replaced by
    // "fileName" in the preferences themselves, as checked below, whereas an unusable name stays
    // stored.
    preferences->setDocumentationSortColumn(QString());
    OVDocumentGridFilterManager filter(std::make_shared<GridFilterTestConfigurator>(OVDocumentModuleKind::documentation));
    const QList<OVSortDescriptor> sort = filter.fetchSortDescriptors();
    ASSERT_EQ(sort.size(), 1);
    EXPECT_EQ(sort.first().key(), QStringLiteral("fileName"));
    EXPECT_TRUE(sort.first().caseInsensitive());
    EXPECT_EQ(preferences->documentationSortColumn(), QStringLiteral("fileName"));

    const struct
    {
        // The first four columns are used as given and the last three fall back to "fileName".
        // Order 1 is ascending, while 0 and 2 both give descending. Only the name columns compare
        // without regard to case; date columns do not.
        const char *column;
        qint64 order;
        const char *key;
        bool ascending;
        bool text;
    } cases[] = {
        {"displayName", 1, "displayName", true, true},
        {"expirationDate", 0, "expirationDate", false, false},
        {"validityDate", 2, "validityDate", false, false},
        {"lastVersion.lastSyncDate", 1, "lastVersion.lastSyncDate", true, false},
        {"fileName; DROP TABLE x", 1, "fileName", true, true},
        {"noSuchKey", 1, "fileName", true, true},
        {"versions.isDownloaded", 1, "fileName", true, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        preferences->setDocumentationSortColumn(QString::fromLatin1(c.column));
        preferences->setDocumentationSortOrder(c.order);
        const OVSortDescriptor descriptor = filter.fetchSortDescriptors().first();
        EXPECT_EQ(descriptor.key(), QString::fromLatin1(c.key));
        EXPECT_EQ(descriptor.ascending(), c.ascending);
        EXPECT_EQ(descriptor.caseInsensitive(), c.text);
        // The fetch still lists everything, and the stored choice is kept.
        filter.resetFetchedResultsController();
        // The filter shares this configurator, so changing the mode here changes what the filter
        // lists next.
        auto configurator = std::static_pointer_cast<GridFilterTestConfigurator>(filter.configurator());
        configurator->mode = 1;
        filter.resetFetchedResultsController();
        // The 23 stored documents less four in the notices and memo folders and four hidden,
        // expired or not yet valid. A sort column that broke the fetch would show up as a
        // different number.
        EXPECT_EQ(filter.fetchedDocuments().size(), 15);
        // Back to folder view, so that each case begins from the same mode.
        configurator->mode = 0;
        // Falling back affects only the descriptor; the name the preference held is left
        // untouched.
        EXPECT_EQ(preferences->documentationSortColumn(), QString::fromLatin1(c.column));
    }
    // The store is intact.
    EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), context()), 23);

    // Descending by file name.
    preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
    preferences->setDocumentationSortOrder(0);
    std::static_pointer_cast<GridFilterTestConfigurator>(filter.configurator())->mode = 1;
    filter.resetFetchedResultsController();
    QStringList order;
    for (Document *document : filter.fetchedDocuments())
        order << document->fileID();
    // File names are the ids plus ".pdf" and all ids are in lower case, so sorting the ids in
    // descending order stands in for sorting the file names.
    QStringList sorted = order;
    std::sort(sorted.begin(), sorted.end(), std::greater<QString>());
    EXPECT_EQ(order, sorted);
}

TEST_F(DocumentGridFilterTest, TheListingSortsAndSearchesTitlesAsTheStoreWould)
{
    // Names in mixed case, with diacritics, equal when folded, empty and missing; a word in the
    // information text or the revision only; a document without a last version.
    const struct
    {
        // The rows cover names that differ only in case (x-1 and x-5) or in accents as well (x-3
        // and x-4), an empty name (x-6) and a missing one (x-7). For x-6 and x-7 the word
        // "hydraulic" occurs only in the information text or the revision.
        const char *id;
        const char *name; // null: none
        const char *info;
        const char *revision;
    } extra[] = {
        {"x-1", "hydraulic Pumps", "", "1"},    {"x-2", "Hydraulik Überblick", "", "2"}, {"x-3", "ÉLECTRICITÉ", "", "3"},
        {"x-4", "electricite", "", "4"},        {"x-5", "HYDRAULIC pumps", "", "5"},     {"x-6", "", "hydraulic annex", "6"},
        {"x-7", nullptr, "", "Hydraulic-7"},    {"x-8", "Zulu", nullptr, nullptr},       {"x-9", "apple", "", "9"},
    };
    Folder *folder = addFolder(QStringLiteral("x-folder"), nullptr);
    for (const auto &e : extra) {
        Document *document = addDocument(QString::fromLatin1(e.id), folder);
        // A null pointer becomes a null string and "" an empty one, so a missing title and an
        // empty title are stored as separate cases.
        document->setDisplayName(e.name ? QString::fromUtf8(e.name) : QString());
        // A null info text keeps the version that addDocument made, which has neither an
        // information text nor a revision number.
        if (!e.info)
            continue;
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context());
        version->setVersion(QStringLiteral("1"));
        version->setVersionInfoText(QString::fromUtf8(e.info));
        version->setRevisionNumber(QString::fromUtf8(e.revision));
        version->setDocument(document);
        document->addVersionsObject(version);
        // Replaces the last version from addDocument; the earlier one remains among the document's
        // versions.
        document->setLastVersion(version);
    }
    ASSERT_TRUE(context()->save());
    OVPreferences *preferences = OVPreferences::sharedInstance();
    auto configurator = std::make_shared<GridFilterTestConfigurator>(OVDocumentModuleKind::documentation);
    configurator->mode = 1;
    OVDocumentGridFilterManager filter(configurator);
    // No expected ids are given for these texts. The store decides what matches, including how
    // case and accents are treated, and the listing has to agree with it.
    const QString search[] = {QString(), QStringLiteral("hydraul"), QStringLiteral("ÜBER"), QStringLiteral("electricité"),
                              QStringLiteral("nothing at all")};
    for (const char *column : {"displayName", "fileName", "lastVersion.revisionNumber"}) {
        for (const qint64 order : {qint64(1), qint64(0)}) {
            for (const QString &text : search) {
                SCOPED_TRACE(std::string(column) + (order ? " ascending " : " descending ") + text.toStdString());
                // One filter serves all 30 combinations of column, order and text, so a sort or
                // match kept from the previous combination would show up as a difference.
                preferences->setDocumentationSortColumn(QString::fromLatin1(column));
                preferences->setDocumentationSortOrder(order);
                const auto [listed, stored] = listedAndStored(filter, text);
                // Equal sort keys may come in either order: compare the keys, then the members.
                auto keys = [&](const QStringList &ids) {
                    QStringList out;
                    for (const QString &id : ids) {
                        // The key is read along the same path that the filter sorts by, so
                        // "lastVersion.revisionNumber" follows the relation to the last version.
                        const QVariant value = CoreDataHelper::documentById(id, context())->valueForKeyPath(QString::fromLatin1(column));
                        out << (value.isNull() || !value.isValid() ? QStringLiteral("<none>") : value.toString().toCaseFolded());
                    }
                    return out;
                };
                EXPECT_EQ(keys(listed).join(QLatin1Char('|')).toStdString(), keys(stored).join(QLatin1Char('|')).toStdString());
                // Equal keys alone could hide one document standing in for another with the same
                // name, so the sorted ids are compared too.
                QStringList a = listed, b = stored;
                a.sort();
                b.sort();
                EXPECT_EQ(a.join(QLatin1Char(' ')).toStdString(), b.join(QLatin1Char(' ')).toStdString());
            }
        }
    }
}

TEST_F(DocumentGridFilterTest, ATitleSearchListsWhatTheStoreAnswersNowAfterTheClockOrTheStoreMoved)
{
    // A title search may keep the matches of the listing before it instead of fetching again:
    // after each step the listing (in order) must still be the store's answer at the current time.
    Document *lasting = addDocument(QStringLiteral("lasting"), library);
    // Expires on 3 March at noon; the steps below move the clock just beyond that moment.
    lasting->setExpirationDate(now.addDays(2));
    ASSERT_TRUE(context()->save());
    // A second connection to the same file, as another process would have.
    auto other = std::make_shared<OVPersistentStoreCoordinator>(OVPersistency::sharedPersistency()->managedObjectModel());
    // Write-ahead logging lets one connection read the file while another one writes to it.
    ASSERT_TRUE(other->addSQLiteStore(OVPersistency::sharedPersistency()->persistentStoreCoordinator()->storePath(),
                                      OVPersistentStoreCoordinator::JournalMode::WAL, false));
    OVManagedObjectContext otherContext;
    otherContext.setPersistentStoreCoordinator(other);
    // With save set to false the new name stays pending in the given context, which allows a
    // listing to be checked between the change and its save.
    auto rename = [](OVManagedObjectContext *in, const char *id, const char *name, bool save) {
        CoreDataHelper::documentById(QString::fromLatin1(id), in)->setDisplayName(QString::fromLatin1(name));
        if (save) {
            ASSERT_TRUE(in->save());
        }
    };
    const struct
    {
        // The steps build on one another and their order matters. After "title f" the search
        // returns to the wider "title", so matches kept from the narrower listing are not enough.
        // The clock first reaches 2 March 12:00:01, one second after "future" becomes valid, and
        // then 3 March 12:00:01, one second after "lasting" expires.
        const char *step;
        const char *search;
        std::function<void()> change;
    } steps[] = {
        {"nothing changed", "title", [] {}},
        {"a narrower word", "title f", [] {}},
        {"the clock passes a validity date", "title", [this] { now = now.addDays(1).addSecs(1); }},
        {"the clock passes an expiry date", "title", [this] { now = now.addDays(1); }},
        {"a rename saved here", "title", [&] { rename(context(), "plain", "Other", true); }},
        {"a rename not saved yet", "title", [&] { rename(context(), "deep", "Other too", false); }},
        {"the rename saved", "title", [&] { ASSERT_TRUE(context()->save()); }},
        {"a rename saved by another connection", "title", [&] { rename(&otherContext, "shown", "Elsewhere", true); }},
        {"the order turned", "title", [] { OVPreferences::sharedInstance()->setDocumentationSortOrder(0); }},
        {"a document deleted", "title", [&] {
             // The document was part of the preceding listing, so matches kept from it would still
             // include the deleted object.
             context()->deleteObject(CoreDataHelper::documentById(QStringLiteral("missing"), context()));
             ASSERT_TRUE(context()->save());
         }},
        {"the search ended", "", [] {}},
    };
    auto configurator = std::make_shared<GridFilterTestConfigurator>(OVDocumentModuleKind::documentation);
    configurator->mode = 1;
    OVDocumentGridFilterManager filter(configurator);
    // An initial listing without a search, so that even the first step has an earlier result it
    // could build on.
    filter.fetchedDocuments();
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        // The change is made while the filter still holds the listing of the step before; only
        // then is the new search run.
        step.change();
        const QString text = QString::fromLatin1(step.search);
        const auto [listed, stored] = listedAndStored(filter, text);
        // Ids are compared in exact order here. That is possible because the sort column is the
        // file name, which is different for each document, so there are no ties.
        EXPECT_EQ(listed.join(QLatin1Char(' ')).toStdString(), stored.join(QLatin1Char(' ')).toStdString());
    }
    // The other connection's rename did reach the store.
    EXPECT_EQ(context()->executeFetchRequest(*filter.fetchRequestWithSearchString(QStringLiteral("Elsewhere"))).size(), 1);
}

} // namespace
