/*
 * Hands the theme manager's stylesheet text to the inherited writer, returning its result.
 */
#include "ui/OVResourceHelper.h"

#include "ui/OVThemeManager.h"

bool OVResourceHelper::generateOrvantaCSSInFolder(const QString &folder)
{
    return writeOrvantaCSSInFolder(folder, OVThemeManager::sharedThemeManager()->cssThemesString());
}
