/*
 * Exercises the eReport record with files on disk: where its archives and working folder lie, how
 * they are packed, replaced and removed, how server data fills the fields, and which upload name
 * and list icon result. Two archives matter throughout: localURL_ is named by the file hash and
 * zipFilePath by the record's own id, so a new hash moves the first and leaves the second where it
 * is. The tests put files in place with writeFile, call the record, and compare what is then on
 * disk and in its fields.
 */
#include "EFormsRecordFixture.h"

#include "core/OVBundle.h"
#include "eforms/record/EReportUploadObject.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/record/OVFormsHelper.h"
#include "platform/files/OVZipArchive.h"
#include "platform/xml/OVXMLDocument.h"
#include "support/TestLogCapture.h"
#include "ui/OVThemeManager.h"

#include <QCryptographicHash>
#include <QJsonObject>
#include <QUuid>

namespace {
// 32 hex digits, the length of an MD5 digest, in both cases of letters, because localURL_ has to
// take either and keep it as given. The tests write arbitrary bytes under this name, so
// isDownloaded and removeArchive must not depend on the content matching the hash.
const QString eReportTestHash = QStringLiteral("0123456789abcdef0123456789ABCDEF");
}

class EReportRecordTest : public EFormsRecordFixture
{
};

// The hash becomes part of a path, so localURL_ may give a path only for exactly 32 hex digits and
// has to give an empty text for the other values tried here.
TEST_F(EReportRecordTest, FilePathsFollowHashAndIdAndRefuseHashesThatAreNoHexDigest)
{
    EReport *report = newReport();
    const QString reports = OVPathUtilities::orvantaEReportsFolderPath();
    EXPECT_TRUE(report->localURL_().isEmpty()) << "no hash, no downloaded archive";
    // This path and the three after it come from the record's id, so they are usable before a hash
    // is set.
    EXPECT_EQ(report->zipFilePath(), QDir(reports).filePath(report->ovUIID() + QStringLiteral(".zip")));
    EXPECT_EQ(report->workingFolderPath(), QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).filePath(report->ovUIID()));
    EXPECT_EQ(report->templateFilePath(), report->workingFolderPath() + QStringLiteral("/template.xml"));
    EXPECT_EQ(report->templateHTMLFilePath(), report->workingFolderPath() + QStringLiteral("/template.html"));

    report->setFileHash(eReportTestHash);
    EXPECT_EQ(report->localURL_(), QDir(reports).filePath(eReportTestHash + QStringLiteral(".zip")));
    // The first three values hold path separators, and QDir::filePath would return the absolute
    // one unchanged, outside the reports folder. The fourth has 32 characters but ends in g, the
    // fifth is hex but only 16 digits long, and the last has 32 characters ending in a slash. A
    // check of the length alone or of the characters alone would let some of them through.
    for (const QString &hostile : {QStringLiteral("../x"), QStringLiteral("../../../../etc/passwd"), QStringLiteral("/tmp/abc"),
                                   QStringLiteral("0123456789abcdef0123456789abcdeg"), QStringLiteral("0123456789abcdef"),
                                   QStringLiteral("0123456789abcdef0123456789abcde/")}) {
        report->setFileHash(hostile);
        EXPECT_TRUE(report->localURL_().isEmpty()) << qPrintable(hostile);
    }
}

