/*
 * Bug report templates are kept as dictionaries under text keys, with a shared pair of helpers
 * converting between the dictionary and OVEmailBugReport. The two public report properties differ
 * only in the key they pass. The debug switch lives in a member instead of under a key, while the
 * remaining settings go straight to the typed key helpers.
 */
#include "preferences/OVPreferences.h"


// The preference keys of diagnostics and reporting: one part of the catalogue of OVPreferences, in
// the sections of its header.

// ---- Diagnostics and reporting (derived and memory values) -------------------------------------

std::optional<OVEmailBugReport> OVPreferences::bugReportForKey(const QString &key) const
{
    // An absent report and an empty dictionary both come back as no report, so callers never
    // receive one built from nothing.
    const QVariantMap stored = dictionaryValueForKey(key);
    if (stored.isEmpty())
        return std::nullopt;
    return OVEmailBugReport(stored);
}

void OVPreferences::setBugReportForKey(const std::optional<OVEmailBugReport> &report, const QString &key)
{
    // No report is passed on as an invalid variant rather than an empty dictionary. Both branches
    // are wrapped in QVariant to give the conditional one common type.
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

// Reads the member directly, so nothing is looked up under a key and importing a configuration key
// of this name would not change it.
bool OVPreferences::debugPreferencesEnabled() const { return m_debugPreferencesEnabled.value(); }
void OVPreferences::setDebugPreferencesEnabled(bool value) { m_debugPreferencesEnabled.setValue(value); }

// ---- Diagnostics and reporting -----------------------------------------------------------------

bool OVPreferences::verboseLogging() const { return boolForKey(QStringLiteral("verboseLogging")); }
void OVPreferences::setVerboseLogging(bool value) { setBool(value, QStringLiteral("verboseLogging")); }
void OVPreferences::setSendStatisticsToServerEnabled(bool value) { setBool(value, QStringLiteral("sendStatisticsToServerEnabled")); }
void OVPreferences::setEMailBugReportSubject(const QString &value) { setString(value, QStringLiteral("eMailBugReportSubject")); }
void OVPreferences::setEMailDocumentBugReportSubject(const QString &value) { setString(value, QStringLiteral("eMailDocumentBugReportSubject")); }
