/*
 * Applies a dictionary of configuration texts to the preferences by walking a fixed table of rows.
 * Each row joins an external key to a function that makes the matching change, and small helpers
 * build these functions for text, flag, number and module settings.
 * importConfigurationDictionary() looks up each row's key, lets the row's Accepts value decide
 * whether the text may be used, and then runs the row. Control follows the table and not the
 * dictionary, so a key without a row is passed over silently, and where two rows touch the same
 * setting the later one is called last.
 */
#include "preferences/OVConfigurationImportTable.h"

#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"

#include <QSet>
#include <functional>
#include <vector>

namespace {

// Compares the stored type and does not ask whether the value could be converted. QVariant(true)
// and QVariant(5) are therefore refused although toString() would give a text for them.
bool ovImportIsConfigurationText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

// The recipient of the bug report or the document bug report; nothing while there is no report.
void ovImportApplyRecipient(OVPreferences &preferences, const QString &address, bool documentReport)
{
    // This is a copy, so the changed report has to be handed back through the setter. Without a
    // report the empty optional goes back unchanged, and the address is dropped.
    std::optional<OVEmailBugReport> report = documentReport ? preferences.eMailDocumentBugReport() : preferences.eMailBugReport();
    // The whole text becomes a single recipient; it is not split, so "a, b" would be one entry.
    if (report)
        report->setToRecipients(QStringList{address});
    if (documentReport)
        preferences.setEMailDocumentBugReport(report);
    else
        preferences.setEMailBugReport(report);
}

// One entry of a dictionary setting; a stored value that is no dictionary starts afresh.
void ovImportSetDictionaryEntry(OVPreferences &preferences, const QString &key, const QString &entry, const QVariant &value)
{
    // Reads, changes and writes back the whole dictionary, so entries other than the named one
    // survive. With {displayAsIcon: true} stored, setting helpText to "Help" leaves both entries
    // in place.
    const QVariant stored = preferences.objectForKey(key);
    QVariantMap dictionary = stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : QVariantMap();
    dictionary.insert(entry, value);
    preferences.setObject(dictionary, key);
}

// The rows reach the preferences through their public setters only.
struct OVConfigurationImportRows
{
    // Text refuses an empty string, so the setting keeps its value; AnyText lets the empty string
    // through to the setter. An empty "UserName" changes nothing, while an empty "OAuthPrompt"
    // calls setOAuthPrompt() with an empty text. Neither accepts a key that is missing or a value
    // that is not text.
    enum class Accepts { Text, AnyText };

    struct ImportRow
    {
        // Not copied, so it must point to text that lives as long as the table; the rows use
        // string literals.
        const char *externalKey;
        Accepts accepts;
        // Receives text that has already passed the Accepts test, and does any conversion itself.
        std::function<void(OVPreferences &, const QString &)> apply;
    };

    using P = OVPreferences;

