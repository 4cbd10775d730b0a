/*
 * Checks what the preference getters return for known input: defaults, values derived from several
 * keys, and which reads write something back to the store. A test takes the shared OVPreferences,
 * sets values through setters or by raw key, then compares the getter and often the raw entry as
 * well. Where a test calls restart(), it goes on with the instance that call returns, so values
 * read afterwards had to survive in storage.
 */
#include "PreferencesFixture.h"
#include "core/OVUtilities.h"
#include "preferences/OVPreferencesUtilities.h"

using Catalogue = PreferencesFixture;

TEST_F(Catalogue, LazyDefaultsAreStoredOnlyWhereTheyShouldBe)
{
    // The getters have to run before the raw keys are looked at, because for the first group the
    // read itself creates the entry. An invalid QVariant from objectForKey() means that nothing is
    // stored.
    OVPreferences *p = OVPreferences::sharedInstance();
    // Stored on first read.
    EXPECT_FALSE(p->isTesting());
    EXPECT_FALSE(p->tcpModeEnabled());
    EXPECT_FALSE(p->ftsEnabled());
    EXPECT_FALSE(p->keepBookmarks());
    for (const char *key : {"testing_productive_preference", "tcpModeEnabled", "ftsEnabled", "keepBookmarks"})
        EXPECT_TRUE(p->objectForKey(key).isValid()) << key;
    // Not stored.
    EXPECT_TRUE(p->appGoesIdleDuringCharging());
    EXPECT_TRUE(p->sleepMode());
    EXPECT_EQ(p->cdnSyncModeUserSetting(), -1);
    EXPECT_EQ(p->versionCountToStore().toLongLong(), 1);
    EXPECT_FALSE(p->peerStoreChatEnabled());
    // These getters returned usable defaults above, yet left no entry behind. A default that is
    // not stored can still give way to another source later.
    for (const char *key : {"appGoesIdleDuringCharging", "sleepMode", "cdnSyncModeUserSetting", "versionCountToStore"})
        EXPECT_FALSE(p->objectForKey(key).isValid()) << key;
}

// With no stored value the default follows the peer store: true, and stored, while it is off;
// false, and not stored, once it is on.
TEST_F(Catalogue, MultiPeerModeDependsOnThePeerStore)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    EXPECT_TRUE(p->multiPeerModeEnabled());
    EXPECT_EQ(p->objectForKey("multiPeerModeEnabled"), QVariant(true));

    p = restart();
    // The first half left true in the store. Without this reset the getter would find that value
    // and the default would not be worked out again.
    p->resetValueForKey("multiPeerModeEnabled");
    p->setPeerStoreEnabled(true);
    EXPECT_FALSE(p->multiPeerModeEnabled());
    EXPECT_FALSE(p->objectForKey("multiPeerModeEnabled").isValid());
}

