/*
 * Exercises the documentation module's badge, set-up, end of run and sign-out on a real store
 * file, and the configurators through which screens reach the module. The fixture holds the
 * module, a table of names that the core services' look-up reads, and two counters fed by the
 * module's signals. Counts and walks end later on the event loop, so a test notes a counter,
 * triggers the work and waits for the counter to grow. Hooks, presenter and services are shared by
 * the whole process, so TearDown() empties them.
 */
#include "core/OVAppCoreServices.h"
#include "core/OVPathUtilities.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "platform/foundation/OVFirstPaintGate.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A configurator of another module, as its owner registers it.
class DocumentationModuleTestNoticesConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    // A kind other than documentation lets a test tell this configurator from the base one that
    // the factory falls back to.
    OVDocumentModuleKind moduleKind() const override { return OVDocumentModuleKind::notices; }
};

// A fresh app home with a documentation module over the real store file, registered under its
// name for the configurators' look-ups.
class DocumentationModuleTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        module = std::make_unique<OVModuleDocumentation>();
        module->setName(QStringLiteral("moduleDocumentation"));
        module->setIsEnabled(true);
        // The table is read at each call, so a test can swap or remove the module later. A name
        // that is not in it gives nullptr, the default QHash returns for a pointer.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            return registered.value(name);
        };
        registered.insert(QStringLiteral("moduleDocumentation"), module.get());
        connect();
    }
    void TearDown() override
    {
        // Lets events that are already queued run while the module still exists.
        TestWait::processEventsFor(30);
        OVSynchronizeDocuments::setServerStatusHooks({});
        OVDocumentManager::setHooks({});
        OVDocumentViewControllerConfigurator::setDownloadListPresenter({});
        // The module goes while the services and the app home still stand. The services go next,
        // because their look-up captures this fixture.
        module.reset();
        OVAppCoreServices::reset();
        TestAppHomeFixture::TearDown();
    }
    // A test that replaces the module has to call this again, since the connections die with the
    // old object. The counters are not set back, so they are only meaningful against a value noted
    // earlier.
    void connect()
    {
        QObject::connect(module.get(), &OVModuleDocumentation::badgeCountFinished, [this] { ++badgeCounts; });
        QObject::connect(module.get(), &OVModuleDocumentation::documentIterationFinished, [this] { ++iterations; });
    }
    static OVManagedObjectContext *mainContext() { return OVPersistency::sharedPersistency()->managedObjectContext(); }
    static void saveMain()
    {
        // ASSERT_TRUE returns from this helper only, so after a failed save the calling test goes
        // on, marked as failed.
        OVError error;
        ASSERT_TRUE(mainContext()->save(&error)) << error.description().toStdString();
    }
    // A document with one version, downloaded or not (no value when unset).
    static Document *addDocument(const QString &id, const QVariant &downloaded)
    {
        // Nothing is saved here: a test can change more fields first and then store everything
        // with one saveMain().
        Document *document = Document::insertNewObjectInContext(mainContext());
        document->setFileID(id);
        document->setOvUIID(id);
        document->setFileName(id + QStringLiteral(".pdf"));
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(mainContext());
        version->setOvUIID(id + QStringLiteral("-v"));
        version->setIsDownloaded(downloaded);
        // The relation is set from both sides, and the version also becomes the last one, through
        // which tests reach it again.
        version->setDocument(document);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        return document;
    }
    // An unset library makes the hook answer with no status at all, which is another case than a
    // count of 0. With 5 the status carries newContentLibrary 5 and newContent 12, so a badge that
    // read the wrong field would show "12".
    void setServerNewContent(std::optional<qint64> library)
    {
        OVSynchronizeDocuments::ServerStatusHooks hooks;
        hooks.lastServerStatus = [library]() -> std::optional<OVSynchronizeDocuments::ServerStatusHooks::Counts> {
            if (!library)
                return std::nullopt;
            OVSynchronizeDocuments::ServerStatusHooks::Counts counts;
            counts.newContentLibrary = *library;
            counts.newContent = *library + 7; // notices and memos never reach this badge
            return counts;
        };
        OVSynchronizeDocuments::setServerStatusHooks(hooks);
    }
    // One badge count from now, to its publication.
    std::optional<QString> countBadge()
    {
        // Noted before the call, so that a count is seen however soon it ends.
        const int before = badgeCounts;
        module->updateBadge();
        EXPECT_TRUE(TestWait::until([&] { return badgeCounts > before; }));
        return module->badgeValue();
    }
    // The caller must read before ahead of the action that starts the walk. Read afterwards, it
    // could already include that walk, and the wait would run out.
    void waitForIteration(int before) { EXPECT_TRUE(TestWait::until([&] { return iterations > before; })); }
    Document *document(const QString &id) { return CoreDataHelper::documentById(id, mainContext()); }

    std::unique_ptr<OVModuleDocumentation> module;
    // Plain pointers that own nothing: the modules belong to the fixture or to the test that
    // entered them.
    QHash<QString, OVModule *> registered;
    int badgeCounts = 0;
    int iterations = 0;
};

