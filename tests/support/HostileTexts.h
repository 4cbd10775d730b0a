#pragma once

// Texts that held a reader of outside XML or HTML for minutes while the attribute budget counted
// other bytes than the parser read: the same element in UTF-16, inside an internal entity, forty
// elements each under the per-element cap, an HTML page behind a CDATA opening HTML does not know.

#include <QByteArray>
#include <QList>

namespace HostileTexts {

// count attributes " a0='v' a1='v' ...", the value in the quote given ("" for none).
inline QByteArray attributes(int count, const char *quote = "'")
{
    QByteArray text;
    text.reserve(qsizetype(count) * 12);
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=" + quote + "v" + quote;
    return text;
}

// ASCII as UTF-16 little-endian with its byte order mark.
inline QByteArray utf16(const QByteArray &ascii)
{
    QByteArray wide("\xFF\xFE", 2);
    wide.reserve(2 + 2 * ascii.size());
    for (char c : ascii)
        wide.append(c).append('\0');
    return wide;
}

struct Text
{
    const char *name;
    QByteArray bytes;
    bool xml;  // a document for the XML readers
    bool html; // one the HTML parser reads as markup too (it knows no entity declarations)
};

// Each text carries the marker inside its root, so that a reader that read it would say so.
inline QList<Text> all(const QByteArray &marker)
{
    QByteArray forty = "<?xml version='1.0'?><r>";
    for (int i = 0; i < 40; ++i)
        forty += "<a" + attributes(9999) + "/>";
    forty += marker + "</r>";
    return {
        {"a UTF-16 element of 200,000 attributes",
         utf16("<?xml version='1.0' encoding='UTF-16'?><r><a" + attributes(200000) + "/>" + marker + "</r>"), true, true},
        {"an element of 200,000 attributes in an internal entity",
         "<!DOCTYPE r [<!ENTITY e '<a" + attributes(200000, "&#34;") + "/>'>]><r>&e;" + marker + "</r>", true, false},
        {"40 elements of 9,999 attributes", forty, true, true},
        {"an HTML page with a CDATA opening that HTML does not know",
         "<html><body><![CDATA[><p" + attributes(100000, "") + ">" + marker + "</p></body></html>", false, true},
    };
}

} // namespace HostileTexts
