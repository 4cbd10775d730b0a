#pragma once

#include <QString>
#include <optional>

// The facts of the device and the build that the information screen and the bug report show and
// that do not live in the preferences. Read afresh by current(); tests build their own.
struct OVSystemFacts
{
    QString systemVersion;     // the operating system's name and version
    QString vendorIdentifier;  // the device's identifier for this app, as UUID text
    QString connectionType;    // the reachability text
    std::optional<qint64> storageCapacity;  // of the file system that holds the documents
    std::optional<qint64> storageAvailable;
    QString bundleIdentifier;
    QString buildNumber;       // "CFBuildNumber" of the app's information table
    QString buildDate;         // "CFBuildDate"

    static OVSystemFacts current();
    // humanReadableSize of the value, "0" when it could not be read.
    static QString sizeText(const std::optional<qint64> &bytes);
};
