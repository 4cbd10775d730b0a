#pragma once
// Reading the values of one second-generation server record (a JSON object). A key whose value
// is the JSON null counts as missing wherever the record rules say so; the callers decide what
// "missing" does to their property.

#include "core/OVDateFormatter.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>
#include <optional>

namespace OVServerRecord {

// The key is present with a value other than null.
inline bool hasValue(const QJsonObject &record, const QString &key)
{
    const auto it = record.constFind(key);
    return it != record.constEnd() && !it->isNull() && !it->isUndefined();
}

// The value as it stands (no value for a missing key or null).
inline QVariant value(const QJsonObject &record, const QString &key)
{
    if (!hasValue(record, key))
        return {};
    return record.value(key).toVariant();
}

// The value as text; numbers keep their decimal form.
inline QVariant text(const QJsonObject &record, const QString &key)
{
    if (!hasValue(record, key))
        return {};
    const QJsonValue v = record.value(key);
    if (v.isString())
        return v.toString();
    return v.toVariant().toString();
}

// "2026-01-31 12:34:56" in UTC, the form the synchronizers hand their dates on in, read without
// the general reader (a time zone look-up and an ICU call per date) with the same result; nothing
// for any other text (an impossible date included), which the reader takes.
inline std::optional<QDateTime> plainUTCDate(const QString &text)
{
    if (text.size() != 19 || text[4] != QLatin1Char('-') || text[7] != QLatin1Char('-') || text[10] != QLatin1Char(' ')
        || text[13] != QLatin1Char(':') || text[16] != QLatin1Char(':'))
        return std::nullopt;
    auto digits = [&text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    const int hour = digits(11, 2), minute = digits(14, 2), second = digits(17, 2);
    // Years of the Gregorian calendar only, as the reader counts them.
    if (year < 1900 || !QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second))
        return std::nullopt;
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// A date through the second-generation date reader; no value when missing or unreadable.
inline QDateTime date(const QJsonObject &record, const QString &key)
{
    if (!hasValue(record, key))
        return {};
    const QJsonValue v = record.value(key);
    if (!v.isString())
        return {};
    const QString text = v.toString();
    if (const std::optional<QDateTime> plain = plainUTCDate(text))
        return *plain;
    return OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(text);
}

inline bool boolean(const QJsonObject &record, const QString &key)
{
    if (!hasValue(record, key))
        return false;
    const QJsonValue v = record.value(key);
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0.0;
    const QString s = v.toString().trimmed().toLower();
    return s == QLatin1String("true") || s == QLatin1String("yes") || s.toLongLong() != 0;
}

}
