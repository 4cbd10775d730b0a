#include "documentation/search/OVDocumentationFullTextSearch.h"

#include "documentation/search/OVFullTextQuery.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "model/OVPersistency.h"
#include "platform/foundation/OVMainThread.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

namespace {
// One documentation search: the matching ids, then the marks on the found versions.
class OVDocumentationFTSearchOperation : public OVOperation
{
public:
    OVDocumentationFTSearchOperation(QString searchText, OVManagedObjectContext *context,
                                     std::shared_ptr<OVIndexDatabase> database)
        : m_searchText(std::move(searchText)), m_context(context), m_database(std::move(database))
    {
    }

    void main() override
    {
        const QString expression = OVFullTextQuery::documentationExpression(m_searchText);
        if (!m_database || expression.isEmpty() || isCancelled())
            return;
        OVError error;
        const std::optional<QStringList> ids = m_database->matchingIds(expression, [this] { return isCancelled(); }, &error);
        if (!ids) {
            OVLog::error(QStringLiteral("The documentation search failed: %1").arg(error.description()));
            return;
        }
        // The marks go through a context of the search's own, saved into the owner's context every
        // twenty versions, so a long result list shows up in the lists while it is being marked.
        OVManagedObjectContext updating(OVManagedObjectContext::PrivateQueueConcurrencyType);
        updating.setParentContext(m_context);
        updating.performBlockAndWait([this, &ids, &updating] {
            for (int i = 0; i < ids->size(); ++i) {
                if (isCancelled())
                    return;
                // Rows of eForms and web links find no version and are passed over.
                if (DocumentVersion *version = CoreDataHelper::versionByOVUIID(ids->at(i), &updating)) {
                    version->setSearchResult(m_searchText);
                    if (Document *document = version->document())
                        document->triggerChanges();
                }
                if (i % 20 == 1)
                    saveUpdatingContext(updating);
            }
            saveUpdatingContext(updating);
        });
    }

private:
    void saveUpdatingContext(OVManagedObjectContext &updating)
    {
        if (!updating.hasChanges())
            return;
        OVError error;
        if (!updating.save(&error))
            OVLog::error(QStringLiteral("The search marks could not be saved: %1").arg(error.description()));
    }

private:
    QString m_searchText;
    OVManagedObjectContext *m_context;
    std::shared_ptr<OVIndexDatabase> m_database;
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
    m_searchQueue->addOperation(std::make_shared<OVDocumentationFTSearchOperation>(
        m_searchText, managedObjectContext(), OVIndexManager::sharedIndexManager()->indexDatabase()));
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
    OVManagedObjectContext *context = managedObjectContext();
    context->performBlockAndWait([context] {
        OVError error;
        if (context->hasChanges() && !OVPersistency::sharedPersistency()->saveChildContext(context, &error))
            OVLog::error(QStringLiteral("The search marks could not be saved: %1").arg(error.description()));
    });
}

void OVDocumentationFullTextSearch::queueCountChanged(int count)
{
    if (count != 0 || m_searchQueue->operationCount() != 0)
        return;
    finalizeSearch();
    if (m_delegate)
        m_delegate->didFinishFullTextSearch();
}
