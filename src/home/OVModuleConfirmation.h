#pragma once

#include "module/OVModule.h"

class OVConfirmationsSynchronizer;

// The module object of the read-confirmation tab: its title, its badge (the documents still to
// confirm, "WARNING" once a confirmation deadline has passed) and the deadline alert, which offers
// to open the tab that holds what is overdue. It owns the second generation's read-confirmation
// synchronizer. Main thread.
class OVModuleConfirmation : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleConfirmation(QObject *parent = nullptr);
    ~OVModuleConfirmation() override;

    OVConfirmationsSynchronizer *confirmationsSynchronizer() const;

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    void updateBadge() override;
    void userDidLogoutNotification(const OVNotification &notification) override;
    void handleDataModelChange(const OVContextSaveInfo &info) override;
    void appDidBecomeActive();
    // Shows the deadline alert when something is overdue and no such alert shows yet.
    void checkForExpiredConfirmationsAndShowAlert();
    // Whether the deadline alert is on screen.
    bool isConfirmationAlertShowing() const { return m_confirmationAlertShowing; }

private:
    bool m_confirmationAlertShowing = false;
    bool m_observersSet = false;
    bool m_activationAwaitsPaint = false;
};
