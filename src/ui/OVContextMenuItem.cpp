/*
 * Makes menu entries and ties each to the list cell it was opened on, or to none.
 */
#include "ui/OVContextMenuItem.h"

#include "ui/OVTableViewCell.h"

std::shared_ptr<OVContextMenuItem> OVContextMenuItem::contextMenuItemWithItemId(const QString &itemId, const QString &title,
                                                                                OVTableViewCell *cell)
{
    auto item = std::make_shared<OVContextMenuItem>();
    item->setItemId(itemId);
    item->setTitle(title);
    item->setCell(cell);
    return item;
}

OVTableViewCell *OVContextMenuItem::cell() const { return qobject_cast<OVTableViewCell *>(m_cell.data()); }

void OVContextMenuItem::setCell(OVTableViewCell *cell)
{
    // cell() reads this guarded pointer, which turns null once the cell is destroyed; the entry's
    // item object is set alongside it.
    m_cell = cell;
    setItemObject(QVariant::fromValue(static_cast<QObject *>(cell)));
}
