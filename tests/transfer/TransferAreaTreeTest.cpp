/*
 * Runs the folder manager and the directory monitor set against real folders on disk. The fixture
 * makes a "Documents" root inside a temporary home and counts the structure notifications,
 * stamping the last one with its own clock. A test usually builds its folders first, constructs a
 * manager that reads them into a tree of nodes, then changes the disk and waits for the tree to
 * follow. A re-read puts new nodes in place of old ones, so tests look a folder up again by its
 * path after a change. Direct disk operations of the manager can be checked at once, while the
 * tree catches up later through the monitors.
 */
#include "platform/files/OVDirectoryMonitor.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/TestWait.h"
#include "transfer/area/OVFolderManager.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <gtest/gtest.h>

using FixtureBuilders::readFile;
using FixtureBuilders::writeFile;

namespace {

// Keeps the order of the nodes, because one test relies on which sub-folder comes last; callers
// that only care about the set sort the result themselves.
QStringList TransferTreeNames(const QList<OVFolderTransferPtr> &folders)
{
    QStringList names;
    for (const OVFolderTransferPtr &folder : folders)
        names << folder->folderName();
    return names;
}

// Sorted, so that comparisons do not depend on the order in which the folder lists its files.
QStringList TransferTreeItemNames(const OVFolderTransferPtr &folder)
{
    QStringList names;
    for (const OVFileItem &item : folder->fileItems())
        names << item.name();
    names.sort();
    return names;
}

class TransferAreaTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        root = home.path("Documents");
        ASSERT_TRUE(QDir().mkpath(root));
        // Registered before the test body creates a manager, so no notification of the test is
        // missed. The count belongs to the test, because gtest builds a new fixture object for
        // each one.
        OVNotificationCenter::defaultCenter()->addObserver(&observer, OVFolderManager::structureDidChangeNotification(),
                                                           [this](const OVNotification &) {
                                                               ++notifications;
                                                               lastNotification = clock.elapsed();
                                                           });
        clock.start();
    }
    QString at(const QString &relative) const { return QDir(root).filePath(relative); }
    // ASSERT_TRUE needs a function that returns void, and its failure leaves only this helper: the
    // test is marked as failed but its body runs on.
    void mkdir(const QString &relative) const { ASSERT_TRUE(QDir().mkpath(at(relative))); }
    void file(const QString &relative, const QByteArray &data = "x") const { ASSERT_TRUE(writeFile(at(relative), data)); }
    // Waits for the burst's notification; true when it came.
    bool awaitNotification(int count = 1) { return TestWait::until([&] { return notifications >= count; }, 15000); }

    TestAppHome home;
    // Folder IDs are compared with paths built from this one by at(), so both must be spelled the
    // same way.
    QString root;
    QObject observer;
    QElapsedTimer clock;
    // Counts from the start of the test and is not reset, so the argument of awaitNotification is
    // a total, not a number of further notifications.
    int notifications = 0;
    // In milliseconds of the fixture's clock; -1 until the first notification comes.
    qint64 lastNotification = -1;
};

