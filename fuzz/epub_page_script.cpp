// What passes between the reader and a chapter's page script: the first byte chooses a style
// sheet made into the script that adds it to the page (checked to stay one statement per line,
// whatever the sheet holds), an overflow value made into its style script, the rectangle a
// "selection://" or "highlight://" message carries for the menu, or the click position a click
// listener's URL ends with.
#include "support/FuzzSupport.h"

#include "epub/page/BookReaderScript.h"
#include "epub/screens/BookReaderPage.h"
#include "epub/screens/BookReaderWebView.h"

#include <cstdlib>

namespace {

// The style script is four lines whatever the sheet: a line break of the sheet that reached
// the string literal would end it and let the sheet's text run as script.
void checkStyleSource(const QString &source)
{
    if (source.count(QLatin1Char('\n')) != 3 || source.count(QLatin1Char('\r')) != 0 || source.count(QChar(0x2028)) != 0
        || source.count(QChar(0x2029)) != 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    switch (data[0] % 4) {
    case 0:
        checkStyleSource(BookReaderScript::styleInjectionSource(text));
        break;
    case 1: {
        const BookReaderScript script = BookReaderScript::overflowScript(text);
        checkStyleSource(script.source);
        QList<BookReaderScript> scripts;
        if (!script.install(scripts) || script.install(scripts))
            std::abort();
        break;
    }
    case 2:
        BookReaderWebView::rectFromString(text);
        break;
    default:
        BookReaderPage::clickPosition(text);
        break;
    }
    return 0;
}
