#pragma once

#include "core/OVBasicConcurrentOperationDelegate.h"
#include "platform/foundation/OVError.h"
#include "platform/foundation/OVOperation.h"

#include <QMutex>

#include <optional>

// The base of the older asynchronous operations: start() runs executeOperationLogic(), which
// starts the work and returns; when the work has ended the subclass sets error() if it failed and
// calls done(), from any thread. The delegate hears willFinishOperation before and operation(...,
// didFinishWithError) after the operation finishes. An operation runs once.
class OVBasicConcurrentOperation : public OVOperation
{
    Q_OBJECT
public:
    OVBasicConcurrentOperation() = default;

    void start() override;
    // Ends the operation. Only the first call counts, so a cancellation path and a completion path
    // that both end the work report the end once.
    void done();
    // The same as done(): the end of work that noticed its cancellation.
    void cancelled();

    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override { return executingOperation(); }
    bool isFinished() const override { return finishedOperation(); }

    bool executingOperation() const;
    bool finishedOperation() const;

    std::optional<OVError> error() const;
    void setError(const std::optional<OVError> &error);

    // Not owned; must outlive the operation's run or be cleared first.
    OVBasicConcurrentOperationDelegate *delegate() const;
    void setDelegate(OVBasicConcurrentOperationDelegate *delegate);

protected:
    // Starts the work; empty here.
    virtual void executeOperationLogic();

private:
    mutable QMutex m_stateMutex;
    bool m_executingOperation = false;
    bool m_finishedOperation = false;
    bool m_started = false;
    bool m_doneCalled = false;
    std::optional<OVError> m_error;
    OVBasicConcurrentOperationDelegate *m_delegate = nullptr;
};
