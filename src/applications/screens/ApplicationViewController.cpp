/*
 * Shows the applications catalogue as a sectioned list and lets the user open an entry and confirm
 * its installation. The constructor builds the widgets; the first show event hooks up the data and
 * the notifications, and each show fetches again. Selecting a row opens its link and, unless the
 * entry is itself a link, starts a timer that asks whether the installation worked. The answer
 * moves the entry between its own section and the installed one and is saved to the context the
 * list reads from. Theme and connection changes both go through updateColorScheme, which also
 * reloads the table and rebuilds the title.
 */
#include "applications/screens/ApplicationViewController.h"

#include "applications/OVApplicationsHooks.h"
#include "applications/OVSynchronizeApplications.h"
#include "applications/screens/ApplicationViewCell.h"
#include "authentication/screens/OVPullSynchronization.h"
#include "core/OVBundle.h"
#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVPeerStoreNames.h"
#include "model/DeploymentItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVClock.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVPropertyList.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVSortDescriptor.h"
#include "ui/OVAlertAction.h"
#include "ui/OVBrightnessPopUpViewController.h"
#include "ui/OVCustomSplitViewController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVPopoverContentViewController.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVTemplateImage.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "ui/OVUTCTimeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Used both to register the cell factory and to dequeue cells; the two must match or no cell of
// the right type comes back.
const QString applicationsCellIdentifier = QStringLiteral("DeploymentItem");

// The icon file names the server gives, mapped to images of the app ("fileIconsMapping.plist").
const QVariantMap &applicationsIconMapping()
{
    // Read once, at the first lookup, and kept for the life of the process. A missing or
    // unreadable file leaves an empty map, so each lookup fails and rows fall back to the image of
    // their section.
    static const QVariantMap mapping = [] {
        const QString path = OVBundle::pathForResource(QStringLiteral("fileIconsMapping.plist"));
        return path.isEmpty() ? QVariantMap() : OVPropertyList::readFile(path).value_or(QVariant()).toMap();
    }();
    return mapping;
}

} // namespace

