#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;
class Message;

// Entity MessageAttachment: an attachment of a message.
class MessageAttachment : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("MessageAttachment"); }
    // A new MessageAttachment in the context (null when the context's model has no such class).
    static MessageAttachment *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString guid() const;
    void setGuid(const QString &value);
    QString type() const;
    void setType(const QString &value);
    Message *message() const;
    void setMessage(Message *value);
};
