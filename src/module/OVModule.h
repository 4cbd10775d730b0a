#pragma once

#include "module/OVAppUpdateState.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QColor>
#include <QObject>
#include <functional>
#include <QPointer>
#include <QSet>
#include <QString>
#include <memory>
#include <optional>

struct OVContextSaveInfo;
class OVModuleFavoritesHandlerProtocol;
class OVModuleIndexer;
class OVModuleURLHandler;
class OVSynchronizeModule;
struct OVNotification;

// The module object behind one tab: its names and enabled flag from the configured module list,
// its tab item and root screen (set by the tab shell), its synchronisation module and indexer,
// its favourites and URL handlers and its badge. Subclasses override the operations they need; the base gives
// empty defaults.
class OVModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString badgeValue READ badgeValueText NOTIFY badgeValueChanged)
    Q_PROPERTY(QColor badgeColor READ badgeColor WRITE setBadgeColor NOTIFY badgeColorChanged)
public:
    // Posted when a module's tab badge changed.
    static QString tabBadgeDidChangeNotification() { return QStringLiteral("OVTabBadgeDidChangeNotification"); }
    explicit OVModule(QObject *parent = nullptr);
    ~OVModule() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    bool isEnabled() const { return m_enabled; }
    void setIsEnabled(bool enabled) { m_enabled = enabled; }

    // The object context whose changes the module follows (the store's main context when none).
    OVManagedObjectContext *managedObjectContext() const { return m_managedObjectContext; }
    void setManagedObjectContext(OVManagedObjectContext *context) { m_managedObjectContext = context; }

    // Owned by the module.
    OVSynchronizeModule *synchronizeModule() const { return m_synchronizeModule; }
    void setSynchronizeModule(OVSynchronizeModule *module);
    OVModuleIndexer *moduleIndexer() const { return m_moduleIndexer; }
    void setModuleIndexer(OVModuleIndexer *indexer);

    // Owned by the tab shell.
    QObject *tabItem() const { return m_tabItem; }
    virtual void setTabItem(QObject *tabItem) { m_tabItem = tabItem; }
    QObject *moduleRootController() const { return m_rootController; }
    void setModuleRootController(QObject *controller) { m_rootController = controller; }
    QObject *widgetViewController() const { return m_widgetViewController; }
    void setWidgetViewController(QObject *controller) { m_widgetViewController = controller; }

    // A handler may be the module's root screen, which its tab owns; the shell then hands it over
    // with a deleter that leaves it alone.
    OVModuleFavoritesHandlerProtocol *moduleFavoritesHandler() const { return m_favoritesHandler.get(); }
    void setModuleFavoritesHandler(std::shared_ptr<OVModuleFavoritesHandlerProtocol> handler)
    {
        m_favoritesHandler = std::move(handler);
    }
    OVModuleURLHandler *moduleAppURLHandler() const { return m_urlHandler.get(); }
    void setModuleAppURLHandler(std::shared_ptr<OVModuleURLHandler> handler) { m_urlHandler = std::move(handler); }

    // None for no badge.
    const std::optional<QString> &badgeValue() const { return m_badgeValue; }
    QString badgeValueText() const { return m_badgeValue.value_or(QString()); }
    // Nothing happens when the very same text (shared data) or none again is set; otherwise
    // observers are told and, for a module with a name, "OVTabBadgeDidChangeNotification" is
    // posted with "moduleName" and "badgeValue" (the empty text for none).
    void setBadgeValue(const std::optional<QString> &value);
    // A count as the badge: its number when above 0, no badge otherwise.
    void setBadgeCount(qint64 count);
    QColor badgeColor() const { return m_badgeColor; }
    void setBadgeColor(const QColor &color);

    virtual bool shouldIndexContents() const { return m_moduleIndexer != nullptr; }
    // Observes the logout notifications and the changes of the module's object context;
    // subclasses call the base first.
    virtual void setupModuleWithAppUpdateState(OVAppUpdateState state);
    virtual void updateBadge() {}
    // Off the main thread: queues updateBadge() there (without waiting) and answers true.
    bool queueBadgeUpdateOnMainThread();
    // Calls onRunEnd each time the module's synchronisation leaves the running state, and, while
    // the server status is checked, onServerStatus on the main thread at each "serverStatusChanged".
    void followRunEndAndServerStatus(std::function<void()> onRunEnd, std::function<void()> onServerStatus);
    virtual qint64 calculateBadgeNumber() { return 0; }
    virtual void userWillLogoutNotification(const OVNotification &) {}
    // Whether a logout notification names the user who leaves (a text): only such a logout
    // clears a module's data; a bare notification of that name does not.
    static bool namesLeavingUser(const OVNotification &notification);
    virtual void userDidLogoutNotification(const OVNotification &) {}
    virtual void handleDataModelChange(const OVContextSaveInfo &) {}
    // A warning naming the module's data that a sign-out would lose; empty for none.
    virtual QString checkModuleDataBeforeLogout() { return QString(); }

Q_SIGNALS:
    void badgeValueChanged();
    void badgeColorChanged();

private:
    QString m_title;
    QString m_name;
    bool m_enabled = false;
    OVSynchronizeModule *m_synchronizeModule = nullptr;
    OVModuleIndexer *m_moduleIndexer = nullptr;
    QPointer<OVManagedObjectContext> m_managedObjectContext;
    QPointer<QObject> m_tabItem;
    QPointer<QObject> m_rootController;
    QPointer<QObject> m_widgetViewController;
    std::shared_ptr<OVModuleFavoritesHandlerProtocol> m_favoritesHandler;
    std::shared_ptr<OVModuleURLHandler> m_urlHandler;
    std::optional<QString> m_badgeValue;
    QColor m_badgeColor;
    bool m_observing = false;
    // Objects announced from child saves since the context last saved itself.
    QSet<OVManagedObjectID> m_announcedChanges;
};
