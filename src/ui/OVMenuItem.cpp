#include "ui/OVMenuItem.h"

std::shared_ptr<OVMenuItem> OVMenuItem::menuItemWithItemId(const QString &itemId, const QString &title,
                                                           const QVariant &itemObject, const QIcon &image)
{
    auto item = std::make_shared<OVMenuItem>();
    item->setItemId(itemId);
    item->setTitle(title);
    item->setItemObject(itemObject);
    // Icons here are black shapes on a clear ground already; the row tints them when drawn.
    item->setImage(image);
    return item;
}
