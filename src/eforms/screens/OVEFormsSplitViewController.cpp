/*
 * Builds the eForms screen from a template pane and a detail pane that share one manager and one
 * sort controller, and decides which panes show. The current view name lives in the preferences; a
 * change there reaches switchView, which sets the pane widths, the detail pane's mode, the lists
 * and the bar items. Requests from favourites and app links to open a form go through
 * openEReportFromOutside, which waits until the view has loaded. Connection notifications refresh
 * the title, and the edit and delete items follow the detail table's selection and editing state.
 */
#include "eforms/screens/OVEFormsSplitViewController.h"

#include "core/OVDateFormatter.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/OVEFormsDetailViewController.h"
#include "eforms/screens/OVEFormsMasterViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "model/CoreDataHelper.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/icu/OVICUDateFormat.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "store/OVPeerStoreManager.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVAlertAction.h"
#include "ui/OVCustomSplitViewNavigationController.h"
#include "ui/OVTableView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"

#include <QAction>
#include <QFileInfo>
#include <QTimer>
#include <QWidgetAction>

namespace {
// Width of the template pane beside the detail pane; a compact window uses the full width of the
// screen instead.
constexpr qint64 eFormsSplitContentsWidth = 300;
}

OVEFormsSplitViewController::OVEFormsSplitViewController(QWidget *parent) : OVCustomSplitViewController(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("OVEFormsSplitViewController"));
    setTitle(OVLocalizedString("eForms"));
    // The manager and the sort state live as long as the screen and are shared by both panes.
    m_eFormsManager = new OVEFormsManager(this);
    m_eReportsSortController = new OVEReportsSortController(this);
    m_masterViewController = new OVEFormsMasterViewController;
    m_detailViewController = new OVEFormsDetailViewController;
    for (eReportingViewController *pane : {static_cast<eReportingViewController *>(m_masterViewController.data()),
                                           static_cast<eReportingViewController *>(m_detailViewController.data())}) {
        pane->setEFormsManager(m_eFormsManager);
        pane->setEReportsSortController(m_eReportsSortController);
    }
    connect(m_eFormsManager, &OVEFormsManager::activeEFormChanged, this, [this] { updateToolbarButtons(); });
    connect(m_detailViewController, &OVEFormsDetailViewController::selectionChanged, this, [this] { updateSelection(); });
    configureSplitViewController();
    configureToolbarItems();
}

OVEFormsSplitViewController::~OVEFormsSplitViewController()
{
    // The tokens collected in viewDidLoad are handed back here, so the notification centre keeps
    // no callback for a screen that is gone.
    for (int token : std::as_const(m_observerTokens))
        OVNotificationCenter::defaultCenter()->removeObserver(token);
    // The panes let go of the manager and sort state before those go with this screen.
    for (eReportingViewController *pane : {static_cast<eReportingViewController *>(m_masterViewController.data()),
                                           static_cast<eReportingViewController *>(m_detailViewController.data())}) {
        // A pane may have been destroyed before this screen, so each pointer is checked. This body
        // runs before QObject deletes its children, so the manager and sort controller still exist
        // while the panes drop them.
        if (pane) {
            pane->setEFormsManager(nullptr);
            pane->setEReportsSortController(nullptr);
        }
    }
}

void OVEFormsSplitViewController::configureSplitViewController()
{
    // The contents pane is switched by the view modes, never dragged open.
    setUserCanChangeContentsWidth(false);
    disableSwipeGestures();
    m_masterNavigation = new OVCustomSplitViewNavigationController(m_masterViewController);
    m_detailNavigation = new OVCustomSplitViewNavigationController(m_detailViewController);
    // Each pane carries its own bar with its title and items.
    m_masterNavigation->setNavigationBarHidden(true);
    m_detailNavigation->setNavigationBarHidden(true);
    configureSplitViewControllerWithContentsViewController(m_masterNavigation, m_detailNavigation);
}

