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
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSet>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {
// Tells the search's worker when the GUI thread has taken a hand-over into the main context.
struct OVDocumentationSearchHandOvers
{
    std::mutex mutex;
    std::condition_variable taken;
    int count = 0;

    void noteTaken()
    {
        {
            std::lock_guard<std::mutex> g(mutex);
            ++count;
        }
        taken.notify_all();
    }
};

// One documentation search: the matching ids, then the marks on the found versions, a batch at a
// time, made straight in the owner's context and handed on (publish) to the lists' main context.
class OVDocumentationFTSearchOperation : public OVOperation
{
public:
    OVDocumentationFTSearchOperation(QString searchText, OVManagedObjectContext *context, std::shared_ptr<OVIndexDatabase> database,
                                     std::function<void(bool)> publish, std::shared_ptr<OVDocumentationSearchHandOvers> handOvers)
        : m_searchText(std::move(searchText)), m_context(context), m_database(std::move(database)), m_publish(std::move(publish)),
          m_handOvers(std::move(handOvers))
    {
    }

    void main() override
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
        if (markAndPublish(*first))
            waitForFirstHandOver();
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
            markAndPublish(rest.mid(k, OVDocumentationFullTextSearch::BatchSize));
    }

private:
    // Marks the versions of the ids (rows of eForms and web links find none and are passed over),
    // read with one fetch instead of one lookup per id; their documents are read from the
    // contexts above where those hold them (the lists' main context mostly does), the rest with
    // one more fetch. True when a version was marked.
    bool markBatch(const QStringList &slice)
    {
        // Unsaved changes need not be merged in: an id names a stored version and never changes.
        OVFetchRequest versionRequest(DocumentVersion::entityName());
        versionRequest.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("ovUIID IN %@"), {QVariant(slice)}));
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

    // The marks are made in the owner's context on its queue, which the GUI thread's hand-over
    // into the main context waits for: a batch holds it only while it is marked. True when the
    // batch was handed on.
    bool markAndPublish(const QStringList &slice)
    {
        if (isCancelled() || slice.isEmpty())
            return false;
        bool marked = false;
        m_context->performBlockAndWait([this, &slice, &marked] { marked = markBatch(slice); });
        // The first screenful goes to the lists at once; later batches at most once a hand-over
        // interval, so that the GUI thread's merge meets the search's own work seldom; whatever
        // is left reaches the lists with the search's end.
        if (!marked || isCancelled() || !m_publish)
            return false;
        if (m_published.isValid() && m_published.elapsed() < OVDocumentationFullTextSearch::HandOverIntervalMs)
            return false;
        m_published.start();
        m_publish(false);
        return true;
    }

    // The first screenful reaches the lists on its own: the next batch waits until the GUI thread
    // has taken it (or the search is cancelled; a GUI thread that doesn't come within a while
    // gets it with the next hand-over).
    void waitForFirstHandOver()
    {
        if (!m_handOvers)
            return;
        QElapsedTimer waited;
        waited.start();
        std::unique_lock<std::mutex> lk(m_handOvers->mutex);
        while (m_handOvers->count == 0 && !isCancelled() && waited.elapsed() < 2000)
            m_handOvers->taken.wait_for(lk, std::chrono::milliseconds(10));
    }

    QString m_searchText;
    OVManagedObjectContext *m_context;
    std::shared_ptr<OVIndexDatabase> m_database;
    std::function<void(bool)> m_publish;
    std::shared_ptr<OVDocumentationSearchHandOvers> m_handOvers;
    // Since the last hand-over to the lists; invalid before the first.
    QElapsedTimer m_published;
};
} // namespace

OVDocumentationFullTextSearch::OVDocumentationFullTextSearch(QObject *parent)
    : QObject(parent), m_searchQueue(std::make_unique<OVOperationQueue>())
{
    m_searchQueue->setMaxConcurrentOperationCount(1);
    m_searchQueue->setName(QStringLiteral("DocumentationSearchQueue"));
    connect(m_searchQueue.get(), &OVOperationQueue::operationCountChanged, this,
            &OVDocumentationFullTextSearch::queueCountChanged, Qt::QueuedConnection);
}

OVDocumentationFullTextSearch::~OVDocumentationFullTextSearch()
{
    m_searchQueue->cancelAllOperations();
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
    // Each marked batch reaches the main context on the GUI thread, where the lists read it; the
    // operation never waits for that, so a search that goes away waits for no GUI work.
    QPointer<OVDocumentationFullTextSearch> self(this);
    auto handOvers = std::make_shared<OVDocumentationSearchHandOvers>();
    auto publish = [self, handOvers](bool toStore) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [self, toStore, handOvers] {
                if (self)
                    self->finalizeSearch(toStore);
                handOvers->noteTaken();
            },
            Qt::QueuedConnection);
    };
    m_searchQueue->addOperation(std::make_shared<OVDocumentationFTSearchOperation>(
        m_searchText, managedObjectContext(), OVIndexManager::sharedIndexManager()->indexDatabase(), std::move(publish),
        std::move(handOvers)));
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

void OVDocumentationFullTextSearch::finalizeSearch(bool toStore)
{
    // A batch on its way goes only into the main context, where the lists read it; the marks are
    // written to the file once, when the search has ended, also when the last batch already
    // reached the main context on its way (the search's context is empty then).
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
    m_marksInMainContext = m_marksInMainContext || inMain;
    if (toStore && m_marksInMainContext) {
        m_marksInMainContext = false;
        OVPersistency::sharedPersistency()->saveContext();
    }
}

void OVDocumentationFullTextSearch::queueCountChanged(int count)
{
    if (count != 0 || m_searchQueue->operationCount() != 0)
        return;
    finalizeSearch(true);
    if (m_delegate)
        m_delegate->didFinishFullTextSearch();
}
