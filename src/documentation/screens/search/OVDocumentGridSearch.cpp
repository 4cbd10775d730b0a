/*
 * Turns what the user does in a search bar into inputs for the grid's filter manager and into
 * full-text searches. Typing goes through a timer, while Return, a scope change, cancel and a
 * chosen recent search act at once; all of them end in resetFetchedResultsController(), which
 * passes on the inputs and signals the grid. configureSearchController() has to run before the
 * search is used, since it creates the bar, the history and the full-text search. Going active
 * lays the recent-search list and the scope control over the navigation view, and dismissal takes
 * them away and rebuilds the grid with an empty text.
 */
#include "documentation/screens/search/OVDocumentGridSearch.h"

#include "core/OVLocalized.h"
#include "documentation/OVDocumentGridFilterManager.h"
#include "documentation/OVDocumentViewControllerConfigurator.h"
#include "documentation/OVDocumentViewMode.h"
#include "documentation/screens/search/OVDocumentRecentSearchTableView.h"
#include "documentation/search/OVRecentSearches.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "network/OVSessionCredentials.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVNotificationCenter.h"
#include "preferences/OVPreferences.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSegmentedControl.h"
#include "ui/OVThemeManager.h"
#include "ui/OVUITheme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <QToolButton>

namespace {
// Under the field: the scope control, then the list (both as wide as the field). The control
// is a full tap target high.
constexpr int cGridSearchScopeSpacing = 6;
constexpr int cGridSearchScopeHeight = 44;
constexpr int cGridSearchListSpacing = 4;
constexpr int cGridSearchPresentedHeaderOffset = 68;
} // namespace

OVDocumentGridSearch::OVDocumentGridSearch(QWidget *navigationView, OVDocumentGridFilterManager *filterManager, QObject *parent)
    : QObject(parent)
    , m_navigationView(navigationView)
    , m_filterManager(filterManager)
{
    m_filterTimer = new OVClockTimer(this);
    // The text is read when the wait ends, so the filter gets the one scheduled last.
    connect(m_filterTimer, &OVClockTimer::timeout, this, [this] { filterContentWithDelayWithSearchText(m_pendingFilterText); });
}

OVDocumentGridSearch::~OVDocumentGridSearch()
{
    if (m_observerToken)
        OVNotificationCenter::defaultCenter()->removeObserver(m_observerToken);
    if (m_fullTextSearch) {
        // The delegate goes first, so that nothing cancel() may report reaches an object that is
        // being destroyed.
        m_fullTextSearch->setDelegate(nullptr);
        m_fullTextSearch->cancel();
    }
    // The list is a child of the navigation view and the scope control has no parent while the
    // search is inactive, so both are deleted here. They are QPointers: if the navigation view has
    // already destroyed them, they are null and the delete does nothing.
    delete m_recentSearchTableView;
    delete m_scopeSegmentedControl;
}

