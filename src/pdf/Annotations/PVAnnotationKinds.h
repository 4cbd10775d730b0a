#pragma once

#include "pdf/Annotations/PVAnnotation.h"
#include "pdf/PVGlobals.h"

#include <QUrl>

class OVPDFDocumentRef;
class PVAction;

// Registers the annotation classes with the model registry, once.
void PVRegisterAnnotationClasses();
// The annotation for a dictionary of /Annots, by its subtype: "Link" a link, the subtypes a kind
// lists in its supportedTypes that kind, any other the plain annotation. A kind the overrides
// replace (by a registered subclass) is made as that subclass.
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
    QString className() const override { return QStringLiteral("PVLinkAnnotation"); }
    bool isOverlay() const override { return true; }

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
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVLinkAnnotation>(); }

private:
    QUrl m_url;
    qint64 m_pageIndex = -1;
    std::shared_ptr<PVAction> m_action;
};

// Text markup: highlight, underline or strike-out over the rectangles in rects.
class PVHighlightAnnotation : public PVAnnotation
{
public:
    PVHighlightAnnotation() : PVAnnotation(PVAnnotationTypeHighlight) {}
    static QStringList supportedTypes() { return {QStringLiteral("Highlight"), QStringLiteral("Underline"), QStringLiteral("StrikeOut")}; }
    static bool isWriteable() { return true; }
    QString className() const override { return QStringLiteral("PVHighlightAnnotation"); }
    void readHighlightDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    void drawInContext(QPainter &painter) const override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVHighlightAnnotation>(); }
};

// A rectangle or an ellipse filling its bounding box, written with an appearance stream.
class PVShapeAnnotation : public PVAnnotation
{
public:
    enum ShapeType { Unknown = 0, Square = 1, Circle = 2 };
    PVShapeAnnotation() : PVAnnotation(PVAnnotationTypeShape) {}
    static QStringList supportedTypes() { return {QStringLiteral("Square"), QStringLiteral("Circle")}; }
    static bool isWriteable() { return true; }
    QString className() const override { return QStringLiteral("PVShapeAnnotation"); }
    int shapeType() const;
    void setShapeType(int shapeType);
    void readShapeDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    void drawInContext(QPainter &painter) const override;
    // With "kPVGenerateAPForShape" false no appearance stream is written.
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVShapeAnnotation>(); }
};
