/*
 * Turns a format string into a predicate tree in two passes. tokenize() cuts the text into a list
 * closed by an End token, then the parse methods descend from OR through AND, NOT and brackets to
 * one comparison and its two expressions. The token position and the argument index only move
 * forward, so arguments meet their placeholders in text order. parse() is the entry point and
 * shares tokens and ready-made conditions between parsers through a locked cache. A failure
 * travels up as false or a null predicate, with its message in m_error.
 */
#include "platform/store/OVPredicateParser_p.h"

#include <QDateTime>
#include <QHash>

#include <mutex>

OVPredicateParser::OVPredicateParser(const QString &format, const QVariantList &arguments)
    : m_format(format), m_arguments(arguments)
{
}

// Keeps the first message only, since the innermost failure is the precise one and callers further
// up may fail again. The false result lets a bool method write "return fail(...)". Both texts go
// into a single arg() call, so a %1 inside them is not replaced in turn.
bool OVPredicateParser::fail(const QString &text)
{
    if (m_error.isEmpty())
        m_error = QStringLiteral("%1 in the condition \"%2\"").arg(text, m_format);
    return false;
}

// Counts one level of nesting and refuses to pass kMaxDepth, which bounds the recursion and so the
// stack. The count goes up even when the call fails, so the caller must create its
// OVPredicateParserLevel before calling; otherwise the level is never given back.
bool OVPredicateParser::enter()
{
    if (++m_depth > kMaxDepth)
        return fail(QStringLiteral("The condition nests deeper than %1 levels").arg(kMaxDepth));
    return true;
}

namespace {
// Gives a level back on every way out of a scope, early error returns included. It only
// decrements; enter() does the matching increment.
struct OVPredicateParserLevel
{
    int &depth;
    ~OVPredicateParserLevel() { --depth; }
};
}

static bool isIdentifierStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char('@') || c == QLatin1Char('#'); }
// Dots, @ and # belong to the word, so a path such as items.@count comes out as one token and not
// as several.
static bool isIdentifierPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('@') || c == QLatin1Char('#'); }

