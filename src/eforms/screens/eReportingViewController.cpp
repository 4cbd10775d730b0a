/*
 * Shows the stored eForms as a table with sections by state, and handles searching, selecting,
 * deleting and the long-press menu. The rows come from a fetched-results controller built on
 * demand from the view preference, the sort state and the search text. It keeps the request it was
 * built with, so a change to one of these must go through resetFetchedResultsController; the next
 * read then builds a new one. Changes in the store travel the other way: the controller calls back
 * and the table reloads, which is why deleting works on the store and not on the rows.
 */
#include "eforms/screens/eReportingViewController.h"

#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "documentation/search/OVFullTextSearch.h"
#include "documentation/search/OVIndexManager.h"
#include "eforms/bridge/OVEFormAction.h"
#include "eforms/bridge/OVEFormsOrvantaHandlerJS.h"
#include "eforms/record/EReportState.h"
#include "eforms/record/OVEReportDeletion.h"
#include "eforms/record/OVEFormsManager.h"
#include "eforms/screens/EReportViewCell.h"
#include "eforms/screens/OVEFormsWebFormViewController.h"
#include "eforms/screens/OVEReportsSortController.h"
#include "model/EReport.h"
#include "model/Favorite.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVSeams.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "preferences/OVPreferences.h"
#include "ui/OVAlertAction.h"
#include "ui/OVContextMenuController.h"
#include "ui/OVNavigationController.h"
#include "ui/OVResourceHelper.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUIUtilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

// A static inside a function is built at its first call, so the hook can be set during start-up
// whatever order the source files initialise in. The reference lets the setter and the readers
// share one slot. The function is empty until set, and calling an empty one throws, so readers
// must test it first.
std::function<void()> &eReportingReindexHandlerFor()
{
    static std::function<void()> handler;
    return handler;
}
std::function<OVCanSyncState()> &eReportingCanSyncProviderFor()
{
    static std::function<OVCanSyncState()> provider;
    return provider;
}

void eReportingViewController::setReindexHandler(std::function<void()> handler) { eReportingReindexHandlerFor() = std::move(handler); }
void eReportingViewController::setCanSynchronizeStateProvider(std::function<OVCanSyncState()> provider)
{
    eReportingCanSyncProviderFor() = std::move(provider);
}

OV_SEAM(eReportingViewController::setReindexHandler, eReportingReindexHandlerFor(), eReportingViewController::setReindexHandler({}));
OV_SEAM(eReportingViewController::setCanSynchronizeStateProvider, eReportingCanSyncProviderFor(),
        eReportingViewController::setCanSynchronizeStateProvider({}));

eReportingViewController::eReportingViewController(QWidget *parent) : QWidget(parent)
{
    OV_ASSERT_MAIN_THREAD();
    setObjectName(QStringLiteral("eReportingViewController"));
    setWindowTitle(OVLocalizedString("eForms"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholderText(OVLocalizedString("Search"));
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setFixedHeight(44);
    m_layout->addWidget(m_searchBar);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The identifier must match the one cellForRowAtIndexPath dequeues with.
    m_tableView->registerCellFactory(QStringLiteral("EReportViewCell"),
                                     [](const QString &identifier) { return new EReportViewCell(identifier); });
    m_layout->addWidget(m_tableView, 1);
    // Runs at each change of the text, so every typed character rebuilds the list and restarts the
    // search.
    connect(m_searchBar, &QLineEdit::textChanged, this, [this](const QString &text) { filterContentForSearchText(text); });
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColorScheme(); });
    // Uses both the table and the search bar, so it has to follow their creation.
    updateColorScheme();
}

eReportingViewController::~eReportingViewController()
{
    // The menu was built with a raw pointer to the handler, so it is destroyed before the handler.
    m_contextMenu.reset();
    m_contextMenuHandler.reset();
    cancelFullTextSearch();
    // Cuts the way back into this object, so that the controller cannot call a half-destroyed
    // screen.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
}

void eReportingViewController::setEFormsManager(OVEFormsManager *manager)
{
    // Setting the same manager again keeps the one existing connection. For a new one the old
    // connection goes first, otherwise the former manager would still redraw this list.
    if (m_eFormsManager == manager)
        return;
    disconnect(m_activeEFormConnection);
    m_eFormsManager = manager;
    if (manager)
        m_activeEFormConnection = connect(manager, &OVEFormsManager::activeEFormChanged, this, [this] { activeEFormDidChange(); });
}

