/*
 * Exercises the transfer list through its widgets: the tests put real files in a documents folder,
 * show the screen inside a navigation controller, tap, swipe or long-press, then compare row
 * names, alerts and delegate calls. The fixture shares one root folder, folder manager, sort
 * controller and list per test, and the widgets exist once open() has run. Requests to delete,
 * copy or move end in a recording delegate that touches no file, so the disk can be checked
 * separately from what the screen asked for. Screen changes that may arrive later are awaited with
 * a polling helper, while direct results are compared at once.
 */
#include "TransferScreensSupport.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVContextMenuTransferHandler.h"
#include "transfer/area/screens/OVTransferFilterViewController.h"
#include "transfer/area/screens/OVTransferSortController.h"
#include "transfer/area/screens/TransferViewCell.h"
#include "transfer/area/screens/TransferViewController.h"
#include "transfer/area/screens/TransferViewControllerDelegate.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVFilterCellView.h"
#include "ui/OVSortState.h"

#include <QBuffer>
#include <QDialog>
#include <QLabel>
#include <QLocale>
#include <QToolButton>
#include <QWidgetAction>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;
using namespace TransferScreens;

namespace {

// Stands in for the host of the list. Each delete, copy or move call appends one list of names, so
// the outer size counts calls and the inner list shows what a single call carried. Selections are
// kept flat because they arrive one item at a time.
struct TransferListRecordingDelegate : TransferViewControllerDelegate
{
    QList<QStringList> deleted, copied, moved;
    QStringList selected;
    int started = 0, finished = 0, cancelled = 0;
    // Reduces items to names so that expectations can be plain string lists. It keeps the order it
    // is given, which lets the tests check ordering too; the fixture uses it for the rows as well.
    static QStringList names(const QList<OVFileItem> &items)
    {
        QStringList list;
        for (const OVFileItem &item : items)
            list << item.name();
        return list;
    }
    void didSelectFileItem(const OVFileItem &item) override { selected << item.name(); }
    void didStartEditing() override { ++started; }
    void didCanelEditing() override { ++cancelled; }
    void didFinishEditing() override { ++finished; }
    void deleteFileItems(const QList<OVFileItem> &items) override { deleted << names(items); }
    void copyFileItems(const QList<OVFileItem> &items) override { copied << names(items); }
    void moveFileItems(const QList<OVFileItem> &items) override { moved << names(items); }
};

// Gives each test its own home, root folder and recording delegate. Tests normally write their
// files first and then call open(); files written afterwards test whether the running screen
// notices them.
class TransferListScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against an
        // unusable home.
        ASSERT_TRUE(home.isValid());
        // Expected texts such as "1.5 KB" contain a decimal point, so the default locale is pinned
        // instead of being taken from the machine. TearDown puts the system locale back.
        QLocale::setDefault(QLocale::c());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
    }
    void TearDown() override
    {
        // The provider is set through a static call and would otherwise outlive the test, still
        // reporting the connections of its last case to the next one.
        OVContextMenuTransferHandler::setConnectionStateProvider(nullptr);
        // The screen goes before the manager because the list was handed a raw pointer to it. Both
        // go before the delegate, which is a member and is destroyed only after TearDown.
        navigation.reset();
        manager.reset();
        QLocale::setDefault(QLocale::system());
    }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    // The assertion returns from this helper alone: a failed write marks the test as failed, but
    // the test body carries on. One byte is written when the content does not matter.
    void file(const QString &relative, const QByteArray &data = "x") const { ASSERT_TRUE(writeFile(at(relative), data)); }
    // Builds the screen over whatever is in the root at that moment. The size also chooses the
    // layout: the 900 pixel default gives 75 high rows, while 420 pixels gives the compact 95.
    void open(const QSize &size = QSize(900, 700))
    {
        manager = std::make_unique<OVFolderManager>(root);
        sort = new OVTransferSortController;
        list = new TransferViewController;
        // Qt parenthood ties the sort controller's lifetime to the list, so the fixture never
        // deletes it.
        sort->setParent(list);
        list->setFolderManager(manager.get());
        list->setSortController(sort);
        list->setTransferDelegate(&delegate);
        navigation = std::make_unique<OVNavigationController>(list);
        navigation->resize(size);
        navigation->show();
        // Lets the pending show and layout events run, so that tests can ask for cells right after
        // open().
        TestWait::processEventsFor(50);
    }
    // Reads the list's items, not its visible cells, so it also covers rows that are scrolled out
    // of view.
    QStringList rowNames() const { return TransferListRecordingDelegate::names(list->documentFileItems()); }
    // Gives null when the row has no cell or a cell of another type, so callers check the result
    // before using it.
    TransferViewCell *cell(int row) const
    {
        return qobject_cast<TransferViewCell *>(list->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row)));
    }

    // Declared first and therefore destroyed last, after the members that work on paths inside it.
    TestAppHome home;
    QString root;
    std::unique_ptr<OVFolderManager> manager;
    std::unique_ptr<OVNavigationController> navigation;
    // Plain pointers without ownership: null before open() and dangling once TearDown has reset
    // the navigation controller.
    OVTransferSortController *sort = nullptr;
    TransferViewController *list = nullptr;
    TransferListRecordingDelegate delegate;
};

