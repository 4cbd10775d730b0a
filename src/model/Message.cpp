/*
 * Keeps a message as keyed values and works out the day key that goes with its time stamp. The key
 * is derived on the first read of sectionIdentifier, stored, and cleared by setTimestamp, so the
 * two must be changed through these methods and not by writing the timestamp key directly.
 * insertMessageIntoContext makes a message ready for use; insertNewObjectInContext makes a bare
 * one.
 */
#include "model/Message.h"

#include "model/MessageAttachment.h"
#include "model/OVModelIdentifiers.h"
#include "platform/foundation/OVClock.h"
#include "platform/store/OVManagedObjectContext.h"

// Sets no identifier and no time stamp, unlike the insert methods of LinkListItem and
// MessageAttachment. A caller of this one has to set ovUIID itself.
Message *Message::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<Message *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString Message::ovUIID() const { return stringValue(QStringLiteral("ovUIID")); }
void Message::setOvUIID(const QString &value) { setValueForKey(value, QStringLiteral("ovUIID")); }
QString Message::title() const { return stringValue(QStringLiteral("title")); }
void Message::setTitle(const QString &value) { setValueForKey(value, QStringLiteral("title")); }
QString Message::text() const { return stringValue(QStringLiteral("text")); }
void Message::setText(const QString &value) { setValueForKey(value, QStringLiteral("text")); }
QVariant Message::type() const { return valueForKey(QStringLiteral("type")); }
void Message::setType(const QVariant &value) { setValueForKey(value, QStringLiteral("type")); }
QDateTime Message::timestamp() const { return dateValue(QStringLiteral("timestamp")); }
void Message::setTimestamp(const QDateTime &value)
{
    setValueForKey(value, QStringLiteral("timestamp"));
    // The day key follows the time stamp; the next read works it out again.
    setValueForKey(QVariant(), QStringLiteral("sectionIdentifier"));
}
QDateTime Message::created() const { return dateValue(QStringLiteral("created")); }
void Message::setCreated(const QDateTime &value) { setValueForKey(value, QStringLiteral("created")); }
QString Message::sectionIdentifier() const
{
    const QString stored = stringValue(QStringLiteral("sectionIdentifier"));
    if (!stored.isEmpty())
        return stored;
    // Without a valid time stamp nothing is stored, so the key is worked out properly once a time
    // stamp is there. dayKeyForDate would turn an invalid date into "0".
    const QDateTime stamp = timestamp();
    if (!stamp.isValid())
        return {};
    const QString key = dayKeyForDate(stamp);
    // A read can therefore write to the object. The const_cast is needed because the getter is
    // const while the stored key is filled on demand.
    const_cast<Message *>(this)->setValueForKey(key, QStringLiteral("sectionIdentifier"));
    return key;
}
// A key set here lasts until the next setTimestamp. Setting an empty one makes the next read
// derive it again.
void Message::setSectionIdentifier(const QString &value) { setValueForKey(value, QStringLiteral("sectionIdentifier")); }
QVariant Message::isNew() const { return valueForKey(QStringLiteral("isNew")); }
void Message::setIsNew(const QVariant &value) { setValueForKey(value, QStringLiteral("isNew")); }
QVariant Message::isHidden() const { return valueForKey(QStringLiteral("isHidden")); }
void Message::setIsHidden(const QVariant &value) { setValueForKey(value, QStringLiteral("isHidden")); }
QList<MessageAttachment *> Message::attachments() const { return relatedObjects<MessageAttachment>(QStringLiteral("attachments")); }
void Message::setAttachments(const QList<MessageAttachment *> &value) { setRelatedObjects(value, QStringLiteral("attachments")); }
void Message::addAttachmentsObject(MessageAttachment *value) { addObjectForKey(value, QStringLiteral("attachments")); }
void Message::removeAttachmentsObject(MessageAttachment *value) { removeObjectForKey(value, QStringLiteral("attachments")); }

// ---------------------------------------------------------------------------------------------
// Behaviour

Message *Message::insertMessageIntoContext(OVManagedObjectContext *context)
{
    Message *message = insertNewObjectInContext(context);
    if (!message)
        return nullptr;
    message->setOvUIID(message->generateOVUIID());
    // Goes through the setter, so the day key is left to be derived from this time. The created
    // date is not set here.
    message->setTimestamp(OVClock::now());
    return message;
}

QString Message::generateOVUIID() const
{
    return OVModelIdentifiers::newUUIDString();
}

QString Message::dayKeyForDate(const QDateTime &date)
{
    // m*100, not m*1000: with m*1000 the 5th of December and the 5th of February of the next
    // year share one key (2024*10000 + 12000 + 5 == 2025*10000 + 2000 + 5).
    const QDate day = date.toLocalTime().date();
    // 5 December 2024 gives 20240000 + 1200 + 5 = "20241205". The local day counts: 23:30 UTC on
    // 31 December 2024 is "20250101" one hour east of UTC.
    return QString::number(qint64(day.year()) * 10000 + day.month() * 100 + day.day());
}
