#pragma once

#include "ui/OVMenuItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"

class OVPopoverMenuViewControllerDelegate;
class OVTableCell;
class OVTableView;

// The single-choice menu popover: a titled list of menu items with a check mark on the chosen
// one. Choosing a row moves the check mark and tells the delegate; the popover stays open, the
// delegate decides. A menuItemIndex outside the rows shows no check mark.
class OVPopoverMenuViewController : public OVPopoverContentViewController, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr const char *menuItemCellIdentifier = "MenuItemCell";

    explicit OVPopoverMenuViewController(QWidget *parent = nullptr);

    OVTableView *menuTable() const { return m_menuTable; }
    virtual OVMenuItemList menuItems() const { return m_menuItems; }
    void setMenuItems(const OVMenuItemList &menuItems) { m_menuItems = menuItems; }
    virtual void initMenuItems();
    qint64 menuItemIndex() const { return m_menuItemIndex; }
    void setMenuItemIndex(qint64 index) { m_menuItemIndex = index; }
    OVIndexPath lastIndexPath() const { return m_lastIndexPath; }
    OVTableCell *cell() const { return m_cell; }
    OVPopoverMenuViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVPopoverMenuViewControllerDelegate *delegate) { m_delegate = delegate; }

    // 310 wide, 44 per entry plus 100 high.
    QSize contentSizeForPopover() const override;
    void configureTableFooter();
    virtual void configureTableHeader();
    void informDelegate(const std::shared_ptr<OVMenuItem> &menuItem);
    void updateColorScheme() override;

    // Table data source and delegate.
    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    void viewDidLoad() override;
    // The themed row of every menu: title, template image, themed text and background.
    OVTableCell *makeMenuCell(const QString &title, const QIcon &image);
    // Moves the check mark from the last row to the chosen one (the same row keeps it).
    static void moveCheckmark(OVTableView *tableView, OVIndexPath &lastIndexPath, const OVIndexPath &chosen);

    OVTableView *m_menuTable = nullptr;
    OVMenuItemList m_menuItems;
    qint64 m_menuItemIndex = -1;
    OVIndexPath m_lastIndexPath;
    OVTableCell *m_cell = nullptr;
    OVPopoverMenuViewControllerDelegate *m_delegate = nullptr;
};