void OVDocumentGridSearch::configureSearchController()
{
    OV_ASSERT_MAIN_THREAD();
    // A second call changes nothing, so callers need not know whether the bar exists;
    // activateSearchWithSearchText() makes it on demand.
    if (m_searchBar)
        return;
    m_searchBar = new OVSearchBar(m_navigationView);
    m_searchBar->setObjectName(QStringLiteral("documentSearchBar"));
    m_searchBar->setMinimumHeight(44);
    // Focus, Escape and changes of the bar's place have no signal in QLineEdit; eventFilter()
    // picks them up.
    m_searchBar->installEventFilter(this);
    // textEdited is sent for the user's edits only. A setText() from code does not start the
    // delayed filter, which is why activateSearchWithSearchText() filters by itself.
    connect(m_searchBar, &QLineEdit::textEdited, this, &OVDocumentGridSearch::searchBarTextDidChange);
    connect(m_searchBar, &QLineEdit::returnPressed, this, &OVDocumentGridSearch::searchBarSearchButtonClicked);

    m_cancelButton = new QToolButton(m_navigationView);
    m_cancelButton->setObjectName(QStringLiteral("documentSearchCancelButton"));
    m_cancelButton->setText(OVLocalizedString("Cancel"));
    m_cancelButton->setMinimumSize(44, 44);
    m_cancelButton->setVisible(false);
    connect(m_cancelButton, &QToolButton::clicked, this, &OVDocumentGridSearch::searchBarCancelButtonClicked);

    // Made without a parent; showScopeSegmentedControl() puts it into the navigation view at each
    // presentation.
    m_scopeSegmentedControl = new OVSegmentedControl({OVLocalizedString("Titles"), OVLocalizedString("All")});
    m_scopeSegmentedControl->setObjectName(QStringLiteral("scopeSegmentedControl"));
    m_scopeSegmentedControl->setSelectedSegmentIndex(0);
    connect(m_scopeSegmentedControl, &OVSegmentedControl::valueChanged, this, &OVDocumentGridSearch::scopeChanged);

    if (m_navigationView)
        m_navigationView->installEventFilter(this);

    m_recentSearches = std::make_unique<OVRecentSearches>(QStringLiteral("RecentSearchesKey"));
    m_recentSearches->loadRecentSearchesForKey(QStringLiteral("RecentSearchesKey"));
    // The history is the signed-out user's: the module empties it, and this screen forgets the
    // copy it holds, so the next user's search does not write it back.
    OVNotificationCenter::defaultCenter()->addObserver(this, OVSessionCredentials::userDidLogoutNotification(), [this](const OVNotification &) {
        m_recentSearches->loadRecentSearchesForKey(QStringLiteral("RecentSearchesKey"));
        if (m_recentSearchTableView)
            m_recentSearchTableView->updateRecentSearches(m_recentSearches.get());
    });
    if (!m_fullTextSearch) {
        m_fullTextSearch = std::make_unique<OVDocumentationFullTextSearch>();
        m_fullTextSearch->setDelegate(this);
    }
    m_observerToken = OVNotificationCenter::defaultCenter()->addObserver(
        this, OVThemeManager::colorSchemaChangedNotification(), [this](const OVNotification &) { updateColorScheme(); });
    updateColorScheme();
}

QString OVDocumentGridSearch::searchText() const { return m_searchBar ? m_searchBar->text() : QString(); }

bool OVDocumentGridSearch::lastSearchResultsEnabled() const
{
    return OVPreferences::sharedInstance()->documentLastSearchResultsEnabled();
}

qint64 OVDocumentGridSearch::lastViewMode() const
{
    // Without a filter manager or its configurator the mode reads as 0.
    return m_filterManager && m_filterManager->configurator() ? m_filterManager->configurator()->lastViewMode() : 0;
}

bool OVDocumentGridSearch::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_searchBar) {
        switch (event->type()) {
        case QEvent::FocusIn:
            // Taking the focus schedules a filter even when nothing is typed, and even when the
            // search is already active.
            searchBarShouldBeginEditing();
            if (!m_active)
                setActive(true);
            break;
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape && m_active) {
                searchBarCancelButtonClicked();
                // Escape ends here while the search is active, so neither the bar nor its parents
                // see it; when inactive it passes on as usual.
                return true;
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            placeOverlays();
            break;
        default:
            break;
        }
    } else if (watched == m_navigationView && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
        // The bar gets no move event when only a widget around it moves, so layout changes of the
        // navigation view also place the overlays again.
        placeOverlays();
    }
    return QObject::eventFilter(watched, event);
}

void OVDocumentGridSearch::setActive(bool active)
{
    // Dismissal emits signals to the grid before it is done. The m_dismissing check ignores a
    // receiver that tries to activate the search again in the middle of it.
    if (active == m_active || m_dismissing)
        return;
    if (active) {
        m_active = true;
        if (m_cancelButton)
            m_cancelButton->setVisible(true);
        didPresentSearchController();
        return;
    }
    // The bar empties and the search stops counting before the screen rebuilds its list, so the
    // list shows every document again.
    m_dismissing = true;
    m_active = false;
    // A wait still running would otherwise filter again after the search has ended.
    m_filterTimer->stop();
    if (m_searchBar) {
        const QSignalBlocker blocker(m_searchBar);
        m_searchBar->clear();
        m_searchBar->clearFocus();
    }
    // This ends in resetFetchedResultsController(), which passes on the inactive state and the
    // empty text; both must therefore be set before this call.
    willDismissSearchController();
    if (m_cancelButton)
        m_cancelButton->setVisible(false);
    m_dismissing = false;
}

bool OVDocumentGridSearch::searchBarShouldBeginEditing()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSearchBar(m_searchBar);
    scheduleDelayedFilter(searchText());
    return true;
}

