/*
 * Turns PDF font dictionaries into tables that give the text and the width, in ems, of a character
 * code. fontInfoWithDictionary picks the kind of font, stores its name and key, then hands the
 * dictionary to that kind's initWithFontDictionary. Simple fonts hold 256 widths with an encoding
 * array, a Unicode map or both; composite fonts hold 65536 widths and a Unicode map. Installed
 * glyph lists, metrics and CMap files fill in what the dictionary leaves out. The glyph list, the
 * metrics and the base encodings are loaded once per process and shared. archive and fromArchive
 * carry a parsed font through a QVariantMap.
 */
#include "pdf/TextParser/PVFontInfo.h"

#include "platform/application/OVInstalledFonts.h"

#include "pdf/Model/PVConverter.h"
#include "pdf/PVGlobals.h"
#include "platform/foundation/OVSafePath.h"

#include <QDir>
#include <QFile>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <mutex>
#include <unicode/ucnv.h>
#include <unicode/unorm2.h>

namespace {

// Where the Debian packages put the data the fonts read.
const char *const kPVFontInfoGlyphListPath = "/usr/share/aglfn/glyphlist.txt";
// Holds one subfolder per character collection, such as Adobe-Japan1; cmapFileText looks for a
// CMap by name inside them.
const char *const kPVFontInfoCMapFolder = "/usr/share/poppler/cMap";
// standardFontWidths reads the .afm files here, named as in the table below.
const char *const kPVFontInfoMetricsFolder = "/usr/share/fonts/type1/urw-base35";

// The standard fonts and the metric-compatible files that describe them.
const std::pair<const char *, const char *> kPVFontInfoStandardFiles[] = {
    {"Courier", "NimbusMonoPS-Regular"},      {"Courier-Bold", "NimbusMonoPS-Bold"},
    {"Courier-Oblique", "NimbusMonoPS-Italic"}, {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic"},
    {"Helvetica", "NimbusSans-Regular"},      {"Helvetica-Bold", "NimbusSans-Bold"},
    {"Helvetica-Oblique", "NimbusSans-Italic"}, {"Helvetica-BoldOblique", "NimbusSans-BoldItalic"},
    {"Times-Roman", "NimbusRoman-Regular"},   {"Times-Bold", "NimbusRoman-Bold"},
    {"Times-Italic", "NimbusRoman-Italic"},   {"Times-BoldItalic", "NimbusRoman-BoldItalic"},
    {"Symbol", "StandardSymbolsPS"},          {"ZapfDingbats", "D050000L"},
};

// Font names the annotations use beyond the standard ones, and the metric-compatible family
// installed for each (fonts-urw-base35).
const std::pair<const char *, const char *> kPVFontInfoMoreFamilies[] = {
    {"Noteworthy", "Z003"}, {"ZapfChancery", "Z003"}, {"Arial", "Nimbus Sans"}, {"Times New Roman", "Nimbus Roman"},
    {"Courier New", "Nimbus Mono PS"}, {"Palatino", "P052"}, {"Bookman", "URW Bookman"}, {"AvantGarde", "URW Gothic"},
    {"NewCenturySchlbk", "C059"},
};

// The one-byte Symbol encoding as Unicode (0 = no character).
const quint16 kPVFontInfoMacSymbol[256] = {
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0020, 0x0021, 0x2200, 0x0023,
    0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x2206, 0x0395, 0x03A6, 0x0393,
    0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
    0x03A4, 0x03A5, 0x03C2, 0x2126, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F,
    0xF8E5, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA,
    0x03BB, 0x00B5, 0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9,
    0x03BE, 0x03C8, 0x03B6, 0x007B, 0x007C, 0x007D, 0x223C, 0x0000, 0xF8FF, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663,
    0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265,
    0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0xF8E6, 0xF8E7, 0x21B5,
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
    0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0xF6DA, 0xF6D9, 0xF6DB, 0x220F, 0x221A, 0x22C5,
    0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0xF8E8, 0xF8E9,
    0xF8EA, 0x2211, 0xF8EB, 0xF8EC, 0xF8ED, 0xF8EE, 0xF8EF, 0xF8F0, 0xF8F1, 0xF8F2, 0xF8F3, 0xF8F4,
    0xF8FF, 0x232A, 0x222B, 0x2320, 0xF8F5, 0x2321, 0xF8F6, 0xF8F7, 0xF8F8, 0xF8F9, 0xF8FA, 0xF8FB,
    0xF8FC, 0xF8FD, 0xF8FE, 0x0000,
};

// Gives an empty string both for a missing key and for a value that is not a name, so callers test
// only for emptiness.
QString pvFontInfoNameOf(const OVPDFObject &dictionary, const QByteArray &key)
{
    const std::optional<QByteArray> name = dictionary.dictionaryValue(key).nameValue();
    return name ? QString::fromLatin1(*name) : QString();
}

// Takes a name or a text string, since entries such as Registry and Ordering are strings while
// Encoding is a name.
QString pvFontInfoTextOf(const OVPDFObject &dictionary, const QByteArray &key)
{
    const OVPDFObject value = dictionary.dictionaryValue(key);
    if (const std::optional<QByteArray> name = value.nameValue())
        return QString::fromLatin1(*name);
    if (const std::optional<QString> text = value.textString())
        return *text;
    return {};
}

QString pvFontInfoStreamText(const OVPDFObject &stream)
{
    OVPDFDataFormat format = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> data = stream.streamData(&format, 16 * 1024 * 1024);
    // Latin-1 maps each byte to one character, so no byte of the stream is lost or merged. A
    // stream that cannot be read gives empty text, which later parses to an empty map.
    return data ? QString::fromLatin1(*data) : QString();
}

bool pvFontInfoIsStream(const OVPDFObject &object) { return object.isValid() && object.type() == OVPDFObjectType::Stream; }
bool pvFontInfoIsDictionary(const OVPDFObject &object)
{
    return object.isValid() && object.type() == OVPDFObjectType::Dictionary;
}

// Decodes one byte to its text, or to an empty string when the encoding has no character there.
// Symbol comes from the table above, the other two from ICU converters. Byte 0 decodes to a single
// NUL in the ICU case, which PVNormalizeGlyphText then turns into an empty string. Each ICU call
// opens a converter, which is why baseArrayForEncoding keeps its results.
QString pvFontInfoDecode(quint32 encoding, unsigned char byte)
{
    if (encoding == PDFSimpleFontInfo::kMacSymbol) {
        const quint16 unit = kPVFontInfoMacSymbol[byte];
        return unit ? QString(QChar(unit)) : QString();
    }
    const char *converterName = encoding == PDFSimpleFontInfo::kMacRoman ? "macintosh" : "windows-1252";
    UErrorCode status = U_ZERO_ERROR;
    UConverter *converter = ucnv_open(converterName, &status);
    if (U_FAILURE(status))
        return {};
    // The stop callback makes an unmapped byte an error; ICU's default would put a replacement
    // character in the text instead.
    ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    UChar out[4];
    const char in = char(byte);
    const int32_t length = ucnv_toUChars(converter, out, 4, &in, 1, &status);
    // Closed before the status is looked at, so the converter is released on failure too.
    ucnv_close(converter);
    if (U_FAILURE(status) || length <= 0)
        return {};
    return QString(reinterpret_cast<const QChar *>(out), length);
}

// Returns the text between each begin and end keyword, in file order. A section whose end keyword
// is absent runs to the end of the text and is the last one, so a truncated map still gives the
// entries it has.
QStringList pvFontInfoSections(const QString &text, const QString &begin, const QString &end)
{
    QStringList sections;
    qsizetype position = 0;
    while (true) {
        const qsizetype start = text.indexOf(begin, position);
        if (start < 0)
            break;
        const qsizetype from = start + begin.size();
        const qsizetype stop = text.indexOf(end, from);
        sections << text.mid(from, stop < 0 ? -1 : stop - from);
        if (stop < 0)
            break;
        position = stop + end.size();
    }
    return sections;
}

// Tokens from tokensFromMappingString keep their leading bracket, so "<0041" becomes "0041" here.
// Text without brackets passes unchanged.
QString pvFontInfoTrimToken(const QString &token)
{
    QString result = token;
    while (result.startsWith(u'<'))
        result.remove(0, 1);
    while (result.endsWith(u'>'))
        result.chop(1);
    return result;
}

// Only the last 16 digits are read, as many as fit in 64 bits. Text that is not hexadecimal gives
// 0, which a caller cannot tell from a real code 0.
quint64 pvFontInfoHex(const QString &token)
{
    bool ok = false;
    const quint64 value = pvFontInfoTrimToken(token).right(16).toULongLong(&ok, 16);
    return ok ? value : 0;
}

// The code → CID entries of a CMap that maps codes to CIDs (cidrange and cidchar sections).
QHash<quint32, quint32> pvFontInfoCIDMap(const QString &text)
{
    QHash<quint32, quint32> map;
    for (const QString &section :
         pvFontInfoSections(text, QStringLiteral("begincidrange"), QStringLiteral("endcidrange"))) {
        // Entries are read line by line, one to a line, because the CID is a plain number after
        // the last bracket and would be lost if the section were only split into bracketed tokens.
        for (const QStringView line : QStringView(section).split(u'\n', Qt::SkipEmptyParts)) {
            const QString lineText = line.toString();
            const QStringList tokens = PVFontInfo::tokensFromMappingString(lineText, false);
            const qsizetype close = lineText.lastIndexOf(u'>');
            if (tokens.size() != 2 || close < 0)
                continue;
            // For "<20> <7e> 231" the tokens are 20 and 7e and the rest after the last '>' is 231.
            // Code 0x20 then maps to CID 231, 0x21 to 232, and so on to 0x7e, which gets 231 + 94
            // = 325.
            bool ok = false;
            const quint32 cid = lineText.mid(close + 1).trimmed().toUInt(&ok);
            const quint64 low = pvFontInfoHex(tokens[0]), high = pvFontInfoHex(tokens[1]);
            // Bounds the loop below to 65536 steps for an entry, however large the numbers in the
            // file are. A reversed range is dropped as a whole.
            if (!ok || low > high || high > 0xFFFF)
                continue;
            for (quint64 code = low; code <= high; ++code)
                map.insert(quint32(code), cid + quint32(code - low));
        }
    }
    for (const QString &section :
         pvFontInfoSections(text, QStringLiteral("begincidchar"), QStringLiteral("endcidchar"))) {
        for (const QStringView line : QStringView(section).split(u'\n', Qt::SkipEmptyParts)) {
            const QString lineText = line.toString();
            const QStringList tokens = PVFontInfo::tokensFromMappingString(lineText, false);
            const qsizetype close = lineText.lastIndexOf(u'>');
            bool ok = false;
            const quint32 cid = close < 0 ? 0 : lineText.mid(close + 1).trimmed().toUInt(&ok);
            // A cidchar line has one code and one CID, as in "<8140> 633". Without a closing
            // bracket ok stays false and the line is skipped.
            if (tokens.size() == 1 && ok && pvFontInfoHex(tokens[0]) <= 0xFFFF)
                map.insert(quint32(pvFontInfoHex(tokens[0])), cid);
        }
    }
    return map;
}

// The built-in encoding of an embedded Type 1 font program ("dup 58 /period put" in its clear-text
// part): code → glyph name; empty for other fonts or a standard encoding.
QHash<int, QByteArray> pvFontInfoBuiltInEncoding(const OVPDFObject &descriptor)
{
    QHash<int, QByteArray> names;
    if (!descriptor.isValid() || descriptor.type() != OVPDFObjectType::Dictionary)
        return names;
    const OVPDFObject program = descriptor.dictionaryValue("FontFile");
    if (!pvFontInfoIsStream(program))
        return names;
    OVPDFDataFormat format = OVPDFDataFormat::Raw;
    const std::optional<QByteArray> data = program.streamData(&format, 8 * 1024 * 1024);
    if (!data)
        return names;
    // In a Type 1 program the clear-text part ends at eexec and the rest is encrypted. Length1
    // states the same boundary, so the smaller of the two is used when both exist; with neither,
    // at most the first 65536 bytes are searched.
    qsizetype clearLength = data->indexOf("eexec");
    if (const std::optional<qint64> length1 = program.dictionaryValue("Length1").integerValue())
        clearLength = clearLength < 0 ? qsizetype(*length1) : std::min(clearLength, qsizetype(*length1));
    const QByteArray clear = data->left(clearLength < 0 ? std::min<qsizetype>(data->size(), 65536) : clearLength);
    const qsizetype start = clear.indexOf("/Encoding");
    // A program that names StandardEncoding has no list of its own to read. The empty result makes
    // the caller keep its Mac Roman array.
    if (start < 0 || clear.mid(start, 40).contains("StandardEncoding"))
        return names;
    qsizetype position = start;
    while (true) {
        const qsizetype dup = clear.indexOf("dup ", position);
        if (dup < 0)
            break;
        const qsizetype put = clear.indexOf(" put", dup);
        if (put < 0)
            break;
        // For "dup 58 /period put" the slice is "58 /period", which splits into the code 58 and
        // the name "period". Other uses of dup in the program fail the tests below: they need
        // exactly two parts, a code from 0 to 255 and a leading slash.
        const QList<QByteArray> parts = clear.mid(dup + 4, put - dup - 4).simplified().split(' ');
        bool ok = false;
        const int code = parts.size() == 2 ? parts[0].toInt(&ok) : -1;
        if (ok && code >= 0 && code < 256 && parts[1].startsWith('/'))
            names.insert(code, parts[1].mid(1));
        // The search goes on after this put, so each pass moves forward and a code that is listed
        // twice keeps its later name.
        position = put + 4;
    }
    return names;
}

// Codes low to high mapped to the text and its successors: the text's last character (a whole
// surrogate pair when it ends in one) grows by one per code.
void pvFontInfoStoreTextRange(QHash<quint32, QString> &map, quint64 low, quint64 high, const QString &text)
{
    if (text.isEmpty() || low > high)
        return;
    // Both halves of the pair are checked before they are joined, since a lone low surrogate has
    // no character to count up from.
    const bool pair = text.size() >= 2 && text.at(text.size() - 1).isLowSurrogate() && text.at(text.size() - 2).isHighSurrogate();
    const QString prefix = text.left(text.size() - (pair ? 2 : 1));
    char32_t last = pair ? QChar::surrogateToUcs4(text.at(text.size() - 2), text.at(text.size() - 1)) : text.back().unicode();
    // With codes 0x10 to 0x12 and the text "fi" the prefix is "f" and the last character counts i,
    // j, k, giving "fi", "fj" and "fk".
    for (quint64 code = low; code <= high; ++code, ++last) {
        // Stops at the end of Unicode, and for a single unit at the end of the Basic Multilingual
        // Plane, so a count that began in one plane does not run on into the next.
        if (last > 0x10FFFF || (!pair && last > 0xFFFF))
            break;
        // NUL and surrogate values have no text of their own. Their codes stay unmapped, but the
        // count goes on so later codes keep their right character.
        if (last == 0 || QChar::isSurrogate(last))
            continue;
        map.insert(quint32(code), PVNormalizeGlyphText(prefix + QString::fromUcs4(&last, 1)));
    }
}

} // namespace

// Expands ligatures and composes split accents, so that extracted text can be matched as typed.
// Both parsing and reading an archive pass their text through here. Plain ASCII returns early
// without ICU; a lone NUL becomes an empty string, meaning no text. If ICU fails, the text comes
// back as it was.
QString PVNormalizeGlyphText(const QString &text)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.size() == 1 && text.at(0).unicode() == 0 ? QString() : text;
    // Characters beyond the Basic Multilingual Plane stay as they are: NFKC would fold the
    // mathematical letters (an italic x, a bold A) into plain ones, and no ligature lives there.
    for (const QChar c : text)
        if (c.isSurrogate())
            return text;
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfkc = unorm2_getNFKCInstance(&status);
    if (U_FAILURE(status))
        return text;
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    // A first call without a buffer only measures the result. ICU reports this as a buffer
    // overflow, which is expected here and therefore let through by the test below.
    const int32_t needed = unorm2_normalize(nfkc, source, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text;
    // ICU functions return at once when the status they are given already holds an error, so the
    // overflow has to be cleared before the second call.
    status = U_ZERO_ERROR;
    QString result(needed, Qt::Uninitialized);
    unorm2_normalize(nfkc, source, int32_t(text.size()), reinterpret_cast<UChar *>(result.data()), needed, &status);
    if (U_FAILURE(status))
        return text;
    // Only a change of length is taken over. The ligature U+FB01 becomes "fi", one unit to two,
    // and is replaced; a no-break space would become a plain space, still one unit, and so stays
    // as it was.
    return result.size() != text.size() ? result : text;
}

// Reads the destination of a mapping. Up to four digits are one UTF-16 unit, so "<41" gives "A".
// Longer ones are cut into groups of four: "<00660069" gives "fi", and "<D835DC65" gives a
// surrogate pair for one character. Zero units and a last group short of four digits add nothing.
QString PVStringFromHexToken(const QString &token)
{
    const QString digits = pvFontInfoTrimToken(token);
    if (digits.size() < 5) {
        bool ok = false;
        const uint unit = digits.toUInt(&ok, 16);
        return ok && unit ? QString(QChar(char16_t(unit & 0xFFFF))) : QString();
    }
    QString result;
    for (qsizetype i = 0; i + 4 <= digits.size(); i += 4) {
        bool ok = false;
        const uint unit = digits.mid(i, 4).toUInt(&ok, 16);
        if (ok && unit)
            result.append(QChar(char16_t(unit)));
    }
    return result;
}

// ---- Resources ---------------------------------------------------------------------------------

const QHash<QString, QString> &PVFontInfo::glyphNames()
{
    // The initialiser of a static local runs once, even when several threads arrive together. If
    // the file cannot be read, the table stays empty until the process ends and the warning is
    // logged once.
    static const QHash<QString, QString> names = [] {
        QHash<QString, QString> table;
        QFile file(QString::fromLatin1(kPVFontInfoGlyphListPath));
        if (!file.open(QIODevice::ReadOnly)) {
            PVLogWarning(QStringLiteral("Glyph names not readable: %1").arg(file.fileName()));
            return table;
        }
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const qsizetype semicolon = line.indexOf(';');
            // A line is a name, a semicolon and one or more hexadecimal units, as in "A;0041". A
            // line without a semicolon or without a name is skipped.
            if (semicolon <= 0)
                continue;
            QString text;
            for (const QByteArray &unit : line.mid(semicolon + 1).split(' ')) {
                bool ok = false;
                const uint value = unit.toUInt(&ok, 16);
                if (ok)
                    text.append(QChar(char16_t(value)));
            }
            // The text is stored as the list spells it, ligatures included; callers that build
            // encoding arrays normalise it themselves.
            table.insert(QString::fromLatin1(line.left(semicolon)), text);
        }
        return table;
    }();
    return names;
}

