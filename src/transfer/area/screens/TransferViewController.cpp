/*
 * Shows the files of the folder manager's active folder as a sortable table and keeps it in step
 * with the disk. setupDirectoryWatcher points the monitor at that folder, and a reported change
 * leads to directoryDidChange, which ends edit mode, reads the folder into m_documentFileItems,
 * sorts it and reloads the table. Rows are positions in that list, so list and table must change
 * together. Toolbar and context menu requests to delete, copy or move go to m_transferDelegate,
 * while sending to devices and storing received files start here. Toolbar and refresh control
 * exist only after the first show.
 */
#include "transfer/area/screens/TransferViewController.h"

#include "core/OVDeviceLinkNames.h"
#include "core/OVLocalized.h"
#include "core/OVPathUtilities.h"
#include "platform/application/OVURLOpener.h"
#include "platform/files/OVDirectoryMonitor.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "preferences/OVPreferences.h"
#include "transfer/area/OVTransferAreaHooks.h"
#include "transfer/area/OVTransferReceivedFile.h"
#include "transfer/area/screens/OVTransferFilterViewController.h"
#include "transfer/area/screens/TransferViewCell.h"
#include "transfer/area/screens/TransferViewControllerDelegate.h"
#include "transfer/devices/OVDeviceConnectionManager.h"
#include "transfer/devices/OVDeviceTransferSettings.h"
#include "transfer/devices/OVMultiPeerHandler.h"
#include "transfer/devices/OVProtocolMessageHandlerImpl.h"
#include "ui/OVAlertAction.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVNavigationItem.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace {

// Natural order of one sort key: texts character by character, numbers and dates by value.
bool transferListLess(const QVariant &left, const QVariant &right)
{
    // One text side is enough to compare both as text, so a mixed pair still has an order. The
    // comparison goes by character codes: "10.pdf" comes before "9.pdf", and "Z" before "a".
    if (left.typeId() == QMetaType::QString || right.typeId() == QMetaType::QString)
        return left.toString() < right.toString();
    if (left.typeId() == QMetaType::QDateTime || right.typeId() == QMetaType::QDateTime)
        return left.toDateTime() < right.toDateTime();
    // A value that is missing or not a number converts to 0 here, so two such entries count as
    // equal and keep their order.
    return left.toLongLong() < right.toLongLong();
}

} // namespace

// Sets up the table, the folder monitor and the observer for received files. The observer is
// registered here and not in viewDidLoad, so files that arrive before the screen is first shown
// are stored as well.
TransferViewController::TransferViewController(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TransferViewController"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("transferTableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(QStringLiteral("TransferViewCell"),
                                     [](const QString &identifier) -> OVTableCell * { return new TransferViewCell(identifier); });
    m_layout->addWidget(m_tableView);
    m_directoryWatcher = new OVDirectoryMonitorSet(this);
    connect(m_directoryWatcher, &OVDirectoryMonitorSet::directoryDidChange, this, [this](int monitorId) {
        // A report from a folder watched earlier can still arrive after the switch to another; its
        // id no longer matches and it is dropped.
        if (monitorId != m_watcherId)
            return;
        // Under the manager's hold (a copy or move of many files) the list is read once at the end.
        if (m_folderManager && m_folderManager->isHoldingReReads())
            m_directoryChangedUnderHold = true;
        else
            directoryDidChange();
    });
    // The handler captures nothing and calls a static method; this object is passed only as the
    // observer, so that the destructor can remove it.
    OVNotificationCenter::defaultCenter()->addMainQueueObserver(
        this, OVDeviceLinkNames::peerSessionDidFinishReceivingResourceNotification(), [](const OVNotification &notification) {
            const QString name = notification.userInfo.value(QStringLiteral("resourceName")).toString();
            const QUrl local = notification.userInfo.value(QStringLiteral("localURL")).toUrl();
            // A notification without a local file, or for one that has already been taken away, is
            // ignored.
            if (local.isLocalFile() && QFileInfo::exists(local.toLocalFile()))
                moveReceivedFile(name, local.toLocalFile());
        });
}

