#include "preferences/OVPreferences.h"

#include "core/OVBundle.h"
#include "core/OVDateFormatter.h"
#include "core/OVPathUtilities.h"
#include "platform/files/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/foundation/OVSharedInstance.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/keychain/OVSecretStore.h"
#include "platform/logging/OVLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTimeZone>
#include <QUuid>

namespace {

// Internal keys whose values are secrets.
const QSet<QString> &secretKeys()
{
    static const QSet<QString> keys = {QStringLiteral("key_password"), QStringLiteral("accessToken"),
                                       QStringLiteral("refreshToken"), QStringLiteral("idToken"),
                                       QStringLiteral("peerStoreSharedKey")};
    return keys;
}

// External configuration keys whose values are secrets.
const QSet<QString> &secretConfigurationKeys()
{
    static const QSet<QString> keys = {QStringLiteral("UserPassword"), QStringLiteral("ServiceAccountPassword"),
                                       QStringLiteral("PeerStoreSharedKey")};
    return keys;
}

bool looksSecret(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("password|token|secret|sharedkey"),
                                            QRegularExpression::CaseInsensitiveOption);
    return secretKeys().contains(key) || secretConfigurationKeys().contains(key) || pattern.match(key).hasMatch();
}

QVariant redactedValue(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantMap)
        return OVPreferences::redactedConfiguration(value.toMap());
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list;
        for (const QVariant &entry : value.toList())
            list << redactedValue(entry);
        return list;
    }
    return value;
}

bool isText(const QVariant &value)
{
    return value.typeId() == QMetaType::QString;
}

const QString kModulesKey = QStringLiteral("Modules");
const QString kSoapNamespace = QStringLiteral("http://orvanta.com/services/");

} // namespace

OVPreferences *OVPreferences::sharedInstance()
{
    return OVSharedInstance<OVPreferences>::get([] {
        auto *preferences = new OVPreferences;
        // The first caller may be a worker thread; the object belongs with the application
        // before its creation steps connect it to the user defaults.
        OVSharedInstances::adoptMainThread(preferences);
        preferences->create();
        return preferences;
    });
}

void OVPreferences::resetSharedInstance()
{
    OVSharedInstance<OVPreferences>::reset();
}

OVPreferences::OVPreferences() = default;

void OVPreferences::create()
{
    // A store written by an older version may still hold secrets in the clear.
    moveSecretsOutOfStore();
    setupDefaultValuesInRootPlist();
    importGlobalDefaults();
    readAssetsZip();
    readMDMValues();
    moveSecretsOutOfStore();
    m_debugPreferencesEnabled.setValue(false);
    // The settings screen writes the store directly; a secret typed there must not stay in it.
    m_defaultsConnection = connect(defaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (isSecretKey(key))
            moveSecretOutOfStore(key);
    }, Qt::DirectConnection);
}

OVUserDefaults *OVPreferences::defaults() const
{
    return OVUserDefaults::standardUserDefaults();
}

// ---- Generic accessors ------------------------------------------------------------------------

QVariant OVPreferences::objectForKey(const QString &key) const
{
    if (isSecretKey(key)) {
        const QString value = secret(key);
        return value.isNull() ? QVariant() : QVariant(value);
    }
    return defaults()->objectForKey(key);
}

QString OVPreferences::stringForKey(const QString &key) const
{
    if (isSecretKey(key))
        return secret(key);
    const QVariant value = defaults()->objectForKey(key);
    if (!value.isValid())
        return QString();
    return value.toString();
}

bool OVPreferences::boolForKey(const QString &key) const
{
    return defaults()->boolForKey(key);
}

qint64 OVPreferences::integerForKey(const QString &key) const
{
    return defaults()->integerForKey(key);
}

double OVPreferences::doubleForKey(const QString &key) const
{
    return defaults()->doubleForKey(key);
}

void OVPreferences::store(const QVariant &value, const QString &key)
{
    if (isSecretKey(key)) {
        setSecret(value.isValid() ? value.toString() : QString(), key);
        return;
    }
    OVUserDefaults *store = defaults();
    // Every start re-applies the global file and the managed configuration; values that did not
    // change cost no file write.
    if (value.isValid()) {
        if (store->containsKey(key)) {
            const QVariant current = store->objectForKey(key);
            if (current.typeId() == value.typeId() && current == value)
                return;
        }
        store->setObject(value, key);
    } else {
        if (!store->containsKey(key))
            return;
        store->removeObjectForKey(key);
    }
    m_pendingSync = true;
    sync();
}

void OVPreferences::sync()
{
    if (m_deferSync > 0 || !m_pendingSync.exchange(false))
        return;
    if (!defaults()->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(defaults()->filePath()));
}

void OVPreferences::setObject(const QVariant &value, const QString &key)
{
    store(value, key);
}

void OVPreferences::setString(const QString &value, const QString &key)
{
    store(value.isNull() ? QVariant() : QVariant(value), key);
}

void OVPreferences::setBool(bool value, const QString &key) { store(value, key); }
void OVPreferences::setInteger(qint64 value, const QString &key) { store(value, key); }
void OVPreferences::setDouble(double value, const QString &key) { store(value, key); }
void OVPreferences::resetValueForKey(const QString &key) { store(QVariant(), key); }

QDateTime OVPreferences::dateValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QDateTime ? value.toDateTime() : QDateTime();
}

QVariantList OVPreferences::listValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList ? value.toList()
                                                                                                 : QVariantList();
}

QVariantMap OVPreferences::dictionaryValueForKey(const QString &key) const
{
    const QVariant value = defaults()->objectForKey(key);
    return value.typeId() == QMetaType::QVariantMap ? value.toMap() : QVariantMap();
}

// ---- Secrets ----------------------------------------------------------------------------------

bool OVPreferences::isSecretKey(const QString &key)
{
    return secretKeys().contains(key);
}

QString OVPreferences::secretServiceName()
{
    return QStringLiteral("com.orvanta.app.preferences");
}

QVariantMap OVPreferences::redactedConfiguration(const QVariantMap &dictionary)
{
    QVariantMap result;
    for (auto it = dictionary.cbegin(); it != dictionary.cend(); ++it)
        result.insert(it.key(), looksSecret(it.key()) ? QVariant(OVLog::redacted()) : redactedValue(it.value()));
    return result;
}

void OVPreferences::logMDMValues() const
{
    const std::optional<QVariantMap> managed = mdmDictionary();
    if (!managed) {
        OVLog::info(QStringLiteral("No MDM values found"));
        return;
    }
    const QJsonObject object = QJsonObject::fromVariantMap(redactedConfiguration(*managed));
    OVLog::info(QStringLiteral("MDM Values: %1").arg(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact))));
}

QString OVPreferences::secret(const QString &key) const
{
    {
        QMutexLocker lock(&m_mutex);
        if (m_unsavedSecrets.contains(key))
            return m_unsavedSecrets.value(key).toString();
    }
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    if (!secrets)
        return QString();
    OVError error;
    const std::optional<QByteArray> value = secrets->secret(secretServiceName(), key, &error);
    if (!value) {
        if (!error.domain().isEmpty())
            OVLog::error(QStringLiteral("The secret store could not read %1: %2").arg(key, error.description()));
        return QString();
    }
    return QString::fromUtf8(*value);
}

