#pragma once

#include <QString>
#include <QUrl>

// The helpers of OVUtilities that read the settings: the device's name as other devices of the
// crew see it, and the shipped or delivered table-of-contents stylesheet, whose folder depends on
// the server generation. Nothing is kept between calls; any thread that may read the settings.
class OVPreferencesUtilities
{
public:
    // OVUtilities::generatedDeviceName over the device name, device id, signed-in user and
    // first-generation user of the settings.
    static QString generatedDeviceName();
    // The table-of-contents stylesheet: one the server delivered (system files on the
    // second-generation server, Resources/htmlzip on the first) in place of the shipped one.
    static QUrl htmlZipStyleURLForResource(const QString &name, const QString &extension);
};