TEST_F(Catalogue, DerivedValues)
{
    OVPreferences *p = OVPreferences::sharedInstance();

    const std::vector<std::pair<QString, QString>> servers = {
        {"https://ops.example.com", "ops.example.com"},
        {"http://ops.example.com/http://x", "ops.example.com/x"},
        {"ops.example.com", "ops.example.com"}};
    for (const auto &[address, expected] : servers) {
        p->setLastValidServerUrl(address);
        EXPECT_EQ(p->serverName(), expected) << address.toStdString();
    }
    // A null last valid address makes serverName() fall back to the default server, again without
    // its scheme.
    p->setLastValidServerUrl(QString());
    p->setDefaultServerUrl("https://default.example");
    EXPECT_EQ(p->serverName(), "default.example");
    p->setLastValidServerUrl("https://ops.example.com");
    EXPECT_EQ(p->putDataAbsoluteUrl(), QUrl("https://ops.example.com/OrvantaDownload/PutData"));

    p->setKeycloakBaseURL("https://id.example.com/realms/crew");
    EXPECT_EQ(p->oAuthAuthorizationURL(), "https://id.example.com/realms/crew/auth");
    EXPECT_EQ(p->oAuthTokenURL(), "https://id.example.com/realms/crew/token");
    EXPECT_EQ(p->oAuthLogoutURL(), "https://id.example.com/realms/crew/logout");
    // A token address set by hand does not win while a Keycloak base is set: the getter still
    // returns the base plus "/token".
    p->setOAuthTokenURL("https://elsewhere.example/token");
    EXPECT_EQ(p->oAuthTokenURL(), "https://id.example.com/realms/crew/token");
    // Without a base there is nothing to append "/auth" to, so the result is a null string and not
    // a bare "/auth".
    p->setKeycloakBaseURL(QString());
    EXPECT_TRUE(p->oAuthAuthorizationURL().isNull());

    p->setBool(true, "isPasscodeEnabled");
    EXPECT_TRUE(p->isPasscodeEnabled());
    // Two keys decide together: with isPasscodeEnabled still true, a stored false under
    // isPasscodeEnabledU is enough to turn the passcode off.
    p->setBool(false, "isPasscodeEnabledU");
    EXPECT_FALSE(p->isPasscodeEnabled());

    // The user's setting comes first, and 0 counts as a real choice: it beats the 2 set below.
    // Only when it is -1, also its default, does syncMode() return the 2.
    p->setInteger(0, "cdnSyncModeUserSetting");
    p->setCdnSyncMode(2);
    EXPECT_EQ(p->syncMode(), 0);
    p->setInteger(-1, "cdnSyncModeUserSetting");
    EXPECT_EQ(p->syncMode(), 2);

    // The getter does not hand back the stored number as it is: 5 is read as 300.
    p->setInteger(5, "confirmInterval");
    EXPECT_EQ(p->confirmInterval(), 300);

    // Order does not help here: isOrvanta20 is set to true after OAuth was switched off, and still
    // reads as false.
    p->setIsOAuthEnabled(false);
    p->setIsOrvanta20(true);
    EXPECT_FALSE(p->isOrvanta20());
    EXPECT_EQ(p->stringForIsTesting(), "false");
}

TEST_F(Catalogue, FullTextAndOneDriveSwitches)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    EXPECT_FALSE(p->isFTSEnabled());
    // Asking isFTSEnabled() has already stored the false default under ftsEnabled, so the setter
    // below replaces an existing entry.
    EXPECT_EQ(p->objectForKey("ftsEnabled"), QVariant(false));
    p->setFtsEnabled(true);
    p->setBool(true, "fullTextSearchEnabled");
    EXPECT_TRUE(p->isFTSEnabled());

    EXPECT_FALSE(p->isOneDriveEnabled());
    p->setBool(true, "trasferOneDriveEnabled");
    EXPECT_TRUE(p->isOneDriveEnabled());
    // The user's switch can only narrow the main one. Main true with user false gives false, and
    // so does main false with user true further down; main true with no user value gives true.
    p->setTrasferOneDriveEnabledUserDefaults(false);
    EXPECT_FALSE(p->isOneDriveEnabled());
    p->setBool(false, "trasferOneDriveEnabled");
    p->setTrasferOneDriveEnabledUserDefaults(true);
    EXPECT_FALSE(p->isOneDriveEnabled());
}

TEST_F(Catalogue, DeviceIdIsMadeOnceAndRemadeWhenEmptied)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    const QString first = p->deviceId();
    // 36 characters fit a UUID in text form without braces: 32 hexadecimal digits and 4 hyphens.
    EXPECT_EQ(first.size(), 36);
    EXPECT_EQ(p->deviceId(), first);
    // The string is empty, not null, so this covers an entry that was blanked, not removed. The
    // next read must make a new id and store it under the same key, or the id would change on each
    // call.
    p->setString(QString(""), "deviceID");
    const QString second = p->deviceId();
    EXPECT_EQ(second.size(), 36);
    EXPECT_NE(second, first);
    EXPECT_EQ(p->stringForKey("deviceID"), second);
}

