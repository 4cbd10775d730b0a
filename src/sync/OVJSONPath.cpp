/*
 * Compiles a JSONPath text into a list of steps and runs them over a JSON tree. compile normalises
 * the text and hands it to the parser, which turns each dot or bracket part into one step with one
 * or more selectors. evaluate then carries a set of node pointers from step to step, widening it
 * first with collectDescendants for a ".." step and filtering it with select. Syntax errors,
 * exceeded limits and empty results come back as an error with no value.
 */
#include "sync/OVJSONPath.h"

#include "core/OVLocalized.h"

#include <nlohmann/json.hpp>

namespace {

// The domain and title are the same for every failure, so a caller tells the cases apart by the
// code; the text carries the detail.
OVError ovJSONPathError(int code, const QString &text)
{
    return OVError(QStringLiteral("OVJSONPath"), code, OVLocalizedString("Invalid JSONPath"), text);
}

}

// Reads an expression left to right into steps; every error names the position it stopped at.
class OVJSONPathParser
{
public:
    // Keeps a reference to the text, not a copy, so the string must outlive the parser. compile
    // holds it in a local for that reason.
    explicit OVJSONPathParser(const std::u32string &text) : m_text(text) {}

    bool parse(std::vector<OVJSONPath::Step> &steps, QString &message)
    {
        // A leading "$" adds no step. The text "$" alone therefore gives an empty step list, and
        // evaluate returns the root itself.
        if (peek() == U'$')
            ++m_pos;
        while (m_pos < m_text.size()) {
            // Tested before a step is read, so 64 steps pass and the start of a 65th fails.
            if (steps.size() >= OVJSONPath::maximumStepCount)
                return fail(message, QStringLiteral("more than %1 steps").arg(OVJSONPath::maximumStepCount));
            OVJSONPath::Step step;
            const char32_t c = m_text[m_pos];
            if (c == U'.') {
                ++m_pos;
                // After ".." a bracket may follow directly, as in "..[0]", and goes to bracket; a
                // name or "*" goes on to dotted. After a single dot a bracket is an error, because
                // dotted finds no name there.
                if (peek() == U'.') {
                    ++m_pos;
                    step.descendant = true;
                    if (peek() == U'[') {
                        if (!bracket(step, message))
                            return false;
                        steps.push_back(std::move(step));
                        continue;
                    }
                }
                if (!dotted(step, message))
                    return false;
            } else if (c == U'[') {
                if (!bracket(step, message))
                    return false;
            } else {
                return fail(message, QStringLiteral("unexpected character"));
            }
            steps.push_back(std::move(step));
        }
        return true;
    }

private:
    // Gives 0 at the end of the text, which matches none of the expected characters, so callers
    // can test the next character without a bounds check of their own.
    char32_t peek() const { return m_pos < m_text.size() ? m_text[m_pos] : 0; }
    void skipSpace()
    {
        while (m_pos < m_text.size() && (m_text[m_pos] == U' ' || m_text[m_pos] == U'\t'))
            ++m_pos;
    }
    bool fail(QString &message, const QString &text) const
    {
        message = QStringLiteral("%1 at position %2").arg(text).arg(m_pos);
        return false;
    }
    // The parser works on UTF-32 so that one position is one code point; member names go back to
    // UTF-8 because that is how nlohmann::json holds its keys.
    static std::string utf8(const std::u32string &text)
    {
        return QString::fromUcs4(text.data(), static_cast<qsizetype>(text.size())).toStdString();
    }

    bool dotted(OVJSONPath::Step &step, QString &message)
    {
        OVJSONPath::Selector selector;
        if (peek() == U'*') {
            ++m_pos;
            selector.kind = OVJSONPath::Selector::Wildcard;
            step.selectors.push_back(selector);
            return true;
        }
        const size_t begin = m_pos;
        while (m_pos < m_text.size()) {
            const char32_t c = m_text[m_pos];
            // These characters end a bare name; a member whose name contains one needs the quoted
            // bracket form. A hyphen does not end it, so ".first-name" is one member. For ".a b"
            // the name is "a", and parse then rejects the blank as an unexpected character.
            if (c == U'.' || c == U'[' || c == U']' || c == U' ' || c == U'(' || c == U')' || c == U'?' || c == U'\''
                || c == U'"' || c == U',' || c < 0x20)
                break;
            ++m_pos;
        }
        if (m_pos == begin)
            return fail(message, QStringLiteral("member name expected"));
        selector.name = utf8(m_text.substr(begin, m_pos - begin));
        step.selectors.push_back(selector);
        return true;
    }

