#pragma once

#include "core/OVLocked.h"
#include "documentation/search/OVQueuedModuleIndexer.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <atomic>
#include <mutex>

class DocumentVersion;

// The documentation module's indexer. A run takes the last version of every downloaded,
// searchable document that is not indexed yet, smallest first, and gives each PDF or HTML-zip
// version a create operation (its text into the index file "<fileHash>.indx" in the index folder)
// and a read operation (the file into the table). A version is marked indexed only when both
// succeeded; a failure is logged and counted on the version, which is tried again in later runs
// until it has failed three times. The index file is deleted after its read.
//
// The rows of a run are written in batches (OVIndexDatabase::Commit::WithBatch): a version read
// into the table waits until its row is committed, and only then is it marked indexed, so that a
// kill at any moment leaves no version marked without its row. The batch is committed, its
// versions marked and the context saved about once a second and at the run's end.
class OVIndexerDocumentation : public OVQueuedModuleIndexer
{
    Q_OBJECT
public:
    using OVQueuedModuleIndexer::OVQueuedModuleIndexer;

    static constexpr qint64 maximumFileSize = 80000000;

    void reset() override;
    void removeIndexEntryForVersion(DocumentVersion *version);
    bool entryExistsForVersion(DocumentVersion *version);
    // An operation that deletes the version's row, for executeRemoveIndexOperation.
    OVOperation::Pointer removeIndexOperationForVersion(DocumentVersion *version);
    static QString indexFilePathForVersion(DocumentVersion *version);

    void didStartOperation(OVIndexOperation *operation) override;
    void didFinishOperation(OVIndexOperation *operation) override;
    void didCancelOperation(OVIndexOperation *operation) override;

protected:
    QList<OVOperation::Pointer> indexOperations(const std::function<bool()> &isCancelled) override;
    void updateProgress() override;
    void finalizeIndexing() override;
    // Stops, and names the document whose extraction was running.
    void didReceiveMemoryWarning() override;

private:
    static constexpr qint64 saveIntervalMs = 1000;

    // Commits the database's batch, marks the versions whose rows it held, and saves the context.
    void saveMarks();

    // A version whose row waits in the batch, with the database's count of failed commits when
    // the row was written: a commit that failed since then took the row with it.
    struct AwaitingMark
    {
        DocumentVersion *version = nullptr;
        quint64 failedCommits = 0;
    };
    std::mutex m_marksMutex;
    QList<AwaitingMark> m_awaitingMarks;
    QElapsedTimer m_sinceSave;

    std::atomic<OVIndexOperation *> m_startedOperation{nullptr};
    // The display name of the document being extracted, for the memory-warning log line.
    OVLocked<QString> m_startedDocumentName;
};
