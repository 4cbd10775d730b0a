/*
 * Checks the usage log both as the file that a full run uploads and as what a logger on its own
 * writes to the log folder. The expected XML comes from a golden file or from a second builder
 * that goes through all of the logger's records again, and it is compared as text, so the order of
 * attributes and elements counts. The names of log files, their deletion after an upload and the
 * names of debug archives are checked without a run.
 */
#include "SyncFixture.h"

#include "network/OVBriefingDebugUploadObject.h"
#include "network/OVLogUploadObject.h"
#include "core/OVDeviceIdentifier.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"
#include "support/TestPaths.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

// The facts of the machine the test runs on (its name, system version and hardware address)
// differ from machine to machine; everything else of the file is fixed by the test.
QByteArray canonicalUsageLog(QByteArray xml)
{
    // Meant for both sides of a comparison. The names stay and only the values become a star,
    // osVersion="1.2" turning into osVersion="*", so an attribute that is missing on one side
    // still makes the texts differ.
    QString text = QString::fromUtf8(xml);
    static const QRegularExpression machine(QStringLiteral("(deviceName|osVersion|macAddress)=\"[^\"]*\""));
    text.replace(machine, QStringLiteral("\\1=\"*\""));
    return text.toUtf8();
}

// The usage log as the whole file is made from the logger's state: every record built again.
QByteArray usageLogBuiltWhole(const OVLogger &logger, const QString &user, const QString &startTime, const QString &endTime)
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("Orvanta"));
    OVXMLElement synchronization = root.addChildElementWithName(QStringLiteral("Synchronization"));
    // Set in this order, with startTime and endTime added after the entries. The address loses its
    // colons: 0a:1b becomes 0a1b.
    const QList<QPair<QString, QString>> attributes{
        {QStringLiteral("userName"), user},
        {QStringLiteral("connectionID"), logger.connectionID()},
        {QStringLiteral("deviceName"), preferences->deviceName()},
        {QStringLiteral("deviceUDID"), preferences->deviceId()},
        {QStringLiteral("osVersion"), QSysInfo::productVersion()},
        {QStringLiteral("deviceToken"), preferences->deviceToken()},
        {QStringLiteral("macAddress"), OVDeviceIdentifier::MACAddress().remove(QLatin1Char(':'))},
        {QStringLiteral("connectionType"), logger.networkStatusString()},
        {QStringLiteral("isTesting"), preferences->stringForIsTesting()}};
    for (const auto &[name, value] : attributes)
        synchronization.setAttribute(name, value.isNull() ? QString(QLatin1String("")) : value);
    for (const LogData &record : logger.lines()) {
        OVXMLElement entry = synchronization.addChildElementWithName(QStringLiteral("LogEntry"));
        entry.setAttribute(QStringLiteral("type"), record.value(LogData::logTypeString));
        for (int i = 0; i < LogData::PropertyCount; ++i) {
            // Empty values give no element. The user name is the one passed in, not the one in the
            // record, so after a change of user the older entries are expected with the new name
            // too.
            const QString value = record.value(static_cast<LogData::Property>(i));
            if (!value.isEmpty())
                entry.addChild(OVXMLElement::elementWithName(LogData::propertyNames().at(i), i == LogData::userName ? user : value));
        }
    }
    synchronization.setAttribute(QStringLiteral("startTime"), startTime);
    synchronization.setAttribute(QStringLiteral("endTime"), endTime);
    return OVXMLDocument(root).XMLData();
}

// A file that cannot be opened reads as empty, so a caller that expects content has to check for
// that.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

class UsageLogTest : public SyncFixture
{
};

