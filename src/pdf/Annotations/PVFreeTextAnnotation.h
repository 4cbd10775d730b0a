#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QFont>

// Font names of annotation dictionaries as the drawing knows them: "Helv" is "Helvetica",
// "Cour" "Courier", "ComicSansMS" "Noteworthy"; others pass unchanged.
QString PVMapPDFFontName(const QString &name);
// The installed font that stands for a font name (the standard fonts and the few others
// annotations name), at the size; the default sans-serif family for an unknown name.
QFont PVFontForFontName(const QString &name, double size);

// Text written on the page: a box with an optional background and border, the text (contents) in
// one font, size, colour and alignment. Reads the font, size, colour and alignment from /DA,
// /FontName, /FontSize, /DS and /Q; writes both the standard keys and the two of its own.
class PVFreeTextAnnotation : public PVAnnotation
{
public:
    // Sizes from a file beyond this are taken as this (a warning).
    static constexpr double kMaximumFontSize = 1000;

    PVFreeTextAnnotation();
    static QStringList supportedTypes() { return {QStringLiteral("FreeText")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVFreeTextAnnotation"); }

    const QString &fontName() const { return m_fontName; }
    void setFontName(const QString &name) { m_fontName = name; }
    double fontSize() const { return m_fontSize; }
    void setFontSize(double size) { m_fontSize = size; }
    // 0 left, 1 centred, 2 right (the values of /Q).
    int textAlignment() const { return m_textAlignment; }
    void setTextAlignment(int alignment) { m_textAlignment = alignment; }
    QString defaultFontName() const { return m_fontName.isEmpty() ? QStringLiteral("Helvetica") : m_fontName; }
    double defaultFontSize() const { return m_fontSize == 0 ? 12 : m_fontSize; }
    QFont defaultFont() const { return PVFontForFontName(defaultFontName(), defaultFontSize()); }
    // The bounds 6 wider unless right-aligned, at least twice the font size high.
    QRectF textRectForBounds(const QRectF &bounds) const;
    // "/DA (/Font 12 Tf r g b rg)"; empty without a colour.
    QByteArray pdfAppearanceString() const;

    bool isEqualToAnnotation(const PVAnnotation &other) const;
    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVFreeTextAnnotation>(); }
    QString descriptionDetails() const override;

private:
    QString m_fontName = QStringLiteral("Helvetica");
    double m_fontSize = 20;
    int m_textAlignment = 0;
};

// A comment note: a small icon on the page holding a text (contents). Shown at a fixed 32 × 32
// points whatever the zoom, so its page box depends on the view.
class PVNoteAnnotation : public PVAnnotation
{
public:
    static constexpr double kIconSize = 32;

    PVNoteAnnotation();
    static QStringList supportedTypes() { return {QStringLiteral("Text")}; }
    static bool isWriteable() { return true; }
    // The icons the note editor offers.
    static QStringList iconNames();
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVNoteAnnotation"); }
    bool isResizable() const override { return false; }
    bool isOverlay() const override { return true; }

    QString iconName() const { return m_iconName.isEmpty() ? QStringLiteral("Comment") : m_iconName; }
    void setIconName(const QString &name);
    // The icon, drawn in the note's colour; the "Comment" one for an unknown name.
    QImage noteImage(double scale = 2) const;
    // The box of the fixed-size icon in page space for a view of the bounds: the left and top
    // edges of the box, the icon's size.
    QRectF boundingBoxForPageViewBounds(const QRectF &viewBounds) const;
    bool hitTest(const QPointF &point, const QRectF &viewBounds) const;

    bool isEqualToAnnotation(const PVAnnotation &other) const;
    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    // Only flattened (kPVAnnotationDrawFlattened of the processor): the text in a box at the
    // note's corner.
    void drawInContext(QPainter &) const override {}
    void drawAppearance(QPainter &painter) const override;
    void drawInContextWithOptions(QPainter &painter, const QVariantMap &options) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVNoteAnnotation>(); }
    QString descriptionDetails() const override { return QStringLiteral(" iconName:%1").arg(iconName()); }

private:
    QString m_iconName = QStringLiteral("Comment");
};
