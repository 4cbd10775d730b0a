/*
 * Builds the DEBUG_ archive name from the base class's file name, and lets a path stored by the
 * setter override the base class's path.
 */
#include "network/OVBriefingDebugUploadObject.h"

#include <QFileInfo>

QString OVBriefingDebugUploadObject::debugFileName(const QString &baseName)
{
    if (baseName.isNull())
        return QString();
    const QString suffix = QFileInfo(baseName).suffix();
    // The extra 1 removes the dot: F_123.zip has 9 characters, 9 - 3 - 1 leaves F_123.
    const QString stem = suffix.isEmpty() ? baseName : baseName.left(baseName.size() - suffix.size() - 1);
    return QStringLiteral("DEBUG_") + stem + QStringLiteral(".zip");
}

QString OVBriefingDebugUploadObject::fileName() const
{
    return debugFileName(OVUploadObject::fileName());
}

QString OVBriefingDebugUploadObject::filePath() const
{
    return m_filePathUnchanged ? *m_filePathUnchanged : OVUploadObject::filePath();
}

void OVBriefingDebugUploadObject::setFilePath(const QString &filePath)
{
    OVUploadObject::setFilePath(filePath);
    m_filePathUnchanged = filePath;
}
