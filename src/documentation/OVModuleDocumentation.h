#pragma once

#include "module/OVModule.h"

#include <QPointer>
#include <QTimer>
#include <functional>

class Document;
class OVSynchronizeDocuments;

// The module object of the documentation tab. It carries the documentation indexer, which the
// menu parser finds through the module registry by this class's name, and the documentation's
// synchronisation module, which the module manager registers with the synchronisation. It keeps
// the tab's title and badge (documents waiting for a download, else the server's count of new
// library content), prepares the stored documents after an app update and wipes the
// documentation when a named user signs out. The automated upload of read confirmations and the
// home widget are made by the app (they live on higher floors) and handed over.
class OVModuleDocumentation : public OVModule
{
    Q_OBJECT
public:
    explicit OVModuleDocumentation(QObject *parent = nullptr);
    ~OVModuleDocumentation() override;

    OVSynchronizeDocuments *synchronizeDocuments() const;

    bool isUpdatingBadge() const { return m_isUpdatingBadge; }
    void setIsUpdatingBadge(bool updating) { m_isUpdatingBadge = updating; }
    // Owned by the module.
    QObject *confirmationsAutomatedSync() const { return m_confirmationsAutomatedSync; }
    void setConfirmationsAutomatedSync(QObject *task);
    // The home widget; owned by the module until a screen takes it in.
    void adoptWidgetViewController(QObject *widget);

    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    // Counts on a child context of the store and publishes on the main queue; a request while a
    // count runs is kept and runs once that count has ended, so the last change is always counted.
    void updateBadge() override;
    // A recount after changes of the main context: the changes of one burst (a synchronisation's
    // saves, start-up's set-up) make one count once they have been quiet for
    // badgeRecountDelayMs, and none runs before the first screen has painted. So a half-made
    // library never shows as a passing badge.
    void scheduleBadgeRecount();
    bool isBadgeRecountScheduled() const;
    static constexpr int badgeRecountDelayMs = 300;
    // Documents whose newest version is not downloaded, in the main context.
    qint64 calculateBadgeNumber() override;
    void userWillLogoutNotification(const OVNotification &notification) override;
    void handleDataModelChange(const OVContextSaveInfo &info) override;

    void setupObserver();
    void receiveServerStatusDidChangeNotification();
    // Runs the block for every document, in a new child context on its own queue; the changes
    // are saved into the store afterwards. A failed save is logged and dropped.
    void iterateDocumentsWithBlock(std::function<void(Document *)> block);
    void resetDownloadProgress();
    void insertLocalConfirmationDate();

    // The bundle identifiers whose builds switch on immediate eForm and confirmation upload at an
    // app update.
    static QStringList immediateUploadBundleIdentifiers();

    // The home screen's answer to a finished synchronisation: brings the documentation widget to
    // the front. Installed by the home screen; none does nothing.
    static void setBringWidgetToFront(std::function<void(QObject *widget)> bringToFront);

Q_SIGNALS:
    // A badge count has been published (tests and screens that wait for it).
    void badgeCountFinished();
    // A document iteration has finished and its changes have been handed to the store.
    void documentIterationFinished();

private:
    void syncStateChanged(int oldState, int newState);

    bool m_isUpdatingBadge = false;
    bool m_badgeRecountWanted = false;
    QTimer *m_badgeRecountTimer = nullptr;
    bool m_observersSet = false;
    QPointer<QObject> m_confirmationsAutomatedSync;
    QPointer<QObject> m_ownedWidget;
};
