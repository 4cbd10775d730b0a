// What the quote screen makes of a passage of a book and the book's own texts: the passage on
// one line for the card, and the share's subject and text. The input is the passage, then the
// book's title and its first author, each after a NUL byte. The card's passage holds no line
// break and loses nothing else (only a CR LF pair becomes one blank); the subject and the text
// hold the title and the author as the book wrote them.
#include "support/FuzzSupport.h"

#include "epub/reader/BookReaderConfig.h"
#include "epub/screens/BookReaderQuoteShare.h"

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::initializeWithWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QList<QByteArray> parts = FuzzSupport::bytes(data, size).split('\0');
    const QString passage = QString::fromUtf8(parts.value(0));
    const QString title = QString::fromUtf8(parts.value(1));
    const QString author = QString::fromUtf8(parts.value(2));

    auto book = std::make_shared<BRBook>();
    if (parts.size() > 1)
        book->metadata.titles << title;
    if (parts.size() > 2)
        book->metadata.creators << Author{author, QString(), QString()};
    BookReaderConfig config(QStringLiteral("book-under-fuzz"));
    BookReaderQuoteShare screen(passage, &config, nullptr, book);

    const QString &quote = screen.quoteText;
    if (quote.contains(QLatin1Char('\n')) || quote.contains(QLatin1Char('\r')))
        std::abort();
    if (quote.size() != passage.size() - passage.count(QLatin1String("\r\n")))
        std::abort();
    const QString subject = screen.shareSubject();
    const QString text = screen.shareText();
    if (!subject.startsWith(config.localizedShareHighlightSubject) || !subject.contains(title) || !text.startsWith(title)
        || !text.contains(author))
        std::abort();
    return 0;
}
