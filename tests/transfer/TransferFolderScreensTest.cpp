/*
 * Drives the folder tree, the folder form, the folder picker and the file picker as live widgets
 * over real directories in a test home, and checks what they show, what they answer and what ends
 * up on disk. A folder manager reads the documents root, the screens hold a bare pointer to it,
 * and taps move its active folder, which the tests read back as a path relative to the root.
 * Directories made before openTree are there for the first listing; later ones reach the screens
 * through a re-read, so the tests wait for them. The file picker's fixture builds on the same base
 * but opens its own sheet without a manager.
 */
#include "TransferScreensSupport.h"

#include "core/OVPathUtilities.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestScreens.h"
#include "transfer/area/OVFolderManager.h"
#include "transfer/area/screens/OVFilePickerViewController.h"
#include "transfer/area/screens/OVFolderPickerViewController.h"
#include "transfer/area/screens/OVTransferFolderActionViewController.h"
#include "transfer/area/screens/OVTransferFolderViewController.h"
#include "transfer/area/screens/OVTransferSortController.h"
#include "ui/FolderViewCell.h"
#include "ui/OVAlertController.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVSortState.h"
#include "ui/OVUIUtilities.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using FixtureBuilders::writeFile;
using namespace TransferScreens;

namespace {

class TransferFolderScreens : public ::testing::Test
{
protected:
    // A failed assertion here skips the test body, yet TearDown still runs, so it has to cope with
    // both pointers being null, which reset does.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = OVPathUtilities::applicationDocumentsFolderPath();
        ASSERT_TRUE(QDir().mkpath(root));
    }
    void TearDown() override
    {
        // The tree was given a bare pointer to the manager, so the screens go first; in the other
        // order they would briefly outlive what they point to.
        navigation.reset();
        manager.reset();
    }
    // Joins the path without looking whether anything is there, so it also serves for folders that
    // are yet to be made or must not exist.
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    // Missing parents are made too, and a folder that exists already counts as success. A failed
    // ASSERT leaves just this helper, not the test that called it.
    void mkdir(const QString &relative) const { ASSERT_TRUE(QDir().mkpath(at(relative))); }
    // Tests write Manuals/b.pdf without making Manuals first, so this relies on writeFile to make
    // the parent folder.
    void file(const QString &relative, const QByteArray &data = "x") const { ASSERT_TRUE(writeFile(at(relative), data)); }
    void openTree()
    {
        // The manager has to exist before the tree is given it. Nothing here deletes the tree: the
        // navigation controller takes it over as its first screen.
        manager = std::make_unique<OVFolderManager>(root);
        tree = new OVTransferFolderViewController;
        tree->setFolderManager(manager.get());
        navigation = std::make_unique<OVNavigationController>(tree);
        navigation->resize(420, 700);
        navigation->show();
        // Lets the pending show and layout events run, so that headers and rows exist before the
        // first tap looks for them.
        TestWait::processEventsFor(50);
    }
    // Gives an empty string when no folder is active. Where the root is expected, the tests
    // compare the nodes themselves instead of this text.
    QString activeName() const { return manager->activeFolder() ? QDir(root).relativeFilePath(manager->activeFolder()->path()) : QString(); }
    static QStringList names(const QList<OVFolderTransferPtr> &folders)
    {
        QStringList list;
        // The given order is kept, so a comparison with the result checks the sorting along with
        // the names.
        for (const OVFolderTransferPtr &folder : folders)
            list << folder->folderName();
        return list;
    }
    void tapHeader(OVTransferFolderViewController *screen, int section)
    {
        // The cast gives null both for a missing header and for one of another class. Folder
        // pickers can be passed as well, since they derive from the tree screen.
        auto *header = qobject_cast<OVSectionHeaderView *>(screen->tableView()->headerViewForSection(section));
        ASSERT_NE(header, nullptr);
        EXPECT_GE(header->height(), 44);
        // The tap goes to the disclosure button inside the header, not to the header's own area.
        click(header->disclosureFolderButton());
    }
    // Runs the folder form for the action over the manager, with the name typed.
    void runForm(uint type, const QString &name)
    {
        // Needs openTree first, as it uses both the manager and the navigation. The form acts on
        // whatever folder is active in the manager, so callers set that beforehand.
        auto *form = new OVTransferFolderActionViewController;
        form->setFolderManager(manager.get());
        form->setActionType(type);
        QDialog *sheet = OVUIUtilities::showControllerAsFormSheet(form, navigation.get());
        ASSERT_NE(sheet, nullptr);
        // The dialog may be deleted when it closes. The guarded pointer then turns null, where the
        // bare one would dangle in the wait below.
        QPointer<QDialog> guard(sheet);
        ASSERT_TRUE(TestWait::until([&] { return form->isVisible(); }));
        // Delete has no name to type, so a disabled field is left alone. Otherwise the text is
        // selected first and insert replaces it; without that, a name already in the field would
        // stay in front of the typed one.
        if (form->folderNameTextField()->isEnabled()) {
            form->folderNameTextField()->selectAll();
            form->folderNameTextField()->insert(name);
        }
        EXPECT_GE(form->executeButton()->height(), 44);
        click(form->executeButton());
        // Deleted and merely hidden both count as closed. This holds for a refused name too: the
        // sheet goes, and the caller then looks for the alert.
        EXPECT_TRUE(TestWait::until([&] { return !guard || !guard->isVisible(); }));
    }

