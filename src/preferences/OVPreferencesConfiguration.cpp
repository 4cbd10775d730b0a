#include "preferences/OVPreferences.h"

#include "core/OVBundle.h"
#include "core/OVPathUtilities.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

namespace {

bool isConfigurationText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

const QString kConfigurationModulesKey = QStringLiteral("Modules");

}

// ---- Configuration sources ---------------------------------------------------------------------

std::optional<QVariantMap> OVPreferences::mdmDictionary() const
{
    return OVUserDefaults::managedConfiguration();
}

QString OVPreferences::globalConfigPath()
{
    return OVBundle::pathForResource(QStringLiteral("OrvantaGlobal.plist"));
}

QString OVPreferences::settingsPlistPath(const QString &fileName)
{
    if (!OVSafePath::isSafeComponent(fileName))
        return {};
    return OVBundle::pathForResource(QStringLiteral("Settings.bundle/") + fileName);
}

namespace {
// The settings bundle's table whose defaults every start sets up.
const char *const kRootSettingsPlist = "Root.plist";
}

QString OVPreferences::rootSettingsPlistPath()
{
    return settingsPlistPath(QLatin1String(kRootSettingsPlist));
}

void OVPreferences::setupDefaultValuesInRootPlist()
{
    setupDefaultsForPlist(QLatin1String(kRootSettingsPlist));
    sync();
}

void OVPreferences::setupDefaultsForPlist(const QString &fileName)
{
    const QString path = settingsPlistPath(fileName);
    if (path.isEmpty())
        return;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return;
    const QVariant specifiers = root->toMap().value(QStringLiteral("PreferenceSpecifiers"));
    if (!specifiers.isValid())
        return;
    if (specifiers.typeId() != QMetaType::QVariantList) {
        OVLog::warning(QStringLiteral("Settings defaults: PreferenceSpecifiers of %1 is not a list; skipped").arg(fileName));
        return;
    }
    ++m_deferSync;
    for (const QVariant &entry : specifiers.toList()) {
        const QVariantMap specifier = entry.toMap();
        const QVariant key = specifier.value(QStringLiteral("Key"));
        if (!key.isValid())
            continue;
        if (!isConfigurationText(key) || key.toString().isEmpty()) {
            OVLog::warning(QStringLiteral("Settings defaults: an entry of %1 has a key that is not text; skipped").arg(fileName));
            continue;
        }
        const QVariant defaultValue = specifier.value(QStringLiteral("DefaultValue"));
        if (defaultValue.isValid() && !objectForKey(key.toString()).isValid())
            setObject(defaultValue, key.toString());
    }
    --m_deferSync;
}

std::optional<QVariantMap> OVPreferences::readGlobalConfig() const
{
    const QString path = globalConfigPath();
    if (path.isEmpty())
        return std::nullopt;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return root->toMap();
}

bool OVPreferences::saveGlobalConfig(const QVariantMap &dictionary, OVError *error)
{
    const QString path = QDir(OVBundle::resourcesFolderPath()).filePath(QStringLiteral("OrvantaGlobal.plist"));
    return OVPropertyList::writeFile(dictionary, path, OVPropertyList::Format::XML, error);
}

void OVPreferences::importGlobalDefaults()
{
    const std::optional<QVariantMap> global = readGlobalConfig();
    if (!global)
        return;
    ++m_deferSync;
    for (auto it = global->cbegin(); it != global->cend(); ++it)
        setObject(it.value(), it.key());
    --m_deferSync;
    sync();
}