void OVEFormsSplitViewController::configureToolbarItems()
{
    m_utcTimeView = new OVUTCTimeView(this);
    m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
    auto *clock = new QWidgetAction(this);
    clock->setObjectName(QStringLiteral("utcTimeButton"));
    // The widget action takes ownership of the clock view and is itself a child of the screen, so
    // both go with it.
    clock->setDefaultWidget(m_utcTimeView);
    m_utcTimeButton = clock;
    // All three items are created once and kept for the life of the screen; updateToolbarButtons
    // only chooses which of them are on the bar and enabled.
    auto makeItem = [this](const QString &icon, const QString &name, const QString &text, void (OVEFormsSplitViewController::*slot)()) {
        auto *item = new QAction(OVUIUtilities::iconImageWithName(icon), text, this);
        item->setObjectName(name);
        item->setToolTip(text);
        connect(item, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return item;
    };
    m_editButton = makeItem(QStringLiteral("folderSettingsIcon"), QStringLiteral("editButton"), OVLocalizedString("Edit"),
                            &OVEFormsSplitViewController::editAction);
    m_deleteButton = makeItem(QStringLiteral("deleteIcon"), QStringLiteral("deleteButton"), OVLocalizedString("Delete"),
                              &OVEFormsSplitViewController::deleteAction);
    m_cancelButton = makeItem(QStringLiteral("closeIcon"), QStringLiteral("cancelButton"), OVLocalizedString("Cancel"),
                              &OVEFormsSplitViewController::cancelAction);
}

void OVEFormsSplitViewController::viewDidLoad()
{
    OVCustomSplitViewController::viewDidLoad();
    applyContentsWidth(eFormsSplitContentsWidth, false);
    OVUserDefaults *defaults = OVUserDefaults::standardUserDefaults();
    // A view chosen in the filter screen arrives here as a changed default, so that screen needs
    // no link to this one.
    connect(defaults, &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("eFormsCurrentView"))
            switchView(OVPreferences::sharedInstance()->eFormsCurrentView());
    });
    m_shownLists.follow(this, OVPersistency::sharedPersistency()->managedObjectContext());
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    QPointer<OVEFormsSplitViewController> self(this);
    // updateColorScheme ends with updateTitleView, so a changed peer session refreshes the title
    // as well as the colours.
    m_observerTokens << center->addMainQueueObserver(this, OVDeviceLinkNames::peerSessionDidChangeStateNotification(), [self](const OVNotification &) {
        if (self)
            self->updateColorScheme();
    });
    m_observerTokens << center->addMainQueueObserver(this, OVDeviceLinkNames::tcpDidConnectNotification(), [self](const OVNotification &) {
        // The title changes only once the other device accepted the connection.
        OVProtocolMessageHandlerImpl *handler = OVDeviceConnectionManager::shared()->protocolMessageHandler();
        if (self && handler && handler->connectionAccepted())
            self->updateTitleView();
    });
    for (const QString &name : {OVDeviceLinkNames::tcpLostConnectionNotification(), OVPeerStoreManager::peerStoreGainConnectionNotification(),
                                OVPeerStoreManager::peerStoreLostConnectionNotification()}) {
        m_observerTokens << center->addMainQueueObserver(this, name, [self](const OVNotification &) {
            if (self)
                self->updateTitleView();
        });
    }
    // The flag is raised before the queue is emptied, so later calls to whenViewLoaded run their
    // work directly. std::exchange leaves the member list empty, so no step is run twice.
    m_viewLoaded = true;
    const QList<std::function<void()>> work = std::exchange(m_workAfterLoad, {});
    // Each step gets its own turn of the event loop, in the order it was queued. With this screen
    // as the timer's context, a step is dropped if the screen is destroyed first.
    for (const auto &step : work)
        QTimer::singleShot(0, this, step);
}

void OVEFormsSplitViewController::showEvent(QShowEvent *event)
{
    OVCustomSplitViewController::showEvent(event);
    updateToolbarButtons();
    // Both lists follow the store and the view's preference while hidden: they are fetched again
    // only for another view or after the store changed meanwhile.
    const QString view = OVPreferences::sharedInstance()->eFormsCurrentView();
    // When the lists are still current only the title and bar are refreshed, which spares a new
    // fetch each time the tab is shown.
    if (m_shownLists.areCurrentFor(view)) {
        updateTitleView();
        m_detailViewController->configureToolbarItems();
    } else {
        switchView(view);
    }
    // Set after the first switchView, because that call reads the flag to decide against
    // animating.
    m_hasAppeared = true;
}

// ---- View modes

QString OVEFormsSplitViewController::viewNameForViewMode(int mode)
{
    // Uses the same numbers as the rows of the filter screen: 0 all, 1 grouped, 2 drafts, 3
    // outbox. A negative or larger number gives the all view.
    switch (mode) {
    case 1: return eReportingViewController::cViewGrouped;
    case 2: return eReportingViewController::cViewDraft;
    case 3: return eReportingViewController::cViewOutbox;
    default: return eReportingViewController::cViewAll;
    }
}

