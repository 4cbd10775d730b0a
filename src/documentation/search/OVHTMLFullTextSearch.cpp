/*
 * Runs an in-document search as queued operations: documentsPath() picks the files, and
 * startSearchOperation() queues one operation for each plus a last one that depends on them all.
 * The operations report to the delegate. Files, folder, search string and delegate must be set
 * before the start, which copies them into the operations; later changes count for the next start.
 * A start also replaces the queue, so cancelSearch() and waitUntilFinished() act on the latest
 * one.
 */
#include "documentation/search/OVHTMLFullTextSearch.h"

#include "documentation/search/OVHTMLFileSearchOperation.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVOperationQueue.h"
#include "viewers/HTMLZip/OVXMLTOCManager.h"


namespace {
std::shared_ptr<OVOperationQueue> ovHTMLFullTextSearchQueue()
{
    auto queue = std::make_shared<OVOperationQueue>();
    // One at a time, so the find reports of one search don't overlap.
    queue->setMaxConcurrentOperationCount(1);
    queue->setName(QStringLiteral("HTMLSearchQueue"));
    return queue;
}
} // namespace

OVHTMLFullTextSearch::OVHTMLFullTextSearch(QObject *parent) : QObject(parent), m_operationQueue(ovHTMLFullTextSearchQueue()) {}

std::unique_ptr<OVHTMLFullTextSearch> OVHTMLFullTextSearch::searchWithSearchString(const QString &searchString)
{
    auto search = std::make_unique<OVHTMLFullTextSearch>();
    search->setSearchString(searchString);
    return search;
}

OVHTMLFullTextSearch::~OVHTMLFullTextSearch()
{
    // Cancelling first shortens the wait: files not yet begun are not read, and only a running one
    // is searched to its end.
    cancelSearch();
    m_operationQueue->waitUntilAllOperationsAreFinished();
}

void OVHTMLFullTextSearch::documentsPath()
{
    if (!m_tocManager)
        return;
    QStringList all = m_tocManager->allHTMLFiles();
    if (all.isEmpty())
        return;
    // Plain string order, not numeric: "ch10.html" comes before "ch2.html".
    all.sort();
    QStringList files;
    for (const QString &name : std::as_const(all))
        if (name.endsWith(QLatin1String(".html")) || name.endsWith(QLatin1String(".htm")) || name.endsWith(QLatin1String(".xhtml")))
            files.append(name);
    m_files = files;
}

void OVHTMLFullTextSearch::startSearchOperation()
{
    m_operationQueue->cancelAllOperations();
    // The old queue finishes its running file on its own; this search goes on with a new one.
    std::shared_ptr<OVOperationQueue> previous = std::exchange(m_operationQueue, ovHTMLFullTextSearchQueue());
    // The empty lambda holds a reference to the old queue until the event loop reaches it, so
    // returning from this method is not what releases the queue.
    QMetaObject::invokeMethod(this, [previous] {}, Qt::QueuedConnection);
    if (m_delegate)
        m_delegate->didStartSearchForTerm(m_searchString);

    // The string is taken now: the worker must not read a text the GUI thread may be changing.
    OVHTMLFullTextSearchDelegate *delegate = m_delegate;
    const QString searchString = m_searchString;
    // Without files this operation has no dependencies to wait for, so the finish is still
    // reported.
    auto finishing = OVBlockOperation::blockOperationWithBlock([delegate, searchString] {
        if (delegate)
            delegate->didFinishSearchForTerm(searchString);
    });
    QList<OVOperation::Pointer> operations;
    for (const QString &name : std::as_const(m_files)) {
        // The names come with the document: a name that leaves its folder is searched as no file.
        const QString path = OVSafePath::resolveUnder(m_inputStreamPath, name);
        auto operation = std::make_shared<OVHTMLFileSearchOperation>(m_searchString, path);
        // The operation owns its handler; a shared pointer captured there would form a cycle and
        // keep the operation alive for good.
        std::weak_ptr<OVHTMLFileSearchOperation> weakOperation = operation;
        operation->setResultHandler([weakOperation, delegate] {
            const auto searched = weakOperation.lock();
            if (searched && delegate)
                if (const std::optional<OVFullTextSearchResult> result = searched->searchResult())
                    delegate->didFindText(*result);
        });
        finishing->addDependency(operation);
        operations.append(operation);
    }
    operations.append(finishing);
    m_operationQueue->addOperations(operations, false);
}

void OVHTMLFullTextSearch::cancelSearch()
{
    m_operationQueue->cancelAllOperations();
}

void OVHTMLFullTextSearch::waitUntilFinished()
{
    m_operationQueue->waitUntilAllOperationsAreFinished();
}
