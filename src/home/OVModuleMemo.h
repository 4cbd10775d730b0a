#pragma once

#include "module/OVModule.h"

// The module object of the crew memo tab: its title (the module list's, followed by six blanks)
// and its badge, counted over the memo folder ("WARNING", else the memos still to confirm, else
// the server's count of new memos). The badge follows the start of each documents
// synchronisation; without a memo folder name it is left as it is. Main thread.
class OVModuleMemo : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleMemo(QObject *parent = nullptr);

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void setupObserver();
    void updateBadge() override;
    void userDidLogoutNotification(const OVNotification &notification) override;
    void handleDataModelChange(const OVContextSaveInfo &info) override;
    void receiveServerStatusDidChangeNotificationWithNotification();
    // The memo tab's title without its blanks: the module list's title, else "Crew memo".
    QString memoTitle() const;

private:
    void countBadge();
    bool m_observersSet = false;
};
