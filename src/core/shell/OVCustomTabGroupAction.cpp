/*
 * Builds the shell's app-wide actions as titles, icons and handlers. The handlers look up the root
 * controller when they run, not when the list is built, so the list can be made before a window
 * exists. Favourites, settings, system information and bug report share one placeholder sheet,
 * while brightness and help have their own paths.
 */
#include "core/shell/OVCustomTabGroupAction.h"

#include "core/OVAppURLHandler.h"
#include "core/OVOrvantaAppCore.h"
#include "core/shell/OVModulePlaceholderViewController.h"
#include "core/shell/OVUIUtilities.h"
#include "preferences/OVPreferences.h"
#include "ui/OVBrightnessPopUpViewController.h"

#include <QCoreApplication>
#include <QUrl>

namespace {

// A key without a translation comes back unchanged, so the English key doubles as the fallback
// title.
QString localized(const char *key)
{
    return QCoreApplication::translate("Localizable", key, key);
}

// The root is checked before the placeholder is created, so no controller is left without a
// presenter.
void presentPlaceholder(const QString &title, const QString &iconName)
{
    QWidget *root = OVUIUtilities::rootViewController();
    if (!root)
        return;
    OVUIUtilities::showControllerAsFormSheet(new OVModulePlaceholderViewController(title, iconName), root);
}

std::optional<QUrl> helpURL()
{
    const QString text = OVPreferences::sharedInstance()->helpContent();
    if (text.isEmpty())
        return std::nullopt;
    // The scheme test catches relative texts: "help/index.html" parses as a valid URL but has no
    // scheme, so it counts as no help address.
    const QUrl url(text);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

}

QList<OVCustomTabGroupAction> OVCustomTabGroupAction::standardActions()
{
    QList<OVCustomTabGroupAction> actions;
    actions.append({localized("Adjust Brightness"), OVUIUtilities::iconImageWithName(QStringLiteral("brightnessSmallIcon")), [] {
                        // The root only decides whether the pop-up may appear; it is not passed
                        // on, and the pop-up is presented without an anchor.
                        QWidget *root = OVUIUtilities::rootViewController();
                        if (!root)
                            return;
                        OVBrightnessPopUpViewController::brightnessViewController()->presentFromAnchor(nullptr);
                    }});
    const QString favorites = localized("Show Favorites");
    // The title is captured by value, because the handler outlives this function's locals.
    actions.append({favorites, OVUIUtilities::iconImageWithName(QStringLiteral("favoritesIcon")),
                    [favorites] { presentPlaceholder(favorites, QStringLiteral("favoritesIcon")); }});
    const QString settings = localized("Settings");
    actions.append({settings, OVUIUtilities::iconImageWithName(QStringLiteral("settingsIcon")),
                    [settings] { presentPlaceholder(settings, QStringLiteral("settingsIcon")); }});
    const QString information = localized("System Information");
    actions.append({information, OVUIUtilities::iconImageWithName(QStringLiteral("infoIcon")),
                    [information] { presentPlaceholder(information, QStringLiteral("infoIcon")); }});
    const QString bug = localized("Report a Bug");
    actions.append({bug, OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_exclamationmark")),
                    [bug] { presentPlaceholder(bug, QStringLiteral("orvanta_icon_exclamationmark")); }});
    // Tested when the list is built; a list already handed out does not gain or lose the entry
    // when the preference changes.
    if (helpURL())
        actions.append({localized("Help Documentation"), OVUIUtilities::iconImageWithName(QStringLiteral("helpIcon")),
                        [] { openHelpContent(); }});
    return actions;
}

void OVCustomTabGroupAction::openHelpContent()
{
    const std::optional<QUrl> url = helpURL();
    if (!url)
        return;
    if (OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler())
        handler->openURL(*url, QVariantMap());
}