TEST_F(TransferAreaTree, ReadsTheTreeHidingOnlyTheRootStoreFolderAndDotFiles)
{
    // The names probe the rule for the store folder: "PeerStore" differs only in case,
    // "mypeerStore" only ends in the name, and "Manuals/peerStore" has the exact name but not
    // directly under the root. mkpath also creates the parents, so "Manuals/Sub" exists without an
    // entry of its own.
    for (const char *folder : {"peerStore/data", "PeerStore", "mypeerStore", ".cache", "Manuals/peerStore", "Manuals/Sub/Empty"})
        mkdir(folder);
    file("a.pdf");
    file(".hidden");
    file("peerStore/data/store.db");
    file("mypeerStore/crew.pdf");
    file("Manuals/m1.pdf");
    file("Manuals/m2.pdf");
    file("Manuals/Sub/s.pdf");
    file("Manuals/.DS_Store");

    OVFolderManager manager(root);
    const OVFolderTransferPtr top = manager.rootFolder();
    ASSERT_TRUE(top);
    EXPECT_EQ(manager.activeFolder(), top);
    QStringList names = TransferTreeNames(top->subFolderNodes());
    names.sort();
    // The crew's own "mypeerStore" and a nested "peerStore" are ordinary folders.
    EXPECT_EQ(names, QStringList({".cache", "Manuals", "PeerStore", "mypeerStore"}));
    // The dot rule is for files only: ".hidden" is left out here, while the folder ".cache" is in
    // the list above.
    EXPECT_EQ(TransferTreeItemNames(top), QStringList({"a.pdf"}));
    const OVFolderTransferPtr manuals = OVFolderManager::findFolderAtFolder(top, at("Manuals"));
    ASSERT_TRUE(manuals);
    EXPECT_EQ(manuals->parentFolderNode(), top);
    EXPECT_EQ(TransferTreeItemNames(manuals), QStringList({"m1.pdf", "m2.pdf"}));
    EXPECT_EQ(manuals->relativeFolderPath(), "Documents/Manuals");
    EXPECT_TRUE(OVFolderManager::findFolderAtFolder(top, at("Manuals/peerStore")));
    EXPECT_FALSE(OVFolderManager::findFolderAtFolder(top, at("peerStore")));
    // The store folder is not merely left out of the tree, it has no monitor either, so writes to
    // its files are not watched.
    EXPECT_FALSE(manager.watchedFolderIDs().contains(at("peerStore")));

    // Counts: 2 files and a sub-folder with 1 file and an empty folder, plus the nested store folder.
    EXPECT_EQ(manuals->countItemsInFolderRec(), QList<qint64>({3, 3, 0, 0}));
    const OVFolderTransferPtr empty = OVFolderManager::findFolderAtFolder(top, at("Manuals/Sub/Empty"));
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->countItemsInFolderRec(), QList<qint64>({0, 0, 0, 0}));
    EXPECT_EQ(empty->relativeFolderPath(), "Documents/Manuals/Sub/Empty");

    // A copy keeps id, names, items and the parent chain, not the sub-folders.
    const OVFolderTransferPtr copy = manuals->copy();
    EXPECT_EQ(copy->folderID(), manuals->folderID());
    EXPECT_EQ(copy->fileItems().size(), 2);
    EXPECT_TRUE(copy->subFolderNodes().isEmpty());
    EXPECT_EQ(copy->relativeFolderPath(), "Documents/Manuals");

    // One monitor per folder of the tree.
    const QStringList watched = manager.watchedFolderIDs();
    // The eight are the root, .cache, PeerStore, mypeerStore, Manuals, Manuals/peerStore,
    // Manuals/Sub and Manuals/Sub/Empty.
    EXPECT_EQ(QSet<QString>(watched.begin(), watched.end()).size(), 8);
}

TEST_F(TransferAreaTree, FileItemsReadTheirAttributesOnce)
{
    file("Report.Final.PDF", QByteArray(1048576, 'a'));
    file("noext");
    const OVFileItem item(QUrl::fromLocalFile(at("Report.Final.PDF")));
    EXPECT_EQ(item.name(), "Report.Final.PDF");
    // The type is the text after the last dot with its case kept: "Report.Final.PDF" gives "PDF",
    // not "Final.PDF" or "pdf".
    EXPECT_EQ(item.type(), "PDF");
    EXPECT_EQ(item.size(), 1048576);
    EXPECT_TRUE(item.modificationDate().isValid());
    EXPECT_TRUE(item.creationDate().isValid());
    EXPECT_TRUE(item.displayName().isEmpty());
    EXPECT_EQ(item.valueForKey("size").toLongLong(), 1048576);
    EXPECT_TRUE(item.description().contains("name:Report.Final.PDF\nsize:1048576\n"));
    // The size was already asked for above, so once the file is gone the same answer can only come
    // from what the item has stored.
    ASSERT_TRUE(QFile::remove(at("Report.Final.PDF")));
    EXPECT_EQ(item.size(), 1048576) << "a snapshot";
    EXPECT_EQ(OVFileItem(QUrl::fromLocalFile(at("noext"))).type(), "");
    // An item for a path that does not exist can still be built; it has no attributes, and its
    // size falls back to 0 and its date to an invalid one.
    const OVFileItem missing(QUrl::fromLocalFile(at("gone.pdf")));
    EXPECT_FALSE(missing.attributes());
    EXPECT_EQ(missing.size(), 0);
    EXPECT_FALSE(missing.modificationDate().isValid());
}

