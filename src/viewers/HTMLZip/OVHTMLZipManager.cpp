#include "viewers/HTMLZip/OVHTMLZipManager.h"

#include "core/OVUtilities.h"
#include "platform/files/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

namespace {
const char *const kHTMLZipManagerTOCName = "OVTOC.xml";

// The manifest value of a name: an attribute of the root, else a child element's href or text.
QString ovHTMLZipManifestValue(const OVXMLElement &root, const QString &name)
{
    const QString attribute = root.attributeValue(name);
    if (!attribute.isEmpty())
        return attribute.trimmed();
    const QList<OVXMLElement> elements = root.elementsForName(name);
    if (elements.isEmpty())
        return {};
    const QString href = elements.first().attributeValue(QStringLiteral("href"));
    return (href.isEmpty() ? elements.first().stringValue() : href).trimmed();
}

bool ovHTMLZipHoldsChapters(const OVXMLNode &node)
{
    for (const OVXMLNode &child : node.children()) {
        if (!child.isElement())
            continue;
        if (child.name() == QLatin1String("chapter") || ovHTMLZipHoldsChapters(child))
            return true;
    }
    return false;
}
} // namespace

OVHTMLZipManager::OVHTMLZipManager(const QString &zipPath, const QString &expandFolderPath)
    : m_zipPath(zipPath), m_expandFolderPath(expandFolderPath)
{
}

QString OVHTMLZipManager::tocPath() const
{
    return QDir(m_expandFolderPath).filePath(QString::fromLatin1(kHTMLZipManagerTOCName));
}

bool OVHTMLZipManager::isHTMLFileName(const QString &name)
{
    return name.endsWith(QLatin1String(".html"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".htm"), Qt::CaseInsensitive)
        || name.endsWith(QLatin1String(".xhtml"), Qt::CaseInsensitive);
}

bool OVHTMLZipManager::prepareHTMLZipSynchronously()
{
    if (!expand())
        return false;
    readManifest();
    m_htmlFileMap = OVUtilities::fileMapForHTMLZip(m_expandFolderPath).value_or(QVariantMap());
    return generateOVToc();
}

bool OVHTMLZipManager::expand()
{
    if (m_expandFolderPath.isEmpty())
        return false;
    const QDir folder(m_expandFolderPath);
    if (folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        return true;
    OVError error;
    if (!OVZipArchive::unzipFile(m_zipPath, m_expandFolderPath, &error)) {
        OVLog::error(QStringLiteral("The HTML zip %1 could not be expanded: %2").arg(m_zipPath, error.description()));
        return false;
    }
    return true;
}

void OVHTMLZipManager::readManifest()
{
    m_items.clear();
    const QString path = QDir(m_expandFolderPath).filePath(QStringLiteral("manifest.xml"));
    if (!QFileInfo(path).isFile())
        return;
    const OVXMLDocument manifest = OVXMLDocument::xmlDocumentWithContentsOfFile(path);
    if (manifest.isNull())
        return;
    const OVXMLElement root = manifest.rootElement();
    m_tocDocument = ovHTMLZipManifestValue(root, QStringLiteral("toc"));
    m_stylesheet = ovHTMLZipManifestValue(root, QStringLiteral("stylesheet"));
    m_indexFile = ovHTMLZipManifestValue(root, QStringLiteral("index"));
    m_displayName = ovHTMLZipManifestValue(root, QStringLiteral("displayName"));
    for (const OVXMLElement &item : root.elementsForName(QStringLiteral("item"))) {
        const QString href = item.attributeValue(QStringLiteral("href")).section(QLatin1Char('#'), 0, 0).trimmed();
        if (!href.isEmpty() && isHTMLFileName(href) && !m_items.contains(href))
            m_items.append(href);
    }
}

QStringList OVHTMLZipManager::htmlFilesInFolder() const
{
    QStringList files;
    const QDir root(m_expandFolderPath);
    QDirIterator it(m_expandFolderPath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (isHTMLFileName(path))
            files.append(root.relativeFilePath(path));
    }
    files.sort();
    return files;
}

bool OVHTMLZipManager::generateOVToc()
{
    QByteArray xml;
    if (!m_tocDocument.isEmpty()) {
        const QString path = OVSafePath::resolveUnder(m_expandFolderPath, m_tocDocument);
        const OVXMLDocument document = path.isEmpty() ? OVXMLDocument() : OVXMLDocument::xmlDocumentWithContentsOfFile(path);
        if (!document.isNull() && ovHTMLZipHoldsChapters(document.rootElement()))
            xml = document.XMLData();
    }
    if (xml.isEmpty()) {
        OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("toc"));
        for (const QString &file : m_items.isEmpty() ? htmlFilesInFolder() : m_items) {
            OVXMLElement chapter = root.addChildElementWithName(QStringLiteral("chapter"));
            chapter.setAttribute(QStringLiteral("title"), QFileInfo(file).completeBaseName());
            chapter.setAttribute(QStringLiteral("file"), file);
        }
        xml = OVXMLDocument::xmlDocumentWithRootElement(root).XMLData();
    }
    QSaveFile file(tocPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit()) {
        OVLog::error(QStringLiteral("The table of contents could not be written: %1").arg(tocPath()));
        return false;
    }
    return true;
}