// Prepares the widgets and connections only. The list gets a function that describes its query:
// sorted by section, then title, and grouped by section. Section has to be the first sort key so
// that entries of one group stand together; the codes begin with "-1" to "3", which sets the order
// of the groups.
ApplicationViewController::ApplicationViewController(QWidget *parent)
    : QWidget(parent)
    , m_list(this,
             [] {
                 OVFetchRequest request = DeploymentItem::fetchRequest();
                 request.setSortDescriptors(
                     {OVSortDescriptor(QStringLiteral("section"), true), OVSortDescriptor(QStringLiteral("iPadAppTitle"), true)});
                 return OVFetchedList::Query{request, QStringLiteral("section")};
             },
             QStringLiteral("The applications catalogue could not be read"))
{
    setObjectName(QStringLiteral("ApplicationViewController"));
    setWindowTitle(OVLocalizedString("ZED OdaZozoz"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setIconSize(QSize(24, 24));
    m_navigationBar->setMinimumHeight(44);
    m_utcTimeView = new OVUTCTimeView(this);
    m_utcTimeView->setObjectName(QStringLiteral("utcTimeView"));
    auto *clock = new QWidgetAction(this);
    clock->setObjectName(QStringLiteral("utcTimeButton"));
    // The action takes ownership of the clock widget, which is how a plain widget can sit in the
    // toolbar as an item.
    clock->setDefaultWidget(m_utcTimeView);
    m_utcTimeButton = clock;
    m_navigationBar->addAction(m_utcTimeButton);
    m_titleHost = new QWidget(this);
    m_titleHost->setObjectName(QStringLiteral("titleHost"));
    // The expanding host takes the spare width, which centres the title and pushes the buttons
    // after it to the right edge. It holds either the plain label or the view for a connected
    // device; updateTitleView decides which.
    m_titleHost->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_titleHostLayout = new QHBoxLayout(m_titleHost);
    m_titleHostLayout->setContentsMargins(0, 0, 0, 0);
    m_titleLabel = new QLabel(OVLocalizedString("ZED OdaZozoz"), m_titleHost);
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QFont bold = m_titleLabel->font();
    bold.setBold(true);
    m_titleLabel->setFont(bold);
    m_titleHostLayout->addWidget(m_titleLabel);
    m_navigationBar->addWidget(m_titleHost);
    // The first right item is the rightmost: favourites, then brightness at the edge.
    m_favoritesButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("favoritesIcon")), OVLocalizedString("Favorites"), this);
    m_favoritesButton->setObjectName(QStringLiteral("favoritesButton"));
    m_brightnessButton = new QAction(OVUIUtilities::iconImageWithName(QStringLiteral("brightnessSmallIcon")), OVLocalizedString("Brightness"), this);
    m_brightnessButton->setObjectName(QStringLiteral("brightnessButton"));
    m_navigationBar->addAction(m_favoritesButton);
    m_navigationBar->addAction(m_brightnessButton);
    // Tap targets a gloved finger can hit.
    for (QAction *item : {m_favoritesButton, m_brightnessButton})
        if (QWidget *button = m_navigationBar->widgetForAction(item))
            button->setMinimumSize(44, 44);
    connect(m_brightnessButton, &QAction::triggered, this, [this] { showBrightnessPopover(); });
    connect(m_favoritesButton, &QAction::triggered, this, [this] { showFavoritesPopover(); });
    m_layout->addWidget(m_navigationBar);

    m_tableHeaderLabel = new QLabel(this);
    m_tableHeaderLabel->setObjectName(QStringLiteral("tableHeaderLabel"));
    m_tableHeaderLabel->hide();
    m_layout->addWidget(m_tableHeaderLabel);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(applicationsCellIdentifier,
                                     [](const QString &identifier) { return new ApplicationViewCell(identifier); });
    m_layout->addWidget(m_tableView, 1);
    // The label is a child of the viewport and belongs to no layout, so it floats over the empty
    // table and updateEmptyLabel has to place it by hand.
    m_emptyLabel = new QLabel(OVLocalizedString("The applications your operator provides for this device appear here after a synchronisation."),
                              m_tableView->viewport());
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setAlignment(Qt::AlignCenter);
    m_emptyLabel->setWordWrap(true);
    m_emptyLabel->hide();
    // Tied to the table's own reload signal, so the hint follows the row count whichever method
    // caused the reload.
    connect(m_tableView, &OVTableView::dataReloaded, this, &ApplicationViewController::updateEmptyLabel);
    m_refresh = new OVRefreshControl(m_tableView, m_layout, this);
    const OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    m_pull = new OVPullSynchronization(this, m_refresh,
                                       {hooks.synchronization, "OVApplicationsHooks::synchronization", hooks.synchronizeModulesByName,
                                        "OVApplicationsHooks::synchronizeModulesByName"},
                                       QStringLiteral("OVSynchronizeApplications"));
    // The line above the list says what a run is doing; it empties once none runs.
    m_pull->setFollowed([this](bool synchronizing) {
        if (!synchronizing)
            m_tableHeaderLabel->clear();
    });
    m_refresh->setPullHandler([this] { m_pull->begin(); });

    // The entry is read when the timer fires, not when it starts. If another row is selected in
    // between, the question is about that later one; if an answer has cleared the selection,
    // nothing is asked.
    m_questionTimer = new OVClockTimer(this);
    connect(m_questionTimer, &OVClockTimer::timeout, this, [this] {
        if (m_selectedDeploymentItem)
            showAlertForDeploymentItem(m_selectedDeploymentItem);
    });
}

// The notification handlers capture this screen, so they must be removed before it goes. An open
// popover is closed too, since it is anchored to a button of this screen.
ApplicationViewController::~ApplicationViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    dismissPopover();
}

