// The eForms tab as the app builds it: tapping the tab shows the eForms list, bound to the module,
// with the module's indexer and the synchronisation's readiness behind the list's hooks.
#include "EFormsRecordFixture.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVModuleManager.h"
#include "appcore/OVOrvantaAppCore.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/screens/OVEFormsSplitViewController.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "eforms/screens/eReportingViewController.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSyncState.h"
#include "preferences/OVPreferences.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/SceneDelegate.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "sync/OVSynchronizationManager.h"
#include "ui/OVAlertController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/UiEvents.h"

#include <QDir>

#include <QApplication>
#include <QMainWindow>

namespace {

// Drives the eForms tab inside a whole SceneDelegate, reached by clicks and links. Call startScene
// before tapEFormsTab, which needs the scene's tab bar. Screens and lists are handed out as plain
// pointers that the tests do not own, so use them only while the scene lives.
class EFormsTabTest : public EFormsRecordFixture
{
protected:
    void SetUp() override
    {
        EFormsRecordFixture::SetUp();
        // The theme manager is shared by the tests and one of them switches themes, so each starts
        // again from the default.
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
    }
    void TearDown() override
    {
        // Alerts are top-level widgets of their own, so they are closed one by one here and not
        // left to the scene.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        }
        // The scene goes first, so its list is gone before the hooks are emptied and the base
        // fixture is torn down.
        scene.reset();
        // Both hooks are static and would otherwise carry over into the next test.
        eReportingViewController::setReindexHandler({});
        eReportingViewController::setCanSynchronizeStateProvider({});
        EFormsRecordFixture::TearDown();
    }
    static QVariantMap entry(const char *className, const char *name)
    {
        // The name serves as the title too. It is also the key for looking the module up:
        // eFormsModule asks for the same "moduleEReporting" that startScene enters.
        return {{"class", className}, {"name", name}, {"title", name}, {"enabled", 1}};
    }
    void startScene()
    {
        // Stored before the scene connects, so that start-up already finds the home and eForms
        // modules.
        OVPreferences::sharedInstance()->setAvailableModules(
            {entry("OVModuleHome", "moduleHome"), entry("OVModuleEForms", "moduleEReporting")});
        scene = std::make_unique<SceneDelegate>();
        scene->sceneWillConnectToSession();
        // Start-up goes on after the connect call, so this waits up to five seconds. A failure
        // here returns from startScene only; the test itself carries on, which is why the tests
        // check the module or screen for null next.
        ASSERT_TRUE(TestWait::until([this] { return scene->isStartUpDone(); }, 5000));
    }
    // Taps the eForms tab and answers the screen it shows.
    OVEFormsSplitViewController *tapEFormsTab()
    {
        OVTabBarController *tabs = scene->tabbarController();
        const int index = scene->tabBarItemIndexFor(scene->eReportingTabBarItem());
        // Each step that fails answers null: no tab bar, no eForms item, a click that did not
        // select the tab, or another kind of screen. Callers therefore assert the result before
        // using it.
        if (!tabs || index < 0)
            return nullptr;
        // Clicks the middle of the tab instead of setting the index, so the tab bar's own input
        // handling is part of the test.
        UiEvents::click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
        TestWait::processEventsFor(50);
        if (tabs->selectedIndex() != index)
            return nullptr;
        auto *navigation = qobject_cast<OVNavigationController *>(tabs->selectedViewController());
        return navigation ? qobject_cast<OVEFormsSplitViewController *>(navigation->rootViewController()) : nullptr;
    }
    static OVModule *eFormsModule() { return OVModuleManager::sharedModuleManager()->moduleByName("moduleEReporting"); }
    static QStringList shownNames(eReportingViewController *list)
    {
        QStringList names;
        OVTableView *table = list->tableView();
        for (int s = 0; s < table->numberOfSections(); ++s)
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                names << list->eReportAtIndexPath(OVIndexPath(s, r))->displayName();
        // Sorting makes the result independent of sections and of the list's current sort order,
        // so expected lists must be written alphabetically. Duplicate names stay in.
        names.sort();
        return names;
    }

