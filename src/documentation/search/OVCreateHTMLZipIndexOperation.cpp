/*
 * Writes the text of an HTML zip's pages to the index file, in the order the table of contents
 * yields them. createIndex() has the zip manager prepare the archive, gets the list of page names,
 * then fetches each page's bytes and passes them through contentFromData(). Cancellation travels
 * back as nullopt, which createIndex() turns into Extraction::Cancelled; an empty string means
 * only that a page has no text to add.
 */
#include "documentation/search/OVCreateHTMLZipIndexOperation.h"

#include "model/DocumentVersion.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVHTMLText.h"
#include "viewers/HTMLZip/OVHTMLZipManager.h"
#include "viewers/HTMLZip/OVXMLTOCManager.h"

#include <QDir>
#include <QFile>

OVCreateHTMLZipIndexOperation::OVCreateHTMLZipIndexOperation(DocumentVersion *version)
    : OVCreateIndexOperation(version), m_version(version)
{
}

std::optional<QString> OVCreateHTMLZipIndexOperation::contentFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return contentFromData(file.readAll(), path);
}

std::optional<QString> OVCreateHTMLZipIndexOperation::contentFromData(const QByteArray &data, const QString &name)
{
    bool cancelled = false;
    OVError refusal;
    // The callback is polled during parsing, so a long page can be abandoned midway. The cancelled
    // flag must be checked before the texts are used, because the list may then be incomplete.
    const QStringList texts = OVHTMLText::textNodes(data, [this] { return isCancelled(); }, &cancelled, &refusal);
    if (cancelled)
        return std::nullopt;
    // A refusal is recognised by its title. It is logged and not returned as an error, so one
    // refused page does not cost the document its whole index.
    if (!refusal.title().isEmpty())
        OVLog::warning(QStringLiteral("The page %1 of %2 is left out of the index: %3")
                           .arg(name.isEmpty() ? QStringLiteral("(unnamed)") : name,
                                m_version ? m_version->filePath() : QString(), refusal.text()));
    return texts.join(QLatin1Char(' '));
}

OVCreateIndexOperation::Extraction OVCreateHTMLZipIndexOperation::createIndex(QFile &file, OVError *error)
{
    const QString folder = m_version->workingFolder().toLocalFile();
    const QString zipPath = m_version->filePath();
    if (folder.isEmpty() || zipPath.isEmpty()) {
        *error = operationError(QStringLiteral("The version has no stored file"));
        return Extraction::Failed;
    }
    // Read in memory unless the viewer expanded the zip already: indexing writes no copy of it.
    OVHTMLZipManager zipManager(zipPath, folder);
    if (!zipManager.prepareHTMLZipForReading()) {
        *error = operationError(QStringLiteral("The archive could not be prepared: %1").arg(zipPath));
        return Extraction::Failed;
    }
    QStringList files;
    // When the manager already has the chapter files, the table of contents is not parsed again;
    // otherwise its XML is parsed here. Both ways resolve names through the same htmlFileMap().
    if (const std::optional<QStringList> chapters = zipManager.madeTOCChapterFiles()) {
        files = OVXMLTOCManager::allHTMLFilesOfChapters(*chapters, zipManager.htmlFileMap());
    } else {
        OVXMLTOCManager tocManager(zipManager.tocPath(), zipManager.htmlFileMap());
        tocManager.parseOVTOCData(zipManager.tocXML());
        files = tocManager.allHTMLFiles();
    }
    for (const QString &name : std::as_const(files)) {
        if (isCancelled())
            return Extraction::Cancelled;
        // The table of contents comes with the document: its names stay inside the document.
        const std::optional<QByteArray> data = zipManager.fileData(name);
        // A page named in the contents but not obtainable from the archive is skipped, and the
        // remaining pages are still indexed.
        if (!data)
            continue;
        const std::optional<QString> text = contentFromData(*data, name);
        if (!text)
            return Extraction::Cancelled;
        file.write(text->toUtf8());
    }
    return Extraction::Done;
}
