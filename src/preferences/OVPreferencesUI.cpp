#include "preferences/OVPreferences.h"

#include "platform/foundation/OVUserDefaults.h"

// The preference keys of the theme, the display, help, device behaviour and remembered view state:
// one part of the catalogue of OVPreferences, in the sections of its header.

// ---- Device behaviour (lazy values) ------------------------------------------------------------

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

// ---- Theme, display, help and device behaviour -------------------------------------------------

QVariantMap OVPreferences::themes() const { return dictionaryValueForKey(QStringLiteral("themes")); }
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
bool OVPreferences::displaySettingsQRCodeButton() const { return boolForKey(QStringLiteral("displaySettingsQRCodeButton")); }
void OVPreferences::setShouldDisplayMemoryMessage(bool value) { setBool(value, QStringLiteral("shouldDisplayMemoryMessage")); }

// ---- Remembered view state and app state -------------------------------------------------------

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
QString OVPreferences::firstAppRun() const { return stringForKey(QStringLiteral("firstAppRun")); }
void OVPreferences::setFirstAppRun(const QString &value) { setString(value, QStringLiteral("firstAppRun")); }
QString OVPreferences::currentAppVersion() const { return stringForKey(QStringLiteral("currentAppVersion")); }
void OVPreferences::setCurrentAppVersion(const QString &value) { setString(value, QStringLiteral("currentAppVersion")); }
QDateTime OVPreferences::appFileModificationDate() const { return dateValueForKey(QStringLiteral("appFileModificationDate")); }
void OVPreferences::setAppFileModificationDate(const QDateTime &value) { setObject(value.isValid() ? QVariant(value) : QVariant(), QStringLiteral("appFileModificationDate")); }
QString OVPreferences::appGroupName() const { return stringForKey(QStringLiteral("appGroupName")); }