TEST_F(TransferListScreen, ListsVisibleFilesOfTheActiveFolderSortedWithTheirAttributes)
{
    // The contents are chosen for their size texts: 1048576 bytes is exactly 1 MB and the empty
    // file gives 0 Byte. The dot file and the file inside Manuals must stay out of the rows and
    // out of the count of 2.
    file(QStringLiteral("b.pdf"), QByteArray(1048576, 'b'));
    file(QStringLiteral("A.pdf"), QByteArray());
    file(QStringLiteral(".hidden"));
    file(QStringLiteral("Manuals/inside.txt"));
    open();
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("A.pdf"), QStringLiteral("b.pdf")}));
    EXPECT_EQ(list->titleForHeaderInSection(list->tableView(), 0), QStringLiteral("2 Documents (Sorted by Name ascending)"));
    ASSERT_TRUE(cell(0) && cell(1));
    EXPECT_EQ(cell(0)->fileNameLabel()->text(), QStringLiteral("A.pdf"));
    // The size line ends in the size text (led by "Size: " where the icon is missing).
    EXPECT_TRUE(cell(0)->attributeTexts().last().endsWith(QStringLiteral(" 0 Byte")) || cell(0)->attributeTexts().last() == QStringLiteral("0 Byte"))
        << cell(0)->attributeTexts().last().toStdString();
    EXPECT_TRUE(cell(1)->attributeTexts().last().endsWith(QStringLiteral(" 1 MB")) || cell(1)->attributeTexts().last() == QStringLiteral("1 MB"));
    EXPECT_EQ(cell(1)->attributeTexts().size(), 3);
    EXPECT_FALSE(cell(1)->fileTypeLabel()->text().isEmpty());
    EXPECT_EQ(list->heightForRowAtIndexPath(list->tableView(), OVIndexPath(0, 0)), 75);

    // A file arriving on disk shows without any tap; another folder becomes the listing when active.
    file(QStringLiteral("c.txt"));
    // Nothing tells the list about the new file, so it has to notice the change on disk itself.
    // The long limit allows for a slow machine; the wait ends as soon as the name appears.
    ASSERT_TRUE(TestWait::until([&] { return rowNames().contains(QStringLiteral("c.txt")); }, 15000));
    // Manuals is the one subfolder this test creates, hence first(). The rows are compared without
    // a wait, so switching the active folder must update the listing before the call returns.
    manager->setActiveFolder(manager->rootFolder()->subFolderNodes().first());
    EXPECT_EQ(rowNames(), QStringList{QStringLiteral("inside.txt")});
    EXPECT_EQ(list->title(), QStringLiteral("Manuals"));
    // With a single document the header uses the singular and drops the sort description, unlike
    // the header for two documents above.
    EXPECT_EQ(list->titleForHeaderInSection(list->tableView(), 0), QStringLiteral("1 Document"));
    manager->setActiveFolder(manager->rootFolder());
    grabBothThemes(navigation.get(), QStringLiteral("transfer-list"));
}

