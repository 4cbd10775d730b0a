#pragma once

#include "home/screens/OVDocumentsWidgetViewController.h"

// The notices module's home widget: the released notices and those still to confirm. Main thread
// only.
class OVNoticesWidgetViewController : public OVDocumentsWidgetViewController
{
    Q_OBJECT
public:
    explicit OVNoticesWidgetViewController(QWidget *parent = nullptr);
    ~OVNoticesWidgetViewController() override;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
};
