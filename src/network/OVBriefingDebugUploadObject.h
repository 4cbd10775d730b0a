#pragma once

#include "network/OVUploadObject.h"

#include <optional>

// The archive of a briefing's working folder, sent to the server for troubleshooting: its name
// is the briefing's upload name as a "DEBUG_" zip (F_123.zip and F_123 both become
// DEBUG_F_123.zip). A path that was set wins over the path the briefing gives.
class OVBriefingDebugUploadObject : public OVUploadObject
{
public:
    OVBriefingDebugUploadObject() { setType(Bug); }
    int type() const override { return Bug; }

    QString fileName() const override;
    QString filePath() const override;
    void setFilePath(const QString &filePath) override;
    std::optional<QString> filePathUnchanged() const { return m_filePathUnchanged; }

    static QString debugFileName(const QString &baseName);

private:
    std::optional<QString> m_filePathUnchanged;
};
