/*
 * Tests how the confirmation, notices and memo tabs count documents left to confirm, warn of
 * passed deadlines, name themselves, and supply their own favourites, menus and sort columns. The
 * fixture puts its own clock, alert presenter and module lookup in place of the app's, so results
 * depend on the documents that add() stores and on the fixed time. Tests then update a badge or
 * post a notification, let the event loop run where work is queued, and read the badge, the
 * recorded alerts or the recorded tab switches. The later tests install the app's own parts
 * through OVAppRoot and drive real screens.
 */
#include "core/OVAlertPresenter.h"
#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentFavoriteHandler.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "shell/OVAppRoot.h"
#include "ui/OVCollectionView.h"
#include "ui/OVCollectionViewCell.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/UiEvents.h"
#include "home/OVMemoDocumentFavoriteHandler.h"
#include "home/OVModuleConfirmation.h"
#include "home/OVModuleMemo.h"
#include "home/OVModuleNotices.h"
#include "home/OVNoticesDocumentFavoriteHandler.h"
#include "home/screens/OVConfirmationsSortController.h"
#include "home/screens/OVHomeContextMenuHandlers.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "platform/application/OVApplication.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "sync/OVServerStatus.h"
#include "ui/OVContextMenu.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Records the deadline alerts instead of showing them; a test answers them.
class ConfirmationAlertRecorder : public OVAlertPresenter
{
public:
    // One recorded alert. It counts as open until the test calls answer with the index of the
    // chosen action.
    struct Choice
    {
        QString title;
        QString message;
        QStringList actions;
        std::function<void(int)> answer;
    };
    QList<Choice> choices;
    void showAlertWithTitle(const QString &, const QString &) override {}
    void confirmWithTitle(const QString &, const QString &, const QString &, const QString &, std::function<void(bool)> completion) override
    {
        // Declines at once, so a caller that waits for its completion is not left hanging.
        completion(false);
    }
    void showMessageAlertOnTop() override {}
    void chooseWithTitle(const QString &title, const QString &message, const QStringList &actionTitles, int,
                         std::function<void(int)> completion) override
    {
        // The completion is kept and not called, which lets a test look at the state while the
        // alert is still open.
        choices.append({title, message, actionTitles, std::move(completion)});
    }
};

// The menu as the handler sees it: the item it is about.
class ConfirmationTestMenu : public OVContextMenu
{
public:
    void showContextMenuWithPresenter(QWidget *) override {}
    void closeContextMenu() override {}
    // The one thing this menu remembers. The pointer is not owned, and a test may swap the item
    // between two actions of the same handler.
    OVManagedObject *cellEntityObject() const override { return entity; }
    void setCellEntityObject(OVManagedObject *object) override { entity = object; }
    OVTableViewCell *cell() const override { return nullptr; }
    void setCell(OVTableViewCell *) override {}
    OVContextMenuDelegate *delegate() const override { return nullptr; }
    void setDelegate(OVContextMenuDelegate *) override {}
    QString title() const override { return QString(); }
    void setTitle(const QString &) override {}
    OVManagedObject *entity = nullptr;
};

// What a document is: where it lies and how far its confirmation is.
enum class Place { Library, Notices, Memos, MemosInNotices };
// add() turns these into dates: Expired puts the document's deadline one day before the fixture's
// time, Confirmed gives the version a confirmation date two days before it, and ToConfirm sets
// neither.
enum class State { ToConfirm, Expired, Confirmed };