TransferViewController::~TransferViewController()
{
    // Ends the registrations made in the constructor and in viewDidLoad, whose handlers may use
    // this object.
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    // The table goes while this screen can still answer it.
    m_tableView->setDataSource(nullptr);
    m_tableView->setDelegate(nullptr);
    // Left to the QWidget base, the child table would be destroyed only after this class's list
    // and overrides were gone. It is therefore detached and deleted here.
    delete m_tableView;
    m_tableView = nullptr;
}

// Moves the screen to another manager. Both connections to the old one are cut, so its signals can
// no longer trigger a read, and a change noted under its hold is forgotten. Before the view is
// loaded only the connections are made; viewDidLoad starts the watching.
void TransferViewController::setFolderManager(OVFolderManager *folderManager)
{
    if (m_folderManager == folderManager)
        return;
    disconnect(m_activeFolderConnection);
    disconnect(m_holdReleasedConnection);
    m_directoryChangedUnderHold = false;
    m_folderManager = folderManager;
    observeFolderManager();
    if (m_viewLoaded)
        setupDirectoryWatcher();
}

void TransferViewController::observeFolderManager()
{
    if (!m_folderManager)
        return;
    m_activeFolderConnection = connect(m_folderManager, &OVFolderManager::activeFolderChanged, this,
                                       [this](const OVFolderTransferPtr &) { setupDirectoryWatcher(); });
    // A hold that ends without a reported change costs no read. Many changes under one hold give a
    // single read, since the flag only says that something changed.
    m_holdReleasedConnection = connect(m_folderManager, &OVFolderManager::reReadHoldReleased, this, [this]() {
        if (m_directoryChangedUnderHold)
            directoryDidChange();
    });
}

void TransferViewController::loadViewIfNeeded()
{
    if (m_viewLoaded)
        return;
    // Set before the call, so that anything in viewDidLoad that leads back here returns at once
    // instead of loading twice.
    m_viewLoaded = true;
    viewDidLoad();
}

// The view is loaded on the first show only, whereas viewWillAppear runs on each show, after the
// loading.
void TransferViewController::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    loadViewIfNeeded();
    viewWillAppear();
}

// Inside a split view the container shows the title, so it goes to the container's delegate; on
// its own the screen uses its navigation item.
void TransferViewController::setScreenTitle(const QString &title)
{
    m_title = title;
    setWindowTitle(title);
    if (m_splitViewControllerDelegate)
        m_splitViewControllerDelegate->setTitle(title);
    else
        OVNavigationItem::navigationItemOf(this)->setTitle(title);
}

