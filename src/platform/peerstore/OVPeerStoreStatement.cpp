/*
 * Turns the text of one store statement into an OVPeerStoreStatement in two passes. tokenize()
 * first cuts the text into words, named arguments and symbols; the parser then walks that list
 * once, looking one token ahead and never stepping back. The leading word picks a parse function
 * whose steps are joined with &&, so a step consumes its token only when it matches and the first
 * mismatch ends the parse. Malformed text yields no statement, and the reason reaches the caller
 * through the error.
 */
#include "OVPeerStoreStatement.h"

namespace {

// An Argument is stored without its colon, so ":doc" becomes "doc"; a Symbol is a single
// character.
struct OVPeerStoreStatementToken
{
    enum Type { Word, Argument, Symbol } type;
    QString text;
};

// Tests ASCII ranges instead of QChar::isLetter(), so a letter such as é cannot appear in a name.
bool OVPeerStoreStatement_isIdentifierStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

bool OVPeerStoreStatement_isIdentifierPart(QChar c)
{
    return OVPeerStoreStatement_isIdentifierStart(c) || (c >= u'0' && c <= u'9');
}

OVError OVPeerStoreStatement_malformed(const QString &why)
{
    return OVError(OVError::appDomain(), OVPeerStoreStatement::ErrorMalformed,
                   QStringLiteral("Invalid store statement"), why);
}

}

// Reads the tokens of one statement front to back; each expect* step fails with a text that says
// what was expected where.
class OVPeerStoreStatementParser
{
public:
    explicit OVPeerStoreStatementParser(const QString &text) : m_text(text) {}

    // Has to run once, and succeed, before parse(), which sees nothing but m_tokens. Whitespace is
    // dropped here and only separates words, so "SELECT*FROM c" gives the same four tokens as the
    // spaced form. Quotes, digits outside a name and semicolons end in the last branch, which
    // keeps literal values out of statements.
    bool tokenize(QString *why)
    {
        qsizetype i = 0;
        const qsizetype n = m_text.size();
        while (i < n) {
            const QChar c = m_text.at(i);
            if (c.isSpace()) {
                ++i;
            } else if (OVPeerStoreStatement_isIdentifierStart(c)) {
                const qsizetype start = i;
                while (i < n && OVPeerStoreStatement_isIdentifierPart(m_text.at(i)))
                    ++i;
                m_tokens.append({OVPeerStoreStatementToken::Word, m_text.mid(start, i - start)});
            } else if (c == u':') {
                // Steps over the colon, so start is the zero-based index of the name's first
                // character and also the position reported on failure.
                const qsizetype start = ++i;
                while (i < n && OVPeerStoreStatement_isIdentifierPart(m_text.at(i)))
                    ++i;
                // The i == start test must come first: when the colon is the last character, start
                // equals the text's length and at(start) would be out of range. The second test
                // refuses a name that begins with a digit, such as ":1a".
                if (i == start || !OVPeerStoreStatement_isIdentifierStart(m_text.at(start))) {
                    *why = QStringLiteral("An argument name must follow ':' at position %1.").arg(start);
                    return false;
                }
                m_tokens.append({OVPeerStoreStatementToken::Argument, m_text.mid(start, i - start)});
            } else if (c == u'*' || c == u'(' || c == u')' || c == u',' || c == u'=') {
                m_tokens.append({OVPeerStoreStatementToken::Symbol, QString(c)});
                ++i;
            } else {
                *why = QStringLiteral("Unexpected character at position %1; values are passed as named arguments.").arg(i);
                return false;
            }
        }
        return true;
    }

    bool atEnd() const { return m_position >= m_tokens.size(); }

    // Looks without consuming, which is how optional clauses are detected: a missing one records
    // no failure.
    bool peekKeyword(const char *keyword) const
    {
        return !atEnd() && m_tokens.at(m_position).type == OVPeerStoreStatementToken::Word
            && m_tokens.at(m_position).text.compare(QLatin1String(keyword), Qt::CaseInsensitive) == 0;
    }

    bool keyword(const char *keyword)
    {
        if (!peekKeyword(keyword))
            return fail(QStringLiteral("Expected %1").arg(QLatin1String(keyword)));
        ++m_position;
        return true;
    }