    bool bracket(OVJSONPath::Step &step, QString &message)
    {
        ++m_pos; // '['
        skipSpace();
        // Refused here by name, so the message says what is unsupported instead of reporting a
        // missing index.
        if (peek() == U'?' || peek() == U'(')
            return fail(message, QStringLiteral("script and filter expressions are not supported"));
        if (peek() == U'*') {
            ++m_pos;
            skipSpace();
            if (peek() != U']')
                return fail(message, QStringLiteral("']' expected"));
            ++m_pos;
            OVJSONPath::Selector selector;
            selector.kind = OVJSONPath::Selector::Wildcard;
            step.selectors.push_back(selector);
            return true;
        }
        for (;;) {
            // Counts the selectors already read, so a union holds at most 64 members.
            if (step.selectors.size() >= OVJSONPath::maximumUnionCount)
                return fail(message, QStringLiteral("more than %1 union members").arg(OVJSONPath::maximumUnionCount));
            skipSpace();
            OVJSONPath::Selector selector;
            if (peek() == U'\'' || peek() == U'"') {
                if (!quoted(selector, message))
                    return false;
            } else if (!indexOrSlice(selector, message)) {
                return false;
            }
            // A slice stands alone.
            if (selector.kind == OVJSONPath::Selector::Slice && !step.selectors.empty())
                return fail(message, QStringLiteral("a slice cannot be part of a union"));
            step.selectors.push_back(selector);
            skipSpace();
            if (peek() == U']') {
                ++m_pos;
                // The check above catches a slice that follows another member, as in "[1,2:3]".
                // This one catches a slice that came first, as in "[1:2,3]", which shows only once
                // a further member has been read.
                if (step.selectors.size() > 1 && step.selectors.front().kind == OVJSONPath::Selector::Slice)
                    return fail(message, QStringLiteral("a slice cannot be part of a union"));
                return true;
            }
            if (peek() != U',')
                return fail(message, QStringLiteral("',' or ']' expected"));
            ++m_pos;
        }
    }

    // Expects m_pos on the opening quote and leaves it behind the closing one. The name may
    // contain the other kind of quote as it is. A backslash turns n and t into newline and tab and
    // makes any other character stand for itself, so 'it\'s' gives it's.
    bool quoted(OVJSONPath::Selector &selector, QString &message)
    {
        const char32_t quote = m_text[m_pos++];
        std::u32string name;
        while (m_pos < m_text.size() && m_text[m_pos] != quote) {
            char32_t c = m_text[m_pos++];
            if (c == U'\\') {
                // A backslash as the last character leaves m_pos at the end, so the check after
                // the loop reports the name as unterminated.
                if (m_pos >= m_text.size())
                    break;
                c = m_text[m_pos++];
                if (c == U'n')
                    c = U'\n';
                else if (c == U't')
                    c = U'\t';
            }
            name.push_back(c);
        }
        if (m_pos >= m_text.size())
            return fail(message, QStringLiteral("unterminated quoted name"));
        ++m_pos;
        selector.kind = OVJSONPath::Selector::Name;
        selector.name = utf8(name);
        return true;
    }

