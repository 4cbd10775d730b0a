#pragma once
// Reading the values of one second-generation server record (a JSON object). A key whose value
// is the JSON null counts as missing wherever the record rules say so; the callers decide what
// "missing" does to their property.

#include "core/OVDateFormatter.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QVariant>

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

// A date through the second-generation date reader; no value when missing or unreadable.
inline QDateTime date(const QJsonObject &record, const QString &key)
{
    if (!hasValue(record, key))
        return {};
    const QJsonValue v = record.value(key);
    if (!v.isString())
        return {};
    return OVDateFormatter::synchronizer20DateFormatterCreateDateFromString(v.toString());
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
