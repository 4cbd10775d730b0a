/*
 * Runs the transfer area's split view as the main window builds it, over real files in a test app
 * home. The tests put files and folders in place, open the tab, work it with synthetic taps,
 * swipes and menu choices, and then compare widgets and disk. Ways out of the area, such as
 * opening a URL, choosing an export path or asking for the connection state, go through
 * process-wide handlers that the tests replace and TearDown clears. A file written while the tab
 * is open shows up in the list later, so its row is awaited before it is tapped.
 */
#include "TransferScreensSupport.h"

#include "appcore/OVTransferAreaPresenters.h"
#include "core/OVPathUtilities.h"
#include "platform/application/OVURLOpener.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "shell/MainTabDefinition.h"
#include "shell/MainWindowViewControllerFactory.h"
#include "pdfreader/Controller/PVFilePreviewController.h"
#include "pdfreader/Controller/PVViewController.h"
#include "shell/OVAppRoot.h"
#include "store/OVPeerStoreManager.h"
#include "support/FixtureBuilders.h"
#include "support/PDFFixtureBuilder.h"
#include "support/TestPaths.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVContextMenuTransferHandler.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/OVTransferFolderViewController.h"
#include "transfer/area/screens/OVTransferSplitViewController.h"
#include "transfer/area/screens/TransferViewController.h"
#include "ui/OVAlertController.h"
#include "ui/OVMenuItem.h"
#include "ui/OVPopoverMenuViewController.h"
#include "ui/OVSectionHeaderView.h"
#include "platform/web/OVWebView.h"
#include "viewers/screens/OVLocalPageViewController.h"
#include "viewers/screens/OVTabbedDocumentViewController.h"
#include "viewers/screens/OVXMLDocumentSplitViewController.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"
#include "epub/screens/BookReaderPage.h"
#include "viewers/screens/OVWebPreviewController.h"

#include <QDialog>
#include <QToolButton>
#include <QTreeWidget>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using namespace TransferScreens;

namespace {

class TransferSplitView : public ::testing::Test
{
protected:
    // The home is a member and so exists before the documents path is asked for. The open handler
    // keeps the tests from starting other programs: it notes the path and answers with
    // openerAnswers, so false plays a system that cannot open the file.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
        OVURLOpener::setOpenHandler([this](const QUrl &url) {
            opened << url.toLocalFile();
            return openerAnswers;
        });
    }
    // The handlers outlive the fixture, and some capture it or locals of a test, so a later call
    // would reach destroyed objects. They are cleared even when a test stopped early at a failed
    // ASSERT, since gtest still runs this.
    void TearDown() override
    {
        OVURLOpener::setOpenHandler(nullptr);
        OVTransferAreaHooks::shared().openFileInApp = nullptr;
        OVTransferAreaHooks::shared().isPeerStoreConnected = nullptr;
        OVTransferAreaHooks::shared().showPeerStorePeers = nullptr;
        OVContextMenuTransferHandler::setConnectionStateProvider(nullptr);
        OVTransferSplitViewController::setExportPathProvider(nullptr);
        tab.reset();
    }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    // Missing parents are made too, so "peerStore/store" needs one call.
    void mkdir(const QString &relative) const { ASSERT_TRUE(QDir().mkpath(at(relative))); }
    // The default content serves tests in which only the name matters.
    void file(const QString &relative, const QByteArray &data = "x") const { ASSERT_TRUE(writeFile(at(relative), data)); }
    // The Transfer Area tab as the shell makes it.
    void openTab(const QSize &size = QSize(1100, 760))
    {
        // Without a definition of the transfer kind the tab stays null, and the check after the
        // loop stops here before it is used.
        for (const MainTabDefinition &definition : MainTabDefinition::allTabs()) {
            if (definition.kind == MainTabKind::transfer)
                tab.reset(MainWindowViewControllerFactory::makeTab(definition));
        }
        ASSERT_TRUE(tab);
        split = qobject_cast<OVTransferSplitViewController *>(tab->rootViewController());
        ASSERT_NE(split, nullptr);
        // The size is set before the first show, so the tab is laid out at the wanted width from
        // the start; a width of 420 gives the compact layout.
        tab->resize(size);
        tab->show();
        ASSERT_TRUE(TestWait::until([&] { return split->filesViewController()->isVisible(); }));
    }
    QStringList menuIds(const OVMenuItemList &items) const
    {
        QStringList ids;
        for (const auto &item : items)
            ids << item->itemId();
        return ids;
    }
    // The names come in list order, so a name's index is also its row in section 0.
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : split->filesViewController()->documentFileItems())
            names << item.name();
        return names;
    }
    // Gives -1 for a name not listed, which tests also use to wait for a row to go. Look the row
    // up right before each tap, because files coming or going shift it.
    int rowOf(const QString &name) const { return int(rowNames().indexOf(name)); }

    TestAppHome home;
    QString root;
    // Owns the navigation; the split view below is its root controller, so that pointer must not
    // be used after the tab is reset.
    std::unique_ptr<OVNavigationController> tab;
    OVTransferSplitViewController *split = nullptr;
    // Local paths passed to the URL opener, in order. An empty list shows that the app handled
    // every file itself.
    QStringList opened;
    bool openerAnswers = true;
};

