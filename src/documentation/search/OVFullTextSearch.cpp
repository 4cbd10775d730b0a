#include "documentation/search/OVFullTextSearch.h"

#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "model/OVIndexItem.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVBlockOperation.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObject.h"
#include "platform/store/OVFetchRequest.h"
#include "platform/store/OVManagedObjectContext.h"
#include "platform/store/OVPredicate.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// One search of a kind: the matching ids, then the marks on the items of that entity.
class OVSearchOperation : public OVOperation
{
public:
    OVSearchOperation(QString searchText, QString indexType)
        : m_searchText(std::move(searchText)), m_indexType(std::move(indexType))
    {
    }

    void main() override
    {
        const std::shared_ptr<OVIndexDatabase> database = OVIndexManager::sharedIndexManager()->indexDatabase();
        const QString expression = OVFullTextQuery::prefixPhrase(m_searchText);
        if (!database || expression.isEmpty() || isCancelled())
            return;
        OVError error;
        const std::optional<QStringList> matches = database->matchingIdsOfKind(m_indexType, expression, [this] { return isCancelled(); }, &error);
        if (!matches) {
            OVLog::error(QStringLiteral("The full-text search failed: %1").arg(error.description()));
            return;
        }
        std::unique_ptr<OVManagedObjectContext> context = OVPersistency::sharedPersistency()->createChildManagedObjectContext();
        OVManagedObjectContext *raw = context.get();
        raw->performBlockAndWait([this, raw, &matches] {
            // One fetch per batch of ids instead of one per id; an id names a stored item and never
            // changes, so unsaved changes need not be merged in.
            constexpr qsizetype batchSize = 500;
            for (qsizetype position = 0; position < matches->size() && !isCancelled(); position += batchSize) {
                OVFetchRequest request(m_indexType);
                request.setPredicate(OVPredicate::predicateWithFormat(QStringLiteral("ovUIID IN %@"), {QVariant(matches->mid(position, batchSize))}));
                request.setIncludesPendingChanges(false);
                OVError fetchError;
                const QList<OVManagedObject *> found = raw->executeFetchRequest(request, &fetchError);
                if (!fetchError.title().isEmpty()) {
                    OVLog::error(QStringLiteral("The found items could not be read: %1").arg(fetchError.description()));
                    break;
                }
                for (OVManagedObject *object : found)
                    if (auto *item = dynamic_cast<OVIndexItem *>(object))
                        item->setSearchResult(m_searchText);
            }
            OVError saveError;
            if (!isCancelled() && raw->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(raw, &saveError))
                OVLog::error(QStringLiteral("The search marks could not be saved: %1").arg(saveError.description()));
        });
    }

private:
    QString m_searchText;
    QString m_indexType;
};

// One search at a time, in the order they were asked for: a search replaced by a newer one
// (a further key typed) is cancelled but may still be writing its marks, and the newer one's
// marks must come after them. The queue is never freed: searches may end after the last owner.
OVOperationQueue *fullTextSearchQueue()
{
    static OVOperationQueue *queue = [] {
        auto *made = new OVOperationQueue();
        made->setName(QStringLiteral("FullTextSearchQueue"));
        made->setMaxConcurrentOperationCount(1);
        return made;
    }();
    return queue;
}
} // namespace

OVFullTextSearch::OVFullTextSearch(const QString &searchText, const QString &indexType, QObject *parent)
    : QObject(parent), m_searchText(searchText), m_indexType(indexType)
{
}

// Cancelled, not waited for: a running search may be saving its marks into the main context,
// which only the GUI thread serves, and a wait here, on that thread, would never end.
OVFullTextSearch::~OVFullTextSearch()
{
    cancelOperations();
}

void OVFullTextSearch::cancelOperations()
{
    for (const std::weak_ptr<OVOperation> &held : std::as_const(m_operations))
        if (const std::shared_ptr<OVOperation> operation = held.lock())
            operation->cancel();
    m_operations.clear();
}

void OVFullTextSearch::searchWithCompletionHandler(CompletionHandler completion)
{
    m_completion = std::move(completion);
    m_error.reset();
    OVError error;
    if (!OVFullTextQuery::acceptsSearchText(m_searchText, &error)) {
        // Refused before it reaches the index; the search ends as one that found nothing, and
        // error() says why.
        OVLog::warning(QStringLiteral("A full-text search was refused: %1").arg(error.description()));
        m_error = error;
        QPointer<OVFullTextSearch> self(this);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            if (self && self->m_completion)
                self->m_completion(false);
        }, Qt::QueuedConnection);
        return;
    }
    auto search = std::make_shared<OVSearchOperation>(m_searchText, m_indexType);
    QPointer<OVFullTextSearch> self(this);
    auto final = OVBlockOperation::blockOperationWithBlock([self] {
        // The screens stop their activity indicator in the completion: deliver it on the GUI thread.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self] {
            if (self && self->m_completion)
                self->m_completion(false);
        }, Qt::QueuedConnection);
    });
    final->addDependency(search);
    m_operations = {search, final};
    fullTextSearchQueue()->addOperations({search, final});
}

void OVFullTextSearch::cancel()
{
    cancelOperations();
    if (m_completion)
        m_completion(true);
}
