#pragma once

#include "eforms/screens/eReportingViewController.h"
#include "ui/OVCustomContentsViewControllerProtocol.h"

#include <QPointer>

class QAction;
class QLabel;
class QToolBar;

// The left pane of the eForms tab, shown in the grouped view: every template, ordered like the
// list, never searched and never pulled to refresh. Choosing a template makes it the eForms
// manager's active eForm (which narrows the detail pane); it never opens it. The active template's
// row stays selected. Main thread.
class OVEFormsMasterViewController : public eReportingViewController, public OVCustomContentsViewControllerProtocol
{
    Q_OBJECT
public:
    explicit OVEFormsMasterViewController(QWidget *parent = nullptr);

    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const override;
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override;
    QToolBar *navigationBar() const { return m_navigationBar; }

    void configureRefreshControl() override {}
    OVFetchRequest fetchedRequest() override;
    OVFetchRequest fetchedRequestForState(const QString &) override { return fetchedRequest(); }
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void controllerDidChangeObject(OVFetchedResultsController *controller, OVManagedObject *object, const OVIndexPath &indexPath,
                                   ChangeType type, const OVIndexPath &newIndexPath) override;
    void controllerDidChangeContent(OVFetchedResultsController *controller) override;
    void updateView() override;
    void activeEFormDidChange() override { updateView(); }

    // The hide-contents item in a narrow, tall window, where the pane covers the screen.
    void configureToolbarItems();
    void updatePaneColorScheme();

protected:
    void viewDidLoad() override;
    void viewWillAppear() override;
    void configureCell(OVTableViewCell *cell, const OVIndexPath &indexPath) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void selectActiveRow();
    bool isCompactWidthRegularHeight() const;

    OVCustomSplitViewControllerProtocol *m_splitViewControllerDelegate = nullptr;
    QPointer<QObject> m_splitViewObject;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QAction *m_titleAction = nullptr;
    bool m_lastCompactRegular = false;
};
