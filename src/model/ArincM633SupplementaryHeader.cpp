/*
 * Joins the aircraft and flight records to a flight folder's root: it has three to-one links here
 * and no plain values. Aircraft and flight each point back through a "header" key, the root
 * through "m633SupplementaryHeader".
 */
#include "model/ArincM633SupplementaryHeader.h"

#include "model/ArincAircraft.h"
#include "model/ArincEFF.h"
#include "model/ArincFlight.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincM633SupplementaryHeader *ArincM633SupplementaryHeader::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // The cast filters out null and foreign objects alike; aircraft and flight are not created
    // along with the header, so the caller sets them.
    auto *object = dynamic_cast<ArincM633SupplementaryHeader *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

ArincAircraft *ArincM633SupplementaryHeader::aircraft() const { return relatedObject<ArincAircraft>(QStringLiteral("aircraft")); }
void ArincM633SupplementaryHeader::setAircraft(ArincAircraft *value) { setObjectForKey(value, QStringLiteral("aircraft")); }
ArincFlight *ArincM633SupplementaryHeader::flight() const { return relatedObject<ArincFlight>(QStringLiteral("flight")); }
void ArincM633SupplementaryHeader::setFlight(ArincFlight *value) { setObjectForKey(value, QStringLiteral("flight")); }
ArincEFF *ArincM633SupplementaryHeader::eff() const { return relatedObject<ArincEFF>(QStringLiteral("eff")); }
void ArincM633SupplementaryHeader::setEff(ArincEFF *value) { setObjectForKey(value, QStringLiteral("eff")); }
