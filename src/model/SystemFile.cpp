/*
 * Keeps a system file's text properties and its links to versions under string keys in the
 * managed-object store, fills the text from a server record, and finds the newest version by
 * creation date. The accessors hold no state of their own; each goes to the keyed storage of the
 * base class. A record update leaves the version links alone. The newest version is worked out
 * from the linked versions on every call and neither reads nor sets the stored lastVersion.
 */
#include "model/SystemFile.h"

#include "model/OVServerRecord_p.h"
#include "model/SystemFileVersion.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

#include <algorithm>

SystemFile *SystemFile::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<SystemFile *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString SystemFile::name() const { return stringValue(QStringLiteral("name")); }
void SystemFile::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString SystemFile::typeID() const { return stringValue(QStringLiteral("typeID")); }
void SystemFile::setTypeID(const QString &value) { setValueForKey(value, QStringLiteral("typeID")); }
QString SystemFile::typeName() const { return stringValue(QStringLiteral("typeName")); }
void SystemFile::setTypeName(const QString &value) { setValueForKey(value, QStringLiteral("typeName")); }
QList<SystemFileVersion *> SystemFile::systemFileVersions() const { return relatedObjects<SystemFileVersion>(QStringLiteral("systemFileVersions")); }
void SystemFile::setSystemFileVersions(const QList<SystemFileVersion *> &value) { setRelatedObjects(value, QStringLiteral("systemFileVersions")); }
void SystemFile::addSystemFileVersionsObject(SystemFileVersion *value) { addObjectForKey(value, QStringLiteral("systemFileVersions")); }
void SystemFile::removeSystemFileVersionsObject(SystemFileVersion *value) { removeObjectForKey(value, QStringLiteral("systemFileVersions")); }
SystemFileVersion *SystemFile::lastVersion() const { return relatedObject<SystemFileVersion>(QStringLiteral("lastVersion")); }
void SystemFile::setLastVersion(SystemFileVersion *value) { setObjectForKey(value, QStringLiteral("lastVersion")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

SystemFileVersion *SystemFile::latestVersion() const
{
    QList<SystemFileVersion *> sorted = systemFileVersions();
    if (sorted.isEmpty())
        return nullptr;
    // An invalid date sorts before a valid one and two invalid dates count as equal, which keeps
    // the ordering strict as the sort requires. Dates of 3 May, none and 1 May end up as none, 1
    // May, 3 May.
    std::stable_sort(sorted.begin(), sorted.end(), [](SystemFileVersion *a, SystemFileVersion *b) {
        const QDateTime x = a->createdAt(), y = b->createdAt();
        if (!x.isValid() || !y.isValid())
            return !x.isValid() && y.isValid();
        return x < y;
    });
    // The sort is stable, so of two versions with the same newest date the one later in the list
    // wins.
    return sorted.last();
}

void SystemFile::updateFileWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    setValueForKey(text(d, QStringLiteral("name")), QStringLiteral("name"));
    setValueForKey(text(d, QStringLiteral("typeID")), QStringLiteral("typeID"));
    setValueForKey(text(d, QStringLiteral("typeName")), QStringLiteral("typeName"));
}