// Table tests call TearDown() and then SetUp() by hand for each case. That order keeps the calls
// paired, since gtest has already run SetUp() before the body and runs TearDown() after it.
class ConfirmationModulesTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // Folders cached for an earlier case must not be handed out again, and alerts or tab
        // switches left over would spoil the counts of the next one.
        m_folders.clear();
        alerts.choices.clear();
        switchedTo.clear();
        // Reads the member at each call, so the clock follows a changed "now". The lambda holds
        // the fixture's address, which is why TearDown() has to take it out again.
        OVClock::setTimeSource([this] { return now; });
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        // Pins one theme, so errorColor() and the badges take their colour from the same place.
        themes->setCurrentTheme(themes->dayTheme());
        OVAlertPresenter::setCurrent(&alerts);
        OVPreferences::sharedInstance()->setMemoFolderName(QStringLiteral("Memos"));
        // A device marked as testing gets no deadline alert, so the mark has to be off for the
        // alert tests.
        OVPreferences::sharedInstance()->setIsTesting(false);
        OVAppCoreServices &services = OVAppCoreServices::current();
        // Looks at the unique_ptrs at the time of the call. A module that isn't made yet or has
        // been reset therefore comes back as nullptr, which is how tests play an app without a
        // memo module.
        services.moduleByName = [this](const QString &name) -> OVModule * {
            if (name == QLatin1String("moduleConfirmation"))
                return confirmation.get();
            if (name == QLatin1String("moduleNotices"))
                return notices.get();
            if (name == QLatin1String("moduleMemo"))
                return memo.get();
            return nullptr;
        };
        // Records the name in place of a real tab switch, so the alert test can compare where an
        // answer leads.
        services.switchToModuleTab = [this](OVModule *module) { switchedTo << module->name(); };
        confirmation = makeModule<OVModuleConfirmation>(QStringLiteral("moduleConfirmation"));
        notices = makeModule<OVModuleNotices>(QStringLiteral("moduleNotices"));
        memo = makeModule<OVModuleMemo>(QStringLiteral("moduleMemo"));
        memo->setTitle(QStringLiteral("Crew memo"));
    }
    void TearDown() override
    {
        // Runs work still queued, such as the later count of memo badges, while the modules it
        // belongs to exist.
        TestWait::processEventsFor(20);
        confirmation.reset();
        notices.reset();
        memo.reset();
        // The services object outlives the fixture, and both functions hold the fixture's address,
        // so they must be emptied here.
        OVAppCoreServices::current().moduleByName = {};
        OVAppCoreServices::current().switchToModuleTab = {};
        // The presenter is a member of this fixture and must not stay current once the fixture is
        // gone.
        OVAlertPresenter::setCurrent(nullptr);
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // Makes an enabled module under the name that the lookup in SetUp() knows it by. The same name
    // is what a recorded tab switch shows, so the two have to agree.
    template <typename Module>
    static std::unique_ptr<Module> makeModule(const QString &name)
    {
        auto module = std::make_unique<Module>();
        module->setName(name);
        module->setIsEnabled(true);
        return module;
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    // Gives the one folder of a place, made at first use and shared by later documents. Library
    // documents have no folder, so nullptr is a normal answer here. For example, MemosInNotices
    // has the value 3 and gives "folder-3" with both notices marks and the memo folder name.
    Folder *folder(Place place)
    {
        if (place == Place::Library)
            return nullptr;
        if (Folder *made = m_folders.value(int(place)))
            return made;
        Folder *made = Folder::insertNewObjectInContext(mainContext());
        made->setFolderID(QStringLiteral("folder-%1").arg(int(place)));
        const bool inNotices = place == Place::Notices || place == Place::MemosInNotices;
        made->setNoticesFolder(inNotices);
        made->setIsNoticesSubfolder(inNotices);
        // Has to equal the memo folder name that SetUp() puts in the preferences, because memos
        // are told apart by that name.
        if (place == Place::Memos || place == Place::MemosInNotices)
            made->setMemoFolder(QStringLiteral("Memos"));
        m_folders.insert(int(place), made);
        return made;
    }
    // Stores count documents that need confirmation, each with one version, and returns the last
    // of them, or nullptr for a count of 0. Callers that need a single document use the default
    // count.
    Document *add(Place place, State state, int count = 1)
    {
        Document *last = nullptr;
        for (int i = 0; i < count; ++i) {
            Document *document = Document::insertNewObjectInContext(mainContext());
            // The serial number keeps growing through all cases of a test, so no two documents
            // share an id.
            document->setOvUIID(QStringLiteral("doc-%1").arg(++m_serial));
            document->setFileID(document->ovUIID());
            document->setConfirmationRequired(true);
            if (Folder *parent = folder(place))
                document->setParentFolder(parent);
            // Measured from the fixture's time and not the machine's, so the deadline has passed
            // whatever the real date is.
            if (state == State::Expired)
                document->setConfirmBy(now.addDays(-1));
            DocumentVersion *version = DocumentVersion::insertNewObjectInContext(mainContext());
            version->setOvUIID(document->ovUIID() + QStringLiteral("-v"));
            // Confirmation belongs to the version, not the document, so the version must also be
            // made the document's last one below.
            if (state == State::Confirmed)
                version->setConfirmationDate(now.addDays(-2));
            version->setDocument(document);
            document->addVersionsObject(version);
            document->setLastVersion(version);
            last = document;
        }
        // One save for the whole group, after the links are complete. A badge that follows saves
        // then sees finished documents.
        EXPECT_TRUE(mainContext()->save());
        return last;
    }
    static QColor errorColor() { return OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("errorColor")); }
    // Gives a missing badge a text of its own, so tables can hold plain strings and an absent
    // badge differs from an empty one.
    static std::string badge(OVModule *module) { return module->badgeValue().value_or(QStringLiteral("<none>")).toStdString(); }
    // Memo badges are counted on a later pass of the main queue.
    static void settle() { TestWait::processEventsFor(30); }

    // A fixed noon in UTC: adding or taking whole days can't be shifted by a time zone or a change
    // to summer time.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    // Handed to the app by address in SetUp(), so it stays owned by the fixture.
    ConfirmationAlertRecorder alerts;
    QStringList switchedTo;
    std::unique_ptr<OVModuleConfirmation> confirmation;
    std::unique_ptr<OVModuleNotices> notices;
    std::unique_ptr<OVModuleMemo> memo;

private:
    // Keyed by the number of the place. The folders belong to the managed object context, not to
    // this table.
    QHash<int, Folder *> m_folders;
    int m_serial = 0;
};

