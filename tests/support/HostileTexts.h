#pragma once

// Texts that held a reader of outside XML or HTML for minutes while the attribute budget counted
// other bytes than the parser read: the same element in UTF-16, inside an internal entity, forty
// elements each under the per-element cap, an HTML page behind a CDATA opening HTML does not know;
// attributes the document type adds by default, an entity declared by a parameter entity, a
// character reference with leading zeros, an ASCII declaration of a wide encoding the rest is in,
// and HTML behind a script's quote or a comment that ends in "--!>".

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

// ASCII in one of the wide encodings by name, as libxml2's converters read it without a byte
// order mark (UCS-2 and UTF-32 in the machine's order, little-endian here).
inline QByteArray wide(const QByteArray &ascii, const char *encoding)
{
    const QByteArray name(encoding);
    const int unit = name == "UCS-4" || name == "UTF-32" ? 4 : 2;
    const bool bigEndian = name == "UTF-16BE" || name == "UCS-4";
    QByteArray out;
    out.reserve(ascii.size() * unit);
    for (char c : ascii) {
        QByteArray code(unit, '\0');
        code[bigEndian ? unit - 1 : 0] = c;
        out += code;
    }
    return out;
}

// A declaration in ASCII that names a wide encoding, and the rest (from the end of its name on,
// where libxml2 switches) in that encoding.
inline QByteArray declaredWide(const char *encoding, const QByteArray &rest)
{
    return "<?xml version='1.0' encoding='" + QByteArray(encoding) + "'" + wide("?>" + rest, encoding);
}

inline const char *const wideEncodingNames[] = {"UTF-16LE", "UTF-16BE", "UCS-2", "UCS-4", "UTF-32"};

struct Text
{
    const char *name;
    QByteArray bytes;
    bool xml;  // a document for the XML readers
    bool html; // one the HTML parser reads as markup too (it knows no entity declarations)
    bool htmlGivesText = true; // when not refused: the HTML reader finds text in it
};

// Each text carries the marker inside its root, so that a reader that read it would say so.
inline QList<Text> all(const QByteArray &marker)
{
    QByteArray forty = "<?xml version='1.0'?><r>";
    for (int i = 0; i < 40; ++i)
        forty += "<a" + attributes(9999) + "/>";
    forty += marker + "</r>";
    QByteArray defaults;
    for (int i = 0; i < 200000; ++i)
        defaults += " a" + QByteArray::number(i) + " CDATA 'v'";
    QByteArray fortyDefaults;
    for (int i = 0; i < 9999; ++i)
        fortyDefaults += " a" + QByteArray::number(i) + " CDATA 'v'";
    fortyDefaults = "<!DOCTYPE r [<!ATTLIST e" + fortyDefaults + ">]><r>" + QByteArray("<e/>").repeated(40) + marker + "</r>";
    QList<Text> texts{
        {"a UTF-16 element of 200,000 attributes",
         utf16("<?xml version='1.0' encoding='UTF-16'?><r><a" + attributes(200000) + "/>" + marker + "</r>"), true, true},
        {"an element of 200,000 attributes in an internal entity",
         "<!DOCTYPE r [<!ENTITY e '<a" + attributes(200000, "&#34;") + "/>'>]><r>&e;" + marker + "</r>", true, false},
        {"40 elements of 9,999 attributes", forty, true, true},
        {"an HTML page with a CDATA opening that HTML does not know",
         "<html><body><![CDATA[><p" + attributes(100000, "") + ">" + marker + "</p></body></html>", false, true},
        {"200,000 attributes the document type adds by default",
         "<!DOCTYPE r [<!ATTLIST a" + defaults + ">]><r><a/>" + marker + "</r>", true, false},
        {"40 elements given 9,999 attributes each by default", fortyDefaults, true, false},
        {"an element of 200,000 attributes in an entity a parameter entity declares",
         "<!DOCTYPE r [<!ENTITY % p \"<!ENTITY e '<a" + attributes(200000, "&#38;#34;") + "/>'>\"> %p;]><r>&e;" + marker + "</r>", true, false},
        {"an entity's element opened by a character reference with leading zeros",
         "<!DOCTYPE r [<!ENTITY e '&#000000000000060;a" + attributes(200000, "&#34;") + "/>'>]><r>&e;" + marker + "</r>", true, false},
        {"an HTML element behind a quote in a script",
         "<html><body><script>x <y a='</script><p" + attributes(100000, "") + ">" + marker + "</p></body></html>", false, true},
        {"an HTML element behind a comment that ends in --!>",
         "<html><body><!-- x --!><p" + attributes(100000, "") + ">" + marker + "</p></body></html>", false, true},
    };
    for (const char *encoding : wideEncodingNames)
        texts.append({encoding, declaredWide(encoding, "<r><a" + attributes(200000) + "/>" + marker + "</r>"), true, false, false});
    return texts;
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
