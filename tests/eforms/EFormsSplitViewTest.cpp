// The eForms tab's two-pane screen: view modes with the template pane, the bar's edit, cancel and
// delete items, pull-to-refresh with the login and the synchronisation's state, favourites, the
// long-press remark and the connected title, driven through bars, rows and drags.
#include "EFormPageFixture.h"
#include "support/TestScreens.h"
#include "support/TestSignIn.h"
#include "ui/UiEvents.h"

#include "authentication/screens/OVLoginViewController.h"
#include "eforms/bridge/OVEFormAction.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/EReportViewCell.h"
#include "eforms/screens/OVEFormEditViewController.h"
#include "eforms/screens/OVEFormsSplitViewController.h"
#include "model/Favorite.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/icu/OVICUDateFormat.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

namespace {

// The synchronisation as the list sees it: a module whose state the test moves, and which says
// whether it could run now.
class SplitViewSynchronization : public OVSynchronizeModule
{
public:
    // The answer given while no run is in progress; a test changes it to block synchronisation.
    OVCanSyncState canSyncState = OVCanSyncStateReady;
    // A run in progress outranks the field: with canSyncState set to no internet and the state
    // synchronizing, the answer is still running.
    OVCanSyncState canSynchronizeState() const override { return syncState() == OVSyncStateSynchronizing ? OVCanSyncStateRunning : canSyncState; }
};

// Puts the split screen on a real navigation stack and replaces the synchronisation behind it. The
// list asks a provider for the module and a starter to begin a run; here the provider hands out
// the fixture's module and the starter writes down the names. A test therefore plays the run
// itself by moving the module's state. Forms are inserted and saved first, then showSplit builds
// the screen, and sectionsOf turns what the list shows into text that can be compared.
class EFormsSplitViewTest : public EFormPageFixture
{
protected:
    void SetUp() override
    {
        EFormPageFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        synchronization = std::make_unique<SplitViewSynchronization>();
        // Both hooks are static and capture this fixture, so they outlive it unless TearDown
        // replaces them with empty ones.
        eReportingViewController::setSynchronizationProvider([this]() -> OVSynchronizeModule * { return synchronization.get(); });
        // Records the request and starts nothing, so no run can change the state behind the test's
        // back.
        eReportingViewController::setSynchronizeModulesStarter([this](const QStringList &names) { started << names; });
    }
    void TearDown() override
    {
        // The order matters: alerts and the navigation stack go while the module and the hooks
        // still exist, then the hooks are emptied, and the module they point to is freed after
        // that. The base fixture is taken down last.
        closeAlerts();
        navigation.reset();
        eReportingViewController::setSynchronizationProvider({});
        eReportingViewController::setSynchronizeModulesStarter({});
        synchronization.reset();
        EFormPageFixture::TearDown();
    }
    static void closeAlerts()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        }
    }

    // The guid ties a filled form to its template: a draft with "g-fuel" belongs to the template
    // with "g-fuel". Left out, the form belongs to none. The report is not saved here.
    EReport *form(const QString &state, const QString &name, const QString &guid = QString())
    {
        EReport *report = newReport(state);
        report->setDisplayName(name);
        report->setGuid(guid);
        report->setSubmittedDate(QDateTime::currentDateTimeUtc());
        // Templates stay without an update date; filled forms get the current time.
        if (state != EReport::stateDefinition())
            report->setUpdateDate_(QDateTime::currentDateTimeUtc());
        return report;
    }
    // An assertion in a helper ends the helper and not the test, which goes on with the failure
    // recorded.
    void save() { ASSERT_TRUE(mainContext()->save()); }

    // The screen as the tab holds it: the root of a navigation stack.
    OVEFormsSplitViewController *showSplit(const QString &view, QSize size = QSize(1024, 768))
    {
        // Written before the screen is built, because the screen takes its first view from this
        // preference.
        OVPreferences::sharedInstance()->setEFormsCurrentView(view);
        split = new OVEFormsSplitViewController;
        navigation = std::make_unique<OVNavigationController>(split);
        navigation->resize(size);
        navigation->show();
        settle();
        return split;
    }
    // Lets the pane animations run out.
    static void settle() { TestWait::processEventsFor(OVCustomSplitViewController::animationDuration + 150); }
    OVEFormsDetailViewController *detail() const { return split->detailViewController(); }
    OVEFormsMasterViewController *master() const { return split->masterViewController(); }

    // Turns the list into one string per section, header first and then the row names in display
    // order, such as "eForm Drafts: Fuel Draft,Loose Draft". A section without a header starts
    // with "-: ".
    static QStringList sectionsOf(eReportingViewController *list)
    {
        QStringList result;
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            // The cast gives null for a missing header, which the line below turns into the dash.
            auto *header = qobject_cast<OVTableViewHeaderFooterView *>(table->headerViewForSection(s));
            QStringList names;
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                names << list->eReportAtIndexPath(OVIndexPath(s, r))->displayName();
            result << (header ? header->textLabel()->text() + QStringLiteral(": ") : QStringLiteral("-: ")) + names.join(QLatin1Char(','));
        }
        return result;
    }
    // Returns the first row with this name, going through the sections from the top. If there is
    // none, a default index path comes back, so callers pass names they know to be listed.
    static OVIndexPath pathOf(eReportingViewController *list, const QString &name)
    {
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                if (list->eReportAtIndexPath(OVIndexPath(s, r))->displayName() == name)
                    return OVIndexPath(s, r);
        return {};
    }
    // The bar item's button, clicked as a person would.
    static void clickItem(QToolBar *bar, QAction *item) { TestScreens::tapBarItem(bar, item); }
    // Actions without an object name are skipped, so the result holds the named items in bar
    // order.
    QStringList barItemNames() const
    {
        QStringList names;
        for (QAction *action : split->navigationBar()->actions())
            if (!action->objectName().isEmpty())
                names << action->objectName();
        return names;
    }
    // Pulls the list down from its top by the distance, as a finger would.
    static void pull(eReportingViewController *list, int distance) { TestScreens::pullDown(list->tableView()->viewport(), distance); }
    // Saves a picture of the whole navigation stack and returns its path. The folder comes from
    // the environment variable if it is set, otherwise from the test's own home.
    QString savePng(const QString &name)
    {
        const QString folder = qEnvironmentVariable("EFORMS_LIST_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, name);
        // Lets pending repaints finish, so that the picture shows the current state.
        TestWait::processEventsFor(50);
        navigation->grab().toImage().save(path);
        return path;
    }
    // Null while the split screen itself is on top, which is how the tests tell that no form page
    // is open.
    OVEFormsWebFormViewController *topPage() const
    {
        return qobject_cast<OVEFormsWebFormViewController *>(navigation->topViewController());
    }

    std::unique_ptr<SplitViewSynchronization> synchronization;
    // Names passed to the starter, in order. They add up over a test until it clears the list.
    QStringList started;
    std::unique_ptr<OVNavigationController> navigation;
    // Replaced by every showSplit call, so pointers into an earlier screen must not be kept across
    // it. Null until a test builds a screen.
    OVEFormsSplitViewController *split = nullptr;
};

} // namespace

