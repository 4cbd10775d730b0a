#pragma once

#include "support/LocalHttpServer.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMutex>
#include <QStringList>

// The first generation's eForms service of the fake operator server, on the operator's host:
//   SOAP GetDefinitionsAndReportsXML (and its "_Tenant" form): the definitions list, a
//        <Definitions> element with the Definition elements set with setDefinitions
//   GET  /OrvantaDownload/GetReportDefinitions/{serverPath}: the file set with setFile for the
//        decoded server path; 404 for any other
// Filled forms go up through the upload path (OperatorUploadService). answer() puts a scripted
// reply (a fault, garbage, a slow or cut body) in front of the list; setFile takes any response.
class OperatorEFormFirstGenService
{
public:
    struct Download
    {
        QString rawTarget; // the request target as sent
        QString serverPath; // decoded
        qint64 arrivedMs = 0; // since the service was made
    };

    OperatorEFormFirstGenService(LocalHttpServer &http, const QString &host);

    static QString downloadPath() { return QStringLiteral("/OrvantaDownload/GetReportDefinitions/"); }
    // One Definition element.
    static QByteArray definition(const QString &guid, const QString &name, const QString &serverPath, const QString &hash);
    // The inner XML of <Definitions> in the list; the list has no <Definitions> at all when
    // withList is false.
    void setDefinitions(const QByteArray &definitions, bool withList = true);
    void setFile(const QString &serverPath, const LocalHttpResponse &response);
    void setFile(const QString &serverPath, const QByteArray &bytes) { setFile(serverPath, LocalHttpResponse::bytes(bytes)); }
    void answer(const LocalHttpResponse &response, int times = -1);

    QList<Download> downloads() const;
    int listRequests() const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QElapsedTimer m_clock;
    QByteArray m_definitions;
    bool m_withList = true;
    QHash<QString, LocalHttpResponse> m_files;
    QList<Download> m_downloads;
    int m_listRequests = 0;
};
