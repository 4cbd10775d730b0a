/*
 * Checks the folder layout under the app home, its creation on disk and the backup of the menu
 * file. Each test works in the home supplied by the fixture, first asking OVPathUtilities for a
 * path and then looking at the disk itself. Asking for a path does not create it;
 * createOrvantaFolders() has to run before the tests that write into the tree. It must be
 * repeatable, since a second start finds the folders and documents of the first.
 */
#include "support/FixtureBuilders.h"
#include "support/TestAppHome.h"
#include "core/OVPathUtilities.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QCryptographicHash>

namespace {

using PathUtilities = TestAppHomeFixture;

TEST_F(PathUtilities, TreeLivesUnderTheAppHome)
{
    const QString root = appHome().dataHomePath() + QStringLiteral("/orvanta");
    EXPECT_EQ(OVPathUtilities::applicationHomeFolderPath(), root);
    // The relative paths are written out so that a changed layout is noticed, as data already
    // stored would no longer be found. The names do not tell the place: the Tmp folder for
    // documents lies in Library/Caches, those for eReports and briefings in Library/Private.
    // orvantaIndexFileName() returns a full path, not a bare name.
    const std::pair<QString, QString> paths[] = {
        {OVPathUtilities::applicationDocumentsFolderPath(), "Documents"},
        {OVPathUtilities::applicationDocumentsInboxFolderPath(), "Documents/Inbox"},
        {OVPathUtilities::applicationLibraryFolderPath(), "Library"},
        {OVPathUtilities::applicationCachesFolderPath(), "Library/Caches"},
        {OVPathUtilities::applicationTemporaryFolderPath(), "tmp"},
        {OVPathUtilities::orvantaPrivateFolderPath(), "Library/Private"},
        {OVPathUtilities::orvantaBackupDatabaseFolderPath(), "Library/Private/Backup/Database"},
        {OVPathUtilities::orvantaDocumentsFolderPath(), "Library/Private/Documents"},
        {OVPathUtilities::orvantaTmpDocumentsFolderPath(), "Library/Caches/Documents"},
        {OVPathUtilities::orvantaTmpEReportsFolderPath(), "Library/Private/eReports/Extracted"},
        {OVPathUtilities::orvantaTmpBriefingsTemporaryFolderPath(), "Library/Private/Briefings/Extracted/Temporary"},
        {OVPathUtilities::orvantaWeatherTileSetFolderPath(), "Library/Private/SystemFiles/WeatherTileSet"},
        {OVPathUtilities::orvantaMenuXMLFilePath(), "Library/Private/menu.xml"},
        {OVPathUtilities::orvantaMenuXMLBackupFilePath(), "Library/Private/Backup/menu.xml"},
        {OVPathUtilities::orvantaEnvironmentVarsJSONFilePath(), "Library/Private/environmentVars.json"},
        {OVPathUtilities::orvantaTempEnvironmentVarsPlistFilePath(), "Library/Private/environmentVarsTemp.plist"},
        {OVPathUtilities::orvantaIndexFileName(), "Library/Private/Database/Index.sqlite"},
    };
    for (const auto &[actual, relative] : paths)
        EXPECT_EQ(actual, root + QLatin1Char('/') + relative);
}

TEST_F(PathUtilities, CreatesTreeAndKeepsItOnSecondStart)
{
    OVPathUtilities::createOrvantaFolders();
    // Mostly the innermost folders are listed; a folder can only exist if its parents were created
    // as well.
    const QStringList created = {
        OVPathUtilities::applicationDocumentsFolderPath(),   OVPathUtilities::applicationTemporaryFolderPath(),
        OVPathUtilities::orvantaBackupDocumentsFolderPath(), OVPathUtilities::orvantaTmpDocumentsFolderPath(),
        OVPathUtilities::orvantaIndexFolderPath(),           OVPathUtilities::orvantaLogsFolderPath(),
        OVPathUtilities::orvantaBackupFolderPath() + "/Logs", OVPathUtilities::orvantaTmpEReportsFolderPath(),
        OVPathUtilities::orvantaTmpBriefingsFolderPath(),    OVPathUtilities::orvantaNewsFolderPath(),
        OVPathUtilities::orvantaNewstickerFolderPath(),      OVPathUtilities::orvantaEpubViewerFolderPath(),
        OVPathUtilities::orvantaCertificatesFolderPath(),    OVPathUtilities::orvantaResourcesFolderPath(),
        OVPathUtilities::orvantaSystemFilesFolderPath(),     OVPathUtilities::orvantaDownloadFolderPath(),
        OVPathUtilities::orvantaDatabaseFolderPath(),
    };
    for (const QString &folder : created)
        EXPECT_TRUE(QFileInfo(folder).isDir()) << folder.toStdString();
    // Created by their users when needed.
    EXPECT_FALSE(QFileInfo::exists(OVPathUtilities::orvantaTmpBriefingsTemporaryFolderPath()));
    EXPECT_FALSE(QFileInfo::exists(OVPathUtilities::orvantaWeatherTileSetFolderPath()));

    const QStringList excluded = {OVPathUtilities::orvantaDocumentsFolderPath(),
                                  OVPathUtilities::orvantaEReportsFolderPath(),
                                  OVPathUtilities::orvantaBriefingsFolderPath(),
                                  OVPathUtilities::orvantaTmpBriefingsFolderPath()};
    // The attribute is only checked where the file system keeps user attributes.
    const bool attributesKept = OVPathUtilities::hasSkipBackupAttributeAtPath(excluded.first());
    if (attributesKept) {
        for (const QString &folder : excluded)
            EXPECT_TRUE(OVPathUtilities::hasSkipBackupAttributeAtPath(folder)) << folder.toStdString();
        // The log folder is the counterexample: the query must not answer true for just any
        // folder.
        EXPECT_FALSE(OVPathUtilities::hasSkipBackupAttributeAtPath(OVPathUtilities::orvantaLogsFolderPath()));
    }

    // Stands for a document from an earlier run. The second call must neither empty the folder nor
    // take away its backup mark.
    const QString kept = OVPathUtilities::orvantaDocumentsFolderPath() + "/manual.pdf";
    ASSERT_TRUE(FixtureBuilders::writeFile(kept, "%PDF-1.4"));
    OVPathUtilities::createOrvantaFolders();
    EXPECT_EQ(FixtureBuilders::readFile(kept), QByteArray("%PDF-1.4"));
    if (attributesKept) {
        for (const QString &folder : excluded)
            EXPECT_TRUE(OVPathUtilities::hasSkipBackupAttributeAtPath(folder));
    }
}

TEST_F(PathUtilities, CreateFolderReportsOnlyNewFolders)
{
    const QString nested = appHome().dataHomePath() + "/a/b/c";
    // True means that this call made the folder, parents included. The second call returns false
    // although the folder is there, so false alone is no sign of an error.
    EXPECT_TRUE(OVPathUtilities::createFolderAtPath(nested));
    EXPECT_FALSE(OVPathUtilities::createFolderAtPath(nested));
    const QString file = appHome().dataHomePath() + "/plain.txt";
    ASSERT_TRUE(FixtureBuilders::writeFile(file, "keep"));
    // A file already has this name: nothing is created and the file keeps its content.
    EXPECT_FALSE(OVPathUtilities::createFolderAtPath(file));
    EXPECT_EQ(FixtureBuilders::readFile(file), QByteArray("keep"));
    // The first component is an absolute path, the others are appended to it one level at a time.
    EXPECT_TRUE(OVPathUtilities::createFolderAtPathWithComponents({appHome().dataHomePath(), "x", "y"}));
    EXPECT_TRUE(QFileInfo(appHome().dataHomePath() + "/x/y").isDir());
    // Marking needs an existing item; a plain file can be marked just like a folder.
    EXPECT_FALSE(OVPathUtilities::addSkipBackupAttributeToItemAtPath(appHome().dataHomePath() + "/missing"));
    EXPECT_TRUE(OVPathUtilities::addSkipBackupAttributeToItemAtPath(file));
}

TEST_F(PathUtilities, MenuXmlBackupAndRestore)
{
    OVPathUtilities::createOrvantaFolders();
    const QString menu = OVPathUtilities::orvantaMenuXMLFilePath();
    const QString backup = OVPathUtilities::orvantaMenuXMLBackupFilePath();

    // With no menu file there is nothing to save. That counts as success and makes no backup file,
    // the hash is empty, and a restore has nothing to work with and returns false.
    EXPECT_TRUE(OVPathUtilities::backupMenuXml());
    EXPECT_FALSE(QFileInfo::exists(backup));
    EXPECT_TRUE(OVPathUtilities::menuXmlHash().isEmpty());
    EXPECT_FALSE(OVPathUtilities::restoreMenuXml());

    ASSERT_TRUE(FixtureBuilders::writeFile(menu, "<menu v=\"1\"/>"));
    EXPECT_FALSE(OVPathUtilities::restoreMenuXml()); // no backup: current menu stays
    EXPECT_EQ(FixtureBuilders::readFile(menu), QByteArray("<menu v=\"1\"/>"));

    // An older backup must give way: after the call it holds the content of the current menu.
    ASSERT_TRUE(FixtureBuilders::writeFile(backup, "older"));
    EXPECT_TRUE(OVPathUtilities::backupMenuXml());
    EXPECT_EQ(FixtureBuilders::readFile(backup), QByteArray("<menu v=\"1\"/>"));
    // The hash is the MD5 of the file's bytes as lower-case hex digits.
    EXPECT_EQ(OVPathUtilities::menuXmlHash(), QStringLiteral("%1").arg(QString::fromLatin1(
                                                  QCryptographicHash::hash("<menu v=\"1\"/>", QCryptographicHash::Md5)
                                                      .toHex())));

    // The restore has to replace an existing, different menu: version 2 becomes version 1 again.
    ASSERT_TRUE(FixtureBuilders::writeFile(menu, "<menu v=\"2\"/>"));
    EXPECT_TRUE(OVPathUtilities::restoreMenuXml());
    EXPECT_EQ(FixtureBuilders::readFile(menu), QByteArray("<menu v=\"1\"/>"));
    // The backup is copied, not moved, so it can be restored again. No partial file may remain
    // beside the menu.
    EXPECT_TRUE(QFileInfo::exists(backup));
    EXPECT_FALSE(QFileInfo::exists(menu + ".partial"));
}

} // namespace