void eReportingViewController::setEReportsSortController(OVEReportsSortController *controller)
{
    for (const auto &c : std::as_const(m_sortConnections))
        disconnect(c);
    m_sortConnections.clear();
    m_sortController = controller;
    // Without a controller or a sort state nothing is connected, and baseRequest falls back to its
    // defaults. Otherwise either signal rebuilds the list, because the order is part of the fetch
    // request.
    if (controller && controller->sortState()) {
        m_sortConnections << connect(controller->sortState(), &OVSortState::sortColumnChanged, this, [this] { updateView(); });
        m_sortConnections << connect(controller->sortState(), &OVSortState::sortOrderChanged, this, [this] { updateView(); });
    }
}

OVManagedObjectContext *eReportingViewController::managedObjectContext()
{
    // The pointer clears itself when the context is destroyed, so the shared one is then asked for
    // again.
    if (!m_context)
        m_context = OVPersistency::sharedPersistency()->managedObjectContext();
    return m_context;
}

// Fetch

OVFetchRequest eReportingViewController::baseRequest() const
{
    // These defaults hold when there is no sort controller, no sort state or an empty column.
    QString column = QStringLiteral("displayName");
    bool ascending = true;
    if (m_sortController && m_sortController->sortState()) {
        if (!m_sortController->sortState()->sortColumn().isEmpty())
            column = m_sortController->sortState()->sortColumn();
        // Only 2 means descending; every other value sorts ascending.
        ascending = m_sortController->sortState()->sortOrder() != 2;
    }
    const bool isDate = column.contains(QLatin1String("submittedDate"), Qt::CaseInsensitive);
    // The state must stay the first sort key because the fetched-results controller forms its
    // sections from it, and the rows of a section have to be adjacent. The chosen column then
    // orders the rows inside each section. With "submittedDate" and order 2, the result is state
    // ascending, then date descending.
    QList<OVSortDescriptor> sort{OVSortDescriptor(QStringLiteral("state"), true),
                                 OVSortDescriptor(column, ascending, !isDate)};
    // Equal names: the newest form first.
    if (column == QLatin1String("displayName"))
        sort.append(OVSortDescriptor(QStringLiteral("submittedDate"), false));
    OVFetchRequest request(EReport::entityName());
    request.setSortDescriptors(sort);
    return request;
}

bool eReportingViewController::searchApplies() const
{
    // Both conditions matter: with full-text search switched off the typed text is ignored and the
    // list stays complete.
    return OVPreferences::sharedInstance()->isFTSEnabled() && !m_searchBar->text().isEmpty();
}

OVPredicate eReportingViewController::searchPredicate() const
{
    // Compares the searchResult stored on each form with the text in the search field, ignoring
    // case. The search itself does not pass rows to the list; a form shows up once its mark equals
    // the text.
    return OVPredicate::predicateWithFormat(QStringLiteral("searchResult ==[c] %@"), {m_searchBar->text()});
}

OVFetchRequest eReportingViewController::fetchedRequest()
{
    OVFetchRequest request = baseRequest();
    if (searchApplies())
        request.setPredicate(searchPredicate());
    return request;
}

OVFetchRequest eReportingViewController::fetchedRequestForState(const QString &state)
{
    OVFetchRequest request = baseRequest();
    const OVPredicate statePredicate = OVPredicate::predicateWithFormat(QStringLiteral("(state==%@)"), {state});
    // During a search a form must meet both conditions, so the draft and outbox views never show
    // hits from another state.
    request.setPredicate(searchApplies() ? OVPredicate::andPredicate({statePredicate, searchPredicate()}) : statePredicate);
    return request;
}

// The pointer is owned here and is valid only until the next resetFetchedResultsController, so
// callers should ask again and not keep it.
OVFetchedResultsController *eReportingViewController::fetchedResultsController()
{
    if (m_fetchedResultsController)
        return m_fetchedResultsController.get();
    // Any value other than the draft or outbox view, an empty one included, fetches all states.
    const QString view = OVPreferences::sharedInstance()->eFormsCurrentView();
    OVFetchRequest request;
    if (view == cViewDraft)
        request = fetchedRequestForState(EReport::stateSaved());
    else if (view == cViewOutbox)
        request = fetchedRequestForState(EReport::stateSubmitted());
    else
        request = fetchedRequest();
    m_fetchedResultsController = std::make_unique<OVFetchedResultsController>(request, managedObjectContext(), QStringLiteral("state"));
    m_fetchedResultsController->setDelegate(this);
    m_fetchedResultsController->performFetch(); // a failed fetch leaves the list empty
    return m_fetchedResultsController.get();
}