void OVPreferences::setSecret(const QString &value, const QString &key)
{
    OVSecretStore *secrets = OVSecretStore::sharedInstance();
    OVError error;
    bool stored = false;
    if (secrets) {
        stored = value.isNull() ? secrets->removeSecret(secretServiceName(), key, &error)
                                : secrets->setSecret(secretServiceName(), key, value.toUtf8(), &error);
    }
    QMutexLocker lock(&m_mutex);
    if (stored || value.isNull()) {
        m_unsavedSecrets.remove(key);
        if (!stored)
            OVLog::error(QStringLiteral("The secret store could not remove %1: %2").arg(key, error.description()));
        return;
    }
    // Keeping it for this run is better than losing the sign-in; it never goes to the settings file.
    OVLog::error(QStringLiteral("The secret store could not keep %1: %2").arg(key, error.description()));
    m_unsavedSecrets.insert(key, value);
}

void OVPreferences::moveSecretOutOfStore(const QString &key)
{
    if (!defaults()->containsKey(key))
        return;
    const QVariant value = defaults()->objectForKey(key);
    defaults()->removeObjectForKey(key);
    if (!defaults()->synchronize())
        OVLog::error(QStringLiteral("The settings could not be written to %1").arg(defaults()->filePath()));
    if (isText(value))
        setSecret(value.toString(), key);
    else
        OVLog::warning(QStringLiteral("Setting %1 is not text; removed from the settings file").arg(key));
}

void OVPreferences::moveSecretsOutOfStore()
{
    for (const QString &key : secretKeys())
        moveSecretOutOfStore(key);
}

QString OVPreferences::password() const { return secret(QStringLiteral("key_password")); }
void OVPreferences::setPassword(const QString &value) { setSecret(value, QStringLiteral("key_password")); }
QString OVPreferences::accessToken() const { return secret(QStringLiteral("accessToken")); }
void OVPreferences::setAccessToken(const QString &value) { setSecret(value, QStringLiteral("accessToken")); }
QString OVPreferences::refreshToken() const { return secret(QStringLiteral("refreshToken")); }
void OVPreferences::setRefreshToken(const QString &value) { setSecret(value, QStringLiteral("refreshToken")); }
QString OVPreferences::idToken() const { return secret(QStringLiteral("idToken")); }
void OVPreferences::setIdToken(const QString &value) { setSecret(value, QStringLiteral("idToken")); }
QString OVPreferences::peerStoreSharedKey() const { return secret(QStringLiteral("peerStoreSharedKey")); }

// ---- Configuration sources --------------------------------------------------------------------

std::optional<QVariantMap> OVPreferences::mdmDictionary() const
{
    return OVUserDefaults::managedConfiguration();
}

void OVPreferences::setupDefaultValuesInRootPlist()
{
    setupDefaultsForPlist(QStringLiteral("Root.plist"));
    sync();
}

void OVPreferences::setupDefaultsForPlist(const QString &fileName)
{
    if (!OVSafePath::isSafeComponent(fileName))
        return;
    const QString path = OVBundle::pathForResource(QStringLiteral("Settings.bundle/") + fileName);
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
        if (!isText(key) || key.toString().isEmpty()) {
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
    const QString path = OVBundle::pathForResource(QStringLiteral("OrvantaGlobal.plist"));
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
    const QString folder = isOrvanta20()
        ? OVPathUtilities::orvantaSystemFilesFolderPath() + QStringLiteral("/assets/configuration")
        : OVPathUtilities::orvantaResourcesFolderPath() + QStringLiteral("/configuration");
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
    const QVariant stored = defaults()->objectForKey(kModulesKey);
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
    setObject(modules, kModulesKey);
}

void OVPreferences::defaultsChanged(const OVNotification &)
{
}

// ---- Text readings ----------------------------------------------------------------------------

bool OVPreferences::boolFromText(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    while (i < n && text.at(i) == QLatin1Char('0'))
        ++i;
    if (i >= n)
        return false;
    const QChar c = text.at(i);
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t')
        || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

qint64 OVPreferences::integerFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return 0;
    bool ok = false;
    const qint64 value = match.captured(1).toLongLong(&ok);
    if (ok)
        return value;
    // Beyond the 64-bit range the reading saturates.
    return match.captured(1).startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                           : std::numeric_limits<qint64>::max();
}

double OVPreferences::doubleFromText(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?)"));
    const QRegularExpressionMatch match = pattern.match(text);
    return match.hasMatch() ? match.captured(1).toDouble() : 0.0;
}

