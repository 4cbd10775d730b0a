/*
 * Each accessor here names one stored setting by a text key and hands it to a typed helper:
 * stringForKey and setString for text, boolForKey and setBool for switches, objectForKey for a raw
 * variant and listValueForKey for a list. The methods hold no state and check no values, so what a
 * setter receives goes to its helper as it is. The key text is what links a getter to its setter
 * and to values already stored. Changing a literal therefore cuts the setting off from its stored
 * value, and the compiler cannot notice it.
 */
#include "preferences/OVPreferences.h"


// The preference keys of briefings and eForms: one part of the catalogue of OVPreferences, in the
// sections of its header.

// ---- Briefings ---------------------------------------------------------------------------------

QString OVPreferences::recentBriefingTitle() const { return stringForKey(QStringLiteral("recentBriefingTitle")); }
void OVPreferences::setRecentBriefingsTitle(const QString &value) { setString(value, QStringLiteral("recentBriefingsTitle")); }
void OVPreferences::setMasterUserTitle(const QString &value) { setString(value, QStringLiteral("masterUserTitle")); }
QString OVPreferences::nonMasterUserTitle() const { return stringForKey(QStringLiteral("nonMasterUserTitle")); }
void OVPreferences::setNonMasterUserTitle(const QString &value) { setString(value, QStringLiteral("nonMasterUserTitle")); }
QString OVPreferences::failoverCopyTitle() const { return stringForKey(QStringLiteral("failoverCopyTitle")); }
void OVPreferences::setFailoverCopyTitle(const QString &value) { setString(value, QStringLiteral("failoverCopyTitle")); }
void OVPreferences::setForceFailoverTitle(const QString &value) { setString(value, QStringLiteral("forceFailoverTitle")); }
void OVPreferences::setShowSendEffForTroubleshootingAction(bool value) { setBool(value, QStringLiteral("showSendEffForTroubleshootingAction")); }
void OVPreferences::setShowForceFailoverAction(bool value) { setBool(value, QStringLiteral("showForceFailoverAction")); }
void OVPreferences::setShowRollbackActivationAction(bool value) { setBool(value, QStringLiteral("showRollbackActivationAction")); }
void OVPreferences::setShouldDisplayBriefingDefinition(bool value) { setBool(value, QStringLiteral("shouldDisplayBriefingDefinition")); }
// Getter and setter are tied together by nothing but the identical literal. A change to the key
// has to be made in both lines at once, or the switch is written under one name and read under
// another.
bool OVPreferences::briefingSigningEnabled() const { return boolForKey(QStringLiteral("briefingSigningEnabled")); }
void OVPreferences::setBriefingSigningEnabled(bool value) { setBool(value, QStringLiteral("briefingSigningEnabled")); }
void OVPreferences::setOfpVersionWarningMessage(const QString &value) { setString(value, QStringLiteral("ofpVersionWarningMessage")); }
bool OVPreferences::compareOFPVersionBeforeBriefingMerge() const { return boolForKey(QStringLiteral("compareOFPVersionBeforeBriefingMerge")); }
void OVPreferences::setCompareOFPVersionBeforeBriefingMerge(bool value) { setBool(value, QStringLiteral("compareOFPVersionBeforeBriefingMerge")); }
// The prefix "is" belongs to the key here, while isForceConfirmation reads a key without it. A key
// therefore cannot be worked out from the method name; take it from the literal.
bool OVPreferences::isBriefingUploadWithTLC() const { return boolForKey(QStringLiteral("isBriefingUploadWithTLC")); }
void OVPreferences::setIsBriefingUploadWithTLC(bool value) { setBool(value, QStringLiteral("isBriefingUploadWithTLC")); }
bool OVPreferences::syncBriefingLoadsheet() const { return boolForKey(QStringLiteral("syncBriefingLoadsheet")); }
void OVPreferences::setSyncBriefingLoadsheet(bool value) { setBool(value, QStringLiteral("syncBriefingLoadsheet")); }
void OVPreferences::setRemoveBriefingsFromViewEnabled(bool value) { setBool(value, QStringLiteral("removeBriefingsFromViewEnabled")); }
// Returned as a variant rather than a number, so that a caller can tell an absent setting, which
// is an invalid variant, from a stored 0. Test isValid() before converting, because toInt() gives
// 0 in both cases.
QVariant OVPreferences::removeBriefingsDays() const { return objectForKey(QStringLiteral("removeBriefingsDays")); }
void OVPreferences::setDisplayBriefingUUpdatesSeparately(bool value) { setBool(value, QStringLiteral("displayBriefingUUpdatesSeparately")); }
// The theme travels as plain text, and no list of accepted names is applied on reading or writing.
// A caller has to cope with a name it does not know.
QString OVPreferences::briefingViewerTheme() const { return stringForKey(QStringLiteral("briefingViewerTheme")); }
void OVPreferences::setBriefingViewerTheme(const QString &value) { setString(value, QStringLiteral("briefingViewerTheme")); }

// ---- eForms ------------------------------------------------------------------------------------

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
// The key is singular and has a lower-case f, "eformCellFileInfo", unlike the method name. Keep it
// as it stands, since lists already stored are found under this spelling.
QVariantList OVPreferences::eformsCellFileInfos() const { return listValueForKey(QStringLiteral("eformCellFileInfo")); }
// The current view is remembered as text, without a check that such a view exists.
QString OVPreferences::eFormsCurrentView() const { return stringForKey(QStringLiteral("eFormsCurrentView")); }
void OVPreferences::setEFormsCurrentView(const QString &value) { setString(value, QStringLiteral("eFormsCurrentView")); }
