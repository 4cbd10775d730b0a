/*
 * Lists a create and a read operation for each version to index, then turns finished reads into
 * indexed marks. The base class runs the list one operation at a time and reports back through the
 * delegate methods. A read that succeeded only adds its version to m_awaitingMarks; saveMarks
 * later commits the database batch, marks those versions and saves the context. That order, commit
 * before mark, is what the callbacks here keep. Cancelling and finalizing both pass through
 * saveMarks, so finished reads are not left waiting.
 */
#include "documentation/search/OVIndexerDocumentation.h"

#include "core/OVPathUtilities.h"
#include "documentation/search/OVCreateHTMLZipIndexOperation.h"
#include "documentation/search/OVCreatePDFIndexOperation.h"
#include "documentation/search/OVIndexDatabase.h"
#include "documentation/search/OVIndexManager.h"
#include "documentation/search/OVReadIndexOperation.h"
#include "documentation/search/OVRemoveVersionIndexOperation.h"
#include "model/CoreDataHelper.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/foundation/OVOperationQueue.h"
#include "platform/logging/OVLog.h"
#include "platform/store/OVManagedObjectContext.h"

#include <QFile>
#include <QFileInfo>
#include <unistd.h>

// An empty result means that the file name was refused. The reason is logged here, and callers
// must test for it, as indexOperations does by passing over the version.
QString OVIndexerDocumentation::indexFilePathForVersion(DocumentVersion *version)
{
    OVError error;
    const QString path = OVSafePath::childPath(OVPathUtilities::orvantaIndexFolderPath(),
                                               version->fileHash() + QStringLiteral(".indx"), &error);
    if (path.isEmpty())
        OVLog::error(QStringLiteral("Refused the index file name of a document version: %1").arg(error.description()));
    return path;
}

QList<OVOperation::Pointer> OVIndexerDocumentation::indexOperations(const std::function<bool()> &isCancelled)
{
    QList<OVOperation::Pointer> operations;
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    for (Document *document : CoreDataHelper::documentsToBeIndexedInContext(managedObjectContext())) {
        // The list built so far is still returned; prepareFinished drops it when the run was
        // cancelled.
        if (isCancelled())
            break;
        DocumentVersion *version = document->lastVersion();
        if (!version)
            continue;
        // Only a file that exists and is over the limit is passed over: 80000000 bytes still go
        // through, 80000001 do not. A missing file goes on to the create operation.
        const QFileInfo file(version->filePath());
        if (file.exists() && file.size() > maximumFileSize)
            continue;
        const QString indexPath = indexFilePathForVersion(version);
        if (indexPath.isEmpty())
            continue;
        std::shared_ptr<OVIndexOperation> create;
        if (document->isPDF())
            create = std::make_shared<OVCreatePDFIndexOperation>(version);
        else if (document->appType().compare(QStringLiteral("htmlzip"), Qt::CaseInsensitive) == 0)
            create = std::make_shared<OVCreateHTMLZipIndexOperation>(version);
        else
            continue;
        // An index file left by an interrupted run is not trusted: the create operation replaces it.
        create->setIndexFilePath(indexPath);
        create->setDelegate(this);
        create->setName(document->displayName());
        auto read = std::make_shared<OVReadIndexOperation>(version);
        read->setIndexFilePath(indexPath);
        read->setIndexDatabase(database);
        read->setCommit(OVIndexDatabase::Commit::WithBatch);
        read->setDelegate(this);
        // The read waits until the create operation is done with the index file they share.
        read->addDependency(create);
        // Each version adds exactly two operations; updateProgress halves its counts on that
        // ground.
        operations.append(create);
        operations.append(read);
    }
    return operations;
}

void OVIndexerDocumentation::didStartOperation(OVIndexOperation *operation)
{
    // Reads are not recorded, so m_startedOperation stands for a running text extraction.
    if (dynamic_cast<OVCreateIndexOperation *>(operation)) {
        // The name is set before the pointer, so that whoever finds the pointer set also finds the
        // name that belongs to it.
        m_startedDocumentName.setValue(operation->name());
        m_startedOperation = operation;
    }
}

void OVIndexerDocumentation::didFinishOperation(OVIndexOperation *operation)
{
    if (auto *read = dynamic_cast<OVReadIndexOperation *>(operation)) {
        auto *version = static_cast<DocumentVersion *>(read->object());
        // The create operation's error reaches the read too: without its text there is no file.
        bool saveDue = false;
        if (!read->error().has_value()) {
            const std::shared_ptr<OVIndexDatabase> database = read->indexDatabase();
            std::lock_guard<std::mutex> lock(m_marksMutex);
            // The failure count is kept with the version so that saveMarks can tell whether the
            // row survived. Noted at 2 and compared at 3, the row was rolled back and the version
            // stays unmarked.
            m_awaitingMarks.append({version, database ? database->failedCommitCount() : 0});
            // The timer is invalid before the first save, so the first successful read saves at
            // once. After that, reads ending 300, 700 and 1000 ms after a save leave the first two
            // waiting and make the third save.
            saveDue = !m_sinceSave.isValid() || m_sinceSave.elapsed() >= saveIntervalMs;
        } else {
            // A failed version is not marked, and its count of tries goes up by one.
            version->setIsIndexed(false);
            version->setIndexingStarted(version->indexingStarted().toInt() + 1);
            if (Document *document = version->document())
                document->triggerChanges();
        }
        // saveMarks locks m_marksMutex itself, so it is called only after the lock above is
        // released; calling it inside would deadlock. The index file is deleted after success and
        // failure alike.
        if (saveDue || indexQueue()->operationCount() <= 1)
            saveMarks();
        ::unlink(QFile::encodeName(read->indexFilePath()).constData());
    }
    if (operation == m_startedOperation) {
        if (operation->error()) {
            auto *version = static_cast<DocumentVersion *>(operation->object());
            const QString name = version->document() ? version->document()->displayName() : version->fileName();
            OVLog::error(QStringLiteral("Error on indexing document: %1 (%2)").arg(name, operation->error()->description()));
        }
        m_startedOperation = nullptr;
    }
    // The base call comes last because it counts the operation and may finalize the run, and
    // finalizing must already find this read's mark in the list.
    OVQueuedModuleIndexer::didFinishOperation(operation);
}

