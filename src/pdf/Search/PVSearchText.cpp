/*
 * Prepares text for tolerant matching, builds the pattern for a term and cuts the preview snippet
 * around a match. folded() writes its text together with two parallel lists of source positions,
 * and mapToSource() uses these to turn a match in the folded text into a range of the source.
 * Positions and lengths are in UTF-16 units throughout.
 */
#include "pdf/Search/PVSearchText.h"

#include <QTextBoundaryFinder>

namespace {

// A dash followed by a line break: a word hyphenated at the end of a line.
const QString &pvSearchTextHyphenGroup()
{
    // Lets "example" match "exam-\nple". The whole group is optional, so unbroken words match as
    // well. The plain hyphen stands first in the class, where it cannot be read as a range.
    static const QString group = QStringLiteral("(?:[-\u2010\u2011\u2012\u2013\u2014\u2015\u2053]\\n)?");
    return group;
}

const QString &pvSearchTextSpaceClass()
{
    static const QString spaces = QStringLiteral("[\u0020\u00A0\u1680\u180E\u2000-\u200A\u2028\u2029\u202F\u205F\u3000]");
    return spaces;
}

// ASCII punctuation is escaped so that no character of a term acts as pattern syntax.
QString pvSearchTextLiteral(const QString &sequence)
{
    QString out;
    out.reserve(sequence.size() * 2);
    for (const QChar ch : sequence) {
        const ushort u = ch.unicode();
        // Letters and digits must stay bare, since a backslash would give them a meaning, as in \d
        // or \b.
        if (u < 0x80 && u > 0x20 && !ch.isLetterOrNumber())
            out += QLatin1Char('\\');
        out += ch;
    }
    return out;
}

// Collapses each pair of spaces to one, left to right; returns how many were collapsed.
qsizetype pvSearchTextCollapseSpaces(QString &part)
{
    QString out;
    out.reserve(part.size());
    qsizetype count = 0;
    for (qsizetype i = 0; i < part.size(); ++i) {
        if (part.at(i) == QLatin1Char(' ') && i + 1 < part.size() && part.at(i + 1) == QLatin1Char(' ')) {
            out += QLatin1Char(' ');
            ++i;
            ++count;
        } else {
            out += part.at(i);
        }
    }
    part = out;
    return count;
}

} // namespace

PVSearchText PVSearchText::identity(const QString &source)
{
    PVSearchText result;
    result.m_text = source;
    result.m_sourceLength = source.size();
    return result;
}

PVSearchText PVSearchText::folded(const QString &source, bool stripMarks, bool foldWidth)
{
    PVSearchText result;
    result.m_sourceLength = source.size();
    result.m_text.reserve(source.size());
    result.m_sourceStart.reserve(source.size());
    result.m_sourceEnd.reserve(source.size());
    const auto append = [&result](QChar ch, qsizetype start, qsizetype end) {
        result.m_text += ch;
        result.m_sourceStart << start;
        result.m_sourceEnd << end;
    };
    for (qsizetype i = 0; i < source.size();) {
        const QChar first = source.at(i);
        // A surrogate pair is handled as one code point, so both of its units map to the whole
        // pair and a match cannot be mapped to half a character.
        const qsizetype units = first.isHighSurrogate() && i + 1 < source.size() && source.at(i + 1).isLowSurrogate() ? 2 : 1;
        const qsizetype end = i + units;
        const ushort u = first.unicode();
        if (u < 0xC0 || (units == 1 && !stripMarks && !foldWidth)) {
            append(first, i, end);
        } else if (foldWidth && units == 1 && u >= 0xFF01 && u <= 0xFF5E) {
            // The full-width forms lie at a fixed distance from ASCII: U+FF21 minus 0xFEE0 is
            // 0x41, the letter A.
            append(QChar(ushort(u - 0xFEE0)), i, end);
        } else {
            const QString point = source.mid(i, units);
            const QString decomposed = stripMarks ? point.normalized(QString::NormalizationForm_D) : point;
            // One code point may yield several units, as a Hangul syllable does, and they share
            // its source range. A mark that stands alone in the source yields none.
            for (const QChar ch : decomposed) {
                if (stripMarks && ch.category() == QChar::Mark_NonSpacing)
                    continue;
                append(ch, i, end);
            }
        }
        i = end;
    }
    return result;
}

