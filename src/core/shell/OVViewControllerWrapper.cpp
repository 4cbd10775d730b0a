/*
 * Fetches the wrapped tab's screen from the shared tab manager by id.
 */
#include "core/shell/OVViewControllerWrapper.h"

#include "core/shell/OVTabManager.h"

QWidget *OVViewControllerWrapper::makeViewController() const
{
    return OVTabManager::shared()->getViewControllerFor(tab.id);
}