TEST_F(DocumentationModuleTest, FactoryPicksByExactIdentifierAndFallsBackToTheDocumentation)
{
    using Factory = OVDocumentViewControllerConfiguratorFactory;
    // Whatever an earlier test's root filled: only the notices maker here.
    for (const char *identifier : {"ConfirmationModule", "MemoModule"})
        Factory::registerConfiguratorMaker(QString::fromLatin1(identifier), {});
    Factory::registerConfiguratorMaker(QStringLiteral("NoticesModule"),
                                       [] { return std::make_shared<DocumentationModuleTestNoticesConfigurator>(); });
    // The documentation's own identifier cannot be taken over.
    Factory::registerConfiguratorMaker(QStringLiteral("DocumentationModule"),
                                       [] { return std::make_shared<DocumentationModuleTestNoticesConfigurator>(); });
    // Identifiers match by exact case, so "noticesmodule" misses the "NoticesModule" entry and
    // gets the documentation. An unknown identifier never yields a null configurator.
    const struct
    {
        const char *identifier;
        OVDocumentModuleKind kind;
    } cases[] = {
        {"DocumentationModule", OVDocumentModuleKind::documentation},
        {"NoticesModule", OVDocumentModuleKind::notices},
        {"noticesmodule", OVDocumentModuleKind::documentation},
        // Nobody registered the confirmation configurator: the base serves.
        {"ConfirmationModule", OVDocumentModuleKind::documentation},
        {"", OVDocumentModuleKind::documentation},
        {"SomethingElse", OVDocumentModuleKind::documentation},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto made = Factory::createDocumentViewControllerConfiguratorWithModule(QString::fromLatin1(c.identifier));
        ASSERT_TRUE(made);
        EXPECT_EQ(made->moduleKind(), c.kind);
    }
    // An empty maker takes the entry out: the identifier that gave notices in the loop now falls
    // back to the documentation. It also keeps this test's maker from staying in the shared
    // registry.
    Factory::registerConfiguratorMaker(QStringLiteral("NoticesModule"), {});
    EXPECT_EQ(Factory::createDocumentViewControllerConfiguratorWithModule(QStringLiteral("NoticesModule"))->moduleKind(),
              OVDocumentModuleKind::documentation);
}

TEST_F(DocumentationModuleTest, ConfiguratorAnswersFromTheRegistryAndThePreferences)
{
    const auto configurator =
        OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(QStringLiteral("DocumentationModule"));
    EXPECT_EQ(configurator->rootFolderTitle(), QStringLiteral("Library"));
    EXPECT_EQ(configurator->module(), module.get());
    // Nothing stored: folder view; a stored mode is read anew at each call.
    EXPECT_EQ(configurator->lastViewMode(), 0);
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(8);
    EXPECT_EQ(configurator->lastViewMode(), 8);
    // The confirmation module's stored 0 reads as it is here; its screens write 5 back.
    EXPECT_EQ(OVPreferences::sharedInstance()->confirmationLastViewMode(), 0);

    // A module of another class under the name counts as none, as does no module at all.
    OVModule stranger;
    // The same configurator sees the change at once, as it looks the module up by name at each
    // call. The look-up does find stranger, but a plain OVModule is not an OVModuleDocumentation,
    // so the answer is nullptr.
    registered.insert(QStringLiteral("moduleDocumentation"), &stranger);
    EXPECT_EQ(configurator->module(), nullptr);
    registered.clear();
    EXPECT_EQ(configurator->module(), nullptr);
}