    // Declared first, so it is built before the other members and destroyed after them; the
    // directories outlast everything that reads them.
    TestAppHome home;
    QString root;
    std::unique_ptr<OVFolderManager> manager;
    std::unique_ptr<OVNavigationController> navigation;
    // Valid only between openTree and TearDown, because the navigation controller owns the screen.
    OVTransferFolderViewController *tree = nullptr;
};

// Indexes follow the sorted lists: charts9 is section 0, charts10 is 1 and Manuals is 2, with
// Airbus as row 0 and Boeing as row 1. A tap on header 2 and then on row 1 therefore leads to
// Manuals/Boeing.
TEST_F(TransferFolderScreens, SectionsOpenOneAtATimeAndTheOpenRowLeavesForItsParent)
{
    mkdir(QStringLiteral("Manuals/Boeing"));
    mkdir(QStringLiteral("Manuals/Airbus"));
    mkdir(QStringLiteral("charts10"));
    mkdir(QStringLiteral("charts9"));
    mkdir(QStringLiteral("peerStore/store"));
    openTree();
    // Sorted as a file browser does, numbers by value; the store's folder never shows.
    EXPECT_EQ(names(tree->sectionFolders()), (QStringList{"charts9", "charts10", "Manuals"}));
    EXPECT_EQ(tree->openSectionIndex(), OVTransferFolderViewController::noSection);
    // A closed section reports no rows, although Manuals has two sub-folders; the same call gives
    // 2 once the header has been tapped.
    EXPECT_EQ(tree->tableView()->numberOfRowsInSection(2), 0);

    tapHeader(tree, 2);
    EXPECT_EQ(activeName(), QStringLiteral("Manuals"));
    EXPECT_EQ(tree->openSectionIndex(), 2);
    ASSERT_EQ(tree->tableView()->numberOfRowsInSection(2), 2);
    EXPECT_EQ(names(tree->rowFolders(2)), (QStringList{"Airbus", "Boeing"}));
    auto *row = qobject_cast<FolderViewCell *>(tree->tableView()->cellForRowAtIndexPath(OVIndexPath(2, 0)));
    ASSERT_NE(row, nullptr);
    // The tree has to hand this name to its rows itself, since it is what a row goes by to count
    // again after a re-read.
    EXPECT_EQ(row->notificationName(), OVFolderManager::structureDidChangeNotification());
    grabBothThemes(navigation.get(), QStringLiteral("transfer-folder-tree"));

    // A row without sub-folders becomes active; tapping it again leaves it for its parent.
    tapRow(tree->tableView(), 2, 1);
    EXPECT_EQ(activeName(), QStringLiteral("Manuals/Boeing"));
    // The open row is kept apart from the open section: leaving Boeing clears this index path
    // while section 2 stays open.
    ASSERT_TRUE(tree->openIndexPath().has_value());
    tapRow(tree->tableView(), 2, 1);
    EXPECT_EQ(activeName(), QStringLiteral("Manuals"));
    EXPECT_FALSE(tree->openIndexPath().has_value());

    // Opening another section closes the open one; closing a section activates the root.
    tapHeader(tree, 0);
    EXPECT_EQ(activeName(), QStringLiteral("charts9"));
    EXPECT_EQ(tree->openSectionIndex(), 0);
    EXPECT_EQ(tree->tableView()->numberOfRowsInSection(2), 0);
    tapHeader(tree, 0);
    // Compares the nodes, so a second node for the same path would not pass.
    EXPECT_EQ(manager->activeFolder(), manager->rootFolder());
    EXPECT_EQ(tree->openSectionIndex(), OVTransferFolderViewController::noSection);
}

