/*
 * Builds the shell's tab bar over a small store of unconfirmed documents and checks titles, badges
 * and their colour, taking a picture of each tested tab in both themes. Setup fixes the clock,
 * writes the module list and fills the store; openShell() then loads the modules and ties each
 * one's badge signals to its tab item. From there a change in the store has to travel through the
 * module and the item before the bar shows it, which is why the test waits for badge texts instead
 * of reading them once. Tabs are found by tag, since their position depends on the configured
 * list.
 */
#include "shell/ShellTestHome.h"

#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/OVAppRoot.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"

#include "ui/OVNavigationController.h"
#include "ui/OVUITheme.h"
#include "ui/UiEvents.h"

#include <QDir>
#include <QMainWindow>
#include <memory>

namespace {

QVariantMap confirmationTabsEntry(const char *className, const char *name, const char *title)
{
    return {{"class", className}, {"name", name}, {"title", title}, {"enabled", 1}};
}

// The shell's tabs for the documentation, notices, crew memo and confirmation modules of the
// configured module list, over a store that holds documents of each.
class ConfirmationTabsScreenTest : public ShellTestHome
{
protected:
    void SetUp() override
    {
        ShellTestHome::SetUp();
        // Due dates are judged against this fixed time, so the outcome doesn't depend on the day
        // the test runs. The function reads the member through the fixture, so it must be removed
        // before the fixture goes.
        OVClock::setTimeSource([this] { return now; });
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // The same text is given to the memo folder below, which is how the two are matched up.
        preferences->setMemoFolderName(QStringLiteral("Memos"));
        preferences->setIsTesting(true); // no deadline alert over the screenshots
        preferences->setDocumentationViewColumn(QStringLiteral("Grid"));
        preferences->setConfirmationLastViewMode(5);
        preferences->setNoticesLastViewMode(1);
        preferences->setMemoLastViewMode(1);
        preferences->setAvailableModules({confirmationTabsEntry("OVModuleHome", "moduleHome", "Home"),
                                          confirmationTabsEntry("OVModuleDocumentation", "moduleDocumentation", "Library"),
                                          confirmationTabsEntry("OVModuleNotices", "moduleNotices", "Notices"),
                                          confirmationTabsEntry("OVModuleMemo", "moduleMemo", "Crew memo"),
                                          confirmationTabsEntry("OVModuleConfirmation", "moduleConfirmation", "Confirmation")});
        // This title replaces the "Confirmation" of the module list: the test expects "Read &
        // Sign" on the tab.
        preferences->setObject(QVariantMap{{QStringLiteral("tabTitle"), QStringLiteral("Read & Sign")}},
                               QStringLiteral("confirmationTextDictionary"));
        Folder *notices = folder(QStringLiteral("notices"), true, QString());
        Folder *memos = folder(QStringLiteral("memos"), false, QStringLiteral("Memos"));
        // Three documents outside the folders, one of them overdue, feed the confirmation tab; two
        // notices and one memo feed the others. The badges expected in the test follow from these
        // numbers, so a document added here changes them.
        add(QStringLiteral("Operations Manual"), nullptr, 5);
        add(QStringLiteral("Minimum Equipment List"), nullptr, 5);
        add(QStringLiteral("Route Manual"), nullptr, -1);
        add(QStringLiteral("Safety Notice 4"), notices, 5);
        add(QStringLiteral("Safety Notice 5"), notices, 5);
        add(QStringLiteral("Crew Memo 17"), memos, 5);
        ASSERT_TRUE(context()->save());
    }
    void dropScreens() override { m_tabs.reset(); }
    void TearDown() override
    {
        // The base goes first, so whatever it still tears down reads the fixed time. The time
        // source holds a pointer to this fixture and is cleared afterwards, before the fixture is
        // destroyed.
        ShellTestHome::TearDown();
        OVClock::setTimeSource({});
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    Folder *folder(const QString &id, bool notices, const QString &memo)
    {
        Folder *made = Folder::insertNewObjectInContext(context());
        made->setFolderID(id);
        made->setNoticesFolder(notices);
        made->setIsNoticesSubfolder(notices);
        // An empty text leaves the memo folder unset, as for the notices folder.
        if (!memo.isEmpty())
            made->setMemoFolder(memo);
        return made;
    }
    // A document to confirm by the given number of days (negative: overdue).
    void add(const QString &name, Folder *parent, int confirmByDays)
    {
        Document *document = Document::insertNewObjectInContext(context());
        // The name serves as the identifier too, which lets the test find "Route Manual" by
        // documentById().
        document->setOvUIID(name);
        document->setFileID(name);
        document->setFileName(name + QStringLiteral(".pdf"));
        document->setDisplayName(name);
        document->setConfirmationRequired(true);
        // Counted from the fixed noon of 1 March 2026: 5 gives 6 March, and -1 gives 28 February,
        // which is overdue.
        document->setConfirmBy(now.addDays(confirmByDays));
        if (parent)
            document->setParentFolder(parent);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context());
        version->setOvUIID(name + QStringLiteral("-v"));
        version->setVersion(QStringLiteral("1"));
        version->setIsDownloaded(false);
        version->setDocument(document);
        document->addVersionsObject(version);
        // The test confirms a document through lastVersion(), so the link is needed besides the
        // entry in the list of versions. No confirmation date is set, so each document starts out
        // unconfirmed.
        document->setLastVersion(version);
    }
    // The registry's modules from the configured list, each holding its tab's item and showing
    // its badge there, as the shell binds them; the shell's tab bar in a window.
    OVTabBarController *openShell()
    {
        OVModuleManager *registry = OVModuleManager::sharedModuleManager();
        // The modules are loaded before the tab bar is made, because the loop below looks them up
        // by name.
        registry->loadModulesFromArray(OVPreferences::sharedInstance()->availableModules());
        OVAppRoot::fillSeams();
        m_tabs.reset(MainWindowViewControllerFactory::makeMainTabBarController());
        for (QWidget *screen : m_tabs->viewControllers()) {
            OVTabBarItem *item = OVTabBarItem::tabBarItemOf(screen);
            OVModule *module = nullptr;
            for (OVModule *candidate : registry->modules())
                if (candidate->name() == moduleNameOfTag(item->tag()))
                    module = candidate;
            // Tabs whose tag has no name in moduleNameOfTag(), or whose module isn't loaded, are
            // left without a badge binding.
            if (!module)
                continue;
            module->setTabItem(item);
            // Runs only when a signal fires, not at the time of binding. A module without a badge
            // value gives an empty text, which clears an earlier one.
            auto copy = [item, module] {
                item->setBadgeColor(module->badgeColor());
                item->setBadgeValue(module->badgeValue() ? *module->badgeValue() : QString());
            };
            // The item is the context object of both connections, so they end with it and a later
            // signal can't reach a deleted tab.
            QObject::connect(module, &OVModule::badgeValueChanged, item, copy);
            QObject::connect(module, &OVModule::badgeColorChanged, item, copy);
        }
        // Comes after the connections, so that badge changes signalled during the setup reach the
        // items.
        registry->setupModulesWithAppUpdateState(OVAppUpdateState::unchanged);
        m_tabs->resize(1180, 820);
        m_tabs->show();
        settle();
        return m_tabs.get();
    }
    static QString moduleNameOfTag(qint64 tag)
    {
        // Covers the four modules under test besides home; another tag gives an empty name, which
        // openShell() takes as no match.
        switch (tag) {
        case 6: return QStringLiteral("moduleNotices");
        case 7: return QStringLiteral("moduleConfirmation");
        case 10: return QStringLiteral("moduleMemo");
        case 3: return QStringLiteral("moduleDocumentation");
        default: return QString();
        }
    }
    static int tabIndex(OVTabBarController *tabs, qint64 tag)
    {
        const QList<QWidget *> screens = tabs->viewControllers();
        // Gives the position in the bar, which can differ from the tag, or -1 if no tab carries
        // it.
        for (int i = 0; i < screens.size(); ++i)
            if (OVTabBarItem::tabBarItemOf(screens.at(i))->tag() == tag)
                return i;
        return -1;
    }
    QString savePng(const QString &name)
    {
        // The environment variable sends the pictures to a folder of choice; without it they go to
        // "png" below the test's home path.
        const QString folder = qEnvironmentVariable("CONFIRMATION_TABS_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, name);
        // Lets pending painting finish, since the grab takes the window as it is at that moment.
        spin(80);
        m_tabs->grab().toImage().save(path);
        return path;
    }

    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
    std::unique_ptr<OVTabBarController> m_tabs;
};

TEST_F(ConfirmationTabsScreenTest, TheThreeTabsShowTheirTitlesAndBadgesDayAndNight)
{
    OVTabBarController *tabs = openShell();
    ASSERT_NE(tabs, nullptr);
    // Read once, under the starting theme. The later rows can still compare with it because the
    // two theme changes per row lead back to that theme when day and night alternate.
    const QColor error = OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("errorColor"));
    struct Tab
    {
        qint64 tag;
        const char *name;
        const char *title;
        const char *badge;
    } rows[] = {
        // The overdue route manual warns on the confirmation tab; the notices and the memo count
        // on their own tabs and not on the confirmation tab.
        {7, "confirmation", "Read & Sign", "WARNING"},
        {6, "notices", "Notices", "2"},
        {10, "memo", "Crew memo      ", "1"},
    };
    for (const Tab &row : rows) {
        SCOPED_TRACE(row.name);
        const int index = tabIndex(tabs, row.tag);
        ASSERT_GE(index, 0);
        OVTabBarItem *item = OVTabBarItem::tabBarItemOf(tabs->viewControllers().at(index));
        // Compared in full, so the trailing blanks in the memo row count, although the module list
        // has "Crew memo" without them.
        EXPECT_EQ(item->title().toStdString(), std::string(row.title));
        // The badge arrives through the module's signals, so it may not be there yet when the
        // shell first shows.
        ASSERT_TRUE(waitFor([&] { return tabs->tabBar()->badgeTextAt(index) == QLatin1String(row.badge); }))
            << tabs->tabBar()->badgeTextAt(index).toStdString();
        EXPECT_EQ(item->badgeColor(), error);
        // Reached as a person reaches it: a tap on the tab.
        UiEvents::click(tabs->tabBar(), tabs->tabBar()->tabRect(index).center());
        // Stops the test here, because the pictures below would otherwise show a different tab
        // under this row's name.
        ASSERT_EQ(tabs->selectedIndex(), index);
        EXPECT_GE(tabs->tabBar()->tabRect(index).height(), 44);
        settle();
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        for (int round = 0; round < 2; ++round) {
            const bool day = themes->currentTheme() == themes->dayTheme();
            // The file is named after the theme in force, for example "confirmation-tab-day", so
            // the order of the two rounds doesn't matter.
            savePng(QStringLiteral("%1-tab-%2").arg(QString::fromLatin1(row.name), day ? QStringLiteral("day") : QStringLiteral("night")));
            themes->nextTheme();
            // Posted after the switch, so that observers who read the current theme get the new
            // one; settling then comes before the next picture.
            OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("colorSchemaChanged"));
            settle();
        }
    }
    // Once the route manual is confirmed, the warning gives way to the count.
    Document *route = CoreDataHelper::documentById(QStringLiteral("Route Manual"), context());
    ASSERT_NE(route, nullptr);
    // Of the three documents outside the folders, the overdue one is now confirmed. That leaves
    // the two due in five days, hence the "2" awaited below.
    route->lastVersion()->setLocalConfirmationDate(now);
    ASSERT_TRUE(context()->save());
    const int confirmation = tabIndex(tabs, 7);
    ASSERT_TRUE(waitFor([&] { return tabs->tabBar()->badgeTextAt(confirmation) == QLatin1String("2"); }))
        << tabs->tabBar()->badgeTextAt(confirmation).toStdString();
}

} // namespace