TEST_F(DocumentationModuleTest, UserStartedSynchronisationRunsLaterAsDownloadListOrFullRun)
{
    QStringList runs;
    OVDocumentManager::Hooks hooks;
    hooks.synchronizeModule = [this] { return module->synchronizeDocuments(); };
    hooks.canSynchronizeState = [] { return OVCanSyncStateReady; };
    // The names go into a list instead of starting a run, so the test can check what would run,
    // and in which mode, without a server.
    hooks.synchronizeModulesByName = [&](const QStringList &names) { runs << names; };
    OVDocumentManager::setHooks(hooks);
    std::shared_ptr<OVDocumentViewControllerConfigurator> presentedWith;
    OVDocumentViewControllerConfigurator::setDownloadListPresenter(
        [&](QObject *, const std::shared_ptr<OVDocumentViewControllerConfigurator> &configurator) { presentedWith = configurator; });
    const auto configurator =
        OVDocumentViewControllerConfiguratorFactory::createDocumentViewControllerConfiguratorWithModule(QStringLiteral("NoticesModule"));
    QObject grid;

    configurator->startSynchronization(&grid);
    EXPECT_TRUE(runs.isEmpty()); // deferred to the main queue
    ASSERT_TRUE(TestWait::until([&] { return !runs.isEmpty(); }));
    EXPECT_EQ(runs, QStringList{QStringLiteral("OVSynchronizeDocuments")});
    EXPECT_EQ(module->synchronizeDocuments()->docSyncMode(), OVSynchronizeDocuments::DocSyncModeFull);
    EXPECT_FALSE(presentedWith);

    // The preference is read at each start, so the same configurator now takes the other way.
    OVPreferences::sharedInstance()->setDocumentDownloadPriorityEnabled(true);
    configurator->startSynchronization(&grid);
    ASSERT_TRUE(TestWait::until([&] { return bool(presentedWith); }));
    EXPECT_EQ(presentedWith, configurator); // the list shows the calling screen's module
    // Still the one run from the first start: the download list is shown instead of a second run.
    EXPECT_EQ(runs.size(), 1);
}

TEST_F(DocumentationModuleTest, BadgeCountsMissingDocumentsThenTheServersLibraryCount)
{
    // Missing documents win outright and are not added to the server's count: 3 missing and 5 on
    // the server give "3", not "8". When both are 0 there is no badge at all, rather than a "0".
    const struct
    {
        const char *name;
        int missing;
        std::optional<qint64> library;
        std::optional<QString> badge;
    } cases[] = {
        {"three missing win over the server", 3, 5, QStringLiteral("3")},
        {"none missing: the server's count", 0, 5, QStringLiteral("5")},
        {"none missing, server 0", 0, 0, std::nullopt},
        {"none missing, no status", 0, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty store; otherwise the 3 missing documents of the first
        // case would still count in the second.
        CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), mainContext());
        addDocument(QStringLiteral("on-device"), true);
        // The first missing document has no download value at all, the others have false. Both
        // must count, so for 3 missing the values are unset, false, false.
        for (int i = 0; i < c.missing; ++i)
            addDocument(QStringLiteral("missing-%1").arg(i), i == 0 ? QVariant() : QVariant(false));
        saveMain();
        setServerNewContent(c.library);
        EXPECT_EQ(countBadge(), c.badge);
        // This is the local count alone: in the second case it gives 0 although the badge shows
        // "5".
        EXPECT_EQ(module->calculateBadgeNumber(), c.missing);
        EXPECT_FALSE(module->isUpdatingBadge());
    }

    // A disabled module never sets a badge.
    module->setIsEnabled(false);
    // Cleared by hand, so that a badge found below could only have been set after the module was
    // disabled.
    module->setBadgeValue(std::nullopt);
    addDocument(QStringLiteral("another"), false);
    saveMain();
    module->updateBadge();
    TestWait::processEventsFor(50);
    EXPECT_FALSE(module->badgeValue().has_value());
}

