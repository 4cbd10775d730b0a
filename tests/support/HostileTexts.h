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

// A binary property list whose arrays refer to the same array again: the top array holds fanOut
// references to array 1, which holds fanOut to array 2, and so on for `levels` arrays, the last
// ones referring to one integer (fanOut^levels values once each reference is copied; ten and seven
// make 127 bytes). With selfReferring the top array refers to itself instead.
inline QByteArray sharedReferenceList(int levels, int fanOut = 10, bool selfReferring = false)
{
    QByteArray out("bplist00");
    QList<int> offsets;
    for (int level = 0; level < levels; ++level) {
        offsets.append(int(out.size()));
        out.append(char(0xA0 | fanOut));
        for (int i = 0; i < fanOut; ++i)
            out.append(char(selfReferring ? 0 : level + 1));
    }
    offsets.append(int(out.size()));
    out.append("\x10\x01", 2); // the integer 1
    const int table = int(out.size());
    for (int offset : offsets)
        out.append(char(offset));
    auto number = [&out](quint64 value) {
        for (int k = 7; k >= 0; --k)
            out.append(char((value >> (8 * k)) & 0xFF));
    };
    out.append(QByteArray(6, '\0'));
    out.append(char(1)); // offsets of one byte
    out.append(char(1)); // references of one byte
    number(quint64(offsets.size()));
    number(0);
    number(quint64(table));
    return out;
}

struct List
{
    const char *name;
    QByteArray bytes;
};

inline QList<List> lists()
{
    return {
        {"a list of 10^6 values from shared references", sharedReferenceList(6)},
        {"a list of 10^7 values from shared references (127 bytes)", sharedReferenceList(7)},
        {"a list whose array refers to itself", sharedReferenceList(1, 10, true)},
    };
}

} // namespace HostileTexts
