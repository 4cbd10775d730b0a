#pragma once

#include "platform/foundation/OVError.h"
#include "preferences/OVEmailBugReport.h"

#include <QDateTime>
#include "core/OVLocked.h"

#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <optional>

class OVUserDefaults;
struct OVNotification;

// The one settings object of the process: a typed layer over the standard user defaults. Every
// setting is one key of that store; getters read the store at each call, setters write it and
// force it to disk before they return. At creation it merges the configuration sources in a
// fixed order (settings-bundle defaults, the global configuration file, the configuration file
// of the system files, the managed configuration), so that later readers simply read the store.
//
// Secrets (the user's password, the access, refresh and id tokens and the peer-store shared key)
// keep their getters and setters but live in the secret store, never in the settings file; a
// secret that reaches the settings file from an older store or a configuration source is moved
// into the secret store and removed from the file.
class OVPreferences : public QObject
{
    Q_OBJECT
public:
    static OVPreferences *sharedInstance();
    // Drops the shared instance so that the next sharedInstance() runs the creation steps again
    // under the current app home (tests).
    static void resetSharedInstance();

    // Generic accessors, also for keys without a typed accessor.
    QVariant objectForKey(const QString &key) const;
    QString stringForKey(const QString &key) const;
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;
    double doubleForKey(const QString &key) const;
    // An invalid value (or a null text) removes the key.
    void setObject(const QVariant &value, const QString &key);
    void setString(const QString &value, const QString &key);
    void setBool(bool value, const QString &key);
    void setInteger(qint64 value, const QString &key);
    void setDouble(double value, const QString &key);
    void resetValueForKey(const QString &key);

    // Configuration sources.
    // The managed app configuration: nothing when there is none; an empty dictionary counts as present.
    std::optional<QVariantMap> mdmDictionary() const;
    // Applies an external configuration dictionary through the import table (capitalised keys,
    // text values only; values of another kind are skipped with a warning naming the key), in
    // one write of the settings file (OVConfigurationImportTable).
    void importConfigurationDictionary(const QVariantMap &dictionary);
    // The shipped files the configuration reads: the operator's configuration, and a table of the
    // settings bundle (Root.plist, whose defaults every start sets up). Empty where missing.
    static QString globalConfigPath();
    static QString settingsPlistPath(const QString &fileName);
    static QString rootSettingsPlistPath();
    std::optional<QVariantMap> readGlobalConfig() const;
    bool saveGlobalConfig(const QVariantMap &dictionary, OVError *error = nullptr);
    void setupDefaultValuesInRootPlist();
    void setupDefaultsForPlist(const QString &fileName);
    void importGlobalDefaults();
    void readAssetsZip();
    void readMDMValues();
    // Switches one entry of the module list on or off ("enabled" "1" or "0").
    void updateModuleStatus(const QString &moduleName, const QString &enabledStatus);

    // Secrets and logging.
    static bool isSecretKey(const QString &key);
    // A copy of a configuration dictionary fit for the log: values of secret keys, internal or
    // external, nested ones included, read "<redacted>" (OVConfigurationLog).
    static QVariantMap redactedConfiguration(const QVariantMap &dictionary);
    // Writes the managed configuration to the log at start-up ("MDM Values: ..." with secret
    // values redacted, each text value and the line cut with a marker, or "No MDM values found").
    void logMDMValues() const;
    // Where the secrets of the settings live in the secret store (the account is the key).
    static QString secretServiceName();

    // The reading of a text as a boolean, an integer and a double, as configuration values are read.
    static bool boolFromText(const QString &text);
    static qint64 integerFromText(const QString &text);
    static double doubleFromText(const QString &text);

    // ---- The catalogue ----------------------------------------------------------------------

    // Server and services (derived, fixed and lazy values)
    QString serverName() const;
    bool isTesting() const;
    void setIsTesting(bool value);
    QString stringForIsTesting() const;
    bool isOrvanta20() const;
    void setIsOrvanta20(bool value);
    qint64 cdnSyncModeUserSetting() const;
    qint64 syncMode() const;
    QString iPadManagementServicePath() const;
    QString iPadManagementServicePathNew() const;
    QString iPadManagementBriefingServicePath() const;
    QString eReportingServicePath() const;
    QString iPadManagementContextPath() const;
    QString iPadManagementBriefingContextPath() const;
    QString eReportingContextPath() const;
    QString putDataRelativeUrl() const;
    QUrl putDataAbsoluteUrl() const;
    QString errorDomain() const;
    // What configuration names under "trustedHosts" (none by default). Retired: no connection
    // reads it, every server's certificate is verified; extra certificate authorities and pinned
    // certificates (see OVServerTrust) take its place. Its presence is logged once.
    QStringList trustedHosts() const;
    QString deviceId() const;
    QString deviceName() const;
    QString deviceToken() const;
    void setDeviceToken(const QString &value);

