// The bug report: the system information text against a golden file, no secret in any part of
// it, the subject and the attachments, and the hand-over to the desktop's mail program.

#include "SettingsFixture.h"

#include "diagnostics/screens/OVBugReporter.h"
#include "model/OVPersistency.h"
#include "model/SystemFile.h"
#include "model/SystemFileVersion.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVEmailBugReport.h"
#include "preferences/OVLogRedaction.h"
#include "preferences/OVMailComposer.h"
#include "support/TestPaths.h"

#include <QHostInfo>
#include <QSysInfo>

// Each test starts from the same filled preferences and with the mail launcher replaced, so no
// real mail program is ever started. The launcher writes down what would have been run and answers
// from a list the test fills beforehand.
class BugReportTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        preferences()->setDefaultServerUrl(QStringLiteral("https://ops.example.test"));
        preferences()->setString(QStringLiteral("6C1F1E52-0B8B-4C5E-9D3B-5F0E1A2B3C4D"), QStringLiteral("deviceID"));
        // The three tokens hold strings that occur nowhere else in the settings, so finding one of
        // them in a report can only mean that the token itself was written out.
        preferences()->setDeviceToken(QStringLiteral("device-token-secret"));
        preferences()->setAccessToken(QStringLiteral("access-token-secret"));
        preferences()->setRefreshToken(QStringLiteral("refresh-token-secret"));
        preferences()->setIsOAuthEnabled(true);
        preferences()->setOAuthClientID(QStringLiteral("orvanta-app"));
        preferences()->setKeycloakBaseURL(QStringLiteral("https://sso.ops.example.test/realms/acme"));
        preferences()->setOAuthRedirectURL(QStringLiteral("orvanta://oauth"));
        preferences()->setOAuthPrompt(QStringLiteral("login"));
        preferences()->setDefaultTheme(QStringLiteral("night"));
        preferences()->setFirstAppRun(QStringLiteral("2025-01-02"));
        // The golden file is compared with this date in place; the test of a missing date
        // overwrites it with an invalid one.
        preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC));
        OVMailComposer::setLauncher([this](const QString &program, const QStringList &arguments) {
            // The call is noted before it is answered, so refused attempts are listed too. The
            // arguments are joined with "|" to keep their borders visible in one string.
            launches << program + QLatin1Char(' ') + arguments.join(QLatin1Char('|'));
            // With no answer prepared the launch fails, as on a desktop without the program;
            // takeFirst on an empty list would not be allowed.
            return launcherAnswers.isEmpty() ? false : launcherAnswers.takeFirst();
        });
    }
    void TearDown() override
    {
        // The launcher holds a pointer to this fixture and is static, so it has to go before the
        // fixture does.
        OVMailComposer::resetLauncher();
        SettingsFixture::TearDown();
    }

    // Fixed facts take the place of those read from the machine, so that the text can be compared
    // with a stored file.
    static OVSystemFacts facts()
    {
        OVSystemFacts facts;
        facts.systemVersion = QStringLiteral("Debian GNU/Linux 12 (bookworm)");
        facts.vendorIdentifier = QStringLiteral("0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9");
        facts.connectionType = QStringLiteral("WiFi");
        // 64 GiB, or 68,719,476,736 bytes. The first factor is a qint64 because the product does
        // not fit in a 32-bit int.
        facts.storageCapacity = qint64(64) * 1024 * 1024 * 1024;
        // 1536 MiB is 1.5 GiB, an amount that is not a whole number of GiB.
        facts.storageAvailable = qint64(1536) * 1024 * 1024;
        facts.buildNumber = QStringLiteral("1234");
        facts.buildDate = QStringLiteral("2025-02-28");
        return facts;
    }

    QStringList launches;
    // Used from the front, one for each launch: {false, false} refuses the first two programs
    // tried.
    QList<bool> launcherAnswers;
};

