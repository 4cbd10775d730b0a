#pragma once

#include <QString>

// One bookmarked page of one book: the chapter number (from 1) with the chapter's title. A new
// bookmark gets a fresh id (an upper-case UUID) that keys it in the book's bookmark file.
class BookReaderBookmark
{
public:
    BookReaderBookmark(const QString &bookID, const QString &title, qint64 page);

    QString id;
    QString bookID;
    QString title;
    qint64 page = 0;
};
