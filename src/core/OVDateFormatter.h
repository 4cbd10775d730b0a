#pragma once

#include "platform/icu/OVICUDateFormat.h"

#include <QDateTime>
#include <QString>

// The app's date formats: UTC display, server dates of both server generations, upload file-name
// stamps and a tolerant parse of any date text. All shared formats work in GMT with the Gregorian
// calendar and the fixed locale "en_US_POSIX".
//
// The shared formatters belong to the calling thread: each thread gets its own set, so a caller
// may use (and even re-pattern) the one it is handed without disturbing another thread. Do not
// pass a returned reference to another thread.
class OVDateFormatter
{
public:
    // "yyyy-MM-dd HH:mm" and friends; the getters that own a fixed pattern set it again on every
    // call, undoing any pattern a caller left on them.
    static OVICUDateFormat &utcDateTimeFormatter();
    static OVICUDateFormat &utcDateFormatter();
    static OVICUDateFormat &utcTimeFormatter();
    static OVICUDateFormat &zDateFormatter();
    static OVICUDateFormat &usDateFormatter();
    static OVICUDateFormat &eReportUploadDateFormatter();
    static OVICUDateFormat &briefingUploadDateFormatter();
    // One formatter per distinct pattern, kept for the life of the thread.
    static OVICUDateFormat &customDateFormatterForFormat(const QString &format);

    // New base formatters: short date and time styles in GMT with the current locale, and the
    // fixed-locale form with the pattern "yyyy'-'MM'-'dd' 'HH':'mm'".
    static OVICUDateFormat dateFormatterShortStyle();
    static OVICUDateFormat dateFormatterFromISO8601();

    // Server dates are read and written in the POSIX locale whatever the device's locale is
    // (ASCII digits); a first-generation date without a zone is in the device's time zone.
    // First-generation server dates, normalised to "yyyy-MM-dd HH:mm:ss" in UTC; empty when no
    // accepted form matches.
    static QString synchronizerDateFormatter(const QString &serverDate);
    // Second-generation server dates ("yyyy-MM-dd HH:mm:ss", UTC), with the tolerant parse as
    // fallback.
    static QDateTime synchronizer20DateFormatterCreateDateFromString(const QString &text);
    static QString synchronizer20DateFormatterCreateStringFromDate(const QDateTime &date);
    // Accepts the US form (with "/"), "yyyy-MM-dd HH:mm:ss Z" with or without a colon in the
    // offset, and every XML date-time form.
    static QDateTime createDateFromString(const QString &text);

    // Now minus the given number of days; now for zero or fewer days.
    static QDateTime cutOffDateForNumberOfDays(float days);
    static double secondsPerDay() { return 86400.0; }
    // Calendar days (local time) from the first date's day to the second's; negative when the
    // second lies earlier.
    static int daysBetweenDate(const QDateTime &date, const QDateTime &andDate);
};