// ---- Configuration import table ---------------------------------------------------------------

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
        if (value.isValid() && !isText(value)) {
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

// ---- Server and services ----------------------------------------------------------------------

QString OVPreferences::serverName() const
{
    QString server = lastValidServerUrl();
    if (server.isEmpty())
        server = defaultServerUrl();
    if (server.startsWith(QLatin1String("http://")))
        server.remove(QStringLiteral("http://"));
    if (server.startsWith(QLatin1String("https://")))
        server.remove(QStringLiteral("https://"));
    return server;
}

bool OVPreferences::isTesting() const
{
    const QString key = QStringLiteral("testing_productive_preference");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setIsTesting(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setIsTesting(bool value) { setBool(value, QStringLiteral("testing_productive_preference")); }
QString OVPreferences::stringForIsTesting() const { return isTesting() ? QStringLiteral("true") : QStringLiteral("false"); }
bool OVPreferences::isOrvanta20() const { return isOAuthEnabled(); }
void OVPreferences::setIsOrvanta20(bool value) { setBool(value, QStringLiteral("isOrvanta20")); }

qint64 OVPreferences::cdnSyncModeUserSetting() const
{
    const QString key = QStringLiteral("cdnSyncModeUserSetting");
    return defaults()->containsKey(key) ? integerForKey(key) : -1;
}

qint64 OVPreferences::syncMode() const
{
    const qint64 userSetting = cdnSyncModeUserSetting();
    return userSetting >= 0 ? userSetting : cdnSyncMode();
}

QString OVPreferences::iPadManagementServicePath() const
{
    return QStringLiteral("/OrvantaService/Services/OrvantaService-OrvantaServiceDomainService.svc/soap");
}

QString OVPreferences::iPadManagementServicePathNew() const
{
    return QStringLiteral("/OrvantaService/OrvantaService-OrvantaServiceDomainService.svc/soap");
}

QString OVPreferences::iPadManagementBriefingServicePath() const
{
    return QStringLiteral("/OrvantaService/Services/OrvantaService-BriefingServiceDomainService.svc/soap");
}

QString OVPreferences::eReportingServicePath() const
{
    return QStringLiteral("/eReportingService/Services/eReportingService-DomainServiceReports.svc/soap");
}

QString OVPreferences::iPadManagementContextPath() const { return kSoapNamespace + QStringLiteral("OrvantaServiceDomainServicesoap/"); }
QString OVPreferences::iPadManagementBriefingContextPath() const { return kSoapNamespace + QStringLiteral("BriefingServiceDomainServicesoap/"); }
QString OVPreferences::eReportingContextPath() const { return kSoapNamespace + QStringLiteral("DomainServiceReportssoap/"); }
QString OVPreferences::putDataRelativeUrl() const { return QStringLiteral("/OrvantaDownload/PutData"); }

QUrl OVPreferences::putDataAbsoluteUrl() const
{
    return QUrl(lastValidServerUrl() + putDataRelativeUrl());
}

QString OVPreferences::errorDomain() const { return OVError::appDomain(); }

QStringList OVPreferences::trustedHosts() const
{
    QStringList hosts;
    for (const QVariant &host : listValueForKey(QStringLiteral("trustedHosts"))) {
        if (isText(host) && !host.toString().isEmpty())
            hosts << host.toString();
    }
    return hosts;
}

QString OVPreferences::deviceId() const
{
    const QString key = QStringLiteral("deviceID");
    const QString stored = stringForKey(key);
    if (!stored.isEmpty())
        return stored;
    const QString generated = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const_cast<OVPreferences *>(this)->setString(generated, key);
    return generated;
}

QString OVPreferences::deviceName() const { return QSysInfo::machineHostName(); }

QString OVPreferences::deviceToken() const { return m_deviceToken.value(); }

void OVPreferences::setDeviceToken(const QString &value) { m_deviceToken.setValue(value); }

// ---- User session -----------------------------------------------------------------------------

QString OVPreferences::serviceUser() const { return m_serviceUser.value(); }

void OVPreferences::setServiceUser(const QString &value) { m_serviceUser.setValue(value); }

QString OVPreferences::servicePassword() const { return m_servicePassword.value(); }

void OVPreferences::setServicePassword(const QString &value) { m_servicePassword.setValue(value); }

QString OVPreferences::derivedOAuthURL(const QString &component) const
{
    const QString base = keycloakBaseURL();
    if (base.isEmpty())
        return QString();
    QUrl url(base);
    if (!url.isValid() || url.scheme().isEmpty())
        return QString();
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    url.setPath(path + component);
    return url.toString();
}

QString OVPreferences::oAuthAuthorizationURL() const { return derivedOAuthURL(QStringLiteral("auth")); }
void OVPreferences::setOAuthAuthorizationURL(const QString &value) { setString(value, QStringLiteral("oAuthAuthorizationURL")); }
QString OVPreferences::oAuthLogoutURL() const { return derivedOAuthURL(QStringLiteral("logout")); }
void OVPreferences::setOAuthLogoutURL(const QString &value) { setString(value, QStringLiteral("oAuthLogoutURL")); }
QString OVPreferences::oAuthTokenURL() const { return derivedOAuthURL(QStringLiteral("token")); }
void OVPreferences::setOAuthTokenURL(const QString &value) { setString(value, QStringLiteral("oAuthTokenURL")); }

bool OVPreferences::isPasscodeEnabled() const
{
    const QString userKey = QStringLiteral("isPasscodeEnabledU");
    if (defaults()->containsKey(userKey))
        return boolForKey(userKey);
    return boolForKey(QStringLiteral("isPasscodeEnabled"));
}

void OVPreferences::setIsPasscodeEnabled(bool value) { setBool(value, QStringLiteral("isPasscodeEnabled")); }

// ---- Synchronisation and server status --------------------------------------------------------

QDateTime OVPreferences::syncDateForKey(const QString &key) const
{
    const QVariant stored = defaults()->objectForKey(key);
    if (stored.typeId() == QMetaType::QString)
        return OVDateFormatter::utcDateTimeFormatter().parse(stored.toString());
    return stored.typeId() == QMetaType::QDateTime ? stored.toDateTime() : QDateTime();
}

QDateTime OVPreferences::synchronizeLastSuccessfulSyncDate() const { return syncDateForKey(QStringLiteral("SynchronizeLastSuccessfulSyncDate")); }

void OVPreferences::setSynchronizeLastSuccessfulSyncDate(const QDateTime &value)
{
    setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("SynchronizeLastSuccessfulSyncDate"));
}

QDateTime OVPreferences::synchronizeLastSyncFinishDate() const { return syncDateForKey(QStringLiteral("OVSynchronize_lastSyncDate")); }

void OVPreferences::setSynchronizeLastSyncFinishDate(const QDateTime &value)
{
    setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("OVSynchronize_lastSyncDate"));
}

QString OVPreferences::boxssid() const { return m_boxssid.value(); }

void OVPreferences::setBoxssid(const QString &value) { m_boxssid.setValue(value); }

// ---- Device-to-device transfer and peer-to-peer store -----------------------------------------

bool OVPreferences::tcpModeEnabled() const
{
    const QString key = QStringLiteral("tcpModeEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setTcpModeEnabled(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setTcpModeEnabled(bool value) { setBool(value, QStringLiteral("tcpModeEnabled")); }

bool OVPreferences::multiPeerModeEnabled() const
{
    const QString key = QStringLiteral("multiPeerModeEnabled");
    if (defaults()->containsKey(key) || peerStoreEnabled())
        return boolForKey(key);
    const_cast<OVPreferences *>(this)->setMultiPeerModeEnabled(true);
    return true;
}

void OVPreferences::setMultiPeerModeEnabled(bool value) { setBool(value, QStringLiteral("multiPeerModeEnabled")); }

bool OVPreferences::transferringDataViaProtocolMessageEnabled() const
{
    const QString key = QStringLiteral("transferringDataViaProtocolMessageEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setTransferringDataViaProtocolMessageEnabled(false);
        return false;
    }
    return integerForKey(key) != 0;
}

void OVPreferences::setTransferringDataViaProtocolMessageEnabled(bool value)
{
    setBool(value, QStringLiteral("transferringDataViaProtocolMessageEnabled"));
}

bool OVPreferences::peerStoreEnabled() const
{
    const QString key = QStringLiteral("peerStoreEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setPeerStoreEnabled(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setPeerStoreEnabled(bool value) { setBool(value, QStringLiteral("peerStoreEnabled")); }

bool OVPreferences::peerStoreChatEnabled() const
{
    const QString key = QStringLiteral("peerStoreChatEnabled");
    return defaults()->containsKey(key) && boolForKey(key);
}

// ---- Diagnostics ------------------------------------------------------------------------------

std::optional<OVEmailBugReport> OVPreferences::bugReportForKey(const QString &key) const
{
    const QVariantMap stored = dictionaryValueForKey(key);
    if (stored.isEmpty())
        return std::nullopt;
    return OVEmailBugReport(stored);
}

void OVPreferences::setBugReportForKey(const std::optional<OVEmailBugReport> &report, const QString &key)
{
    setObject(report ? QVariant(report->dictionaryFromEmailBugReport()) : QVariant(), key);
}

std::optional<OVEmailBugReport> OVPreferences::eMailBugReport() const { return bugReportForKey(QStringLiteral("eMailBugReport")); }

void OVPreferences::setEMailBugReport(const std::optional<OVEmailBugReport> &report)
{
    setBugReportForKey(report, QStringLiteral("eMailBugReport"));
}

std::optional<OVEmailBugReport> OVPreferences::eMailDocumentBugReport() const
{
    return bugReportForKey(QStringLiteral("eMailDocumentBugReport"));
}

void OVPreferences::setEMailDocumentBugReport(const std::optional<OVEmailBugReport> &report)
{
    setBugReportForKey(report, QStringLiteral("eMailDocumentBugReport"));
}

bool OVPreferences::debugPreferencesEnabled() const { return m_debugPreferencesEnabled.value(); }

void OVPreferences::setDebugPreferencesEnabled(bool value) { m_debugPreferencesEnabled.setValue(value); }

// ---- Documentation, confirmation, briefings ---------------------------------------------------

bool OVPreferences::ftsEnabled() const
{
    const QString key = QStringLiteral("ftsEnabled");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setFtsEnabled(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setFtsEnabled(bool value) { setBool(value, QStringLiteral("ftsEnabled")); }
bool OVPreferences::isFTSEnabled() const { return ftsEnabled() && fullTextSearchEnabled(); }

QVariant OVPreferences::versionCountToStore() const
{
    const QVariant stored = defaults()->objectForKey(QStringLiteral("versionCountToStore"));
    return stored.isValid() ? stored : QVariant(qint64(1));
}

void OVPreferences::setVersionCountToStore(const QVariant &value) { setObject(value, QStringLiteral("versionCountToStore")); }

bool OVPreferences::keepBookmarks() const
{
    const QString key = QStringLiteral("keepBookmarks");
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setKeepBookmarks(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setKeepBookmarks(bool value) { setBool(value, QStringLiteral("keepBookmarks")); }
qint64 OVPreferences::confirmInterval() const { return integerForKey(QStringLiteral("confirmInterval")) * 60; }

bool OVPreferences::showBriefingPDFInQuicklook() const
{
    const QString key = QStringLiteral("showBriefingPDFInQuicklook");
    return defaults()->containsKey(key) && boolForKey(key);
}

void OVPreferences::setShowBriefingPDFInQuicklook(bool value) { setBool(value, QStringLiteral("showBriefingPDFInQuicklook")); }

// ---- Transfer area ----------------------------------------------------------------------------

bool OVPreferences::isOneDriveEnabled() const
{
    if (!trasferOneDriveEnabled())
        return false;
    const QString key = QStringLiteral("trasferOneDriveEnabledUserDefaults");
    return defaults()->containsKey(key) ? boolForKey(key) : true;
}

QString OVPreferences::boeingOPTFile() const { return QStringLiteral("output.txt"); }
QString OVPreferences::boeingOPTFolderInTransfer() const { return QStringLiteral("com.orvanta.performance.takeoff"); }
QString OVPreferences::ePerfTxtFile() const { return QStringLiteral("output.txt"); }
QString OVPreferences::ePerfJSONFile() const { return QStringLiteral("output.json"); }
QString OVPreferences::ePerfFolderInTransfer() const { return QStringLiteral("com.orvanta.performance.eperf"); }

// ---- Device behaviour -------------------------------------------------------------------------

bool OVPreferences::appGoesIdleDuringCharging() const
{
    const QString key = QStringLiteral("appGoesIdleDuringCharging");
    return defaults()->containsKey(key) ? boolForKey(key) : true;
}

void OVPreferences::setAppGoesIdleDuringCharging(bool value) { setBool(value, QStringLiteral("appGoesIdleDuringCharging")); }

bool OVPreferences::sleepMode() const
{
    const QString key = QStringLiteral("sleepMode");
    return defaults()->containsKey(key) ? boolForKey(key) : true;
}

void OVPreferences::setSleepMode(bool value) { setBool(value, QStringLiteral("sleepMode")); }

// ---- Plain settings ---------------------------------------------------------------------------

// Server and services

QString OVPreferences::defaultServerUrl() const { return stringForKey(QStringLiteral("server_address_preference")); }
void OVPreferences::setDefaultServerUrl(const QString &value) { setString(value, QStringLiteral("server_address_preference")); }
QString OVPreferences::lastValidServerUrl() const { return stringForKey(QStringLiteral("lastValidServerUrl")); }
void OVPreferences::setLastValidServerUrl(const QString &value) { setString(value, QStringLiteral("lastValidServerUrl")); }
QString OVPreferences::tenant() const { return stringForKey(QStringLiteral("key_tenant")); }
void OVPreferences::setTenant(const QString &value) { setString(value, QStringLiteral("key_tenant")); }
bool OVPreferences::tenantEnabled() const { return boolForKey(QStringLiteral("tenantEnabled")); }
QString OVPreferences::backendVersion() const { return stringForKey(QStringLiteral("backendVersion")); }
void OVPreferences::setBackendVersion(const QString &value) { setString(value, QStringLiteral("backendVersion")); }
qint64 OVPreferences::cdnSyncMode() const { return integerForKey(QStringLiteral("cdnSyncMode")); }
void OVPreferences::setCdnSyncMode(qint64 value) { setInteger(value, QStringLiteral("cdnSyncMode")); }

// User session and authentication

QString OVPreferences::user() const { return stringForKey(QStringLiteral("key_user")); }
void OVPreferences::setUser(const QString &value) { setString(value, QStringLiteral("key_user")); }
bool OVPreferences::canChangeUser() const { return boolForKey(QStringLiteral("canChangeUser")); }
void OVPreferences::setCanChangeUser(bool value) { setBool(value, QStringLiteral("canChangeUser")); }
bool OVPreferences::isOAuthEnabled() const { return boolForKey(QStringLiteral("isOAuthEnabled")); }
void OVPreferences::setIsOAuthEnabled(bool value) { setBool(value, QStringLiteral("isOAuthEnabled")); }
bool OVPreferences::isKeycloakAuthEnabled() const { return boolForKey(QStringLiteral("isKeycloakAuthEnabled")); }
void OVPreferences::setIsKeycloakAuthEnabled(bool value) { setBool(value, QStringLiteral("isKeycloakAuthEnabled")); }
QString OVPreferences::oAuthAuthority() const { return stringForKey(QStringLiteral("oAuthAuthority")); }
void OVPreferences::setOAuthAuthority(const QString &value) { setString(value, QStringLiteral("oAuthAuthority")); }
QString OVPreferences::oAuthResource() const { return stringForKey(QStringLiteral("oAuthResource")); }
void OVPreferences::setOAuthResource(const QString &value) { setString(value, QStringLiteral("oAuthResource")); }
QString OVPreferences::oAuthClientID() const { return stringForKey(QStringLiteral("oAuthClientID")); }
void OVPreferences::setOAuthClientID(const QString &value) { setString(value, QStringLiteral("oAuthClientID")); }
QString OVPreferences::oAuthRedirectURL() const { return stringForKey(QStringLiteral("oAuthRedirectURL")); }
void OVPreferences::setOAuthRedirectURL(const QString &value) { setString(value, QStringLiteral("oAuthRedirectURL")); }
QString OVPreferences::oAuthPrompt() const { return stringForKey(QStringLiteral("oAuthPrompt")); }
void OVPreferences::setOAuthPrompt(const QString &value) { setString(value, QStringLiteral("oAuthPrompt")); }
QString OVPreferences::keycloakBaseURL() const { return stringForKey(QStringLiteral("keycloakBaseURL")); }
void OVPreferences::setKeycloakBaseURL(const QString &value) { setString(value, QStringLiteral("keycloakBaseURL")); }
QString OVPreferences::signedInUser() const { return stringForKey(QStringLiteral("signedInUser")); }
void OVPreferences::setSignedInUser(const QString &value) { setString(value, QStringLiteral("signedInUser")); }
QString OVPreferences::signedInUserGUID() const { return stringForKey(QStringLiteral("signedInUserGUID")); }
void OVPreferences::setSignedInUserGUID(const QString &value) { setString(value, QStringLiteral("signedInUserGUID")); }
double OVPreferences::passcodeReuseDuration() const { return doubleForKey(QStringLiteral("passcodeReuseDuration")); }
void OVPreferences::setPasscodeReuseDuration(double value) { setDouble(value, QStringLiteral("passcodeReuseDuration")); }
QDateTime OVPreferences::successfullPassodeAuthenticationDate() const { return dateValueForKey(QStringLiteral("successfullPassodeAuthenticationDate")); }
void OVPreferences::setSuccessfullPassodeAuthenticationDate(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("successfullPassodeAuthenticationDate")); }
qint64 OVPreferences::loginActionOnLongTapSeconds() const { return integerForKey(QStringLiteral("loginActionOnLongTapSeconds")); }
bool OVPreferences::logoutButtonAtHomeEnabled() const { return boolForKey(QStringLiteral("logoutButtonAtHomeEnabled")); }
qint64 OVPreferences::latestReleaseID() const { return integerForKey(QStringLiteral("latestReleaseID")); }
void OVPreferences::setLatestReleaseID(qint64 value) { setInteger(value, QStringLiteral("latestReleaseID")); }

// Modules and tabs

QVariantList OVPreferences::availableModules() const { return listValueForKey(QStringLiteral("Modules")); }
void OVPreferences::setAvailableModules(const QVariantList &value) { setObject(value, QStringLiteral("Modules")); }
bool OVPreferences::allowsHidingTabs() const { return boolForKey(QStringLiteral("allowsHidingTabs")); }
bool OVPreferences::allowHidingTabs() const { return boolForKey(QStringLiteral("allowHidingTabs")); }
void OVPreferences::setAllowHidingTabs(bool value) { setBool(value, QStringLiteral("allowHidingTabs")); }
bool OVPreferences::shouldSwitchToWebInterfaceTabAfterSynchronization() const { return boolForKey(QStringLiteral("shouldSwitchToWebInterfaceTabAfterSynchronization")); }
bool OVPreferences::shouldSwitchToWebLinksAfterSynchronization() const { return boolForKey(QStringLiteral("shouldSwitchToWebLinksAfterSynchronization")); }
void OVPreferences::setShouldSwitchToWebLinksAfterSynchronization(bool value) { setBool(value, QStringLiteral("shouldSwitchToWebLinksAfterSynchronization")); }
bool OVPreferences::newsticker20Enabled() const { return boolForKey(QStringLiteral("newsticker20Enabled")); }
void OVPreferences::setNewsticker20Enabled(bool value) { setBool(value, QStringLiteral("newsticker20Enabled")); }

// Synchronisation, server status and automated tasks

bool OVPreferences::checkServerStatusEnabled() const { return boolForKey(QStringLiteral("checkServerStatusEnabled")); }
void OVPreferences::setCheckServerStatusEnabled(bool value) { setBool(value, QStringLiteral("checkServerStatusEnabled")); }
qint64 OVPreferences::checkStatusIntervalMinutes() const { return integerForKey(QStringLiteral("checkStatusIntervalMinutes")); }
void OVPreferences::setCheckStatusIntervalMinutes(qint64 value) { setInteger(value, QStringLiteral("checkStatusIntervalMinutes")); }
qint64 OVPreferences::checkServerStatusNewBriefingCount() const { return integerForKey(QStringLiteral("checkServerStatusNewBriefingCount")); }
void OVPreferences::setCheckServerStatusNewBriefingCount(qint64 value) { setInteger(value, QStringLiteral("checkServerStatusNewBriefingCount")); }
QDateTime OVPreferences::synchronizeLastSyncStartDate() const { return dateValueForKey(QStringLiteral("OVSynchronize_lastSyncStartDate")); }
void OVPreferences::setSynchronizeLastSyncStartDate(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("OVSynchronize_lastSyncStartDate")); }
qint64 OVPreferences::synchronizeLastSyncState() const { return integerForKey(QStringLiteral("OVSynchronizeLastSyncState")); }
void OVPreferences::setSynchronizeLastSyncState(qint64 value) { setInteger(value, QStringLiteral("OVSynchronizeLastSyncState")); }
qint64 OVPreferences::briefingSyncLastSyncState() const { return integerForKey(QStringLiteral("briefingSyncLastSyncState")); }
void OVPreferences::setBriefingSyncLastSyncState(qint64 value) { setInteger(value, QStringLiteral("briefingSyncLastSyncState")); }
bool OVPreferences::isEnvironmentVarsAutomatedSyncEnabled() const { return boolForKey(QStringLiteral("isEnvironmentVarsAutomatedSyncEnabled")); }
void OVPreferences::setIsEnvironmentVarsAutomatedSyncEnabled(bool value) { setBool(value, QStringLiteral("isEnvironmentVarsAutomatedSyncEnabled")); }
bool OVPreferences::automatedSyncWarningsEnabled() const { return boolForKey(QStringLiteral("automatedSyncWarningsEnabled")); }
qint64 OVPreferences::timeIntervalForMenuXMLDownloadAutomatedSync() const { return integerForKey(QStringLiteral("timeIntervalForMenuXMLDownloadAutomatedSync")); }
void OVPreferences::setTimeIntervalForMenuXMLDownloadAutomatedSync(qint64 value) { setInteger(value, QStringLiteral("timeIntervalForMenuXMLDownloadAutomatedSync")); }
QDateTime OVPreferences::menuXMLDownloadTimeStamp() const { return dateValueForKey(QStringLiteral("menuXMLDownloadTimeStamp")); }
void OVPreferences::setMenuXMLDownloadTimeStamp(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("menuXMLDownloadTimeStamp")); }
bool OVPreferences::isPrioritySyncEnabled() const { return boolForKey(QStringLiteral("isPrioritySyncEnabled")); }
void OVPreferences::setIsPrioritySyncEnabled(bool value) { setBool(value, QStringLiteral("isPrioritySyncEnabled")); }
bool OVPreferences::isPriorityModuleBriefing() const { return boolForKey(QStringLiteral("isPriorityModuleBriefing")); }
void OVPreferences::setIsPriorityModuleBriefing(bool value) { setBool(value, QStringLiteral("isPriorityModuleBriefing")); }
QVariantList OVPreferences::priorityModules() const { return listValueForKey(QStringLiteral("priorityModules")); }
bool OVPreferences::uploadEFormsImmediately() const { return boolForKey(QStringLiteral("uploadEFormsImmediately")); }
void OVPreferences::setUploadEFormsImmediately(bool value) { setBool(value, QStringLiteral("uploadEFormsImmediately")); }
bool OVPreferences::uploadBriefingsImmediately() const { return boolForKey(QStringLiteral("uploadBriefingsImmediately")); }
void OVPreferences::setUploadBriefingsImmediately(bool value) { setBool(value, QStringLiteral("uploadBriefingsImmediately")); }
bool OVPreferences::isConfirmImmediately() const { return boolForKey(QStringLiteral("isConfirmImmediately")); }
void OVPreferences::setIsConfirmImmediately(bool value) { setBool(value, QStringLiteral("isConfirmImmediately")); }
bool OVPreferences::pushNotificationsEnabled() const { return boolForKey(QStringLiteral("pushNotificationsEnabled")); }
void OVPreferences::setPushNotificationsEnabled(bool value) { setBool(value, QStringLiteral("pushNotificationsEnabled")); }

// Device-to-device transfer and peer-to-peer store

bool OVPreferences::peerStorePDFSyncEnabled() const { return boolForKey(QStringLiteral("peerStorePDFSyncEnabled")); }
QString OVPreferences::peerStoreAppID() const { return stringForKey(QStringLiteral("peerStoreAppID")); }
QString OVPreferences::lastConnectedPeerID() const { return stringForKey(QStringLiteral("lastConnectedPeerID")); }
void OVPreferences::setLastConnectedPeerID(const QString &value) { setString(value, QStringLiteral("lastConnectedPeerID")); }
bool OVPreferences::shouldReconnectOnStart() const { return boolForKey(QStringLiteral("shouldReconnectOnStart")); }
void OVPreferences::setShouldReconnectOnStart(bool value) { setBool(value, QStringLiteral("shouldReconnectOnStart")); }

// Diagnostics and reporting

bool OVPreferences::verboseLogging() const { return boolForKey(QStringLiteral("verboseLogging")); }
void OVPreferences::setVerboseLogging(bool value) { setBool(value, QStringLiteral("verboseLogging")); }
bool OVPreferences::sendStatisticsToServerEnabled() const { return boolForKey(QStringLiteral("sendStatisticsToServerEnabled")); }
void OVPreferences::setSendStatisticsToServerEnabled(bool value) { setBool(value, QStringLiteral("sendStatisticsToServerEnabled")); }
QString OVPreferences::crashReporterDataSourceName() const { return stringForKey(QStringLiteral("crashReporterDataSourceName")); }
QString OVPreferences::eMailBugReportSubject() const { return stringForKey(QStringLiteral("eMailBugReportSubject")); }
void OVPreferences::setEMailBugReportSubject(const QString &value) { setString(value, QStringLiteral("eMailBugReportSubject")); }
QString OVPreferences::eMailDocumentBugReportSubject() const { return stringForKey(QStringLiteral("eMailDocumentBugReportSubject")); }
void OVPreferences::setEMailDocumentBugReportSubject(const QString &value) { setString(value, QStringLiteral("eMailDocumentBugReportSubject")); }

// Documentation and full-text search

bool OVPreferences::fullTextSearchEnabled() const { return boolForKey(QStringLiteral("fullTextSearchEnabled")); }
bool OVPreferences::showIndexedDocumentsInfo() const { return boolForKey(QStringLiteral("showIndexedDocumentsInfo")); }
void OVPreferences::setShowIndexedDocumentsInfo(bool value) { setBool(value, QStringLiteral("showIndexedDocumentsInfo")); }
bool OVPreferences::documentLastSearchResultsEnabled() const { return boolForKey(QStringLiteral("documentLastSearchResultsEnabled")); }
QVariant OVPreferences::backupDocumentsDays() const { return objectForKey(QStringLiteral("backupDocumentsDays")); }
void OVPreferences::setBackupDocumentsDays(const QVariant &value) { setObject(value, QStringLiteral("backupDocumentsDays")); }
QVariant OVPreferences::markModifiedDays() const { return objectForKey(QStringLiteral("markDays")); }
void OVPreferences::setMarkModifiedDays(const QVariant &value) { setObject(value, QStringLiteral("markDays")); }
QVariant OVPreferences::markDownloadedDays() const { return objectForKey(QStringLiteral("markDownloadedDays")); }
void OVPreferences::setMarkDownloadedDays(const QVariant &value) { setObject(value, QStringLiteral("markDownloadedDays")); }
bool OVPreferences::markNewOnRevisionChange() const { return boolForKey(QStringLiteral("markNewOnRevisionChange")); }
void OVPreferences::setMarkNewOnRevisionChange(bool value) { setBool(value, QStringLiteral("markNewOnRevisionChange")); }
bool OVPreferences::markReadWhenOpened() const { return boolForKey(QStringLiteral("markReadWhenOpened")); }
void OVPreferences::setMarkReadWhenOpened(bool value) { setBool(value, QStringLiteral("markReadWhenOpened")); }
bool OVPreferences::documentDownloadPriorityEnabled() const { return boolForKey(QStringLiteral("documentDownloadPriorityEnabled")); }
void OVPreferences::setDocumentDownloadPriorityEnabled(bool value) { setBool(value, QStringLiteral("documentDownloadPriorityEnabled")); }
bool OVPreferences::isQRCodeEnabled() const { return boolForKey(QStringLiteral("isQRCodeEnabled")); }
void OVPreferences::setIsQRCodeEnabled(bool value) { setBool(value, QStringLiteral("isQRCodeEnabled")); }
QString OVPreferences::memoFolderName() const { return stringForKey(QStringLiteral("memoFolderName")); }
void OVPreferences::setMemoFolderName(const QString &value) { setString(value, QStringLiteral("memoFolderName")); }
QString OVPreferences::noticesFolderName() const { return stringForKey(QStringLiteral("noticesFolderName")); }
void OVPreferences::setNoticesFolderName(const QString &value) { setString(value, QStringLiteral("noticesFolderName")); }
QVariantList OVPreferences::documentCellTimestamps() const { return listValueForKey(QStringLiteral("documentCellTimestamps")); }

// Read confirmation

bool OVPreferences::isForceConfirmation() const { return boolForKey(QStringLiteral("forceConfirmation")); }
bool OVPreferences::forceDocumentConfirmation() const { return boolForKey(QStringLiteral("forceDocumentConfirmation")); }
void OVPreferences::setForceDocumentConfirmation(bool value) { setBool(value, QStringLiteral("forceDocumentConfirmation")); }
bool OVPreferences::canConfirmAfterReading() const { return boolForKey(QStringLiteral("canConfirmAfterReading")); }
void OVPreferences::setCanConfirmAfterReading(bool value) { setBool(value, QStringLiteral("canConfirmAfterReading")); }
QVariantMap OVPreferences::confirmationTextDictionary() const { return dictionaryValueForKey(QStringLiteral("confirmationTextDictionary")); }
qint64 OVPreferences::confirmationType() const { return integerForKey(QStringLiteral("confirmationType")); }
qint64 OVPreferences::daysForConfirmation() const { return integerForKey(QStringLiteral("daysForConfirmation")); }
void OVPreferences::setDaysForConfirmation(qint64 value) { setInteger(value, QStringLiteral("daysForConfirmation")); }

// Briefings

QString OVPreferences::recentBriefingTitle() const { return stringForKey(QStringLiteral("recentBriefingTitle")); }
QString OVPreferences::recentBriefingsTitle() const { return stringForKey(QStringLiteral("recentBriefingsTitle")); }
void OVPreferences::setRecentBriefingsTitle(const QString &value) { setString(value, QStringLiteral("recentBriefingsTitle")); }
QString OVPreferences::masterUserTitle() const { return stringForKey(QStringLiteral("masterUserTitle")); }
void OVPreferences::setMasterUserTitle(const QString &value) { setString(value, QStringLiteral("masterUserTitle")); }
QString OVPreferences::nonMasterUserTitle() const { return stringForKey(QStringLiteral("nonMasterUserTitle")); }
void OVPreferences::setNonMasterUserTitle(const QString &value) { setString(value, QStringLiteral("nonMasterUserTitle")); }
QString OVPreferences::failoverCopyTitle() const { return stringForKey(QStringLiteral("failoverCopyTitle")); }
void OVPreferences::setFailoverCopyTitle(const QString &value) { setString(value, QStringLiteral("failoverCopyTitle")); }
QString OVPreferences::forceFailoverTitle() const { return stringForKey(QStringLiteral("forceFailoverTitle")); }
void OVPreferences::setForceFailoverTitle(const QString &value) { setString(value, QStringLiteral("forceFailoverTitle")); }
bool OVPreferences::showSendEffForTroubleshootingAction() const { return boolForKey(QStringLiteral("showSendEffForTroubleshootingAction")); }
void OVPreferences::setShowSendEffForTroubleshootingAction(bool value) { setBool(value, QStringLiteral("showSendEffForTroubleshootingAction")); }
bool OVPreferences::showForceFailoverAction() const { return boolForKey(QStringLiteral("showForceFailoverAction")); }
void OVPreferences::setShowForceFailoverAction(bool value) { setBool(value, QStringLiteral("showForceFailoverAction")); }
bool OVPreferences::showRollbackActivationAction() const { return boolForKey(QStringLiteral("showRollbackActivationAction")); }
void OVPreferences::setShowRollbackActivationAction(bool value) { setBool(value, QStringLiteral("showRollbackActivationAction")); }
bool OVPreferences::shouldDisplayBriefingDefinition() const { return boolForKey(QStringLiteral("shouldDisplayBriefingDefinition")); }
void OVPreferences::setShouldDisplayBriefingDefinition(bool value) { setBool(value, QStringLiteral("shouldDisplayBriefingDefinition")); }
bool OVPreferences::shouldDisplayBriefingDefinitionInCell() const { return boolForKey(QStringLiteral("shouldDisplayBriefingDefinitionInCell")); }
void OVPreferences::setShouldDisplayBriefingDefinitionInCell(bool value) { setBool(value, QStringLiteral("shouldDisplayBriefingDefinitionInCell")); }
bool OVPreferences::briefingSigningEnabled() const { return boolForKey(QStringLiteral("briefingSigningEnabled")); }
void OVPreferences::setBriefingSigningEnabled(bool value) { setBool(value, QStringLiteral("briefingSigningEnabled")); }
QString OVPreferences::ofpVersionWarningMessage() const { return stringForKey(QStringLiteral("ofpVersionWarningMessage")); }
void OVPreferences::setOfpVersionWarningMessage(const QString &value) { setString(value, QStringLiteral("ofpVersionWarningMessage")); }
bool OVPreferences::compareOFPVersionBeforeBriefingMerge() const { return boolForKey(QStringLiteral("compareOFPVersionBeforeBriefingMerge")); }
void OVPreferences::setCompareOFPVersionBeforeBriefingMerge(bool value) { setBool(value, QStringLiteral("compareOFPVersionBeforeBriefingMerge")); }
bool OVPreferences::isBriefingUploadWithTLC() const { return boolForKey(QStringLiteral("isBriefingUploadWithTLC")); }
void OVPreferences::setIsBriefingUploadWithTLC(bool value) { setBool(value, QStringLiteral("isBriefingUploadWithTLC")); }
bool OVPreferences::syncBriefingLoadsheet() const { return boolForKey(QStringLiteral("syncBriefingLoadsheet")); }
void OVPreferences::setSyncBriefingLoadsheet(bool value) { setBool(value, QStringLiteral("syncBriefingLoadsheet")); }
bool OVPreferences::removeBriefingsFromViewEnabled() const { return boolForKey(QStringLiteral("removeBriefingsFromViewEnabled")); }
void OVPreferences::setRemoveBriefingsFromViewEnabled(bool value) { setBool(value, QStringLiteral("removeBriefingsFromViewEnabled")); }
QVariant OVPreferences::removeBriefingsDays() const { return objectForKey(QStringLiteral("removeBriefingsDays")); }
bool OVPreferences::displayBriefingUUpdatesSeparately() const { return boolForKey(QStringLiteral("displayBriefingUUpdatesSeparately")); }
void OVPreferences::setDisplayBriefingUUpdatesSeparately(bool value) { setBool(value, QStringLiteral("displayBriefingUUpdatesSeparately")); }
QString OVPreferences::briefingViewerTheme() const { return stringForKey(QStringLiteral("briefingViewerTheme")); }
void OVPreferences::setBriefingViewerTheme(const QString &value) { setString(value, QStringLiteral("briefingViewerTheme")); }
QString OVPreferences::briefingsCurrentView() const { return stringForKey(QStringLiteral("briefingsCurrentView")); }
void OVPreferences::setBriefingsCurrentView(const QString &value) { setString(value, QStringLiteral("briefingsCurrentView")); }
qint64 OVPreferences::recentBriefingsFilter() const { return integerForKey(QStringLiteral("recentBriefingsFilter")); }
void OVPreferences::setRecentBriefingsFilter(qint64 value) { setInteger(value, QStringLiteral("recentBriefingsFilter")); }
qint64 OVPreferences::currentBriefingFilter() const { return integerForKey(QStringLiteral("currentBriefingFilter")); }
void OVPreferences::setCurrentBriefingFilter(qint64 value) { setInteger(value, QStringLiteral("currentBriefingFilter")); }

// eForms

bool OVPreferences::eFormsActionsAvailable() const { return boolForKey(QStringLiteral("eFormsActionsAvailable")); }
void OVPreferences::setEFormsActionsAvailable(bool value) { setBool(value, QStringLiteral("eFormsActionsAvailable")); }
bool OVPreferences::eFormActionExportPdfEnabled() const { return boolForKey(QStringLiteral("eFormActionExportPdfEnabled")); }
void OVPreferences::setEFormActionExportPdfEnabled(bool value) { setBool(value, QStringLiteral("eFormActionExportPdfEnabled")); }
bool OVPreferences::eFormActionSendPdfEnabled() const { return boolForKey(QStringLiteral("eFormActionSendPdfEnabled")); }
void OVPreferences::setEFormActionSendPdfEnabled(bool value) { setBool(value, QStringLiteral("eFormActionSendPdfEnabled")); }
bool OVPreferences::eFormActionExportERPEnabled() const { return boolForKey(QStringLiteral("eFormActionExportERPEnabled")); }
void OVPreferences::setEFormActionExportERPEnabled(bool value) { setBool(value, QStringLiteral("eFormActionExportERPEnabled")); }
bool OVPreferences::eFormActionSendERPEnabled() const { return boolForKey(QStringLiteral("eFormActionSendERPEnabled")); }
void OVPreferences::setEFormActionSendERPEnabled(bool value) { setBool(value, QStringLiteral("eFormActionSendERPEnabled")); }
bool OVPreferences::eFormActionPrintEnabled() const { return boolForKey(QStringLiteral("eFormActionPrintEnabled")); }
void OVPreferences::setEFormActionPrintEnabled(bool value) { setBool(value, QStringLiteral("eFormActionPrintEnabled")); }
QVariantList OVPreferences::eformsCellFileInfos() const { return listValueForKey(QStringLiteral("eformCellFileInfo")); }
QString OVPreferences::eFormsCurrentView() const { return stringForKey(QStringLiteral("eFormsCurrentView")); }
void OVPreferences::setEFormsCurrentView(const QString &value) { setString(value, QStringLiteral("eFormsCurrentView")); }

// Transfer area and web links

bool OVPreferences::transferImportEnabled() const { return boolForKey(QStringLiteral("transferImportEnabled")); }
void OVPreferences::setTransferImportEnabled(bool value) { setBool(value, QStringLiteral("transferImportEnabled")); }
bool OVPreferences::transferExportEnabled() const { return boolForKey(QStringLiteral("transferExportEnabled")); }
void OVPreferences::setTransferExportEnabled(bool value) { setBool(value, QStringLiteral("transferExportEnabled")); }
bool OVPreferences::transferBackupEnabled() const { return boolForKey(QStringLiteral("transferBackupEnabled")); }
void OVPreferences::setTransferBackupEnabled(bool value) { setBool(value, QStringLiteral("transferBackupEnabled")); }
bool OVPreferences::transferClearAllEnabled() const { return boolForKey(QStringLiteral("transferClearAllEnabled")); }
void OVPreferences::setTransferClearAllEnabled(bool value) { setBool(value, QStringLiteral("transferClearAllEnabled")); }
bool OVPreferences::trasferOneDriveEnabled() const { return boolForKey(QStringLiteral("trasferOneDriveEnabled")); }
bool OVPreferences::trasferOneDriveEnabledUserDefaults() const { return boolForKey(QStringLiteral("trasferOneDriveEnabledUserDefaults")); }
void OVPreferences::setTrasferOneDriveEnabledUserDefaults(bool value) { setBool(value, QStringLiteral("trasferOneDriveEnabledUserDefaults")); }
bool OVPreferences::transferOneDriveSynchronizationEnabled() const { return boolForKey(QStringLiteral("transferOneDriveSynchronizationEnabled")); }
QString OVPreferences::weblinksCurrentView() const { return stringForKey(QStringLiteral("weblinksCurrentView")); }
void OVPreferences::setWeblinksCurrentView(const QString &value) { setString(value, QStringLiteral("weblinksCurrentView")); }
QString OVPreferences::currentWeblinkFolder() const { return stringForKey(QStringLiteral("currentWeblinkFolder")); }
void OVPreferences::setCurrentWeblinkFolder(const QString &value) { setString(value, QStringLiteral("currentWeblinkFolder")); }

// Theme, display, help and device behaviour

QVariantMap OVPreferences::themes() const { return dictionaryValueForKey(QStringLiteral("themes")); }
void OVPreferences::setThemes(const QVariantMap &value) { setObject(value, QStringLiteral("themes")); }
QString OVPreferences::defaultTheme() const { return stringForKey(QStringLiteral("defaultTheme")); }
void OVPreferences::setDefaultTheme(const QString &value) { setString(value, QStringLiteral("defaultTheme")); }
QString OVPreferences::lastThemeMode() const { return stringForKey(QStringLiteral("lastThemeMode")); }
void OVPreferences::setLastThemeMode(const QString &value) { setString(value, QStringLiteral("lastThemeMode")); }
QString OVPreferences::alternateAppIconName() const { return stringForKey(QStringLiteral("alternateAppIconName")); }
void OVPreferences::setAlternateAppIconName(const QString &value) { setString(value, QStringLiteral("alternateAppIconName")); }
QVariantMap OVPreferences::helpButtonAppearance() const { return dictionaryValueForKey(QStringLiteral("helpButtonAppearance")); }
void OVPreferences::setHelpButtonAppearance(const QVariantMap &value) { setObject(value, QStringLiteral("helpButtonAppearance")); }
QString OVPreferences::helpContent() const { return stringForKey(QStringLiteral("helpContent")); }
void OVPreferences::setHelpContent(const QString &value) { setString(value, QStringLiteral("helpContent")); }
bool OVPreferences::displayHelpInEveryModule() const { return boolForKey(QStringLiteral("displayHelpInEveryModule")); }
void OVPreferences::setDisplayHelpInEveryModule(bool value) { setBool(value, QStringLiteral("displayHelpInEveryModule")); }
bool OVPreferences::pvColorInverted() const { return boolForKey(QStringLiteral("PVInvertColors")); }
void OVPreferences::setPvColorInverted(bool value) { setBool(value, QStringLiteral("PVInvertColors")); }
bool OVPreferences::isPDFColorsInvertingEnabled() const { return boolForKey(QStringLiteral("isPDFColorsInvertingEnabled")); }
void OVPreferences::setIsPDFColorsInvertingEnabled(bool value) { setBool(value, QStringLiteral("isPDFColorsInvertingEnabled")); }
bool OVPreferences::shouldRemoveWatermarksFromPDF() const { return boolForKey(QStringLiteral("shouldRemoveWatermarksFromPDF")); }
void OVPreferences::setShouldRemoveWatermarksFromPDF(bool value) { setBool(value, QStringLiteral("shouldRemoveWatermarksFromPDF")); }
bool OVPreferences::pdfViewerSearchActionEnabled() const { return boolForKey(QStringLiteral("pdfViewerSearchActionEnabled")); }
bool OVPreferences::displaySettingsQRCodeButton() const { return boolForKey(QStringLiteral("displaySettingsQRCodeButton")); }
qint64 OVPreferences::dateFormat() const { return integerForKey(QStringLiteral("dateFormat")); }
bool OVPreferences::shouldDisplayMemoryMessage() const { return boolForKey(QStringLiteral("shouldDisplayMemoryMessage")); }
void OVPreferences::setShouldDisplayMemoryMessage(bool value) { setBool(value, QStringLiteral("shouldDisplayMemoryMessage")); }

// Remembered view state and app state

qint64 OVPreferences::documentationLastViewMode() const { return integerForKey(QStringLiteral("documentationLastViewMode")); }
void OVPreferences::setDocumentationLastViewMode(qint64 value) { setInteger(value, QStringLiteral("documentationLastViewMode")); }
qint64 OVPreferences::confirmationLastViewMode() const { return integerForKey(QStringLiteral("confirmationLastViewMode")); }
void OVPreferences::setConfirmationLastViewMode(qint64 value) { setInteger(value, QStringLiteral("confirmationLastViewMode")); }
qint64 OVPreferences::noticesLastViewMode() const { return integerForKey(QStringLiteral("noticesLastViewMode")); }
void OVPreferences::setNoticesLastViewMode(qint64 value) { setInteger(value, QStringLiteral("noticesLastViewMode")); }
qint64 OVPreferences::memoLastViewMode() const { return integerForKey(QStringLiteral("memoLastViewMode")); }
void OVPreferences::setMemoLastViewMode(qint64 value) { setInteger(value, QStringLiteral("memoLastViewMode")); }
qint64 OVPreferences::documentationRecentDownloadsInterval() const { return integerForKey(QStringLiteral("documentationRecentDownloadsInterval")); }
void OVPreferences::setDocumentationRecentDownloadsInterval(qint64 value) { setInteger(value, QStringLiteral("documentationRecentDownloadsInterval")); }
QString OVPreferences::documentationViewColumn() const { return stringForKey(QStringLiteral("documentationViewColumn")); }
void OVPreferences::setDocumentationViewColumn(const QString &value) { setString(value, QStringLiteral("documentationViewColumn")); }
QString OVPreferences::documentationSortColumn() const { return stringForKey(QStringLiteral("documentationSortColumn")); }
void OVPreferences::setDocumentationSortColumn(const QString &value) { setString(value, QStringLiteral("documentationSortColumn")); }
qint64 OVPreferences::documentationSortOrder() const { return integerForKey(QStringLiteral("documentationSortOrder")); }
void OVPreferences::setDocumentationSortOrder(qint64 value) { setInteger(value, QStringLiteral("documentationSortOrder")); }
QVariantList OVPreferences::documentationViewFilter() const { return listValueForKey(QStringLiteral("documentationViewFilter")); }
QVariantList OVPreferences::confirmationViewFilter() const { return listValueForKey(QStringLiteral("confirmationViewFilter")); }
QVariantList OVPreferences::documentationSortFilter() const { return listValueForKey(QStringLiteral("documentationSortFilter")); }
QVariantList OVPreferences::newstickerHiddenEntries() const { return listValueForKey(QStringLiteral("newstickerHiddenEntries")); }
void OVPreferences::setNewstickerHiddenEntries(const QVariantList &value) { setObject(value, QStringLiteral("newstickerHiddenEntries")); }
QString OVPreferences::firstAppRun() const { return stringForKey(QStringLiteral("firstAppRun")); }
void OVPreferences::setFirstAppRun(const QString &value) { setString(value, QStringLiteral("firstAppRun")); }
QString OVPreferences::currentAppVersion() const { return stringForKey(QStringLiteral("currentAppVersion")); }
void OVPreferences::setCurrentAppVersion(const QString &value) { setString(value, QStringLiteral("currentAppVersion")); }
QDateTime OVPreferences::appFileModificationDate() const { return dateValueForKey(QStringLiteral("appFileModificationDate")); }
void OVPreferences::setAppFileModificationDate(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("appFileModificationDate")); }
QString OVPreferences::appGroupName() const { return stringForKey(QStringLiteral("appGroupName")); }