void ApplicationViewController::showEvent(QShowEvent *event)
{
    // A widget is shown many times, but observers must be registered once. The flag is set before
    // the call, so a show event arriving during loading cannot start it again.
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        viewDidLoad();
    }
    // The screen carries its own bar with the title and the items.
    OVNavigationController::hideBarAboveRootScreen(this);
    // Has to follow viewDidLoad, which gives the list its context, because this step fetches from
    // it.
    viewWillAppear();
    QWidget::showEvent(event);
}

// Runs once, at the first show. The list takes the main context first, then runs and notifications
// are followed, and the results are asked for only after that. The closing updateColorScheme also
// fills the table and the title for the first time.
void ApplicationViewController::viewDidLoad()
{
    m_standalone = false;
    m_list.takeMainContext();
    m_pull->followRuns();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    // A link or store change calls the colour update because that method ends by rebuilding the
    // title, which depends on the connection. These notices go through the main queue observer, as
    // Qt widgets may be touched only on the GUI thread.
    for (const QString &name : {OVDeviceLinkNames::peerSessionDidChangeStateNotification(), OVDeviceLinkNames::tcpDidConnectNotification(),
                                OVDeviceLinkNames::tcpLostConnectionNotification(), OVPeerStoreNames::peerStoreGainConnectionNotification(),
                                OVPeerStoreNames::peerStoreLostConnectionNotification()})
        center->addMainQueueObserver(this, name, [this](const OVNotification &) { updateColorScheme(); });
    fetchedResultsController();
    updateColorScheme();
}

void ApplicationViewController::viewWillAppear()
{
    if (OVFetchedResultsController *results = fetchedResultsController()) {
        OVError error;
        // A failed fetch is logged and the screen carries on: the table is still reloaded, with
        // whatever the list holds.
        if (!results->performFetch(&error))
            OVLog::error(QStringLiteral("The applications catalogue could not be read: %1").arg(error.description()));
    }
    m_tableView->reloadData();
    updateTitleView();
    m_pull->update(true);
}

OVFetchedResultsController *ApplicationViewController::fetchedResultsController()
{
    return m_list.controller();
}

// The comparison is exact. A code outside the five known ones comes back unchanged, so a section
// "4 other" would be headed "4 other" and not left blank.
QString ApplicationViewController::titleForSectionCode(const QString &code)
{
    if (code == QLatin1String(OVSynchronizeApplications::sectionLink))
        return OVLocalizedString("App Links");
    if (code == QLatin1String(OVSynchronizeApplications::sectionPolicy))
        return OVLocalizedString("Policies");
    if (code == QLatin1String(OVSynchronizeApplications::sectionInHouse))
        return OVLocalizedString("In House Apps");
    if (code == QLatin1String(OVSynchronizeApplications::sectionRecommended))
        return OVLocalizedString("Recommended Apps");
    if (code == QLatin1String(OVSynchronizeApplications::sectionInstalled))
        return OVLocalizedString("Installed Items");
    return code;
}

// Goes through two lookups: the server's file name to an image name, then that name to a picture.
// A name absent from the mapping yields an empty string, for which resourceImage returns a null
// pixmap, and cellForRowAtIndexPath then takes the section's default image.
QPixmap ApplicationViewController::imageForIconFile(const QString &iconFile)
{
    const QString imageName = applicationsIconMapping().value(iconFile).toString();
    return ApplicationViewCell::resourceImage(imageName);
}