TEST_F(EFormsSplitViewTest, ViewModesShowTheTemplatePaneOnlyWhenGrouped)
{
    // Three reports share "g-fuel", two share "g-cabin" and one draft has no guid, so grouping by
    // template gives a different result for each choice.
    form(EReport::stateDefinition(), QStringLiteral("Fuel Template"), QStringLiteral("g-fuel"));
    form(EReport::stateDefinition(), QStringLiteral("Cabin Template"), QStringLiteral("g-cabin"));
    form(EReport::stateSaved(), QStringLiteral("Fuel Draft"), QStringLiteral("g-fuel"));
    form(EReport::stateSaved(), QStringLiteral("Loose Draft"));
    form(EReport::stateSubmitted(), QStringLiteral("Cabin Outbox"), QStringLiteral("g-cabin"));
    form(EReport::stateSent(), QStringLiteral("Fuel Archive"), QStringLiteral("g-fuel"));
    save();
    showSplit(eReportingViewController::cViewAll);
    // A width of 0 means that the template pane is closed.
    EXPECT_EQ(split->contentsViewWidthConstraint(), 0);
    EXPECT_FALSE(detail()->isSingleEFormMode());
    EXPECT_EQ(split->title(), QStringLiteral("All eForms"));
    // Sections run from template to archive, and rows are sorted by name: the Cabin template comes
    // first although the Fuel template was inserted first.
    EXPECT_EQ(sectionsOf(detail()), (QStringList{QStringLiteral("eForm Templates: Cabin Template,Fuel Template"),
                                                 QStringLiteral("eForm Drafts: Fuel Draft,Loose Draft"),
                                                 QStringLiteral("eForm Outbox: Cabin Outbox"), QStringLiteral("eForm Archive: Fuel Archive")}));
    EXPECT_EQ(barItemNames(), (QStringList{QStringLiteral("utcTimeButton"), QStringLiteral("brightnessButton"),
                                           QStringLiteral("favoritesButton"), QStringLiteral("editButton")}));

    // Grouped through a link's view number: the template pane opens at 300 points; with no
    // template chosen the list holds only forms without a template, and the add item does nothing.
    split->switchViewToViewMode(1);
    settle();
    EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), eReportingViewController::cViewGrouped);
    EXPECT_EQ(split->contentsViewWidthConstraint(), 300);
    EXPECT_TRUE(master()->isVisible());
    EXPECT_EQ(sectionsOf(master()), QStringList{QStringLiteral("-: Cabin Template,Fuel Template")});
    // Of the four filled forms three carry a guid, which leaves the loose draft.
    EXPECT_EQ(sectionsOf(detail()), QStringList{QStringLiteral("eForm Drafts: Loose Draft")});
    clickItem(detail()->navigationBar(), detail()->addEformButton());
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives a
    // wrongly opened page time to appear.
    TestWait::processEventsFor(50);
    EXPECT_EQ(topPage(), nullptr);
    savePng(QStringLiteral("split-grouped-none-day"));

    // Choosing a template narrows the list to it and the forms made from it, under its name.
    master()->tableView()->tapRowAtIndexPath(pathOf(master(), QStringLiteral("Fuel Template")));
    EXPECT_EQ(detail()->titleLabel()->text(), QStringLiteral("Fuel Template"));
    EXPECT_EQ(sectionsOf(detail()), (QStringList{QStringLiteral("eForm Templates: Fuel Template"), QStringLiteral("eForm Drafts: Fuel Draft"),
                                                 QStringLiteral("eForm Archive: Fuel Archive")}));
    // The row has to stay selected after the tap, to show which template the list is narrowed to.
    EXPECT_EQ(master()->tableView()->indexPathsForSelectedRows(), QList<OVIndexPath>{pathOf(master(), QStringLiteral("Fuel Template"))});
    auto *cell = qobject_cast<EReportViewCell *>(master()->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0)));
    ASSERT_TRUE(cell);
    // Rows in the template pane hide the server path and the file size.
    EXPECT_TRUE(cell->serverPathLabel()->isHidden());
    EXPECT_TRUE(cell->fileSizeLabel()->isHidden());

    // The filter sheet's view choice is followed: drafts only, no headers, no template pane.
    clickItem(detail()->navigationBar(), detail()->filterButton());
    ASSERT_TRUE(TestWait::until([&] { return detail()->filterViewController() && detail()->filterViewController()->isVisible(); }, 2000));
    // Section 1, row 2 of the filter sheet is the drafts view, as the preference checked below
    // confirms.
    detail()->filterViewController()->tableView()->tapRowAtIndexPath(OVIndexPath(1, 2));
    settle();
    EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), eReportingViewController::cViewDraft);
    EXPECT_EQ(split->contentsViewWidthConstraint(), 0);
    EXPECT_FALSE(detail()->isSingleEFormMode());
    EXPECT_EQ(sectionsOf(detail()), QStringList{QStringLiteral("-: Fuel Draft,Loose Draft")});
    EXPECT_EQ(split->title(), QStringLiteral("Draft eForms"));
    // Asked for again, because the sheet may already be gone after the choice.
    if (detail()->filterViewController())
        detail()->filterViewController()->close();

    // Every view in both themes, for a person to look at; the panes paint the theme's colours.
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Each round draws the four views in the current theme and then moves on to the next theme.
    for (int theme = 0; theme < 2; ++theme) {
        QColor background;
        for (int mode : {0, 1, 2, 3}) {
            split->switchViewToViewMode(mode);
            // Mode 1 is the grouped view; without a chosen template its list would show just the
            // loose draft.
            if (mode == 1)
                master()->tableView()->tapRowAtIndexPath(pathOf(master(), QStringLiteral("Fuel Template")));
            settle();
            const QImage image = navigation->grab().toImage();
            // savePng runs first, since it supplies the path, and writes a picture of its own. The
            // image taken above then replaces it, so the file matches the pixels checked here.
            image.save(savePng(QStringLiteral("split-%1-%2").arg(QString(OVEFormsSplitViewController::viewNameForViewMode(mode)).remove(QLatin1Char(' ')),
                                                                   themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
            // Sampled 5 pixels in from the bottom right corner, where the list's empty background
            // shows. After the loop it holds the colour from mode 3, the last one drawn.
            background = image.pixelColor(image.width() - 5, image.height() - 5);
        }
        EXPECT_EQ(background, detail()->tableView()->palette().color(QPalette::Base)) << "theme " << theme;
        themes->nextTheme();
        // Lets the widgets take over the new palette before the next round takes its pictures.
        TestWait::processEventsFor(50);
    }
}

TEST_F(EFormsSplitViewTest, AddInGroupedViewOpensADraftOfTheActiveTemplateAndCancelDropsIt)
{
    EReport *fuel = form(EReport::stateDefinition(), QStringLiteral("Fuel Template"), QStringLiteral("g-fuel"));
    fuel->setFileHash(QStringLiteral("0123456789abcdef0123456789abcdef"));
    const QString source = QDir(homePath()).filePath(QStringLiteral("template-src"));
    copyFixtureForm(source);
    // The folder has to exist before the archive can be written into it. A real packed form is
    // needed here because the add item opens it as a page.
    QDir().mkpath(QFileInfo(fuel->localURL_()).absolutePath());
    ASSERT_TRUE(OVFormsHelper::compressFolder(source, fuel->localURL_()));
    save();
    showSplit(eReportingViewController::cViewGrouped);
    // The add item needs an active template, and this tap chooses it.
    master()->tableView()->tapRowAtIndexPath(pathOf(master(), QStringLiteral("Fuel Template")));
    clickItem(detail()->navigationBar(), detail()->addEformButton());
    ASSERT_TRUE(TestWait::until([&] { return topPage() != nullptr; }, 3000)) << "the page goes onto the tab's stack";
    OVEFormsWebFormViewController *page = topPage();
    // The page's handler holds the draft that was made for it, which gives access to the record
    // without searching the store.
    EReport *draft = page->orvantaEFormsHandlerJS()->eForm();
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    // The new draft takes over the template's name, so "Fuel Template" now also appears in the
    // drafts section.
    EXPECT_TRUE(TestWait::until([&] { return sectionsOf(detail()).contains(QStringLiteral("eForm Drafts: Fuel Template")); }, 2000));

    // Calls the list the way the page does when it is cancelled. The draft pointer is not used
    // after this, because cancelling drops the record.
    detail()->eFormsWebForm(page, OVEFormActionCancel);
    EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() == split; }, 3000));
    EXPECT_EQ(sectionsOf(detail()), QStringList{QStringLiteral("eForm Templates: Fuel Template")});
    // The page leaving the stack is not enough; the list must also stop counting it as shown.
    EXPECT_FALSE(detail()->webFormViewControllerIsAlreadyShown());
}

