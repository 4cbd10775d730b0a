/*
 * Reads an optional sign and the digits after it from the trimmed text, so "12abc" gives 12 and
 * "abc" gives 0.
 */
#include "model/OVTransformPolicyArincSubFolderChanged.h"

QVariant OVTransformPolicyArincSubFolderChanged::transformStringNSNumber(const QVariant &text)
{
    if (!text.isValid() || text.isNull())
        return {};
    const QString s = text.toString().trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
        ++i;
    const int digits = i;
    while (i < s.size() && s[i].isDigit())
        ++i;
    if (i == digits)
        return QVariant::fromValue<qint64>(0);
    bool ok = false;
    const qint64 n = s.left(i).toLongLong(&ok);
    // A number outside the qint64 range gives 0, not the nearest limit.
    return QVariant::fromValue<qint64>(ok ? n : 0);
}
