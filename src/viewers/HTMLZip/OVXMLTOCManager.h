#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class OVXMLDocument;

// One node of an HTML-zip document's table of contents: its title, the file it shows (relative to
// the expanded folder, without a fragment; empty for a heading without a page) and its sub-nodes.
struct OVTOCNode
{
    QString title;
    QString nodeFile;
    QList<OVTOCNode> children;
};

// Reads a table of contents "OVTOC.xml": nested "chapter" elements, each with a "title" and a
// "file" (or "href") attribute. A file name that differs from the file on disk only in case is
// mended through the document's file map (lower-cased name to real name). Any thread.
class OVXMLTOCManager
{
public:
    OVXMLTOCManager(const QString &xmlPath, const QVariantMap &htmlFileMap);

    // Builds the nodes; false when the file is missing or not XML (no nodes then).
    bool parseOVTOC();
    // The same from the table of contents in memory (the path is not read).
    bool parseOVTOCData(const QByteArray &xml);
    const QList<OVTOCNode> &nodes() const { return m_nodes; }
    // The distinct files of every node, nested ones included, in document order.
    QStringList allHTMLFiles() const;
    // allHTMLFiles of a table of contents whose chapters, none nested, name these files (as their
    // "file" attributes), without the XML.
    static QStringList allHTMLFilesOfChapters(const QStringList &chapterFiles, const QVariantMap &htmlFileMap);

private:
    bool readNodes(const OVXMLDocument &document);
    QString resolvedFile(const QString &file) const;
    static QString resolvedFile(const QString &file, const QVariantMap &htmlFileMap);

    QString m_xmlPath;
    QVariantMap m_htmlFileMap;
    QList<OVTOCNode> m_nodes;
};
