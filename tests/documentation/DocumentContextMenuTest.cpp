// The long-press menu of a document in the document grid: its entries by the state of the
// document, each action on the store file, and a download that could or could not start.
#include "DocumentationSyncFixture.h"

#include "documentation/OVDocumentManager.h"
#include "documentation/screens/OVContextMenuDocumentHandler.h"
#include "model/Favorite.h"
#include "platform/store/OVPersistentStoreCoordinator.h"
#include "support/TestScreens.h"
#include "support/operator/OperatorFault.h"
#include "support/operator/OperatorIdentityProvider.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVSnackbarView.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

namespace {

// The grid's side of the menu: whether it may jump to the folder, and where it was asked to.
struct ContextMenuGrid : QWidget, OVContextMenuDocumentHandlerDelegate
{
    bool allowsFolder = false;
    QStringList openedFolders;
    // Counts how often the menu told the grid that it is about to close.
    int closing = 0;
    bool canOpenContainingFolder() override { return allowsFolder; }
    void openContainingFolderForDocument(Document *document) override { openedFolders << document->fileID(); }
    void willCloseContextMenu(OVContextMenu *) override { ++closing; }
};

// Opens the real menu over a grid widget and triggers its entries by their text. Results are then
// checked where they land: in the store file, on disk, in the alerts and in the snackbars.
class DocumentContextMenuTest : public DocumentationSyncFixture
{
protected:
    void SetUp() override
    {
        DocumentationSyncFixture::SetUp();
        // A seven-day window for the marking entry. Documents synchronised one day ago fall inside
        // it and the one from thirty days ago falls outside.
        OVPreferences::sharedInstance()->setMarkDownloadedDays(7);
        // The window snackbars show on.
        grid.resize(800, 600);
        grid.show();
    }
    void TearDown() override
    {
        // The menu goes first, while the handler and the grid it was built with still exist.
        menu.reset();
        // Alerts are windows of their own and would stay open into the next test, where a search
        // by message could find them.
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        }
        // A hook may refer to a local object of the test body, which is already gone at this
        // point, so the hooks are emptied before the base fixture is torn down.
        OVDocumentManager::setHooks({});
        DocumentationSyncFixture::TearDown();
    }

    // A document in the store file, its one version downloaded (with a file) or not.
    Document *addDocument(const QString &id, bool downloaded, int mark, bool exportable, OVManagedObjectContext *context = mainContext())
    {
        // The caller chooses the context and has to save it: nothing is in the store file until
        // then. With the default it is the main context.
        Document *document = Document::insertNewObjectInContext(context);
        document->setFileID(id);
        document->setOvUIID(id);
        document->setFileName(id + QStringLiteral(".pdf"));
        document->setDisplayName(QStringLiteral("Title ") + id);
        document->setIsExportable(exportable);
        document->setMarkedByUserAsOld(mark);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context);
        version->setOvUIID(id + QStringLiteral("-v"));
        version->setVersion(QStringLiteral("1"));
        // The hash is that of the bytes written below, so the file on disk matches its version.
        version->setFileHash(md5(fileBytes(id)));
        version->setIsDownloaded(downloaded);
        // Yesterday, which lies inside the seven-day window, so the marking entry is offered
        // unless a test sets an older date.
        version->setLastSyncDate(now.addDays(-1));
        // Both directions of the relation are set, and the version also becomes the last one,
        // which the menu and the tests read.
        version->setDocument(document);
        document->addVersionsObject(version);
        document->setLastVersion(version);
        document->insertFavorite();
        // The path is asked for last, when the name, the hash and the document are in place. A
        // document that is not downloaded gets no file.
        if (downloaded)
            writeFile(version->filePath(), fileBytes(id));
        return document;
    }

    // Opens the menu of the document as the grid does and lists its entries.
    QStringList openMenu(Document *document)
    {
        // A new handler for each menu, so an error read from it afterwards comes from this menu's
        // action and not from an earlier one.
        handler = std::make_unique<OVContextMenuDocumentHandler>();
        handler->setMenuHandlerDelegate(&grid);
        menu = OVContextMenuController::contextMenuWithMenuHandler(handler.get(), document, &grid);
        menu->showContextMenuWithPresenter(&grid);
        QStringList titles;
        for (QAction *action : menu->alertController()->actions()) {
            // Separators and the title are actions too, but nobody can choose them. Leaving them
            // out lets the tests compare the exact list and order of the entries.
            if (!action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle"))
                titles << action->text();
        }
        return titles;
    }
    // Triggers the first entry with this text, as a tap would. A missing entry is recorded as a
    // failure and the test goes on, so the checks that follow may fail as well.
    void choose(const QString &title)
    {
        for (QAction *action : menu->alertController()->actions()) {
            if (action->text() == title) {
                action->trigger();
                return;
            }
        }
        ADD_FAILURE() << "no entry " << title.toStdString();
    }
    static OVSnackbarView *snackbar(const QString &text)
    {
        // Searches all widgets and not just windows, because a snackbar may be a child of the
        // window it shows on. The text has to match exactly.
        for (QWidget *widget : QApplication::allWidgets()) {
            auto *bar = qobject_cast<OVSnackbarView *>(widget);
            if (bar && bar->text() == text)
                return bar;
        }
        return nullptr;
    }
    // The stored mark of a document, read from the file by a second store.
    static int storedMark(const QString &id)
    {
        // A second persistency has its own context, so it sees only what was really saved and not
        // a change still waiting in the main context.
        OVPersistency reopened;
        Document *stored = CoreDataHelper::documentById(id, reopened.managedObjectContext());
        // A document that is not in the store gives -1, which is none of the marks 0, 1 and 2 used
        // in these tests.
        return stored ? stored->markedByUserAsOld().toInt() : -1;
    }

    ContextMenuGrid grid;
    std::unique_ptr<OVContextMenuDocumentHandler> handler;
    std::unique_ptr<OVContextMenuController> menu;
};

