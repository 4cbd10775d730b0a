/*
 * Answers requests about tabs by looking up the first scene at each call, so no scene pointer is
 * kept between calls. Where the scene or its tab item is missing, the title comes back as a null
 * string and the other first-scene requests do nothing.
 */
#include "shell/OVSceneTabs.h"

#include "module/OVModule.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"
#include "shell/SceneDelegateWrapper.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace OVSceneTabs {

namespace {

SceneDelegate *firstScene()
{
    const QList<SceneDelegate *> scenes = SceneDelegate::allSceneDelegates();
    return scenes.isEmpty() ? nullptr : scenes.first();
}

}

QString webInterfaceTabTitle()
{
    SceneDelegate *scene = firstScene();
    OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr;
    return item ? item->title() : QString();
}

void switchToWebInterfaceTab()
{
    SceneDelegate *scene = firstScene();
    if (OVTabBarItem *item = scene ? scene->webInterfaceTabBarItem() : nullptr)
        scene->switchToTab(item);
}

void clearHomeTabBadge()
{
    SceneDelegate *scene = firstScene();
    if (OVTabBarItem *item = scene ? scene->homeTabBarItem() : nullptr)
        item->setBadgeValue(QString());
}

// Goes through the shared scene wrapper, not firstScene(). A tab item of another type becomes null
// in the cast and is passed on as null.
void switchToModuleTab(OVModule *module)
{
    if (module)
        SceneDelegateWrapper::shared()->switchToItem(qobject_cast<OVTabBarItem *>(module->tabItem()));
}

void quitAfterThisEvent()
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

}