// Finds an installed family to draw a PDF font name with. The standard names are tried first, then
// the extra families, then the faces of this machine; an empty string means none matched. bold and
// italic may be null. They are set from the name's suffix at the start, so they are written even
// when no family is found.
QString PVFontInfo::installedFamilyForFontName(const QString &fontName, bool *bold, bool *italic)
{
    // "Helvetica-BoldOblique" is the family of "Helvetica" with its style.
    const QString base = fontName.section(QLatin1Char('-'), 0, 0);
    // Everything after the first hyphen is the style: "Helvetica-BoldOblique" gives "boldoblique",
    // which sets both flags. A name without a hyphen has an empty style and sets neither.
    const QString style = fontName.section(QLatin1Char('-'), 1).toLower();
    if (bold)
        *bold = style.contains(QLatin1String("bold"));
    if (italic)
        *italic = style.contains(QLatin1String("italic")) || style.contains(QLatin1String("oblique"));
    for (const auto &[standard, file] : kPVFontInfoStandardFiles) {
        // Compares only the part before the hyphen, so "Times-Roman" and "Times-Bold" both answer
        // to "Times". A standard name without a hyphen, such as "Symbol", is compared whole.
        if (base.compare(QLatin1String(standard).left(QLatin1String(standard).indexOf('-') < 0 ? -1 : QLatin1String(standard).indexOf('-')),
                         Qt::CaseInsensitive) != 0)
            continue;
        // The file names spell the family without its spaces ("NimbusMonoPS" is "Nimbus Mono PS").
        const QString family = QString::fromLatin1(file).section(QLatin1Char('-'), 0, 0);
        if (family == QLatin1String("NimbusMonoPS")) return QStringLiteral("Nimbus Mono PS");
        if (family == QLatin1String("NimbusSans")) return QStringLiteral("Nimbus Sans");
        if (family == QLatin1String("NimbusRoman")) return QStringLiteral("Nimbus Roman");
        if (family == QLatin1String("StandardSymbolsPS")) return QStringLiteral("Standard Symbols PS");
        if (family == QLatin1String("D050000L")) return QStringLiteral("D050000L");
    }
    for (const auto &[name, family] : kPVFontInfoMoreFamilies)
        if (base.compare(QLatin1String(name), Qt::CaseInsensitive) == 0 || fontName.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromLatin1(family);
    // A font of this machine, named by its PostScript name (what the font lists store) or by its
    // family; the face's own style says bold and italic.
    for (const OVFontFace &face : OVInstalledFonts::faces()) {
        // Only a PostScript name points to one particular face. A match by family says nothing
        // about style, so faceStyle stays empty and both flags become false, replacing what the
        // suffix gave.
        const bool byName = face.postScriptName.compare(fontName, Qt::CaseInsensitive) == 0;
        if (!byName && face.family.compare(fontName, Qt::CaseInsensitive) != 0)
            continue;
        const QString faceStyle = byName ? face.style.toLower() : QString();
        if (bold)
            *bold = faceStyle.contains(QLatin1String("bold"));
        if (italic)
            *italic = faceStyle.contains(QLatin1String("italic")) || faceStyle.contains(QLatin1String("oblique"));
        return face.family;
    }
    return {};
}

// Reads the metrics of the standard fonts on first use and keeps them, in thousandths of an em,
// under the PDF font name. Widths are keyed by the glyph's text and not by its code, so they can
// be used with whichever encoding a font has. A font whose file cannot be opened has no entry, and
// its users fall back to their default width.
const QHash<QString, PVFontInfo::StandardMetrics> &PVFontInfo::standardFontWidths()
{
    static const QHash<QString, StandardMetrics> metrics = [] {
        QHash<QString, StandardMetrics> table;
        const QHash<QString, QString> &names = glyphNames();
        for (const auto &[fontName, fileName] : kPVFontInfoStandardFiles) {
            QFile file(QStringLiteral("%1/%2.afm").arg(QString::fromLatin1(kPVFontInfoMetricsFolder),
                                                       QString::fromLatin1(fileName)));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            StandardMetrics entry;
            double bboxLow = 0, bboxHigh = 0;
            while (!file.atEnd()) {
                const QByteArray line = file.readLine().trimmed();
                const QList<QByteArray> words = line.simplified().split(' ');
                if (words.size() >= 5 && words[0] == "FontBBox") {
                    // The words after FontBBox are left, bottom, right and top, so the second and
                    // fourth numbers are the vertical limits.
                    bboxLow = words[2].toDouble();
                    bboxHigh = words[4].toDouble();
                } else if (words.size() >= 2 && words[0] == "Ascender") {
                    entry.ascent = words[1].toDouble();
                } else if (words.size() >= 2 && words[0] == "Descender") {
                    entry.descent = words[1].toDouble();
                } else if (line.startsWith("C ")) {
                    // A glyph line looks like "C 65 ; WX 722 ; N A ;" and gives the width 722 for
                    // the text "A". Glyphs without a code are written with C -1 and are read too,
                    // since the code itself is not used.
                    double width = -1;
                    QString text;
                    for (const QByteArray &part : line.split(';')) {
                        const QList<QByteArray> field = part.trimmed().split(' ');
                        if (field.size() >= 2 && field[0] == "WX")
                            width = field[1].toDouble();
                        else if (field.size() >= 2 && field[0] == "N")
                            text = names.value(QString::fromLatin1(field[1]));
                    }
                    // Several glyph names can stand for the same text; the first one in the file
                    // keeps its width. Names the glyph list does not know have no text and are
                    // left out.
                    if (width >= 0 && !text.isEmpty() && !entry.widths.contains(text))
                        entry.widths.insert(text, width);
                }
            }
            // These files leave ascender and descender at 0; the bounding box stands in.
            if (entry.ascent == 0 && entry.descent == 0) {
                entry.ascent = bboxHigh;
                entry.descent = bboxLow;
            }
            table.insert(QString::fromLatin1(fontName), entry);
        }
        return table;
    }();
    return metrics;
}

// Returns the whole text of an installed CMap, or an empty string. failure may be null and is
// written only when the name is refused or no folder has the file.
QString PVFontInfo::cmapFileText(const QString &name, const QString &collectionHint, QString *failure)
{
    // Names come from the file: each is one component of the CMap folder, nothing that reaches elsewhere.
    if (!OVSafePath::isSafeComponent(name)) {
        if (failure)
            *failure = QStringLiteral("not a CMap name");
        return {};
    }
    const QDir root(QString::fromLatin1(kPVFontInfoCMapFolder));
    // The hinted collection is tried first and the remaining folders in name order, so a hint that
    // is wrong or refused slows the search but does not end it.
    QStringList folders;
    if (OVSafePath::isSafeComponent(collectionHint))
        folders << collectionHint;
    for (const QString &folder : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (!folders.contains(folder))
            folders << folder;
    for (const QString &folder : folders) {
        QFile file(OVSafePath::childPath(root.filePath(folder), name));
        if (file.open(QIODevice::ReadOnly))
            return QString::fromUtf8(file.readAll());
    }
    if (failure)
        *failure = QStringLiteral("no such CMap file");
    return {};
}

// ---- Base --------------------------------------------------------------------------------------

QString PVFontInfo::fontKeyForDictionary(const OVPDFObject &font)
{
    const OVPDFObject descriptor = font.dictionaryValue("FontDescriptor");
    double ascentUnits = 1000, descentUnits = 0;
    if (pvFontInfoIsDictionary(descriptor)) {
        if (const std::optional<double> value = descriptor.dictionaryValue("Ascent").numberValue())
            ascentUnits = *value;
        // Made negative as in parseFontDescriptor, so a descent written as 217 and one written as
        // -217 give the same key.
        if (const std::optional<double> value = descriptor.dictionaryValue("Descent").numberValue())
            descentUnits = *value > 0 ? -*value : *value;
    }
    const OVPDFObject widthArray = font.dictionaryValue("Widths");
    const qint64 widthCount = widthArray.type() == OVPDFObjectType::Array ? widthArray.count().value_or(0) : 0;
    const OVPDFObject encoding = font.dictionaryValue("Encoding");
    const OVPDFObject differences = pvFontInfoIsDictionary(encoding) ? encoding.dictionaryValue("Differences") : OVPDFObject();
    const qint64 differenceCount = differences.type() == OVPDFObjectType::Array ? differences.count().value_or(0) : 0;
    return QString::asprintf("%s_%s_%.0f_%.0f_%lld_%lld", pvFontInfoNameOf(font, "BaseFont").toUtf8().constData(),
                             pvFontInfoNameOf(font, "Subtype").toUtf8().constData(), ascentUnits, descentUnits,
                             static_cast<long long>(widthCount), static_cast<long long>(differenceCount));
}

// Returns null for a subtype that is not handled or when the font's own initialisation fails, so
// callers must check the result. fontKey is stored as given and is not computed here.
std::shared_ptr<PVFontInfo> PVFontInfo::fontInfoWithDictionary(const OVPDFObject &font, const QString &fontKey)
{
    const QString subtype = pvFontInfoNameOf(font, "Subtype");
    const QString baseFont = pvFontInfoNameOf(font, "BaseFont");
    PVLogVerbose(QStringLiteral("Parsing font %1 (subtype: %2)").arg(baseFont, subtype));
    std::shared_ptr<PVFontInfo> info;
    if (subtype == u"Type1" || subtype == u"MMType1" || subtype == u"TrueType" || subtype == u"Type3")
        info = std::make_shared<PDFSimpleFontInfo>();
    else if (subtype == u"Type0")
        info = std::make_shared<PDFCompositeFontInfo>();
    if (!info) {
        PVLogWarning(QStringLiteral("Font type not implemented: %1").arg(subtype));
        return nullptr;
    }
    // A Type 3 font may have no BaseFont; it is then called "Unnamed_Type3".
    info->name = baseFont.isEmpty() ? QStringLiteral("Unnamed_%1").arg(subtype) : baseFont;
    info->fontKey = fontKey;
    if (!info->initWithFontDictionary(font))
        return nullptr;
    return info;
}

bool PVFontInfo::initWithFontDictionary(const OVPDFObject &) { return true; }

double PVFontInfo::widthForCharacter(quint16) const { return 0; }

void PVFontInfo::setEncodingArray(const QStringList &array)
{
    // Qt lists share their buffer when copied, so an equal address and size mean equal contents
    // without comparing any strings. This is the usual case when the same cached base encoding is
    // set again.
    if (m_encodingArray.constData() == array.constData() && m_encodingArray.size() == array.size())
        return;
    m_encodingArray = array;
    // The count is stored beside the array, so the array should be changed only through this
    // method.
    m_encodingArrayCount = quint64(array.size());
}

// Sets ascent and descent in ems from the descriptor's thousandths: 683 and -217 become 0.683 and
// -0.217. Without a descriptor they are 1 and 0. Some fonts write the descent as a positive
// number; it is turned round so that descent is never above zero here.
void PVFontInfo::parseFontDescriptor(const OVPDFObject &descriptor)
{
    double ascentUnits = 1000, descentUnits = 0;
    if (pvFontInfoIsDictionary(descriptor)) {
        if (const std::optional<double> value = descriptor.dictionaryValue("Ascent").numberValue())
            ascentUnits = *value;
        if (const std::optional<double> value = descriptor.dictionaryValue("Descent").numberValue())
            descentUnits = *value;
    }
    if (descentUnits > 0)
        descentUnits = -descentUnits;
    ascent = ascentUnits * 0.001;
    descent = descentUnits * 0.001;
}

// Collects what stands in angle brackets, keeping the opening bracket and dropping the closing
// one: "<01> <0041>" gives "<01" and "<0041". An empty pair adds no token, and an unclosed bracket
// ends the list.
QStringList PVFontInfo::tokensFromMappingString(const QString &section, bool allowRanges)
{
    QString text = section;
    if (allowRanges) {
        // Square brackets become tokens of their own, so an array destination can be read from the
        // same flat list. "<01> <02> [<0041> <0042>]" gives 01, 02, RSTART, 0041, 0042, RSTOP.
        text.replace(u'[', QStringLiteral("<RSTART>"));
        text.replace(u']', QStringLiteral("<RSTOP>"));
    }
    QStringList tokens;
    qsizetype position = 0;
    while (true) {
        const qsizetype open = text.indexOf(u'<', position);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(u'>', open);
        if (close < 0)
            break;
        const QString piece = text.mid(open, close - open);
        if (piece.size() > 1)
            tokens << piece;
        position = close + 1;
    }
    return tokens;
}

// Reads the bfchar and bfrange sections of a CMap into toUnicodeMap. The old map is replaced even
// when the text has no such section, so a call on unsuitable text leaves the map empty. Callers
// that want to keep entries must parse into another object.
void PVFontInfo::parseToUnicodeMapWithString(const QString &cmap)
{
    QHash<quint32, QString> map;
    for (const QString &section : pvFontInfoSections(cmap, QStringLiteral("beginbfchar"), QStringLiteral("endbfchar"))) {
        const QStringList tokens = tokensFromMappingString(section, false);
        // Tokens go in pairs of code and text, wherever the line breaks are. A last token without
        // a partner is ignored.
        for (qsizetype i = 0; i + 1 < tokens.size(); i += 2) {
            const quint64 code = pvFontInfoHex(tokens[i]);
            const QString value = PVStringFromHexToken(tokens[i + 1]);
            if (!value.isEmpty() && code <= 0xFFFFFFFFull)
                map.insert(quint32(code), PVNormalizeGlyphText(value));
        }
    }
    // Ranges are read after the single entries, so a range wins when both map the same code.
    for (const QString &section :
         pvFontInfoSections(cmap, QStringLiteral("beginbfrange"), QStringLiteral("endbfrange"))) {
        const QStringList tokens = tokensFromMappingString(section, true);
        qsizetype i = 0;
        // Each range needs at least three tokens: first code, last code and destination. A shorter
        // rest is ignored.
        while (i + 3 <= tokens.size()) {
            const quint64 low = pvFontInfoHex(tokens[i]);
            // Codes beyond two bytes are never looked up: a range stops there.
            const quint64 high = std::min<quint64>(pvFontInfoHex(tokens[i + 1]), 0xFFFF);
            const QString destination = pvFontInfoTrimToken(tokens[i + 2]);
            if (destination == u"RSTART") {
                // An array gives one text per code: in "<01> <03> [<0041> <0042> <0043>]" code 1
                // is "A", 2 is "B" and 3 is "C". Surplus texts are stepped over without being
                // stored, and an empty one still uses up its code.
                quint64 code = low;
                qsizetype j = i + 3;
                for (; j < tokens.size() && pvFontInfoTrimToken(tokens[j]) != u"RSTOP"; ++j) {
                    if (code <= high) {
                        const QString value = PVStringFromHexToken(tokens[j]);
                        if (!value.isEmpty())
                            map.insert(quint32(code), PVNormalizeGlyphText(value));
                    }
                    ++code;
                }
                if (code <= high)
                    PVLogWarning(QStringLiteral("Not enough tokens in range <%1><%2>, skipping %3 values.")
                                     .arg(pvFontInfoTrimToken(tokens[i]), pvFontInfoTrimToken(tokens[i + 1]))
                                     .arg(high - code));
                // j stands on the closing RSTOP, or at the end of the tokens if there is none; the
                // next range begins after it.
                i = j + 1;
                continue;
            }
            if (destination.size() >= 5) {
                // A destination of several UTF-16 units (a character beyond the Basic Multilingual
                // Plane as a surrogate pair, or a ligature): its last character counts up.
                pvFontInfoStoreTextRange(map, low, high, PVStringFromHexToken(tokens[i + 2]));
                i += 3;
                continue;
            }
            quint16 unit = quint16(pvFontInfoHex(tokens[i + 2]) & 0xFFFF);
            // A single unit counts up with the code: "<41> <43> <0041>" gives "A", "B" and "C".
            // The unit wraps from 0xFFFF to 0, and a zero unit stores nothing.
            for (quint64 code = low; code <= high; ++code) {
                if (unit)
                    map.insert(quint32(code), PVNormalizeGlyphText(QString(QChar(char16_t(unit)))));
                unit = quint16(unit + 1);
            }
            i += 3;
        }
    }
    toUnicodeMap = std::move(map);
}

// Keys become decimal strings because a QVariantMap takes only string keys; code 65 is stored as
// "65".
QVariantMap PVFontInfo::boxedToUnicodeMap() const
{
    QVariantMap boxed;
    for (auto it = toUnicodeMap.constBegin(); it != toUnicodeMap.constEnd(); ++it)
        boxed.insert(QString::number(it.key()), it.value());
    return boxed;
}

// The reverse of boxedToUnicodeMap. The present map is emptied first, and keys that are not
// decimal numbers are skipped.
void PVFontInfo::setBoxedToUnicodeMap(const QVariantMap &map)
{
    toUnicodeMap.clear();
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        bool ok = false;
        const quint32 code = it.key().toUInt(&ok);
        if (ok)
            toUnicodeMap.insert(code, PVNormalizeGlyphText(it.value().toString()));
    }
}

// Widths, ascent, descent, fontKey and the kind of font play no part in this comparison.
bool PVFontInfo::isEqualToFontInfo(const PVFontInfo &other) const
{
    return name == other.name && m_encodingArray == other.m_encodingArray && toUnicodeMap == other.toUnicodeMap;
}

size_t PVFontInfo::hash() const
{
    size_t value = qHash(name) * 31;
    value += size_t(std::max(0.0, std::trunc(ascent))) + size_t(std::max(0.0, std::trunc(descent)));
    value += qHash(m_encodingArray);
    // Entries are combined with XOR because a QHash has no fixed order; equal maps must give the
    // same value however they are walked.
    for (auto it = toUnicodeMap.constBegin(); it != toUnicodeMap.constEnd(); ++it)
        value ^= qHash(it.key()) ^ qHash(it.value());
    return value;
}

QString PVFontInfo::description() const
{
    const char *className = kind() == Kind::Simple      ? "PDFSimpleFontInfo"
                            : kind() == Kind::Composite ? "PDFCompositeFontInfo"
                                                        : "PVFontInfo";
    QString text = QString::asprintf("<%s %p: name:%s ascend:%.1f descent:%.1f", className,
                                     static_cast<const void *>(this), name.toUtf8().constData(), ascent, descent);
    if (!m_encodingArray.isEmpty())
        text += QString::asprintf(", encodingArray:#%lu", static_cast<unsigned long>(m_encodingArray.size()));
    if (!toUnicodeMap.isEmpty())
        text += QString::asprintf(", toUnicodeMap:#%lu", static_cast<unsigned long>(toUnicodeMap.size()));
    return text + u'>';
}

// Creates the same kind of object and takes over the parsed data without reading a dictionary. The
// Qt containers share their buffers until one side changes, while the widths are copied in full,
// 512 KiB for a composite font. fontKey is not carried over.
std::shared_ptr<PVFontInfo> PVFontInfo::copy() const
{
    std::shared_ptr<PVFontInfo> other;
    switch (kind()) {
    case Kind::Simple: other = std::make_shared<PDFSimpleFontInfo>(); break;
    case Kind::Composite: other = std::make_shared<PDFCompositeFontInfo>(); break;
    case Kind::Base: other = std::make_shared<PVFontInfo>(); break;
    }
    other->name = name;
    other->ascent = ascent;
    other->descent = descent;
    other->setEncodingArray(m_encodingArray);
    other->toUnicodeMap = toUnicodeMap;
    other->widths = widths;
    return other;
}

QVariantMap PVFontInfo::archive() const
{
    QVariantMap map;
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("fontKey"), fontKey);
    map.insert(QStringLiteral("ascent"), ascent);
    map.insert(QStringLiteral("descent"), descent);
    QVariantList encoding;
    for (const QString &entry : m_encodingArray)
        encoding << entry;
    map.insert(QStringLiteral("encodingArray"), encoding);
    map.insert(QStringLiteral("toUnicodeMap"), boxedToUnicodeMap());
    // The raw doubles in the machine's own byte order: 2048 bytes for a simple font and 524288 for
    // a composite one.
    map.insert(QStringLiteral("widthData"),
               QByteArray(reinterpret_cast<const char *>(widths.data()), qsizetype(widths.size() * sizeof(double))));
    // The kind, so that a decoded font gives widths the way the original did.
    map.insert(QStringLiteral("kind"), qint64(kind()));
    return map;
}

