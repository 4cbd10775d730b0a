/*
 * Stores the observable values of a synchronisation run and signals real changes only; each
 * signalling setter stores before it emits, so a directly connected slot already reads the new
 * value.
 */
#include "core/module/OVSynchronizeModule.h"

OVSynchronizeModule::OVSynchronizeModule(QObject *parent) : QObject(parent) {}

void OVSynchronizeModule::setSyncState(int state)
{
    if (m_syncState == state)
        return;
    const int old = m_syncState;
    m_syncState = state;
    Q_EMIT syncStateChanged(old, state);
}

void OVSynchronizeModule::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged(progress);
}

void OVSynchronizeModule::setReport(const QString &report)
{
    if (m_report == report)
        return;
    m_report = report;
    Q_EMIT reportChanged(report);
}

void OVSynchronizeModule::setSecondaryReport(const QString &report)
{
    if (m_secondaryReport == report)
        return;
    m_secondaryReport = report;
    Q_EMIT secondaryReportChanged(report);
}

void OVSynchronizeModule::activate()
{
    setProgress(0);
    setReport(QStringLiteral("waiting for synchronization"));
    setSecondaryReport(QString());
    m_error.reset();
    m_warning.reset();
    // Comes last so that a slot on syncStateChanged finds progress, reports and errors already
    // reset; a module already waiting emits no state change.
    setSyncState(OVSyncStateWaiting);
}
