#pragma once

#include "module/OVModule.h"

#include <QPointer>

class OVSynchronizeEReports;

// The module object of the eForms tab: it carries the eForms indexer and synchronisation module,
// keeps the tab's badge at the server's count of new eForms content, tidies the stored eForms at
// start-up, warns before a sign-out while forms wait in the outbox, and drops every eForm when a
// first-generation user signs out. The automated upload of pending forms and the home widget are
// made by the app (they live on higher floors or in screens) and handed over.
class OVModuleEForms : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleEForms(QObject *parent = nullptr);
    ~OVModuleEForms() override;

    OVSynchronizeEReports *synchronizeEReports() const;
    // Owned by the module.
    QObject *eFormsAutomatedSync() const { return m_eFormsAutomatedSync; }
    void setEFormsAutomatedSync(QObject *task);
    // The home widget; owned by the module until a screen takes it in.
    void adoptWidgetViewController(QObject *widget);

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    // The start-up tidy on the main context.
    void tidyStoredEForms();
    void updateBadge() override;
    qint64 calculateBadgeNumber() override;
    QString checkModuleDataBeforeLogout() override;
    void userWillLogoutNotification(const OVNotification &notification) override;
    void receiveServerStatusDidChangeNotification();

private:
    QPointer<QObject> m_eFormsAutomatedSync;
    QPointer<QObject> m_ownedWidget;
    bool m_observersSet = false;
};
