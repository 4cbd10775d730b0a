// What the ePub reader keeps and reads back of outside text: the first byte chooses a book's
// bookmark file (read as the bookmark list reads it, looked up, added to and removed from), a
// chapter's markup searched for a highlight element (the id is the text before the first line
// break), or a media clock value.
#include "support/FuzzSupport.h"

#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/highlights/Highlight.h"
#include "epub/util/BRClockValue.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    const QByteArray bytes = FuzzSupport::bytes(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        const QString folder = FuzzSupport::path(QStringLiteral("bookmarks"));
        QDir().mkpath(folder);
        BookReaderBookmarkManager manager(folder, nullptr, QStringLiteral("Book.epub"));
        QFile file(manager.filePath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            return 0;
        file.close();
        // What the bookmark list shows: every entry, or none for a file that is not an object.
        manager.bookmarkEntries();
        manager.hasBookmark(QStringLiteral("book"), 1);
        if (const std::optional<BookReaderBookmark> found = manager.getBookmark(QStringLiteral("book"), 1))
            manager.removeBookmark(*found);
        manager.addBookmark(BookReaderBookmark(QStringLiteral("book"), QStringLiteral("title"), 2));
        manager.removeBookmark(QStringLiteral("book"), 2);
        QFile::remove(manager.filePath() + BookReaderBookmarkManager::unreadableSuffix());
        break;
    }
    case 1: {
        const QString text = QString::fromUtf8(bytes);
        const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'));
        const QString id = lineBreak < 0 ? QString() : text.left(lineBreak);
        Highlight::fromPageHTML({text, id, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("book"), 1});
        Highlight::joinSentenceSpans(text);
        break;
    }
    default:
        BRClockValue::secondsFromClockValue(QString::fromUtf8(bytes));
        break;
    }
    return 0;
}
