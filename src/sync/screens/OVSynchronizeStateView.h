#pragma once

#include "module/OVSynchronizeModule.h"

#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class OVActivityIndicator;

// Shows how one synchronisation module is doing: a title line (set by the owner), an activity
// indicator while the module waits or runs, a cancel button, a progress bar and the module's two
// report lines. The owner binds it once to a module (bindSynchronizeModule); the view follows the
// module's state, progress and reports until either goes. The module is not owned.
//
// Modules report on whatever thread does their work; every report reaches the view through a
// queued connection, so the view changes only on the GUI thread and never waits for a module.
// Main thread.
class OVSynchronizeStateView : public QWidget
{
    Q_OBJECT
public:
    explicit OVSynchronizeStateView(QWidget *parent = nullptr);
    ~OVSynchronizeStateView() override;

    // Sets the module, shows its current values and follows its changes.
    void bindSynchronizeModule(OVSynchronizeModule *module);
    OVSynchronizeModule *synchronizeModule() const { return m_synchronizeModule; }
    void updateFromSynchronizeModule();
    void removeObservers();
    // Applies the theme's colours; a view not on show applies them when it is next shown.
    void updateColorScheme();

    void updateSyncState(int state);
    void updateProgress(float progress);
    void updatePrimaryLog(const QString &text);
    void updateSecondaryLog(const QString &text);
    // Stops the module when it can stop, and disables the button until it waits or runs again.
    void cancelButtonTapped();

    QWidget *view() const { return m_view; }
    QLabel *progressLabel() const { return m_progressLabel; }
    OVActivityIndicator *activityIndicator() const { return m_activityIndicator; }
    QPushButton *cancelButton() const { return m_cancelButton; }
    QProgressBar *progressView() const { return m_progressView; }
    QLabel *primaryLogLabel() const { return m_primaryLogLabel; }
    QLabel *secondaryLogLabel() const { return m_secondaryLogLabel; }
    // The progress the bar shows, 0 to 1.
    double shownProgress() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyColorScheme();
    // A module's progress report: the bar moves at once, then at most once an interval, so that a
    // download's byte counts do not repaint (and on a GL-composited window, recomposite) the
    // window many times a second; the last value always arrives.
    void scheduleProgress(float progress);
    // Connects `signal` so that `apply` runs on the GUI thread with the module's latest values.
    template <typename Signal>
    QMetaObject::Connection followLatest(OVSynchronizeModule *module, Signal signal,
                                         void (*apply)(OVSynchronizeStateView *, OVSynchronizeModule *));
    // What waits for the interval's end (the bar's value, the second line's text), shown now.
    void showPending();
    void showSecondaryLog(const QString &text);
    // Fewer than two active modules: a run of the environment module alone, or no run.
    static bool isSystemInformationRun();

    QWidget *m_view;
    QLabel *m_progressLabel;
    OVActivityIndicator *m_activityIndicator;
    QPushButton *m_cancelButton;
    QProgressBar *m_progressView;
    QLabel *m_primaryLogLabel;
    QLabel *m_secondaryLogLabel;
    QPointer<OVSynchronizeModule> m_synchronizeModule;
    QList<QMetaObject::Connection> m_connections;
    bool m_colorSchemePending = false;
    QTimer *m_progressTimer;
    float m_pendingProgress = -1;
    QTimer *m_secondaryLogTimer;
    std::optional<QString> m_pendingSecondaryLog;
};
