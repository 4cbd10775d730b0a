/*
 * Extracts the searchable text of an eForm from its template into the file that the base
 * operation's body() opened. createIndex() first makes sure the working folder exists, unzipping
 * the form if needed, then passes the template's bytes to eFormTextOfTemplate() and writes the
 * result as UTF-8. Having nothing to index counts as Done and leaves the file empty, whereas
 * Failed makes body() remove the index file, an older one included.
 */
#include "documentation/search/OVCreateEFormIndexOperation.h"

#include "model/EReport.h"
#include "platform/files/OVZipArchive.h"
#include "platform/xml/OVHTMLText.h"

#include <QFile>
#include <QFileInfo>

OVCreateEFormIndexOperation::OVCreateEFormIndexOperation(EReport *form) : OVCreateIndexOperation(form), m_form(form)
{
}

QString OVCreateEFormIndexOperation::eFormTextOfTemplate(const QByteArray &templateBytes)
{
    QStringList kept;
    for (const QString &text : OVHTMLText::textNodes(templateBytes)) {
        // Both conditions must hold: a text of exactly 100 characters that begins with
        // "data:image" is kept, one of 101 is dropped.
        if (text.size() > 100 && text.startsWith(QStringLiteral("data:image")))
            continue;
        kept.append(text);
    }
    return kept.join(QLatin1Char(' '));
}

OVCreateIndexOperation::Extraction OVCreateEFormIndexOperation::createIndex(QFile &file, OVError *error)
{
    const QString folder = m_form->workingFolderPath();
    const QString templatePath = m_form->templateFilePath();
    if (folder.isEmpty() || templatePath.isEmpty())
        return Extraction::Done;
    if (!QFileInfo(folder).isDir()) {
        // A downloaded form that was never opened has no extracted folder yet.
        const QString archive = QFileInfo(m_form->localURL_()).isFile() ? m_form->localURL_() : m_form->zipFilePath();
        OVError unzipError;
        if (QFileInfo(archive).isFile() && !OVZipArchive::unzipFile(archive, folder, &unzipError)) {
            *error = operationError(QStringLiteral("The form could not be expanded: %1").arg(unzipError.description()));
            return Extraction::Failed;
        }
    }
    // Reached with no folder when neither archive exists, and with no template when the expanded
    // form lacks one; both end as an empty index.
    if (!QFileInfo(folder).isDir() || !QFileInfo(templatePath).isFile())
        return Extraction::Done;
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        *error = operationError(QStringLiteral("The template could not be read: %1").arg(templateFile.errorString()));
        return Extraction::Failed;
    }
    const QString text = eFormTextOfTemplate(templateFile.readAll());
    if (!text.isEmpty())
        file.write(text.toUtf8());
    return Extraction::Done;
}
