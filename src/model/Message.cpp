#include "model/Message.h"

#include "model/MessageAttachment.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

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
void Message::setTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("timestamp")); }
QDateTime Message::created() const { return dateValue(QStringLiteral("created")); }
void Message::setCreated(const QDateTime &value) { setValueForKey(value, QStringLiteral("created")); }
QString Message::sectionIdentifier() const { return stringValue(QStringLiteral("sectionIdentifier")); }
void Message::setSectionIdentifier(const QString &value) { setValueForKey(value, QStringLiteral("sectionIdentifier")); }
QVariant Message::isNew() const { return valueForKey(QStringLiteral("isNew")); }
void Message::setIsNew(const QVariant &value) { setValueForKey(value, QStringLiteral("isNew")); }
QVariant Message::isHidden() const { return valueForKey(QStringLiteral("isHidden")); }
void Message::setIsHidden(const QVariant &value) { setValueForKey(value, QStringLiteral("isHidden")); }
QList<MessageAttachment *> Message::attachments() const { return relatedObjects<MessageAttachment>(QStringLiteral("attachments")); }
void Message::setAttachments(const QList<MessageAttachment *> &value)
{
    QList<OVManagedObject *> objects;
    for (MessageAttachment *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("attachments"));
}
void Message::addAttachmentsObject(MessageAttachment *value) { addObjectForKey(value, QStringLiteral("attachments")); }
void Message::removeAttachmentsObject(MessageAttachment *value) { removeObjectForKey(value, QStringLiteral("attachments")); }
