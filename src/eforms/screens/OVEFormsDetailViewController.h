#pragma once

#include "eforms/screens/OVEFormTemplateViewController.h"
#include "eforms/screens/OVEFormsFilterViewController.h"
#include "eforms/screens/eReportingViewController.h"
#include "ui/OVCustomDetailsViewControllerProtocol.h"
#include "ui/OVSortObserver.h"

#include <QPointer>

class QAction;
class QLabel;
class QToolBar;

// The right pane of the eForms tab: the eForms list with search, pull-to-refresh, the add and
// filter buttons, and, in the grouped view (single-eForm mode), only the template that the master
// pane made active and the forms made from it (same guid), in their state sections. A page is
// pushed onto the navigation stack that holds the whole two-pane screen. Main thread.
class OVEFormsDetailViewController : public eReportingViewController,
                                     public OVCustomDetailsViewControllerProtocol,
                                     public OVEFormTemplateViewControllerDelegate,
                                     public OVSortObserver
{
    Q_OBJECT
public:
    explicit OVEFormsDetailViewController(QWidget *parent = nullptr);
    ~OVEFormsDetailViewController() override;

    bool isSingleEFormMode() const { return m_isSingleEFormMode; }
    void setIsSingleEFormMode(bool single) { m_isSingleEFormMode = single; }
    OVCustomSplitViewControllerProtocol *splitViewControllerDelegate() const override;
    void setSplitViewControllerDelegate(OVCustomSplitViewControllerProtocol *delegate) override;

    QToolBar *navigationBar() const { return m_navigationBar; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QAction *addEformButton() const { return m_addEformButton; }
    QAction *filterButton() const { return m_filterButton; }
    OVEFormTemplateViewController *eFormTemplateViewController() const { return m_eFormTemplateViewController; }
    OVEFormsFilterViewController *filterViewController() const { return m_filterViewController; }

    OVFetchRequest fetchedRequest() override;
    void showWebFormViewController(OVEFormsWebFormViewController *controller) override;
    void dismissEForm(OVEFormsWebFormViewController *finished = nullptr) override;
    void updateView() override;
    void updateSelection() override;
    void activeEFormDidChange() override { updateView(); }

    void configureToolbarItems();
    void addEformAction();
    void filterButtonAction();
    void dismissPopover();
    void didSelectEForm(EReport *report) override;
    void sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn) override;
    // Templates only, ordered like the list; kept for the chooser's order.
    OVFetchRequest fetchedRequestForTemplates() const;

    void updatePaneColorScheme();

Q_SIGNALS:
    // The rows chosen in editing mode changed.
    void selectionChanged();

protected:
    void viewDidLoad() override;

private:
    class OVNavigationController *pageNavigationController() const;

    bool m_isSingleEFormMode = false;
    OVCustomSplitViewControllerProtocol *m_splitViewControllerDelegate = nullptr;
    QPointer<QObject> m_splitViewObject;
    QToolBar *m_navigationBar = nullptr;
    QLabel *m_titleLabel = nullptr;
    QAction *m_titleAction = nullptr;
    QAction *m_addEformButton = nullptr;
    QAction *m_filterButton = nullptr;
    QPointer<QAction> m_shownContentsButton;
    QPointer<OVEFormTemplateViewController> m_eFormTemplateViewController;
    QPointer<OVEFormsFilterViewController> m_filterViewController;
};