bool OVEFormsSplitViewController::isGroupedView() const
{
    return OVPreferences::sharedInstance()->eFormsCurrentView() == eReportingViewController::cViewGrouped;
}

void OVEFormsSplitViewController::switchView(const QString &requested)
{
    // An empty name, as before a view was ever stored, is treated as the all view.
    const QString mode = requested.isEmpty() ? eReportingViewController::cViewAll : requested;
    // The name is recorded as requested, not as replaced above, because showEvent compares it with
    // the raw preference. Recording the replacement for an empty preference would make the lists
    // look outdated at the next show.
    m_shownLists.markFetched(requested);
    setTitle(mode);
    updateTitleView();
    const bool grouped = mode == eReportingViewController::cViewGrouped;
    // The screen's first appearance shows its view at once; later switches animate.
    const bool animated = m_hasAppeared;
    if (grouped) {
        if (!animated) {
            // On first show a compact screen 420 wide gives the template pane all 420, while a
            // wider one gives it 300. The width is set before the pane is made visible, so it
            // appears at its final size.
            applyContentsWidth(isCompactWidthRegularHeight() ? width() : eFormsSplitContentsWidth, false);
            assignIsContentsVisibleWithoutAnimation(true);
        } else {
            // On later switches the pane is opened first and then sized. The width is requested
            // again only if it differs from 300, which avoids a second animation to the same
            // place.
            assignIsContentsVisible(true, {});
            if (isCompactWidthRegularHeight())
                showContentsFullScreen();
            else if (contentsViewWidthConstraint() != eFormsSplitContentsWidth)
                applyContentsWidth(eFormsSplitContentsWidth, true);
        }
        // The mode is set before updateView, so the detail list is rebuilt with the new mode
        // already in place.
        m_detailViewController->setIsSingleEFormMode(true);
        setIsContentsActionEnabled(true);
        m_detailViewController->updateView();
        m_masterViewController->updateView();
    } else {
        // Without animation the pane is simply marked hidden. With animation it is closed only if
        // it is visible or still has a width, so going from drafts to outbox moves nothing.
        if (!animated)
            assignIsContentsVisibleWithoutAnimation(false);
        else if (isContentsVisible() || contentsViewWidthConstraint() != 0)
            assignIsContentsVisible(false, {});
        m_detailViewController->setIsSingleEFormMode(false);
        m_detailViewController->updateView();
        m_masterViewController->updateView();
        // Outside the grouped view there is no template pane to open, so its action is switched
        // off.
        setIsContentsActionEnabled(false);
    }
    m_detailViewController->configureToolbarItems();
    updateToolbarButtons();
}

void OVEFormsSplitViewController::switchViewToViewMode(int mode)
{
    const QString name = viewNameForViewMode(mode);
    switchView(name);
    OVPreferences::sharedInstance()->setEFormsCurrentView(name);
}

void OVEFormsSplitViewController::showContentsViewAnimation() { applyContentsWidth(eFormsSplitContentsWidth, true); }

// Asking for 300 requests 299 and then 300, so the second request differs from the one the base
// remembers. Only the second call carries the animated flag.
void OVEFormsSplitViewController::applyContentsWidth(qint64 width, bool animated)
{
    // The base keeps the width asked for last and ignores the same width again, although an
    // animation or a hidden pane may show another: ask for a neighbour first.
    setContentsWidth(width - 1);
    setContentsWidth(width, animated);
}

void OVEFormsSplitViewController::updateTraitCollection()
{
    OVCustomSplitViewController::updateTraitCollection();
    QPointer<OVEFormsSplitViewController> self(this);
    // The work waits for the next turn of the event loop, after the current resize or rotation
    // handling has returned, so it sees the new window shape.
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->m_detailViewController->dismissPopover();
        self->updateToolbarButtons();
        // A compact window closes the template pane so the detail list has the room. In a wider
        // one the grouped view returns to 300, since the pane may have been as wide as the screen.
        if (self->isCompactWidthRegularHeight())
            self->assignIsContentsVisible(false, {});
        else if (self->isGroupedView())
            self->applyContentsWidth(eFormsSplitContentsWidth, false);
        // The template pane's hide item depends on the window shape, so its bar is rebuilt as
        // well.
        self->m_masterViewController->configureToolbarItems();
    });
}

