/*
 * Wraps a new-content view on the shared store's context in a navigation controller and returns it
 * to the caller to present.
 */
#include "home/screens/OVSwiftUIBridge.h"

#include "core/OVLocalized.h"
#include "home/screens/OVNewContentView.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "ui/OVNavigationController.h"

OVNavigationController *OVSwiftUIBridge::createNewContentViewControllerWithDismiss(std::function<void()> dismiss)
{
    OV_ASSERT_MAIN_THREAD();
    // Widgets may be created on the main thread only, so this is checked before the first one is
    // made.
    auto *view = new OVNewContentView(std::move(dismiss), OVPersistency::sharedPersistency()->managedObjectContext());
    view->setWindowTitle(OVLocalizedString("New content"));
    auto *navigation = new OVNavigationController(view);
    navigation->setObjectName(QStringLiteral("newContentNavigationController"));
    return navigation;
}

// A second name for the same call, with identical behaviour.
OVNavigationController *OVSwiftUIBridge::createNewContentViewControllerOnDismiss(std::function<void()> dismiss)
{
    return createNewContentViewControllerWithDismiss(std::move(dismiss));
}
