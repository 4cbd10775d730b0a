#pragma once

#include "module/OVModule.h"

class OVLoadsheetAutomatedSync;
class OVSynchronizeBriefings;

// The module object of the briefings tab: owns the briefing synchronisation module (which the
// module manager registers with the synchronisation run), the loadsheet task (when the preference
// syncBriefingLoadsheet is on at creation), the tab's badge (the stored server status's count of
// new briefing content), the alert about new data while a briefing is active, the warning before
// a sign-out and the clean-up after it. Lives on the main thread.
class OVModuleBriefing : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleBriefing(QObject *parent = nullptr);
    ~OVModuleBriefing() override;

    OVSynchronizeBriefings *synchronizeBriefings() const;
    OVLoadsheetAutomatedSync *loadsheetAutomatedSync() const { return m_loadsheetAutomatedSync; }
    // The automated upload of finalised briefings, made by the module manager (it belongs to the
    // synchronisation run's floor); the briefing list pauses it during its own uploads. Owned.
    QObject *briefingsAutomatedSync() const { return m_briefingsAutomatedSync; }
    void setBriefingsAutomatedSync(QObject *task);
    bool briefingUpdateAlertVisible() const { return m_briefingUpdateAlertVisible; }

    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    void updateBadge() override;
    qint64 calculateBadgeNumber() override;
    void userWillLogoutNotification(const OVNotification &notification) override;
    QString checkModuleDataBeforeLogout() override;
    void setTabItem(QObject *tabItem) override;

    void notifyUserIfRequired();
    void receiveServerStatusDidChangeNotification();

    // Data migrations after an app update.
    void updateCommentDocuments();
    void migrateBriefingDocumentFavorites();
    void moveCacheFolderContent();
    void addUUpdateInfo();

private:
    void setupObserver();
    // Deletes the flights; with keepUnsent those holding a finalised, not yet uploaded version stay.
    void deleteBriefingData(bool keepUnsent);
public:
    // The expanded folders (Briefings/Extracted/<hash>) of which no briefing and no briefing
    // definition is left in the store go: after a sign-out they are the last user's.
    static void removeExtractedFoldersOfNoBriefing();
private:

    OVLoadsheetAutomatedSync *m_loadsheetAutomatedSync = nullptr;
    QObject *m_briefingsAutomatedSync = nullptr;
    bool m_briefingUpdateAlertVisible = false;
    bool m_observersSet = false;
};