// One-time setup. The tab's title is a first value, which setupDirectoryWatcher replaces with the
// folder's name when a folder is active. The toolbar has to exist before that call, because the
// read that follows ends in stopEditing, which puts the normal buttons in place.
void TransferViewController::viewDidLoad()
{
    if (const auto &tabTitle = OVTransferAreaHooks::shared().moduleTabTitle; OVSeams::filled(tabTitle, "OVTransferAreaHooks::moduleTabTitle"))
        setScreenTitle(tabTitle(QStringLiteral("moduleTransfer")));
    configureToolbar();
    // Without the synchronisation preference m_refreshControl stays null, so its other users test
    // it first. The preference is read only here, when the view loads.
    if (OVPreferences::sharedInstance()->transferOneDriveSynchronizationEnabled()) {
        m_refreshControl = new OVRefreshControl(m_tableView, m_layout, this);
        m_refreshControl->setPullHandler([this] { beginSynchronize(); });
    }
    setupDirectoryWatcher();
    OVNotificationCenter *center = OVNotificationCenter::defaultCenter();
    center->addObserver(this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    center->addMainQueueObserver(this, OVDeviceLinkNames::peerSessionDidFinishSendingResourceNotification(), [](const OVNotification &notification) {
        // The notification reports success and failure alike; only the presence of the "error" key
        // marks a failure.
        if (notification.userInfo.contains(QStringLiteral("error")))
            showTransferFailedAlert();
    });
}

void TransferViewController::viewWillAppear()
{
    // Starts the watching anew and reads the folder again on each show, so the list is current
    // however long the screen was hidden.
    setupDirectoryWatcher();
    updateToolbarButtons();
    updateColorScheme();
    if (m_refreshControl)
        updateTableSynchStateRestartingRefreshControl(true);
}

void TransferViewController::showTransferFailedAlert()
{
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Error"), OVLocalizedString("Cannot transfer data to other device."));
}

// The button is made without a parent and is wrapped into an action by configureToolbar.
// updateColorScheme gets at it again through that action's default widget.
QToolButton *TransferViewController::makeFilterButton()
{
    auto *button = new QToolButton;
    button->setObjectName(QStringLiteral("filterButton"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(OVUIUtilities::iconImageWithName(QStringLiteral("line.3.horizontal.decrease")));
    button->setText(QStringLiteral(" ") + OVLocalizedString("Filters"));
    button->setMinimumSize(44, 44);
    button->setAutoRaise(true);
    connect(button, &QToolButton::clicked, this, [this] { filterAction(); });
    return button;
}

void TransferViewController::configureToolbar()
{
    auto makeButton = [this](const char *name, const char *icon, const char *tip, void (TransferViewController::*slot)()) {
        auto *action = new QAction(OVUIUtilities::iconImageWithName(QLatin1String(icon)), OVLocalizedString(tip), this);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    // The five actions are made together, so testing one is enough. They belong to this screen and
    // are kept while startEditing and stopEditing swap which of them are shown.
    if (!m_editButton) {
        m_editButton = makeButton("editButton", "editIcon", "Edit", &TransferViewController::editAction);
        m_moveButton = makeButton("moveButton", "copyIcon", "Move", &TransferViewController::moveAction);
        m_deleteButton = makeButton("deleteButton", "deleteIcon", "Delete", &TransferViewController::deleteAction);
        m_cancelButton = makeButton("cancelButton", "closeIcon", "Cancel", &TransferViewController::cancelAction);
        m_filterButton = OVNavigationItem::barButtonItemWithCustomView(makeFilterButton(), this);
        m_filterButton->setObjectName(QStringLiteral("filterButton"));
    }
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_editButton, m_filterButton});
}

// Follows the active folder: title, monitor and list. Without a manager or an active folder it
// changes nothing. It reads the folder directly, even under a hold, since the rows of another
// folder would be wrong at once and not merely out of date.
void TransferViewController::setupDirectoryWatcher()
{
    if (!m_folderManager || !m_folderManager->activeFolder())
        return;
    const OVFolderTransferPtr active = m_folderManager->activeFolder();
    setScreenTitle(active->displayName());
    // An id of 0 means that nothing is watched yet. The old watch is stopped before its id is
    // overwritten, because the id is the only handle to it.
    if (m_watcherId)
        m_directoryWatcher->stopMonitoring(m_watcherId);
    m_watcherId = m_directoryWatcher->startMonitoring(active->path());
    m_documentFileItems.clear();
    directoryDidChange();
}

// The one place where the list is rebuilt from disk. The flag is cleared first, so a read made for
// another reason during a hold also settles the change noted before it.
void TransferViewController::directoryDidChange()
{
    m_directoryChangedUnderHold = false;
    // The selection is kept by row number. Edit mode and selection end before the new rows arrive,
    // or the same numbers could point to other files.
    stopEditing();
    m_documentFileItems.clear();
    if (m_folderManager && m_folderManager->activeFolder())
        configureFileItemsAtPath(m_folderManager->activeFolder()->path());
    // Sorted before the reload, because the table asks for its rows by position in this list.
    updateSorting();
    m_tableView->reloadData();
}

void TransferViewController::configureFileItemsAtPath(const QString &path)
{
    // Unsorted, as updateSorting orders the list afterwards; without a sort controller the order
    // of the file system stays.
    const QFileInfoList entries = QDir(path).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        // Names with a leading dot are left out, whereas files that the platform marks as hidden
        // in another way stay in the list.
        if (entry.isDir() || entry.fileName().startsWith(QLatin1Char('.')))
            continue;
        m_documentFileItems.append(OVFileItem(entry));
    }
}

// Orders the list in memory by the key and direction in the shared sort state and reads nothing
// from disk. Order 1 is ascending, and other values sort descending.
void TransferViewController::updateSorting()
{
    if (!m_sortController)
        return;
    OVSortState *state = m_sortController->sortState();
    const QString key = state->sortColumn();
    const bool ascending = state->sortOrder() == 1;
    std::stable_sort(m_documentFileItems.begin(), m_documentFileItems.end(), [&](const OVFileItem &a, const OVFileItem &b) {
        const QVariant left = a.valueForKey(key);
        const QVariant right = b.valueForKey(key);
        // Descending swaps the two sides instead of negating the result. A negated comparison
        // would call two equal values less than each other, which std::stable_sort does not allow.
        // Files with equal values keep their earlier order in both directions.
        return ascending ? transferListLess(left, right) : transferListLess(right, left);
    });
}

bool TransferViewController::isEditing() const { return m_tableView->isEditing(); }

// Swaps the normal buttons for Cancel, Delete and Move and turns edit mode on. The delegate hears
// of it before the rows are reloaded.
void TransferViewController::startEditing()
{
    m_tableView->setEditing(false, true);
    updateToolbarButtons();
    OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_cancelButton, m_deleteButton, m_moveButton});
    m_tableView->setEditing(true, true);
    if (m_transferDelegate)
        m_transferDelegate->didStartEditing();
    m_tableView->reloadData();
    // Delete and Move follow the selection as it stands after the reload, so with no row chosen
    // they start out disabled.
    updateToolbarButtons();
}

