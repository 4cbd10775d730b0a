#pragma once

#include "platform/foundation/OVError.h"

#include <QDateTime>
#include <QUrl>
#include <optional>

// What a download hands to its completion: its error (none on success), the destination file URL
// (on success and on failure), and when it started and ended.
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

private:
    std::optional<OVError> m_error;
    std::optional<QUrl> m_fileUrl;
    std::optional<QDateTime> m_startTime;
    std::optional<QDateTime> m_endTime;
};
