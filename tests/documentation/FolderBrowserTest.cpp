// The folder browser and its rows, tapped as a person would in the pane's navigation stack over
// a store of folders and documents: sections, pushes, the active folder both ways, the module's
// own trees, and the counts of each row.
#include "core/OVAppCoreServices.h"
#include "documentation/OVDocumentManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/screens/folders/OVFolderViewController.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/Folder.h"
#include "model/OVPersistency.h"
#include "module/OVModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "ui/FolderViewCell.h"
#include "ui/OVNavigationController.h"
#include "ui/OVSectionHeaderView.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Answers with the one module kind it was built with, so open() can show the same screen class
// over the documentation, notices or memo tree.
class FolderBrowserConfigurator : public OVDocumentViewControllerConfigurator
{
public:
    explicit FolderBrowserConfigurator(OVDocumentModuleKind kind) : m_kind(kind) {}
    OVDocumentModuleKind moduleKind() const override { return m_kind; }

private:
    OVDocumentModuleKind m_kind;
};

// A small folder of the transfer area's kind: not stored, counted on the background queue.
class FolderBrowserPlainFolder : public OVFolder
{
public:
    QString folderID() const override { return QStringLiteral("plain"); }
    QString folderName() const override { return QStringLiteral("Imports"); }
    QList<OVFolder *> subFolders() const override { return {}; }
    // These are fixed counts with no store behind them. The row test expects the leading 3 in the
    // documents label and an empty confirmations label, since a row shows a zero as no text.
    QList<qint64> countItemsInFolderRec() const override { return {3, 1, 0, 0}; }
};