void OVDocumentGridSearch::scheduleDelayedFilter(const QString &text)
{
    m_pendingFilterText = text;
    // Two keystrokes at 0 ms and 300 ms lead to a single filter run at 800 ms, with the second
    // text.
    m_filterTimer->start(filterDelayMilliseconds);
}

void OVDocumentGridSearch::searchBarTextDidChange(const QString &text)
{
    // Typing into the field begins a search even where the field did not hear its focus.
    if (!m_active && !text.isEmpty())
        setActive(true);
    // A search still running is for the older text, so it stops at once rather than after the
    // wait.
    if (m_fullTextSearch)
        m_fullTextSearch->cancel();
    scheduleDelayedFilter(text);
}

// The text passed in steers only the history. The grid's filter and the full-text search take the
// bar's text as it is when the wait ends, so a text set from code in the meantime wins.
void OVDocumentGridSearch::filterContentWithDelayWithSearchText(const QString &text)
{
    if (!text.isEmpty()) {
        m_recentSearches->filterSearchHistoryFor(text);
        // Typing after the list was minimised opens it again together with the scope control; an
        // empty text leaves it minimised.
        if (m_scopeSegmentedControl && m_recentSearchTableViewIsActive) {
            m_scopeSegmentedControl->show();
            m_minimized = false;
        }
    } else {
        m_recentSearches->restoreCurrentSearches();
    }
    updateSegmentedHeaderLayout(0);
    if (m_recentSearchTableView)
        m_recentSearchTableView->updateRecentSearches(m_recentSearches.get());
    // The list measures its own content, so the layout is worked out again once the narrowed
    // entries are in.
    updateSegmentedHeaderLayout(0);
    const QString current = searchText();
    resetFetchedResultsController();
    if (lastSearchResultsEnabled())
        startFullTextSearch(current);
    updateColorScheme();
}

void OVDocumentGridSearch::startFullTextSearch(const QString &text)
{
    if (!m_fullTextSearch)
        return;
    m_fullTextSearch->cancel();
    m_fullTextSearch->setSearchText(text);
    m_fullTextSearch->start();
}

void OVDocumentGridSearch::resetFetchedResultsController()
{
    if (m_filterManager) {
        // All three inputs go in before the manager rebuilds its fetch. A control with no segment
        // selected reports a negative index, which qMax turns into 0, "Titles". The signal below
        // is sent even when there is no manager.
        m_filterManager->setSearchActive(m_active);
        m_filterManager->setSearchText(searchText());
        m_filterManager->setScopeIndex(m_scopeSegmentedControl ? qMax(0, m_scopeSegmentedControl->selectedSegmentIndex()) : 0);
        m_filterManager->resetFetchedResultsController();
    }
    Q_EMIT fetchedResultsControllerReset();
}

void OVDocumentGridSearch::activateSearchWithSearchText(const QString &text)
{
    if (!m_searchBar)
        configureSearchController();
    // Activation comes before the text. Going from inactive to active sets the scope back to
    // "Titles"; a search that is already active keeps its scope.
    setActive(true);
    m_searchBar->setText(text);
    resetFetchedResultsController();
    if (lastSearchResultsEnabled())
        startFullTextSearch(text);
    updateColorScheme();
}

void OVDocumentGridSearch::didPresentSearchController()
{
    presentRecentSearchTableView();
}

void OVDocumentGridSearch::presentRecentSearchTableView()
{
    m_recentSearchTableViewIsActive = true;
    m_minimized = false;
    showRecentSearchTableView();
    showScopeSegmentedControl();
    updateSegmentedHeaderLayout(cGridSearchPresentedHeaderOffset);
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSearchBar(m_searchBar);
}

void OVDocumentGridSearch::showRecentSearchTableView()
{
    // Each presentation builds a new list, so the view starts from the history as it stands now.
    delete m_recentSearchTableView;
    m_recentSearchTableView = new OVDocumentRecentSearchTableView(m_recentSearches.get(), m_navigationView);
    m_recentSearchTableView->setDelegate(this);
    m_recentSearchTableViewHeight = m_recentSearchTableView->contentHeight();
    placeOverlays();
    m_recentSearchTableView->show();
    m_recentSearchTableView->raise();
}

