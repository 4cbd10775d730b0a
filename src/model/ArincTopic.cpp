/*
 * Creates ArincTopic objects in a context and keeps their name and text_ strings under string
 * keys.
 */
#include "model/ArincTopic.h"

#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincTopic *ArincTopic::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // A null from the context and an object of another class both come out of the cast as null.
    auto *object = dynamic_cast<ArincTopic *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincTopic::name() const { return stringValue(QStringLiteral("name")); }
void ArincTopic::setName(const QString &value) { setValueForKey(value, QStringLiteral("name")); }
QString ArincTopic::text_() const { return stringValue(QStringLiteral("text_")); }
void ArincTopic::setText_(const QString &value) { setValueForKey(value, QStringLiteral("text_")); }
