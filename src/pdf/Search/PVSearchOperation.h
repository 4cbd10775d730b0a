#pragma once

#include "pdf/Search/PVSearchResult.h"
#include "platform/foundation/OVOperation.h"

#include <QList>
#include <QString>

#include <mutex>
#include <set>

class PVDocument;
class PVSearchOperation;
class PVTextParser;

// Told of a search's progress on the search's own thread.
class PVSearchOperationDelegate
{
public:
    virtual ~PVSearchOperationDelegate() = default;
    virtual void willStartSearchOperation(PVSearchOperation *, const QString &, bool /*isFullSearch*/) {}
    virtual void didUpdateSearchOperation(PVSearchOperation *operation, const QString &term,
                                          const QList<PVSearchResultRef> &newResults, quint64 page) = 0;
};

// One search of one term through a document: the chosen pages first, then (when asked) every
// other page in order, one update per page. Runs once on an operation queue's thread; checks for
// cancellation before each page. The settings are set before it is queued; the results may be
// read from any thread. The document and the delegate are not owned and must outlive the run.
class PVSearchOperation : public OVOperation
{
public:
    // The compare bits that change the search.
    enum CompareOption : quint64 {
        CaseInsensitive = 1,
        DiacriticInsensitive = 128,
        WidthInsensitive = 256,
        RegularExpression = 1024,
    };

    PVSearchOperation(PVDocument *document, const QString &searchTerm);

    void main() override;

    // Searches one page, appends its results to searchResults() and returns them.
    QList<PVSearchResultRef> searchPage(quint64 page, bool withSelection);
    static QString previewTextForRange(quint64 location, quint64 length, const QString &pageText,
                                       PVSearchResult::Range *rangeInPreviewText);

    QList<PVSearchResultRef> searchResults() const;
    void setSearchResults(const QList<PVSearchResultRef> &results);

    bool shouldSearchAllPages = false;
    std::set<quint64> pageRanges;
    // 0: no limit.
    quint64 maximumNumberOfSearchResults = 0;
    // 0: matches only; 1 or more: with the matched glyphs.
    qint64 searchMode = 1;
    quint64 compareOptions = 0;
    PVSearchOperationDelegate *delegate = nullptr;

    QString searchTerm() const { return m_searchTerm; }
    PVDocument *document() const { return m_document; }
    QString description() const;

private:
    // True when the search must end after this page.
    bool reportPage(quint64 page, quint64 *total);
    QList<PVSearchResultRef> matchesInText(quint64 page, const QString &pageText, const std::shared_ptr<PVTextParser> &parser);

    PVDocument *m_document = nullptr;
    const QString m_searchTerm;
    mutable std::mutex m_resultsMutex;
    QList<PVSearchResultRef> m_searchResults;
    quint64 m_finishedPages = 0;
};