TEST_F(TransferAreaTree, ABurstOfCopiesGivesOneNotificationHalfASecondAfterTheLast)
{
    mkdir("Inbound");
    OVFolderManager manager(root);
    qint64 lastWrite = 0;
    for (int i = 0; i < 5; ++i) {
        file(QStringLiteral("Inbound/f%1.pdf").arg(i));
        // Taken after the write has returned, so the manager may have seen the event slightly
        // before this stamp.
        lastWrite = clock.elapsed();
        // Paced like a copy of several files: the events of each write are handled in between.
        TestWait::until([] { return false; }, 60);
    }
    ASSERT_TRUE(awaitNotification());
    // The 20 ms allow for that gap and for timer rounding: with a delay of 500, a distance of 480
    // still passes. A delay counted from the first write would fail, because four pauses of 60 ms
    // lie between the first write and the last.
    EXPECT_GE(lastNotification - lastWrite, OVFolderManager::notificationDelayMs - 20);
    // The result is ignored on purpose: this only gives a second notification 1.5 seconds to turn
    // up before the count is checked.
    TestWait::until([&] { return notifications > 1; }, 1500);
    EXPECT_EQ(notifications, 1);
    // Looked up after the burst, because the node read at construction has been replaced by the
    // re-read.
    const OVFolderTransferPtr inbound = OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("Inbound"));
    ASSERT_TRUE(inbound);
    EXPECT_EQ(inbound->fileItems().size(), 5);
    EXPECT_EQ(manager.lastModifiedFolder(), inbound);
}

// Under a hold (a copy of many files) the changed folders are only noted: a second manager over
// the same area, not held, shows when the changes have been reported. The hold's end re-reads
// each of them once, outer folders first, one re-read covering its sub-folders; then the burst
// notification follows.
TEST_F(TransferAreaTree, AHoldReReadsTheChangedFoldersOnceWhenItGoes)
{
    mkdir("Target/Sub");
    mkdir("Other");
    OVFolderManager manager(root);
    OVFolderManager unheld(root);
    QStringList reRead;
    // Records each re-read in order, as a path relative to the root, so that number, order and
    // coverage can be checked with one list.
    QObject::connect(&manager, &OVFolderManager::lastModifiedFolderChanged, &observer,
                     [&](const OVFolderTransferPtr &folder) { reRead << QDir(root).relativeFilePath(folder->path()); });
    int released = 0;
    QObject::connect(&manager, &OVFolderManager::reReadHoldReleased, &observer, [&] { ++released; });

    // Two holds overlap, to show that re-reads start again only when the last one is gone, not
    // when any one of them is.
    OVFolderManager::ReReadHold hold = manager.holdReReads();
    OVFolderManager::ReReadHold inner = manager.holdReReads();
    for (int i = 0; i < 4; ++i)
        file(QStringLiteral("Target/f%1.pdf").arg(i));
    file("Target/Sub/s.pdf");
    file("Other/o.pdf");
    // Gives -1 when the folder has no node, which keeps a missing folder apart from an empty one
    // with 0 items.
    const auto itemsOf = [&](const OVFolderManager &m, const char *relative) {
        const OVFolderTransferPtr node = OVFolderManager::findFolderAtFolder(m.rootFolder(), at(relative));
        return node ? node->fileItems().size() : -1;
    };
    // Waiting on the manager without a hold proves that the changes have been reported. Without
    // this, the checks that nothing was re-read could pass just because no event had arrived yet.
    ASSERT_TRUE(TestWait::until([&] { return itemsOf(unheld, "Target") == 4 && itemsOf(unheld, "Target/Sub") == 1 && itemsOf(unheld, "Other") == 1; }, 15000));
    // Gives the held manager time to handle its own events for the same changes.
    TestWait::processEventsFor(100);
    EXPECT_TRUE(reRead.isEmpty());
    EXPECT_EQ(itemsOf(manager, "Target"), 0);

    inner.reset();
    TestWait::processEventsFor(50);
    EXPECT_TRUE(reRead.isEmpty()) << "an outer hold still lives";
    hold.reset();
    ASSERT_TRUE(TestWait::until([&] { return released == 1; }, 15000));
    // Five files changed in Target and its Sub, yet there is one entry for them: the re-read of
    // Target took Target/Sub along, whose new item is checked below. Other comes first although it
    // was written last, so the order is not that of the changes.
    EXPECT_EQ(reRead, (QStringList{"Other", "Target"}));
    EXPECT_EQ(itemsOf(manager, "Target"), 4);
    EXPECT_EQ(itemsOf(manager, "Target/Sub"), 1);
    EXPECT_EQ(itemsOf(manager, "Other"), 1);
    EXPECT_TRUE(awaitNotification());
    EXPECT_FALSE(manager.isHoldingReReads());

    // A hold that outlives its manager does nothing.
    OVFolderManager::ReReadHold late;
    {
        OVFolderManager gone(root);
        // The hold is kept in a variable outside the block, so it is still alive when the manager
        // is destroyed at the closing brace.
        late = gone.holdReReads();
    }
    late.reset();
    // Lets anything that the release may have queued run now, while the test can still notice it.
    TestWait::processEventsFor(20);
}

