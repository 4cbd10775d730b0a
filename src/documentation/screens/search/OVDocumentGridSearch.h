#pragma once

#include "documentation/screens/search/OVDocumentRecentSearchTableView.h"
#include "documentation/screens/search/OVDocumentRecentSearchTableViewDelegate.h"
#include "documentation/search/OVDocumentationFullTextSearch.h"
#include "ui/OVSearchBar.h"
#include "ui/OVSegmentedControl.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>
#include <memory>

class DocumentVersion;
class OVClockTimer;
class OVDocumentGridFilterManager;
class OVRecentSearches;
class QWidget;

// The search of a document grid screen: its search bar with a cancel button, the scope control
// ("Titles", "All") and the recent-search list laid over the screen's navigation view under the
// field, the history of recent searches ("RecentSearchesKey", shared by every grid) and the
// full-text search of the index. It does not filter by itself: it sets the inputs of the grid's
// filter manager (active, text, scope) and rebuilds its fetch (fetchedResultsControllerReset
// tells the grid), and each keystroke restarts one 0.5 s wait on OVClock so that only a text
// that stood still is filtered and searched. Titles match as plain text (the store binds it),
// the full-text search reads the text as a phrase, never as query syntax.
//
// States: inactive (no list, no scope control), presented (list sized to its entries, scope
// "Titles" at entry), minimised (list 0 high, scope hidden except in recent downloads). The bar
// activates the search when it takes focus; Escape or the cancel button ends it. Main thread.
class OVDocumentGridSearch : public QObject,
                             public OVDocumentRecentSearchTableViewDelegate,
                             public OVDocumentationFullTextSearchDelegate
{
    Q_OBJECT
public:
    // navigationView: the view the list and the scope control lie over (the screen's navigation
    // controller view); the bar is the caller's to place, in or under that view.
    OVDocumentGridSearch(QWidget *navigationView, OVDocumentGridFilterManager *filterManager, QObject *parent = nullptr);
    ~OVDocumentGridSearch() override;

    static constexpr int filterDelayMilliseconds = 500;

    void configureSearchController();

    OVSearchBar *searchBar() const { return m_searchBar; }
    QToolButton *cancelButton() const { return m_cancelButton; }
    OVSegmentedControl *scopeSegmentedControl() const { return m_scopeSegmentedControl; }
    OVRecentSearches *recentSearches() const { return m_recentSearches.get(); }
    OVDocumentRecentSearchTableView *recentSearchTableView() const { return m_recentSearchTableView; }
    bool recentSearchTableViewIsActive() const { return m_recentSearchTableViewIsActive; }
    OVDocumentationFullTextSearch *fullTextSearch() const { return m_fullTextSearch.get(); }
    OVDocumentGridFilterManager *filterManager() const { return m_filterManager; }
    // The screen's filter manager, once it has one (a screen makes it with its configurator).
    void setFilterManager(OVDocumentGridFilterManager *filterManager) { m_filterManager = filterManager; }
    bool isActive() const { return m_active; }
    // Presents (step E) or dismisses (step L) the search.
    void setActive(bool active);
    // The bar's text, the empty text when it has none.
    QString searchText() const;

    // What the split screen, the QR scanner and the grid send.
    void activateSearchWithSearchText(const QString &text);
    void minimizeRecentSearchTableView();
    // The bar's own events.
    bool searchBarShouldBeginEditing();
    void searchBarTextDidChange(const QString &text);
    void searchBarSearchButtonClicked();
    void searchBarCancelButtonClicked();
    void searchBarSelectedScopeButtonIndexDidChange(int index);
    void scopeChanged();
    // After a document opened from the grid: the text joins the history, the keyboard closes.
    void saveCurrentSearch();

    // The list's.
    void didSelectRecentSearch(const QString &text) override;
    void recentSearchTableViewWillAppear() override;
    // The full-text search's.
    void didStartFullTextSearch() override;
    void didFinishFullTextSearch() override;
    void didRefuseFullTextSearch(const OVError &error) override;
    void didFindTextInVersion(const QString &text, DocumentVersion *version);

    // The list's height while it shows, so the grid can place its header under it.
    void updateSegmentedHeaderLayout(int topOffset);
    void updateColorScheme();

Q_SIGNALS:
    // The filter manager was given the current inputs and rebuilt its fetch.
    void fetchedResultsControllerReset();
    // Where the recent-downloads header goes (points under the search area) and whether it
    // shows; sent when the list opens, changes height or is minimised.
    void segmentedHeaderLayoutChanged(int topOffset, bool headerShown);
    void fullTextSearchStarted();
    void fullTextSearchFinished();
    // A text the full-text search refused (too long), in words for the user.
    void fullTextSearchRefused(const QString &message);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void filterContentWithDelayWithSearchText(const QString &text);
    void scheduleDelayedFilter(const QString &text);
    void resetFetchedResultsController();
    void startFullTextSearch(const QString &text);
    void applySearch();
    void didPresentSearchController();
    void willDismissSearchController();
    void presentRecentSearchTableView();
    void showRecentSearchTableView();
    void showScopeSegmentedControl();
    void removeRecentSearchTableView();
    void filterRecentSearches();
    void placeOverlays();
    bool lastSearchResultsEnabled() const;
    qint64 lastViewMode() const;

    QPointer<QWidget> m_navigationView;
    OVDocumentGridFilterManager *m_filterManager = nullptr;
    QPointer<OVSearchBar> m_searchBar;
    QPointer<QToolButton> m_cancelButton;
    QPointer<OVSegmentedControl> m_scopeSegmentedControl;
    QPointer<OVDocumentRecentSearchTableView> m_recentSearchTableView;
    std::unique_ptr<OVRecentSearches> m_recentSearches;
    std::unique_ptr<OVDocumentationFullTextSearch> m_fullTextSearch;
    OVClockTimer *m_filterTimer = nullptr;
    QString m_pendingFilterText;
    int m_recentSearchTableViewHeight = 0;
    bool m_recentSearchTableViewIsActive = false;
    bool m_active = false;
    bool m_minimized = false;
    bool m_dismissing = false;
    int m_observerToken = 0;
};
