#pragma once

#include "ui/OVBarButtonItem.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVTableViewDataSource.h"
#include "ui/OVTableViewDelegate.h"
#include "ui/OVToggleBarButtonItem.h"

#include <QPointer>

class OVTableView;
class OVTogglePopUpViewControllerDelegate;
class QLabel;

// The popover that lists the states of a toggle bar item under the title of the state a tap
// would switch to, with a check mark on the state in force. Choosing a state moves the check
// mark and hands the state to the delegate; the popover stays open, the delegate decides.
class OVTogglePopUpViewController : public OVPopoverContentViewController, public OVTableViewDataSource, public OVTableViewDelegate
{
    Q_OBJECT
public:
    static constexpr const char *cellIdentifier = "Cell";

    explicit OVTogglePopUpViewController(OVToggleBarButtonItem *toggleBarButtonItem, QWidget *parent = nullptr);

    OVTableView *togglePopUptableView() const { return m_tableView; }
    QLabel *popUpTitle() const { return m_popUpTitle; }
    OVToggleBarButtonItem *toogleBarButtonItem() const { return m_toggleItem; }
    QList<OVBarButtonItem *> barButtonItems() const { return m_barButtonItems; }
    OVBarButtonItem *selectedBarButtonItem() const { return m_selectedBarButtonItem; }
    OVIndexPath lastIndexPath() const { return m_lastIndexPath; }
    OVTogglePopUpViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVTogglePopUpViewControllerDelegate *delegate) { m_delegate = delegate; }

    // 310 wide; the title and one 44-point row per state.
    QSize contentSizeForPopover() const override;
    void updateColorScheme() override;

    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;

protected:
    void viewDidLoad() override;

private:
    void styleCell(OVTableCell *cell) const;

    OVTableView *m_tableView = nullptr;
    QLabel *m_popUpTitle = nullptr;
    QPointer<OVToggleBarButtonItem> m_toggleItem;
    QList<OVBarButtonItem *> m_barButtonItems;
    QPointer<OVBarButtonItem> m_selectedBarButtonItem;
    OVIndexPath m_lastIndexPath;
    OVTogglePopUpViewControllerDelegate *m_delegate = nullptr;
};
