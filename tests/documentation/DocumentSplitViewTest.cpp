// The document modules' split screen and grid, reached through the documentation tab of the shell
// and driven by clicks: panes by view mode, the recent-downloads toggle, the connected title, the
// grid's layout and header, tiles by state, taps and the read confirmation. Grabbed day and night.
#include "core/OVAppCoreServices.h"
#include "core/OVPathUtilities.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVModuleDocumentation.h"
#include "documentation/screens/OVDocumentGridViewCell.h"
#include "documentation/screens/OVDocumentGridViewController.h"
#include "documentation/screens/OVDocumentSplitViewController.h"
#include "documentation/screens/folders/OVFolderViewController.h"
#include "documentation/screens/list/OVDocumentContentListView.h"
#include "documentation/screens/list/OVDocumentViewListCell.h"
#include "documentation/screens/search/OVDocumentGridSearch.h"
#include "documentation/screens/sort/OVDocumentGridFilterViewController.h"
#include "documentation/screens/sort/OVDocumentsSortController.h"
#include "documentation/screens/versions/DetailDocumentViewController.h"
#include "documentation/sync/OVSynchronizeDocuments.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/OVBookReader.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Favorite.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "module/OVModuleObjectDocumentation.h"
#include "module/OVModuleObjectFolder.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSyncState.h"
#include "pdf/Annotations/PVAnnotationKinds.h"
#include "pdf/Annotations/PVAnnotationParser.h"
#include "pdf/Annotations/PVInkAnnotation.h"
#include "pdf/PVDocumentProvider.h"
#include "pdfreader/Controller/PVViewController.h"
#include "pdfreader/Drawing/PVDrawView.h"
#include "pdfreader/PVAnnotationBarButtonItem.h"
#include "pdfreader/Toolbar/PVAnnotationToolbar.h"
#include "pdfreader/PVActionSheet.h"
#include "pdfreader/Views/PVPageView.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "shell/OVAppRoot.h"
#include "shell/OVTabBar.h"
#include "shell/OVTabBarController.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "support/TestWait.h"
#include "support/WindowInput.h"
#include "ui/OVAlertController.h"
#include "ui/OVCollectionView.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCircularProgressView.h"
#include "ui/OVNavigationController.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVQRCodeReaderWrapper.h"
#include "ui/OVSortState.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/UiEvents.h"
#include "viewers/OVPDFDocument.h"
#include "viewers/screens/OVDocumentViewer.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// The indexer of the documentation module as the grid sees it: the test moves its state.
class SplitTestIndexer : public OVModuleIndexer
{
public:
    // State and progress are two separate changes, the state first. The grid shows them in its
    // search field: 0.42 while indexing becomes "Indexing: 42%", and the finished state brings
    // back the plain "Search".
    void report(int state, double progress)
    {
        setIndexState(state);
        setIndexProgress(progress);
    }
};

// Runs the real shell with its documentation tab, but takes over what lies around it: the clock,
// the module lookup, the synchronisation and the hand-over to the desktop. Much of this is global
// state set through static setters, so a hook added in SetUp or in a test needs its counterpart in
// TearDown.
class DocumentSplitViewTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
        // The clock reads the member now at each call. Moving now alone tells no one; a test that
        // wants timed work to run also calls OVClock::timeDidChange(). Overdue marks and history
        // stamps follow the same value, which is why they can be compared exactly.
        OVClock::setTimeSource([this] { return now; });
        documentation = std::make_unique<OVModuleDocumentation>();
        documentation->setName(QStringLiteral("moduleDocumentation"));
        documentation->setIsEnabled(true);
        // The module is given the indexer and the fixture keeps a plain pointer to move its state.
        // The fixture does not delete it.
        indexer = new SplitTestIndexer;
        documentation->setModuleIndexer(indexer);
        // Other names get null, the confirmation module included. For most tests that module is
        // simply not there, which the tiles treat differently from a module that is switched off;
        // the state table test relies on this.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * {
            return name == QLatin1String("moduleDocumentation") ? documentation.get() : nullptr;
        };
        OVPreferences *preferences = OVPreferences::sharedInstance();
        // A known starting point for all the tests: ordered by file name, ascending, as tiles.
        // Tests that need another order, layout or view mode set it before they open the tab.
        preferences->setDocumentationSortColumn(QStringLiteral("fileName"));
        preferences->setDocumentationSortOrder(1);
        preferences->setDocumentationViewColumn(QStringLiteral("Grid"));
        preferences->setBool(true, QStringLiteral("fullTextSearchEnabled"));
        OVDocumentManager::Hooks hooks;
        // The manager is handed the fixture's own synchronisation object, so a test plays a run by
        // setting its states and progress, without a server.
        hooks.synchronizeModule = [this] { return &synchronization; };
        OVDocumentManager::setHooks(hooks);
        // Other kinds go to the desktop's application: recorded, nothing leaves the test.
        OVURLOpener::setOpenHandler([this](const QUrl &url) {
            handedToDesktop << url.toLocalFile();
            return true;
        });
    }
    // Alerts and the shell go first, because their screens may still ask the hooks, the module and
    // the clock while they are taken down. The hooks and the time source are cleared after that,
    // since they capture this fixture and would outlive it.
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (qobject_cast<OVAlertController *>(widget))
                widget->close();
        tabs.reset();
        OVURLOpener::setOpenHandler({});
        OVDocumentViewer::setBookOpener({});
        OVDocumentSplitViewController::setConnectionHooks({});
        OVDocumentGridViewCell::setRefreshPassObserver({});
        OVDocumentManager::setHooks({});
        OVAppCoreServices::reset();
        documentation.reset();
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    static OVManagedObjectContext *context() { return OVPersistency::sharedPersistency()->managedObjectContext(); }

    // Builds the plain document that the tests vary: downloaded, indexed, not marked as new, no
    // favourite, nothing to confirm. The display name is "Manual " followed by the id, the file
    // name the id with ".pdf". It only inserts into the context; call save() once all documents
    // are set up.
    Document *addDocument(const QString &id, bool downloaded = true)
    {
        Document *document = Document::insertNewObjectInContext(context());
        document->setFileID(id);
        document->setOvUIID(id);
        document->setFileName(id + QStringLiteral(".pdf"));
        document->setDisplayName(QStringLiteral("Manual ") + id);
        // 1 is the unmarked state. A document with 2 shows the badge for new ones on its tile.
        document->setMarkedByUserAsOld(1);
        DocumentVersion *version = DocumentVersion::insertNewObjectInContext(context());
        version->setOvUIID(id + QStringLiteral("-v"));
        version->setVersion(QStringLiteral("1"));
        // The hash of the id is written as hexadecimal and filled with zeros on the left to 32
        // digits, so a 16-digit hash gets 16 zeros in front. That gives each document its own
        // value of the usual length without a file to compute it from.
        version->setFileHash(QStringLiteral("%1").arg(qHash(id), 32, 16, QLatin1Char('0')).right(32));
        version->setIsDownloaded(downloaded);
        version->setIsIndexed(true);
        // Three days are 72 hours: too old for the one-hour interval of the recent downloads and
        // well inside the 336 hours of the two-week one.
        version->setLastSyncDate(now.addDays(-3));
        version->setDocument(document);
        // The relation is set from both sides, and the version is named as the last one as well,
        // because the tiles, the file paths and the tests go through lastVersion().
        document->addVersionsObject(version);
        document->setLastVersion(version);
        // The favourite record is created even though it says no, so that tests and screens find
        // one to change or stamp. The tile test builds a document without it on purpose.
        document->insertFavorite()->setIsFavorite(0);
        return document;
    }
    // A failed ASSERT in a helper leaves just the helper. The failure is recorded with the store's
    // error text, but the calling test goes on.
    void save()
    {
        OVError error;
        ASSERT_TRUE(context()->save(&error)) << error.description().toStdString();
    }

    // The shell's tab bar with the documentation tab tapped; its split screen.
    OVDocumentSplitViewController *openDocumentationTab(QSize size = QSize(1180, 820))
    {
        // Replaces a shell that is still there from an earlier call, so pointers to its split
        // screen or grid are no longer valid after opening the tab again.
        tabs.reset(MainWindowViewControllerFactory::makeMainTabBarController());
        tabs->resize(size);
        tabs->show();
        // The tab is looked up by its kind, since its position depends on how the shell lists its
        // tabs. The index stays -1 when there is none, which the expectation below reports.
        int index = -1;
        const QList<MainTabDefinition> &all = MainTabDefinition::allTabs();
        for (int i = 0; i < all.size(); ++i)
            if (all.at(i).kind == MainTabKind::documentation)
                index = i;
        EXPECT_GE(index, 0);
        OVTabBar *bar = tabs->tabBar();
        UiEvents::click(bar, bar->tabRect(index).center());
        auto *navigation = qobject_cast<OVNavigationController *>(tabs->selectedViewController());
        EXPECT_NE(navigation, nullptr);
        // The split screen is the root of the tab's navigation stack. Null is returned if either
        // step finds something else, so callers assert the result before using it.
        auto *split = navigation ? qobject_cast<OVDocumentSplitViewController *>(navigation->rootViewController()) : nullptr;
        EXPECT_NE(split, nullptr);
        if (split)
            waitForGrid(split);
        return split;
    }
    // Lets the screen settle, has the grid reload without waiting for its own time, then lets the
    // new cells be laid out. Without this a test could tap or count before the documents are
    // there.
    static void waitForGrid(OVDocumentSplitViewController *split)
    {
        TestWait::processEventsFor(50);
        split->documentGridViewController()->reloadNow();
        TestWait::processEventsFor(20);
    }
    // Finds a button of the split screen's own bar by object name, or returns null. The navigation
    // stack above it has another bar, which is not searched.
    static QAction *barItem(OVDocumentSplitViewController *split, const QString &name)
    {
        for (QAction *action : split->navigationBar()->actions())
            if (action->objectName() == name)
                return action;
        return nullptr;
    }
    static void tap(QAction *action, OVDocumentSplitViewController *split)
    {
        // An action has no place on the screen, so the click goes to the widget that the bar made
        // for it. The check fails if the item is not shown as a widget at all.
        QWidget *button = split->widgetForBarButtonItem(action);
        ASSERT_NE(button, nullptr);
        UiEvents::click(button);
        TestWait::processEventsFor(30);
    }
    // Grabs the whole shell, not just the grid, after giving it time to repaint. The path is
    // returned so that a caller can put a related picture beside it, as the confirmation tests do
    // with the alert. Saving is not checked: the pictures are for looking at.
    QString savePng(const QString &name)
    {
        const QString folder = qEnvironmentVariable("DOCUMENT_GRID_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        const QString path = QStringLiteral("%1/%2.png").arg(folder, name);
        TestWait::processEventsFor(80);
        tabs->grab().toImage().save(path);
        return path;
    }

    // A fixed moment in UTC, so that dates worked out from it are the same on each machine and at
    // each hour of the day.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    std::unique_ptr<OVModuleDocumentation> documentation;
    SplitTestIndexer *indexer = nullptr;
    // Declared before the shell, so it is still alive when the screens that watch it are
    // destroyed.
    OVSynchronizeDocuments synchronization;
    std::unique_ptr<OVTabBarController> tabs;
    QStringList handedToDesktop;
};

// The reader on top of the documentation tab's stack, or null.
PVViewController *splitTestReader(OVDocumentSplitViewController *split)
{
    // Looks only at the top of the stack. A null result therefore also means that another screen
    // lies over the reader, and after a tap on Back it shows that the reader has left.
    OVNavigationController *navigation = split->splitViewNavigationController();
    return navigation ? qobject_cast<PVViewController *>(navigation->topViewController()) : nullptr;
}

// The read-confirmation alert on screen, or null.
PVAlertView *splitTestConfirmationAlert()
{
    // The alert is a window of its own and no child of the split screen, so it is searched among
    // the top-level widgets. Hidden ones are passed over, as a closed alert can still exist until
    // it is deleted.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<PVAlertView *>(widget);
            alert && alert->isVisible() && alert->title() == QLatin1String("Read Confirmation"))
            return alert;
    return nullptr;
}

// Its buttons from left to right.
QStringList splitTestAlertButtonTitles(PVAlertView *alert)
{
    // findChildren follows the order in which the buttons were made, which need not be the order
    // on screen. Sorting by the global x position gives what the user reads from left to right, so
    // "Confirm", "Later" in a test means Confirm stands on the left.
    QList<QPushButton *> buttons = alert->findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
    QStringList titles;
    for (QPushButton *button : buttons)
        titles << button->text();
    return titles;
}

void splitTestClickAlertButton(PVAlertView *alert, const QString &title)
{
    // The click can close the alert and take its buttons along, so the loop is left right after
    // it. A title that matches no button is recorded as a failure, not ignored.
    for (QPushButton *button : alert->findChildren<QPushButton *>())
        if (button->text() == title) {
            UiEvents::click(button);
            return;
        }
    ADD_FAILURE() << "no button " << title.toStdString();
}

// The way back from a pushed screen, as a finger takes it.
void splitTestTapBack(OVDocumentSplitViewController *split)
{
    OVNavigationController *navigation = split->splitViewNavigationController();
    ASSERT_NE(navigation, nullptr);
    // Takes the first visible button of the stack's bar that is not the done button. Hidden ones
    // are skipped because a click on them would not be one a user could make.
    for (QToolButton *button : navigation->navigationBar()->findChildren<QToolButton *>())
        if (button->objectName() != QLatin1String("doneButton") && button->isVisible()) {
            UiEvents::click(button);
            return;
        }
    ADD_FAILURE() << "no back button";
}