TEST_F(TransferAreaTree, AReReadNodeMovesToTheEndAndTheActiveFolderMovesUpByComponents)
{
    for (const char *folder : {"A/B", "Manuals", "Manuals2", "Z"})
        mkdir(folder);
    OVFolderManager manager(root);
    QList<OVFolderTransferPtr> activations;
    QObject::connect(&manager, &OVFolderManager::activeFolderChanged, [&](const OVFolderTransferPtr &f) { activations << f; });

    // This node is kept across the change on purpose; the re-read of "A" builds a new node for
    // "A/B" and leaves this one outside the new tree.
    const OVFolderTransferPtr b = OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("A/B"));
    manager.setActiveFolder(b);
    activations.clear();
    file("A/new.pdf");
    // There is no last modified folder before the first re-read, hence the null check; the later
    // waits can do without it.
    ASSERT_TRUE(TestWait::until([&] { return manager.lastModifiedFolder() && manager.lastModifiedFolder()->folderID() == at("A"); }, 15000));
    const OVFolderTransferPtr a = manager.lastModifiedFolder();
    EXPECT_EQ(manager.activeFolder(), a) << "a screen inside the changed folder moves up to it";
    // The re-read node is appended to its parent's list instead of taking its old place, so "A"
    // now stands behind "Z".
    EXPECT_EQ(TransferTreeNames(manager.rootFolder()->subFolderNodes()).last(), "A");
    EXPECT_EQ(b->parentFolderNode()->parentFolderNode(), manager.rootFolder()) << "a node from before keeps its chain";

    // A change in "Manuals" never activates "Manuals2".
    const OVFolderTransferPtr manuals2 = OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("Manuals2"));
    // "Manuals" is a plain text prefix of "Manuals2", so a test by startsWith on the paths would
    // wrongly move the active folder. Comparing whole path components keeps the two apart.
    manager.setActiveFolder(manuals2);
    file("Manuals/m.pdf");
    ASSERT_TRUE(TestWait::until([&] { return manager.lastModifiedFolder()->folderID() == at("Manuals"); }, 15000));
    EXPECT_EQ(manager.activeFolder(), manuals2);

    // A change of the root itself makes the re-read root active.
    file("top.pdf");
    ASSERT_TRUE(TestWait::until([&] { return manager.lastModifiedFolder()->folderID() == root; }, 15000));
    // The root node itself is replaced, so a root pointer fetched earlier no longer is the
    // manager's root.
    EXPECT_EQ(manager.activeFolder(), manager.rootFolder());
    EXPECT_EQ(manager.rootFolder(), manager.lastModifiedFolder());
    EXPECT_EQ(TransferTreeItemNames(manager.rootFolder()), QStringList({"top.pdf"}));
}

