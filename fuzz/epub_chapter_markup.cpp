// What the ePub reader makes of a book's chapter before its page shows it: the viewport element
// before every "</head>" and the reader's classes on the html element. Whatever the chapter
// holds, nothing of it is lost (the result is never shorter) and the work ends.
#include "support/FuzzSupport.h"

#include "epub/page/BookReaderChapterMarkup.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QString html = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QString classes = BookReaderChapterMarkup::classList(BookReaderFont::andada, MediaOverlayStyle::defaultStyle, true,
                                                               BookReaderFontSize::m);
    const QString prepared = BookReaderChapterMarkup::preparedChapter(html, classes);
    if (prepared.size() < html.size())
        std::abort();
    // A chapter without a head or an html element passes as it is.
    if (!html.contains(QLatin1String("</head>")) && !html.contains(QLatin1String("<html ")) && prepared != html)
        std::abort();
    return 0;
}
