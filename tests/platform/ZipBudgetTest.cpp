// An unpack writes at most a budget relative to the archive's size: a real 2 GiB entry of zeros in
// a file of some megabytes is refused with nothing left on disk, and archives of real content
// (compressible text included) still unpack.
#include "platform/files/OVZipArchive.h"
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "support/ZeroZip.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

constexpr qint64 kZipBudgetBombSize = qint64(2) * 1024 * 1024 * 1024 - 1;

QStringList zipBudgetLeftovers(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

class ZipBudget : public TestAppHomeFixture
{
};

TEST_F(ZipBudget, AnEntryFarLargerThanItsArchiveIsRefusedWithNothingLeft)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString bomb = work.filePath(QStringLiteral("bomb.zip"));
    ASSERT_TRUE(ZeroZip::write(bomb, "zeros.bin", kZipBudgetBombSize));
    ASSERT_LT(QFileInfo(bomb).size(), qint64(20) * 1024 * 1024);
    // The archive is sound: with the relative budget off it would unpack (not done here: 2 GiB).
    const auto entries = OVZipArchive::entriesOfZipFile(bomb);
    ASSERT_TRUE(entries && entries->size() == 1);
    EXPECT_EQ(entries->first().size, kZipBudgetBombSize);

    const QString unpacked = work.filePath(QStringLiteral("out/zeros"));
    OVError error;
    EXPECT_FALSE(OVZipArchive::unzipFile(bomb, unpacked, &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge) << error.text().toStdString();
    EXPECT_FALSE(QFileInfo::exists(unpacked));
    EXPECT_EQ(zipBudgetLeftovers(work.filePath(QStringLiteral("out"))), QStringList());

    // Headers that say less than the entry holds: stopped on the bytes written, the staging folder
    // removed and an existing destination left as it was.
    const QString liar = work.filePath(QStringLiteral("liar.zip"));
    ASSERT_TRUE(ZeroZip::write(liar, "zeros.bin", qint64(512) * 1024 * 1024, 1024));
    ASSERT_TRUE(FixtureBuilders::writeFile(work.filePath(QStringLiteral("kept/old.txt")), "old"));
    EXPECT_FALSE(OVZipArchive::unzipFile(liar, work.filePath(QStringLiteral("kept")), &error));
    EXPECT_EQ(error.code(), OVZipArchive::ErrorTooLarge);
    EXPECT_EQ(zipBudgetLeftovers(work.path()), (QStringList{QStringLiteral("bomb.zip"), QStringLiteral("kept"), QStringLiteral("liar.zip"),
                                                             QStringLiteral("out")}));
    EXPECT_EQ(zipBudgetLeftovers(work.filePath(QStringLiteral("kept"))), QStringList{QStringLiteral("old.txt")});

    // The budget: a hundred times the archive, never less than 64 MiB nor more than the fixed cap.
    const OVZipArchive::Limits limits;
    EXPECT_EQ(limits.budgetFor(1000), qint64(64) * 1024 * 1024);
    EXPECT_EQ(limits.budgetFor(qint64(10) * 1024 * 1024), qint64(1000) * 1024 * 1024);
    EXPECT_EQ(limits.budgetFor(qint64(1) << 40), limits.maxTotalUncompressedSize);
    OVZipArchive::Limits fixedOnly;
    fixedOnly.maxExpansionFactor = 0;
    EXPECT_EQ(fixedOnly.budgetFor(1000), fixedOnly.maxTotalUncompressedSize);
}

TEST_F(ZipBudget, ArchivesTheAppMakesStillUnpack)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    // Text that packs some thousand times smaller, beside content that does not pack at all.
    QByteArray text;
    for (int i = 0; text.size() < 40 * 1024 * 1024; ++i)
        text += "<p class=\"line\">The same line of a page, again and again.</p>\n";
    QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
    quint32 state = 1;
    for (char &c : noise) {
        state = state * 1103515245u + 12345u;
        c = char(state >> 24);
    }
    ASSERT_TRUE(FixtureBuilders::writeTree(work.filePath(QStringLiteral("in")),
                                           {{QStringLiteral("index.html"), text}, {QStringLiteral("picture.bin"), noise}}));
    const QString zip = work.filePath(QStringLiteral("own.zip"));
    ASSERT_TRUE(OVZipArchive::zipFolder(work.filePath(QStringLiteral("in")), zip));
    OVError error;
    ASSERT_TRUE(OVZipArchive::unzipFile(zip, work.filePath(QStringLiteral("out")), &error)) << error.text().toStdString();
    EXPECT_EQ(QFileInfo(work.filePath(QStringLiteral("out/index.html"))).size(), text.size());
    EXPECT_EQ(QFileInfo(work.filePath(QStringLiteral("out/picture.bin"))).size(), noise.size());
}

} // namespace