void OVEFormsSplitViewController::updateOrientation()
{
    // A rotation changes the shape of the window, so it takes the same steps as a trait change.
    OVCustomSplitViewController::updateOrientation();
    updateTraitCollection();
}

// ---- Bar items, editing and deleting

void OVEFormsSplitViewController::updateToolbarButtons()
{
    // Signals and deferred calls also lead here, and the detail pane may be gone by then.
    if (!m_detailViewController)
        return;
    setLeftItemsSupplementDefaultButtons(true);
    setLeftBarButtons({m_utcTimeButton});
    // The list below already starts with the default buttons, so the bar must not add them a
    // second time.
    setRightItemsSupplementDefaultButtons(false);
    // The list starts afresh from the defaults on each call, so repeated updates do not pile up
    // items.
    QList<QAction *> right = defaultRightBarButtons();
    OVTableView *table = m_detailViewController->tableView();
    const bool anySelected = !table->indexPathsForSelectedRows().isEmpty();
    // Edit depends on whether the list holds anything that can be deleted, Delete on whether a row
    // is selected now. With five deletable forms and none selected, Edit is enabled outside
    // editing and Delete is disabled within it.
    const bool anyDeletable = !m_detailViewController->selectableEReports(true).isEmpty();
    if (isCompactWidthRegularHeight()) {
        // No room for the items in a narrow window; their states are kept for when it widens.
        if (table->isEditing())
            m_deleteButton->setEnabled(anySelected);
        else
            m_editButton->setEnabled(anyDeletable);
    } else if (!table->isEditing()) {
        m_editButton->setEnabled(anyDeletable);
        right.append(m_editButton);
    } else {
        // Cancel stays enabled even with nothing selected, so editing can be left at any time.
        m_deleteButton->setEnabled(anySelected);
        right << m_cancelButton << m_deleteButton;
    }
    setRightBarButtons(right);
}

void OVEFormsSplitViewController::editAction()
{
    m_detailViewController->dismissPopover();
    OVTableView *table = m_detailViewController->tableView();
    // Editing is turned off first, so the next call is a real change even if the table was already
    // editing. The reload then configures the rows again for that mode.
    table->setEditing(false, true);
    table->setEditing(true, true);
    table->reloadData();
    updateToolbarButtons();
}

void OVEFormsSplitViewController::cancelAction()
{
    m_detailViewController->dismissPopover();
    m_detailViewController->tableView()->setEditing(false, true);
    updateToolbarButtons();
}

void OVEFormsSplitViewController::deleteAction()
{
    // The count is taken when the item is triggered and serves the wording only; the rows to
    // delete are read from the table after confirmation.
    const qsizetype count = m_detailViewController->tableView()->indexPathsForSelectedRows().size();
    if (count == 0)
        return;
    // The singular has its own text. For three rows the placeholder in the translated plural is
    // replaced by hand, giving "these 3 eForms".
    const QString message = count == 1 ? OVLocalizedString("Do you want to delete this eForm?")
                                       : OVLocalizedString("Do you want to delete these %d eForms?").replace(QLatin1String("%d"), QString::number(count));
    // The alert's callback may run after this screen is gone, so it holds a guarded pointer
    // instead of this.
    QPointer<OVEFormsSplitViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        QString(), message,
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Delete"), OVAlertAction::Style::Destructive, [self] {
                                 if (!self)
                                     return;
                                 // Each delete saves on its own; a failed one is shown and rolled back.
                                 self->m_detailViewController->deleteSelectedRows();
                                 // Editing ends after the deletion, not before, because the
                                 // deletion works on the rows selected in the table. It ends
                                 // whether or not each delete succeeded.
                                 self->cancelAction();
                             })});
}

void OVEFormsSplitViewController::showCannotOpenEFormAlert()
{
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Cannot open eForm"),
        OVLocalizedString("There is already an opened eForm. You should first finish editing it to open the other eForm"),
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("OK"), OVAlertAction::Style::Cancel)});
}

// ---- Title and theme