TEST_F(DocumentSplitViewTest, RecentDownloadsToggleAndPanesFollowTheModeOfEachModule)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Mode 2 has no folder pane, so the screen starts without its contents. It also differs from
    // the mode the toggle returns to, which makes the difference between going back to folder view
    // and going back to the previous mode visible.
    preferences->setDocumentationLastViewMode(2);
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    EXPECT_FALSE(split->isContentsVisible());
    QAction *recent = barItem(split, QStringLiteral("recentItemsButton"));
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(recent->property("ovTintColorName").toString(), QStringLiteral("textColor"));

    // The toggle goes from 2 to 11, the recent downloads, and from 11 to 0. The tint shows which
    // side it is on: the error colour while the recent downloads show, the text colour otherwise.
    tap(recent, split);
    EXPECT_EQ(preferences->documentationLastViewMode(), 11);
    EXPECT_EQ(recent->property("ovTintColorName").toString(), QStringLiteral("errorColor"));
    EXPECT_TRUE(split->documentGridViewController()->segmentedHeaderView()->isVisibleTo(split));
    // Back to folder view, not to mode 2, with the folder pane.
    tap(recent, split);
    EXPECT_EQ(preferences->documentationLastViewMode(), 0);
    EXPECT_EQ(recent->property("ovTintColorName").toString(), QStringLiteral("textColor"));
    EXPECT_TRUE(TestWait::until([&] { return split->isContentsVisible(); }));
    EXPECT_TRUE(split->isContentsActionEnabled());

    // Another module's mode leaves this screen alone.
    const QString title = split->title();
    const qint64 previous = split->prevViewMode();
    // Both the title and the remembered previous mode are compared, because a screen that listened
    // to another module's key would change at least one of them.
    preferences->setNoticesLastViewMode(3);
    EXPECT_EQ(split->title(), title);
    EXPECT_EQ(split->prevViewMode(), previous);

    // A switch to folder view with the pane shown completes at once.
    bool completed = false;
    // The completion has to run before the call returns, as there is nothing to slide in. That is
    // why the flag is checked without letting events run.
    split->switchViewToViewMode(0, [&] { completed = true; });
    EXPECT_TRUE(completed);

    // The confirmation module: a stored 0 is 5; 6 goes to 11 and back to 6; never a folder pane.
    preferences->setConfirmationLastViewMode(0);
    OVDocumentSplitViewController confirmation(QStringLiteral("ConfirmationModule"));
    EXPECT_EQ(confirmation.moduleViewModeForModule(), 5);
    EXPECT_EQ(preferences->confirmationLastViewMode(), 5);
    preferences->setConfirmationLastViewMode(6);
    confirmation.recentItemsAction();
    EXPECT_EQ(preferences->confirmationLastViewMode(), 11);
    confirmation.recentItemsAction();
    EXPECT_EQ(preferences->confirmationLastViewMode(), 6);
    EXPECT_FALSE(confirmation.isContentsVisible());
    bool confirmationCompleted = false;
    // Mode 0 would be the folder view, which this module does not have. The completion is not
    // called, so code that goes on from it must not count on being reached here.
    confirmation.switchViewToViewMode(0, [&] { confirmationCompleted = true; });
    TestWait::processEventsFor(50);
    EXPECT_FALSE(confirmationCompleted);
}

TEST_F(DocumentSplitViewTest, TheTitleTellsOfAConnectionOnlyOnceItIsAccepted)
{
    OVDocumentSplitViewController split;
    bool connected = false;
    bool accepted = false;
    // The hooks read the two flags by reference, so changing a flag changes the next answer. The
    // screen does not poll them; it looks again when a connection notification arrives, which is
    // why each change here is followed by one.
    OVDocumentSplitViewController::setConnectionHooks({[&] { return connected; }, [&] { return accepted; }});
    split.updateTitleView();
    EXPECT_EQ(split.titleView(), nullptr);
    connected = true;
    // Not accepted yet: the notification leaves the plain title.
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    // Nothing should happen, so a fixed pause is used in place of a condition. The positive checks
    // below wait for the title view to come or go.
    TestWait::processEventsFor(30);
    EXPECT_EQ(split.titleView(), nullptr);
    accepted = true;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split.titleView() != nullptr; }));
    EXPECT_TRUE(split.title().isEmpty());
    connected = false;
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(TestWait::until([&] { return split.titleView() == nullptr; }));
}

// Covers the arithmetic of the tiles first, with no screen needed, then the interval header above
// the recent downloads, and last the indexing progress in the search field.
TEST_F(DocumentSplitViewTest, GridColumnsAndTheRecentDownloadsHeader)
{
    const struct
    {
        qreal width;
        bool compact;
        int columns;
        qreal tile;
        // The tile widths fit gaps of 10 between and beside the columns: for 1024 and five columns
        // (1024 - 6 * 10) / 5 = 192.8, for 320 and two columns (320 - 3 * 10) / 2 = 145, for 100
        // (100 - 30) / 2 = 35. A regular row is as high as the tile is wide; a compact row stays
        // at 172 however narrow the tile gets.
        qreal row;
    } cases[] = {{1024, false, 5, 192.8, 192.8}, {320, true, 2, 145, 172}, {100, true, 2, 35, 172}};
    for (const auto &c : cases) {
        const auto metrics = OVDocumentGridViewController::gridMetrics(c.width, c.compact);
        EXPECT_EQ(metrics.columns, c.columns) << c.width;
        EXPECT_NEAR(metrics.tileWidth, c.tile, 0.01) << c.width;
        EXPECT_NEAR(metrics.rowHeight, c.row, 0.01) << c.width;
    }

    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setDocumentationRecentDownloadsInterval(0);
    preferences->setDocumentationLastViewMode(11);
    // Half an hour ago in spite of its name, so it lies inside the one-hour interval, while the
    // other document with its default of three days does not. One hour shows one document and two
    // weeks show both.
    addDocument(QStringLiteral("hour-ago"))->lastVersion()->setLastSyncDate(now.addSecs(-1800));
    addDocument(QStringLiteral("days-ago"));
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    // Nothing stored: one hour, the first segment.
    EXPECT_EQ(preferences->documentationRecentDownloadsInterval(), 1);
    EXPECT_EQ(grid->segmentedControl()->selectedSegmentIndex(), 0);
    EXPECT_EQ(grid->documents().size(), 1);
    // "2 weeks": 336 hours and a new fetch.
    OVSegmentedControl *control = grid->segmentedControl();
    UiEvents::click(control, control->segmentRect(4).center());
    EXPECT_EQ(preferences->documentationRecentDownloadsInterval(), 336);
    EXPECT_EQ(grid->documents().size(), 2);
    // A stored 12 selects nothing.
    preferences->setDocumentationRecentDownloadsInterval(12);
    // A second screen is made to see how a stored value outside the segments is taken up on a
    // fresh start. It must not be rounded to a neighbouring segment.
    OVDocumentSplitViewController other;
    EXPECT_EQ(other.documentGridViewController()->segmentedControl()->selectedSegmentIndex(), OVSegmentedControl::noSegment);

    // The indexing's progress in the search field.
    indexer->report(OVModuleIndexer::Indexing, 0.42);
    EXPECT_TRUE(TestWait::until([&] { return grid->searchBar()->placeholderText() == QStringLiteral("Indexing: 42%"); }));
    indexer->report(OVModuleIndexer::Finished, 1.0);
    EXPECT_TRUE(TestWait::until([&] { return grid->searchBar()->placeholderText() == QStringLiteral("Search"); }));
}

TEST_F(DocumentSplitViewTest, TilesMarkEachStateAndAReusedTileKeepsNoMark)
{
    Document *marked = addDocument(QStringLiteral("marked"), false);
    marked->setMarkedByUserAsOld(2);
    marked->favorite()->setIsFavorite(1);
    marked->setConfirmationRequired(1);
    marked->setPriority(3);
    marked->setIsDownloading(true);
    Document *plain = addDocument(QStringLiteral("plain"));
    // Has neither a version nor a favourite record. The tile has to cope with both being absent,
    // and the loop below configures it right after the tile with all the marks.
    Document *bare = Document::insertNewObjectInContext(context());
    bare->setFileID(QStringLiteral("bare"));
    save();

    OVDocumentGridViewCell cell;
    cell.resize(180, 190);
    // The plain document comes first to learn the title's normal colour, which the faded and the
    // reused tile are compared with later.
    cell.configure(plain, 1, QIcon());
    const QColor plainTitle = cell.titleLabel()->palette().color(QPalette::WindowText);
    cell.configure(marked, 0, QIcon());
    EXPECT_FALSE(cell.iconBadgeImageView()->isHidden());
    EXPECT_FALSE(cell.favoriteImageView()->isHidden());
    EXPECT_FALSE(cell.confirmButton()->isHidden());
    EXPECT_FALSE(cell.confirmButton()->isEnabled()) << "not downloaded yet";
    EXPECT_FALSE(cell.downloadProgressView()->isHidden());
    EXPECT_FALSE(cell.borderView()->isHidden());
    EXPECT_EQ(cell.borderView()->property("ovPriority").toInt(), 3);
    // Half opacity comes from the document not being on the device. The confirm button is shown in
    // that state but cannot be pressed, because there is nothing to read yet.
    EXPECT_DOUBLE_EQ(cell.contentOpacity(), 0.5);
    EXPECT_NE(cell.titleLabel()->palette().color(QPalette::WindowText), plainTitle) << "the title fades too";
    // Tap targets a finger can hit.
    EXPECT_GE(cell.confirmButton()->height(), 44);
    EXPECT_GE(cell.infoButton()->width(), 44);
    EXPECT_GE(cell.infoButton()->height(), 44);

    for (Document *next : {plain, bare}) {
        SCOPED_TRACE(next->fileID().toStdString());
        // The tile is given all the marks again before each plain document, so that both passes
        // start from the fullest state. What the next configure call does not take away would stay
        // visible, just as in a tile scrolled back into use.
        cell.configure(marked, 0, QIcon());
        cell.configure(next, 1, QIcon());
        EXPECT_TRUE(cell.iconBadgeImageView()->isHidden());
        EXPECT_TRUE(cell.favoriteImageView()->isHidden());
        EXPECT_TRUE(cell.confirmButton()->isHidden());
        EXPECT_TRUE(cell.downloadProgressView()->isHidden());
        EXPECT_TRUE(cell.borderView()->isHidden());
        EXPECT_DOUBLE_EQ(cell.contentOpacity(), 1.0);
        EXPECT_EQ(cell.titleLabel()->palette().color(QPalette::WindowText), plainTitle);
    }

    // An overdue confirmation, once downloaded.
    marked->lastVersion()->setIsDownloaded(true);
    // One day before the test's clock. The tile is configured again because it does not watch
    // these setters; the marks are worked out when it is filled.
    marked->setConfirmBy(now.addDays(-1));
    cell.configure(marked, 0, QIcon());
    EXPECT_TRUE(cell.isConfirmationOverdue());
    EXPECT_TRUE(cell.confirmButton()->isEnabled());
}

// What a tile shows for each state of its document, one state at a time from a plain one.
TEST_F(DocumentSplitViewTest, TheTileStateTable)
{
    // The defaults describe the plain downloaded tile, so a case names just what differs from it.
    // The members named in a case have to keep the order of this declaration, as designated
    // initialisers in C++ demand.
    struct Expected
    {
        bool ring = false;
        qreal opacity = 1.0;
        bool confirm = false;
        // Compared only for cases that show the confirm button, and so is overdue below. For the
        // others these two values have no meaning.
        bool confirmEnabled = true;
        bool overdue = false;
        bool badge = false;
        bool star = false;
        int stripe = 0; // the priority level the stripe shows, 0 none
    };
    const struct
    {
        const char *state;
        // A std::function and no plain function pointer, because two of the cases capture the
        // fixture to count from its clock. They lie 60 seconds on either side of now: one minute
        // past is overdue, one minute ahead is not.
        std::function<void(Document *)> set;
        Expected expected;
    } cases[] = {
        {"downloaded", [](Document *) {}, {}},
        {"not downloaded", [](Document *d) { d->lastVersion()->setIsDownloaded(false); }, {.opacity = 0.5}},
        {"downloading", [](Document *d) { d->lastVersion()->setIsDownloaded(false); d->setIsDownloading(true); },
         {.ring = true, .opacity = 0.5}},
        {"downloading but already there", [](Document *d) { d->setIsDownloading(true); }, {}},
        {"new", [](Document *d) { d->setMarkedByUserAsOld(2); }, {.badge = true}},
        {"favourite", [](Document *d) { d->favorite()->setIsFavorite(1); }, {.star = true}},
        {"confirmation due", [](Document *d) { d->setConfirmationRequired(1); }, {.confirm = true}},
        {"confirmation due, not downloaded",
         [](Document *d) { d->setConfirmationRequired(1); d->lastVersion()->setIsDownloaded(false); },
         {.opacity = 0.5, .confirm = true, .confirmEnabled = false}},
        {"overdue a minute ago", [this](Document *d) { d->setConfirmationRequired(1); d->setConfirmBy(now.addSecs(-60)); },
         {.confirm = true, .overdue = true}},
        {"due in a minute", [this](Document *d) { d->setConfirmationRequired(1); d->setConfirmBy(now.addSecs(60)); },
         {.confirm = true}},
        {"confirmed", [this](Document *d) { d->setConfirmationRequired(1); d->lastVersion()->setLocalConfirmationDate(now); }, {}},
        {"priority 1", [](Document *d) { d->setPriority(1); }, {.stripe = 1}},
        {"priority 2", [](Document *d) { d->setPriority(2); }, {.stripe = 2}},
        {"priority 3", [](Document *d) { d->setPriority(3); }, {.stripe = 3}},
        {"priority 4", [](Document *d) { d->setPriority(4); }, {}},
    };
    OVDocumentGridViewCell cell;
    cell.resize(180, 190);
    QString normalStyle;
    QString overdueStyle;
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        // A new document per state, numbered so that the ids differ. Only the tile is shared
        // between the cases, so it is also checked that nothing of one state is carried into the
        // next.
        Document *document = addDocument(QStringLiteral("state-%1").arg(n++));
        c.set(document);
        cell.configure(document, 0, QIcon());
        const Expected &e = c.expected;
        EXPECT_EQ(!cell.downloadProgressView()->isHidden(), e.ring);
        EXPECT_DOUBLE_EQ(cell.contentOpacity(), e.opacity);
        EXPECT_EQ(!cell.confirmButton()->isHidden(), e.confirm);
        if (e.confirm) {
            // The style of the confirm button is remembered along the way, one for the overdue
            // case and one for the others. The comparison after the loop needs both to have been
            // seen; if neither was, the two would be equally empty and it would fail.
            EXPECT_EQ(cell.confirmButton()->isEnabled(), e.confirmEnabled);
            EXPECT_EQ(cell.isConfirmationOverdue(), e.overdue);
            (e.overdue ? overdueStyle : normalStyle) = cell.confirmButton()->styleSheet();
            EXPECT_GE(cell.confirmButton()->width(), 44);
            EXPECT_GE(cell.confirmButton()->height(), 44);
        }
        EXPECT_EQ(!cell.iconBadgeImageView()->isHidden(), e.badge);
        EXPECT_EQ(!cell.favoriteImageView()->isHidden(), e.star);
        EXPECT_EQ(!cell.borderView()->isHidden(), e.stripe != 0);
        if (e.stripe) {
            // Levels 1 to 3 have a stripe, and level 4 has none. The stripe is 8 wide and runs
            // down the full height of the tile.
            EXPECT_EQ(cell.borderView()->property("ovPriority").toInt(), e.stripe);
            EXPECT_EQ(cell.borderView()->width(), 8);
            EXPECT_EQ(cell.borderView()->height(), cell.height());
        }
    }
    EXPECT_NE(overdueStyle, normalStyle) << "the overdue button has the warning style";

    // A confirmation module that is there but switched off: no confirm button, whatever is due.
    OVModule confirmation;
    confirmation.setName(QStringLiteral("moduleConfirmation"));
    confirmation.setIsEnabled(false);
    // Replaces the fixture's lookup. Up to here the confirmation module was missing and the button
    // was shown; now it is present but disabled and the button must go. Missing and disabled are
    // thus two different answers, and turning the module on brings the button back with the next
    // configure call.
    OVAppCoreServices::current().moduleByName = [&](const QString &name) -> OVModule * {
        return name == QLatin1String("moduleConfirmation") ? &confirmation : nullptr;
    };
    Document *due = addDocument(QStringLiteral("due"));
    due->setConfirmationRequired(1);
    cell.configure(due, 0, QIcon());
    EXPECT_TRUE(cell.confirmButton()->isHidden());
    confirmation.setIsEnabled(true);
    cell.configure(due, 0, QIcon());
    EXPECT_FALSE(cell.confirmButton()->isHidden());
}