TEST_F(DocumentContextMenuTest, EntriesFollowTheDocumentsState)
{
    const QString add = QStringLiteral("Add to favorites");
    // One row for each state. A file that is missing replaces marking, copying and resetting with
    // the download; the folder entry depends on the grid alone; a document that may not be
    // exported loses the copy entry.
    const struct
    {
        const char *id;
        bool downloaded;
        // 0 is no mark, 1 is marked old and 2 is marked new. Only 1 turns the entry into "Mark
        // document as new"; 0 and 2 both offer "Mark document as old".
        int mark;
        bool exportable;
        // Matters together with the mark: with mark 1, one day keeps the marking entry, while 30
        // days is more than the window of 7 and removes it.
        int syncedDaysAgo;
        bool folder;
        QStringList entries;
    } cases[] = {
        {"missing", false, 0, true, 1, false, {add, "Download document", "Cancel"}},
        {"missingfolder", false, 0, true, 1, true, {add, "Open containing folder", "Download document", "Cancel"}},
        {"plain", true, 0, true, 1, false, {add, "Mark document as old", "Copy to transfer", "Reset", "Cancel"}},
        {"plainfolder", true, 0, true, 1, true, {add, "Mark document as old", "Copy to transfer", "Open containing folder", "Reset", "Cancel"}},
        {"marknew", true, 2, true, 1, false, {add, "Mark document as old", "Copy to transfer", "Reset", "Cancel"}},
        {"markold", true, 1, true, 1, false, {add, "Mark document as new", "Copy to transfer", "Reset", "Cancel"}},
        // Marked old and synchronised before the "markDownloadedDays" window: no marking entry.
        {"markoldlong", true, 1, true, 30, false, {add, "Copy to transfer", "Reset", "Cancel"}},
        {"secret", true, 0, false, 1, false, {add, "Mark document as old", "Reset", "Cancel"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        Document *document = addDocument(QString::fromLatin1(c.id), c.downloaded, c.mark, c.exportable);
        // Replaces the date of yesterday that addDocument set.
        document->lastVersion()->setLastSyncDate(now.addDays(-c.syncedDaysAgo));
        ASSERT_TRUE(mainContext()->save());
        grid.allowsFolder = c.folder;
        // Compares the order as well as the texts.
        EXPECT_EQ(openMenu(document), c.entries);
    }
}

TEST_F(DocumentContextMenuTest, EachActionReachesTheStoreFile)
{
    Document *document = addDocument(QStringLiteral("om-a"), true, 0, true);
    ASSERT_TRUE(mainContext()->save());
    grid.allowsFolder = true;

    openMenu(document);
    choose(QStringLiteral("Mark document as old"));
    // Read through a second store, so the action itself must have saved: the test does not save
    // after choosing.
    EXPECT_EQ(storedMark(QStringLiteral("om-a")), OVContextMenuDocumentHandler::markOld);
    // One menu has been opened and one entry chosen so far, so the grid must have been told
    // exactly once.
    EXPECT_EQ(grid.closing, 1);
    // The menu is built anew from the changed document, so the entry now offers the opposite mark.
    EXPECT_TRUE(openMenu(document).contains(QStringLiteral("Mark document as new")));
    choose(QStringLiteral("Mark document as new"));
    EXPECT_EQ(storedMark(QStringLiteral("om-a")), OVContextMenuDocumentHandler::markNew);

    openMenu(document);
    choose(QStringLiteral("Open containing folder"));
    EXPECT_EQ(grid.openedFolders, QStringList{QStringLiteral("om-a")});

    openMenu(document);
    choose(QStringLiteral("Copy to transfer"));
    // The copy takes its name from the title shown to the user and the ending of the file, not
    // from the id or the hash.
    const QString copy = QDir(OVPathUtilities::applicationDocumentsFolderPath()).filePath(QStringLiteral("Title om-a.pdf"));
    EXPECT_EQ(readFile(copy), fileBytes(QStringLiteral("om-a")));
    // The snackbar may appear only after some events have run, so the test waits for it.
    EXPECT_TRUE(TestWait::until([] { return snackbar(QStringLiteral("Copied to Transfer")) != nullptr; }));

    // Cancel and an unknown identifier change nothing.
    openMenu(document);
    choose(QStringLiteral("Cancel"));
    // Goes to the handler directly, since no entry of the menu carries this identifier.
    handler->handleAction(QStringLiteral("NoSuchAction"));
    EXPECT_EQ(storedMark(QStringLiteral("om-a")), OVContextMenuDocumentHandler::markNew);
    EXPECT_TRUE(QFile::exists(document->lastVersion()->filePath()));

    // Taken before the reset, so that the check does not depend on what the version answers once
    // its state has changed.
    const QString file = document->lastVersion()->filePath();
    openMenu(document);
    choose(QStringLiteral("Reset"));
    EXPECT_FALSE(QFile::exists(file));
    // Opened after the reset, to show that the cleared flag reached the store file. The document
    // itself has to survive; only its download is undone.
    OVPersistency reopened;
    Document *stored = CoreDataHelper::documentById(QStringLiteral("om-a"), reopened.managedObjectContext());
    ASSERT_NE(stored, nullptr);
    EXPECT_FALSE(stored->lastVersion()->isDownloaded().toBool());
    EXPECT_TRUE(openMenu(document).contains(QStringLiteral("Download document")));
}

TEST_F(DocumentContextMenuTest, AMarkOrACopyThatFailsIsToldAndNothingIsKept)
{
    // A context whose store cannot be written: every save fails.
    OVManagedObjectContext unwritable;
    // The coordinator knows the model, so documents can be created in the context, but no store
    // was added to it and there is nowhere to save them.
    unwritable.setPersistentStoreCoordinator(
        std::make_shared<OVPersistentStoreCoordinator>(OVPersistency::sharedPersistency()->managedObjectModel()));
    Document *document = addDocument(QStringLiteral("qrh"), true, 0, true, &unwritable);
    openMenu(document);
    choose(QStringLiteral("Mark document as old"));
    ASSERT_TRUE(handler->lastError().has_value());
    // The mark set before the failed save has to be taken back; otherwise the menu would show a
    // state that was never stored.
    EXPECT_EQ(document->markedByUserAsOld().toInt(), OVContextMenuDocumentHandler::markNone);
    EXPECT_NE(TestScreens::alertWithMessage(QStringLiteral("The document could not be marked.")), nullptr);

    // The copy's file is gone.
    Document *stored = addDocument(QStringLiteral("mel"), true, 0, true);
    ASSERT_TRUE(mainContext()->save());
    // Only the file goes. The version still counts as downloaded, so the menu goes on offering the
    // copy and the failure comes from the action itself.
    ASSERT_TRUE(QFile::remove(stored->lastVersion()->filePath()));
    openMenu(stored);
    choose(QStringLiteral("Copy to transfer"));
    ASSERT_TRUE(handler->lastError().has_value());
    EXPECT_NE(TestScreens::alertWithMessage(QStringLiteral("could not be copied to the transfer area")), nullptr);
    // Gives a snackbar time to appear. Checked at once, its absence would prove little.
    TestWait::processEventsFor(30);
    EXPECT_EQ(snackbar(QStringLiteral("Copied to Transfer")), nullptr);
}

TEST_F(DocumentContextMenuTest, DownloadSaysDownloadingOnlyOnceItStartedAndFetchesTheDocument)
{
    // Used only to bring the metadata into the store, so that d-2 exists with a version that is
    // not yet downloaded.
    OVDocumentSynchronizer metadata;
    ASSERT_FALSE(fetchMetadata(metadata).has_value());
    OVSynchronizeDocuments module;
    OVDocumentManager::Hooks hooks;
    // The document manager asks this hook for the module to download with. The module is a local
    // object, so the hook is valid only while this test body runs.
    hooks.synchronizeModule = [&module] { return &module; };
    OVDocumentManager::setHooks(hooks);
    Document *bulletin = document(QStringLiteral("d-2"));
    ASSERT_NE(bulletin, nullptr);

    // Tokens come from the identity provider with the stored password.
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setIsKeycloakAuthEnabled(true);
    preferences->setKeycloakBaseURL(server.identityProvider().baseURL());
    preferences->setOAuthClientID(server.identityProvider().clientID());
    server.identityProvider().acceptUser(QStringLiteral("jdoe"), QStringLiteral("s3cret"));
    OVAuthenticationController::sharedAuthenticationController()->setPassword(QStringLiteral("s3cret"));

    // The identity provider is not there: no token, the user is told, nothing is fetched.
    server.identityProvider().answer("HEAD", QStringLiteral("auth"), OperatorFault::status(404), 1);
    // Skips the favourites entry, which comes first and does not matter here.
    EXPECT_EQ(openMenu(bulletin).mid(1), QStringList({QStringLiteral("Download document"), QStringLiteral("Cancel")}));
    choose(QStringLiteral("Download document"));
    // The download fails asynchronously, after the request to the identity provider, so the alert
    // has to be waited for.
    ASSERT_TRUE(TestWait::until([] { return TestScreens::alertWithMessage(QStringLiteral("could not be downloaded")) != nullptr; }, 10000));
    ASSERT_TRUE(handler->lastError().has_value());
    // The failure came before the download started, so the user must not have been told that it is
    // under way.
    EXPECT_EQ(snackbar(QStringLiteral("Downloading Document")), nullptr);
    EXPECT_EQ(documents->downloads(QStringLiteral("v-2a")), 0);
    // Closed so that a later search cannot find this alert again; the same holds for the next one.
    TestScreens::alertWithMessage(QStringLiteral("could not be downloaded"))->close();

    // Signed out: told at once.
    OVPreferences::sharedInstance()->setSignedInUser(QString());
    openMenu(bulletin);
    choose(QStringLiteral("Download document"));
    // Waits with the default limit, not the ten seconds of the attempt before.
    ASSERT_TRUE(TestWait::until([] { return TestScreens::alertWithMessage(QStringLiteral("You are not signed in.")) != nullptr; }));
    TestScreens::alertWithMessage(QStringLiteral("You are not signed in."))->close();

    // Signed in again: the download starts, says so, and the file arrives.
    preferences->setSignedInUser(QStringLiteral("jdoe"));
    openMenu(bulletin);
    choose(QStringLiteral("Download document"));
    // Says only that the download began. The file is awaited separately below, with a longer
    // limit.
    ASSERT_TRUE(TestWait::until([] { return snackbar(QStringLiteral("Downloading Document")) != nullptr; }, 10000));
    EXPECT_FALSE(handler->lastError().has_value());
    ASSERT_TRUE(TestWait::until([&] { return version(QStringLiteral("v-2a"))->isDownloaded().toBool(); }, 20000));
    EXPECT_EQ(readFile(storedFile(QStringLiteral("v-2a"))), fileBytes(QStringLiteral("v-2a")));
    // The list holds a single entry, so neither of the two failed attempts fetched anything and
    // the last one fetched the version once.
    EXPECT_EQ(documents->downloadedVersions(), QStringList{QStringLiteral("v-2a")});
}

} // namespace
