#include "platform/xml/OVHTMLText.h"

#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLMemory.h"

#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <memory>

namespace {
// Node text decoded as UTF-8 when it is valid UTF-8, else as Latin-1 (which covers ASCII).
QString ovHTMLTextDecode(const xmlChar *content)
{
    if (!content)
        return {};
    const QByteArray bytes(reinterpret_cast<const char *>(content));
    const QString utf8 = QString::fromUtf8(bytes);
    if (!utf8.contains(QChar::ReplacementCharacter))
        return utf8;
    return QString::fromLatin1(bytes);
}
} // namespace

QStringList OVHTMLText::textNodes(const QByteArray &html, const std::function<bool()> &cancelled, bool *wasCancelled)
{
    if (wasCancelled)
        *wasCancelled = false;
    QStringList texts;
    if (html.isEmpty() || !OVXMLAttributeBudget::allows(html))
        return texts;
    const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(html.constData(), int(html.size()), "", nullptr, options), &xmlFreeDoc);
    if (!doc)
        return texts;
    std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> context(xmlXPathNewContext(doc.get()),
                                                                           &xmlXPathFreeContext);
    if (!context)
        return texts;
    std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>("//text()[normalize-space()]"), context.get()),
        &xmlXPathFreeObject);
    if (!result || !result->nodesetval)
        return texts;
    for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
        if (cancelled && cancelled()) {
            if (wasCancelled)
                *wasCancelled = true;
            return texts;
        }
        xmlChar *content = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
        texts.append(ovHTMLTextDecode(content));
        OVXMLMemory::release(content);
    }
    return texts;
}
