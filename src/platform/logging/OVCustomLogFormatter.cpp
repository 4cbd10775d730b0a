/*
 * Builds log lines from a level flag, a time and a text.
 */
#include "platform/logging/OVCustomLogFormatter.h"

QString OVCustomLogFormatter::levelWord(int levelFlag)
{
    switch (levelFlag) {
    case 1: return QStringLiteral("ERROR");
    case 2: return QStringLiteral("WARNING");
    // Information has no word, so its line starts with the space before the date.
    case 4: return QString();
    case 8: return QStringLiteral("DEBUG");
    default: return QStringLiteral("V");
    }
}

QString OVCustomLogFormatter::stringFromDate(const QDateTime &date) const
{
    // Qt's formatting keeps no shared state, so one formatter serves every logger and thread.
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss:zzz"));
}

QString OVCustomLogFormatter::formatLogMessage(int levelFlag, const QDateTime &timestamp, const QString &message) const
{
    // One arg() call with all three values leaves a "%1" inside the message untouched.
    return QStringLiteral("%1 %2 | %3").arg(levelWord(levelFlag), stringFromDate(timestamp), message);
}
