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
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/system-files/([^/]+)/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            const QString file = request.pathCaptures.value(0);
                            const QString version = request.pathCaptures.value(1);
                            QMutexLocker locker(&m_mutex);
                            ++m_downloads[version];
                            auto scripted = m_scripted.find(version);
                            if (scripted != m_scripted.end() && scripted->times != 0) {
                                const LocalHttpResponse response = scripted->response;
                                if (scripted->times > 0 && --scripted->times == 0)
                                    m_scripted.erase(scripted);
                                return response;
                            }
                            const auto bytes = m_files.constFind(file + QLatin1Char('/') + version);
                            if (bytes == m_files.constEnd())
                                return LocalHttpResponse::notFound();
                            return LocalHttpResponse::bytes(*bytes);
                        }));
}

void OperatorSystemFileService::setFiles(const QByteArray &json)
{
    setFilesAnswer(LocalHttpResponse::json(json));
}

void OperatorSystemFileService::setFilesAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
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
    QMutexLocker locker(&m_mutex);
    m_files.insert(fileID + QLatin1Char('/') + versionID, bytes);
}

void OperatorSystemFileService::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    QMutexLocker locker(&m_mutex);
    m_scripted.insert(versionID, {response, times});
}

int OperatorSystemFileService::downloads(const QString &versionID) const
{
    QMutexLocker locker(&m_mutex);
    return m_downloads.value(versionID);
}

int OperatorSystemFileService::downloadCount() const
{
    QMutexLocker locker(&m_mutex);
    int total = 0;
    for (int count : m_downloads)
        total += count;
    return total;
}

QByteArray OperatorSystemFileService::fileEntry(const QString &fileID, const QString &type, const QString &name,
                                                const QString &versionID, const QByteArray &bytes)
{
    const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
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
        if (i)
            list += ',';
        list += entries.at(i);
    }
    return list + "]}";
}
