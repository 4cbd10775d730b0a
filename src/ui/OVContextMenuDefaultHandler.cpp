/*
 * Offers one favourites entry that suits the item's state and, when it is picked, switches the
 * mark in the item's context. The entry's id is the link: favoritesMenuItem puts it on the entry,
 * didSelectContextMenuItem passes it on and handleAction compares it. The item is reached through
 * the menu given to setContextMenu, so without one nothing is changed. Closing calls are forwarded
 * to the screen's delegate if there is one.
 */
#include "ui/OVContextMenuDefaultHandler.h"

#include "platform/foundation/OVClock.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVManagedObjectContext.h"
#include "ui/OVAlertController.h"
#include "ui/OVContextMenu.h"
#include "ui/OVContextMenuDefaultHandlerDelegate.h"
#include "ui/OVTableViewCell.h"
#include "core/OVLocalized.h"

#include <QCoreApplication>

namespace {
const QString addId = QStringLiteral("AddToFavoritesAction");
const QString removeId = QStringLiteral("RemoveFromFavoritesAction");
}

OVContextMenuDefaultHandler::OVContextMenuDefaultHandler(QObject *parent)
    : QObject(parent)
{
}

OVContextMenuItemList OVContextMenuDefaultHandler::contextMenuItems() { return {favoritesMenuItem()}; }

std::shared_ptr<OVContextMenuItem> OVContextMenuDefaultHandler::favoritesMenuItem() const
{
    // The cell's item is asked first; if it is missing or no favourite, the menu's own item
    // decides. A menu opened for an item without a cell is covered that way.
    OVTableViewCell *cell = m_contextMenu ? m_contextMenu->cell() : nullptr;
    bool favorite = cell && OVTableViewCell::isFavorite(cell->cellEntityObject());
    if (!favorite && m_contextMenu)
        favorite = OVTableViewCell::isFavorite(m_contextMenu->cellEntityObject());
    return favorite ? OVContextMenuItem::contextMenuItemWithItemId(removeId, OVLocalizedString("Remove from favorites"), cell)
                    : OVContextMenuItem::contextMenuItemWithItemId(addId, OVLocalizedString("Add to favorites"), cell);
}

std::shared_ptr<OVContextMenuItem> OVContextMenuDefaultHandler::cancelMenuItem() const
{
    return OVContextMenuItem::contextMenuItemWithItemId(QStringLiteral("CancelAction"), OVLocalizedString("Cancel"));
}

void OVContextMenuDefaultHandler::didSelectContextMenuItem(const std::shared_ptr<OVContextMenuItem> &item)
{
    if (item)
        handleAction(item->itemId());
}

OVManagedObject *OVContextMenuDefaultHandler::targetItem() const
{
    if (!m_contextMenu)
        return nullptr;
    // A living cell decides alone: if it has no entity the result is null, and the menu's own item
    // is not tried.
    if (OVTableViewCell *cell = m_contextMenu->cell())
        return cell->cellEntityObject();
    return m_contextMenu->cellEntityObject();
}

void OVContextMenuDefaultHandler::handleAction(const QString &actionId)
{
    // Other ids, such as that of the menu's Cancel entry, end here without effect.
    if (actionId != addId && actionId != removeId)
        return;
    const bool flag = actionId == addId;
    OVManagedObject *target = targetItem();
    OVManagedObject *favorite = target ? target->objectForKey(QStringLiteral("favorite")) : nullptr;
    OVManagedObjectContext *context = target ? target->managedObjectContext() : nullptr;
    // A favourite record is not created here: an item without one stays as it is.
    if (!target || !favorite || !context)
        return;
    // Read before the writes, to have the values to set back when the save fails.
    const QVariant previousFlag = favorite->valueForKey(QStringLiteral("isFavorite"));
    const QVariant previousChange = target->valueForKey(QStringLiteral("lastChange"));
    favorite->setValueForKey(flag, QStringLiteral("isFavorite"));
    // Stamped on the item, not on the favourite record; one save carries both changes.
    target->setValueForKey(OVClock::now(), QStringLiteral("lastChange"));
    OVError error;
    if (context->save(&error)) {
        m_lastSaveError.reset();
        return;
    }
    // The mark did not reach the store: set it back and say so.
    favorite->setValueForKey(previousFlag, QStringLiteral("isFavorite"));
    target->setValueForKey(previousChange, QStringLiteral("lastChange"));
    m_lastSaveError = error;
    OVLog::error(QStringLiteral("Favorite could not be saved: %1").arg(error.description()));
    QString message = flag ? OVLocalizedString("The item could not be added to the favorites.")
                           : OVLocalizedString("The item could not be removed from the favorites.");
    // The error's title stands in when its text is empty; with both empty the message goes without
    // a detail.
    const QString detail = error.text().isEmpty() ? error.title() : error.text();
    if (!detail.isEmpty())
        message += QStringLiteral("\n\n") + detail;
    auto *alert = new OVAlertController(OVLocalizedString("Error"), message, QMessageBox::Warning);
    alert->setObjectName(QStringLiteral("favoriteSaveErrorAlert"));
    alert->show(true);
}

void OVContextMenuDefaultHandler::willCloseMenu()
{
    if (m_menuHandlerDelegate)
        m_menuHandlerDelegate->willCloseContextMenu(m_contextMenu);
}

void OVContextMenuDefaultHandler::didCloseMenu()
{
    if (m_menuHandlerDelegate)
        m_menuHandlerDelegate->didCloseContextMenu(m_contextMenu);
}