TEST_F(EReportRecordTest, DownloadedSizeAndRemovals)
{
    EReport *report = newReport();
    EXPECT_FALSE(report->isDownloaded());
    EXPECT_EQ(report->realFileSize(), 0u) << "neither a stored size nor a file";
    EXPECT_TRUE(report->removeArchive()) << "nothing to remove is no failure";
    EXPECT_FALSE(report->removeWorkingFolder()) << "a folder never made cannot be removed";
    EXPECT_FALSE(report->isExpanded());

    // Only the saved archive: downloaded although there is no hash.
    writeFile(report->zipFilePath(), "saved");
    EXPECT_TRUE(report->isDownloaded());
    // The saved archive goes away again, so that the next isDownloaded can only be answered by the
    // file named after the hash.
    QFile::remove(report->zipFilePath());

    report->setFileHash(eReportTestHash);
    writeFile(report->localURL_(), QByteArray(1234, 'z'));
    EXPECT_TRUE(report->isDownloaded());
    report->setFileSize(QVariant(qint64(0)));
    EXPECT_EQ(report->realFileSize(), 1234u) << "a size of 0 falls back to the file";
    // A stored size of 99 wins over the file, although 1234 bytes lie on disk.
    report->setFileSize(QVariant(qint64(99)));
    EXPECT_EQ(report->realFileSize(), 99u);

    // Both archives exist from here on, so the single removeArchive below has to delete the pair;
    // one left over would keep isDownloaded true.
    writeFile(report->zipFilePath(), "saved");
    writeFile(report->workingFolderPath() + QStringLiteral("/template.xml"), "<form/>");
    EXPECT_TRUE(report->isExpanded());
    EXPECT_TRUE(report->removeWorkingFolder());
    EXPECT_FALSE(report->isExpanded());
    EXPECT_TRUE(report->removeArchive());
    EXPECT_FALSE(QFileInfo::exists(report->zipFilePath()));
    EXPECT_FALSE(QFileInfo::exists(report->localURL_()));
    EXPECT_FALSE(report->isDownloaded());
}

TEST_F(EReportRecordTest, DeletingARecordRemovesItsFolderAndBothArchives)
{
    EReport *report = newReport();
    report->setFileHash(eReportTestHash);
    // The paths are taken while the record is alive, because they are needed after it has been
    // deleted.
    const QString downloaded = report->localURL_();
    const QString saved = report->zipFilePath();
    const QString folder = report->workingFolderPath();
    writeFile(downloaded, "a");
    writeFile(saved, "b");
    writeFile(folder + QStringLiteral("/template.xml"), "<form/>");
    OVError error;
    // This save makes sure that the deletion acts on a stored record and not on one that was
    // merely inserted.
    ASSERT_TRUE(mainContext()->save(&error)) << qPrintable(error.description());
    mainContext()->deleteObject(report);
    // The files are looked for only after this second save, so the test leaves open whether they
    // go with deleteObject or with the save.
    ASSERT_TRUE(mainContext()->save(&error)) << qPrintable(error.description());
    EXPECT_FALSE(QFileInfo::exists(downloaded));
    EXPECT_FALSE(QFileInfo::exists(saved));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

// Only the download named by the hash exists at the start, so saving has to unpack it before
// anything can be packed. The result goes to the archive named by the id, and the working folder
// stays behind with the template's files and the page resources.
TEST_F(EReportRecordTest, SavingARecordWithOnlyItsDownloadUnpacksAddsThePageResourcesAndPacks)
{
    EReport *report = newReport(EReport::stateSaved());
    const QByteArray template_ = readFile(fixture(QStringLiteral("good.zip")));
    ASSERT_FALSE(template_.isEmpty());
    // This is the real digest of the fixture's bytes, in lower case as toHex writes it.
    report->setFileHash(QString::fromLatin1(QCryptographicHash::hash(template_, QCryptographicHash::Md5).toHex()));
    const QString downloaded = report->localURL_();
    writeFile(downloaded, template_);

    ASSERT_TRUE(report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString()));
    // The stylesheet is written from the theme; the page scripts come along where the app ships them.
    QStringList expected{QStringLiteral("orvanta.css"), QStringLiteral("style/form.xsl"), QStringLiteral("template.xml")};
    for (const QString &script : {QStringLiteral("orvanta.js"), QStringLiteral("orvanta_Handler.js")}) {
        if (!OVBundle::pathForResource(script).isEmpty())
            expected.append(script);
    }
    // The scripts were appended behind template.xml, and lists are compared position by position,
    // so the order has to be restored before the comparison with filesBelow.
    expected.sort();
    EXPECT_EQ(filesBelow(report->workingFolderPath()), expected);
    const QByteArray packed = readFile(report->zipFilePath());
    ASSERT_FALSE(packed.isEmpty());
    // Hash and size now describe the new archive and no longer the download. The digest is stored
    // in upper case, where the one set above was in lower case.
    EXPECT_EQ(report->fileHash(), QString::fromLatin1(QCryptographicHash::hash(packed, QCryptographicHash::Md5).toHex()).toUpper());
    EXPECT_EQ(report->fileSize().toLongLong(), packed.size());
    EXPECT_TRUE(report->isDownloaded()) << "the saved archive exists even though localURL_ now names another file";

    // The archive unpacks to the same tree, the data file at the top.
    const QString check = homePath() + QStringLiteral("/check");
    ASSERT_TRUE(OVFormsHelper::expandZipFile(report->zipFilePath(), check));
    EXPECT_EQ(filesBelow(check), filesBelow(report->workingFolderPath()));

    // Saving again over the existing archive replaces it with the new content.
    writeFile(report->templateFilePath(), "<form><field name=\"a\">2</field></form>");
    // The edit lives only in the working folder, which is still there. Unpacking an archive over
    // it at this point would lose the edit.
    ASSERT_TRUE(report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString()));
    EXPECT_NE(readFile(report->zipFilePath()), packed);
}

