/*
 * Keeps a mutex-guarded list of functions and, when main() runs, calls a snapshot of it in the
 * order of adding.
 */
#include "platform/foundation/OVBlockOperation.h"


std::shared_ptr<OVBlockOperation> OVBlockOperation::blockOperationWithBlock(std::function<void()> block)
{
    auto operation = std::make_shared<OVBlockOperation>();
    operation->addExecutionBlock(std::move(block));
    return operation;
}

void OVBlockOperation::addExecutionBlock(std::function<void()> block)
{
    if (!block || isExecuting() || isFinished())
        return;
    std::lock_guard lock(m_blocksMutex);
    m_blocks.append(std::move(block));
}

QList<std::function<void()>> OVBlockOperation::executionBlocks() const
{
    std::lock_guard lock(m_blocksMutex);
    return m_blocks;
}

void OVBlockOperation::main()
{
    // The copy is taken under the lock and run without it, so a block may call executionBlocks()
    // without deadlocking.
    const QList<std::function<void()>> blocks = executionBlocks();
    for (const auto &block : blocks)
        block();
}