    // Has three outcomes: a number, no number with ok true, and no number with ok false. The
    // second means that nothing was written, which a slice allows for its bounds and step; the
    // third means a sign without digits or too many digits, with the message set.
    std::optional<long long> integer(QString &message, bool &ok)
    {
        ok = true;
        skipSpace();
        const size_t begin = m_pos;
        if (peek() == U'-' || peek() == U'+')
            ++m_pos;
        const size_t digits = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= U'0' && m_text[m_pos] <= U'9')
            ++m_pos;
        if (m_pos == digits) {
            if (m_pos != begin) {
                ok = fail(message, QStringLiteral("digits expected"));
                return std::nullopt;
            }
            return std::nullopt;
        }
        // At most 15 digits fit easily into a long long, so stoll cannot throw for range, and
        // adding an array size or a slice step to the value later cannot overflow.
        if (m_pos - digits > 15) {
            ok = fail(message, QStringLiteral("number too long"));
            return std::nullopt;
        }
        const long long value = std::stoll(utf8(m_text.substr(begin, m_pos - begin)));
        skipSpace();
        return value;
    }

    bool indexOrSlice(OVJSONPath::Selector &selector, QString &message)
    {
        bool ok = true;
        const std::optional<long long> first = integer(message, ok);
        if (!ok)
            return false;
        // Without a colon the number is a plain index and must be present; with one, the same
        // number becomes the slice's optional start. So "[:3]" has no start and an end of 3, while
        // "[]" fails.
        if (peek() != U':') {
            if (!first)
                return fail(message, QStringLiteral("index, name or '*' expected"));
            selector.kind = OVJSONPath::Selector::Index;
            selector.index = *first;
            return true;
        }
        ++m_pos;
        selector.kind = OVJSONPath::Selector::Slice;
        selector.start = first;
        selector.end = integer(message, ok);
        if (!ok)
            return false;
        if (peek() == U':') {
            ++m_pos;
            const std::optional<long long> step = integer(message, ok);
            if (!ok)
                return false;
            if (step) {
                // A step of 0 would keep the loops in select from advancing.
                if (*step == 0)
                    return fail(message, QStringLiteral("a slice step cannot be 0"));
                selector.step = *step;
            }
        }
        return true;
    }

    const std::u32string &m_text;
    size_t m_pos = 0;
};

std::optional<OVJSONPath> OVJSONPath::compile(const QString &expression, OVError *error)
{
    const QString text = expression.trimmed();
    if (text.isEmpty()) {
        OVError::fail(error, ovJSONPathError(CompileError, QStringLiteral("empty expression")));
        return std::nullopt;
    }
    if (text.size() > maximumExpressionLength) {
        OVError::fail(error, ovJSONPathError(LimitError, QStringLiteral("expression longer than %1").arg(maximumExpressionLength)));
        return std::nullopt;
    }
    // "User.TLC" becomes "$.User.TLC" and "[0].id" becomes "$[0].id". Positions in error messages
    // count in this extended text: for "User TLC" the blank is reported at position 6, not 4.
    QString normalised = text;
    if (!normalised.startsWith(QLatin1Char('$')))
        normalised = normalised.startsWith(QLatin1Char('[')) || normalised.startsWith(QLatin1Char('.'))
            ? QStringLiteral("$") + normalised
            : QStringLiteral("$.") + normalised;
    const std::u32string ucs4 = normalised.toStdU32String();
    OVJSONPath path;
    path.m_expression = expression;
    QString message;
    OVJSONPathParser parser(ucs4);
    if (!parser.parse(path.m_steps, message)) {
        OVError::fail(error, ovJSONPathError(CompileError, message));
        return std::nullopt;
    }
    return path;
}

// A definite path selects at most one value, which evaluate relies on when it returns the first
// one bare. A descent is not definite even with a single name, since the name can occur at several
// depths.
bool OVJSONPath::isDefinite() const
{
    for (const Step &step : m_steps) {
        if (step.descendant || step.selectors.size() != 1)
            return false;
        const Selector::Kind kind = step.selectors.front().kind;
        if (kind != Selector::Name && kind != Selector::Index)
            return false;
    }
    return true;
}

// Adds the node itself and then everything below it, parents before children. For {"a":{"b":1}}
// that gives three nodes: the root, the object under "a" and the number. False means that the
// depth or count limit was hit, and out is then incomplete.
bool OVJSONPath::collectDescendants(const nlohmann::json &node, int depth, std::vector<const nlohmann::json *> &out) const
{
    if (depth > maximumDescentDepth || out.size() >= maximumResultCount)
        return false;
    out.push_back(&node);
    if (node.is_structured())
        for (const nlohmann::json &child : node)
            if (!collectDescendants(child, depth + 1, out))
                return false;
    return true;
}

