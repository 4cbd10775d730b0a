/*
 * Keeps a web link as keyed values of a managed object and fills it from a server record. The
 * accessors hold no data of their own: each passes its key to a typed reader or to setValueForKey,
 * and the key has to match an attribute that OVDatastoreModel declares for LinkListItem. A new
 * link comes from insertNewObjectInContext, which gives it an identifier;
 * updateLinkListItemWithDictionary then puts the server's values in.
 */
#include "model/LinkListItem.h"

#include "model/OVModelIdentifiers.h"
#include "model/OVServerRecord_p.h"
#include "platform/store/OVManagedObjectContext.h"

LinkListItem *LinkListItem::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast gives null when the context made an object of another class, so the caller gets
    // null and not an object that the accessors below do not fit.
    auto *object = dynamic_cast<LinkListItem *>(context->insertNewObjectForEntityForName(entityName()));
    // This identifier is separate from linkEntryID, which holds the server's id. The update below
    // does not write it, so it stays the same however often the record is loaded again.
    if (object)
        object->setOvUIID(OVModelIdentifiers::newUUIDString());
    return object;
}

QString LinkListItem::linkEntryID() const { return stringValue(QStringLiteral("linkEntryID")); }
void LinkListItem::setLinkEntryID(const QString &value) { setValueForKey(value, QStringLiteral("linkEntryID")); }
QString LinkListItem::linkEntry() const { return stringValue(QStringLiteral("linkEntry")); }
void LinkListItem::setLinkEntry(const QString &value) { setValueForKey(value, QStringLiteral("linkEntry")); }
QString LinkListItem::linkComment() const { return stringValue(QStringLiteral("linkComment")); }
void LinkListItem::setLinkComment(const QString &value) { setValueForKey(value, QStringLiteral("linkComment")); }
QString LinkListItem::state() const { return stringValue(QStringLiteral("state")); }
void LinkListItem::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QString LinkListItem::openIn() const { return stringValue(QStringLiteral("openIn")); }
void LinkListItem::setOpenIn(const QString &value) { setValueForKey(value, QStringLiteral("openIn")); }
QString LinkListItem::section() const { return stringValue(QStringLiteral("section")); }
void LinkListItem::setSection(const QString &value) { setValueForKey(value, QStringLiteral("section")); }
QString LinkListItem::homeTabURL() const { return stringValue(QStringLiteral("homeTabURL")); }
void LinkListItem::setHomeTabURL(const QString &value) { setValueForKey(value, QStringLiteral("homeTabURL")); }
// The two auto values are Number attributes handed out as a raw QVariant, so "not set" stays apart
// from 0. isIndexed is a Boolean attribute and comes back as a plain bool.
QVariant LinkListItem::autoLogon() const { return valueForKey(QStringLiteral("autoLogon")); }
void LinkListItem::setAutoLogon(const QVariant &value) { setValueForKey(value, QStringLiteral("autoLogon")); }
QVariant LinkListItem::autoSynch() const { return valueForKey(QStringLiteral("autoSynch")); }
void LinkListItem::setAutoSynch(const QVariant &value) { setValueForKey(value, QStringLiteral("autoSynch")); }
QDateTime LinkListItem::installDate() const { return dateValue(QStringLiteral("installDate")); }
void LinkListItem::setInstallDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("installDate")); }
QDateTime LinkListItem::expirationDate() const { return dateValue(QStringLiteral("expirationDate")); }
void LinkListItem::setExpirationDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("expirationDate")); }
bool LinkListItem::isIndexed() const { return boolValue(QStringLiteral("isIndexed")); }
void LinkListItem::setIsIndexed(bool value) { setValueForKey(value, QStringLiteral("isIndexed")); }
QString LinkListItem::searchResult() const { return stringValue(QStringLiteral("searchResult")); }
void LinkListItem::setSearchResult(const QString &value) { setValueForKey(value, QStringLiteral("searchResult")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

QString LinkListItem::indexMetadata() const
{
    // The space keeps the name's last word and the comment's first word apart: "Weather" and
    // "Airport reports" give "Weather Airport reports".
    return displayName() + QLatin1Char(' ') + linkComment();
}

void LinkListItem::updateLinkListItemWithDictionary(const QJsonObject &d)
{
    using namespace OVServerRecord;
    // The record's names differ from the stored keys: url goes to linkEntry, description to
    // linkComment and category to state. Attributes not named here, such as installDate or
    // section, keep their values.
    setValueForKey(text(d, QStringLiteral("id")), QStringLiteral("linkEntryID"));
    setValueForKey(text(d, QStringLiteral("displayName")), QStringLiteral("displayName"));
    setValueForKey(text(d, QStringLiteral("description")), QStringLiteral("linkComment"));
    setValueForKey(text(d, QStringLiteral("url")), QStringLiteral("linkEntry"));
    setValueForKey(text(d, QStringLiteral("category")), QStringLiteral("state"));
    setOpenIn(boolean(d, QStringLiteral("openInternal")) ? QStringLiteral("OrvantaApp") : QStringLiteral("Browser"));
}
