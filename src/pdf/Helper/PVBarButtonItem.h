#pragma once

class QAction;

// The availability test the reader's bars apply to every item they place. The framework's own
// items decide for themselves; a plain system item placed in a bar is always available.
namespace PVBarButtonItem {

inline bool isAvailable(const QAction *item)
{
    (void)item;
    return true;
}

} // namespace PVBarButtonItem
