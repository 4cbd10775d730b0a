/*
 * Checks the file helpers of OVUtilities on real files in the temporary app home: copying, moving,
 * merging, removing, lookup and reading. The tests set up small trees with write(), call one
 * helper, and then check its return value and what is left on disk, since a false result may come
 * with work partly done. Two tests need special conditions, a second file system and an immutable
 * folder, and skip themselves where these are not available. The last test uses the real app
 * folders instead of a folder of its own.
 */
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "core/OVPathUtilities.h"
#include "core/OVUtilities.h"
#include "platform/logging/OVLog.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

class UtilitiesFiles : public TestAppHomeFixture
{
protected:
    // A folder of its own beside the app home.
    QString path(const QString &relative) const { return appHome().path(QStringLiteral("files/") + relative); }
    // Creates missing parent folders first, so a test can name a nested file directly. The
    // function returns void because ASSERT needs that; a failed write is recorded, but the calling
    // test goes on.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(relative)).absolutePath());
        ASSERT_TRUE(FixtureBuilders::writeFile(path(relative), bytes));
    }
    QByteArray read(const QString &relative) const { return FixtureBuilders::readFile(path(relative)); }
    // Follows links, so a link whose target is missing counts as not there.
    bool exists(const QString &relative) const { return QFileInfo::exists(path(relative)); }
};

TEST_F(UtilitiesFiles, CopyHonoursOverwrite)
{
    write("a.txt", "new");
    write("b.txt", "old");
    // The overwrite flag does not help when the source is missing. Copying a file onto itself is a
    // success even without the flag, as the wanted state already exists.
    EXPECT_FALSE(OVUtilities::copyFile(path("missing"), path("c.txt"), true));
    EXPECT_TRUE(OVUtilities::copyFile(path("a.txt"), path("a.txt"), false));
    EXPECT_FALSE(OVUtilities::copyFile(path("a.txt"), path("b.txt"), false));
    EXPECT_EQ(read("b.txt"), QByteArray("old"));
    EXPECT_TRUE(OVUtilities::copyFile(path("a.txt"), path("b.txt"), true));
    EXPECT_EQ(read("b.txt"), QByteArray("new"));
    write("folder/inner/x.txt", "x");
    // A folder is copied with everything below it, and the destination folder is made by the call.
    EXPECT_TRUE(OVUtilities::copyFile(path("folder"), path("copy"), false));
    EXPECT_EQ(read("copy/inner/x.txt"), QByteArray("x"));
}

TEST_F(UtilitiesFiles, MoveRules)
{
    write("a.txt", "A");
    write("b.txt", "B");
    // An empty source path is refused even with overwrite on, and b.txt must survive that, as the
    // later checks show.
    EXPECT_FALSE(OVUtilities::moveFile(QString(), path("b.txt"), true));
    // Source and destination are the same file. Clearing the destination first would delete the
    // only copy, so the content is checked afterwards.
    EXPECT_TRUE(OVUtilities::moveFile(path("a.txt"), path("a.txt"), false));
    EXPECT_EQ(read("a.txt"), QByteArray("A"));
    // A refused move must leave both files as they were.
    EXPECT_FALSE(OVUtilities::moveFile(path("a.txt"), path("b.txt"), false));
    EXPECT_EQ(read("a.txt"), QByteArray("A"));
    EXPECT_EQ(read("b.txt"), QByteArray("B"));
    EXPECT_FALSE(OVUtilities::moveFile(path("missing"), path("c.txt"), false));
    EXPECT_TRUE(OVUtilities::moveFile(path("a.txt"), path("b.txt"), true));
    EXPECT_FALSE(exists("a.txt"));
    EXPECT_EQ(read("b.txt"), QByteArray("A"));
}

