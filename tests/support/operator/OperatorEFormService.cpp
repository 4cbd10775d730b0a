#include "support/operator/OperatorEFormService.h"

#include "support/operator/OperatorChangesService.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

OperatorEFormService::OperatorEFormService(LocalHttpServer &http, const QString &host)
    : m_http(http), m_host(host)
{
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/definitions")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        ++m_definitionRequests;
        m_lastDefinitionsQuery = request.query;
        return m_definitions.value_or(LocalHttpResponse::notFound());
    }));
    m_http.addRoute(LocalHttpRoute::exact("GET", QStringLiteral("/changes/check")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        if (m_changes)
            return *m_changes;
        const QString since = QUrlQuery(request.query).queryItemValue(QStringLiteral("since"), QUrl::FullyDecoded);
        return LocalHttpResponse::text(OperatorChangesService::changedSince(m_definitionsChangedAt, since) ? "true" : "false");
    }));
    m_http.addRoute(LocalHttpRoute::regex("GET", QStringLiteral("/definitions/([^/]+)/versions/([^/]+)/download"))
                        .onHost(m_host)
                        .handle([this](const LocalHttpRequest &request) {
                            return m_files.serve(request.pathCaptures.value(0), request.pathCaptures.value(1));
                        }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/file-upload")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        m_fileUploads.append(request);
        if (!m_fileUploadAnswers.isEmpty())
            return m_fileUploadAnswers.takeFirst();
        return LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("guid"), QStringLiteral("file-%1").arg(m_fileUploads.size())}}));
    }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/eforms/linked-file")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        m_linkedFiles.append(request);
        if (!m_linkedFileAnswers.isEmpty())
            return m_linkedFileAnswers.takeFirst();
        return LocalHttpResponse::json(QJsonDocument(QJsonObject{{QStringLiteral("id"), QStringLiteral("link-%1").arg(m_linkedFiles.size())}}));
    }));
    m_http.addRoute(LocalHttpRoute::exact("POST", QStringLiteral("/confirmations")).onHost(m_host).handle([this](const LocalHttpRequest &request) {
        QMutexLocker locker(&m_mutex);
        m_confirmations.append(request);
        return m_confirmationAnswer.value_or(LocalHttpResponse::json(QByteArray("true")));
    }));
}

void OperatorEFormService::setDefinitions(const QByteArray &json)
{
    setDefinitionsAnswer(LocalHttpResponse::json(json));
}

void OperatorEFormService::setDefinitionsAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_definitions = response;
    m_definitionsChangedAt = QDateTime::currentDateTimeUtc();
}

int OperatorEFormService::definitionRequests() const
{
    QMutexLocker locker(&m_mutex);
    return m_definitionRequests;
}

QString OperatorEFormService::lastDefinitionsQuery() const
{
    QMutexLocker locker(&m_mutex);
    return m_lastDefinitionsQuery;
}

void OperatorEFormService::setChangesAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_changes = response;
}

void OperatorEFormService::addFile(const QString &definitionID, const QString &versionID, const QByteArray &bytes)
{
    m_files.addFile(definitionID, versionID, bytes);
}

void OperatorEFormService::answerDownload(const QString &versionID, const LocalHttpResponse &response, int times)
{
    m_files.answerDownload(versionID, response, times);
}

int OperatorEFormService::downloads(const QString &versionID) const
{
    return m_files.downloads(versionID);
}

QStringList OperatorEFormService::downloadedVersions() const
{
    return m_files.downloadedVersions();
}

void OperatorEFormService::answerFileUpload(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_fileUploadAnswers.append(response);
}

void OperatorEFormService::answerLinkedFile(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_linkedFileAnswers.append(response);
}

QList<LocalHttpRequest> OperatorEFormService::fileUploads() const
{
    QMutexLocker locker(&m_mutex);
    return m_fileUploads;
}

QList<LocalHttpRequest> OperatorEFormService::linkedFiles() const
{
    QMutexLocker locker(&m_mutex);
    return m_linkedFiles;
}

void OperatorEFormService::setConfirmationAnswer(const LocalHttpResponse &response)
{
    QMutexLocker locker(&m_mutex);
    m_confirmationAnswer = response;
}

QList<LocalHttpRequest> OperatorEFormService::confirmations() const
{
    QMutexLocker locker(&m_mutex);
    return m_confirmations;
}
