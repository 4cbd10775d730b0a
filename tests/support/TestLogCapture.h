#pragma once

#include "platform/logging/OVLog.h"

#include <QStringList>
#include <algorithm>
#include <mutex>

// Collects the app's log lines while alive. Lines come from whatever thread logs them, while the
// test polls contains() on its own: both take the lock.
struct TestLogCapture
{
    TestLogCapture()
    {
        token = OVLog::addObserver([this](OVLog::Level, const QDateTime &, const QString &message) {
            const std::lock_guard<std::mutex> hold(mutex);
            lines << message;
        });
    }
    ~TestLogCapture() { OVLog::removeObserver(token); }
    TestLogCapture(const TestLogCapture &) = delete;
    TestLogCapture &operator=(const TestLogCapture &) = delete;

    bool contains(const QString &text) const
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(text); });
    }

    int token;
    mutable std::mutex mutex;
    QStringList lines;
};
