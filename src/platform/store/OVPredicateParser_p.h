#pragma once

#include "platform/store/OVPredicate.h"

#include <QString>
#include <QVariantList>

// Reads a predicate format string, taking the values of its placeholders from the argument list.
// A condition that nests deeper than kMaxDepth is refused with a clear error.
class OVPredicateParser
{
public:
    OVPredicateParser(const QString &format, const QVariantList &arguments);
    OVPredicate parse();
    const QString &errorText() const { return m_error; }

private:
    struct Token
    {
        enum Kind { End, Identifier, String, Number, Operator, LParen, RParen, LBrace, RBrace, Comma, Placeholder, Variable, Options };
        Kind kind = End;
        QString text;
        QVariant value;
        int position = 0;
    };

    bool tokenize();
    // The condition of the tokens read.
    OVPredicate parseTokens();
    const Token &peek(int ahead = 0) const;
    const Token &next();
    bool isKeyword(const Token &t, const char *word) const;
    bool fail(const QString &text);
    // Brackets, NOTs and lists nest at most this deep: the parser and the SQL built from the
    // condition recurse once per level.
    static constexpr int kMaxDepth = 100;
    bool enter();

    OVPredicate parseOr();
    OVPredicate parseAnd();
    OVPredicate parseNot();
    OVPredicate parsePrimary();
    OVPredicate parseComparison();
    bool parseExpression(OVExpression *out);
    bool takeArgument(QVariant *out);

    QString m_format;
    QVariantList m_arguments;
    int m_argumentIndex = 0;
    QList<Token> m_tokens;
    int m_pos = 0;
    int m_depth = 0;
    QString m_error;
    // Reading a format once for all its arguments: each %@ becomes a marker that the arguments
    // of each use replace.
    bool m_template = false;
};
