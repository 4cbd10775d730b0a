#pragma once

#include <QString>
#include <functional>

// One run of a background task handed to its launch handler. The handler (or the work it
// starts) must mark it completed; the expiration handler is what the task's owner wants done
// when the platform takes the time away.
class OVBackgroundTask
{
public:
    explicit OVBackgroundTask(QString identifier) : m_identifier(std::move(identifier)) {}

    const QString &identifier() const { return m_identifier; }
    void setExpirationHandler(std::function<void()> handler) { m_expirationHandler = std::move(handler); }
    const std::function<void()> &expirationHandler() const { return m_expirationHandler; }

    void setTaskCompletedWithSuccess(bool success)
    {
        m_completed = true;
        m_success = success;
    }
    bool isCompleted() const { return m_completed; }
    bool succeeded() const { return m_success; }

private:
    QString m_identifier;
    std::function<void()> m_expirationHandler;
    bool m_completed = false;
    bool m_success = false;
};
