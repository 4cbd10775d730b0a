#pragma once

#include <QString>

// Puts the app's page scripts and a stylesheet next to a web page before it loads. The folder
// must exist; it is not created. Files are written under a temporary name first, so a failure
// leaves the old file. Any thread.
class OVPageResources
{
public:
    static bool copyOrvantaJSHandlerToFolder(const QString &folder);
    static bool copyOrvantaJSToFolder(const QString &folder);
    // Copies the shipped resource name.extension to folder/name.extension, replacing a file
    // already there. False when the resource is not shipped or the copy fails.
    static bool copyResource(const QString &name, const QString &extension, const QString &folder);
    // Writes the stylesheet text as folder/"orvanta.css" in UTF-8, atomically.
    static bool writeOrvantaCSSInFolder(const QString &folder, const QString &css);
};
