#pragma once

#include <QIcon>
#include <QString>

// The template icons of the list kit, drawn as black shapes on a clear ground so that a theme
// can tint them. The app ships no icon images, so the names that list screens ask for ("closeIcon",
// "favoritesSmallIcon", "carat", "doc.text", ...) are painted here; an unknown name gives a null icon.
class OVKitIcons
{
public:
    static QIcon iconImageWithName(const QString &name);
    static bool hasIconWithName(const QString &name);
};
