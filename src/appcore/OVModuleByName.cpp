/*
 * Looks a module up by its name on each call and acts on it, so callers need no module pointer. An
 * unknown name, or a module without the part asked for, gives an empty text or does nothing.
 */
#include "appcore/OVModuleByName.h"

#include "appcore/OVModuleManager.h"
#include "module/OVModule.h"
#include "module/OVModuleIndexer.h"
#include "module/OVSynchronizeModule.h"

#include <QVariant>

namespace OVModuleByName {

namespace {

OVModule *moduleNamed(const QString &moduleName)
{
    return OVModuleManager::sharedModuleManager()->moduleByName(moduleName);
}

}

QString title(const QString &moduleName)
{
    OVModule *module = moduleNamed(moduleName);
    return module ? module->title() : QString();
}

QString tabTitle(const QString &moduleName)
{
    OVModule *module = moduleNamed(moduleName);
    QObject *item = module ? module->tabItem() : nullptr;
    // The title is read as a Qt property by name, so the tab item's class need not be known here.
    return item ? item->property("title").toString() : QString();
}

void setTabTitle(const QString &moduleName, const QString &title)
{
    OVModule *module = moduleNamed(moduleName);
    if (QObject *item = module ? module->tabItem() : nullptr)
        item->setProperty("title", title);
}

QString synchronizeModuleName(const QString &moduleName)
{
    OVModule *module = moduleNamed(moduleName);
    OVSynchronizeModule *synchronizeModule = module ? module->synchronizeModule() : nullptr;
    return synchronizeModule ? synchronizeModule->name() : QString();
}

void reindex(const QString &moduleName)
{
    OVModule *module = moduleNamed(moduleName);
    OVModuleIndexer *indexer = module ? module->moduleIndexer() : nullptr;
    // A run in progress is left alone, so repeated calls do not start a second one over it.
    if (indexer && indexer->indexState() != OVModuleIndexer::Indexing)
        indexer->startIndexing();
}

}
