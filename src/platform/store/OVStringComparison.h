#pragma once

#include <QString>

// The text comparisons of predicates and sorting, shared by the in-memory evaluation and the
// functions that the store registers with SQLite, so both give the same answers.
class OVStringComparison
{
public:
    enum Option { CaseInsensitive = 1, DiacriticInsensitive = 2 };

    // The text as compared under the options: case-folded and/or without diacritic marks.
    static QString fold(const QString &text, int options);
    static int compare(const QString &a, const QString &b, int options = 0);
    static bool beginsWith(const QString &text, const QString &prefix, int options);
    static bool endsWith(const QString &text, const QString &suffix, int options);
    static bool contains(const QString &text, const QString &part, int options);
    // LIKE: '*' stands for any run of characters, '?' for one character.
    static bool like(const QString &text, const QString &pattern, int options);
    // MATCHES: the whole text matches the regular expression; an invalid expression matches nothing.
    static bool matches(const QString &text, const QString &pattern, int options);
};
