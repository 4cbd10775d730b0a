#pragma once

#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVError.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>
#include <optional>

class OVActivityIndicatorView;

// Which fixed list of steps a briefing hand-over between two devices passes.
enum BriefingWorkflowType : unsigned {
    BriefingWorkflowTypeTransfer = 0,
    BriefingWorkflowTypeRequestActiveMaster = 1,
    BriefingWorkflowTypeMakeOtherMaster = 2,
    BriefingWorkflowTypeTransferActiveMaster = 3,
    BriefingWorkflowTypeSocketSend = 5,
    BriefingWorkflowTypeSocketReceive = 6,
};

// Told once a workflow has ended with its closing message (or at once when it ended with an
// error).
class OVBriefingWorkflowDelegate
{
public:
    virtual ~OVBriefingWorkflowDelegate() = default;
    virtual void didFinishWithError(const std::optional<OVError> &error) = 0;
};

// What the user sees of one briefing hand-over: a progress overlay with a text, and behind it a
// list of activities the hand-over must pass, each within 30 s (measured on OVClock). An
// activity not completed in time records the time-out error (code 500) and takes the overlay
// down. nextActivity, cancel, the message update and the screen part of finishing run on the main
// queue, so they may be called from any thread; the start operations are main-thread only.
class OVBriefingWorkflow : public QObject
{
    Q_OBJECT
public:
    explicit OVBriefingWorkflow(BriefingWorkflowType type, QObject *parent = nullptr);
    ~OVBriefingWorkflow() override;

    static QStringList activitiesForType(unsigned type);
    static constexpr int activityTimeoutMilliseconds = 30000;
    static constexpr int timeoutErrorCode = 500;

    OVActivityIndicatorView *activityIndicator() const { return m_activityIndicator.get(); }
    BriefingWorkflowType type() const { return m_type; }
    bool isRunning() const { return m_isRunning; }
    bool isCancelled() const { return m_isCancelled; }
    OVBriefingWorkflowDelegate *delegate() const { return m_delegate; }
    // Not owned; the owner clears it (or destroys the workflow) before it goes away.
    void setDelegate(OVBriefingWorkflowDelegate *delegate) { m_delegate = delegate; }
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const std::optional<OVError> &error) { m_error = error; }
    const std::optional<QString> &message() const { return m_message; }
    void setMessage(const std::optional<QString> &message);
    QStringList activities() const { return m_activities; }
    std::optional<QString> currentActivity() const { return m_currentActivity; }
    OVClockTimer *activityTimer() const { return m_activityTimer; }

    void startTransferring();
    void startReceiving();
    void startReceivingWithPercentage(const QString &percentage);
    void updateReceivingWithPercentage(const QString &percentage);
    void cancel();
    void finishWith(const QString &message, double delaySeconds, bool confirmButtonEnabled);
    void nextActivity();
    void startActivityTimer();
    void timerDidFire();

    // The closing-message texts are shown in these colours.
    static QString successTextColor() { return QStringLiteral("white"); }
    static QString errorTextColor() { return QStringLiteral("#FF3B30"); }

private:
    void startWithText(const QString &text);
    void takeOverlayDown();
    void stopActivityTimer();
    // Runs once per finish, whichever comes first of a tap and the delay.
    void closeStep(quint64 finishNumber);

    std::unique_ptr<OVActivityIndicatorView> m_activityIndicator;
    BriefingWorkflowType m_type;
    bool m_isRunning = false;
    bool m_isCancelled = false;
    bool m_isFinishing = false; // from finishWith until the next start
    OVBriefingWorkflowDelegate *m_delegate = nullptr;
    std::optional<OVError> m_error;
    std::optional<QString> m_message;
    QStringList m_activities;
    std::optional<QString> m_currentActivity;
    QPointer<OVClockTimer> m_activityTimer;
    quint64 m_finishNumber = 0;
    quint64 m_closedFinishNumber = 0;
};
