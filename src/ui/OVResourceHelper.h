#pragma once

#include <QString>

// Puts the app's page scripts and the theme stylesheet next to a web page before it loads. The
// folder must exist; it is not created.
class OVResourceHelper
{
public:
    static bool copyOrvantaJSHandlerToFolder(const QString &folder);
    static bool copyOrvantaJSToFolder(const QString &folder);
    // Copies the shipped resource name.extension to folder/name.extension, replacing a file
    // already there. False when the resource is not shipped or the copy fails.
    static bool copyResource(const QString &name, const QString &extension, const QString &folder);
    // Writes both themes' stylesheet as folder/"orvanta.css" in UTF-8, atomically, whichever
    // theme is in force.
    static bool generateOrvantaCSSInFolder(const QString &folder);
};
