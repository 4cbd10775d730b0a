/*
 * Turns the free space of a file system into text for the server; each failed check ends in the
 * same "0".
 */
#include "core/OVSystemHelper.h"

#include "core/OVPathUtilities.h"

#include <QStorageInfo>

QString OVSystemHelper::getFreeDiskspace()
{
    return freeDiskspaceAtPath(OVPathUtilities::applicationDocumentsFolderPath());
}

QString OVSystemHelper::freeDiskspaceAtPath(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return megabytesText(std::nullopt);
    const QStorageInfo storage(path);
    // The sign is checked before the cast below, which would turn -1 into a huge number.
    if (!storage.isValid() || !storage.isReady() || storage.bytesAvailable() < 0)
        return megabytesText(std::nullopt);
    return megabytesText(quint64(storage.bytesAvailable()));
}

QString OVSystemHelper::megabytesText(std::optional<quint64> freeBytes)
{
    if (!freeBytes)
        return QStringLiteral("0");
    // The shift divides by 1,048,576 and drops the rest: 1,572,864 bytes give "1", and anything
    // below one mebibyte gives "0".
    return QString::number(*freeBytes >> 20);
}