// Also runs on each read of the folder when edit mode was never on. It therefore has to be
// harmless to repeat, and the delegate's didFinishEditing can come without a didStartEditing
// before it.
void TransferViewController::stopEditing()
{
    // Read before edit mode is switched off, since the answer would otherwise be false each time
    // and the chosen rows would stay selected.
    const bool wasEditing = m_tableView->isEditing();
    m_tableView->setEditing(false, true);
    if (m_editButton && m_filterButton)
        OVNavigationItem::navigationItemOf(this)->setRightBarButtonItems({m_editButton, m_filterButton});
    if (m_splitViewControllerDelegate && m_splitViewControllerDelegate->showContentsButton())
        OVNavigationItem::navigationItemOf(this)->setLeftBarButtonItems({m_splitViewControllerDelegate->showContentsButton()});
    if (wasEditing) {
        for (const OVIndexPath &path : m_tableView->indexPathsForSelectedRows())
            m_tableView->deselectRowAtIndexPath(path, false);
    }
    if (m_transferDelegate)
        m_transferDelegate->didFinishEditing();
}

// Only tells the delegate; this method does not itself leave edit mode.
void TransferViewController::cancelAction()
{
    if (m_transferDelegate)
        m_transferDelegate->didCanelEditing();
}

void TransferViewController::updateToolbarButtons()
{
    const bool any = !m_tableView->indexPathsForSelectedRows().isEmpty();
    // The actions are null until configureToolbar has run, and this method can be called before
    // that.
    if (m_deleteButton)
        m_deleteButton->setEnabled(any);
    if (m_moveButton)
        m_moveButton->setEnabled(any);
}

// Turns row numbers into file items, skipping a number that no longer fits the list. The items are
// copies, so the result stays valid when the list is read again.
QList<OVFileItem> TransferViewController::selectedFileItemsFromSelectedCells() const
{
    QList<OVFileItem> items;
    for (const OVIndexPath &path : m_tableView->indexPathsForSelectedRows()) {
        if (path.row >= 0 && path.row < m_documentFileItems.size())
            items.append(m_documentFileItems.at(path.row));
    }
    return items;
}

void TransferViewController::filterAction()
{
    // The sheet works on the same sort controller and reports back through sortDidChange. It
    // deletes itself on closing, so no pointer to it is kept.
    auto *sheet = new OVTransferFilterViewController(m_sortController);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setSortObserver(this);
    OVUIUtilities::showControllerAsFormSheet(sheet, this);
}