QPixmap ApplicationViewController::defaultImageForSection(const QString &code)
{
    // Letter case is ignored here, so "0 Policy" still finds the policy image.
    const QString lower = code.toLower();
    if (lower == QLatin1String(OVSynchronizeApplications::sectionInstalled))
        return ApplicationViewCell::resourceImage(QStringLiteral("appinstalled-72x72"));
    if (lower == QLatin1String(OVSynchronizeApplications::sectionInHouse))
        return ApplicationViewCell::resourceImage(QStringLiteral("inhouse72x72"));
    if (lower == QLatin1String(OVSynchronizeApplications::sectionRecommended)) {
        // The app icon is a template: drawn in the theme's text colour.
        const QPixmap icon = OVUIUtilities::iconImageWithName(QStringLiteral("docTypeApp")).pixmap(72, 72);
        OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
        // Without a current theme there is no colour to apply, and the template is used as it is.
        return theme ? OVTemplateImage::tinted(icon, theme->colorForName(QStringLiteral("textColor"))) : icon;
    }
    if (lower == QLatin1String(OVSynchronizeApplications::sectionPolicy))
        return ApplicationViewCell::resourceImage(QStringLiteral("policy"));
    if (lower == QLatin1String(OVSynchronizeApplications::sectionLink))
        return ApplicationViewCell::resourceImage(QStringLiteral("appstore-72x72"));
    return {};
}

// The static cast holds because the list's query fetches DeploymentItem objects only. A null
// result stays null, which the callers check.
DeploymentItem *ApplicationViewController::itemAtIndexPath(const OVIndexPath &indexPath)
{
    return static_cast<DeploymentItem *>(m_list.objectAt(indexPath));
}

int ApplicationViewController::numberOfSectionsInTableView(OVTableView *)
{
    return m_list.sectionCount();
}

int ApplicationViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return m_list.rowCount(section);
}

// Translates the stored section code, sort prefix included, into the heading the user reads; an
// empty code gives no heading.
QString ApplicationViewController::titleForHeaderInSection(OVTableView *, int section)
{
    const QString code = m_list.sectionName(section);
    return code.isEmpty() ? QString() : titleForSectionCode(code);
}

QWidget *ApplicationViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    return OVTableViewHeaderFooterView::sectionHeader(QStringLiteral("AppsTableViewHeaderView"), titleForHeaderInSection(tableView, section),
                                                      numberOfRowsInSection(tableView, section));
}

// One fixed height for each row: it leaves room for the 48 pixel icon, and a long wrapped comment
// does not make its row taller.
int ApplicationViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    return 76;
}

OVTableCell *ApplicationViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *tableCell = tableView->dequeueReusableCellWithIdentifier(applicationsCellIdentifier);
    auto *cell = qobject_cast<ApplicationViewCell *>(tableCell);
    DeploymentItem *item = itemAtIndexPath(indexPath);
    // Without an entry, or with a cell of another type, the cell goes back unfilled; the table
    // still gets the object it asked for.
    if (!cell || !item)
        return tableCell;
    cell->setDeploymentItem(item);
    cell->setContentsMargins(10, 0, 0, 0);
    // The entry's own icon comes first, the section's default second. The result is set even when
    // it is null, because a reused cell would otherwise keep the icon of the row it showed before.
    QPixmap icon = item->iconFile().isEmpty() ? QPixmap() : imageForIconFile(item->iconFile());
    if (icon.isNull())
        icon = defaultImageForSection(item->section());
    cell->imgIcon()->setPixmap(icon);
    cell->setAutoFillBackground(false);
    return tableCell;
}

// Remembers the row, opens its link and arranges the later question. The selection is stored
// before the timer starts because the timer's handler and the answer both read it from the
// members.
void ApplicationViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    DeploymentItem *item = itemAtIndexPath(indexPath);
    if (!item)
        return;
    m_selectedIndexPath = indexPath;
    m_selectedDeploymentItem = item;
    // Only an absolute URL opens (a text without a scheme is no link).
    const QUrl link(item->appLink(), QUrl::StrictMode);
    const OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    // A bare host name parses as a valid URL but has an empty scheme, hence the separate test.
    // Such an entry, or a missing hook, is only logged.
    if (link.isValid() && !link.scheme().isEmpty() && hooks.openURL)
        hooks.openURL(link);
    else
        OVLog::info(QStringLiteral("The catalogue entry \"%1\" has no link that opens").arg(item->iPadAppTitle()));
    // Link entries have nothing to install, so they raise no question. For the other kinds the
    // timer starts whether or not a link could be opened.
    if (item->section().compare(QLatin1String(OVSynchronizeApplications::sectionLink), Qt::CaseInsensitive) != 0)
        m_questionTimer->start(installationQuestionDelayMs);
    tableView->deselectRowAtIndexPath(indexPath, true);
}

