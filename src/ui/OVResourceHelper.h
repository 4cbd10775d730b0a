#pragma once

#include "core/OVPageResources.h"

#include <QString>

// Puts the app's page scripts and the theme stylesheet next to a web page before it loads. The
// folder must exist; it is not created.
class OVResourceHelper : public OVPageResources
{
public:
    // Writes both themes' stylesheet as folder/"orvanta.css" in UTF-8, atomically, whichever
    // theme is in force.
    static bool generateOrvantaCSSInFolder(const QString &folder);
};