// The arguments are not needed, because updateSorting reads the new state from the controller. The
// files are the same, so there is no new read and edit mode is not ended.
void TransferViewController::sortDidChange(const QString &, uint, const QString &)
{
    updateSorting();
    m_tableView->reloadData();
}

// Asks first and deletes through the delegate. The items are captured by value when the question
// is put, so a read of the folder while the alert is open cannot change which files the answer
// applies to.
void TransferViewController::deleteAction()
{
    const QList<OVFileItem> items = selectedFileItemsFromSelectedCells();
    QString message;
    if (items.size() == 1)
        message = OVLocalizedString("Do you want to delete this document?");
    else if (items.size() > 1)
        message = OVLocalizedString("Do you want to delete these %lu documents?").replace(QLatin1String("%lu"), QString::number(items.size()));
    QPointer<TransferViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Delete"), message,
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Delete"), OVAlertAction::Style::Destructive, [self, items] {
                                 if (self && self->m_transferDelegate)
                                     self->m_transferDelegate->deleteFileItems(items);
                             })});
}

// The Move button offers both copying and moving. As in deleteAction, the files are fixed when the
// question is asked, and the QPointer makes a late answer harmless once the screen is gone.
void TransferViewController::moveAction()
{
    const QList<OVFileItem> items = selectedFileItemsFromSelectedCells();
    QPointer<TransferViewController> self(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Selected Items"), QString(),
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Copy to"), OVAlertAction::Style::Default,
                                                            [self, items] {
                                                                if (self && self->m_transferDelegate)
                                                                    self->m_transferDelegate->copyFileItems(items);
                                                            }),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Move to"), OVAlertAction::Style::Default, [self, items] {
                                 if (self && self->m_transferDelegate)
                                     self->m_transferDelegate->moveFileItems(items);
                             })});
}

// Table.

int TransferViewController::numberOfRowsInSection(OVTableView *, int) { return int(m_documentFileItems.size()); }

// Takes a used cell from the table where there is one and otherwise makes a new one. Delegate,
// file and colours are set in both cases, since a used cell still carries those of its last row.
OVTableCell *TransferViewController::fileCellForItem(OVTableView *tableView, const OVFileItem &item)
{
    auto *cell = qobject_cast<TransferViewCell *>(tableView->dequeueReusableCellWithIdentifier(QStringLiteral("TransferViewCell")));
    if (!cell)
        cell = new TransferViewCell;
    cell->setDelegate(this);
    cell->setFileItem(item);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        cell->setBackgroundColor(tableView->palette().color(QPalette::Base));
        cell->setSelectedBackgroundColor(theme->colorForName(QStringLiteral("tableDocumentSelectedItemColor")));
        theme->customizeTableViewCell(cell);
    }
    return cell;
}

OVTableCell *TransferViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // value() gives an empty item for a row outside the list, where at() would fail its bounds
    // check.
    return fileCellForItem(tableView, m_documentFileItems.value(indexPath.row));
}

bool TransferViewController::canEditRowAtIndexPath(OVTableView *, const OVIndexPath &) { return true; }

// Deletes one row's file straight through the folder manager, without the question that
// deleteAction puts. The row is checked because the list may have changed since the table drew it.
void TransferViewController::commitEditingStyle(OVTableView *, int editingStyle, const OVIndexPath &indexPath)
{
    if (editingStyle != OVTableView::editingStyleDelete || indexPath.row < 0 || indexPath.row >= m_documentFileItems.size())
        return;
    if (m_folderManager)
        m_folderManager->deleteFileItems({m_documentFileItems.at(indexPath.row)});
}