TEST_F(DocumentSplitViewTest, ProgressFromAnotherThreadMovesTheRingAndFinishedDownloadsRefreshTenAtATime)
{
    // The source is static and serves all tiles, including those made further down. It is cleared
    // again at the end of the test because it captures this fixture.
    OVDocumentGridViewCell::setProgressSource([this]() -> OVSynchronizeModule * { return &synchronization; });
    Document *loading = addDocument(QStringLiteral("loading"), false);
    loading->setIsDownloading(true);
    loading->setFileSize(1000);
    save();
    OVDocumentGridViewCell cell;
    cell.resize(180, 190);
    cell.configure(loading, 0, QIcon());
    // 0.1 and 0.15 leave the ring where it is; 0.35 starts it following, up to 1, where it stops.
    auto report = [this](double progress) {
        // The progress is set on a thread of its own, as a download would do it. wait() makes sure
        // that the setter has returned, but the tile may take the value over only in the main
        // thread's event loop, so the checks after report() let events run first.
        QThread *thread = QThread::create([this, progress] { synchronization.setItemProgress(progress); });
        thread->start();
        thread->wait();
        delete thread;
    };
    // Small values do not start the ring, so neither 0.1 nor 0.15 may move it. After 0.35 it
    // follows each value, even a step as small as the one to 0.4.
    for (const double progress : {0.1, 0.15}) {
        report(progress);
        TestWait::processEventsFor(60);
        EXPECT_DOUBLE_EQ(cell.downloadProgressView()->progress(), 0.0) << progress;
        EXPECT_FALSE(cell.isFollowingProgress()) << progress;
    }
    EXPECT_FALSE(cell.downloadProgressView()->isHidden());
    report(0.35);
    EXPECT_TRUE(TestWait::until([&] { return qAbs(cell.downloadProgressView()->progress() - 0.35) < 0.001; }));
    EXPECT_TRUE(cell.isFollowingProgress());
    report(0.4);
    EXPECT_TRUE(TestWait::until([&] { return qAbs(cell.downloadProgressView()->progress() - 0.4) < 0.001; })) << "every value once following";
    report(1.0);
    EXPECT_TRUE(TestWait::until([&] { return !cell.isFollowingProgress(); }));
    // The finished item refreshes the tile.
    EXPECT_TRUE(TestWait::until([&] { return OVDocumentGridViewCell::pendingRefreshCount() == 0; }));
    // A new item starts from nothing.
    report(0.0);
    EXPECT_TRUE(TestWait::until([&] { return cell.downloadProgressView()->progress() == 0.0; }));

    QList<int> passes;
    // The observer is told how many tiles each pass refreshed. With 25 tiles waiting the passes
    // must be 10, 10 and 5, which keeps the screen responsive when many downloads end together.
    OVDocumentGridViewCell::setRefreshPassObserver([&](int count) { passes << count; });
    // The tiles have to stay alive while they wait in the shared queue, so they are owned here
    // until the test ends.
    std::vector<std::unique_ptr<OVDocumentGridViewCell>> cells;
    for (int i = 0; i < 25; ++i) {
        cells.push_back(std::make_unique<OVDocumentGridViewCell>());
        cells.back()->configure(loading, i, QIcon());
        cells.back()->enqueueRefreshAfterDownload();
    }
    ASSERT_TRUE(TestWait::until([&] { return OVDocumentGridViewCell::pendingRefreshCount() == 0; }));
    EXPECT_EQ(passes, QList<int>({10, 10, 5}));
    OVDocumentGridViewCell::setProgressSource({});
}

TEST_F(DocumentSplitViewTest, ATapOpensADownloadedDocumentInTheReaderAndConfirmRecordsAndClosesIt)
{
    const QString manual = QStringLiteral("/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf");
    // The tests with a real document use a manual from the system's packages and are skipped where
    // it is not installed.
    if (!QFile::exists(manual))
        GTEST_SKIP() << "no PDF manual on this machine";
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    // Four documents for four outcomes: one that opens in the reader, one not downloaded, one
    // marked as downloaded whose file is missing, and one of a kind the app does not show itself.
    // The letters in front keep them in this order in the grid.
    Document *manualDocument = addDocument(QStringLiteral("a-manual"));
    manualDocument->setConfirmationRequired(1);
    manualDocument->setAppType(QStringLiteral("Interaction"));
    addDocument(QStringLiteral("b-missing"), false);
    addDocument(QStringLiteral("c-gone"));
    Document *sheet = addDocument(QStringLiteral("d-sheet"));
    sheet->setFileName(QStringLiteral("d-sheet.odt"));
    save();
    // QFile::copy does not create folders and does not overwrite, so the documents folder must
    // exist and the target must not.
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    ASSERT_TRUE(QFile::copy(manual, manualDocument->lastVersion()->filePath()));
    QFile sheetFile(sheet->lastVersion()->filePath());
    ASSERT_TRUE(sheetFile.open(QIODevice::WriteOnly));
    sheetFile.write("not run, only opened");
    sheetFile.close();

    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    ASSERT_EQ(grid->documents().size(), 4);
    // Looks the tile up anew for each use. Tiles are reused, so a pointer kept across a reload
    // could belong to another document.
    auto tile = [&](const char *id) { return grid->cellForDocument(CoreDataHelper::documentById(QString::fromLatin1(id), context())); };

    // Not on the device, or marked downloaded without its file: nothing opens.
    UiEvents::click(tile("b-missing"));
    EXPECT_EQ(splitTestReader(split), nullptr) << "a document not on the device opens nothing";
    EXPECT_EQ(TestScreens::alertWithMessage(QStringLiteral("it has to be downloaded first")), nullptr);
    UiEvents::click(tile("c-gone"));
    EXPECT_EQ(splitTestReader(split), nullptr);
    OVAlertController *alert = TestScreens::alertWithMessage(QStringLiteral("Document cannot be opened, it has to be downloaded first"));
    ASSERT_NE(alert, nullptr);
    // Closed at once, so that a later search for an alert does not find this one.
    alert->close();
    // Another kind goes to the desktop's application and stamps the history.
    UiEvents::click(tile("d-sheet"));
    // The whole list is compared: one file was handed over, and neither of the two documents
    // tapped before it was.
    EXPECT_EQ(handedToDesktop, QStringList{sheet->lastVersion()->filePath()});
    EXPECT_EQ(sheet->favorite()->lastOpened(), now);

    // The manual opens in the reader, over the split screen, with the way back shown.
    UiEvents::click(tile("a-manual"));
    PVViewController *reader = splitTestReader(split);
    ASSERT_NE(reader, nullptr);
    // The reader knows its document just as a PDF. The cast reaches the class that also remembers
    // the version, which proves that it was opened from the store and not merely by path.
    auto *pdf = dynamic_cast<OVPDFDocument *>(reader->document().get());
    ASSERT_NE(pdf, nullptr);
    EXPECT_EQ(pdf->version(), manualDocument->lastVersion());
    EXPECT_GT(pdf->pageCount(), 1u);
    // The first page rendered, as the crew sees it.
    EXPECT_TRUE(TestWait::until([&] {
        PVPageView *page = reader->pageViewForPage(0);
        return page && !page->isRendering() && !page->backgroundImage().isNull();
    }, 20000));
    savePng(QStringLiteral("documentation-reader"));
    EXPECT_FALSE(split->splitViewNavigationController()->isNavigationBarHidden());
    EXPECT_EQ(manualDocument->favorite()->lastOpened(), now);
    EXPECT_TRUE(split->documentViewer()->isPDFViewerVisible());
    splitTestTapBack(split);
    // Leaving the screen is not enough; the viewer must also let go of its PDF controller. The
    // stack's bar hides again, as the split screen brings its own.
    EXPECT_TRUE(TestWait::until([&] { return !split->documentViewer()->pdfController(); }));
    EXPECT_TRUE(split->splitViewNavigationController()->isNavigationBarHidden());
    EXPECT_EQ(split->splitViewNavigationController()->topViewController(), split);

    // Forced confirmation of an "Interaction" document: read first, then confirm.
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("forceConfirmation"));
    // With no last opening and a version changed yesterday the document counts as unread. Under
    // forced confirmation the button on the tile then opens the document, and no alert may appear.
    manualDocument->favorite()->setLastOpened(QDateTime());
    manualDocument->lastVersion()->setModifiedDate(now.addDays(-1));
    save();
    UiEvents::click(tile("a-manual")->confirmButton());
    EXPECT_EQ(splitTestConfirmationAlert(), nullptr);
    ASSERT_NE(splitTestReader(split), nullptr) << "not read since the last synchronisation: it opens";
    // The reader asks for the confirmation once read: the PDF controls' alert, its cancel last.
    split->showConfirmationAlertForDocument(manualDocument);
    // The alert deletes itself after it was answered. A QPointer turns null at that moment, which
    // is what the waits below look for.
    QPointer<PVAlertView> later = splitTestConfirmationAlert();
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->message().contains(QStringLiteral("Manual a-manual")));
    EXPECT_TRUE(later->message().contains(QStringLiteral("\r\n")));
    EXPECT_EQ(splitTestAlertButtonTitles(later), (QStringList{QStringLiteral("Confirm"), QStringLiteral("Later")}));
    const QList<QPushButton *> alertButtons = later->findChildren<QPushButton *>();
    ASSERT_EQ(alertButtons.size(), 2);
    // Checks that the two buttons do not lie over each other, which their texts and sizes alone
    // would not reveal.
    EXPECT_FALSE(alertButtons.at(0)->geometry().intersects(alertButtons.at(1)->geometry())) << "each button has its own place";
    for (QPushButton *button : alertButtons) {
        EXPECT_GE(button->width(), 44) << button->text().toStdString();
        EXPECT_GE(button->height(), 44) << button->text().toStdString();
    }
    // "Later" only closes it: nothing recorded, the reader stays.
    splitTestClickAlertButton(later, QStringLiteral("Later"));
    EXPECT_TRUE(TestWait::until([&] { return later.isNull(); }));
    EXPECT_FALSE(manualDocument->lastVersion()->localConfirmationDate().isValid());
    EXPECT_NE(splitTestReader(split), nullptr);
    // "Confirm" records it and closes the reader.
    split->showConfirmationAlertForDocument(manualDocument);
    QPointer<PVAlertView> confirm = splitTestConfirmationAlert();
    ASSERT_NE(confirm, nullptr);
    // The folder of this picture is used for the one of the alert, which is a separate window and
    // gets its own file.
    const QString tabPng = savePng(QStringLiteral("documentation-read-confirmation"));
    confirm->grab().save(QFileInfo(tabPng).dir().filePath(QStringLiteral("read-confirmation-alert.png")));
    splitTestClickAlertButton(confirm, QStringLiteral("Confirm"));
    // Checked without letting events run: the date has to be in the store's object before the
    // alert and the reader go away. Closing comes later, through the event loop, and is waited
    // for.
    EXPECT_TRUE(manualDocument->lastVersion()->localConfirmationDate().isValid()) << "recorded before the reader closes";
    EXPECT_TRUE(TestWait::until([&] { return confirm.isNull(); }));
    EXPECT_TRUE(TestWait::until([&] { return splitTestReader(split) == nullptr && !split->documentViewer()->pdfController(); }));
    EXPECT_EQ(split->splitViewNavigationController()->topViewController(), split);
}

