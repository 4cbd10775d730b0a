#include "platform/xml/OVHTMLText.h"

#include "platform/foundation/OVError.h"

#include "platform/xml/OVXMLAttributeBudget.h"
#include "platform/xml/OVXMLMemory.h"
#include "platform/xml/OVXMLSupport_p.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/xpath.h>

#include <QRegularExpression>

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
// The page in UTF-8, decoded as libxml2 would (its first bytes, else the charset its first meta
// element names) but once and before the parser: the parser then takes the bytes as they are and
// ignores any charset the page names, so that the attribute budget counts the text it reads.
QByteArray ovHTMLTextUtf8(const QByteArray &html)
{
    const xmlCharEncoding detected = html.size() >= 4 ? xmlDetectCharEncoding(reinterpret_cast<const xmlChar *>(html.constData()), 4)
                                                      : XML_CHAR_ENCODING_NONE;
    xmlCharEncodingHandler *handler = nullptr;
    if (detected != XML_CHAR_ENCODING_NONE && detected != XML_CHAR_ENCODING_UTF8) {
        handler = xmlGetCharEncodingHandler(detected);
    } else if (detected == XML_CHAR_ENCODING_NONE) {
        static const QRegularExpression meta(QStringLiteral("<meta[^>]*charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                             QRegularExpression::CaseInsensitiveOption);
        const QByteArray start = html.left(64 * 1024);
        const QRegularExpressionMatch match = meta.match(QString::fromLatin1(start));
        const QByteArray name = match.hasMatch() ? match.captured(1).toLatin1() : QByteArray();
        if (!name.isEmpty() && name.toLower() != "utf-8" && name.toLower() != "utf8")
            handler = xmlFindCharEncodingHandler(name.constData());
    }
    if (!handler)
        return html;
    // What cannot be converted ends the page there, as it ends libxml2's reading.
    xmlBufferPtr in = xmlBufferCreate();
    xmlBufferPtr out = xmlBufferCreate();
    QByteArray decoded;
    if (in && out && xmlBufferAdd(in, reinterpret_cast<const xmlChar *>(html.constData()), int(html.size())) == 0) {
        OVXMLSupport::LoadGuard quiet; // the converter's complaints are no one's to read
        xmlCharEncInFunc(handler, out, in);
        decoded = QByteArray(reinterpret_cast<const char *>(xmlBufferContent(out)), xmlBufferLength(out));
    }
    xmlBufferFree(in);
    xmlBufferFree(out);
    xmlCharEncCloseFunc(handler);
    return decoded;
}

} // namespace

QStringList OVHTMLText::textNodes(const QByteArray &html, const std::function<bool()> &cancelled, bool *wasCancelled, OVError *refusal)
{
    if (wasCancelled)
        *wasCancelled = false;
    QStringList texts;
    if (html.isEmpty())
        return texts;
    const QByteArray page = ovHTMLTextUtf8(html);
    if (page.isEmpty())
        return texts;
    if (!OVXMLAttributeBudget::allows(page, OVXMLAttributeBudget::Syntax::Html)) {
        OVError::fail(refusal, OVError(OVError::appDomain(), OVXMLAttributeBudget::errorCode, QStringLiteral("Invalid HTML"),
                                       OVXMLAttributeBudget::exceededMessage()));
        return texts;
    }
    const int options = HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET | HTML_PARSE_RECOVER | HTML_PARSE_IGNORE_ENC;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        htmlReadMemory(page.constData(), int(page.size()), "", nullptr, options), &xmlFreeDoc);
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
