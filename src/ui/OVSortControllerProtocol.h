/*
 * Lets the sort screens work with a module's columns and sort state without knowing its controller
 * class. Column ids and their names are separate lists, matched by position.
 */
#pragma once

#include "ui/OVMenuItem.h"

#include <QStringList>

class OVSortState;

// What a sort popover or a filter sheet uses of a module's sort controller.
class OVSortControllerProtocol
{
public:
    // Lies below the first row, 0, so a row compared with it never matches and gets no checkmark.
    static constexpr qint64 notFound = -1;

    virtual ~OVSortControllerProtocol() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
    virtual QStringList viewColums() const = 0;
    virtual QStringList viewColumNames() const = 0;
    virtual QStringList sortColums() const = 0;
    virtual QStringList sortColumNames() const = 0;
    virtual OVSortState *sortState() = 0;
    virtual void setSortState(OVSortState *sortState) = 0;
    virtual OVMenuItemList viewColumsAsMenuItems() const = 0;
    virtual OVMenuItemList sortColumnsAsMenuItems() const = 0;
    virtual qint64 indexForSortColumn(const QString &sortColumn) const = 0;
    virtual qint64 indexForViewColumn(const QString &viewColumn) const = 0;
};