TEST_F(DocumentSplitViewTest, AnEpubDocumentOpensInTheBookReaderWhoseConfirmRecordsTheReading)
{
    const QString manual = QStringLiteral("/usr/share/doc/live-manual/epub/live-manual.en.epub");
    if (!QFile::exists(manual))
        GTEST_SKIP() << "no ePub manual on this machine";
    // Connects the screens as the app itself does, the book reader among them. Without it a book
    // goes to the desktop, as the end of this test shows after clearing the opener.
    OVAppRoot::fillSeams();
    QDir().mkpath(OVPathUtilities::orvantaEpubViewerFolderPath());
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    // Both books differ only in whether they must be confirmed. Being not exportable is what turns
    // off the reader's sharing, checked further down.
    const auto addBook = [&](const char *id, bool mustConfirm) {
        Document *book = addDocument(QString::fromLatin1(id));
        book->setFileName(QString::fromLatin1(id) + QStringLiteral(".epub"));
        book->setAppType(QStringLiteral("ePub"));
        book->setIsExportable(0);
        book->setConfirmationRequired(mustConfirm ? 1 : 0);
        return book;
    };
    Document *toConfirm = addBook("a-live", true);
    Document *plain = addBook("b-live", false);
    save();
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    for (Document *book : {toConfirm, plain})
        ASSERT_TRUE(QFile::copy(manual, book->lastVersion()->filePath()));

    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    OVNavigationController *navigation = split->splitViewNavigationController();
    // The reader, its pages and its bar items are asked for through these small functions each
    // time, because opening, confirming and going back change what they return.
    const auto reader = [&] { return qobject_cast<BookReaderContainer *>(navigation->topViewController()); };
    const auto showsFirstChapter = [&] {
        return TestWait::until([&] {
            BookReaderCenter *center = reader() ? reader()->center() : nullptr;
            BookReaderPage *page = center ? center->currentReaderPage() : nullptr;
            // The web page loads on its own time, so the number alone is not enough: the page must
            // exist, be loaded and be the first. The limit of a minute includes unpacking the
            // book.
            return page && page->isLoaded() && center->currentPageNumber() == 1;
        }, 60000);
    };
    const auto leftItems = [&] {
        QStringList names;
        for (QAction *action : OVNavigationItem::navigationItemOf(reader())->leftBarButtonItems())
            names << action->objectName();
        return names;
    };
    const auto passConfirmDelay = [&] {
        // The Confirm button appears after a delay. Moving the test's clock 10 ms past it and
        // announcing the change makes it due at once, without waiting in real time.
        now = now.addMSecs(OVBookReader::confirmButtonDelayMs + 10);
        OVClock::timeDidChange();
    };

    // A tap on the tile: the book reader over the tab, not the desktop's application.
    UiEvents::click(grid->cellForDocument(toConfirm));
    ASSERT_NE(reader(), nullptr);
    EXPECT_TRUE(handedToDesktop.isEmpty());
    EXPECT_EQ(reader()->epubPath(), toConfirm->lastVersion()->filePath());
    EXPECT_FALSE(reader()->readerConfig()->allowSharing) << "not exportable";
    EXPECT_EQ(toConfirm->favorite()->lastOpened(), now);
    ASSERT_TRUE(showsFirstChapter());
    // Unpacked into the version's working folder.
    EXPECT_TRUE(QFileInfo(reader()->bookFolder()).isDir());
    // Unpacking must stay inside the working folder of this version, so that two documents or two
    // versions do not share their pages.
    EXPECT_TRUE(reader()->bookFolder().startsWith(toConfirm->lastVersion()->workingFolder().toLocalFile()));
    passConfirmDelay();
    ASSERT_TRUE(TestWait::until([&] { return leftItems().size() == 2; })) << leftItems().join(u',').toStdString();
    EXPECT_EQ(leftItems(), (QStringList{"confirmButton", "tocBarButton"}));
    // While the confirmation is open the Confirm button takes the place of the way back. Once
    // confirmed, the button goes and the way back returns, which is checked after the alert.
    EXPECT_TRUE(OVNavigationItem::navigationItemOf(reader())->hidesBackButton());
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // Day, then night, each switched to as the crew switches.
    if (themes->isDayMode())
        themes->nextTheme();
    // The check above moves a day theme on to night, so the first switch in the loop leads to day
    // and the second to night. The file names, chosen by the round, depend on this order.
    for (int round = 0; round < 2; ++round) {
        themes->nextTheme();
        split->updateColorScheme();
        // The restyled app polishes the page's widgets again, web views included.
        TestWait::processEventsFor(400);
        const QString png = savePng(round == 0 ? QStringLiteral("documentation-epub-confirm-day") : QStringLiteral("documentation-epub-confirm-night"));
        // The window's grab can keep the web view's last frame around it: the reader and the tab bar each.
        reader()->grab().save(QString(png).replace(QStringLiteral(".png"), QStringLiteral("-reader.png")));
        tabs->tabBar()->grab().save(QString(png).replace(QStringLiteral(".png"), QStringLiteral("-tabs.png")));
    }

    // Confirm, as a finger takes it: the read-confirmation alert; its Confirm records the reading.
    QAction *confirm = nullptr;
    // The items are searched again here and not taken from an earlier list, since the bar may have
    // been rebuilt by the theme changes.
    for (QAction *action : OVNavigationItem::navigationItemOf(reader())->leftBarButtonItems())
        if (action->objectName() == QLatin1String("confirmButton"))
            confirm = action;
    ASSERT_NE(confirm, nullptr);
    QWidget *confirmButton = navigation->widgetForBarButtonItem(confirm);
    ASSERT_NE(confirmButton, nullptr);
    UiEvents::click(confirmButton);
    QPointer<PVAlertView> alert;
    // The alert found is kept while the condition is tested, and the QPointer later tells when it
    // has been deleted.
    ASSERT_TRUE(TestWait::until([&] { return (alert = splitTestConfirmationAlert()) != nullptr; }));
    EXPECT_TRUE(alert->message().contains(QStringLiteral("Manual a-live")));
    EXPECT_EQ(splitTestAlertButtonTitles(alert), (QStringList{QStringLiteral("Confirm"), QStringLiteral("Later")}));
    const QString tabPng = savePng(QStringLiteral("documentation-epub-confirm-alert"));
    alert->grab().save(QFileInfo(tabPng).dir().filePath(QStringLiteral("epub-read-confirmation-alert.png")));
    splitTestClickAlertButton(alert, QStringLiteral("Confirm"));
    EXPECT_TRUE(TestWait::until([&] { return alert.isNull(); }));
    EXPECT_TRUE(toConfirm->lastVersion()->localConfirmationDate().isValid());
    EXPECT_FALSE(toConfirm->needsToBeConfirmed().toBool());
    // Unlike the PDF reader, which closes after its confirmation, the book stays open and just
    // changes its bar.
    EXPECT_NE(reader(), nullptr) << "the book stays open";
    EXPECT_EQ(leftItems(), QStringList{"tocBarButton"});
    EXPECT_FALSE(OVNavigationItem::navigationItemOf(reader())->hidesBackButton());
    themes->switchToDefaultTheme();
    split->updateColorScheme();
    splitTestTapBack(split);
    EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() == split; }));

    // A book without confirmation: no Confirm, the way back beside the reader's items.
    UiEvents::click(grid->cellForDocument(plain));
    ASSERT_NE(reader(), nullptr);
    ASSERT_TRUE(showsFirstChapter());
    // The delay is passed here too. Otherwise a missing Confirm button would prove nothing, as it
    // might merely not be due yet.
    passConfirmDelay();
    TestWait::processEventsFor(50);
    EXPECT_EQ(leftItems(), QStringList{"tocBarButton"});
    EXPECT_FALSE(OVNavigationItem::navigationItemOf(reader())->hidesBackButton());
    EXPECT_FALSE(plain->lastVersion()->localConfirmationDate().isValid());
    splitTestTapBack(split);
    EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() == split; }));

    // Without the app's book reader an ePub still goes to the desktop.
    OVDocumentViewer::setBookOpener({});
    UiEvents::click(grid->cellForDocument(plain));
    // The list was empty until now, so this also shows that neither book was given to the desktop
    // while the app had its own reader.
    EXPECT_EQ(handedToDesktop, QStringList{plain->lastVersion()->filePath()});
}

TEST_F(DocumentSplitViewTest, FavouritesAndLinksOpenADocumentAtItsPageAFolderOnceTheGridIsThereAndOnlyOfferedModes)
{
    const QString manual = QStringLiteral("/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf");
    if (!QFile::exists(manual))
        GTEST_SKIP() << "no PDF manual on this machine";
    Folder *library = Folder::insertNewObjectInContext(context());
    library->setFolderID(QStringLiteral("lib"));
    Folder *charts = Folder::insertNewObjectInContext(context());
    charts->setFolderID(QStringLiteral("charts"));
    // Charts lies inside the library. A link carries the whole path from the top, and the folder
    // that becomes active is the last one of it.
    charts->setParentFolder(library);
    Document *document = addDocument(QStringLiteral("linked-manual"));
    save();
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    ASSERT_TRUE(QFile::copy(manual, document->lastVersion()->filePath()));
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setDocumentationLastViewMode(1);
    // Leaves mode 9 out of the offered ones, so that a link asking for it can be refused below.
    preferences->setObject(QVariantList{0, 1, 2}, QStringLiteral("documentationViewFilter"));

    // A folder handed in before the grid was ever shown waits for it.
    {
        auto *hidden = new OVDocumentSplitViewController;
        // The view mode changes at once, but the active folder has to wait: it stays null until
        // the screen is shown inside a navigation stack. Setting it earlier would have no grid to
        // act on.
        hidden->openWithModuleObject(OVModuleObjectFolder({library, charts}, std::nullopt, 0));
        EXPECT_EQ(hidden->documentManager()->activeFolder(), nullptr);
        EXPECT_EQ(preferences->documentationLastViewMode(), 0);
        OVNavigationController navigation(hidden);
        navigation.resize(1180, 820);
        navigation.show();
        EXPECT_TRUE(TestWait::until([&] { return hidden->documentManager()->activeFolder() == charts; }));
    }

    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    // A mode the filter list does not offer is refused; the link's search still runs.
    split->openWithModuleObject(OVModuleObjectFolder({}, QStringLiteral("linked"), 9));
    OVAlertController *refused = TestScreens::alertTitled(QStringLiteral("Documentation filter does not exist"));
    ASSERT_NE(refused, nullptr);
    EXPECT_TRUE(refused->message().isEmpty());
    refused->close();
    // The refused mode leaves the stored one alone. It is still 0 from the folder link above,
    // although the tab was opened anew in between.
    EXPECT_EQ(preferences->documentationLastViewMode(), 0);
    EXPECT_TRUE(TestWait::until([&] { return split->documentGridViewController()->searchBar()->text() == QStringLiteral("linked"); }));

    // A PDF opens in the reader at the link's page (counted from zero here).
    split->openWithModuleObject(OVModuleObjectDocumentation(document, {std::nullopt, 2, std::nullopt, std::nullopt, std::nullopt}));
    // Checked right after the call, so the reader must be on the stack before openWithModuleObject
    // returns. The page it scrolls to may come later and is waited for.
    PVViewController *reader = splitTestReader(split);
    ASSERT_NE(reader, nullptr);
    // In a landscape window pages show in pairs: the page is one of the pair on screen.
    EXPECT_TRUE(TestWait::until([&] { return reader->calculatedVisiblePageNumbers().contains(2u); }));
    EXPECT_EQ(document->favorite()->lastOpened(), now);
}