void OVEFormsSplitViewController::updateTitleView()
{
    // The stored view name doubles as the key for its translated title, and an empty preference
    // shows the all view's title.
    const QString text = OVLocalizedString(OVPreferences::sharedInstance()->eFormsCurrentView().isEmpty()
                                               ? eReportingViewController::cViewAll
                                               : OVPreferences::sharedInstance()->eFormsCurrentView());
    // One connection of these three kinds is enough for the connected title, so losing a peer
    // while the TCP link stands leaves it in place.
    const bool connected = !OVMultiPeerHandler::shared()->connectedPeersDict().isEmpty()
        || OVDeviceConnectionManager::shared()->isTCPConnected() || OVPeerStoreManager::shared()->peerStoreIsConnected();
    if (connected) {
        // The title view carries the text itself, so the plain title is emptied to avoid showing
        // it twice.
        setTitle(QString());
        setTitleView(OVUIUtilities::createIsConnectedTitleViewWithTitleText(text, QIcon(), false));
    } else {
        // The old view is taken off the bar before it is deleted, so the bar holds no pointer to
        // it. deleteLater puts the deletion off to the event loop, in case this runs from one of
        // the view's own events.
        if (QWidget *old = titleView()) {
            setTitleView(nullptr);
            old->deleteLater();
        }
        setTitle(text);
    }
}

void OVEFormsSplitViewController::updateColorScheme()
{
    OVCustomSplitViewController::updateColorScheme();
    // Without a current theme the items keep their look, but the panes and the title are still
    // updated.
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeUTCTimeViewAsBarButtonItem(m_utcTimeView);
        for (QAction *item : {m_editButton, m_cancelButton, m_deleteButton})
            theme->customizeBarButtonItem(item);
    }
    if (m_detailViewController)
        m_detailViewController->updatePaneColorScheme();
    if (m_masterViewController)
        m_masterViewController->updatePaneColorScheme();
    updateTitleView();
}

// ---- Opening forms from outside

void OVEFormsSplitViewController::whenViewLoaded(std::function<void()> work)
{
    // Work runs at once on a loaded screen and before this call returns; otherwise it is stored
    // and run later from viewDidLoad. Callers must therefore not count on either timing and should
    // capture only what stays valid while waiting.
    if (m_viewLoaded) {
        work();
        return;
    }
    // Run once the panes are there, from the event loop, never by spinning it here.
    m_workAfterLoad.append(std::move(work));
}

// Opens a form asked for by a favourite or an app link. The report must not be null, as its ID is
// read straight away. A form that is already open is never replaced; the user gets an alert
// instead.
void OVEFormsSplitViewController::openEReportFromOutside(EReport *report)
{
    if (m_detailViewController->webFormViewControllerIsAlreadyShown()) {
        showCannotOpenEFormAlert();
        return;
    }
    // Only the ID is kept, because the report could be deleted while the work waits for the view
    // to load. It is looked up again when the work runs, and if it no longer exists nothing
    // happens.
    const OVManagedObjectID id = report->objectID();
    QPointer<OVEFormsSplitViewController> self(this);
    whenViewLoaded([self, id] {
        if (!self)
            return;
        auto *form = dynamic_cast<EReport *>(self->m_detailViewController->managedObjectContext()->existingObjectWithID(id));
        if (!form)
            return;
        // Checked a second time, since another form may have been opened while this one was
        // waiting.
        if (self->m_detailViewController->webFormViewControllerIsAlreadyShown()) {
            self->showCannotOpenEFormAlert();
            return;
        }
        self->m_detailViewController->openEReport(form);
        // In the grouped view the form also becomes the active one, so the template pane selects
        // its row if it is listed there.
        if (self->isGroupedView())
            self->m_eFormsManager->setActiveEForm(form);
    });
}

// ---- Favourites

bool OVEFormsSplitViewController::canHandleFavorite(Favorite *favorite)
{
    // The cast rejects a favourite whose entity is missing or of another type, so null needs no
    // separate check here.
    return favorite && dynamic_cast<EReport *>(favorite->refEntity());
}

bool OVEFormsSplitViewController::canHandleFavoriteType(const QString &type) { return type == QLatin1String("EReport"); }

QString OVEFormsSplitViewController::titleForFavoriteType(const QString &type)
{
    if (type != QLatin1String("EReport"))
        return {};
    // The eForms module's entry of the module list gives its tab its title.
    for (const QVariant &entry : OVPreferences::sharedInstance()->availableModules()) {
        const QVariantMap module = entry.toMap();
        // The first entry with this name wins, and its title is returned even if empty. The
        // translated default below is used only when the module is not listed at all.
        if (module.value(QStringLiteral("name")).toString() == QLatin1String("moduleEReporting"))
            return module.value(QStringLiteral("title")).toString();
    }
    return OVLocalizedString("eForms");
}

