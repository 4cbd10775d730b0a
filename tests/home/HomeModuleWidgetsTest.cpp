/*
 * Checks the rows, colours, icons and refresh timing of the home screen widgets, in two styles.
 * Some tests call the static widgetRowsFor functions with a store context or a plain Inputs value
 * and compare the rows as text. Others show real widgets, wait for their rows and then drive them
 * through sync states, notifications, theme changes or a new server status. Preferences, the
 * server status manager and the theme are shared state, so tests set the preferences they depend
 * on and switch the theme back to day when done. Store data has to be saved before rows are
 * calculated from it.
 */
#include "HomeWidgetFixture.h"

#include "briefings/screens/OVBriefingWidgetViewController.h"
#include "documentation/screens/OVDocumentWidgetViewController.h"
#include "eforms/screens/OVEFormsWidgetViewController.h"
#include "home/screens/OVHomeWidgetViewController.h"
#include "home/screens/OVMemoWidgetViewController.h"
#include "home/screens/OVNoticesWidgetViewController.h"
#include "home/screens/OVWidgetManagerViewController.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "model/CoreDataHelper.h"
#include "model/Folder.h"
#include "module/OVSynchronizeModule.h"
#include "preferences/OVPreferences.h"
#include "support/TestSignIn.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVPageControl.h"
#include "ui/OVWidgetCell.h"

#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// Adds a ready-made document library and the clean-up of modules and document hooks to the shared
// fixture. GoogleTest builds a new instance for each test, so the pointer below starts out null
// every time.
class HomeModuleWidgets : public HomeWidgetFixture
{
protected:
    // Runs after the test body, when its local widgets are already destroyed, so modules placed in
    // the list outlive the widgets that followed them.
    void TearDown() override
    {
        // Modules go first, while the hooks and the base fixture are still in place.
        modules.clear();
        // The hooks are static and would carry over into the next test, so an empty set replaces
        // them.
        OVDocumentManager::setHooks({});
        // The base clean-up comes last because the two steps above still work on what the fixture
        // set up.
        HomeWidgetFixture::TearDown();
    }
    // A library of six documents: two downloaded (one indexed, one Wi-Fi only), two not
    // downloaded (one Wi-Fi only), one with the flag unset, one without a version.
    void seedLibrary()
    {
        // Expected counts for this data: released 5 (d-6 has no version), in library 2 (d-1, d-2),
        // missing 4 (d-3 to d-6, so an unset flag and a lacking version both count as missing).
        // Wi-Fi only is 1, as d-2 is already downloaded and only d-3 remains.
        addDocument("d-1", "A", true, true)->lastVersion()->setIsIndexed(true);
        secondDownloaded = addDocument("d-2", "B", true, true);
        secondDownloaded->setIsWiFiOnlySync(true);
        addDocument("d-3", "C", true, false)->setIsWiFiOnlySync(true);
        addDocument("d-4", "D", true, false);
        addDocument("d-5", "E", true, QVariant());
        addDocument("d-6", "F", false, QVariant());
        save();
    }
    // Null until seedLibrary has run. Kept so that a test can index the second downloaded document
    // later and bring the indexed count from 1 to 2.
    Document *secondDownloaded = nullptr;
};

// One run of widgetRowsFor: the state of the store, the values passed in beside it, and the rows
// that must come out.
struct DocumentWidgetCase
{
    const char *name;
    // The store is never emptied again within the test, so cases that need it empty must stand
    // before the first seeded one.
    bool seeded;
    OVDocumentWidgetViewController::Inputs inputs;
    // Each entry is the row's number, a bar and its prompt, in display order, which is the form
    // rowTexts produces.
    QStringList rows;
    // Row 7's look: spinner, orange, theme.
    enum class Indexed { None, Spinner, Orange, Theme } indexed;
};