TEST_F(EFormsSplitViewTest, EditCancelAndDeleteItemsFollowTheSelection)
{
    form(EReport::stateDefinition(), QStringLiteral("Only Template"));
    save();
    showSplit(eReportingViewController::cViewAll);
    // Nothing deletable: the edit item is there, but off.
    ASSERT_TRUE(barItemNames().contains(QStringLiteral("editButton")));
    EXPECT_FALSE(split->editButton()->isEnabled());
    // Takes the first screen down before the next showSplit overwrites the split pointer.
    navigation.reset();

    for (const QString &name : {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three"), QStringLiteral("Four")})
        form(EReport::stateSaved(), name);
    save();
    // The template saved earlier does not show up in this view, so the list holds the four drafts
    // and nothing else.
    showSplit(eReportingViewController::cViewDraft);
    EXPECT_TRUE(split->editButton()->isEnabled());
    clickItem(split->navigationBar(), split->editButton());
    EXPECT_TRUE(detail()->tableView()->isEditing());
    EXPECT_FALSE(barItemNames().contains(QStringLiteral("editButton")));
    EXPECT_TRUE(barItemNames().contains(QStringLiteral("cancelButton")));
    // Editing starts with nothing selected, so there is nothing to delete yet.
    EXPECT_FALSE(split->deleteButton()->isEnabled());

    // One row: the single question; Cancel keeps it.
    detail()->tableView()->tapRowAtIndexPath(pathOf(detail(), QStringLiteral("One")));
    EXPECT_TRUE(split->deleteButton()->isEnabled());
    clickItem(split->navigationBar(), split->deleteButton());
    OVAlertController *alert = nullptr;
    // The condition also stores the alert it finds, so the pointer is set when the wait succeeds.
    // The inner parentheses mark the assignment as intended.
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Do you want to delete this eForm?"))); }, 2000));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    // The order is alphabetical and not the order of insertion: Four, One, Three, Two.
    EXPECT_EQ(sectionsOf(detail()), QStringList{QStringLiteral("-: Four,One,Three,Two")});

    // Three rows: the counted question; Delete removes them and leaves editing.
    detail()->tableView()->tapRowAtIndexPath(pathOf(detail(), QStringLiteral("Two")));
    // "One" is still selected, because cancelling the question kept the selection. With two more
    // taps the count becomes 3.
    detail()->tableView()->tapRowAtIndexPath(pathOf(detail(), QStringLiteral("Three")));
    clickItem(split->navigationBar(), split->deleteButton());
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Do you want to delete these 3 eForms?"))); }, 2000));
    TestScreens::clickAlertButton(alert, QStringLiteral("Delete"));
    EXPECT_TRUE(TestWait::until([&] { return sectionsOf(detail()) == QStringList{QStringLiteral("-: Four")}; }, 2000));
    EXPECT_FALSE(detail()->tableView()->isEditing());
    EXPECT_TRUE(barItemNames().contains(QStringLiteral("editButton")));
    // No pending changes means that the deletion was saved and not just made in memory.
    EXPECT_FALSE(mainContext()->hasChanges());

    // Cancel leaves editing without deleting.
    clickItem(split->navigationBar(), split->editButton());
    detail()->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    clickItem(split->navigationBar(), split->cancelButton());
    EXPECT_FALSE(detail()->tableView()->isEditing());
    EXPECT_EQ(sectionsOf(detail()), QStringList{QStringLiteral("-: Four")});
}

TEST_F(EFormsSplitViewTest, PullToRefreshSignsInFirstAndFollowsTheSynchronisation)
{
    form(EReport::stateSaved(), QStringLiteral("Draft"));
    save();
    showSplit(eReportingViewController::cViewAll);
    OVActivityIndicator *spinner = detail()->refreshControl();
    ASSERT_TRUE(spinner);
    EXPECT_FALSE(master()->refreshControl()) << "the template pane is not pulled";

    // Signed out: the pull shows the login; cancelling it stops the spinner, nothing starts.
    pull(detail(), eReportingViewController::pullToRefreshDistance - 20);
    EXPECT_FALSE(detail()->isRefreshing()) << "a short pull does nothing";
    pull(detail(), eReportingViewController::pullToRefreshDistance + 20);
    EXPECT_TRUE(detail()->isRefreshing());
    EXPECT_TRUE(spinner->isAnimating());
    // Checked without a wait: the login has to be up as soon as the pull ends.
    OVLoginViewController *login = OVLoginViewController::lastPresented();
    ASSERT_TRUE(login && login->isVisible());
    UiEvents::click(login->cancelButton());
    EXPECT_TRUE(TestWait::until([&] { return !detail()->isRefreshing(); }, 2000));
    EXPECT_FALSE(spinner->isAnimating());
    // The starter was never called, so giving up the login does not fall through to a run.
    EXPECT_TRUE(started.isEmpty());
    EXPECT_FALSE(detail()->webFormViewControllerIsAlreadyShown()) << "the pull opened no row";

    // Signed in: the eForms module is synchronised; the spinner lasts as long as the run.
    TestSignIn::signInFirstGeneration(QStringLiteral("http://127.0.0.1:9"));
    pull(detail(), eReportingViewController::pullToRefreshDistance + 20);
    EXPECT_EQ(started, QStringList{QStringLiteral("OVSynchronizeEReports")});
    // Plays the run that the starter would have begun.
    synchronization->setSyncState(OVSyncStateSynchronizing);
    // A spinner that stops too early would stop within this pause; waiting for it to be animating
    // would succeed at once and prove little.
    TestWait::processEventsFor(200);
    EXPECT_TRUE(spinner->isAnimating());
    synchronization->setSyncState(OVSyncStateFinished);
    EXPECT_TRUE(TestWait::until([&] { return !spinner->isAnimating(); }, 2000));

    // A run started elsewhere shows the spinner too.
    synchronization->setSyncState(OVSyncStateSynchronizing);
    EXPECT_TRUE(TestWait::until([&] { return spinner->isAnimating(); }, 2000));
    // A failed run has to end the spinner just as a finished one does.
    synchronization->setSyncState(OVSyncStateFailed);
    EXPECT_TRUE(TestWait::until([&] { return !spinner->isAnimating(); }, 2000));

    // A synchronisation that cannot run says why; OK ends the refresh.
    synchronization->canSyncState = OVCanSyncStateNoInternet;
    // Still holds the name from the signed-in pull; without clearing, the check at the end would
    // fail.
    started.clear();
    pull(detail(), eReportingViewController::pullToRefreshDistance + 20);
    // The title comes from the app's own table of texts, so a change of wording does not break the
    // test.
    const QString title = OVSynchronizeModule::alertTextsForCanSyncState(OVCanSyncStateNoInternet).title;
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(title)); }, 2000));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_TRUE(TestWait::until([&] { return !detail()->isRefreshing(); }, 2000));
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(EFormsSplitViewTest, FavouritesShowTheirStateAndOpenOneFormAtATime)
{
    EReport *kept = formWithFiles(EReport::stateSent());
    kept->setDisplayName(QStringLiteral("Kept Report"));
    // The content is no real archive; the check below needs the file to be there.
    writeFile(kept->zipFilePath(), QByteArrayLiteral("packed"));
    EReport *missing = form(EReport::stateSent(), QStringLiteral("Missing Report"));
    // This form gets an identifier but no files, which makes it a favourite that cannot be opened.
    missing->setOvUIID(QStringLiteral("0d5c0b8e-missing"));
    Favorite *keptFavorite = kept->insertFavorite();
    Favorite *missingFavorite = missing->insertFavorite();
    save();
    showSplit(eReportingViewController::cViewAll);

    EXPECT_TRUE(split->canHandleFavorite(keptFavorite));
    // The type decides who handles a favourite: "EReport" belongs to this screen, while "Document"
    // is refused and has no title here.
    EXPECT_TRUE(split->canHandleFavoriteType(QStringLiteral("EReport")));
    EXPECT_FALSE(split->canHandleFavoriteType(QStringLiteral("Document")));
    EXPECT_TRUE(split->titleForFavoriteType(QStringLiteral("Document")).isEmpty());
    EXPECT_TRUE(split->canOpenFavorite(keptFavorite));
    EXPECT_FALSE(split->canOpenFavorite(missingFavorite));
    const auto missingCell = split->cellDescriptorForFavorite(missingFavorite);
    ASSERT_TRUE(missingCell);
    EXPECT_EQ(missingCell->title, QStringLiteral("Missing Report"));
    // This favourite was never opened, so "n/a" stands where the date would be. The row is still
    // described, but disabled.
    EXPECT_EQ(missingCell->lastOpenedText, QStringLiteral("n/a"));
    EXPECT_FALSE(missingCell->enabled);

    // Opening comes before the second descriptor is read, because it sets the date that the
    // descriptor shows.
    split->openFavorite(keptFavorite);
    ASSERT_TRUE(TestWait::until([&] { return topPage() != nullptr; }, 3000));
    EXPECT_EQ(topPage()->orvantaEFormsHandlerJS()->eForm(), kept);
    const auto keptCell = split->cellDescriptorForFavorite(keptFavorite);
    ASSERT_TRUE(keptCell);
    EXPECT_TRUE(keptCell->enabled);
    // Formatted with the screen's own formatter, so the comparison does not depend on the locale
    // or the time of the run.
    EXPECT_EQ(keptCell->lastOpenedText, OVEFormsSplitViewController::dateFormatter().format(keptFavorite->lastOpened()));

    // A second favourite while the page is open is refused; the page stays.
    split->openFavorite(missingFavorite);
    EXPECT_TRUE(TestWait::until([] { return TestScreens::alertTitled(QStringLiteral("Cannot open eForm")) != nullptr; }, 2000));
    // The page must still show the first form, so the refused request has not replaced it.
    EXPECT_EQ(topPage()->orvantaEFormsHandlerJS()->eForm(), kept);
}

