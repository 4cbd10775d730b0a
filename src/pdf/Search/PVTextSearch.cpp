#include "pdf/Search/PVTextSearch.h"

#include "pdf/Cache/PVCache.h"
#include "pdf/PVDocument.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOperationQueue.h"

#include <QCoreApplication>
#include <QThread>

PVTextSearch::PVTextSearch(PVDocument *document) : m_document(document), m_queue(std::make_unique<OVOperationQueue>())
{
    OV_ASSERT_MAIN_THREAD();
    m_queue->setName(QStringLiteral("SearchQueue"));
    m_queue->setMaxConcurrentOperationCount(1);
    const std::shared_ptr<bool> alive = m_alive;
    QObject::connect(m_queue.get(), &OVOperationQueue::operationCountChanged, m_queue.get(), [this, alive](int count) {
        // The count changes on the queue's threads; pausing is counted per service, so it is
        // done on the main thread, in order.
        OVDispatch::async([this, alive, count] {
            if (*alive)
                operationCountChanged(count);
        });
    }, Qt::DirectConnection);
}

PVTextSearch::~PVTextSearch()
{
    delegate = nullptr;
    cancelAllOperationsAndWait();
    *m_alive = false;
    if (m_paused)
        PVCache::sharedCache()->resumeCachingForService(this);
}

std::unique_ptr<PVTextSearch> PVTextSearch::copy() const
{
    auto other = std::make_unique<PVTextSearch>(m_document);
    other->searchMode = searchMode;
    other->compareOptions = compareOptions;
    return other;
}

void PVTextSearch::operationCountChanged(int count)
{
    // Reads the count anew: queued notices may arrive after the queue has moved on.
    const bool running = count > 0 && m_queue->operationCount() > 0;
    if (running && !m_paused) {
        PVCache::sharedCache()->pauseCachingForService(this);
        m_paused = true;
    } else if (!running && m_paused) {
        PVCache::sharedCache()->resumeCachingForService(this);
        m_paused = false;
    }
}

void PVTextSearch::searchForString(const QString &term)
{
    searchForString(term, std::nullopt, false);
}

void PVTextSearch::searchForString(const QString &term, const std::optional<std::set<quint64>> &ranges, bool rangesOnly)
{
    OV_ASSERT_MAIN_THREAD();
    std::shared_ptr<PVSearchOperation> operation;
    if (m_document) {
        std::unique_ptr<PVSearchOperation> overridden =
            m_document->createOverriddenInstance<PVSearchOperation, PVDocument *, QString>(QStringLiteral("PVSearchOperation"),
                                                                                          m_document, term);
        if (overridden)
            operation = std::move(overridden);
    }
    if (!operation)
        operation = std::make_shared<PVSearchOperation>(m_document, term);
    operation->compareOptions = compareOptions;
    operation->pageRanges = ranges.value_or(std::set<quint64>());
    operation->shouldSearchAllPages = !rangesOnly;
    operation->searchMode = searchMode;
    operation->maximumNumberOfSearchResults = maximumNumberOfSearchResults;
    operation->delegate = this;

    const std::shared_ptr<bool> alive = m_alive;
    const bool isFullSearch = !rangesOnly;
    PVSearchOperation *raw = operation.get();
    operation->setCompletionBlock([this, alive, raw, term, isFullSearch] {
        // Waits for the main thread so that the start and update calls queued before run first.
        OVDispatch::sync([this, alive, raw, term, isFullSearch] {
            if (!*alive || !delegate)
                return;
            if (raw->isCancelled())
                delegate->didCancelSearch(this, term, isFullSearch);
            else
                delegate->didFinishSearch(this, term, raw->searchResults(), isFullSearch);
        });
    });
    m_queue->cancelAllOperations();
    m_queue->addOperation(operation);
    // Paused at once: the queued count notice comes a turn later.
    if (!m_paused) {
        PVCache::sharedCache()->pauseCachingForService(this);
        m_paused = true;
    }
}

void PVTextSearch::cancelAllOperationsAndWait()
{
    m_queue->cancelAllOperations();
    // The operations end by waiting for the main thread (their completion step), so the main
    // thread keeps turning its events while it waits for them.
    while (m_queue->operationCount() > 0) {
        if (OVDispatch::isMainThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        else
            QThread::msleep(2);
    }
}

void PVTextSearch::willStartSearchOperation(PVSearchOperation *operation, const QString &term, bool isFullSearch)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::weak_ptr<OVOperation> weak = operation->shared_from_this();
    OVDispatch::async([this, alive, weak, term, isFullSearch] {
        const std::shared_ptr<OVOperation> held = weak.lock();
        if (*alive && held && !held->isCancelled() && delegate)
            delegate->willStartSearch(this, term, isFullSearch);
    });
}

void PVTextSearch::didUpdateSearchOperation(PVSearchOperation *operation, const QString &term,
                                            const QList<PVSearchResultRef> &newResults, quint64 page)
{
    const std::shared_ptr<bool> alive = m_alive;
    const std::weak_ptr<OVOperation> weak = operation->shared_from_this();
    OVDispatch::async([this, alive, weak, term, newResults, page] {
        const std::shared_ptr<OVOperation> held = weak.lock();
        if (*alive && held && !held->isCancelled() && delegate)
            delegate->didUpdateSearch(this, term, newResults, page);
    });
}

QString PVTextSearch::description() const
{
    QStringList operations;
    for (const OVOperation::Pointer &operation : m_queue->operations()) {
        if (const auto *search = dynamic_cast<const PVSearchOperation *>(operation.get()))
            operations << search->description();
    }
    return QStringLiteral("<PVTextSearch %1: searchMode:%2 compareOptions:%3 searchQueue:(%4) document:%5>")
        .arg(QString::asprintf("%p", static_cast<const void *>(this)))
        .arg(searchMode)
        .arg(compareOptions)
        .arg(operations.join(QStringLiteral(", ")), QString::asprintf("%p", static_cast<const void *>(m_document)));
}

namespace {

// Documents make their search through this factory, installed when the library loads: the
// document's folder cannot include the search, which includes the document. A subclass the
// document names in place of PVTextSearch is made instead.
const bool pvTextSearchFactoryInstalled = [] {
    PVDocument::setTextSearchFactory([](PVDocument *document) -> std::shared_ptr<PVTextSearch> {
        if (std::unique_ptr<PVTextSearch> made =
                document->createOverriddenInstance<PVTextSearch, PVDocument *>(QStringLiteral("PVTextSearch"), document))
            return made;
        return std::make_shared<PVTextSearch>(document);
    });
    return true;
}();

} // namespace