void OVDocumentGridSearch::showScopeSegmentedControl()
{
    if (!m_scopeSegmentedControl)
        return;
    // setParent() hides a widget, hence the show() further down. It also has to come before
    // placeOverlays(), which skips a control that is not in the navigation view.
    m_scopeSegmentedControl->setParent(m_navigationView);
    m_scopeSegmentedControl->setSelectedSegmentIndex(0);
    placeOverlays();
    m_scopeSegmentedControl->show();
    m_scopeSegmentedControl->raise();
}

void OVDocumentGridSearch::placeOverlays()
{
    if (!m_searchBar || !m_navigationView)
        return;
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get below it. A bar
    // at y = 10 and 44 high has bottom 53: the scope control starts at 53 + 1 + 6 = 60 and the
    // list at 60 + 44 + 4 = 108.
    const QRect field(m_searchBar->mapTo(m_navigationView.data(), QPoint(0, 0)), m_searchBar->size());
    if (m_scopeSegmentedControl && m_scopeSegmentedControl->parentWidget() == m_navigationView)
        m_scopeSegmentedControl->setGeometry(field.left(), field.bottom() + 1 + cGridSearchScopeSpacing, field.width(),
                                             cGridSearchScopeHeight);
    if (m_recentSearchTableView)
        m_recentSearchTableView->setGeometry(field.left(),
                                             field.bottom() + 1 + cGridSearchScopeSpacing + cGridSearchScopeHeight + cGridSearchListSpacing,
                                             field.width(), m_recentSearchTableViewHeight);
}

// An open list decides the offset itself and topOffset is ignored: a content height of 120 sends
// 138. The argument counts only when there is no list or it is minimised.
void OVDocumentGridSearch::updateSegmentedHeaderLayout(int topOffset)
{
    if (m_recentSearchTableView && m_recentSearchTableViewIsActive && !m_minimized) {
        m_recentSearchTableViewHeight = m_recentSearchTableView->contentHeight();
        placeOverlays();
        Q_EMIT segmentedHeaderLayoutChanged(m_recentSearchTableViewHeight + 18, lastViewMode() == DocumentViewModeRecentDownloads);
        return;
    }
    Q_EMIT segmentedHeaderLayoutChanged(topOffset, lastViewMode() == DocumentViewModeRecentDownloads);
}

void OVDocumentGridSearch::minimizeRecentSearchTableView()
{
    if (m_recentSearchTableView) {
        // The list object and its active flag stay, only the height drops to 0. That is how
        // filterContentWithDelayWithSearchText() can open it again when the user types on.
        m_minimized = true;
        m_recentSearchTableViewHeight = 0;
        placeOverlays();
    }
    const bool recentDownloads = lastViewMode() == DocumentViewModeRecentDownloads;
    if (m_scopeSegmentedControl && m_scopeSegmentedControl->parentWidget() == m_navigationView)
        m_scopeSegmentedControl->setVisible(recentDownloads);
    Q_EMIT segmentedHeaderLayoutChanged(18, recentDownloads);
}

void OVDocumentGridSearch::scopeChanged()
{
    resetFetchedResultsController();
    applySearch();
}

void OVDocumentGridSearch::applySearch()
{
    // With the preference off, the history and the full-text search are left alone and only the
    // grid's filter is refreshed.
    if (lastSearchResultsEnabled()) {
        m_recentSearches->addToRecentSearch(searchText());
        m_recentSearches->filterSearchHistoryFor(searchText());
        if (m_recentSearchTableView)
            m_recentSearchTableView->updateRecentSearches(m_recentSearches.get());
        updateSegmentedHeaderLayout(0);
    }
    resetFetchedResultsController();
    if (lastSearchResultsEnabled())
        startFullTextSearch(searchText());
    updateColorScheme();
}

void OVDocumentGridSearch::saveCurrentSearch()
{
    m_recentSearches->addToRecentSearch(searchText());
    // Restoring after the add undoes any narrowing to the typed text, so the list shows the whole
    // history again.
    m_recentSearches->restoreCurrentSearches();
    if (m_recentSearchTableView)
        m_recentSearchTableView->updateRecentSearches(m_recentSearches.get());
    updateSegmentedHeaderLayout(0);
    if (m_searchBar)
        m_searchBar->clearFocus();
}

void OVDocumentGridSearch::searchBarSearchButtonClicked()
{
    // The wait of the last keystroke has nothing left to do.
    m_filterTimer->stop();
    // Return saves the text to the history whatever the preference says, unlike applySearch().
    saveCurrentSearch();
    resetFetchedResultsController();
    if (lastSearchResultsEnabled())
        startFullTextSearch(searchText());
    updateColorScheme();
}