TEST_F(DocumentSplitViewTest, TheDesktopIsNeverHandedAFileThatWouldRun)
{
    QTemporaryDir folder;
    const struct
    {
        // Name and content are varied separately. The one called disguised.pdf has a harmless
        // ending and the content of a desktop launcher, and marked.txt has plain text but the
        // executable bit; both must be refused, so neither the ending nor the content alone
        // decides.
        const char *name;
        // A byte array with an explicit length, as the program case starts with control bytes. Its
        // literal is split after "\x7f" because the E that follows would otherwise be read as
        // another hexadecimal digit; the seven bytes are that one, E, L, F and three more.
        QByteArray content;
        bool executable;
        bool opens;
    } cases[] = {
        {"notes.txt", "plain notes", false, true},
        {"chart.png", QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"), false, true},
        {"launcher.desktop", "[Desktop Entry]\nType=Application\nExec=sh\n", false, false},
        {"disguised.pdf", "[Desktop Entry]\nType=Application\nExec=sh\n", false, false},
        {"install.sh", "#!/bin/sh\necho\n", false, false},
        {"program", QByteArray("\x7f" "ELF\x02\x01\x01", 7), false, false},
        {"marked.txt", "plain notes", true, false},
    };
    for (const auto &c : cases) {
        const QString path = folder.filePath(QString::fromLatin1(c.name));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        file.close();
        // The permission is added after the file is written and closed, so this case differs from
        // notes.txt just by the executable bit.
        if (c.executable)
            file.setPermissions(file.permissions() | QFile::ExeOwner);
        // Cleared per case, so the size tells about this file alone. Both the returned value and
        // what really reached the handler are compared.
        handedToDesktop.clear();
        EXPECT_EQ(OVURLOpener::openFile(path), c.opens) << c.name;
        EXPECT_EQ(handedToDesktop.size(), c.opens ? 1 : 0) << c.name;
    }
    // A link to a document is not followed.
    const QString target = folder.filePath(QStringLiteral("notes.txt"));
    const QString link = folder.filePath(QStringLiteral("link.txt"));
    // The link points to the same text file that was accepted above under its own name. What is
    // refused is therefore the link and not its target. A folder is refused as well.
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_FALSE(OVURLOpener::openFile(link));
    EXPECT_FALSE(OVURLOpener::openFile(folder.path()));
}

// Types the text into the widget key by key.
void splitTestType(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        // The key code is 0 and the character travels in the event's text, which is what a line
        // edit inserts. Press and release are delivered before the next character, so the field
        // changes step by step as it does under a user's typing.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// The entries of the grid's open document menu.
QStringList splitTestMenuEntries(OVDocumentGridViewController *grid)
{
    QStringList titles;
    // No open menu gives an empty list and no failure, so a check for a missing entry should first
    // make sure that the menu is there.
    if (!grid->contextMenuController())
        return titles;
    // Separators and the title line are actions of the menu too. They are left out, so that the
    // list holds the entries a user can choose.
    for (QAction *action : grid->contextMenuController()->alertController()->actions())
        if (!action->isSeparator() && action->objectName() != QLatin1String("contextMenuTitle"))
            titles << action->text();
    return titles;
}

TEST_F(DocumentSplitViewTest, OpenContainingFolderFromASearchEndsInFolderViewWithTheParentActive)
{
    Folder *library = Folder::insertNewObjectInContext(context());
    library->setFolderID(QStringLiteral("lib"));
    Folder *charts = Folder::insertNewObjectInContext(context());
    charts->setFolderID(QStringLiteral("charts"));
    charts->setParentFolder(library);
    Document *chart = addDocument(QStringLiteral("approach-chart"));
    chart->setMarkedByUserAsOld(2);
    chart->setParentFolder(charts);
    save();
    // Starts outside folder view, so that the change to mode 0 below can be seen to come from the
    // menu entry.
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(2);
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    splitTestType(grid->searchBar(), QStringLiteral("approach"));
    // The text stands for the search's pause before the list is filtered.
    now = now.addMSecs(OVDocumentGridSearch::filterDelayMilliseconds + 100);
    OVClock::timeDidChange();
    ASSERT_TRUE(TestWait::until([&] { return grid->documents().size() == 1 && grid->cellForDocument(chart); }));

    // A long press on the tile, as a finger would.
    OVDocumentGridViewCell *cell = grid->cellForDocument(chart);
    // The press is held until the menu is there, because it is the duration that makes it a long
    // press. Releasing earlier would be an ordinary tap on the document.
    UiEvents::press(cell, QPointF(cell->width() / 2.0, cell->height() / 2.0));
    ASSERT_TRUE(TestWait::until([&] { return grid->contextMenuController() != nullptr; }));
    UiEvents::release(cell, QPointF(cell->width() / 2.0, cell->height() / 2.0));
    EXPECT_TRUE(splitTestMenuEntries(grid).contains(QStringLiteral("Open containing folder")));
    for (QAction *action : grid->contextMenuController()->alertController()->actions())
        if (action->text() == QLatin1String("Open containing folder"))
            action->trigger();
    EXPECT_TRUE(TestWait::until([&] { return split->documentManager()->activeFolder() == charts; }));
    EXPECT_EQ(OVPreferences::sharedInstance()->documentationLastViewMode(), 0);
    EXPECT_TRUE(TestWait::until([&] { return split->isContentsVisible(); }));
    // The search must end with the jump, otherwise the folder would open with the old text still
    // filtering it.
    EXPECT_TRUE(grid->searchBar()->text().isEmpty());

    // In folder view only while searching; never in the read-confirmation module.
    grid->reloadNow();
    // In folder view without a search the user already is in the containing folder, so the entry
    // would lead nowhere. As soon as a search shows documents from elsewhere, it is offered again.
    EXPECT_FALSE(grid->canOpenContainingFolder());
    splitTestType(grid->searchBar(), QStringLiteral("chart"));
    now = now.addMSecs(OVDocumentGridSearch::filterDelayMilliseconds + 100);
    OVClock::timeDidChange();
    EXPECT_TRUE(TestWait::until([&] { return grid->canOpenContainingFolder(); }));
    OVPreferences::sharedInstance()->setConfirmationLastViewMode(6);
    OVDocumentSplitViewController confirmation(QStringLiteral("ConfirmationModule"));
    EXPECT_FALSE(confirmation.documentGridViewController()->canOpenContainingFolder());

    // The icon of a PDF is the declared or the desktop's PDF icon, and some icon for any kind.
    EXPECT_FALSE(grid->iconForDocument(chart).isNull());
    // The file name is changed in memory to an ending that no application declares, which leads
    // the icon lookup to its fallback. Nothing is saved.
    chart->setFileName(QStringLiteral("notes.unknownkind"));
    EXPECT_FALSE(grid->iconForDocument(chart).isNull());
}

TEST_F(DocumentSplitViewTest, ASynchronisationHidesTheSearchWhileItRunsAndALogoutEmptiesTheGrid)
{
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    addDocument(QStringLiteral("before"));
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    ASSERT_EQ(grid->documents().size(), 1);

    // Waiting already shows the refresh control, and the search field stays until the run really
    // starts. When it has finished both go back to how they were.
    synchronization.setSyncState(OVSyncStateWaiting);
    EXPECT_TRUE(TestWait::until([&] { return grid->refreshControl()->isVisibleTo(grid); }));
    synchronization.setSyncState(OVSyncStateSynchronizing);
    EXPECT_TRUE(TestWait::until([&] { return grid->searchBar()->isHidden(); }));
    // What the run brings shows once it has ended.
    addDocument(QStringLiteral("during"));
    save();
    synchronization.setSyncState(OVSyncStateFinished);
    EXPECT_TRUE(TestWait::until([&] { return !grid->searchBar()->isHidden() && !grid->refreshControl()->isVisibleTo(grid); }));
    EXPECT_TRUE(TestWait::until([&] { return grid->documents().size() == 2; }));
    // The mode of the run must be back at 0 at its end, so that the next synchronisation does not
    // take over the kind of the last one.
    EXPECT_EQ(synchronization.docSyncMode(), 0);

    // A pull at the top of the grid asks to synchronise: signed out, it says so.
    TestScreens::pullDown(grid->collectionView()->viewport(), 120);
    OVAlertController *signIn = TestScreens::alertWithMessage(QStringLiteral("Please sign in to synchronize."));
    ASSERT_NE(signIn, nullptr);
    signIn->close();

    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("OVUserDidLogoutNotification"));
    // Both are checked because an empty document list does not by itself prove that the old tiles
    // have left the screen.
    EXPECT_TRUE(TestWait::until([&] { return grid->documents().isEmpty() && grid->visibleCells().isEmpty(); }));
}

// A versions screen that only records which document it was made for.
class SplitTestVersionsScreen : public QWidget, public OVDocumentPaneScreen
{
public:
    explicit SplitTestVersionsScreen(Document *shown) : document(shown) {}
    QWidget *paneWidget() override { return this; }
    void setDocumentManager(OVDocumentManager *) override {}
    void setConfigurator(const std::shared_ptr<OVDocumentViewControllerConfigurator> &) override {}
    Document *document;
};

TEST_F(DocumentSplitViewTest, TheListLayoutShowsFullWidthRowsThatOpenAndTellTheirVersions)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setDocumentationLastViewMode(1);
    preferences->setDocumentationViewColumn(QStringLiteral("List"));
    // Forty rows are more than fit, so rows must be reused while scrolling. The number is written
    // with two digits because names are sorted as text: "row-02" comes before "row-10", while
    // "row-2" would not. Rows 1, 5, 9 and so on are not downloaded, and the priorities run through
    // 0 to 3.
    for (int i = 0; i < 40; ++i)
        addDocument(QStringLiteral("row-%1").arg(i, 2, 10, QLatin1Char('0')), i % 4 != 1)->setPriority(i % 4);
    save();
    QList<Document *> versionsAskedFor;
    // The maker is called once per opened versions screen and notes the document it gets. It is
    // static and refers to a local list, so it is cleared again before the test ends.
    OVDocumentPaneScreens::setVersionsScreenMaker([&](Document *document, const QIcon &) {
        versionsAskedFor << document;
        return new SplitTestVersionsScreen(document);
    });
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    OVCollectionView *list = grid->collectionView();
    EXPECT_FALSE(grid->isGridLayout());
    EXPECT_TRUE(grid->visibleCells().isEmpty()) << "no tiles in the list layout";
    const QList<OVCollectionViewCell *> rows = list->visibleCells();
    ASSERT_GT(rows.size(), 3);
    EXPECT_LT(rows.size(), 40) << "rows only for what is in view";
    for (OVCollectionViewCell *row : rows) {
        EXPECT_EQ(row->width(), list->viewport()->width());
        EXPECT_GE(row->height(), 44);
    }
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int round = 0; round < 2; ++round) {
        savePng(themes->currentTheme() == themes->dayTheme() ? QStringLiteral("documentation-list-day") : QStringLiteral("documentation-list-night"));
        // The row's info accessory stands out from the row as its title does, in either theme.
        auto *first = qobject_cast<OVDocumentViewListCell *>(rows.first());
        ASSERT_NE(first, nullptr);
        const QImage row = first->grab().toImage();
        // Measures how much a part of the row stands out: for each of its pixels the differences
        // in red, green and blue from the background are added up, and the largest sum is
        // returned. The background is taken from the middle of the row's top edge, where neither
        // text nor button lies.
        auto strongest = [&](const QWidget *part) {
            const QColor ground = row.pixelColor(row.width() / 2, 1);
            // The part's own coordinates are moved into those of the row and cut at its edge,
            // since pixels outside the picture cannot be read.
            const QRect area = QRect(part->mapTo(first, QPoint()), part->size()).intersected(row.rect());
            int most = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x) {
                    const QColor pixel = row.pixelColor(x, y);
                    most = std::max(most, std::abs(pixel.red() - ground.red()) + std::abs(pixel.green() - ground.green())
                                              + std::abs(pixel.blue() - ground.blue()));
                }
            return double(most);
        };
        // The accessory needs more than 0.8 of the title's contrast. With 450 for the title, 400
        // for the button gives 0.89 and passes, while 300 gives 0.67 and fails, as a dark symbol
        // on a dark row would.
        EXPECT_GT(strongest(first->accessoryView()) / strongest(first->contentView()->displayNameLabel()), 0.8) << round;
        themes->nextTheme();
        split->updateColorScheme();
    }
    themes->switchToDefaultTheme();

    // The info accessory of a row scrolled into view tells the versions of that row's document.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // After scrolling to the end the last visible row belongs to row-39. It was probably used for
    // another document before, so the info button must look up its document when it is tapped and
    // not keep the first one.
    auto *last = qobject_cast<OVDocumentViewListCell *>(list->visibleCells().last());
    ASSERT_NE(last, nullptr);
    auto *info = qobject_cast<QToolButton *>(last->accessoryView());
    ASSERT_NE(info, nullptr);
    EXPECT_GE(info->width(), 44);
    EXPECT_GE(info->height(), 44);
    UiEvents::click(info);
    ASSERT_EQ(versionsAskedFor.size(), 1);
    EXPECT_EQ(versionsAskedFor.first()->fileID(), QStringLiteral("row-39"));
    // Takes the recorded screen off the stack again, so that the split screen is on top for the
    // layout changes that follow.
    split->splitViewNavigationController()->popToRootViewControllerAnimated(false);
    OVDocumentPaneScreens::setVersionsScreenMaker({});

    // The grid choice switches to tiles and back, replacing what shows.
    preferences->setDocumentationViewColumn(QStringLiteral("Grid"));
    EXPECT_TRUE(TestWait::until([&] { return !grid->visibleCells().isEmpty(); }));
    for (OVCollectionViewCell *cell : list->visibleCells())
        EXPECT_NE(qobject_cast<OVDocumentGridViewCell *>(cell), nullptr);
    preferences->setDocumentationViewColumn(QStringLiteral("List"));
    EXPECT_TRUE(TestWait::until([&] { return grid->visibleCells().isEmpty() && !list->visibleCells().isEmpty(); }));
    // Cells of the other layout may be kept as children for later use, so their number does not
    // matter. They just have to be hidden; findChildren is limited to direct children because the
    // cells sit right in the viewport.
    for (QWidget *child : list->viewport()->findChildren<OVDocumentGridViewCell *>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(child->isHidden()) << "no tile stays on screen under the rows";
}

TEST_F(DocumentSplitViewTest, TheListFollowsDocumentsABackgroundSaveDeletesWhileItShows)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setDocumentationLastViewMode(1);
    preferences->setDocumentationViewColumn(QStringLiteral("List"));
    // Twelve documents, the odd ones with a confirmation due. The odd ones are also those that
    // survive the deletion, so the rows left over are the ones with a confirm button to refresh.
    for (int i = 0; i < 12; ++i)
        addDocument(QStringLiteral("row-%1").arg(i, 2, 10, QLatin1Char('0')))->setConfirmationRequired(i % 2);
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    OVCollectionView *list = grid->collectionView();
    ASSERT_EQ(grid->documents().size(), 12);
    ASSERT_TRUE(TestWait::until([&] { return list->visibleCells().size() >= 6; }));
    // The shown rows have their refreshes queued when a synchronisation deletes every other
    // document in its own context and saves.
    list->reloadData();
    std::unique_ptr<OVManagedObjectContext> child = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    child->performBlockAndWait([&] {
        // The last digit decides: 00, 02, 04, 06, 08 and 10 go, 01, 03, 05, 07, 09 and 11 stay.
        // The ids are read in the child context, whose objects are separate from those the rows
        // show.
        for (OVManagedObject *object : child->fetchObjectsForEntityName(Document::entityName()))
            if (static_cast<Document *>(object)->fileID().back().digitValue() % 2 == 0) {
                EXPECT_TRUE(child->deleteObject(object));
            }
        // An ASSERT inside the lambda leaves just the lambda. Whether the deletion arrived is seen
        // from the counts checked outside.
        ASSERT_TRUE(OVPersistency::sharedPersistency()->saveChildContext(child.get()));
    });
    // The child's save reaches the main context first and is written from there. Waiting until
    // that context has no changes left makes sure the whole way is done before the rows are looked
    // at.
    ASSERT_TRUE(TestWait::until([&] { return !context()->hasChanges(); }, 10000));
    OVThemeManager::sharedThemeManager()->nextTheme();
    split->updateColorScheme();
    TestWait::processEventsFor(250);

    ASSERT_EQ(grid->documents().size(), 6);
    QStringList shown;
    for (OVCollectionViewCell *cell : list->visibleCells()) {
        auto *row = qobject_cast<OVDocumentViewListCell *>(cell);
        ASSERT_NE(row, nullptr);
        // A row whose document was deleted gives null here. All rows in view must have been
        // refilled with one of the six that remain, and their texts are compared as well, since a
        // correct pointer could still stand beside an old name.
        ASSERT_NE(row->document(), nullptr) << "every row shows a document still stored";
        EXPECT_TRUE(grid->documents().contains(row->document()));
        shown << row->contentView()->displayNameLabel()->text();
    }
    for (const QString &name : std::as_const(shown))
        EXPECT_TRUE(name.back().digitValue() % 2 == 1) << name.toStdString();
    EXPECT_EQ(shown.size(), 6);
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();

    // A tile left showing a document that a later save deletes (one in the reuse pool) refreshes
    // to no marks and hands nothing to the screen.
    Document *kept = grid->documents().first();
    kept->setConfirmationRequired(1);
    kept->setPriority(3);
    save();
    // This tile does not belong to the grid, so the grid's own update does not reach it. It stands
    // for a pooled tile that still remembers its last document, and it must find out by itself on
    // the refresh that this one is gone.
    OVDocumentGridViewCell tile;
    tile.resize(180, 190);
    tile.configure(kept, 0, QIcon());
    ASSERT_FALSE(tile.confirmButton()->isHidden());
    child->performBlockAndWait([&] {
        for (OVManagedObject *object : child->fetchObjectsForEntityName(Document::entityName()))
            EXPECT_TRUE(child->deleteObject(object));
        ASSERT_TRUE(OVPersistency::sharedPersistency()->saveChildContext(child.get()));
    });
    ASSERT_TRUE(TestWait::until([&] { return !context()->hasChanges(); }, 10000));
    tile.refreshContent();
    EXPECT_EQ(tile.document(), nullptr);
    EXPECT_TRUE(tile.confirmButton()->isHidden());
    EXPECT_TRUE(tile.borderView()->isHidden());
    EXPECT_FALSE(tile.isConfirmationOverdue());
    EXPECT_TRUE(grid->documents().isEmpty());
}

