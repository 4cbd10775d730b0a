#pragma once

#include "ui/OVPopoverMenuViewController.h"

#include <QPointer>

class OVSegmentedControl;
class OVSortControllerProtocol;
class OVSortObserver;

// The sort popover of a module list: the module's views ("Show as") when it has any, its sort
// columns, and an order control (ascending, descending). Every choice is written into the sort
// controller's state (which stores it) and then reported to the observer.
class OVSortPopUpViewController : public OVPopoverMenuViewController
{
    Q_OBJECT
public:
    static OVSortPopUpViewController *sortPopUpViewControllerWithSortController(OVSortControllerProtocol *sortController);
    explicit OVSortPopUpViewController(QWidget *parent = nullptr);

    OVSegmentedControl *sortOrderSegmentedControl() const { return m_sortOrderSegmentedControl; }
    // Both are weak: null once a controller or observer that is a QObject has gone.
    OVSortControllerProtocol *sortController() const;
    void setSortController(OVSortControllerProtocol *sortController);
    OVSortObserver *sortObserverDelegate() const;
    void setSortObserverDelegate(OVSortObserver *observer);
    OVIndexPath lastSortIndexPath() const { return m_lastSortIndexPath; }
    OVIndexPath lastViewIndexPath() const { return m_lastViewIndexPath; }
    qint64 viewMenuItemIndex() const { return m_viewMenuItemIndex; }

    bool hasViewColumns() const;
    OVMenuItemList menuItems() const override;
    OVMenuItemList viewMenuItems() const;
    // The sort section (1 with views, 0 without).
    int sortSection() const { return hasViewColumns() ? 1 : 0; }

    void configureSort();
    void valueChanged(int selectedSegmentIndex);
    void informDelegate();

    QSize contentSizeForPopover() const override;
    void updateColorScheme() override;
    void configureTableHeader() override;

    int numberOfSectionsInTableView(OVTableView *tableView) override;
    int numberOfRowsInSection(OVTableView *tableView, int section) override;
    OVTableCell *cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    OVIndexPath willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void willDisplayHeaderView(OVTableView *tableView, QWidget *view, int section) override;

protected:
    void viewDidLoad() override;

private:
    OVSegmentedControl *m_sortOrderSegmentedControl = nullptr;
    OVSortControllerProtocol *m_sortController = nullptr;
    QPointer<QObject> m_sortControllerObject;
    OVSortObserver *m_sortObserverDelegate = nullptr;
    QPointer<QObject> m_sortObserverObject;
    bool m_sortControllerIsObject = false;
    bool m_sortObserverIsObject = false;
    OVIndexPath m_lastSortIndexPath;
    OVIndexPath m_lastViewIndexPath;
    qint64 m_viewMenuItemIndex = 0;
};
