/*
 * Reads one HTML file whole, counts its matching text nodes and keeps a result only when the count
 * is above zero. The result is stored under a lock before the handler runs, so the handler can
 * fetch it through searchResult().
 */
#include "documentation/search/OVHTMLFileSearchOperation.h"

#include "documentation/search/OVTextNodeMatcher.h"

#include <QFile>
#include <QFileInfo>
#include <cstdio>

OVHTMLFileSearchOperation::OVHTMLFileSearchOperation(const QString &searchString, const QString &filePath)
    : m_searchString(searchString), m_filePath(filePath)
{
}

std::optional<OVFullTextSearchResult> OVHTMLFileSearchOperation::searchResult() const
{
    QMutexLocker locker(&m_resultLock);
    return m_searchResult;
}

void OVHTMLFileSearchOperation::main()
{
    if (!isCancelled() && !m_filePath.isEmpty() && QFileInfo(m_filePath).isFile()) {
        QFile file(m_filePath);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stdout, "Unexpected error: %s.\n", qPrintable(file.errorString()));
        } else {
            const int count = OVTextNodeMatcher::matchCount(file.readAll(), m_searchString);
            if (count > 0) {
                OVFullTextSearchResult result
                    = OVFullTextSearchResult::searchResultWithFileName(QFileInfo(m_filePath).fileName(), quint64(count));
                result.searchText = m_searchString;
                // The lock ends with this block: a handler that calls searchResult() takes the
                // same non-recursive mutex and would deadlock if it were still held.
                QMutexLocker locker(&m_resultLock);
                m_searchResult = result;
            }
        }
        // Runs after a failed open or zero matches too; searchResult() is then empty.
        if (m_resultHandler)
            m_resultHandler();
    }
    // Stands outside the check above, so a cancelled or missing file also ends its executing
    // state.
    if (isExecuting()) {
        setExecuting(false);
        if (!isFinished())
            setFinished(true);
    }
}
