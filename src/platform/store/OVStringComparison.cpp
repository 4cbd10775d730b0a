/*
 * Folds both texts under the option bits and then compares them by UTF-16 code units, so the
 * result doesn't depend on the locale. Prefix, suffix, substring and wildcard tests work on the
 * folded copies as well. Regular expressions differ: there the expression engine handles case.
 */
#include "platform/store/OVStringComparison.h"

#include <QRegularExpression>

QString OVStringComparison::fold(const QString &text, int options)
{
    QString s = text;
    // Form KD splits "é" into "e" and U+0301, and dropping the mark leaves "e". It also replaces
    // compatibility forms, so the ligature U+FB01 becomes "fi".
    if (options & DiacriticInsensitive) {
        const QString decomposed = s.normalized(QString::NormalizationForm_KD);
        s.clear();
        s.reserve(decomposed.size());
        for (const QChar c : decomposed) {
            const auto cat = c.category();
            if (cat != QChar::Mark_NonSpacing && cat != QChar::Mark_SpacingCombining && cat != QChar::Mark_Enclosing)
                s.append(c);
        }
    }
    if (options & CaseInsensitive)
        s = s.toCaseFolded();
    return s;
}

int OVStringComparison::compare(const QString &a, const QString &b, int options)
{
    if (!options)
        return QString::compare(a, b, Qt::CaseSensitive);
    return QString::compare(fold(a, options), fold(b, options), Qt::CaseSensitive);
}

bool OVStringComparison::beginsWith(const QString &text, const QString &prefix, int options)
{
    return fold(text, options).startsWith(fold(prefix, options));
}

bool OVStringComparison::endsWith(const QString &text, const QString &suffix, int options)
{
    return fold(text, options).endsWith(fold(suffix, options));
}

bool OVStringComparison::contains(const QString &text, const QString &part, int options)
{
    return fold(text, options).contains(fold(part, options));
}

// Only the last '*' is ever retried, each time taking one character more. With text "abcbd" and
// pattern "a*bd" it takes nothing, then "b", then "bc", after which "bd" fits.
static bool likeMatch(const QChar *t, qsizetype tn, const QChar *p, qsizetype pn)
{
    // Iterative wildcard match with backtracking to the last '*'.
    qsizetype ti = 0, pi = 0, star = -1, mark = 0;
    while (ti < tn) {
        if (pi < pn && (p[pi] == QLatin1Char('?') || (p[pi] != QLatin1Char('*') && p[pi] == t[ti]))) {
            ++ti;
            ++pi;
        } else if (pi < pn && p[pi] == QLatin1Char('*')) {
            star = pi++;
            mark = ti;
        } else if (star >= 0) {
            pi = star + 1;
            ti = ++mark;
        } else {
            return false;
        }
    }
    // The text is used up here, so the rest of the pattern may hold only '*', which also matches
    // an empty run.
    while (pi < pn && p[pi] == QLatin1Char('*'))
        ++pi;
    return pi == pn;
}

bool OVStringComparison::like(const QString &text, const QString &pattern, int options)
{
    const QString t = fold(text, options);
    const QString p = fold(pattern, options);
    return likeMatch(t.constData(), t.size(), p.constData(), p.size());
}

bool OVStringComparison::matches(const QString &text, const QString &pattern, int options)
{
    QRegularExpression::PatternOptions po = QRegularExpression::NoPatternOption;
    if (options & CaseInsensitive)
        po |= QRegularExpression::CaseInsensitiveOption;
    // Case-folding the pattern would turn \S into \s and reverse its meaning, so fold gets the
    // diacritic bit alone.
    const QRegularExpression re(QRegularExpression::anchoredPattern(fold(pattern, options & DiacriticInsensitive)), po);
    if (!re.isValid())
        return false;
    return re.match(fold(text, options & DiacriticInsensitive)).hasMatch();
}