// Overwriting replaces a file by a file only: a received file named like a folder must not wipe
// that folder, and no item is replaced by one of another kind.
TEST_F(UtilitiesFiles, MoveOverwritesOnlyAnItemOfTheSameKindAndNeverAFolder)
{
    struct Case
    {
        const char *source;      // "file", "folder" or "link"
        const char *destination; // what is already there
        // The expected return value of moveFile() with overwrite switched on.
        bool moved;
    };
    // Only a file over a file and a link over a link may pass. A folder is never replaced, not
    // even by another folder.
    const Case cases[] = {
        {"file", "file", true},
        {"link", "link", true},
        {"file", "folder", false},
        {"folder", "folder", false},
        {"folder", "file", false},
        {"file", "link", false},
        {"link", "file", false},
    };
    // Links point at files outside the folder under test, named after their content.
    QTemporaryDir targets;
    ASSERT_TRUE(FixtureBuilders::writeFile(targets.filePath("new"), "n") && FixtureBuilders::writeFile(targets.filePath("old"), "o"));
    // Builds an item of the given kind that can be recognised later. A link carries its mark in
    // the name of its target: content new points at the file new.
    auto make = [&](const QString &kind, const QString &name, const QByteArray &content) {
        if (kind == "file")
            write(name, content);
        else if (kind == "folder")
            write(name + "/inside.txt", content);
        else
            ASSERT_TRUE(QFile::link(targets.filePath(QString::fromUtf8(content)), path(name)));
    };
    auto contentOf = [this](const QString &kind, const QString &name) {
        if (kind == "file")
            return read(name);
        if (kind == "folder")
            return read(name + "/inside.txt");
        // Looks at the target's name instead of reading through the link, which shows that the
        // link itself was moved and not the file behind it.
        return QFileInfo(QFileInfo(path(name)).symLinkTarget()).fileName().toUtf8();
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.source) + " over " + c.destination);
        // Each row starts with an empty folder, otherwise items of the row before would take the
        // names and spoil the count below.
        QDir(path(QString())).removeRecursively();
        QDir().mkpath(path(QString()));
        make(c.source, "incoming", "new");
        make(c.destination, "existing", "old");
        EXPECT_EQ(OVUtilities::moveFile(path("incoming"), path("existing"), true), c.moved);
        // After a move the destination has the kind and content of the source; after a refusal it
        // still has its own.
        EXPECT_EQ(contentOf(c.moved ? c.source : c.destination, "existing"), c.moved ? QByteArray("new") : QByteArray("old"));
        // exists() follows links, so the link itself is asked for first.
        EXPECT_EQ(QFileInfo(path("incoming")).isSymLink() || exists("incoming"), !c.moved) << "a refused move keeps its source";
        // One item remains after a move and two after a refusal. Hidden and system entries are
        // counted too, so that a forgotten temporary item or a broken link shows up.
        EXPECT_EQ(QDir(path(QString())).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).size(),
                  c.moved ? 1 : 2)
            << "nothing is left behind";
    }
}

TEST_F(UtilitiesFiles, MoveFallsBackToCopyAcrossFileSystems)
{
    // /dev/shm is another file system than the temporary folder on these machines, so the rename
    // is refused and the copy fallback must do the work.
    QTemporaryDir other(QStringLiteral("/dev/shm/orvanta-test-XXXXXX"));
    // Without a usable folder there the fallback cannot be provoked, so the test skips instead of
    // failing.
    if (!other.isValid() || QFileInfo(other.path()).isDir() == false)
        GTEST_SKIP() << "no second file system";
    write("tree/doc.pdf", "%PDF");
    write("tree/sub/n.txt", "n");
    QStringList lines;
    // The observer writes into a local list by reference and must be removed before that list goes
    // out of scope.
    const int token = OVLog::addObserver([&](OVLog::Level, const QDateTime &, const QString &m) { lines << m; });
    const QString target = other.path() + "/tree";
    EXPECT_TRUE(OVUtilities::moveFile(path("tree"), target, false));
    OVLog::removeObserver(token);
    EXPECT_FALSE(exists("tree"));
    // The nested file proves that the whole tree was copied; the source tree must be gone, as this
    // is still a move.
    EXPECT_EQ(FixtureBuilders::readFile(target + "/sub/n.txt"), QByteArray("n"));
    ASSERT_FALSE(lines.isEmpty());
    // The log line shows that the direct move really failed. Without it a plain rename would pass
    // this test unnoticed.
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("[FileMove] Direct move failed.")));
}

