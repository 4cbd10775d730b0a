// A favourite tapped in the popover of the tab bar's "Show Favorites" while its module's tab has
// never been shown: the tab is built, comes to the front and opens the item, as in a built one.
#include "ShellTestHome.h"

#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/OVCustomTabGroupAction.h"
#include "shell/OVTabBarController.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/UiEvents.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <memory>
#include <optional>

namespace {

const QString unbuiltTabPdf = QStringLiteral("/usr/share/doc/shared-mime-info/shared-mime-info-spec.pdf");

QVariantMap unbuiltTabModule(const char *className, const char *name)
{
    return {{"class", className}, {"name", name}, {"title", name}, {"enabled", 1}};
}

} // namespace

class FavouriteInUnbuiltTab : public ShellTestHome
{
protected:
    void TearDown() override
    {
        // The popovers ask the modules' handlers, which are screens of the scene: they go first.
        dropScreens();
        ShellTestHome::TearDown();
    }
    void dropScreens() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<OVFavoritesViewController *>(w))
                delete f;
        scene.reset();
    }
    void start()
    {
        OVPreferences::sharedInstance()->setAvailableModules(
            {unbuiltTabModule("OVModuleHome", "moduleHome"), unbuiltTabModule("OVModuleDocumentation", "moduleDocumentation"),
             unbuiltTabModule("OVModuleWebInterface", "moduleWebInterface")});
        scene = std::make_unique<SceneDelegate>();
        scene->sceneWillConnectToSession();
        ASSERT_TRUE(waitFor([this] { return scene->isStartUpDone(); }));
        scene->window()->resize(1180, 820);
        TestWait::processEventsFor(50);
    }
    OVTabBarController *tabs() const { return scene->tabbarController(); }
    int tabOf(const char *moduleName) const
    {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(QLatin1String(moduleName));
        for (int i = 0; module && i < tabs()->viewControllers().size(); ++i)
            if (OVTabBarItem::tabBarItemOf(tabs()->viewControllers().at(i)) == module->tabItem())
                return i;
        return -1;
    }
    // The popover as the tab bar's entry opens it, over the window.
    OVFavoritesViewController *showFavorites()
    {
        const QList<OVCustomTabGroupAction> actions = OVCustomTabGroupAction::standardActions(OVCustomTabGroupAction::Form::Table);
        const auto entry = std::find_if(actions.cbegin(), actions.cend(),
                                        [](const OVCustomTabGroupAction &a) { return a.title == QStringLiteral("Show Favorites"); });
        EXPECT_NE(entry, actions.cend());
        if (entry == actions.cend())
            return nullptr;
        entry->handler();
        EXPECT_TRUE(waitFor([&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *f = qobject_cast<OVFavoritesViewController *>(w); f && f->isVisible())
                    popover = f;
            return !popover.isNull();
        }));
        return popover.data();
    }
    // The popover fills its rows as its fetch reports them, which may come after it shows.
    void tapRowTitled(const QString &title)
    {
        OVTableView *table = popover->tableView();
        std::optional<OVIndexPath> found;
        TestWait::until([&] {
            for (int s = 0; s < table->numberOfSections(); ++s)
                for (int r = 0; r < table->numberOfRowsInSection(s); ++r)
                    if (table->cellForRowAtIndexPath(OVIndexPath(s, r))->text().contains(title)) {
                        found = OVIndexPath(s, r);
                        return true;
                    }
            return false;
        }, 20000);
        if (!found) {
            ADD_FAILURE() << "no row " << title.toStdString();
            return;
        }
        table->tapRowAtIndexPath(*found);
    }

    std::unique_ptr<SceneDelegate> scene;
    QPointer<OVFavoritesViewController> popover;
};

