#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>

// The crew memo module's home widget: the memos of the memo folder and those still to confirm. Its
// documents come with the documentation synchronisation, which it follows (progress, and the state
// entering or leaving synchronising) from its first showing, as it follows login and logout. Main
// thread only.
class OVMemoWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVMemoWidgetViewController(QWidget *parent = nullptr);
    ~OVMemoWidgetViewController() override;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<OVModule> m_documentationModule;
    bool m_modulesFound = false;
};
