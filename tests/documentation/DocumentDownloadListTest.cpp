// The download list against the fake operator server: reached as the user reaches it (a
// synchronisation started from the document screen with download priority on), the library's
// new content fetched, rows selected and dragged into the order of the downloads, the downloads
// the server then sees, and the list closing once nothing is missing.
#include "DocumentationSyncFixture.h"

#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/download/OVDocumentGridDownloadViewController.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/screens/list/OVDocumentViewListCell.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "home/OVModuleNotices.h"
#include "module/OVSyncState.h"
#include "shell/OVAppRoot.h"
#include "ui/OVCollectionView.h"
#include "ui/OVThemeManager.h"
#include "ui/UiEvents.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

namespace {

// Stands in for the document screen: the widget a synchronisation is started from and the delegate
// the list reports to. It counts the calls instead of noting them, so a test can tell one close
// from two.
struct DownloadListDelegate : QWidget, OVDocumentDownloadViewControllerDelegate
{
    int started = 0;
    int cancelled = 0;
    int closed = 0;
    void didStartDownloadInDownloadViewController(OVDocumentGridDownloadViewController *) override { ++started; }
    void didCancelDocumentDownloadViewController(OVDocumentGridDownloadViewController *) override { ++cancelled; }
    void didCloseDocumentDownloadViewController(OVDocumentGridDownloadViewController *) override { ++closed; }
};

// One server document of one version, its file registered with the service.
QJsonObject downloadListDocument(OperatorDocumentService &service, const QString &id, const QString &folder, bool visible = true)
{
    // All names derive from the id: "m-01" gives version "m-01-v", file "m-01.pdf" and file guid
    // "fg-m-01-v". The tests rely on this when they append "-v" to a listed id to get the version
    // the server should have sent.
    const QString versionID = id + QStringLiteral("-v");
    // Hash and size below are computed from these same bytes, so the metadata agrees with the file
    // the service delivers. The bytes contain the version id, which gives each document a
    // different hash.
    const QByteArray bytes = "file " + versionID.toUtf8();
    service.addFile(id, versionID, bytes);
    QJsonObject version{{QStringLiteral("guid"), versionID},
                        {QStringLiteral("revision"), QStringLiteral("R1")},
                        {QStringLiteral("created_at"), QStringLiteral("2026-02-01T08:00:00.000Z")},
                        {QStringLiteral("file_hash"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex())},
                        {QStringLiteral("file_size"), bytes.size()},
                        {QStringLiteral("file_name"), id + QStringLiteral(".pdf")},
                        {QStringLiteral("file_guid"), QStringLiteral("fg-") + versionID}};
    // The key is written only for a hidden document. A visible one leaves it out and so relies on
    // absence meaning visible.
    if (!visible)
        version.insert(QStringLiteral("is_visible"), false);
    return QJsonObject{{QStringLiteral("guid"), id},
                       {QStringLiteral("folder_guid"), folder},
                       {QStringLiteral("display_name"), QStringLiteral("Manual ") + id},
                       {QStringLiteral("type"), QStringLiteral("pdf")},
                       {QStringLiteral("versions"), QJsonArray{version}}};
}

// Replaces the app's lookups and synchronisation hooks with ones that lead to this fixture's
// members. Those lambdas capture the fixture, so TearDown has to remove them before the members
// go.
class DocumentDownloadListTest : public DocumentationSyncFixture
{
protected:
    void SetUp() override
    {
        DocumentationSyncFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        notices = std::make_unique<OVModuleNotices>();
        notices->setIsEnabled(true);
        // Answers for the notices module alone and returns null for other names. The pointer
        // handed out is still owned by the fixture's notices member.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            return name == QLatin1String("moduleNotices") ? notices.get() : nullptr;
        };
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // Sorting is pinned, so the list's order before any dragging does not depend on stored
        // settings. The priority flag is needed by openList(), which waits for the list to appear.
        preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
        preferences->setDocumentationSortOrder(1);
        preferences->setDocumentDownloadPriorityEnabled(true);
        OVDocumentManager::Hooks hooks;
        hooks.synchronizeModule = [this] { return &module; };
        // Derived from the module's live state, so callers see "running" exactly while the
        // fixture's own module synchronises.
        hooks.canSynchronizeState = [this] { return module.syncState() == OVSyncStateSynchronizing ? OVCanSyncStateRunning : OVCanSyncStateReady; };
        // The names asked for are ignored: any request starts the one documentation module. Each
        // start is counted, which lets a test check that opening the list caused a single run.
        hooks.synchronizeModulesByName = [this](const QStringList &) {
            ++runs;
            // Cleared before the module starts, because the waits below read this flag; left true
            // from the run before, it would end them too early.
            end.ended = false;
            module.setDelegate(&end);
            module.activate();
            module.synchronize();
        };
        // The documentation's part of the app's seams, the download list's presenter among them;
        // the test's own synchronisation in place of the root's.
        OVAppRoot::fillSeams(OVAppRoot::SeamsOf::documentation);
        // Set after fillSeams(), so that these hooks are the ones that remain in force.
        OVDocumentManager::setHooks(hooks);
    }
    void TearDown() override
    {
        // The presenter is removed first, so that no further list can be presented while the open
        // ones are being closed.
        OVDocumentViewControllerConfigurator::setDownloadListPresenter({});
        // topLevelWidgets() returns a list by value, so closing windows inside the loop does not
        // disturb the iteration.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->findChild<OVDocumentGridDownloadViewController *>())
                widget->close();
        // A run may still be using the module and its delegate, both members of this fixture. With
        // no run started there is nothing to wait for, and the flag is not consulted.
        TestWait::until([this] { return runs == 0 || end.ended.load(); }, 20000);
        // The delegate is detached before the remaining events are processed, so late ones no
        // longer reach it through the module.
        module.setDelegate(nullptr);
        TestWait::processEventsFor(50);
        // Hooks and services go before notices.reset(), since the moduleByName lambda hands out a
        // raw pointer to that object.
        OVDocumentManager::setHooks({});
        OVAppCoreServices::reset();
        notices.reset();
        DocumentationSyncFixture::TearDown();
    }