TEST_F(TransferSplitView, TheTabShowsTheTreeAndTheActiveFoldersFilesAndOpensAFile)
{
    mkdir(QStringLiteral("Manuals"));
    file(QStringLiteral("Manuals/ops.pdf"));
    file(QStringLiteral("notes.txt"));
    openTab();
    // The list holds the active folder's own files and not those of its subfolders, so ops.pdf is
    // missing while the root is active.
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("notes.txt")});
    OVTransferFolderViewController *tree = split->folderViewController();
    auto *header = qobject_cast<OVSectionHeaderView *>(tree->tableView()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    // The folder button in the first section's header makes Manuals the active folder, and the
    // list follows at once.
    click(header->disclosureFolderButton());
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("ops.pdf")});
    grabBothThemes(tab.get(), QStringLiteral("transfer-split-regular"));

    // A tap opens the file; where nothing can open it, the Open in alert says so.
    tapRow(split->filesViewController()->tableView(), 0, 0);
    // One tap leads to exactly one call, with the full path.
    EXPECT_EQ(opened, QStringList{at(QStringLiteral("Manuals/ops.pdf"))});
    // From here the opener reports failure, so the same tap has to end in the alert.
    openerAnswers = false;
    tapRow(split->filesViewController()->tableView(), 0, 0);
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Open in..."))); }));
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
}

