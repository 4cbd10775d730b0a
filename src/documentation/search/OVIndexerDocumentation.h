#pragma once

#include "core/OVLocked.h"
#include "documentation/search/OVQueuedModuleIndexer.h"

#include <QPointer>
#include <atomic>

class DocumentVersion;

// The documentation module's indexer. A run takes the last version of every downloaded,
// searchable document that is not indexed yet, smallest first, and gives each PDF or HTML-zip
// version a create operation (its text into the index file "<fileHash>.indx" in the index folder)
// and a read operation (the file into the table). A version is marked indexed only when both
// succeeded; a failure is logged and counted on the version, which is tried again in later runs
// until it has failed three times. The index file is deleted after its read.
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
    std::atomic<OVIndexOperation *> m_startedOperation{nullptr};
    // The display name of the document being extracted, for the memory-warning log line.
    OVLocked<QString> m_startedDocumentName;
};
