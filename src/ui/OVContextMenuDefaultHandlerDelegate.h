#pragma once

#include <QtGlobal>

class OVContextMenu;

// The list screen told when a context menu it opened is closing and has closed.
class OVContextMenuDefaultHandlerDelegate
{
public:
    virtual ~OVContextMenuDefaultHandlerDelegate() = default;
    virtual void willCloseContextMenu(OVContextMenu *contextMenu) { Q_UNUSED(contextMenu); }
    virtual void didCloseContextMenu(OVContextMenu *contextMenu) { Q_UNUSED(contextMenu); }
};