// The app core's way of opening files: PDFs, pictures, HTML zips and books in the app's own
// viewers, pushed over the tab; anything else in the web preview.
TEST_F(TransferSplitView, ATappedFileOpensInTheAppsViewerForItsKind)
{
    // Fills the hooks through which the area hands files to the app's viewers. The URL opener
    // stays replaced, so a file that slipped past the viewers would show up in the opened list.
    OVAppRoot::fillSeams();
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(at(QStringLiteral("ops.pdf")), 2));
    ASSERT_TRUE(PDFFixtureBuilder::writePaintedPDF(at(QStringLiteral("charts.pdf")), 3));
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    // A picture's kind is read from its content: a PNG named like a text file is still a picture.
    ASSERT_TRUE(picture.save(at(QStringLiteral("photo.dat")), "PNG"));
    // The manifest names the start page and the title but not fuel.html, which must still turn up
    // in the contents.
    ASSERT_TRUE(FixtureBuilders::writeZip(
        at(QStringLiteral("Report.ZIP")),
        {FixtureBuilders::ZipEntry::file("manifest.xml", FixtureBuilders::xmlText("<manifest index=\"index.html\" displayName=\"Ops report\"/>")),
         FixtureBuilders::ZipEntry::file("index.html", "<html><head><title>Front</title></head><body><h1>Report</h1></body></html>"),
         FixtureBuilders::ZipEntry::file("fuel.html", "<html><head><title>Fuel</title></head><body><h1>Fuel figures</h1></body></html>")}));
    ASSERT_TRUE(QFile::copy(TestPaths::dataFile(QStringLiteral("epub/handbook-epub3.epub")), at(QStringLiteral("handbook.epub"))));
    file(QStringLiteral("notes.txt"), "plain");
    file(QStringLiteral("broken.zip"), "not a zip");
    openTab();
    OVNavigationController *navigation = split->splitViewNavigationController();
    ASSERT_NE(navigation, nullptr);
    // Taps the named file and returns the screen pushed for it, or null if the top screen stayed
    // the same. The list must be on top when it is called, so each viewer has to be left again
    // before the next file is opened.
    auto open = [&](const QString &name) -> QWidget * {
        const int row = rowOf(name);
        EXPECT_GE(row, 0) << name.toStdString();
        QWidget *const root = navigation->topViewController();
        tapRow(split->filesViewController()->tableView(), 0, row);
        QWidget *top = nullptr;
        TestWait::until([&] { return (top = navigation->topViewController()) != root; });
        return top == root ? nullptr : top;
    };
    // The way back is the bar's back button, which lets the viewer go.
    // What a script reads from the page once it has loaded (an empty text until then).
    auto pageValue = [](OVWebView *view, const QString &script) {
        // Shared with the script's callback, because a result may still arrive after the wait has
        // timed out and this function has returned; a captured local would be gone by then.
        struct State
        {
            QString text;
            bool pending = false;
        };
        auto state = std::make_shared<State>();
        TestWait::until([&] {
            // One script runs at a time. An empty result clears the flag, so the next poll asks
            // again until the page has text.
            if (!state->pending) {
                state->pending = true;
                view->evaluateJavaScript(script,
                                                    [state](const QVariant &result) {
                                                        state->text = result.toString();
                                                        state->pending = false;
                                                    });
            }
            return !state->text.trimmed().isEmpty();
        });
        return state->text;
    };
    // Returns only once another screen is on top, so the next tap meets the list and not the
    // viewer being left.
    auto back = [&] {
        QWidget *const shown = navigation->topViewController();
        click(navigation->findChild<QToolButton *>(QStringLiteral("backButton")));
        EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() != shown; }));
    };

    // A PDF opens in the tabbed viewer; the tabs left open come back with the next file's tab.
    auto *tabbed = qobject_cast<OVTabbedDocumentViewController *>(open(QStringLiteral("ops.pdf")));
    ASSERT_NE(tabbed, nullptr);
    ASSERT_NE(tabbed->visibleDocument(), nullptr);
    EXPECT_EQ(tabbed->visibleDocument()->title(), QStringLiteral("ops.pdf"));
    // The page counts differ, 2 for ops.pdf and 3 for charts.pdf, so they show which document is
    // really loaded and not just which title is displayed.
    EXPECT_EQ(tabbed->pdfController()->document()->pageCount(), 2u);
    EXPECT_EQ(tabbed->tabBar()->tabButtons().size(), 1);
    back();
    tabbed = qobject_cast<OVTabbedDocumentViewController *>(open(QStringLiteral("charts.pdf")));
    ASSERT_NE(tabbed, nullptr);
    // The viewer was left in between, yet ops.pdf is still among its documents.
    EXPECT_EQ(tabbed->documents().size(), 2);
    EXPECT_EQ(tabbed->visibleDocument()->title(), QStringLiteral("charts.pdf"));
    // The newly opened file takes the first tab and pushes the older one to the right.
    EXPECT_EQ(tabbed->tabBarViewTitleForTabAtIndex(tabbed->tabBar(), 0) + QLatin1Char(' ') + tabbed->tabBarViewTitleForTabAtIndex(tabbed->tabBar(), 1),
              QStringLiteral("charts.pdf ops.pdf"));
    EXPECT_EQ(tabbed->tabBar()->selectedTabIndex(), 0u);
    EXPECT_EQ(tabbed->pdfController()->document()->pageCount(), 3u);
    grabBothThemes(tab.get(), QStringLiteral("transfer-open-pdf-tabs"));
    // Closing every tab leaves no empty reader behind: the list is back.
    {
        // Kept as a plain address for the comparison after the loop; the viewer may be gone by
        // then and must not be used.
        QWidget *const viewer = tabbed;
        // Closing tab 0 moves the next one to index 0, so the same index empties the bar, here in
        // two rounds.
        while (!tabbed->documents().isEmpty())
            tabbed->tabBarViewDidSelectCloseButtonOfTabAtIndex(tabbed->tabBar(), 0);
        EXPECT_TRUE(TestWait::until([&] { return navigation->topViewController() != viewer; }));
    }

    auto *preview = qobject_cast<PVFilePreviewController *>(open(QStringLiteral("photo.dat")));
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->kind(), PVFilePreviewController::Kind::Image);
    back();

    // Every zip is an HTML-zip document, the extension in any case; it expands beside itself.
    auto *report = qobject_cast<OVXMLDocumentSplitViewController *>(open(QStringLiteral("Report.ZIP")));
    ASSERT_NE(report, nullptr);
    // The folder takes the archive's name without its extension and with a leading dot: Report.ZIP
    // becomes .Report.
    EXPECT_EQ(report->folder(), at(QStringLiteral(".Report")));
    ASSERT_NE(report->pageViewController(), nullptr);
    // Both sides are made canonical, so a symbolic link somewhere in the test folder's path does
    // not make equal files look different.
    EXPECT_EQ(QFileInfo(report->pageViewController()->pagePath()).canonicalFilePath(),
              QFileInfo(at(QStringLiteral(".Report/index.html"))).canonicalFilePath());
    // The title comes from the manifest's displayName, not from the start page's own title,
    // "Front".
    EXPECT_EQ(report->windowTitle(), QStringLiteral("Ops report"));
    EXPECT_TRUE(report->pageViewController()->isPageLoaded());
    EXPECT_TRUE(pageValue(report->pageViewController()->webView(), QStringLiteral("document.body ? document.body.textContent : ''"))
                    .contains(QStringLiteral("Report")));
    // Its contents list every page; a tap on one shows it.
    QTreeWidgetItem *fuel = nullptr;
    // The iterator visits every level of the tree, so the page is found wherever the contents
    // place it.
    for (QTreeWidgetItemIterator it(report->contentsTree()); *it; ++it)
        if ((*it)->text(0).compare(QStringLiteral("fuel"), Qt::CaseInsensitive) == 0)
            fuel = *it;
    ASSERT_NE(fuel, nullptr);
    // The same minimum touch height that the bar buttons are held to.
    EXPECT_GE(report->contentsTree()->visualItemRect(fuel).height(), 44);
    // Tree items are not widgets, so the click goes to the viewport at the item's centre.
    click(report->contentsTree()->viewport(), report->contentsTree()->visualItemRect(fuel).center());
    ASSERT_TRUE(TestWait::until([&] { return report->pageViewController()->pagePath().endsWith(QStringLiteral("fuel.html")); }));
    EXPECT_TRUE(pageValue(report->pageViewController()->webView(), QStringLiteral("document.body ? document.body.textContent : ''"))
                    .contains(QStringLiteral("Fuel figures")));
    grabBothThemes(tab.get(), QStringLiteral("transfer-open-html-zip"));
    back();
    // The same name received again: its own pages show, not the earlier expansion's.
    ASSERT_TRUE(FixtureBuilders::writeZip(
        at(QStringLiteral("Report.ZIP")),
        {FixtureBuilders::ZipEntry::file("manifest.xml", FixtureBuilders::xmlText("<manifest index=\"index.html\"/>")),
         FixtureBuilders::ZipEntry::file("index.html", "<html><body><h1>Second issue</h1></body></html>")}));
    {
        // The test may run so fast that the new archive and the earlier expansion carry almost the
        // same time. Ten seconds past the folder's time makes the archive plainly newer. The file
        // has to be open for its time to be set.
        QFile zip(at(QStringLiteral("Report.ZIP")));
        ASSERT_TRUE(zip.open(QIODevice::ReadWrite));
        ASSERT_TRUE(zip.setFileTime(QFileInfo(at(QStringLiteral(".Report"))).lastModified().addSecs(10), QFileDevice::FileModificationTime));
    }
    report = qobject_cast<OVXMLDocumentSplitViewController *>(open(QStringLiteral("Report.ZIP")));
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(pageValue(report->pageViewController()->webView(), QStringLiteral("document.body ? document.body.textContent : ''"))
                    .contains(QStringLiteral("Second issue")));
    back();

    // A book opens in the ePub reader, unpacked into the hidden folder beside it.
    auto *book = qobject_cast<BookReaderContainer *>(open(QStringLiteral("handbook.epub")));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->epubPath(), at(QStringLiteral("handbook.epub")));
    // Unpacking and laying out a book takes longer than other files, hence up to 60 seconds. The
    // reader, its centre and its page come into being one after another, so each is checked before
    // it is used.
    ASSERT_TRUE(TestWait::until([&] {
        BookReaderPage *page = book->center() ? book->center()->currentReaderPage() : nullptr;
        return book->book() && page && page->isLoaded();
    }, 60000));
    EXPECT_TRUE(QFileInfo(book->bookFolder()).canonicalFilePath().startsWith(QFileInfo(at(QStringLiteral(".handbook"))).canonicalFilePath()))
        << book->bookFolder().toStdString();
    // Unpacking leaves the book itself in place.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("handbook.epub"))));
    grabBothThemes(tab.get(), QStringLiteral("transfer-open-book"));
    back();
    // The hidden expansions stay out of the list.
    EXPECT_EQ(rowOf(QStringLiteral(".Report")), -1);
    EXPECT_EQ(rowOf(QStringLiteral(".handbook")), -1);
    EXPECT_TRUE(opened.isEmpty()) << opened.join(QLatin1Char(' ')).toStdString();

    // Not a kind of the app's viewers: the web preview, which reads that file alone; its text as
    // text, the page's scripts not run.
    file(QStringLiteral("page.html"), "<html><body><p id=\"t\">static</p><script>document.getElementById('t').textContent='ran'</script></body></html>");
    // page.html was written while the tab was open, so its row has to appear before it can be
    // tapped.
    ASSERT_TRUE(TestWait::until([&] { return rowOf(QStringLiteral("page.html")) >= 0; }));
    auto *text = qobject_cast<OVWebPreviewController *>(open(QStringLiteral("notes.txt")));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isPageLoaded());
    // The preview reads from a folder outside the area that holds a copy of this one file, so its
    // neighbours are not beside it.
    EXPECT_FALSE(text->readFolder().startsWith(root));
    EXPECT_EQ(QDir(text->readFolder()).entryList(QDir::Files), QStringList{QStringLiteral("notes.txt")});
    const auto previewText = [&](OVWebPreviewController *preview) {
        return pageValue(preview->webView(), QStringLiteral("document.body ? document.body.textContent : ''"));
    };
    EXPECT_EQ(previewText(text).trimmed(), QStringLiteral("plain"));
    grabBothThemes(tab.get(), QStringLiteral("transfer-web-preview"));
    back();
    auto *page = qobject_cast<OVWebPreviewController *>(open(QStringLiteral("page.html")));
    ASSERT_NE(page, nullptr);
    // The page's own script would turn the text into "ran". The test's query still gets an answer,
    // so only the scripts of the page are off.
    EXPECT_EQ(pageValue(page->webView(), QStringLiteral("document.getElementById('t') ? document.getElementById('t').textContent : ''")),
              QStringLiteral("static"));
    back();
    // Taken after the last viewer was left, so this is the list's screen, which must still be on
    // top after the failed opening.
    QWidget *const root = navigation->topViewController();
    EXPECT_TRUE(opened.isEmpty());
    // The app's kind but damaged: the crew is told; nothing else is asked to open it.
    tapRow(split->filesViewController()->tableView(), 0, rowOf(QStringLiteral("broken.zip")));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Error"))); }));
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_TRUE(opened.isEmpty());
}

