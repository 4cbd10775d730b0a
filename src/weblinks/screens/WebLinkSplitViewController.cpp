/*
 * Joins a folder pane and a link list in one split view and keeps both in step with the stored
 * view mode. A mode change, whether passed to changeViewMode or seen as a change of the
 * preference, runs through applyViewMode, which sets the pane, the list's standalone flag and the
 * fetches. The constructor builds the child controllers, viewDidLoad subscribes, and showEvent
 * brings the lists up to date and queues the opening of a waiting favourite or the home-tab link.
 * Favourites and resource paths are handed to the detail controller, which does the opening.
 */
#include "weblinks/screens/WebLinkSplitViewController.h"

#include "core/OVDateFormatter.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVPeerStoreNames.h"
#include "model/CoreDataHelper.h"
#include "model/Favorite.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewNavigationController.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/WebLinkOpener.h"
#include "weblinks/screens/WebLinkFolderViewController.h"
#include "weblinks/screens/WebLinkViewController.h"

#include <QAction>
#include <QWidgetAction>

WebLinkSplitViewController::WebLinkSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    setObjectName(QStringLiteral("WebLinkSplitViewController"));
    setupViewControllers();
}

WebLinkSplitViewController::~WebLinkSplitViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

// Can be called again without harm: the detail controller doubles as the mark that the set is
// built. The constructor calls this, and so does openResource before it uses the detail
// controller.
void WebLinkSplitViewController::setupViewControllers()
{
    if (m_detailViewController)
        return;
    m_detailViewController = new WebLinkViewController;
    m_detailViewController->setSplitViewControllerDelegate(this);
    m_masterViewController = new WebLinkFolderViewController;
    m_masterViewController->setSplitViewControllerDelegate(this);
    m_masterNavigation = new OVCustomSplitViewNavigationController(m_masterViewController);
    m_detailNavigation = new OVCustomSplitViewNavigationController(m_detailViewController);
    // The list carries its own bar under the split view's.
    m_masterNavigation->setNavigationBarHidden(true);
    m_detailNavigation->setNavigationBarHidden(true);
    configureSplitViewControllerWithContentsViewController(m_masterNavigation, m_detailNavigation);
}

void WebLinkSplitViewController::viewDidLoad()
{
    OVCustomSplitViewController::viewDidLoad();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    // The handler does not look at which notification came; updateTitleView asks the hook for the
    // connection state afresh.
    for (const QString &name : {OVDeviceLinkNames::peerSessionDidChangeStateNotification(), OVDeviceLinkNames::tcpDidConnectNotification(),
                                OVDeviceLinkNames::tcpLostConnectionNotification(), OVPeerStoreNames::peerStoreGainConnectionNotification(),
                                OVPeerStoreNames::peerStoreLostConnectionNotification()})
        center->addMainQueueObserver(this, name, [this](const OVNotification &) { updateTitleView(); });
    m_hasPushedWebInterfaceViewController = false;
    m_shownLists.follow(this, OVPersistency::sharedPersistency()->managedObjectContext());
    // A write to the mode preference comes back here and switches the view. changeViewMode writes
    // the preference only when it differs, which keeps the two from calling each other without
    // end.
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("weblinksCurrentView"))
            changeViewMode(OVPreferences::sharedInstance()->weblinksCurrentView());
    });
    // From here on openFavorite opens a link at once instead of keeping its id.
    m_loaded = true;
}

void WebLinkSplitViewController::showEvent(QShowEvent *event)
{
    OVCustomSplitViewController::showEvent(event);
    // Read before configureNavigationButtons, which makes the clock on the first show; afterwards
    // the pointer would be set in both cases.
    const bool clockMade = m_utcTimeView;
    configureNavigationButtons();
    // The bar took the look as the screen showed; a clock made just now takes it too.
    if (!clockMade)
        updateColorScheme();
    const QString stored = OVPreferences::sharedInstance()->weblinksCurrentView();
    const QString mode = stored.isEmpty() ? allViewMode() : stored;
    // Both lists follow the store and the view's preference while hidden: they are fetched again
    // only for another mode or after the store changed meanwhile.
    if (m_shownLists.areCurrentFor(mode))
        updateTitleView();
    else
        changeViewMode(mode);
    // After the tab is on screen: the home-tab page goes over it.
    QPointer<WebLinkSplitViewController> self(this);
    // Queued, so it runs on a later turn of the event loop, when this controller may already be
    // gone; hence the guarded pointer.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            // A waiting favourite comes before the home-tab link, whose check is skipped when the
            // favourite opens. If the link has meanwhile left the store, the lookup gives no link
            // and the home-tab check runs after all. The id is cleared either way, so a later show
            // does not open the favourite again.
            if (self->m_pendingFavoriteLink.isValid()) {
                OVManagedObjectContext *context = OVPersistency::sharedPersistency()->managedObjectContext();
                auto *link = dynamic_cast<LinkListItem *>(context ? context->existingObjectWithID(self->m_pendingFavoriteLink) : nullptr);
                self->m_pendingFavoriteLink = OVManagedObjectID();
                if (link) {
                    self->m_detailViewController->openLink(link);
                    return;
                }
            }
            self->openHomeTabLinkIfNeeded();
        },
        Qt::QueuedConnection);
}

