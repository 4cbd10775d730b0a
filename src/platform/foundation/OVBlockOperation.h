#pragma once

#include "platform/foundation/OVOperation.h"

#include <QList>

#include <functional>
#include <memory>

// An operation that runs one or more functions, one after the other, and finishes when the last
// has returned. Functions added after the operation started are not run.
class OVBlockOperation : public OVOperation
{
    Q_OBJECT
public:
    OVBlockOperation() = default;
    static std::shared_ptr<OVBlockOperation> blockOperationWithBlock(std::function<void()> block);

    void addExecutionBlock(std::function<void()> block);
    QList<std::function<void()>> executionBlocks() const;

    void main() override;

private:
    mutable std::mutex m_blocksMutex;
    QList<std::function<void()>> m_blocks;
};
