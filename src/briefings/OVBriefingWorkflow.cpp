/*
 * Drives the overlay and the step list of one briefing hand-over. A start call puts up a new
 * overlay, and nextActivity takes the next step off the list and gives it a fresh 30 s timer. The
 * run ends through cancel, which the time-out and an exhausted list also lead to and which tells
 * the delegate nothing, or through finishWith, which shows a closing message and then reports to
 * the delegate. Work queued on the main queue holds the workflow by QPointer, so a block that runs
 * after its destruction does nothing.
 */
#include "OVBriefingWorkflow.h"

#include "core/OVLocalized.h"
#include "platform/foundation/OVClockTimer.h"
#include "platform/foundation/OVDispatch.h"
#include "ui/OVActivityIndicatorView.h"
#include "ui/OVUIUtilities.h"


// The step list is filled only here and nextActivity consumes it, so one object passes its steps
// once; a later start call does not refill it.
OVBriefingWorkflow::OVBriefingWorkflow(BriefingWorkflowType type, QObject *parent)
    : QObject(parent)
    , m_type(type)
    , m_activities(activitiesForType(type))
{
}

OVBriefingWorkflow::~OVBriefingWorkflow()
{
    if (m_activityIndicator && m_activityIndicator->isShown())
        m_activityIndicator->hideLoader();
}

// Takes a plain unsigned, so numbers outside the enum are accepted. Type 4, for example, has no
// enumerator and yields an empty list, and the first nextActivity of such a workflow cancels it.
QStringList OVBriefingWorkflow::activitiesForType(unsigned type)
{
    switch (type) {
    case BriefingWorkflowTypeTransfer:
        return {QStringLiteral("activityTransfer")};
    case BriefingWorkflowTypeRequestActiveMaster:
        return {QStringLiteral("activityRequestActiveMaster"), QStringLiteral("activityConfirmEditActiveMaster")};
    case BriefingWorkflowTypeMakeOtherMaster:
        return {QStringLiteral("activitySendMessageMakeOtherMaster"), QStringLiteral("activityTransferActiveMaster"),
                QStringLiteral("activityAwaitingDidStartEditActiveMaster")};
    case BriefingWorkflowTypeTransferActiveMaster:
        return {QStringLiteral("activityTransferActiveMaster"), QStringLiteral("activityAwaitingDidStartEditActiveMaster")};
    case BriefingWorkflowTypeSocketSend:
        return {QStringLiteral("activitySocketSendActiveMasterOrSecondary"),
                QStringLiteral("activitySocketAwaitingDidStartEditActiveMasterOrSecondary")};
    case BriefingWorkflowTypeSocketReceive:
        return {QStringLiteral("activitySocketConfirmEditActiveMasterOrSecondary")};
    default:
        return {};
    }
}

void OVBriefingWorkflow::startWithText(const QString &text)
{
    // Clearing both flags lets nextActivity take steps again after an earlier cancel or finish.
    m_isCancelled = false;
    m_isFinishing = false;
    m_activityIndicator = std::make_unique<OVActivityIndicatorView>();
    // Over the app's main window, also while no window of the app is the active one (the hand-over
    // comes from another device, the crew may be elsewhere).
    m_activityIndicator->showLoaderWithText(text, OVUIUtilities::rootViewController());
    m_isRunning = true;
}

void OVBriefingWorkflow::startTransferring()
{
    startWithText(OVLocalizedString("Transferring briefing data.."));
}

void OVBriefingWorkflow::startReceiving()
{
    startWithText(OVLocalizedString("Receiving briefing data.."));
}

void OVBriefingWorkflow::startReceivingWithPercentage(const QString &percentage)
{
    startWithText(OVLocalizedString("Receiving briefing data..\n") + percentage + QStringLiteral("%"));
}

void OVBriefingWorkflow::updateReceivingWithPercentage(const QString &percentage)
{
    if (m_activityIndicator)
        m_activityIndicator->setText(OVLocalizedString("Receiving briefing data..\n") + percentage + QStringLiteral("%"));
}

void OVBriefingWorkflow::setMessage(const std::optional<QString> &message)
{
    // The message is stored at once on the calling thread, while the overlay text follows on the
    // main queue. No message shows as an empty text.
    m_message = message;
    QPointer<OVBriefingWorkflow> self(this);
    OVDispatch::async([self, message] {
        if (self && self->m_activityIndicator)
            self->m_activityIndicator->setText(message.value_or(QString()));
    });
}

void OVBriefingWorkflow::nextActivity()
{
    QPointer<OVBriefingWorkflow> self(this);
    OVDispatch::async([self] {
        // A workflow that has its closing message keeps it on show: a step queued before the
        // end does not take it down.
        if (!self || self->m_isFinishing)
            return;
        if (!self->m_isCancelled) {
            // With BriefingWorkflowTypeTransfer the list holds one step: the first call makes
            // activityTransfer current and starts its timer, the second finds the list empty,
            // clears the current step and so cancels.
            if (self->m_activities.isEmpty()) {
                self->m_currentActivity.reset();
            } else {
                self->m_currentActivity = self->m_activities.takeFirst();
                self->startActivityTimer();
            }
        }
        if (!self->m_currentActivity)
            self->cancel();
    });
}