// Sets or clears the immutable flag of a folder; false where the file system or the rights do not
// allow it. Root ignores permission bits, so this is the one way to make a removal fail.
bool setImmutable(const QString &folder, bool on)
{
    // O_DIRECTORY makes the call fail for anything but a folder.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    int flags = 0;
    // The current flags are read first and only the one bit is changed, so other flags of the
    // folder survive.
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (ok) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return ok;
}

TEST_F(UtilitiesFiles, MoveReportsASourceThatCannotBeRemoved)
{
    write("locked/doc.pdf", "%PDF");
    // In an immutable folder no entry can be added, renamed or removed, but the files in it can
    // still be read.
    if (!setImmutable(path("locked"), true))
        GTEST_SKIP() << "immutable folders not available";
    // The rename and the removal of the source both fail; the copy succeeds.
    const bool moved = OVUtilities::moveFile(path("locked/doc.pdf"), path("moved.pdf"), false);
    // Unlocked before any check, because the folder could not be deleted when the test's files are
    // cleaned up.
    setImmutable(path("locked"), false);
    // The result is false although the copy is complete, so the document now exists in both
    // places. A caller must not take false to mean that the destination is missing.
    EXPECT_FALSE(moved);
    EXPECT_EQ(read("locked/doc.pdf"), QByteArray("%PDF"));
    EXPECT_EQ(read("moved.pdf"), QByteArray("%PDF"));

    // Both files are written while the folder is unlocked; the lock then has to work, as it did
    // above.
    write("locked/a.txt", "a");
    write("locked/b.txt", "b");
    ASSERT_TRUE(setImmutable(path("locked"), true));
    // The entries cannot be removed, and the helper must report that instead of claiming an empty
    // folder.
    const bool cleared = OVUtilities::removeDirectoryContent(path("locked"));
    setImmutable(path("locked"), false);
    EXPECT_FALSE(cleared);
}

TEST_F(UtilitiesFiles, CopyAllFilesCreatesDestinationAndGoesOnAfterFailures)
{
    write("src/one.txt", "1");
    write("src/two.txt", "2");
    write("src/dir/three.txt", "3");
    write("dst/two.txt", "old");
    // Both levels of the destination are created by the call, and subfolders are copied too.
    EXPECT_TRUE(OVUtilities::copyAllFilesFromFolder(path("src"), path("fresh/deep"), false));
    EXPECT_EQ(read("fresh/deep/dir/three.txt"), QByteArray("3"));

    // One existing file makes the overall result false, but it does not stop the run.
    EXPECT_FALSE(OVUtilities::copyAllFilesFromFolder(path("src"), path("dst"), false));
    EXPECT_EQ(read("dst/two.txt"), QByteArray("old")); // the failing entry is left alone
    EXPECT_EQ(read("dst/one.txt"), QByteArray("1"));   // every other entry is still copied
    EXPECT_EQ(read("dst/dir/three.txt"), QByteArray("3"));

    // With overwrite on, the same call succeeds over the entries left by the first one.
    EXPECT_TRUE(OVUtilities::copyAllFilesFromFolder(path("src"), path("dst"), true));
    EXPECT_EQ(read("dst/two.txt"), QByteArray("2"));
    EXPECT_FALSE(OVUtilities::copyAllFilesFromFolder(path("nothing"), path("dst"), false));
}