TEST_F(TransferFolderScreens, ARowWithSubFoldersPushesALevelAndARootReReadPopsBack)
{
    // Manuals is the sole top folder and so section 0, and Boeing its sole row. Having sub-folders
    // of its own is what makes the tap on that row push a level instead of merely opening the row.
    mkdir(QStringLiteral("Manuals/Boeing/737"));
    mkdir(QStringLiteral("Manuals/Boeing/787"));
    openTree();
    tapHeader(tree, 0);
    tapRow(tree->tableView(), 0, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    auto *level = qobject_cast<OVTransferFolderViewController *>(navigation->topViewController());
    ASSERT_NE(level, nullptr);
    EXPECT_TRUE(level->isNestedMode());
    EXPECT_EQ(activeName(), QStringLiteral("Manuals/Boeing"));
    // On a nested level the sub-folders are listed directly as rows of section 0, with no section
    // for each of them.
    EXPECT_EQ(names(level->rowFolders(0)), (QStringList{"737", "787"}));
    grabBothThemes(navigation.get(), QStringLiteral("transfer-folder-level"));

    // Back leaves the level: its folder's parent is active again.
    click(navigation->backButton());
    EXPECT_EQ(navigation->viewControllers().size(), 1);
    EXPECT_EQ(activeName(), QStringLiteral("Manuals"));

    // Pushed again, then the root is re-read (a folder appears at the top): the tree pops back
    // to its top level and no section stays open.
    tapRow(tree->tableView(), 0, 0);
    ASSERT_EQ(navigation->viewControllers().size(), 2);
    mkdir(QStringLiteral("Checklists"));
    // Nothing in the test tells the manager about the new directory; it has to notice the change
    // on disk, hence the long limit of 15 seconds.
    ASSERT_TRUE(TestWait::until([&] { return navigation->viewControllers().size() == 1; }, 15000));
    // Checklists sorts in front, so Manuals moves from section 0 to 1. An open index of 0 kept
    // across the re-read would now mean the wrong folder.
    EXPECT_EQ(tree->openSectionIndex(), OVTransferFolderViewController::noSection);
    EXPECT_EQ(names(tree->sectionFolders()), (QStringList{"Checklists", "Manuals"}));
    EXPECT_EQ(manager->activeFolder(), manager->rootFolder());
}

TEST_F(TransferFolderScreens, FolderFormCreatesRenamesAndDeletesButNeverTheStoreFolder)
{
    mkdir(QStringLiteral("Manuals"));
    // The reserved folder exists from the start, so the refused create must leave it as it is,
    // still empty.
    mkdir(QStringLiteral("peerStore"));
    openTree();
    runForm(OVTransferFolderActionViewController::Create, QStringLiteral("peerStore"));
    OVAlertController *alert = nullptr;
    // The condition assigns the pointer it tests: null means wait on, and when the wait ends well
    // alert is set for the click that follows.
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(OVTransferFolderActionViewController::reservedNameAlertTitle())); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_TRUE(QDir(at(QStringLiteral("peerStore"))).isEmpty());

    // The reserved name is compared with its case, so this spelling is an ordinary folder name.
    runForm(OVTransferFolderActionViewController::Create, QStringLiteral("PeerStore"));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("PeerStore"))).isDir());
    // A name that holds a path must not lead out of the active folder, here the root.
    runForm(OVTransferFolderActionViewController::Create, QStringLiteral("../outside"));
    EXPECT_FALSE(QFileInfo::exists(home.path(QStringLiteral("outside"))));

    // Rename of a root folder to the reserved name is refused the same way.
    manager->setActiveFolder(OVFolderManager::findFolderAtFolder(manager->rootFolder(), at(QStringLiteral("Manuals"))));
    ASSERT_EQ(activeName(), QStringLiteral("Manuals"));
    runForm(OVTransferFolderActionViewController::Rename, QStringLiteral("peerStore"));
    ASSERT_TRUE(TestWait::until([&] { return (alert = TestScreens::alertTitled(OVTransferFolderActionViewController::reservedNameAlertTitle())); }));
    TestScreens::clickAlertButton(alert, QStringLiteral("OK"));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Manuals"))).isDir());
    // Manuals is still active after the refusal, so this run renames the same folder.
    runForm(OVTransferFolderActionViewController::Rename, QStringLiteral("Docs"));
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("Docs"))).isDir());

    // Deleting while the active folder is the store's folder does nothing.
    auto reserved = std::make_shared<OVFolderTransfer>(at(QStringLiteral("peerStore")));
    reserved->setParentFolder(manager->rootFolder());
    manager->setActiveFolder(reserved);
    runForm(OVTransferFolderActionViewController::Delete, QString());
    EXPECT_TRUE(QFileInfo(at(QStringLiteral("peerStore"))).isDir());

    // The form itself, in both themes.
    manager->setActiveFolder(manager->rootFolder());
    auto *form = new OVTransferFolderActionViewController;
    form->setFolderManager(manager.get());
    form->setActionType(OVTransferFolderActionViewController::Create);
    // Lives on the stack and takes the form with it at the end of the test body, before TearDown
    // frees the manager the form points to.
    OVNavigationController formNavigation(form);
    formNavigation.resize(540, 400);
    formNavigation.show();
    ASSERT_TRUE(TestWait::until([&] { return form->isVisible(); }));
    EXPECT_EQ(form->title(), QStringLiteral("Create Folder"));
    EXPECT_EQ(form->executeButton()->text(), QStringLiteral("Create"));
    grabBothThemes(&formNavigation, QStringLiteral("transfer-folder-form"));
}