TEST_F(TransferListScreen, SizeTextsTakeAtMostOneDecimal)
{
    // The values sit at the unit borders: 1023 is still bytes, 1024 becomes 1 KB without a
    // decimal, and 1536 / 1024 gives 1.5. The LL suffix matters in the last one, because 1024 *
    // 1024 * 1024 * 3 is 3221225472, more than a 32-bit int can hold.
    const QList<QPair<qint64, QString>> cases{{0, "0 Byte"},       {1023, "1023 Byte"}, {1024, "1 KB"},
                                               {1536, "1.5 KB"},    {1048576, "1 MB"},   {1024LL * 1024 * 1024 * 3 / 2, "1.5 GB"}};
    for (const auto &[size, text] : cases)
        EXPECT_EQ(TransferViewCell::humanReadableSize(size), text) << size;
}

TEST_F(TransferListScreen, CompactLayoutRowsAreTaller)
{
    file(QStringLiteral("a.pdf"));
    open(QSize(420, 800));
    EXPECT_EQ(list->heightForRowAtIndexPath(list->tableView(), OVIndexPath(0, 0)), 95);
    grabBothThemes(navigation.get(), QStringLiteral("transfer-list-compact"));
}

TEST_F(TransferListScreen, SortSheetFlipsTheCurrentColumnKeepsTheDirectionForAnotherAndIsKept)
{
    // The sizes of 1, 200 and 3000 bytes run against the alphabet. Name ascending gives large,
    // medium, small; name descending reverses that; size descending gives large, medium, small
    // again. Each of the two taps below must therefore visibly change the order.
    file(QStringLiteral("small.txt"), "1");
    file(QStringLiteral("large.txt"), QByteArray(3000, 'x'));
    file(QStringLiteral("medium.txt"), QByteArray(200, 'x'));
    open();
    EXPECT_EQ(rowNames(), (QStringList{"large.txt", "medium.txt", "small.txt"}));

    QWidget *filter = barButton(list, list->filterButton());
    ASSERT_NE(filter, nullptr);
    EXPECT_GE(filter->height(), 44);
    click(filter);
    OVTransferFilterViewController *sheet = nullptr;
    // The sheet may hang under the list's window or under the application object, so both are
    // searched until one has it.
    ASSERT_TRUE(TestWait::until([&] { return (sheet = list->window()->findChild<OVTransferFilterViewController *>()) ||
                                             (sheet = qApp->findChild<OVTransferFilterViewController *>()); }));
    for (QWidget *top : QApplication::topLevelWidgets())
        if (!sheet)
            sheet = top->findChild<OVTransferFilterViewController *>();
    ASSERT_NE(sheet, nullptr);
    // Being found is not enough: the sheet must be on screen with its five sort rows loaded before
    // cells are read or tapped.
    ASSERT_TRUE(TestWait::until([&] { return sheet->isVisible() && sheet->tableView()->numberOfRowsInSection(0) == 5; }));
    // Looks the cell up on every call, so an expectation after a tap reads the current cell even
    // if the table has replaced it.
    auto filterCell = [&](int row) { return qobject_cast<OVFilterCellView *>(sheet->tableView()->cellForRowAtIndexPath(OVIndexPath(0, row))); };
    // First start: Name, ascending.
    EXPECT_EQ(sheet->selection(), 0);
    ASSERT_TRUE(filterCell(0));
    EXPECT_EQ(filterCell(0)->property("ovSortImageName").toString(), QStringLiteral("ascendingIcon"));
    EXPECT_EQ(filterCell(1)->property("ovCheckmarkName").toString(), QStringLiteral("circlebadge"));
    grabBothThemes(sheet->window(), QStringLiteral("transfer-sort-sheet"));

    // Name is already the current column, so tapping it flips the order from 1 (ascending) to 2
    // (descending).
    tapRow(sheet->tableView(), 0, 0);
    EXPECT_EQ(sort->sortState()->sortColumn(), QStringLiteral("name"));
    EXPECT_EQ(sort->sortState()->sortOrder(), 2u);
    EXPECT_EQ(rowNames(), (QStringList{"small.txt", "medium.txt", "large.txt"}));
    EXPECT_EQ(filterCell(0)->property("ovSortImageName").toString(), QStringLiteral("descendingIcon"));

    // Size is a different column, so the tap changes the column and keeps order 2 instead of
    // starting again at ascending.
    tapRow(sheet->tableView(), 0, 1);
    EXPECT_EQ(sort->sortState()->sortColumn(), QStringLiteral("size"));
    EXPECT_EQ(sort->sortState()->sortOrder(), 2u);
    EXPECT_EQ(rowNames(), (QStringList{"large.txt", "medium.txt", "small.txt"}));
    EXPECT_EQ(list->titleForHeaderInSection(list->tableView(), 0), QStringLiteral("3 Documents (Sorted by Size descending)"));
    EXPECT_TRUE(sheet->isVisible());

    // A restart reads the stored state; a stored column that is no key gives the default.
    OVTransferSortController restarted;
    EXPECT_EQ(restarted.sortState()->sortColumn(), QStringLiteral("size"));
    EXPECT_EQ(restarted.sortState()->sortOrder(), 2u);
    // Set through the state object, the bad column name becomes the stored value that the next
    // controller reads. The fallback covers the pair: the column returns to name and the order
    // goes from 2 back to 1.
    restarted.sortState()->setSortColumn(QStringLiteral("owner; DROP"));
    OVTransferSortController afterBadState;
    EXPECT_EQ(afterBadState.sortState()->sortColumn(), QStringLiteral("name"));
    EXPECT_EQ(afterBadState.sortState()->sortOrder(), 1u);
    sheet->window()->close();
}

