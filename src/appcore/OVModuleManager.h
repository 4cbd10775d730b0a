#pragma once

#include "module/OVAppUpdateState.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

class Favorite;
class OVModule;
class OVModuleFavoritesHandlerProtocol;

// The module registry: one module object per entry of the configured module list, in the list's
// order, registered with the synchronisation controller and the index manager when enabled.
// Modules are made only from the fixed table of the ten module classes; a class name that is
// not in the table gives no module, whatever the configuration says.
class OVModuleManager : public QObject
{
    Q_OBJECT
public:
    static OVModuleManager *sharedModuleManager();
    static void resetSharedModuleManager();
    // The class names the registry can make.
    static QStringList moduleClassNames();
    // A new module of that class (owned by the caller), or null for a name not in the table.
    static OVModule *moduleWithClassName(const QString &className);

    // loadModulesFromArray with the preference availableModules.
    void reloadModules();
    // For each entry ("class", "title", "name", "enabled"): makes the module, registers the
    // synchronisation module and indexer of an enabled one, stores it under its class name (a
    // later entry of the same class replaces the module in place) and records its enabled flag
    // under its name in the preferences.
    void loadModulesFromArray(const QVariantList &array);
    // A changed module list (the server's permissions) applied to the modules already made: each
    // entry's "enabled" becomes its module's state, and a module switched on registers its
    // synchronisation module and indexer. True when a state changed.
    bool applyEnabledStatesFromArray(const QVariantList &array);

    OVModule *moduleByClassName(const QString &className) const;
    OVModule *moduleByName(const QString &name) const;
    QList<OVModule *> modules() const;
    // The first module, in the registry's order, whose favourites handler claims the favourite;
    // none for a favourite whose item is gone, without asking anyone. Modules whose tab was not
    // built yet are asked only when no other module claims it (building their tab first).
    OVModule *moduleForFavorite(Favorite *favorite) const;
    OVModule *moduleForFavoriteType(const QString &type) const;

    // A module gets its root screen, and the handlers that are its root screen, when its tab is
    // built, which the shell does lazily. The shell installs the builder here; buildTabOfModule
    // builds the module's tab if it is not built yet and that gives what is needed, and tells
    // whether it built it (so the module may have new handlers). Without a builder nothing is built.
    enum class ModuleTabNeed {
        rootScreen,       // the root screen itself (a handler opens something in it)
        linkHandler,      // a link handler, where the root screen is or brings one
        favoritesHandler, // a favourites handler, where the root screen is one
    };
    using ModuleTabBuilder = std::function<bool(OVModule *module, ModuleTabNeed need)>;
    void setModuleTabBuilder(ModuleTabBuilder builder) { m_moduleTabBuilder = std::move(builder); }
    bool buildTabOfModule(OVModule *module, ModuleTabNeed need) const;

    void setupModulesWithAppUpdateState(OVAppUpdateState state);
    // Empty, or a line break followed by one warning per module, separated by line breaks.
    QString checkModuleDataBeforeSignOut() const;

private:
    OVModuleManager();
    ~OVModuleManager() override;
    // The first module whose favourites handler says yes, asking the bound modules first.
    OVModule *firstModuleWhoseFavoritesHandler(const std::function<bool(OVModuleFavoritesHandlerProtocol *)> &claims) const;

    QList<QPair<QString, OVModule *>> m_modules;
    ModuleTabBuilder m_moduleTabBuilder;
};
