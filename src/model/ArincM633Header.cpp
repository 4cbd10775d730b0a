/*
 * Holds the timestamp and version of a flight folder's message header and links it to the folder's
 * root record, all by key in the managed-object base class.
 */
#include "model/ArincM633Header.h"

#include "model/ArincEFF.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincM633Header *ArincM633Header::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // Gives null unless the context returned an ArincM633Header.
    auto *object = dynamic_cast<ArincM633Header *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QDateTime ArincM633Header::timestamp() const { return dateValue(QStringLiteral("timestamp")); }
void ArincM633Header::setTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("timestamp")); }
// A string, so a plain comparison is by characters and not by number: "10" sorts before "9".
QString ArincM633Header::versionNumber() const { return stringValue(QStringLiteral("versionNumber")); }
void ArincM633Header::setVersionNumber(const QString &value) { setValueForKey(value, QStringLiteral("versionNumber")); }
ArincEFF *ArincM633Header::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
void ArincM633Header::setEff(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff")); }