TEST_F(EFormsSplitViewTest, AnAppLinkBeforeTheScreenWasShownOpensOnceItIs)
{
    EReport *sent = form(EReport::stateSent(), QStringLiteral("Linked Report"));
    // The link further down spells this name with other upper and lower case, so the test also
    // shows that the match ignores case.
    sent->setServerPath(QStringLiteral("Linked_0815.erp"));
    save();
    OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
    // Built by hand, because showSplit would show the screen at once and the link must come first.
    split = new OVEFormsSplitViewController;
    navigation = std::make_unique<OVNavigationController>(split);
    OVError error;
    // The call returns without an error although nothing can open yet: the request is kept until
    // the screen appears.
    split->openResource(QStringLiteral("eforms/editor/linked_0815.ERP"), {}, &error);
    EXPECT_TRUE(error.text().isEmpty());
    TestWait::processEventsFor(50);
    EXPECT_FALSE(detail()->webFormViewControllerIsAlreadyShown()) << "nothing opens before the panes are there";

    navigation->resize(1024, 768);
    // Showing the screen is the step that lets the waiting link open its page.
    navigation->show();
    ASSERT_TRUE(TestWait::until([&] { return topPage() != nullptr; }, 3000));
    EXPECT_EQ(topPage()->orvantaEFormsHandlerJS()->eForm(), sent);
}

