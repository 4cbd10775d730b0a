#pragma once

#include <QString>
#include <functional>
#include <QStringList>
#include <QVariantMap>
#include <memory>
#include <optional>

class OVZipReader;

// One HTML-zip document on disk: the downloaded zip and the folder it is expanded into. prepare
// expands the zip (unless the folder already holds entries), reads the document's "manifest.xml",
// builds the map from lower-cased file names to the names on disk ("htmlFileMap.txt") and writes
// the table of contents "OVTOC.xml" into the folder, which OVXMLTOCManager reads.
//
// The manifest names the table-of-contents document ("toc"), its stylesheet ("stylesheet"), the
// index file ("index") and the display name ("displayName"), each as an attribute of the root or
// as a child element (its text or its "href"), and may list the document's pages as "item"
// elements with an "href". The table of contents is the manifest's document when that holds
// "chapter" elements; otherwise one chapter per listed page, or, without a list, per HTML file of
// the folder in path order.
//
// A reader that needs the pages only (the full-text index) prepares for reading instead: with the
// zip not yet expanded it reads the manifest, the file map, the table of contents and the pages
// straight from the zip, writing nothing; the folder is left for the viewer to expand.
//
// Every name from the zip or the manifest stays inside the folder. Any thread; one user at a time.
class OVHTMLZipManager
{
public:
    OVHTMLZipManager(const QString &zipPath, const QString &expandFolderPath);
    ~OVHTMLZipManager();

    QString zipPath() const { return m_zipPath; }
    QString expandFolderPath() const { return m_expandFolderPath; }
    QVariantMap htmlFileMap() const { return m_htmlFileMap; }
    QString tocDocument() const { return m_tocDocument; }
    QString stylesheet() const { return m_stylesheet; }
    QString indexFile() const { return m_indexFile; }
    QString displayName() const { return m_displayName; }
    QString tocPath() const;

    // False when the zip could not be expanded or the table of contents not written.
    bool prepareHTMLZipSynchronously();
    // Told on the preparing thread after each entry expanded, with the entries done and in all.
    void setExpandProgressHandler(std::function<void(qint64, qint64)> handler) { m_expandProgress = std::move(handler); }
    bool generateOVToc();

    // Prepares reading the pages: from the folder when it holds an expansion (prepared as above),
    // else from the zip without expanding it. False when neither can be read.
    bool prepareHTMLZipForReading();
    // After prepareHTMLZipForReading: the table of contents (what "OVTOC.xml" holds) and the bytes
    // of one of the document's files by its name in the document; nothing when it isn't there or
    // can't be read.
    QByteArray tocXML() const;
    std::optional<QByteArray> fileData(const QString &name) const;
    // After prepareHTMLZipForReading on a zip read in memory whose table of contents is made
    // rather than taken from the document: the files of its chapters, in order, as its "file"
    // attributes name them (a reader that wants the pages only need not build and parse the XML).
    // Nothing when the table of contents is the document's own or was read from the folder.
    std::optional<QStringList> madeTOCChapterFiles() const { return m_madeTOCFiles; }

    static bool isHTMLFileName(const QString &name);

private:
    bool expand();
    bool isExpanded() const;
    void readManifest();
    QStringList htmlFilesInFolder() const;
    QByteArray buildTOCXML() const;
    // The document's own table of contents when it names chapters; empty otherwise.
    QByteArray documentTOCXML() const;
    // The files the made table of contents has a chapter for.
    QStringList madeTOCFiles() const;
    static QByteArray madeTOCXML(const QStringList &files);
    // A file of the document, from the zip when it is read in memory, else from the folder.
    std::optional<QByteArray> readDocumentFile(const QString &name) const;

    QString m_zipPath;
    QString m_expandFolderPath;
    QVariantMap m_htmlFileMap;
    QString m_tocDocument;
    QString m_stylesheet;
    QString m_indexFile;
    QString m_displayName;
    QStringList m_items;
    // Made on first use when only the chapters' files were made (madeTOCChapterFiles).
    mutable QByteArray m_tocXML;
    std::optional<QStringList> m_madeTOCFiles;
    std::function<void(qint64, qint64)> m_expandProgress;
    // Open while the document is read from the zip in memory.
    std::unique_ptr<OVZipReader> m_reader;
};
