/*
 * Ends a log upload: success removes the local file, while an upload error or a failed removal is
 * just logged.
 */
#include "network/OVLogUploadObject.h"

#include "platform/logging/OVLog.h"

#include <QFile>

void OVLogUploadObject::uploadDidFinsh(OVUploadObject *uploadObject, const std::optional<OVError> &error)
{
    if (error) {
        OVLog::error(QStringLiteral("Unable to upload: %1").arg(error->title()));
        return;
    }
    // A null uploadObject falls back to this object's own path.
    QFile file(uploadObject ? uploadObject->filePath() : filePath());
    if (!file.remove())
        OVLog::error(QStringLiteral("Unable to delete LogFile: %1").arg(file.errorString()));
}
