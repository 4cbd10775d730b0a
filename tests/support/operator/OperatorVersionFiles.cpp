/*
 * Stores file bytes by item and version and picks the reply for each download: a scripted answer
 * first, then the stored file, then not-found. One mutex covers the files, scripts and counters.
 */
#include "support/operator/OperatorVersionFiles.h"

void OperatorVersionFiles::addFile(const QString &itemID, const QString &versionID, const QByteArray &bytes)
{
    QMutexLocker locker(&m_mutex);
    m_files.insert(itemID + QLatin1Char('/') + versionID, bytes);
}

void OperatorVersionFiles::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    QMutexLocker locker(&m_mutex);
    m_scripted.insert(versionID, {response, times});
}

LocalHttpResponse OperatorVersionFiles::serve(const QString &itemID, const QString &versionID)
{
    QMutexLocker locker(&m_mutex);
    // Counted before the lookup, so scripted and not-found answers count as downloads too.
    ++m_downloads[versionID];
    m_order.append(versionID);
    auto scripted = m_scripted.find(versionID);
    // With times 2, two requests get the script, the second one erases it, and the third gets the
    // file. A count of -1 is not decremented, and 0 is skipped.
    if (scripted != m_scripted.end() && scripted->times != 0) {
        // Copied first, because erasing the entry invalidates the iterator.
        const LocalHttpResponse response = scripted->response;
        if (scripted->times > 0 && --scripted->times == 0)
            m_scripted.erase(scripted);
        return response;
    }
    const auto file = m_files.constFind(itemID + QLatin1Char('/') + versionID);
    if (file == m_files.constEnd())
        return LocalHttpResponse::notFound();
    return LocalHttpResponse::bytes(*file);
}

int OperatorVersionFiles::downloads(const QString &versionID) const
{
    QMutexLocker locker(&m_mutex);
    return m_downloads.value(versionID);
}

int OperatorVersionFiles::downloadCount() const
{
    QMutexLocker locker(&m_mutex);
    return int(m_order.size());
}

QStringList OperatorVersionFiles::downloadedVersions() const
{
    QMutexLocker locker(&m_mutex);
    return m_order;
}
