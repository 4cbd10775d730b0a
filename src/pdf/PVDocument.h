#pragma once

#include <QString>
#include <QUrl>
#include <memory>
#include <mutex>

class PVBookmarkParser;

// A PDF document of the PDF framework: its file, its identity (which names its data folder) and
// the stores that live beside it.
class PVDocument
{
public:
    PVDocument(const QUrl &fileURL, const QString &uid);
    virtual ~PVDocument();
    PVDocument(const PVDocument &) = delete;
    PVDocument &operator=(const PVDocument &) = delete;

    const QUrl &fileURL() const { return m_fileURL; }
    const QString &UID() const { return m_uid; }
    // The parent of the per-document data folders; the app's default when never set.
    QString dataDirectory() const;
    void setDataDirectory(const QString &path) { m_dataDirectory = path; }
    // The document's own data folder; empty when the identity would not make a safe folder name.
    QString dataFolderPath() const;

    // Created on first use.
    PVBookmarkParser *bookmarkParser();

private:
    QUrl m_fileURL;
    QString m_uid;
    QString m_dataDirectory;
    std::once_flag m_bookmarkOnce;
    std::unique_ptr<PVBookmarkParser> m_bookmarkParser;
};