// Runs all cases against one store, then changes the library once more to reach the state where
// every downloaded document is indexed.
TEST_F(HomeModuleWidgets, DocumentationRowsFollowTheStore)
{
    const QColor error(255, 59, 48);
    OVDocumentWidgetViewController::Inputs plain;
    // The 3 turns up as "3|Updated Documents" and the first 2 as "2|Download Errors". The flag
    // admits the row for indexed documents.
    OVDocumentWidgetViewController::Inputs all{3, 2, 2, true, error};
    // Zero updates still give a row reading 0, while zero download errors leave their row out. The
    // third value, 1 here and 2 above, makes the difference between the spinner and the orange
    // text.
    OVDocumentWidgetViewController::Inputs indexing{0, 0, 1, true, error};
    const DocumentWidgetCase cases[] = {
        {"an empty store shows four zero rows", false, plain,
         {"0|Documents released", "0|Documents in Library", "0|Documents missing", "0|Updated Documents"}, DocumentWidgetCase::Indexed::None},
        {"nothing conditional", true, plain,
         {"5|Documents released", "2|Documents in Library", "4|Documents missing", "0|Updated Documents", "1|WIFI only Documents"},
         DocumentWidgetCase::Indexed::None},
        {"every condition met", true, all,
         {"5|Documents released", "2|Documents in Library", "4|Documents missing", "3|Updated Documents", "1|WIFI only Documents",
          "2|Download Errors", "1|Indexed Documents"},
         DocumentWidgetCase::Indexed::Orange},
        {"while indexing", true, indexing,
         {"5|Documents released", "2|Documents in Library", "4|Documents missing", "0|Updated Documents", "1|WIFI only Documents",
          "1|Indexed Documents"},
         DocumentWidgetCase::Indexed::Spinner},
    };
    // Guards against seeding twice, which would add the six documents again for each later case
    // and spoil the counts.
    bool seeded = false;
    for (const DocumentWidgetCase &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.seeded && !seeded) {
            seedLibrary();
            seeded = true;
        }
        const QList<OVWidgetRow> rows = OVDocumentWidgetViewController::widgetRowsFor(mainContext(), c.inputs);
        EXPECT_EQ(rowTexts(rows), c.rows);
        if (c.inputs.downloadErrors) {
            // Five rows come before it once the library is seeded, so the error row sits at index
            // 5, ahead of the indexed row.
            EXPECT_EQ(rows.at(5).textColor(), error);
        }
        if (c.indexed == DocumentWidgetCase::Indexed::Spinner) {
            EXPECT_TRUE(rows.last().activityIndicatorVisible());
            // An invalid QColor means the row sets no colour of its own and leaves the choice to
            // the theme.
            EXPECT_FALSE(rows.last().textColor().isValid());
        } else if (c.indexed == DocumentWidgetCase::Indexed::Orange) {
            // One of two downloaded documents is indexed, so the count falls short of the library
            // and the row turns orange.
            EXPECT_EQ(rows.last().textColor(), QColor(255, 128, 0));
        }
    }
    // Indexed equal to the library: the theme's colours.
    secondDownloaded->lastVersion()->setIsIndexed(true);
    save();
    // Same third value as in the orange case. Only the count differs, now 2 indexed of 2
    // downloaded, so the colour must follow from that comparison.
    const QList<OVWidgetRow> rows = OVDocumentWidgetViewController::widgetRowsFor(mainContext(), {0, 0, 2, true, error});
    EXPECT_EQ(rows.last().number(), "2");
    EXPECT_FALSE(rows.last().textColor().isValid());
}