void eReportingViewController::resetFetchedResultsController()
{
    // The delegate is removed before the controller is destroyed, so no late change reaches this
    // screen from the old one. The reload has to follow the reset: the table's next question then
    // builds a controller from the current view, sort and search.
    if (m_fetchedResultsController)
        m_fetchedResultsController->setDelegate(nullptr);
    m_fetchedResultsController.reset();
    m_tableView->reloadData();
}

void eReportingViewController::updateView() { resetFetchedResultsController(); }

void eReportingViewController::updateTableView() { m_tableView->reloadData(); }

EReport *eReportingViewController::eReportAtIndexPath(const OVIndexPath &indexPath)
{
    // Null when there is no such object or it is not an eForm; callers must check.
    return dynamic_cast<EReport *>(fetchedResultsController()->objectAtIndexPath(indexPath));
}

QList<EReport *> eReportingViewController::selectableEReports(bool deletable)
{
    QList<EReport *> result;
    for (OVManagedObject *object : fetchedResultsController()->fetchedObjects()) {
        auto *report = dynamic_cast<EReport *>(object);
        // An object that is not an eForm gets an empty state here just to build the value; the
        // test below drops it.
        const EReportState state(report ? report->state() : QString());
        if (report && (deletable ? state.canDelete() : state.canSelect()))
            result.append(report);
    }
    return result;
}

// Looks only through the fetched forms, so forms hidden by the current view or search are not
// found. Letter case in the hash is ignored.
QList<EReport *> eReportingViewController::referencingEReportsForFileHash(const QString &hash)
{
    QList<EReport *> result;
    for (OVManagedObject *object : fetchedResultsController()->fetchedObjects()) {
        auto *report = dynamic_cast<EReport *>(object);
        if (report && report->fileHash().compare(hash, Qt::CaseInsensitive) == 0)
            result.append(report);
    }
    return result;
}

QList<EReport *> eReportingViewController::trashedEReports()
{
    // Limited to the fetched forms too, so the result depends on the current view and search.
    QList<EReport *> result;
    for (OVManagedObject *object : fetchedResultsController()->fetchedObjects()) {
        auto *report = dynamic_cast<EReport *>(object);
        if (report && report->state() == EReport::stateTrashed())
            result.append(report);
    }
    return result;
}

// Table

int eReportingViewController::numberOfSectionsInTableView(OVTableView *)
{
    return int(fetchedResultsController()->sections().size());
}

int eReportingViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return fetchedResultsController()->numberOfObjectsInSection(section);
}

OVTableCell *eReportingViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *cell = tableView->dequeueReusableCellWithIdentifier(QStringLiteral("EReportViewCell"));
    if (auto *reportCell = qobject_cast<OVTableViewCell *>(cell))
        configureCell(reportCell, indexPath);
    return cell;
}

void eReportingViewController::configureCell(OVTableViewCell *tableCell, const OVIndexPath &indexPath)
{
    auto *cell = qobject_cast<EReportViewCell *>(tableCell);
    EReport *report = eReportAtIndexPath(indexPath);
    if (!cell || !report)
        return;
    cell->setEReport(report);
    // Routes the cell's long press back to executeLongPressForCell.
    cell->setDelegate(this);
    cell->iconImage()->setPixmap(OVEFormsManager::imageForeEReport(report).pixmap(40, 40));
    // A template is new when it arrived with the last synchronisation or later.
    const QDateTime lastSync = OVPreferences::sharedInstance()->synchronizeLastSyncStartDate();
    // With a last synchronisation started at 10:00, a template dated 10:05 or exactly 10:00 is new
    // and one dated 09:55 is not. If either date is invalid, for instance before the first
    // synchronisation, nothing is marked.
    const bool isNew = report->state() == EReport::stateDefinition() && lastSync.isValid()
        && report->submittedDate().isValid() && lastSync <= report->submittedDate();
    // Cells are reused, so the badge is set in both directions; otherwise an old form could
    // inherit it from the cell's previous row.
    cell->badgeNewIcon()->setHidden(!isNew);
    cell->updateColorScheme();
}

bool eReportingViewController::canEditRowAtIndexPath(OVTableView *, const OVIndexPath &indexPath)
{
    EReport *report = eReportAtIndexPath(indexPath);
    return report && EReportState(report->state()).canDelete();
}