// A smaller archive that keeps the text of the given codes only. It has no widthData, so a font
// read back from it has no width table and its widthForCharacter gives 0.
QVariantMap PVFontInfo::archiveForCodes(const QSet<quint32> &codes) const
{
    QVariantMap map;
    map.insert(QStringLiteral("name"), name);
    map.insert(QStringLiteral("fontKey"), fontKey);
    map.insert(QStringLiteral("ascent"), ascent);
    map.insert(QStringLiteral("descent"), descent);
    QVariantList encoding;
    encoding.reserve(m_encodingArray.size());
    // Unused codes become empty strings and are not removed, because an entry's position in the
    // array is its character code.
    for (qsizetype code = 0; code < m_encodingArray.size(); ++code)
        encoding << (codes.contains(quint32(code)) ? m_encodingArray.at(code) : QString());
    map.insert(QStringLiteral("encodingArray"), encoding);
    QVariantMap boxed;
    for (const quint32 code : codes) {
        const auto found = toUnicodeMap.constFind(code);
        if (found != toUnicodeMap.constEnd())
            boxed.insert(QString::number(code), found.value());
    }
    map.insert(QStringLiteral("toUnicodeMap"), boxed);
    map.insert(QStringLiteral("kind"), qint64(kind()));
    return map;
}