TEST_F(HomeModuleWidgets, TheDocumentationWidgetCountsOnItsOwnContextAndShowsTheRows)
{
    // seedLibrary ends with a save, without which a widget counting on a separate context would
    // not find the documents.
    seedLibrary();
    // Without this preference the sixth row, checked below for text and colour, would not be asked
    // for.
    OVPreferences::sharedInstance()->setShowIndexedDocumentsInfo(true);
    OVDocumentWidgetViewController widget(nullptr);
    ASSERT_TRUE(showAndWaitForRows(&widget));
    EXPECT_EQ(rowTexts(widget.widgetRows()),
              (QStringList{"5|Documents released", "2|Documents in Library", "4|Documents missing", "0|Updated Documents",
                           "1|WIFI only Documents", "1|Indexed Documents"}));
    // With no download errors there is no error row, so index 5 is the indexed row here. It is
    // orange because 1 of 2 is indexed, and this time the colour is read from the label itself.
    EXPECT_EQ(widget.cellForRow(5)->promtpLabel()->palette().color(QPalette::WindowText), QColor(255, 128, 0));
    EXPECT_EQ(widget.cellForRow(0)->numberTextField()->text(), "5");
    EXPECT_EQ(widget.sortID(), 1);
    // The pictures are for looking at by eye; no check depends on them.
    widget.grab().save(QStringLiteral("/tmp/home-documentation-widget-day.png"));
    switchTheme(true);
    widget.grab().save(QStringLiteral("/tmp/home-documentation-widget-night.png"));
    // Back to day, so that the night look does not reach the tests that follow.
    switchTheme(false);
}

// A widget on a page of the strip not in view draws its module icon when it first shows, in the
// look in force then, and again when it shows after the look changed while it was hidden.
TEST_F(HomeModuleWidgets, TheModuleIconIsDrawnWhenTheWidgetShowsInTheLookInForce)
{
    OVDocumentWidgetViewController widget(nullptr);
    // Returns the colour of the first fully opaque pixel, passing over blended edge pixels whose
    // colour would not be the icon's own. An undrawn icon has an image of height 0, so the loops
    // do not run and the result is an invalid colour.
    const auto iconColour = [&] {
        const QImage image = widget.moduleIconImageView()->pixmap().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) == 255)
                    return image.pixelColor(x, y);
        return QColor();
    };
    EXPECT_TRUE(widget.moduleIconImageView()->pixmap().isNull()) << "not drawn while never shown";
    ASSERT_TRUE(showAndWaitForRows(&widget));
    const QColor day = iconColour();
    // Must hold before going on: two invalid colours would compare equal and make the hidden check
    // below pass without proof.
    ASSERT_TRUE(day.isValid());

    widget.hide();
    switchTheme(true);
    EXPECT_EQ(iconColour(), day) << "not drawn while hidden";
    widget.show();
    // Gives the event loop time to deal with the show before the icon is read.
    TestWait::processEventsFor(20);
    const QColor night = iconColour();
    EXPECT_TRUE(night.isValid());
    EXPECT_NE(night, day);
    // Shown, a change of look draws it at once.
    switchTheme(false);
    // Read without the wait used after show(), and equal to the first day colour, so the round
    // trip through night leaves nothing behind.
    EXPECT_EQ(iconColour(), day);
}

TEST_F(HomeModuleWidgets, BriefingRowsTakeTheConfiguredRecentTitleAsStored)
{
    // The id is built from the state, so the two briefings in state 1 share the id b-1.
    for (const char *state : {"0", "1", "1", "2", "4", "5", "7", "3"})
        addBriefing(QStringLiteral("b-%1").arg(state), QString::fromLatin1(state));
    save();
    // An empty title falls back to "Recent Briefings".
    EXPECT_EQ(rowTexts(OVBriefingWidgetViewController::widgetRowsFor(mainContext(), QString())),
              (QStringList{"2|Active briefing", "3|Recent Briefings", "1|Finalized briefings", "1|Archived Briefings"}));
    // The placeholder and the umlaut must come through untouched: the title is used as plain text
    // and nothing is filled in for %@. Row 1 is the recent row.
    EXPECT_EQ(OVBriefingWidgetViewController::widgetRowsFor(mainContext(), QStringLiteral("heute %@ Flüge")).at(1).prompt(),
              QStringLiteral("heute %@ Flüge"));
}

