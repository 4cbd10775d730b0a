#pragma once

#include "platform/icu/OVICUDateFormat.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// Date, time and date-time forms of XML documents (above all the ARINC 633 flight folder), in
// GMT with the locale "en_US_POSIX". Formatters belong to the calling thread, like those of
// OVDateFormatter.
class XMLDateHelper
{
public:
    static QString xmlDateTimeFromDate(const QDateTime &date);
    static QString xmlDateFromDate(const QDateTime &date);
    static QString xmlTimeFromDate(const QDateTime &date);

    // Tries every form of timeFormats() in order; null when none matches.
    static QDateTime dateFromXMLDateTime(const QString &text);
    // A plain date, else (for a non-empty text) any date-time form.
    static QDateTime dateFromXMLDate(const QString &text);
    // "HH:mm:ss" on 1 January 1970.
    static QDateTime dateFromXMLTime(const QString &text);

    static OVICUDateFormat &xmlDateTimeFormatter();
    static OVICUDateFormat &xmlDateFormatter();
    static OVICUDateFormat &xmlTimeFormatter();
    static OVICUDateFormat &universalFormatter();
    static const QStringList &timeFormats();
};
