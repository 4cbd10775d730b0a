#include "documentation/search/OVCreateIndexOperation.h"

#include "platform/logging/OVLog.h"

#include <QFile>
#include <filesystem>
#include <system_error>

OVError OVCreateIndexOperation::operationError(const QString &text) const
{
    return OVError(OVError::appDomain(), -1, QString::fromLatin1(metaObject()->className()), text);
}

void OVCreateIndexOperation::body()
{
    const QString finalPath = indexFilePath();
    const QString tempPath = tempIndexFilePath();
    QFile::remove(tempPath);
    QFile file(tempPath);
    if (finalPath.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QFile::remove(finalPath);
        setError(operationError(QStringLiteral("The index file could not be created: %1").arg(tempPath)));
        notifyFinishOperation();
        return;
    }
    OVError extractionError;
    Extraction outcome = createIndex(file, &extractionError);
    if (outcome == Extraction::Done && (!file.flush() || file.error() != QFileDevice::NoError)) {
        extractionError = operationError(QStringLiteral("The index file could not be written: %1").arg(file.errorString()));
        outcome = Extraction::Failed;
    }
    file.close();
    if (outcome == Extraction::Done && isCancelled())
        outcome = Extraction::Cancelled;

    switch (outcome) {
    case Extraction::Cancelled:
        notifyCancelOperation();
        return;
    case Extraction::Failed:
        // No text for this item: an older index file must not stand in for it.
        QFile::remove(tempPath);
        QFile::remove(finalPath);
        setError(extractionError);
        notifyFinishOperation();
        return;
    case Extraction::Done:
        break;
    }
    // rename(2) replaces a stale final file atomically.
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(QFile::encodeName(tempPath).toStdString()), std::filesystem::path(QFile::encodeName(finalPath).toStdString()), code);
    if (code) {
        QFile::remove(tempPath);
        setError(operationError(QStringLiteral("The index file could not be moved into place: %1")
                                    .arg(QString::fromStdString(code.message()))));
    }
    notifyFinishOperation();
}
