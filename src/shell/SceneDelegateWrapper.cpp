/*
 * Gives the rest of the app its way to the window's delegate, holding no state of its own.
 * activeSceneDelegate() picks a delegate from the live list, and the other methods ask it anew on
 * each call. With no delegate alive the getters give null and the actions do nothing.
 */
#include "shell/SceneDelegateWrapper.h"

#include "platform/foundation/OVSharedInstance.h"
#include "shell/OVTabBarItem.h"
#include "shell/SceneDelegate.h"

#include <QMainWindow>

SceneDelegateWrapper *SceneDelegateWrapper::shared()
{
    // It holds nothing of its own: it finds the scene delegates each time.
    return OVSharedInstance<SceneDelegateWrapper>::getForProcess([] { return new SceneDelegateWrapper; });
}

SceneDelegate *SceneDelegateWrapper::activeSceneDelegate()
{
    const QList<SceneDelegate *> delegates = SceneDelegate::allSceneDelegates();
    // The list runs oldest first, so the oldest delegate on screen wins. With two delegates, the
    // first minimized and the second visible, the second is returned.
    for (SceneDelegate *delegate : delegates) {
        QMainWindow *window = delegate->window();
        if (window && window->isVisible() && !window->isMinimized())
            return delegate;
    }
    // With no window on screen, for example before the first show, the oldest delegate still
    // answers; its window() may be null.
    return delegates.isEmpty() ? nullptr : delegates.first();
}

QMainWindow *SceneDelegateWrapper::window() const
{
    SceneDelegate *delegate = activeSceneDelegate();
    return delegate ? delegate->window() : nullptr;
}

OVTabBarController *SceneDelegateWrapper::tabBarController() const
{
    SceneDelegate *delegate = activeSceneDelegate();
    return delegate ? delegate->tabbarController() : nullptr;
}

void SceneDelegateWrapper::setWebTabBarTitleWithTitle(const QString &title)
{
    SceneDelegate *delegate = activeSceneDelegate();
    // The delegate keeps its tab items in QPointers, so the item reads null once it has been
    // destroyed.
    if (delegate && delegate->webInterfaceTabBarItem())
        delegate->webInterfaceTabBarItem()->setTitle(title);
}

void SceneDelegateWrapper::switchToTransfer()
{
    SceneDelegate *delegate = activeSceneDelegate();
    if (delegate && delegate->transferTabBarItem())
        delegate->switchToTab(delegate->transferTabBarItem());
}

void SceneDelegateWrapper::switchToWeb()
{
    SceneDelegate *delegate = activeSceneDelegate();
    if (delegate && delegate->webInterfaceTabBarItem())
        delegate->switchToTab(delegate->webInterfaceTabBarItem());
}

// The item goes to switchToTab() as given, null included.
void SceneDelegateWrapper::switchToItem(OVTabBarItem *item)
{
    if (SceneDelegate *delegate = activeSceneDelegate())
        delegate->switchToTab(item);
}
