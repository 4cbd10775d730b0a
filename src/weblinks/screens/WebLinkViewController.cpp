/*
 * Lists the web links from the store, with search, sorting and a filter sheet, and opens the
 * chosen one. What the table shows follows from query(), which reads the search text, the mode and
 * folder preferences and the sort state; a change to one of these ends in
 * resetFetchedResultsController, which resets the list and reloads the table. Opening runs through
 * m_opener, which calls back into the presenters set in the constructor to push a page or show a
 * sheet. The first showEvent loads the view once and hooks it to the store, the theme and the
 * preferences.
 */
#include "weblinks/screens/WebLinkViewController.h"

#include "authentication/screens/OVPullSynchronization.h"
#include "core/OVLocalized.h"
#include "documentation/search/OVFullTextSearch.h"
#include "model/LinkListItem.h"
#include "model/OVPersistency.h"
#include "module/OVSyncState.h"
#include "module/OVSynchronizeModule.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "platform/foundation/OVUserDefaults.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVFetchedResultsController.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"
#include "platform/store/OVSortDescriptor.h"
#include "preferences/OVPreferences.h"
#include "ui/OVActivityIndicator.h"
#include "ui/OVCustomSplitViewControllerProtocol.h"
#include "ui/OVKitIcons.h"
#include "ui/OVNavigationController.h"
#include "ui/OVRefreshControl.h"
#include "ui/OVSortState.h"
#include "ui/OVTableView.h"
#include "ui/OVTableViewHeaderFooterView.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"
#include "ui/OVUIUtilities.h"
#include "webforms/screens/OVWayfoldWebFormViewController.h"
#include "webforms/screens/OVWebLinkWebFormViewController.h"
#include "weblinks/OVWeblinksHooks.h"
#include "weblinks/screens/WebLinkFilterViewController.h"
#include "weblinks/screens/WebLinkViewCell.h"
#include "weblinks/screens/WebLinksSortController.h"

#include <QAction>
#include <QDialog>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString webLinkCellIdentifier = QStringLiteral("WebLinkItem");

} // namespace

