/*
 * Holds what a synchronisation run shows to observers and leaves the run itself to subclasses,
 * which can override canSynchronize, activate and stop. State, progress and the two reports
 * announce their changes by signal; error, warning and delegate are plain stored values that
 * notify nobody. activate puts a module back to its waiting state before a new run.
 */
#pragma once

#include "core/module/OVSyncState.h"
#include "platform/foundation/OVError.h"

#include <QObject>
#include <QString>
#include <optional>

class OVSynchronizeModuleDelegate;

// Base of every synchronisation module: its state, progress and report lines, observable through
// the change signals, and the delegate told when a run ends.
class OVSynchronizeModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int syncState READ syncState NOTIFY syncStateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(QString secondaryReport READ secondaryReport NOTIFY secondaryReportChanged)
public:
    explicit OVSynchronizeModule(QObject *parent = nullptr);

    int syncState() const { return m_syncState; }
    void setSyncState(int state);
    double progress() const { return m_progress; }
    void setProgress(double progress);
    QString report() const { return m_report; }
    void setReport(const QString &report);
    QString secondaryReport() const { return m_secondaryReport; }
    void setSecondaryReport(const QString &report);
    const std::optional<OVError> &error() const { return m_error; }
    // Emits nothing, so set the error before the state change that makes observers read it.
    void setError(const std::optional<OVError> &error) { m_error = error; }
    const std::optional<OVError> &warning() const { return m_warning; }
    void setWarning(const std::optional<OVError> &warning) { m_warning = warning; }
    OVSynchronizeModuleDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVSynchronizeModuleDelegate *delegate) { m_delegate = delegate; }

    bool canSynchronizeState() const { return m_canSynchronizeState; }
    void setCanSynchronizeState(bool value) { m_canSynchronizeState = value; }
    virtual bool canSynchronize() const { return !m_canSynchronizeState; }
    // Back to waiting: progress 0, "waiting for synchronization", no error or warning.
    virtual void activate();
    // The base has no work to interrupt and leaves the state as it is.
    virtual void stop() {}

Q_SIGNALS:
    // Carries the earlier state too, because syncState() already returns the new one when this is
    // emitted.
    void syncStateChanged(int oldState, int newState);
    void progressChanged(double progress);
    void reportChanged(const QString &report);
    void secondaryReportChanged(const QString &report);

private:
    int m_syncState = OVSyncStateNone;
    double m_progress = 0;
    QString m_report;
    QString m_secondaryReport;
    std::optional<OVError> m_error;
    std::optional<OVError> m_warning;
    // Not owned: this class never deletes it, so the delegate has to stay alive for as long as it
    // is set here and used.
    OVSynchronizeModuleDelegate *m_delegate = nullptr;
    bool m_canSynchronizeState = false;
};
