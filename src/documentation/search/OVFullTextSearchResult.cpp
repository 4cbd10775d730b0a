/*
 * Builds in-document search results, leaving searchText and fileURL for the caller to fill, and
 * formats a result as text.
 */
#include "documentation/search/OVFullTextSearchResult.h"

OVFullTextSearchResult OVFullTextSearchResult::searchResultWithFileName(const QString &fileName, quint64 matchesCount)
{
    OVFullTextSearchResult result;
    result.fileName = fileName;
    result.matchescount = matchesCount;
    return result;
}

QString OVFullTextSearchResult::description() const
{
    // Each value fills its own template, so a search text that holds "%1" is printed unchanged.
    return QStringLiteral("Search text:%1 ").arg(searchText) + QLatin1Char('\n')
        + QStringLiteral(" matches:%1i ").arg(matchescount) + QLatin1Char('\n') + QStringLiteral(" fileName:%1").arg(fileName);
}
