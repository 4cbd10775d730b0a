/*
 * Writes server statuses, secrets and managed configuration through the preferences and checks
 * what comes back, what the settings file holds and what is logged. Tests that check persistence
 * write, call restart() to drop the objects in memory, and read again. The raw bytes of the
 * settings file are searched as well, because reading a value back does not tell where it is kept.
 * LastServerStatus and Secrets are two names for one fixture and serve to group the tests. The
 * last test needs no app home and turns a bug report into a dictionary and back.
 */
#include "PreferencesFixture.h"

#include "preferences/OVEmailBugReport.h"
#include "sync/OVServerStatusManager.h"

using LastServerStatus = PreferencesFixture;

namespace {

// The six counts all differ, so a count stored under another one's key shows up in the comparison.
// The times are fixed and in UTC, which keeps the round trip independent of the machine's time
// zone.
OVServerStatus sampleStatus()
{
    OVServerStatus status;
    status.setNewContentNewsTicker(1);
    status.setNewContentBriefing(2);
    status.setNewContentLibrary(3);
    status.setNewContentEForms(4);
    status.setNewContentWebLinks(5);
    status.setNewContentEnvironment(6);
    status.setCheckStatusIntervalMinutes(15);
    status.setMinAppVersion("5.2");
    status.setTimeStamp(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC));
    OVStatusMessage message;
    message.setMessageID("m1");
    message.setTitle("Notice");
    message.setBase64Text("SGVsbG8=");
    message.setCreated(QDateTime(QDate(2026, 5, 5), QTime(1, 2, 3), Qt::UTC));
    status.setStatusMessages({message});
    return status;
}

}

TEST_F(LastServerStatus, RoundTripAndFiveGroupCounts)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    // The setters take the value first and the key second. The group name has to be set before the
    // status is stored, since the counts are shared during that call.
    p->setObject("group.com.orvanta.shared", "appGroupName");
    const OVServerStatus status = sampleStatus();
    OVServerStatusManager::setLastServerStatus(status);

    // The comma operator runs restart() first and discards its result, so the status is read by
    // new objects from what was written to disk.
    const auto stored = (restart(), OVServerStatusManager::lastServerStatus());
    ASSERT_TRUE(stored.has_value());
    EXPECT_TRUE(stored->isEqual(status));
    EXPECT_EQ(stored->checkStatusIntervalMinutes(), 15);
    EXPECT_EQ(stored->timeStamp(), status.timeStamp());
    ASSERT_EQ(stored->statusMessages().size(), 1);
    EXPECT_EQ(stored->statusMessages().first().created(), status.statusMessages().first().created());

    OVUserDefaults *group = OVUserDefaults::suiteNamed("group.com.orvanta.shared");
    ASSERT_NE(group, nullptr);
    group->reload();
    // The keys do not repeat the names of the setters: the library count 3 is found under
    // NCDocumentationKey. The environment count 6 is not among the five that are checked here.
    EXPECT_EQ(group->integerForKey("NCNewsKey"), 1);
    EXPECT_EQ(group->integerForKey("NCBriefingKey"), 2);
    EXPECT_EQ(group->integerForKey("NCDocumentationKey"), 3);
    EXPECT_EQ(group->integerForKey("NCEFormKey"), 4);
    EXPECT_EQ(group->integerForKey("NCWeblinkKey"), 5);

    // Storing no status removes the entry, so the key reads as an invalid QVariant and not as an
    // empty archive.
    OVServerStatusManager::setLastServerStatus(std::nullopt);
    EXPECT_FALSE(OVPreferences::sharedInstance()->objectForKey("lastServerStatus").isValid());
}

TEST_F(LastServerStatus, WithoutAGroupNothingIsShared)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    OVServerStatusManager::setLastServerStatus(sampleStatus());
    EXPECT_TRUE(OVServerStatusManager::lastServerStatus().has_value());
    const QString preferencesFolder = QFileInfo(settingsFilePath()).path();
    // Comparing the whole listing, and not just looking for one name, makes a group file under an
    // unexpected name fail too.
    EXPECT_EQ(QDir(preferencesFolder).entryList({"*.plist"}, QDir::Files), QStringList{"com.orvanta.app.plist"});

    // A group name that would leave the preferences folder is refused.
    p->setObject("../../escape", "appGroupName");
    OVServerStatusManager::setLastServerStatus(sampleStatus());
    EXPECT_EQ(QDir(preferencesFolder).entryList({"*.plist"}, QDir::Files), QStringList{"com.orvanta.app.plist"});
}