TEST_F(DocumentationModuleTest, ChangesOfTheMainContextRecountOnceTheBurstIsOverAndNeverBeforeTheFirstPaint)
{
    module->setupModuleWithAppUpdateState(OVAppUpdateState(0));
    ASSERT_TRUE(TestWait::until([&] { return badgeCounts > 0 && !module->isUpdatingBadge(); }));
    // Longer than the recount delay, so that a recount still pending from the set-up is not
    // mistaken for the one of the burst.
    TestWait::processEventsFor(OVModuleDocumentation::badgeRecountDelayMs + 100);
    ASSERT_FALSE(module->badgeValue().has_value());
    // Each change of the badge is recorded, so a wrong value that shows briefly and is then
    // corrected is caught too.
    QList<std::optional<QString>> published;
    QObject::connect(module.get(), &OVModule::badgeValueChanged, [&] { published << module->badgeValue(); });

    // Documents saved before their versions, as a synchronisation makes them: one count at the end,
    // and the half-made ones never show.
    const int before = badgeCounts;
    // Ten documents with two saves each make 20 saves, yet badgeCounts may grow by only 1.
    for (int i = 0; i < 10; ++i) {
        Document *document = Document::insertNewObjectInContext(mainContext());
        document->setFileID(QStringLiteral("burst-%1").arg(i));
        // A document without a version counts as missing, so a count taken at this point would put
        // up a badge.
        saveMain();
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(mainContext());
        version->setIsDownloaded(true);
        version->setDocument(document);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        saveMain();
    }
    EXPECT_TRUE(module->isBadgeRecountScheduled());
    ASSERT_TRUE(TestWait::until([&] { return badgeCounts > before && !module->isUpdatingBadge(); }));
    // One more full delay after the first count: a second recount would show up in the exact
    // comparison below.
    TestWait::processEventsFor(OVModuleDocumentation::badgeRecountDelayMs + 100);
    EXPECT_EQ(badgeCounts, before + 1);
    EXPECT_TRUE(published.isEmpty());

    // While the first screen is on its way nothing is counted; once it has painted, the change is.
    OVFirstPaintGate::awaitFirstPaint();
    addDocument(QStringLiteral("late"), false);
    saveMain();
    TestWait::processEventsFor(OVModuleDocumentation::badgeRecountDelayMs + 200);
    EXPECT_EQ(badgeCounts, before + 1);
    EXPECT_FALSE(module->badgeValue().has_value());
    // No save follows, so the "1" shows that the change was held back until the first paint and
    // not dropped.
    OVFirstPaintGate::firstPaintDone();
    ASSERT_TRUE(TestWait::until([&] { return module->badgeValue() == std::optional<QString>(QStringLiteral("1")); }));
    EXPECT_EQ(published, QList<std::optional<QString>>{QStringLiteral("1")});

    // A change while a count runs is counted after it.
    module->updateBadge();
    ASSERT_TRUE(module->isUpdatingBadge());
    addDocument(QStringLiteral("during"), false);
    saveMain();
    // Asked for while the first count is still running, which may have missed the new document.
    // The request must lead to another count: "late" and "during" together make "2".
    module->updateBadge();
    EXPECT_TRUE(TestWait::until([&] { return module->badgeValue() == std::optional<QString>(QStringLiteral("2")); }));
}

TEST_F(DocumentationModuleTest, SetUpAfterAnUpdateCopiesConfirmationDatesAndAlwaysEndsDownloads)
{
    const QDateTime confirmed(QDate(2026, 2, 3), QTime(9, 0), Qt::UTC);
    for (const OVAppUpdateState state : {OVAppUpdateState::unchanged, OVAppUpdateState::newVersion}) {
        SCOPED_TRACE(int(state));
        CoreDataHelper::deleteAllObjectsForEntity(Document::entityName(), mainContext());
        Document *d = addDocument(QStringLiteral("d"), true);
        d->setIsDownloading(true);
        d->setDownloadedBytes_(1234);
        d->lastVersion()->setConfirmationDate(confirmed);
        saveMain();
        // Stands for the hash of a menu read earlier; whether it survives depends on the update
        // state.
        OVPreferences::sharedInstance()->setString(QStringLiteral("hash"), QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey));

        // Each state gets a module of its own. The assignment destroys the one before together
        // with its connections, so connect() must run again before the set-up, or the end of the
        // walk would go unseen.
        module = std::make_unique<OVModuleDocumentation>();
        module->setIsEnabled(true);
        connect();
        const int before = iterations;
        module->setupModuleWithAppUpdateState(state);
        waitForIteration(before);
        TestWait::processEventsFor(30);

        Document *stored = document(QStringLiteral("d"));
        ASSERT_TRUE(stored);
        EXPECT_FALSE(stored->isDownloading().toBool());
        EXPECT_EQ(stored->downloadedBytes_().toLongLong(), 0);
        // The reset of the download progress holds for both states; only the next two results
        // depend on the update. With newVersion the local date becomes the confirmation date and
        // the hash is emptied. With unchanged the local date stays unset and the hash stays
        // "hash".
        const bool updated = state != OVAppUpdateState::unchanged;
        EXPECT_EQ(stored->lastVersion()->localConfirmationDate(), updated ? confirmed : QDateTime());
        EXPECT_EQ(OVPreferences::sharedInstance()->stringForKey(QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey)),
                  updated ? QString() : QStringLiteral("hash"));
    }
}

