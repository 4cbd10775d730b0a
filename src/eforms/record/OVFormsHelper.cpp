#include "eforms/record/OVFormsHelper.h"

#include "model/EReport.h"
#include "platform/files/OVZipArchive.h"
#include "platform/foundation/OVDispatch.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

bool OVFormsHelper::compressFolder(const QString &folderPath, const QString &zipPath)
{
    if (folderPath.isEmpty() || zipPath.isEmpty())
        return false;
    OVError error;
    if (!OVZipArchive::zipFolder(folderPath, zipPath, false, &error)) {
        OVLog::error(QStringLiteral("Packing %1 failed: %2").arg(folderPath, error.description()));
        return false;
    }
    return true;
}

bool OVFormsHelper::compressFiles(const QStringList &filePaths, const QString &zipPath)
{
    if (zipPath.isEmpty())
        return false;
    OVError error;
    if (!OVZipArchive::zipFiles(filePaths, zipPath, &error)) {
        OVLog::error(QStringLiteral("Packing files into %1 failed: %2").arg(zipPath, error.description()));
        return false;
    }
    return true;
}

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

void OVFormsHelper::expandZipFile(const QString &zipPath, const QString &folderPath, std::function<void(bool succeeded)> completion)
{
    OVDispatch::asyncGlobal([zipPath, folderPath, completion] {
        const bool succeeded = expandZipFile(zipPath, folderPath);
        if (completion)
            completion(succeeded);
    });
}

bool OVFormsHelper::removeDirectory(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink() || info.isFile())
        return QFile::remove(path);
    if (!info.exists())
        return false;
    return QDir(path).removeRecursively();
}

QString OVFormsHelper::UUIDString()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString OVFormsHelper::MD5HashFromFile(const QString &filePath)
{
    return EReport::md5OfFile(filePath);
}

QString OVFormsHelper::localPathInFolder(const QString &folder, const QString &fileName, const QString &extension)
{
    return QDir(folder).filePath(extension.isEmpty() ? fileName : fileName + QLatin1Char('.') + extension);
}
