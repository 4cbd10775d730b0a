#include "transfer/area/OVTransferReceivedFile.h"

#include "platform/files/OVSafePath.h"
#include "platform/logging/OVLog.h"
#include "transfer/area/OVFolderManager.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>

QString OVTransferReceivedFile::targetPath(const QString &root, const QString &name)
{
    if (!OVSafePath::isSafeComponent(name) || name.startsWith(QLatin1Char('.')) || name == OVFolderManager::peerStoreFolderName()) {
        OVLog::info(QStringLiteral("Transfer area: refused the received file name %1").arg(name));
        return {};
    }
    const QString target = OVSafePath::childPath(root, name);
    const QFileInfo existing(target);
    if (target.isEmpty() || existing.isSymLink() || (existing.exists() && !existing.isFile())) {
        OVLog::info(QStringLiteral("Transfer area: refused the received file name %1").arg(name));
        return {};
    }
    return target;
}

QString OVTransferReceivedFile::mapMimeType(const QString &mimeType)
{
    // The table peers send by, as it stands (text files become "xml").
    static const QList<QPair<QString, QString>> table{
        {QStringLiteral("application/octet-stream"), QStringLiteral("unknown")},
        {QStringLiteral("video/mp4"), QStringLiteral("mp4")},
        {QStringLiteral("text/plain"), QStringLiteral("xml")},
        {QStringLiteral("application/epub+zip"), QStringLiteral("epub")},
        {QStringLiteral("application/zip"), QStringLiteral("zip")},
        {QStringLiteral("application/pdf"), QStringLiteral("pdf")},
        {QStringLiteral("application/orvanta.html+zip"), QStringLiteral("zip")},
        {QStringLiteral("text/html"), QStringLiteral("xml")},
        {QStringLiteral("application/msword"), QStringLiteral("doc")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document"), QStringLiteral("docx")},
        {QStringLiteral("application/vnd.ms-excel"), QStringLiteral("xls")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"), QStringLiteral("xlsx")},
        {QStringLiteral("application/vnd.ms-powerpoint"), QStringLiteral("ppt")},
        {QStringLiteral("application/vnd.openxmlformats-officedocument.presentationml.presentation"), QStringLiteral("pptx")},
        {QStringLiteral("image/jpeg"), QStringLiteral("jpeg")},
        {QStringLiteral("image/png"), QStringLiteral("png")},
        {QStringLiteral("audio/mpeg"), QStringLiteral("mpeg")},
        {QStringLiteral("image/gif"), QStringLiteral("gif")},
    };
    for (const auto &[type, extension] : table)
        if (type == mimeType)
            return extension;
    return {};
}

QString OVTransferReceivedFile::nameForReceivedFile(const QString &fileName, const QString &mimeType)
{
    QString name = fileName;
    if (QFileInfo(name).suffix().isEmpty()) {
        const QString extension = mapMimeType(mimeType);
        if (!extension.isEmpty())
            name += QLatin1Char('.') + extension;
    }
    name.remove(QLatin1Char(' '));
    return name;
}

bool OVTransferReceivedFile::writeData(const QString &root, const QString &name, const QByteArray &data)
{
    const QString target = targetPath(root, name);
    if (target.isEmpty())
        return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        out.cancelWriting();
        OVLog::info(QStringLiteral("Transfer area: could not write the received file %1").arg(name));
        return false;
    }
    return true;
}

bool OVTransferReceivedFile::moveFile(const QString &root, const QString &name, const QString &localPath)
{
    const QString target = targetPath(root, name);
    if (target.isEmpty())
        return false;
    QFile source(localPath);
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    while (ok && !source.atEnd()) {
        const QByteArray chunk = source.read(1 << 20);
        ok = !(chunk.isEmpty() && source.error() != QFileDevice::NoError) && out.write(chunk) == chunk.size();
    }
    if (!ok || source.error() != QFileDevice::NoError || !out.commit()) {
        out.cancelWriting();
        OVLog::info(QStringLiteral("Transfer area: could not write the received file %1").arg(name));
        return false;
    }
    source.close();
    QFile::remove(localPath);
    return true;
}
