#pragma once

#include "network/OVURLRequest.h"
#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class OVDataTransferManager;

// Uploads one file as a new attachment of a briefing on the second-generation briefing service
// (POST briefings/{briefingID}/attachments/new-file, multipart form data with the text fields
// "name", "type" and "comment" and the file), with upload progress. The token is checked first;
// the request carries the access token the preferences hold when it is built. The briefing id is
// one path segment; an upload file name that is not one plain name is refused.
//
// Start on the main thread; progress and the completion (called once) come on the session's
// queue. Nothing is stored locally.
class OVBriefingAttachmentUploader
{
public:
    // bytes sent now, total sent, total expected
    using ProgressHandler = std::function<void(qint64, qint64, qint64)>;
    using Completion = std::function<void(const std::optional<OVError> &error)>;

    OVBriefingAttachmentUploader() = default;

    std::shared_ptr<OVDataTransferManager> dataTransferManager() const { return m_dataTransferManager; }

    void uploadWithContent(const QByteArray &content, const std::optional<QString> &type, const QString &uploadFileName,
                           const QString &briefingID, ProgressHandler progress, Completion completion);

    // The multipart request; none (with the error) without a manager, a service URL, a usable
    // briefing id or a plain file name.
    std::optional<OVURLRequest> attachmentRequest(const QByteArray &content, const std::optional<QString> &type,
                                                  const QString &uploadFileName, const QString &briefingID,
                                                  OVError *error = nullptr) const;

private:
    void startUpload(const std::optional<QString> &token, const std::optional<OVError> &tokenError, const QByteArray &content,
                     const std::optional<QString> &type, const QString &uploadFileName, const QString &briefingID,
                     ProgressHandler progress, Completion completion);

    std::shared_ptr<OVDataTransferManager> m_dataTransferManager;
};