    // User session and authentication (secrets and derived values)
    QString password() const;
    void setPassword(const QString &value);
    QString serviceUser() const;
    void setServiceUser(const QString &value);
    QString servicePassword() const;
    void setServicePassword(const QString &value);
    QString oAuthAuthorizationURL() const;
    void setOAuthAuthorizationURL(const QString &value);
    QString oAuthLogoutURL() const;
    void setOAuthLogoutURL(const QString &value);
    QString oAuthTokenURL() const;
    void setOAuthTokenURL(const QString &value);
    QString accessToken() const;
    void setAccessToken(const QString &value);
    QString refreshToken() const;
    void setRefreshToken(const QString &value);
    QString idToken() const;
    void setIdToken(const QString &value);
    bool isPasscodeEnabled() const;
    void setIsPasscodeEnabled(bool value);

    // Synchronisation and server status (derived and memory values)
    QDateTime synchronizeLastSuccessfulSyncDate() const;
    void setSynchronizeLastSuccessfulSyncDate(const QDateTime &value);
    QDateTime synchronizeLastSyncFinishDate() const;
    void setSynchronizeLastSyncFinishDate(const QDateTime &value);
    QString boxssid() const;
    void setBoxssid(const QString &value);

    // Device-to-device transfer and peer-to-peer store (lazy values and the shared key)
    bool tcpModeEnabled() const;
    void setTcpModeEnabled(bool value);
    bool multiPeerModeEnabled() const;
    void setMultiPeerModeEnabled(bool value);
    bool transferringDataViaProtocolMessageEnabled() const;
    void setTransferringDataViaProtocolMessageEnabled(bool value);
    bool peerStoreEnabled() const;
    void setPeerStoreEnabled(bool value);
    bool peerStoreChatEnabled() const;
    QString peerStoreSharedKey() const;

    // Diagnostics and reporting (derived and memory values)
    std::optional<OVEmailBugReport> eMailBugReport() const;
    void setEMailBugReport(const std::optional<OVEmailBugReport> &report);
    std::optional<OVEmailBugReport> eMailDocumentBugReport() const;
    void setEMailDocumentBugReport(const std::optional<OVEmailBugReport> &report);
    bool debugPreferencesEnabled() const;
    void setDebugPreferencesEnabled(bool value);

    // Documentation, confirmation, briefings (lazy and derived values)
    bool ftsEnabled() const;
    void setFtsEnabled(bool value);
    bool isFTSEnabled() const;
    QVariant versionCountToStore() const;
    void setVersionCountToStore(const QVariant &value);
    bool keepBookmarks() const;
    void setKeepBookmarks(bool value);
    qint64 confirmInterval() const;

    // Transfer area (derived and fixed values)
    bool isOneDriveEnabled() const;
    QString boeingOPTFile() const;
    QString boeingOPTFolderInTransfer() const;
    QString ePerfTxtFile() const;
    QString ePerfJSONFile() const;
    QString ePerfFolderInTransfer() const;

    // Device behaviour (lazy values)
    bool appGoesIdleDuringCharging() const;
    void setAppGoesIdleDuringCharging(bool value);
    bool sleepMode() const;
    void setSleepMode(bool value);

    // ---- Plain settings ---------------------------------------------------------------------

    // Server and services
    QString defaultServerUrl() const;
    void setDefaultServerUrl(const QString &value);
    QString lastValidServerUrl() const;
    void setLastValidServerUrl(const QString &value);
    QString tenant() const;
    void setTenant(const QString &value);
    bool tenantEnabled() const;
    QString backendVersion() const;
    void setBackendVersion(const QString &value);
    qint64 cdnSyncMode() const;
    void setCdnSyncMode(qint64 value);

