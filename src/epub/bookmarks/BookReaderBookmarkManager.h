#pragma once

#include "epub/bookmarks/BookReaderBookmark.h"
#include "epub/reader/BookReader.h"

#include <QJsonObject>
#include "platform/foundation/OVError.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>


// The bookmarks of one book, in one JSON file "<book name without extension>-bookmark.json" of
// the given folder: one object whose members, keyed by bookmark id, hold "id", "bookID",
// "title" and "page". A zero-byte file means no bookmarks. The file is read afresh for every
// call and written whole through a temporary file, so a kill mid-write keeps the old one; a file
// that does not parse is kept aside as "<file>.unreadable" before it is written anew. Every
// change that reached the disk is announced with bookReaderBookmarkListChangedNotification.
// Main thread only.
class BookReaderBookmarkManager : public QObject
{
    Q_OBJECT
public:
    static QString bookReaderBookmarkListChangedNotification()
    {
        return QStringLiteral("bookReaderBookmarkListChangedNotification");
    }
    static QString unreadableSuffix() { return QStringLiteral(".unreadable"); }

    // A book name that cannot be a file name (a separator, "..") is replaced by its MD5 hex.
    BookReaderBookmarkManager(const QString &directory, BookReader *bookReader, const QString &bookName,
                              QObject *parent = nullptr);

    QString filePath() const { return m_filePath; }
    BookReader *bookReader() const { return m_bookReader; }

    // Each returns the error of a write that failed (and then posts nothing).
    std::optional<OVError> addBookmark(const BookReaderBookmark &bookmark);
    // Removes the entry found for that book and page (the last one when several match).
    std::optional<OVError> removeBookmark(const QString &bookID, qint64 page);
    // Removes the entry keyed by the bookmark's id.
    std::optional<OVError> removeBookmark(const BookReaderBookmark &bookmark);
    bool hasBookmark(const QString &bookID, qint64 page) const;
    std::optional<BookReaderBookmark> getBookmark(const QString &bookID, qint64 page) const;
    // Every entry of the file keyed by its id, as the list shows them; none for a missing, empty
    // or damaged file.
    QJsonObject bookmarkEntries() const;
    // Creates the zero-byte file when none exists.
    void createFileIfNeeded();

    // The file name for a book name.
    static QString bookmarkFileName(const QString &bookName);

private:
    std::optional<OVError> removeBookmarkWithKey(const QString &key);
    std::optional<OVError> write(const QByteArray &data);

    QString m_filePath;
    QPointer<BookReader> m_bookReader;
};