TEST_F(EFormsSplitViewTest, ALongPressOnARowEditsItsRemark)
{
    EReport *draft = form(EReport::stateSaved(), QStringLiteral("Remarked Draft"));
    draft->setOvUIID(QStringLiteral("6f1d5c3a-remarked"));
    save();
    showSplit(eReportingViewController::cViewAll);
    auto *cell = qobject_cast<OVTableViewCell *>(detail()->tableView()->cellForRowAtIndexPath(pathOf(detail(), QStringLiteral("Remarked Draft"))));
    ASSERT_TRUE(cell);
    // Held down, as a finger would.
    UiEvents::press(cell, QRectF(cell->rect()).center());
    ASSERT_TRUE(TestWait::until([&] { return detail()->contextMenu() != nullptr; }, 3000));
    UiEvents::release(cell, QRectF(cell->rect()).center());
    QMenu *sheet = detail()->contextMenu()->alertController();
    ASSERT_TRUE(sheet && sheet->isVisible());
    QAction *remark = nullptr;
    for (QAction *action : sheet->actions())
        if (action->text() == QStringLiteral("Add remark"))
            remark = action;
    ASSERT_TRUE(remark);
    // The item is clicked in the middle of its area inside the menu, so the menu handles it as it
    // would a real click.
    UiEvents::click(sheet, QRectF(sheet->actionGeometry(remark)).center());
    EXPECT_TRUE(TestWait::until([&] { return !sheet->isVisible(); }, 2000));

    OVEFormEditViewController *editor = nullptr;
    // The test has no pointer to the editor, so it searches the application's widgets. Editors
    // that are not visible are passed over, and the pointer is left on the visible one when the
    // wait succeeds.
    ASSERT_TRUE(TestWait::until([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if ((editor = qobject_cast<OVEFormEditViewController *>(widget)) && editor->isVisible())
                return true;
        return false;
    }, 3000));
    EXPECT_EQ(editor->windowTitle(), QStringLiteral("Remarked Draft"));
    editor->userRemearkTextField()->setText(QStringLiteral("Checked by the purser"));
    UiEvents::click(editor->saveButton());
    EXPECT_EQ(draft->userRemark(), QStringLiteral("Checked by the purser"));
    // After a remark is saved, the report has to be marked as not indexed.
    EXPECT_FALSE(draft->isIndexed());
    EXPECT_FALSE(mainContext()->hasChanges());

    // The next menu offers to edit it.
    cell = qobject_cast<OVTableViewCell *>(detail()->tableView()->cellForRowAtIndexPath(pathOf(detail(), QStringLiteral("Remarked Draft"))));
    // Calls the long-press handler directly; holding a row was covered above.
    detail()->executeLongPressForCell(cell);
    ASSERT_TRUE(detail()->contextMenuHandler());
    // The first item depends on the remark: "Add remark" while there is none, "Edit remark" now
    // that one is stored.
    EXPECT_EQ(detail()->contextMenuHandler()->eFormsMenuItems().first()->title(), QStringLiteral("Edit remark"));
}

