#pragma once

#include <QList>
#include <QString>

// Text prepared for tolerant matching, with the way back to the text it came from.
//
// folded() strips combining marks (canonical decomposition, marks dropped) and, when asked,
// folds full-width forms to their ASCII letters. Every unit of the folded text remembers the
// range of the source code point it came from, so a match found in the folded text is reported
// at the right place of the page text even where decomposition made the text longer or shorter.
// Pure values; any thread.
class PVSearchText
{
public:
    static PVSearchText folded(const QString &source, bool stripMarks, bool foldWidth);
    // The text itself, unchanged: every index maps to itself.
    static PVSearchText identity(const QString &source);

    const QString &text() const { return m_text; }
    qsizetype sourceLength() const { return m_sourceLength; }
    // The source range (start, length) that a range of the prepared text covers.
    void mapToSource(qsizetype start, qsizetype length, qsizetype *sourceStart, qsizetype *sourceLength) const;

    // The ICU pattern for a search term: every character literal, straight and typographic quotes
    // alike, a dash with a line break allowed between two characters, and a space of the term
    // matching any kind of space, a dash with a line break, or nothing.
    static QString patternForTerm(const QString &term);
    // The snippet shown for a match at (location, length) of the text, and the match's range in it.
    static QString previewText(const QString &text, qsizetype location, qsizetype length, qsizetype *rangeStart,
                               qsizetype *rangeLength);

private:
    QString m_text;
    // Per unit of m_text; empty for the identity.
    QList<qsizetype> m_sourceStart;
    QList<qsizetype> m_sourceEnd;
    qsizetype m_sourceLength = 0;
};
