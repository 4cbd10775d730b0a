#include "documentation/search/OVDocumentationFullTextSearch.h"

#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVExpression.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"

#include <QElapsedTimer>
#include <QSet>
#include <atomic>

namespace {
// One documentation search, run on its context's queue (a thread of the store's shared pool, so
// that a search starts no thread of its own): the matching ids, then the marks on the found
// versions, a batch at a time, made straight in the owner's context, which saves them on into the
// lists' main context (the GUI thread takes them in while the search waits). The operation reports
// its own start and end: the queue starts it where it is added, and it finishes when its block on
// the context has run.
class OVDocumentationFTSearchOperation : public OVOperation
{
public:
    OVDocumentationFTSearchOperation(QString searchText, OVManagedObjectContext *context, std::shared_ptr<OVIndexDatabase> database,
                                     std::shared_ptr<std::atomic<bool>> handedOver)
        : m_searchText(std::move(searchText)), m_context(context), m_database(std::move(database)),
          m_handedOver(std::move(handedOver))
    {
    }

    bool isAsynchronous() const override { return true; }

    void start() override
    {
        if (!beginExecuting())
            return;
        // The block keeps the operation: a queue that goes away drops its own reference.
        const std::shared_ptr<OVDocumentationFTSearchOperation> self
            = std::static_pointer_cast<OVDocumentationFTSearchOperation>(shared_from_this());
        m_context->performBlock([self] {
            self->search();
            self->finish();
        });
    }

private:
    void search()
    {
        const QString expression = OVFullTextQuery::documentationExpression(m_searchText);
        if (!m_database || expression.isEmpty() || isCancelled())
            return;
        // The first screenful is read on its own and marked and handed on at once: FTS4 hands out
        // its first rows long before it has read them all, so a result of thousands shows as
        // soon as a short one does. Then the whole result, in batches, without the first ones.
        OVError error;
        const std::optional<QStringList> first
            = m_database->matchingIds(expression, [this] { return isCancelled(); }, &error, OVDocumentationFullTextSearch::FirstBatchSize);
        if (!first) {
            OVLog::error(QStringLiteral("The documentation search failed: %1").arg(error.description()));
            return;
        }
        markAndHandOver(*first);
        if (first->size() < OVDocumentationFullTextSearch::FirstBatchSize || isCancelled())
            return;
        const std::optional<QStringList> all = m_database->matchingIds(expression, [this] { return isCancelled(); }, &error);
        if (!all) {
            OVLog::error(QStringLiteral("The documentation search failed: %1").arg(error.description()));
            return;
        }
        const QSet<QString> shown(first->cbegin(), first->cend());
        QStringList rest;
        rest.reserve(all->size());
        for (const QString &id : *all)
            if (!shown.contains(id))
                rest.append(id);
        for (qsizetype k = 0; k < rest.size() && !isCancelled(); k += OVDocumentationFullTextSearch::BatchSize)
            markAndHandOver(rest.mid(k, OVDocumentationFullTextSearch::BatchSize));
    }

    // Marks the versions of the ids (rows of eForms and web links find none and are passed over),
    // read with one fetch instead of one lookup per id; their documents are read from the
    // contexts above where those hold them (the lists' main context mostly does), the rest with
    // one more fetch. True when a version was marked.
    bool markBatch(const QStringList &slice)
    {
        // Unsaved changes need not be merged in: an id names a stored version and never changes.
        // "ovUIID IN %@", made without reading the format for each batch.
        QVariantList ids;
        ids.reserve(slice.size());
        for (const QString &id : slice)
            ids.append(id);
        OVFetchRequest versionRequest(DocumentVersion::entityName());
        versionRequest.setPredicate(OVPredicate::comparison(OVExpression::keyPath(QStringLiteral("ovUIID")), OVPredicate::Operator::In,
                                                            OVExpression::constant(QVariant(ids))));
        versionRequest.setIncludesPendingChanges(false);
        OVError error;
        const QList<OVManagedObject *> found = m_context->executeFetchRequest(versionRequest, &error);
        if (!error.title().isEmpty())
            OVLog::error(QStringLiteral("The found versions could not be read: %1").arg(error.description()));
        QList<OVManagedObject *> documents;
        documents.reserve(found.size());
        for (OVManagedObject *object : found)
            if (Document *document = static_cast<DocumentVersion *>(object)->document())
                documents.append(document);
        m_context->fulfillObjects(documents);
        bool marked = false;
        for (OVManagedObject *object : found) {
            if (isCancelled())
                return marked;
            auto *version = static_cast<DocumentVersion *>(object);
            version->setSearchResult(m_searchText);
            if (Document *document = version->document())
                document->triggerChanges();
            marked = true;
        }
        return marked;
    }