TEST_F(LastServerStatus, DamagedArchiveReadsAsNoneWithALogLine)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    LogCapture log;
    // Four kinds of damage: bytes that are no property list, a value of the wrong type, an archive
    // of another class, and the right class with a time stamp that is no date.
    for (const QVariant &stored : {QVariant(QByteArray("not a plist")), QVariant("text"),
                                   QVariant(OVPropertyList::write(QVariantMap{{"$class", "Other"}}, OVPropertyList::Format::Binary)),
                                   QVariant(OVPropertyList::write(QVariantMap{{"$class", "OVServerStatus"}, {"timeStamp", "no date"}},
                                                                  OVPropertyList::Format::Binary))}) {
        p->setObject(stored, "lastServerStatus");
        EXPECT_FALSE(OVServerStatusManager::lastServerStatus().has_value());
    }
    // Looked for once after the loop, so one matching line from the four reads satisfies it.
    EXPECT_TRUE(log.contains("LastServerStatus could not be unarchived with error:"));
}

using Secrets = PreferencesFixture;

TEST_F(Secrets, TokensAndPasswordsNeverReachTheSettingsFile)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    p->setUser("crew1");
    p->setPassword("pass-word-1");
    p->setAccessToken("access-token-1");
    p->setRefreshToken("refresh-token-1");
    p->setIdToken("id-token-1");
    // Goes through the general setter by key, which must keep the value out of the file just as
    // the named setters do.
    p->setString("shared-key-1", "peerStoreSharedKey");

    const QByteArray onDisk = settingsFileBytes();
    // Shows that the file was written and can be read; without this, the absence checks below
    // would pass on an empty file.
    ASSERT_TRUE(onDisk.contains("crew1"));
    for (const char *secret : {"pass-word-1", "access-token-1", "refresh-token-1", "id-token-1", "shared-key-1"})
        EXPECT_FALSE(onDisk.contains(secret)) << secret;

    // The old pointer must not be used after restart(), so p is set anew. The secrets still come
    // back, which means that they were saved outside the settings file.
    p = restart();
    EXPECT_EQ(p->password(), "pass-word-1");
    EXPECT_EQ(p->accessToken(), "access-token-1");
    EXPECT_EQ(p->stringForKey("refreshToken"), "refresh-token-1");
    EXPECT_EQ(p->objectForKey("idToken"), QVariant("id-token-1"));
    EXPECT_EQ(p->peerStoreSharedKey(), "shared-key-1");

    // A null string removes the token, and the removal has to survive a restart as well.
    p->setAccessToken(QString());
    EXPECT_TRUE(p->accessToken().isNull());
    EXPECT_TRUE(restart()->accessToken().isNull());
}

TEST_F(Secrets, SecretsFromAnOlderStoreOrFromConfigurationAreMovedOut)
{
    // The three sources are in place before the test first asks for the preferences, as a launch
    // would find them. The password stands in two of them, and the managed one is expected to win
    // over the old one.
    writeSettingsFile({{"key_password", "old-password"}, {"accessToken", "old-token"}, {"key_user", "crew1"}});
    writeGlobalFile({{"idToken", "global-id-token"}});
    writeManagedConfiguration({{"UserPassword", "managed-password"}, {"PeerStoreSharedKey", "managed-key"},
                               {"ServiceAccountPassword", "service-password"}});

    OVPreferences *p = OVPreferences::sharedInstance();

    EXPECT_EQ(p->password(), "managed-password");
    EXPECT_EQ(p->accessToken(), "old-token");
    EXPECT_EQ(p->idToken(), "global-id-token");
    EXPECT_EQ(p->peerStoreSharedKey(), "managed-key");
    const QByteArray onDisk = settingsFileBytes();
    EXPECT_TRUE(onDisk.contains("crew1"));
    // The last two entries are key names: the old entries themselves must be gone, not just their
    // values.
    for (const char *secret : {"old-password", "managed-password", "old-token", "global-id-token", "managed-key",
                               "service-password", "key_password", "accessToken"})
        EXPECT_FALSE(onDisk.contains(secret)) << secret;

    // A writer that goes straight to the store (the settings screen) is corrected at once.
    OVUserDefaults::standardUserDefaults()->setObject("typed-password", "key_password");
    // No restart lies between the direct write and this check. The next line shows that the typed
    // password was moved and not dropped.
    EXPECT_FALSE(settingsFileBytes().contains("typed-password"));
    EXPECT_EQ(p->password(), "typed-password");
}

