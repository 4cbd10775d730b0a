#pragma once

#include <QString>
#include <optional>

// Facts about the device's storage that the server is told at device registration.
class OVSystemHelper
{
public:
    // Free space of the file system holding the app's Documents folder in whole mebibytes, as
    // decimal text; "0" when the file system cannot be asked.
    static QString getFreeDiskspace();
    static QString freeDiskspaceAtPath(const QString &path);
    static QString megabytesText(std::optional<quint64> freeBytes);
};
