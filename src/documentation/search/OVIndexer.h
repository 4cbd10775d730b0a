#pragma once

#include "documentation/search/OVFileReader.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <mutex>

struct sqlite3;

// What the document indexer reports: the start and the end of indexing, both optional.
class OVIndexerDelegate
{
public:
    virtual ~OVIndexerDelegate() = default;
    virtual void didStartIndexing() {}
    virtual void didFinishIndexing() {}
};

// The document index table "docs" (FTS4, columns hash, name, fullpath, page, phrase, subdoc,
// type) in the database "Index.sqlite", filled from the files of the index folder: each line
// "phrase, page" of a file becomes one row (lines without ", " give none; the page is the leading
// number of the second piece, 0 without one). The files, listed once when the indexer is made,
// are read one after another; the rows of one file are written in one transaction. A file that
// can't be read is passed over. Values are always bound.
//
// createIndexDatabase must come before startIndexing. Rows are written on the line reader's
// queue; the delegate hears the start on the caller's thread and the end on that queue.
class OVIndexer : public QObject, private OVFileReaderDelegate
{
    Q_OBJECT
public:
    static OVIndexer *sharedInstance();
    OVIndexer();
    ~OVIndexer() override;

    bool isIndexing() const { return m_indexing.load(); }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    OVIndexerDelegate *delegate() const { return m_delegate; }
    void setDelegate(OVIndexerDelegate *delegate) { m_delegate = delegate; }
    QString indexPath() const { return m_indexPath; }
    QStringList filesToIndex() const;
    static QString databasePath();

    bool createIndexDatabase();
    void deleteIndexDatabase();
    void startIndexing();
    // The file being read is finished; no further file is read.
    void cancel();
    // Blocks until indexing has ended (tools and tests).
    bool waitUntilIdle(int timeoutMs);

    // One line's pieces (split at ", "): a row when there are at least two.
    void addRowWithPhrase(const QStringList &pieces);
    // The number of rows (tools and tests); -1 without a database.
    qint64 rowCount() const;

private:
    void didReadLine(const QByteArray &line) override;
    void readIndexFile();
    void didReadFile();
    void finishIndexing();
    bool exec(const char *sql);

    std::atomic<bool> m_indexing{false};
    QString m_fileName;
    OVIndexerDelegate *m_delegate = nullptr;
    QString m_indexPath;
    mutable std::mutex m_filesMutex;
    QStringList m_filesToIndex;
    QString m_currentIndexFile;
    std::unique_ptr<OVFileReader> m_fileReader;
    std::unique_ptr<OVFileReader> m_finishedReader;
    mutable std::mutex m_databaseMutex;
    sqlite3 *m_database = nullptr;
};