// A test builds its tree with folder(), writes it with save(), then calls open() for a navigation
// stack whose screens share one document manager. Taps go through the root screen and choices made
// elsewhere go through manager->setActiveFolder(), so a test can drive the browser from either
// side and check the other.
class FolderBrowserTest : public TestAppHomeFixture
{
protected:
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        // The lambda reads now through this on each call, so the clock follows the member and must
        // be taken away before the fixture is destroyed.
        OVClock::setTimeSource([this] { return now; });
        context = OVPersistency::sharedPersistency()->managedObjectContext();
        // Both modules start enabled, which keeps their folders out of the documentation tree. A
        // test that disables one sees its folders appear there.
        for (const char *name : {"moduleNotices", "moduleMemo"}) {
            auto module = std::make_unique<OVModule>();
            module->setName(QString::fromLatin1(name));
            module->setIsEnabled(true);
            modules.insert(module->name(), module.get());
            owned.push_back(std::move(module));
        }
        // A name that is not in the hash gives a null module, because QHash::value returns a
        // default-constructed pointer.
        OVAppCoreServices::current().moduleByName = [this](const QString &name) -> OVModule * { return modules.value(name); };
        OVPreferences::sharedInstance()->setMemoFolderName(QStringLiteral("Memos"));
    }
    void TearDown() override
    {
        // The screens were given the manager as a raw pointer, so the navigation stack goes first
        // and the manager after it.
        navigation.reset();
        manager.reset();
        // Screens popped off the stack go at the next turn of the loop, before the store does.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OVAppCoreServices::reset();
        // An empty function replaces the time source that captured this fixture. Left in place, it
        // would read now from a destroyed object at the next clock call.
        OVClock::setTimeSource({});
        TestAppHomeFixture::TearDown();
    }
    // Inserts a folder with the given number of documents; a null parent makes it a top-level
    // folder. Nothing reaches the store file until save() runs.
    Folder *folder(const QString &name, Folder *parent, int documents = 1)
    {
        Folder *f = Folder::insertNewObjectInContext(context);
        // The running number tells apart folders that share a name. Ops, Twin, Inside and Twin
        // made in that order get the ids Ops1, Twin2, Inside3 and Twin4.
        f->setFolderID(name + QString::number(++ids));
        f->setFolderName(name);
        f->setFolderMenuName(name);
        f->setParentFolder(parent);
        // Two documents in Ops are called Ops-0.pdf and Ops-1.pdf. Each gets one downloaded
        // version, which is also its last version, the one shellCounts() joins to look for
        // confirmation dates.
        for (int i = 0; i < documents; ++i) {
            Document *d = Document::insertNewObjectInContext(context);
            d->setFileName(QStringLiteral("%1-%2.pdf").arg(name).arg(i));
            d->setDisplayName(d->fileName());
            DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
            v->setIsDownloaded(true);
            d->addVersionsObject(v);
            d->setLastVersion(v);
            d->setParentFolder(f);
        }
        return f;
    }
    // The counts of a stored folder's whole tree as the sqlite3 shell reads them from the store
    // file with one recursive query: "documents subfolders open-confirmations".
    static QString shellCounts(Folder *top)
    {
        // The walk starts at the given folder with depth 0, so 1 is taken off the tree size to
        // leave the subfolders. The depth limit ends the recursion even if parents formed a loop.
        // LEFT JOIN keeps folders without documents, and COUNT(d.Z_PK) skips their null rows. Each
        // open confirmation adds 1 to the sum, and IFNULL turns a sum over nothing but nulls into
        // 0. For Ops in the row test this gives "4 2 1".
        const QString sql = QStringLiteral(
            "WITH RECURSIVE tree(id, depth) AS (SELECT Z_PK, 0 FROM Folder WHERE Z_PK = %1 "
            "UNION ALL SELECT f.Z_PK, tree.depth + 1 FROM Folder f JOIN tree ON f.parentFolder = tree.id WHERE tree.depth < 64) "
            "SELECT COUNT(d.Z_PK) || ' ' || ((SELECT COUNT(*) FROM tree) - 1) || ' ' || "
            "IFNULL(SUM(d.confirmationRequired = 1 AND v.confirmationDate IS NULL AND v.localConfirmationDate IS NULL), 0) "
            "FROM tree t LEFT JOIN BaseItem d ON d.parentFolder = t.id AND d.Z_ENT = 'Document' "
            "LEFT JOIN DocumentVersion v ON v.Z_PK = d.lastVersion;").arg(top->objectID().primaryKey());
        QProcess shell;
        // A separate read-only process sees just what has been committed to the file, so save()
        // has to come before a comparison.
        shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-readonly"), OVPersistency::sharedPersistency()->storeFilePath(), sql});
        // A shell that does not start, times out or exits with an error yields this text in place
        // of numbers. It cannot equal a row's counts, so the comparison fails and prints the
        // reason.
        if (!shell.waitForFinished(60000) || shell.exitCode() != 0)
            return QStringLiteral("shell failed: ") + QString::fromUtf8(shell.readAllStandardError());
        return QString::fromUtf8(shell.readAllStandardOutput()).trimmed();
    }
    static QString rowCounts(FolderViewCell &row)
    {
        // A row leaves a label empty for zero while the query prints 0, so empty text is read as
        // "0" to make both strings comparable.
        auto count = [](QLabel *label) { return label->text().isEmpty() ? QStringLiteral("0") : label->text(); };
        return QStringList{count(row.numberOfDocumentsLabel()), count(row.numberOfSubfoldersLabel()), count(row.numberOfConfirmationsLabel())}
            .join(QLatin1Char(' '));
    }
    void save()
    {
        OVError error;
        // ASSERT_TRUE needs a function returning void. On failure it prints the store's error and
        // leaves this helper, not the calling test.
        ASSERT_TRUE(context->save(&error)) << error.description().toStdString();
    }
    // Shows a fresh root screen and returns it; the screen lives in the navigation stack, so the
    // pointer is good until navigation is reset.
    OVFolderViewController *open(OVDocumentModuleKind kind = OVDocumentModuleKind::documentation)
    {
        // This assignment destroys the manager of an earlier call. A test that opens a second time
        // therefore resets navigation first, so that no old screen is left holding it.
        manager = std::make_unique<OVDocumentManager>();
        auto *root = new OVFolderViewController;
        // The configurator and the manager are set before the navigation controller is built and
        // shown, so the screen has its module kind and active-folder source when it first appears.
        root->setConfigurator(std::make_shared<FolderBrowserConfigurator>(kind));
        root->setDocumentManager(manager.get());
        navigation = std::make_unique<OVNavigationController>(root);
        navigation->resize(400, 700);
        navigation->show();
        TestWait::processEventsFor(30);
        return root;
    }
    // Gives null if the topmost controller is of another class.
    OVFolderViewController *top() const { return qobject_cast<OVFolderViewController *>(navigation->topViewController()); }
    // Counts the root screen too, so 1 means that nothing has been pushed.
    int depth() const { return int(navigation->viewControllers().size()); }
    OVSectionHeaderView *header(OVFolderViewController *screen, int section)
    {
        return qobject_cast<OVSectionHeaderView *>(screen->tableView()->headerViewForSection(section));
    }
    void tapHeader(OVFolderViewController *screen, int section)
    {
        OVSectionHeaderView *h = header(screen, section);
        ASSERT_TRUE(h);
        // The tap is made by calling the header's action directly, which would work even on a
        // header that lets mouse events through. This check makes such a header fail the test.
        ASSERT_FALSE(h->testAttribute(Qt::WA_TransparentForMouseEvents)) << "a header takes taps";
        h->disclosureAction();
        TestWait::processEventsFor(20);
    }
    // The arrow alone folds and unfolds a section.
    void tapArrow(OVFolderViewController *screen, int section)
    {
        OVSectionHeaderView *h = header(screen, section);
        // click() also works on a hidden button, so the arrow's visibility has to be checked
        // separately. isVisibleTo(h) asks about the arrow within its header, whatever the state of
        // the windows above.
        ASSERT_TRUE(h && h->disclosureButton()->isVisibleTo(h));
        h->disclosureButton()->click();
        TestWait::processEventsFor(20);
    }
    static QStringList names(const QList<Folder *> &folders)
    {
        QStringList out;
        for (Folder *f : folders)
            out << f->folderName();
        return out;
    }

    // Tests place their dates relative to this fixed noon, for example a confirmation due one day
    // earlier.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0, 0), Qt::UTC);
    OVManagedObjectContext *context = nullptr;
    // Holds plain pointers for the lookup by name; the modules themselves belong to owned.
    QHash<QString, OVModule *> modules;
    std::vector<std::unique_ptr<OVModule>> owned;
    std::unique_ptr<OVDocumentManager> manager;
    // Declared after manager, so it is also destroyed before it if TearDown() did not get to reset
    // them.
    std::unique_ptr<OVNavigationController> navigation;
    int ids = 0;
};

