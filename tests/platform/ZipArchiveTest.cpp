/*
 * Packs folders and files with OVZipArchive, reads the archives back through its listing, its
 * unpacking and OVZipReader, and compares the trees, modes, sizes, digests and error codes with
 * what went in. Archives that the packing calls would not make are built entry by entry with
 * FixtureBuilders::writeZip. OVZipFolderPlan is tested in two steps: make() measures a folder,
 * then write() sends the archive to a sink, and the bytes must match the measurement. Several
 * tests also list the surrounding folder, because a call that fails has to leave the target as it
 * was and no temporary file beside it. Two tests run the unzip command, so it must be installed.
 */
#include "platform/files/OVZipArchive.h"
#include "platform/files/OVFileCopy.h"
#include "platform/crypto/OVCrypto.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"

#include <QDir>
#include <algorithm>
#include <functional>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using FixtureBuilders::ZipEntry;

namespace {

class ZipArchiveTest : public TestAppHomeFixture
{
protected:
    // root() is built from appHome(), so the base fixture is set up before the folder is made.
    void SetUp() override
    {
        TestAppHomeFixture::SetUp();
        QDir().mkpath(root());
    }
    // A folder of its own inside the home, so that the listing below sees only what a test made.
    QString root() const { return appHome().path(QStringLiteral("zip")); }
    QString path(const QString &name) const { return root() + QLatin1Char('/') + name; }
    // Hidden and system entries are listed too, so that a leftover temporary file or a dangling
    // link shows up. Sorting by name lets the result be compared with a fixed list.
    QStringList topLevel() const
    {
        return QDir(root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                           QDir::Name);
    }
    // Uses lstat, so a link is not followed. The mask 07777 keeps the setuid, setgid and sticky
    // bits, which one test needs to see gone. A missing file gives 0, which matches none of the
    // expected modes.
    static unsigned modeOf(const QString &file)
    {
        struct stat st;
        return ::lstat(QFile::encodeName(file).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }
};

// Content for a round trip: a nested folder, a hidden file, a name outside ASCII and 20000 bytes
// of binary data. The length 4 is spelled out because the literal starts with a NUL, where a plain
// conversion would stop.
const QMap<QString, QByteArray> kTree = {
    {QStringLiteral("template.xml"), "<form/>"},
    {QStringLiteral("res/style.css"), "body{}"},
    {QStringLiteral("res/img/bin.dat"), QByteArray("\x00\x01\x02\xff", 4).repeated(5000)},
    {QStringLiteral("res/Ünïcødé name.txt"), "utf8"},
    {QStringLiteral(".hidden"), "h"},
};

TEST_F(ZipArchiveTest, FolderRoundTripKeepsTreeEmptyFoldersAndExecutableBit)
{
    ASSERT_TRUE(FixtureBuilders::writeTree(path("src"), kTree));
    // The comparison of trees below sees files, so folders without any need a check of their own
    // after unpacking.
    QDir().mkpath(path("src/empty/inner"));
    ASSERT_TRUE(FixtureBuilders::writeFile(path("src/run.sh"), "#!/bin/sh\n"));
    ::chmod(QFile::encodeName(path("src/run.sh")).constData(), 0755);

    OVError error;
    // Neither out/ nor dest/ exists yet; both calls have to make the folders leading to their
    // targets.
    ASSERT_TRUE(OVZipArchive::zipFolder(path("src"), path("out/a.zip"), false, &error)) << error.description().toStdString();
    QList<qint64> reports;
    // The callback gets the entries done so far and their total count, and the first may not pass
    // the second.
    ASSERT_TRUE(OVZipArchive::unzipFile(path("out/a.zip"), path("dest/x"), &error,
                                        [&](qint64 done, qint64 count) { reports.append(done); EXPECT_GE(count, done); }))
        << error.description().toStdString();

    auto expected = kTree;
    expected.insert(QStringLiteral("run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(FixtureBuilders::readTree(path("dest/x")), expected);
    EXPECT_TRUE(QFileInfo(path("dest/x/empty/inner")).isDir());
    // Both modes presume a process mask of 022. Under 077 they would be 0700 and 0600, as the test
    // of the mask further down shows.
    EXPECT_EQ(modeOf(path("dest/x/run.sh")), 0755u);
    EXPECT_EQ(modeOf(path("dest/x/template.xml")), 0644u);
    const auto entries = OVZipArchive::entriesOfZipFile(path("out/a.zip"));
    ASSERT_TRUE(entries.has_value());
    // One report per entry, folders included, with the last one equal to the total.
    EXPECT_EQ(reports.size(), entries->size());
    EXPECT_EQ(reports.last(), entries->size());
    // No staging folder is left beside the destination.
    EXPECT_EQ(QDir(path("dest")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"x"});
}

TEST_F(ZipArchiveTest, IncludeFolderNamePutsEntriesBelowTheFolder)
{
    ASSERT_TRUE(FixtureBuilders::writeTree(path("pkg"), {{"a.txt", "A"}, {"sub/b.txt", "B"}}));
    // The third argument puts the folder's own name in front. Without it, as in the round trip
    // above, the entries start at the folder's content.
    ASSERT_TRUE(OVZipArchive::zipFolder(path("pkg"), path("p.zip"), true));
    const auto entries = OVZipArchive::entriesOfZipFile(path("p.zip"));
    ASSERT_TRUE(entries.has_value());
    QStringList names;
    for (const auto &entry : *entries)
        names.append(entry.name);
    // A folder comes before what it holds, and its name ends in a slash. Index 3 below is
    // therefore pkg/sub/b.txt with its single byte "B".
    EXPECT_EQ(names, (QStringList{"pkg/", "pkg/a.txt", "pkg/sub/", "pkg/sub/b.txt"}));
    EXPECT_TRUE((*entries)[0].isDirectory);
    EXPECT_EQ((*entries)[3].size, 1);
}

TEST_F(ZipArchiveTest, ZipFilesUsesBareNamesInOrderAndRefusesDuplicateNames)
{
    FixtureBuilders::writeFile(path("one/eff.dat"), "dat");
    FixtureBuilders::writeFile(path("two/eff.lst"), "lst");
    // Has the same bare name as two/eff.lst but other content, for the refusal below.
    FixtureBuilders::writeFile(path("three/eff.lst"), "other");
    // The folders one/ and two/ do not appear in the archive, and the entries keep the order of
    // the list.
    ASSERT_TRUE(OVZipArchive::zipFiles({path("one/eff.dat"), path("two/eff.lst")}, path("pkg.zip")));
    const auto entries = OVZipArchive::entriesOfZipFile(path("pkg.zip"));
    ASSERT_TRUE(entries && entries->size() == 2);
    EXPECT_EQ((*entries)[0].name, "eff.dat");
    EXPECT_EQ((*entries)[1].name, "eff.lst");

    OVError error;
    const QByteArray before = FixtureBuilders::readFile(path("pkg.zip"));
    // Both paths shorten to eff.lst, so two entries would share one name. The target already holds
    // an archive, and neither this failure nor the missing source after it may touch it.
    EXPECT_FALSE(OVZipArchive::zipFiles({path("two/eff.lst"), path("three/eff.lst")}, path("pkg.zip"), &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorInvalidSource);
    EXPECT_FALSE(OVZipArchive::zipFiles({path("missing.txt")}, path("pkg.zip"), &error));
    EXPECT_EQ(FixtureBuilders::readFile(path("pkg.zip")), before); // the old archive stays
}

TEST_F(ZipArchiveTest, FilesCompressedAlreadyAreStoredAndOthersDeflated)
{
    // The head is what the file begins with; stored tells whether its bytes should go in as they
    // are.
    struct Case
    {
        const char *name;
        QByteArray head;
        bool stored;
    } cases[] = {
        {"inner.zip", QByteArray("PK\x03\x04", 4), true},  {"photo.jpg", QByteArray("\xff\xd8\xff\xe0", 4), true},
        {"chart.png", QByteArray("\x89PNG\r\n", 6), true},  {"notes.gz", QByteArray("\x1f\x8b\x08", 3), true},
        {"plan.pdf", QByteArray("%PDF-1.7\n"), false},      {"eff.xml", QByteArray("<?xml version=\"1.0\"?>"), false},
    };
    // Each head is followed by 32000 repeating bytes that would deflate to very little. An entry
    // that is stored here is stored for its name or its head, not because its content resists.
    for (const Case &c : cases)
        FixtureBuilders::writeFile(path(QStringLiteral("in/") + QLatin1String(c.name)), c.head + QByteArray("abcdefgh").repeated(4000));
    ASSERT_TRUE(OVZipArchive::zipFolder(path("in"), path("mixed.zip")));
    const auto entries = OVZipArchive::entriesOfZipFile(path("mixed.zip"));
    ASSERT_TRUE(entries.has_value());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto entry = std::find_if(entries->begin(), entries->end(), [&](const auto &e) { return e.name == QLatin1String(c.name); });
        ASSERT_NE(entry, entries->end());
        if (c.stored) {
            EXPECT_TRUE(entry->isStored);
            // Stored bytes go in unchanged, so the two sizes are equal. The deflated files must
            // shrink to less than a tenth: for plan.pdf, 9 + 32000 bytes, that means below 3200.
            EXPECT_EQ(entry->compressedSize, entry->size);
        } else
            EXPECT_LT(entry->compressedSize, entry->size / 10);
    }
    // Stored or deflated, every file comes back as it was.
    ASSERT_TRUE(OVZipArchive::unzipFile(path("mixed.zip"), path("out")));
    for (const Case &c : cases)
        EXPECT_EQ(FixtureBuilders::readFile(path(QStringLiteral("out/") + QLatin1String(c.name))),
                  c.head + QByteArray("abcdefgh").repeated(4000));
}

// The fixed seed makes the same noise in each run. The buffer is filled in 32-bit words, so the
// size should divide by four: 1048576 and 204800, the sizes used here, leave no rest.
QByteArray zipTestRandomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    generator.fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

// Data that deflate cannot shrink is stored, whatever its name or first bytes say; data that
// shrinks anywhere in the samples is deflated. Both come back as they were.
TEST_F(ZipArchiveTest, FilesWhoseSamplesDoNotShrinkAreStored)
{
    // The line is 35 bytes long, so this makes 1050000 bytes of text that deflates very well.
    const QByteArray text = QByteArray("<Document id=\"D1\" title=\"Charts\"/>\n").repeated(30000);
    const QByteArray noise = zipTestRandomBytes(1 << 20, 79);
    // The names and heads are chosen to mislead: a PDF header stands before noise, and a text file
    // starts with noise. The expected result follows the content.
    const struct Case
    {
        const char *name;
        QByteArray content;
        bool stored;
    } cases[] = {
        {"charts.bin", noise, true},
        {"scan.pdf", QByteArray("%PDF-1.7\n%\xe2\xe3\xcf\xd3\n") + noise, true}, // a text header, then compressed streams
        {"small-noise.dat", noise.left(4000), true},
        {"log.txt", zipTestRandomBytes(200 * 1024, 7) + text, false}, // random start, text after it
        {"eff.xml", text, false},
        {"tiny.txt", "ok", false},
    };
    for (const Case &c : cases)
        FixtureBuilders::writeFile(path(QStringLiteral("in/") + QLatin1String(c.name)), c.content);
    ASSERT_TRUE(OVZipArchive::zipFolder(path("in"), path("samples.zip")));
    const auto entries = OVZipArchive::entriesOfZipFile(path("samples.zip"));
    ASSERT_TRUE(entries.has_value());
    ASSERT_TRUE(OVZipArchive::unzipFile(path("samples.zip"), path("out")));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Asked about the file on its own, the function has to agree with what zipFolder did. For
        // the two bytes of tiny.txt it must still say yes, though neither branch below looks at
        // that entry because deflate may not make it smaller.
        EXPECT_EQ(OVZipArchive::isWorthDeflating(path(QStringLiteral("in/") + QLatin1String(c.name))), !c.stored);
        const auto entry = std::find_if(entries->begin(), entries->end(), [&](const auto &e) { return e.name == QLatin1String(c.name); });
        ASSERT_NE(entry, entries->end());
        if (c.stored) {
            EXPECT_TRUE(entry->isStored);
            EXPECT_EQ(entry->compressedSize, entry->size);
        } else if (c.content.size() > 1000) {
            EXPECT_FALSE(entry->isStored);
            // The limit is loose for the sake of log.txt: 204800 bytes of noise and 1050000 of
            // text make 1254800, three quarters of which is 941100. The noise stays at its full
            // size and the text nearly vanishes, so it fits easily.
            EXPECT_LT(entry->compressedSize, entry->size * 3 / 4);
        }
        EXPECT_EQ(FixtureBuilders::readFile(path(QStringLiteral("out/") + QLatin1String(c.name))), c.content);
    }
}

TEST_F(ZipArchiveTest, EmptyFolderGivesAValidEmptyArchive)
{
    QDir().mkpath(path("empty"));
    // The folder's own name is not asked for, so nothing is left to put in the archive.
    ASSERT_TRUE(OVZipArchive::zipFolder(path("empty"), path("e.zip")));
    const auto entries = OVZipArchive::entriesOfZipFile(path("e.zip"));
    // A list without entries is not the same as no list: the empty optional stands for an archive
    // that could not be read.
    ASSERT_TRUE(entries.has_value());
    EXPECT_TRUE(entries->isEmpty());
    // Unpacking nothing still counts as success and still makes the destination folder.
    EXPECT_TRUE(OVZipArchive::unzipFile(path("e.zip"), path("out")));
    EXPECT_TRUE(QFileInfo(path("out")).isDir());
}

// The label names the case in a failure message, and the entries are written to the archive in the
// order given.
struct HostileCase
{
    const char *label;
    QList<ZipEntry> entries;
};

TEST_F(ZipArchiveTest, HostileEntriesAreRefusedAndNothingIsWritten)
{
    // Backslashes have to count as separators here, though a Unix file name may contain them. In
    // "parent" a harmless entry comes first, to show that it is not written either. In
    // "a/../../evil" the first step back only leaves a, the second leaves the destination. The
    // last case chains links: by its text "l1/.." stays in d, but following l1 to d first and then
    // going up ends above d.
    const QList<HostileCase> cases = {
        {"parent", {ZipEntry::file("ok.txt", "fine"), ZipEntry::file("../evil", "x")}},
        {"nested parent", {ZipEntry::file("a/../../evil", "x")}},
        {"absolute", {ZipEntry::file("/tmp/evil-ov-zip-test", "x")}},
        {"backslash parent", {ZipEntry::file("..\\evil", "x")}},
        {"backslash nested", {ZipEntry::file("dir\\..\\..\\evil", "x")}},
        {"unc", {ZipEntry::file("\\\\server\\evil", "x")}},
        {"drive", {ZipEntry::file("C:\\evil", "x")}},
        {"absolute link", {ZipEntry::link("l", "/tmp"), ZipEntry::file("l/evil-ov-zip-test", "x")}},
        {"climbing link", {ZipEntry::link("l", "../"), ZipEntry::file("l/evil", "x")}},
        {"link through link", {ZipEntry::link("d/l1", "."), ZipEntry::link("d/l2", "l1/..")}},
    };
    for (const HostileCase &c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh area for each case, with the destination one level down. An entry that climbed
        // out by one step would land in the area, where the listing below would show it.
        QTemporaryDir area;
        const QString zip = area.path() + "/bad.zip";
        const QString dest = area.path() + "/dest";
        ASSERT_TRUE(FixtureBuilders::writeZip(zip, c.entries));
        ASSERT_TRUE(FixtureBuilders::writeFile(dest + "/old.txt", "old"));

        OVError error;
        EXPECT_FALSE(OVZipArchive::unzipFile(zip, dest, &error));
        EXPECT_EQ(error.code(), OVZipArchive::ErrorUnsafeEntry) << error.description().toStdString();
        EXPECT_EQ(FixtureBuilders::readTree(dest), (QMap<QString, QByteArray>{{"old.txt", "old"}}));
        // Shows that nothing climbed out of dest and that no staging folder is left next to it.
        EXPECT_EQ(QDir(area.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{"bad.zip", "dest"}));
        // The cases with absolute paths would write here, outside the temporary area, so the
        // listing cannot cover them.
        EXPECT_FALSE(QFileInfo::exists("/tmp/evil-ov-zip-test"));

        OVZipReader reader(zip, {}, &error);
        EXPECT_FALSE(reader.isOpen()) << "reading in memory refuses what unpacking refuses";
        EXPECT_EQ(error.code(), OVZipArchive::ErrorUnsafeEntry) << error.description().toStdString();
    }
}

TEST_F(ZipArchiveTest, ReaderReadsWhatUnpackingWritesWithoutWritingAnything)
{
    QList<ZipEntry> entries;
    for (auto it = kTree.cbegin(); it != kTree.cend(); ++it)
        entries.append(ZipEntry::file(it.key().toUtf8(), it.value()));
    // "./dot/a.txt" and "dot/a.txt" are one name once cleaned, so the later content must win in
    // the reader as it does on disk. The folder and the link are there to be left out of the file
    // names.
    entries << ZipEntry::directory("empty/") << ZipEntry::file("./dot/a.txt", "first") << ZipEntry::file("dot/a.txt", "second")
            << ZipEntry::link("res/alias", "style.css");
    ASSERT_TRUE(FixtureBuilders::writeZip(path("r.zip"), entries));
    ASSERT_TRUE(OVZipArchive::unzipFile(path("r.zip"), path("out")));
    QMap<QString, QByteArray> unpacked = FixtureBuilders::readTree(path("out"));

    OVError error;
    OVZipReader reader(path("r.zip"), {}, &error);
    ASSERT_TRUE(reader.isOpen()) << error.description().toStdString();
    QMap<QString, QByteArray> read;
    // An entry that cannot be read gets a marker as its content, so it shows as a difference from
    // the unpacked tree instead of being dropped.
    for (const QString &name : reader.fileNames())
        read.insert(name, reader.read(name, 1 << 20).value_or("(unreadable)"));
    EXPECT_EQ(read, unpacked) << "the same names, a later entry standing for its name; folders and links are no files";
    EXPECT_EQ(reader.fileNames().count(QStringLiteral("dot/a.txt")), 1);
    // The folder out comes from unzipFile; the reader has added nothing.
    EXPECT_EQ(topLevel(), (QStringList{"out", "r.zip"}));

    // The file holds 20000 bytes against a limit of 100. The limit belongs to the single call, as
    // the loop above read the same entry with a larger one.
    EXPECT_FALSE(reader.read(QStringLiteral("res/img/bin.dat"), 100, &error).has_value()) << "above the caller's limit";
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge);
    // The archive does hold template.xml, but a name is not cleaned up into one that exists:
    // climbing gets no content, and neither does a folder.
    EXPECT_FALSE(reader.read(QStringLiteral("../template.xml"), 100, &error).has_value());
    EXPECT_FALSE(reader.read(QStringLiteral("empty/"), 100).has_value());
}

TEST_F(ZipArchiveTest, LinksThatStayInsideAreKept)
{
    ASSERT_TRUE(FixtureBuilders::writeZip(path("l.zip"), {ZipEntry::file("docs/target.txt", "T"),
                                                          ZipEntry::link("docs/alias", "target.txt")}));
    ASSERT_TRUE(OVZipArchive::unzipFile(path("l.zip"), path("out")));
    // The link must come back as a link, not as a copy of its target; reading through it then
    // gives the target's content.
    EXPECT_TRUE(QFileInfo(path("out/docs/alias")).isSymLink());
    EXPECT_EQ(FixtureBuilders::readFile(path("out/docs/alias")), "T");
}

TEST_F(ZipArchiveTest, PackedLinksRoundTripAndLinksLeadingOutAreLeftOut)
{
    ASSERT_TRUE(FixtureBuilders::writeTree(path("src"), {{"docs/a.txt", "A"}}));
    // The first argument is what the link points to, and it is kept as the relative "a.txt". The
    // link below points at /etc, outside the packed folder.
    QFile::link("a.txt", path("src/docs/alias"));
    QFile::link("/etc", path("src/etc"));
    // A link that leads out does not make packing fail; it is just not in the archive.
    ASSERT_TRUE(OVZipArchive::zipFolder(path("src"), path("l.zip")));
    OVError error;
    ASSERT_TRUE(OVZipArchive::unzipFile(path("l.zip"), path("out"), &error)) << error.description().toStdString();
    // Qt gives the target as an absolute path, so it is compared with the path of the unpacked
    // file. That also proves that the link points into out and not back into src.
    EXPECT_EQ(QFileInfo(path("out/docs/alias")).symLinkTarget(), QFileInfo(path("out/docs/a.txt")).canonicalFilePath());
    // exists() follows a link and is false for a dangling one, so isSymLink() is needed to show
    // that no link was made at all.
    EXPECT_FALSE(QFileInfo(path("out/etc")).exists() || QFileInfo(path("out/etc")).isSymLink());
}

TEST_F(ZipArchiveTest, UnzipIntoExistingFolderReplacesEntriesAndKeepsOthers)
{
    FixtureBuilders::writeTree(path("dest"), {{"keep.txt", "K"}, {"sub/a.txt", "old"}, {"sub/b.txt", "B"}});
    // A link in the destination that leads out must be replaced, never entered.
    QDir().mkpath(path("outside"));
    QFile::link(path("outside"), path("dest/linked"));
    // The entry linked/x.txt goes through a name that is a link in the destination. Following it
    // would put the file into outside/.
    ASSERT_TRUE(FixtureBuilders::writeZip(path("u.zip"), {ZipEntry::file("sub/a.txt", "new"),
                                                          ZipEntry::file("linked/x.txt", "X")}));
    OVError error;
    ASSERT_TRUE(OVZipArchive::unzipFile(path("u.zip"), path("dest"), &error)) << error.description().toStdString();
    // Old files that the archive does not name stay, and sub/a.txt takes the new content.
    // linked/x.txt is now found in dest while outside, checked next, is still empty, so the link
    // gave way to a real folder.
    EXPECT_EQ(FixtureBuilders::readTree(path("dest")),
              (QMap<QString, QByteArray>{{"keep.txt", "K"}, {"sub/a.txt", "new"}, {"sub/b.txt", "B"}, {"linked/x.txt", "X"}}));
    EXPECT_TRUE(QDir(path("outside")).isEmpty());
}

TEST_F(ZipArchiveTest, SpecialPermissionBitsAreDropped)
{
    // 06777 is setuid and setgid with full access for everybody. What may remain is 0755, and the
    // plain 0666 becomes 0644: the write bits for group and others go as well.
    ASSERT_TRUE(FixtureBuilders::writeZip(path("s.zip"), {ZipEntry::file("suid", "x", 06777), ZipEntry::file("plain", "y", 0666)}));
    ASSERT_TRUE(OVZipArchive::unzipFile(path("s.zip"), path("out")));
    EXPECT_EQ(modeOf(path("out/suid")), 0755u);
    EXPECT_EQ(modeOf(path("out/plain")), 0644u);
}

// What an archive unpacks, the archive a folder packs into and a copied file are never wider than
// the process's mask lets a new file be (the app runs under 077).
TEST_F(ZipArchiveTest, ModesStayWithinTheProcessMask)
{
    // A mask, and the modes that each kind of file made under it should have.
    struct Case
    {
        mode_t mask;
        unsigned file, folder, executable, archive, copy;
    };
    // The expected modes are the wished mode less the bits of the mask: 0755 under 077 leaves
    // 0700. The copy starts from its source's 0640, which 022 does not narrow and 077 turns into
    // 0600.
    const Case cases[] = {
        {022, 0644, 0755, 0755, 0644, 0640},
        {077, 0600, 0700, 0700, 0600, 0600},
    };
    ASSERT_TRUE(FixtureBuilders::writeZip(path("m.zip"), {ZipEntry::file("sub/eff.xml", "<eff/>", 0644), ZipEntry::file("run", "#!", 0755)}));
    ASSERT_TRUE(FixtureBuilders::writeFile(path("wide.pdf"), "pdf"));
    ::chmod(QFile::encodeName(path("wide.pdf")).constData(), 0640);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mask);
        // The mask is written in octal, giving dest22 and dest77, so each case unpacks into a
        // folder that does not exist yet.
        const QString dest = path(QStringLiteral("dest%1").arg(c.mask, 0, 8));
        // The mask belongs to the whole process. The results are kept in variables and asserted
        // after it is put back, as an ASSERT in between would return and leave it changed for
        // later tests.
        const mode_t previous = ::umask(c.mask);
        OVError error;
        const bool unzipped = OVZipArchive::unzipFile(path("m.zip"), dest, &error);
        const bool zipped = unzipped && OVZipArchive::zipFolder(dest, dest + QStringLiteral(".zip"), false, &error);
        const bool copied = OVFileCopy::copyWithoutReplacing(path("wide.pdf"), dest + QStringLiteral("/copy.pdf"));
        ::umask(previous);
        ASSERT_TRUE(unzipped && zipped && copied) << error.description().toStdString();
        EXPECT_EQ(modeOf(dest + QStringLiteral("/sub/eff.xml")), c.file);
        EXPECT_EQ(modeOf(dest + QStringLiteral("/sub")), c.folder);
        EXPECT_EQ(modeOf(dest + QStringLiteral("/run")), c.executable);
        EXPECT_EQ(modeOf(dest + QStringLiteral(".zip")), c.archive);
        EXPECT_EQ(modeOf(dest + QStringLiteral("/copy.pdf")), c.copy);
    }
}