// Walks one module through a run that fails and its later activation, counting how often the
// widget starts a recalculation.
TEST_F(HomeModuleWidgets, TheEFormsErrorRowStaysUntilTheModuleIsActivatedAndOnlyRunBoundariesRecalculate)
{
    int number = 0;
    // Two definitions give the 2 templates and three sent forms the 3 in the archive. The running
    // number keeps the ids distinct where states repeat.
    for (const char *state : {"0 definition", "0 definition", "1 saved", "2 submitted", "3 sent", "3 sent", "3 sent"})
        addEReport(QStringLiteral("e-%1").arg(++number), QString::fromLatin1(state));
    save();
    OVModule module;
    auto *synchronize = new OVSynchronizeModule();
    module.setSynchronizeModule(synchronize);
    OVEFormsWidgetViewController widget(&module);
    ASSERT_TRUE(showAndWaitForRows(&widget));
    EXPECT_EQ(rowTexts(widget.widgetRows()),
              (QStringList{"2|eForm Templates", "1|eForm Outbox", "1|eForm Drafts", "3|eForm Archive"}));

    int started = 0;
    // Connected after the first load, so the counter covers only what the state changes below set
    // off.
    QObject::connect(&widget, &OVWidgetTableViewController::widgetRowsCalculationStarted, [&] { ++started; });
    // State 2 is the running synchronisation, and entering it is the first boundary. Waiting for
    // the reload to finish as well keeps the next change from overlapping it.
    synchronize->setSyncState(2);
    ASSERT_TRUE(TestWait::until([&] { return started == 1 && !widget.isReloadingTable(); }));
    // The error is set before the state leaves 2, so it is already there when that change starts
    // the recalculation that adds the fifth row.
    synchronize->setError(OVError(QStringLiteral("test"), 7, QStringLiteral("failed"), QStringLiteral("failed")));
    synchronize->setSyncState(6);
    ASSERT_TRUE(TestWait::until([&] { return started == 2 && !widget.isReloadingTable(); }));
    EXPECT_EQ(widget.widgetRows().size(), 5);
    EXPECT_EQ(rowTexts(widget.widgetRows()).last(), "1|Synchronization Error");
    // Activation moves 6 to 1: not a run boundary, no recalculation; the row goes with the next.
    synchronize->activate();
    // Nothing should happen, so there is no condition to wait for. Events run for a while to let
    // an unwanted recalculation show itself in the counter.
    TestWait::processEventsFor(80);
    EXPECT_EQ(started, 2);
    // An explicit reload stands in for the next run and brings the rows from 5 back to 4.
    ASSERT_TRUE(reloadAndWait(&widget));
    EXPECT_EQ(widget.widgetRows().size(), 4);
    // Detached while the widget and the module both still exist. The widget is declared later and
    // is therefore destroyed before the module.
    module.setSynchronizeModule(nullptr);
}

