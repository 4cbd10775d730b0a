/*
 * Turns an HTML zip into readable pages and a table of contents, by one of two routes. For the
 * viewer, the archive is expanded, the manifest read, the file map built and the contents file
 * written last. For reading alone, an open zip reader is kept in m_reader, and while it is set,
 * readDocumentFile and htmlFilesInFolder answer from it instead of the folder. On both routes the
 * manifest has to be read before the table of contents is made, because m_tocDocument and m_items
 * decide where its chapters come from.
 */
#include "viewers/HTMLZip/OVHTMLZipManager.h"

#include "core/OVUtilities.h"
#include "platform/foundation/OVSafePath.h"
#include "platform/files/OVZipArchive.h"
#include "platform/logging/OVLog.h"
#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace {
const char *const kHTMLZipManagerTOCName = "OVTOC.xml";
// A page of an HTML zip beyond this is no page a reader in memory takes (far above real pages).
constexpr qint64 kHTMLZipManagerMaximumFileSize = qint64(256) * 1024 * 1024;

// The manifest value of a name: an attribute of the root, else a child element's href or text.
QString ovHTMLZipManifestValue(const OVXMLElement &root, const QString &name)
{
    // A non-empty attribute wins over a child element. Of several children with the name the first
    // counts, and its href wins over its text.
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
    // Looks through the descendants at any depth and stops at the first find. The node passed in
    // is not tested itself, so a root named "chapter" with no chapter below it does not count.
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

OVHTMLZipManager::~OVHTMLZipManager() = default;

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
    // Without a map the document still opens: an empty one makes OVXMLTOCManager take the file
    // names as they are written.
    m_htmlFileMap = OVUtilities::fileMapForHTMLZip(m_expandFolderPath).value_or(QVariantMap());
    return generateOVToc();
}