    // User session and authentication
    QString user() const;
    void setUser(const QString &value);
    bool canChangeUser() const;
    void setCanChangeUser(bool value);
    bool isOAuthEnabled() const;
    void setIsOAuthEnabled(bool value);
    bool isKeycloakAuthEnabled() const;
    void setIsKeycloakAuthEnabled(bool value);
    void setOAuthAuthority(const QString &value);
    void setOAuthResource(const QString &value);
    QString oAuthClientID() const;
    void setOAuthClientID(const QString &value);
    QString oAuthRedirectURL() const;
    void setOAuthRedirectURL(const QString &value);
    QString oAuthPrompt() const;
    void setOAuthPrompt(const QString &value);
    QString keycloakBaseURL() const;
    void setKeycloakBaseURL(const QString &value);
    QString signedInUser() const;
    void setSignedInUser(const QString &value);
    QString signedInUserGUID() const;
    void setSignedInUserGUID(const QString &value);
    double passcodeReuseDuration() const;
    void setPasscodeReuseDuration(double value);
    QDateTime successfullPassodeAuthenticationDate() const;
    void setSuccessfullPassodeAuthenticationDate(const QDateTime &value);
    qint64 loginActionOnLongTapSeconds() const;
    bool logoutButtonAtHomeEnabled() const;
    qint64 latestReleaseID() const;
    void setLatestReleaseID(qint64 value);

    // Modules and tabs
    QVariantList availableModules() const;
    void setAvailableModules(const QVariantList &value);
    bool allowsHidingTabs() const;
    bool allowHidingTabs() const;
    void setAllowHidingTabs(bool value);
    bool shouldSwitchToWebInterfaceTabAfterSynchronization() const;
    void setShouldSwitchToWebLinksAfterSynchronization(bool value);
    bool newsticker20Enabled() const;
    void setNewsticker20Enabled(bool value);

    // Synchronisation, server status and automated tasks
    bool checkServerStatusEnabled() const;
    void setCheckServerStatusEnabled(bool value);
    qint64 checkStatusIntervalMinutes() const;
    void setCheckStatusIntervalMinutes(qint64 value);
    qint64 checkServerStatusNewBriefingCount() const;
    void setCheckServerStatusNewBriefingCount(qint64 value);
    QDateTime synchronizeLastSyncStartDate() const;
    void setSynchronizeLastSyncStartDate(const QDateTime &value);
    qint64 synchronizeLastSyncState() const;
    void setSynchronizeLastSyncState(qint64 value);
    qint64 briefingSyncLastSyncState() const;
    void setBriefingSyncLastSyncState(qint64 value);
    bool isEnvironmentVarsAutomatedSyncEnabled() const;
    void setIsEnvironmentVarsAutomatedSyncEnabled(bool value);
    bool automatedSyncWarningsEnabled() const;
    qint64 timeIntervalForMenuXMLDownloadAutomatedSync() const;
    void setTimeIntervalForMenuXMLDownloadAutomatedSync(qint64 value);
    QDateTime menuXMLDownloadTimeStamp() const;
    void setMenuXMLDownloadTimeStamp(const QDateTime &value);
    bool isPrioritySyncEnabled() const;
    void setIsPrioritySyncEnabled(bool value);
    void setIsPriorityModuleBriefing(bool value);
    QVariantList priorityModules() const;
    bool uploadEFormsImmediately() const;
    void setUploadEFormsImmediately(bool value);
    bool uploadBriefingsImmediately() const;
    void setUploadBriefingsImmediately(bool value);
    bool isConfirmImmediately() const;
    void setIsConfirmImmediately(bool value);
    bool pushNotificationsEnabled() const;
    void setPushNotificationsEnabled(bool value);

    // Device-to-device transfer and peer-to-peer store
    QString peerStoreAppID() const;
    QString lastConnectedPeerID() const;
    void setLastConnectedPeerID(const QString &value);
    bool shouldReconnectOnStart() const;
    void setShouldReconnectOnStart(bool value);

    // Diagnostics and reporting
    bool verboseLogging() const;
    void setVerboseLogging(bool value);
    void setSendStatisticsToServerEnabled(bool value);
    void setEMailBugReportSubject(const QString &value);
    void setEMailDocumentBugReportSubject(const QString &value);

