/*
 * Gives typed access to an aircraft record: each getter and setter forwards to the managed-object
 * base class under a string key, and nothing is cached here. The header link leads to the
 * supplementary header, which has an "aircraft" link of its own.
 */
#include "model/ArincAircraft.h"

#include "model/ArincM633SupplementaryHeader.h"
#include "model/OVModelIdentifiers.h"
#include "platform/store/OVManagedObjectContext.h"

ArincAircraft *ArincAircraft::insertNewObjectInContext(OVManagedObjectContext *context)
{
    if (!context)
        return nullptr;
    // dynamic_cast yields null both for a null result and for an object of another class, so
    // callers test the pointer.
    auto *object = dynamic_cast<ArincAircraft *>(context->insertNewObjectForEntityForName(entityName()));
    return object;
}

QString ArincAircraft::aircraftRegistration() const { return stringValue(QStringLiteral("aircraftRegistration")); }
void ArincAircraft::setAircraftRegistration(const QString &value) { setValueForKey(value, QStringLiteral("aircraftRegistration")); }
QString ArincAircraft::nestedXml_() const { return stringValue(QStringLiteral("nestedXml_")); }
void ArincAircraft::setNestedXml_(const QString &value) { setValueForKey(value, QStringLiteral("nestedXml_")); }
ArincM633SupplementaryHeader *ArincAircraft::header() const { return relatedObject<ArincM633SupplementaryHeader>(QStringLiteral("header")); }
void ArincAircraft::setHeader(ArincM633SupplementaryHeader *value) { setObjectForKey(value, QStringLiteral("header")); }
