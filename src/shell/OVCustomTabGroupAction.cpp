/*
 * Builds the list of app-wide shell actions, each a title, an image and a handler that runs when
 * the action is chosen. The handlers capture nothing: they look up the root screen, the help URL
 * and the URL handler at the moment of the tap, so they hold no pointer that could go stale.
 * Whether the help row appears is settled earlier, while the list is being built, so a change of
 * that preference shows only in a list built afterwards.
 */
#include "shell/OVCustomTabGroupAction.h"
#include "shell/SceneDelegate.h"

#include "appcore/OVAppURLHandler.h"
#include "appcore/OVOrvantaAppCore.h"
#include "core/OVLocalized.h"
#include "documentation/screens/favorites/OVFavoritesViewController.h"
#include "preferences/OVPreferences.h"
#include "shell/OVDiagnosticsShellHooks.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVHelpManager.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QCoreApplication>
#include <memory>
#include <QPainter>

namespace {

// From the tab bar and the side bar the favourites show over the whole window, with their
// dismiss button.
void presentFavorites()
{
    if (!OVUIUtilities::rootViewController())
        return;
    OVFavoritesViewController *favorites = OVFavoritesViewController::createFavoritesViewController();
    favorites->setHideDismissButton(false);
    // Nothing here keeps the pointer, so closing the screen is what frees it.
    favorites->setAttribute(Qt::WA_DeleteOnClose);
    favorites->presentFromAnchor(nullptr);
}

}

QList<OVCustomTabGroupAction> OVCustomTabGroupAction::standardActions(Form form)
{
    QList<OVCustomTabGroupAction> actions;
    actions.append({OVLocalizedString("Adjust Brightness"), OVUIUtilities::iconImageWithName(QStringLiteral("brightnessSmallIcon")), [] {
                        if (!OVUIUtilities::rootViewController())
                            return;
                        OVBrightnessPopUpViewController::brightnessViewController()->presentFromAnchor(nullptr);
                    }});
    const QString favorites = OVLocalizedString("Show Favorites");
    actions.append({favorites, OVUIUtilities::iconImageWithName(QStringLiteral("favoritesIcon")),
                    [] { presentFavorites(); }});
    const QString settings = OVLocalizedString("Settings");
    actions.append({settings, OVUIUtilities::iconImageWithName(QStringLiteral("settingsIcon")),
                    [] { OVDiagnosticsShellHooks::presentSettings(); }});
    const QString information = OVLocalizedString("System Information");
    actions.append({information, OVUIUtilities::iconImageWithName(QStringLiteral("infoIcon")),
                    [] { OVDiagnosticsShellHooks::presentSystemInformation(); }});
    const QString bug = OVLocalizedString("Report a Bug");
    // The sidebar image is drawn in a fixed colour at full size: 36 in a height of 36 leaves no
    // margin.
    const QIcon bugImage = form == Form::Sidebar
        ? tintedSymbolImage(QStringLiteral("exclamationmark.triangle"), 1, 36, 36)
        : OVUIUtilities::iconImageWithName(QStringLiteral("orvanta_icon_exclamationmark"));
    actions.append({bug, bugImage, [] { OVDiagnosticsShellHooks::presentBugReport(); }});
    // The two tests differ for a text that makes no URL: the sidebar still offers the row, the
    // table does not.
    const bool offerHelp = form == Form::Sidebar ? !OVPreferences::sharedInstance()->helpContent().isEmpty()
                                                 : helpContentURL().has_value();
    if (offerHelp)
        actions.append({OVLocalizedString("Help Documentation"), OVUIUtilities::iconImageWithName(QStringLiteral("helpIcon")),
                        [] { openHelpContent(); }});
    // Last, so that no tap meant for another action lands on it.
    actions.append({OVLocalizedString("Quit"), OVUIUtilities::iconImageWithName(QStringLiteral("closeIcon")),
                    [] { SceneDelegate::requestQuit(); }});
    return actions;
}

std::optional<QUrl> OVCustomTabGroupAction::helpContentURL()
{
    return OVHelpManager::helpContentURL();
}

void OVCustomTabGroupAction::openHelpContent()
{
    // The preference may have changed since the row was built, so an offered row can still find no
    // URL here and do nothing.
    const std::optional<QUrl> url = helpContentURL();
    if (!url)
        return;
    if (OVAppURLHandler *handler = OVOrvantaAppCore::shared()->appURLHandler())
        handler->openURL(*url, QVariantMap());
}

QIcon OVCustomTabGroupAction::tintedSymbolImage(const QString &symbolName, int weight, int pointSize, int height)
{
    Q_UNUSED(weight);
    const QIcon symbol = OVUIUtilities::iconImageWithName(symbolName);
    OVUITheme *night = OVThemeManager::sharedThemeManager()->nightTheme();
    // The height must be positive before the bounds below are taken, since qBound needs its upper
    // limit to be no smaller than 1. The caller gets a null icon in each of these cases.
    if (symbol.isNull() || !night || height <= 0)
        return {};
    // The symbol never outgrows the square: 50 in a height of 36 becomes 36, 20 stays 20, and zero
    // or less becomes 1.
    const int side = qBound(1, qMin(pointSize, height), height);
    QPixmap canvas(height, height);
    canvas.fill(Qt::transparent);
    {
        // The block ends the painter before the canvas is copied into the icon.
        QPainter painter(&canvas);
        const QPixmap drawn = OVTemplateImage::tinted(symbol.pixmap(side, side),
                                                      night->colorForName(QStringLiteral("synchronizeButtonColor")));
        // Centred by the size really drawn, as an icon may give a smaller pixmap than asked for. A
        // 20 pixel symbol in 36 starts at 8.
        painter.drawPixmap((height - drawn.width()) / 2, (height - drawn.height()) / 2, drawn);
    }
    // Not a template: the image keeps its colour.
    return QIcon(canvas);
}