// A group of equal documents in a case: place, state and how many, passed straight to add().
struct Holding
{
    Place place;
    State state;
    int count;
};

// The confirmation badge leaves notices and memos to their own tabs while these are enabled. Five
// library documents and two notices give "5", or "7" with the notices tab off. One passed deadline
// among a tab's documents turns its number into "WARNING", and it does so only on the tab that
// owns the document.
TEST_F(ConfirmationModulesTest, BadgesCountWhatIsLeftToConfirmAndWarnOfDeadlines)
{
    struct Case
    {
        const char *name;
        QList<Holding> documents;
        bool noticesEnabled = true;
        bool memoEnabled = true;
        // The server's counts. With both empty no status is stored; with one given, the other is
        // sent as 0. A count shows without any stored document, as in the case of 4 and 3, but an
        // expired notice wins over a count of 6. A count of 0 shows no badge.
        std::optional<qint64> newNotices;
        std::optional<qint64> newMemos;
        const char *confirmation;
        const char *notices;
        const char *memo;
    } cases[] = {
        {"five documents", {{Place::Library, State::ToConfirm, 5}, {Place::Notices, State::ToConfirm, 2}}, true, true, {}, {}, "5", "2", "<none>"},
        {"notices tab off: its notices count here", {{Place::Library, State::ToConfirm, 5}, {Place::Notices, State::ToConfirm, 2}}, false, true, {}, {}, "7", "2", "<none>"},
        {"nothing to confirm", {{Place::Library, State::Confirmed, 3}}, true, true, {}, {}, "<none>", "<none>", "<none>"},
        {"a deadline passed", {{Place::Library, State::Expired, 1}, {Place::Library, State::ToConfirm, 4}}, true, true, {}, {}, "WARNING", "<none>", "<none>"},
        {"server's new notices and memos", {}, true, true, 4, 3, "<none>", "4", "3"},
        {"server says none new", {}, true, true, 0, 0, "<none>", "<none>", "<none>"},
        {"an expired notice", {{Place::Notices, State::Expired, 1}, {Place::Notices, State::ToConfirm, 3}}, true, true, 6, {}, "<none>", "WARNING", "<none>"},
        {"every expired document a memo", {{Place::Memos, State::Expired, 1}, {Place::Memos, State::ToConfirm, 1}, {Place::Library, State::ToConfirm, 2}},
         true, true, {}, {}, "2", "<none>", "WARNING"},
        {"memo tab off: memos count here", {{Place::Memos, State::ToConfirm, 2}, {Place::Library, State::ToConfirm, 1}}, true, false, {}, {}, "3", "<none>", "<none>"},
        {"memos in a notices folder never take it below none", {{Place::MemosInNotices, State::ToConfirm, 3}, {Place::Library, State::ToConfirm, 1}},
         true, true, {}, {}, "<none>", "3", "3"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from an empty store, so documents of the case before don't add to its
        // counts.
        TearDown();
        SetUp();
        for (const Holding &holding : c.documents)
            add(holding.place, holding.state, holding.count);
        // Set before the badges are updated, because the confirmation count depends on which other
        // tabs are enabled.
        notices->setIsEnabled(c.noticesEnabled);
        memo->setIsEnabled(c.memoEnabled);
        if (c.newNotices || c.newMemos) {
            OVServerStatus status;
            status.setNewContentNotices(c.newNotices.value_or(0));
            status.setNewContentCrewMemo(c.newMemos.value_or(0));
            OVServerStatusManager::setLastServerStatus(status);
        }
        confirmation->updateBadge();
        notices->updateBadge();
        memo->updateBadge();
        // Without this pause the memo badge could still show its earlier value.
        settle();
        EXPECT_EQ(badge(confirmation.get()), std::string(c.confirmation));
        // A disabled tab's badge is not compared, so its text in the table has no effect.
        if (c.noticesEnabled) {
            EXPECT_EQ(badge(notices.get()), std::string(c.notices));
        }
        if (c.memoEnabled) {
            EXPECT_EQ(badge(memo.get()), std::string(c.memo));
        }
        // The colour is the same for a number, a warning and no badge at all.
        EXPECT_EQ(confirmation->badgeColor(), errorColor());
    }
}

// First a count with a folder name, then one without, then a badge that changes with no call to
// update it.
TEST_F(ConfirmationModulesTest, MemoBadgeWaitsForAFolderNameAndBadgesFollowTheStore)
{
    add(Place::Memos, State::ToConfirm, 2);
    memo->updateBadge();
    settle();
    EXPECT_EQ(badge(memo.get()), "2");
    // Without a memo folder name the badge keeps what it showed.
    OVPreferences::sharedInstance()->setMemoFolderName(QString());
    // The store now holds three memos, but without a folder name they can't be counted, so "2"
    // stays.
    add(Place::Memos, State::ToConfirm, 1);
    memo->updateBadge();
    settle();
    EXPECT_EQ(badge(memo.get()), "2");

    // Set up, the confirmation badge follows saves of the main context.
    confirmation->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    add(Place::Library, State::ToConfirm, 2);
    // Nothing calls updateBadge() here; the save inside add() must lead to the new count, so the
    // test waits for it. With no memo folder name the three memos count as ordinary documents: 3 +
    // 2 = 5.
    ASSERT_TRUE(TestWait::until([&] { return badge(confirmation.get()) == "5"; }, 5000)) << badge(confirmation.get());
}

TEST_F(ConfirmationModulesTest, TabTitles)
{
    // No "tabTitle" entry: the confirmation tab keeps the title the tab table gave it.
    QObject builtIn;
    // A plain QObject stands in for the tab item: its title is a dynamic property, which a module
    // can set without knowing the item's class.
    builtIn.setProperty("title", QStringLiteral("Confirmation"));
    confirmation->setTabItem(&builtIn);
    EXPECT_EQ(builtIn.property("title").toString(), QStringLiteral("Confirmation"));
    // Detaches the first item, so the titles set below go to the new one.
    confirmation->setTabItem(nullptr);

    QObject confirmationItem, noticesItem, memoItem;
    // Stored before the tab item is set, since setting the item is what writes the title.
    OVPreferences::sharedInstance()->setObject(QVariantMap{{QStringLiteral("tabTitle"), QStringLiteral("Read & Sign")}},
                                               QStringLiteral("confirmationTextDictionary"));
    confirmation->setTabItem(&confirmationItem);
    notices->setTabItem(&noticesItem);
    memo->setTabItem(&memoItem);
    EXPECT_EQ(confirmationItem.property("title").toString(), QStringLiteral("Read & Sign"));
    EXPECT_EQ(noticesItem.property("title").toString(), QStringLiteral("Notices"));
    // The trailing spaces are part of the memo tab's title and are compared exactly. The module's
    // own title has none.
    EXPECT_EQ(memoItem.property("title").toString(), QStringLiteral("Crew memo      "));
    QObject untitled;
    // An empty title falls back to the same padded text, so the tab is never left without a name.
    memo->setTitle(QString());
    memo->setTabItem(&untitled);
    EXPECT_EQ(untitled.property("title").toString(), QStringLiteral("Crew memo      "));
}

// When everything overdue belongs to one tab, the alert names that kind, offers "Confirm" and
// opens the tab. When kinds are mixed, they are added up as documents (one document and one notice
// give 2), the button is "OK" and no tab opens.
TEST_F(ConfirmationModulesTest, TheDeadlineAlertNamesWhatIsOverdueAndOpensItsTab)
{
    struct Case
    {
        const char *name;
        QList<Holding> documents;
        const char *message; // nullptr: no alert
        // Also nullptr when no alert is expected, so it may be read only after the check on
        // message.
        const char *action;
        const char *switchesTo; // nullptr: no tab switch
    } cases[] = {
        {"one document", {{Place::Library, State::Expired, 1}},
         "Number of Documents which have exceeded the confirmation deadline: 1. Please read and confirm immediately", "Confirm", "moduleConfirmation"},
        {"a document and a notice", {{Place::Library, State::Expired, 1}, {Place::Notices, State::Expired, 1}},
         "Number of Documents which have exceeded the confirmation deadline: 2. Please read and confirm immediately", "OK", nullptr},
        {"two notices", {{Place::Notices, State::Expired, 2}},
         "Number of Notices which have exceeded the confirmation deadline: 2. Please read and confirm immediately", "Confirm", "moduleNotices"},
        {"a document and a memo", {{Place::Library, State::Expired, 1}, {Place::Memos, State::Expired, 1}},
         "Number of Documents which have exceeded the confirmation deadline: 2. Please read and confirm immediately", "OK", nullptr},
        // A memo is counted once, as a memo, not again as a document.
        {"a memo", {{Place::Memos, State::Expired, 1}},
         "Number of Crew memos which have exceeded the confirmation deadline: 1. Please read and confirm immediately", "Confirm", "moduleMemo"},
        {"nothing overdue", {{Place::Library, State::ToConfirm, 3}}, nullptr, nullptr, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const Holding &holding : c.documents)
            add(holding.place, holding.state, holding.count);
        // Becoming active twice while it shows gives one alert.
        OVNotificationCenter::defaultCenter()->postNotification(OVApplication::didBecomeActiveNotification());
        OVNotificationCenter::defaultCenter()->postNotification(OVApplication::didBecomeActiveNotification());
        TestWait::processEventsFor(20);
        // Leaves before the action text is used, which is nullptr in this row.
        if (!c.message) {
            EXPECT_TRUE(alerts.choices.isEmpty());
            continue;
        }
        // Has to be an ASSERT: the lines below read the first alert, which an empty list doesn't
        // have.
        ASSERT_EQ(alerts.choices.size(), 1);
        EXPECT_EQ(alerts.choices.first().title, QStringLiteral("Confirmation Required"));
        EXPECT_EQ(alerts.choices.first().message.toStdString(), std::string(c.message));
        EXPECT_EQ(alerts.choices.first().actions, QStringList{QString::fromLatin1(c.action)});
        EXPECT_TRUE(confirmation->isConfirmationAlertShowing());
        // Plays a press on the first and only button. The module's completion both clears its open
        // state and asks for the tab switch, so the two are checked after it.
        alerts.choices.first().answer(0);
        EXPECT_FALSE(confirmation->isConfirmationAlertShowing());
        EXPECT_EQ(switchedTo, c.switchesTo ? QStringList{QString::fromLatin1(c.switchesTo)} : QStringList());
        // Closed, the next check may show it again.
        confirmation->checkForExpiredConfirmationsAndShowAlert();
        // The document is still overdue, so the second check adds another alert to the one already
        // in the list: 1 + 1 = 2.
        EXPECT_EQ(alerts.choices.size(), 2);
    }
}

// The deadline is seen, as the badge shows, but the alert is held back. Both are read straight
// after the call, without running the event loop.
TEST_F(ConfirmationModulesTest, TestingDevicesGetTheBadgeButNoAlert)
{
    OVPreferences::sharedInstance()->setIsTesting(true);
    add(Place::Library, State::Expired, 1);
    confirmation->appDidBecomeActive();
    EXPECT_EQ(badge(confirmation.get()), "WARNING");
    EXPECT_TRUE(alerts.choices.isEmpty());
}

TEST_F(ConfirmationModulesTest, FavouritesBelongToTheTabThatHoldsTheDocument)
{
    QObject noticesItem, memoItem;
    // The memo handler's names come from the tab's title, so the items must be set before the
    // favourites are checked.
    notices->setTabItem(&noticesItem);
    memo->setTabItem(&memoItem);
    // Makes a favourite record for an item. It also takes nullptr, which gives a favourite that
    // points to no document.
    auto favoriteOf = [](BaseItem *item) {
        Favorite *favorite = Favorite::insertNewObjectInContext(mainContext());
        favorite->setRefEntity(item);
        return favorite;
    };
    OVDocumentFavoriteHandler documentation;
    OVNoticesDocumentFavoriteHandler noticesHandler;
    OVMemoDocumentFavoriteHandler memoHandler;
    // Filling this table creates the documents and favourites, so all of them are in the store
    // before the first handler is asked.
    struct Case
    {
        const char *name;
        Favorite *favorite;
        bool documentation, notices, memo;
    } cases[] = {
        {"library document", favoriteOf(add(Place::Library, State::ToConfirm)), true, false, false},
        {"notice", favoriteOf(add(Place::Notices, State::ToConfirm)), false, true, false},
        {"memo outside the notices", favoriteOf(add(Place::Memos, State::ToConfirm)), false, false, true},
        {"no document", favoriteOf(nullptr), false, false, false},
    };
    // Each document is claimed by exactly one handler, and the favourite without a document by
    // none. Two handlers with a claim on the same one would list it twice.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(documentation.canHandleFavorite(c.favorite), c.documentation);
        EXPECT_EQ(noticesHandler.canHandleFavorite(c.favorite), c.notices);
        EXPECT_EQ(memoHandler.canHandleFavorite(c.favorite), c.memo);
    }
    EXPECT_EQ(noticesHandler.favoriteType(), QStringLiteral("Notices"));
    EXPECT_EQ(memoHandler.favoritesTitle(), QStringLiteral("Crew memo      "));
    // The type of a memo favourite is the padded tab title, spaces included.
    EXPECT_TRUE(memoHandler.canHandleFavoriteType(QStringLiteral("Crew memo      ")));
    // From here the lookup returns nullptr for the memo module, and the handler has to answer with
    // an empty title.
    memo.reset();
    EXPECT_EQ(memoHandler.favoritesTitle(), QString());
}

