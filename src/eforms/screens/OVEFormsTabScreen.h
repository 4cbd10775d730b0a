#pragma once

#include "eforms/screens/eReportingViewController.h"

#include <memory>

class OVEFormsManager;
class OVEReportsSortController;

// The root screen of the eForms tab: the eForms list with its own eForms manager and sort
// controller, which live as long as the screen. Main thread only.
class OVEFormsTabScreen : public eReportingViewController
{
    Q_OBJECT
public:
    explicit OVEFormsTabScreen(QWidget *parent = nullptr);
    ~OVEFormsTabScreen() override;

private:
    std::unique_ptr<OVEFormsManager> m_ownedEFormsManager;
    OVEReportsSortController *m_ownedSortController = nullptr;
};