void eReportingViewController::commitEditingStyle(OVTableView *, int editingStyle, const OVIndexPath &indexPath)
{
    if (editingStyle == OVTableView::editingStyleDelete) {
        if (EReport *report = eReportAtIndexPath(indexPath))
            deleteEReport(report);
    }
}

QString eReportingViewController::titleForHeaderInSection(OVTableView *, int section)
{
    // A section there is not has no name, and no state titles an empty name.
    return EReportState::sectionHeaderTitle(fetchedResultsController()->nameOfSection(section));
}

QWidget *eReportingViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const QString title = titleForHeaderInSection(tableView, section);
    // A section without a title gets no header widget.
    if (title.isEmpty())
        return nullptr;
    return OVTableViewHeaderFooterView::sectionHeader(QStringLiteral("EReportingTableViewHeaderView"), title,
                                                      numberOfRowsInSection(tableView, section));
}

int eReportingViewController::heightForHeaderInSection(OVTableView *, int)
{
    // Drafts and outbox each hold a single state, so a header would tell nothing and gets height
    // 0; other views return -1 in place of a height.
    const QString view = OVPreferences::sharedInstance()->eFormsCurrentView();
    return view == cViewDraft || view == cViewOutbox ? 0 : -1;
}

int eReportingViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    // Never lower than the three lines of the row need in the app's fonts.
    if (m_rowHeight == 0)
        m_rowHeight = EReportViewCell::rowHeight();
    // With a measured height of 74, a list 480 wide uses 80 and one 600 wide uses 74, because 70
    // would be too low.
    return qMax(width() < 500 ? 80 : 70, m_rowHeight);
}

OVIndexPath eReportingViewController::willSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    EReport *report = eReportAtIndexPath(indexPath);
    if (!report)
        return {};
    const EReportState state(report->state());
    // While editing, a selection is meant for deleting, otherwise for opening, so a different
    // right is tested. The empty index path refuses the selection.
    return (tableView->isEditing() ? state.canDelete() : state.canSelect()) ? indexPath : OVIndexPath();
}

void eReportingViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // In editing mode a tap only changes the selection and never opens a form.
    if (tableView->isEditing()) {
        updateSelection();
        return;
    }
    EReport *report = eReportAtIndexPath(indexPath);
    // The index path is used for the last time before the form opens, because opening a template
    // creates a draft and that can shift the rows.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (report)
        openEReport(report);
}

void eReportingViewController::executeLongPressForCell(OVTableViewCell *cell)
{
    // The handler and the menu are members so that they live on after this call while the menu is
    // open; didCloseContextMenu releases them.
    m_contextMenuHandler = std::make_unique<OVPContextMenuEFormsHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenu = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), cell);
    if (m_contextMenu)
        m_contextMenu->showContextMenuWithPresenter(this);
}

void eReportingViewController::controllerDidChangeObject(OVFetchedResultsController *, OVManagedObject *object, const OVIndexPath &,
                                                         ChangeType type, const OVIndexPath &newIndexPath)
{
    switch (type) {
    case Insert:
    case Move:
        // Remembers where the latest inserted or moved form ended up. When several change at once,
        // the last one reported wins; an update leaves the value alone, and a delete clears it.
        m_changedIndexPath = newIndexPath;
        break;
    case Delete:
        m_changedIndexPath = OVIndexPath();
        // The open page goes with its own form, never with another that shares its archive.
        if (object && m_eFormsWebViewController && object->objectID() == m_openEFormID) {
            // Cleared at once, so a second notice about the same form cannot schedule another
            // closing.
            m_openEFormID = OVManagedObjectID();
            // Waits for the event loop so that the page is not closed in the middle of the store's
            // change notice. With this screen as context, the call is dropped if the screen is
            // destroyed first.
            QTimer::singleShot(0, this, [this] { dismissEForm(); });
        }
        break;
    case Update:
        break;
    }
}

// Single changes are not applied to the rows; one reload after the whole batch brings the table in
// line.
void eReportingViewController::controllerDidChangeContent(OVFetchedResultsController *) { m_tableView->reloadData(); }

void eReportingViewController::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (theme) {
        theme->customizeView(this);
        theme->customizeTableView(m_tableView, 1);
        theme->customizeSearchBar(m_searchBar);
    }
    // Reloading configures the visible cells again, and configureCell gives each the new colours.
    m_tableView->reloadData();
}

// Deleting