void OVBriefingWorkflow::stopActivityTimer()
{
    if (m_activityTimer) {
        m_activityTimer->stop();
        // The timer object is deleted later from the event loop, but the pointer is cleared right
        // away so that a new timer can take its place.
        m_activityTimer->deleteLater();
    }
    m_activityTimer = nullptr;
}

void OVBriefingWorkflow::startActivityTimer()
{
    // The previous step's timer must go first; otherwise it would still fire and time out a step
    // that has already been passed.
    stopActivityTimer();
    m_activityTimer = new OVClockTimer(this);
    connect(m_activityTimer, &OVClockTimer::timeout, this, &OVBriefingWorkflow::timerDidFire);
    m_activityTimer->start(activityTimeoutMilliseconds);
}

void OVBriefingWorkflow::timerDidFire()
{
    const QString text = OVLocalizedString("Cannot transfer data to other device");
    // The error is recorded before cancelling and cancel leaves it in place, so a later finishWith
    // takes its failure branch and hands this error to the delegate.
    m_error = OVError(QStringLiteral("OrvantaDomain"), timeoutErrorCode, text, text);
    cancel();
}

void OVBriefingWorkflow::takeOverlayDown()
{
    if (m_activityIndicator && m_activityIndicator->isShown())
        m_activityIndicator->hideLoader();
}

void OVBriefingWorkflow::cancel()
{
    QPointer<OVBriefingWorkflow> self(this);
    // The flags change only when this block runs, so isCancelled() can still be false just after
    // cancel() returns.
    OVDispatch::async([self] {
        if (!self)
            return;
        self->m_isRunning = false;
        self->m_isCancelled = true;
        OVUIUtilities::stopActivityIndicator();
        self->takeOverlayDown();
        self->stopActivityTimer();
        self->m_currentActivity.reset();
    });
}

void OVBriefingWorkflow::finishWith(const QString &message, double delaySeconds, bool confirmButtonEnabled)
{
    // These flags are set on the caller's side, before the block below is queued, so a
    // nextActivity that is still waiting in the queue already sees the workflow finishing.
    m_isRunning = false;
    m_isCancelled = true;
    m_isFinishing = true;
    // Numbers start at 1 while m_closedFinishNumber starts at 0. If finish 2 has closed, a delay
    // left from finish 1 finds 2 >= 1 in closeStep and is ignored.
    const quint64 finishNumber = ++m_finishNumber;
    QPointer<OVBriefingWorkflow> self(this);
    OVDispatch::async([self, message, delaySeconds, confirmButtonEnabled, finishNumber] {
        if (!self)
            return;
        self->stopActivityTimer();
        self->m_currentActivity.reset();
        OVActivityIndicatorView *overlay = self->m_activityIndicator.get();
        const bool failed = self->m_error.has_value();
        if (overlay) {
            overlay->showFinished(confirmButtonEnabled, failed ? errorTextColor() : successTextColor());
            if (confirmButtonEnabled)
                overlay->setOnCloseHandler([self, finishNumber] {
                    if (self)
                        self->closeStep(finishNumber);
                });
            overlay->setText(message);
        }
        // After an error the closing message is not held for the delay: the overlay goes down and
        // the delegate hears at once. Marking the finish closed first makes a later tap do
        // nothing.
        if (failed) {
            self->m_closedFinishNumber = finishNumber;
            self->takeOverlayDown();
            if (self->m_delegate)
                self->m_delegate->didFinishWithError(self->m_error);
            return;
        }
        // The timer is a child of the workflow, so a workflow destroyed during the delay takes it
        // along and closeStep is not reached.
        auto *closeTimer = new OVClockTimer(self);
        connect(closeTimer, &OVClockTimer::timeout, self, [self, closeTimer, finishNumber] {
            closeTimer->deleteLater();
            if (self)
                self->closeStep(finishNumber);
        });
        // Seconds become whole milliseconds, so 2.5 gives 2500.
        closeTimer->start(qRound64(delaySeconds * 1000.0));
    });
}

void OVBriefingWorkflow::closeStep(quint64 finishNumber)
{
    // A tap and the expiry of the delay both lead here; only the first of them counts, so a late
    // delay never reports the end of this workflow a second time.
    if (m_closedFinishNumber >= finishNumber)
        return;
    // Stored before the delegate is told, so a call coming back from the delegate finds this
    // finish already closed.
    m_closedFinishNumber = finishNumber;
    takeOverlayDown();
    if (m_delegate)
        m_delegate->didFinishWithError(m_error);
}