// Builds the header from the number of files and the sort state. None and one have texts of their
// own, as a sort order says nothing there.
QString TransferViewController::titleForHeaderInSection(OVTableView *, int)
{
    const qsizetype count = m_documentFileItems.size();
    if (count == 0)
        return OVLocalizedString("No Documents");
    if (count == 1)
        return OVLocalizedString("1 Document");
    QString column;
    QString direction = OVLocalizedString("ascending");
    if (m_sortController) {
        column = m_sortController->sortColumnName();
        if (m_sortController->sortState()->sortOrder() == 2)
            direction = OVLocalizedString("descending");
    }
    const QString documents = OVLocalizedString("%ld Documents").replace(QLatin1String("%ld"), QString::number(count));
    QString format = OVLocalizedString("%@ (%@ %@ %@)");
    // Each pass fills the first placeholder still left, so the parts go in from left to right: "%@
    // (%@ %@ %@)" becomes "3 Documents (Sorted by Name ascending)". A translation has to keep four
    // placeholders, and cannot change the order of the parts.
    for (const QString &part : {documents, OVLocalizedString("Sorted by"), column, direction})
        format.replace(format.indexOf(QLatin1String("%@")), 2, part);
    return format;
}

void TransferViewController::willDisplayHeaderView(OVTableView *, QWidget *view, int)
{
    OVTableViewHeaderFooterView::themeSectionHeaderView(view);
}

// Measures the whole window, not this widget, which may be only one column of it. A window of 400
// by 800 counts as compact and gets rows of 95; one of 800 by 400 does not and gets 75.
bool TransferViewController::isCompactWidthRegularHeight() const
{
    const QWidget *reference = window() ? window() : this;
    return reference->width() < 500 && reference->height() >= 500;
}

int TransferViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    return isCompactWidthRegularHeight() ? 95 : 75;
}

// Returning the path lets the selection go ahead, and an empty path stops it.
OVIndexPath TransferViewController::willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    if (!isEditing())
        return indexPath;
    // In edit mode a tap toggles the row.
    OVTableCell *cell = tableView->cellForRowAtIndexPath(indexPath);
    if (cell && cell->isSelected()) {
        tableView->deselectRowAtIndexPath(indexPath, false);
        // No row is selected after an empty path, so didSelectRowAtIndexPath cannot be relied on
        // to refresh the buttons; it is done here.
        updateToolbarButtons();
        return {};
    }
    return indexPath;
}

// In edit mode a selection only marks the row and updates the buttons. Otherwise it opens the file
// through the delegate, and the row is deselected again so that it does not stay highlighted.
void TransferViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    if (isEditing()) {
        updateToolbarButtons();
        return;
    }
    if (m_transferDelegate && indexPath.row >= 0 && indexPath.row < m_documentFileItems.size())
        m_transferDelegate->didSelectFileItem(m_documentFileItems.at(indexPath.row));
    tableView->deselectRowAtIndexPath(indexPath, true);
}

// The swipe actions of a row reuse the context menu's handler, so both ways lead to the same code.
// Delete, Copy and Move carry the id of a menu entry; More carries an empty id, which opens the
// whole menu.
OVTableViewRowActionList TransferViewController::editActionsForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &)
{
    QPointer<TransferViewController> self(this);
    auto forAction = [self, tableView](const QString &actionId) {
        return [self, tableView, actionId](OVTableViewRowAction *, const OVIndexPath &indexPath) {
            if (!self)
                return;
            // The cell is looked up when the action is used, not when it is made, and may no
            // longer exist by then. The menu is built for this cell before the handler is asked to
            // act.
            auto *cell = qobject_cast<OVTableViewCell *>(tableView->cellForRowAtIndexPath(indexPath));
            if (!cell)
                return;
            self->buildContextMenuForCell(cell);
            if (actionId.isEmpty())
                self->m_contextMenu->showContextMenuWithPresenter(self);
            else
                self->m_contextMenuHandler->handleAction(actionId);
            // Applies the current mode again, so the row's open actions close without edit mode
            // being switched on or off.
            tableView->setEditing(self->isEditing(), true);
        };
    };
    auto make = [](OVTableViewRowAction::Style style, const char *title, const char *identifier, OVTableViewRowAction::Handler handler) {
        auto action = OVTableViewRowAction::rowActionWithStyle(style, OVLocalizedString(title), std::move(handler));
        action->setIdentifier(QLatin1String(identifier));
        return action;
    };
    return {make(OVTableViewRowAction::StyleDestructive, "Delete", "DeleteAction", forAction(QStringLiteral("DeleteAction"))),
            make(OVTableViewRowAction::StyleNormal, "Copy", "CopyAction", forAction(QStringLiteral("CopyAction"))),
            make(OVTableViewRowAction::StyleNormal, "Move", "MoveAction", forAction(QStringLiteral("MoveAction"))),
            make(OVTableViewRowAction::StyleNormal, "More", "MoreAction", forAction(QString()))};
}

