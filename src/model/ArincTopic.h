#pragma once

#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariant>

class OVManagedObjectContext;

// Entity ArincTopic: the topic of a flight-folder document or sub-folder.
class ArincTopic : public OVManagedObject
{
public:
    static QString entityName() { return QStringLiteral("ArincTopic"); }
    // A new ArincTopic in the context (null when the context's model has no such class).
    static ArincTopic *insertNewObjectInContext(OVManagedObjectContext *context);
    static OVFetchRequest fetchRequest() { return OVFetchRequest(entityName()); }

    QString name() const;
    void setName(const QString &value);
    QString text_() const;
    void setText_(const QString &value);
};
