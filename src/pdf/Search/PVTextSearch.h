#pragma once

#include "pdf/Search/PVSearchOperation.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>
#include <set>

class OVOperationQueue;
class PVDocument;
class PVTextSearch;

// Told of a text search's progress, always on the main thread: start, the updates of each page,
// then finish or cancel, in that order.
class PVTextSearchDelegate
{
public:
    virtual ~PVTextSearchDelegate() = default;
    virtual void willStartSearch(PVTextSearch *, const QString &, bool /*isFullSearch*/) {}
    virtual void didUpdateSearch(PVTextSearch *, const QString &, const QList<PVSearchResultRef> &, quint64 /*page*/) {}
    virtual void didFinishSearch(PVTextSearch *, const QString &, const QList<PVSearchResultRef> &, bool /*isFullSearch*/) {}
    virtual void didCancelSearch(PVTextSearch *, const QString &, bool /*isFullSearch*/) {}
};

// The full-text search of one document that a screen holds. Each search runs as one operation on
// a serial queue of its own; starting a new one cancels the running one. While any search runs
// the shared page-image cache is paused, so background rendering does not compete with text
// extraction. Made, used and destroyed on the main thread; the document must outlive it.
class PVTextSearch : public PVSearchOperationDelegate
{
public:
    explicit PVTextSearch(PVDocument *document);
    // Cancels and waits for the running search, then lets the cache go on.
    ~PVTextSearch() override;
    PVTextSearch(const PVTextSearch &) = delete;
    PVTextSearch &operator=(const PVTextSearch &) = delete;

    // A new search of the same document with the same mode and compare options.
    std::unique_ptr<PVTextSearch> copy() const;

    // A full search of all pages in order.
    void searchForString(const QString &term);
    // The pages of ranges first; then, unless rangesOnly, every other page.
    void searchForString(const QString &term, const std::optional<std::set<quint64>> &ranges, bool rangesOnly);
    // Cancels the queued and running searches and returns once they have ended.
    void cancelAllOperationsAndWait();

    qint64 searchMode = 1;
    quint64 compareOptions = PVSearchOperation::CaseInsensitive | PVSearchOperation::DiacriticInsensitive
        | PVSearchOperation::WidthInsensitive | PVSearchOperation::RegularExpression;
    quint64 maximumNumberOfSearchResults = 600;
    PVTextSearchDelegate *delegate = nullptr;

    PVDocument *document() const { return m_document; }
    OVOperationQueue *searchQueue() const { return m_queue.get(); }
    QString description() const;

    void willStartSearchOperation(PVSearchOperation *operation, const QString &term, bool isFullSearch) override;
    void didUpdateSearchOperation(PVSearchOperation *operation, const QString &term,
                                  const QList<PVSearchResultRef> &newResults, quint64 page) override;

private:
    void operationCountChanged(int count);

    PVDocument *m_document = nullptr;
    std::unique_ptr<OVOperationQueue> m_queue;
    // Cleared on teardown, so calls still queued to the main thread do nothing.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    bool m_paused = false;
};
