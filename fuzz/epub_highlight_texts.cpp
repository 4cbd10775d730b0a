// What the ePub reader makes of a highlight's stored text and of a chapter's anchor names: the
// first byte chooses the text the note editor and the highlight list show (markup removed, at
// most 250 characters, no line feed), or a name made into the string literal a page script is
// called with (it must read back as that one string, whatever the name holds).
#include "support/FuzzSupport.h"

#include "epub/screens/BookReaderHighlightList.h"
#include "epub/screens/BookReaderWebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    if (data[0] % 2 == 0) {
        const QString shown = BookReaderHighlightList::displayText(text);
        if (shown.size() > BookReaderHighlightList::textLimit || shown.contains(QLatin1Char('\n')))
            std::abort();
        return 0;
    }
    const QString literal = BookReaderWebView::scriptString(text);
    if (literal.size() < 2 || !literal.startsWith(QLatin1Char('"')) || !literal.endsWith(QLatin1Char('"'))
        || literal.contains(QLatin1Char('\n')) || literal.contains(QLatin1Char('\r')))
        std::abort();
    // Read back as the script engine would: one string, the name itself.
    QJsonParseError error;
    const QJsonDocument back = QJsonDocument::fromJson((QLatin1Char('[') + literal + QLatin1Char(']')).toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !back.isArray() || back.array().size() != 1 || !back.array().at(0).isString()
        || back.array().at(0).toString() != text)
        std::abort();
    return 0;
}