TEST_F(HomeModuleWidgets, NoticesAndMemoCountTheirFoldersAndFollowTheDocumentationRun)
{
    // The same name is given to the memo folder below, which ties that folder to the preference.
    OVPreferences::sharedInstance()->setMemoFolderName(QStringLiteral("Memos"));
    Folder *noticesFolder = Folder::insertNewObjectInContext(mainContext());
    noticesFolder->setFolderID(QStringLiteral("notices"));
    noticesFolder->setNoticesFolder(true);
    noticesFolder->setIsNoticesSubfolder(true);
    Folder *memoFolder = Folder::insertNewObjectInContext(mainContext());
    memoFolder->setFolderID(QStringLiteral("memos"));
    memoFolder->setMemoFolder(QStringLiteral("Memos"));
    for (int i = 0; i < 3; ++i) {
        Document *notice = addDocument(QStringLiteral("n-%1").arg(i), QStringLiteral("Notice"), true, true);
        notice->setParentFolder(noticesFolder);
        // Only the first of the three notices asks for confirmation, hence 3 released and 1 to
        // confirm.
        notice->setConfirmationRequired(i == 0);
    }
    addDocument("m-1", "Memo", true, true)->setParentFolder(memoFolder);
    // Belongs to neither folder and must not raise either widget's count.
    addDocument("plain", "Plain", true, true);
    save();
    // The documentation module, whose run delivers these documents.
    auto *documentation = new OVModuleDocumentation;
    // The list takes ownership, so the module lives until TearDown, after both widgets are gone.
    modules.emplace_back(documentation);
    OVSynchronizeModule *run = documentation->synchronizeModule();
    // The run is dereferenced further down, so the test stops here if the module has none.
    ASSERT_NE(run, nullptr);

    OVNoticesWidgetViewController notices;
    OVMemoWidgetViewController memo;
    ASSERT_TRUE(showAndWaitForRows(&notices));
    ASSERT_TRUE(showAndWaitForRows(&memo));
    EXPECT_EQ(rowTexts(notices.widgetRows()), (QStringList{"3|Released Notices", "1|Confirmation required"}));
    EXPECT_EQ(rowTexts(memo.widgetRows()), (QStringList{"1|Released Memos", "0|Confirmation required"}));
    EXPECT_EQ(notices.sortID(), 5);
    EXPECT_EQ(memo.sortID(), 6);

    // One counter serves both widgets, so each event that refreshes them adds two: 2 on entering
    // state 2, 4 on leaving it, 6 after the logout.
    int started = 0;
    QObject::connect(&notices, &OVWidgetTableViewController::widgetRowsCalculationStarted, [&] { ++started; });
    QObject::connect(&memo, &OVWidgetTableViewController::widgetRowsCalculationStarted, [&] { ++started; });
    // Both reloads must be over, otherwise the next trigger could fall into one still in progress.
    auto idle = [&] { return !notices.isReloadingTable() && !memo.isReloadingTable(); };
    run->setSyncState(1);
    TestWait::processEventsFor(80);
    EXPECT_EQ(started, 0) << "a change between two states other than synchronising";
    run->setSyncState(2);
    ASSERT_TRUE(TestWait::until([&] { return started == 2 && idle(); }));
    run->setSyncState(5);
    ASSERT_TRUE(TestWait::until([&] { return started == 4 && idle(); }));
    // A logout refreshes both widgets too, with no change of sync state involved.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLogoutNotification"));
    ASSERT_TRUE(TestWait::until([&] { return started == 6 && idle(); }));
}

// The home status widget's rows from a server status, the session and the preferences.
struct HomeRowsCase
{
    const char *name;
    // Works on default Inputs, so a case names only what differs from a user without credentials,
    // synchronisation or server status.
    std::function<void(OVHomeWidgetViewController::Inputs &)> setUp;
    QStringList rows;
};

