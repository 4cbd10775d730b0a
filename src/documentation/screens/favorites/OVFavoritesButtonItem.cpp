/*
 * Puts a favorites button into a reader's navigation bar and shows the favorites list in a popover
 * when pressed. installInReader() makes the button or finds the existing one and tells it the open
 * item, which presentAnimated() passes on to each new list. As the list's delegate, the button
 * closes the popover once a favorite is chosen.
 */
#include "documentation/screens/favorites/OVFavoritesButtonItem.h"

#include "core/OVLocalized.h"
#include "pdf/PVGlobals.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVUIUtilities.h"

OVFavoritesButtonItem::OVFavoritesButtonItem(PVViewController *pdfController, QObject *parent)
    : PVBarButtonItem(pdfController, parent)
{
    setObjectName(QStringLiteral("favoritesButtonItem"));
    updateAppearance();
}

OVFavoritesButtonItem::~OVFavoritesButtonItem()
{
    if (m_popoverController)
        m_popoverController->deleteLater();
}

OVFavoritesButtonItem *OVFavoritesButtonItem::installInReader(PVViewController *reader, BaseItem *openItem)
{
    if (!reader)
        return nullptr;
    // The button is a direct child of its reader, so a repeated call finds it here and adds no
    // second one; only the active item is renewed.
    auto *button = reader->findChild<OVFavoritesButtonItem *>(QString(), Qt::FindDirectChildrenOnly);
    if (!button) {
        button = new OVFavoritesButtonItem(reader, reader);
        OVNavigationItem *navigationItem = OVNavigationItem::navigationItemOf(reader);
        QList<QAction *> items = navigationItem->rightBarButtonItems();
        items.append(button);
        navigationItem->setRightBarButtonItems(items);
    }
    button->setActiveItem(openItem);
    return button;
}

QIcon OVFavoritesButtonItem::image() const { return OVUIUtilities::iconImageWithName(QStringLiteral("favoritesIcon")); }

QString OVFavoritesButtonItem::actionName() const
{
    const QString key = QStringLiteral("GlobalFavorites");
    // Getting the key itself back is taken to mean that there is no text for it.
    const QString text = PVLocalize(key);
    // The reader's own tables may lack the app's texts.
    return text != key ? text : OVLocalizedString("Favorites");
}

QWidget *OVFavoritesButtonItem::presentAnimated(bool animated, QWidget *sender)
{
    // One popover at a time: a new press replaces the one still open.
    if (m_popoverController) {
        // The delegate is removed first, so the old list can no longer report to this button while
        // it closes.
        m_popoverController->setDelegate(nullptr);
        m_popoverController->dismissPopover();
        m_popoverController->deleteLater();
        m_popoverController = nullptr;
    }
    if (!pdfController())
        return nullptr;
    OVFavoritesViewController *favorites = OVFavoritesViewController::createFavoritesViewController();
    if (!favorites)
        return nullptr;
    favorites->setDelegate(this);
    favorites->setActiveItem(m_activeItem);
    favorites->setHideDismissButton(true);
    favorites->setPreferredContentSize(favorites->contentSizeForPopover());
    const QVariantMap options{{QStringLiteral("PVPresentOptionAlwaysPopover"), true}};
    QWidget *shown = pdfController()->presentViewControllerModalOrPopover(favorites, false, true, animated, sender, options);
    // A list that was not shown is deleted here and never stored, so m_popoverController is set
    // only after a successful presentation.
    if (!shown) {
        favorites->deleteLater();
        return nullptr;
    }
    m_popoverController = favorites;
    // A closed popover goes; the next press makes a new one.
    connect(favorites, &OVPopoverContentViewController::dismissed, favorites, &QObject::deleteLater);
    return shown;
}

void OVFavoritesButtonItem::favoritesViewControllerDidSelectFavorite(OVFavoritesViewController *controller, Favorite *favorite)
{
    // The choice itself is not handled here; the button only closes the list.
    Q_UNUSED(favorite);
    if (m_popoverController)
        m_popoverController->dismissPopover();
    if (controller)
        controller->dismissPopover();
}
