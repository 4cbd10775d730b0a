#pragma once

#include "network/OVAsynchronousOperation.h"

#include <memory>

class OVSynchronizer;

// Runs one synchronizer's whole metadata run (change check, download, parse, release id); a
// failed run leaves its error in error(). The operation finishes when the run has ended.
class OVFetchMetadataOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    explicit OVFetchMetadataOperation(std::shared_ptr<OVSynchronizer> synchronizer);

    OVSynchronizer *synchronizer() const { return m_synchronizer.get(); }

    void main() override;
    void cancel() override;

private:
    std::shared_ptr<OVSynchronizer> m_synchronizer;
};
