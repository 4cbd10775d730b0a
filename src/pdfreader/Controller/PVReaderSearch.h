#pragma once

#include "pdfreader/Controller/PVSearchViewController.h"

#include <QList>
#include <QObject>

#include <functional>
#include <optional>

class PVPageView;
class PVSearchHighlightView;
class PVViewController;

// The search of one reader screen: it hears the search screen and the document's search, marks
// their results on the visible pages and opens the search screen from the bars. The reader owns
// it; the search screens it makes report here. Main thread only.
class PVReaderSearch : public QObject, public PVSearchViewControllerDelegate
{
    Q_OBJECT
public:
    explicit PVReaderSearch(PVViewController *reader);
    ~PVReaderSearch() override;

    // The screen's reports mark the results on the visible pages.
    void willStartSearch(PVTextSearch *search, const QString &term, bool isFullSearch) override;
    void didUpdateSearch(PVTextSearch *search, const QString &term, const QList<PVSearchResultRef> &results, quint64 page) override;
    void didCancelSearch(PVTextSearch *search, const QString &term, bool isFullSearch) override;
    void searchViewControllerDidTapSearchResult(PVSearchViewController *controller, const PVSearchResultRef &result) override;
    void searchViewControllerDidClearAllSearchResults(PVSearchViewController *controller) override;
    std::optional<QList<quint64>> searchViewControllerGetVisiblePages(PVSearchViewController *controller) override;
    // Marks the results that have a selection and lie on a visible page; returns the views added.
    QList<PVSearchHighlightView *> addHighlightSearchResults(const QList<PVSearchResultRef> &results, bool animated);
    void clearHighlightedSearchResults();
    QList<PVSearchHighlightView *> searchHighlightViews() const;
    // The first highlight of the page view showing a result equal to the given one, else none.
    static PVSearchHighlightView *highlightViewForSearchResult(const PVSearchResultRef &result, PVPageView *pageView);
    // Pops up every highlight holding exactly that result.
    void animateSearchHighlight(const PVSearchResultRef &result);
    // Each highlight of the visible pages with its index among its page's highlights (only while
    // the document's search highlights its results).
    void iterateHighlightViewsWithBlock(const std::function<void(PVSearchHighlightView *, qsizetype)> &block) const;
    // Opens the search screen with the text searched for, from the search button of the bars (or
    // the reader's own search item) and pointing at the first line of a selected text.
    void searchForString(const QString &text, bool animated);

private:
    PVViewController *m_reader;
};
