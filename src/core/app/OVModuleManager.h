#pragma once

#include "core/module/OVAppUpdateState.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantList>

class Favorite;
class OVModule;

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

    OVModule *moduleByClassName(const QString &className) const;
    OVModule *moduleByName(const QString &name) const;
    QList<OVModule *> modules() const;
    // The first module, in the registry's order, whose favourites handler claims the favourite;
    // none for a favourite whose item is gone, without asking anyone.
    OVModule *moduleForFavorite(Favorite *favorite) const;
    OVModule *moduleForFavoriteType(const QString &type) const;

    void setupModulesWithAppUpdateState(OVAppUpdateState state);
    // Empty, or a line break followed by one warning per module, separated by line breaks.
    QString checkModuleDataBeforeSignOut() const;

private:
    OVModuleManager();
    ~OVModuleManager() override;
    QList<QPair<QString, OVModule *>> m_modules;
};
