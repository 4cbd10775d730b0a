/*
 * Compares two names from left to right with one index in each, since equal numbers may be written
 * with different numbers of digits. Where both sides stand at a digit, whole runs are compared;
 * elsewhere single characters are. The first difference decides, then the length left over, then
 * the exact spelling.
 */
#include "transfer/area/OVTransferNameOrder.h"

int OVTransferNameOrder::compare(const QString &left, const QString &right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        const QChar a = left.at(i);
        const QChar b = right.at(j);
        if (a.isDigit() && b.isDigit()) {
            qsizetype endA = i;
            qsizetype endB = j;
            while (endA < left.size() && left.at(endA).isDigit())
                ++endA;
            while (endB < right.size() && right.at(endB).isDigit())
                ++endB;
            // Leading zeros do not count; then the longer run is the larger number.
            qsizetype startA = i;
            qsizetype startB = j;
            // Stops before the last digit, so "000" is still compared as "0" and not as an empty
            // run.
            while (startA < endA - 1 && left.at(startA) == QLatin1Char('0'))
                ++startA;
            while (startB < endB - 1 && right.at(startB) == QLatin1Char('0'))
                ++startB;
            const qsizetype lengthA = endA - startA;
            const qsizetype lengthB = endB - startB;
            if (lengthA != lengthB)
                return lengthA < lengthB ? -1 : 1;
            // Runs of equal length order as text just as they do by value, so no conversion is
            // needed and a long number cannot overflow.
            const int digits = QStringView(left).mid(startA, lengthA).compare(QStringView(right).mid(startB, lengthB));
            if (digits != 0)
                return digits < 0 ? -1 : 1;
            i = endA;
            j = endB;
            continue;
        }
        const int letters = QString::compare(QString(a), QString(b), Qt::CaseInsensitive);
        if (letters != 0)
            return letters < 0 ? -1 : 1;
        ++i;
        ++j;
    }
    // One name is used up, and the one with characters left sorts after it: "chart" before
    // "chart1".
    if (i < left.size() || j < right.size())
        return i < left.size() ? 1 : -1;
    // "a01" and "a1" are equal up to here; spelling puts "a01" first. Only identical names give 0.
    const int spelled = left.compare(right);
    return spelled < 0 ? -1 : (spelled > 0 ? 1 : 0);
}
