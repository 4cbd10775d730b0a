#pragma once

#include "ui/OVMenuItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

class OVPopoverMenuGroupViewControllerDelegate;
class OVTableCell;
class OVTableView;

// The grouped-table twin of the menu popover: the same single choice with a check mark, without
// a title header, its rows starting at the popover's top edge. Choosing a row moves the check
// mark and tells the delegate; the popover stays open.
class OVPopoverMenuGroupViewController : public OVPopoverContentViewController, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    explicit OVPopoverMenuGroupViewController(QWidget *parent = nullptr);

    OVTableView *menuTable() const { return m_menuTable; }
    OVMenuItemList menuItems() const { return m_menuItems; }
    void setMenuItems(const OVMenuItemList &menuItems) { m_menuItems = menuItems; }
    void initMenuItems() { m_menuItems.clear(); }
    qint64 menuItemIndex() const { return m_menuItemIndex; }
    void setMenuItemIndex(qint64 index) { m_menuItemIndex = index; }
    OVIndexPath lastIndexPath() const { return m_lastIndexPath; }
    OVTableCell *cell() const { return m_cell; }
    OVPopoverMenuGroupViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVPopoverMenuGroupViewControllerDelegate *delegate) { m_delegate = delegate; }

    // 310 wide, 44 per entry plus 100 high.
    QSize contentSizeForPopover() const override;
    void configureTableFooter();
    void informDelegate(const std::shared_ptr<OVMenuItem> &menuItem);
    void updateColorScheme() override;

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void styleCell(OVTableCell *cell) const;

    OVTableView *m_menuTable = nullptr;
    OVMenuItemList m_menuItems;
    qint64 m_menuItemIndex = -1;
    OVIndexPath m_lastIndexPath;
    OVTableCell *m_cell = nullptr;
    OVPopoverMenuGroupViewControllerDelegate *m_delegate = nullptr;
};
