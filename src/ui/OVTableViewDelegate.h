#pragma once

#include "platform/store/OVIndexPath.h"
#include "ui/OVTableViewRowAction.h"

class OVTableView;
class QWidget;

// What an OVTableView tells the screen about choices and asks it about headers.
class OVTableViewDelegate
{
public:
    virtual ~OVTableViewDelegate() = default;
    // The row to select in place of the one touched; an invalid index path selects nothing.
    virtual OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView);
        return indexPath;
    }
    virtual void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
    }
    // A header view of the screen's own (the table takes it over); null for the standard one.
    virtual QWidget *viewForHeaderInSection(OVTableView *tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section);
        return nullptr;
    }
    // Negative: the standard height (44 points with a title, none without).
    virtual int heightForHeaderInSection(OVTableView *tableView, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(section);
        return -1;
    }
    virtual void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section)
    {
        Q_UNUSED(tableView); Q_UNUSED(view); Q_UNUSED(section);
    }
    // Negative: the cell's own height.
    virtual int heightForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
        return -1;
    }
    // The row's trailing actions, in the order they stand from the leading edge; none: the data
    // source decides whether the row offers deletion.
    virtual OVTableViewRowActionList editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
    {
        Q_UNUSED(tableView); Q_UNUSED(indexPath);
        return {};
    }
};
