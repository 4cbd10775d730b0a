#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>
#include <QStringList>

class OVManagedObjectContext;
class MessageAttachment;

// Entity Message: one message of the message centre.
class Message : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("Message"); }
    // A new Message in the context (null when the context's model has no such class).
    static Message *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString ovUIID() const;
    void setOvUIID(const QString &value);
    QString title() const;
    void setTitle(const QString &value);
    QString text() const;
    void setText(const QString &value);
    QVariant type() const; // boxed number; no value: invalid
    void setType(const QVariant &value);
    QDateTime timestamp() const;
    void setTimestamp(const QDateTime &value);
    QDateTime created() const;
    void setCreated(const QDateTime &value);
    QString sectionIdentifier() const;
    void setSectionIdentifier(const QString &value);
    QVariant isNew() const; // boxed number; no value: invalid
    void setIsNew(const QVariant &value);
    QVariant isHidden() const; // boxed number; no value: invalid
    void setIsHidden(const QVariant &value);
    QList<MessageAttachment *> attachments() const;
    void setAttachments(const QList<MessageAttachment *> &value);
    void addAttachmentsObject(MessageAttachment *value);
    void removeAttachmentsObject(MessageAttachment *value);

    // A new message with an identifier and the current time as its time stamp.
    static Message *insertMessageIntoContext(OVManagedObjectContext *context);
    QString generateOVUIID() const;
    // The day of the time stamp as the decimal number y*10000 + m*100 + d (local calendar).
    static QString dayKeyForDate(const QDateTime &date);
    static QStringList keyPathsForValuesAffectingSectionIdentifier() { return {QStringLiteral("timestamp")}; }
};
