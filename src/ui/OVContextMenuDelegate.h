#pragma once

#include "ui/OVContextMenuItem.h"

class OVContextMenu;

// What a menu handler offers its context menu. Every operation has a default that does
// nothing, so a handler answers only what it needs.
class OVContextMenuDelegate
{
public:
    virtual ~OVContextMenuDelegate() = default;
    // Asked at every opening, so the entries follow the item's current state.
    virtual OVContextMenuItemList contextMenuItems() { return {}; }
    virtual void didSelectContextMenuItem(const std::shared_ptr<OVContextMenuItem> &item) { Q_UNUSED(item); }
    virtual void willCloseMenu() {}
    virtual void didCloseMenu() {}
    virtual OVContextMenu *contextMenu() const = 0;
    virtual void setContextMenu(OVContextMenu *contextMenu) = 0;
};