// Library is the single top-level folder, so the root screen takes its title and unfolds its two
// subfolders without a tap. The manager's active folder stays null, because nobody chose a folder.
TEST_F(FolderBrowserTest, ALoneTopLevelFolderOpensItselfAndLeavesTheActiveFolder)
{
    Folder *library = folder(QStringLiteral("Library"), nullptr, 0);
    folder(QStringLiteral("Ops"), library);
    folder(QStringLiteral("Training"), library);
    save();
    OVFolderViewController *root = open();
    EXPECT_EQ(root->title(), QStringLiteral("Library"));
    // The rows may come a little after the screen is shown, so the test waits for them before it
    // looks at the header.
    ASSERT_TRUE(TestWait::until([&] { return root->tableView()->numberOfRowsInSection(0) == 2; }));
    EXPECT_TRUE(header(root, 0)->opened());
    EXPECT_EQ(manager->activeFolder(), nullptr);
}

TEST_F(FolderBrowserTest, SectionsOpenOneAtATimeAndClosingTheRootsClearsTheActiveFolder)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 0);
    folder(QStringLiteral("Manuals"), ops);
    folder(QStringLiteral("Leaf"), nullptr);
    Folder *training = folder(QStringLiteral("Training"), nullptr, 0);
    folder(QStringLiteral("Sim"), training);
    save();
    OVFolderViewController *root = open();
    // Sections are sorted by name, not by insertion. Leaf is section 0, Ops 1 and Training 2, and
    // the taps below rely on these indices.
    EXPECT_EQ(names(root->sectionFolders()), (QStringList{QStringLiteral("Leaf"), QStringLiteral("Ops"), QStringLiteral("Training")}));
    EXPECT_FALSE(header(root, 0)->disclosureButton()->isVisibleTo(header(root, 0))) << "no disclosure without visible subfolders";
    EXPECT_TRUE(header(root, 1)->disclosureButton()->isVisibleTo(header(root, 1)));

    tapHeader(root, 1);
    EXPECT_EQ(manager->activeFolder(), ops);
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(1), 1);
    tapHeader(root, 2);
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(1), 0) << "the first section closed with the second's opening";
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(2), 1);
    EXPECT_FALSE(header(root, 1)->opened());
    EXPECT_EQ(manager->activeFolder(), training);
    // A second tap on an open header changes nothing; folding takes the arrow, used next, and that
    // also clears the active folder.
    tapHeader(root, 2);
    EXPECT_EQ(manager->activeFolder(), training) << "a tap on the open folder keeps it open and chosen";
    EXPECT_EQ(root->tableView()->numberOfRowsInSection(2), 1);
    tapArrow(root, 2);
    EXPECT_EQ(manager->activeFolder(), nullptr);
    EXPECT_EQ(root->openSectionIndex(), OVFolderViewController::notFound);
}

