#pragma once

#include "documentation/search/OVQueuedModuleIndexer.h"

// The eForms module's indexer. A run takes every eForm not indexed yet, by name, skips those not
// downloaded (they come again in the next run) and gives each a create operation (the template's
// text into "<ovUIID>.indx"), a read operation and a finish step that deletes the index file and
// marks the eForm indexed when the read succeeded.
class OVIndexerEForms : public OVQueuedModuleIndexer
{
    Q_OBJECT
public:
    using OVQueuedModuleIndexer::OVQueuedModuleIndexer;
    void reset() override;

protected:
    QList<OVOperation::Pointer> indexOperations(const std::function<bool()> &isCancelled) override;
};