// The menu gets a plain pointer to the handler, so the handler has to live at least as long as the
// menu. That is why both are members and are built together.
void TransferViewController::buildContextMenuForCell(OVTableViewCell *cell)
{
    m_contextMenuHandler = std::make_unique<OVContextMenuTransferHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenu = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), cell);
}

void TransferViewController::executeLongPressForCell(OVTableViewCell *cell)
{
    buildContextMenuForCell(cell);
    if (m_contextMenu)
        m_contextMenu->showContextMenuWithPresenter(this);
}

// A zero timer runs once control is back in the event loop. With this screen as its context, it is
// dropped if the screen is destroyed first.
void TransferViewController::didCloseContextMenu(OVContextMenu *)
{
    // The menu may still be on the stack that calls this: let it return first.
    QTimer::singleShot(0, this, [this] {
        // The menu goes before the handler it points to.
        m_contextMenu.reset();
        m_contextMenuHandler.reset();
    });
}

// Context menu entries.

void TransferViewController::exportFileItem(const OVFileItem &item)
{
    if (m_transferDelegate)
        m_transferDelegate->exportFileItem(item);
}

// A single file is sent as a list of one, so the delegate has the same entry for the context menu
// as for the toolbar.
void TransferViewController::copyFileItem(const OVFileItem &item)
{
    if (m_transferDelegate)
        m_transferDelegate->copyFileItems({item});
}

void TransferViewController::moveFileItem(const OVFileItem &item)
{
    if (m_transferDelegate)
        m_transferDelegate->moveFileItems({item});
}

void TransferViewController::deleteFileItem(const OVFileItem &item)
{
    if (m_transferDelegate)
        m_transferDelegate->deleteFileItems({item});
}

void TransferViewController::openInFileItem(const OVFileItem &item)
{
    // Acts only while a context menu with a cell is open; a call from elsewhere does nothing.
    if (!m_contextMenu || !m_contextMenu->cell())
        return;
    if (OVURLOpener::openFile(item.url().toLocalFile()))
        return;
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("Open in..."),
                                      OVLocalizedString("There are no applications installed that can open this document"));
}

// Sends the file to all peers connected at this moment. The file is checked on disk again, because
// the item holds what was read when the list was made. A size equal to the limit still passes.
void TransferViewController::transferItemToApple(const OVFileItem &item)
{
    OVMultiPeerHandler *handler = OVMultiPeerHandler::shared();
    const QList<OVPeer> peers = handler->connectedPeersDict().values();
    const QFileInfo info(item.url().toLocalFile());
    if (!info.isFile() || !info.isReadable() || info.size() > OVDeviceTransferSettings::current().limits.maximumFileBytes) {
        showTransferFailedAlert();
        return;
    }
    handler->transferFileWithFileURL(item.url(), item.name(), QStringLiteral("transfer"), peers);
}

void TransferViewController::transferItemToNonApple(const OVFileItem &item)
{
    // The result is not needed here, as a failure has already been logged and shown to the user.
    sendFileTransferViaTCP(item);
}