struct FolderPickerRecorder : OVFolderPickerViewControllerDelegate
{
    QStringList chosen;
    int cancelled = 0;
    // Keeps the path as text instead of the node, so the record stays readable whatever becomes of
    // the tree.
    void folderPicker(OVFolderPickerViewController *, const OVFolderTransferPtr &folder) override { chosen << folder->relativeFolderPath(); }
    void didCancelFolderPicker(OVFolderPickerViewController *) override { ++cancelled; }
};

TEST_F(TransferFolderScreens, FolderPickerNamesItsActionOnEveryLevelAndLeavesTheSplitViewsFolder)
{
    mkdir(QStringLiteral("Manuals/Boeing/737"));
    openTree();
    FolderPickerRecorder recorder;
    // A manager of its own gives the picker its own active folder, which is what keeps the split
    // view's tree still. It is declared before pickerNavigation and so outlives the screens that
    // point to it.
    OVFolderManager pickerManager(root);
    auto *picker = new OVFolderPickerViewController;
    picker->setFolderManager(&pickerManager);
    picker->setDelegate(&recorder);
    picker->setFileActionType(OVFolderPickerViewController::Move);
    OVNavigationController pickerNavigation(picker);
    pickerNavigation.resize(420, 600);
    pickerNavigation.show();
    ASSERT_TRUE(TestWait::until([&] { return picker->isVisible(); }));
    EXPECT_EQ(picker->moveButton()->text(), QStringLiteral("Move"));
    tapHeader(picker, 0);
    tapRow(picker->tableView(), 0, 0);
    ASSERT_EQ(pickerNavigation.viewControllers().size(), 2);
    auto *level = qobject_cast<OVFolderPickerViewController *>(pickerNavigation.topViewController());
    ASSERT_NE(level, nullptr);
    // The action was set on the first screen alone; a pushed level has to take it over, or its
    // button would fall back to Copy.
    EXPECT_EQ(level->moveButton()->text(), QStringLiteral("Move"));
    EXPECT_EQ(level->title(), QStringLiteral("Boeing"));
    grabBothThemes(&pickerNavigation, QStringLiteral("transfer-folder-picker"));
    tapBarButton(level, level->moveButton());
    ASSERT_EQ(recorder.chosen.size(), 1);
    // Compares just the end of the path, so the test does not depend on what stands in front of
    // it.
    EXPECT_TRUE(recorder.chosen.first().endsWith(QStringLiteral("Manuals/Boeing")));
    // The recorder closes nothing when told of a choice, so the same level is still there to be
    // cancelled.
    tapBarButton(level, level->cancelButton());
    EXPECT_EQ(recorder.cancelled, 1);
    // The split view's own tree did not move.
    EXPECT_EQ(manager->activeFolder(), manager->rootFolder());

    // No action is set here: Copy is what a picker starts with.
    auto *copyPicker = new OVFolderPickerViewController;
    copyPicker->setFolderManager(&pickerManager);
    OVNavigationController copyNavigation(copyPicker);
    copyNavigation.show();
    ASSERT_TRUE(TestWait::until([&] { return copyPicker->isVisible(); }));
    EXPECT_EQ(copyPicker->moveButton()->text(), QStringLiteral("Copy"));
}

