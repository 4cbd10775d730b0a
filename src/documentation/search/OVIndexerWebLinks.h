#pragma once

#include "documentation/search/OVQueuedModuleIndexer.h"

// The web links' indexer. A run takes every link not indexed yet, by name, and writes its row
// (name and comment as metadata, no content) with a read operation and a finish step that marks
// the link indexed when the row was written.
class OVIndexerWebLinks : public OVQueuedModuleIndexer
{
    Q_OBJECT
public:
    using OVQueuedModuleIndexer::OVQueuedModuleIndexer;
    void reset() override;

protected:
    QList<OVOperation::Pointer> indexOperations(const std::function<bool()> &isCancelled) override;
};