void ApplicationViewController::showAlertForDeploymentItem(DeploymentItem *item)
{
    if (!item)
        return;
    // The alert may still be open when the screen is destroyed; the guarded pointer then reads
    // null and the answer is dropped. The entry is captured as a plain pointer, so
    // answerInstallation has to check it before use.
    QPointer<ApplicationViewController> guard(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Installation"), OVLocalizedString("Is the Item %1 installed correctly?").arg(item->iPadAppTitle()),
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Yes"), OVAlertAction::Style::Cancel,
                                                            [guard, item] {
                                                                if (guard)
                                                                    guard->answerInstallation(item, true);
                                                            }),
                             OVAlertAction::actionWithTitle(OVLocalizedString("No"), OVAlertAction::Style::Default, [guard, item] {
                                 if (guard)
                                     guard->answerInstallation(item, false);
                             })});
}

// Records the answer on the entry. With Yes, an entry in "2 recommended" keeps that code as its
// original section and moves to "3 installed"; with No, it goes back to "2 recommended" and loses
// its install date. Since section is the grouping key, the change moves the row to another group.
void ApplicationViewController::answerInstallation(DeploymentItem *item, bool installed)
{
    if (m_selectedIndexPath.isValid())
        m_tableView->deselectRowAtIndexPath(m_selectedIndexPath, true);
    // Cleared before the checks below, so that an early return does not leave the screen holding
    // an entry that may be gone.
    m_selectedIndexPath = OVIndexPath();
    m_selectedDeploymentItem = nullptr;
    // A synchronisation may have replaced the entry while the question was shown.
    OVManagedObjectContext *context = m_list.context();
    // The order matters: the context is asked whether it holds the pointer before isDeleted()
    // reads through it, since a replaced entry may no longer exist.
    if (!context || !context->holdsObject(item) || item->isDeleted())
        return;
    if (installed) {
        item->setInstalled(1);
        // A second Yes must not overwrite the original section with "3 installed", or a later No
        // would have no section to return to.
        if (item->section() != QLatin1String(OVSynchronizeApplications::sectionInstalled))
            item->setOriginalSection_(item->section());
        item->setSection(QLatin1String(OVSynchronizeApplications::sectionInstalled));
        item->setInstallDate(OVClock::now());
        item->setState(QStringLiteral("success"));
    } else {
        item->setInstalled(0);
        // An entry that has not been moved has no original section and stays where it is.
        if (!item->originalSection_().isEmpty())
            item->setSection(item->originalSection_());
        // A null date removes the earlier install date, so a failed item does not keep the time of
        // a former success.
        item->setInstallDate(QDateTime());
        item->setState(QStringLiteral("failed"));
    }
    OVError error;
    // A failed save is logged only; nothing here takes the changes to the entry back.
    if (!context->save(&error))
        OVLog::error(QStringLiteral("Saving the installation of \"%1\" failed: %2").arg(item->iPadAppTitle(), error.description()));
}

void ApplicationViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    // Any change to the results reloads the whole table, so sections and rows that appear, vanish
    // or move need no handling of their own.
    m_tableView->reloadData(true);
}

void ApplicationViewController::updateEmptyLabel()
{
    int rows = 0;
    // Rows are added up over the sections, because the presence of a section alone does not prove
    // that there is something to show.
    for (int section = 0; section < numberOfSectionsInTableView(m_tableView); ++section)
        rows += numberOfRowsInSection(m_tableView, section);
    if (rows > 0) {
        m_emptyLabel->hide();
        return;
    }
    const QRect area = m_tableView->viewport()->rect();
    // Keeps 24 pixels free at each side and 48 at the top, with at most 120 of height. A viewport
    // of 800 by 600 gives 752 by 120; one only 100 high cuts the label to 52, so it stays inside.
    m_emptyLabel->setGeometry(area.adjusted(24, 48, -24, 0).intersected(QRect(area.left() + 24, 48, area.width() - 48, 120)));
    m_emptyLabel->show();
    // Raised because the label shares the viewport with other child widgets, which could otherwise
    // cover it.
    m_emptyLabel->raise();
}

