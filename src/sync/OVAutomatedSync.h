#pragma once

#include "sync/OVAutomatedTask.h"

#include <QDateTime>
#include <QString>

// An automated task that starts the synchronisation of one registered module (by its name)
// through the one synchronisation controller, when the controller can synchronise and the last
// run did not end cancelled or failed less than pauseInSeconds ago (measured from that end and
// from this task's own last start). A task made without a name never starts anything.
//
// GUI thread, like its base.
class OVAutomatedSync : public OVAutomatedTask
{
    Q_OBJECT
public:
    // No name and no timer.
    explicit OVAutomatedSync(QObject *parent = nullptr);
    // Stores the name and starts the timer at once.
    explicit OVAutomatedSync(const QString &synchronizerName, QObject *parent = nullptr);

    QString synchronizerName() const { return m_synchronizerName; }
    void setSynchronizerName(const QString &name) { m_synchronizerName = name; }
    QDateTime lastStarted() const { return m_lastStarted; }
    void setLastStarted(const QDateTime &time) { m_lastStarted = time; }
    double pauseInSeconds() const { return m_pauseInSeconds; }
    void setPauseInSeconds(double seconds) { m_pauseInSeconds = seconds; }

    bool canPerformTask() override;
    void startTask() override;

private:
    QString m_synchronizerName;
    QDateTime m_lastStarted;
    double m_pauseInSeconds = 300.0;
};
