/*
 * Looks up registered modules by class or by name through functions that the app core services
 * supply. Each lookup copes with a service function that isn't set, and then answers with null,
 * false or an empty string.
 */
#include "home/screens/OVHomeModules.h"

#include "core/OVAppCoreServices.h"
#include "module/OVModule.h"

#include <QMetaObject>
#include <QVariant>

namespace OVHomeModules {

namespace {

QList<OVModule *> homeRegisteredModules()
{
    const auto &modules = OVAppCoreServices::current().modules;
    return modules ? modules() : QList<OVModule *>();
}

}

OVModule *moduleOfClass(const QString &className)
{
    // The class name has to match exactly: an object of a subclass reports its own name and is
    // passed over. The first match wins.
    for (OVModule *module : homeRegisteredModules())
        if (module && QLatin1String(module->metaObject()->className()) == className)
            return module;
    return nullptr;
}

bool isModuleEnabled(const QString &className)
{
    for (OVModule *module : homeRegisteredModules())
        if (module && module->isEnabled() && QLatin1String(module->metaObject()->className()) == className)
            return true;
    return false;
}

QString tabTitleOfModule(const QString &moduleName)
{
    const auto &byName = OVAppCoreServices::current().moduleByName;
    OVModule *module = byName ? byName(moduleName) : nullptr;
    QObject *item = module ? module->tabItem() : nullptr;
    return item ? item->property("title").toString() : QString();
}

}
