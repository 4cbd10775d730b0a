#pragma once

#include "pdf/Cache/PVCache.h"
#include "pdf/Search/PVTextSearch.h"
#include "pdfreader/Controller/PVStyleable.h"
#include "pdfreader/Views/PVAttributedLabel.h"
#include "ui/OVPopoverContentViewController.h"

#include <QColor>
#include <QList>
#include <QPointer>

#include <memory>
#include <optional>

class OVClockTimer;
class PVSearchViewController;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

enum PVSearchScreenStatus : qint64 { PVSearchStatusIdle = 0, PVSearchStatusSearching = 1, PVSearchStatusFinished = 2, PVSearchStatusCancelled = 3 };

// The reader's side of the search screen: the text search's four reports are forwarded, then what
// a tap or a cleared field means.
class PVSearchViewControllerDelegate : public PVTextSearchDelegate
{
public:
    virtual void searchViewControllerDidTapSearchResult(PVSearchViewController *, const PVSearchResultRef &) {}
    virtual void searchViewControllerDidClearAllSearchResults(PVSearchViewController *) {}
    // The pages to search first; none: no preference.
    virtual std::optional<QList<quint64>> searchViewControllerGetVisiblePages(PVSearchViewController *) { return std::nullopt; }
};

// The status row at the end of the results: the page being searched with a spinner, or the
// outcome with the number of matches.
class PVSearchStatusCell : public QWidget
{
    Q_OBJECT
public:
    explicit PVSearchStatusCell(QWidget *parent = nullptr);
    void updateCellWithSearchStatus(qint64 status, qsizetype results, quint64 page, quint64 pageCount);
    QString text() const;
    QString detailText() const;
    bool isSpinnerShown() const { return m_spinnerShown; }
    qint64 lastSearchStatus() const { return m_lastSearchStatus; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_textLabel = nullptr;
    QLabel *m_detailLabel = nullptr;
    OVClockTimer *m_spinTimer = nullptr;
    bool m_spinnerShown = false;
    int m_spinStep = 0;
    qint64 m_lastSearchStatus = -1;
};

// Searches the text of the open document: a search field over one row per result (page
// thumbnail, "outline title, Page n", the excerpt with the match in bold) and one status row.
// Two characters start a search at once; fewer clear the list. Reports of a term that is no longer
// the field's text are dropped. Results are capped (a page's batch may pass the cap once). The
// last search text is kept for the next screen of the same document. Main thread.
class PVSearchViewController : public OVPopoverContentViewController,
                               public PVTextSearchDelegate,
                               public PVCacheDelegate,
                               public PVStyleable
{
    Q_OBJECT
public:
    static constexpr int kMinimumSearchLength = 2;

    PVSearchViewController(const std::shared_ptr<PVDocument> &document, PVSearchViewControllerDelegate *delegate, QWidget *parent = nullptr);
    ~PVSearchViewController() override;

    const std::shared_ptr<PVDocument> &document() const { return m_document; }
    PVSearchViewControllerDelegate *delegate() const { return m_delegate; }
    void setDelegate(PVSearchViewControllerDelegate *delegate) { m_delegate = delegate; }
    QLineEdit *searchBar() const { return m_searchBar; }
    QListWidget *tableView() const { return m_table; }
    PVTextSearch *textSearch() const { return m_textSearch.get(); }

    QString searchText() const;
    // Puts the text in the field, remembers it for the next screen and searches for it.
    void setSearchText(const QString &text);
    qint64 searchStatus() const { return m_searchStatus; }
    void setSearchStatus(qint64 status) { setSearchStatus(status, false); }
    void setSearchStatus(qint64 status, bool updateTable);
    quint64 lastSearchedPage() const { return m_lastSearchedPage; }
    // Null while no search runs.
    const std::optional<QList<PVSearchResultRef>> &searchResults() const { return m_searchResults; }
    const QList<PVSearchResultRef> &visibleSearchResults() const { return m_visibleSearchResults; }
    quint64 maximumNumberOfSearchResultsDisplayed() const { return m_maximumResults; }
    void setMaximumNumberOfSearchResultsDisplayed(quint64 maximum);
    bool clearHighlightsWhenClosed() const { return m_clearHighlightsWhenClosed; }
    void setClearHighlightsWhenClosed(bool clear) { m_clearHighlightsWhenClosed = clear; }
    bool searchVisiblePagesFirst() const { return m_searchVisiblePagesFirst; }
    void setSearchVisiblePagesFirst(bool first) { m_searchVisiblePagesFirst = first; }
    QColor tintColor() const { return m_tintColor; }
    void setTintColor(const QColor &color) override;
    bool tableViewNeedsReload() const { return m_tableViewNeedsReload; }

    // Every change of the field's text.
    void filterContentForSearchText(const QString &text);
    void reloadTableViewAnimated(bool animated);
    void updateContentSize();

    // ---- The rows ----
    int numberOfRows() const;
    PVSearchStatusCell *statusCell() const { return m_statusCell; }
    // "outline title, Page n" or "Page n"; fills the result's cached outline title.
    QString titleForSearchResult(const PVSearchResultRef &result) const;
    // A result's excerpt as its row's label shows it: 14-pixel text with the match in bold (the
    // match's range last among the formats). Plain text: markup in a page shows as written.
    static PVAttributedString previewTextForSearchResult(const PVSearchResult &result);
    // The label the rows' excerpts are drawn with.
    PVAttributedLabel *searchPreviewLabel() const;
    // A tap on a row: a result goes to the delegate; the status row does nothing.
    void selectRow(int row);

    // ---- The text search's reports ----
    void willStartSearch(PVTextSearch *search, const QString &term, bool isFullSearch) override;
    void didUpdateSearch(PVTextSearch *search, const QString &term, const QList<PVSearchResultRef> &results, quint64 page) override;
    void didFinishSearch(PVTextSearch *search, const QString &term, const QList<PVSearchResultRef> &results, bool isFullSearch) override;
    void didCancelSearch(PVTextSearch *search, const QString &term, bool isFullSearch) override;
    void didCacheImage(const QImage &image, const PVDocumentRef &document, quint64 page, const QSizeF &size) override;

    // The text and document of the last search screen that closed.
    static QString lastSearchText();
    static void resetLastSearch();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void viewWillAppear() override;
    void viewWillDisappear();
    void scheduleReload(int milliseconds);
    void updateSearchCellIfVisible();
    void fillRows();

    std::shared_ptr<PVDocument> m_document;
    PVSearchViewControllerDelegate *m_delegate = nullptr;
    std::unique_ptr<PVTextSearch> m_textSearch;
    QLineEdit *m_searchBar = nullptr;
    QListWidget *m_table = nullptr;
    QPointer<PVSearchStatusCell> m_statusCell;
    OVClockTimer *m_reloadTimer = nullptr;
    OVClockTimer *m_contentSizeTimer = nullptr;
    qint64 m_searchStatus = PVSearchStatusIdle;
    quint64 m_lastSearchedPage = 0;
    std::optional<QList<PVSearchResultRef>> m_searchResults;
    QList<PVSearchResultRef> m_visibleSearchResults;
    bool m_tableViewNeedsReload = false;
    quint64 m_maximumResults = 600;
    bool m_clearHighlightsWhenClosed = false;
    bool m_searchVisiblePagesFirst = false;
    bool m_cacheDelegate = false;
    QColor m_tintColor;
};
