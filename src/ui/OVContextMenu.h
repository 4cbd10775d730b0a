/*
 * Declares the interface through which a menu is shown over a presenter widget, closed, and given
 * its object, cell, delegate and title.
 */
#pragma once

#include <QString>

// Forward declarations are enough, as these types appear only as pointers.
class OVContextMenuDelegate;
class OVManagedObject;
class OVTableViewCell;
class QWidget;

// A context menu over one list item, as its handler sees it.
class OVContextMenu
{
public:
    // Virtual, so an implementation can be deleted through a pointer to this interface.
    virtual ~OVContextMenu() = default;
    virtual void showContextMenuWithPresenter(QWidget *presenter) = 0;
    virtual void closeContextMenu() = 0;
    virtual OVManagedObject *cellEntityObject() const = 0;
    virtual void setCellEntityObject(OVManagedObject *object) = 0;
    virtual OVTableViewCell *cell() const = 0;
    virtual void setCell(OVTableViewCell *cell) = 0;
    virtual OVContextMenuDelegate *delegate() const = 0;
    virtual void setDelegate(OVContextMenuDelegate *delegate) = 0;
    virtual QString title() const = 0;
    virtual void setTitle(const QString &title) = 0;
};
