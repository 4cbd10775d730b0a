/*
 * Parses a table of contents into a tree of nodes and flattens such a tree into a list of distinct
 * files. Both parse methods drop the old nodes and go through readNodes, where each chapter's file
 * loses its fragment and query and has its case mended by the file map. allHTMLFiles walks the
 * nodes of the last parse, so it gives an empty list before one has succeeded.
 * allHTMLFilesOfChapters takes the same steps from a plain list of names and uses no instance.
 */
#include "viewers/HTMLZip/OVXMLTOCManager.h"

#include "platform/xml/OVXMLDocument.h"
#include "platform/xml/OVXMLElement.h"

#include <QFileInfo>
#include <QSet>
#include <functional>

namespace {
// A chapter's file as its attribute names it, without a fragment or a query.
QString ovXMLTOCFileOfChapter(const QString &file)
{
    // "a.html?x=1#top" gives "a.html". A bare "#top" gives an empty name, which resolvedFile
    // passes on unchanged, so the node becomes a heading without a page.
    return file.section(QLatin1Char('#'), 0, 0).section(QLatin1Char('?'), 0, 0).trimmed();
}

QList<OVTOCNode> ovXMLTOCChapters(const OVXMLNode &parent, const std::function<QString(const QString &)> &resolve)
{
    QList<OVTOCNode> nodes;
    for (const OVXMLNode &child : parent.children()) {
        if (!child.isElement())
            continue;
        const OVXMLElement element = child.toElement();
        if (element.name() != QLatin1String("chapter")) {
            // Chapters may stand inside wrapper elements.
            nodes.append(ovXMLTOCChapters(child, resolve));
            continue;
        }
        OVTOCNode node;
        node.title = element.attributeValue(QStringLiteral("title"));
        QString file = element.attributeValue(QStringLiteral("file"));
        if (file.isEmpty())
            file = element.attributeValue(QStringLiteral("href"));
        node.nodeFile = resolve(ovXMLTOCFileOfChapter(file));
        node.children = ovXMLTOCChapters(child, resolve);
        nodes.append(node);
    }
    return nodes;
}

void ovXMLTOCCollect(const QList<OVTOCNode> &nodes, QStringList &files, QSet<QString> &seen)
{
    for (const OVTOCNode &node : nodes) {
        // The first mention of a file fixes its place in the list. A node without a file, or with
        // one already seen, adds nothing, but its children are still visited.
        if (!node.nodeFile.isEmpty() && !seen.contains(node.nodeFile)) {
            seen.insert(node.nodeFile);
            files.append(node.nodeFile);
        }
        ovXMLTOCCollect(node.children, files, seen);
    }
}
} // namespace

OVXMLTOCManager::OVXMLTOCManager(const QString &xmlPath, const QVariantMap &htmlFileMap)
    : m_xmlPath(xmlPath), m_htmlFileMap(htmlFileMap)
{
}

QString OVXMLTOCManager::resolvedFile(const QString &file) const
{
    return resolvedFile(file, m_htmlFileMap);
}

QString OVXMLTOCManager::resolvedFile(const QString &file, const QVariantMap &htmlFileMap)
{
    if (file.isEmpty())
        return file;
    const int slash = file.lastIndexOf(QLatin1Char('/'));
    const QString name = file.mid(slash + 1);
    const QString onDisk = htmlFileMap.value(name.toLower()).toString();
    // The last part of the path is the one looked up and mended: with "intro.html" mapped to
    // "Intro.html", "pages/INTRO.html" becomes "pages/Intro.html". Folder names keep the case they
    // were written in, and a name the map doesn't hold is returned as it is.
    if (onDisk.isEmpty() || onDisk == name)
        return file;
    return file.left(slash + 1) + onDisk;
}

bool OVXMLTOCManager::parseOVTOC()
{
    m_nodes.clear();
    if (!QFileInfo(m_xmlPath).isFile())
        return false;
    return readNodes(OVXMLDocument::xmlDocumentWithContentsOfFile(m_xmlPath));
}

bool OVXMLTOCManager::parseOVTOCData(const QByteArray &xml)
{
    m_nodes.clear();
    return readNodes(OVXMLDocument::xmlDocumentWithData(xml));
}

bool OVXMLTOCManager::readNodes(const OVXMLDocument &document)
{
    if (document.isNull())
        return false;
    // XML without any chapter still counts as read: the result is true and the list of nodes is
    // empty.
    m_nodes = ovXMLTOCChapters(document.rootElement(), [this](const QString &file) { return resolvedFile(file); });
    return true;
}

QStringList OVXMLTOCManager::allHTMLFiles() const
{
    QStringList files;
    QSet<QString> seen;
    ovXMLTOCCollect(m_nodes, files, seen);
    return files;
}

QStringList OVXMLTOCManager::allHTMLFilesOfChapters(const QStringList &chapterFiles, const QVariantMap &htmlFileMap)
{
    QList<OVTOCNode> nodes;
    nodes.reserve(chapterFiles.size());
    for (const QString &file : chapterFiles) {
        OVTOCNode node;
        // Cleaned and resolved exactly as in ovXMLTOCChapters, so that both ways give the same
        // names; a change to one has to be made in the other.
        node.nodeFile = resolvedFile(ovXMLTOCFileOfChapter(file), htmlFileMap);
        nodes.append(std::move(node));
    }
    QStringList files;
    QSet<QString> seen;
    ovXMLTOCCollect(nodes, files, seen);
    return files;
}
