/*
 * Orders two version texts by cutting each into parts of one character kind and walking both lists
 * in step. The first pair that differs decides, though two separators count as equal, and when one
 * list runs out the first surplus part of the other decides. Splitting and comparing both classify
 * through kindOf, so they can't disagree about a part. No state is kept between calls.
 */
#include "core/OVVersionComparison.h"

#include <limits>

namespace {

using Kind = OVVersionComparison::PartKind;

Kind kindOf(QChar c)
{
    if (c.isDigit())
        return Kind::Number;
    // Symbols that Unicode doesn't class as punctuation, such as "+", fall through to Text, so
    // "1.2+5" orders before "1.2".
    if (c == QLatin1Char('.') || c.isSpace() || c.isPunct())
        return Kind::Separator;
    return Kind::Text;
}

// A digit run as a signed 64-bit number; runs too long for it saturate instead of wrapping.
qint64 numberValue(const QString &part)
{
    qint64 value = 0;
    for (const QChar c : part) {
        const int digit = c.digitValue();
        if (digit < 0)
            break;
        // Tested before the multiplication, since signed overflow is undefined. Two runs too long
        // for 64 bits both become the maximum and so compare equal.
        if (value > (std::numeric_limits<qint64>::max() - digit) / 10)
            return std::numeric_limits<qint64>::max();
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

OVVersionComparison::PartKind OVVersionComparison::typeOfCharacter(const QString &part)
{
    if (part.isEmpty())
        return Kind::Text;
    return kindOf(part.at(0));
}

QStringList OVVersionComparison::splitVersionString(const QString &text)
{
    QStringList parts;
    if (text.isEmpty())
        return parts;
    QString current(text.at(0));
    Kind previous = kindOf(text.at(0));
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const Kind kind = kindOf(c);
        // A separator is closed even when another follows: "1..2" gives "1", ".", ".", "2".
        if (previous == Kind::Separator || kind != previous) {
            parts.append(current);
            current = QString(c);
        } else {
            current.append(c);
        }
        previous = kind;
    }
    parts.append(current);
    return parts;
}

int OVVersionComparison::compareVersion(const QString &version, const QString &toVersion)
{
    const QStringList a = splitVersionString(version);
    const QStringList b = splitVersionString(toVersion);
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const Kind kindA = typeOfCharacter(a.at(i));
        const Kind kindB = typeOfCharacter(b.at(i));
        if (kindA == Kind::Number && kindB == Kind::Number) {
            const qint64 x = numberValue(a.at(i));
            const qint64 y = numberValue(b.at(i));
            if (x != y)
                return x < y ? -1 : 1;
        } else if (kindA == Kind::Text && kindB == Kind::Text) {
            const int order = a.at(i).compare(b.at(i), Qt::CaseSensitive);
            if (order != 0)
                return order < 0 ? -1 : 1;
        } else if (kindA == Kind::Separator && kindB == Kind::Separator) {
            continue;
        } else if (kindA == Kind::Text) {
            // Text orders before a number or separator in the same place: "1.2b" against "1.2.1"
            // meets "b" and "." and gives -1.
            return -1;
        } else if (kindB == Kind::Text) {
            return 1;
        } else {
            return kindA == Kind::Number ? 1 : -1;
        }
    }
    if (a.size() == b.size())
        return 0;
    const bool aIsLonger = a.size() > b.size();
    // "1.2.0" against "1.2" has "." as its first surplus part and gives 1, so a trailing ".0"
    // counts.
    const Kind extra = typeOfCharacter(aIsLonger ? a.at(n) : b.at(n));
    if (extra == Kind::Text)
        return aIsLonger ? -1 : 1; // the letter suffix of the longer text marks a pre-release
    return aIsLonger ? 1 : -1;
}