TEST_F(TransferListScreen, EditModeSelectsRowsAndAsksBeforeDeleting)
{
    for (const char *name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        file(QLatin1String(name));
    open();
    // Outside edit mode a tap hands the file to the host and leaves no row selected.
    tapRow(list->tableView(), 0, 1);
    EXPECT_EQ(delegate.selected, QStringList{QStringLiteral("b.txt")});
    EXPECT_TRUE(list->tableView()->indexPathsForSelectedRows().isEmpty());

    tapBarButton(list, list->editButton());
    ASSERT_TRUE(list->isEditing());
    EXPECT_EQ(delegate.started, 1);
    // Both buttons stay disabled until a row is selected, since an action without items would have
    // nothing to pass to the host.
    EXPECT_FALSE(list->deleteButton()->isEnabled());
    EXPECT_FALSE(list->moveButton()->isEnabled());
    tapRow(list->tableView(), 0, 0);
    EXPECT_TRUE(list->deleteButton()->isEnabled());
    EXPECT_TRUE(list->moveButton()->isEnabled());

    // One row: the question for one document.
    tapBarButton(list, list->deleteButton());
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Delete"))); }));
    EXPECT_EQ(alert->message(), QStringLiteral("Do you want to delete this document?"));
    TestScreens::clickAlertButton(alert, QStringLiteral("Cancel"));
    EXPECT_TRUE(delegate.deleted.isEmpty());

    // Row 0 is still selected after the cancelled question. Rows 2, 3, 3 again and 1 are then
    // tapped, leaving 0, 2 and 1 selected. The expected a, b, c shows that the selection is
    // reported in row order, not in tap order.
    tapRow(list->tableView(), 0, 2);
    tapRow(list->tableView(), 0, 3);
    tapRow(list->tableView(), 0, 3); // a second tap deselects
    tapRow(list->tableView(), 0, 1);
    EXPECT_EQ(TransferListRecordingDelegate::names(list->selectedFileItemsFromSelectedCells()),
              (QStringList{"a.txt", "b.txt", "c.txt"}));
    grabBothThemes(navigation.get(), QStringLiteral("transfer-list-editing"));
    tapBarButton(list, list->deleteButton());
    // Matches on the message because the earlier alert had the same title, Delete; the count in
    // the text identifies the new question.
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("these 3 documents"))); }));
    EXPECT_EQ(alert->message(), QStringLiteral("Do you want to delete these 3 documents?"));
    TestScreens::clickAlertButton(alert, QStringLiteral("Delete"));
    // Exactly one call: the cancelled question must not have left a delete behind, and three files
    // travel in one list, not in three calls.
    ASSERT_EQ(delegate.deleted.size(), 1);
    EXPECT_EQ(delegate.deleted.first(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    // The list itself deleted nothing: the host does.
    EXPECT_TRUE(QFileInfo::exists(at(QStringLiteral("a.txt"))));

    // Move sheet: copy or move of the selection.
    tapBarButton(list, list->moveButton());
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Selected Items"))); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("Move to"));
    // The recording delegate removed no file, so the three rows are still there and still selected
    // for the move.
    ASSERT_EQ(delegate.moved.size(), 1);
    EXPECT_EQ(delegate.moved.first().size(), 3);

    tapBarButton(list, list->cancelButton());
    EXPECT_EQ(delegate.cancelled, 1);
    // The Cancel tap above is checked for reaching the delegate. The end of edit mode and the
    // cleared selection are checked after this explicit call, which the test makes in the host's
    // place.
    list->stopEditing();
    EXPECT_FALSE(list->isEditing());
    EXPECT_TRUE(list->tableView()->indexPathsForSelectedRows().isEmpty());
}

TEST_F(TransferListScreen, RowActionsAndTheTransferEntryFollowModesAndConnections)
{
    file(QStringLiteral("a.txt"));
    open();
    // Swiping the row and tapping Delete hands the one file to the host.
    swipeLeft(list->tableView(), 0, 0);
    ASSERT_TRUE(TestWait::until([&] { return list->tableView()->trailingActionsView() != nullptr; }));
    auto *deleteAction = list->tableView()->trailingActionsView()->findChild<QWidget *>(QStringLiteral("DeleteAction"));
    ASSERT_NE(deleteAction, nullptr);
    EXPECT_GE(deleteAction->height(), 44);
    click(deleteAction);
    // Unlike the delete button in edit mode, the swipe action reaches the host without a question
    // in between.
    ASSERT_EQ(delegate.deleted.size(), 1);
    EXPECT_EQ(delegate.deleted.first(), QStringList{QStringLiteral("a.txt")});

    // Two preferences and two connection states go in, and the id of the expected transfer entry
    // comes out. An empty id means the menu must have no such entry.
    struct Case
    {
        bool radioMode, tcpMode, radioPeer, tcpLink;
        QString transferEntry;
    };
    // An entry needs both its mode and its connection: links with the modes off give none, and
    // radio mode without a peer gives none. When both kinds are available, the radio entry alone
    // is shown.
    const QList<Case> cases{{false, false, true, true, QString()},
                            {true, false, false, false, QString()},
                            {true, false, true, false, QStringLiteral("TransferAction")},
                            {false, true, false, true, QStringLiteral("TransferItemToNonAppleAction")},
                            {true, true, true, true, QStringLiteral("TransferAction")}};
    OVPreferences *preferences = OVPreferences::sharedInstance();
    for (const Case &c : cases) {
        preferences->setMultiPeerModeEnabled(c.radioMode);
        preferences->setTcpModeEnabled(c.tcpMode);
        // The case is captured by value because the provider is kept beyond this statement, while
        // c is a reference belonging to the loop.
        OVContextMenuTransferHandler::setConnectionStateProvider([c] { return OVContextMenuTransferHandler::ConnectionState{c.radioPeer, c.tcpLink}; });
        auto *row = qobject_cast<OVTableViewCell *>(cell(0));
        ASSERT_NE(row, nullptr);
        row->longPress();
        ASSERT_NE(list->contextMenu(), nullptr);
        QStringList ids;
        for (const auto &item : list->contextMenu()->contextMenuItems())
            ids << item->itemId();
        // The ids are compared as an ordered list, so the transfer entry has to sit between Open
        // In and Delete, not merely be present.
        QStringList expected{"CopyAction", "MoveAction", "OpenInAction"};
        if (!c.transferEntry.isEmpty())
            expected << c.transferEntry;
        expected << "DeleteAction";
        EXPECT_EQ(ids, expected) << c.radioMode << c.tcpMode << c.radioPeer << c.tcpLink;
        // Closes the menu so that the next case starts from a fresh long press, with its own modes
        // and connections.
        list->contextMenu()->alertController()->hide();
    }
    // Export shows with its preference; "Copy to" hands the one file to the host.
    preferences->setTransferExportEnabled(true);
    qobject_cast<OVTableViewCell *>(cell(0))->longPress();
    // Index 2 comes right after Copy and Move, the place Open In held in the cases above.
    EXPECT_EQ(list->contextMenu()->contextMenuItems().at(2)->itemId(), QStringLiteral("ExportAction"));
    // The menu's actions carry the item id as their object name, so the entry can be found and
    // triggered without aiming a click at the popup.
    QAction *copy = list->contextMenu()->alertController()->findChild<QAction *>(QStringLiteral("CopyAction"));
    ASSERT_NE(copy, nullptr);
    copy->trigger();
    ASSERT_EQ(delegate.copied.size(), 1);
    EXPECT_EQ(delegate.copied.first(), QStringList{QStringLiteral("a.txt")});
}

TEST_F(TransferListScreen, AReceivedFileLandsInTheRootOnlyUnderASafeName)
{
    open();
    file(QStringLiteral("report.txt"), "old");
    ASSERT_TRUE(QDir().mkpath(at(QStringLiteral("folder.txt"))));
    const QString inbox = home.path(QStringLiteral("radio"));
    ASSERT_TRUE(QDir().mkpath(inbox));
    // Plays the radio session: it writes the data to a fixed inbox file and announces it under the
    // given name. Only the announced name varies, so that name alone decides the outcome. The
    // returned path lets the caller see whether the file was taken or left.
    auto receive = [&](const QString &name, const QByteArray &data) {
        const QString local = QDir(inbox).filePath(QStringLiteral("incoming"));
        EXPECT_TRUE(writeFile(local, data));
        // The callers check the disk straight after this, so the receiving side must have finished
        // its work by the time the post returns.
        OVNotificationCenter::defaultCenter()->postNotification(
            QStringLiteral("MCdidFinishReceivingResourceNotification"), nullptr,
            {{QStringLiteral("resourceName"), name}, {QStringLiteral("localURL"), QUrl::fromLocalFile(local)}});
        return local;
    };
    // Named like an existing root file: it replaces it, and the radio's copy is gone.
    const QString local = receive(QStringLiteral("report.txt"), "new");
    EXPECT_EQ(readFile(at(QStringLiteral("report.txt"))), "new");
    EXPECT_FALSE(QFileInfo::exists(local));
    ASSERT_TRUE(TestWait::until([&] { return rowNames().contains(QStringLiteral("report.txt")); }, 15000));

    // A flight folder package stays where the radio session left it.
    EXPECT_TRUE(QFileInfo::exists(receive(QStringLiteral("briefing.eff"), "eff")));
    EXPECT_FALSE(QFileInfo::exists(at(QStringLiteral("briefing.eff"))));

    // Names that would leave the root, hide, take the store's folder or replace a folder write nothing.
    const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : {QStringLiteral("../x"), QStringLiteral(".x"), QStringLiteral("peerStore"), QStringLiteral("a/b"),
                                QStringLiteral("folder.txt"), QString()}) {
        const QString kept = receive(name, "evil");
        // A refused file must remain in the inbox; the next round simply overwrites it.
        EXPECT_TRUE(QFileInfo::exists(kept)) << name.toStdString();
    }
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("x"))));
    // The listing compares names only, so a file that had replaced the folder under the same name
    // would pass it. This check tells the two apart.
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("folder.txt"))).isDir());
}