void WebLinkSplitViewController::configureNavigationButtons()
{
    if (!m_utcTimeView) {
        m_utcTimeView = new OVUTCTimeView(this);
        m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
        auto *clock = new QWidgetAction(this);
        clock->setObjectName(QStringLiteral("utcTimeButton"));
        clock->setDefaultWidget(m_utcTimeView);
        m_utcTimeButton = clock;
    }
    setLeftItemsSupplementDefaultButtons(false);
    setLeftBarButtons({m_utcTimeButton});
    setRightBarButtons(defaultRightBarButtons());
    makeBarButtonsFingerSized();
    updateTitleView();
}

// Also settles the default: an empty mode preference is filled with the all-links mode before the
// title is read. The stored mode string is itself the localisation key, so changing a mode's text
// affects both its translation and the values already stored.
void WebLinkSplitViewController::updateTitleView()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->weblinksCurrentView().isEmpty())
        preferences->setWeblinksCurrentView(allViewMode());
    const QString title = OVLocalizedString(preferences->weblinksCurrentView().toUtf8().constData());
    const OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    const bool connected = hooks.isDeviceConnected && hooks.isDeviceConnected();
    // While connected, the text moves into a custom title view and the plain title is emptied.
    setTitle(connected ? QString() : title);
    if (connected) {
        QWidget *view = OVUIUtilities::createIsConnectedTitleViewWithTitleText(title, QIcon(), false);
        view->setObjectName(QStringLiteral("connectedTitleView"));
        setTitleView(view);
        m_connectedTitleView = view;
    } else if (m_connectedTitleView) {
        setTitleView(nullptr);
        m_connectedTitleView = nullptr;
    }
}

// Lays out and fetches for the mode, then records it as fetched so that the next show can skip the
// work, and stores it last. A mode string other than the grouped one is laid out as all links.
void WebLinkSplitViewController::changeViewMode(const QString &mode)
{
    applyViewMode(mode == groupedViewMode());
    m_shownLists.markFetched(mode);
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->weblinksCurrentView() != mode)
        preferences->setWeblinksCurrentView(mode);
}

void WebLinkSplitViewController::applyViewMode(bool grouped)
{
    updateTitleView();
    // The layout already fits when both the pane and the list's standalone flag match, so
    // refetching is enough. Example: grouped with the pane shown and the flag true ends here; with
    // the pane shown but the flag still false, the full switch below runs.
    if (grouped == isContentsVisible() && m_detailViewController->isStandaloneMode() == grouped) {
        m_masterViewController->reload();
        m_detailViewController->resetFetchedResultsController();
        return;
    }
    m_masterViewController->configureRightBarButton(grouped && isCompactWidthRegularHeight());
    if (grouped) {
        assignIsContentsVisibleWithoutAnimation(true);
        // In a narrow, tall window the folders take the full width instead of sharing it.
        if (isCompactWidthRegularHeight())
            setContentsWidth(width(), true);
    } else {
        assignIsContentsVisibleWithoutAnimation(false);
    }
    // The flag follows grouped, not its opposite: it is true while the folder pane is in use.
    m_detailViewController->setStandaloneMode(grouped);
    setIsContentsActionEnabled(grouped);
    m_masterViewController->reload();
    m_detailViewController->resetFetchedResultsController();
}

// The flag makes openings alternate with returns. First show at the root: the flag is false, so
// the page is pushed and the flag set. Coming back to the list shows the tab again: the flag is
// true, so nothing opens and the flag is cleared, which lets the user stay on the list. The next
// show opens the page again.
void WebLinkSplitViewController::openHomeTabLinkIfNeeded()
{
    LinkListItem *home = CoreDataHelper::homeTabLinkItemInContext(OVPersistency::sharedPersistency()->managedObjectContext());
    OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this);
    const bool atRoot = !navigation || navigation->viewControllers().size() <= 1;
    if (home && !home->linkEntry().isEmpty() && atRoot && !m_hasPushedWebInterfaceViewController) {
        const std::optional<QUrl> url = WebLinkOpener::prepareURLString(home->linkEntry());
        m_detailViewController->webLinkViewOpenFromSelectedTableView(url.value_or(QUrl()), QString());
        m_hasPushedWebInterfaceViewController = true;
        return;
    }
    m_hasPushedWebInterfaceViewController = false;
}

