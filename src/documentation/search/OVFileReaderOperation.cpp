/*
 * Searches a single file on a worker thread: it gathers the bytes, has the text node matcher count
 * the matches, and publishes a result for other threads to read under a lock.
 */
#include "documentation/search/OVFileReaderOperation.h"

#include "documentation/search/OVTextNodeMatcher.h"
#include "platform/logging/OVLog.h"

#include <QFile>
#include <QFileInfo>

OVFileReaderOperation::OVFileReaderOperation(const QString &filePath) : m_filePath(filePath) {}

std::optional<OVFullTextSearchResult> OVFileReaderOperation::searchResult() const
{
    // The worker may be storing the result while another thread asks for it, so the copy is made
    // under the lock.
    QMutexLocker locker(&m_resultLock);
    return m_searchResult;
}

void OVFileReaderOperation::main()
{
    if (isCancelled())
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        OVLog::error(QStringLiteral("OVStreamError %1").arg(QStringLiteral("%1 (Code = %2)").arg(file.errorString()).arg(qlonglong(file.error()))));
        return;
    }
    // The pieces are joined before matching, so a text that crosses a 4096-byte boundary is still
    // found.
    QByteArray data;
    char buffer[4096];
    for (;;) {
        if (isCancelled())
            return;
        const qint64 read = file.read(buffer, sizeof buffer);
        if (read < 0) {
            OVLog::error(QStringLiteral("OVStreamError %1").arg(QStringLiteral("%1 (Code = %2)").arg(file.errorString()).arg(qlonglong(file.error()))));
            return;
        }
        if (read == 0)
            break;
        data.append(buffer, read);
    }
    const int count = OVTextNodeMatcher::matchCount(data, m_searchString, [this] { return isCancelled(); });
    if (count < 1)
        return;
    OVFullTextSearchResult result = OVFullTextSearchResult::searchResultWithFileName(QFileInfo(m_filePath).fileName(), quint64(count));
    result.searchText = m_searchString;
    result.fileURL = QUrl(m_filePath);
    // Locked only for the assignment: a reader gets either no result or a fully filled one.
    QMutexLocker locker(&m_resultLock);
    m_searchResult = result;
}
