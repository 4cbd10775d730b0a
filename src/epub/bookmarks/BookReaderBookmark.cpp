/*
 * Fills a bookmark; each construction draws a new id, which loaders must overwrite.
 */
#include "epub/bookmarks/BookReaderBookmark.h"

#include <QUuid>

BookReaderBookmark::BookReaderBookmark(const QString &bookID, const QString &title, qint64 page)
    : id(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper())
    , bookID(bookID)
    , title(title)
    , page(page)
{
}
