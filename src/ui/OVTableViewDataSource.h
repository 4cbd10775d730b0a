#pragma once

#include "platform/store/OVIndexPath.h"

#include <QString>

class OVTableCell;
class OVTableView;

// What an OVTableView asks of the screen that fills it.
class OVTableViewDataSource
{
public:
    virtual ~OVTableViewDataSource() = default;
    virtual int numberOfSectionsInTableView(OVTableView *tableView) { Q_UNUSED(tableView); return 1; }
    virtual int numberOfRowsInSection(OVTableView *tableView, int section) = 0;
    // A new cell (the table takes it over) or one from dequeueReusableCellWithIdentifier.
    virtual OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) = 0;
    // An empty title shows no section header.
    virtual QString titleForHeaderInSection(OVTableView *tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section);
        return {};
    }
};