// File picker of pages.

class TransferFilePicker : public TransferFolderScreens
{
protected:
    // A sheet a test leaves open would stand modal over the tests that follow it.
    void TearDown() override
    {
        // Null when nothing was presented or when the dialog has already been deleted.
        if (sheet)
            sheet->close();
        // Waits for the dialog to be deleted, not merely hidden. Its callback holds this fixture,
        // so it must not survive into the fixture's destruction.
        EXPECT_TRUE(TestWait::until([&] { return !sheet; }));
        TransferFolderScreens::TearDown();
    }
    void present(const QString &relativeFolder = QString())
    {
        sheet = OVFilePickerViewController::presentPicker(nullptr, relativeFolder, [this](const std::optional<QString> &path) {
            // A cancelled pick arrives as an empty optional. The marker keeps it apart from a path
            // that is an empty string.
            answers.append(path.has_value() ? *path : QStringLiteral("<nothing>"));
        });
        ASSERT_NE(sheet.data(), nullptr);
        // The picker may not be in the sheet at once, so null is checked before visibility.
        ASSERT_TRUE(TestWait::until([&] { return top() && top()->isVisible(); }));
    }
    // Asks the sheet anew at each call, because every folder entered puts another picker on top; a
    // pointer kept from before would mean a lower level.
    OVFilePickerViewController *top() const { return OVFilePickerViewController::topPickerOfSheet(sheet); }
    int rowOf(const QString &name) const
    {
        // The index in this list is used as the row in section 0, so it holds only until the list
        // is loaded or sorted again.
        const QList<OVFileItem> &items = top()->documentFileItems();
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).name() == name)
                return i;
        return -1;
    }
    void tapNamed(const QString &name)
    {
        // The row is found at the moment of the tap, which keeps the tests free of any sort order.
        // ASSERT stops a missing name from being tapped as row -1.
        const int row = rowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        tapRow(top()->tableView(), 0, row);
    }
    void enter(const QString &folder)
    {
        // Remembered before the tap, as the new level is recognised by being another picker than
        // this one. If the name is missing, tapNamed alone returns and the wait below fails too.
        OVFilePickerViewController *before = top();
        tapNamed(folder);
        ASSERT_TRUE(TestWait::until([&] { return top() != before && top()->isVisible(); }));
    }
    QStringList rowNames() const
    {
        QStringList names;
        for (const OVFileItem &item : top()->documentFileItems())
            names << item.name();
        // Sorted by character code, whatever order the picker uses: the dot (46) comes before M
        // (77), and M before a (97), which gives .hidden, Manuals, a.pdf.
        names.sort();
        return names;
    }

    // Turns null by itself when the dialog is deleted, which the tests use as the sign that the
    // sheet is really gone.
    QPointer<QDialog> sheet;
    // Collects over all sheets of a test, so a second answer from one sheet would show up as an
    // extra entry.
    QStringList answers;
};