TEST_F(ZipArchiveTest, BrokenArchivesFailWithAnErrorAndLeaveTheTargetAlone)
{
    FixtureBuilders::writeFile(path("dest/old.txt"), "old");

    FixtureBuilders::writeFile(path("garbage.zip"), "this is not a zip archive at all");
    OVError error;
    EXPECT_FALSE(OVZipArchive::unzipFile(path("garbage.zip"), path("dest"), &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorCannotOpen);
    EXPECT_FALSE(error.text().isEmpty());
    // A file that is not there gives the same code as one that is no archive.
    EXPECT_FALSE(OVZipArchive::unzipFile(path("missing.zip"), path("dest"), &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorCannotOpen);
    EXPECT_FALSE(OVZipArchive::entriesOfZipFile(path("garbage.zip")).has_value());

    // Damage the compressed data of the second entry: the first must not reach the target.
    const QByteArray payload = QByteArray("0123456789abcdef").repeated(4096);
    ASSERT_TRUE(FixtureBuilders::writeZip(path("damaged.zip"), {ZipEntry::file("first.txt", "first"),
                                                                 ZipEntry::file("second.bin", payload)}));
    QByteArray bytes = FixtureBuilders::readFile(path("damaged.zip"));
    // The first match is the name in the entry's local header, as the archive's directory stands
    // at the end of the file. Ten bytes skip the name and twenty more go on into the data behind
    // it.
    const qsizetype at = bytes.indexOf("second.bin") + 10 + 20;
    for (qsizetype i = at; i < at + 40; ++i)
        bytes[i] = char(bytes[i] ^ 0x5a);
    FixtureBuilders::writeFile(path("damaged.zip"), bytes);
    // The directory is untouched, so the damage shows only when the second entry is unpacked. By
    // then first.txt has been dealt with, and it still must not appear in dest.
    EXPECT_FALSE(OVZipArchive::unzipFile(path("damaged.zip"), path("dest"), &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorCorruptEntry) << error.description().toStdString();
    EXPECT_EQ(FixtureBuilders::readTree(path("dest")), (QMap<QString, QByteArray>{{"old.txt", "old"}}));
    EXPECT_EQ(topLevel(), (QStringList{"damaged.zip", "dest", "garbage.zip"}));

    EXPECT_FALSE(OVZipReader(path("garbage.zip"), {}, &error).isOpen());
    EXPECT_EQ(error.code(), OVZipArchive::ErrorCannotOpen);
    OVZipReader damaged(path("damaged.zip"));
    // Opening does not look at the content of the entries; a damaged one is noticed when it is
    // read.
    ASSERT_TRUE(damaged.isOpen());
    EXPECT_EQ(damaged.read(QStringLiteral("first.txt"), 1 << 20), QByteArray("first")) << "the sound entry still reads";
    EXPECT_FALSE(damaged.read(QStringLiteral("second.bin"), 1 << 20, &error).has_value());
    EXPECT_EQ(error.code(), OVZipArchive::ErrorCorruptEntry) << error.description().toStdString();
}

TEST_F(ZipArchiveTest, LimitsStopArchivesThatAreTooBig)
{
    QList<ZipEntry> many;
    // Twenty entries of one byte pass the limit of 10 entries but stay far below 1024 bytes, so
    // this archive can fail for its count alone.
    for (int i = 0; i < 20; ++i)
        many.append(ZipEntry::file(QByteArray("f") + QByteArray::number(i), "x"));
    ASSERT_TRUE(FixtureBuilders::writeZip(path("many.zip"), many));
    // A single entry, whose 1048576 zeros pass the size limit. Zeros deflate to very little, so it
    // is the unpacked size that has to be counted, not the size of the archive.
    ASSERT_TRUE(FixtureBuilders::writeZip(path("big.zip"), {ZipEntry::file("zeros", QByteArray(1 << 20, '\0'))}));

    OVZipArchive::Limits limits;
    limits.maxEntries = 10;
    limits.maxTotalUncompressedSize = 1024;
    OVError error;
    EXPECT_FALSE(OVZipArchive::unzipFile(path("many.zip"), path("out"), limits, &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooManyEntries);
    EXPECT_FALSE(OVZipArchive::unzipFile(path("big.zip"), path("out"), limits, &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge);
    // Neither refusal has made the destination folder.
    EXPECT_FALSE(QFileInfo::exists(path("out")));
    // The same archive unpacks when no limits are passed, so it was refused for the limits given
    // and not for its content.
    EXPECT_TRUE(OVZipArchive::unzipFile(path("big.zip"), path("out")));

    // The reader applies both limits when it opens, before any entry is asked for.
    EXPECT_FALSE(OVZipReader(path("many.zip"), limits, &error).isOpen());
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooManyEntries);
    EXPECT_FALSE(OVZipReader(path("big.zip"), limits, &error).isOpen());
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge);
}

// Archives written in one pass (small files deflated, others stored): what every reader opens (libzip and Info-ZIP's unzip, which
// checks each CRC), byte for byte what the callback saw, and nothing left behind on a failure.
TEST_F(ZipArchiveTest, StoredArchivesOpenEverywhereAndTheirBytesGoThroughTheCallback)
{
    QByteArray random(3 * 1024 * 1024 + 5, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    FixtureBuilders::writeFile(path("in/eff.lst"), "<hashfilelist/>");
    FixtureBuilders::writeFile(path("in/eff.dat"), random);
    FixtureBuilders::writeFile(path("in/empty"), QByteArray());
    FixtureBuilders::writeFile(path("in/ünï.txt"), "utf8");
    // Sets the owner's execute bit, which has to survive the archive. After unpacking just that
    // bit is compared.
    QFile(path("in/eff.dat")).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const quint32 datCrc = OVZipArchive::crc32(0, random);
    QByteArray seen;
    FixtureBuilders::writeFile(path("in/eff.lst"), QByteArray("<hashfilelist><hashedfile/></hashfilelist>").repeated(50));
    // An entry takes a source path, a name, a CRC if it is known beforehand, and whether deflating
    // should be tried. The last two leave that out and are stored; eff.dat asks for it but does
    // not shrink, so it is stored too.
    const QList<OVZipArchive::OnePassFile> files{{path("in/eff.lst"), "eff.lst", std::nullopt, true},
                                                {path("in/eff.dat"), "eff.dat", datCrc, true}, // too random to shrink
                                                {path("in/empty"), "empty", std::nullopt},
                                                {path("in/ünï.txt"), "ünï.txt", std::nullopt}};
    OVError error;
    ASSERT_TRUE(OVZipArchive::zipFilesInOnePass(files, path("out/pkg.zip"), [&](QByteArrayView bytes) { seen.append(bytes); }, &error))
        << error.description().toStdString();
    // The callback's bytes, put one after the other, are the finished file. So nothing already
    // reported may be changed later, such as a header completed once its data is known.
    EXPECT_EQ(seen, FixtureBuilders::readFile(path("out/pkg.zip")));
    EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"pkg.zip"});

    const auto entries = OVZipArchive::entriesOfZipFile(path("out/pkg.zip"));
    ASSERT_TRUE(entries && entries->size() == 4);
    EXPECT_EQ((*entries)[0].name, "eff.lst");
    EXPECT_EQ((*entries)[3].name, QStringLiteral("ünï.txt"));
    EXPECT_FALSE((*entries)[0].isStored);
    EXPECT_LT((*entries)[0].compressedSize, (*entries)[0].size);
    // Begins behind eff.lst, the one entry that is deflated.
    EXPECT_TRUE(std::all_of(entries->begin() + 1, entries->end(), [](const OVZipArchive::Entry &e) { return e.isStored; }));
    ASSERT_TRUE(OVZipArchive::unzipFile(path("out/pkg.zip"), path("back")));
    EXPECT_EQ(FixtureBuilders::readFile(path("back/eff.dat")), random);
    EXPECT_EQ(FixtureBuilders::readFile(path("back/eff.lst")), FixtureBuilders::readFile(path("in/eff.lst")));
    EXPECT_EQ(FixtureBuilders::readFile(path("back/ünï.txt")), "utf8");
    EXPECT_EQ(modeOf(path("back/eff.dat")) & 0100, 0100u);
    // The option -t tests the entries without unpacking them. If the command cannot be started,
    // waitForFinished() returns false and the test fails there.
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path("out/pkg.zip")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    // A file that is missing, a folder, two entries of one name: no archive, no temporary, the
    // old archive kept.
    const QByteArray before = FixtureBuilders::readFile(path("out/pkg.zip"));
    // In the first list a good file comes before the missing one, so the failure may come after
    // writing has begun.
    const QList<QList<OVZipArchive::OnePassFile>> refused{
        {{path("in/eff.lst"), "eff.lst", std::nullopt}, {path("in/missing"), "missing", std::nullopt}},
        {{path("in"), "in", std::nullopt}},
        {{path("in/eff.lst"), "a", std::nullopt}, {path("in/empty"), "a", std::nullopt}},
    };
    for (const auto &list : refused) {
        EXPECT_FALSE(OVZipArchive::zipFilesInOnePass(list, path("out/pkg.zip"), {}, &error));
        EXPECT_EQ(FixtureBuilders::readFile(path("out/pkg.zip")), before);
        EXPECT_EQ(QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"pkg.zip"});
    }
}

// The digests unpacking makes are those of the files as they end up, by their real paths: a file
// written again through a link to its folder carries the later content's digest, and a name
// reached through a link has none of its own.
TEST_F(ZipArchiveTest, UnpackingDigestsEveryFileAsItEndsUpByItsRealPath)
{
    // The order matters: the link a to c comes after c/b.pdf, so the entry a/b.pdf that follows is
    // written through the link and replaces the content of c/b.pdf.
    ASSERT_TRUE(FixtureBuilders::writeZip(path("d.zip"), {ZipEntry::file("c/b.pdf", "first"),
                                                          ZipEntry::file("top.txt", "top"),
                                                          ZipEntry::link("a", "c"),
                                                          ZipEntry::file("a/b.pdf", "second"),
                                                          ZipEntry::file("top.txt", "top again")}));
    QHash<QString, QByteArray> md5s;
    OVError error;
    ASSERT_TRUE(OVZipArchive::unzipFile(path("d.zip"), path("out"), OVZipArchive::Limits(), &error, {}, &md5s))
        << error.description().toStdString();
    ASSERT_EQ(FixtureBuilders::readFile(path("out/c/b.pdf")), "second");
    // Five entries end up as two files. There is no key a/b.pdf, because that path goes through
    // the link.
    const QHash<QString, QByteArray> expected{{"c/b.pdf", OVCrypto::md5("second")}, {"top.txt", OVCrypto::md5("top again")}};
    EXPECT_EQ(md5s, expected);

    // Into a folder that exists, what it held may change what a name reaches: no digests.
    ASSERT_TRUE(OVZipArchive::unzipFile(path("d.zip"), path("out"), OVZipArchive::Limits(), &error, {}, &md5s));
    // The hash still held the two digests of the first call, so it has to be emptied and not just
    // left alone.
    EXPECT_TRUE(md5s.isEmpty());
}

}