// Needs no widget and no store: the rows follow from the inputs alone. New content comes first,
// then the note that nothing is new, then the hints.
TEST_F(HomeModuleWidgets, HomeRowsAnnounceNewContentOrHint)
{
    const QString diamond = QString::fromUtf8("\xF0\x9F\x94\xB8");
    // The symbol takes the number column and the announcement the prompt column, so the header is
    // built like any other row.
    const QString header = diamond + "|New content available:";
    // Wraps a filled status in an optional, which keeps "no status received" apart from a status
    // that reports nothing.
    auto status = [](std::function<void(OVServerStatus &)> fill) {
        OVServerStatus s;
        fill(s);
        return std::optional<OVServerStatus>(s);
    };
    const HomeRowsCase cases[] = {
        {"never synchronised, no credentials", [](auto &) {}, {"Tip:|", "Tap Login-button:|", "to sign in|"}},
        {"credentials, never synchronised", [](auto &i) { i.hasCredentials = true; },
         {"Tip:|", "Tap Synchronize-button:|", "to update content|"}},
        {"synchronised, nothing new",
         [&](auto &i) {
             // Credentials stay unset here, yet no login hint appears: having synchronised decides
             // before credentials are looked at.
             i.hasSynchronized = true;
             i.latestServerStatus = status([](OVServerStatus &) {});
         },
         {"No new content available|"}},
        {"only notices", [&](auto &i) { i.latestServerStatus = status([](OVServerStatus &s) { s.setNewContentNotices(2); }); },
         {header, "|Notices: 2"}},
        {"first generation counts the status messages",
         [&](auto &i) {
             i.latestServerStatus = status([](OVServerStatus &s) {
                 s.setNewContentLibrary(4);
                 // The messages are empty; the 3 in the expected row is the length of the list.
                 s.setStatusMessages({OVStatusMessage(), OVStatusMessage(), OVStatusMessage()});
             });
         },
         {header, "|Documentation: 4", "|Notifications: 3"}},
        {"second generation counts the new status messages",
         [&](auto &i) {
             // With this flag the notifications row takes its number from the new status message
             // count, 5 here, instead of from the list of messages.
             i.isOrvanta20 = true;
             i.latestServerStatus = status([](OVServerStatus &s) {
                 s.setNewContentStatusMessages(5);
                 s.setNewContentCrewMemo(1);
                 // A negative count gives no row, just as a count of zero does.
                 s.setNewContentEForms(-2);
             });
             // The trailing spaces reappear before the colon in the expected row, so the title is
             // used without trimming.
             i.memoTabTitle = QStringLiteral("Crew memo      ");
         },
         {header, "|Crew memo      : 1", "|Notifications: 5"}},
        {"new content and a required update",
         [&](auto &i) {
             // With content present, the update adds a last row reading 1, after the briefing and
             // app counts.
             i.isAppUpdateAvailable = true;
             i.latestServerStatus = status([](OVServerStatus &s) {
                 s.setNewContentBriefing(1);
                 s.setNewContentAppStore(2);
             });
         },
         {header, "|Briefing: 1", "|Apps: 2", "|New OrvantaApp version: 1"}},
        {"a required update alone is no new content: hints",
         [&](auto &i) {
             i.isAppUpdateAvailable = true;
             i.hasCredentials = true;
             // A minimum version counts as no content, so the rows fall through to the hints, and
             // the credentials select the synchronise hint over the login one.
             i.latestServerStatus = status([](OVServerStatus &s) { s.setMinAppVersion(QStringLiteral("99.0")); });
         },
         {"Tip:|", "Tap Synchronize-button:|", "to update content|"}},
    };
    for (const HomeRowsCase &c : cases) {
        SCOPED_TRACE(c.name);
        OVHomeWidgetViewController::Inputs inputs;
        c.setUp(inputs);
        EXPECT_EQ(rowTexts(OVHomeWidgetViewController::widgetRowsFor(inputs)), c.rows);
    }
}