void OVPreferences::readAssetsZip()
{
    // Both generations read the file where the asset archive was unpacked: the "assets" folder of
    // the system-files folder, or of the resources folder against the first generation.
    const QString folder = (isOrvanta20() ? OVPathUtilities::orvantaSystemFilesFolderPath()
                                          : OVPathUtilities::orvantaResourcesFolderPath())
        + QStringLiteral("/assets/configuration");
    const QString path = QDir(folder).filePath(QStringLiteral("configuration.plist"));
    if (!QFileInfo::exists(path))
        return;
    const std::optional<QVariant> root = OVPropertyList::readFile(path);
    if (!root || root->typeId() != QMetaType::QVariantMap || root->toMap().isEmpty())
        return;
    // Device management, even with an empty dictionary, takes precedence over the system file.
    if (mdmDictionary())
        return;
    importConfigurationDictionary(root->toMap());
}

void OVPreferences::readMDMValues()
{
    const std::optional<QVariantMap> managed = mdmDictionary();
    if (!managed || managed->isEmpty())
        return;
    importConfigurationDictionary(*managed);
}

void OVPreferences::updateModuleStatus(const QString &moduleName, const QString &enabledStatus)
{
    const QVariant stored = defaults()->objectForKey(kConfigurationModulesKey);
    if (!stored.isValid())
        return;
    if (stored.typeId() != QMetaType::QVariantList) {
        OVLog::warning(QStringLiteral("Setting Modules is not a list; module %1 not switched").arg(moduleName));
        return;
    }
    QVariantList modules = stored.toList();
    for (QVariant &entry : modules) {
        QVariantMap module = entry.toMap();
        if (entry.typeId() == QMetaType::QVariantMap && module.value(QStringLiteral("name")).toString() == moduleName) {
            module.insert(QStringLiteral("enabled"), boolFromText(enabledStatus) ? QStringLiteral("1") : QStringLiteral("0"));
            entry = module;
            break;
        }
    }
    setObject(modules, kConfigurationModulesKey);
}

// ---- Configuration import table ----------------------------------------------------------------

// The table reaches the setters and the import helpers of the preferences (a friend).
struct OVPreferencesImport
{
enum class Accepts { Text, AnyText };

struct ImportRow
{
    const char *externalKey;
    Accepts accepts;
    std::function<void(OVPreferences &, const QString &)> apply;
};

using P = OVPreferences;

static ImportRow asIs(const char *key, void (P::*setter)(const QString &))
{
    return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(v); }};
}

static ImportRow boolean(const char *key, void (P::*setter)(bool))
{
    return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(P::boolFromText(v)); }};
}

static ImportRow integer(const char *key, void (P::*setter)(qint64))
{
    return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(P::integerFromText(v)); }};
}

static ImportRow number(const char *key, void (P::*setter)(const QVariant &))
{
    return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(QVariant(P::integerFromText(v))); }};
}

static ImportRow moduleSwitch(const char *key, const char *moduleName)
{
    return {key, Accepts::Text, [moduleName](P &p, const QString &v) {
                p.updateModuleStatus(QString::fromLatin1(moduleName), v);
            }};
}