// A folder laid out before it is written: the measured length and CRC-32 are those of the bytes
// written, the archive is what zipFolder's readers expect (every reader opens it, the tree comes
// back), the asked digests are those of the files, and a file that changed between the layout and
// the writing fails the writing instead of going out as what it is not.
TEST_F(ZipArchiveTest, AFolderLaidOutBeforeItIsWrittenIsWrittenAsMeasuredAndRefusesAChangedFile)
{
    QByteArray random(2 * 1024 * 1024 + 3, Qt::Uninitialized);
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    // Random data that should be stored, next to text that should be deflated, an empty file, a
    // hidden one and a subfolder, so that the layout has each of these to measure.
    FixtureBuilders::writeFile(path("eff/charts.bin"), random);
    FixtureBuilders::writeFile(path("eff/eff.xml"), QByteArray("<EFUSUB><Document file=\"charts.bin\"/></EFUSUB>\n").repeated(200));
    FixtureBuilders::writeFile(path("eff/empty"), QByteArray());
    FixtureBuilders::writeFile(path("eff/.hidden"), "kept");
    FixtureBuilders::writeFile(path("eff/Attachments/a.txt"), "attached");
    bool suitable = false;
    OVError error;
    // The function chooses the files whose digests are wanted. Here these are the names without a
    // slash, so Attachments/a.txt is packed but gets no digest.
    const auto plan = OVZipFolderPlan::make(path("eff"), [](const QString &name) { return !name.contains('/'); }, &suitable, &error);
    ASSERT_TRUE(plan.has_value()) << error.description().toStdString();
    QByteArray written;
    QHash<QString, QByteArray> md5s;
    // The sink returns whether it took the bytes, and false stops the writing.
    ASSERT_TRUE(plan->write([&](QByteArrayView bytes) { written.append(bytes); return true; }, &error, &md5s))
        << error.description().toStdString();
    // Size and CRC-32 were known before the first byte was written, so the written bytes are
    // checked against them and not the other way round.
    EXPECT_EQ(written.size(), plan->size());
    EXPECT_EQ(OVZipArchive::crc32(0, written), plan->crc32());
    EXPECT_EQ(md5s.value("charts.bin"), OVCrypto::md5(random));
    EXPECT_EQ(md5s.value("eff.xml"), OVCrypto::md5(FixtureBuilders::readFile(path("eff/eff.xml"))));
    EXPECT_EQ(md5s.value("empty"), OVCrypto::md5(QByteArray()));
    EXPECT_FALSE(md5s.contains("Attachments/a.txt"));
    EXPECT_EQ(plan->md5s(), md5s); // known from the layout, before any writing

    FixtureBuilders::writeFile(path("out/eff.dat"), written);
    const auto entries = OVZipArchive::entriesOfZipFile(path("out/eff.dat"));
    ASSERT_TRUE(entries.has_value());
    // Looks up an entry by its full name, folders with their closing slash. It is meant for names
    // that the archive holds.
    const auto entry = [&](const QString &name) {
        return *std::find_if(entries->begin(), entries->end(), [&](const OVZipArchive::Entry &e) { return e.name == name; });
    };
    EXPECT_TRUE(entry("charts.bin").isStored);
    EXPECT_FALSE(entry("eff.xml").isStored);
    EXPECT_TRUE(entry("Attachments/").isDirectory);
    ASSERT_TRUE(OVZipArchive::unzipFile(path("out/eff.dat"), path("back")));
    EXPECT_EQ(FixtureBuilders::readTree(path("back")), FixtureBuilders::readTree(path("eff")));
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path("out/eff.dat")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();

    // The same length, other bytes: caught by the CRC-32 the layout made.
    random[1000] = char(random[1000] ^ 0x5a);
    // The length is the same and one byte differs, so comparing sizes would not notice the change.
    FixtureBuilders::writeFile(path("eff/charts.bin"), random);
    EXPECT_FALSE(plan->write([](QByteArrayView) { return true; }, &error));
    EXPECT_TRUE(error.text().contains("changed while it was packed")) << error.text().toStdString();
    // A sink that cannot take the bytes fails the writing too.
    EXPECT_FALSE(plan->write([](QByteArrayView) { return false; }, &error));

    // What the layout leaves to zipFolder: a link.
    QFile::link(path("eff/eff.xml"), path("eff/link"));
    // No plan is returned and suitable is false, which tells the caller that the folder is not one
    // for a plan and should go to zipFolder instead.
    EXPECT_FALSE(OVZipFolderPlan::make(path("eff"), {}, &suitable).has_value());
    EXPECT_FALSE(suitable);
}