TEST_F(ConfirmationModulesTest, ContextMenusMarkTheFavouriteBeforeTheAction)
{
    struct Case
    {
        const char *name;
        bool memoModule;
        const char *memoTitle; // nullptr: no tab item
        // Three outcomes: the padded title when the tab has one, the plain "Crew memo" when there
        // is no module, and no type at all when the module exists but has no tab item.
        std::optional<QString> memoType;
    } cases[] = {
        {"memo tab with its title", true, "Crew memo      ", QStringLiteral("Crew memo      ")},
        {"no memo module", false, nullptr, QStringLiteral("Crew memo")},
        {"memo module without a tab", true, nullptr, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QObject item;
        if (c.memoTitle)
            memo->setTabItem(&item);
        if (!c.memoModule)
            memo.reset();
        EXPECT_EQ(OVContextMenuMemoHandler::memoFavoriteType(), c.memoType);
        // Puts the module back for the next case, and so that the call below has an object to work
        // on.
        if (!c.memoModule)
            memo = makeModule<OVModuleMemo>(QStringLiteral("moduleMemo"));
        // The item lives for one round of the loop, so the module must let go of it before it is
        // destroyed.
        memo->setTabItem(nullptr);
    }
    Document *notice = add(Place::Notices, State::ToConfirm);
    Favorite *favorite = notice->insertFavorite();
    // Starts with a different type, so that "Notices" afterwards can only come from the handler.
    favorite->setType(QStringLiteral("Document"));
    OVContextMenuNoticeHandler handler;
    ConfirmationTestMenu menu;
    handler.setContextMenu(&menu);
    menu.setCellEntityObject(notice);
    // A name that fits no menu entry keeps the action itself out of the result: what changes is
    // the mark made before it.
    handler.handleAction(QStringLiteral("unknown action"));
    EXPECT_EQ(favorite->type(), QStringLiteral("Notices"));
    // Without a favourite record the action still runs, and nothing is made.
    Document *plain = add(Place::Notices, State::ToConfirm);
    // Covers a notice that is no favourite: the handler must not create a record just to mark it.
    plain->setFavorite(nullptr);
    menu.setCellEntityObject(plain);
    handler.handleAction(QStringLiteral("unknown action"));
    EXPECT_EQ(plain->favorite(), nullptr);
}

TEST_F(ConfirmationModulesTest, ConfiguratorsAndSortColumns)
{
    // The tabs' configurators as the app's root puts them in place.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::documentation);
    struct Case
    {
        const char *identifier;
        const char *title;
        // Taken from the fixture after SetUp(), so the test can compare addresses: the
        // configurator has to lead to this very module.
        OVModule *module;
    } cases[] = {
        {"ConfirmationModule", "Confirmation", confirmation.get()},
        {"NoticesModule", "Notices", notices.get()},
        {"MemoModule", "Crew memo", memo.get()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.identifier);
        auto configurator = OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(
            QString::fromLatin1(c.identifier));
        // The root folder's title is the plain one; the memo tab's padding doesn't appear here.
        EXPECT_EQ(configurator->rootFolderTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(configurator->module(), c.module);
    }
    // The order counts, because the lists are compared item by item.
    const QStringList all{QStringLiteral("fileName"),     QStringLiteral("displayName"),  QStringLiteral("lastVersion.confirmationDate"),
                          QStringLiteral("lastVersion.modifiedDate"), QStringLiteral("appType"), QStringLiteral("validityDate"),
                          QStringLiteral("confirmBy"),    QStringLiteral("priority")};
    OVConfirmationsSortController sort;
    struct Mode
    {
        // Of the four modes tried, 5 is the one that leaves out the confirmation date: eight
        // columns become seven.
        quint64 mode;
        bool withConfirmationDate;
    } modes[] = {{0, true}, {1, true}, {5, false}, {6, true}};
    for (const Mode &m : modes) {
        SCOPED_TRACE(m.mode);
        sort.setDocumentViewMode(m.mode);
        QStringList expected = all;
        if (!m.withConfirmationDate)
            expected.removeAll(QStringLiteral("lastVersion.confirmationDate"));
        EXPECT_EQ(sort.sortColums(), expected);
        // Keys and shown names are two lists that belong together by position, so leaving a column
        // out of one means leaving it out of the other.
        EXPECT_EQ(sort.sortColumNames().size(), expected.size());
        EXPECT_EQ(sort.sortColumNames().contains(QStringLiteral("Confirmation Date")), m.withConfirmationDate);
    }
}

// Each tab's grid uses its module's own parts, as the app's start-up installs them: a long press
// on a notice opens the notices menu, whose action first marks the favourite as a notice; the
// confirmation tab's sort sheet offers the confirmation columns.
TEST_F(ConfirmationModulesTest, EachTabsGridUsesItsOwnMenuAndSortColumns)
{
    // Has to run before a screen is made, since the screens below get their menus and sort
    // controllers from what is installed here.
    OVAppRoot::fillSeams(OVAppRoot::SeamsOf::documentation);
    Document *notice = add(Place::Notices, State::ToConfirm);
    notice->setDisplayName(QStringLiteral("De-icing notice"));
    Favorite *favorite = notice->insertFavorite();
    favorite->setType(QStringLiteral("Document"));
    ASSERT_TRUE(mainContext()->save());
    OVPreferences::sharedInstance()->setNoticesLastViewMode(1);
    // Hides the fixture's module of the same name within this test. The module itself is still
    // found through the lookup.
    OVDocumentSplitViewController notices(QStringLiteral("NoticesModule"));
    notices.resize(1000, 700);
    notices.show();
    TestWait::processEventsFor(30);
    OVDocumentGridViewController *grid = notices.documentGridViewController();
    // Reloads at once, so the documents and tiles can be read on the next lines without another
    // wait.
    grid->reloadNow();
    ASSERT_EQ(grid->documents().size(), 1);
    QWidget *tile = grid->collectionView()->cellForItem(0);
    // Stops here without a tile, because the press below reads its width and height.
    ASSERT_NE(tile, nullptr);
    // A long press is a press that isn't released: the menu has to open while the button is held,
    // so the release is sent after the wait.
    UiEvents::press(tile, QPointF(tile->width() / 2.0, tile->height() / 2.0));
    ASSERT_TRUE(TestWait::until([&] { return grid->contextMenuController() != nullptr; }));
    UiEvents::release(tile, QPointF(tile->width() / 2.0, tile->height() / 2.0));
    QAction *entry = nullptr;
    // Picks the first real entry and passes over separators and the title row, so the test doesn't
    // depend on what the entry is called.
    for (QAction *action : grid->contextMenuController()->alertController()->actions())
        if (!entry && !action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle"))
            entry = action;
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // The type was "Document" before the trigger, so this shows that the grid used the handler of
    // the notices and not the general one.
    EXPECT_EQ(favorite->type(), QStringLiteral("Notices"));
    // Closes the menu sheets left open as windows of their own, so they don't stay over the
    // screens made next.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<OVAlertController *>(widget))
            widget->close();

    // An empty tab says what belongs there: the documents of the named folder, or that none is named.
    const struct
    {
        const char *identifier;
        const char *folderName;
        // A part of the label's text, not the whole of it.
        const char *said;
    } empties[] = {{"NoticesModule", "Crew Notices", "The notices of the folder \"Crew Notices\""},
                   {"NoticesModule", "", "once the operator names their folder"},
                   {"MemoModule", "Memos", "The crew memos of the folder \"Memos\""}};
    OVPreferences::sharedInstance()->setMemoLastViewMode(1);
    for (const auto &e : empties) {
        OVPreferences::sharedInstance()->setNoticesFolderName(QString::fromLatin1(e.folderName));
        // Without its folder the notice no longer belongs to the notices tab, which leaves that
        // tab empty. Repeating it in later rounds changes nothing.
        notice->setParentFolder(nullptr);
        OVDocumentSplitViewController empty(QString::fromLatin1(e.identifier));
        empty.resize(1000, 700);
        empty.show();
        TestWait::processEventsFor(30);
        OVDocumentGridViewController *emptyGrid = empty.documentGridViewController();
        emptyGrid->reloadNow();
        EXPECT_TRUE(emptyGrid->documents().isEmpty()) << e.identifier;
        // isVisible() is true only when all parents are shown as well, so this depends on the
        // show() above.
        EXPECT_TRUE(emptyGrid->emptyLabel()->isVisible()) << e.identifier;
        EXPECT_TRUE(emptyGrid->emptyLabel()->text().contains(QString::fromLatin1(e.said)))
            << e.identifier << ": " << emptyGrid->emptyLabel()->text().toStdString();
    }

    OVDocumentSplitViewController confirmationScreen(QStringLiteral("ConfirmationModule"));
    // Checks the class of the controller, which decides the columns offered. The documentation
    // screen is the counter-check: it must not get the confirmation tab's controller.
    EXPECT_NE(qobject_cast<OVConfirmationsSortController *>(confirmationScreen.documentGridViewController()->sortController()), nullptr);
    OVDocumentSplitViewController documentation(QStringLiteral("DocumentationModule"));
    EXPECT_EQ(qobject_cast<OVConfirmationsSortController *>(documentation.documentGridViewController()->sortController()), nullptr);
}

} // namespace
