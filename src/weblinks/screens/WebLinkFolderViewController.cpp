/*
 * Shows the sections of a fetch over the stored links as the rows of a one-section table. The
 * current folder lives in the preferences by name, not in the pane: a tap writes it there, and the
 * change signal of the user defaults leads back to reload, which fetches again and marks the row.
 * Observers and the first read of the store wait until the pane is first shown.
 */
#include "weblinks/screens/WebLinkFolderViewController.h"

#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVKitIcons.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewCell.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/screens/WebLinkFilterViewController.h"

#include <QAction>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString webLinkFolderCellIdentifier = QStringLiteral("OVWeblinkFolderViewCell");

} // namespace

WebLinkFolderViewController::WebLinkFolderViewController(QWidget *parent)
    : QWidget(parent)
    , m_list(this,
             [] {
                 // "state" is both the first sort key and the section key, so the links of one
                 // folder lie together and form one section. displayName orders the links inside a
                 // folder and does not affect the rows here.
                 OVFetchRequest request = OVFetchRequest::fetchRequestWithEntityName(LinkListItem::entityName());
                 request.setSortDescriptors({OVSortDescriptor(QStringLiteral("state"), true), OVSortDescriptor(QStringLiteral("displayName"), true)});
                 return OVFetchedList::Query{request, QStringLiteral("state")};
             },
             QStringLiteral("Failed to initialize FetchedResultsController"))
{
    setObjectName(QStringLiteral("WebLinkFolderViewController"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setMinimumHeight(44);
    // The bar stays hidden until configureRightBarButton has a button to put in it.
    m_navigationBar->hide();
    layout->addWidget(m_navigationBar);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(webLinkFolderCellIdentifier, [](const QString &identifier) { return new OVTableViewCell(identifier); });
    layout->addWidget(m_tableView);
}

WebLinkFolderViewController::~WebLinkFolderViewController()
{
    // The theme observer holds a plain this and has to be removed by hand; the signal connections
    // end by themselves because this is their context object.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
}

void WebLinkFolderViewController::showEvent(QShowEvent *event)
{
    // The pane can be shown many times. Without this guard each showing would connect again, and
    // one change would then run reload several times.
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        // Comes before selectFirstFolderIfNeeded below, which already reads the list.
        m_list.takeMainContext();
        OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                           [this](const OVNotification &) { updateColorScheme(); });
        const auto &synchronizationOf = OVWeblinksHooks::shared().synchronization;
        if (OVSynchronizeModule *synchronization =
                OVSeams::filled(synchronizationOf, "OVWeblinksHooks::synchronization") ? synchronizationOf() : nullptr)
            connect(synchronization, &OVSynchronizeModule::syncStateChanged, this, [this](int oldState, int newState) {
                // Reloads once when a synchronisation ends, whichever state follows it.
                if (oldState == OVSyncStateSynchronizing && newState != OVSyncStateSynchronizing)
                    reload();
            });
        // The folder can also be changed from outside, as when a link is opened. Storing the first
        // folder may lead back here too, but by then the preference is set, so
        // selectFirstFolderIfNeeded returns at once and the chain ends.
        connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
            if (key == QLatin1String("weblinksCurrentView") || key == QLatin1String("currentWeblinkFolder"))
                reload();
        });
        selectFirstFolderIfNeeded();
    }
    QWidget::showEvent(event);
    updateColorScheme();
    // Comes after updateColorScheme, which reloads the table, so that the selection is made on the
    // new rows.
    selectCurrentFolderRow();
}

// The old results are dropped before the table reloads, because the row count and the cells are
// read from them. The current row is marked again here in grouped mode only.
void WebLinkFolderViewController::reload()
{
    resetFetchedResultsController();
    m_tableView->reloadData();
    if (OVPreferences::sharedInstance()->weblinksCurrentView() == QLatin1String(WebLinkFilterViewController::cViewGrouped))
        selectCurrentFolderRow();
}

OVFetchedResultsController *WebLinkFolderViewController::fetchedResultsController()
{
    return m_list.controller();
}

void WebLinkFolderViewController::resetFetchedResultsController()
{
    // A reset can come from inside the controller's own change report (a folder stored while the
    // table follows the store).
    m_list.reset();
}

