/*
 * Reads and writes the stored properties of a BriefingDescription by key, through the value and
 * relation helpers inherited from OVManagedObject. The class keeps no fields here, so a getter
 * asks the managed object anew on each call. Nothing in these methods saves; changes reach the
 * store only when the context is saved. The key text in a getter and its setter must stay
 * identical, because a mismatch still compiles and is noticed at run time at the earliest.
 */
#include "model/BriefingDescription.h"

#include "model/Briefing.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

// Sets no attribute on the new object; ovID and the rest are left to the caller.
BriefingDescription *BriefingDescription::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The checked cast gives null both for a null object and for an object of another class, so
    // callers must test the result.
    auto *object = dynamic_cast<BriefingDescription *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString BriefingDescription::ovID() const { return stringValue(QStringLiteral("ovID")); }
void BriefingDescription::setOvID(const QString &value) { setValueForKey(value, QStringLiteral("ovID")); }
// Handed out as a QVariant so that "no value" stays distinct from 0; toInt() would merge the two.
QVariant BriefingDescription::sortOrder() const { return valueForKey(QStringLiteral("sortOrder")); }
void BriefingDescription::setSortOrder(const QVariant &value) { setValueForKey(value, QStringLiteral("sortOrder")); }
QVariant BriefingDescription::isHidden() const { return valueForKey(QStringLiteral("isHidden")); }
void BriefingDescription::setIsHidden(const QVariant &value) { setValueForKey(value, QStringLiteral("isHidden")); }
QVariant BriefingDescription::isMaster() const { return valueForKey(QStringLiteral("isMaster")); }
void BriefingDescription::setIsMaster(const QVariant &value) { setValueForKey(value, QStringLiteral("isMaster")); }
QVariant BriefingDescription::ofpWarningShown() const { return valueForKey(QStringLiteral("ofpWarningShown")); }
void BriefingDescription::setOfpWarningShown(const QVariant &value) { setValueForKey(value, QStringLiteral("ofpWarningShown")); }
QString BriefingDescription::masterUser() const { return stringValue(QStringLiteral("masterUser")); }
void BriefingDescription::setMasterUser(const QString &value) { setValueForKey(value, QStringLiteral("masterUser")); }
QDateTime BriefingDescription::updatedDate() const { return dateValue(QStringLiteral("updatedDate")); }
void BriefingDescription::setUpdatedDate(const QDateTime &value) { setValueForKey(value, QStringLiteral("updatedDate")); }
QList<Briefing *> BriefingDescription::briefings() const { return relatedObjects<Briefing>(QStringLiteral("briefings")); }
void BriefingDescription::setBriefings(const QList<Briefing *> &value) { setRelatedObjects(value, QStringLiteral("briefings")); }
void BriefingDescription::addBriefingsObject(Briefing *value) { addObjectForKey(value, QStringLiteral("briefings")); }
void BriefingDescription::removeBriefingsObject(Briefing *value) { removeObjectForKey(value, QStringLiteral("briefings")); }
// A to-one relation under its own key, separate from the briefings list; setting it makes no call
// here that adds the briefing to that list.
Briefing *BriefingDescription::currentBriefing() const { return relatedObject<Briefing>(QStringLiteral("currentBriefing")); }
void BriefingDescription::setCurrentBriefing(Briefing *value) { setObjectForKey(value, QStringLiteral("currentBriefing")); }
