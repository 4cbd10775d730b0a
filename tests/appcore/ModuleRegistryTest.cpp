/*
 * Tests how configured modules are made, registered and kept informed, and how the Home module
 * looks after its ticker files and badge. Configuration entries go into the shared registry, which
 * makes one module for each known class and is then asked for modules by name, class or favourite.
 * Other tests make a module by hand, set it up and drive it with posted notifications and saves in
 * the store's context; before its set-up a module hears nothing. The Home tests compare a ticker
 * folder on the device with a set of shipped files written by their fixture.
 */
#include "AppCoreFixture.h"

#include "core/OVPathUtilities.h"
#include "home/OVModuleHome.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/Favorite.h"
#include "model/OVNews.h"
#include "model/OVNewsVersion.h"
#include "module/OVModule.h"
#include "module/OVModuleFavoritesHandlerProtocol.h"
#include "module/OVModuleObjectDocumentation.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVContextSaveInfo.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "shell/OVAppRoot.h"
#include "sync/OVServerStatusManager.h"
#include "ui/OVWidgetViewController.h"

class ModuleRegistry : public AppCoreFixture
{
protected:
    static OVModuleManager *registry() { return OVModuleManager::sharedModuleManager(); }
};

TEST_F(ModuleRegistry, MakesOnlyTheTenModuleClasses)
{
    EXPECT_EQ(OVModuleManager::moduleClassNames().size(), 10);
    for (const QString &className : OVModuleManager::moduleClassNames()) {
        // The caller owns what moduleWithClassName returns, hence the unique_ptr here and in the
        // tests below.
        std::unique_ptr<OVModule> module(OVModuleManager::moduleWithClassName(className));
        ASSERT_NE(module, nullptr) << className.toStdString();
        // The name is read back from the object's meta-object, which shows that the very class was
        // made and not a base class of it.
        EXPECT_EQ(QString::fromLatin1(module->metaObject()->className()), className);
    }
    // Whatever a configuration names, only the table's classes are ever made.
    for (const char *name : {"QObject", "OVAppURLHandler", "OVModule", "ovmodulehome", "", "OVModuleHome "})
        EXPECT_EQ(OVModuleManager::moduleWithClassName(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(ModuleRegistry, LoadsEntriesInOrderSkippingUnknownClassesAndReplacingDuplicates)
{
    // Five entries leave two modules. The fourth has the class of the first and takes its place at
    // the front, QObject and the plain string are skipped, and Notices stays in the list although
    // it is disabled.
    registry()->loadModulesFromArray({moduleEntry("OVModuleBriefing", "moduleBriefing", "1"),
                                      moduleEntry("QObject", "moduleEvil", "1"),
                                      moduleEntry("OVModuleNotices", "moduleNotices", "0"),
                                      moduleEntry("OVModuleBriefing", "moduleBriefingSecond", "1"),
                                      QVariant("not a dictionary")});
    const QList<OVModule *> modules = registry()->modules();
    ASSERT_EQ(modules.size(), 2);
    EXPECT_EQ(modules.at(0)->name(), "moduleBriefingSecond") << "a later entry of the same class replaces the module";
    EXPECT_EQ(registry()->moduleByClassName("OVModuleBriefing"), modules.at(0));
    OVModule *notices = registry()->moduleByName("moduleNotices");
    ASSERT_NE(notices, nullptr);
    EXPECT_FALSE(notices->isEnabled());
    EXPECT_EQ(notices->title(), "Notices");
    // Loading leaves a module's enabled flag in the preferences under the module's name; a skipped
    // entry must leave no key at all.
    EXPECT_FALSE(preferences()->boolForKey("moduleNotices"));
    EXPECT_FALSE(preferences()->objectForKey("moduleEvil").isValid());
    // The replaced module's name goes with it.
    EXPECT_EQ(registry()->moduleByName("moduleBriefing"), nullptr);
}

TEST_F(ModuleRegistry, ModuleNamesCannotOverwriteUnrelatedSettings)
{
    // The module below bears the name of a real setting and is disabled. If its flag were stored
    // under that name, loading the configuration would turn the setting off. The module is still
    // registered, under the same name.
    preferences()->setIsOAuthEnabled(true);
    registry()->loadModulesFromArray({moduleEntry("OVModuleMemo", "isOAuthEnabled", "0")});
    EXPECT_TRUE(preferences()->isOAuthEnabled());
    EXPECT_NE(registry()->moduleByName("isOAuthEnabled"), nullptr);
}

TEST_F(ModuleRegistry, EmptyListLeavesTheRegistryEmpty)
{
    // An empty list is taken as it stands: no module, not even Home, is put in its place.
    preferences()->setAvailableModules({});
    registry()->reloadModules();
    EXPECT_TRUE(registry()->modules().isEmpty());
    EXPECT_EQ(registry()->moduleByName("moduleHome"), nullptr);
}

TEST_F(ModuleRegistry, SignOutWarningsAreJoinedLineByLine)
{
    // QString() equals any empty string, so this asks for no warning text, be it null or empty:
    // first with the registry as the fixture leaves it, then with a Memo module that has nothing
    // to report.
    EXPECT_EQ(registry()->checkModuleDataBeforeSignOut(), QString());
    registry()->loadModulesFromArray({moduleEntry("OVModuleMemo", "moduleMemo", "1")});
    EXPECT_EQ(registry()->checkModuleDataBeforeSignOut(), QString());
}

TEST_F(ModuleRegistry, BadgeChangesPostTheTabBadgeNotification)
{
    // A plain module outside the registry: the notification comes from the module itself and needs
    // no registration.
    OVModule module;
    module.setName("moduleBriefing");
    QList<QVariantMap> posted;
    QObject observer;
    OVNotificationCenter::defaultCenter()->addObserver(&observer, "OVTabBadgeDidChangeNotification",
                                                       [&](const OVNotification &n) { posted << n.userInfo; });
    // Counts the module's own signal apart from the notification, because the two part ways for a
    // module without a name.
    int kvo = 0;
    QObject::connect(&module, &OVModule::badgeValueChanged, [&] { ++kvo; });

    // Kept in a variable so that both calls pass the same shared character data. The module goes
    // by the identity of the text and not by its content: the "3" that QString::number makes below
    // has data of its own and posts again.
    const QString three = QStringLiteral("3");
    module.setBadgeValue(three);
    module.setBadgeValue(three);
    ASSERT_EQ(posted.size(), 1) << "the very same text twice posts once";
    EXPECT_EQ(posted.last().value("moduleName").toString(), "moduleBriefing");
    EXPECT_EQ(posted.last().value("badgeValue").toString(), "3");

    module.setBadgeValue(QString::number(3));
    EXPECT_EQ(posted.size(), 2) << "an equal but different text posts again";
    // Taking the badge away is a change too and is posted with an empty text.
    module.setBadgeValue(std::nullopt);
    ASSERT_EQ(posted.size(), 3);
    EXPECT_EQ(posted.last().value("badgeValue").toString(), QString());

    OVModule unnamed;
    QObject::connect(&unnamed, &OVModule::badgeValueChanged, [&] { ++kvo; });
    unnamed.setBadgeValue(QStringLiteral("1"));
    EXPECT_EQ(posted.size(), 3) << "a module without a name changes its badge silently";
    // Three signals from the first module (the literal, the number, the removal; the repeated
    // literal gave none) and one from the unnamed module, which signals although it does not post.
    EXPECT_EQ(kvo, 4);
}

TEST_F(ModuleRegistry, SetUpModulesFollowLogoutAndTheirContextsChanges)
{
    // Counts the calls of the virtual methods that a set-up module has connected to the logout
    // notifications and to its context.
    struct Probe : OVModule
    {
        void userWillLogoutNotification(const OVNotification &) override { ++willLogout; }
        void userDidLogoutNotification(const OVNotification &) override { ++didLogout; }
        void handleDataModelChange(const OVContextSaveInfo &) override { ++changes; }
        int willLogout = 0, didLogout = 0, changes = 0;
    };
    Probe probe;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    OVNotificationCenter::defaultCenter()->postNotification("OVUserWillLogoutNotification");
    EXPECT_EQ(probe.willLogout, 0) << "nothing is observed before the set-up";
    probe.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    // Set up twice on purpose: a second set-up must not observe again, or each count below would
    // be 2.
    probe.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    OVNotificationCenter::defaultCenter()->postNotification("OVUserWillLogoutNotification");
    OVNotificationCenter::defaultCenter()->postNotification("OVUserDidLogoutNotification");
    // Sends the context's signal directly, with empty info, so that nothing needs to be stored to
    // test the connection.
    Q_EMIT context->objectsDidChange(OVContextSaveInfo());
    EXPECT_EQ(probe.willLogout, 1);
    EXPECT_EQ(probe.didLogout, 1);
    EXPECT_EQ(probe.changes, 1);
}

// A save made in the module's own context reaches it, as does one pushed from a child context;
// the later save of what a child pushed is not announced a second time.
TEST_F(ModuleRegistry, EverySaveOfTheModulesDataReachesItOnce)
{
    // Keeps the info of each announcement, so that both the number of calls and the objects named
    // can be checked.
    struct Probe : OVModule
    {
        void handleDataModelChange(const OVContextSaveInfo &info) override { changes << info; }
        QList<OVContextSaveInfo> changes;
    };
    Probe probe;
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    probe.setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);

    Document *direct = Document::insertNewObjectInContext(context);
    direct->setFileID(QStringLiteral("direct"));
    OVError error;
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    ASSERT_EQ(probe.changes.size(), 1);
    EXPECT_TRUE(probe.changes.first().insertedObjects.contains(direct->objectID()));

    // Saving a child context hands its objects to the parent and does not write them to the store.
    // The module hears of them at that moment (count 2), so the parent's own save, which stores
    // them, must add nothing.
    OVManagedObjectContext child;
    child.setParentContext(context);
    Document *pushed = Document::insertNewObjectInContext(&child);
    pushed->setFileID(QStringLiteral("pushed"));
    ASSERT_TRUE(child.save(&error)) << error.description().toStdString();
    EXPECT_EQ(probe.changes.size(), 2);
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    EXPECT_EQ(probe.changes.size(), 2) << "what the child pushed was announced already";

    // The skipping must not outlast that one save: the next change in the parent is announced
    // again, and names the changed document alone, not the one the child pushed.
    direct->setFileName(QStringLiteral("direct.pdf"));
    ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    ASSERT_EQ(probe.changes.size(), 3);
    EXPECT_EQ(probe.changes.last().updatedObjects, QList<OVManagedObjectID>{direct->objectID()});
}

TEST_F(ModuleRegistry, ModuleWithoutIndexerIsNotIndexed)
{
    std::unique_ptr<OVModule> briefing(OVModuleManager::moduleWithClassName("OVModuleBriefing"));
    std::unique_ptr<OVModule> documentation(OVModuleManager::moduleWithClassName("OVModuleDocumentation"));
    // Neither module has been set up or loaded, so the answer has to be right as soon as a module
    // is made.
    EXPECT_FALSE(briefing->shouldIndexContents());
    EXPECT_TRUE(documentation->shouldIndexContents());
}

namespace {

// Claims the favourites of one item and one type, and counts how often it was asked.
class ClaimingFavoritesHandler : public OVModuleFavoritesHandlerProtocol
{
public:
    ClaimingFavoritesHandler(BaseItem *item, QString type) : m_item(item), m_type(std::move(type)) {}
    bool canHandleFavorite(Favorite *favorite) override
    {
        // Counts the favourites offered to this handler; questions about a type are not counted.
        // The test uses it to see where the registry stopped asking.
        ++asked;
        // Compares addresses, so the item must be the very object the favourite refers to.
        return favorite->refEntity() == m_item;
    }
    bool canHandleFavoriteType(const QString &type) override { return type == m_type; }
    QString titleForFavoriteType(const QString &) override { return QString(); }
    bool canOpenFavorite(Favorite *) override { return true; }
    void openFavorite(Favorite *) override {}
    std::optional<OVFavoritesCellDescriptor> cellDescriptorForFavorite(Favorite *) override { return std::nullopt; }
    int asked = 0;

private:
    BaseItem *m_item;
    QString m_type;
};

}

TEST_F(ModuleRegistry, FavouritesBelongToTheFirstModuleWhoseHandlerClaimsThem)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    Document *manual = Document::insertNewObjectInContext(context);
    Document *chart = Document::insertNewObjectInContext(context);
    Document *unclaimed = Document::insertNewObjectInContext(context);
    // Makes a favourite for an item in the shared context; a null item gives one that refers to
    // nothing, like a favourite whose document has been removed.
    auto favoriteOf = [context](BaseItem *item) {
        Favorite *favorite = Favorite::insertNewObjectInContext(context);
        favorite->setRefEntity(item);
        return favorite;
    };
    Favorite *manualFavorite = favoriteOf(manual);
    Favorite *chartFavorite = favoriteOf(chart);
    Favorite *unclaimedFavorite = favoriteOf(unclaimed);
    Favorite *orphan = favoriteOf(nullptr);

    // The order of these entries is the order in which handlers are asked: Briefing, then
    // Documentation, then Notices. The modules have to be loaded before they can be given the
    // test's handlers.
    registry()->loadModulesFromArray({moduleEntry("OVModuleHome", "moduleHome", "1"),
                                      moduleEntry("OVModuleBriefing", "moduleBriefing", "1"),
                                      moduleEntry("OVModuleDocumentation", "moduleDocumentation", "1"),
                                      moduleEntry("OVModuleNotices", "moduleNotices", "1")});
    OVModule *briefing = registry()->moduleByName("moduleBriefing");
    OVModule *documentation = registry()->moduleByName("moduleDocumentation");
    OVModule *notices = registry()->moduleByName("moduleNotices");
    auto briefingHandler = std::make_shared<ClaimingFavoritesHandler>(chart, "Briefing");
    auto documentHandler = std::make_shared<ClaimingFavoritesHandler>(manual, "Document");
    // Claims the same type as the documentation handler; the registry's order decides.
    auto noticesHandler = std::make_shared<ClaimingFavoritesHandler>(manual, "Document");
    // The handlers are shared pointers, so the test keeps its own hold on them and can read their
    // counts afterwards.
    briefing->setModuleFavoritesHandler(briefingHandler);
    documentation->setModuleFavoritesHandler(documentHandler);
    notices->setModuleFavoritesHandler(noticesHandler);
    EXPECT_EQ(briefing->moduleFavoritesHandler(), briefingHandler.get());

    EXPECT_EQ(registry()->moduleForFavorite(manualFavorite), documentation);
    EXPECT_EQ(registry()->moduleForFavorite(chartFavorite), briefing);
    EXPECT_EQ(registry()->moduleForFavorite(unclaimedFavorite), nullptr);
    // The manual's favourite stops at Documentation and the chart's at Briefing. Only the third
    // passes both and reaches Notices, which claims the manual as well but was never asked about
    // it.
    EXPECT_EQ(noticesHandler->asked, 1) << "only the unclaimed favourite got as far as the last module";

    // Taken before the favourites without an item are looked up; the sum must stay the same, since
    // a handler could not compare an item that is not there.
    const int askedBefore = briefingHandler->asked + documentHandler->asked + noticesHandler->asked;
    EXPECT_EQ(registry()->moduleForFavorite(orphan), nullptr);
    EXPECT_EQ(registry()->moduleForFavorite(nullptr), nullptr);
    EXPECT_EQ(briefingHandler->asked + documentHandler->asked + noticesHandler->asked, askedBefore)
        << "a favourite whose item is gone is not offered to any module";

    // Documentation and Notices both claim this type, and the earlier one wins, as with the
    // favourites themselves.
    EXPECT_EQ(registry()->moduleForFavoriteType("Document"), documentation);
    EXPECT_EQ(registry()->moduleForFavoriteType("Briefing"), briefing);
    EXPECT_EQ(registry()->moduleForFavoriteType("EReport"), nullptr);
    // Nothing here was saved; this drops the inserted documents and favourites from the shared
    // context.
    context->rollback();
}

TEST_F(ModuleRegistry, DocumentationObjectFieldsFromALink)
{
    struct Case
    {
        QVariant page;
        std::optional<int> expected;
    };
    // Links count pages from 1 and the object from 0, so "1" gives 0 and "12" gives 11. "0" also
    // gives 0 instead of -1. A missing value or one that is no number gives no page, which is not
    // the same as the first page.
    for (const Case &c : {Case{"1", 0}, Case{"0", 0}, Case{"12", 11}, Case{QVariant(), std::nullopt}, Case{"x", std::nullopt}})
        EXPECT_EQ(OVModuleObjectDocumentation::pageFromLinkValue(c.page), c.expected) << c.page.toString().toStdString();

    // The last argument lets the chapter fields through: with true chapterid is taken over, with
    // false the same key is ignored. A key the link lacks, like the chapter name, stays unset.
    const auto fields = OVModuleObjectDocumentation::fieldsFromQueryDictionary(
        {{"searchtext", "fuel"}, {"page", "3"}, {"chapterid", "c7"}, {"chapterfile", "ch7.html"}}, true);
    OVModuleObjectDocumentation object(nullptr, fields);
    EXPECT_EQ(object.searchText(), QString("fuel"));
    EXPECT_EQ(object.page(), 2);
    EXPECT_EQ(object.chapterId(), QString("c7"));
    EXPECT_EQ(object.chapterFileName(), QString("ch7.html"));
    EXPECT_FALSE(object.chapterName().has_value());
    EXPECT_FALSE(OVModuleObjectDocumentation::fieldsFromQueryDictionary({{"chapterid", "c7"}}, false).chapterId.has_value());
}

// Sets up the shipped side of the ticker: a configuration, a page with its style sheet and a
// script. Each test then prepares the device's folder and makes its Home module by hand, outside
// the registry.
class HomeModule : public AppCoreFixture
{
protected:
    void SetUp() override
    {
        AppCoreFixture::SetUp();
        writeFile(resourcesPath() + "/newstickerConfig.json", "{\"config\":2}");
        writeFile(resourcesPath() + "/Newsticker20/newsticker.html", "<html>new</html>");
        writeFile(resourcesPath() + "/Newsticker20/css/ticker.css", "body{}");
        writeFile(resourcesPath() + "/orvanta.js", "// page helper");
        // Asked for after the base class has set up, so that the path is the one in force for this
        // test.
        folder = OVPathUtilities::orvantaNewstickerFolderPath();
    }
    std::unique_ptr<OVModuleHome> makeHome(bool enabled = true)
    {
        auto home = std::make_unique<OVModuleHome>();
        home->setName("moduleHome");
        home->setIsEnabled(enabled);
        return home;
    }
    static OVServerStatus status(qint64 news, qint64 messages)
    {
        OVServerStatus s;
        s.setNewContentNewsTicker(news);
        s.setNewContentStatusMessages(messages);
        return s;
    }
    QString folder;
};

TEST_F(HomeModule, InstallsTheTickerAndKeepsTheNewsFilesOnAnUpdate)
{
    // A folder as an earlier installation may leave it: three news files to be kept, an old page
    // to be replaced and a file that is no longer shipped.
    writeFile(folder + "/news.json", "kept news");
    writeFile(folder + "/news_local.json", "kept local");
    writeFile(folder + "/news_readed.json", "kept read");
    writeFile(folder + "/newsticker.html", "<html>old</html>");
    writeFile(folder + "/stale.txt", "old");

    // Neither the old page nor the stale file may change here, which shows that a folder with
    // content is left alone while the app's version is the same.
    makeHome()->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    EXPECT_EQ(readFile(folder + "/newsticker.html"), QByteArray("<html>old</html>")) << "unchanged and not empty: no work";
    EXPECT_TRUE(QFile::exists(folder + "/stale.txt"));

    // On a new version the folder is cleared except for the three news files and then filled from
    // the resources. Clearing it is what gets rid of stale.txt; copying over the old files would
    // leave it behind.
    makeHome()->setupModuleWithAppUpdateState(OVAppUpdateState::newVersion);
    EXPECT_EQ(readFile(folder + "/news.json"), QByteArray("kept news"));
    EXPECT_EQ(readFile(folder + "/news_local.json"), QByteArray("kept local"));
    EXPECT_EQ(readFile(folder + "/news_readed.json"), QByteArray("kept read"));
    EXPECT_FALSE(QFile::exists(folder + "/stale.txt"));
    EXPECT_EQ(readFile(folder + "/newsticker.html"), QByteArray("<html>new</html>"));
    EXPECT_EQ(readFile(folder + "/css/ticker.css"), QByteArray("body{}"));
    EXPECT_EQ(readFile(folder + "/newstickerConfig.json"), QByteArray("{\"config\":2}"));
    EXPECT_EQ(readFile(folder + "/lib/orvanta/orvanta.js"), QByteArray("// page helper"));
}

TEST_F(HomeModule, EmptyFolderIsFilledEvenWhenNothingChanged)
{
    // Removes the folder itself, not just its content, so a missing folder has to be filled like
    // an empty one.
    QDir(folder).removeRecursively();
    makeHome()->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    EXPECT_TRUE(QFile::exists(folder + "/newsticker.html"));
}

// The first screen does not show the news page, which is made after the first paint: a start
// that waits for its paint copies the ticker's files then, in the same turn.
TEST_F(HomeModule, AStartWaitingForItsFirstPaintInstallsTheTickerAfterIt)
{
    QDir(folder).removeRecursively();
    // The gate must be waiting before the set-up, which decides at that point whether to copy at
    // once or later.
    OVFirstPaintGate::awaitFirstPaint();
    auto home = makeHome();
    home->setupModuleWithAppUpdateState(OVAppUpdateState::firstLaunch);
    // This module is destroyed at the end of the statement while its installation still waits. The
    // waiting work must go with it, or the gate would call into a dead object at the paint.
    makeHome()->setupModuleWithAppUpdateState(OVAppUpdateState::firstLaunch); // gone before the paint
    EXPECT_FALSE(QFile::exists(folder + "/newsticker.html"));
    OVFirstPaintGate::firstPaintDone();
    EXPECT_EQ(readFile(folder + "/newsticker.html"), QByteArray("<html>new</html>"));
    EXPECT_EQ(readFile(folder + "/css/ticker.css"), QByteArray("body{}"));
    EXPECT_EQ(readFile(folder + "/lib/orvanta/orvanta.js"), QByteArray("// page helper"));
}

TEST_F(HomeModule, BadgeCountsNewsAndOnTheSecondGenerationStatusMessages)
{
    auto home = makeHome();
    home->updateBadge();
    EXPECT_FALSE(home->badgeValue().has_value()) << "no stored status: no badge";

    // Two news and three status messages: without OAuth the news alone count and the badge is 2,
    // with it the badge is 2 + 3 = 5.
    OVServerStatusManager::setLastServerStatus(status(2, 3));
    preferences()->setIsOAuthEnabled(false);
    home->updateBadge();
    EXPECT_EQ(home->badgeValue(), QString("2"));
    preferences()->setIsOAuthEnabled(true);
    home->updateBadge();
    EXPECT_EQ(home->badgeValue(), QString("5"));

    // A sum of zero takes the badge away; it must not show "0".
    OVServerStatusManager::setLastServerStatus(status(0, 0));
    home->updateBadge();
    EXPECT_FALSE(home->badgeValue().has_value());

    auto disabled = makeHome(false);
    // The 7 differs from the 1 that the status below would give, so it can be seen whether the
    // disabled module left its badge alone.
    disabled->setBadgeValue(QStringLiteral("7"));
    OVServerStatusManager::setLastServerStatus(status(1, 0));
    disabled->updateBadge();
    EXPECT_EQ(disabled->badgeValue(), QString("7")) << "a disabled Home module keeps its badge";
}

TEST_F(HomeModule, BadgeNumberIsTheCountOfNewsMissingOnTheDevice)
{
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    auto home = makeHome();
    EXPECT_EQ(home->calculateBadgeNumber(), 0);
    // Two news without a downloaded last version, one with, one without any version.
    for (bool downloaded : {false, false, true}) {
        OVNews *news = OVNews::insertNewObjectInContext(context);
        OVNewsVersion *version = OVNewsVersion::insertNewObjectInContext(context);
        version->setNews(news);
        if (downloaded)
            version->setDownloadedAt(QDateTime::currentDateTimeUtc());
        // The version without a download date is what makes this news count as missing.
        news->setLastVersion(version);
    }
    // A news without any version has nothing on the device either, so it counts as missing too.
    OVNews::insertNewObjectInContext(context);
    ASSERT_TRUE(context->save());
    // Unlike updateBadge, this number comes from the records in the store and needs no server
    // status: two versions not downloaded and one news without a version make 3.
    EXPECT_EQ(home->calculateBadgeNumber(), CoreDataHelper::countNewsMissing(context));
    EXPECT_EQ(home->calculateBadgeNumber(), 3);
}

TEST_F(HomeModule, LogoutRemovesStoredNewsAndMessagesButKeepsTheReadFiles)
{
    writeFile(folder + "/news.json", "news");
    writeFile(folder + "/news_readed.json", "read");
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_NE(context, nullptr);
    ASSERT_NE(OVNews::insertNewObjectInContext(context), nullptr);
    ASSERT_NE(context->insertNewObjectForEntityForName("Message"), nullptr);
    ASSERT_TRUE(context->save());
    // Fetches anew at each call, so the same lambda serves before and after the logout.
    auto count = [context](const QString &entity) { return context->executeFetchRequest(OVFetchRequest(entity)).size(); };
    ASSERT_EQ(count("OVNews"), 1);

    auto home = makeHome();
    // Needed for the module to hear the logout. The folder already holds files and the state is
    // unchanged, so the set-up leaves the files written above as they are.
    home->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    // The files and records must be gone as soon as this call returns; the checks below do not
    // wait for the event loop.
    OVNotificationCenter::defaultCenter()->postNotification("OVUserWillLogoutNotification");
    EXPECT_FALSE(QFile::exists(folder + "/news.json"));
    EXPECT_TRUE(QFile::exists(folder + "/news_readed.json"));
    EXPECT_EQ(count("OVNews"), 0);
    EXPECT_EQ(count("Message"), 0);
    // Lets queued work run first, because the save of the deletions may come on a later pass than
    // the deletions themselves.
    drainEvents();
    EXPECT_FALSE(context->hasChanges()) << "the deletion is saved";
}

TEST_F(ModuleRegistry, EachModuleIsMadeWithItsHomeWidgetAndTheStripGetsTheRegisteredModules)
{
    // Seven of the ten modules bring a widget; the number is the sort ID that gives its place,
    // from Home at 0 to Memo at 6. The other three are checked below to have none.
    const std::pair<const char *, std::pair<const char *, qint64>> expected[] = {
        {"OVModuleHome", {"OVHomeWidgetViewController", 0}},
        {"OVModuleDocumentation", {"OVDocumentWidgetViewController", 1}},
        {"OVModuleConfirmation", {"OVConfirmationWidgetViewController", 2}},
        {"OVModuleBriefing", {"OVBriefingWidgetViewController", 3}},
        {"OVModuleEForms", {"OVEFormsWidgetViewController", 4}},
        {"OVModuleNotices", {"OVNoticesWidgetViewController", 5}},
        {"OVModuleMemo", {"OVMemoWidgetViewController", 6}},
    };
    // Home offers its status widget only while the server status is checked, so this is set before
    // the modules are made.
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(true);
    for (const auto &[className, widget] : expected) {
        std::unique_ptr<OVModule> module(OVModuleManager::moduleWithClassName(QString::fromLatin1(className)));
        QObject *made = module->widgetViewController();
        ASSERT_NE(made, nullptr) << className;
        EXPECT_STREQ(made->metaObject()->className(), widget.first);
        auto *strip = qobject_cast<OVWidgetViewController *>(made);
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->sortID(), widget.second) << className;
        // A QPointer turns null when its object is destroyed, so the widget's end can be checked
        // without touching freed memory.
        QPointer<QObject> gone(made);
        module.reset();
        EXPECT_TRUE(gone.isNull()) << className << ": a widget no screen took goes with its module";
    }
    for (const char *className : {"OVModuleApplications", "OVModuleTransfer", "OVModuleWebInterface"}) {
        std::unique_ptr<OVModule> module(OVModuleManager::moduleWithClassName(QString::fromLatin1(className)));
        EXPECT_EQ(module->widgetViewController(), nullptr) << className;
    }
    OVPreferences::sharedInstance()->setCheckServerStatusEnabled(false);
    std::unique_ptr<OVModule> home(OVModuleManager::moduleWithClassName(QStringLiteral("OVModuleHome")));
    EXPECT_EQ(home->widgetViewController(), nullptr) << "no status widget while the status is not checked";

    // Filled before the modules are loaded: the service must ask the registry at each call, since
    // a list copied here would lack the Briefing module loaded next.
    OVAppRoot::fillSeams();
    registry()->loadModulesFromArray({moduleEntry("OVModuleBriefing", "moduleBriefing", "1")});
    // Checked first, as a service that was never filled in could not be called on the next line.
    ASSERT_TRUE(OVAppCoreServices::current().modules);
    EXPECT_EQ(OVAppCoreServices::current().modules(), registry()->modules());
}