// One rule picks the bar's connection button and the group menu's item; the title tells of any
// link. The screen follows the connection reports.
TEST_F(TransferSplitView, TheConnectionButtonAndTitleFollowTheLinks)
{
    // The seams are filled before the tab is made; the last step needs them to push the store's
    // device list.
    OVAppRoot::fillSeams();
    openTab();
    // No store behind the switch here: the links are the test's.
    OVPeerStoreManager::resetShared();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // One combination of switches and links with what it must show: the button's object name, and
    // the menu entry as its id, a space and its title. Empty texts stand for no button and no
    // entry.
    struct Case
    {
        bool peerStore, radioMode, tcpMode;
        // The first two flags are device links, the second of them TCP's; the third is the store's
        // link.
        OVContextMenuTransferHandler::ConnectionState links;
        QString button;
        QString menuItem;
    };
    // In the first row the store is on and linked, so its own button and entry 132 appear. In the
    // row before the last the store is linked but switched off: no button is offered, yet the
    // title still reports the link.
    const QList<Case> cases{
        {true, false, false, {false, false, true}, "peerStorePeersButton", "132 Show connected Devices"},
        // A TCP link beside the store's: the device comes first.
        {true, true, true, {false, true, true}, "disconnectButton", "101 Disconnect"},
        {false, true, false, {true, false, false}, "disconnectButton", "101 Disconnect"},
        {false, false, true, {false, false, false}, "connectButton", "101 Connect to other Device"},
        // The store on but not in use falls through to the device rule.
        {true, false, true, {false, false, false}, "connectButton", "101 Connect to other Device"},
        {false, false, false, {false, false, true}, "", ""},
        {false, false, false, {false, false, false}, "", ""},
    };
    // Buttons outside this list, such as the edit button, are left out of the comparison.
    const QStringList connectionButtons{"peerStorePeersButton", "disconnectButton", "connectButton"};
    for (const Case &c : cases) {
        const std::string label = (c.button + " " + c.menuItem).toStdString();
        // Switching a device mode on switches the store off (the device modes exclude it).
        preferences->setMultiPeerModeEnabled(c.radioMode);
        preferences->setTcpModeEnabled(c.tcpMode);
        // Set last on purpose: set before the device modes, the store would be off again in the
        // rows that want both.
        preferences->setPeerStoreEnabled(c.peerStore);
        // The case is captured by value, since the provider stays installed after this round of
        // the loop has ended.
        OVContextMenuTransferHandler::setConnectionStateProvider([c] { return c.links; });
        // Used here only to make the screen read the provider again, so it is posted even for rows
        // without a link.
        OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
        QStringList shown;
        for (QAction *action : split->rightBarButtons())
            if (connectionButtons.contains(action->objectName()))
                shown << action->objectName();
        EXPECT_EQ(shown, c.button.isEmpty() ? QStringList() : QStringList{c.button}) << label;
        // Whatever the connection button does, the edit button keeps the last place.
        EXPECT_EQ(split->rightBarButtons().last(), split->editButton()) << label;
        split->groupButtonAction();
        ASSERT_NE(split->openMenu(), nullptr);
        QStringList items;
        for (const auto &item : split->openMenu()->menuItems())
            items << item->itemId() + " " + item->title();
        // The pattern is tied to the start and includes the space, so only the ids 101 and 132
        // pass. It also catches both entries being offered together.
        EXPECT_EQ(items.filter(QRegularExpression(QStringLiteral("^(101|132) "))), c.menuItem.isEmpty() ? QStringList() : QStringList{c.menuItem})
            << label;
        // Closed before the next round, so that the next menu is built anew from that row's state.
        split->dismissPopover();
        const bool linked = c.links.deviceConnected() || c.links.peerStoreConnected;
        // A link replaces the plain title with a title view; without one the text title is back
        // and the view is gone.
        EXPECT_EQ(split->titleView() != nullptr, linked) << label;
        EXPECT_EQ(split->title().isEmpty(), linked) << label;
    }

    // The buttons: the device sheet, the popover of the linked device, the store's list.
    preferences->setTcpModeEnabled(true);
    // A TCP link alone, so the disconnect button is the one to appear.
    OVContextMenuTransferHandler::setConnectionStateProvider([] { return OVContextMenuTransferHandler::ConnectionState{false, true, false}; });
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPDidConnectedNotification"));
    grabBothThemes(tab.get(), QStringLiteral("transfer-split-connected"));
    QWidget *popover = split->disconnectButtonAction(split->disconnectButton());
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(TestWait::until([&] { return popover->isVisible(); }));
    popover->close();
    // Without a provider there is no link, while TCP mode is still on, so the connect button takes
    // the disconnect button's place.
    OVContextMenuTransferHandler::setConnectionStateProvider({});
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("TCPLostConnectionNotification"));
    EXPECT_TRUE(split->rightBarButtons().contains(split->connectButton()));
    EXPECT_EQ(split->titleView(), nullptr);
    QDialog *sheet = split->connectToDevice();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(TestWait::until([&] { return sheet->isVisible(); }));
    sheet->close();
    OVNavigationController *navigation = split->splitViewNavigationController();
    QWidget *const root = navigation->topViewController();
    split->peerStorePeersAction();
    EXPECT_NE(navigation->topViewController(), root);
    // Compared by class name through the meta object, which spares the test that controller's
    // header.
    EXPECT_EQ(QString::fromLatin1(navigation->topViewController()->metaObject()->className()), QStringLiteral("OVPeerStorePeersTableViewController"));
}