    std::unique_ptr<SceneDelegate> scene;
};

}

TEST_F(EFormsTabTest, TappingTheTabShowsTheListBoundToTheModule)
{
    newReport(EReport::stateDefinition())->setDisplayName(QStringLiteral("Fuel Template"));
    newReport(EReport::stateSaved())->setDisplayName(QStringLiteral("Cabin Draft"));
    newReport(EReport::stateSent())->setDisplayName(QStringLiteral("Sent Report"));
    ASSERT_TRUE(mainContext()->save());
    // With a template, a draft and a sent form stored, the view for all forms must show three
    // names; a filter on state would make one go missing.
    OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
    startScene();
    OVModule *module = eFormsModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->moduleRootController(), nullptr) << "the tab is built only when needed";

    OVEFormsSplitViewController *screen = tapEFormsTab();
    ASSERT_NE(screen, nullptr);
    eReportingViewController *list = screen->detailViewController();
    EXPECT_TRUE(list->isVisible());
    // Compares pointers: the module must hold the very screen that the tab shows, not a second one
    // built for it.
    EXPECT_EQ(module->moduleRootController(), screen);
    EXPECT_EQ(module->moduleFavoritesHandler(), static_cast<OVModuleFavoritesHandlerProtocol *>(screen));
    // The tab's list has its own manager and sort state, so it sorts and opens like any list.
    EXPECT_NE(list->eFormsManager(), nullptr);
    EXPECT_NE(list->eReportsSortController(), nullptr);
    EXPECT_EQ(shownNames(list), (QStringList{"Cabin Draft", "Fuel Template", "Sent Report"}));

    // A form stored while the tab shows appears in it.
    newReport(EReport::stateSaved())->setDisplayName(QStringLiteral("Later Draft"));
    // The save is the only trigger; nothing here tells the list to reload. The row may arrive
    // later, so the next line polls for it.
    ASSERT_TRUE(mainContext()->save());
    EXPECT_TRUE(TestWait::until([list] { return shownNames(list).contains(QStringLiteral("Later Draft")); }, 3000));

    // What a person sees, in both themes.
    const QString folder = qEnvironmentVariable("EFORMS_LIST_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    // The images go to the folder named in the environment variable, or to a png folder in the
    // test's home when it is unset. An existing folder is no error for mkpath.
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // Gives pending style and paint events time to run, so the image shows the theme switched
        // to in the previous round.
        TestWait::processEventsFor(50);
        const QImage image = scene->window()->grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral("%1/tab-%2.png").arg(folder, themes->isDayMode() ? "day" : "night")));
        // Switched after the image is taken, so the first one shows the default theme. File names
        // follow the mode in force, so two files result only if the modes differ.
        themes->nextTheme();
    }
}

TEST_F(EFormsTabTest, TheListReachesTheModulesIndexerAndTheSynchronisationsReadiness)
{
    startScene();
    OVModule *module = eFormsModule();
    ASSERT_NE(module, nullptr);
    ASSERT_NE(module->moduleIndexer(), nullptr);
    // Both hooks must be in place after start-up alone, before the tab is tapped for the first
    // time.
    ASSERT_TRUE(eReportingReindexHandlerFor());
    ASSERT_TRUE(eReportingCanSyncProviderFor());

    // A form whose index entry was dropped is indexed again by the module's indexer.
    EReport *report = newReport(EReport::stateSaved());
    report->setDisplayName(QStringLiteral("Reindexed Draft"));
    report->setOvUIID(QStringLiteral("7d0c6a52-reindexed"));
    // The archive is only placeholder text; the readable form content is the XML written to the
    // working folder.
    writeFile(report->zipFilePath(), QByteArrayLiteral("packed"));
    writeFile(QDir(report->workingFolderPath()).filePath(QStringLiteral("template.xml")),
              QByteArrayLiteral("<form><remark>Hydraulic leak</remark></form>"));
    ASSERT_TRUE(mainContext()->save());
    ASSERT_NE(tapEFormsTab(), nullptr);
    // Taps the tab a second time, after the line above made sure that a tap answers a screen.
    eReportingViewController *list = tapEFormsTab()->detailViewController();
    int starts = 0;
    // Connected before the update is requested, so the start is not missed. Only a change to
    // Indexing adds one; other states add zero.
    QObject::connect(module->moduleIndexer(), &OVModuleIndexer::indexStateChanged, list,
                     [&starts](int state) { starts += state == OVModuleIndexer::Indexing ? 1 : 0; });
    list->updateIndexEntryForEReport(report);
    // Checked directly after the call, with no events processed in between: the report must count
    // as not indexed until the indexer has done its work, which is then awaited.
    EXPECT_FALSE(report->isIndexed());
    EXPECT_TRUE(TestWait::until([report] { return report->isIndexed(); }, 5000));
    // At least one, not exactly one, so a further run of the indexer during the wait does no harm.
    EXPECT_GE(starts, 1);

    // The list asks the synchronisation whether it could run now.
    EXPECT_EQ(eReportingCanSyncProviderFor()(), OVSynchronizationManager::shared()->canSynchronizeState());
}

