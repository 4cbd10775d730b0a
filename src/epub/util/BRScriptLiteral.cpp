/*
 * Builds the literal in a single pass over the UTF-16 units, so a backslash just written is never
 * escaped again: a'b becomes 'a\'b' with its outer quotes.
 */
#include "epub/util/BRScriptLiteral.h"

QString BRScriptLiteral::singleQuoted(const QString &value)
{
    QString literal;
    // Room for the text and its two quotes; each escape needs more, and the string then grows by
    // itself.
    literal.reserve(value.size() + 2);
    literal += QLatin1Char('\'');
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\'':
            literal += QLatin1String("\\'");
            break;
        case '"':
            literal += QLatin1String("\\\"");
            break;
        case '\\':
            literal += QLatin1String("\\\\");
            break;
        case '\n':
            literal += QLatin1String("\\n");
            break;
        case '\r':
            literal += QLatin1String("\\r");
            break;
        case 0x2028:
            literal += QLatin1String("\\u2028");
            break;
        case 0x2029:
            literal += QLatin1String("\\u2029");
            break;
        default:
            literal += c;
        }
    }
    literal += QLatin1Char('\'');
    return literal;
}