// Appends what the step's selectors pick from one node, in selector order and without removing
// duplicates, so "[0,0]" gives the first element twice. A selector that does not fit the node's
// type, or finds nothing, adds nothing and is no error; false means that the result limit was
// reached.
bool OVJSONPath::select(const Step &step, const nlohmann::json &node, std::vector<const nlohmann::json *> &out) const
{
    const auto push = [&out](const nlohmann::json &value) {
        if (out.size() >= maximumResultCount)
            return false;
        out.push_back(&value);
        return true;
    };
    for (const Selector &selector : step.selectors) {
        switch (selector.kind) {
        case Selector::Name:
            if (node.is_object()) {
                const auto found = node.find(selector.name);
                if (found != node.end() && !push(*found))
                    return false;
            }
            break;
        case Selector::Index:
            if (node.is_array()) {
                const long long size = static_cast<long long>(node.size());
                // Negative indexes count from the end: in an array of 3, -1 becomes 2. An index of
                // -4 becomes -1, is out of range and selects nothing.
                const long long index = selector.index < 0 ? size + selector.index : selector.index;
                if (index >= 0 && index < size && !push(node[static_cast<size_t>(index)]))
                    return false;
            }
            break;
        case Selector::Wildcard:
            if (node.is_structured())
                for (const nlohmann::json &child : node)
                    if (!push(child))
                        return false;
            break;
        case Selector::Slice: {
            if (!node.is_array())
                break;
            const long long size = static_cast<long long>(node.size());
            // Resolves a negative bound once against the size and then clamps it, so out-of-range
            // bounds shorten the slice instead of failing. With 5 elements, "[-2:]" starts at 3
            // and ends at 5, giving elements 3 and 4.
            const auto clamp = [size](long long value, long long low, long long high) {
                if (value < 0)
                    value += size;
                return std::clamp(value, low, high);
            };
            if (selector.step > 0) {
                const long long start = selector.start ? clamp(*selector.start, 0, size) : 0;
                const long long end = selector.end ? clamp(*selector.end, 0, size) : size;
                for (long long i = start; i < end; i += selector.step)
                    if (!push(node[static_cast<size_t>(i)]))
                        return false;
            } else {
                // Going backwards, -1 stands for the place before element 0, so that element 0 can
                // be included. "[::-1]" on 5 elements runs from 4 down to 0. A written end of -1
                // is resolved first and becomes 4, so "[:-1:-1]" is empty.
                const long long start = selector.start ? clamp(*selector.start, -1, size - 1) : size - 1;
                const long long end = selector.end ? clamp(*selector.end, -1, size - 1) : -1;
                for (long long i = start; i > end; i += selector.step)
                    if (!push(node[static_cast<size_t>(i)]))
                        return false;
            }
            break;
        }
        }
    }
    return true;
}

std::optional<nlohmann::json> OVJSONPath::evaluate(const nlohmann::json &root, OVError *error) const
{
    const auto limit = [error] {
        OVError::fail(error, ovJSONPathError(LimitError, QStringLiteral("more than %1 values selected").arg(maximumResultCount)));
        return std::nullopt;
    };
    // The working sets hold pointers into root, so no node is copied between steps; root must not
    // change during the call.
    std::vector<const nlohmann::json *> current{&root};
    for (const Step &step : m_steps) {
        std::vector<const nlohmann::json *> candidates;
        if (step.descendant) {
            for (const nlohmann::json *node : current)
                if (!collectDescendants(*node, 0, candidates))
                    return limit();
        } else {
            candidates = std::move(current);
        }
        std::vector<const nlohmann::json *> next;
        for (const nlohmann::json *node : candidates)
            if (!select(step, *node, next))
                return limit();
        current = std::move(next);
        // Once nothing is left, no later step can select anything.
        if (current.empty())
            break;
    }
    if (current.empty()) {
        OVError::fail(error, ovJSONPathError(NoResultError, QStringLiteral("no result for %1").arg(m_expression)));
        return std::nullopt;
    }
    // The value is copied out, so the result does not depend on root. A member that is present but
    // null counts as a result and comes back as JSON null; an indefinite path gives an array even
    // for one value.
    if (isDefinite())
        return *current.front();
    nlohmann::json result = nlohmann::json::array();
    for (const nlohmann::json *node : current)
        result.push_back(*node);
    return result;
}