TEST_F(DocumentSplitViewTest, TheDocumentationTabDayAndNight)
{
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    // Every state of the tile table once: opaque or faded, new, favourite, confirmation due,
    // overdue or not yet downloaded, each priority, a download under way.
    const struct
    {
        const char *id;
        bool downloaded;
        int mark;
        bool favourite;
        int confirmation;
        int priority;
        // The last two members have defaults, so that the rows without a download or a date can
        // leave them out. A confirmByDays of 0 means no date at all, and -1 means due yesterday.
        bool downloading = false;
        int confirmByDays = 0;
    } states[] = {{"Aircraft Operations Manual", true, 1, false, 0, 0}, {"Quick Reference Handbook", true, 2, true, 0, 3},
                  {"Minimum Equipment List", false, 1, false, 0, 0},     {"Crew Bulletin 12", true, 1, false, 1, 2},
                  {"Route Manual", true, 2, false, 0, 1},                {"Safety Notice", false, 2, true, 1, 0},
                  {"Station Briefing", false, 1, false, 0, 0, true},     {"Crew Bulletin 13", true, 1, false, 1, 0, false, -1}};
    for (const auto &state : states) {
        Document *document = addDocument(QString::fromLatin1(state.id), state.downloaded);
        document->setMarkedByUserAsOld(state.mark);
        document->favorite()->setIsFavorite(state.favourite ? 1 : 0);
        document->setConfirmationRequired(state.confirmation);
        if (state.priority)
            document->setPriority(state.priority);
        if (state.downloading) {
            document->setIsDownloading(true);
            // 400 of 1000 bytes, so the ring has a part filled in the pictures.
            document->setFileSize(1000);
            document->setDownloadedBytes_(400);
        }
        if (state.confirmByDays)
            document->setConfirmBy(now.addDays(state.confirmByDays));
    }
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    const QList<OVDocumentGridViewCell *> tiles = split->documentGridViewController()->visibleCells();
    ASSERT_EQ(tiles.size(), 8);
    // Of the eight tiles exactly one shows the ring, "Station Briefing", and exactly one is
    // overdue, "Crew Bulletin 13". The other two with a confirmation have no date.
    EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](OVDocumentGridViewCell *t) { return !t->downloadProgressView()->isHidden(); }), 1);
    EXPECT_EQ(std::count_if(tiles.begin(), tiles.end(), [](OVDocumentGridViewCell *t) { return t->isConfirmationOverdue(); }), 1);
    // Every button a finger meets on the bar and on the tiles.
    QList<QAbstractButton *> targets;
    for (QToolButton *button : split->navigationBar()->findChildren<QToolButton *>())
        if (button->isVisible())
            targets << button;
    for (OVDocumentGridViewCell *tile : tiles) {
        // The info button is on each tile, the confirm button on the three whose document asks for
        // one. Hidden buttons are left out, as their size has no meaning for a finger.
        targets << tile->infoButton();
        if (!tile->confirmButton()->isHidden())
            targets << tile->confirmButton();
    }
    ASSERT_GE(targets.size(), 10);
    for (QAbstractButton *target : targets) {
        EXPECT_GE(target->width(), 44) << target->objectName().toStdString() << " " << target->text().toStdString();
        EXPECT_GE(target->height(), 44) << target->objectName().toStdString() << " " << target->text().toStdString();
    }
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    for (int round = 0; round < 2; ++round) {
        const bool day = themes->currentTheme() == themes->dayTheme();
        savePng(day ? QStringLiteral("documentation-grid-day") : QStringLiteral("documentation-grid-night"));
        themes->nextTheme();
        split->updateColorScheme();
    }
    OVThemeManager::sharedThemeManager()->switchToDefaultTheme();
}

} // namespace

namespace {
// The alert on screen with the title, or null.
OVAlertController *gridActionsAlert(const QString &title)
{
    // Finds a visible alert by its exact title, while the shared helpers used elsewhere in these
    // tests also search by message.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *alert = qobject_cast<OVAlertController *>(widget); alert && alert->isVisible() && alert->title() == title)
            return alert;
    return nullptr;
}

void gridActionsCloseAlerts()
{
    // topLevelWidgets() returns a list of its own, so closing windows during the loop does not
    // disturb it. The events afterwards give closed alerts the time to be deleted.
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (qobject_cast<OVAlertController *>(widget))
            widget->close();
    TestWait::processEventsFor(20);
}

// The picture picker the scanner shows where there is no camera.
QFileDialog *gridActionsPicker()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *picker = qobject_cast<QFileDialog *>(widget); picker && picker->isVisible() && picker->objectName() == QLatin1String("qrCodeReader"))
            return picker;
    return nullptr;
}

// Counts what the wrapper reports. Cancelling is kept apart from reading, so a test can tell that
// one did not cause the other.
struct GridActionsDelegate : OVQRCodeReaderWrapperDelegate
{
    QStringList scanned;
    int cancels = 0;
    void readerDidScanString(OVQRCodeReaderWrapper *, const QString &text, const QString &) override { scanned << text; }
    void readerDidCancel(OVQRCodeReaderWrapper *) override { ++cancels; }
};
}

TEST_F(DocumentSplitViewTest, TheBarOpensTheSheetWithTheStoredOrderStoresItsChoicesAndOpensTheEmptyReader)
{
    addDocument(QStringLiteral("a"));
    save();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // Descending order and mode 2 differ from what the fixture stores, so the sheet can show them
    // only by reading the preferences.
    preferences->setDocumentationSortOrder(2);
    preferences->setDocumentationLastViewMode(2);
    preferences->setIsQRCodeEnabled(true);
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    for (QToolButton *button : {grid->viewsButton(), grid->qrCodeReaderButton(), grid->pdfReaderButton()}) {
        EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
        EXPECT_GE(button->width(), 44);
        EXPECT_GE(button->height(), 44);
    }

    UiEvents::click(grid->viewsButton());
    OVDocumentGridFilterViewController *sheet = nullptr;
    // The sheet can be a window or a child of the shell, so all widgets are searched. The last
    // visible one found is kept for the checks after the wait.
    ASSERT_TRUE(TestWait::until([&] {
        const QList<QWidget *> all = QApplication::allWidgets();
        for (QWidget *widget : all)
            if (auto *found = qobject_cast<OVDocumentGridFilterViewController *>(widget); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    }));
    EXPECT_EQ(grid->sortController()->sortState()->sortOrder(), 2u);
    EXPECT_EQ(grid->sortController()->documentViewMode(), 2u);

    // No column and no view: only the order is stored; "List" and "Grid" switch the layout.
    grid->sortDidChange(QString(), 1, QString());
    EXPECT_EQ(preferences->documentationSortOrder(), 1);
    EXPECT_EQ(preferences->documentationSortColumn(), QStringLiteral("fileName"));
    EXPECT_EQ(preferences->documentationViewColumn(), QStringLiteral("Grid"));
    grid->sortDidChange(QStringLiteral("displayName"), 2, QStringLiteral("List"));
    EXPECT_EQ(preferences->documentationSortColumn(), QStringLiteral("displayName"));
    EXPECT_TRUE(TestWait::until([&] { return !grid->isGridLayout(); }));
    grid->sortDidChange(QString(), 2, QStringLiteral("Grid"));
    EXPECT_TRUE(TestWait::until([&] { return grid->isGridLayout(); }));

    // The reader item takes the sheet away and opens the reader without a document.
    UiEvents::click(grid->pdfReaderButton());
    EXPECT_TRUE(TestWait::until([&] { return !sheet || !sheet->isVisible(); }));
    // The reader opens without any document behind it; just its being on top of the stack is
    // checked.
    EXPECT_TRUE(TestWait::until([&] { return splitTestReader(split) != nullptr; }));

    // The confirmation module only sorts and filters; without the preference there is no scanner.
    preferences->setIsQRCodeEnabled(false);
    OVPreferences::sharedInstance()->setConfirmationLastViewMode(6);
    OVDocumentSplitViewController confirmation(QStringLiteral("ConfirmationModule"));
    confirmation.resize(1000, 700);
    confirmation.show();
    TestWait::processEventsFor(30);
    OVDocumentGridViewController *confirmationGrid = confirmation.documentGridViewController();
    // The sort button remains in this module while the reader and scanner buttons are hidden. The
    // scanner preference is turned off just above, so the missing scanner alone would not show
    // what the module does.
    EXPECT_TRUE(confirmationGrid->viewsButton()->isVisible());
    EXPECT_FALSE(confirmationGrid->pdfReaderButton()->isVisible());
    EXPECT_FALSE(confirmationGrid->qrCodeReaderButton()->isVisible());
}

TEST_F(DocumentSplitViewTest, AScannedPictureOpensInTheAppAsksBeforeTheWebRefusesFilesAndSearchesWords)
{
    addDocument(QStringLiteral("atr-72"));
    save();
    OVPreferences::sharedInstance()->setIsQRCodeEnabled(true);
    QStringList appLinks;
    // Links of the app's own scheme end here instead of being followed, and the list shows that
    // they reach neither the desktop nor the search.
    OVAppCoreServices::current().openAppURL = [&](const QUrl &url) { appLinks << url.toString(); };
    QStringList opened;
    // Replaces the fixture's handler, because web links are to be compared as whole addresses and
    // not as local files. TearDown clears it like the first one.
    OVURLOpener::setOpenHandler([&](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();

    QTemporaryDir pictures;
    // Makes a real picture with the qrencode tool, so the decoder is tested along with the
    // decision about the text. A missing tool is reported as a failure with the text it was meant
    // to encode.
    auto code = [&](const QString &name, const QString &text) {
        const QString path = pictures.filePath(name + QStringLiteral(".png"));
        QProcess qrencode;
        qrencode.start(QStringLiteral("qrencode"), {QStringLiteral("-s"), QStringLiteral("6"), QStringLiteral("-o"), path, text});
        EXPECT_TRUE(qrencode.waitForFinished(30000) && qrencode.exitCode() == 0) << "qrencode " << text.toStdString();
        return path;
    };
    // Scans a picture through the bar's button and the picker, as the user picks a file.
    auto scan = [&](const QString &path) {
        // Alerts of the previous scan are closed first. Otherwise the search for the next message
        // could find an old one and pass too early.
        gridActionsCloseAlerts();
        UiEvents::click(grid->qrCodeReaderButton());
        QFileDialog *picker = nullptr;
        EXPECT_TRUE(TestWait::until([&] { return (picker = gridActionsPicker()) != nullptr; }));
        if (!picker)
            return;
        if (path.isEmpty()) {
            picker->reject();
        } else {
            picker->selectFile(path);
            // accept() is protected in QFileDialog, so it is called by name through the
            // meta-object. That takes the same way as the dialog's own button, with the file
            // selected above. An empty path stands for the user's cancel.
            QMetaObject::invokeMethod(picker, "accept");
        }
        TestWait::processEventsFor(40);
    };

    // The bar and the scanner in file mode, in both themes.
    {
        const QString folder = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
        QDir().mkpath(folder);
        OVThemeManager *themes = OVThemeManager::sharedThemeManager();
        // The name of the theme is read before the pictures are made and the theme changed after
        // the picker is closed, so both files of a pass show the same theme.
        for (int theme = 0; theme < 2; ++theme) {
            const QString name = themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night");
            UiEvents::click(grid->qrCodeReaderButton());
            QFileDialog *picker = nullptr;
            ASSERT_TRUE(TestWait::until([&] { return (picker = gridActionsPicker()) != nullptr; }));
            TestWait::processEventsFor(60);
            EXPECT_TRUE(tabs->grab().toImage().save(QStringLiteral("%1/grid-bar-%2.png").arg(folder, name)));
            EXPECT_TRUE(picker->grab().toImage().save(QStringLiteral("%1/qr-scanner-file-%2.png").arg(folder, name)));
            picker->reject();
            TestWait::processEventsFor(30);
            themes->nextTheme();
        }
    }

    scan(code(QStringLiteral("app"), QStringLiteral("orvanta://documentation/Manuals/atr-72.pdf?page=3")));
    EXPECT_EQ(appLinks, QStringList{QStringLiteral("orvanta://documentation/Manuals/atr-72.pdf?page=3")});
    EXPECT_TRUE(TestWait::until([&] { return !grid->qrCodeReaderWrapper()->qrCoderReader()->isVisible(); }));

    scan(code(QStringLiteral("web"), QStringLiteral("https://operator.example/bulletin")));
    OVAlertController *ask = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (ask = gridActionsAlert(QStringLiteral("Open the scanned link?"))) != nullptr; }));
    EXPECT_EQ(ask->message(), QStringLiteral("https://operator.example/bulletin"));
    // Before the user has agreed nothing may have been opened; the whole address is shown in the
    // alert to decide on. Pressing "Open" then lets exactly this one through.
    EXPECT_TRUE(opened.isEmpty());
    for (QPushButton *button : ask->findChildren<QPushButton *>())
        if (button->text() == QLatin1String("Open"))
            UiEvents::click(button);
    EXPECT_TRUE(TestWait::until([&] { return opened == QStringList{QStringLiteral("https://operator.example/bulletin")}; }));

    scan(code(QStringLiteral("file"), QStringLiteral("file:///etc/passwd")));
    EXPECT_TRUE(TestWait::until([&] { return gridActionsAlert(QStringLiteral("The scanned link cannot be opened.")) != nullptr; }));
    // Still one, the web link from before. A file address is refused without a question.
    EXPECT_EQ(opened.size(), 1);

    scan(code(QStringLiteral("word"), QStringLiteral("ATR 72")));
    EXPECT_EQ(grid->searchBar()->text(), QStringLiteral("ATR 72"));
    // The field is emptied so that the failed scans below can be seen to put nothing into it.
    grid->searchBar()->clear();

    // Noise, and a picture of 40 MB: the user is told, nothing is searched or opened.
    QImage noise(300, 300, QImage::Format_Grayscale8);
    // Both factors leave 2 when divided by 7, so the test amounts to (2x + 2y) % 7 < 3 and makes
    // three of seven neighbouring pixels black. The result is a dense slanting pattern without the
    // corner marks of a code.
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, (x * 7919 + y * 104729) % 7 < 3 ? 0xff000000 : 0xffffffff);
    const QString noisePath = pictures.filePath(QStringLiteral("noise.png"));
    ASSERT_TRUE(noise.save(noisePath));
    QFile large(pictures.filePath(QStringLiteral("large.png")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // Written as plain bytes and no image at all. Together with the noise it covers a readable
    // picture without a code and a file that cannot be taken as a picture, with the same message
    // for both.
    large.write(QByteArray(40 * 1024 * 1024, 'x'));
    large.close();
    for (const QString &path : {noisePath, large.fileName()}) {
        scan(path);
        EXPECT_TRUE(TestWait::until([&] { return gridActionsAlert(QStringLiteral("No QR code found")) != nullptr; })) << path.toStdString();
        EXPECT_TRUE(grid->searchBar()->text().isEmpty());
    }
    // One web link and one app link in total, counted after all the failed scans.
    EXPECT_EQ(opened.size(), 1);
    EXPECT_EQ(appLinks.size(), 1);

    // Cancel stops the scanner and takes it away, nothing else.
    scan(QString());
    EXPECT_FALSE(grid->qrCodeReaderWrapper()->isScanning());
    EXPECT_FALSE(grid->qrCodeReaderWrapper()->qrCoderReader()->isVisible());
    EXPECT_TRUE(grid->searchBar()->text().isEmpty());

    // In a shared window there is no scanner, only the error.
    gridActionsCloseAlerts();
    // The test for a full-screen window is static and so applies to all wrappers. It is put back
    // at the end, or later tests would get the error instead of the picker.
    OVQRCodeReaderWrapper::setFullScreenTest([] { return false; });
    UiEvents::click(grid->qrCodeReaderButton());
    EXPECT_TRUE(TestWait::until([&] { return gridActionsAlert(QStringLiteral("Error")) != nullptr; }));
    EXPECT_EQ(gridActionsPicker(), nullptr);
    OVQRCodeReaderWrapper::setFullScreenTest({});
}

// Calls the scanner's events directly and needs no screen and no fixture. Two wrappers exist at
// once to show that a result goes to the delegate of the wrapper that read it, and not to the one
// made or used last.
TEST(QRCodeReaderWrapperTest, EachWrapperTellsOnlyItsOwnDelegateAndNothingOnceStopped)
{
    GridActionsDelegate first;
    GridActionsDelegate second;
    OVQRCodeReaderWrapper one;
    OVQRCodeReaderWrapper two;
    one.setDelegate(&first);
    two.setDelegate(&second);
    one.scannerDidRead(QStringLiteral("one"));
    two.scannerDidCancel();
    EXPECT_EQ(first.scanned, QStringList{QStringLiteral("one")});
    EXPECT_EQ(first.cancels, 0);
    EXPECT_TRUE(second.scanned.isEmpty());
    EXPECT_EQ(second.cancels, 1);
    // A scanner can still deliver a result it had on the way when it was stopped. It must be
    // dropped, so the list stays at one entry.
    one.stopScanning();
    one.scannerDidRead(QStringLiteral("late"));
    EXPECT_EQ(first.scanned.size(), 1);
    // Without a delegate the events are dropped.
    two.setDelegate(nullptr);
    two.scannerDidRead(QStringLiteral("dropped"));
    EXPECT_TRUE(second.scanned.isEmpty());
}

// The (i) of a tile pushes the versions screen with the stack's bar: its title names the
// document, and Back returns to the split screen, whose own bar hides the stack's again.
TEST_F(DocumentSplitViewTest, TheVersionsScreenHasATitleAndAWayBack)
{
    // Installs the real versions screen, whose class is asked for below. The maker is cleared at
    // the end so that it does not carry over into tests that expect none.
    OVAppRoot::fillSeams();
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    Document *manual = addDocument(QStringLiteral("ops-a"));
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVNavigationController *navigation = split->splitViewNavigationController();
    OVDocumentGridViewCell *tile = split->documentGridViewController()->cellForDocument(manual);
    ASSERT_NE(tile, nullptr);
    UiEvents::click(tile->infoButton());
    ASSERT_TRUE(TestWait::until([&] { return qobject_cast<DetailDocumentViewController *>(navigation->topViewController()); }));
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_TRUE(navigation->navigationBar()->isVisible());
    // The title comes from the document's display name and not from its id or file name.
    EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("Manual ops-a"));
    savePng(QStringLiteral("documentation-versions"));
    splitTestTapBack(split);
    EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() == split; }));
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    OVDocumentPaneScreens::setVersionsScreenMaker({});
}