TEST_F(TransferSplitView, CompactLayoutGroupsTheBarButtons)
{
    file(QStringLiteral("notes.txt"));
    // At this width the right side of the bar holds the group button alone.
    openTab(QSize(420, 800));
    EXPECT_EQ(split->rightBarButtons(), QList<QAction *>{split->groupButton()});
    grabBothThemes(tab.get(), QStringLiteral("transfer-split-compact"));
}

TEST_F(TransferSplitView, FolderActionsFollowTheActiveFolderAndDeleteAllAsksFirst)
{
    mkdir(QStringLiteral("Manuals"));
    mkdir(QStringLiteral("peerStore/store"));
    openTab();
    // The root: only Create Folder.
    EXPECT_EQ(menuIds(split->folderActionMenuItems()), QStringList{QStringLiteral("0")});
    file(QStringLiteral("a.txt"));
    // The tab was already open when the file was written, so the list picks it up later; 15
    // seconds leave room for that.
    ASSERT_TRUE(TestWait::until([&] { return rowOf(QStringLiteral("a.txt")) >= 0; }, 15000));
    OVPreferences::sharedInstance()->setBool(true, QStringLiteral("transferClearAllEnabled"));
    // The order counts as well as the ids. Id 7 is Delete all, looked up again further down to tap
    // it.
    EXPECT_EQ(menuIds(split->folderActionMenuItems()), (QStringList{"0", "3", "7"}));
    // A folder below the root can be renamed and deleted.
    split->folderManager()->setActiveFolder(split->folderManager()->rootFolder()->subFolderNodes().first());
    EXPECT_EQ(menuIds(split->folderActionMenuItems()), (QStringList{"0", "1", "2", "7"}));
    // Delete all works on the area shown here, so the root is made active again before the menu is
    // opened.
    split->folderManager()->setActiveFolder(split->folderManager()->rootFolder());

    // Through the bar: the menu, then Delete all, which asks.
    QWidget *folderSettings = nullptr;
    // The bar lays its buttons out on its next pass.
    EXPECT_TRUE(TestWait::until([&] {
        // Looked up again on each poll, because the button may not exist yet or still lack its
        // final size.
        folderSettings = split->widgetForBarButtonItem(split->editButton());
        return folderSettings && folderSettings->height() >= 44 && folderSettings->width() >= 44;
    }));
    ASSERT_NE(folderSettings, nullptr);
    click(folderSettings);
    ASSERT_TRUE(TestWait::until([&] { return split->openMenu() && split->openMenu()->isVisible(); }));
    grabBothThemes(split->openMenu()->window(), QStringLiteral("transfer-folder-actions-menu"));
    // The row depends on which entries are offered, so it is taken from the menu itself.
    const int deleteAllRow = int(menuIds(split->openMenu()->menuItems()).indexOf(QStringLiteral("7")));
    ASSERT_GE(deleteAllRow, 0);
    tapRow(split->openMenu()->menuTable(), 0, deleteAllRow);
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Delete all"))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    // Cancel must leave everything untouched; the second round asks again and confirms.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("a.txt"))));
    split->clearAllAction();
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Delete all"))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Delete"));
    // Hidden entries are listed too, so a leftover dot folder would fail the check. Manuals is
    // gone along with the file.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("peerStore")});
    // The store's folder keeps its contents and is not merely made again.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("peerStore/store"))));
}