void OVDocumentGridSearch::searchBarCancelButtonClicked()
{
    m_filterTimer->stop();
    if (lastSearchResultsEnabled()) {
        if (m_fullTextSearch)
            m_fullTextSearch->cancel();
        m_recentSearches->restoreCurrentSearches();
    }
    resetFetchedResultsController();
    // An empty text replaces the last full-text search.
    if (lastSearchResultsEnabled())
        startFullTextSearch(QString());
    updateColorScheme();
    // Dismissal comes last. The rebuild above still ran with the search active and the old text in
    // the bar; this step clears the bar and rebuilds once more without them.
    setActive(false);
}

void OVDocumentGridSearch::willDismissSearchController()
{
    m_recentSearches->restoreCurrentSearches();
    removeRecentSearchTableView();
    if (m_scopeSegmentedControl) {
        m_scopeSegmentedControl->hide();
        // Taken out of the navigation view, the control is passed over by placeOverlays() until
        // the next presentation. From here on no parent owns it, so the destructor deletes it.
        m_scopeSegmentedControl->setParent(nullptr);
    }
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSearchBar(m_searchBar);
}

void OVDocumentGridSearch::removeRecentSearchTableView()
{
    m_recentSearchTableViewIsActive = false;
    m_minimized = false;
    if (m_recentSearchTableView) {
        m_recentSearchTableView->setDelegate(nullptr);
        m_recentSearchTableView->hide();
        // The view lives on until control is back in the event loop, so a call still running
        // inside it can finish. The pointer is cleared at once, and the layout update below
        // therefore sees no list.
        m_recentSearchTableView->deleteLater();
        m_recentSearchTableView = nullptr;
    }
    m_recentSearchTableViewHeight = 0;
    updateSegmentedHeaderLayout(0);
    resetFetchedResultsController();
}

void OVDocumentGridSearch::searchBarSelectedScopeButtonIndexDidChange(int index)
{
    static const qint64 hours[] = {1, 4, 24, 72, 336};
    // Index 2 stores 24; index 0 and any index outside the table, such as 5, store 1.
    OVPreferences::sharedInstance()->setDocumentationRecentDownloadsInterval(index >= 1 && index <= 4 ? hours[index] : 1);
    resetFetchedResultsController();
    applySearch();
}

void OVDocumentGridSearch::didSelectRecentSearch(const QString &text)
{
    activateSearchWithSearchText(text);
    // Minimising has to follow the activation, because presenting the search opens the list and
    // would undo it.
    minimizeRecentSearchTableView();
    if (m_searchBar)
        m_searchBar->clearFocus();
}

// The deferred call is tied to this object, so it is dropped if the search is destroyed before it
// runs.
void OVDocumentGridSearch::recentSearchTableViewWillAppear()
{
    // The list that appears shows the current list as it stood; the narrowing follows.
    QTimer::singleShot(0, this, [this] { filterRecentSearches(); });
}

void OVDocumentGridSearch::filterRecentSearches()
{
    if (OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme())
        theme->customizeSearchBar(m_searchBar);
    m_recentSearches->filterSearchHistoryFor(searchText());
}

void OVDocumentGridSearch::didStartFullTextSearch() { Q_EMIT fullTextSearchStarted(); }

void OVDocumentGridSearch::didFinishFullTextSearch() { Q_EMIT fullTextSearchFinished(); }

void OVDocumentGridSearch::didRefuseFullTextSearch(const OVError &error) { Q_EMIT fullTextSearchRefused(error.text()); }

void OVDocumentGridSearch::didFindTextInVersion(const QString &text, DocumentVersion *version)
{
    if (!version)
        return;
    // The result is kept on the version, but the change is announced through its document; a
    // version without a document keeps the result and announces nothing.
    version->setSearchResult(text);
    if (Document *document = version->document())
        document->triggerChanges();
}

void OVDocumentGridSearch::updateColorScheme()
{
    OVUITheme *theme = OVThemeManager::sharedThemeManager()->currentTheme();
    if (!theme)
        return;
    theme->customizeSearchBar(m_searchBar);
    theme->customizeSegmentedControl(m_scopeSegmentedControl);
    // The list exists only while the search is presented, so a theme change can find none; the
    // next one is built anew.
    if (m_recentSearchTableView)
        m_recentSearchTableView->updateColorScheme();
}