TEST_F(TransferAreaTree, RemovedFoldersStopTheirMonitorsAndLeaveWithTheParentsReRead)
{
    mkdir("Old/Inner");
    OVFolderManager manager(root);
    // Checked first, since its absence further down would prove nothing if the monitor had never
    // been there.
    ASSERT_TRUE(manager.watchedFolderIDs().contains(at("Old/Inner")));
    ASSERT_TRUE(QDir(at("Old")).removeRecursively());
    // The node goes when the parent, here the root, is re-read, which happens some time after the
    // removal.
    ASSERT_TRUE(TestWait::until([&] { return !OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("Old")); }, 15000));
    EXPECT_FALSE(manager.watchedFolderIDs().contains(at("Old")));
    EXPECT_FALSE(manager.watchedFolderIDs().contains(at("Old/Inner")));
    EXPECT_TRUE(awaitNotification());
}

TEST_F(TransferAreaTree, DiskOperationsStayInsideTheAreaAndReportNothing)
{
    mkdir("Target");
    mkdir("peerStore");
    file("peerStore/keep.db");
    file("a.pdf", "A");
    file("b.pdf", "B");
    file("Target/b.pdf", "old");
    OVFolderManager manager(root);
    const OVFolderTransferPtr top = manager.rootFolder();
    const OVFolderTransferPtr target = OVFolderManager::findFolderAtFolder(top, at("Target"));
    const QList<OVFileItem> items = top->fileItems();
    ASSERT_EQ(items.size(), 2);

    // A taken name fails for that item only.
    manager.copyFileItems(items, target);
    EXPECT_EQ(readFile(at("Target/a.pdf")), "A");
    EXPECT_EQ(readFile(at("Target/b.pdf")), "old");
    EXPECT_TRUE(QFile::exists(at("a.pdf")));

    struct NameCase { const char *name; bool created; };
    // The root is "Documents" in the home, so "../x" would create "x" beside it, which is checked
    // after the loop. "peerStore" is refused because the active folder is the root.
    const NameCase cases[] = {{"New", true}, {"peerStore", false}, {"../x", false}, {"..", false}, {"a/b", false}, {"", false}};
    for (const NameCase &c : cases) {
        // Set anew for each name, so every case starts from the root whatever the one before left
        // active.
        manager.setActiveFolder(top);
        manager.createFolderInActiveFolderWithName(c.name);
        // Only created names are looked up here: "peerStore" and ".." are existing directories
        // anyway, so finding them would say nothing about a refusal.
        if (c.created) {
            EXPECT_TRUE(QFileInfo(at(c.name)).isDir()) << c.name;
        }
    }
    EXPECT_FALSE(QFileInfo::exists(home.path("x")));
    // Inside a sub-folder "peerStore" is an ordinary name.
    manager.setActiveFolder(target);
    manager.createFolderInActiveFolderWithName("peerStore");
    EXPECT_TRUE(QFileInfo(at("Target/peerStore")).isDir());

    // Rename: refused for the reserved name and names that climb; a rename is a new node.
    manager.setActiveFolder(target);
    // "Target" lies directly under the root, so this name would clash with the store's folder; the
    // nested folder created above was free to use it.
    manager.renameActiveFolderIn("peerStore");
    manager.renameActiveFolderIn("../Outside");
    manager.renameActiveFolderIn("New"); // taken
    EXPECT_TRUE(QFileInfo(at("Target")).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.path("Outside")));
    EXPECT_EQ(readFile(at("peerStore/keep.db")), "x");
    manager.renameActiveFolderIn("Renamed");
    EXPECT_TRUE(QFileInfo(at("Renamed/a.pdf")).isFile());
    // The rename on disk is done when the call returns, but the tree shows it only after the
    // re-read, so the disk is checked at once and the node is waited for.
    ASSERT_TRUE(TestWait::until([&] { return OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("Renamed")) != nullptr; }, 15000));
    EXPECT_FALSE(OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("Target")));

    // Items that point outside the area or into the store's folder are left alone.
    file("peerStore/doc.pdf");
    writeFile(home.path("outside.pdf"), "o");
    // The two items that must be refused come first, so the deletion of b.pdf also shows that a
    // refusal does not end the loop over the rest.
    manager.deleteFileItems({OVFileItem(QUrl::fromLocalFile(home.path("outside.pdf"))),
                             OVFileItem(QUrl::fromLocalFile(at("peerStore/doc.pdf"))), OVFileItem(QUrl::fromLocalFile(at("b.pdf")))});
    EXPECT_TRUE(QFile::exists(home.path("outside.pdf")));
    EXPECT_TRUE(QFile::exists(at("peerStore/doc.pdf")));
    EXPECT_FALSE(QFile::exists(at("b.pdf")));

    // The root is never deleted; a sub-folder is.
    manager.setActiveFolder(manager.rootFolder());
    manager.deleteActiveFolder();
    EXPECT_TRUE(QFileInfo(root).isDir());

    // clearAll keeps exactly "peerStore"; clearPeerStoreFolder then empties the root.
    mkdir("peerStore2");
    file("x.pdf");
    manager.clearAll();
    // Hidden entries are listed too, so a leftover dot file would show. "peerStore2" must be gone:
    // the kept name is matched in full, not as a prefix.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList({"peerStore"}));
    manager.clearPeerStoreFolder();
    EXPECT_TRUE(QDir(root).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFile::exists(home.path("outside.pdf")));
}