    // Documentation and full-text search
    bool fullTextSearchEnabled() const;
    // Whether the settings screen offers the switch of this key: the full-text search switch
    // only while the managed configuration allows the index ("FTSEnabled"); otherwise it shows
    // off and cannot be changed. Every other key is offered.
    bool isSettingOffered(const QString &key) const;
    // The longest search text (in characters) a full-text search takes; a longer one is refused
    // before it reaches the index. Far above any real query (default 1,000).
    qint64 fullTextSearchMaximumLength() const;
    void setFullTextSearchMaximumLength(qint64 value);
    bool showIndexedDocumentsInfo() const;
    void setShowIndexedDocumentsInfo(bool value);
    bool documentLastSearchResultsEnabled() const;
    QVariant backupDocumentsDays() const;
    void setBackupDocumentsDays(const QVariant &value);
    QVariant markModifiedDays() const;
    void setMarkModifiedDays(const QVariant &value);
    QVariant markDownloadedDays() const;
    void setMarkDownloadedDays(const QVariant &value);
    bool markNewOnRevisionChange() const;
    void setMarkNewOnRevisionChange(bool value);
    bool markReadWhenOpened() const;
    void setMarkReadWhenOpened(bool value);
    bool documentDownloadPriorityEnabled() const;
    void setDocumentDownloadPriorityEnabled(bool value);
    bool isQRCodeEnabled() const;
    void setIsQRCodeEnabled(bool value);
    QString memoFolderName() const;
    void setMemoFolderName(const QString &value);
    QString noticesFolderName() const;
    void setNoticesFolderName(const QString &value);
    QVariantList documentCellTimestamps() const;

    // Read confirmation
    bool isForceConfirmation() const;
    void setForceDocumentConfirmation(bool value);
    void setCanConfirmAfterReading(bool value);
    QVariantMap confirmationTextDictionary() const;
    void setDaysForConfirmation(qint64 value);

    // Briefings
    QString recentBriefingTitle() const;
    void setRecentBriefingsTitle(const QString &value);
    void setMasterUserTitle(const QString &value);
    QString nonMasterUserTitle() const;
    void setNonMasterUserTitle(const QString &value);
    QString failoverCopyTitle() const;
    void setFailoverCopyTitle(const QString &value);
    void setForceFailoverTitle(const QString &value);
    void setShowSendEffForTroubleshootingAction(bool value);
    void setShowForceFailoverAction(bool value);
    void setShowRollbackActivationAction(bool value);
    void setShouldDisplayBriefingDefinition(bool value);
    bool briefingSigningEnabled() const;
    void setBriefingSigningEnabled(bool value);
    void setOfpVersionWarningMessage(const QString &value);
    bool compareOFPVersionBeforeBriefingMerge() const;
    void setCompareOFPVersionBeforeBriefingMerge(bool value);
    bool isBriefingUploadWithTLC() const;
    void setIsBriefingUploadWithTLC(bool value);
    bool syncBriefingLoadsheet() const;
    void setSyncBriefingLoadsheet(bool value);
    void setRemoveBriefingsFromViewEnabled(bool value);
    QVariant removeBriefingsDays() const;
    void setDisplayBriefingUUpdatesSeparately(bool value);
    QString briefingViewerTheme() const;
    void setBriefingViewerTheme(const QString &value);

    // eForms
    bool eFormsActionsAvailable() const;
    void setEFormsActionsAvailable(bool value);
    bool eFormActionExportPdfEnabled() const;
    void setEFormActionExportPdfEnabled(bool value);
    bool eFormActionSendPdfEnabled() const;
    void setEFormActionSendPdfEnabled(bool value);
    bool eFormActionExportERPEnabled() const;
    void setEFormActionExportERPEnabled(bool value);
    bool eFormActionSendERPEnabled() const;
    void setEFormActionSendERPEnabled(bool value);
    bool eFormActionPrintEnabled() const;
    void setEFormActionPrintEnabled(bool value);
    QVariantList eformsCellFileInfos() const;
    QString eFormsCurrentView() const;
    void setEFormsCurrentView(const QString &value);

    // Transfer area and web links
    bool transferImportEnabled() const;
    void setTransferImportEnabled(bool value);
    bool transferExportEnabled() const;
    void setTransferExportEnabled(bool value);
    bool transferBackupEnabled() const;
    void setTransferBackupEnabled(bool value);
    bool transferClearAllEnabled() const;
    void setTransferClearAllEnabled(bool value);
    bool trasferOneDriveEnabled() const;
    void setTrasferOneDriveEnabledUserDefaults(bool value);
    bool transferOneDriveSynchronizationEnabled() const;
    QString weblinksCurrentView() const;
    void setWeblinksCurrentView(const QString &value);
    QString currentWeblinkFolder() const;
    void setCurrentWeblinkFolder(const QString &value);

