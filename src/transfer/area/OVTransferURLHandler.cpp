#include "transfer/area/OVTransferURLHandler.h"

#include "core/OVPathUtilities.h"
#include "platform/files/OVSafePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

void OVTransferURLHandler::openFileURL(const QUrl &url, const QVariantMap &, OVError *error)
{
    m_lastImportedFilePath.clear();
    const QFileInfo source(url.toLocalFile());
    if (!source.isFile()) {
        OVError::fail(error, OVError(OVError::appDomain(), 1, QStringLiteral("Error"),
                                     QStringLiteral("File not found: ") + source.fileName()));
        return;
    }
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    QDir().mkpath(folder);
    QString target = OVSafePath::childPath(folder, source.fileName(), error);
    if (target.isEmpty())
        return;
    for (int n = 1; QFileInfo::exists(target) && n < 1000; ++n) {
        const QString numbered = source.completeBaseName() + QStringLiteral(" %1").arg(n)
            + (source.suffix().isEmpty() ? QString() : QLatin1Char('.') + source.suffix());
        target = OVSafePath::childPath(folder, numbered);
    }
    // Copied beside its place first, so that a failed copy leaves nothing half-written there.
    const QString partial = target + QStringLiteral(".part");
    QFile::remove(partial);
    if (!QFile::copy(source.filePath(), partial) || !QFile::rename(partial, target)) {
        QFile::remove(partial);
        OVError::fail(error, OVError(OVError::appDomain(), 1, QStringLiteral("Error"),
                                     QStringLiteral("Could not copy the file: ") + source.fileName()));
        return;
    }
    m_lastImportedFilePath = target;
}