// Appends to m_tokens, which must be empty at the start. Keywords and word operators such as AND
// or BEGINSWITH come out as plain identifiers; the parse methods decide what they mean from where
// they stand.
bool OVPredicateParser::tokenize()
{
    const QString &s = m_format;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        Token t;
        t.position = i;
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('(')) { t.kind = Token::LParen; ++i; }
        else if (c == QLatin1Char(')')) { t.kind = Token::RParen; ++i; }
        else if (c == QLatin1Char('{')) { t.kind = Token::LBrace; ++i; }
        else if (c == QLatin1Char('}')) { t.kind = Token::RBrace; ++i; }
        else if (c == QLatin1Char(',')) { t.kind = Token::Comma; ++i; }
        else if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                return fail(QStringLiteral("An option bracket is not closed"));
            t.kind = Token::Options;
            // Lower case here lets [CD] and [cd] mean the same to parseComparison, which looks for
            // small letters only.
            t.text = s.mid(i + 1, end - i - 1).toLower();
            i = end + 1;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            QString text;
            int j = i + 1;
            bool closed = false;
            while (j < s.size()) {
                if (s[j] == QLatin1Char('\\') && j + 1 < s.size()) {
                    const QChar e = s[j + 1];
                    text += e == QLatin1Char('n') ? QChar(QLatin1Char('\n')) : e == QLatin1Char('t') ? QChar(QLatin1Char('\t')) : e;
                    j += 2;
                    continue;
                }
                if (s[j] == c) {
                    closed = true;
                    break;
                }
                text += s[j++];
            }
            if (!closed)
                return fail(QStringLiteral("A quoted text is not closed"));
            t.kind = Token::String;
            t.value = text;
            i = j + 1;
        } else if (c == QLatin1Char('%')) {
            int j = i + 1;
            QString spec;
            // Length letters are collected but change nothing later, because parseExpression looks
            // at the last character only: %lld gives "lld" and is read as d. Whether that last
            // character is a known conversion is also checked there.
            while (j < s.size() && (s[j] == QLatin1Char('l') || s[j] == QLatin1Char('q') || s[j] == QLatin1Char('h')))
                spec += s[j++];
            if (j >= s.size())
                return fail(QStringLiteral("A placeholder is incomplete"));
            spec += s[j++];
            t.kind = Token::Placeholder;
            t.text = spec;
            i = j;
        } else if (c == QLatin1Char('$')) {
            int j = i + 1;
            while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
                ++j;
            t.kind = Token::Variable;
            t.text = s.mid(i + 1, j - i - 1);
            if (t.text.isEmpty())
                return fail(QStringLiteral("A variable has no name"));
            // A minus sign is taken only when a digit follows directly; there is no subtraction in
            // the grammar, so it can't be mistaken for one.
            i = j;
        } else if (c.isDigit() || ((c == QLatin1Char('-') || c == QLatin1Char('.')) && i + 1 < s.size() && s[i + 1].isDigit())) {
            int j = i + 1;
            while (j < s.size() && (s[j].isDigit() || s[j] == QLatin1Char('.') || s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E')))
                ++j;
            const QString num = s.mid(i, j - i);
            bool ok = false;
            // Whole numbers are tried first to keep them exact as qint64. What doesn't fit becomes
            // a double: 42 stays whole, while 1.5 and 99999999999999999999, which is beyond 64
            // bits, take the second way. Text such as 1.2.3 fails both and is an error.
            const qlonglong n = num.toLongLong(&ok);
            if (ok) {
                t.value = QVariant::fromValue<qint64>(n);
            } else {
                const double d = num.toDouble(&ok);
                if (!ok)
                    return fail(QStringLiteral("The number %1 can't be read").arg(num));
                t.value = d;
            }
            t.kind = Token::Number;
            i = j;
        } else if (isIdentifierStart(c)) {
            int j = i + 1;
            while (j < s.size() && isIdentifierPart(s[j]))
                ++j;
            t.kind = Token::Identifier;
            t.text = s.mid(i, j - i);
            i = j;
        } else {
            // The two-character spellings must stand before the single ones, as the first match
            // wins: with "<" ahead of "<=", the text "a <= 3" would give "<" and then a stray "=".
            static const char *ops[] = {"==", "!=", "<>", "<=", ">=", "=<", "=>", "&&", "||", "=", "<", ">", "!"};
            bool found = false;
            for (const char *op : ops) {
                const QLatin1String o(op);
                if (QStringView(s).mid(i).startsWith(o)) {
                    t.kind = Token::Operator;
                    t.text = o;
                    i += int(o.size());
                    found = true;
                    break;
                }
            }
            if (!found)
                return fail(QStringLiteral("The character '%1' is not expected").arg(c));
        }
        m_tokens.append(t);
    }
    // The End token spares the parse methods a bounds check and makes a successfully read list
    // non-empty even for an empty format, which parse() relies on.
    Token end;
    end.kind = Token::End;
    end.position = int(s.size());
    m_tokens.append(end);
    return true;
}

// Looking past the last token gives the End token again. The list must hold at least one token, or
// the index would be -1.
const OVPredicateParser::Token &OVPredicateParser::peek(int ahead) const
{
    const int i = qMin(m_pos + ahead, int(m_tokens.size()) - 1);
    return m_tokens[i];
}

// Stays on the End token once it is reached, so reading on after the end is harmless. The
// reference points into m_tokens and remains good after further calls because the list doesn't
// change while it is parsed.
const OVPredicateParser::Token &OVPredicateParser::next()
{
    const Token &t = peek();
    if (m_pos < m_tokens.size() - 1)
        ++m_pos;
    return t;
}