// Returns true once the file has been handed to the protocol handler, which does not mean that it
// has arrived. Each false return has logged a line and shown the alert, so the caller need not do
// so again.
bool TransferViewController::sendFileTransferViaTCP(const OVFileItem &item)
{
    const QString path = item.url().toLocalFile();
    const QFileInfo info(path);
    const qint64 limit = OVDeviceTransferSettings::current().limits.maximumFileBytes;
    OVProtocolMessageHandlerImpl *protocol = OVDeviceConnectionManager::shared()->protocolMessageHandler();
    // The cheap checks come before the snapshot, so a file that is missing, unreadable or too
    // large, or a missing protocol handler, leaves nothing in the temporary folder.
    if (!info.isFile() || !info.isReadable() || info.size() > limit || !protocol) {
        OVLog::info(QStringLiteral("Transfer area: %1 cannot be sent over TCP").arg(item.name()));
        showTransferFailedAlert();
        return false;
    }
    // The file is read from disk as the connection takes it (a second name keeps its bytes as they
    // are now, whatever the crew does with the file meanwhile): never held whole in memory.
    QString failure;
    std::shared_ptr<const OVTCPOutgoingFile> file =
        OVTCPOutgoingFile::snapshot(path, OVPathUtilities::applicationTemporaryFolderPath(), &failure);
    if (!file) {
        OVLog::info(QStringLiteral("Transfer area: %1 cannot be sent over TCP: %2").arg(item.name(), failure));
        showTransferFailedAlert();
        return false;
    }
    protocol->sendFileAtPath(std::move(file), item.name(), QStringLiteral("transfer"));
    return true;
}

// Stores a received file in the root documents folder, whichever folder is active. The list shows
// it through the directory monitor if that folder is being watched.
bool TransferViewController::moveReceivedFile(const QString &resourceName, const QString &localPath)
{
    // Files ending in "eff", in upper or lower case, are not taken: "a.EFF" returns false and
    // stays where it is, without an announcement.
    if (QFileInfo(resourceName).suffix().compare(QLatin1String("eff"), Qt::CaseInsensitive) == 0)
        return false;
    const OVTransferReceivedFile::Placement placement =
        OVTransferReceivedFile::moveFile(OVPathUtilities::applicationDocumentsFolderPath(), resourceName, localPath);
    // Announced whatever the outcome; only the return value says whether the file was stored.
    OVTransferReceivedFile::announce(placement, resourceName);
    return OVTransferReceivedFile::stored(placement);
}

// Synchronisation by pulling.

void TransferViewController::beginSynchronize()
{
    const OVTransferAreaHooks &hooks = OVTransferAreaHooks::shared();
    // A hook may be unset, so each is tested before use. If synchronising is not possible, the
    // pull ends at once, or the refresh control would go on turning with nothing to wait for.
    if (!hooks.canSynchronize || !hooks.canSynchronize() || !hooks.synchronizeModules) {
        endSynchronize();
        return;
    }
    hooks.synchronizeModules({QStringLiteral("OVSynchronizeTransfer")});
}

// Stops the control, then lets it follow again without a restart if a synchronisation is still
// running.
void TransferViewController::endSynchronize()
{
    if (m_refreshControl)
        m_refreshControl->endRefreshing();
    updateTableSynchStateRestartingRefreshControl(false);
}

// Ties the refresh control to a synchronisation that is already running, such as one started
// elsewhere before this screen was shown. With no control, no hook or nothing running, it does
// nothing.
void TransferViewController::updateTableSynchStateRestartingRefreshControl(bool restart)
{
    const auto &running = OVTransferAreaHooks::shared().isSynchronizing;
    if (!m_refreshControl || !running || !running())
        return;
    m_refreshControl->followSynchronization(true, restart);
}

void TransferViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeView(this);
    theme->customizeTableView(m_tableView, 0);
    for (QAction *button : {m_editButton, m_cancelButton, m_deleteButton, m_moveButton})
        if (button)
            theme->customizeBarButtonItem(button);
    // The filter button is a tool button wrapped in an action, so the theme has to be applied to
    // the inner widget. Both casts are tested, and an action of another kind is left alone.
    if (m_filterButton)
        if (auto *widgetAction = qobject_cast<QWidgetAction *>(m_filterButton))
            if (auto *button = qobject_cast<QToolButton *>(widgetAction->defaultWidget()))
                theme->customizeButton(button);
    // Redrawn in the new colours with the rows chosen in edit mode still chosen.
    const QList<OVIndexPath> selected = m_tableView->indexPathsForSelectedRows();
    m_tableView->reloadData();
    // The files have not been read again, so the saved row numbers still mean the same files. The
    // buttons are updated after this, once the selection is back.
    for (const OVIndexPath &path : selected)
        m_tableView->selectRowAtIndexPath(path);
    updateToolbarButtons();
}
