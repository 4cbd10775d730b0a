/*
 * Formats and parses XML dates through four ICU formatters kept per thread. Three are created with
 * a fixed pattern, for writing and for the plain date and time parses; the fourth gets a new
 * pattern for each form that dateFromXMLDateTime tries. dateFromXMLDate falls back to that search,
 * while dateFromXMLTime does not.
 */
#include "core/XMLDateHelper.h"

#include <optional>

namespace {

const QString kLocale = QStringLiteral("en_US_POSIX");
const QString kZone = QStringLiteral("GMT");

struct XMLFormatters
{
    // The first three are made together when a thread first uses the helper.
    OVICUDateFormat dateTime{QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ssZ"), kLocale, kZone};
    OVICUDateFormat date{QStringLiteral("yyyy'-'MM'-'dd"), kLocale, kZone};
    OVICUDateFormat time{QStringLiteral("HH':'mm':'ss'"), kLocale, kZone};
    OVICUDateFormat universal{QString(), kLocale, kZone};
};

// One set per thread, because parsing changes the shared universal formatter; a returned reference
// must not be handed to another thread or outlive its own.
XMLFormatters &xmlDateFormatters()
{
    thread_local XMLFormatters local;
    return local;
}

} // namespace

const QStringList &XMLDateHelper::timeFormats()
{
    // Order matters, as the first form that parses wins; the date-only form stands last so that
    // those with a time are tried first.
    static const QStringList formats = {
        QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ssZ"),
        QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss"),
        QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'sszzz"),
        QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'sszzz"),
        QStringLiteral("yyyy'-'MM'-'dd'T'HH':'mm':'ss.SSSSSSSZ"),
        QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ssZ"),
        QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss"),
        QStringLiteral("yyyy'-'MM'-'dd"),
    };
    return formats;
}

OVICUDateFormat &XMLDateHelper::xmlDateTimeFormatter() { return xmlDateFormatters().dateTime; }
OVICUDateFormat &XMLDateHelper::xmlDateFormatter() { return xmlDateFormatters().date; }
OVICUDateFormat &XMLDateHelper::xmlTimeFormatter() { return xmlDateFormatters().time; }
OVICUDateFormat &XMLDateHelper::universalFormatter() { return xmlDateFormatters().universal; }

QString XMLDateHelper::xmlDateTimeFromDate(const QDateTime &date) { return xmlDateTimeFormatter().format(date); }
QString XMLDateHelper::xmlDateFromDate(const QDateTime &date) { return xmlDateFormatter().format(date); }
QString XMLDateHelper::xmlTimeFromDate(const QDateTime &date) { return xmlTimeFormatter().format(date); }

QDateTime XMLDateHelper::dateFromXMLDateTime(const QString &text)
{
    if (text.isEmpty())
        return QDateTime();
    OVICUDateFormat &universal = universalFormatter();
    for (const QString &pattern : timeFormats()) {
        // The pattern stays set after the call, so other users of universalFormatter must set
        // their own before each use.
        universal.setPattern(pattern);
        const QDateTime date = universal.parse(text);
        if (date.isValid())
            return date;
    }
    return QDateTime();
}

QDateTime XMLDateHelper::dateFromXMLDate(const QString &text)
{
    const QDateTime date = xmlDateFormatter().parse(text);
    // An empty text ends here with the plain parse's result; other failures go on to the date-time
    // forms, whose result may carry a time of day.
    if (date.isValid() || text.isEmpty())
        return date;
    return dateFromXMLDateTime(text);
}

QDateTime XMLDateHelper::dateFromXMLTime(const QString &text)
{
    return xmlTimeFormatter().parse(text);
}