// Index i in this list is table row i; selecting, filling cells and handling taps rely on that.
// Without a controller the list is empty.
QStringList WebLinkFolderViewController::folderNames()
{
    QStringList names;
    if (OVFetchedResultsController *results = fetchedResultsController())
        for (const OVFetchedResultsSectionInfo &section : results->sections())
            names << section.name();
    return names;
}

void WebLinkFolderViewController::selectFirstFolderIfNeeded()
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    // A null value alone counts as no choice yet; an empty folder name is kept as a choice. With
    // no links stored nothing is written, and a later call tries again.
    if (!preferences->currentWeblinkFolder().isNull())
        return;
    const QStringList names = folderNames();
    if (!names.isEmpty())
        preferences->setCurrentWeblinkFolder(names.first());
}

void WebLinkFolderViewController::selectCurrentFolderRow()
{
    selectFirstFolderIfNeeded();
    const int row = int(folderNames().indexOf(OVPreferences::sharedInstance()->currentWeblinkFolder()));
    // The stored folder may have no links any more. The selection and the preference then stay as
    // they are.
    if (row < 0)
        return;
    const OVIndexPath path(0, row);
    if (m_tableView->indexPathsForSelectedRows().contains(path))
        return;
    m_tableView->selectRowAtIndexPath(path);
}

// Each section of the fetch is one row: categories with 10, 2 and 5 links give 3 rows.
int WebLinkFolderViewController::numberOfRowsInSection(OVTableView *, int)
{
    return m_list.sectionCount();
}

OVTableCell *WebLinkFolderViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *cell = tableView->dequeueReusableCellWithIdentifier(webLinkFolderCellIdentifier);
    auto *folderCell = qobject_cast<OVTableViewCell *>(cell);
    const QStringList names = folderNames();
    // A row outside the names just read gets its cell back unfilled instead of reading past the
    // list.
    if (folderCell && indexPath.row >= 0 && indexPath.row < names.size()) {
        folderCell->textLabel()->setText(names.at(indexPath.row));
        const bool night = !OVThemeManager::sharedThemeManager()->isDayMode();
        folderCell->setTintColor(night ? QColor(Qt::white) : QColor(Qt::black));
        folderCell->setImage(OVKitIcons::iconImageWithName(QStringLiteral("folderClosed")));
        if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
            theme->customizeLabel(folderCell->textLabel());
            folderCell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableFolderSelectedItemColor")));
        }
    }
    return cell;
}

int WebLinkFolderViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    return 65;
}

// Just stores the name; the reload follows from the valueChanged connection made in showEvent.
void WebLinkFolderViewController::didSelectRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    const QStringList names = folderNames();
    if (indexPath.row >= 0 && indexPath.row < names.size())
        OVPreferences::sharedInstance()->setCurrentWeblinkFolder(names.at(indexPath.row));
}

// A changed link can add or remove a whole folder and so move the others: with "B" current in row
// 0, a first link in "A" pushes it to row 1. The row is therefore looked up again by name after
// the reload.
void WebLinkFolderViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    m_tableView->reloadData(true);
    selectCurrentFolderRow();
}

void WebLinkFolderViewController::configureRightBarButton(bool compactWidthRegularHeight)
{
    // Clearing takes the split view's action off the bar without deleting it, so the same action
    // can be added again on the next call.
    m_navigationBar->clear();
    QAction *hide = compactWidthRegularHeight && m_splitView ? m_splitView->hideContentsButton() : nullptr;
    m_navigationBar->setVisible(hide != nullptr);
    if (!hide)
        return;
    // The expanding spacer takes up the free width and pushes the button to the right edge.
    auto *spacer = new QWidget(m_navigationBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_navigationBar->addWidget(spacer);
    m_navigationBar->addAction(hide);
    // The bar creates the button when the action is added, so its name and minimum size can be set
    // only from here on.
    if (QWidget *button = m_navigationBar->widgetForAction(hide)) {
        button->setObjectName(hide->objectName());
        button->setMinimumSize(44, 44);
    }
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeNavigationBar(m_navigationBar);
}

void WebLinkFolderViewController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeDocumentTableView(m_tableView);
        if (m_navigationBar->isVisible())
            theme->customizeNavigationBar(m_navigationBar);
    }
    // cellForRowAtIndexPath reads the theme and the day mode as it fills a cell, so rows already
    // shown need a reload to take on new colours.
    m_tableView->reloadData();
}
