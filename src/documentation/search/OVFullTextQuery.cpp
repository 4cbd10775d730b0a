/*
 * Turns what a user typed into a quoted FTS phrase by cutting it into terms and joining them again
 * with single spaces, and separately checks the text's length against the preference.
 */
#include "documentation/search/OVFullTextQuery.h"

#include "preferences/OVPreferences.h"

namespace {
// Both halves of a surrogate pair lie above 0x80, so characters beyond the 16-bit range are not
// split.
bool ovFullTextQueryIsTermChar(QChar c)
{
    const ushort u = c.unicode();
    return u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

// The terms "fuel" and "pum" become "fuel pum*" inside the quotation marks, which also matches
// "fuel pump". No terms give an empty string rather than an empty phrase.
QString ovFullTextQueryQuoted(const QStringList &terms, bool prefixLast)
{
    if (terms.isEmpty())
        return {};
    QString phrase = terms.join(QLatin1Char(' '));
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    if (prefixLast)
        phrase.append(QLatin1Char('*'));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}
} // namespace

// For "fuel-pump (3" the result is "fuel", "pump", "3"; consecutive separators produce no empty
// term.
QStringList OVFullTextQuery::terms(const QString &searchText)
{
    QStringList result;
    QString current;
    for (const QChar c : searchText) {
        if (ovFullTextQueryIsTermChar(c)) {
            current.append(c);
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

QString OVFullTextQuery::prefixPhrase(const QString &searchText)
{
    return ovFullTextQueryQuoted(terms(searchText), true);
}

QString OVFullTextQuery::documentationExpression(const QString &searchText)
{
    return prefixPhrase(searchText);
}

bool OVFullTextQuery::acceptsSearchText(const QString &searchText, OVError *error)
{
    // The length counts UTF-16 units of the raw text, separators included; a text exactly at the
    // maximum passes.
    const qint64 maximum = OVPreferences::sharedInstance()->fullTextSearchMaximumLength();
    if (searchText.size() <= maximum)
        return true;
    return OVError::fail(error, OVError(OVError::appDomain(), ErrorSearchTextTooLong, QStringLiteral("Search"),
                                        QStringLiteral("The search text is too long: at most %1 characters can be searched, "
                                                       "this one has %2.").arg(maximum).arg(searchText.size())));
}
