#pragma once

#include "platform/foundation/OVError.h"
#include "ui/OVContextMenuDelegate.h"

#include <QObject>
#include <optional>

class OVContextMenuDefaultHandlerDelegate;
class OVManagedObject;

// The menu handler every module's handler derives from: it offers the favourites entry ("Add
// to favorites" or "Remove from favorites", after the item's favourite record) and carries it
// out, saving the item's context. A save that fails is shown to the user and the marks are set
// back, so the list never shows a favourite that was not stored. Module handlers override
// contextMenuItems and handleAction, passing ids they do not know on to this class.
class OVContextMenuDefaultHandler : public QObject, public OVContextMenuDelegate
{
    Q_OBJECT
public:
    explicit OVContextMenuDefaultHandler(QObject *parent = nullptr);

    OVContextMenu *contextMenu() const override { return m_contextMenu; }
    void setContextMenu(OVContextMenu *contextMenu) override { m_contextMenu = contextMenu; }
    OVContextMenuDefaultHandlerDelegate *menuHandlerDelegate() const { return m_menuHandlerDelegate; }
    void setMenuHandlerDelegate(OVContextMenuDefaultHandlerDelegate *delegate) { m_menuHandlerDelegate = delegate; }

    OVContextMenuItemList contextMenuItems() override;
    std::shared_ptr<OVContextMenuItem> favoritesMenuItem() const;
    std::shared_ptr<OVContextMenuItem> cancelMenuItem() const;
    void didSelectContextMenuItem(const std::shared_ptr<OVContextMenuItem> &item) override;
    virtual void handleAction(const QString &actionId);
    void willCloseMenu() override;
    void didCloseMenu() override;

    // The error of the last favourites save that failed (cleared by one that succeeds).
    std::optional<OVError> lastSaveError() const { return m_lastSaveError; }

protected:
    // The item the menu is about: the cell's entity for a table row, else the menu's own item.
    OVManagedObject *targetItem() const;

private:
    OVContextMenu *m_contextMenu = nullptr;
    OVContextMenuDefaultHandlerDelegate *m_menuHandlerDelegate = nullptr;
    std::optional<OVError> m_lastSaveError;
};