// The list holds a callback instead of a finished query, so a fetch picks up the current search
// text, preferences and sort state. The callback reads m_searchBar and m_sortController, so both
// have to exist before the first fetch; they are made here, and the context is taken later, in
// viewDidLoad.
WebLinkViewController::WebLinkViewController(QWidget *parent)
    : QWidget(parent), m_list(this, [this] { return query(); }, QStringLiteral("The web links could not be read"))
{
    setObjectName(QStringLiteral("WebLinkViewController"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_navigationBar = new QToolBar(this);
    m_navigationBar->setObjectName(QStringLiteral("navigationBar"));
    m_navigationBar->setMovable(false);
    m_navigationBar->setMinimumHeight(44);
    m_layout->addWidget(m_navigationBar);
    m_searchBar = new QLineEdit(this);
    m_searchBar->setObjectName(QStringLiteral("searchBar"));
    m_searchBar->setPlaceholderText(OVLocalizedString("Search"));
    m_searchBar->setClearButtonEnabled(true);
    m_searchBar->setMinimumHeight(44);
    connect(m_searchBar, &QLineEdit::textChanged, this, &WebLinkViewController::filterContentForSearchText);
    // textChanged stays silent when the text is the same, so Return is what repeats a search for
    // an unchanged term.
    connect(m_searchBar, &QLineEdit::returnPressed, this, [this] { filterContentForSearchText(m_searchBar->text()); });
    m_layout->addWidget(m_searchBar);
    m_tableView = new OVTableView(this);
    m_tableView->setObjectName(QStringLiteral("tableView"));
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    m_tableView->registerCellFactory(webLinkCellIdentifier, [](const QString &identifier) { return new WebLinkViewCell(identifier); });
    m_layout->addWidget(m_tableView, 1);
    m_refresh = new OVRefreshControl(m_tableView, m_layout, this);
    const OVWeblinksHooks &hooks = OVWeblinksHooks::shared();
    m_pull = new OVPullSynchronization(this, m_refresh,
                                       {hooks.synchronization, "OVWeblinksHooks::synchronization", hooks.synchronizeModulesByName,
                                        "OVWeblinksHooks::synchronizeModulesByName"},
                                       QStringLiteral("OVWeblinkSynchronizer"));
    m_refresh->setPullHandler([this] { m_pull->begin(); });
    m_sortController = new WebLinksSortController(this);

    QPointer<WebLinkViewController> self(this);
    // In order: push a page, show a web form sheet, show a form sheet with a title. The callbacks
    // hold a guarded pointer and do nothing once the view is gone.
    m_opener.setPresenters({[self](const QUrl &url, const QString &title) {
                                if (self)
                                    self->webLinkViewOpenFromSelectedTableView(url, title);
                            },
                            [self](const QUrl &url) {
                                if (!self)
                                    return;
                                auto *page = new OVWebLinkWebFormViewController;
                                page->setPopupMode(true);
                                page->setUrl(url);
                                self->dismissPopover();
                                self->m_sheet = OVUIUtilities::showControllerAsFormSheet(page, self);
                            },
                            [self](const QUrl &url, const QString &title) {
                                if (!self)
                                    return;
                                auto *page = new OVWayfoldWebFormViewController;
                                page->setPopupMode(true);
                                page->setUrl(url);
                                page->setWindowTitle(title);
                                self->dismissPopover();
                                self->m_sheet = OVUIUtilities::showControllerAsFormSheet(page, self);
                            }});
}

WebLinkViewController::~WebLinkViewController()
{
    OVNotificationCenter::defaultCenter()->removeObserver(this);
    if (m_fullTextSearch)
        m_fullTextSearch->cancel();
    dismissPopover();
}

void WebLinkViewController::showEvent(QShowEvent *event)
{
    // Loading happens once, on the first show, so a later show does not make the store and
    // preference connections twice. The pull control is brought up to date on each show.
    if (!m_viewLoaded) {
        m_viewLoaded = true;
        viewDidLoad();
    }
    QWidget::showEvent(event);
    m_pull->update(true);
}

void WebLinkViewController::viewDidLoad()
{
    // The context comes first: the store connections below need it and are skipped when there is
    // none.
    m_list.takeMainContext();
    m_pull->followRuns();
    OVNotificationCenter::defaultCenter()->addObserver(this, OVThemeManager::colorSchemaChangedNotification(),
                                                       [this](const OVNotification &) { updateColorScheme(); });
    if (OVManagedObjectContext *context = m_list.context()) {
        // Both signals can report the same deletion; handleStoreChange forgets the link's id on
        // the first, so the second does nothing.
        auto follow = [this](const OVContextSaveInfo &info) { handleStoreChange(info.deletedObjects); };
        connect(context, &OVManagedObjectContext::didSave, this, follow);
        connect(context, &OVManagedObjectContext::objectsDidChange, this, follow);
    }
    connect(OVUserDefaults::standardUserDefaults(), &OVUserDefaults::valueChanged, this, [this](const QString &key) {
        if (key == QLatin1String("currentWeblinkFolder") || key == QLatin1String("weblinksCurrentView"))
            resetFetchedResultsController();
    });
    // The filter button has to exist before updateColorScheme, which styles it only when it is
    // there.
    configureToolbarItems();
    updateColorScheme();
}

// Can run again to rebuild the bar: clear() takes the actions off, but the filter action belongs
// to this view and is put back instead of made anew.
void WebLinkViewController::configureToolbarItems()
{
    m_navigationBar->clear();
    m_showContentsItem = m_splitView ? m_splitView->showContentsButton() : nullptr;
    if (m_showContentsItem)
        m_navigationBar->addAction(m_showContentsItem);
    auto *spacer = new QWidget(m_navigationBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_navigationBar->addWidget(spacer);
    if (!m_filterButton) {
        // A symbol of the kit, not an icon file: the theme tints it with the bar's text.
        m_filterButton = new QAction(OVKitIcons::iconImageWithName(QStringLiteral("line.3.horizontal.decrease")),
                                     QStringLiteral(" ") + OVLocalizedString("Filters"), this);
        m_filterButton->setObjectName(QStringLiteral("filterButton"));
        connect(m_filterButton, &QAction::triggered, this, &WebLinkViewController::filterButtonAction);
    }
    m_navigationBar->addAction(m_filterButton);
    // widgetForAction finds a button just for actions already on the bar, so the sizes and styles
    // are set last.
    for (QAction *item : {m_showContentsItem, m_filterButton})
        if (QWidget *button = item ? m_navigationBar->widgetForAction(item) : nullptr) {
            button->setMinimumSize(44, 44);
            if (auto *tool = qobject_cast<QToolButton *>(button))
                tool->setToolButtonStyle(item == m_filterButton ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
        }
}

bool WebLinkViewController::groupedMode()
{
    return OVPreferences::sharedInstance()->weblinksCurrentView() == QLatin1String(WebLinkFilterViewController::cViewGrouped);
}

OVFetchedResultsController *WebLinkViewController::fetchedResultsController()
{
    return m_list.controller();
}

// Builds the request from the current state. Example: with full-text search on, the text "map",
// the grouped mode and the folder "1 Public", the filter is searchResult equal to "map", ignoring
// case, and state equal to "1 Public". Without full-text search the typed text does not narrow the
// list.
OVFetchedList::Query WebLinkViewController::query() const
{
    OVPreferences *preferences = OVPreferences::sharedInstance();
    QList<OVPredicate> predicates;
    const QString text = m_searchBar->text();
    if (preferences->isFTSEnabled() && !text.isEmpty())
        predicates << OVPredicate::predicateWithFormat(QStringLiteral("searchResult == [c]%@"), {text});
    if (groupedMode())
        predicates << OVPredicate::predicateWithFormat(QStringLiteral("state == %@"), {preferences->currentWeblinkFolder()});
    OVFetchRequest request = OVFetchRequest::fetchRequestWithEntityName(LinkListItem::entityName());
    if (!predicates.isEmpty())
        request.setPredicate(predicates.size() == 1 ? predicates.first() : OVPredicate::andPredicate(predicates));
    OVSortState *state = m_sortController->sortState();
    // Without a sort state or column the rows sort by linkEntry, ascending when there is no state.
    const QString column = state && !state->sortColumn().isEmpty() ? state->sortColumn() : QStringLiteral("linkEntry");
    // state comes first because the sections are cut by it; sorting by the chosen column first
    // would scatter a section's rows. The column orders the links within a section.
    request.setSortDescriptors({OVSortDescriptor(QStringLiteral("state"), true), OVSortDescriptor(column, !state || state->ascending())});
    // A mode that is neither of the two, such as an empty preference, gives one unsectioned list
    // with no folder filter.
    const bool sections = preferences->weblinksCurrentView() == QLatin1String(WebLinkFilterViewController::cViewAll);
    return {request, sections ? QStringLiteral("state") : QString()};
}

void WebLinkViewController::resetFetchedResultsController()
{
    // A reset can come from inside the controller's own change report (a folder stored while the
    // table follows the store).
    m_list.reset();
    m_tableView->reloadData();
}

// The new order is written to the sort controller before the reset, since query() reads it back
// from there.
void WebLinkViewController::sortDidChange(const QString &sortColumn, uint sortOrder, const QString &viewColumn)
{
    OVSortState *state = m_sortController->sortState();
    state->setSortColumn(sortColumn);
    state->setSortOrder(sortOrder);
    state->setViewColumn(viewColumn);
    m_sortController->setSortState(state);
    resetFetchedResultsController();
}

// The stored names begin with a digit, which also decides the section order, since state sorts
// ascending: "0 Internal" comes before "1 Public". The digit is dropped for display, and other
// names are shown unchanged.
QString WebLinkViewController::titleForCategory(const QString &category)
{
    if (category == QLatin1String("0 Internal"))
        return QStringLiteral("Internal");
    if (category == QLatin1String("1 Public"))
        return QStringLiteral("Public");
    return category;
}

QIcon WebLinkViewController::imageForWebLinkItem(const LinkListItem *link)
{
    const bool browser = link && link->openIn() == QLatin1String("Browser");
    return OVUIUtilities::iconImageWithName(browser ? QStringLiteral("docTypeWeblinkExternal") : QStringLiteral("docTypeWeblink"));
}

// The cast relies on query() fetching LinkListItem and nothing else; the callers check for null.
LinkListItem *WebLinkViewController::linkAtIndexPath(const OVIndexPath &indexPath)
{
    return static_cast<LinkListItem *>(m_list.objectAt(indexPath));
}

int WebLinkViewController::numberOfSectionsInTableView(OVTableView *)
{
    if (!fetchedResultsController())
        return 0;
    return groupedMode() ? 1 : m_list.sectionCount();
}

int WebLinkViewController::numberOfRowsInSection(OVTableView *, int section)
{
    return m_list.rowCount(section);
}

QString WebLinkViewController::titleForHeaderInSection(OVTableView *, int section)
{
    return groupedMode() ? QString() : titleForCategory(m_list.sectionName(section));
}

QWidget *WebLinkViewController::viewForHeaderInSection(OVTableView *tableView, int section)
{
    const QString title = titleForHeaderInSection(tableView, section);
    // Grouped mode has no headers, as the list holds a single folder; heightForHeaderInSection has
    // to agree with this and gives 0 there.
    if (title.isEmpty() || groupedMode())
        return nullptr;
    return OVTableViewHeaderFooterView::sectionHeader(QStringLiteral("WebLinkTableViewHeaderView"), title, numberOfRowsInSection(tableView, section));
}

int WebLinkViewController::heightForHeaderInSection(OVTableView *, int)
{
    return groupedMode() ? 0 : 32;
}

// Rows share one height, so it is measured once and kept; 0 means not yet measured.
int WebLinkViewController::heightForRowAtIndexPath(OVTableView *, const OVIndexPath &)
{
    // The name, the address with its date, the comment and the link's muted id, each on its line.
    if (m_rowHeight == 0)
        m_rowHeight = WebLinkViewCell::rowHeight();
    return m_rowHeight;
}

OVTableCell *WebLinkViewController::cellForRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    OVTableCell *tableCell = tableView->dequeueReusableCellWithIdentifier(webLinkCellIdentifier);
    auto *cell = qobject_cast<WebLinkViewCell *>(tableCell);
    LinkListItem *link = linkAtIndexPath(indexPath);
    if (!cell || !link)
        return tableCell;
    // setWebLinkItem and setIcon each refresh the cell. A reused cell holds the former row's icon
    // until setIcon runs, so both are needed.
    cell->setWebLinkItem(link);
    cell->setDelegate(this);
    cell->setIcon(imageForWebLinkItem(link));
    cell->setContentsMargins(10, 0, 0, 0);
    cell->setAutoFillBackground(false);
    return tableCell;
}

void WebLinkViewController::didSelectRowAtIndexPath(OVTableView *tableView, const OVIndexPath &indexPath)
{
    // Deselected first, so the row is not still marked when the user comes back from the page.
    tableView->deselectRowAtIndexPath(indexPath, true);
    if (LinkListItem *link = linkAtIndexPath(indexPath))
        openLink(link);
}

void WebLinkViewController::executeLongPressForCell(OVTableViewCell *cell)
{
    if (!qobject_cast<WebLinkViewCell *>(cell))
        return;
    // The menu gets a raw pointer to the handler, so the handler is kept in a member that outlasts
    // this call.
    m_contextMenuHandler = std::make_unique<OVContextMenuDefaultHandler>();
    m_contextMenuHandler->setMenuHandlerDelegate(this);
    m_contextMenu = OVContextMenuController::contextMenuWithMenuHandler(m_contextMenuHandler.get(), cell);
    if (m_contextMenu)
        m_contextMenu->showContextMenuWithPresenter(this);
}

void WebLinkViewController::didCloseContextMenu(OVContextMenu *)
{
    // Released after the menu finished with them.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The menu goes before the handler it was made with.
            m_contextMenu.reset();
            m_contextMenuHandler.reset();
        },
        Qt::QueuedConnection);
}

void WebLinkViewController::controllerDidChangeContent(OVFetchedResultsController *)
{
    m_tableView->reloadData(true);
}

// The id is read before opening and stored after it: a pushed page goes through
// webLinkViewOpenFromSelectedTableView, which clears m_pushedLinkID, so storing it earlier would
// lose it. Other targets do not record an id here.
WebLinkOpener::Target WebLinkViewController::openLink(LinkListItem *link)
{
    const OVManagedObjectID id = link ? link->objectID() : OVManagedObjectID();
    const WebLinkOpener::Target target = m_opener.openLink(link);
    if (target == WebLinkOpener::Target::Push)
        m_pushedLinkID = id;
    return target;
}

void WebLinkViewController::webLinkViewOpenFromSelectedTableView(const QUrl &url, const QString &title)
{
    auto *page = new OVWebLinkWebFormViewController;
    page->setObjectName(QStringLiteral("OVWebLinkWebFormViewController"));
    page->setUrl(url);
    page->setWindowTitle(title);
    m_webLinkWebFormViewController = page;
    // A page opened by address alone, such as the home-tab link, has no recorded link and so is
    // not closed when a link is deleted; openLink sets the id afterwards.
    m_pushedLinkID = OVManagedObjectID();
    if (OVNavigationController *navigation = pageNavigation()) {
        // The split view hides the stack's bar under its own; the page needs it for its title and
        // the way back to the list (the split view hides it again when it shows).
        navigation->setNavigationBarHidden(false);
        navigation->pushViewController(page, false);
    } else
        m_sheet = OVUIUtilities::showControllerAsFormSheet(page, this);
}

// The stack around the split view is tried first; when the split view is unset, is no widget or
// sits in no stack, the search starts from this view.
OVNavigationController *WebLinkViewController::pageNavigation() const
{
    // Pages go over the whole split view: onto the tab's stack that holds it.
    if (auto *splitView = dynamic_cast<QWidget *>(m_splitView))
        if (OVNavigationController *navigation = OVNavigationController::navigationControllerOf(splitView))
            return navigation;
    return OVNavigationController::navigationControllerOf(this);
}

// Three things must hold: a page is recorded, it came from a known link, and that link is among
// the deleted. Then the stack goes back to its root without animation.
void WebLinkViewController::handleStoreChange(const QList<OVManagedObjectID> &deleted)
{
    // The page of a link the synchronisation removed goes with it.
    if (!m_webLinkWebFormViewController || !m_pushedLinkID.isValid() || !deleted.contains(m_pushedLinkID))
        return;
    m_pushedLinkID = OVManagedObjectID();
    if (OVNavigationController *navigation = pageNavigation())
        navigation->popToRootViewControllerAnimated(false);
}

void WebLinkViewController::openResource(const QString &resource, const QVariantMap &queryDictionary, OVError *error)
{
    // A resource can be opened before the first show, when the list has not yet taken its context;
    // the shared one serves then.
    m_opener.openResource(resource, queryDictionary, m_list.context() ? m_list.context() : OVPersistency::sharedPersistency()->managedObjectContext(),
                          error);
}

void WebLinkViewController::filterButtonAction()
{
    auto *sheet = new WebLinkFilterViewController(m_sortController);
    sheet->setSortObserver(this);
    dismissPopover();
    m_sheet = OVUIUtilities::showControllerAsFormSheet(sheet, this);
}

// The list is reset first, whatever the search settings; then the running search is cancelled and
// a new one started. Typing "ma" and then "map" cancels the search for "ma" and leaves one for
// "map". An emptied field starts none and scrolls the list to its top.
void WebLinkViewController::filterContentForSearchText(const QString &text)
{
    resetFetchedResultsController();
    OVPreferences *preferences = OVPreferences::sharedInstance();
    if (!preferences->fullTextSearchEnabled())
        return;
    cancelFullTextSearch();
    if (preferences->isFTSEnabled() && !text.isEmpty())
        startFullTextSearchForTerm(text);
    else if (text.isEmpty())
        scrollToTop();
}

void WebLinkViewController::startFullTextSearchForTerm(const QString &term)
{
    auto *search = new OVFullTextSearch(term, QStringLiteral("LinkListItem"), this);
    m_fullTextSearch = search;
    // The guard lets the completion tell whether this search is still the current one: the end of
    // a replaced search must not stop the indicator of its successor. The completion also frees
    // the search, cancelled or not.
    QPointer<OVFullTextSearch> guard(search);
    startSearchActivityIndicator();
    QPointer<WebLinkViewController> self(this);
    search->searchWithCompletionHandler([self, guard](bool cancelled) {
        // A cancel comes from the next search, which keeps the indicator turning.
        if (self && !cancelled && self->m_fullTextSearch == guard)
            self->stopSearchActivityIndicator();
        if (guard)
            guard->deleteLater();
    });
}

OVActivityIndicator *WebLinkViewController::searchActivityIndicator() const
{
    return m_searchActivityIndicator;
}

void WebLinkViewController::startSearchActivityIndicator()
{
    if (!m_searchActivityIndicator) {
        // The right end of the search field, where the clear button gives way to it.
        m_searchActivityIndicator = new OVActivityIndicator(OVActivityIndicator::Style::Medium, m_searchBar);
        m_searchActivityIndicator->setObjectName(QStringLiteral("searchActivityIndicator"));
    }
    if (m_searchActivityIndicator->isAnimating())
        return;
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        m_searchActivityIndicator->setColor(theme->colorForName(QStringLiteral("textColor")));
    // Example: in a field 300 wide and 44 high, an indicator of 20 by 20 goes to x 272 (300 - 20 -
    // 8) and y 12, and a text margin of 28 keeps the typed text from running under it.
    const QSize size = m_searchActivityIndicator->sizeHint();
    m_searchActivityIndicator->setGeometry(m_searchBar->width() - size.width() - 8, (m_searchBar->height() - size.height()) / 2,
                                           size.width(), size.height());
    m_searchBar->setClearButtonEnabled(false);
    m_searchBar->setTextMargins(0, 0, size.width() + 8, 0);
    m_searchActivityIndicator->show();
    m_searchActivityIndicator->raise();
    m_searchActivityIndicator->startAnimating();
}

// Undoes what the start changed: the text margin goes back to 0 and the clear button returns.
// Calling it with no indicator turning changes nothing.
void WebLinkViewController::stopSearchActivityIndicator()
{
    if (!m_searchActivityIndicator || !m_searchActivityIndicator->isAnimating())
        return;
    m_searchActivityIndicator->stopAnimating();
    m_searchActivityIndicator->hide();
    m_searchBar->setTextMargins(0, 0, 0, 0);
    m_searchBar->setClearButtonEnabled(true);
}

void WebLinkViewController::cancelFullTextSearch()
{
    // The member is emptied before cancel(), so a completion that runs inside the call no longer
    // finds itself current. The indicator is stopped here, because a cancelled completion does not
    // stop it.
    QPointer<OVFullTextSearch> search = std::exchange(m_fullTextSearch, nullptr);
    if (search)
        search->cancel();
    stopSearchActivityIndicator();
}

void WebLinkViewController::scrollToTop()
{
    if (m_tableView->numberOfSections() > 0)
        m_tableView->verticalScrollBar()->setValue(0);
}

void WebLinkViewController::dismissPopover()
{
    if (m_sheet)
        m_sheet->close();
    m_sheet = nullptr;
}

void WebLinkViewController::updateColorScheme()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme()) {
        theme->customizeNavigationBar(m_navigationBar);
        theme->customizeDocumentTableView(m_tableView);
        if (m_filterButton)
            theme->customizeBarButtonItem(m_filterButton);
        theme->customizeSearchBar(m_searchBar);
    }
    // Cells take their colours as they are filled, so a new theme reaches the rows through a
    // reload.
    m_tableView->reloadData();
}