TEST_F(UsageLogTest, RunUploadsAUsageLogThatEqualsTheGoldenFile)
{
    // The work is called with a step number, and the test on 0 keeps it to one record. The name
    // with <, & and > makes the golden file cover escaping.
    moduleA->work = [](SyncTestModule *, int step) {
        if (step == 0)
            OVLogger::sharedLogger()->logDocumentWithDisplayName(
                QStringLiteral("Ops Manual <A&B>"), QStringLiteral("OM-A.pdf"), QStringLiteral("0a1b2c"),
                QStringLiteral("F-17"), QStringLiteral("3"), QStringLiteral("12"), QStringLiteral("2026-02-01T10:00:00"),
                QStringLiteral("success"), QDateTime(QDate(2026, 3, 1), QTime(11, 59, 0), Qt::UTC), std::nullopt);
    };
    sync()->synchronize();
    ASSERT_TRUE(waitForEnd());
    ASSERT_EQ(sync()->syncState(), OVSyncStateFinished);
    ASSERT_EQ(server.uploads().uploads().size(), 1);
    const OperatorUploadService::Upload upload = server.uploads().uploads().first();
    // The parts are joined by #: device kind, user, start time and device. A start at 12:00:00 on
    // 1 March 2026 gives 20260301120000.
    EXPECT_EQ(upload.fileName, QStringLiteral("iPad#jdoe#20260301120000#device-0001.log"));
    const QByteArray golden = fileContent(TestPaths::dataFile(QStringLiteral("sync/usage-log.xml")));
    // Tells a missing golden file apart from a wrong log.
    ASSERT_FALSE(golden.isEmpty());
    // Only the golden text is trimmed, which allows it a final line break; stray space around the
    // uploaded log still fails.
    EXPECT_EQ(canonicalUsageLog(upload.body).toStdString(), canonicalUsageLog(golden).trimmed().toStdString());
}

TEST_F(UsageLogTest, IdleLoggerRecordsNothingAndEntriesListOnlyTheirValues)
{
    OVLogger logger;
    // Not started yet, so the call leaves neither a record nor a file.
    logger.logDocumentWithDisplayName(QStringLiteral("x"), {}, {}, {}, {}, {}, {}, {}, std::nullopt, std::nullopt);
    EXPECT_TRUE(logger.lines().isEmpty());
    EXPECT_TRUE(logFiles().isEmpty());

    logger.start();
    logger.logDocumentWithDisplayName(QString(), QStringLiteral(" "), QString(), QString(), QString(), QString(),
                                      QString(), QString(), now, now);
    ASSERT_EQ(logger.lines().size(), 1);
    // The connection ID in the entry is the start time written as digits, the same form as in the
    // file name.
    const QString xml = QString::fromUtf8(logger.xmlData());
    // Empty values give no element, a blank does; the order is the record's.
    EXPECT_TRUE(xml.contains(QStringLiteral("<LogEntry type=\"DocDownload\"><connectionID>20260301120000</connectionID>"
                                            "<fileName> </fileName><startTime>2026-03-01 12:00:00 +0000</startTime>"
                                            "<endTime>2026-03-01 12:00:00 +0000</endTime>"
                                            "<logTypeString>DocDownload</logTypeString></LogEntry>")))
        << xml.toStdString();
    EXPECT_FALSE(xml.contains(QLatin1Char(':') + QStringLiteral("macAddress")));
    // Ending clears the connection ID but leaves the file in the folder, where an upload can find
    // it.
    logger.logEnd();
    EXPECT_FALSE(logger.isStarted());
    EXPECT_TRUE(logger.connectionID().isEmpty());
    EXPECT_EQ(logFiles().size(), 1);
}

// The file is written again after every record; what it holds is the whole log built from all
// records, also across a change of the signed-in user and for texts that need escaping.
TEST_F(UsageLogTest, EveryWriteHoldsTheWholeLogAsBuiltFromAllRecords)
{
    OVLogger logger;
    logger.start();
    const QString start = logger.loggerStartTime();
    const QString end = OVLogger::logTimeString(now);
    // Taken in turn by i % 3: markup and quotes, text outside ASCII, and a lone blank. In the same
    // way i % 2 leaves out the end time of every even record.
    const QStringList names{QStringLiteral("Ops Manual <A&B> \"q\" 'a'"), QStringLiteral("Über Œuvre ✈ 東京"), QStringLiteral(" ")};
    for (int i = 0; i < 30; ++i) {
        if (i == 20)
            session()->setUser(QStringLiteral("other"));
        logger.logDocumentWithDisplayName(names.at(i % names.size()), QStringLiteral("d%1.pdf").arg(i), QStringLiteral("0a1b"),
                                          QStringLiteral("F-%1").arg(i), QStringLiteral("3"), QString(), QString(),
                                          QStringLiteral("success"), now, i % 2 ? std::optional<QDateTime>(now) : std::nullopt);
        // The first record, the last before the change of user, the first after it and the last of
        // all.
        if (i == 0 || i == 19 || i == 20 || i == 29) {
            // Uses the user signed in now: at record 20 the expected file names "other" in the 20
            // older entries as well.
            const QByteArray whole = usageLogBuiltWhole(logger, session()->user(), start, end);
            // Still one file after the change of user, although the user is part of its name.
            ASSERT_EQ(logFiles().size(), 1);
            EXPECT_EQ(fileContent(QDir(OVPathUtilities::orvantaLogsFolderPath()).filePath(logFiles().first())).toStdString(),
                      whole.toStdString())
                << "after record " << i;
        }
    }
    logger.logEnd();
    // A new run starts with no entries of the last.
    logger.start();
    // Counted before any new record, so an entry found here could only come from the run before.
    EXPECT_EQ(logger.xmlData().count("<LogEntry"), 0);
    logger.logDocumentWithDisplayName(QStringLiteral("n"), {}, {}, {}, {}, {}, {}, {}, now, now);
    EXPECT_EQ(logger.xmlData().count("<LogEntry"), 1);
}

