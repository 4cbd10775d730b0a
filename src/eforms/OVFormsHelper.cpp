/*
 * Unpacks a zip archive through OVZipArchive, turning away empty paths and logging a failure's
 * text, so that a caller has only true or false to handle.
 */
#include "eforms/OVFormsHelper.h"

#include "platform/files/OVZipArchive.h"
#include "platform/logging/OVLog.h"

bool OVFormsHelper::expandZipFile(const QString &zipPath, const QString &folderPath)
{
    if (zipPath.isEmpty() || folderPath.isEmpty())
        return false;
    OVError error;
    if (!OVZipArchive::unzipFile(zipPath, folderPath, &error)) {
        OVLog::error(QStringLiteral("Unpacking %1 failed: %2").arg(zipPath, error.description()));
        return false;
    }
    return true;
}