    // Twelve documents to fetch in "Manuals", one hidden from the menu, one in the notices.
    void serveLibrary()
    {
        QJsonArray manuals;
        // The number is padded to two digits, giving m-01 to m-12, so that sorting by text matches
        // sorting by number; unpadded, m-10 would come before m-2.
        for (int i = 1; i <= 12; ++i)
            manuals.append(downloadListDocument(*documents, QStringLiteral("m-%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("f-man")));
        // Fourteen documents are served in all, but the list is expected to show twelve: this one
        // and n-1 must be left out.
        manuals.append(downloadListDocument(*documents, QStringLiteral("m-hidden"), QStringLiteral("f-man"), false));
        const QJsonArray folders{
            QJsonObject{{QStringLiteral("guid"), QStringLiteral("f-man")},
                        {QStringLiteral("display_name"), QStringLiteral("Manuals")},
                        {QStringLiteral("documents"), manuals}},
            QJsonObject{{QStringLiteral("guid"), QStringLiteral("f-notices")},
                        {QStringLiteral("display_name"), QStringLiteral("Notices")},
                        {QStringLiteral("documents"), QJsonArray{downloadListDocument(*documents, QStringLiteral("n-1"), QStringLiteral("f-notices"))}}}};
        // Building the documents has already registered their files, so the service can deliver
        // whatever this folder listing names.
        documents->setFolders(QJsonDocument(QJsonObject{{QStringLiteral("folders"), folders}}).toJson());
    }

    // The user pulls the document screen: with download priority on, the list shows over it.
    OVDocumentGridDownloadViewController *openList()
    {
        screen.resize(900, 700);
        screen.show();
        // Kept in a member, so the configurator outlives this call and is still there while the
        // synchronisation it started goes on.
        configurator = std::make_shared<OVDocumentViewControllerConfigurator>();
        configurator->startSynchronization(&screen);
        OVDocumentGridDownloadViewController *list = nullptr;
        // A non-fatal check, because ASSERT macros cannot be used in a function that returns a
        // value. After a timeout the result is null, which is why the callers assert on it before
        // using it.
        EXPECT_TRUE(TestWait::until([&] {
            // The list is searched for among the children of all windows, and must be visible, so
            // one that is created but not yet shown does not end the wait.
            for (QWidget *widget : QApplication::topLevelWidgets())
                if (auto *found = widget->findChild<OVDocumentGridDownloadViewController *>(); found && found->isVisible())
                    list = found;
            return list != nullptr;
        }));
        return list;
    }
    static QStringList shownIDs(OVDocumentGridDownloadViewController *list)
    {
        QStringList ids;
        for (Document *document : list->documents())
            ids << document->fileID();
        return ids;
    }
    // A long press on the row, a drag to the top of the list and the drop, as a finger does it.
    static void dragToTop(OVDocumentGridDownloadViewController *list, int row)
    {
        OVCollectionView *view = list->collectionView();
        // Item frames are in content coordinates, while mouse events need viewport coordinates.
        // With a row centred at y 300 and the list scrolled by 100, the press goes to y 200.
        const QPoint start = view->frameForItem(row).center() - QPoint(0, view->verticalScrollBar()->value());
        // Two pixels below the top edge of the first row, at half its width, so the drop falls in
        // front of that row and not behind it.
        const QPoint target = view->frameForItem(0).topLeft() + QPoint(view->frameForItem(0).width() / 2, 2);
        UiEvents::press(view->viewport(), start);
        // The moves may start only once the long press has picked up the row; sent earlier they
        // would not belong to a drag. A failure here returns from this helper only, and the
        // calling test goes on to its own check of the order.
        ASSERT_TRUE(UiEvents::waitFor([&] { return view->draggedItem() == row; }));
        // Four moves at one, two, three and four quarters of the way; the last one lands exactly
        // on the target, where the button is then released.
        for (int step = 1; step <= 4; ++step)
            UiEvents::move(view->viewport(), start + (target - start) * step / 4);
        UiEvents::release(view->viewport(), target);
    }

    std::unique_ptr<OVModuleNotices> notices;
    // Declared before the module that uses it as a delegate, so it is destroyed after that module.
    DocumentModuleEnd end;
    OVSynchronizeDocuments module;
    // Starts requested through the hook. TearDown reads 0 as "no run to wait for".
    int runs = 0;
    DownloadListDelegate screen;
    std::shared_ptr<OVDocumentViewControllerConfigurator> configurator;
};

TEST_F(DocumentDownloadListTest, RowsAreChosenAndOrderedAndTheServerGetsTheDownloadsInThatOrder)
{
    serveLibrary();
    OVDocumentGridDownloadViewController *list = openList();
    ASSERT_NE(list, nullptr);
    // The library's new content first, told at the top of the list.
    EXPECT_TRUE(TestWait::until([&] { return list->refreshControl()->isVisible(); }));
    EXPECT_EQ(list->refreshControl()->text(), QStringLiteral("Fetching new content information"));
    // Both conditions are needed: the rows may be complete before the run has ended, and the
    // download button is used only after the end.
    ASSERT_TRUE(TestWait::until([&] { return list->documents().size() == 12 && end.ended.load(); }, 20000))
        << list->documents().size() << " listed";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(documents->downloadCount(), 0) << "the metadata run downloads nothing";
    // The order before any dragging, kept as the reference for the check after the drop.
    const QStringList ids = shownIDs(list);
    EXPECT_FALSE(ids.contains(QStringLiteral("m-hidden")));
    EXPECT_FALSE(ids.contains(QStringLiteral("n-1")));
    EXPECT_EQ(list->downloadToolbarButton()->text(), QStringLiteral("Download all"));
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Download"));

    // Rows select (no row opens anything) and the item counts them.
    OVCollectionView *view = list->collectionView();
    // The clicks add up without a modifier key, so three rows give "3 of 12". Each point is
    // corrected for scrolling in the same way as in dragToTop().
    for (int row : {0, 4, 7})
        UiEvents::click(view->viewport(), view->frameForItem(row).center() - QPoint(0, view->verticalScrollBar()->value()));
    EXPECT_EQ(list->downloadToolbarButton()->text(), QStringLiteral("Download 3 of 12"));
    for (OVCollectionViewCell *cell : view->visibleCells()) {
        auto *row = qobject_cast<OVDocumentViewListCell *>(cell);
        ASSERT_NE(row, nullptr);
        // The cell's value is optional, so the comparison also fails for a cell on which it was
        // never set.
        EXPECT_EQ(row->isDocumentDownloadViewController(), std::optional<bool>(true));
        EXPECT_EQ(row->findChild<QWidget *>(QStringLiteral("infoAccessory")), nullptr);
    }
    // The later selection has to start from nothing: rows 5 and 1 must give "2 of 12", not five
    // together with the three chosen here.
    view->deselectAllItems();
    list->updateDownloadButtons();

    // The third row dragged to the top is first to download, the two before it follow; stored.
    dragToTop(list, 2);
    // With rows A, B, C at the top, dragging C to the front must give C, A, B. Polled, because the
    // list may take the new order some time after the release.
    ASSERT_TRUE(TestWait::until([&] { return shownIDs(list).mid(0, 3) == QStringList({ids.at(2), ids.at(0), ids.at(1)}); }));
    {
        // A second persistency object reads the order back from the store, so values that live
        // only in the main context's memory would not satisfy the check. The first three rows must
        // hold 0, 1 and 2.
        OVPersistency reopened;
        for (int i = 0; i < 3; ++i) {
            Document *stored = CoreDataHelper::documentById(shownIDs(list).at(i), reopened.managedObjectContext());
            ASSERT_NE(stored, nullptr);
            EXPECT_EQ(stored->customDownloadOrder().toInt(), i) << stored->fileID().toStdString();
        }
    }

    // Two chosen: only those two are fetched, and the list stays with the other ten.
    const QStringList order = shownIDs(list);
    // Clicked from the lower row to the upper one, so the order of the clicks differs from that of
    // the list.
    for (int row : {5, 1})
        UiEvents::click(view->viewport(), view->frameForItem(row).center() - QPoint(0, view->verticalScrollBar()->value()));
    EXPECT_EQ(list->downloadToolbarButton()->text(), QStringLiteral("Download 2 of 12"));
    UiEvents::click(list->downloadToolbarButton());
    EXPECT_EQ(screen.started, 1);
    // Right after the click the ended flag may still be true from the metadata run, so the count
    // of 2 is what ties this wait to the new run.
    ASSERT_TRUE(TestWait::until([&] { return documents->downloadCount() == 2 && end.ended.load(); }, 20000));
    QStringList two = documents->downloadedVersions();
    // Both sides are sorted because this step checks which two files were fetched, not their
    // order; the order is checked on the remaining ten.
    std::sort(two.begin(), two.end());
    QStringList expectedTwo{order.at(5) + QStringLiteral("-v"), order.at(1) + QStringLiteral("-v")};
    std::sort(expectedTwo.begin(), expectedTwo.end());
    EXPECT_EQ(two, expectedTwo);
    // A wait of its own, as the list may drop the fetched rows only after the run has ended.
    // Twelve less two leaves ten.
    ASSERT_TRUE(TestWait::until([&] { return list->documents().size() == 10; }, 20000));
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(screen.closed, 0);

    // None chosen: everything, in the stored order; then nothing is missing and the list closes once.
    EXPECT_EQ(list->downloadToolbarButton()->text(), QStringLiteral("Download all"));
    // Taken before the click, while the list still shows the ten rows; afterwards it empties and
    // may be deleted.
    QStringList rest;
    for (const QString &id : shownIDs(list))
        rest << id + QStringLiteral("-v");
    // The list may be destroyed when it closes. The QPointer then turns null, and the checks below
    // go through it instead of the raw pointer.
    QPointer<OVDocumentGridDownloadViewController> guard(list);
    UiEvents::click(list->downloadToolbarButton());
    ASSERT_TRUE(TestWait::until([&] { return screen.closed > 0; }, 30000))
        << (guard ? guard->documents().size() : -1) << " listed, " << documents->downloadCount() << " downloads";
    // Leaves time for a second close message to arrive, which the exact count of 1 would then
    // catch.
    TestWait::processEventsFor(100);
    EXPECT_EQ(screen.closed, 1);
    // The full run also fetches what the list does not show (hidden, notices); the listed ones
    // come in the list's order.
    QStringList listedInServerOrder;
    // The service's record runs on from the start of the test, so the first two entries, from the
    // earlier selection, are skipped.
    for (const QString &versionID : documents->downloadedVersions().mid(2))
        if (rest.contains(versionID))
            listedInServerOrder << versionID;
    // Equality covers order and completeness together: each of the ten must appear once, in the
    // row order noted before the click.
    EXPECT_EQ(listedInServerOrder, rest);
    EXPECT_TRUE(!guard || !guard->isVisible());
}

TEST_F(DocumentDownloadListTest, NothingMissingClosesTheListOnceAndTellsTheScreen)
{
    // Only the fixture's library, fetched and downloaded before: nothing is missing.
    OVSynchronizeDocuments full;
    // An empty result from runModule() counts as success; a value stands for a failure of the run.
    ASSERT_FALSE(runModule(full).has_value());
    // Guards the premise: with no document downloaded, an empty list would prove nothing about a
    // library that is complete.
    ASSERT_GT(CoreDataHelper::countDocumentsDownloaded(mainContext()), 0);
    // The list has to become visible for a moment even though it has nothing to offer, since
    // openList() waits to see it before the closing is checked.
    OVDocumentGridDownloadViewController *list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return screen.closed > 0; }, 20000));
    TestWait::processEventsFor(100);
    // Closing by itself must be reported as a close and not as a cancel, and only once.
    EXPECT_EQ(screen.closed, 1);
    EXPECT_EQ(screen.cancelled, 0);
}

} // namespace

