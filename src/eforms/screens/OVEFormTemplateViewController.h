#pragma once

#include "eforms/screens/eReportingViewController.h"

class QToolBar;
class QToolButton;

// Told which template the user chose in the template chooser.
class OVEFormTemplateViewControllerDelegate
{
public:
    virtual ~OVEFormTemplateViewControllerDelegate() = default;
    virtual void didSelectEForm(EReport *report) = 0;
};

// The chooser of the template for a new eForm: every template, sorted like the eForms list,
// whatever the list's view or search; no section headers and no pull to refresh. A tap tells the
// delegate and closes the chooser; the close button only closes it. Main thread.
class OVEFormTemplateViewController : public eReportingViewController
{
    Q_OBJECT
public:
    explicit OVEFormTemplateViewController(QWidget *parent = nullptr);

    OVEFormTemplateViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVEFormTemplateViewControllerDelegate *delegate) { m_delegate = delegate; }
    QToolButton *cancelButton() const { return m_cancelButton; }

    OVFetchRequest fetchedRequest() override;
    OVFetchRequest fetchedRequestForState(const QString &state) override;
    QString titleForHeaderInSection(OVTableView *tableView, int section) override;
    QWidget *viewForHeaderInSection(OVTableView *tableView, int section) override;
    int heightForHeaderInSection(OVTableView *tableView, int section) override;
    void didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath) override;
    void cancelAction();
    // The chooser is not pulled to refresh.
    void configureRefreshControl() override {}

Q_SIGNALS:
    void closed();

protected:
    virtual void configureCancelButton();

private:
    void closeChooser();
    void customizeNavigationBar();

    OVEFormTemplateViewControllerDelegate *m_delegate = nullptr;
    QToolBar *m_navigationBar = nullptr;
    QToolButton *m_cancelButton = nullptr;
};
