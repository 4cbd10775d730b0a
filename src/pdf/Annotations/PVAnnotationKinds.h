#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVGlobals.h"

#include <QPainterPath>
#include <QUrl>

#include "pdf/Model/PVAction.h"

class OVPDFDocumentRef;

Q_DECLARE_METATYPE(std::shared_ptr<PVAction>)

// Registers the framework's annotation classes with the model registry, once.
void PVRegisterAnnotationClasses();
// Enters the class in the subtype table for each of its subtypes: a subtype keeps the least
// derived class that lists it (a subclass registered later does not take it over).
void PVRegisterAnnotationSubtypes(const QString &className, const QStringList &supportedTypes);
// Registers an annotation kind (a model class below PVAnnotation) with its subtypes.
template <typename Kind>
void PVRegisterAnnotationClass(const QString &name, const QString &superclassName = QStringLiteral("PVAnnotation"))
{
    PVRegisterModelClass<Kind>(name, superclassName);
    PVRegisterAnnotationSubtypes(name, Kind::supportedTypes());
}
// The class registered for a PDF subtype; "PVAnnotation" for one no class lists.
QString PVAnnotationClassForSubtype(const QString &subtype);
// A new annotation of the framework class, or of the class the overrides put in its place when
// that is a registered subclass of it (a replacement that cannot be made writes an error line and
// the framework class is made). Null when neither is a registered annotation class.
std::shared_ptr<PVAnnotation> PVMakeAnnotationOfClass(const QString &frameworkClass, const PVOverrideClassNames &overrides);
template <typename Kind>
std::shared_ptr<Kind> PVMakeAnnotationOfClass(const QString &frameworkClass, const PVOverrideClassNames &overrides)
{
    return std::dynamic_pointer_cast<Kind>(PVMakeAnnotationOfClass(frameworkClass, overrides));
}
// The annotation for a dictionary of /Annots, by its subtype: "Link" a link, a subtype of the
// table its class, any other the plain annotation. A class the overrides replace (by a
// registered subclass) is made as that subclass. Null without a /Subtype.
std::shared_ptr<PVAnnotation> PVAnnotationWithDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray,
                                                         OVPDFDocumentRef *document = nullptr,
                                                         const PVOverrideClassNames &overrides = {});

// A link on a page: to a page of the document or to a URL. Shown by a view of its own, so it is
// an overlay.
class PVLinkAnnotation : public PVAnnotation
{
public:
    PVLinkAnnotation() : PVAnnotation(PVAnnotationTypeLink) {}
    static std::shared_ptr<PVLinkAnnotation> createWithURLString(const QString &urlString);
    static std::shared_ptr<PVLinkAnnotation> createWithPageIndex(qint64 pageIndex);
    static QStringList supportedTypes() { return {QStringLiteral("Link")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVLinkAnnotation"); }
    bool isOverlay() const override { return true; }
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override
    {
        readLinkDictionary(dictionary, annotsArray, document);
    }

    // The URL of its URL action; empty when it has none.
    const QUrl &URL() const { return m_url; }
    void setURL(const QUrl &url);
    // The 0-based target page of its go-to action; -1 when it has none.
    qint64 pageIndex() const { return m_pageIndex; }
    void setPageIndex(qint64 pageIndex);

    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    QStringList propertyKeysInFormat(const QString &format) const override;
    void readLinkDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document);
    // What the link does as read from the file (none for a link made here).
    const std::shared_ptr<PVAction> &action() const { return m_action; }
    // Takes the URL and target page from the action again (after the action was changed).
    void updateFromAction();

    // Media kinds: a player shows its controls; it starts when its page shows.
    bool controlsEnabled() const { return m_controlsEnabled; }
    void setControlsEnabled(bool enabled) { m_controlsEnabled = enabled; }
    bool autoplayEnabled() const { return m_autoplayEnabled; }
    void setAutoplayEnabled(bool enabled) { m_autoplayEnabled = enabled; }
    // A media view plays in a loop.
    bool isLoopEnabled() const { return m_loopEnabled; }
    void setLoopEnabled(bool enabled) { m_loopEnabled = enabled; }

    // 0 page, 1 web URL, 2 other document, 3 video, 4 video service, 5 audio, 6 image, 7 browser,
    // 8 custom. Decided in parse from the action (updateLinkTypeForCurrentAction); plain store.
    int linkType() const { return m_linkType; }
    void setLinkType(int linkType) { m_linkType = quint8(linkType); }
    bool isMultimediaExtension() const { return m_linkType >= 3 && m_linkType <= 7; }
    // Shown as a plain link view: a URL action that opens modally or in a popover, or any link
    // that is not a multimedia one.
    bool showAsLinkView() const;
    void updateLinkTypeForCurrentAction();
    void parse() override { updateLinkTypeForCurrentAction(); }
    // Writes every action: a URI (percent-encoded, escaped), a local go-to to its page object
    // (the writer's "kPVRepresentationPageObjectNumbers"), a remote go-to, a named action; any
    // other as the file held it ("kPVRepresentationOriginalDictionary").
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;
    // The entries of the /A dictionary after "/Type /Action "; empty for none.
    QByteArray actionDataWithOptions(const QVariantMap &options) const;

protected:
    // Kinds shown by a link's views (sound, rich media, screen).
    explicit PVLinkAnnotation(quint64 type) : PVAnnotation(type) {}
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVLinkAnnotation>(); }

private:
    QUrl m_url;
    qint64 m_pageIndex = -1;
    std::shared_ptr<PVAction> m_action;
    quint8 m_linkType = 0;
    bool m_controlsEnabled = true;
    bool m_autoplayEnabled = false;
    bool m_loopEnabled = false;
};

