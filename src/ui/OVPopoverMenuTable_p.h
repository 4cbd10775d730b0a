#pragma once

#include "ui/OVTableCell.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"

#include <QPalette>
#include <QVBoxLayout>

// Shared by the menu popovers that list their choices in a table with a check mark.
namespace OVPopoverMenuTable {

// The table filling the whole popover, edge to edge.
inline OVTableView *addMenuTable(QWidget *owner, OVTableViewDataSource *dataSource, OVTableViewDelegate *delegate)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new OVTableView(owner);
    table->setObjectName(QStringLiteral("menuTable"));
    table->setDataSource(dataSource);
    table->setDelegate(delegate);
    layout->addWidget(table);
    return table;
}

// The footer below the last row takes the popover's menu colour, so no other ground shows
// under a short list.
inline void paintFooter(OVTableView *table)
{
    QWidget *footer = table->tableFooterView();
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!footer || !theme)
        return;
    QPalette palette = footer->palette();
    palette.setColor(QPalette::Window, theme->colorForName(QStringLiteral("popoverMenuColor")));
    footer->setPalette(palette);
    footer->setBackgroundRole(QPalette::Window);
    footer->setAutoFillBackground(true);
}

// Moves the check mark from the last row to the chosen one (the same row keeps it); the first
// choice with no last row just marks the chosen one.
inline void moveCheckmark(OVTableView *table, OVIndexPath &lastIndexPath, const OVIndexPath &chosen)
{
    if (!lastIndexPath.isValid())
        lastIndexPath = chosen;
    if (OVTableCell *cell = table->cellForRowAtIndexPath(chosen))
        cell->setAccessoryType(OVTableCell::AccessoryCheckmark);
    if (lastIndexPath != chosen) {
        if (OVTableCell *previous = table->cellForRowAtIndexPath(lastIndexPath))
            previous->setAccessoryType(OVTableCell::AccessoryNone);
        lastIndexPath = chosen;
    }
}

}