TEST_F(TransferListScreen, SendingAFileThatCannotGoGetsTheTransferAlert)
{
    file(QStringLiteral("big.bin"), QByteArray(4096, 'b'));
    open();
    // The file is 4096 bytes and the limit 1024, so the size is what stops it. The limit is set
    // with the screen already open and must apply to the next send.
    OVPreferences::sharedInstance()->setInteger(1024, OVDeviceTransferSettings::maximumFileBytesKey());
    OVFileItem big(QUrl::fromLocalFile(at(QStringLiteral("big.bin"))));
    EXPECT_FALSE(list->sendFileTransferViaTCP(big));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Cannot transfer data to other device."))); }));
    // Dismissed before the second send, because both failures show the same message and the next
    // wait searches for that message.
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
    // This name was never written, so the second refusal comes from a file that does not exist.
    OVFileItem missing(QUrl::fromLocalFile(at(QStringLiteral("gone.bin"))));
    EXPECT_FALSE(list->sendFileTransferViaTCP(missing));
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertWithMessage(QStringLiteral("Cannot transfer data to other device."))); }));
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
}

TEST_F(TransferListScreen, OpenInHandsTheFileToTheDesktopsApplicationOrSaysThereIsNone)
{
    // A recording application for PNG images in the test home, the desktop's default for them.
    const QString recorded = home.path(QStringLiteral("opened.txt"));
    const QString script = home.path(QStringLiteral("recorder.sh"));
    // The script stores its first argument without a trailing newline, so the record can be
    // compared exactly with the path. QString::arg replaces the %1 and leaves the shell's %s
    // alone; the %f in the desktop entry below survives the same way.
    ASSERT_TRUE(writeFile(script, QStringLiteral("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(recorded).toUtf8()));
    // Without the execute permission the Exec line of the desktop entry could not start the
    // script.
    QFile(script).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString applications = QDir(home.dataHomePath()).filePath(QStringLiteral("applications"));
    ASSERT_TRUE(writeFile(QDir(applications).filePath(QStringLiteral("ovrecorder.desktop")),
                          QStringLiteral("[Desktop Entry]\nType=Application\nName=Recorder\nExec=%1 %f\nMimeType=image/png;\n").arg(script).toUtf8()));
    ASSERT_TRUE(writeFile(QDir(home.configHomePath()).filePath(QStringLiteral("mimeapps.list")),
                          "[Default Applications]\nimage/png=ovrecorder.desktop\n"));
    // xdg-open's generic path wants a display named; nothing is drawn on it.
    const QByteArray display = qgetenv("DISPLAY");
    const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("DISPLAY", ":77");
    // With a desktop named here, xdg-open would go to that desktop's own opener instead of the
    // generic lookup that reads the files written above.
    qunsetenv("XDG_CURRENT_DESKTOP");
    QByteArray png;
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    // The space in the name is deliberate: the path must arrive as one argument. Split at the
    // space, the record would end in "chart" and the comparison below would fail.
    file(QStringLiteral("chart one.png"), png);
    // The recorder is registered for image/png alone, so this file gets no application from the
    // test home and leads to the alert.
    file(QStringLiteral("notes.zip"), "PK\x05\x06" + QByteArray(18, '\0'));
    open();
    auto openIn = [&](const QString &name) {
        // Finds the row by name, so the helper does not depend on the sort order.
        const int row = int(rowNames().indexOf(name));
        ASSERT_GE(row, 0);
        qobject_cast<OVTableViewCell *>(cell(row))->longPress();
        ASSERT_NE(list->contextMenu(), nullptr);
        QAction *entry = list->contextMenu()->alertController()->findChild<QAction *>(QStringLiteral("OpenInAction"));
        ASSERT_NE(entry, nullptr);
        entry->trigger();
    };
    openIn(QStringLiteral("chart one.png"));
    // Waits for content, not for existence: the shell creates the file for the redirection before
    // printf writes to it. The application runs as a separate process, hence the generous limit.
    EXPECT_TRUE(TestWait::until([&] { return QFileInfo(recorded).size() > 0; }, 20000));
    EXPECT_EQ(readFile(recorded), at(QStringLiteral("chart one.png")).toUtf8());
    EXPECT_EQ(TestScreens::alertTitled(QStringLiteral("Open in...")), nullptr);

    openIn(QStringLiteral("notes.zip"));
    OVAlertController *alert = nullptr;
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(QStringLiteral("Open in..."))); }));
    EXPECT_EQ(alert->message(), QStringLiteral("There are no applications installed that can open this document"));
    TestScreens::clickAlertButton(alert, alert->buttons().value(0)->text());
    // qgetenv gives a null array for a variable that was not set, so an unset DISPLAY is unset
    // again instead of being left empty. XDG_CURRENT_DESKTOP was already removed above and needs
    // restoring only if it had a value.
    display.isNull() ? qunsetenv("DISPLAY") : qputenv("DISPLAY", display);
    if (!desktop.isNull())
        qputenv("XDG_CURRENT_DESKTOP", desktop);
}