// Rebuilds a font from either form of archive. The kind is chosen first, since it decides which
// widthForCharacter answers later; an unknown kind gives the base class. A missing ascent becomes
// 1, the same default as for a font without a descriptor.
std::shared_ptr<PVFontInfo> PVFontInfo::fromArchive(const QVariantMap &map)
{
    std::shared_ptr<PVFontInfo> info;
    switch (map.value(QStringLiteral("kind")).toInt()) {
    case int(Kind::Simple): info = std::make_shared<PDFSimpleFontInfo>(); break;
    case int(Kind::Composite): info = std::make_shared<PDFCompositeFontInfo>(); break;
    default: info = std::make_shared<PVFontInfo>(); break;
    }
    info->name = map.value(QStringLiteral("name")).toString();
    info->fontKey = map.value(QStringLiteral("fontKey")).toString();
    info->ascent = map.value(QStringLiteral("ascent"), 1.0).toDouble();
    info->descent = map.value(QStringLiteral("descent")).toDouble();
    QStringList encoding;
    for (const QVariant &entry : map.value(QStringLiteral("encodingArray")).toList())
        encoding << entry.toString();
    info->setEncodingArray(encoding);
    info->setBoxedToUnicodeMap(map.value(QStringLiteral("toUnicodeMap")).toMap());
    const QByteArray data = map.value(QStringLiteral("widthData")).toByteArray();
    // Counts whole doubles, so spare bytes at the end are dropped. With no data the vector stays
    // empty and the copy below is skipped.
    info->widths.resize(size_t(data.size() / 8));
    if (!info->widths.empty())
        std::memcpy(info->widths.data(), data.constData(), info->widths.size() * sizeof(double));
    return info;
}

