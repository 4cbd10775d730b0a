/*
 * Keeps one news entry as an object of the store, its values and versions held under string keys.
 * A new entry gets a local id on insertion; updateNewsWithDictionary then copies a server record
 * into it, while the content and the versions are set through their own accessors. File questions
 * go through lastVersion: isDownloaded asks localURL, which asks that version for its path.
 * lastestVersion takes another route and picks by date from the sorted versions, so the two can
 * name different objects.
 */
#include "model/OVNews.h"

#include "model/OVNewsVersion.h"
#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFileInfo>
#include <algorithm>

OVNews *OVNews::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<OVNews *>(context->insertNewObjectForEntityForName(entityName()));
    // The local id is separate from newsEntryID, which takes the server's id, so an entry has an
    // identity before a record is applied.
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

// The quoted keys have to match the names in the object model; a misspelt one still compiles.
QString OVNews::newsEntryID() const { return stringValue(QStringLiteral("newsEntryID")); }
void OVNews::setNewsEntryID(const QString &value) { setValueForKey(value, QStringLiteral("newsEntryID")); }
QString OVNews::title() const { return stringValue(QStringLiteral("title")); }
void OVNews::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
QString OVNews::content() const { return stringValue(QStringLiteral("content")); }
void OVNews::setContent(const QString &value) { setValueForKey(value, QStringLiteral("content")); }
QDateTime OVNews::createdAt() const { return dateValue(QStringLiteral("createdAt")); }
void OVNews::setCreatedAt(const QDateTime &value) { setValueForKey(value, QStringLiteral("createdAt")); }
QDateTime OVNews::validFrom() const { return dateValue(QStringLiteral("validFrom")); }
void OVNews::setValidFrom(const QDateTime &value) { setValueForKey(value, QStringLiteral("validFrom")); }
QDateTime OVNews::validTo() const { return dateValue(QStringLiteral("validTo")); }
void OVNews::setValidTo(const QDateTime &value) { setValueForKey(value, QStringLiteral("validTo")); }
QVariant OVNews::sortOrder() const { return valueForKey(QStringLiteral("sortOrder")); }
void OVNews::setSortOrder(const QVariant &value) { setValueForKey(value, QStringLiteral("sortOrder")); }
QVariant OVNews::isFixed() const { return valueForKey(QStringLiteral("isFixed")); }
void OVNews::setIsFixed(const QVariant &value) { setValueForKey(value, QStringLiteral("isFixed")); }
QList<OVNewsVersion *> OVNews::newsVersion() const { return relatedObjects<OVNewsVersion>(QStringLiteral("newsVersion")); }
void OVNews::setNewsVersion(const QList<OVNewsVersion *> &value) { setRelatedObjects(value, QStringLiteral("newsVersion")); }
void OVNews::addNewsVersionObject(OVNewsVersion *value) { addObjectForKey(value, QStringLiteral("newsVersion")); }
void OVNews::removeNewsVersionObject(OVNewsVersion *value) { removeObjectForKey(value, QStringLiteral("newsVersion")); }
OVNewsVersion *OVNews::lastVersion() const { return relatedObject<OVNewsVersion>(QStringLiteral("lastVersion")); }
void OVNews::setLastVersion(OVNewsVersion *value) { setObjectForKey(value, QStringLiteral("lastVersion")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

QString OVNews::localURL() const
{
    // This is the stored relationship as setLastVersion left it, not a choice by date.
    OVNewsVersion *version = lastVersion();
    return version ? version->localURL() : QString();
}

// Looks at the disk on each call and ignores the version's downloadedAt. A folder at the path does
// not count, and the content is not compared with the hash.
bool OVNews::isDownloaded() const
{
    const QString path = localURL();
    return !path.isEmpty() && QFileInfo(path).isFile();
}

QList<OVNewsVersion *> OVNews::versionsSortedByCreatedAt() const
{
    QList<OVNewsVersion *> sorted = newsVersion();
    // Versions dated 3 May, none and 1 May come out as none, 1 May, 3 May. Equal dates keep the
    // order newsVersion() gave.
    std::stable_sort(sorted.begin(), sorted.end(), [](OVNewsVersion *a, OVNewsVersion *b) {
        const QDateTime x = a->createdAt(), y = b->createdAt();
        // No date sorts first, as the store orders a missing value.
        if (!x.isValid() || !y.isValid())
            return !x.isValid() && y.isValid();
        return x < y;
    });
    return sorted;
}

OVNewsVersion *OVNews::lastestVersion() const
{
    const QList<OVNewsVersion *> sorted = versionsSortedByCreatedAt();
    // An undated version is returned only when no version has a date; among equal dates the last
    // in the list wins.
    return sorted.isEmpty() ? nullptr : sorted.last();
}

void OVNews::updateNewsWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    // The server's id goes to newsEntryID; ovUIID stays as it was.
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("newsEntryID"));
    setValueForKey(text(d, QStringLiteral("title")), QStringLiteral("title"));
    // A date key holding null keeps the earlier date; a missing key clears it.
    const auto updateDate = [&](const QString &key, const QString &property) {
        if (!d.contains(key))
            setValueForKey(QVariant(), property);
        else if (!d.value(key).isNull())
            setValueForKey(date(d, key), property);
    };
    // With validFrom null and validTo absent in the record, validFrom keeps its date and validTo
    // is cleared.
    updateDate(QStringLiteral("createdAt"), QStringLiteral("createdAt"));
    updateDate(QStringLiteral("validFrom"), QStringLiteral("validFrom"));
    updateDate(QStringLiteral("validTo"), QStringLiteral("validTo"));
    // These two are written on every update; the rule that keeps a value on null is for the dates
    // alone.
    setValueForKey(value(d, QStringLiteral("isFixed")), QStringLiteral("isFixed"));
    setValueForKey(value(d, QStringLiteral("sortOrder")), QStringLiteral("sortOrder"));
}
