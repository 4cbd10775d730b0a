/*
 * Builds script string literals in one pass over the text, so a backslash added for one character
 * is not escaped again. For example, it's comes out of singleQuoted as 'it\'s'.
 */
#include "platform/web/OVScriptText.h"

QString OVScriptText::escaped(const QString &text)
{
    QString escaped;
    // Leaves room for a few escapes; a text that needs more makes the string grow.
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            escaped += QLatin1String("\\\\");
            break;
        case '\'':
            escaped += QLatin1String("\\'");
            break;
        case '"':
            escaped += QLatin1String("\\\"");
            break;
        case '\r':
            escaped += QLatin1String("\\r");
            break;
        case '\n':
            escaped += QLatin1String("\\n");
            break;
        case 0x2028:
            escaped += QLatin1String("\\u2028");
            break;
        case 0x2029:
            escaped += QLatin1String("\\u2029");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString OVScriptText::singleQuoted(const QString &text)
{
    return QLatin1Char('\'') + escaped(text) + QLatin1Char('\'');
}