TEST_F(TransferSplitView, CopyAndMoveGoThroughTheFolderPickerAndNeverReplaceAFile)
{
    mkdir(QStringLiteral("Target"));
    // The different content shows later whether this file was left alone or overwritten by the
    // other b.txt.
    file(QStringLiteral("Target/b.txt"), "kept");
    file(QStringLiteral("a.txt"), "a");
    file(QStringLiteral("b.txt"), "b");
    openTab();
    TransferViewController *list = split->filesViewController();
    // In edit mode a tap on a row selects it instead of opening the file.
    tapBarButton(list, list->editButton());
    tapRow(list->tableView(), 0, rowOf(QStringLiteral("a.txt")));
    tapRow(list->tableView(), 0, rowOf(QStringLiteral("b.txt")));
    tapBarButton(list, list->moveButton());
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Selected Items"))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Copy to"));
    OVFolderPickerViewController *picker = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (picker = split->folderPickerViewController()) && picker->isVisible(); }));
    // The button's text shows which action the picker was opened for.
    EXPECT_EQ(picker->moveButton()->text(), QStringLiteral("Copy"));
    auto *header = qobject_cast<OVSectionHeaderView *>(picker->tableView()->headerViewForSection(0));
    ASSERT_NE(header, nullptr);
    // Chooses Target, the first folder in the picker's own tree.
    click(header->disclosureFolderButton());
    // Browsing the picker leaves the split view's folder alone.
    EXPECT_EQ(split->folderManager()->activeFolder(), split->folderManager()->rootFolder());
    tapBarButton(picker, picker->moveButton());
    // The split view gives up its picker pointer when the picker closes; do not use the local
    // pointer after this.
    ASSERT_TRUE(TestWait::until([&] { return !split->folderPickerViewController(); }));
    // The copy runs behind the overlay; the name the target holds already is kept and told.
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("1 of the files could not be copied or moved."))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_EQ(readFile(at(QStringLiteral("Target/a.txt"))), "a");
    EXPECT_EQ(readFile(at(QStringLiteral("Target/b.txt"))), "kept");
    // A copy leaves its source where it was.
    EXPECT_EQ(readFile(at(QStringLiteral("a.txt"))), "a");
    // Finishing the action also ends edit mode.
    EXPECT_FALSE(list->isEditing());

    // Move of one file by its row action (a name the target does not hold yet).
    file(QStringLiteral("c.txt"), "c");
    ASSERT_TRUE(TestWait::until([&] { return rowOf(QStringLiteral("c.txt")) >= 0; }, 15000));
    // Swiping the row uncovers its actions; this path needs no edit mode and concerns this one
    // file.
    swipeLeft(list->tableView(), 0, rowOf(QStringLiteral("c.txt")));
    ASSERT_TRUE(TestWait::until([&] { return list->tableView()->trailingActionsView() != nullptr; }));
    auto *moveAction = list->tableView()->trailingActionsView()->findChild<QWidget *>(QStringLiteral("MoveAction"));
    ASSERT_NE(moveAction, nullptr);
    click(moveAction);
    ASSERT_TRUE(TestWait::until([&] { return (picker = split->folderPickerViewController()) && picker->isVisible(); }));
    EXPECT_EQ(picker->moveButton()->text(), QStringLiteral("Move"));
    // This is a new picker with its own table, so the header is fetched again and the folder
    // chosen anew.
    click(qobject_cast<OVSectionHeaderView *>(picker->tableView()->headerViewForSection(0))->disclosureFolderButton());
    tapBarButton(picker, picker->moveButton());
    ASSERT_TRUE(TestWait::until([&] { return !split->folderPickerViewController(); }));
    // The picker closes before the file work is done, so the result on disk is awaited separately.
    ASSERT_TRUE(TestWait::until([&] { return QFileInfo::exists(at(QStringLiteral("Target/c.txt"))); }));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("c.txt"))));
    EXPECT_EQ(readFile(at(QStringLiteral("Target/c.txt"))), "c");
    // The area's re-reads waited for the end of the move: then the list lets go of the moved
    // file and the tree's target holds every file.
    ASSERT_TRUE(TestWait::until([&] { return rowOf(QStringLiteral("c.txt")) < 0; }, 15000));
    // The folder is searched for from the root on each poll, because a re-read may replace the
    // nodes of the tree. The three files are a.txt, b.txt and c.txt.
    ASSERT_TRUE(TestWait::until([&] {
        const OVFolderTransferPtr target = OVFolderManager::findFolderAtFolder(split->folderManager()->rootFolder(), at(QStringLiteral("Target")));
        return target && target->fileItems().size() == 3;
    }, 15000));
    // A hold that outlasted the move would leave the tree and the list out of date.
    EXPECT_FALSE(split->folderManager()->isHoldingReReads());
}

