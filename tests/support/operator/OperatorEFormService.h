#pragma once

#include "support/LocalHttpServer.h"
#include "support/operator/OperatorVersionFiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <optional>

// The second generation's eForms service on the fake operator server
// ("eform.<tenant>.<operator host>"):
// - "GET /definitions" answers the template list set with setDefinitions() (404 until one is
//   set) and keeps the query;
// - "GET /changes/check" answers the text set with setChangesAnswer(); without one it answers as
//   the operator's server does: "true" when the template list changed after the release the app
//   names ("since", the start of its last complete run), or when it names none, else "false";
// - "GET /definitions/<definition>/versions/<version>/download" answers the file added with
//   addFile(), or a scripted answer for that version (a cut, a trickle, wrong bytes);
// - "POST /file-upload" records the multipart request and answers {"guid": "file-<n>"} (n counts
//   from 1), or the next scripted answer (answerFileUpload());
// - "POST /eforms/linked-file" records the body and answers {"id": "link-<n>"}, or the next
//   scripted answer (answerLinkedFile());
// - "POST /confirmations" records the body and answers the JSON value true, or the answer set
//   with setConfirmationAnswer().
//
//   OperatorEFormService eforms(server.http(), server.serviceHost("eform"));
//   eforms.setDefinitions(OperatorServer::fixture("eforms/definitions.json"));
class OperatorEFormService
{
public:
    OperatorEFormService(LocalHttpServer &http, const QString &host);

    QString host() const { return m_host; }
    void setDefinitions(const QByteArray &json);
    void setDefinitionsAnswer(const LocalHttpResponse &response);
    int definitionRequests() const;
    QString lastDefinitionsQuery() const;
    void setChangesAnswer(const LocalHttpResponse &response);

    void addFile(const QString &definitionID, const QString &versionID, const QByteArray &bytes);
    void answerDownload(const QString &versionID, const LocalHttpResponse &response, int times = -1);
    int downloads(const QString &versionID) const;
    QStringList downloadedVersions() const;

    // Answers the next file uploads (one each, in order) with these replies.
    void answerFileUpload(const LocalHttpResponse &response);
    void answerLinkedFile(const LocalHttpResponse &response);
    QList<LocalHttpRequest> fileUploads() const;
    QList<LocalHttpRequest> linkedFiles() const;

    void setConfirmationAnswer(const LocalHttpResponse &response);
    QList<LocalHttpRequest> confirmations() const;

private:
    LocalHttpServer &m_http;
    QString m_host;
    mutable QMutex m_mutex;
    std::optional<LocalHttpResponse> m_definitions;
    int m_definitionRequests = 0;
    QString m_lastDefinitionsQuery;
    std::optional<LocalHttpResponse> m_changes;
    // When the template list was last set, by the server's clock.
    QDateTime m_definitionsChangedAt;
    OperatorVersionFiles m_files;
    QList<LocalHttpResponse> m_fileUploadAnswers;
    QList<LocalHttpResponse> m_linkedFileAnswers;
    QList<LocalHttpRequest> m_fileUploads;
    QList<LocalHttpRequest> m_linkedFiles;
    std::optional<LocalHttpResponse> m_confirmationAnswer;
    QList<LocalHttpRequest> m_confirmations;
};