static const std::vector<ImportRow> &table()
{
    // The order matters: rows are applied one after the other, and five keys come twice.
    static const std::vector<ImportRow> rows = {
        asIs("UserName", &P::setUser),
        asIs("UserPassword", &P::setPassword),
        asIs("Tenant", &P::setTenant),
        asIs("DefaultServerUrl", &P::setDefaultServerUrl),
        boolean("TestingModeEnabled", &P::setIsTesting),
        {"EMailForBugReport", Accepts::Text, [](P &p, const QString &v) { p.applyRecipient(v, false); }},
        {"EMailForDocumentBugReport", Accepts::Text, [](P &p, const QString &v) { p.applyRecipient(v, true); }},
        number("MaxLocalDocumentRevisionCount", &P::setVersionCountToStore),
        number("BackupLocalDocumentsDays", &P::setBackupDocumentsDays),
        number("MarkDocumentModifiedDays", &P::setMarkModifiedDays),
        number("MarkDocumentDownloadedDays", &P::setMarkDownloadedDays),
        boolean("MarkDocumentAsNewOnlyOnRevisionChange", &P::setMarkNewOnRevisionChange),
        boolean("MarkDocumentAsReadWhenOpened", &P::setMarkReadWhenOpened),
        boolean("FTSEnabled", &P::setFtsEnabled),
        boolean("SleepModeEnabled", &P::setSleepMode),
        {"AppGoesIdleDuringCharging", Accepts::Text, [](P &p, const QString &) { p.setAppGoesIdleDuringCharging(true); }},
        asIs("DefaultTheme", &P::setDefaultTheme),
        boolean("SendingStatisticsToServerEnabled", &P::setSendStatisticsToServerEnabled),
        boolean("OneDriveEnabled", &P::setTrasferOneDriveEnabledUserDefaults),
        asIs("ServiceAccountUserName", &P::setServiceUser),
        asIs("ServiceAccountPassword", &P::setServicePassword),
        boolean("UseKeycloak", &P::setIsOAuthEnabled),
        boolean("DirectKeycloakAuthEnabled", &P::setIsKeycloakAuthEnabled),
        asIs("OAuthAuthority", &P::setOAuthAuthority),
        asIs("OAuthResource", &P::setOAuthResource),
        asIs("ClientID", &P::setOAuthClientID),
        asIs("RedirectURL", &P::setOAuthRedirectURL),
        asIs("OAuthAuthorizationURL", &P::setOAuthAuthorizationURL),
        asIs("OAuthLogoutURL", &P::setOAuthLogoutURL),
        asIs("OAuthTokenURL", &P::setOAuthTokenURL),
        {"OAuthPrompt", Accepts::AnyText, [](P &p, const QString &v) { p.setOAuthPrompt(v); }},
        asIs("KeycloakURL", &P::setKeycloakBaseURL),
        asIs("BOXSSID", &P::setBoxssid),
        boolean("CheckServerStatusEnabled", &P::setCheckServerStatusEnabled),
        boolean("IsPasscodeEnabled", &P::setIsPasscodeEnabled),
        {"PasscodeReuseDuration", Accepts::Text, [](P &p, const QString &v) { p.setPasscodeReuseDuration(P::doubleFromText(v)); }},
        boolean("UploadEFormsImmediately", &P::setUploadEFormsImmediately),
        boolean("UploadConfirmationsImmediately", &P::setIsConfirmImmediately),
        boolean("ShouldRemoveWatermarksFromPDF", &P::setShouldRemoveWatermarksFromPDF),
        boolean("IsPDFColorInvertingEnabled", &P::setIsPDFColorsInvertingEnabled),
        boolean("TcpModeEnabled", &P::setTcpModeEnabled),
        boolean("MultiPeerModeEnabled", &P::setMultiPeerModeEnabled),
        boolean("TransferringDataViaProtocolMessageEnabled", &P::setTransferringDataViaProtocolMessageEnabled),
        boolean("PeerStoreEnabled", &P::setPeerStoreEnabled),
        integer("DaysForConfirmation", &P::setDaysForConfirmation),
        boolean("UploadBriefingsImmediately", &P::setUploadBriefingsImmediately),
        boolean("RemoveBriefingsFromViewEnabled", &P::setRemoveBriefingsFromViewEnabled),
        asIs("MemoFolderName", &P::setMemoFolderName),
        asIs("NoticesFolderName", &P::setNoticesFolderName),
        asIs("HelpContent", &P::setHelpContent),
        {"PeerStoreSharedKey", Accepts::Text, [](P &p, const QString &v) { p.setString(v, QStringLiteral("peerStoreSharedKey")); }},
        {"PeerStoreAppID", Accepts::Text, [](P &p, const QString &v) { p.setString(v, QStringLiteral("peerStoreAppID")); }},
        moduleSwitch("IsBriefingModuleEnabled", "moduleBriefing"),
        moduleSwitch("IsEFormsModuleEnabled", "moduleEReporting"),
        moduleSwitch("IsNoticesModuleEnabled", "moduleNotices"),
        moduleSwitch("IsCrewMemoModuleEnabled", "moduleMemo"),
        moduleSwitch("IsTransferModuleEnabled", "moduleTransfer"),
        moduleSwitch("IsWeblinksModuleEnabled", "moduleWebInterface"),
        moduleSwitch("IsApplicationModuleEnabled", "moduleApplications"),
        // Row 59 has its own handling in importConfigurationDictionary (cleared when not accepted).
        asIs("AlternateAppIconName", &P::setAlternateAppIconName),
        boolean("DisplayHelpInEveryModule", &P::setDisplayHelpInEveryModule),
        asIs("HelpContent", &P::setHelpContent),
        {"HelpButtonDisplayAsIcon", Accepts::Text, [](P &p, const QString &v) {
             p.setDictionaryEntry(QStringLiteral("helpButtonAppearance"), QStringLiteral("displayAsIcon"), P::boolFromText(v));
         }},
        {"HelpButtonText", Accepts::Text, [](P &p, const QString &v) {
             p.setDictionaryEntry(QStringLiteral("helpButtonAppearance"), QStringLiteral("helpText"), v);
         }},
        asIs("RecentBriefingsTitle", &P::setRecentBriefingsTitle),
        asIs("MasterUserTitle", &P::setMasterUserTitle),
        asIs("NonMasterUserTitle", &P::setNonMasterUserTitle),
        asIs("FailoverCopyTitle", &P::setFailoverCopyTitle),
        asIs("ForceFailoverTitle", &P::setForceFailoverTitle),
        boolean("AllowHidingTabs", &P::setAllowHidingTabs),
        boolean("ShowSendEffForTroubleshootingAction", &P::setShowSendEffForTroubleshootingAction),
        boolean("ShowForceFailoverAction", &P::setShowForceFailoverAction),
        boolean("ShowRollbackActivationAction", &P::setShowRollbackActivationAction),
        boolean("ShouldDisplayBriefingDefinitionInCell", &P::setShouldDisplayBriefingDefinition),
        boolean("BriefingSigningEnabled", &P::setBriefingSigningEnabled),
        asIs("OfpVersionWarningMessage", &P::setOfpVersionWarningMessage),
        boolean("compareOFPVersionBeforeBriefingMerge", &P::setCompareOFPVersionBeforeBriefingMerge),
        boolean("RemoveBriefingsFromViewEnabled", &P::setRemoveBriefingsFromViewEnabled),
        boolean("IsBriefingUploadWithTLC", &P::setIsBriefingUploadWithTLC),
        boolean("SyncBriefingLoadsheet", &P::setSyncBriefingLoadsheet),
        boolean("IsEnvironmentVarsAutomatedSyncEnabled", &P::setIsEnvironmentVarsAutomatedSyncEnabled),
        boolean("ShouldSwitchToWebLinksAfterSynchronization", &P::setShouldSwitchToWebLinksAfterSynchronization),
        boolean("ForceDocumentConfirmation", &P::setForceDocumentConfirmation),
        boolean("EFormsActionsAvailable", &P::setEFormsActionsAvailable),
        boolean("EFormActionExportPdfEnabled", &P::setEFormActionExportPdfEnabled),
        boolean("EFormActionSendPdfEnabled", &P::setEFormActionSendPdfEnabled),
        boolean("eFormActionExportERPEnabled", &P::setEFormActionExportERPEnabled),
        boolean("eFormActionSendERPEnabled", &P::setEFormActionSendERPEnabled),
        boolean("EFormActionPrintEnabled", &P::setEFormActionPrintEnabled),
        asIs("EMailBugReportSubject", &P::setEMailBugReportSubject),
        asIs("EMailDocumentBugReportSubject", &P::setEMailDocumentBugReportSubject),
        boolean("TransferExportEnabled", &P::setTransferExportEnabled),
        boolean("TransferBackupEnabled", &P::setTransferBackupEnabled),
        boolean("TransferImportEnabled", &P::setTransferImportEnabled),
        boolean("TransferClearAllEnabled", &P::setTransferClearAllEnabled),
        boolean("PushNotificationsEnabled", &P::setPushNotificationsEnabled),
        boolean("CheckServerStatusEnabled", &P::setCheckServerStatusEnabled),
        boolean("CanChangeUser", &P::setCanChangeUser),
        boolean("canConfirmAfterReading", &P::setCanConfirmAfterReading),
        integer("CdnSyncMode", &P::setCdnSyncMode),
        boolean("ShowIndexedDocumentsInfo", &P::setShowIndexedDocumentsInfo),
        boolean("Newsticker20Enabled", &P::setNewsticker20Enabled),
        boolean("IsPrioritySyncEnabled", &P::setIsPrioritySyncEnabled),
        boolean("IsPriorityModuleBriefing", &P::setIsPriorityModuleBriefing),
        boolean("IsQRCodeEnabled", &P::setIsQRCodeEnabled),
        boolean("ShouldRemoveWatermarksFromPDF", &P::setShouldRemoveWatermarksFromPDF),
        boolean("ShouldDisplayMemoryMessage", &P::setShouldDisplayMemoryMessage),
        boolean("IsPDFColorsInvertingEnabled", &P::setIsPDFColorsInvertingEnabled),
        boolean("DocumentDownloadPriorityEnabled", &P::setDocumentDownloadPriorityEnabled),
        {"LogoutButtonAtHomeEnabled", Accepts::AnyText, [](P &p, const QString &v) {
             p.setBool(P::boolFromText(v), QStringLiteral("logoutButtonAtHomeEnabled"));
         }},
        integer("DaysForConfirmation", &P::setDaysForConfirmation),
        {"DayThemeName", Accepts::Text, [](P &p, const QString &v) {
             p.setDictionaryEntry(QStringLiteral("themes"), QStringLiteral("day"), v);
         }},
        {"NightThemeName", Accepts::Text, [](P &p, const QString &v) {
             p.setDictionaryEntry(QStringLiteral("themes"), QStringLiteral("night"), v);
         }},
    };
    return rows;
}
};

