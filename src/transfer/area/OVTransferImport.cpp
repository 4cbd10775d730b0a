/*
 * Brings documents and pictures into a folder under names checked by OVSafePath. Pictures get
 * their name from cameraImageName or pickedImageName and are then written by writeJPEG, which asks
 * freePath for a name not yet in use. Documents keep their own name, so copyDocument gives up
 * where writeJPEG would number the file. Failures are logged and reported as an empty path or
 * false.
 */
#include "transfer/area/OVTransferImport.h"

#include "platform/files/OVFileCopy.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/logging/OVLog.h"

#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QSaveFile>

QString OVTransferImport::freePath(const QString &folder, const QString &name)
{
    if (!OVSafePath::isSafeComponent(name))
        return {};
    const QFileInfo info(name);
    // The split is at the last dot, so a taken "chart.v2.pdf" is followed by "chart.v2-1.pdf",
    // then "chart.v2-2.pdf". After "-9999" the search ends with an empty path.
    const QString base = info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 0; n < 10000; ++n) {
        const QString candidate = n == 0 ? name : QStringLiteral("%1-%2%3").arg(base).arg(n).arg(suffix);
        const QString path = OVSafePath::childPath(folder, candidate);
        if (path.isEmpty())
            return {};
        const QFileInfo existing(path);
        // exists() follows links and is false for a link whose target is missing; isSymLink()
        // makes such an entry count as taken.
        if (!existing.exists() && !existing.isSymLink())
            return path;
    }
    return {};
}

QString OVTransferImport::cameraImageName(const QDateTime &time)
{
    // 5 March 2024, 14:07:09 gives "IMG_030520240709.jpeg". A name that comes up twice gets its
    // number from freePath when writeJPEG stores it.
    return QStringLiteral("IMG_%1.jpeg").arg(time.toString(QStringLiteral("MMddyyyymmss")));
}

QString OVTransferImport::pickedImageName(const QString &originalName)
{
    const QFileInfo info(QFileInfo(originalName).fileName());
    const QString suffix = info.suffix().toLower();
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg"))
        return info.fileName();
    // "Photo.PNG" becomes "Photo.jpeg" and ".heic", which has no base name, becomes "IMG.jpeg";
    // "photo.JPG" was already returned unchanged above.
    const QString base = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return (base.isEmpty() ? QStringLiteral("IMG") : base) + QStringLiteral(".jpeg");
}

QString OVTransferImport::writeJPEG(const QImage &image, const QString &folder, const QString &name)
{
    const QString path = freePath(folder, name);
    if (image.isNull() || path.isEmpty()) {
        OVLog::info(QStringLiteral("Error when saving the image: %1").arg(name));
        return {};
    }
    QSaveFile out(path);
    QImageWriter writer(&out, "jpeg");
    writer.setQuality(100);
    // The order matters: commit() puts the temporary file at the path and is reached only once the
    // whole image has been encoded.
    if (!out.open(QIODevice::WriteOnly) || !writer.write(image) || !out.commit()) {
        out.cancelWriting();
        OVLog::info(QStringLiteral("Error when saving the image: %1").arg(writer.errorString()));
        return {};
    }
    return path;
}

bool OVTransferImport::copyDocument(const QString &sourcePath, const QString &folder)
{
    const QString name = QFileInfo(sourcePath).fileName();
    const QString target = OVSafePath::childPath(folder, name);
    const QFileInfo existing(target);
    // A link counts as an existing entry even when it leads nowhere, as in freePath.
    if (target.isEmpty() || existing.exists() || existing.isSymLink()) {
        OVLog::info(QStringLiteral("Error when copying the file: %1 exists").arg(name));
        return false;
    }
    if (!QFileInfo(sourcePath).isReadable()) {
        OVLog::info(QStringLiteral("Cannot access the file: %1").arg(sourcePath));
        return false;
    }
    if (!OVFileCopy::copyWithoutReplacing(sourcePath, target)) {
        OVLog::info(QStringLiteral("Error when copying the file: %1").arg(name));
        return false;
    }
    return true;
}