TEST_F(EFormsTabTest, AppLinksSwitchTheViewOrOpenTheNamedForm)
{
    EReport *sent = newReport(EReport::stateSent());
    sent->setDisplayName(QStringLiteral("Sent Report"));
    sent->setServerPath(QStringLiteral("Cabin_0815.erp"));
    ASSERT_TRUE(mainContext()->save());
    OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
    startScene();
    OVEFormsSplitViewController *screen = tapEFormsTab();
    ASSERT_NE(screen, nullptr);
    eReportingViewController *list = screen->detailViewController();
    OVModule *module = eFormsModule();
    EXPECT_EQ(module->moduleAppURLHandler(), static_cast<OVModuleURLHandler *>(screen));

    EXPECT_TRUE(screen->canOpenResource(QStringLiteral("eforms/view/2")));
    // Accepting a resource does not promise that it opens: plain "eforms" passes here, yet opening
    // it fails in the table below.
    EXPECT_TRUE(screen->canOpenResource(QStringLiteral("eforms")));
    // Only this query is strict about letter case; openResource takes "eForms/VIEW/2" in the table
    // below.
    EXPECT_FALSE(screen->canOpenResource(QStringLiteral("eForms/view/2"))) << "the module's path is matched exactly";
    EXPECT_FALSE(screen->canOpenResource(QStringLiteral("briefing/eforms")));

    // For failing rows the view is left empty and is not compared. The number 7 must end at
    // cViewAll without an error, the same view the loop sets beforehand. The editor rows fail for
    // a name with another ending, an unknown archive, no name at all and an unknown server id.
    const struct { const char *resource; QVariantMap query; QString view; bool fails; } cases[] = {
        {"eforms/view/2", {}, eReportingViewController::cViewDraft, false},
        {"eforms/view/3", {}, eReportingViewController::cViewOutbox, false},
        {"eforms/view/1", {}, eReportingViewController::cViewGrouped, false},
        {"eforms/view/7", {}, eReportingViewController::cViewAll, false},
        {"eForms/VIEW/2", {}, eReportingViewController::cViewDraft, false},
        {"eforms/view/", {}, QString(), true},
        {"eforms/view", {}, QString(), true},
        {"eforms/view/2/extra", {}, QString(), true},
        {"eforms/nowhere/2", {}, QString(), true},
        {"eforms", {}, QString(), true},
        {"eforms/editor/Cabin_0815.pdf", {}, QString(), true},
        {"eforms/editor/Missing.erp", {}, QString(), true},
        {"eforms/editor", {}, QString(), true},
        {"eforms/editor", {{"serverid", "no-such-template"}}, QString(), true},
    };
    for (const auto &c : cases) {
        // Reset for each row, so that a row expecting the draft view cannot pass on what
        // "eforms/view/2" stored earlier.
        OVPreferences::sharedInstance()->setEFormsCurrentView(eReportingViewController::cViewAll);
        // A new error each round, since success is judged by its text being empty.
        OVError error;
        screen->openResource(QString::fromLatin1(c.resource), c.query, &error);
        EXPECT_EQ(!error.text().isEmpty(), c.fails) << c.resource;
        if (c.fails)
            EXPECT_EQ(error.text(), QStringLiteral("Could not find resource:")) << c.resource;
        else
            EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), c.view) << c.resource;
        // Holds for failing rows too: a refused link must not leave a form page behind.
        EXPECT_FALSE(list->webFormViewControllerIsAlreadyShown()) << c.resource;
    }

    // Through the app's own link handling: the view is stored and the list shows only drafts.
    newReport(EReport::stateSaved())->setDisplayName(QStringLiteral("Cabin Draft"));
    // The store now holds one sent form and one draft, so a list of exactly "Cabin Draft" shows
    // that the sent one was filtered out.
    ASSERT_TRUE(mainContext()->save());
    OVError error;
    EXPECT_TRUE(OVOrvantaAppCore::shared()->appURLHandler()->openURL(QUrl(QStringLiteral("orvanta://eforms/view/2")), QVariantMap(), &error));
    EXPECT_EQ(OVPreferences::sharedInstance()->eFormsCurrentView(), eReportingViewController::cViewDraft);
    EXPECT_TRUE(TestWait::until([list] { return shownNames(list) == QStringList{QStringLiteral("Cabin Draft")}; }, 3000));

    // The archive's name in any letter case opens the form; a third component wins over the query.
    screen->openResource(QStringLiteral("eforms/editor/CABIN_0815.ERP"), {{"serverid", "no-such-template"}}, &error);
    // The server id in the query fails on its own in the table above, so the page can only have
    // come from the archive name. The list shows drafts at this point, so a sent form opens
    // although the current view hides it.
    ASSERT_TRUE(TestWait::until([list] { return list->webFormViewControllerIsAlreadyShown(); }, 3000));
    // The stored form itself is opened, not a copy, unlike the template further down.
    EXPECT_EQ(list->eFormsWebViewController()->orvantaEFormsHandlerJS()->eForm(), sent);
    // A second form while one is open is refused; the open one stays.
    screen->openResource(QStringLiteral("eforms/editor/Cabin_0815.erp"), {}, &error);
    // The link names the very form that is already open and is still refused: what counts is that
    // a page is showing, not which form it holds.
    EXPECT_TRUE(TestWait::until([] { return TestScreens::alertTitled(QStringLiteral("Cannot open eForm")) != nullptr; }, 3000));
    EXPECT_EQ(list->eFormsWebViewController()->orvantaEFormsHandlerJS()->eForm(), sent);

    // Removes the refusal's alert, so it is not still up when the next link is opened.
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<OVAlertController *>(widget))
            widget->close();
    }

    // With the page closed, a template named by its server id opens as a new draft.
    list->dismissEForm();
    // Must hold before going on, as the next link would be refused while a page is open.
    ASSERT_FALSE(list->webFormViewControllerIsAlreadyShown());
    EReport *fuel = newReport(EReport::stateDefinition());
    fuel->setDisplayName(QStringLiteral("Fuel Template"));
    // This is the value that "serverid" in the link below has to match.
    fuel->setGuid(QStringLiteral("tmpl-fuel"));
    ASSERT_TRUE(mainContext()->save());
    screen->openResource(QStringLiteral("eforms/editor"), {{"serverid", "tmpl-fuel"}}, &error);
    // Checked without waiting, so the page must be showing by the time openResource returns.
    ASSERT_TRUE(list->webFormViewControllerIsAlreadyShown());
    EReport *draft = list->eFormsWebViewController()->orvantaEFormsHandlerJS()->eForm();
    ASSERT_NE(draft, nullptr);
    // Opening a template must create a separate report in the saved state and leave the template
    // as a definition, so it can be used again.
    EXPECT_NE(draft, fuel);
    EXPECT_EQ(draft->state(), EReport::stateSaved());
    EXPECT_EQ(fuel->state(), EReport::stateDefinition());
}