TEST_F(FolderBrowserTest, ASubfolderWithSubfoldersPushesOneScreenAndALeafStaysSelected)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 0);
    Folder *manuals = folder(QStringLiteral("Manuals"), ops, 0);
    folder(QStringLiteral("A320"), manuals);
    Folder *bulletins = folder(QStringLiteral("Bulletins"), ops);
    // A second top-level folder keeps the root from unfolding a lone folder by itself, so the tap
    // on section 0 is what opens Ops.
    folder(QStringLiteral("Other"), nullptr);
    save();
    OVFolderViewController *root = open();
    tapHeader(root, 0);
    ASSERT_EQ(names(OVFolderViewController::subfoldersForFolder(ops)), (QStringList{QStringLiteral("Bulletins"), QStringLiteral("Manuals")}));
    // Rows are sorted by name as well: row 0 is Bulletins, a leaf, and row 1 is Manuals, which
    // holds A320.
    root->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    EXPECT_EQ(manager->activeFolder(), bulletins);
    EXPECT_EQ(depth(), 1);
    EXPECT_FALSE(root->tableView()->indexPathsForSelectedRows().isEmpty()) << "a leaf stays selected";

    root->tableView()->tapRowAtIndexPath(OVIndexPath(0, 1));
    EXPECT_EQ(manager->activeFolder(), manuals);
    ASSERT_EQ(depth(), 2);
    EXPECT_EQ(top()->currentFolder(), manuals);
    EXPECT_EQ(names(top()->sectionFolders()), QStringList{QStringLiteral("Manuals")});
    // The row that led to the push is deselected on the root, unlike the leaf before it.
    EXPECT_TRUE(root->tableView()->indexPathsForSelectedRows().isEmpty());
}

TEST_F(FolderBrowserTest, AFolderChosenElsewhereRebuildsPushesOrPopsTheStack)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 0);
    Folder *manuals = folder(QStringLiteral("Manuals"), ops, 0);
    Folder *fleet = folder(QStringLiteral("Fleet"), manuals, 0);
    Folder *a320 = folder(QStringLiteral("A320"), fleet);
    folder(QStringLiteral("Other"), nullptr);
    save();
    open();
    // The stack becomes root, Manuals, Fleet: Ops is a section of the root screen, and each deeper
    // folder with subfolders has a screen of its own.
    manager->setActiveFolder(fleet);
    EXPECT_EQ(depth(), 3) << "two levels deeper rebuilds the stack";
    EXPECT_EQ(top()->currentFolder(), fleet);

    manager->setActiveFolder(a320);
    EXPECT_EQ(depth(), 3) << "a leaf one level deeper is selected, not pushed";

    // Selecting the leaf left the Fleet screen on top. Manuals is two levels above the active
    // folder A320 but one above the screen shown, and the screen is what counts.
    manager->setActiveFolder(manuals);
    EXPECT_EQ(depth(), 2) << "one level up pops to the screen showing it";
    EXPECT_EQ(top()->currentFolder(), manuals);

    manager->setActiveFolder(fleet);
    EXPECT_EQ(depth(), 3) << "one level deeper with subfolders pushes one screen";

    manager->setActiveFolder(ops);
    EXPECT_EQ(depth(), 1) << "two levels shallower rebuilds";
}