    bool symbol(char symbol)
    {
        if (atEnd() || m_tokens.at(m_position).type != OVPeerStoreStatementToken::Symbol
            || m_tokens.at(m_position).text != QChar(QLatin1Char(symbol)))
            return fail(QStringLiteral("Expected '%1'").arg(QLatin1Char(symbol)));
        ++m_position;
        return true;
    }

    // Accepts any word, since keywords are not reserved: "SELECT * FROM order" reads a collection
    // named order. The position matters, not the spelling.
    bool identifier(QString *out, const char *what)
    {
        if (atEnd() || m_tokens.at(m_position).type != OVPeerStoreStatementToken::Word)
            return fail(QStringLiteral("Expected %1").arg(QLatin1String(what)));
        *out = m_tokens.at(m_position++).text;
        return true;
    }

    bool argument(QString *out)
    {
        if (atEnd() || m_tokens.at(m_position).type != OVPeerStoreStatementToken::Argument)
            return fail(QStringLiteral("Expected a named argument"));
        *out = m_tokens.at(m_position++).text;
        return true;
    }

    // Closes every statement form, so leftover tokens make the whole statement fail instead of
    // being ignored.
    bool end()
    {
        if (!atEnd())
            return fail(QStringLiteral("Unexpected text after the end of the statement"));
        return true;
    }

    // Always returns false so that callers can write "return fail(...)". The place is taken from
    // the current token, so it must be called before m_position moves past the offending one. Once
    // a reason is stored, later calls do not replace it.
    bool fail(const QString &what)
    {
        if (m_why.isEmpty()) {
            m_why = what + (atEnd() ? QStringLiteral(" at the end of the statement.")
                                    : QStringLiteral(" before \"%1\".").arg(m_tokens.at(m_position).text));
        }
        return false;
    }

    // Expects a fresh parser, because neither m_position nor m_why is reset. An empty token list
    // matches no keyword and fails at the end of the statement.
    std::optional<OVPeerStoreStatement> parse(QString *why)
    {
        OVPeerStoreStatement s;
        bool ok = false;
        if (peekKeyword("SELECT"))
            ok = parseSelect(s);
        else if (peekKeyword("INSERT"))
            ok = parseInsert(s);
        else if (peekKeyword("UPDATE"))
            ok = parseUpdate(s);
        else if (peekKeyword("DELETE"))
            ok = parseDelete(s);
        else if (peekKeyword("EVICT"))
            ok = parseEvict(s);
        else if (peekKeyword("ALTER"))
            ok = parseAlter(s);
        else
            ok = fail(QStringLiteral("Expected SELECT, INSERT, UPDATE, DELETE, EVICT or ALTER"));
        if (!ok) {
            *why = m_why;
            return std::nullopt;
        }
        return s;
    }

private:
    // Fills both WHERE members or fails, so a successfully parsed statement never has a field
    // without its argument.
    bool where(OVPeerStoreStatement &s)
    {
        return keyword("WHERE") && identifier(&s.m_whereField, "a field name") && symbol('=')
            && argument(&s.m_whereArgument);
    }

    bool parseSelect(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::Select;
        if (!(keyword("SELECT") && symbol('*') && keyword("FROM") && identifier(&s.m_collection, "a collection name")))
            return false;
        if (peekKeyword("WHERE") && !where(s))
            return false;
        if (peekKeyword("ORDER")) {
            if (!(keyword("ORDER") && keyword("BY") && identifier(&s.m_orderField, "a field name")))
                return false;
            // With neither word the order stays ascending. ASC changes no member but still has to
            // be consumed, or end() would reject it.
            if (peekKeyword("DESC")) {
                s.m_orderDescending = true;
                ++m_position;
            } else if (peekKeyword("ASC")) {
                ++m_position;
            }
        }
        return end();
    }

    bool parseInsert(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::Insert;
        if (!(keyword("INSERT") && keyword("INTO") && identifier(&s.m_collection, "a collection name")
              && keyword("DOCUMENTS") && symbol('(') && argument(&s.m_documentArgument) && symbol(')')))
            return false;
        // Once ON is seen the full phrase is required; a shortened form is an error, not a plain
        // insert.
        if (peekKeyword("ON")) {
            if (!(keyword("ON") && keyword("ID") && keyword("CONFLICT") && keyword("DO") && keyword("MERGE")))
                return false;
            s.m_merge = true;
        }
        return end();
    }

