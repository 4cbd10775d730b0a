/*
 * Decides whether the sidebar shell is in use, from an override if one is set and otherwise from
 * the environment, and makes its view on request.
 */
#include "shell/DeclarativeTabViewWrapper.h"

#include "platform/foundation/OVSharedInstance.h"
#include "shell/OVTabView.h"

#include <optional>

namespace {
// Three states: no value leaves the choice to the environment, while false forces the classic
// shell even when the variable says "sidebar".
std::optional<bool> s_override;
}

QWidget *DeclarativeTabViewWrapper::createTabViewController()
{
    if (!isIOS18Available())
        return nullptr;
    auto *view = new OVTabView;
    view->setContentsMargins(0, 0, 0, 0);
    return view;
}

bool DeclarativeTabViewWrapper::isIOS18Available()
{
    if (s_override)
        return *s_override;
    return qEnvironmentVariable("ORVANTA_TAB_SHELL").compare(QLatin1String("sidebar"), Qt::CaseInsensitive) == 0;
}

void DeclarativeTabViewWrapper::setSidebarShellAvailable(bool available)
{
    // A test's choice goes with the shared instances.
    static const int resetToken = OVSharedInstances::addResetHook(&DeclarativeTabViewWrapper::clearSidebarShellOverride);
    Q_UNUSED(resetToken);
    s_override = available;
}

void DeclarativeTabViewWrapper::clearSidebarShellOverride()
{
    s_override.reset();
}
