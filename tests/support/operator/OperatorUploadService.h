#pragma once

#include "support/LocalHttpServer.h"

#include <QDateTime>
#include <QMutex>
#include <QStringList>

// The first-generation upload path of the fake operator server ("/OrvantaDownload/PutData" on
// the operator's host): takes a PUT with the headers "PutType" and "FileName" and answers the
// body's MD5 digest, as the real service confirms an upload. answer() scripts a failure or a
// slow answer in front of it.
class OperatorUploadService
{
public:
    struct Upload
    {
        QString type;
        QString fileName;
        QByteArray body;
        QDateTime arrived;
    };

    OperatorUploadService(LocalHttpServer &http, const QString &host);

    static QString path() { return QStringLiteral("/OrvantaDownload/PutData"); }
    QList<Upload> uploads() const;
    // Every answer is sent only after this delay (0: at once).
    void setAnswerDelay(int milliseconds);
    // Answers the next uploads (the given number of times, -1: always) with this reply instead.
    void answer(const LocalHttpResponse &response, int times = -1);

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    QList<Upload> m_uploads;
    int m_delay = 0;
};