// Covers the yes-or-no decision on the status object itself. Its answer also depends on a shared
// preference, which is why each case carries that setting along.
TEST_F(HomeModuleWidgets, ServerStatusDecidesNewContentWithoutTheAppUpdate)
{
    struct Case
    {
        const char *name;
        std::function<void(OVServerStatus &)> fill;
        // Matters for the environment count only: a count of 1 is new content when the user
        // synchronises by hand and is ignored when it happens automatically.
        bool environmentAutomated;
        bool expected;
    };
    const Case cases[] = {
        {"nothing", [](OVServerStatus &) {}, false, false},
        {"a module count", [](OVServerStatus &s) { s.setNewContentWebLinks(1); }, false, true},
        {"environment, synchronised by hand", [](OVServerStatus &s) { s.setNewContentEnvironment(1); }, false, true},
        {"environment, synchronised automatically", [](OVServerStatus &s) { s.setNewContentEnvironment(1); }, true, false},
        {"a status message", [](OVServerStatus &s) { s.setStatusMessages({OVStatusMessage()}); }, false, true},
        {"new status messages", [](OVServerStatus &s) { s.setNewContentStatusMessages(1); }, false, true},
        {"only a minimum version", [](OVServerStatus &s) { s.setMinAppVersion(QStringLiteral("99.0")); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Written in every pass, also when false, so that the one automated case does not affect
        // those after it.
        OVPreferences::sharedInstance()->setIsEnvironmentVarsAutomatedSyncEnabled(c.environmentAutomated);
        OVServerStatus status;
        c.fill(status);
        EXPECT_EQ(status.isNewContentAvailable(), c.expected);
    }
}

// Follows a status from the shared manager through the home widget to the strip: rows are
// recalculated and applied, and the strip scrolls back to the home page.
TEST_F(HomeModuleWidgets, ANewStatusRepaintsTheHomeWidgetWithTheDiamondAndBringsItToFront)
{
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    // Signed in but never synchronised, which explains the three hint rows with the synchronise
    // button expected below.
    TestSignIn::signInSecondGeneration(QStringLiteral("https://127.0.0.1:1/"));
    auto home = std::make_unique<OVModule>();
    home->setIsEnabled(true);
    auto *homeWidget = new OVHomeWidgetViewController;
    home->setWidgetViewController(homeWidget);
    auto other = std::make_unique<OVModule>();
    other->setIsEnabled(true);
    auto *eForms = new OVEFormsWidgetViewController(nullptr);
    other->setWidgetViewController(eForms);
    modules.push_back(std::move(home));
    modules.push_back(std::move(other));
    // Holds the widgets to the end of the test. The strip is destroyed first, at the end of the
    // inner block, then the modules, and the widgets last.
    std::unique_ptr<QWidget> owned[] = {std::unique_ptr<QWidget>(homeWidget), std::unique_ptr<QWidget>(eForms)};
    {
        OVWidgetManagerViewController strip;
        // A page is as wide as the strip, so offset 0 is the home page and offset 420 the eForms
        // page.
        strip.resize(420, 220);
        strip.show();
        ASSERT_TRUE(TestWait::until([&] { return homeWidget->widgetRows().size() == 3; }));
        EXPECT_EQ(homeWidget->widgetRows().at(1).number(), "Tap Synchronize-button:");
        // Moves the home page out of view first; otherwise the later check for offset 0 would hold
        // without any scrolling.
        eForms->delegate()->bringToFront(eForms);
        ASSERT_TRUE(TestWait::until([&] { return strip.contentOffset() == 420; }));

        OVServerStatus status;
        status.setNewContentLibrary(3);
        int applied = 0;
        // Connected just before the status is set, so rows applied earlier do not count.
        QObject::connect(homeWidget, &OVWidgetTableViewController::widgetRowsApplied, [&] { ++applied; });
        OVServerStatusManager::sharedServerStatusManager()->setLatestServerStatus(status);
        // Waits for both effects, since the rows and the scroll position need not be ready at the
        // same moment.
        ASSERT_TRUE(TestWait::until([&] { return applied > 0 && strip.contentOffset() == 0; }));
        EXPECT_EQ(strip.pageControl()->currentPage(), 0);
        EXPECT_EQ(rowTexts(homeWidget->widgetRows()),
                  (QStringList{QString::fromUtf8("\xF0\x9F\x94\xB8") + "|New content available:", "|Documentation: 3"}));
        // The diamond is painted in colour, not as a blank or a box.
        TestWait::processEventsFor(50);
        const QImage field = homeWidget->cellForRow(0)->numberTextField()->grab().toImage();
        int orange = 0;
        for (int x = 0; x < field.width(); ++x)
            for (int y = 0; y < field.height(); ++y) {
                const QColor pixel = field.pixelColor(x, y);
                // Adds 1 for each orange pixel. For example, (255, 140, 0) passes all four tests,
                // while white fails on green and blue and black fails on red.
                orange += pixel.red() > 200 && pixel.green() > 80 && pixel.green() < 190 && pixel.blue() < 90;
            }
        EXPECT_GT(orange, 10);
        strip.grab().save(QStringLiteral("/tmp/home-strip-day.png"));
        switchTheme(true);
        strip.grab().save(QStringLiteral("/tmp/home-strip-night.png"));
        switchTheme(false);
    }
    // Drops the modules while the widgets they refer to are still held by the array above. The
    // clear in TearDown then finds an empty list.
    modules.clear();
}

} // namespace
