#pragma once

#include "platform/logging/OVLog.h"

#include <QStringList>
#include <algorithm>

// Collects the app's log lines while alive.
struct TestLogCapture
{
    TestLogCapture()
    {
        token = OVLog::addObserver([this](OVLog::Level, const QDateTime &, const QString &message) { lines << message; });
    }
    ~TestLogCapture() { OVLog::removeObserver(token); }
    TestLogCapture(const TestLogCapture &) = delete;
    TestLogCapture &operator=(const TestLogCapture &) = delete;

    bool contains(const QString &text) const
    {
        return std::any_of(lines.cbegin(), lines.cend(), [&](const QString &line) { return line.contains(text); });
    }

    int token;
    QStringList lines;
};