TEST_F(UtilitiesFiles, MigrateMergesAndReportsConflicts)
{
    // The folder sub exists on both sides and is merged. Only c.txt collides, so a.txt and b.txt
    // move across while the result is false.
    write("old/a.txt", "a");
    write("old/sub/b.txt", "b");
    write("old/sub/c.txt", "new c");
    write("new/sub/c.txt", "kept c");
    EXPECT_FALSE(OVUtilities::migrateFromSourceFolder(path("old"), path("new")));
    EXPECT_EQ(read("new/a.txt"), QByteArray("a"));
    EXPECT_EQ(read("new/sub/b.txt"), QByteArray("b"));
    EXPECT_EQ(read("new/sub/c.txt"), QByteArray("kept c"));
    EXPECT_EQ(read("old/sub/c.txt"), QByteArray("new c")); // not lost: stays in the source

    write("old2/x/y.txt", "y");
    EXPECT_TRUE(OVUtilities::migrateFromSourceFolder(path("old2"), path("made")));
    EXPECT_EQ(read("made/x/y.txt"), QByteArray("y"));
    // A missing source means there is nothing to migrate and counts as success, unlike in
    // copyAllFilesFromFolder(), which returns false for it.
    EXPECT_TRUE(OVUtilities::migrateFromSourceFolder(path("never"), path("made")));
}