TEST_F(TransferFilePicker, ShowsFoldersAndHiddenFilesButNotTheStoreAndAnswersFromTheRoot)
{
    mkdir(QStringLiteral("peerStore"));
    file(QStringLiteral("Manuals/b.pdf"));
    file(QStringLiteral("a.pdf"));
    file(QStringLiteral(".hidden"));
    present();
    EXPECT_EQ(rowNames(), (QStringList{".hidden", "Manuals", "a.pdf"}));
    // Folder rows and file rows differ in height, so the height has to follow from the item in the
    // row: 70 for Manuals, 104 for a.pdf.
    EXPECT_EQ(top()->heightForRowAtIndexPath(top()->tableView(), OVIndexPath(0, rowOf(QStringLiteral("Manuals")))), 70);
    EXPECT_EQ(top()->heightForRowAtIndexPath(top()->tableView(), OVIndexPath(0, rowOf(QStringLiteral("a.pdf")))), 104);
    EXPECT_FALSE(top()->doneButton()->isEnabled());
    // The first level has nothing to go back to: the button exists, but it is not in the bar.
    EXPECT_EQ(barButton(top(), top()->backButton()), nullptr);
    grabBothThemes(sheet, QStringLiteral("transfer-file-picker"));

    enter(QStringLiteral("Manuals"));
    // From the second level on: the back button; Select off until a file is chosen.
    EXPECT_NE(barButton(top(), top()->backButton()), nullptr);
    EXPECT_FALSE(top()->doneButton()->isEnabled());
    tapNamed(QStringLiteral("b.pdf"));
    EXPECT_TRUE(top()->doneButton()->isEnabled());
    tapBarButton(top(), top()->doneButton());
    // The answer starts with a slash and counts from the documents root, not from the level on
    // which the file was chosen.
    EXPECT_EQ(answers, QStringList{QStringLiteral("/Manuals/b.pdf")});
    // The first sheet must be gone before present stores the next one in the same pointer.
    EXPECT_TRUE(TestWait::until([&] { return !sheet; }));

    present();
    tapNamed(QStringLiteral("a.pdf"));
    tapBarButton(top(), top()->doneButton());
    EXPECT_EQ(answers.last(), QStringLiteral("/a.pdf"));
}

TEST_F(TransferFilePicker, CancelOnAPushedLevelAnswersOnceAndClosesTheWholeStack)
{
    file(QStringLiteral("Manuals/b.pdf"));
    present();
    enter(QStringLiteral("Manuals"));
    tapNamed(QStringLiteral("b.pdf"));
    // Back and in again: the level is shown anew, Select is off again.
    tapBarButton(top(), top()->backButton());
    // Going back shows the first level again, so the wait goes by its content, the Manuals row,
    // before entering it once more.
    ASSERT_TRUE(TestWait::until([&] { return rowOf(QStringLiteral("Manuals")) >= 0; }));
    enter(QStringLiteral("Manuals"));
    EXPECT_FALSE(top()->doneButton()->isEnabled());
    tapBarButton(top(), top()->pickerCancelButton());
    EXPECT_EQ(answers, QStringList{QStringLiteral("<nothing>")});
    EXPECT_TRUE(TestWait::until([&] { return !sheet; }));
    // Closing a sheet also answers like Cancel. These events give a second answer time to arrive,
    // so the count below would catch it.
    TestWait::processEventsFor(50);
    EXPECT_EQ(answers.size(), 1);

    // A sheet closed from outside answers like Cancel, once.
    present();
    sheet->close();
    EXPECT_TRUE(TestWait::until([&] { return !sheet; }));
    EXPECT_EQ(answers, (QStringList{"<nothing>", "<nothing>"}));
}

TEST_F(TransferFilePicker, EachFolderRowShowsItsOwnFolderWhateverTheSortOrder)
{
    // Sorted by name descending the rows stand in the other order than the folder nodes.
    OVTransferSortController sort;
    // The sort is set before the picker is made and is not passed to it, so the picker has to find
    // the stored state by itself.
    sort.sortState()->setSortColumn(QStringLiteral("name"));
    sort.sortState()->setSortOrder(2);
    file(QStringLiteral("Alpha/one.txt"));
    file(QStringLiteral("Zulu/one.txt"));
    file(QStringLiteral("Zulu/two.txt"));
    present();
    for (const QString &name : {QStringLiteral("Alpha"), QStringLiteral("Zulu")}) {
        // Takes the row from the file items and then checks the folder node behind its cell. If
        // nodes were picked by row number, Alpha's row would show Zulu.
        auto *cell = qobject_cast<FolderViewCell *>(top()->tableView()->cellForRowAtIndexPath(OVIndexPath(0, rowOf(name))));
        ASSERT_NE(cell, nullptr) << name.toStdString();
        ASSERT_NE(cell->folder(), nullptr);
        EXPECT_EQ(cell->folder()->folderName(), name);
        EXPECT_EQ(cell->nameLabel()->text(), name);
        // The documents are counted in the background, so the number means nothing until counting
        // has ended.
        ASSERT_TRUE(TestWait::until([&] { return !cell->isCounting(); }));
        // The two folders hold different numbers of files, so a swapped count shows even where the
        // names are right.
        EXPECT_EQ(cell->numberOfDocuments(), name == QLatin1String("Zulu") ? 2 : 1);
    }
}

} // namespace

