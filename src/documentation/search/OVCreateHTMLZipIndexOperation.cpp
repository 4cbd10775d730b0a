#include "documentation/search/OVCreateHTMLZipIndexOperation.h"

#include "model/DocumentVersion.h"
#include "platform/xml/OVHTMLText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

OVCreateHTMLZipIndexOperation::OVCreateHTMLZipIndexOperation(DocumentVersion *version)
    : OVCreateIndexOperation(version), m_version(version)
{
}

QStringList OVCreateHTMLZipIndexOperation::htmlFilesInFolder(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, {QStringLiteral("*.html"), QStringLiteral("*.htm"), QStringLiteral("*.xhtml")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

std::optional<QString> OVCreateHTMLZipIndexOperation::contentFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    bool cancelled = false;
    const QStringList texts = OVHTMLText::textNodes(file.readAll(), [this] { return isCancelled(); }, &cancelled);
    if (cancelled)
        return std::nullopt;
    return texts.join(QLatin1Char(' '));
}

OVCreateIndexOperation::Extraction OVCreateHTMLZipIndexOperation::createIndex(QFile &file, OVError *error)
{
    const QString folder = m_version->workingFolder().toLocalFile();
    if (folder.isEmpty() || m_version->filePath().isEmpty()) {
        *error = operationError(QStringLiteral("The version has no stored file"));
        return Extraction::Failed;
    }
    const bool expanded = QDir(folder).exists() && !QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot);
    if (!expanded && !m_version->expandArchiveToFolder(folder)) {
        *error = operationError(QStringLiteral("The archive could not be expanded: %1").arg(m_version->filePath()));
        return Extraction::Failed;
    }
    for (const QString &path : htmlFilesInFolder(folder)) {
        if (isCancelled())
            return Extraction::Cancelled;
        const std::optional<QString> text = contentFromFile(path);
        if (!text)
            return Extraction::Cancelled;
        file.write(text->toUtf8());
    }
    return Extraction::Done;
}
