/*
 * Settings for documents, search and read confirmation are read and written by text key, mostly
 * through a typed helper with no further logic. A few getters add a rule: ftsEnabled and
 * keepBookmarks store false when first read without a value, while others substitute a default or
 * scale the stored number. Full-text search depends on two switches, ftsEnabled and
 * fullTextSearchEnabled, which isFTSEnabled combines and isSettingOffered uses to decide whether
 * the second is offered at all.
 */
#include "preferences/OVPreferences.h"

#include "platform/foundation/OVUserDefaults.h"

// The preference keys of the documentation, full-text search and read confirmation: one part of
// the catalogue of OVPreferences, in the sections of its header.

// ---- Documentation, confirmation, briefings (lazy and derived values) --------------------------

bool OVPreferences::ftsEnabled() const
{
    const QString key = QStringLiteral("ftsEnabled");
    // The first read without a stored value writes false, hence the const_cast in a const getter.
    // From then on the key exists, so setupDefaultsForPlist no longer fills it; a default from
    // there has to be in place before this is first called.
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setFtsEnabled(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setFtsEnabled(bool value) { setBool(value, QStringLiteral("ftsEnabled")); }
// Both switches have to be on. If ftsEnabled is off, the other is not even read, and its stored
// value survives until ftsEnabled is turned on again.
bool OVPreferences::isFTSEnabled() const { return ftsEnabled() && fullTextSearchEnabled(); }

bool OVPreferences::isSettingOffered(const QString &key) const
{
    // Every key but fullTextSearchEnabled is offered unconditionally. Asking for that one can
    // store a value, because ftsEnabled writes its false on first use.
    return key != QLatin1String("fullTextSearchEnabled") || ftsEnabled();
}

QVariant OVPreferences::versionCountToStore() const
{
    const QVariant stored = defaults()->objectForKey(QStringLiteral("versionCountToStore"));
    // The fallback of 1 is returned without being stored, unlike the two lazy switches here. A
    // stored value is passed on without a range check, so a stored 0 comes back as 0 and not as 1.
    return stored.isValid() ? stored : QVariant(qint64(1));
}

void OVPreferences::setVersionCountToStore(const QVariant &value) { setObject(value, QStringLiteral("versionCountToStore")); }

bool OVPreferences::keepBookmarks() const
{
    const QString key = QStringLiteral("keepBookmarks");
    // Follows the pattern of ftsEnabled: the key's presence is tested, since a plain boolean could
    // not tell a stored false from no value, and the first read stores false.
    if (!defaults()->containsKey(key)) {
        const_cast<OVPreferences *>(this)->setKeepBookmarks(false);
        return false;
    }
    return boolForKey(key);
}

void OVPreferences::setKeepBookmarks(bool value) { setBool(value, QStringLiteral("keepBookmarks")); }
// The result is 60 times the stored number: 5 stored gives 300, and 0 gives 0. Code that writes
// this key has to store the number before multiplication.
qint64 OVPreferences::confirmInterval() const { return integerForKey(QStringLiteral("confirmInterval")) * 60; }

// ---- Documentation and full-text search --------------------------------------------------------

bool OVPreferences::fullTextSearchEnabled() const { return boolForKey(QStringLiteral("fullTextSearchEnabled")); }
qint64 OVPreferences::fullTextSearchMaximumLength() const
{
    const QString key = QStringLiteral("fullTextSearchMaximumLength");
    const qint64 stored = defaults()->containsKey(key) ? integerForKey(key) : 0;
    // Absent, zero and negative values all give 1000, so callers always get a positive limit: 250
    // stored gives 250, -5 gives 1000. The setter stores its argument unchanged, which makes
    // setting 0 a way back to 1000.
    return stored > 0 ? stored : 1000;
}

void OVPreferences::setFullTextSearchMaximumLength(qint64 value) { setInteger(value, QStringLiteral("fullTextSearchMaximumLength")); }
bool OVPreferences::showIndexedDocumentsInfo() const { return boolForKey(QStringLiteral("showIndexedDocumentsInfo")); }
void OVPreferences::setShowIndexedDocumentsInfo(bool value) { setBool(value, QStringLiteral("showIndexedDocumentsInfo")); }
bool OVPreferences::documentLastSearchResultsEnabled() const { return boolForKey(QStringLiteral("documentLastSearchResultsEnabled")); }
// The day counts here are variants, which leaves an unset count distinguishable from 0; check
// isValid() before converting.
QVariant OVPreferences::backupDocumentsDays() const { return objectForKey(QStringLiteral("backupDocumentsDays")); }
void OVPreferences::setBackupDocumentsDays(const QVariant &value) { setObject(value, QStringLiteral("backupDocumentsDays")); }
// Stored under "markDays", not under the method's name. The key for downloaded documents,
// "markDownloadedDays", is separate, so the two periods can differ.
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

// ---- Read confirmation -------------------------------------------------------------------------

bool OVPreferences::isForceConfirmation() const { return boolForKey(QStringLiteral("forceConfirmation")); }
void OVPreferences::setForceDocumentConfirmation(bool value) { setBool(value, QStringLiteral("forceDocumentConfirmation")); }
void OVPreferences::setCanConfirmAfterReading(bool value) { setBool(value, QStringLiteral("canConfirmAfterReading")); }
QVariantMap OVPreferences::confirmationTextDictionary() const { return dictionaryValueForKey(QStringLiteral("confirmationTextDictionary")); }
void OVPreferences::setDaysForConfirmation(qint64 value) { setInteger(value, QStringLiteral("daysForConfirmation")); }
