#pragma once

#include "core/OVLocked.h"
#include "module/OVSyncState.h"
#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <optional>

class OVSynchronizeModuleDelegate;

// Base of every synchronisation module: one object per kind of content, which a run activates,
// starts and, when asked, stops. It holds what the module reports while it works (state,
// progress, weight in a run's overall progress, two report lines, error and warning); observers
// follow the change signals, which are emitted on the thread that made the change.
//
// Any thread may read and change the fields; the report lines, error and warning are swapped
// under their own lock so a reader never sees half a value. The delegate is not owned.
//
// A subclass overrides synchronize() (set Synchronizing, work, set Finished or Failed with
// error(), then tell the delegate synchronizeDidSynchWithError) and stop() (end the work, set
// Cancelled, tell the delegate). Modules that keep a release id name their key in
// recentModuleReleaseIDAttributeName(); it is removed on logout and when the test/productive
// server switch changes.
class OVSynchronizeModule : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int syncState READ syncState NOTIFY syncStateChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(QString report READ report NOTIFY reportChanged)
    Q_PROPERTY(QString secondaryReport READ secondaryReport NOTIFY secondaryReportChanged)
    Q_PROPERTY(double itemProgress READ itemProgress NOTIFY itemProgressChanged)
public:
    explicit OVSynchronizeModule(QObject *parent = nullptr);
    ~OVSynchronizeModule() override;

    // The module's name in a run: its class name (a module may answer another one).
    virtual QString name() const;

    int syncState() const { return m_syncState.load(); }
    void setSyncState(int state);
    double progress() const { return m_progress.load(); }
    void setProgress(double progress);
    // The module's weight in the overall progress of a run; 1 unless the module sets more.
    double totalDuration() const { return m_totalDuration.load(); }
    void setTotalDuration(double weight) { m_totalDuration.store(weight); }
    double itemProgress() const { return m_itemProgress.load(); }
    void setItemProgress(double progress);
    QString report() const { return m_report.value(); }
    void setReport(const QString &report);
    QString secondaryReport() const { return m_secondaryReport.value(); }
    void setSecondaryReport(const QString &report);
    std::optional<OVError> error() const { return m_error.value(); }
    void setError(const std::optional<OVError> &error) { m_error.setValue(error); }
    std::optional<OVError> warning() const { return m_warning.value(); }
    void setWarning(const std::optional<OVError> &warning) { m_warning.setValue(warning); }
    OVSynchronizeModuleDelegate *delegate() const { return m_delegate.load(); }
    void setDelegate(OVSynchronizeModuleDelegate *delegate) { m_delegate.store(delegate); }

    // The preference key of the module's release id.
    virtual QString recentModuleReleaseIDAttributeName() const;

    // Running (state Synchronizing) comes first, then missing credentials, else ready.
    virtual OVCanSyncState canSynchronizeState() const;
    virtual bool canSynchronize() const { return canSynchronizeState() == OVCanSyncStateReady; }
    virtual bool canResume() const { return syncState() != OVSyncStateSynchronizing; }
    virtual bool canStop() const { return syncState() == OVSyncStateSynchronizing; }

    // Ready for a run: progress 0, "waiting for synchronization", no error or warning, Waiting.
    virtual void activate();
    virtual void synchronize() {}
    virtual void resume() {}
    virtual void stop() {}

    // Removes the stored release id, so the next synchronisation asks for all content.
    virtual void resetReleaseID();

    // The second generation's server-status check asks every module whether its content changed:
    // the module's change-check request (none: the module has nothing to tell), and what the
    // answer says, as new-content counts of the server status by their names (for example
    // "newContentLibrary"). A module leaves out what the answer does not tell.
    virtual std::optional<OVURLRequest> statusCheckRequest() { return std::nullopt; }
    virtual void takeStatusCheckAnswer(const std::optional<QByteArray> &data, QHash<QString, qint64> &counts)
    {
        Q_UNUSED(data);
        Q_UNUSED(counts);
    }

    // The title and message of the alert that tells why a synchronisation cannot start (or
    // that it can), for a state of the table above; the caller adds buttons and presents it.
    struct AlertTexts
    {
        QString title;
        QString message;
    };
    static AlertTexts alertTextsForCanSyncState(OVCanSyncState state);
    AlertTexts alertTextsForCurrentCanSyncState() const { return alertTextsForCanSyncState(canSynchronizeState()); }

    QString description() const;

Q_SIGNALS:
    void syncStateChanged(int oldState, int newState);
    void progressChanged(double progress);
    void itemProgressChanged(double progress);
    void reportChanged(const QString &report);
    void secondaryReportChanged(const QString &report);

protected:
    // A change of a user default this module observes; the base handles the server switch.
    virtual void observeValueForKey(const QString &key);

private:
    std::atomic<int> m_syncState{OVSyncStateNone};
    std::atomic<double> m_progress{0};
    std::atomic<double> m_totalDuration{1.0};
    std::atomic<double> m_itemProgress{0};
    OVLocked<QString> m_report;
    OVLocked<QString> m_secondaryReport;
    OVLocked<std::optional<OVError>> m_error;
    OVLocked<std::optional<OVError>> m_warning;
    std::atomic<OVSynchronizeModuleDelegate *> m_delegate{nullptr};
};