// An HTML zip (a real manual from a Debian package, zipped) opens in the app's HTML viewer,
// expanded into the version's own working folder; the desktop is handed nothing. A damaged zip
// and a truncated PDF open nothing and say so, instead of an empty screen.
TEST_F(DocumentSplitViewTest, AnHTMLZipOpensInTheAppAndDamagedFilesSaySo)
{
    const QString manualFolder = QStringLiteral("/usr/share/doc/libffi8/html");
    const QString pdfManual = QStringLiteral("/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf");
    if (!QFile::exists(manualFolder + QStringLiteral("/index.html")) || !QFile::exists(pdfManual))
        GTEST_SKIP() << "no HTML or PDF manual on this machine";
    QList<FixtureBuilders::ZipEntry> entries;
    for (const QFileInfo &page : QDir(manualFolder).entryInfoList({QStringLiteral("*.html")}, QDir::Files)) {
        QFile file(page.filePath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The pages are read into memory and zipped under their bare names, so index.html lies at
        // the top of the archive.
        entries << FixtureBuilders::ZipEntry::file(page.fileName().toUtf8(), file.readAll());
    }
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    // The same file ending is used for the good and the damaged zip, and the app type marks both
    // as HTML. What differs is the content, so the failure can come to light only when the file is
    // opened.
    const auto addKind = [&](const char *id, const char *fileName, const char *appType) {
        Document *document = addDocument(QString::fromLatin1(id));
        document->setFileName(QString::fromLatin1(fileName));
        document->setAppType(QString::fromLatin1(appType));
        return document;
    };
    Document *html = addKind("h-html", "h-html.zip", "htmlzip");
    Document *brokenZip = addKind("z-broken", "z-broken.zip", "htmlzip");
    Document *brokenPdf = addKind("p-broken", "p-broken.pdf", "");
    save();
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    ASSERT_TRUE(FixtureBuilders::writeZip(html->lastVersion()->filePath(), entries));
    QFile zipFile(brokenZip->lastVersion()->filePath());
    ASSERT_TRUE(zipFile.open(QIODevice::WriteOnly));
    // Begins with the signature of a real zip entry and then breaks off. A check of the first
    // bytes alone would accept it; unpacking has to fail.
    zipFile.write("PK\x03\x04 cut short");
    zipFile.close();
    QFile source(pdfManual);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QFile pdfFile(brokenPdf->lastVersion()->filePath());
    ASSERT_TRUE(pdfFile.open(QIODevice::WriteOnly));
    // The first 3000 bytes keep the PDF's header and lose its end, where the table of its objects
    // is found.
    pdfFile.write(source.read(3000));
    pdfFile.close();

    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVNavigationController *navigation = split->splitViewNavigationController();
    OVDocumentGridViewController *grid = split->documentGridViewController();
    auto tile = [&](Document *document) { return grid->cellForDocument(document); };

    UiEvents::click(tile(html));
    OVXMLDocumentSplitViewController *viewer = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (viewer = qobject_cast<OVXMLDocumentSplitViewController *>(navigation->topViewController())); }, 30000));
    EXPECT_TRUE(handedToDesktop.isEmpty());
    // The pages are unpacked into the folder of this version below the temporary documents folder,
    // and the page shown must come from there. Its file name is looked up in the original manual
    // too, so it is one of the real pages and not a replacement.
    EXPECT_EQ(viewer->folder(), html->lastVersion()->workingFolder().toLocalFile());
    EXPECT_TRUE(viewer->folder().startsWith(OVPathUtilities::orvantaTmpDocumentsFolderPath() + QLatin1Char('/')));
    ASSERT_NE(viewer->pageViewController(), nullptr);
    EXPECT_TRUE(viewer->pageViewController()->isPageLoaded());
    EXPECT_TRUE(viewer->pageViewController()->pagePath().startsWith(viewer->folder() + QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(manualFolder + QLatin1Char('/') + QFileInfo(viewer->pageViewController()->pagePath()).fileName()));
    EXPECT_GT(viewer->contentsTree()->topLevelItemCount(), 0);
    EXPECT_FALSE(navigation->isNavigationBarHidden());
    EXPECT_EQ(navigation->titleLabel()->text(), QStringLiteral("Manual h-html"));
    EXPECT_EQ(html->favorite()->lastOpened(), now);
    savePng(QStringLiteral("documentation-htmlzip"));
    splitTestTapBack(split);
    ASSERT_TRUE(TestWait::until([&] { return navigation->topViewController() == split; }));

    const struct
    {
        Document *document;
        const char *what;
    } damaged[] = {{brokenZip, "a damaged zip"}, {brokenPdf, "a truncated PDF"}};
    for (const auto &c : damaged) {
        UiEvents::click(tile(c.document));
        OVAlertController *alert = nullptr;
        // Opening may take a while before it fails, so the alert is waited for. It is closed at
        // the end of the pass, since the second document has to bring up its own with the same
        // text.
        EXPECT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Document cannot be opened"))); }, 20000))
            << c.what;
        // The split screen must still be on top: the failure has to be noticed before a viewer is
        // pushed, or the user would be left on an empty screen.
        EXPECT_EQ(navigation->topViewController(), split) << c.what << " opens no empty screen";
        EXPECT_EQ(split->documentViewer()->pdfController(), nullptr) << c.what;
        if (alert)
            alert->close();
        TestWait::processEventsFor(20);
    }
    EXPECT_TRUE(handedToDesktop.isEmpty());
}

// The open sort sheet of the grid, or null.
OVDocumentGridFilterViewController *splitTestOpenSheet(OVDocumentGridViewController *grid)
{
    // Returns a sheet that is already open, because the button would otherwise be clicked a second
    // time on top of it. When none appears after the click, the result is null and the caller
    // asserts it.
    for (QWidget *widget : QApplication::allWidgets())
        if (auto *found = qobject_cast<OVDocumentGridFilterViewController *>(widget); found && found->isVisible())
            return found;
    UiEvents::click(grid->viewsButton());
    OVDocumentGridFilterViewController *sheet = nullptr;
    TestWait::until([&] {
        for (QWidget *widget : QApplication::allWidgets())
            if (auto *found = qobject_cast<OVDocumentGridFilterViewController *>(widget); found && found->isVisible())
                sheet = found;
        return sheet != nullptr;
    });
    return sheet;
}

// Each sort row of the shipped configuration sorts by its own document key, in both directions:
// a second tap on the chosen row turns the order round.
TEST_F(DocumentSplitViewTest, EachShippedSortColumnSortsByItsOwnKeyBothWays)
{
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    const struct
    {
        const char *id;
        const char *title;
        int daysAgo;
        // The three columns give three different orders, so sorting by a wrong key cannot go
        // unnoticed. By title: Alpha, Bravo, Charlie, "231". By date, oldest first: three, two,
        // one day ago, "312". By revision: A, B, C, "213".
        const char *revision;
    } documents[] = {{"1", "Charlie", 2, "B"}, {"2", "Alpha", 1, "A"}, {"3", "Bravo", 3, "C"}};
    for (const auto &d : documents) {
        Document *document = addDocument(QString::fromLatin1(d.id));
        document->setDisplayName(QString::fromLatin1(d.title));
        document->lastVersion()->setModifiedDate(now.addDays(-d.daysAgo));
        document->lastVersion()->setRevisionNumber(QString::fromLatin1(d.revision));
    }
    save();
    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    // Nothing in this fixture writes a list of sort columns, so these are the ones the app ships
    // with. A change of the shipped configuration has to be followed here and in the table of
    // expected orders.
    ASSERT_EQ(grid->sortController()->sortColums(),
              (QStringList{QStringLiteral("displayName"), QStringLiteral("lastVersion.modifiedDate"), QStringLiteral("lastVersion.revisionNumber")}));
    const auto listed = [&] {
        // The ids are single characters, so the text of the joined ids can be turned round to get
        // the descending order.
        QString ids;
        for (Document *document : grid->documents())
            ids += document->fileID();
        return ids;
    };
    const struct
    {
        int row;
        const char *ascending;
    } columns[] = {{0, "231"}, {1, "312"}, {2, "213"}};
    for (const auto &c : columns) {
        const QString expected = QString::fromLatin1(c.ascending);
        bool firstAscending = false;
        for (int tapOnRow = 0; tapOnRow < 2; ++tapOnRow) {
            OVDocumentGridFilterViewController *sheet = splitTestOpenSheet(grid);
            ASSERT_NE(sheet, nullptr);
            sheet->tableView()->tapRowAtIndexPath(OVIndexPath(0, c.row));
            // The direction is read after the tap and not assumed, since the first tap on a row
            // may keep the order or turn it, depending on whether the row was already chosen. What
            // is fixed is that the list fits the stored direction, and that the second tap gives
            // the opposite of the first.
            const bool ascending = OVPreferences::sharedInstance()->documentationSortOrder() == 1;
            QString want = expected;
            if (!ascending)
                std::reverse(want.begin(), want.end());
            EXPECT_TRUE(TestWait::until([&] { return listed() == want; })) << "row " << c.row << (ascending ? " ascending: " : " descending: ")
                                                                             << listed().toStdString() << " instead of " << want.toStdString();
            if (tapOnRow == 1) {
                EXPECT_NE(ascending, firstAscending) << "the second tap turns the order round";
            }
            firstAscending = ascending;
        }
    }
}

