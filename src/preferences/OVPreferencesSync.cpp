#include "preferences/OVPreferences.h"

#include "core/OVDateFormatter.h"
#include "platform/foundation/OVUserDefaults.h"

// The preference keys of the modules and tabs, synchronisation, server status and automated tasks:
// one part of the catalogue of OVPreferences, in the sections of its header.

// ---- Synchronisation and server status (derived and memory values) -----------------------------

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

// ---- Modules and tabs --------------------------------------------------------------------------

QVariantList OVPreferences::availableModules() const { return listValueForKey(QStringLiteral("Modules")); }
void OVPreferences::setAvailableModules(const QVariantList &value) { setObject(value, QStringLiteral("Modules")); }
bool OVPreferences::allowsHidingTabs() const { return boolForKey(QStringLiteral("allowsHidingTabs")); }
bool OVPreferences::allowHidingTabs() const { return boolForKey(QStringLiteral("allowHidingTabs")); }
void OVPreferences::setAllowHidingTabs(bool value) { setBool(value, QStringLiteral("allowHidingTabs")); }
bool OVPreferences::shouldSwitchToWebInterfaceTabAfterSynchronization() const { return boolForKey(QStringLiteral("shouldSwitchToWebInterfaceTabAfterSynchronization")); }
void OVPreferences::setShouldSwitchToWebLinksAfterSynchronization(bool value) { setBool(value, QStringLiteral("shouldSwitchToWebLinksAfterSynchronization")); }
bool OVPreferences::newsticker20Enabled() const { return boolForKey(QStringLiteral("newsticker20Enabled")); }
void OVPreferences::setNewsticker20Enabled(bool value) { setBool(value, QStringLiteral("newsticker20Enabled")); }

// ---- Synchronisation, server status and automated tasks ----------------------------------------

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
