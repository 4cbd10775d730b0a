#pragma once

#include "module/OVModule.h"

#include <memory>

// What the memo and notices tabs' module objects share: the favourites and the URL handling of
// their documents, the tab's title, and a badge recounted when a documents synchronisation run
// starts or ends (as the module says), when the server's status changes (while it is checked),
// on logout and on each change of the object store. Main thread.
class OVHomeDocumentModule : public OVModule
{
    Q_OBJECT
public:
    void setTabItem(QObject *tabItem) override;
    void configureTabTitle();
    void setupModuleWithAppUpdateState(OVAppUpdateState state) override;
    // Follows the documents runs and the server status once.
    void setupObserver();
    void userDidLogoutNotification(const OVNotification &notification) override;
    void handleDataModelChange(const OVContextSaveInfo &info) override;
    void receiveServerStatusDidChangeNotification();

protected:
    // The run edge that recounts the badge.
    enum class BadgeRunEdge { Start, End };

    // URL resources name the documents ("memos", "notices").
    OVHomeDocumentModule(std::shared_ptr<OVModuleFavoritesHandlerProtocol> favorites, const QString &urlResource, BadgeRunEdge edge,
                         QObject *parent);

    // The text the tab item shows.
    virtual QString tabTitle() const = 0;

private:
    BadgeRunEdge m_edge;
    bool m_observersSet = false;
};