bool OVHTMLZipManager::isExpanded() const
{
    const QDir folder(m_expandFolderPath);
    // Hidden entries count as well: a folder that holds just a dot file passes for expanded, and
    // expand() then leaves the zip alone.
    return folder.exists() && !folder.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

bool OVHTMLZipManager::expand()
{
    // QDir takes an empty path for the current directory, whose entries would pass for an
    // expansion.
    if (m_expandFolderPath.isEmpty())
        return false;
    if (isExpanded())
        return true;
    OVError error;
    if (!OVZipArchive::unzipFile(m_zipPath, m_expandFolderPath, &error, m_expandProgress)) {
        OVLog::error(QStringLiteral("The HTML zip %1 could not be expanded: %2").arg(m_zipPath, error.description()));
        return false;
    }
    return true;
}

bool OVHTMLZipManager::prepareHTMLZipForReading()
{
    // Forgets an earlier preparation. With m_reader gone, readDocumentFile goes to the folder
    // again until a new reader is set below.
    m_reader.reset();
    m_tocXML.clear();
    m_madeTOCFiles.reset();
    if (m_expandFolderPath.isEmpty())
        return false;
    if (isExpanded()) {
        // Prepared as for the viewer; the table of contents is kept as it was written.
        return prepareHTMLZipSynchronously();
    }
    OVError error;
    auto reader = std::make_unique<OVZipReader>(m_zipPath, OVZipArchive::Limits(), &error);
    if (!reader->isOpen()) {
        OVLog::error(QStringLiteral("The HTML zip %1 could not be read: %2").arg(m_zipPath, error.description()));
        return false;
    }
    // Set before readManifest, which gets "manifest.xml" through readDocumentFile and would
    // otherwise look for it in the folder.
    m_reader = std::move(reader);
    readManifest();
    // The file map as the folder would give it: every file but those below a folder named "_...".
    m_htmlFileMap.clear();
    for (const QString &name : m_reader->fileNames()) {
        const QStringList parts = name.split(QLatin1Char('/'));
        // The last part is the file's own name and is not tested: "_a/b.html" is left out,
        // "a/_b.html" is kept. A name without a folder has nothing to test and is kept.
        const bool hidden = std::any_of(parts.cbegin(), parts.cend() - 1, [](const QString &part) { return part.startsWith(QLatin1Char('_')); });
        // The key is the bare name in lower case, so "pages/Intro.HTML" is entered as "intro.html"
        // with the value "Intro.HTML". Files of the same name in different folders share one
        // entry, and the last one listed wins.
        if (!hidden)
            m_htmlFileMap.insert(parts.last().toLower(), parts.last());
    }
    // The made table of contents waits as its list of files until its XML is asked for.
    m_tocXML = documentTOCXML();
    if (m_tocXML.isEmpty())
        m_madeTOCFiles = madeTOCFiles();
    return true;
}

QByteArray OVHTMLZipManager::tocXML() const
{
    // The XML is built on the first call and kept for the next ones. This const method writes to
    // m_tocXML, so it depends on the rule of one user at a time.
    if (m_tocXML.isEmpty() && m_madeTOCFiles)
        m_tocXML = madeTOCXML(*m_madeTOCFiles);
    return m_tocXML;
}

std::optional<QByteArray> OVHTMLZipManager::readDocumentFile(const QString &name) const
{
    if (m_reader) {
        // The names an unpacking would write: relative, "/" separators, "./" left out.
        QStringList parts;
        // Brings a name into the form of the reader's keys: ".\pages\.\a.html" becomes
        // "pages/a.html". A ".." is not resolved but stays in the key, so it matches nothing
        // unless the zip lists that very name.
        for (const QString &part : QString(name).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'), Qt::SkipEmptyParts))
            if (part != QLatin1String("."))
                parts << part;
        const QString key = parts.join(QLatin1Char('/'));
        // A file that isn't in the zip is an ordinary answer and is not logged; one that is listed
        // but fails to read gets a warning below.
        if (!m_reader->contains(key))
            return std::nullopt;
        OVError error;
        std::optional<QByteArray> data = m_reader->read(key, kHTMLZipManagerMaximumFileSize, &error);
        if (!data)
            OVLog::warning(QStringLiteral("%1 of the HTML zip %2 can't be read: %3").arg(name, m_zipPath, error.description()));
        return data;
    }
    // An empty path from resolveUnder is treated like a missing file.
    const QString path = OVSafePath::resolveUnder(m_expandFolderPath, name);
    if (path.isEmpty())
        return std::nullopt;
    QFile file(path);
    // The size is checked before anything is read, so that a file over the limit is never loaded.
    // One of exactly the limit is still read.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kHTMLZipManagerMaximumFileSize)
        return std::nullopt;
    return file.readAll();
}

std::optional<QByteArray> OVHTMLZipManager::fileData(const QString &name) const
{
    return readDocumentFile(name);
}

void OVHTMLZipManager::readManifest()
{
    // Cleared before the manifest is looked for: when it is missing or is not XML the list stays
    // empty, and madeTOCFiles falls back to the HTML files found in the document.
    m_items.clear();
    const std::optional<QByteArray> data = readDocumentFile(QStringLiteral("manifest.xml"));
    if (!data)
        return;
    const OVXMLDocument manifest = OVXMLDocument::xmlDocumentWithData(*data);
    if (manifest.isNull())
        return;
    const OVXMLElement root = manifest.rootElement();
    m_tocDocument = ovHTMLZipManifestValue(root, QStringLiteral("toc"));
    m_stylesheet = ovHTMLZipManifestValue(root, QStringLiteral("stylesheet"));
    m_indexFile = ovHTMLZipManifestValue(root, QStringLiteral("index"));
    m_displayName = ovHTMLZipManifestValue(root, QStringLiteral("displayName"));
    for (const OVXMLElement &item : root.elementsForName(QStringLiteral("item"))) {
        // The fragment is cut off before the name is tested and compared, so "a.html#s1" and
        // "a.html#s2" give one entry, "a.html", at the place of the first. The manifest's order is
        // kept.
        const QString href = item.attributeValue(QStringLiteral("href")).section(QLatin1Char('#'), 0, 0).trimmed();
        if (!href.isEmpty() && isHTMLFileName(href) && !m_items.contains(href))
            m_items.append(href);
    }
}

QStringList OVHTMLZipManager::htmlFilesInFolder() const
{
    QStringList files;
    if (m_reader) {
        for (const QString &name : m_reader->fileNames())
            if (isHTMLFileName(name))
                files.append(name);
        // Sorted on both routes, so that the chapters don't depend on the order of the zip or the
        // file system. The comparison is by characters: "p10.html" comes before "p2.html".
        files.sort();
        return files;
    }
    const QDir root(m_expandFolderPath);
    QDirIterator it(m_expandFolderPath, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The iterator's paths start with the folder. They are made relative to it, which is the
        // form readDocumentFile takes and the chapters' "file" attributes carry.
        if (isHTMLFileName(path))
            files.append(root.relativeFilePath(path));
    }
    files.sort();
    return files;
}

QByteArray OVHTMLZipManager::documentTOCXML() const
{
    if (m_tocDocument.isEmpty())
        return {};
    const std::optional<QByteArray> data = readDocumentFile(m_tocDocument);
    const OVXMLDocument document = data ? OVXMLDocument::xmlDocumentWithData(*data) : OVXMLDocument();
    // A contents document that is missing, is not XML or names no chapter gives empty data, which
    // the callers take as the sign to make a table of contents themselves.
    if (!document.isNull() && ovHTMLZipHoldsChapters(document.rootElement()))
        return document.XMLData();
    return {};
}

QStringList OVHTMLZipManager::madeTOCFiles() const
{
    // The manifest's list wins as soon as it holds one page; HTML files it doesn't name then get
    // no chapter.
    return m_items.isEmpty() ? htmlFilesInFolder() : m_items;
}

QByteArray OVHTMLZipManager::madeTOCXML(const QStringList &files)
{
    OVXMLElement root = OVXMLElement::elementWithName(QStringLiteral("toc"));
    for (const QString &file : files) {
        OVXMLElement chapter = root.addChildElementWithName(QStringLiteral("chapter"));
        // The title drops the folders and the last extension, while "file" keeps the whole name:
        // "pages/intro.v2.html" is titled "intro.v2".
        chapter.setAttribute(QStringLiteral("title"), QFileInfo(file).completeBaseName());
        chapter.setAttribute(QStringLiteral("file"), file);
    }
    return OVXMLDocument::xmlDocumentWithRootElement(root).XMLData();
}

QByteArray OVHTMLZipManager::buildTOCXML() const
{
    const QByteArray xml = documentTOCXML();
    return xml.isEmpty() ? madeTOCXML(madeTOCFiles()) : xml;
}

bool OVHTMLZipManager::generateOVToc()
{
    const QByteArray xml = buildTOCXML();
    m_tocXML = xml;
    // The XML is complete now, so the list of files is no longer needed, and madeTOCChapterFiles
    // returns nothing after this.
    m_madeTOCFiles.reset();
    // QSaveFile puts the file in place at commit, so a write that is cut short leaves no partial
    // "OVTOC.xml". That matters because viewerExpandFolder in OVDocumentViewer.cpp takes the
    // file's presence as the mark of a finished expansion and clears a folder without it.
    QSaveFile file(tocPath());
    if (!file.open(QIODevice::WriteOnly) || file.write(xml) != xml.size() || !file.commit()) {
        OVLog::error(QStringLiteral("The table of contents could not be written: %1").arg(tocPath()));
        return false;
    }
    return true;
}