void OVIndexerDocumentation::saveMarks()
{
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    if (database) {
        OVError error;
        // The commit comes before any mark: a mark saved first could outlive a row that was never
        // written.
        if (!database->commitPendingEntries(&error))
            OVLog::error(QStringLiteral("The index rows could not be committed: %1").arg(error.description()));
    }
    // Read after the commit, so that a failure of this very commit also shows up as a difference
    // in the marks below.
    const quint64 failedCommits = database ? database->failedCommitCount() : 0;
    QList<AwaitingMark> marks;
    {
        std::lock_guard<std::mutex> lock(m_marksMutex);
        // Swapping empties the shared list under a short lock; the wait for the context's queue
        // below then runs without holding it.
        marks.swap(m_awaitingMarks);
        m_sinceSave.start();
    }
    if (!marks.isEmpty()) {
        managedObjectContext()->performBlockAndWait([&marks, database, failedCommits] {
            for (const AwaitingMark &mark : std::as_const(marks)) {
                // A rolled-back batch took the row: the version is read again in the next run.
                if (!database || mark.failedCommits != failedCommits)
                    continue;
                mark.version->setIsIndexed(true);
                if (Document *document = mark.version->document())
                    document->triggerChanges();
            }
        });
    }
    saveContext();
}

void OVIndexerDocumentation::didCancelOperation(OVIndexOperation *operation)
{
    // Reads that ended before the cancellation keep their rows and get their marks now.
    saveMarks();
    if (operation == m_startedOperation)
        m_startedOperation = nullptr;
}

// Estimates progress from the table's row count instead of the operation count. With 20
// operations, 8 finished and 4 rows, the denominator is 10 + (4 - 4) = 10 and the progress 0.4.
// Rows from earlier runs count on both sides: 100 more give 104 / 110, about 0.95.
void OVIndexerDocumentation::updateProgress()
{
    const int initial = initialOperationCount();
    if (initial < 1)
        return;
    const double entries = double(OVIndexManager::sharedIndexManager()->indexEntriesCount());
    const double denominator = initial / 2.0 + (entries - finishedOperationCount() / 2);
    if (denominator > 0)
        setIndexProgress(qBound(0.0, entries / denominator, 1.0));
}

void OVIndexerDocumentation::finalizeIndexing()
{
    // The last batch is committed and marked before the base reports the run as finished.
    saveMarks();
    OVQueuedModuleIndexer::finalizeIndexing();
}

void OVIndexerDocumentation::didReceiveMemoryWarning()
{
    OVQueuedModuleIndexer::didReceiveMemoryWarning();
    // The exchange reads and clears the pointer in one step, and the operation itself is not
    // touched: the log line uses the name kept at its start.
    if (m_startedOperation.exchange(nullptr))
        OVLog::info(QStringLiteral("Memory warning during indexing of document: %1").arg(m_startedDocumentName.value()));
}

OVOperation::Pointer OVIndexerDocumentation::removeIndexOperationForVersion(DocumentVersion *version)
{
    auto operation = std::make_shared<OVRemoveVersionIndexOperation>(version);
    operation->setIndexDatabase(indexDatabase());
    return operation;
}

void OVIndexerDocumentation::reset()
{
    // Stopping comes first because it saves the marks still waiting; done after the reset, it
    // would mark versions as indexed again.
    stopIndexing();
    markInFreshContext([](OVManagedObjectContext *context) {
        for (OVManagedObject *object : context->fetchObjectsForEntityName(Document::entityName())) {
            auto *document = static_cast<Document *>(object);
            if (DocumentVersion *version = document->lastVersion()) {
                version->setIsIndexed(false);
                // Clearing the count of tries lets versions that failed before be tried again.
                version->setIndexingStarted(0);
                document->triggerChanges();
            }
        }
    });
}

void OVIndexerDocumentation::removeIndexEntryForVersion(DocumentVersion *version)
{
    if (const std::shared_ptr<OVIndexDatabase> database = indexDatabase())
        database->removeEntry(version->ovUIID());
}

bool OVIndexerDocumentation::entryExistsForVersion(DocumentVersion *version)
{
    const std::shared_ptr<OVIndexDatabase> database = indexDatabase();
    // False covers three cases: no database, no answer from it, and no row.
    return database && database->entryExists(version->ovUIID()).value_or(false);
}
