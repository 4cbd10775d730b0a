/*
 * Implements the record at the root of a flight folder, from which the message header, the
 * supplementary header, the sub-folders and the briefing are reached. Accessors hold no state of
 * their own and pass keys and values to the managed-object base class. Both header records carry
 * an "eff" link for the way back.
 */
#include "model/ArincEFF.h"

#include "model/ArincM633Header.h"
#include "model/ArincM633SupplementaryHeader.h"
#include "model/ArincSubFolder.h"
#include "model/Briefing.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincEFF *ArincEFF::insertNewObjectInContext(OVManagedObjectContext *context)
{
    // Returns early so that the context is never dereferenced when null.
    if (!context)
        return nullptr;
    // A result of another class becomes null through the cast, just like a null result.
    auto *object = dynamic_cast<ArincEFF *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QVariant ArincEFF::fullPackage() const { return valueForKey(QStringLiteral("fullPackage")); }
void ArincEFF::setFullPackage(const QVariant &value) { setValueForKey(value, QStringLiteral("fullPackage")); }
QDateTime ArincEFF::previousTimestamp() const { return dateValue(QStringLiteral("previousTimestamp")); }
void ArincEFF::setPreviousTimestamp(const QDateTime &value) { setValueForKey(value, QStringLiteral("previousTimestamp")); }
// Free text as far as this class is concerned: the setter does not check it against a set of
// permitted states.
QString ArincEFF::state() const { return stringValue(QStringLiteral("state")); }
void ArincEFF::setState(const QString &value) { setValueForKey(value, QStringLiteral("state")); }
QString ArincEFF::templateReference() const { return stringValue(QStringLiteral("templateReference")); }
void ArincEFF::setTemplateReference(const QString &value) { setValueForKey(value, QStringLiteral("templateReference")); }
ArincM633Header *ArincEFF::m633Header() const { return relatedObject<ArincM633Header>(QStringLiteral("m633Header")); }
void ArincEFF::setM633Header(ArincM633Header *value) { setObjectForKey(value, QStringLiteral("m633Header")); }
ArincM633SupplementaryHeader *ArincEFF::m633SupplementaryHeader() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("m633SupplementaryHeader")); }
void ArincEFF::setM633SupplementaryHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("m633SupplementaryHeader")); }
// A single link under "subFolder", separate from the list under "subFolders_" below; writing one
// of them does not write the other here.
ArincSubFolder *ArincEFF::subFolder() const { return relatedObject<ArincSubFolder>(QStringLiteral("subFolder")); }
void ArincEFF::setSubFolder(ArincSubFolder *value) { setObjectForKey(value, QStringLiteral("subFolder")); }
Briefing *ArincEFF::briefing_() const { return relatedObject<Briefing>(QStringLiteral("briefing_")); }
void ArincEFF::setBriefing_(Briefing *value) { setObjectForKey(value, QStringLiteral("briefing_")); }
QList<ArincSubFolder *> ArincEFF::subFolders_() const { return relatedObjects<ArincSubFolder>(QStringLiteral("subFolders_")); }
// Passes the complete list in one call, under the key with the underscore.
void ArincEFF::setSubFolders_(const QList<ArincSubFolder *> &value)
{
    // The elements are upcast one at a time, since a list of ArincSubFolder pointers is a
    // different type from a list of base pointers. With {a, b} the loop appends a, then b, so the
    // order is kept.
    QList<OVManagedObject *> objects;
    for (ArincSubFolder *o : value)
        objects.append(o);
    setObjectsForKey(objects, QStringLiteral("subFolders_"));
}
void ArincEFF::addSubFolders_Object(ArincSubFolder *value) { addObjectForKey(value, QStringLiteral("subFolders_")); }
// Names the link to take away; the sub-folder itself is not deleted by this method.
void ArincEFF::removeSubFolders_Object(ArincSubFolder *value) { removeObjectForKey(value, QStringLiteral("subFolders_")); }
