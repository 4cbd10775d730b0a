#pragma once

#include <QDateTime>
#include <QString>
#include <atomic>

// Turns one log message into one line: "<LEVEL> <yyyy-MM-dd HH:mm:ss:SSS> | <text>", the level
// word empty for information. Support staff read these lines in bug reports and uploaded logs.
class OVCustomLogFormatter
{
public:
    QString formatLogMessage(int levelFlag, const QDateTime &timestamp, const QString &message) const;
    QString stringFromDate(const QDateTime &date) const;
    static QString levelWord(int levelFlag);

    void didAddToLogger() { m_loggerCount.fetch_add(1); }
    void willRemoveFromLogger() { m_loggerCount.fetch_sub(1); }
    int loggerCount() const { return m_loggerCount.load(); }

private:
    std::atomic<int> m_loggerCount{0};
};