TEST_F(FolderBrowserTest, SameNamedSiblingsTakeTheFirstAndEachModuleSeesItsOwnTree)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 0);
    // Both Twins hold a folder called Inside, so the path of names Ops, Twin, Inside fits two
    // different folders.
    Folder *first = folder(QStringLiteral("Twin"), ops, 0);
    folder(QStringLiteral("Inside"), first);
    Folder *second = folder(QStringLiteral("Twin"), ops, 0);
    Folder *deep = folder(QStringLiteral("Inside"), second);
    Folder *notices = folder(QStringLiteral("Notices"), nullptr);
    notices->setIsNoticesSubfolder(true);
    Folder *memos = folder(QStringLiteral("Crew"), nullptr);
    // The folder is called Crew; its memoFolder value carries the text that SetUp() stored as the
    // memo folder name.
    memos->setMemoFolder(QStringLiteral("Memos"));
    save();
    EXPECT_EQ(OVFolderViewController::resourceComponentsOfFolder(deep),
              (QStringList{QStringLiteral("Ops"), QStringLiteral("Twin"), QStringLiteral("Inside")}));
    open();
    manager->setActiveFolder(deep);
    // Inside is a leaf, so it is selected on the screen of its parent, and the stack ends at Twin,
    // one push above the root.
    ASSERT_EQ(depth(), 2);
    EXPECT_EQ(top()->currentFolder()->folderID(), first->folderID()) << "the path by names takes the first sibling";
    // Notices and Crew are top-level too, but they belong to enabled modules and stay out of the
    // documentation sections.
    EXPECT_EQ(names(qobject_cast<OVFolderViewController *>(navigation->rootViewController())->sectionFolders()), QStringList{QStringLiteral("Ops")});

    navigation.reset();
    EXPECT_EQ(names(open(OVDocumentModuleKind::notices)->sectionFolders()), QStringList{QStringLiteral("Notices")});
    EXPECT_EQ(qobject_cast<OVFolderViewController *>(navigation->rootViewController())->title(), QStringLiteral("Notices"));
    navigation.reset();
    EXPECT_EQ(names(open(OVDocumentModuleKind::memo)->sectionFolders()), QStringList{QStringLiteral("Crew")});
    navigation.reset();
    // With the notices module off, its folder joins the documentation sections. Crew still stays
    // out, as the memo module is enabled.
    modules.value(QStringLiteral("moduleNotices"))->setIsEnabled(false);
    EXPECT_EQ(names(open()->sectionFolders()), (QStringList{QStringLiteral("Notices"), QStringLiteral("Ops")}));
}

TEST_F(FolderBrowserTest, ANewTopLevelFolderPopsToTheRootAndClearsTheActiveFolder)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 0);
    Folder *manuals = folder(QStringLiteral("Manuals"), ops, 0);
    folder(QStringLiteral("A320"), manuals);
    folder(QStringLiteral("Other"), nullptr);
    save();
    OVFolderViewController *root = open();
    manager->setActiveFolder(manuals);
    ASSERT_EQ(depth(), 2);
    // The folder arrives while the Manuals screen is on top. Once the save is noticed, the stack
    // falls back to the root with the sections Arrived, Ops and Other.
    folder(QStringLiteral("Arrived"), nullptr);
    save();
    ASSERT_TRUE(TestWait::until([&] { return depth() == 1; }));
    EXPECT_EQ(manager->activeFolder(), nullptr);
    EXPECT_EQ(root->sectionFolders().size(), 3);
}