// ---- Simple fonts ------------------------------------------------------------------------------

QStringList PDFSimpleFontInfo::baseArrayForEncoding(quint32 encoding)
{
    // Arrays are built once per encoding under the lock, and fonts may be parsed on several
    // threads. The list is returned by value: it shares the cached buffer, and a caller that edits
    // its copy gets a buffer of its own, so the cache keeps its contents.
    static std::mutex mutex;
    static QHash<quint32, QStringList> arrays;
    std::lock_guard<std::mutex> lock(mutex);
    if (const auto it = arrays.constFind(encoding); it != arrays.constEnd())
        return it.value();
    QStringList array;
    array.reserve(256);
    // Code 0 has no text in any encoding. The empty entry also keeps the array at 256 entries, so
    // that a code can be used directly as an index.
    array << QString();
    for (int byte = 1; byte < 256; ++byte)
        array << PVNormalizeGlyphText(pvFontInfoDecode(encoding, uchar(byte)));
    arrays.insert(encoding, array);
    return array;
}

double PDFSimpleFontInfo::widthForCharacter(quint16 code) const
{
    // Only the low byte counts, as simple fonts have one-byte codes. The size test covers a font
    // that was created or read back without widths.
    return widths.size() == 256 ? widths[code & 0xFF] : 0;
}