// Text markup: highlight, underline or strike-out over the rectangles in rects.
class PVHighlightAnnotation : public PVAnnotation
{
public:
    enum HighlightType { Unknown = 0, Highlight = 1, Underline = 2, StrikeOut = 3 };
    explicit PVHighlightAnnotation(int highlightType = Highlight);
    static QString nameForHighlightType(int type);
    static int highlightTypeForName(const QString &name);
    static QColor defaultColorForHighlightType(int type);
    int highlightType() const { return m_highlightType; }
    // Another kind keeps the colour and marks the annotation dirty.
    void setHighlightType(int type);
    // The kind without marking dirty; with defaultColor the kind's colour (an unknown kind is
    // grey whatever the flag).
    void setTypeWithDefaultColor(int type, bool defaultColor);
    // The marked text of the page (words of the rects, joined by a line break where the line ends,
    // else a space); computed once until the next change.
    QString highlightedString() const;
    void setDirty(bool dirty) override;
    void didLoadModelInstance() override;
    QString infoDescriptionText() const;
    static QStringList supportedTypes() { return {QStringLiteral("Highlight"), QStringLiteral("Underline"), QStringLiteral("StrikeOut")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    bool isMovable() const override { return false; }
    QString className() const override { return QStringLiteral("PVHighlightAnnotation"); }
    void readHighlightDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *) override
    {
        readHighlightDictionary(dictionary, annotsArray);
    }
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVHighlightAnnotation>(); }
    QString descriptionDetails() const override { return QStringLiteral(" - highlightType:%1 rects: %2").arg(m_highlightType).arg(rects().size()); }

private:
    // The marked shape in page space, as drawInContext fills it.
    QPainterPath markPath() const;
    // The normal appearance of a highlight: its shape filled with the multiply blend, as the page
    // shows it, so the words under it stay readable in readers that draw only the stream.
    QByteArray multipliedAppearanceBody() const;
    int m_highlightType = Highlight;
    mutable std::optional<QString> m_highlightedStringCache;
};

// A rectangle or an ellipse filling its bounding box, written with an appearance stream.
class PVShapeAnnotation : public PVAnnotation
{
public:
    enum ShapeType { Unknown = 0, Square = 1, Circle = 2 };
    PVShapeAnnotation() : PVAnnotation(PVAnnotationTypeShape) {}
    static QStringList supportedTypes() { return {QStringLiteral("Square"), QStringLiteral("Circle")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVShapeAnnotation"); }
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *) override
    {
        readShapeDictionary(dictionary, annotsArray);
    }
    int shapeType() const;
    void setShapeType(int shapeType);
    void readShapeDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    void drawInContext(QPainter &painter) const override;
    // With "kPVGenerateAPForShape" false no appearance stream is written.
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVShapeAnnotation>(); }
};
