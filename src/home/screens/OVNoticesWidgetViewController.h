#pragma once

#include "module/OVModule.h"
#include "ui/OVWidgetTableViewController.h"

#include <QPointer>

// The notices module's home widget: the released notices and those still to confirm. Its documents
// come with the documentation synchronisation, which it follows (progress, and the state entering
// or leaving synchronising) from its first showing, as it follows login and logout. Main thread
// only.
class OVNoticesWidgetViewController : public OVWidgetTableViewController
{
    Q_OBJECT
public:
    explicit OVNoticesWidgetViewController(QWidget *parent = nullptr);
    ~OVNoticesWidgetViewController() override;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<OVModule> m_documentationModule;
    bool m_modulesFound = false;
};