TEST_F(UsageLogTest, FileNamesAreSafeAndTwoRunsInOneSecondKeepBothFiles)
{
    // Slash, blank and # each become an underscore while dots stay: "../j doe/#x" gives
    // ".._j_doe__x". The # has to go because it separates the parts of the name.
    session()->setUser(QStringLiteral("../j doe/#x"));
    OVLogger first;
    first.start();
    first.logEnd();
    // The clock stands still, so both loggers start in the same second. The second file gets -2
    // after the time instead of replacing the first.
    OVLogger second;
    second.start();
    second.logEnd();
    const QStringList files = logFiles();
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files.contains(QStringLiteral("iPad#.._j_doe__x#20260301120000#device-0001.log"))) << files.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("iPad#.._j_doe__x#20260301120000-2#device-0001.log")));
    for (const QString &name : files)
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
}

TEST_F(UsageLogTest, LogFileIsDeletedOnlyAfterASuccessfulUpload)
{
    writeLogFile(QStringLiteral("a.log"), "x");
    OVLogUploadObject object;
    object.setFilePath(QDir(OVPathUtilities::orvantaLogsFolderPath()).filePath(QStringLiteral("a.log")));
    EXPECT_EQ(object.type(), OVUploadObject::Log);
    // The end of the upload is reported by hand, without a server. The same object first gets an
    // error and keeps the file, then gets none and deletes it, as a second try would.
    object.uploadDidFinsh(&object, OVError(QStringLiteral("X"), 1, QStringLiteral("failed")));
    EXPECT_EQ(logFiles(), QStringList{QStringLiteral("a.log")});
    object.uploadDidFinsh(&object, std::nullopt);
    EXPECT_TRUE(logFiles().isEmpty());
}

TEST_F(UsageLogTest, DebugUploadsAreNamedAsDebugArchives)
{
    struct Case
    {
        QString base;
        QString expected;
    };
    // Just the last extension is replaced: F.tar.gz keeps .tar and ends in .zip. A name without
    // one gets .zip added, and one that has it does not get it twice.
    for (const Case &c : QList<Case>{{QStringLiteral("F_123.zip"), QStringLiteral("DEBUG_F_123.zip")},
                                     {QStringLiteral("F_123"), QStringLiteral("DEBUG_F_123.zip")},
                                     {QStringLiteral("F.tar.gz"), QStringLiteral("DEBUG_F.tar.zip")}}) {
        OVBriefingDebugUploadObject object;
        object.setFileName(c.base);
        EXPECT_EQ(object.fileName(), c.expected);
    }
    OVBriefingDebugUploadObject object;
    // With no name set the result is null and not a bare "DEBUG_" prefix.
    EXPECT_TRUE(object.fileName().isNull());
    EXPECT_EQ(object.type(), OVUploadObject::Bug);
    EXPECT_FALSE(object.filePathUnchanged());
    object.setFilePath(QStringLiteral("/tmp/workingDir.zip"));
    // Unlike the file name, the path comes back exactly as it was set.
    EXPECT_EQ(object.filePath(), QStringLiteral("/tmp/workingDir.zip"));
}
