#pragma once

#include "home/screens/OVDocumentsWidgetViewController.h"

// The crew memo module's home widget: the memos of the memo folder and those still to confirm.
// Main thread only.
class OVMemoWidgetViewController : public OVDocumentsWidgetViewController
{
    Q_OBJECT
public:
    explicit OVMemoWidgetViewController(QWidget *parent = nullptr);
    ~OVMemoWidgetViewController() override;

    void calculateWidgetRowsWithCompletion(RowsCompletion completion) override;
};
