/*
 * Fills in the callbacks through which the synchronise panel and the information screen reach
 * modules, tabs and the environment variables view. Installing only stores functions; modules and
 * scenes are looked up when a callback runs. Calling install again simply replaces the callbacks
 * with the same ones.
 */
#include "shell/OVSynchronizeShellHooks.h"

#include "appcore/OVModuleManager.h"
#include "diagnostics/screens/OVDiagnosticsServices.h"
#include "module/OVModule.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVMainThread.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "sync/screens/OVEnvironmentVarsInformationView.h"
#include "sync/screens/OVSynchronizePanelServices.h"

namespace {

// Null while there is no scene, so each caller has to check before using it.
SceneDelegate *synchronizeShellSceneDelegate()
{
    const QList<SceneDelegate *> scenes = SceneDelegate::allSceneDelegates();
    return scenes.isEmpty() ? nullptr : scenes.first();
}

}

void OVSynchronizeShellHooks::install()
{
    OV_ASSERT_MAIN_THREAD();
    OVSynchronizePanelServices &services = OVSynchronizePanelServices::shared();
    // Goes from the module's name to the module, to its synchronise module, to that one's name. If
    // the module is unknown or has no synchronise module, the answer is a null string.
    services.synchronizeModuleNameOfModule = [](const QString &moduleName) -> QString {
        OVModule *module = OVModuleManager::sharedModuleManager()->moduleByName(moduleName);
        OVSynchronizeModule *synchronizeModule = module ? module->synchronizeModule() : nullptr;
        return synchronizeModule ? synchronizeModule->name() : QString();
    };
    // The scene is looked up inside the callback, not captured: this works even if the scene
    // appears after install, and leaves no dangling pointer when it goes.
    services.webInterfaceTabTitle = []() -> QString {
        SceneDelegate *scene = synchronizeShellSceneDelegate();
        OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr;
        return item ? item->title() : QString();
    };
    services.switchToWebInterfaceTab = [] {
        SceneDelegate *scene = synchronizeShellSceneDelegate();
        if (OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr)
            scene->switchToTab(item);
    };
    // A null string is set as the badge value; without a scene or a home tab nothing happens.
    services.clearHomeTabBadge = [] {
        SceneDelegate *scene = synchronizeShellSceneDelegate();
        if (OVTabBarItem *item = scene ? scene->homeTabBarItem() : nullptr)
            item->setBadgeValue(QString());
    };
    OVDiagnosticsServices::shared().presentEnvironmentVariables = [](QWidget *parent) { presentEnvironmentVariables(parent); };
}

void OVSynchronizeShellHooks::presentEnvironmentVariables(QWidget *parent)
{
    OVEnvironmentVarsInformationView::present(parent);
}