    // For setters that take the text unchanged. The parameter type fixes the setter's signature,
    // so a setter for another type does not compile here and needs one of the other helpers.
    static ImportRow asIs(const char *key, void (P::*setter)(const QString &))
    {
        // The member pointer is captured by value because the row outlives this call.
        return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(v); }};
    }

    // The text is converted by the preferences' own boolFromText(), so all flag rows read their
    // text in the same way.
    static ImportRow boolean(const char *key, void (P::*setter)(bool))
    {
        return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(P::boolFromText(v)); }};
    }

    // For setters that take a qint64; number() below serves those that take a QVariant.
    static ImportRow integer(const char *key, void (P::*setter)(qint64))
    {
        return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(P::integerFromText(v)); }};
    }

    static ImportRow number(const char *key, void (P::*setter)(const QVariant &))
    {
        // The variant is built from the converted number, not from the text, so the setter
        // receives a numeric value.
        return {key, Accepts::Text, [setter](P &p, const QString &v) { (p.*setter)(QVariant(P::integerFromText(v))); }};
    }

    // The text goes to updateModuleStatus() unconverted, unlike in boolean(). The module name is
    // captured as a bare pointer and must therefore be a string literal or live equally long.
    static ImportRow moduleSwitch(const char *key, const char *moduleName)
    {
        return {key, Accepts::Text, [moduleName](P &p, const QString &v) {
                    p.updateModuleStatus(QString::fromLatin1(moduleName), v);
                }};
    }

    // Built on the first call and shared by later ones; C++ guarantees that this happens once even
    // when threads arrive together. The two rows of a repeated key read the same dictionary value,
    // so the second run applies it again after the rows in between. "IsPDFColorInvertingEnabled"
    // and "IsPDFColorsInvertingEnabled" are different keys with the same setter: if both are
    // given, the second spelling is applied last. Rows written out in braces need something the
    // helpers do not offer, such as AnyText or a change to one dictionary entry.
    static const std::vector<ImportRow> &table()
    {
        // The order matters: rows are applied one after the other, and five keys come twice.
        static const std::vector<ImportRow> rows = {
            asIs("UserName", &P::setUser),
            asIs("UserPassword", &P::setPassword),
            asIs("Tenant", &P::setTenant),
            asIs("DefaultServerUrl", &P::setDefaultServerUrl),
            boolean("TestingModeEnabled", &P::setIsTesting),
            {"EMailForBugReport", Accepts::Text, [](P &p, const QString &v) { ovImportApplyRecipient(p, v, false); }},
            {"EMailForDocumentBugReport", Accepts::Text, [](P &p, const QString &v) { ovImportApplyRecipient(p, v, true); }},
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
                 // Stored as a flag and not as text. It shares its dictionary with the help text
                 // row that follows, which is why both go through the merging helper instead of
                 // setting the key outright.
                 ovImportSetDictionaryEntry(p, QStringLiteral("helpButtonAppearance"), QStringLiteral("displayAsIcon"), P::boolFromText(v));
             }},
            {"HelpButtonText", Accepts::Text, [](P &p, const QString &v) {
                 // Keeps the displayAsIcon entry that the row before may just have written.
                 ovImportSetDictionaryEntry(p, QStringLiteral("helpButtonAppearance"), QStringLiteral("helpText"), v);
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
                 // As this row accepts any text, an empty value is converted and written too,
                 // whereas an empty value in a row made by boolean() leaves the setting alone.
                 p.setBool(P::boolFromText(v), QStringLiteral("logoutButtonAtHomeEnabled"));
             }},
            integer("DaysForConfirmation", &P::setDaysForConfirmation),
            {"DayThemeName", Accepts::Text, [](P &p, const QString &v) {
                 // Only the day entry changes. If the dictionary brings no night theme, the stored
                 // one stays.
                 ovImportSetDictionaryEntry(p, QStringLiteral("themes"), QStringLiteral("day"), v);
             }},
            {"NightThemeName", Accepts::Text, [](P &p, const QString &v) {
                 // Runs after the day row and reads back what that row stored, so giving both
                 // names leaves both in "themes".
                 ovImportSetDictionaryEntry(p, QStringLiteral("themes"), QStringLiteral("night"), v);
             }},
        };
        // The reference stays valid for the rest of the program, because the vector is static and
        // const.
        return rows;
    }
};

} // namespace

// Settings whose key is missing, empty where text is required, or not text keep their present
// value, with the alternate icon as the one exception. Rows take effect one by one and nothing is
// rolled back, so the preferences are partly updated while this runs.
void OVConfigurationImportTable::importConfigurationDictionary(OVPreferences &preferences, const QVariantMap &dictionary)
{
    // For this key, no usable value means no alternate icon: the name is cleared when the key is
    // missing, when its value is not text and when the text is empty.
    const QString alternateIconKey = QStringLiteral("AlternateAppIconName");
    // Keeps a key that has two rows from being logged twice. If "DaysForConfirmation" arrives as
    // the number 5, both of its rows skip it but one warning is written.
    QSet<QString> warned;
    for (const OVConfigurationImportRows::ImportRow &row : OVConfigurationImportRows::table()) {
        const QString key = QString::fromLatin1(row.externalKey);
        // A missing key gives an invalid QVariant, which fails both tests below and is skipped
        // without a warning. Lookup is case-sensitive, so the key must be spelled as in the table,
        // including those that begin with a small letter.
        const QVariant value = dictionary.value(key);
        // Starts as false for every row, so a row runs only if the text branch below allows it.
        bool accepted = false;
        // The warning names the key and leaves out the value, because some rows carry passwords
        // and keys that should not reach the log.
        if (value.isValid() && !ovImportIsConfigurationText(value)) {
            // Device management may deliver booleans or numbers; only text is read.
            if (!warned.contains(key))
                OVLog::warning(QStringLiteral("Configuration value of %1 is not text; skipped").arg(key));
            warned.insert(key);
        } else if (value.isValid()) {
            // The value is known to be text here, so toString() returns it as it is. A null
            // QString inside a valid variant counts as empty and is refused by a Text row.
            accepted = row.accepts == OVConfigurationImportRows::Accepts::AnyText || !value.toString().isEmpty();
        }
        // The clearing branch is tied to the key and not to the row's position, so the icon row
        // can move within the table without a change here.
        if (accepted)
            row.apply(preferences, value.toString());
        else if (key == alternateIconKey)
            preferences.setAlternateAppIconName(QString());
    }
}