// A form that has not been downloaded cannot be opened from its favourite; the same condition sets
// the enabled flag of its cell.
bool OVEFormsSplitViewController::canOpenFavorite(Favorite *favorite)
{
    auto *report = favorite ? dynamic_cast<EReport *>(favorite->refEntity()) : nullptr;
    return report && report->isDownloaded();
}

void OVEFormsSplitViewController::openFavorite(Favorite *favorite)
{
    auto *report = favorite ? dynamic_cast<EReport *>(favorite->refEntity()) : nullptr;
    if (report)
        openEReportFromOutside(report);
}

OVICUDateFormat &OVEFormsSplitViewController::dateFormatter() { return OVDateFormatter::utcDateTimeFormatter(); }

std::optional<OVFavoritesCellDescriptor> OVEFormsSplitViewController::cellDescriptorForFavorite(Favorite *favorite)
{
    auto *report = favorite ? dynamic_cast<EReport *>(favorite->refEntity()) : nullptr;
    // A favourite of another kind yields no descriptor, which tells the caller that this screen
    // has no cell for it.
    if (!report)
        return std::nullopt;
    OVFavoritesCellDescriptor descriptor;
    descriptor.title = report->displayName();
    descriptor.icon = OVEFormsManager::imageForeEReport(report).pixmap(40, 40).toImage();
    // The time is written in UTC. A favourite that was never opened has no valid date and shows
    // "n/a".
    descriptor.lastOpenedText = favorite->lastOpened().isValid() ? dateFormatter().format(favorite->lastOpened()) : QStringLiteral("n/a");
    descriptor.lastOpenedImage = OVUIUtilities::iconImageWithName(QStringLiteral("clock")).pixmap(16, 16).toImage();
    descriptor.enabled = report->isDownloaded();
    return descriptor;
}

// ---- App links

bool OVEFormsSplitViewController::canOpenResource(const QString &resource)
{
    // Only the part before the first slash is compared, so "eforms/view/2" is accepted while
    // "eformsx/view" is not.
    return resource.section(QLatin1Char('/'), 0, 0) == QLatin1String("eforms");
}

// Handles two routes. "eforms/view/2" switches to drafts; "eforms/editor" opens a form, named
// either by a third component or by the serverid in the query. Whatever matches neither, or finds
// no form, ends in the error at the bottom.
void OVEFormsSplitViewController::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    OV_ASSERT_MAIN_THREAD();
    const QStringList components = resource.split(QLatin1Char('/'));
    const bool eForms = components.size() > 1 && components.at(0).compare(QLatin1String("eforms"), Qt::CaseInsensitive) == 0;
    // A resource without a second component, or outside eforms, gets an empty route, which matches
    // neither branch and so reaches the error.
    const QString route = eForms ? components.at(1) : QString();
    OVManagedObjectContext *context = m_detailViewController->managedObjectContext();
    if (route.compare(QLatin1String("editor"), Qt::CaseInsensitive) == 0) {
        EReport *form = nullptr;
        // The split keeps empty parts, so "eforms/editor/" also has three components; its empty
        // name has no erp suffix, and the query is not consulted.
        if (components.size() == 3) {
            // A third component names the form's archive and takes precedence over the query.
            const QString name = components.at(2);
            if (QFileInfo(name).suffix().compare(QLatin1String("erp"), Qt::CaseInsensitive) == 0)
                form = CoreDataHelper::eFormFromRelativePath(name, context);
        } else {
            const QString guid = queryDictionary.value(QStringLiteral("serverid")).toString();
            if (!guid.isEmpty()) {
                const QList<EReport *> templates = CoreDataHelper::eReportWithGUID(guid, EReport::stateDefinition(), context);
                // Several templates may share the GUID; the first one returned is opened.
                form = templates.isEmpty() ? nullptr : templates.first();
            }
        }
        if (form) {
            // Once a form is found the error stays untouched, even if another form is already
            // open, because that case shows its own alert.
            openEReportFromOutside(form);
            return;
        }
    } else if (route.compare(QLatin1String("view"), Qt::CaseInsensitive) == 0 && components.size() == 3 && !components.at(2).isEmpty()) {
        // toInt gives 0 for text that is not a number, so "eforms/view/abc" shows all eForms, as
        // does a number outside 1 to 3.
        switchViewToViewMode(components.at(2).toInt());
        return;
    }
    OVError::fail(error, OVUtilities::errorWithTitle(OVLocalizedString("Error"), OVLocalizedString("Could not find resource:")));
}
