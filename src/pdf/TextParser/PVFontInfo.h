#pragma once

#include "platform/pdf/OVPDFObject.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

// What the text parser needs to know of one PDF font: the Unicode text of a character code and
// the advance of its glyph (a fraction of the font size). Built once from a font dictionary (or
// an archive) and read-only afterwards, so parsers on any thread share them.
//
// Two kinds: PDFSimpleFontInfo (one-byte codes: Type1, MMType1, TrueType, Type3) and
// PDFCompositeFontInfo (Type0, big-endian two-byte codes).
class PVFontInfo
{
public:
    enum class Kind { Base, Simple, Composite };

    PVFontInfo() = default;
    virtual ~PVFontInfo() = default;

    // The kind picked by Subtype, with name and key set; none (and a warning) for other subtypes.
    static std::shared_ptr<PVFontInfo> fontInfoWithDictionary(const OVPDFObject &fontDictionary, const QString &fontKey);
    // The key under which equal fonts are shared by the parsers of one document.
    static QString fontKeyForDictionary(const OVPDFObject &fontDictionary);

    virtual Kind kind() const { return Kind::Base; }
    virtual double widthForCharacter(quint16 code) const;
    bool isMultiByteFont() const { return m_multiByte; }

    void parseFontDescriptor(const OVPDFObject &descriptor);
    // Reads the bfchar and bfrange sections of a CMap; the result replaces toUnicodeMap.
    void parseToUnicodeMapWithString(const QString &cmap);
    static QStringList tokensFromMappingString(const QString &section, bool allowRanges);

    const QStringList &encodingArray() const { return m_encodingArray; }
    void setEncodingArray(const QStringList &array);
    quint64 encodingArrayCount() const { return m_encodingArrayCount; }

    QVariantMap boxedToUnicodeMap() const;
    void setBoxedToUnicodeMap(const QVariantMap &map);

    bool isEqualToFontInfo(const PVFontInfo &other) const;
    size_t hash() const;
    QString description() const;
    // Name, ascent, descent, encoding array, map and widths; not the key nor the multi-byte flag.
    std::shared_ptr<PVFontInfo> copy() const;

    // Keyed archive ("name", "fontKey", "ascent", "descent", "encodingArray", "toUnicodeMap",
    // "widthData"). A decoded font is not multi-byte.
    QVariantMap archive() const;
    // The archive of what a page drawn with this font needs to give its text again: the map and
    // encoding entries of the codes given (the other encoding entries empty) and no widths,
    // since a stored page result is never measured again. Its size follows the page's text, not
    // the font (a CMap may map all 65,536 codes).
    QVariantMap archiveForCodes(const QSet<quint32> &codes) const;
    static std::shared_ptr<PVFontInfo> fromArchive(const QVariantMap &archive);

    // Resources: standard-font metrics and glyph names, loaded once per process.
    struct StandardMetrics
    {
        QHash<QString, double> widths; // one-character text → advance in font units
        double ascent = 0;
        double descent = 0;
    };
    static const QHash<QString, StandardMetrics> &standardFontWidths();
    // The installed family that stands for a font name of the standard fonts (with its "-Bold",
    // "-Oblique", ... style) or of the few others annotations name ("Noteworthy"); empty for an
    // unknown name.
    static QString installedFamilyForFontName(const QString &fontName, bool *bold = nullptr, bool *italic = nullptr);
    static const QHash<QString, QString> &glyphNames();
    // The text of a CMap file of the CMap folder (searched in every collection), empty when missing.
    static QString cmapFileText(const QString &name, const QString &collectionHint, QString *failure = nullptr);

    double ascent = 1.0;
    double descent = 0;
    QHash<quint32, QString> toUnicodeMap;
    std::vector<double> widths;
    quint64 widthSize() const { return widths.size(); }
    QString name;
    QString fontKey;

protected:
    virtual bool initWithFontDictionary(const OVPDFObject &fontDictionary);
    bool m_multiByte = false;

private:
    QStringList m_encodingArray;
    quint64 m_encodingArrayCount = 0;
};

class PDFSimpleFontInfo : public PVFontInfo
{
public:
    Kind kind() const override { return Kind::Simple; }
    double widthForCharacter(quint16 code) const override;
    // The text of each one-byte code: 0 Mac Roman, 0x0500 Windows Latin 1, 33 Mac Symbol.
    static QStringList baseArrayForEncoding(quint32 encoding);
    static constexpr quint32 kMacRoman = 0;
    static constexpr quint32 kWindowsLatin1 = 0x0500;
    static constexpr quint32 kMacSymbol = 33;

protected:
    bool initWithFontDictionary(const OVPDFObject &fontDictionary) override;
    friend class PVFontInfo;
};

class PDFCompositeFontInfo : public PVFontInfo
{
public:
    Kind kind() const override { return Kind::Composite; }
    double widthForCharacter(quint16 code) const override;

protected:
    bool initWithFontDictionary(const OVPDFObject &fontDictionary) override;
    friend class PVFontInfo;
};

// Font key → font, shared by the text parsers of one document (one scan at a time).
using PVFontCache = QHash<QString, std::shared_ptr<PVFontInfo>>;

// A glyph's text as the framework keeps it: plain ASCII unchanged (a lone U+0000 becomes empty),
// anything else in NFKC when that changes its length (ligatures split, accents stay composed);
// a text holding a character beyond the Basic Multilingual Plane stays as it is.
QString PVNormalizeGlyphText(const QString &text);
// A CMap destination token: one UTF-16 unit for up to 4 digits, else groups of 4 digits.
QString PVStringFromHexToken(const QString &token);
