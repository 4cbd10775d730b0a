#pragma once

#include "platform/foundation/OVError.h"

#include <QByteArray>
#include <QDateTime>
#include <QUrl>
#include <future>
#include <optional>

// What a download hands to its completion: its error (none on success), the destination file URL
// (on success and on failure), when it started and ended, and the digest of its bytes when one
// was asked for.
class OVDownloadResult
{
public:
    const std::optional<OVError> &error() const { return m_error; }
    void setError(const std::optional<OVError> &error) { m_error = error; }
    const std::optional<QUrl> &fileUrl() const { return m_fileUrl; }
    void setFileUrl(const std::optional<QUrl> &url) { m_fileUrl = url; }
    const std::optional<QDateTime> &startTime() const { return m_startTime; }
    void setStartTime(const std::optional<QDateTime> &time) { m_startTime = time; }
    const std::optional<QDateTime> &endTime() const { return m_endTime; }
    void setEndTime(const std::optional<QDateTime> &time) { m_endTime = time; }
    // The raw digest of the file's bytes as they arrived and their count, when the operation was
    // asked to make it (OVDownloadOperation::setDigestsBody) and the file is complete. The digest
    // may still be catching up with the last bytes: bodyDigest() waits for it.
    bool hasBodyDigest() const { return m_bodyDigest.valid(); }
    std::optional<QByteArray> bodyDigest() const
    {
        return m_bodyDigest.valid() ? std::optional<QByteArray>(m_bodyDigest.get()) : std::nullopt;
    }
    qint64 bodyDigestBytes() const { return m_bodyDigestBytes; }
    void setBodyDigest(const std::shared_future<QByteArray> &digest, qint64 bytes)
    {
        m_bodyDigest = digest;
        m_bodyDigestBytes = digest.valid() ? bytes : 0;
    }

private:
    std::optional<OVError> m_error;
    std::optional<QUrl> m_fileUrl;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
    std::shared_future<QByteArray> m_bodyDigest;
    qint64 m_bodyDigestBytes = 0;
};