    // WHERE is mandatory here, as it is for DELETE, so neither form can address a whole collection
    // by leaving it out.
    bool parseUpdate(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::Update;
        if (!(keyword("UPDATE") && identifier(&s.m_collection, "a collection name") && keyword("SET")))
            return false;
        // The loop condition consumes the comma through ++m_position, which is nonzero by then and
        // so keeps the loop going. After a trailing comma, as in "SET f = :a, WHERE g = :b", WHERE
        // is read as a field name and the parse stops at g, where '=' was expected.
        do {
            QString field;
            QString argumentName;
            if (!(identifier(&field, "a field name") && symbol('=') && argument(&argumentName)))
                return false;
            // The comparison is case-sensitive, like all field names, so "_ID" counts as an
            // ordinary field.
            if (field == QLatin1String("_id"))
                return fail(QStringLiteral("The _id of a document cannot be changed"));
            // A field named twice is kept twice, in the order written.
            s.m_assignments.append({field, argumentName});
        } while (!atEnd() && m_tokens.at(m_position).type == OVPeerStoreStatementToken::Symbol
                 && m_tokens.at(m_position).text == QLatin1String(",") && ++m_position);
        return where(s) && end();
    }

    bool parseDelete(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::Delete;
        return keyword("DELETE") && keyword("FROM") && identifier(&s.m_collection, "a collection name") && where(s)
            && end();
    }

    bool parseEvict(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::Evict;
        if (!(keyword("EVICT") && keyword("FROM") && identifier(&s.m_collection, "a collection name")))
            return false;
        if (peekKeyword("WHERE")) {
            if (!where(s))
                return false;
            // Checked after where() has read the clause, since only then is the field known.
            // Without a WHERE the statement is accepted and hasWhere() stays false.
            if (s.m_whereField != QLatin1String("_id"))
                return fail(QStringLiteral("Eviction selects rows by _id only"));
        }
        return end();
    }

    // Only the value false is accepted; it is matched as a keyword, so FALSE works too. The
    // collection stays empty for this kind.
    bool parseAlter(OVPeerStoreStatement &s)
    {
        s.m_kind = OVPeerStoreStatement::Kind::StrictModeOff;
        return keyword("ALTER") && keyword("SYSTEM") && keyword("SET") && keyword("DQL_STRICT_MODE") && symbol('=')
            && keyword("false") && end();
    }

    // A reference, not a copy: the text must outlive the parser.
    const QString &m_text;
    QList<OVPeerStoreStatementToken> m_tokens;
    // Index of the next unread token; it equals m_tokens.size() once all are consumed.
    qsizetype m_position = 0;
    QString m_why;
};

std::optional<OVPeerStoreStatement> OVPeerStoreStatement::parse(const QString &text, OVError *error)
{
    // Counts UTF-16 units, before any token is allocated: 65536 pass, 65537 are refused.
    if (text.size() > maximumStatementLength) {
        OVError::fail(error, OVPeerStoreStatement_malformed(QStringLiteral("The statement is too long.")));
        return std::nullopt;
    }
    OVPeerStoreStatementParser parser(text);
    QString why;
    if (!parser.tokenize(&why)) {
        OVError::fail(error, OVPeerStoreStatement_malformed(why));
        return std::nullopt;
    }
    std::optional<OVPeerStoreStatement> statement = parser.parse(&why);
    if (!statement)
        OVError::fail(error, OVPeerStoreStatement_malformed(why));
    return statement;
}

QStringList OVPeerStoreStatement::argumentNames() const
{
    QStringList names;
    if (!m_whereArgument.isEmpty())
        names.append(m_whereArgument);
    if (!m_documentArgument.isEmpty())
        names.append(m_documentArgument);
    for (const auto &assignment : m_assignments)
        names.append(assignment.second);
    // One argument may serve several places: "UPDATE c SET f = :a, g = :b WHERE h = :a" collects
    // a, a, b and returns a, b.
    names.removeDuplicates();
    return names;
}