// Works out the text of each code first and the widths second. The order matters: for a standard
// font without usable widths, the width is looked up by the text that the encoding gives.
bool PDFSimpleFontInfo::initWithFontDictionary(const OVPDFObject &font)
{
    widths.assign(256, 0);
    const bool type3 = pvFontInfoNameOf(font, "Subtype") == u"Type3";
    const OVPDFObject descriptor = font.dictionaryValue("FontDescriptor");

    const OVPDFObject encoding = font.dictionaryValue("Encoding");
    const QString encodingName = pvFontInfoIsDictionary(encoding) ? QString() : pvFontInfoTextOf(font, "Encoding");
    if (!encodingName.isEmpty()) {
        // A named encoding settles the text alone, and a ToUnicode stream is not read in that
        // case. Every name other than MacRomanEncoding is treated as Windows Latin 1.
        setEncodingArray(baseArrayForEncoding(encodingName == u"MacRomanEncoding" ? kMacRoman : kWindowsLatin1));
    } else {
        const OVPDFObject toUnicode = font.dictionaryValue("ToUnicode");
        if (pvFontInfoIsStream(toUnicode)) {
            // An empty array means that no encoding is known. If the stream then gives no mapping
            // either, the test further down notices both and supplies a fallback.
            setEncodingArray({});
            parseToUnicodeMapWithString(pvFontInfoStreamText(toUnicode));
        }
        if (pvFontInfoIsDictionary(encoding)) {
            QStringList array = baseArrayForEncoding(
                pvFontInfoNameOf(encoding, "BaseEncoding") == u"MacRomanEncoding" ? kMacRoman : kWindowsLatin1);
            const OVPDFObject differences = encoding.dictionaryValue("Differences");
            const qint64 count = differences.type() == OVPDFObjectType::Array ? differences.count().value_or(0) : 0;
            qint64 code = 0;
            const QHash<QString, QString> &names = glyphNames();
            static const QString hexDigits = QStringLiteral("ABCDEFabcdef0123456789");
            for (qint64 i = 0; i < count; ++i) {
                const OVPDFObject entry = differences.arrayItem(i);
                if (const std::optional<qint64> number = entry.integerValue()) {
                    // A number sets the code for the names that follow, and each name moves it on
                    // by one. In [65 /A /B 97 /a] the codes are 65, 66 and 97.
                    code = *number;
                    continue;
                }
                const std::optional<QByteArray> glyphName = entry.nameValue();
                if (!glyphName)
                    continue;
                QString text;
                const auto found = names.constFind(QString::fromLatin1(*glyphName));
                if (found != names.constEnd()) {
                    text = PVNormalizeGlyphText(found.value());
                } else {
                    // A name the glyph list does not know may carry a code. Characters that are
                    // not hexadecimal digits are cut from both ends, the rest is read as a number,
                    // and its low byte is decoded as Mac Roman: "g41" becomes 0x41, which is "A".
                    // If no number is left, byte 0 is decoded and the entry becomes empty.
                    QString hex = QString::fromLatin1(*glyphName);
                    while (!hex.isEmpty() && !hexDigits.contains(hex.front()))
                        hex.remove(0, 1);
                    while (!hex.isEmpty() && !hexDigits.contains(hex.back()))
                        hex.chop(1);
                    bool ok = false;
                    const quint64 value = hex.toULongLong(&ok, 16);
                    text = PVNormalizeGlyphText(pvFontInfoDecode(kMacRoman, uchar(ok ? value & 0xFF : 0)));
                }
                // Codes outside the array are not stored, but the count still moves on.
                if (code >= 0 && code < 256)
                    array[code] = text;
                ++code;
            }
            setEncodingArray(array);
        }
        if (toUnicodeMap.isEmpty() && encodingArray().isEmpty()) {
            QStringList array = baseArrayForEncoding(kMacRoman);
            // An embedded font program that brings its own encoding (TeX fonts do) is read by it.
            const QHash<int, QByteArray> builtIn = pvFontInfoBuiltInEncoding(descriptor);
            if (!builtIn.isEmpty()) {
                const QHash<QString, QString> &names = glyphNames();
                // Starts from blanks and not from Mac Roman, so a code the program does not name
                // gets no text instead of a wrong letter. The keys are known to lie from 0 to 255.
                array = QStringList(256, QString());
                for (auto it = builtIn.constBegin(); it != builtIn.constEnd(); ++it)
                    array[it.key()] = PVNormalizeGlyphText(names.value(QString::fromLatin1(it.value())));
            }
            setEncodingArray(array);
        }
    }

    // Comes before the widths, because a standard font without usable widths replaces this ascent
    // and descent with its own metrics.
    parseFontDescriptor(descriptor);

    const OVPDFObject widthArray = font.dictionaryValue("Widths");
    const qint64 firstChar = font.dictionaryValue("FirstChar").integerValue().value_or(0);
    const qint64 lastChar = font.dictionaryValue("LastChar").integerValue().value_or(0);
    // The widths of a Type 3 font are in its own glyph space and need FontMatrix. With a scale of
    // 0.001 a width of 500 becomes 0.5. The matrix stays the identity unless all six entries are
    // numbers.
    QTransform fontMatrix;
    if (type3) {
        const OVPDFObject matrix = font.dictionaryValue("FontMatrix");
        if (matrix.type() == OVPDFObjectType::Array && matrix.count().value_or(0) == 6) {
            double m[6];
            bool ok = true;
            for (int i = 0; i < 6 && ok; ++i) {
                const std::optional<double> value = matrix.arrayItem(i).numberValue();
                ok = bool(value);
                m[i] = value.value_or(0);
            }
            if (ok)
                fontMatrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        }
    }
    // The array is used only when its length fits the code range exactly: FirstChar 32 and
    // LastChar 126 need 95 entries. Otherwise the widths come from the standard metrics or the
    // default.
    if (widthArray.type() == OVPDFObjectType::Array && widthArray.count().value_or(-1) == lastChar - firstChar + 1) {
        for (int i = 0; i < 256; ++i) {
            if (i < firstChar || i > lastChar) {
                // Half an em stands for codes the array does not cover.
                widths[size_t(i)] = 0.5;
                continue;
            }
            const double w = widthArray.arrayItem(i - firstChar).numberValue().value_or(0);
            widths[size_t(i)] = type3 ? fontMatrix.mapRect(QRectF(0, 0, w, 1)).width() : w * 0.001;
        }
    } else {
        const QString baseFont = pvFontInfoNameOf(font, "BaseFont");
        // Symbol has an encoding of its own, which replaces the one read above. It must be set
        // before the loop below, which looks up widths by that text.
        if (baseFont == u"Symbol")
            setEncodingArray(baseArrayForEncoding(kMacSymbol));
        const QHash<QString, StandardMetrics> &standard = standardFontWidths();
        const auto found = standard.constFind(baseFont);
        if (found != standard.constEnd()) {
            ascent = found->ascent * 0.001;
            descent = found->descent * 0.001;
            for (int i = 0; i < 256; ++i) {
                // The encoding array can be empty when the text comes from ToUnicode, so the index
                // is checked first. Codes without an entry or without a known width get half an
                // em.
                const auto width = i < encodingArray().size() ? found->widths.constFind(encodingArray().at(i))
                                                              : found->widths.constEnd();
                widths[size_t(i)] = width != found->widths.constEnd() ? width.value() * 0.001 : 0.5;
            }
        } else {
            std::fill(widths.begin(), widths.end(), 0.5);
        }
    }
    return true;
}