void ApplicationViewController::updateTitleView()
{
    const QString title = OVLocalizedString("ZED OdaZozoz");
    m_titleLabel->setText(title);
    const OVApplicationsHooks &hooks = OVApplicationsHooks::shared();
    // A missing hook counts as not connected, so the plain title is shown.
    const bool connected = hooks.isDeviceConnected && hooks.isDeviceConnected();
    // The former view leaves the layout and is deleted first; otherwise each connection or theme
    // change would add another title beside it.
    if (m_titleView) {
        m_titleHostLayout->removeWidget(m_titleView);
        delete m_titleView;
    }
    if (connected) {
        m_titleView = OVUIUtilities::createIsConnectedTitleViewWithTitleText(title, QIcon(), false);
        m_titleView->setObjectName(QStringLiteral("connectedTitleView"));
        m_titleView->setParent(m_titleHost);
        m_titleHostLayout->addWidget(m_titleView);
        // Setting a parent hides a widget in Qt, and a child added to a parent already on screen
        // does not appear by itself, so it must be shown explicitly.
        m_titleView->show();
    }
    // The label and the connected view take turns, so the title does not appear twice.
    m_titleLabel->setVisible(!connected);
}

// Applies the current theme, then refreshes the parts that take their colours while being filled.
// Without a theme the colours stay as they are, but the table and title are still renewed, which
// the connection notices rely on.
void ApplicationViewController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_navigationBar);
        theme->customizeDocumentTableView(m_tableView);
        theme->customizeBarButtonItem(m_brightnessButton);
        theme->customizeBarButtonItem(m_favoritesButton);
        theme->customizeUTCTimeViewAsBarButtonItem(m_utcTimeView);
        QPalette palette = m_tableHeaderLabel->palette();
        palette.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
        m_tableHeaderLabel->setPalette(palette);
        QPalette title = m_titleLabel->palette();
        title.setColor(QPalette::WindowText, theme->colorForName(QStringLiteral("textColor")));
        m_titleLabel->setPalette(title);
        m_emptyLabel->setPalette(title);
    }
    // The cells choose their text colours when they are given an entry, so only a reload carries a
    // new theme into the visible rows.
    m_tableView->reloadData();
    updateTitleView();
}

// Both buttons share one popover slot: opening one closes the other. A null popover still closes
// the one that is open and then shows nothing.
void ApplicationViewController::showPopover(OVPopoverContentViewController *popover, QAction *item)
{
    dismissPopover();
    if (!popover)
        return;
    // Closing the popover also deletes it, so a new one is needed for each opening.
    popover->setAttribute(Qt::WA_DeleteOnClose);
    m_popover = popover;
    // The size is taken from the content and set before presenting, so the popover opens at its
    // final measure.
    popover->setPreferredContentSize(popover->contentSizeForPopover());
    popover->presentFromAnchor(m_navigationBar->widgetForAction(item));
}

void ApplicationViewController::showBrightnessPopover()
{
    showPopover(OVBrightnessPopUpViewController::brightnessViewController(), m_brightnessButton);
}

void ApplicationViewController::showFavoritesPopover()
{
    showPopover(OVCustomSplitViewController::favoritesPopoverFor(nullptr), m_favoritesButton);
}

void ApplicationViewController::dismissPopover()
{
    // Only a visible popover is dismissed, but the slot is cleared in either case, so calling this
    // with nothing open, as the destructor may, does no harm.
    if (m_popover && m_popover->isVisible())
        m_popover->dismissPopover();
    m_popover = nullptr;
}
