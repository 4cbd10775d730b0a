#pragma once

#include "platform/crypto/OVCrypto.h"
#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QUrl>
#include <optional>

// What a download hands to its completion: its error (none on success), the destination file URL
// (on success and on failure), when it started and ended, and the digest made as the file was
// written when one was asked of its task.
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
    const std::optional<OVFollowingFileDigest> &followingDigest() const { return m_followingDigest; }
    void setFollowingDigest(const std::optional<OVFollowingFileDigest> &digest) { m_followingDigest = digest; }

private:
    std::optional<OVError> m_error;
    std::optional<QUrl> m_fileUrl;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
    std::optional<OVFollowingFileDigest> m_followingDigest;
};