TEST_F(FavouriteInUnbuiltTab, ADocumentAndAWebLinkOpenInTabsNeverShownBefore)
{
    ASSERT_TRUE(QFile::exists(unbuiltTabPdf)) << "scripts/setup.sh installs shared-mime-info";
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    Document *manual = Document::insertNewObjectInContext(context);
    manual->setFileID(QStringLiteral("fcom"));
    manual->setDisplayName(QStringLiteral("Flight crew manual"));
    manual->setFileName(QStringLiteral("fcom.pdf"));
    DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
    version->setVersion(QStringLiteral("1"));
    version->setFileHash(QStringLiteral("fcomhash"));
    version->setIsDownloaded(true);
    manual->addVersionsObject(version);
    manual->setLastVersion(version);
    Favorite *documentMark = manual->insertFavorite();
    documentMark->setType(QStringLiteral("Document"));
    documentMark->setIsFavorite(true);
    LinkListItem *rosters = LinkListItem::insertNewObjectInContext(context);
    rosters->setLinkEntryID(QStringLiteral("i2"));
    rosters->setDisplayName(QStringLiteral("Rosters"));
    rosters->setLinkEntry(QStringLiteral("https://ops.example.test/rosters"));
    rosters->setState(QStringLiteral("0 Internal"));
    rosters->setOpenIn(QStringLiteral("OrvantaApp"));
    Favorite *linkMark = rosters->insertFavorite();
    linkMark->setType(QStringLiteral("LinkListItem"));
    linkMark->setIsFavorite(true);
    ASSERT_TRUE(context->save());
    QDir().mkpath(QFileInfo(version->filePath()).absolutePath());
    ASSERT_TRUE(QFile::copy(unbuiltTabPdf, version->filePath()));
    // These favourites were kept by an earlier start on this device: the first start begins from
    // the shipped sample data, whose library replaces the documents and links it does not list.
    OVPreferences::sharedInstance()->setCurrentAppVersion(SceneDelegate::buildNumber());

    start();
    const int documentation = tabOf("moduleDocumentation");
    const int web = tabOf("moduleWebInterface");
    ASSERT_GE(documentation, 0);
    ASSERT_GE(web, 0);
    ASSERT_FALSE(tabs()->isTabBuilt(documentation));
    // (The web tab may have been built with the shell, where the scene binds its handlers.)
    const bool webBuiltBefore = tabs()->isTabBuilt(web);

    // The document: its tab is built and in front, the reader shows its file.
    ASSERT_TRUE(showFavorites());
    tapRowTitled(QStringLiteral("Flight crew manual"));
    ASSERT_TRUE(waitFor([&] { return tabs()->isTabBuilt(documentation) && tabs()->selectedIndex() == documentation; }));
    PVViewController *reader = nullptr;
    EXPECT_TRUE(TestWait::until([&] {
        reader = tabs()->viewControllers().at(documentation)->findChild<PVViewController *>();
        return reader && reader->isVisible() && reader->document();
    }, 20000)) << "the document opens in the tab that was just built";
    EXPECT_TRUE(documentMark->lastOpened().isValid());
    EXPECT_TRUE(waitFor([&] { return popover.isNull() || !popover->isVisible(); })) << "the popover closes";

    // The web link: likewise, its page pushed in the Web-Interface tab.
    SCOPED_TRACE(webBuiltBefore ? "web tab built before" : "web tab not built before");
    ASSERT_TRUE(showFavorites());
    tapRowTitled(QStringLiteral("Rosters"));
    ASSERT_TRUE(waitFor([&] { return tabs()->isTabBuilt(web) && tabs()->selectedIndex() == web; }));
    auto *webTab = qobject_cast<OVNavigationController *>(tabs()->viewControllers().at(web));
    ASSERT_TRUE(webTab);
    EXPECT_TRUE(TestWait::until([&] {
        auto *page = qobject_cast<OVWebLinkWebFormViewController *>(webTab->topViewController());
        return page && page->url() == QUrl(QStringLiteral("https://ops.example.test/rosters"));
    }, 20000));
}