TEST_F(EReportRecordTest, AFailedPackKeepsArchiveHashAndSize)
{
    EReport *report = newReport(EReport::stateSaved());
    // The template is written straight into the working folder, so the first save can pack without
    // a download or a hash.
    writeFile(report->templateFilePath(), "<form/>");
    ASSERT_TRUE(report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString()));
    const QByteArray before = readFile(report->zipFilePath());
    const QString hash = report->fileHash();
    const QVariant size = report->fileSize();

    // The working folder is gone and nothing can be unpacked: packing fails.
    TestLogCapture log;
    // The archive from the first save still lies at zipFilePath, yet saving does not take it as a
    // source to unpack from, so without the folder the call has to fail.
    ASSERT_TRUE(report->removeWorkingFolder());
    EXPECT_FALSE(report->saveEReportZipArchive(OVThemeManager::sharedThemeManager()->cssThemesString()));
    // Archive, hash and size have to change together or not at all. If the old archive were
    // dropped, or the hash renewed, before packing had succeeded, the record would describe a file
    // that is not there.
    EXPECT_EQ(readFile(report->zipFilePath()), before);
    EXPECT_EQ(report->fileHash(), hash);
    EXPECT_EQ(report->fileSize(), size);
    EXPECT_TRUE(log.contains(QStringLiteral("Error: Could not compress eReport Cabin Report at path: ")));
}

TEST_F(EReportRecordTest, CompressingTheWorkingFolderNamesTheArchiveByItsDigest)
{
    EReport *report = newReport(EReport::stateSaved());
    writeFile(report->templateFilePath(), "<form/>");
    // Unlike saveEReportZipArchive, which writes to zipFilePath, this call leaves its archive at
    // localURL_, under the new hash.
    ASSERT_TRUE(report->compressWorkingFolder());
    // This has to hold before the file is read, since localURL_ gives an empty text for an
    // unusable hash.
    ASSERT_TRUE(EReport::isUsableFileHash(report->fileHash()));
    EXPECT_EQ(report->fileHash(), report->fileHash().toUpper());
    const QByteArray packed = readFile(report->localURL_());
    EXPECT_EQ(report->fileHash(), QString::fromLatin1(QCryptographicHash::hash(packed, QCryptographicHash::Md5).toHex()).toUpper());
    EXPECT_EQ(report->fileSize().toLongLong(), packed.size());
    // The digest is known only once the packed bytes exist, so the archive cannot carry its final
    // name from the start. No file named by the id may be left in the temporary folder afterwards.
    EXPECT_FALSE(QFileInfo::exists(QDir(OVPathUtilities::orvantaTmpEReportsFolderPath()).filePath(report->ovUIID() + QStringLiteral(".zip"))));
}

