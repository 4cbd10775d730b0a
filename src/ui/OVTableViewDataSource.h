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
    // Whether the row offers deletion (a "Delete" trailing action) when the delegate gives the
    // row no actions of its own.
    virtual bool canEditRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
        return false;
    }
    // The row's "Delete" was chosen (editingStyle 1, delete).
    virtual void commitEditingStyle(OVTableView *tableView, int editingStyle, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(editingStyle); Q_UNUSED(indexPath);
    }
    // An empty title shows no section header.
    virtual QString titleForHeaderInSection(OVTableView *tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section);
        return {};
    }
};
