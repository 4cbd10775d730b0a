#include "documentation/OVDocumentManager.h"

#include "core/OVPathUtilities.h"
#include "model/Document.h"
#include "model/DocumentVersion.h"
#include "platform/files/OVSafePath.h"
#include "platform/logging/OVLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {
bool fail(OVError *error, const QString &text)
{
    if (error)
        *error = OVError(QStringLiteral("OVDocumentManager"), 1, QStringLiteral("Copy to transfer"), text);
    return false;
}
}

OVDocumentManager::OVDocumentManager(QObject *parent)
    : QObject(parent)
{
}

void OVDocumentManager::resetVersion(DocumentVersion *version)
{
    if (!version)
        return;
    version->setLastSyncDate(QDateTime());
    version->setIsIndexed(false);
    version->setIndexingStarted(0);
    version->setFileSize(0);
    version->setIsDownloaded(false);
}

void OVDocumentManager::resetFileForVersion(DocumentVersion *version)
{
    const QString path = version ? version->filePath() : QString();
    if (path.isEmpty() || !QFile::exists(path))
        return;
    if (!QFile::remove(path))
        OVLog::error(QStringLiteral("The file of a document version could not be removed: %1").arg(path));
}

QString OVDocumentManager::transferFileNameForVersion(const DocumentVersion *version)
{
    const Document *document = version ? version->document() : nullptr;
    if (!document)
        return {};
    QString name = document->displayName();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    name.replace(QLatin1Char('\\'), QLatin1Char('-'));
    name.remove(QChar(0));
    name = name.trimmed();
    const QString extension = document->fileExtension();
    return extension.isEmpty() ? name : name + QLatin1Char('.') + extension;
}

bool OVDocumentManager::copyVersionToTransfer(DocumentVersion *version, OVError *error)
{
    Document *document = version ? version->document() : nullptr;
    if (!document || !document->isExportable().toBool())
        return fail(error, tr("The document may not be copied to the transfer area."));
    const QString source = version->filePath();
    if (source.isEmpty() || !QFileInfo(source).isFile())
        return fail(error, tr("The document has not been downloaded."));
    const QString folder = OVPathUtilities::applicationDocumentsFolderPath();
    if (folder.isEmpty() || !QDir().mkpath(folder))
        return fail(error, tr("The transfer area cannot be written."));
    OVError nameError;
    const QString target = OVSafePath::childPath(folder, transferFileNameForVersion(version), &nameError);
    if (target.isEmpty())
        return fail(error, nameError.text().isEmpty() ? nameError.description() : nameError.text());

    // Written beside the target and put in its place in one step on commit.
    QSaveFile output(target);
    QFile input(source);
    if (!output.open(QIODevice::WriteOnly) || !input.open(QIODevice::ReadOnly))
        return fail(error, tr("The document could not be copied to the transfer area."));
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        if ((chunk.isEmpty() && input.error() != QFileDevice::NoError) || output.write(chunk) != chunk.size()) {
            output.cancelWriting();
            return fail(error, tr("The document could not be copied to the transfer area."));
        }
    }
    if (!output.commit())
        return fail(error, tr("The document could not be copied to the transfer area."));
    return true;
}