TEST_F(Secrets, RedactedConfigurationHidesSecretValues)
{
    const QVariantMap configuration = {{"UserName", "crew1"}, {"UserPassword", "pw"}, {"ServiceAccountPassword", "spw"},
                                       {"PeerStoreSharedKey", "k"}, {"Nested", QVariantMap{{"accessToken", "t"}}}};
    const QVariantMap redacted = OVPreferences::redactedConfiguration(configuration);
    EXPECT_EQ(redacted.value("UserName"), QVariant("crew1"));
    EXPECT_EQ(redacted.value("UserPassword"), QVariant("<redacted>"));
    EXPECT_EQ(redacted.value("ServiceAccountPassword"), QVariant("<redacted>"));
    EXPECT_EQ(redacted.value("PeerStoreSharedKey"), QVariant("<redacted>"));
    // Redaction descends into nested maps, so a secret key is caught below the top level too.
    EXPECT_EQ(redacted.value("Nested").toMap().value("accessToken"), QVariant("<redacted>"));
}

TEST_F(Secrets, ManagedConfigurationIsLoggedWithoutSecrets)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    {
        // The inner scope ends this capture, so that the one below starts empty and can expect
        // exactly one line.
        LogCapture log;
        p->logMDMValues();
        EXPECT_TRUE(log.contains("No MDM values found"));
    }
    // Written while p already exists: logMDMValues() must pick up the new file without a restart.
    writeManagedConfiguration({{"UserName", "crew1"}, {"UserPassword", "managed-password"}});
    LogCapture log;
    p->logMDMValues();
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines.first().startsWith("MDM Values: "));
    EXPECT_TRUE(log.lines.first().contains("crew1"));
    EXPECT_TRUE(log.lines.first().contains("<redacted>"));
    EXPECT_FALSE(log.lines.first().contains("managed-password"));
}

TEST_F(Secrets, AHugeManagedConfigurationIsLoggedAsABoundedLine)
{
    // About 10 MB: one long value, many keys and a secret among them.
    QVariantMap configuration = {{"UserName", "crew1"}, {"UserPassword", "managed-password"},
                                 {"Banner", QString(4 * 1024 * 1024, QLatin1Char('b'))}};
    // Width 6 with zero fill gives Key000000 to Key059999. With 100 characters each, the values
    // add 6,000,000 characters to the 4,194,304 of the banner.
    for (int i = 0; i < 60000; ++i)
        configuration.insert(QStringLiteral("Key%1").arg(i, 6, 10, QLatin1Char('0')), QString(100, QLatin1Char('v')));
    writeManagedConfiguration(configuration);
    OVPreferences *p = OVPreferences::sharedInstance();
    LogCapture log;
    p->logMDMValues();
    ASSERT_EQ(log.lines.size(), 1);
    const QString line = log.lines.first();
    EXPECT_TRUE(line.startsWith("MDM Values: "));
    EXPECT_LT(line.size(), 20 * 1024);
    EXPECT_TRUE(line.contains("[cut, "));
    EXPECT_FALSE(line.contains("managed-password"));
    // QVariantMap sorts its keys, and Banner comes before the Key entries, so its beginning is
    // still in the line after the cut.
    EXPECT_TRUE(line.contains("\"Banner\":\"bbbb"));
    // A long value is cut on its own as well, and its mark gives the full length: 4 * 1024 * 1024
    // = 4194304 characters.
    EXPECT_TRUE(line.contains(QStringLiteral("...[cut, %1 characters]").arg(4 * 1024 * 1024)));
}

TEST(EmailBugReport, DictionaryForms)
{
    const OVEmailBugReport onlyRecipients(QVariantMap{{"toRecipients", QVariantList{"a@x", "b@x"}}});
    EXPECT_TRUE(onlyRecipients.subject().isNull());
    EXPECT_EQ(onlyRecipients.toRecipients(), (QStringList{"a@x", "b@x"}));
    EXPECT_EQ(onlyRecipients.emailText(), "Please, describe the issue:");

    const QVariantMap stored = {{"subject", "Bug %@"}, {"toRecipients", QVariantList{"a@x"}}};
    // The stored map has no text entry, and the result equals it exactly, so the default text is
    // not written into the dictionary.
    EXPECT_EQ(OVEmailBugReport(stored).dictionaryFromEmailBugReport(), stored);

    // Braces are needed here: with parentheses the line would declare a function. An empty map
    // gives a null text, whereas a map with recipients alone gets the default text.
    const OVEmailBugReport empty{QVariantMap()};
    EXPECT_TRUE(empty.emailText().isNull());
    EXPECT_TRUE(empty.dictionaryFromEmailBugReport().isEmpty());
}
