#include "platform/files/OVFileCopy.h"
#include "support/FixtureBuilders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

QStringList fileCopyEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A whole copy with the source's permissions, larger than one kernel copy step and one buffer.
TEST(FileCopy, CopiesTheWholeFileWithItsPermissionsAndLeavesNoTemporary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QByteArray data;
    for (int i = 0; i < 300000; ++i)
        data.append(char(i * 31 % 251));
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("a.pdf"), data));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("a.pdf"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("empty.txt"), QByteArray()));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("to")));

    ASSERT_TRUE(OVFileCopy::copyWithoutReplacing(dir.filePath("a.pdf"), dir.filePath("to/a.pdf")));
    ASSERT_TRUE(OVFileCopy::copyWithoutReplacing(dir.filePath("empty.txt"), dir.filePath("to/empty.txt")));
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("to/a.pdf")), data);
    EXPECT_EQ(QFileInfo(dir.filePath("to/empty.txt")).size(), 0);
    EXPECT_EQ(QFile::permissions(dir.filePath("to/a.pdf")) & 0x0FFF, QFile::permissions(dir.filePath("a.pdf")) & 0x0FFF);
    EXPECT_EQ(fileCopyEntries(dir.filePath("to")), (QStringList{"a.pdf", "empty.txt"}));
}

// A taken name (a file, a folder, a link, even a dangling one) is never replaced; a source that
// is missing or not a regular file, or a target folder that is missing, copies nothing. Nothing
// half-written stays in any case.
TEST(FileCopy, RefusesATakenNameOrABadSourceAndLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("a.pdf"), "new"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("to/folder")));
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("to/kept.pdf"), "kept"));
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dir.filePath("to/dangling")));
    const QStringList before = fileCopyEntries(dir.filePath("to"));

    struct Case
    {
        const char *source;
        const char *target;
    };
    const Case cases[] = {{"a.pdf", "to/kept.pdf"}, {"a.pdf", "to/folder"}, {"a.pdf", "to/dangling"}, {"missing.pdf", "to/x.pdf"},
                          {"to/folder", "to/y.pdf"},  {"a.pdf", "none/a.pdf"}};
    for (const Case &c : cases) {
        EXPECT_FALSE(OVFileCopy::copyWithoutReplacing(dir.filePath(c.source), dir.filePath(c.target))) << c.source << " -> " << c.target;
        EXPECT_EQ(fileCopyEntries(dir.filePath("to")), before) << c.target;
    }
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("to/kept.pdf")), "kept");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("nowhere")));
}

// A private copy is the user's alone whatever its source's mode; its check sees the whole copy
// beside the target before it is placed, and a copy it refuses leaves nothing. A taken name is
// not replaced and not even copied.
TEST(FileCopy, APrivateCopyIsTheUsersAloneAndPlacedOnlyWhenItsCheckAccepts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray data(70000, 'x');
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("store"), data));
    ASSERT_TRUE(QFile::setPermissions(dir.filePath("store"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    ASSERT_TRUE(QDir().mkpath(dir.filePath("to")));
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("to/taken"), "kept"));

    QString checked;
    const auto refuse = [&](const QString &copy) {
        checked = QFileInfo(copy).absolutePath() + QLatin1Char(' ') + QString::number(FixtureBuilders::readFile(copy).size());
        return false;
    };
    EXPECT_FALSE(OVFileCopy::copyPrivatelyWithoutReplacing(dir.filePath("store"), dir.filePath("to/placed"), refuse));
    EXPECT_EQ(checked, QDir(dir.filePath("to")).absolutePath() + QStringLiteral(" 70000"));
    EXPECT_EQ(fileCopyEntries(dir.filePath("to")), QStringList{"taken"});

    int calls = 0;
    const auto accept = [&](const QString &) { return ++calls > 0; };
    EXPECT_FALSE(OVFileCopy::copyPrivatelyWithoutReplacing(dir.filePath("store"), dir.filePath("to/taken"), accept));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("to/taken")), "kept");
    ASSERT_TRUE(OVFileCopy::copyPrivatelyWithoutReplacing(dir.filePath("store"), dir.filePath("to/placed"), accept));
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("to/placed")), data);
    struct stat placed = {};
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("to/placed")).constData(), &placed), 0);
    EXPECT_EQ(placed.st_mode & 0777, 0600u);
    EXPECT_EQ(fileCopyEntries(dir.filePath("to")), (QStringList{"placed", "taken"}));
}

// A second name for a file is the same file where the file system allows it; a taken name, a
// missing source or a link as source places nothing; across file systems it is a whole copy.
TEST(FileCopy, ALinkedNameSharesTheFileAndRefusesWhatACopyRefuses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("pkg.zip"), "package"));
    ASSERT_TRUE(FixtureBuilders::writeFile(dir.filePath("taken.zip"), "other"));
    ASSERT_TRUE(QFile::link(dir.filePath("pkg.zip"), dir.filePath("alias.zip")));

    ASSERT_TRUE(OVFileCopy::linkOrCopyWithoutReplacing(dir.filePath("pkg.zip"), dir.filePath("placed.zip")));
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("placed.zip")), "package");
    struct stat placed, original;
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("placed.zip")).constData(), &placed), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.filePath("pkg.zip")).constData(), &original), 0);
    EXPECT_EQ(placed.st_ino, original.st_ino);
    EXPECT_FALSE(OVFileCopy::linkOrCopyWithoutReplacing(dir.filePath("pkg.zip"), dir.filePath("taken.zip")));
    EXPECT_EQ(FixtureBuilders::readFile(dir.filePath("taken.zip")), "other");
    EXPECT_FALSE(OVFileCopy::linkOrCopyWithoutReplacing(dir.filePath("missing.zip"), dir.filePath("m.zip")));
    EXPECT_FALSE(OVFileCopy::linkOrCopyWithoutReplacing(dir.filePath("alias.zip"), dir.filePath("a.zip")));
    EXPECT_EQ(fileCopyEntries(dir.path()), (QStringList{"alias.zip", "pkg.zip", "placed.zip", "taken.zip"}));

    // /dev/shm is another file system than the test's temporary folder here: a copy.
    QTemporaryDir other(QStringLiteral("/dev/shm/filecopy-XXXXXX"));
    if (other.isValid() && QFileInfo(other.path()).isWritable()) {
        ASSERT_TRUE(OVFileCopy::linkOrCopyWithoutReplacing(dir.filePath("pkg.zip"), other.filePath("copied.zip")));
        EXPECT_EQ(FixtureBuilders::readFile(other.filePath("copied.zip")), "package");
        EXPECT_EQ(fileCopyEntries(other.path()), QStringList{"copied.zip"});
    }
}

}