    // Theme, display, help and device behaviour
    QVariantMap themes() const;
    QString defaultTheme() const;
    void setDefaultTheme(const QString &value);
    QString lastThemeMode() const;
    void setLastThemeMode(const QString &value);
    QString alternateAppIconName() const;
    void setAlternateAppIconName(const QString &value);
    QVariantMap helpButtonAppearance() const;
    void setHelpButtonAppearance(const QVariantMap &value);
    QString helpContent() const;
    void setHelpContent(const QString &value);
    bool displayHelpInEveryModule() const;
    void setDisplayHelpInEveryModule(bool value);
    bool pvColorInverted() const;
    void setPvColorInverted(bool value);
    bool isPDFColorsInvertingEnabled() const;
    void setIsPDFColorsInvertingEnabled(bool value);
    bool shouldRemoveWatermarksFromPDF() const;
    void setShouldRemoveWatermarksFromPDF(bool value);
    bool displaySettingsQRCodeButton() const;
    void setShouldDisplayMemoryMessage(bool value);

    // Remembered view state and app state
    qint64 documentationLastViewMode() const;
    void setDocumentationLastViewMode(qint64 value);
    qint64 confirmationLastViewMode() const;
    void setConfirmationLastViewMode(qint64 value);
    qint64 noticesLastViewMode() const;
    void setNoticesLastViewMode(qint64 value);
    qint64 memoLastViewMode() const;
    void setMemoLastViewMode(qint64 value);
    qint64 documentationRecentDownloadsInterval() const;
    void setDocumentationRecentDownloadsInterval(qint64 value);
    QString documentationViewColumn() const;
    void setDocumentationViewColumn(const QString &value);
    QString documentationSortColumn() const;
    void setDocumentationSortColumn(const QString &value);
    qint64 documentationSortOrder() const;
    void setDocumentationSortOrder(qint64 value);
    QVariantList documentationViewFilter() const;
    QVariantList confirmationViewFilter() const;
    QVariantList documentationSortFilter() const;
    QString firstAppRun() const;
    void setFirstAppRun(const QString &value);
    QString currentAppVersion() const;
    void setCurrentAppVersion(const QString &value);
    QDateTime appFileModificationDate() const;
    void setAppFileModificationDate(const QDateTime &value);
    QString appGroupName() const;

    // Bounds of server exchanges. A missing, zero or negative value means the default.
    // Reply bytes a second-generation request may hold in memory (default 128 MiB).
    qint64 maximumResponseSize() const;
    void setMaximumResponseSize(qint64 bytes);
    // Reply bytes a SOAP request may hold in memory (default 64 MiB).
    qint64 maximumSOAPResponseSize() const;
    void setMaximumSOAPResponseSize(qint64 bytes);
    // Seconds a whole request may take, besides its idle time-out (default 300; SOAP 600).
    double requestDeadline() const;
    void setRequestDeadline(double seconds);
    double soapRequestDeadline() const;
    void setSOAPRequestDeadline(double seconds);
    // Downloads and uploads fail when they average less than transferMinimumRate bytes per
    // second over transferRateWindow seconds (defaults 1024 and 120).
    qint64 transferMinimumRate() const;
    void setTransferMinimumRate(qint64 bytesPerSecond);
    double transferRateWindow() const;
    void setTransferRateWindow(double seconds);

private:
    OVPreferences();
    void create();

    OVUserDefaults *defaults() const;
    // Sets the value; the store writes the settings file once for it (at once, or when its open
    // batch closes). An import that defers (m_deferSync) writes again at its end with sync().
    void store(const QVariant &value, const QString &key);
    void sync();
    QDateTime dateValueForKey(const QString &key) const;
    QVariantList listValueForKey(const QString &key) const;
    QVariantMap dictionaryValueForKey(const QString &key) const;
    QDateTime syncDateForKey(const QString &key) const;
    QString derivedOAuthURL(const QString &component) const;
    std::optional<OVEmailBugReport> bugReportForKey(const QString &key) const;
    void setBugReportForKey(const std::optional<OVEmailBugReport> &report, const QString &key);

    QString secret(const QString &key) const;
    void setSecret(const QString &value, const QString &key);
    // Moves every secret found in the settings file into the secret store.
    void moveSecretsOutOfStore();
    void moveSecretOutOfStore(const QString &key);

    mutable QMutex m_mutex;
    OVLocked<QString> m_serviceUser;
    OVLocked<QString> m_servicePassword;
    OVLocked<QString> m_boxssid;
    OVLocked<QString> m_deviceToken;
    OVLocked<bool> m_debugPreferencesEnabled{false};
    // Secrets the secret store could not take, kept for this run only rather than on disk.
    mutable QVariantMap m_unsavedSecrets;
    std::atomic<int> m_deferSync{0};
    std::atomic<bool> m_pendingSync{false};
    QMetaObject::Connection m_defaultsConnection;
};