TEST_F(TransferSplitView, ExportWritesAWholeCopyAndDeleteGoesThroughTheFolderManager)
{
    file(QStringLiteral("a.txt"), "payload");
    file(QStringLiteral("b.txt"), "b");
    openTab();
    const QString exported = home.path(QStringLiteral("export/a.txt"));
    // The export does not create missing folders, as the second export below relies on, so the
    // target's folder is made here.
    QDir().mkpath(QFileInfo(exported).path());
    // Takes the place of asking the user for a path, and checks that the file's own name is
    // suggested.
    OVTransferSplitViewController::setExportPathProvider([&](QWidget *, const QString &name) {
        EXPECT_EQ(name, QStringLiteral("a.txt"));
        return exported;
    });
    split->exportFileItem(OVFileItem(QUrl::fromLocalFile(at(QStringLiteral("a.txt")))));
    // Read without waiting: the copy is complete when the call returns.
    EXPECT_EQ(readFile(exported), "payload");
    // A target that cannot be written leaves nothing behind and says so.
    OVTransferSplitViewController::setExportPathProvider([&](QWidget *, const QString &) { return home.path(QStringLiteral("missing/dir/a.txt")); });
    split->exportFileItem(OVFileItem(QUrl::fromLocalFile(at(QStringLiteral("a.txt")))));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("could not be exported"))); }));
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
    // Not even the missing parent folders may have been created.
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("missing"))));

    split->deleteFileItems({OVFileItem(QUrl::fromLocalFile(at(QStringLiteral("b.txt"))))});
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("b.txt"))));
    // The file is gone from disk as soon as the call returns, but the list drops its row later.
    ASSERT_TRUE(TestWait::until([&] { return rowNames() == QStringList{QStringLiteral("a.txt")}; }, 15000));
}