namespace {
TEST_F(DocumentDownloadListTest, ScreenshotsOfTheListChosenAndEditingInBothThemes)
{
    serveLibrary();
    OVDocumentGridDownloadViewController *list = openList();
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(TestWait::until([&] { return list->documents().size() == 12 && end.ended.load(); }, 20000));
    OVCollectionView *view = list->collectionView();
    // These two rows stay selected throughout the editing; the last button text in this test
    // depends on that.
    for (int row : {1, 3})
        UiEvents::click(view->viewport(), view->frameForItem(row).center());
    // The same action switches editing on and off. While it is on, no download can be started, but
    // the list can still be cancelled or closed.
    list->editAction();
    EXPECT_EQ(list->editButton()->text(), QStringLiteral("Done"));
    EXPECT_FALSE(list->downloadToolbarButton()->isEnabled());
    EXPECT_TRUE(list->cancelToolbarButton()->isEnabled());
    EXPECT_TRUE(list->closeButton()->isVisible());
    EXPECT_FALSE(list->closeButton()->icon().isNull());
    EXPECT_GE(list->closeButton()->width(), 44);
    EXPECT_GE(list->downloadToolbarButton()->height(), 44);
    // The environment variable chooses where the pictures go. Without it they land in a "png"
    // folder below the fixture's home path.
    const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folder);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int theme = 0; theme < 2; ++theme) {
        // Read from the theme in force at each pass, so the file name matches the picture
        // whichever theme comes first.
        const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
        // Lets the window repaint after the theme change, so the picture does not show the
        // previous colours.
        TestWait::processEventsFor(60);
        // The whole window is grabbed, not just the list. save() returns false when the file
        // cannot be written, which makes a bad target folder fail the test.
        EXPECT_TRUE(list->window()->grab().toImage().save(QStringLiteral("%1/download-list-editing-%2.png").arg(folder, name)));
        themes->nextTheme();
    }
    // Done ends the editing and the downloads may start again.
    list->editAction();
    EXPECT_EQ(list->editButton()->text(), QStringLiteral("Edit"));
    EXPECT_TRUE(list->downloadToolbarButton()->isEnabled());
    // The selection made before editing has survived it and both theme changes: still two of
    // twelve, with no further click.
    EXPECT_EQ(list->downloadToolbarButton()->text(), QStringLiteral("Download 2 of 12"));

    // The sheet's close item closes it and tells the screen once; nothing is cancelled.
    UiEvents::click(list->closeButton());
    // The wait asks for exactly one close, and the cancel count stays at zero because the two ways
    // out are reported through different delegate calls.
    EXPECT_TRUE(TestWait::until([&] { return screen.closed == 1; }));
    EXPECT_EQ(screen.cancelled, 0);
}
}
