/*
 * Fetches a tab's screen from the shared manager by tab id.
 */
#include "shell/OVViewControllerWrapper.h"

#include "shell/OVTabManager.h"

QWidget *OVViewControllerWrapper::makeViewController() const
{
    return OVTabManager::shared()->getViewControllerFor(tab.id);
}