TEST_F(Catalogue, SynchronisationDatesReadStoredTextOrDates)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    // Text without a zone is taken as UTC; read as local time, 05:06 would shift with the machine
    // that runs the test.
    p->setString("2026-03-04 05:06", "OVSynchronize_lastSyncDate");
    EXPECT_EQ(p->synchronizeLastSyncFinishDate(), QDateTime(QDate(2026, 3, 4), QTime(5, 6), Qt::UTC));
    // The 5 seconds matter: they would be lost if the date were saved in the minute format used
    // above.
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    p->setSynchronizeLastSuccessfulSyncDate(when);
    EXPECT_EQ(restart()->synchronizeLastSuccessfulSyncDate(), when);
    // Text that is no date yields an invalid QDateTime, which callers can test for. The instance
    // is fetched anew because restart() came between.
    OVPreferences::sharedInstance()->setString("garbage", "SynchronizeLastSuccessfulSyncDate");
    EXPECT_FALSE(OVPreferences::sharedInstance()->synchronizeLastSuccessfulSyncDate().isValid());
}

TEST_F(Catalogue, SettersPersistAndNullRemoves)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    p->setUser("crew1");
    p->setCheckStatusIntervalMinutes(15);
    p->setPasscodeReuseDuration(30.5);
    p->setAvailableModules({QVariantMap{{"name", "moduleHome"}}});
    p->setPvColorInverted(true);
    // The values are read from the new instance, so a setter that changed only memory would fail
    // here.
    p = restart();
    EXPECT_EQ(p->user(), "crew1");
    EXPECT_EQ(p->checkStatusIntervalMinutes(), 15);
    EXPECT_DOUBLE_EQ(p->passcodeReuseDuration(), 30.5);
    EXPECT_EQ(p->availableModules().size(), 1);
    EXPECT_TRUE(p->pvColorInverted());
    // A null string removes the entry. The raw file is searched too, since the old name must not
    // linger there.
    p->setUser(QString());
    EXPECT_FALSE(p->objectForKey("key_user").isValid());
    EXPECT_FALSE(settingsFileBytes().contains("crew1"));
}

TEST_F(Catalogue, FixedValues)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    EXPECT_EQ(p->iPadManagementServicePathNew(), "/OrvantaService/OrvantaService-OrvantaServiceDomainService.svc/soap");
    EXPECT_TRUE(p->iPadManagementContextPath().endsWith("OrvantaServiceDomainServicesoap/"));
    EXPECT_EQ(p->errorDomain(), OVError::appDomain());
    EXPECT_TRUE(p->trustedHosts().isEmpty());
    // The host list is empty until one is stored under this key; the stored QVariantList then
    // comes back as a QStringList.
    p->setObject(QVariantList{"ops.example.com"}, "trustedHosts");
    EXPECT_EQ(p->trustedHosts(), QStringList{"ops.example.com"});
}

TEST_F(Catalogue, GeneratedDeviceNamePrefersTheSignedInUser)
{
    OVPreferences *p = OVPreferences::sharedInstance();
    // The first 8 characters of the device id go in brackets after the name. The name is the
    // signed-in user if set, else the user, else the device name; the test adds them from weakest
    // to strongest, so each new value must displace the one before.
    const QString shortId = p->deviceId().left(8);
    EXPECT_EQ(OVPreferencesUtilities::generatedDeviceName(), QStringLiteral("%1 (%2)").arg(p->deviceName(), shortId));
    p->setUser("crew1");
    EXPECT_EQ(OVPreferencesUtilities::generatedDeviceName(), QStringLiteral("crew1 (%1)").arg(shortId));
    p->setSignedInUser("Captain");
    EXPECT_EQ(OVPreferencesUtilities::generatedDeviceName(), QStringLiteral("Captain (%1)").arg(shortId));
}