TEST_F(TransferSplitView, LogoutEmptiesTheAreaOnlyForAUser)
{
    file(QStringLiteral("a.txt"));
    mkdir(QStringLiteral("peerStore"));
    openTab();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // A logout that names no user must leave the files alone.
    center->postNotification(QStringLiteral("OVUserWillLogoutNotification"));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("a.txt"))));
    // With a user's name the area is emptied during the post itself, so the checks need no wait.
    // The store's folder stays.
    center->postNotificationWithValue(QStringLiteral("OVUserWillLogoutNotification"), QStringLiteral("pilot"));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("a.txt"))));
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("peerStore"))));
}


TEST_F(TransferSplitView, FilesSentByTcpLandInTheRootUnderASafeName)
{
    mkdir(QStringLiteral("Manuals"));
    // A folder that looks like a file, to be met later by a received file of the same name.
    mkdir(QStringLiteral("folder.pdf"));
    // Already present, so that the received "a b.txt" has something to replace.
    file(QStringLiteral("ab.txt"), "old");
    openTab();
    // A subfolder is made active to show that received files go to the root regardless.
    split->folderManager()->setActiveFolder(split->folderManager()->rootFolder()->subFolderNodes().first());
    auto send = [](const QVariantMap &message) { OVTransferReceivedFile::takeProtocolFile(message); };
    // Builds a message as the receiver expects it; the module defaults to the transfer area's own,
    // and one call below names another.
    auto message = [](const QString &name, const QString &type, const QByteArray &data, const QString &module = QStringLiteral("transfer")) {
        return QVariantMap{{QStringLiteral("Module"), module}, {QStringLiteral("FileName"), name},
                           {QStringLiteral("OriginFileType"), type}, {QStringLiteral("Data"), data}};
    };
    struct Case
    {
        QString name, type, stored;
    };
    // Spaces are dropped, and a name without an extension gets one from its type: "report" sent as
    // PDF becomes report.pdf. An existing extension wins over the type, so "a b.txt" stays a .txt.
    // An unlisted type adds nothing, while plain text gives .xml and an octet stream .unknown.
    const QList<Case> cases{{"report", "application/pdf", "report.pdf"},
                            {"my notes", "text/plain", "mynotes.xml"},
                            {"a b.txt", "application/pdf", "ab.txt"},
                            {"plain", "application/x-unlisted", "plain"},
                            {"blob", "application/octet-stream", "blob.unknown"}};
    for (const Case &c : cases) {
        send(message(c.name, c.type, "data of " + c.name.toUtf8()));
        // Each file is complete when the call returns. For ab.txt this also shows that the old
        // content was replaced.
        EXPECT_EQ(readFile(at(c.stored)), "data of " + c.name.toUtf8()) << c.stored.toStdString();
    }
    // Another module, no data, no name: not the transfer area's.
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // Three messages that each miss one condition; the comparison with the earlier listing shows
    // that none left a file.
    send(message(QStringLiteral("x.pdf"), QString(), "x", QStringLiteral("briefing")));
    send(message(QStringLiteral("y.pdf"), QString(), QByteArray()));
    send(message(QString(), QStringLiteral("application/pdf"), "z"));
    // Names that leave the root, hide, take the store's folder, hold a folder's place: refused.
    for (const QString &name : {QStringLiteral("../../x"), QStringLiteral(".x"), QStringLiteral("peerStore"), QStringLiteral("a/b"),
                                QStringLiteral("folder.pdf")})
        EXPECT_FALSE(OVTransferReceivedFile::takeProtocolFile(message(name, QStringLiteral("application/x-unlisted"), "evil"))) << name.toStdString();
    // Hidden entries are included, so a stored ".x" would be noticed as well.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("x"))));
    // The folder was neither replaced nor removed to make room for the file.
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("folder.pdf"))).isDir());
}

} // namespace
