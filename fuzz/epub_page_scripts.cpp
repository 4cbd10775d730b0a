// Outside text placed into the reader's page scripts: anchors, ids, classes and a book's style
// sheet. A script argument must come back from its JSON string literal as the very text, and the
// style sheet's quoted literal must end only at its own closing quote, with no raw line break
// inside (either would let the book's text run as script). The first byte chooses the text's
// use.
#include "support/FuzzSupport.h"

#include "epub/page/BookReaderScript.h"
#include "epub/screens/BookReaderWebView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>

namespace {

// The single-quoted literal starting at `from` ends at `end` and holds no raw line terminator.
bool pageScriptLiteralEndsAt(const QString &script, qsizetype from, qsizetype end)
{
    if (from >= script.size() || script.at(from) != QLatin1Char('\''))
        return false;
    for (qsizetype i = from + 1; i < script.size(); ++i) {
        const QChar c = script.at(i);
        if (c == QLatin1Char('\\')) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c.unicode() == 0x2028 || c.unicode() == 0x2029)
            return false;
        if (c == QLatin1Char('\''))
            return i == end;
    }
    return false;
}

void checkStyleSource(const QString &source)
{
    const QString opening = QStringLiteral("style.innerHTML = ");
    const QString closing = QStringLiteral(";\ndocument.head.appendChild(style);");
    const qsizetype from = source.indexOf(opening) + opening.size();
    if (from < opening.size() || !source.endsWith(closing) || !pageScriptLiteralEndsAt(source, from, source.size() - closing.size() - 1))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    if (size < 1)
        return 0;
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data + 1, size - 1));
    switch (data[0] % 3) {
    case 0: {
        const QString literal = BookReaderWebView::scriptString(text);
        const QJsonDocument back = QJsonDocument::fromJson(QStringLiteral("[%1]").arg(literal).toUtf8());
        if (!back.isArray() || back.array().size() != 1 || back.array().at(0).toString() != text)
            std::abort();
        break;
    }
    case 1:
        checkStyleSource(BookReaderScript::styleInjectionSource(text));
        break;
    default:
        checkStyleSource(BookReaderScript::overflowScript(text).source);
        break;
    }
    return 0;
}