TEST_F(EReportRecordTest, ServerUpdatesFromXMLAndFromADictionary)
{
    const QByteArray xml = "<Definition><GUID>g-1</GUID><Name>Cabin</Name><FileServerPath>forms/cabin.zip</FileServerPath>"
                           "<FileHash>" + eReportTestHash.toLatin1() + "</FileHash></Definition>";
    const OVXMLDocument document = OVXMLDocument::xmlDocumentWithData(xml);
    EReport *fromXML = EReport::insertNewObjectWithXMLElement(document.rootElement(), mainContext());
    ASSERT_NE(fromXML, nullptr);
    EXPECT_EQ(fromXML->guid(), QStringLiteral("g-1"));
    EXPECT_EQ(fromXML->displayName(), QStringLiteral("Cabin"));
    EXPECT_EQ(fromXML->serverPath(), QStringLiteral("forms/cabin.zip"));
    EXPECT_EQ(fromXML->fileHash(), eReportTestHash);
    EXPECT_EQ(fromXML->state(), EReport::stateDefinition());
    EXPECT_EQ(fromXML->verticalScrollPosition_().toInt(), 0);
    EXPECT_TRUE(fromXML->updateDate_().isValid());

    EReport *fromDictionary = newReport(EReport::stateSaved());
    // Scroll position and byte count get values first, so that the update can be seen to reset
    // them: the position to an invalid variant, the count to 0.
    fromDictionary->setVerticalScrollPosition_(QVariant(12));
    fromDictionary->setTransferredBytes_(77);
    // Some keys land in fields of another name: id in guid, sourceFileName in serverPath and
    // createdAt in submittedDate. The state goes back from saved to definition.
    fromDictionary->updateEReportWithDictionary(QJsonObject{{QStringLiteral("id"), QStringLiteral("g-2")},
                                                            {QStringLiteral("displayName"), QStringLiteral("Fuel")},
                                                            {QStringLiteral("fileHash"), eReportTestHash},
                                                            {QStringLiteral("fileGuid"), QStringLiteral("v-2")},
                                                            {QStringLiteral("sourceFileName"), QStringLiteral("fuel.zip")},
                                                            {QStringLiteral("fileSize"), 2048},
                                                            {QStringLiteral("createdAt"), QStringLiteral("2024-01-01T00:00:00.0000000Z")},
                                                            {QStringLiteral("lastVersionId"), QStringLiteral("v-2")}});
    EXPECT_EQ(fromDictionary->guid(), QStringLiteral("g-2"));
    EXPECT_EQ(fromDictionary->fileGuid(), QStringLiteral("v-2"));
    EXPECT_EQ(fromDictionary->serverPath(), QStringLiteral("fuel.zip"));
    EXPECT_EQ(fromDictionary->fileSize().toLongLong(), 2048);
    // The seven fractional digits in createdAt must not keep it from being read, and its Z marks
    // UTC. Read as local time, the date would be off by the zone's offset.
    EXPECT_EQ(fromDictionary->submittedDate(), QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(fromDictionary->state(), EReport::stateDefinition());
    EXPECT_FALSE(fromDictionary->verticalScrollPosition_().isValid());
    EXPECT_EQ(fromDictionary->transferredBytes_(), 0);

    // Absent keys store no value.
    fromDictionary->updateEReportWithDictionary(QJsonObject{{QStringLiteral("id"), QStringLiteral("g-2")}});
    // The update replaces and does not merge: hash, size and date from the previous dictionary are
    // gone because their keys are missing. A caller that wants to keep them has to pass them
    // again.
    EXPECT_TRUE(fromDictionary->fileHash().isEmpty());
    EXPECT_FALSE(fromDictionary->fileSize().isValid());
    EXPECT_FALSE(fromDictionary->submittedDate().isValid());
}

TEST_F(EReportRecordTest, UploadNamesKeepTheirCharactersAndStampInUTC)
{
    const QDateTime submitted(QDate(2024, 3, 5), QTime(14, 7, 9), Qt::UTC);
    // The vendor id is handed in as an argument, so the expected names do not depend on the id
    // kept on this machine.
    const QString vendor = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    struct Case
    {
        QString serverPath;
        QDateTime date;
        QString user;
        QString expected;
    };
    // A name is the file's base name, the UTC stamp, the user and the vendor id, joined by # and
    // ended by .erp. For forms/Cabin Report.zip the folder and the last extension drop out, while
    // x.y.zip keeps x.y. 16:07:09 at two hours ahead of UTC is stamped 140709. A # inside a name
    // or user stays as it is, so the parts cannot be told apart by counting separators from the
    // left, and an empty user leaves two # side by side.
    const Case cases[] = {
        {QStringLiteral("forms/Cabin Report.zip"), submitted, QStringLiteral("jdoe"),
         QStringLiteral("Cabin Report#20240305140709#jdoe#") + vendor + QStringLiteral(".erp")},
        {QStringLiteral("a#b.zip"), submitted, QStringLiteral("j#doe"), QStringLiteral("a#b#20240305140709#j#doe#") + vendor + QStringLiteral(".erp")},
        // A time given in another zone is written in UTC.
        {QStringLiteral("x.y.zip"), submitted.toOffsetFromUtc(3600 * 2), QStringLiteral("u"),
         QStringLiteral("x.y#20240305140709#u#") + vendor + QStringLiteral(".erp")},
        {QStringLiteral("plain"), submitted, QString(), QStringLiteral("plain#20240305140709##") + vendor + QStringLiteral(".erp")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(EReportUploadObject::uploadFileName(c.serverPath, c.date, c.user, vendor), c.expected) << qPrintable(c.serverPath);

    // The vendor id is a UUID made once and kept.
    const QString first = EReportUploadObject::vendorIdentifier();
    EXPECT_FALSE(QUuid::fromString(first).isNull());
    EXPECT_EQ(EReportUploadObject::vendorIdentifier(), first);

    EReport *report = newReport(EReport::stateSubmitted());
    report->setServerPath(QStringLiteral("forms/Cabin Report.zip"));
    report->setSubmittedDate(submitted);
    // What gets uploaded is the saved archive named by the id, not the download. The user part is
    // not set in this test, so the name is compared only up to the stamp and from the vendor id
    // on.
    EReportUploadObject upload(report);
    EXPECT_EQ(upload.type(), 0);
    EXPECT_EQ(upload.filePath(), report->zipFilePath());
    EXPECT_TRUE(upload.fileName().startsWith(QStringLiteral("Cabin Report#20240305140709#")));
    EXPECT_TRUE(upload.fileName().endsWith(first + QStringLiteral(".erp")));
}

TEST_F(EReportRecordTest, ListIconsByState)
{
    EReport *report = newReport();
    EXPECT_EQ(OVEFormsManager::imageNameForEReport(report), QStringLiteral("bundle:Placeholder.png")) << "no hash";
    // From here on the state decides; without a hash the placeholder is given before the state
    // matters.
    report->setFileHash(eReportTestHash);
    // The state is matched without regard to case, as both spellings of 1 saved show. A state
    // outside the known ones gives an empty name and not the placeholder.
    const std::pair<QString, QString> table[] = {
        {QStringLiteral("0 definition"), QStringLiteral("icon:docTypeEFormTemplate")},
        {QStringLiteral("1 saved"), QStringLiteral("icon:docTypeEFormSaved")},
        {QStringLiteral("1 SAVED"), QStringLiteral("icon:docTypeEFormSaved")},
        {QStringLiteral("2 submitted"), QStringLiteral("icon:docTypeEFormSubmitted")},
        {QStringLiteral("3 sent"), QStringLiteral("icon:docTypeEFormSent")},
        {QStringLiteral("4 received"), QStringLiteral("bundle:reports_icon_received.png")},
        {QStringLiteral("5 trashed"), QStringLiteral("bundle:reports_icon_trashed.png")},
        {QStringLiteral("6 other"), QString()},
    };
    for (const auto &[state, icon] : table) {
        report->setState(state);
        EXPECT_EQ(OVEFormsManager::imageNameForEReport(report), icon) << qPrintable(state);
    }
}
