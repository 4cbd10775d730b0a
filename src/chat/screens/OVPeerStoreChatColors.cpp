/*
 * Looks a colour up in three steps: the named colour, then the theme's text or background colour,
 * then plain black or white. The result is therefore valid even with a null theme or one that
 * lacks both names.
 */
#include "OVPeerStoreChatColors.h"

#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

QColor OVPeerStoreChatColors::color(const OVUITheme *theme, const QString &name, Fallback fallback)
{
    // A null theme gives an invalid colour, which falls through to the next step.
    QColor found = theme ? theme->colorForName(name) : QColor();
    if (found.isValid())
        return found;
    const bool text = fallback == Fallback::Text;
    found = theme ? theme->colorForName(text ? QStringLiteral("textColor") : QStringLiteral("tableDocumentBackgroundColor")) : QColor();
    if (found.isValid())
        return found;
    return text ? QColor(Qt::black) : QColor(Qt::white);
}

QColor OVPeerStoreChatColors::current(const QString &name, Fallback fallback)
{
    return color(OVThemeManager::sharedThemeManager()->currentTheme(), name, fallback);
}

QColor OVPeerStoreChatColors::accent()
{
    return color(OVThemeManager::sharedThemeManager()->nightTheme(), QStringLiteral("synchronizeButtonColor"), Fallback::Text);
}
