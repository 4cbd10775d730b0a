#pragma once

#include "ui/OVMenuItem.h"

#include <QPointer>

class OVTableViewCell;

// One entry of a context menu; its object is the pressed list cell.
class OVContextMenuItem : public OVMenuItem
{
public:
    static std::shared_ptr<OVContextMenuItem> contextMenuItemWithItemId(const QString &itemId, const QString &title,
                                                                        OVTableViewCell *cell = nullptr);

    OVTableViewCell *cell() const;
    void setCell(OVTableViewCell *cell);

private:
    QPointer<QObject> m_cell;
};

using OVContextMenuItemList = QList<std::shared_ptr<OVContextMenuItem>>;
