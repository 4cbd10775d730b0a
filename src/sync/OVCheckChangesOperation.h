#pragma once

#include "network/OVAsynchronousOperation.h"

#include <atomic>
#include <memory>

class OVSynchronizer;

// Asks one synchronizer whether its module changed on the server (identity service first, then
// the module's own service), without downloading anything. A failed check is kept in error() and
// counts as no change.
class OVCheckChangesOperation : public OVAsynchronousOperation
{
    Q_OBJECT
public:
    explicit OVCheckChangesOperation(std::shared_ptr<OVSynchronizer> synchronizer);

    OVSynchronizer *synchronizer() const { return m_synchronizer.get(); }
    bool hasChanges() const { return m_hasChanges.load(); }

    void main() override;
    void cancel() override;

private:
    std::shared_ptr<OVSynchronizer> m_synchronizer;
    std::atomic<bool> m_hasChanges{false};
};