// A folder whose deflated bytes pass the plan's memory budget, files whose deflated bytes pass the
// piece one file may hold, and one file past the size a file is read whole at: each is laid out, its
// deflated bytes kept aside, and the archive is what was measured and unpacks to the folder. The
// sizes are those limits' own (OVZipFolderPlan's budget, a piece, the whole-read size), a little past
// each, so the case stays quick on a loaded machine.
TEST_F(ZipArchiveTest, AFolderOfAnySizeIsLaidOutAndWrittenWhole)
{
    QByteArray random(300 * 1024 + 5, Qt::Uninitialized);
    QRandomGenerator(17).fillRange(reinterpret_cast<quint32 *>(random.data()), random.size() / 4);
    FixtureBuilders::writeFile(path("eff/charts.bin"), random);
    // The line is 28 bytes long, so the repeats come to 17825780 bytes, twelve short of 17 MiB. It
    // deflates to very little; its length is what counts here.
    FixtureBuilders::writeFile(path("eff/big.txt"), QByteArray("flight plan line 0123456789\n").repeated(17 * 1024 * 1024 / 28));
    // Text of many values: twelve files that each fit a piece but pass the budget together, and
    // two that each pass a piece.
    for (int f = 0; f < 14; ++f) {
        QByteArray text;
        // The seed depends on the file's number, so the files differ from each other but are the
        // same in each run.
        QRandomGenerator lines(quint32(100 + f));
        // Files 0 to 11 get 120 KiB each, 1440 KiB together, and files 12 and 13 get 1536 KiB
        // each. Whole lines are added, so a file may run over by part of a line.
        const qsizetype length = f < 12 ? 120 * 1024 : 1536 * 1024;
        while (text.size() < length)
            text += "WPT " + QByteArray::number(lines.generate()) + " FL" + QByteArray::number(lines.bounded(450)) + '\n';
        FixtureBuilders::writeFile(path("eff/route%1.txt").arg(f), text);
    }
    FixtureBuilders::writeFile(path("eff/empty"), QByteArray());
    bool suitable = false;
    OVError error;
    const auto plan = OVZipFolderPlan::make(path("eff"), [](const QString &) { return true; }, &suitable, &error);
    ASSERT_TRUE(plan.has_value()) << error.description().toStdString();
    QFile out(path("out/eff.dat"));
    QDir().mkpath(path("out"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    quint32 crc = 0;
    qint64 size = 0;
    QHash<QString, QByteArray> md5s;
    // The CRC is carried on from piece to piece and the bytes go straight to the file, so the
    // archive is not gathered in memory. A short write returns false and fails the writing.
    ASSERT_TRUE(plan->write([&](QByteArrayView bytes) {
        crc = OVZipArchive::crc32(crc, bytes);
        size += bytes.size();
        return out.write(bytes.data(), bytes.size()) == bytes.size();
    }, &error, &md5s)) << error.description().toStdString();
    // Closing puts out what is still buffered; the archive is read by its path from here on.
    out.close();
    EXPECT_EQ(size, plan->size());
    EXPECT_EQ(crc, plan->crc32());
    // One file of each kind: the very long one, one of the twelve small ones, one that passes a
    // piece, and the one that is stored.
    EXPECT_EQ(md5s.value("big.txt"), OVCrypto::md5(FixtureBuilders::readFile(path("eff/big.txt"))));
    EXPECT_EQ(md5s.value("route5.txt"), OVCrypto::md5(FixtureBuilders::readFile(path("eff/route5.txt"))));
    EXPECT_EQ(md5s.value("route13.txt"), OVCrypto::md5(FixtureBuilders::readFile(path("eff/route13.txt"))));
    EXPECT_EQ(md5s.value("charts.bin"), OVCrypto::md5(random));
    const auto entries = OVZipArchive::entriesOfZipFile(path("out/eff.dat"));
    ASSERT_TRUE(entries.has_value());
    // The text files must all be deflated, whichever way their bytes were kept. Just the noise and
    // the empty file are stored.
    for (const OVZipArchive::Entry &entry : *entries)
        EXPECT_EQ(entry.isStored, entry.name == QStringLiteral("charts.bin") || entry.name == QStringLiteral("empty"))
            << entry.name.toStdString();
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-t"), path("out/eff.dat")});
    ASSERT_TRUE(unzip.waitForFinished(60000));
    EXPECT_EQ(unzip.exitCode(), 0) << unzip.readAllStandardOutput().toStdString();
    ASSERT_TRUE(OVZipArchive::unzipFile(path("out/eff.dat"), path("back")));
    EXPECT_EQ(FixtureBuilders::readTree(path("back")), FixtureBuilders::readTree(path("eff")));
    // Written twice, the same bytes: the kept bytes are read again, not used up.
    QByteArray again;
    ASSERT_TRUE(plan->write([&](QByteArrayView bytes) { again.append(bytes); return true; }, &error));
    EXPECT_EQ(again, FixtureBuilders::readFile(path("out/eff.dat")));
}

// An archive stored inside another is found by its bytes' place and unpacked from there; entries
// that are deflated or missing have no place to unpack from.
TEST_F(ZipArchiveTest, AStoredArchiveInsideAnotherUnpacksFromItsPlace)
{
    FixtureBuilders::writeFile(path("eff/doc.txt"), "document");
    ASSERT_TRUE(OVZipArchive::zipFolder(path("eff"), path("pkg/eff.dat")));
    FixtureBuilders::writeFile(path("pkg/eff.lst"), QByteArray("<hashfilelist/>").repeated(100));
    // The inner archive is put in without deflating, so its bytes lie in package.zip as one
    // unbroken run. The list asks for deflating, and its 1500 repeating bytes shrink.
    ASSERT_TRUE(OVZipArchive::zipFilesInOnePass({{path("pkg/eff.lst"), "eff.lst", std::nullopt, true},
                                                 {path("pkg/eff.dat"), "eff.dat", std::nullopt, false}},
                                                path("package.zip")));
    // The pair is the offset and the length of the entry's data, without its header. Cutting that
    // part out of the package must give exactly the inner archive.
    const auto range = OVZipArchive::storedEntryRange(path("package.zip"), "eff.dat");
    ASSERT_TRUE(range.has_value());
    EXPECT_EQ(FixtureBuilders::readFile(path("package.zip")).mid(range->first, range->second), FixtureBuilders::readFile(path("pkg/eff.dat")));
    QHash<QString, QByteArray> md5s;
    // Unpacks straight from the package, without first writing the inner archive to a file. The
    // names and digests are those of the inner archive, so doc.txt has no eff.dat in front.
    ASSERT_TRUE(OVZipArchive::unzipFileRange(path("package.zip"), range->first, range->second, path("out"), {}, nullptr, {}, &md5s));
    EXPECT_EQ(FixtureBuilders::readFile(path("out/doc.txt")), "document");
    EXPECT_EQ(md5s.value("doc.txt"), OVCrypto::md5("document"));
    EXPECT_FALSE(OVZipArchive::storedEntryRange(path("package.zip"), "eff.lst").has_value()); // deflated
    EXPECT_FALSE(OVZipArchive::storedEntryRange(path("package.zip"), "missing").has_value());
    // A place that holds no archive is refused, and nothing is written.
    EXPECT_FALSE(OVZipArchive::unzipFileRange(path("package.zip"), 0, 100, path("none"), {}));
    // The first 100 bytes of the package begin with an entry's header but are no whole archive, so
    // the call fails before it makes the destination.
    EXPECT_FALSE(QFileInfo::exists(path("none")));
}