void OVPreferences::importConfigurationDictionary(const QVariantMap &dictionary)
{
    const QString alternateIconKey = QStringLiteral("AlternateAppIconName");
    QSet<QString> warned;
    ++m_deferSync;
    for (const OVPreferencesImport::ImportRow &row : OVPreferencesImport::table()) {
        const QString key = QString::fromLatin1(row.externalKey);
        const QVariant value = dictionary.value(key);
        bool accepted = false;
        if (value.isValid() && !isConfigurationText(value)) {
            // Device management may deliver booleans or numbers; only text is read.
            if (!warned.contains(key))
                OVLog::warning(QStringLiteral("Configuration value of %1 is not text; skipped").arg(key));
            warned.insert(key);
        } else if (value.isValid()) {
            accepted = row.accepts == OVPreferencesImport::Accepts::AnyText || !value.toString().isEmpty();
        }
        if (accepted)
            row.apply(*this, value.toString());
        else if (key == alternateIconKey)
            setAlternateAppIconName(QString());
    }
    --m_deferSync;
    sync();
}

void OVPreferences::applyRecipient(const QString &address, bool documentReport)
{
    std::optional<OVEmailBugReport> report = documentReport ? eMailDocumentBugReport() : eMailBugReport();
    if (report)
        report->setToRecipients(QStringList{address});
    if (documentReport)
        setEMailDocumentBugReport(report);
    else
        setEMailBugReport(report);
}

void OVPreferences::setDictionaryEntry(const QString &key, const QString &entry, const QVariant &value)
{
    QVariantMap dictionary = dictionaryValueForKey(key);
    dictionary.insert(entry, value);
    setObject(dictionary, key);
}
