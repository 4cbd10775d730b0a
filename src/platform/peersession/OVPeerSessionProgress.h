#pragma once

#include <QObject>

// How far a resource has come, in bytes: the sender's and the receiver's view of one transfer.
// Belongs to the thread of the session that made it; changed() follows every step.
class OVPeerSessionProgress : public QObject
{
    Q_OBJECT
public:
    explicit OVPeerSessionProgress(qint64 totalUnitCount, QObject *parent = nullptr)
        : QObject(parent), m_total(totalUnitCount) {}

    qint64 totalUnitCount() const { return m_total; }
    qint64 completedUnitCount() const { return m_completed; }
    double fractionCompleted() const { return m_total > 0 ? double(m_completed) / double(m_total) : (m_finished ? 1.0 : 0.0); }
    bool isFinished() const { return m_finished; }

    void setCompletedUnitCount(qint64 completed)
    {
        m_completed = completed;
        Q_EMIT changed(fractionCompleted());
    }
    void finish()
    {
        m_finished = true;
        Q_EMIT changed(fractionCompleted());
    }

Q_SIGNALS:
    void changed(double fractionCompleted);

private:
    qint64 m_total = 0;
    qint64 m_completed = 0;
    bool m_finished = false;
};
