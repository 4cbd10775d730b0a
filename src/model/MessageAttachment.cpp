/*
 * Keeps an attachment as keyed values with a link to its message. A new one gets its guid on
 * insertion.
 */
#include "model/MessageAttachment.h"

#include "model/Message.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

MessageAttachment *MessageAttachment::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    auto *object = dynamic_cast<MessageAttachment *>(context->insertNewObjectForEntityForName(entityName()));
    if (object)
        object->setGuid(OVModelIdentifiers::newUUIDString());
    return object;
}

QString MessageAttachment::guid() const { return stringValue(QStringLiteral("guid")); }
void MessageAttachment::setGuid(const QString &value) { setValueForKey(value, QStringLiteral("guid")); }
QString MessageAttachment::type() const { return stringValue(QStringLiteral("type")); }
void MessageAttachment::setType(const QString &value) { setValueForKey(value, QStringLiteral("type")); }
Message *MessageAttachment::message() const { return relatedObject<Message>(QStringLiteral("message")); }
// The model declares message and Message's attachments as inverses of each other, and attachments
// has the cascade rule: deleting the message deletes its attachments, while deleting an attachment
// leaves the message.
void MessageAttachment::setMessage(Message *value) { setObjectForKey(value, QStringLiteral("message")); }
