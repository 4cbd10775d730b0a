// The bookmark list of the reader's contents screen over a book's bookmark file: the input is the
// file, read when the list is made (offscreen), its entries ordered by page and given their rows.
#include "support/FuzzSupport.h"

#include "epub/bookmarks/BookReaderBookmarkManager.h"
#include "epub/screens/BookReaderBookmarkList.h"

#include <QDir>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initializeWithWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString folder = FuzzSupport::path(QStringLiteral("bookmark-list"));
    QDir().mkpath(folder);
    BookReaderBookmarkManager manager(folder, nullptr, QStringLiteral("Book.epub"));
    if (!FuzzSupport::writeFile(manager.filePath(), FuzzSupport::bytes(data, size)))
        return 0;
    BookReaderBookmarkList list(nullptr, nullptr, &manager);
    list.resize(320, 480);
    list.sortedKeys();
    list.reloadBookmarks();
    return 0;
}