TEST_F(DocumentationModuleTest, EndOfASynchronisationRecountsAndResetsProgressWhateverTheOutcome)
{
    module->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    TestWait::processEventsFor(50);
    int fronted = 0;
    OVModuleDocumentation::setBringWidgetToFront([&](QObject *) { ++fronted; });
    module->adoptWidgetViewController(new QObject); // the module's until a screen takes it
    for (const int end : {int(OVSyncStateFailed), int(OVSyncStateCancelled), int(OVSyncStateFinished)}) {
        SCOPED_TRACE(end);
        Document *d = addDocument(QStringLiteral("d%1").arg(end), false);
        d->setIsDownloading(true);
        d->setDownloadedBytes_(99);
        saveMain();
        TestWait::processEventsFor(50);
        OVSynchronizeDocuments *sync = module->synchronizeDocuments();
        // Each pass goes through Synchronizing first, so that the state set below is the end of a
        // run and not a jump from the end before it.
        sync->setSyncState(OVSyncStateSynchronizing);
        TestWait::processEventsFor(20);
        // Both counters are noted after the events of the start have run and right before the end
        // is set, so the waits below need growth that comes after this point.
        const int counts = badgeCounts;
        const int walks = iterations;
        sync->setSyncState(end);
        waitForIteration(walks);
        // The recount ends on its own, not necessarily before the walk.
        EXPECT_TRUE(TestWait::until([&] { return badgeCounts > counts; }));
        TestWait::processEventsFor(30);
        Document *stored = document(QStringLiteral("d%1").arg(end));
        EXPECT_FALSE(stored->isDownloading().toBool());
        EXPECT_EQ(stored->downloadedBytes_().toLongLong(), 0);
    }
    // Three passes with two state changes each bring the widget forward three times: once per run,
    // whatever its outcome.
    EXPECT_EQ(fronted, 3);
    // The hook is static and captures the local fronted by reference, so it has to be emptied
    // before the test returns.
    OVModuleDocumentation::setBringWidgetToFront({});
}

TEST_F(DocumentationModuleTest, EverySignOutWipesTheDocumentationABareNotificationKeepsIt)
{
    module->setupModuleWithAppUpdateState(OVAppUpdateState::unchanged);
    TestWait::processEventsFor(50);
    Folder *folder = Folder::insertNewObjectInContext(mainContext());
    folder->setFolderID(QStringLiteral("f"));
    addDocument(QStringLiteral("d"), false);
    saveMain();
    const QString menu = OVPathUtilities::orvantaMenuXMLFilePath();
    const QString backup = OVPathUtilities::orvantaMenuXMLBackupFilePath();
    for (const QString &path : {menu, backup}) {
        // QFile creates a missing file when it opens it for writing, but not a missing directory.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<menu/>");
    }
    OVPreferences::sharedInstance()->setString(QStringLiteral("hash"), QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey));
    // While the missing document "d" exists, the local count of 1 wins. The server's 2 can only
    // show once the documents are gone, which makes it the sign of a recount after the wipe.
    setServerNewContent(2);

    // A value that is not a string, whether unset or the number 42, names no user, so the
    // documents and the menu file must stay.
    for (const QVariant &nobody : {QVariant(), QVariant(42)}) {
        OVNotificationCenter::defaultCenter()->postNotificationWithValue(QStringLiteral("OVUserWillLogoutNotification"), nobody);
        TestWait::processEventsFor(20);
        EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), 1);
        EXPECT_TRUE(QFile::exists(menu));
    }

    // The sign-out after a single sign-on carries the empty name: it is the leaving user's all the same.
    const int before = badgeCounts;
    OVNotificationCenter::defaultCenter()->postNotificationWithValue(QStringLiteral("OVUserWillLogoutNotification"), QString());
    // No events are processed between the post and these checks: the wipe must be complete when
    // postNotificationWithValue() returns. Only the badge follows later, and it is waited for
    // below.
    EXPECT_EQ(CoreDataHelper::countForEntity(Document::entityName(), mainContext()), 0);
    EXPECT_EQ(CoreDataHelper::countForEntity(Folder::entityName(), mainContext()), 0);
    EXPECT_FALSE(QFile::exists(menu));
    EXPECT_FALSE(QFile::exists(backup));
    EXPECT_EQ(OVPreferences::sharedInstance()->stringForKey(QString::fromLatin1(OVSynchronizeDocuments::menuXmlHashKey)), QString());
    ASSERT_TRUE(TestWait::until([&] { return badgeCounts > before; }));
    TestWait::processEventsFor(30);
    // Only the server's count is left to show.
    EXPECT_EQ(module->badgeValue(), std::optional<QString>(QStringLiteral("2")));
}

} // namespace
