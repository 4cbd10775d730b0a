#pragma once

#include "platform/foundation/OVError.h"

#include <QList>
#include <QString>

#include <memory>
#include <optional>

struct URegularExpression;

// A regular expression from outside (topic masks from the server, search input) in ICU syntax,
// case-sensitive. Matching runs under a work limit, so a pattern that backtracks without end
// fails instead of holding the thread. A value is cheap to copy and may be used on any thread:
// each match works on a matcher of its own.
class OVRegularExpression
{
public:
    // Roughly milliseconds of matching; ICU counts steps of its match engine.
    static constexpr int kDefaultTimeLimit = 300;
    // Patterns longer than this are refused.
    static constexpr int kMaximumPatternLength = 4096;

    enum Option { NoOptions = 0, CaseInsensitive = 1 };

    // One match: the range of the whole match first, then one range per capture group; a group
    // that took no part in the match has the start -1.
    struct Range
    {
        qsizetype start = -1;
        qsizetype length = 0;
    };
    using Match = QList<Range>;

    OVRegularExpression() = default;
    explicit OVRegularExpression(const QString &pattern, OVError *error = nullptr);
    OVRegularExpression(const QString &pattern, int options, OVError *error = nullptr);

    bool isValid() const { return m_compiled != nullptr; }
    QString pattern() const { return m_pattern; }
    int timeLimit() const { return m_timeLimit; }
    void setTimeLimit(int limit) { m_timeLimit = limit; }

    // Whether the expression matches anywhere in the text. An invalid expression matches nothing;
    // a match that runs over the limit counts as no match and reports the error.
    bool matchesAnywhere(const QString &text, OVError *error = nullptr) const;
    // Every match over the whole text, in order, with its capture groups; at most maxMatches of
    // them (a negative value: all). Nothing when the match fails or runs over the limit.
    std::optional<QList<Match>> matches(const QString &text, qsizetype maxMatches = -1, OVError *error = nullptr) const;
    // The same with a pattern compiled for this one match.
    static bool patternMatchesAnywhere(const QString &pattern, const QString &text, OVError *error = nullptr);

private:
    QString m_pattern;
    // Compiled once; only ever cloned, never matched on, so copies can share it across threads.
    std::shared_ptr<const URegularExpression> m_compiled;
    int m_timeLimit = kDefaultTimeLimit;
};
