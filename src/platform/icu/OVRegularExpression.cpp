/*
 * Compiles a pattern once and runs each search on a private clone of it, under a time and a stack
 * limit. The constructor keeps the compiled form in a shared pointer, which stays null if the
 * pattern is refused, and both search methods check for that first. ICU calls do nothing once
 * their status holds a failure, so several set-up calls can run in a row before one check.
 */
#include "platform/icu/OVRegularExpression.h"

#include <unicode/uregex.h>
#include <unicode/utypes.h>

#include <memory>

namespace {

OVError regexError(const QString &text)
{
    return OVError(OVError::appDomain(), 1, QStringLiteral("The search pattern cannot be used"), text);
}

// ICU objects have to be released with uregex_close(). The shared pointer in the class takes this
// deleter over along with the object.
struct RegexCloser
{
    void operator()(URegularExpression *regex) const { uregex_close(regex); }
};
using RegexPointer = std::unique_ptr<URegularExpression, RegexCloser>;

// Returns null and fills in problem when the pattern is refused. Of the options only
// CaseInsensitive is looked at; other bits have no effect.
RegexPointer compile(const QString &pattern, int options, QString *problem)
{
    // Checked before ICU sees the pattern, so an oversized one costs no compile time. The length
    // counts UTF-16 units, so a character outside the basic plane counts as two.
    if (pattern.size() > OVRegularExpression::kMaximumPatternLength) {
        *problem = QStringLiteral("The pattern is longer than %1 characters.").arg(OVRegularExpression::kMaximumPatternLength);
        return nullptr;
    }
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    RegexPointer regex(uregex_open(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()),
                                   (options & OVRegularExpression::CaseInsensitive) ? UREGEX_CASE_INSENSITIVE : 0,
                                   &parseError, &status));
    if (U_FAILURE(status)) {
        *problem = QStringLiteral("\"%1\" is not a valid pattern (%2 at offset %3).")
                       .arg(pattern, QString::fromLatin1(u_errorName(status)))
                       .arg(parseError.offset);
        return nullptr;
    }
    return regex;
}

} // namespace

OVRegularExpression::OVRegularExpression(const QString &pattern, OVError *error)
    : OVRegularExpression(pattern, NoOptions, error)
{
}

OVRegularExpression::OVRegularExpression(const QString &pattern, int options, OVError *error) : m_pattern(pattern)
{
    QString problem;
    m_compiled = compile(pattern, options, &problem);
    if (!m_compiled)
        OVError::fail(error, regexError(problem));
}

bool OVRegularExpression::matchesAnywhere(const QString &text, OVError *error) const
{
    // No error is set here, because the constructor has already reported why the pattern was
    // refused. matches() does report one in this case.
    if (!m_compiled)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // A clone shares the compiled pattern but has its own text, position and limits, which lets
    // several threads search with one expression.
    RegexPointer regex(uregex_clone(m_compiled.get(), &status));
    if (U_FAILURE(status) || !regex)
        return OVError::fail(error, regexError(QString::fromLatin1(u_errorName(status))));
    // ICU takes a limit of 0 as no limit at all, so setTimeLimit(0) switches this guard off.
    uregex_setTimeLimit(regex.get(), m_timeLimit, &status);
    uregex_setStackLimit(regex.get(), 1024 * 1024, &status);
    // ICU refers to the text without copying it, so the text has to outlive the clone. Both last
    // only as long as this call.
    uregex_setText(regex.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    if (U_FAILURE(status))
        return OVError::fail(error, regexError(QString::fromLatin1(u_errorName(status))));
    const UBool found = uregex_find(regex.get(), 0, &status);
    // Both limits end in the same message. A plain miss leaves the status good and returns false
    // without an error.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW)
        return OVError::fail(error, regexError(QStringLiteral("Matching \"%1\" took too long and was stopped.").arg(m_pattern)));
    if (U_FAILURE(status))
        return OVError::fail(error, regexError(QString::fromLatin1(u_errorName(status))));
    return found;
}

std::optional<QList<OVRegularExpression::Match>> OVRegularExpression::matches(const QString &text, qsizetype maxMatches,
                                                                             OVError *error) const
{
    if (!m_compiled) {
        OVError::fail(error, regexError(QStringLiteral("\"%1\" is not a valid pattern.").arg(m_pattern)));
        return std::nullopt;
    }
    UErrorCode status = U_ZERO_ERROR;
    RegexPointer regex(uregex_clone(m_compiled.get(), &status));
    if (U_FAILURE(status) || !regex) {
        OVError::fail(error, regexError(QString::fromLatin1(u_errorName(status))));
        return std::nullopt;
    }
    uregex_setTimeLimit(regex.get(), m_timeLimit, &status);
    uregex_setStackLimit(regex.get(), 1024 * 1024, &status);
    uregex_setText(regex.get(), reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()), &status);
    const int32_t groups = uregex_groupCount(regex.get(), &status);
    QList<Match> found;
    // If the set-up failed, the loop is skipped and the checks below report it. A maxMatches of 0
    // gives an empty list, not a failure.
    while (U_SUCCESS(status) && (maxMatches < 0 || found.size() < maxMatches)) {
        // Continues from the end of the previous match and steps on after an empty one, so the
        // loop always ends: "x*" on "ab" gives empty matches at 0, 1 and 2.
        if (!uregex_findNext(regex.get(), &status) || U_FAILURE(status))
            break;
        Match match;
        match.reserve(groups + 1);
        for (int32_t group = 0; group <= groups; ++group) {
            const int32_t start = uregex_start(regex.get(), group, &status);
            const int32_t end = uregex_end(regex.get(), group, &status);
            // ICU gives -1 for a group that took no part. For "(a)|(b)" on "ab" the second match
            // holds {1, 1}, {-1, 0} and {1, 1}.
            match.append(start < 0 ? Range{} : Range{start, end - start});
        }
        found.append(match);
    }
    // Matches found before the limit struck are dropped, so a caller never takes a partial list
    // for the full one.
    if (status == U_REGEX_TIME_OUT || status == U_REGEX_STACK_OVERFLOW) {
        OVError::fail(error, regexError(QStringLiteral("Matching \"%1\" took too long and was stopped.").arg(m_pattern)));
        return std::nullopt;
    }
    if (U_FAILURE(status)) {
        OVError::fail(error, regexError(QString::fromLatin1(u_errorName(status))));
        return std::nullopt;
    }
    return found;
}

bool OVRegularExpression::patternMatchesAnywhere(const QString &pattern, const QString &text, OVError *error)
{
    // If the pattern is refused, the constructor sets the error and the search returns false
    // without replacing it.
    return OVRegularExpression(pattern, error).matchesAnywhere(text, error);
}