TEST_F(UtilitiesFiles, RemoveDirectoryContent)
{
    // A missing folder is an error, an empty one a success. The folder itself stays, only its
    // content goes.
    EXPECT_FALSE(OVUtilities::removeDirectoryContent(path("missing")));
    QDir().mkpath(path("empty"));
    EXPECT_TRUE(OVUtilities::removeDirectoryContent(path("empty")));
    EXPECT_TRUE(QFileInfo(path("empty")).isDir());
    write("full/a.txt", "a");
    // Hidden files must go as well, which is why the check below also asks for hidden entries.
    write("full/.hidden", "h");
    write("full/sub/b.txt", "b");
    EXPECT_TRUE(OVUtilities::removeDirectoryContent(path("full")));
    EXPECT_TRUE(QDir(path("full")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    write("file.txt", "f");
    EXPECT_FALSE(OVUtilities::removeDirectoryContent(path("file.txt"))); // not a folder: cannot be listed
    EXPECT_TRUE(exists("file.txt"));

    write("gone/a/b.txt", "b");
    // This one removes the folder itself along with its content. The second call finds nothing and
    // returns false.
    EXPECT_TRUE(OVUtilities::removeDircetory(path("gone")));
    EXPECT_FALSE(exists("gone"));
    EXPECT_FALSE(OVUtilities::removeDircetory(path("gone")));
}

TEST_F(UtilitiesFiles, CaseInsensitiveLookupFindsFilesOnly)
{
    // The search goes into subfolders and returns the name as spelled on disk, without the
    // subfolder: page1.htm finds Page1.HTM.
    write("html/sub/Page1.HTM", "p");
    // A folder with a matching name is not a hit, and neither is a hidden file.
    QDir().mkpath(path("html/PAGE2.htm"));
    write("html/.Page3.htm", "hidden");
    EXPECT_EQ(OVUtilities::findCaseInsensitiveFileForFile("page1.htm", path("html")), QStringLiteral("Page1.HTM"));
    EXPECT_TRUE(OVUtilities::findCaseInsensitiveFileForFile("page2.htm", path("html")).isEmpty());
    EXPECT_TRUE(OVUtilities::findCaseInsensitiveFileForFile(".page3.htm", path("html")).isEmpty());
    EXPECT_TRUE(OVUtilities::findCaseInsensitiveFileForFile("page1.htm", path("missing")).isEmpty());
}

TEST_F(UtilitiesFiles, AttributesAndReading)
{
    write("data.bin", QByteArray(1500, 'x'));
    write("empty.bin", QByteArray());
    EXPECT_EQ(OVUtilities::fileSizeAtPath(path("data.bin")), 1500u);
    // Zero stands for a missing file as well as for an empty one, so the size alone does not show
    // whether a file exists.
    EXPECT_EQ(OVUtilities::fileSizeAtPath(path("missing")), 0u);
    EXPECT_TRUE(OVUtilities::fileCreationDate(path("data.bin")).isValid());
    EXPECT_FALSE(OVUtilities::fileCreationDate(path("missing")).isValid());
    EXPECT_EQ(OVUtilities::readDataAtFilePath(path("data.bin")).value().size(), 1500);
    // The optional separates the cases: an empty file has a value without bytes, while a missing
    // file or a folder has no value.
    EXPECT_TRUE(OVUtilities::readDataAtFilePath(path("empty.bin")).value().isEmpty());
    EXPECT_FALSE(OVUtilities::readDataAtFilePath(path("missing")).has_value());
    EXPECT_FALSE(OVUtilities::readDataAtFilePath(appHome().rootPath()).has_value());
    // An empty file encodes to an empty text and is still a success.
    EXPECT_EQ(OVUtilities::readFileAsBase64AtPath(path("empty.bin")).value(), QString());
    write("abc.txt", "abc");
    EXPECT_EQ(OVUtilities::readFileAsBase64AtPath(path("abc.txt")).value(), QStringLiteral("YWJj"));
    EXPECT_FALSE(OVUtilities::readFileAsBase64AtPath(path("missing")).has_value());
}

using UtilitiesDocumentMoves = TestAppHomeFixture;

TEST_F(UtilitiesDocumentMoves, LegacyAndBackupMoves)
{
    OVPathUtilities::createOrvantaFolders();
    const QString download = OVPathUtilities::orvantaDownloadFolderPath();
    const QString documents = OVPathUtilities::orvantaDocumentsFolderPath();
    const QString backup = OVPathUtilities::orvantaBackupDocumentsFolderPath();

    // The downloaded file gets its final name in the move: tmp123 arrives as manual.pdf in the
    // documents folder.
    ASSERT_TRUE(FixtureBuilders::writeFile(download + "/tmp123", "doc"));
    EXPECT_TRUE(OVUtilities::moveFileFromDownloadDirectory("tmp123", "manual.pdf"));
    EXPECT_EQ(FixtureBuilders::readFile(documents + "/manual.pdf"), QByteArray("doc"));
    ASSERT_TRUE(FixtureBuilders::writeFile(download + "/tmp456", "newer"));
    // The name is already taken, so the newer download is refused and the stored document keeps
    // its content.
    EXPECT_FALSE(OVUtilities::moveFileFromDownloadDirectory("tmp456", "manual.pdf"));
    EXPECT_EQ(FixtureBuilders::readFile(documents + "/manual.pdf"), QByteArray("doc"));
    EXPECT_FALSE(OVUtilities::moveFileFromDownloadDirectory("missing", "other.pdf"));

    ASSERT_TRUE(FixtureBuilders::writeFile(backup + "/kept.pdf", "kept"));
    // The source is the documents folder inside the backup tree, and the file keeps its name. It
    // is moved, not copied, so repeating the call fails.
    EXPECT_TRUE(OVUtilities::moveFileToDocumetDir("kept.pdf"));
    EXPECT_EQ(FixtureBuilders::readFile(documents + "/kept.pdf"), QByteArray("kept"));
    EXPECT_FALSE(OVUtilities::moveFileToDocumetDir("kept.pdf")); // source gone
    ASSERT_TRUE(FixtureBuilders::writeFile(backup + "/manual.pdf", "backup"));
    // An existing document wins over its backup; nothing is overwritten.
    EXPECT_FALSE(OVUtilities::moveFileToDocumetDir("manual.pdf")); // destination exists
    EXPECT_EQ(FixtureBuilders::readFile(documents + "/manual.pdf"), QByteArray("doc"));
}

} // namespace
