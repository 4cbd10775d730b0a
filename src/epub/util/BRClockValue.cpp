/*
 * Converts the trimmed text by trying two anchored patterns in turn, first the form with colons
 * and then the number with an optional unit. Text that matches neither reaches the final return of
 * 0, the same result as for empty text or a clock field out of range, so a caller cannot tell
 * these from a real zero.
 */
#include "epub/util/BRClockValue.h"

#include <QRegularExpression>

namespace {

QString trimmedOfSpacesAndTabs(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(text[begin]))
        ++begin;
    while (end > begin && blank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

// Digits as a number; the fraction, when present, as decimal places of it.
double clockNumber(const QString &whole, const QString &fraction)
{
    // The parts are joined as text and parsed once, so the number of decimals needs no handling:
    // "5" and "25" become "5.25", and "5" alone stays 5.
    return (whole + (fraction.isEmpty() ? QString() : QLatin1Char('.') + fraction)).toDouble();
}

}

double BRClockValue::secondsFromClockValue(const QString &text)
{
    const QString value = trimmedOfSpacesAndTabs(text);
    if (value.isEmpty())
        return 0;

    static const QRegularExpression clock(QStringLiteral("^(?:([0-9]+):)?([0-9]{1,2}):([0-9]{2})(?:\\.([0-9]+))?$"));
    if (const QRegularExpressionMatch match = clock.match(value); match.hasMatch()) {
        // Hours may have any number of digits, so they are read as a double, where an int could
        // overflow.
        const double hours = match.captured(1).isEmpty() ? 0 : match.captured(1).toDouble();
        const int minutes = match.captured(2).toInt();
        const int seconds = match.captured(3).toInt();
        // A clock value's minutes and seconds are those of a clock; after hours, minutes take
        // two digits.
        if (minutes >= 60 || seconds >= 60 || (!match.captured(1).isEmpty() && match.captured(2).size() != 2))
            return 0;
        // "1:02:03.5" gives 3600 + 120 + 3.5 = 3723.5.
        return hours * 3600 + minutes * 60 + clockNumber(match.captured(3), match.captured(4));
    }

    static const QRegularExpression count(QStringLiteral("^([0-9]+)(?:\\.([0-9]+))?(h|min|s|ms)?$"));
    if (const QRegularExpressionMatch match = count.match(value); match.hasMatch()) {
        const double number = clockNumber(match.captured(1), match.captured(2));
        const QString unit = match.captured(3);
        if (unit == QLatin1String("h"))
            return number * 3600;
        if (unit == QLatin1String("min"))
            return number * 60;
        if (unit == QLatin1String("ms"))
            return number / 1000;
        // Reached for "s" and for no unit alike.
        return number;
    }
    return 0;
}