// ---- Composite fonts ---------------------------------------------------------------------------

double PDFCompositeFontInfo::widthForCharacter(quint16 code) const
{
    // A full table has an entry for every 16-bit code, so the size test is the only check needed.
    return widths.size() == 65536 ? widths[code] : 0;
}

// Takes the text from ToUnicode if there is one, else from installed CMaps for the descendant's
// collection, then reads the widths of the descendant. Without a descendant font the text can come
// only from ToUnicode and all widths are 1.
bool PDFCompositeFontInfo::initWithFontDictionary(const OVPDFObject &font)
{
    m_multiByte = true;
    widths.assign(65536, 0);
    const OVPDFObject descendants = font.dictionaryValue("DescendantFonts");
    OVPDFObject descendant;
    const qint64 descendantCount = descendants.type() == OVPDFObjectType::Array ? descendants.count().value_or(0) : 0;
    // The metrics come from the first entry that is a dictionary; any further ones are ignored.
    for (qint64 i = 0; i < descendantCount; ++i) {
        const OVPDFObject item = descendants.arrayItem(i);
        if (pvFontInfoIsDictionary(item)) {
            descendant = item;
            break;
        }
    }
    parseFontDescriptor(descendant.isValid() ? descendant.dictionaryValue("FontDescriptor") : OVPDFObject());

    const OVPDFObject toUnicode = font.dictionaryValue("ToUnicode");
    const OVPDFObject systemInfo = descendant.isValid() ? descendant.dictionaryValue("CIDSystemInfo") : OVPDFObject();
    if (pvFontInfoIsStream(toUnicode)) {
        parseToUnicodeMapWithString(pvFontInfoStreamText(toUnicode));
    } else if (pvFontInfoIsDictionary(systemInfo)) {
        const QString encodingName = pvFontInfoTextOf(font, "Encoding");
        // Joins to a name such as "Adobe-Japan1", which serves both as the folder hint and as the
        // start of the file name "Adobe-Japan1-UCS2".
        const QString collection =
            pvFontInfoTextOf(systemInfo, "Registry") + u'-' + pvFontInfoTextOf(systemInfo, "Ordering");
        bool named = false;
        if (!encodingName.isEmpty() && encodingName != u"Identity-H" && encodingName != u"Identity-V") {
            QString failure;
            const QString text = cmapFileText(encodingName, collection, &failure);
            if (text.isEmpty()) {
                PVLogVerbose(QStringLiteral("Tried to load CMap '%1': %2").arg(encodingName, failure));
            } else {
                // Gives text at once if the CMap has bfchar or bfrange sections. For one with only
                // CID sections the map is empty after this, and the steps below fill it.
                parseToUnicodeMapWithString(text);
                // A CMap that maps codes to CIDs gives its text through the collection's UCS-2 map.
                QHash<quint32, quint32> cids = pvFontInfoCIDMap(text);
                const qsizetype useAt = text.indexOf(QStringLiteral("usecmap"));
                if (useAt > 0) {
                    // The parent's name stands before the keyword, as in "/H usecmap", so it is
                    // the text between the nearest slash and the keyword. Its entries are added
                    // only for codes this CMap does not define itself.
                    const qsizetype slash = text.lastIndexOf(u'/', useAt);
                    const QString parent = slash < 0 ? QString() : text.mid(slash + 1, useAt - slash - 1).trimmed();
                    const QHash<quint32, quint32> inherited = pvFontInfoCIDMap(cmapFileText(parent, collection));
                    for (auto it = inherited.constBegin(); it != inherited.constEnd(); ++it)
                        if (!cids.contains(it.key()))
                            cids.insert(it.key(), it.value());
                }
                if (!cids.isEmpty()) {
                    // A separate object holds the collection's map, because parsing replaces the
                    // whole map and would wipe the entries already found for this font.
                    PVFontInfo collectionMap;
                    collectionMap.parseToUnicodeMapWithString(
                        cmapFileText(collection + QStringLiteral("-UCS2"), collection));
                    // Joins two steps into one: the CMap takes a code to a CID, and the collection
                    // map takes that CID to text. If code 0x8140 has CID 633, it gets the text
                    // stored under 633. Text the CMap gave directly is kept.
                    for (auto it = cids.constBegin(); it != cids.constEnd(); ++it) {
                        const auto mapped = collectionMap.toUnicodeMap.constFind(it.value());
                        if (mapped != collectionMap.toUnicodeMap.constEnd() && !toUnicodeMap.contains(it.key()))
                            toUnicodeMap.insert(it.key(), mapped.value());
                    }
                }
                named = !toUnicodeMap.isEmpty();
            }
        }
        // Identity encodings, and named ones that gave nothing, read through the collection's map.
        if (!named) {
            // With an identity encoding the code is the CID itself, so the collection's map can be
            // used as it is.
            const QString text = cmapFileText(collection + QStringLiteral("-UCS2"), collection);
            if (!text.isEmpty())
                parseToUnicodeMapWithString(text);
        }
    }

    // DW is in thousandths of an em and counts as 1000 when absent, which is 1.0 here.
    double defaultWidth = 1.0;
    if (descendant.isValid())
        if (const std::optional<double> dw = descendant.dictionaryValue("DW").numberValue())
            defaultWidth = *dw * 0.001;
    // The default goes in first, so that the entries of W read below replace it only for the codes
    // they list.
    std::fill(widths.begin(), widths.end(), defaultWidth);
    const OVPDFObject w = descendant.isValid() ? descendant.dictionaryValue("W") : OVPDFObject();
    const qint64 count = w.type() == OVPDFObjectType::Array ? w.count().value_or(0) : 0;
    qint64 k = 0;
    while (k < count) {
        const std::optional<qint64> first = w.arrayItem(k).integerValue();
        const OVPDFObject next = k + 1 < count ? w.arrayItem(k + 1) : OVPDFObject();
        // W mixes two forms. In [1 [500 250] 10 20 600] the first gives 1 the width 0.5 and 2 the
        // width 0.25, taking two items; the second gives 10 to 20 the width 0.6, taking three. The
        // type of the second item tells them apart.
        if (first && next.isValid() && next.type() == OVPDFObjectType::Integer) {
            const qint64 last = next.integerValue().value_or(0);
            const double width = k + 2 < count ? w.arrayItem(k + 2).numberValue().value_or(0) : 0;
            // Both ends are held within the table, so a huge or negative range neither writes
            // outside it nor loops for long.
            for (qint64 c = std::max<qint64>(*first, 0); c <= std::min<qint64>(last, 65535); ++c)
                widths[size_t(c)] = width * 0.001;
            k += 3;
        } else if (first && next.isValid() && next.type() == OVPDFObjectType::Array) {
            const qint64 n = next.count().value_or(0);
            for (qint64 j = 0; j < n; ++j) {
                const qint64 c = *first + j;
                if (c >= 0 && c <= 65535)
                    widths[size_t(c)] = next.arrayItem(j).numberValue().value_or(0) * 0.001;
            }
            k += 2;
        } else {
            // An entry of neither form is stepped over; k still grows, so the loop ends on
            // malformed arrays too.
            k += 2;
        }
    }
    return true;
}
