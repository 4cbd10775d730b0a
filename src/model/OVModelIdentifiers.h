#pragma once

#include <QString>

// The identifiers the device makes for entities.
class OVModelIdentifiers
{
public:
    // A new random (version 4) UUID in canonical upper-case form, 8-4-4-4-12 hex digits.
    static QString newUUIDString();
};
