#include "core/OVDateFormatter.h"

#include "core/XMLDateHelper.h"
#include "platform/foundation/OVClock.h"

#include <map>
#include <vector>
#include <optional>

namespace {

const QString kPosix = QStringLiteral("en_US_POSIX");
const QString kGMT = QStringLiteral("GMT");

struct SharedFormatters
{
    std::optional<OVICUDateFormat> utcDateTime, utcDate, utcTime, zDate, usDate, eReportUpload, briefingUpload;
    std::map<QString, OVICUDateFormat> custom;
};

SharedFormatters &dateFormatters()
{
    thread_local SharedFormatters local;
    return local;
}

OVICUDateFormat &fromISO8601Base(std::optional<OVICUDateFormat> &slot, const QString &pattern)
{
    if (!slot)
        slot.emplace(OVDateFormatter::dateFormatterFromISO8601());
    slot->setPattern(pattern);
    return *slot;
}

OVICUDateFormat &fromShortStyleBase(std::optional<OVICUDateFormat> &slot, const QString &pattern)
{
    if (!slot) {
        slot.emplace(OVDateFormatter::dateFormatterShortStyle());
        slot->setLocaleId(kPosix);
        slot->setPattern(pattern);
    }
    return *slot;
}

} // namespace

OVICUDateFormat OVDateFormatter::dateFormatterShortStyle()
{
    return OVICUDateFormat::withStyles(OVICUDateFormat::Style::Short, OVICUDateFormat::Style::Short,
                                       OVICUDateFormat::currentLocaleId(), kGMT);
}

OVICUDateFormat OVDateFormatter::dateFormatterFromISO8601()
{
    OVICUDateFormat format = dateFormatterShortStyle();
    format.setLocaleId(kPosix);
    format.setPattern(QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm'"));
    return format;
}

OVICUDateFormat &OVDateFormatter::utcDateTimeFormatter()
{
    return fromISO8601Base(dateFormatters().utcDateTime, QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm'"));
}

OVICUDateFormat &OVDateFormatter::utcDateFormatter()
{
    return fromISO8601Base(dateFormatters().utcDate, QStringLiteral("yyyy'-'MM'-'dd'"));
}

OVICUDateFormat &OVDateFormatter::utcTimeFormatter()
{
    return fromISO8601Base(dateFormatters().utcTime, QStringLiteral("HH:mm"));
}

OVICUDateFormat &OVDateFormatter::zDateFormatter()
{
    return fromISO8601Base(dateFormatters().zDate, QStringLiteral("yyyy'-'MM'-'dd' 'HH':'mm':'ss' 'Z"));
}

OVICUDateFormat &OVDateFormatter::usDateFormatter()
{
    return fromShortStyleBase(dateFormatters().usDate, QStringLiteral("MM/dd/yyyy hh:mm:ss a"));
}

OVICUDateFormat &OVDateFormatter::eReportUploadDateFormatter()
{
    return fromShortStyleBase(dateFormatters().eReportUpload, QStringLiteral("yyyyMMddHHmmss"));
}

OVICUDateFormat &OVDateFormatter::briefingUploadDateFormatter()
{
    return fromShortStyleBase(dateFormatters().briefingUpload, QStringLiteral("yyMMddHHmmss"));
}

OVICUDateFormat &OVDateFormatter::customDateFormatterForFormat(const QString &format)
{
    auto &custom = dateFormatters().custom;
    auto it = custom.find(format);
    if (it == custom.end()) {
        OVICUDateFormat made = dateFormatterFromISO8601();
        made.setPattern(format);
        it = custom.emplace(format, std::move(made)).first;
    }
    return it->second;
}

namespace {

// The server-date formats read and write what servers send and expect, so they use the fixed
// POSIX locale whatever the device's locale is (an Arabic locale would write Arabic-Indic
// digits). The first generation's parsing follows the device's time zone; the formats are kept
// per thread and made again when it changes, because building them costs far more than parsing.
struct ServerDateFormatters
{
    QString timeZoneId;
    std::vector<OVICUDateFormat> firstGeneration;
    std::optional<OVICUDateFormat> firstGenerationOutput;
    std::optional<OVICUDateFormat> secondGeneration;
};

ServerDateFormatters &serverDateFormatters()
{
    thread_local ServerDateFormatters local;
    const QString timeZoneId = OVICUDateFormat::systemTimeZoneId();
    if (!local.secondGeneration || local.timeZoneId != timeZoneId) {
        local.timeZoneId = timeZoneId;
        local.firstGeneration.clear();
        // Tried in this order: the hour-and-minute form comes before the plain "T" form.
        for (const QString &pattern : {QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSZ"), QStringLiteral("yyyy-MM-dd'T'HH:mm:ssZ"),
                                       QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.SSSS"), QStringLiteral("yyyy-MM-dd HH:mm"),
                                       QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")})
            local.firstGeneration.emplace_back(pattern, kPosix, QString());
        local.firstGenerationOutput.emplace(QStringLiteral("yyyy-MM-dd HH:mm:ss"), kPosix, QStringLiteral("UTC"));
        local.secondGeneration.emplace(QStringLiteral("yyyy-MM-dd HH:mm:ss"), kPosix, QStringLiteral("UTC"));
    }
    return local;
}

} // namespace

QString OVDateFormatter::synchronizerDateFormatter(const QString &serverDate)
{
    ServerDateFormatters &formats = serverDateFormatters();
    for (const OVICUDateFormat &format : formats.firstGeneration) {
        const QDateTime date = format.parse(serverDate);
        if (date.isValid())
            return formats.firstGenerationOutput->format(date);
    }
    return QString();
}

QDateTime OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(const QString &text)
{
    const QDateTime date = serverDateFormatters().secondGeneration->parse(text);
    if (date.isValid())
        return date;
    return createDateFromString(text);
}

QString OVDateFormatter::synchronizer20DateFormatterCreateStringFromDate(const QDateTime &date)
{
    return serverDateFormatters().secondGeneration->format(date);
}

QDateTime OVDateFormatter::createDateFromString(const QString &text)
{
    if (text.isEmpty())
        return QDateTime();
    QString candidate = text;
    QDateTime date;
    if (candidate.contains(QLatin1Char('/'))) {
        date = usDateFormatter().parse(candidate);
    } else if (candidate.size() >= 3 && candidate.at(candidate.size() - 3) == QLatin1Char(':')) {
        // An offset written with a colon ("+01:00") loses it.
        candidate.remove(candidate.size() - 3, 1);
        date = zDateFormatter().parse(candidate);
    }
    if (date.isValid())
        return date;
    date = XMLDateHelper::dateFromXMLDateTime(candidate);
    // The colon test also hits the seconds of a text without an offset ("05:06:07"); such a text
    // is read as it was given.
    if (!date.isValid() && candidate != text)
        date = XMLDateHelper::dateFromXMLDateTime(text);
    return date;
}

QDateTime OVDateFormatter::cutOffDateForNumberOfDays(float days)
{
    const double seconds = secondsPerDay() * double(days);
    const QDateTime now = OVClock::now();
    if (seconds > 0)
        return now.addMSecs(-qint64(seconds * 1000.0));
    return now;
}

int OVDateFormatter::daysBetweenDate(const QDateTime &date, const QDateTime &andDate)
{
    if (!date.isValid() || !andDate.isValid())
        return 0;
    return int(date.toLocalTime().date().daysTo(andDate.toLocalTime().date()));
}