// Ignores case, so "and" works like "AND". Quoted text has its own token kind and never matches.
bool OVPredicateParser::isKeyword(const Token &t, const char *word) const
{
    return t.kind == Token::Identifier && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

namespace {
// The marker of the placeholder at that index in a format read once for all its arguments.
QString predicateParserMarker(int index)
{
    return QString(QChar(1)) + QChar(char16_t(index + 1));
}

// Returns the expression with its markers replaced by constants. Lists are walked item by item, as
// in "state IN {%@, %@}", where each item may be a marker of its own.
OVExpression predicateParserFill(const OVExpression &e, const QVariantList &arguments)
{
    switch (e.type()) {
    case OVExpression::Type::Variable: {
        const QString &name = e.variableName();
        if (name.size() != 2 || name[0] != QChar(1))
            return e;
        // Undoes the plus one of the marker: a second character of U+0005 takes the argument at
        // index 4.
        QVariant argument = arguments.value(int(name[1].unicode()) - 1);
        // As a %@ argument is read.
        if (argument.typeId() == QMetaType::QStringList) {
            QVariantList list;
            for (const QString &item : argument.toStringList())
                list.append(item);
            argument = list;
        }
        return OVExpression::constant(argument);
    }
    case OVExpression::Type::Aggregate: {
        QList<OVExpression> items;
        for (const OVExpression &item : e.collection())
            items << predicateParserFill(item, arguments);
        return OVExpression::aggregate(items);
    }
    default:
        return e;
    }
}

// Rebuilds the tree around the filled expressions and leaves the cached one untouched, so other
// parsers can go on using it. Operator, options and modifier are carried over; a true or false
// predicate holds no expression and is returned as it is.
OVPredicate predicateParserFill(const OVPredicate &p, const QVariantList &arguments)
{
    switch (p.type()) {
    case OVPredicate::Type::Comparison:
        return OVPredicate::comparison(predicateParserFill(p.leftExpression(), arguments), p.comparisonOperator(),
                                       predicateParserFill(p.rightExpression(), arguments), p.options(), p.modifier());
    case OVPredicate::Type::Not:
        return OVPredicate::notPredicate(predicateParserFill(p.subpredicates().first(), arguments));
    case OVPredicate::Type::And:
    case OVPredicate::Type::Or: {
        QList<OVPredicate> parts;
        for (const OVPredicate &part : p.subpredicates())
            parts << predicateParserFill(part, arguments);
        return p.type() == OVPredicate::Type::And ? OVPredicate::andPredicate(parts) : OVPredicate::orPredicate(parts);
    }
    default:
        return p;
    }
}
}

OVPredicate OVPredicateParser::parse()
{
    // A format's tokens, and for most formats the condition itself, don't depend on its
    // arguments: the formats of a program repeat, and each is read once. A format whose
    // placeholders are all %@ (and that names no variable) is kept as a condition with a marker
    // for each placeholder, which the arguments of each use replace.
    struct FormatTemplate
    {
        OVPredicate predicate; // null: the format is read anew each time
        int placeholders = 0;
    };
    struct FormatCache
    {
        // Guards both tables. It is held only to look up or insert, never during reading, so two
        // threads may read the same new format at once; the later insert then replaces an equal
        // entry.
        std::mutex mutex;
        QHash<QString, QList<Token>> tokens;
        QHash<QString, FormatTemplate> templates;
    };
    // Allocated once and never deleted, so it stays usable while other static objects are being
    // destroyed at exit.
    static FormatCache *cache = new FormatCache;
    constexpr qsizetype kMostFormats = 1024;
    bool knownTemplate = false;
    FormatTemplate known;
    {
        std::lock_guard<std::mutex> lock(cache->mutex);
        const auto it = cache->tokens.constFind(m_format);
        if (it != cache->tokens.constEnd())
            m_tokens = it.value();
        const auto t = cache->templates.constFind(m_format);
        if (t != cache->templates.constEnd()) {
            knownTemplate = true;
            known = t.value();
        }
    }
    // Empty means the format was not in the cache, as a list that was read has at least its End
    // token. A format that fails here is not stored and is read again at its next use.
    if (m_tokens.isEmpty()) {
        if (!tokenize())
            return {};
        std::lock_guard<std::mutex> lock(cache->mutex);
        // The whole table is dropped when full, which bounds memory for programs that build their
        // formats at run time. Losing an entry costs only a new reading.
        if (cache->tokens.size() >= kMostFormats)
            cache->tokens.clear();
        cache->tokens.insert(m_format, m_tokens);
    }
    if (!knownTemplate) {
        bool eligible = true;
        for (const Token &t : std::as_const(m_tokens)) {
            // The other placeholders check or convert their argument while parsing, and %K turns
            // it into a key path, so a constant put in later could not stand for them. A named
            // variable must survive as a variable for later substitution.
            if (t.kind == Token::Variable || (t.kind == Token::Placeholder && t.text != QLatin1String("@")))
                eligible = false;
            if (t.kind == Token::Placeholder)
                ++known.placeholders;
        }
        // The limit keeps index plus one inside a single UTF-16 unit and below the surrogates,
        // which start at 0xD800.
        if (eligible && known.placeholders < 0xD000) {
            // A second parser does this reading so that the position, argument index and error of
            // this one stay fresh for parseTokens() below. It needs no arguments, since in
            // template mode each placeholder becomes a marker.
            OVPredicateParser reader(m_format, {});
            reader.m_tokens = m_tokens;
            reader.m_template = true;
            known.predicate = reader.parseTokens();
        }
        std::lock_guard<std::mutex> lock(cache->mutex);
        if (cache->templates.size() >= kMostFormats)
            cache->templates.clear();
        // Stored even when the predicate is null, so an unsuitable format isn't tried as a
        // template again. An error met by the reader is dropped here; the parseTokens() call at
        // the end meets it again and reports it.
        cache->templates.insert(m_format, known);
    }
    // Too few arguments are read as before, which says so.
    if (!known.predicate.isNull() && m_arguments.size() >= known.placeholders)
        return predicateParserFill(known.predicate, m_arguments);
    return parseTokens();
}

// Needs m_tokens filled and m_pos at the start. The whole list must be used up: "a == 1 b" parses
// its comparison and then fails at position 7, where b stands.
OVPredicate OVPredicateParser::parseTokens()
{
    if (peek().kind == Token::End) {
        fail(QStringLiteral("The condition is empty"));
        return {};
    }
    OVPredicate p = parseOr();
    if (p.isNull())
        return {};
    if (peek().kind != Token::End) {
        fail(QStringLiteral("Unexpected text at position %1").arg(peek().position));
        return {};
    }
    if (m_argumentIndex < m_arguments.size()) {
        // Extra arguments are harmless, as in the format functions the conditions come from.
    }
    return p;
}

// OR binds loosest because it collects whole AND groups: "a == 1 OR b == 2 AND c == 3" becomes an
// OR of the first comparison and an AND of the other two. Repeated ORs end up side by side in one
// node, not nested.
OVPredicate OVPredicateParser::parseOr()
{
    OVPredicate first = parseAnd();
    if (first.isNull())
        return {};
    // Most conditions are a single term: the list is made only for a second one.
    QList<OVPredicate> parts;
    while (isKeyword(peek(), "OR") || (peek().kind == Token::Operator && peek().text == QLatin1String("||"))) {
        next();
        OVPredicate p = parseAnd();
        if (p.isNull())
            return {};
        if (parts.isEmpty())
            parts << first;
        parts << p;
    }
    return parts.isEmpty() ? first : OVPredicate::orPredicate(parts);
}

OVPredicate OVPredicateParser::parseAnd()
{
    OVPredicate first = parseNot();
    if (first.isNull())
        return {};
    // Most conditions are a single term: the list is made only for a second one.
    QList<OVPredicate> parts;
    while (isKeyword(peek(), "AND") || (peek().kind == Token::Operator && peek().text == QLatin1String("&&"))) {
        next();
        OVPredicate p = parseNot();
        if (p.isNull())
            return {};
        if (parts.isEmpty())
            parts << first;
        parts << p;
    }
    return parts.isEmpty() ? first : OVPredicate::andPredicate(parts);
}

// Calls itself, so "NOT NOT x == 1" is accepted, and each NOT counts as a level. NOT binds tighter
// than AND: "NOT a == 1 AND b == 2" negates the first comparison only.
OVPredicate OVPredicateParser::parseNot()
{
    if (isKeyword(peek(), "NOT") || (peek().kind == Token::Operator && peek().text == QLatin1String("!"))) {
        next();
        OVPredicateParserLevel level{m_depth};
        if (!enter())
            return {};
        OVPredicate p = parseNot();
        return p.isNull() ? p : OVPredicate::notPredicate(p);
    }
    return parsePrimary();
}

OVPredicate OVPredicateParser::parsePrimary()
{
    if (peek().kind == Token::LParen) {
        next();
        OVPredicateParserLevel level{m_depth};
        if (!enter())
            return {};
        // A bracket starts again at the loosest level, which is how "(a == 1 OR b == 2) AND c ==
        // 3" overrides the usual binding. It leaves no node of its own in the result.
        OVPredicate p = parseOr();
        if (p.isNull())
            return {};
        if (next().kind != Token::RParen) {
            fail(QStringLiteral("A bracket is not closed"));
            return {};
        }
        return p;
    }
    if (isKeyword(peek(), "TRUEPREDICATE")) {
        next();
        return OVPredicate::truePredicate();
    }
    if (isKeyword(peek(), "FALSEPREDICATE")) {
        next();
        return OVPredicate::falsePredicate();
    }
    return parseComparison();
}

bool OVPredicateParser::takeArgument(QVariant *out)
{
    if (m_argumentIndex >= m_arguments.size())
        return fail(QStringLiteral("There are fewer arguments than placeholders"));
    *out = m_arguments[m_argumentIndex++];
    return true;
}

// Reads one side of a comparison or one item of a list and consumes its tokens. On failure *out is
// not set and m_error has the reason.
bool OVPredicateParser::parseExpression(OVExpression *out)
{
    const Token &t = next();
    switch (t.kind) {
    case Token::String:
    case Token::Number:
        *out = OVExpression::constant(t.value);
        return true;
    case Token::Variable:
        *out = OVExpression::variable(t.text);
        return true;
    case Token::Placeholder: {
        // The index counts placeholders just as takeArgument() would, so marker 0 later receives
        // the first argument.
        if (m_template) {
            *out = OVExpression::variable(predicateParserMarker(m_argumentIndex++));
            return true;
        }
        QVariant arg;
        if (!takeArgument(&arg))
            return false;
        const QChar conv = t.text.back();
        // The path is used as given; the SELF. and # handling of written paths below does not
        // apply to it.
        if (conv == QLatin1Char('K')) {
            if (arg.typeId() != QMetaType::QString || arg.toString().isEmpty())
                return fail(QStringLiteral("The argument of %K is not a key path"));
            *out = OVExpression::keyPath(arg.toString());
            return true;
        }
        if (conv == QLatin1Char('@')) {
            // Arguments may be passed without OVPredicateArgs, so a string list can still arrive
            // here; it takes the same form as other lists.
            if (arg.typeId() == QMetaType::QStringList) {
                QVariantList list;
                for (const QString &item : arg.toStringList())
                    list.append(item);
                arg = list;
            }
            *out = OVExpression::constant(arg);
            return true;
        }
        if (conv == QLatin1Char('d') || conv == QLatin1Char('i') || conv == QLatin1Char('u') || conv == QLatin1Char('x')) {
            bool ok = false;
            const qlonglong n = arg.toLongLong(&ok);
            if (!ok)
                return fail(QStringLiteral("The argument of %%1 is not a whole number").arg(t.text));
            *out = OVExpression::constant(QVariant::fromValue<qint64>(n));
            return true;
        }
        if (conv == QLatin1Char('f') || conv == QLatin1Char('g') || conv == QLatin1Char('e')) {
            bool ok = false;
            const double d = arg.toDouble(&ok);
            if (!ok)
                return fail(QStringLiteral("The argument of %%1 is not a number").arg(t.text));
            *out = OVExpression::constant(d);
            return true;
        }
        if (conv == QLatin1Char('s') || conv == QLatin1Char('S')) {
            *out = OVExpression::constant(arg.isValid() ? QVariant(arg.toString()) : QVariant());
            return true;
        }
        return fail(QStringLiteral("The placeholder %%1 is not known").arg(t.text));
    }
    case Token::LBrace: {
        OVPredicateParserLevel level{m_depth};
        if (!enter())
            return false;
        QList<OVExpression> items;
        // "{}" is a valid, empty list. It is handled apart because the loop expects a value first,
        // which also makes "{1,}" an error.
        if (peek().kind == Token::RBrace) {
            next();
            *out = OVExpression::aggregate(items);
            return true;
        }
        for (;;) {
            OVExpression e;
            if (!parseExpression(&e))
                return false;
            items << e;
            const Token &sep = next();
            if (sep.kind == Token::RBrace)
                break;
            if (sep.kind != Token::Comma)
                return fail(QStringLiteral("A list is not closed"));
        }
        *out = OVExpression::aggregate(items);
        return true;
    }
    case Token::Identifier: {
        // These words are reserved in any case, so a property named "no" can't be written bare.
        // With a # in front the word no longer matches, and the # is removed below: #no becomes
        // the key path "no". The same works for AND, ANY and the other keywords.
        const QString word = t.text.toUpper();
        if (word == QLatin1String("NIL") || word == QLatin1String("NULL")) {
            *out = OVExpression::constant(QVariant());
            return true;
        }
        if (word == QLatin1String("YES") || word == QLatin1String("TRUE")) {
            *out = OVExpression::constant(true);
            return true;
        }
        if (word == QLatin1String("NO") || word == QLatin1String("FALSE")) {
            *out = OVExpression::constant(false);
            return true;
        }
        if (word == QLatin1String("SELF")) {
            *out = OVExpression::evaluatedObject();
            return true;
        }
        QString path = t.text;
        if (path.startsWith(QLatin1String("SELF."), Qt::CaseInsensitive))
            path = path.mid(5);
        path.remove(QLatin1Char('#'));
        // An identifier can't begin with a dot, but one can be left in front after the prefix is
        // cut: "SELF..a" becomes ".a", and "SELF." becomes empty. Whether the path names a real
        // property is not checked here.
        if (path.isEmpty() || path.startsWith(QLatin1Char('.')) || path.endsWith(QLatin1Char('.')) || path.contains(QLatin1String("..")))
            return fail(QStringLiteral("The key path %1 is not valid").arg(t.text));
        *out = OVExpression::keyPath(path);
        return true;
    }
    default:
        return fail(QStringLiteral("A value or key path is missing at position %1").arg(t.position));
    }
}

// Reads an optional modifier, a left side, an operator, optional options and a right side,
// strictly in this order.
OVPredicate OVPredicateParser::parseComparison()
{
    OVPredicate::Modifier modifier = OVPredicate::Modifier::Direct;
    if (isKeyword(peek(), "ANY") || isKeyword(peek(), "SOME")) {
        next();
        modifier = OVPredicate::Modifier::Any;
    } else if (isKeyword(peek(), "ALL")) {
        next();
        modifier = OVPredicate::Modifier::All;
    } else if (isKeyword(peek(), "NONE")) {
        next();
        modifier = OVPredicate::Modifier::None;
    }
    OVExpression left;
    if (!parseExpression(&left))
        return {};
    const Token &opToken = next();
    using Op = OVPredicate::Operator;
    Op op = Op::Equal;
    bool negate = false;
    if (opToken.kind == Token::Operator) {
        const QString &o = opToken.text;
        if (o == QLatin1String("==") || o == QLatin1String("=")) op = Op::Equal;
        else if (o == QLatin1String("!=") || o == QLatin1String("<>")) op = Op::NotEqual;
        else if (o == QLatin1String("<")) op = Op::Less;
        else if (o == QLatin1String("<=") || o == QLatin1String("=<")) op = Op::LessOrEqual;
        else if (o == QLatin1String(">")) op = Op::Greater;
        else if (o == QLatin1String(">=") || o == QLatin1String("=>")) op = Op::GreaterOrEqual;
        else {
            fail(QStringLiteral("The operator %1 is not expected here").arg(o));
            return {};
        }
    } else if (opToken.kind == Token::Identifier) {
        QString w = opToken.text.toUpper();
        if (w == QLatin1String("NOT")) {
            negate = true;
            const Token &again = next();
            // Without a word after NOT the text is empty, matches no operator and ends in the
            // error below.
            w = again.kind == Token::Identifier ? again.text.toUpper() : QString();
        }
        if (w == QLatin1String("BEGINSWITH")) op = Op::BeginsWith;
        else if (w == QLatin1String("ENDSWITH")) op = Op::EndsWith;
        else if (w == QLatin1String("CONTAINS")) op = Op::Contains;
        else if (w == QLatin1String("LIKE")) op = Op::Like;
        else if (w == QLatin1String("MATCHES")) op = Op::Matches;
        else if (w == QLatin1String("IN")) op = Op::In;
        else if (w == QLatin1String("BETWEEN")) op = Op::Between;
        else {
            fail(QStringLiteral("The operator %1 is not known").arg(opToken.text));
            return {};
        }
    } else {
        fail(QStringLiteral("An operator is missing at position %1").arg(opToken.position));
        return {};
    }
    int options = 0;
    if (peek().kind == Token::Options) {
        const QString o = next().text;
        // [cd] sets both flags, 1 and 2, giving 3. The letters n and l are accepted without
        // effect; other characters, a space included, are refused.
        for (QChar c : o) {
            if (c == QLatin1Char('c')) options |= OVPredicate::CaseInsensitive;
            else if (c == QLatin1Char('d')) options |= OVPredicate::DiacriticInsensitive;
            else if (c == QLatin1Char('n') || c == QLatin1Char('l')) continue;
            else {
                fail(QStringLiteral("The option [%1] is not known").arg(o));
                return {};
            }
        }
    }
    OVExpression right;
    if (!parseExpression(&right))
        return {};
    OVPredicate p = OVPredicate::comparison(left, op, right, options, modifier);
    // "x NOT IN {1, 2}" becomes NOT (x IN {1, 2}). The negation lies around the whole comparison,
    // its modifier included.
    return negate ? OVPredicate::notPredicate(p) : p;
}