TEST_F(FolderBrowserTest, RowsCountTheirTreeAndShowOnlyTheirOwnFolder)
{
    Folder *ops = folder(QStringLiteral("Ops"), nullptr, 2);
    Folder *sub = folder(QStringLiteral("Sub"), ops, 1);
    Folder *deeper = folder(QStringLiteral("Deeper"), sub, 0);
    // This document is made by hand because folder() sets no confirmation. It lies two levels
    // below Ops, so it shows up there only if the count goes through the whole tree.
    Document *due = Document::insertNewObjectInContext(context);
    due->setFileName(QStringLiteral("due.pdf"));
    DocumentVersion *v = DocumentVersion::insertNewObjectInContext(context);
    v->setIsDownloaded(true);
    due->addVersionsObject(v);
    due->setLastVersion(v);
    due->setParentFolder(deeper);
    due->setConfirmationRequired(1);
    // The deadline is one day before the fixed clock, so the open confirmation is overdue and its
    // label is expected in the error colour.
    due->setConfirmBy(now.addDays(-1));
    Folder *quiet = folder(QStringLiteral("Quiet"), nullptr, 1);
    save();

    FolderViewCell row;
    // The row recounts when a notification of this name arrives; the post further down must use
    // the same text.
    row.setNotificationName(QStringLiteral("DocumentStructureDidChange"));
    row.setFolder(ops);
    ASSERT_TRUE(TestWait::until([&] { return !row.isCounting(); }, 10000));
    // Two documents in Ops, one in Sub and the one in Deeper make 4. The subfolders are Sub and
    // Deeper, without Ops itself.
    EXPECT_EQ(row.numberOfDocumentsLabel()->text(), QStringLiteral("4"));
    EXPECT_EQ(row.numberOfSubfoldersLabel()->text(), QStringLiteral("2"));
    EXPECT_EQ(row.numberOfConfirmationsLabel()->text(), QStringLiteral("1"));
    EXPECT_EQ(row.numberOfConfirmationsLabel()->palette().color(QPalette::WindowText),
              OVThemeManager::sharedThemeManager()->currentTheme()->colorForName(QStringLiteral("errorColor")));
    // The same counts as one recursive query over the store file, for every folder of the tree.
    for (Folder *f : {ops, sub, deeper, quiet}) {
        row.setFolder(f);
        ASSERT_TRUE(TestWait::until([&] { return !row.isCounting(); }, 10000));
        TestWait::processEventsFor(20);
        EXPECT_EQ(rowCounts(row), shellCounts(f)) << f->folderName().toStdString();
    }
    row.setFolder(ops);
    ASSERT_TRUE(TestWait::until([&] { return !row.isCounting(); }, 10000));

    // A structure change recounts.
    due->lastVersion()->setConfirmationDate(now);
    save();
    int shown = 0;
    // Connected after the earlier counts have finished, so shown reaches 1 through the recount
    // alone.
    QObject::connect(&row, &FolderViewCell::folderInfoUpdated, &row, [&] { ++shown; });
    OVNotificationCenter::defaultCenter()->postNotification(QStringLiteral("DocumentStructureDidChange"));
    ASSERT_TRUE(TestWait::until([&] { return shown == 1; }, 10000));
    EXPECT_TRUE(row.numberOfConfirmationsLabel()->text().isEmpty());

    // Reused before its count came back: only the last folder's counts show.
    row.setFolder(ops);
    row.setFolder(quiet);
    ASSERT_TRUE(TestWait::until([&] { return !row.isCounting(); }, 10000));
    // Leaves time for a late result of the Ops count. Were it still applied, the label would
    // change from 1 to 4.
    TestWait::processEventsFor(100);
    EXPECT_EQ(row.numberOfDocumentsLabel()->text(), QStringLiteral("1"));
    EXPECT_TRUE(row.numberOfSubfoldersLabel()->text().isEmpty());
    EXPECT_TRUE(row.subfolderImageView()->isHidden());

    FolderBrowserPlainFolder plain;
    row.setFolder(&plain);
    ASSERT_TRUE(TestWait::until([&] { return !row.isCounting(); }, 10000));
    EXPECT_EQ(row.numberOfDocumentsLabel()->text(), QStringLiteral("3"));
    EXPECT_TRUE(row.numberOfConfirmationsLabel()->text().isEmpty());
    // plain is destroyed before row, since it was declared later, so the row has to let go of it
    // first.
    row.setFolder(nullptr);
}

TEST_F(FolderBrowserTest, ScreenshotsOfThePaneInBothThemesKeepTheSelection)
{
    Folder *ops = folder(QStringLiteral("Operations"), nullptr, 0);
    folder(QStringLiteral("Bulletins"), ops, 3);
    Folder *manuals = folder(QStringLiteral("Manuals"), ops, 2);
    folder(QStringLiteral("A320"), manuals);
    folder(QStringLiteral("Training"), nullptr, 4);
    save();
    OVFolderViewController *root = open();
    tapHeader(root, 0);
    root->tableView()->tapRowAtIndexPath(OVIndexPath(0, 0));
    // The images go to the folder named by the environment variable, or to a png folder in the
    // test's home if it is not set.
    const QString folderPath = qEnvironmentVariable("DOCUMENTATION_PNG_DIR", QDir(homePath()).filePath(QStringLiteral("png")));
    QDir().mkpath(folderPath);
    OVThemeManager *themes = OVThemeManager::sharedThemeManager();
    // The theme is switched at the end of each round, so the first image shows the starting theme
    // and the second the next one. The selected row is checked in both rounds, so it has to
    // survive the switch.
    for (int theme = 0; theme < 2; ++theme) {
        TestWait::processEventsFor(300);
        EXPECT_EQ(root->tableView()->indexPathsForSelectedRows().value(0), OVIndexPath(0, 0));
        EXPECT_GE(root->tableView()->cellForRowAtIndexPath(OVIndexPath(0, 0))->height(), 44);
        const QImage image = navigation->grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral("%1/folders-%2.png").arg(folderPath, themes->isDayMode() ? QStringLiteral("day") : QStringLiteral("night"))));
        themes->nextTheme();
    }
}

} // namespace
