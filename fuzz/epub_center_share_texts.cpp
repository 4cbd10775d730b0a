// What the reader centre makes of a chapter's or a highlight's text for a share: the subject, the
// plain text and the HTML. The first byte chooses a highlight (odd) or a whole chapter (even); the
// rest is the text, as the page hands it over. The centre is a reader's with no book open (a book
// opens only into its pages, in the web engine), so the book's title, author and chapter name are
// empty. The HTML holds no markup of the text: only the template's, and for a chapter one line
// break element for each run of line breaks; the plain text holds the text as it was.
#include "support/FuzzSupport.h"

#include "epub/reader/BookReader.h"
#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderCenter.h"
#include "epub/screens/BookReaderContainer.h"

#include <QRegularExpression>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initializeWithWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    static BookReaderContainer *const container = [] {
        auto config = std::make_shared<BookReaderConfig>(QStringLiteral("book-under-fuzz"));
        config->databaseConfiguration.filePath = FuzzSupport::path(QStringLiteral("highlights.sqlite"));
        return new BookReaderContainer(config, new BookReader, QString(), std::nullopt, false);
    }();
    const bool highlight = data[0] & 1;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    const BookReaderCenter::ShareTexts empty = container->center()->shareTexts(QString(), highlight);
    const BookReaderCenter::ShareTexts texts = container->center()->shareTexts(text, highlight);

    static const QRegularExpression lineBreaks(QStringLiteral("[\n\r]+"));
    // Runs apart: count() of an expression counts overlapping matches.
    qsizetype breaks = 0;
    for (QRegularExpressionMatchIterator runs = lineBreaks.globalMatch(text); !highlight && runs.hasNext(); runs.next())
        ++breaks;
    if (texts.html.count(QLatin1Char('<')) != empty.html.count(QLatin1Char('<')) + breaks
        || texts.html.count(QLatin1Char('>')) != empty.html.count(QLatin1Char('>')) + breaks
        || texts.html.count(QLatin1Char('"')) != empty.html.count(QLatin1Char('"')))
        std::abort();
    if (!texts.text.contains(text) || texts.subject != empty.subject)
        std::abort();
    return 0;
}