// A folder header of the documentation tab opens from a tap anywhere on it (its name too), and
// its name is shown whole beside its counts, on the small screen and the large one.
TEST_F(DocumentSplitViewTest, AFolderHeaderOpensFromATapAnywhereAndShowsItsWholeName)
{
    OVAppRoot::fillSeams();
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(0);
    const QStringList names{QStringLiteral("Crew Notices"), QStringLiteral("Manuals"), QStringLiteral("Operations Engineering Bulletins")};
    for (const QString &name : names) {
        Folder *folder = Folder::insertNewObjectInContext(context());
        folder->setFolderID(name);
        folder->setFolderName(name);
        folder->setFolderMenuName(name);
        // The first four letters of the folder name and a number make the ids: "Crew0", "Manu0",
        // "Oper0". They differ between the folders, so each of the 36 documents is its own.
        for (int i = 0; i < 12; ++i)
            addDocument(name.left(4) + QString::number(i))->setParentFolder(folder);
    }
    save();
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The shell is built anew for each size, so the headers are laid out from the start at that
    // width and the folders are closed again.
    for (const QSize size : {QSize(1280, 800), QSize(2048, 1536)}) {
        OVDocumentSplitViewController *split = openDocumentationTab(size);
        ASSERT_NE(split, nullptr);
        auto *folders = dynamic_cast<OVFolderViewController *>(split->folderViewController());
        ASSERT_NE(folders, nullptr);
        OVTableView *table = folders->tableView();
        ASSERT_TRUE(TestWait::until([&] { return table->numberOfSections() == 3; }));
        for (int section = 0; section < 3; ++section) {
            auto *header = qobject_cast<OVSectionHeaderView *>(table->headerViewForSection(section));
            ASSERT_NE(header, nullptr);
            // The counts are worked out in the background and change the room left for the name.
            // The measurements below wait for them.
            EXPECT_TRUE(TestWait::until([&] { return !header->isCounting(); }));
            // Every word within the width, and every line within the height (a long name wraps).
            QLabel *title = header->titleLabel();
            const QRect box = title->contentsRect();
            // A long name may wrap between words but not inside one. Each word is therefore
            // measured against the width, and heightForWidth then tells whether all the lines fit
            // into the height.
            for (const QString &word : title->text().split(QLatin1Char(' ')))
                EXPECT_LE(title->fontMetrics().horizontalAdvance(word), box.width()) << word.toStdString() << " at " << size.width();
            EXPECT_LE(title->heightForWidth(title->width()), title->height()) << title->text().toStdString() << " at " << size.width();
            // The place of the count label is given within the content view, so it is moved by
            // that view's position before it is compared with the header's own area.
            EXPECT_TRUE(header->rect().contains(header->numberOfDocuments()->geometry().translated(header->contentView()->pos())));
        }
        for (int round = 0; round < 2; ++round) {
            themes->nextTheme();
            split->updateColorScheme();
            savePng(QStringLiteral("documentation-folders-%1-%2").arg(size.width()).arg(themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night")));
        }
        // A tap on the name, and one on the empty middle of the header, opens its folder.
        for (const int section : {1, 0}) {
            auto *header = qobject_cast<OVSectionHeaderView *>(table->headerViewForSection(section));
            ASSERT_NE(header, nullptr);
            if (section == 1)
                UiEvents::click(header->titleLabel());
            else
                UiEvents::click(header, QPoint(header->width() / 2, header->height() / 2));
            EXPECT_TRUE(TestWait::until([&] {
                // The header is fetched anew at each look, because the table may rebuild it when
                // its section opens. The local name hides the fixture's clock value inside this
                // lambda.
                auto *now = qobject_cast<OVSectionHeaderView *>(table->headerViewForSection(section));
                return now && now->opened();
            })) << "section " << section << " at " << size.width();
        }
    }
}

// Scrolled in steps, without a pause, every row and tile in view paints the name of the
// document the list has at its place: no empty row and no name left from the row's last use.
TEST_F(DocumentSplitViewTest, ScrolledRowsAndTilesPaintTheirOwnDocumentAtOnce)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    preferences->setDocumentationLastViewMode(1);
    for (int i = 0; i < 60; ++i)
        addDocument(QStringLiteral("scroll-%1").arg(i, 2, 10, QLatin1Char('0')));
    save();
    for (const char *layout : {"List", "Grid"}) {
        preferences->setDocumentationViewColumn(QString::fromLatin1(layout));
        OVDocumentSplitViewController *split = openDocumentationTab();
        ASSERT_NE(split, nullptr);
        OVDocumentGridViewController *grid = split->documentGridViewController();
        OVCollectionView *view = grid->collectionView();
        QScrollBar *bar = view->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0) << layout;
        int checked = 0;
        for (int step = 0; step <= 8; ++step) {
            // Nine positions from top to bottom, in eighths of the scroll range. Events are
            // processed just once per step, so a row that fills itself later still shows its old
            // name when it is read.
            bar->setValue(bar->maximum() * step / 8);
            QCoreApplication::processEvents();
            for (int index = 0; index < grid->documents().size(); ++index) {
                // Asks by the index of the document, so the text is compared with what the list
                // holds at this very place. Documents out of view have no cell or a hidden one and
                // are skipped.
                OVCollectionViewCell *cell = view->cellForItem(index);
                if (!cell || !cell->isVisible())
                    continue;
                const QString want = grid->documents().at(index)->displayName();
                QString painted;
                if (auto *row = qobject_cast<OVDocumentViewListCell *>(cell))
                    painted = row->contentView()->displayNameLabel()->text();
                else if (auto *tile = qobject_cast<OVDocumentGridViewCell *>(cell))
                    painted = tile->titleLabel()->text();
                EXPECT_EQ(painted, want) << layout << " item " << index << " at step " << step;
                ++checked;
            }
        }
        // The loop compares only what it finds, so the number of comparisons is checked too.
        // Without it a view that showed no cells would pass.
        EXPECT_GT(checked, 20) << layout;
        tabs.reset();
    }
}

// One ink stroke by mouse over the reader's first page, with the annotation bar its button opens
// and the bar's Sketch button, all through the window.
void splitTestDrawStroke(OVDocumentSplitViewController *split, PVViewController *reader)
{
    // Goes through the bar button, the annotation bar and the Sketch button, as a user does,
    // because a button that is covered or missing would not show if the mode were set directly.
    // The ASSERTs leave just this helper, so the caller asks HasFatalFailure() afterwards.
    QWidget *button = TestScreens::visibleBarButton(split->splitViewNavigationController(), reader->annotationButtonItem());
    ASSERT_NE(button, nullptr) << "the reader's bar carries the annotations button";
    WindowInput::click(button);
    PVAnnotationToolbar *toolbar = reader->annotationButtonItem()->annotationToolbar();
    ASSERT_TRUE(toolbar && toolbar->isVisible());
    QWidget *sketch = toolbar->widgetForAction(toolbar->actionForMode(PVAnnotationToolbar::ModeInk));
    ASSERT_TRUE(sketch && sketch->isVisible()) << toolbar->itemNames().join(' ').toStdString();
    WindowInput::click(sketch);
    ASSERT_EQ(toolbar->toolbarMode(), quint32(PVAnnotationToolbar::ModeInk));
    PVPageView *page = reader->pageViewForPage(0);
    ASSERT_NE(page, nullptr);
    const QList<QPointF> points{QPointF(100, 200), QPointF(200, 260), QPointF(300, 200)};
    // Press, moves and release are sent to the page at its own coordinates. Three points give a
    // stroke with a bend; that it can be undone proves that the draw view took it and the page did
    // not scroll instead.
    WindowInput::mouse(page, QEvent::MouseButtonPress, points.first());
    for (const QPointF &point : points)
        WindowInput::mouse(page, QEvent::MouseMove, point);
    WindowInput::mouse(page, QEvent::MouseButtonRelease, points.last());
    QApplication::processEvents();
    PVDrawView *draw = toolbar->drawViewForPage(0);
    ASSERT_NE(draw, nullptr);
    ASSERT_TRUE(draw->canUndo()) << "the stroke reached the page's draw view";
}

// Counts the ink marks on the first page of the document's first provider. The annotations come as
// their base type, so the cast picks out the ink ones, each adding 1.
int splitTestInkCount(const std::shared_ptr<PVDocument> &document)
{
    int inks = 0;
    for (const PVAnnotationRef &annotation : document->documentProviders().value(0)->annotationParser()->annotationsForPage(0, PVAnnotationTypeAll))
        inks += dynamic_cast<const PVInkAnnotation *>(annotation.get()) != nullptr;
    return inks;
}

// The documentation reader carries the annotations button: a stroke drawn on a real manual is
// there when it is opened again, whether the marks are kept in the file alone (the app's own
// documents) or also beside it. A file that cannot keep them says so on the bar instead.
TEST_F(DocumentSplitViewTest, AMarkOnAManualSurvivesReopeningAndAnEncryptedOneSaysItCannotKeepMarks)
{
    const QString manual = QStringLiteral("/usr/share/doc/texlive-doc/bibtex/base/btxdoc.pdf");
    if (!QFile::exists(manual))
        GTEST_SKIP() << "no PDF manual on this machine";
    OVPreferences::sharedInstance()->setDocumentationLastViewMode(1);
    Document *embedded = addDocument(QStringLiteral("m-embedded"));
    Document *beside = addDocument(QStringLiteral("m-beside"));
    Document *locked = addDocument(QStringLiteral("m-locked"));
    save();
    QDir().mkpath(OVPathUtilities::orvantaDocumentsFolderPath());
    for (Document *document : {embedded, beside})
        ASSERT_TRUE(QFile::copy(manual, document->lastVersion()->filePath()));
    // Makes a protected copy of the same manual with the qpdf tool, so the file can be read but
    // its marks cannot be stored. If the tool fails, its own error text is shown.
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--encrypt"), QString(), QStringLiteral("owner"), QStringLiteral("256"),
                                        QStringLiteral("--"), manual, locked->lastVersion()->filePath()});
    ASSERT_TRUE(qpdf.waitForFinished(30000) && qpdf.exitCode() == 0) << qpdf.readAllStandardError().toStdString();

    OVDocumentSplitViewController *split = openDocumentationTab();
    ASSERT_NE(split, nullptr);
    OVDocumentGridViewController *grid = split->documentGridViewController();
    // Waits until the reader is on top and its first page has a view, since the drawing and the
    // reading of marks both need it. It can still return null or a reader without pages after the
    // limit; the callers assert against null.
    const auto open = [&](Document *document) -> PVViewController * {
        UiEvents::click(grid->cellForDocument(document));
        PVViewController *reader = nullptr;
        TestWait::until([&] {
            reader = splitTestReader(split);
            return reader && reader->pageViewForPage(0) != nullptr;
        }, 20000);
        return reader;
    };
    const struct
    {
        Document *document;
        // The number is turned into the save mode further down. The first case draws and reopens
        // with 2, the second with 3, which stands for marks that are also kept beside the file.
        qint64 saveMode;
    } cases[] = {{embedded, 2}, {beside, 3}};
    for (const auto &c : cases) {
        PVViewController *reader = open(c.document);
        ASSERT_NE(reader, nullptr) << c.saveMode;
        EXPECT_EQ(reader->document()->annotationSaveMode(), PVAnnotationSaveMode::Embedded) << "the app's documents keep their marks in the file";
        // Set after the mode the app chose has been checked and before the stroke is drawn, so
        // that the stroke is saved under the mode of this case when the reader closes.
        reader->document()->setAnnotationSaveMode(PVAnnotationSaveMode(c.saveMode));
        splitTestDrawStroke(split, reader);
        if (HasFatalFailure())
            return;
        if (c.saveMode == 2)
            savePng(QStringLiteral("documentation-reader-annotating"));
        splitTestTapBack(split);
        // Waits for the viewer to let go of the old reader. Only then is the next one a new reader
        // that has to load the marks, and not the old one with the stroke still in memory.
        ASSERT_TRUE(TestWait::until([&] { return !split->documentViewer()->pdfController() && splitTestReader(split) == nullptr; }));
        TestWait::processEventsFor(50);
        PVViewController *again = open(c.document);
        ASSERT_NE(again, nullptr) << c.saveMode;
        // Exactly one: 0 would mean that the stroke was lost, and 2 that a mark kept in two places
        // was read twice.
        EXPECT_EQ(splitTestInkCount(again->document()), 1) << "save mode " << c.saveMode;
        splitTestTapBack(split);
        ASSERT_TRUE(TestWait::until([&] { return splitTestReader(split) == nullptr; }));
    }

    PVViewController *reader = open(locked);
    ASSERT_NE(reader, nullptr);
    QAction *unavailable = reader->findChild<QAction *>(QStringLiteral("annotationsUnavailable"));
    ASSERT_NE(unavailable, nullptr);
    // The usual annotations button is not on the bar for this file. In its place stands another
    // item, which a tap makes explain why.
    EXPECT_FALSE(reader->rightBarButtonItems().contains(reader->annotationButtonItem()));
    QWidget *said = TestScreens::visibleBarButton(split->splitViewNavigationController(), unavailable);
    ASSERT_NE(said, nullptr);
    savePng(QStringLiteral("documentation-reader-encrypted"));
    UiEvents::click(said);
    OVAlertController *alert = nullptr;
    EXPECT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Annotations cannot be saved in this document."))); }))
        << "the bar says the marks cannot be kept";
    if (alert)
        alert->close();
}