void WebLinkSplitViewController::updateTraitCollection()
{
    OVCustomSplitViewController::updateTraitCollection();
    QPointer<WebLinkSplitViewController> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self)
                return;
            self->m_detailViewController->dismissPopover();
            self->configureNavigationButtons();
            self->m_masterViewController->configureRightBarButton(self->isCompactWidthRegularHeight());
        },
        Qt::QueuedConnection);
}

void WebLinkSplitViewController::updateColorScheme()
{
    OVCustomSplitViewController::updateColorScheme();
    // Before the first show there is no clock; showEvent calls this again once it has made one.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme(); theme && m_utcTimeView)
        theme->customizeUTCTimeViewAsBarButtonItem(m_utcTimeView);
}

// Compares the part before the first slash, with case: "weblinks/a/b" gives "weblinks" and
// matches, while "/weblinks" gives an empty part and "weblinks2/a" gives "weblinks2", and neither
// matches.
bool WebLinkSplitViewController::canOpenResource(const QString &resource)
{
    return resource.section(QLatin1Char('/'), 0, 0) == QLatin1String("weblinks");
}

void WebLinkSplitViewController::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    setupViewControllers();
    m_detailViewController->openResource(resource, queryDictionary, error);
}

bool WebLinkSplitViewController::canHandleFavorite(Favorite *favorite)
{
    return favorite && dynamic_cast<LinkListItem *>(favorite->refEntity());
}

bool WebLinkSplitViewController::canHandleFavoriteType(const QString &type)
{
    return type == LinkListItem::entityName();
}

// The hook may supply the tab's title; a missing hook or an empty answer falls back to the
// localised default. Types other than the web link's get an empty title.
QString WebLinkSplitViewController::titleForFavoriteType(const QString &type)
{
    if (type != LinkListItem::entityName())
        return QString();
    const OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    const QString title = hooks.webTabTitle ? hooks.webTabTitle() : QString();
    return title.isEmpty() ? OVLocalizedString("Web-Interface") : title;
}

// Stricter than canHandleFavorite: the link must also have an address.
bool WebLinkSplitViewController::canOpenFavorite(Favorite *favorite)
{
    auto *link = favorite ? dynamic_cast<LinkListItem *>(favorite->refEntity()) : nullptr;
    return link && !link->linkEntry().isEmpty();
}

// Before viewDidLoad the link is just noted for showEvent to open, and a second favourite in that
// time replaces the first. The id is kept rather than the pointer, because the object may be
// deleted before the view shows.
void WebLinkSplitViewController::openFavorite(Favorite *favorite)
{
    auto *link = favorite ? dynamic_cast<LinkListItem *>(favorite->refEntity()) : nullptr;
    if (!link)
        return;
    if (!m_loaded) {
        m_pendingFavoriteLink = link->objectID();
        return;
    }
    // Back to the list first, so the new page does not pile up on one opened earlier.
    if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(this))
        navigation->popToRootViewControllerAnimated(false);
    m_detailViewController->openLink(link);
}

std::optional<OVFavoritesCellDescriptor> WebLinkSplitViewController::cellDescriptorForFavorite(Favorite *favorite)
{
    auto *link = favorite ? dynamic_cast<LinkListItem *>(favorite->refEntity()) : nullptr;
    if (!link)
        return std::nullopt;
    OVFavoritesCellDescriptor descriptor;
    descriptor.title = link->displayName();
    descriptor.icon = WebLinkViewController::imageForWebLinkItem(link).pixmap(64, 64).toImage();
    const QDateTime lastOpened = favorite->lastOpened();
    // Without a valid opening time the cell gets the text "n/a" and no clock image.
    if (lastOpened.isValid()) {
        descriptor.lastOpenedText = OVDateFormatter::utcDateFormatter().format(lastOpened);
        descriptor.lastOpenedImage = OVKitIcons::iconImageWithName(QStringLiteral("clock")).pixmap(16, 16).toImage();
    } else {
        descriptor.lastOpenedText = QStringLiteral("n/a");
    }
    descriptor.enabled = true;
    return descriptor;
}
