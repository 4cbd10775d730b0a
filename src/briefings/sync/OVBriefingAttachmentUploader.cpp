/*
 * Sends a file to the briefing service as a multipart attachment. uploadWithContent creates a
 * transfer manager and asks for a token; startUpload checks the answer, lets attachmentRequest
 * build the request and queues the upload on that manager. The manager also serves as the mark of
 * the current upload: the token callback goes on only while the one it was started with still
 * exists. Failures on the way end in the completion.
 */
#include "briefings/sync/OVBriefingAttachmentUploader.h"

#include "authentication/OVAuthenticationController.h"
#include "briefings/sync/OVBriefingSynchronizer.h"
#include "briefings/sync/OVBriefingSynchronizerUpload.h"
#include "core/OVLocalized.h"
#include "core/OVUtilities.h"
#include "network/OVDataTransferManager.h"
#include "preferences/OVPreferences.h"

void OVBriefingAttachmentUploader::uploadWithContent(const QByteArray &content, const std::optional<QString> &type,
                                                     const QString &uploadFileName, const QString &briefingID,
                                                     ProgressHandler progress, Completion completion)
{
    // Replacing the manager lets the weak pointer of an earlier, still waiting upload expire as
    // soon as nobody else holds the old one.
    m_dataTransferManager = std::make_shared<OVDataTransferManager>([](const std::optional<OVError> &) {});
    std::weak_ptr<OVDataTransferManager> expected = m_dataTransferManager;
    OVAuthenticationController::sharedAuthenticationController()->acquireTokenWithCompletionHandler(
        [this, expected, content, type, uploadFileName, briefingID, progress, completion](
            const std::optional<QString> &token, const std::optional<OVError> &error) {
            // An uploader that went away, or started another upload meanwhile, lets this one go.
            const std::shared_ptr<OVDataTransferManager> manager = expected.lock();
            // The lock comes before any use of this, because the callback holds the uploader only
            // as a plain pointer. The local shared pointer then keeps the manager alive through
            // startUpload.
            if (!manager) {
                if (completion)
                    completion(OVUtilities::errorWithText(OVLocalizedString("Cannot create request")));
                return;
            }
            startUpload(token, error, content, type, uploadFileName, briefingID, progress, completion);
        });
}

void OVBriefingAttachmentUploader::startUpload(const std::optional<QString> &token, const std::optional<OVError> &tokenError,
                                               const QByteArray &content, const std::optional<QString> &type,
                                               const QString &uploadFileName, const QString &briefingID,
                                               ProgressHandler progress, Completion completion)
{
    // Calling an empty std::function throws, so a no-op stands in and the exits below can call the
    // completion without testing it.
    if (!completion)
        completion = [](const std::optional<OVError> &) {};
    if (tokenError) {
        completion(tokenError);
        return;
    }
    if (!token || token->isEmpty()) {
        completion(OVUtilities::errorWithText(OVLocalizedString("Empty token")));
        return;
    }
    OVError error;
    const std::optional<OVURLRequest> request = attachmentRequest(content, type, uploadFileName, briefingID, &error);
    if (!request) {
        completion(error);
        return;
    }
    // The response's error is passed on unchanged, so the completion receives an empty optional
    // when the response carries none.
    m_dataTransferManager->appendOperation(m_dataTransferManager->createUploadOperationWithRequest(
        *request, request->httpBody(), nullptr, progress,
        [completion](const OVResponse &response) { completion(response.error()); }));
}

std::optional<OVURLRequest> OVBriefingAttachmentUploader::attachmentRequest(const QByteArray &content,
                                                                           const std::optional<QString> &type,
                                                                           const QString &uploadFileName,
                                                                           const QString &briefingID, OVError *error) const
{
    const std::optional<QUrl> url = OVBriefingSynchronizer::briefingServiceURL(
        {QStringLiteral("briefings"), briefingID, QStringLiteral("attachments"), QStringLiteral("new-file")});
    // The manager exists only after uploadWithContent has run, so calling this on a fresh uploader
    // fails here. All three causes give the same error text.
    if (!m_dataTransferManager || !url || !OVBriefingSynchronizerUpload::isPlainFileName(uploadFileName)) {
        OVError::fail(error, OVUtilities::errorWithText(OVLocalizedString("Cannot create request")));
        return std::nullopt;
    }
    // The three fields are sent every time: a missing type becomes an empty string, and the
    // comment is always empty.
    const QList<OVDataTransferManager::FormField> fields = {
        {QStringLiteral("name"), uploadFileName},
        {QStringLiteral("type"), type.value_or(QString())},
        {QStringLiteral("comment"), QString()},
    };
    // The MIME type is derived from the file name, not from the content. The builder receives the
    // error pointer, and its empty result is returned as it is.
    std::optional<OVURLRequest> request = m_dataTransferManager->createMultiPartFormDataRequestWithUrl(
        *url, content, OVDataTransferManager::mimeType(uploadFileName), uploadFileName, fields, error);
    if (request)
        request->setValue(QStringLiteral("Bearer ") + OVPreferences::sharedInstance()->accessToken(), QStringLiteral("Authorization"));
    return request;
}
