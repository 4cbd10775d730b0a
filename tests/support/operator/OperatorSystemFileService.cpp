/*
 * Serves a file list and the downloads it points to, through two GET routes on one host. The list
 * is a single stored response guarded by m_mutex, while downloads are passed to m_files, which
 * does its own locking, counting and scripting. The static helpers build list JSON that a test can
 * hand to setFiles(); the list and the files are not linked, so a test sets up both.
 */
#include "support/operator/OperatorSystemFileService.h"

#include <QCryptographicHash>

OperatorSystemFileService::OperatorSystemFileService(LocalHttpServer &http, const QString &host) : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/system-files")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        ++m_listRequests;
        m_lastListQuery = request.query;
        return m_list.value_or(LocalHttpResponse::notFound());
    }));
    // Each capture stops at a slash: "/system-files/f-1/versions/v-1/download" gives "f-1" and
    // "v-1".
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/system-files/([^/]+)/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            return m_files.serve(request.pathCaptures.value(0), request.pathCaptures.value(1));
                        }));
}

void OperatorSystemFileService::setFiles(const QByteArray &json)
{
    setFilesAnswer(LocalHttpResponse::json(json));
}

void OperatorSystemFileService::setFilesAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    // Replaces the whole response, so a fault set here lasts until the next call.
    m_list = response;
}

int OperatorSystemFileService::listRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_listRequests;
}

QString OperatorSystemFileService::lastListQuery() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastListQuery;
}

void OperatorSystemFileService::addFile(const QString &fileID, const QString &versionID, const QByteArray &bytes)
{
    m_files.addFile(fileID, versionID, bytes);
}

void OperatorSystemFileService::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    // The script is keyed by version alone and applies whichever file ID the request names.
    m_files.answerDownload(versionID, response, times);
}

int OperatorSystemFileService::downloads(const QString &versionID) const
{
    return m_files.downloads(versionID);
}

int OperatorSystemFileService::downloadCount() const
{
    return m_files.downloadCount();
}

QByteArray OperatorSystemFileService::fileEntry(const QString &fileID, const QString &type, const QString &name,
                                                const QString &versionID, const QByteArray &bytes)
{
    // Hashing the given bytes makes the entry agree with a download, provided addFile() gets the
    // same bytes.
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
    // The first arg() call fills %1 to %5, with the file ID and the name used twice each, and the
    // second puts the size in %6. Values are inserted unescaped, so they must already be valid
    // inside a JSON string.
    return QStringLiteral(R"({"guid":"%1","type":"%2","name":"%3","versions":[{"guid":"%4","system_file_guid":"%1",)"
                          R"("file_hash":"%5","state":"prod","file_name":"%3","created_at":"2026-03-01T10:00:00.0000000Z","file_size":%6}]})")
        .arg(fileID, type, name, versionID, QString::fromLatin1(hash))
        .arg(bytes.size())
        .toUtf8();
}

QByteArray OperatorSystemFileService::fileList(const QList<QByteArray> &entries)
{
    QByteArray list = "{\"files\":[";
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The comma goes before every entry except the first, so an empty list stays valid JSON.
        // Entries are joined as they are.
        if (i)
            list += ',';
        list += entries.at(i);
    }
    return list + "]}";
}