TEST_F(TransferAreaTree, LinksAreNeitherFollowedIntoTheTreeNorThroughForOperations)
{
    ASSERT_TRUE(QDir().mkpath(home.path("elsewhere")));
    writeFile(home.path("elsewhere/secret.pdf"), "s");
    ASSERT_TRUE(QFile::link(home.path("elsewhere"), at("link")));
    OVFolderManager manager(root);
    EXPECT_FALSE(OVFolderManager::findFolderAtFolder(manager.rootFolder(), at("link")));
    // By its text this path lies inside the area, but it leads through the link to a file outside,
    // so a check of the text alone would delete that file.
    manager.deleteFileItems({OVFileItem(QUrl::fromLocalFile(at("link/secret.pdf")))});
    EXPECT_TRUE(QFile::exists(home.path("elsewhere/secret.pdf")));
    manager.clearAll();
    EXPECT_TRUE(QFile::exists(home.path("elsewhere/secret.pdf")));
    // clearAll removes the link itself without entering the folder it points to; isSymLink looks
    // at the entry, not at its target.
    EXPECT_FALSE(QFileInfo(at("link")).isSymLink());
}

TEST_F(TransferAreaTree, AMissingRootGivesAnEmptyManager)
{
    OVFolderManager manager(at("nowhere"));
    EXPECT_FALSE(manager.rootFolder());
    EXPECT_FALSE(manager.activeFolder());
    // With no active folder and no root these calls must do nothing, and above all must not create
    // the missing folder.
    manager.createFolderInActiveFolderWithName("x");
    manager.deleteActiveFolder();
    manager.clearAll();
    EXPECT_FALSE(QFileInfo::exists(at("nowhere")));
}

TEST(DirectoryMonitorSet, ReportsEntryChangesUntilStopped)
{
    QTemporaryDir dir;
    OVDirectoryMonitorSet monitors;
    const int first = monitors.startMonitoring(dir.path());
    // The same directory may be monitored twice; each call gives its own positive id, and a change
    // is reported once for each of them. An id of 0 means that monitoring could not start.
    const int second = monitors.startMonitoring(dir.path());
    ASSERT_GT(first, 0);
    ASSERT_NE(first, second);
    EXPECT_EQ(monitors.startMonitoring(dir.filePath("missing")), 0);
    QList<int> reports;
    QObject::connect(&monitors, &OVDirectoryMonitorSet::directoryDidChange, [&](int id) { reports << id; });
    ASSERT_TRUE(writeFile(dir.filePath("a"), "a"));
    ASSERT_TRUE(TestWait::until([&] { return reports.contains(first) && reports.contains(second); }, 15000));
    monitors.stopMonitoring(first);
    monitors.stopMonitoring(second);
    EXPECT_EQ(monitors.monitorCount(), 0);
    // Drops the reports of the first write, so that anything found below came after the stop.
    reports.clear();
    ASSERT_TRUE(writeFile(dir.filePath("b"), "b"));
    // Waits the full 500 ms when all is well and ends early only if an unwanted report comes.
    TestWait::until([&] { return !reports.isEmpty(); }, 500);
    EXPECT_TRUE(reports.isEmpty());
}

}
