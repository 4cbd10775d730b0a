#pragma once

#include "platform/foundation/OVError.h"
#include "platform/foundation/OVOperation.h"

#include <QDateTime>
#include <QMutex>
#include <optional>

// The base of every asynchronous operation: the queue starts it, its work ends later on another
// thread, and it says by itself when it is executing and when it has finished. Subclasses
// override main() and end their work with finish() (or setExecuting(false) and setFinished(true)).
class OVAsynchronousOperation : public OVOperation
{
    Q_OBJECT
public:
    OVAsynchronousOperation() = default;

    bool isAsynchronous() const override { return true; }
    bool isExecuting() const override;
    bool isFinished() const override;
    // Both announce "isExecuting" / "isFinished" before and after the change, also when the value
    // stays the same, and never while the state lock is held.
    void setExecuting(bool executing);
    void setFinished(bool finished);

    void start() override;
    // Subclasses must override it.
    void main() override;
    // Ends an executing operation: executing off, then finished on. Nothing on an idle operation.
    virtual void finish();

    virtual std::optional<OVError> error() const;
    virtual void setError(const std::optional<OVError> &error);
    virtual std::optional<QDateTime> startTime() const;
    virtual void setStartTime(const std::optional<QDateTime> &time);
    virtual std::optional<QDateTime> endTime() const;
    virtual void setEndTime(const std::optional<QDateTime> &time);

private:
    mutable QMutex m_stateLock;
    bool m_executing = false;
    bool m_finished = false;
    // The results are written by the thread of the step that sets them and read after completion.
    mutable QMutex m_valuesLock;
    std::optional<OVError> m_error;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
};
