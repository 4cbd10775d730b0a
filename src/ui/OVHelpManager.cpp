/*
 * Builds the help menu and carries out the item chosen from it.
 * createHelpPopoverWithParentViewController() remembers the parent and makes the popover, which
 * reports a choice to menuViewController(); that dismisses the popover and lets carryOut() run
 * afterwards. What an item finally does is supplied from outside through three functions that are
 * shared by all managers in the process, not held by each one.
 */
#include "ui/OVHelpManager.h"

#include "platform/foundation/OVSeams.h"
#include "preferences/OVPreferences.h"
#include "ui/OVPopoverMenuViewController.h"
#include "core/OVLocalized.h"

#include <QCoreApplication>
#include <QTimer>

namespace {
// A static inside a function is made on first use, so a setter can run during static
// initialisation without depending on the order of source files. The same holds for the two below.
OVHelpManager::URLOpener &urlOpener()
{
    static OVHelpManager::URLOpener opener;
    return opener;
}
OVHelpManager::ScreenPresenter &systemInformationPresenter()
{
    static OVHelpManager::ScreenPresenter presenter;
    return presenter;
}
OVHelpManager::BugReporterFactory &bugReporterFactory()
{
    static OVHelpManager::BugReporterFactory factory;
    return factory;
}
}

OVHelpManager::OVHelpManager(QObject *parent)
    : QObject(parent)
{
}

// The menu is built with these ids and the choice is compared against them, so both sides have to
// go through these functions.
const QString &OVHelpManager::menuItemIdDocs()
{
    static const QString id = QStringLiteral("menuItemIdDocs");
    return id;
}

const QString &OVHelpManager::menuItemIdSystem()
{
    static const QString id = QStringLiteral("menuItemIdSystem");
    return id;
}

const QString &OVHelpManager::menuItemIdReportABug()
{
    static const QString id = QStringLiteral("menuItemIdReportABug");
    return id;
}

// The last function set wins, and setting an empty one clears the slot.
void OVHelpManager::setURLOpener(URLOpener opener) { urlOpener() = std::move(opener); }
void OVHelpManager::setSystemInformationPresenter(ScreenPresenter presenter) { systemInformationPresenter() = std::move(presenter); }
void OVHelpManager::setBugReporterFactory(BugReporterFactory factory) { bugReporterFactory() = std::move(factory); }

// The app's root fills them: the help documentation opens through the app's URL handler, the
// other two items show the diagnostics' screens.
OV_SEAM(OVHelpManager::setURLOpener, urlOpener(), OVHelpManager::setURLOpener({}));
OV_SEAM(OVHelpManager::setSystemInformationPresenter, systemInformationPresenter(), OVHelpManager::setSystemInformationPresenter({}));
OV_SEAM(OVHelpManager::setBugReporterFactory, bugReporterFactory(), OVHelpManager::setBugReporterFactory({}));

// Returns a popover that has no parent and deletes itself on closing, so the caller shows it but
// must not keep a plain pointer past that. The manager has to be alive when an item is chosen, as
// it is the delegate that acts on it.
OVPopoverMenuViewController *OVHelpManager::createHelpPopoverWithParentViewController(QWidget *parentViewController)
{
    // One parent is kept per manager: a later popover replaces it, and carryOut() uses the latest.
    m_parentViewController = parentViewController;
    auto *popover = new OVPopoverMenuViewController;
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setTitleText(OVLocalizedString("Help"));
    popover->setDelegate(this);
    OVMenuItemList items;
    // The menu has three items with a usable help address and two without.
    if (helpContentURL())
        items.append(OVMenuItem::menuItemWithItemId(menuItemIdDocs(), OVLocalizedString("Help Documentation")));
    items.append(OVMenuItem::menuItemWithItemId(menuItemIdSystem(), OVLocalizedString("System Information")));
    items.append(OVMenuItem::menuItemWithItemId(menuItemIdReportABug(), OVLocalizedString("Report a Bug")));
    popover->setMenuItems(items);
    popover->setMenuItemIndex(-1);
    popover->setPreferredContentSize(popover->contentSizeForPopover());
    return popover;
}

// Gives an address only when the preference can be opened as it stands. Strict parsing refuses
// malformed text instead of repairing it, and a relative one such as "help/index.html" is valid
// but has no scheme, so it gives nothing too.
std::optional<QUrl> OVHelpManager::helpContentURL()
{
    const QString text = OVPreferences::sharedInstance()->helpContent();
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    return url;
}

void OVHelpManager::openHelpContent()
{
    // Read again rather than kept from the making of the menu, so a preference changed in between
    // is respected.
    const std::optional<QUrl> url = helpContentURL();
    if (url && OVSeams::filled(urlOpener(), "OVHelpManager::setURLOpener"))
        urlOpener()(*url);
}

void OVHelpManager::menuViewController(OVPopoverMenuViewController *menuViewController, const std::shared_ptr<OVMenuItem> &menuItem)
{
    if (!menuItem)
        return;
    const QString itemId = menuItem->itemId();
    // An unknown id ends here, before the dismissal, so the popover stays open.
    if (itemId != menuItemIdDocs() && itemId != menuItemIdSystem() && itemId != menuItemIdReportABug())
        return;
    // The timer fires only when control is back in the event loop, hence after the dismissal below
    // although it is started first. The id is captured as a copy, so the call depends on neither
    // the item nor the popover.
    QPointer<OVHelpManager> self(this);
    // The chosen screen opens only once the popover has gone.
    QTimer::singleShot(0, this, [self, itemId]() {
        if (self)
            self->carryOut(itemId);
    });
    if (menuViewController)
        menuViewController->dismissPopover();
}

void OVHelpManager::carryOut(const QString &itemId)
{
    if (itemId == menuItemIdDocs()) {
        openHelpContent();
    } else if (itemId == menuItemIdSystem()) {
        // Both screens need a parent to appear over; without one the choice does nothing. The
        // documentation needs none.
        if (m_parentViewController && OVSeams::filled(systemInformationPresenter(), "OVHelpManager::setSystemInformationPresenter"))
            systemInformationPresenter()(m_parentViewController);
    } else if (itemId == menuItemIdReportABug()) {
        // The result is kept in a member, so a new report replaces the one held before.
        if (m_parentViewController && bugReporterFactory())
            m_bugReporter = bugReporterFactory()(m_parentViewController);
    }
}