    // The first screenful goes to the lists at once; later batches at most once a hand-over
    // interval, so that the GUI thread's merge seldom holds up the search; whatever is left
    // reaches the lists with the search's end (the owner's finalizeSearch).
    void markAndHandOver(const QStringList &slice)
    {
        if (isCancelled() || slice.isEmpty() || !markBatch(slice) || isCancelled())
            return;
        if (m_handedOverAt.isValid() && m_handedOverAt.elapsed() < OVDocumentationFullTextSearch::HandOverIntervalMs)
            return;
        m_handedOverAt.start();
        OVError error;
        if (m_context->save(&error))
            m_handedOver->store(true);
        else
            OVLog::error(QStringLiteral("The search marks could not be saved: %1").arg(error.description()));
    }

    QString m_searchText;
    OVManagedObjectContext *m_context;
    std::shared_ptr<OVIndexDatabase> m_database;
    // Set once marks went into the main context: they still have to reach the file.
    std::shared_ptr<std::atomic<bool>> m_handedOver;
    // Since the last hand-over to the lists; invalid before the first.
    QElapsedTimer m_handedOverAt;
};
} // namespace

OVDocumentationFullTextSearch::OVDocumentationFullTextSearch(QObject *parent)
    : QObject(parent), m_searchQueue(std::make_unique<OVOperationQueue>())
{
    m_searchQueue->setMaxConcurrentOperationCount(1);
    m_searchQueue->setName(QStringLiteral("DocumentationSearchQueue"));
    // A search only hands its work to its context's queue: it starts where it becomes ready.
    m_searchQueue->setAsynchronousStarter([](const OVOperation::Pointer &, const std::function<void()> &start) {
        start();
        return true;
    });
    connect(m_searchQueue.get(), &OVOperationQueue::operationCountChanged, this,
            &OVDocumentationFullTextSearch::queueCountChanged, Qt::QueuedConnection);
}

OVDocumentationFullTextSearch::~OVDocumentationFullTextSearch()
{
    m_searchQueue->cancelAllOperations();
    // A running search may be handing marks to the main context, which this thread serves while
    // it waits for the search's block on the context to end.
    if (m_context)
        m_context->performBlockAndWait([] {});
    m_searchQueue->waitUntilAllOperationsAreFinished();
}

OVManagedObjectContext *OVDocumentationFullTextSearch::managedObjectContext()
{
    if (!m_context)
        m_context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
    return m_context.get();
}

void OVDocumentationFullTextSearch::start()
{
    OV_ASSERT_MAIN_THREAD();
    m_error.reset();
    OVError error;
    if (!OVFullTextQuery::acceptsSearchText(m_searchText, &error)) {
        OVLog::warning(QStringLiteral("A documentation search was refused: %1").arg(error.description()));
        m_error = error;
        if (m_delegate)
            m_delegate->didRefuseFullTextSearch(error);
        return;
    }
    m_searchQueue->addOperation(std::make_shared<OVDocumentationFTSearchOperation>(
        m_searchText, managedObjectContext(), OVIndexManager::sharedIndexManager()->indexDatabase(), m_marksInMainContext));
    if (m_delegate)
        m_delegate->didStartFullTextSearch();
}

void OVDocumentationFullTextSearch::cancel()
{
    if (m_searchQueue->operationCount() == 0)
        return;
    m_searchQueue->cancelAllOperations();
    if (m_delegate)
        m_delegate->didFinishFullTextSearch();
}

void OVDocumentationFullTextSearch::finalizeSearch()
{
    // The searches' batches went only into the main context, where the lists read them; the marks
    // are written to the file once, when the searches have ended, also when the last batch already
    // reached the main context (the search's context is empty then).
    OVManagedObjectContext *context = managedObjectContext();
    bool inMain = false;
    context->performBlockAndWait([context, &inMain] {
        if (!context->hasChanges())
            return;
        OVError error;
        if (context->save(&error))
            inMain = true;
        else
            OVLog::error(QStringLiteral("The search marks could not be saved: %1").arg(error.description()));
    });
    if (m_marksInMainContext->exchange(false) || inMain)
        OVPersistency::sharedPersistency()->saveContext();
}

void OVDocumentationFullTextSearch::queueCountChanged(int count)
{
    if (count != 0 || m_searchQueue->operationCount() != 0)
        return;
    finalizeSearch();
    if (m_delegate)
        m_delegate->didFinishFullTextSearch();
}
