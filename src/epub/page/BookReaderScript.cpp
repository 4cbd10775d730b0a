/*
 * Makes the scripts a chapter page runs and adds them to a page's list. CSS, from the bundle or
 * built for an overflow value, is wrapped in JavaScript that appends a style element to the head,
 * so these scripts run at document end, when the head exists. The bundle files are read once and
 * kept.
 */
#include "epub/page/BookReaderScript.h"

#include "epub/reader/BookReaderConfig.h"
#include "platform/web/OVScriptText.h"

#include <QFile>

namespace {

QString bookReaderBundleText(const QString &fileName)
{
    QFile file(BookReaderConfig::bundleFolderPath() + QLatin1Char('/') + fileName);
    // A file that cannot be opened gives empty text, and the shared scripts keep that result for
    // the rest of the run.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool isLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

}

const BookReaderScript &BookReaderScript::bridgeScript()
{
    static const BookReaderScript script{bookReaderBundleText(QStringLiteral("Bridge.js")), InjectionTime::atDocumentEnd, true};
    return script;
}

const BookReaderScript &BookReaderScript::styleScript()
{
    static const BookReaderScript script{styleInjectionSource(bookReaderBundleText(QStringLiteral("Style.css"))),
                                         InjectionTime::atDocumentEnd, true};
    return script;
}

QString BookReaderScript::styleInjectionSource(const QString &css)
{
    QString oneLine;
    oneLine.reserve(css.size());
    for (const QChar c : css) {
        // Breaks are dropped with no space in their place: "a{}", a break and "b{}" become
        // "a{}b{}".
        if (!isLineBreak(c))
            oneLine += c;
    }
    return QStringLiteral("var style = document.createElement('style');\nstyle.type = 'text/css'\nstyle.innerHTML = ")
        + OVScriptText::singleQuoted(oneLine) + QStringLiteral(";\ndocument.head.appendChild(style);");
}

BookReaderScript BookReaderScript::overflowScript(const QString &value)
{
    // In the paged case, column width plus gap equals the viewport: at 400px wide, a 360px column
    // and a 40px gap make each step 400px.
    QString css = QStringLiteral("html{overflow:") + value + QLatin1Char('}');
    // The engine ignores paged overflow: the chapter is laid out in viewport-wide columns that
    // scroll sideways, one screen page per column.
    if (value == QStringLiteral("-webkit-paged-x"))
        css += QStringLiteral("html{height:100vh;box-sizing:border-box;padding:0 20px;column-width:calc(100vw - 40px);column-gap:40px;"
                              "column-fill:auto;overflow-x:scroll;overflow-y:hidden}body{margin-left:0;margin-right:0}");
    return {styleInjectionSource(css), InjectionTime::atDocumentEnd, true};
}

bool BookReaderScript::install(QList<BookReaderScript> &scripts) const
{
    // A script for another overflow value differs in source, so it joins the list beside the
    // earlier one instead of replacing it.
    if (scripts.contains(*this))
        return false;
    scripts.append(*this);
    return true;
}