void PVSearchText::mapToSource(qsizetype start, qsizetype length, qsizetype *sourceStart, qsizetype *sourceLength) const
{
    // With no position lists and equal lengths, the text is its own source and the range passes
    // through.
    if (m_sourceStart.isEmpty() && m_text.size() == m_sourceLength) {
        *sourceStart = start;
        *sourceLength = length;
        return;
    }
    const qsizetype first = start < m_sourceStart.size() ? m_sourceStart.at(start) : m_sourceLength;
    // The match ends where the next kept unit begins, so marks dropped after its last letter
    // (the accent of a final "é" in decomposed text) belong to it.
    qsizetype last = first;
    // For "café" with a separate accent followed by a space, the folded match (0, 4) ends where
    // the space begins, at source index 5, so the source length is 5.
    if (length > 0 && start + length - 1 < m_sourceEnd.size())
        last = start + length < m_sourceStart.size() ? m_sourceStart.at(start + length) : m_sourceLength;
    *sourceStart = first;
    *sourceLength = qMax<qsizetype>(0, last - first);
}

QString PVSearchText::patternForTerm(const QString &term)
{
    QString pattern;
    // Walking by grapheme keeps a letter and its combining accent together, so no line-end hyphen
    // is allowed between them.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, term);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QString c = term.mid(start, end - start);
        start = end;
        if (c == QLatin1String("'")) {
            pattern += QStringLiteral("[\u2018\u2019']");
        } else if (c == QLatin1String("\"")) {
            pattern += QStringLiteral("[\"\u201C\u201D]");
        } else if (c.size() == 1 && QStringLiteral(".^$*+?()[{\\").contains(c.at(0))) {
            pattern += QLatin1Char('\\') + c;
        } else if (pattern.isEmpty()) {
            pattern += pvSearchTextLiteral(c);
        } else if (c == QLatin1String(" ")) {
            pattern += QLatin1Char('(') + pvSearchTextHyphenGroup() + QLatin1Char('|') + pvSearchTextSpaceClass() + QLatin1Char(')');
        } else {
            pattern += pvSearchTextHyphenGroup() + pvSearchTextLiteral(c);
        }
    }
    return pattern;
}

// The window is up to 20 characters before the match, the match, and 50 after it: location 100 and
// length 5 give 80 to 155, cut at the end of the text.
QString PVSearchText::previewText(const QString &text, qsizetype location, qsizetype length, qsizetype *rangeStart,
                                  qsizetype *rangeLength)
{
    const qsizetype total = text.size();
    qsizetype start = location < 20 ? 0 : location - 20;
    start = qMin(start, total);
    qsizetype count = length + 70;
    if (start + count >= total)
        count = total - start;
    // Begin at a word start when the window cuts into the text before the match.
    if (count > 0 && location > 20 && start + count < total) {
        const qsizetype windowStart = start;
        const qsizetype windowCount = count;
        // Moves forward to a word start, at most up to the match itself. The location is above 20
        // here, so start is at least 1 and start - 1 is a valid index.
        while (start < location && text.at(start - 1) != QLatin1Char('\n') && text.at(start - 1) != QLatin1Char(' ')) {
            ++start;
            --count;
            if (count == 0) {
                start = windowStart;
                count = windowCount;
                break;
            }
        }
    }
    QString snippet = text.mid(start, count);
    snippet.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const qsizetype position = qBound<qsizetype>(0, location - start, snippet.size());
    QString before = snippet.left(position);
    // The parts before and after the match are collapsed separately and the match is left alone,
    // so its length still holds. Two spaces removed before a match at 20 move it to 18.
    const qsizetype collapsed = pvSearchTextCollapseSpaces(before);
    snippet = before + snippet.mid(position);
    const qsizetype afterStart = qMin(snippet.size(), position - collapsed + length);
    QString after = snippet.mid(afterStart);
    pvSearchTextCollapseSpaces(after);
    snippet = snippet.left(afterStart) + after;
    if (rangeStart)
        *rangeStart = position - collapsed;
    if (rangeLength)
        *rangeLength = length;
    return snippet;
}