void eReportingViewController::deleteSelectedRows()
{
    // The forms are collected before the first one is deleted, because index paths shift with each
    // deletion: with rows 1 and 3 selected, deleting row 1 moves the other form to row 2.
    QList<EReport *> reports;
    for (const OVIndexPath &indexPath : m_tableView->indexPathsForSelectedRows()) {
        if (EReport *report = eReportAtIndexPath(indexPath))
            reports.append(report);
    }
    if (!reports.isEmpty())
        deleteEReports(reports);
}

void eReportingViewController::confirmDeleteSelectedRows()
{
    // With nothing selected no question is asked. One row takes the singular text; for three, "%d"
    // becomes "3".
    const qsizetype count = m_tableView->indexPathsForSelectedRows().size();
    if (count == 0)
        return;
    const QString message = count == 1 ? OVLocalizedString("Do you want to delete this eForm?")
                                       : OVLocalizedString("Do you want to delete these %d eForms?").replace(QLatin1String("%d"), QString::number(count));
    // The alert may outlive this screen, so its action holds a guarded pointer and not a plain
    // one.
    QPointer<eReportingViewController> guard(this);
    OVUIUtilities::showAlertWithTitle(
        OVLocalizedString("Delete"), message,
        QList<OVAlertAction>{OVAlertAction::actionWithTitle(OVLocalizedString("Cancel"), OVAlertAction::Style::Cancel),
                             OVAlertAction::actionWithTitle(OVLocalizedString("Delete"), OVAlertAction::Style::Destructive, [guard] {
                                 if (!guard)
                                     return;
                                 // The selection is read when "Delete" is chosen, not when the
                                 // alert opened, and must be read while editing is still on; hence
                                 // editing ends afterwards.
                                 guard->deleteSelectedRows();
                                 guard->m_tableView->setEditing(false, true);
                             })});
}

void eReportingViewController::deleteEReports(const QList<EReport *> &reports)
{
    // Each form is deleted on its own: a failure shows its own alert and the remaining forms are
    // still tried.
    for (EReport *report : reports)
        deleteEReport(report);
}

bool eReportingViewController::deleteEReport(EReport *report)
{
    // A null report, or one that no longer belongs to a context, cannot be deleted and counts as a
    // failure without an alert.
    OVManagedObjectContext *context = report ? report->managedObjectContext() : nullptr;
    if (!context)
        return false;
    // Copied first, since the record should not be read for the message after a deletion was
    // attempted.
    const QString displayName = report->displayName();
    // The record and its files go together, or neither does.
    OVError error;
    // Nothing is done to the table on success; the store change comes back through the
    // fetched-results controller and reloads it.
    if (OVEReportDeletion::deleteEReport(report, &error))
        return true;
    // The store keeps what it had; the list shows the form again.
    OVLog::error(QStringLiteral("Could not delete eForm %1: %2").arg(displayName, error.description()));
    OVUIUtilities::showAlertWithTitle(OVLocalizedString("eForm error"), OVLocalizedString("Could not delete eForm %@").replace(QLatin1String("%@"), displayName));
    updateView();
    return false;
}

// Search

void eReportingViewController::filterContentForSearchText(const QString &text)
{
    // The old controller was built for the previous text, so it goes even when the field was
    // cleared, which brings back the unfiltered list. The new request reads the search field and
    // not the argument, so callers must pass the field's current text; otherwise the search and
    // the filter would use different words.
    resetFetchedResultsController();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (preferences->fullTextSearchEnabled())
        cancelFullTextSearch();
    if (preferences->isFTSEnabled() && !text.isEmpty())
        startFullTextSearchForTerm(text);
}

void eReportingViewController::startFullTextSearchForTerm(const QString &term)
{
    m_fullTextSearch = std::make_unique<OVFullTextSearch>(term, QStringLiteral("EReport"));
    // The handler is empty because the hits reach the list through the searchResult marks, not
    // through this call.
    m_fullTextSearch->searchWithCompletionHandler([](bool) {});
}

void eReportingViewController::cancelFullTextSearch()
{
    // Does nothing when no search was started. The cancelled object is kept until the next search
    // replaces it, so fullTextSearch can still return it.
    if (m_fullTextSearch)
        m_fullTextSearch->cancel();
}

void eReportingViewController::didCloseContextMenu(OVContextMenu *)
{
    // The menu may still be on the stack that calls this: let it return first.
    QTimer::singleShot(0, this, [this] {
        // The menu goes before the handler it points to, as in the destructor.
        m_contextMenu.reset();
        m_contextMenuHandler.reset();
    });
}