namespace {

// Whether a folder's node of the manager's current tree answers, at path below the root.
OVFolderTransferPtr transferFolderNodeAt(const OVFolderManager &manager, const QString &path)
{
    // Searches the tree the manager has at the time of the call, so after a re-read the same path
    // gives the new node. The returned pointer shares ownership, and holding on to it keeps a
    // replaced node alive.
    return OVFolderManager::findFolderAtFolder(manager.rootFolder(), path);
}

}

// A header or a row keeps showing while a re-read replaces the node it was given (files were
// added to the folder): it lets go of the freed node, and the structure notification that follows
// the re-read counts nothing of it. Given the fresh node it counts the new files.
TEST_F(TransferFolderScreens, AHeaderOrARowOutlivesTheNodeAReReadReplaced)
{
    mkdir(QStringLiteral("Manuals/Boeing"));
    file(QStringLiteral("Manuals/a.pdf"));
    // Just the manager, without a tree screen, so no other view can hold or refresh the node.
    manager = std::make_unique<OVFolderManager>(root);
    const QString manualsPath = at(QStringLiteral("Manuals"));
    // A weak pointer, so the test does not keep the node alive itself; its expiry is the sign that
    // the re-read has replaced it.
    std::weak_ptr<OVFolderTransfer> old = transferFolderNodeAt(*manager, manualsPath);
    ASSERT_FALSE(old.expired());

    OVSectionHeaderView header;
    header.setNotificationName(OVFolderManager::structureDidChangeNotification());
    FolderViewCell row;
    row.setNotificationName(OVFolderManager::structureDidChangeNotification());
    // True once both views have finished counting and agree on the number. Checking the number
    // alone could accept a count still under way.
    const auto counted = [&](qint64 documents) {
        return TestWait::until(
            [&] { return !header.isCounting() && !row.isCounting() && header.numberOfDocs() == documents && row.numberOfDocuments() == documents; },
            15000);
    };
    // The views get a bare pointer. The temporary from lock ends with the statement, and the
    // manager's tree is what keeps the node alive.
    header.setFolder(old.lock().get());
    row.setFolder(old.lock().get());
    // Only a.pdf counts here; Boeing is a folder and not a document.
    ASSERT_TRUE(counted(1));

    file(QStringLiteral("Manuals/b.pdf"));
    file(QStringLiteral("Manuals/c.pdf"));
    ASSERT_TRUE(TestWait::until([&] { return old.expired(); }, 15000)) << "the re-read should free the node it replaced";
    EXPECT_EQ(header.folder(), nullptr);
    EXPECT_EQ(row.folder(), nullptr);
    // The notification after the burst reaches both views with the node gone.
    bool notified = false;
    // Registered after the old node has gone, so only a notification sent from here on sets the
    // flag. The lambda writes to a local variable, so the observer must be removed before the test
    // ends.
    const int token = OVNotificationCenter::defaultCenter()->addObserver(&header, OVFolderManager::structureDidChangeNotification(),
                                                                          [&](const OVNotification &) { notified = true; });
    ASSERT_TRUE(TestWait::until([&] { return notified; }, 15000));
    OVNotificationCenter::defaultCenter()->removeObserver(token);
    // Gives a count wrongly started by the notification the time to show itself.
    TestWait::processEventsFor(50);
    EXPECT_FALSE(header.isCounting());
    // The views keep the last number they had, although three files now lie on disk.
    EXPECT_EQ(header.numberOfDocs(), 1);

    const OVFolderTransferPtr fresh = transferFolderNodeAt(*manager, manualsPath);
    ASSERT_NE(fresh, nullptr);
    header.setFolder(fresh.get());
    row.setFolder(fresh.get());
    // Files a, b and c make three documents, read from the fresh node.
    ASSERT_TRUE(counted(3));
    EXPECT_EQ(header.numberOfFolders(), 1);
}