// A 255-byte name and a name written right to left stay in their own column, the long one ending
// in an ellipsis: neither is drawn into the dates beside it.
TEST_F(TransferListScreen, ALongAndARightToLeftNameStayInTheirColumn)
{
    // 251 letters plus the four characters of ".pdf" make the 255.
    const QString longName = QString(251, QLatin1Char('n')) + QStringLiteral(".pdf");
    const QString arabic = QStringLiteral("\u062f\u0644\u064a\u0644 \u0627\u0644\u0637\u064a\u0631\u0627\u0646 \u0627\u0644\u0634\u062a\u0648\u064a.pdf");
    file(longName);
    file(arabic);
    open(QSize(800, 1280));
    for (int row = 0; row < 2; ++row) {
        TransferViewCell *shown = cell(row);
        ASSERT_TRUE(shown);
        QLabel *name = shown->fileNameLabel();
        SCOPED_TRACE(name->text().left(20).toStdString());
        QWidget *dates = shown->findChild<QWidget *>(QStringLiteral("fileStackView"));
        ASSERT_TRUE(dates);
        // The label and the dates may have different parents, so both rectangles are mapped into
        // the cell's coordinates before they are compared.
        const QRect nameBox(name->mapTo(shown, QPoint(0, 0)), name->size());
        const QRect datesBox(dates->mapTo(shown, QPoint(0, 0)), dates->size());
        EXPECT_FALSE(nameBox.intersects(datesBox)) << "the name runs into the dates";
        EXPECT_LE(nameBox.right(), shown->width());
        // The tooltip carries the full name, so a shortened one can still be read.
        EXPECT_EQ(name->toolTip(), name->text());
        // What is drawn is the name, elided to the room it has.
        const QString drawn = name->fontMetrics().elidedText(name->text(), Qt::ElideRight, name->contentsRect().width());
        // Only a name wider than its label has to end in the ellipsis character; one that fits is
        // drawn whole and skips this check.
        if (name->fontMetrics().horizontalAdvance(name->text()) > name->contentsRect().width()) {
            EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
        }
    }
    // A picture for viewing by eye; no expectation depends on it.
    navigation->grab().save(QStringLiteral("/tmp/transfer-long-names.png"));
}

} // namespace