TEST_F(BugReportTest, SystemInformationTextMatchesTheGoldenFile)
{
    QString text = OVBugReporter::systemInformationText(facts(), nullptr);
    // The one value that depends on the machine the test runs on.
    text.replace(QStringLiteral("deviceName ") + preferences()->deviceName() + QStringLiteral("\r\n"),
                 QStringLiteral("deviceName @DEVICE_NAME@\r\n"));
    // Opened without the Text flag, so the "\r\n" line ends are compared byte for byte as well.
    QFile golden(TestPaths::dataFile(QStringLiteral("settings/appEnvironment.txt")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(text.toUtf8().toStdString(), golden.readAll().toStdString());
    // No secret anywhere in it: the tokens and the password are only "set" or "not set".
    for (const char *secret : {"device-token-secret", "access-token-secret", "refresh-token-secret"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret;
    EXPECT_TRUE(text.startsWith(QStringLiteral("\r\n") + QString(45, '=') + QStringLiteral("\r\n")));
}

TEST_F(BugReportTest, WithoutLastSyncTheLineIsLeftOutAndSystemFilesAreListed)
{
    // An invalid date removes the one that SetUp stored.
    preferences()->setSynchronizeLastSuccessfulSyncDate(QDateTime());
    OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
    ASSERT_TRUE(context);
    auto *downloaded = static_cast<SystemFile *>(context->insertNewObjectForEntityForName(SystemFile::entityName()));
    downloaded->setName(QStringLiteral("config.plist"));
    downloaded->setDownloadedAt(QDateTime(QDate(2025, 3, 1), QTime(14, 5), Qt::UTC));
    auto *version = static_cast<SystemFileVersion *>(context->insertNewObjectForEntityForName(SystemFileVersion::entityName()));
    version->setFileModifiedAt(QDateTime(QDate(2025, 2, 27), QTime(8, 30), Qt::UTC));
    version->setFileSize(2048);
    // The relation is set from both ends: the version names its file, and the file names its last
    // version.
    version->setSystemFile(downloaded);
    downloaded->setLastVersion(version);
    // This file gets neither a download date nor a version, which is the case listed as "Not
    // Downloaded".
    auto *missing = static_cast<SystemFile *>(context->insertNewObjectForEntityForName(SystemFile::entityName()));
    missing->setName(QStringLiteral("tiles.zip"));
    ASSERT_TRUE(context->save());

    const QString text = OVBugReporter::systemInformationText(facts(), context);
    EXPECT_FALSE(text.contains(QStringLiteral("Last succesful sync:")));
    // Only the line of the successful sync goes away; the error line stays, with nothing after its
    // colon.
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nLast synchronization error: \r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("========== SystemFiles ==============\r\n")));
    // The times appear as hours and minutes without a date. The match ends at "Size: ", so the way
    // 2048 bytes are written is not fixed here.
    EXPECT_TRUE(text.contains(QStringLiteral("config.plist , Modified: 08:30 , Downloaded: 14:05 , Size: ")));
    EXPECT_TRUE(text.contains(QStringLiteral("tiles.zip , Not Downloaded\r\n")));
}

TEST_F(BugReportTest, ReportCarriesSubjectRecipientsAndRedactedAttachments)
{
    // The placeholders are filled in order: the first "%@" takes the time stamp and the second the
    // device ID from the preferences.
    OVEmailBugReport report(QVariantMap{{"subject", "Bug %@ from %@"}, {"toRecipients", QStringList{"efb@ops.example.test"}}});
    preferences()->setEMailBugReport(report);
    // The log holds two kinds of secret: a value that its parameter name gives away, and the
    // stored refresh token in plain text, which can only be found by comparing with the
    // preferences.
    writeLogFile(QStringLiteral("20250301-1"), "GET /x?access_token=abc123 HTTP/1.1\nrefresh-token-secret used\n");
    // QFile creates the file but not its folder, so the path has to exist before the open.
    QDir().mkpath(QFileInfo(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath()).path());
    QFile environment(OVPathUtilities::orvantaEnvironmentVarsJSONFilePath());
    ASSERT_TRUE(environment.open(QIODevice::WriteOnly));
    environment.write(R"({"crew": {"base": "FRA"}})");
    // Closing flushes the buffered bytes, so the reporter reads the complete JSON.
    environment.close();

    OVBugReporter reporter;
    // The time is passed in, which makes the subject predictable: 2025-03-01 14:05:09 UTC becomes
    // 20250301140509.
    const auto mail = reporter.composeReport(QDateTime(QDate(2025, 3, 1), QTime(14, 5, 9), Qt::UTC), facts());
    EXPECT_EQ(mail->subject(), QStringLiteral("Bug 20250301140509 from 6C1F1E52-0B8B-4C5E-9D3B-5F0E1A2B3C4D"));
    EXPECT_EQ(mail->toRecipients(), QStringList{"efb@ops.example.test"});
    EXPECT_EQ(mail->messageBody(), OVLocalizedString("Please, describe the issue:"));
    const QList<OVMailComposer::Attachment> attachments = mail->attachments();
    // The checks below use fixed indexes, so a different count has to end the test here.
    ASSERT_EQ(attachments.size(), 3);
    EXPECT_EQ(attachments[0].fileName, QStringLiteral("appEnvironment.txt"));
    EXPECT_EQ(attachments[1].fileName, QStringLiteral("logs.txt"));
    EXPECT_EQ(attachments[2].fileName, QStringLiteral("EnvironmentVars.txt"));
    // The spaces written above are gone: the JSON is attached in compact form and not as a copy of
    // the file's bytes.
    EXPECT_EQ(attachments[2].data, QByteArray(R"({"crew":{"base":"FRA"}})"));
    EXPECT_EQ(attachments[1].data, QByteArray("GET /x?access_token=<redacted> HTTP/1.1\n<redacted> used\n"));
    for (const auto &attachment : attachments)
        EXPECT_EQ(attachment.mimeType, QStringLiteral("text/plain"));
}

TEST_F(BugReportTest, TheMessageGoesToTheMailProgramOrIsSavedWhereTheUserIsTold)
{
    OVEmailBugReport report(QVariantMap{{"subject", "Bug"}, {"toRecipients", QStringList{"efb@ops.example.test", "--evil"}}});
    preferences()->setEMailBugReport(report);

    // One accepted launch is enough, so no second program may be tried.
    launcherAnswers = {true};
    OVBugReporter first;
    first.displayEmailBugReportFrom(nullptr);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_TRUE(launches[0].startsWith(QStringLiteral("xdg-email --utf8|--subject|Bug|--body|")));
    // Another "--attach" right after this file name shows that it is not the last attachment.
    EXPECT_TRUE(launches[0].contains(QStringLiteral("appEnvironment.txt|--attach|")));
    // An address that looks like an option never reaches the program.
    EXPECT_TRUE(launches[0].endsWith(QStringLiteral("|efb@ops.example.test")));
    // The message file is written even when the mail program took the message.
    EXPECT_TRUE(QFileInfo::exists(first.savedMessagePath()));

    // No mail program: xdg-open gets the message file; with nothing at all it stays saved.
    launches.clear();
    // The first answer refuses xdg-email and the second xdg-open, so both steps of the fallback
    // are seen in one run.
    launcherAnswers = {false, false};
    OVBugReporter second;
    second.displayEmailBugReportFrom(nullptr);
    ASSERT_EQ(launches.size(), 2);
    // The saved path is the only argument, so the whole entry can be compared.
    EXPECT_EQ(launches[1], QStringLiteral("xdg-open ") + second.savedMessagePath());
    QFile saved(second.savedMessagePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray message = saved.readAll();
    // The saved message keeps the full recipient list; an address is left out on the command line
    // only.
    EXPECT_TRUE(message.contains("To: efb@ops.example.test, --evil\r\nSubject: Bug\r\n"));
    EXPECT_TRUE(message.contains("Content-Disposition: attachment; filename=\"logs.txt\""));
    EXPECT_TRUE(message.contains("multipart/mixed"));
}

TEST(LogRedactionTest, SecretsLeaveTheTextAndTheRestStays)
{
    // A cookie loses its whole value, while in JSON, form and query text just the secret field is
    // replaced and its neighbours, such as expires_in or username, stay. The last pair has nothing
    // to hide and must come back unchanged.
    const QList<QPair<QString, QString>> cases = {
        {"Authorization: Bearer eyJhbGciOi.x-y_z", "Authorization: Bearer <redacted>"},
        {"Cookie: KEYCLOAK_SESSION=abc; other=1", "Cookie: <redacted>"},
        {R"({"access_token":"abc","expires_in":300})", R"({"access_token":"<redacted>","expires_in":300})"},
        {"POST grant_type=password&password=p%40ss&username=jo", "POST grant_type=password&password=<redacted>&username=jo"},
        {"redirect ?code=XYZ&state=1", "redirect ?code=<redacted>&state=1"},
        {"Synchronisation finished in 3 s", "Synchronisation finished in 3 s"},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(OVLogRedaction::redactedText(input), expected) << input.toStdString();
    // Nothing in this sentence marks the value as a secret; it is replaced because it is handed
    // over in the list of known ones.
    EXPECT_EQ(OVLogRedaction::redactedText("token is s3cr3t-value here", {"s3cr3t-value"}), "token is <redacted> here");
}