TEST_F(EFormsSplitViewTest, TheTitleShowsAConnectedCrewDevice)
{
    // No forms are needed, as the title comes from the chosen view alone.
    showSplit(eReportingViewController::cViewOutbox);
    EXPECT_EQ(split->title(), QStringLiteral("Outbox eForms"));
    EXPECT_EQ(split->titleView(), nullptr);

    // A TCP connection not yet accepted changes nothing, even with a peer counted meanwhile.
    OVPeerStoreManager::shared()->setConnectedPeersCount(1);
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    TestWait::processEventsFor(50);
    EXPECT_EQ(split->titleView(), nullptr);

    // The store's peer joins: the connected title view with the view's title.
    OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreGainConnectionNotification());
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() != nullptr; }, 2000));
    // Found by object name, because the title view gives no direct access to its label.
    auto *label = split->titleView()->findChild<QLabel *>(QStringLiteral("titleLabel"));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Outbox eForms"));
    // The title is shown in one place at a time: while the connected view carries it, the plain
    // title is empty.
    EXPECT_TRUE(split->title().isEmpty());
    EXPECT_TRUE(TestWait::until([&] { return label->isVisible(); }, 1000));
    savePng(QStringLiteral("split-connected"));

    // And leaves: the plain title again.
    OVPeerStoreManager::shared()->setConnectedPeersCount(0);
    OVNotificationCenter::defaultCenter()->postNotification(OVPeerStoreManager::peerStoreLostConnectionNotification());
    ASSERT_TRUE(TestWait::until([&] { return split->titleView() == nullptr; }, 2000));
    EXPECT_EQ(split->title(), QStringLiteral("Outbox eForms"));
}
