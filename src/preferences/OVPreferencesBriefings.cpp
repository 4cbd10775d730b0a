#include "preferences/OVPreferences.h"


// The preference keys of briefings and eForms: one part of the catalogue of OVPreferences, in the
// sections of its header.

// ---- Briefings ---------------------------------------------------------------------------------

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
QVariantList OVPreferences::eformsCellFileInfos() const { return listValueForKey(QStringLiteral("eformCellFileInfo")); }
QString OVPreferences::eFormsCurrentView() const { return stringForKey(QStringLiteral("eFormsCurrentView")); }
void OVPreferences::setEFormsCurrentView(const QString &value) { setString(value, QStringLiteral("eFormsCurrentView")); }
