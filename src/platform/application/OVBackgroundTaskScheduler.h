#pragma once

#include "platform/application/OVBackgroundTask.h"
#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// App-refresh tasks. Nothing runs while the app is not running on this platform: a submitted
// request is a timer of the running app that fires no earlier than the request's earliest begin
// date, so the periodic work still happens while the app is open (also when it is hidden).
class OVBackgroundTaskScheduler : public QObject
{
    Q_OBJECT
public:
    using LaunchHandler = std::function<void(std::shared_ptr<OVBackgroundTask>)>;

    static OVBackgroundTaskScheduler *sharedScheduler();
    static void resetSharedScheduler();

    // False when the identifier is empty or already registered.
    bool registerForTaskWithIdentifier(const QString &identifier, LaunchHandler handler);
    bool isRegistered(const QString &identifier) const { return m_handlers.contains(identifier); }
    // Replaces a pending request of the same identifier. Refused (false and an error) for an
    // identifier that has no registered launch handler.
    bool submitTaskRequest(const QString &identifier, const QDateTime &earliestBeginDate, OVError *error = nullptr);
    std::optional<QDateTime> pendingRequestDate(const QString &identifier) const;
    void cancelTaskRequest(const QString &identifier);
    // Runs the launch handler now with a new task and drops the pending request (what the timer
    // does when it fires). Returns the task, or null without a registered handler.
    std::shared_ptr<OVBackgroundTask> runTask(const QString &identifier);

private:
    struct Pending
    {
        QDateTime earliestBeginDate;
        QTimer *timer = nullptr;
    };
    QHash<QString, LaunchHandler> m_handlers;
    QHash<QString, Pending> m_pending;
};
