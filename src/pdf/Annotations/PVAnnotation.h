#pragma once

#include "pdf/Helper/PVModel.h"
#include "pdf/Model/PVDocumentParser.h"
#include "pdf/Model/PVPDFSyntax.h"

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QPointF>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QVariantMap>

#include <compare>
#include <limits>
#include <memory>
#include <optional>

class OVPDFDocumentRef;
class OVPDFObject;
class PVDocument;
class PVDocumentProvider;
class QPainter;

// Kinds of annotations, one bit each, so a set of kinds is a mask.
enum PVAnnotationType : quint64 {
    PVAnnotationTypeUndefined = 1,
    PVAnnotationTypeLink = 2,
    PVAnnotationTypeHighlight = 4,
    PVAnnotationTypeFreeText = 8,
    PVAnnotationTypeInk = 16,
    PVAnnotationTypeShape = 32,
    PVAnnotationTypeLine = 64,
    PVAnnotationTypeNote = 128,
    PVAnnotationTypeStamp = 256,
    PVAnnotationTypeCaret = 512,
    PVAnnotationTypeRichMedia = 1024,
    PVAnnotationTypeScreen = 2048,
    PVAnnotationTypeWidget = 4096,
    PVAnnotationTypeFile = 8192,
    PVAnnotationTypeSound = 16384,
    PVAnnotationTypePolygon = 0x8000,
    PVAnnotationTypeWatermark = 0x10000,
};
constexpr quint64 PVAnnotationTypeAll = std::numeric_limits<quint64>::max();

enum PVAnnotationBorderStyle : quint8 {
    PVAnnotationBorderStyleNone = 0,
    PVAnnotationBorderStyleSolid = 1,
    PVAnnotationBorderStyleDashed = 2,
    PVAnnotationBorderStyleBeveled = 3,
    PVAnnotationBorderStyleInset = 4,
    PVAnnotationBorderStyleUnderline = 5,
    PVAnnotationBorderStyleUnknown = 6,
};

// Names of the notifications about annotations and the keys of their user info. Their value is
// the annotation (a PVAnnotationRef).
inline const QString kPVAnnotationAddedNotification = QStringLiteral("PVAnnotationAddedNotification");
inline const QString kPVAnnotationChangedNotification = QStringLiteral("PVAnnotationChangedNotification");
inline const QString kPVAnnotationChangedNotificationOriginalAnnotationKey =
    QStringLiteral("PVAnnotationChangedNotificationOriginalAnnotationKey");
inline const QString kPVAnnotationChangedNotificationKeyPathKey = QStringLiteral("PVAnnotationChangedNotificationKeyPathKey");
inline const QString kPVAnnotationChangedNotificationIgnoreUpdateKey =
    QStringLiteral("PVAnnotationChangedNotificationIgnoreUpdateKey");
// Options of pdfDataRepresentationsWithOptions.
inline const QString kPVRepresentationFirstObjectNumber = QStringLiteral("kPVRepresentationFirstObjectNumber");
inline const QString kPVRepresentationAPStreamNumber = QStringLiteral("kPVRepresentationAPStreamNumber");

// "[x1 y1 x2 y2]" with three decimals, the PDF form of /Rect and /BBox.
QString PVStringFromRect(const QRectF &rect);
QString PVEscapeParentheses(const QString &text);
// "/Key (text)": ASCII text with backslashes and parentheses escaped, anything else as UTF-16
// big-endian with a byte-order mark; empty for an empty key or text.
QByteArray PVEscapedStringDataForKey(const QString &text, const QString &key);
// A PDF name object, slash included: a byte outside 0x21-0x7E, a delimiter, white space or "#"
// is written as "#xx". Names that come from a file or from user text go through here. Empty for
// an empty name.
QByteArray PVPDFName(const QString &name);
// The rectangle grown by half the line width on every side (what a stroke of it covers).
QRectF PVOutsetRectForLineWidth(const QRectF &rect, double lineWidth);

// Image options of PVAnnotation::imageWithSize.
inline const QString kPVAnnotationDrawCentered = QStringLiteral("kPVAnnotationDrawCentered");
// A QMarginsF (left, top, right, bottom) kept free around the drawing.
inline const QString kPVAnnotationMargin = QStringLiteral("kPVAnnotationMargin");
// The clipboard type of copied annotations (a keyed archive); the text form goes beside it.
inline const QString kPVAnnotationPasteboardType = QStringLiteral("PVAnnotationPasteboardPrivateData");

// The base of every annotation the framework reads, shows and writes back: what all kinds share
// (kind, page, rectangle, colours, opacity, border, texts, dates, flags) and whether it changed
// since it was loaded or saved. Kinds are subclasses; a kind that can be written into a PDF
// overrides pdfDataRepresentationsWithOptions. Colours are kept opaque; opacity lives in alpha.
// One thread at a time may change an annotation.
class PVAnnotation : public PVModel, public PVSavableAnnotation, public std::enable_shared_from_this<PVAnnotation>
{
public:
    // The plain class takes only PVAnnotationTypeUndefined (null for any other type).
    static std::shared_ptr<PVAnnotation> create(quint64 type = PVAnnotationTypeUndefined);
    // The common entries of a PDF annotation dictionary; annotsArray, when valid, finds the popup.
    static std::shared_ptr<PVAnnotation> createWithAnnotationDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    ~PVAnnotation() override = default;

    static QStringList supportedTypes() { return {}; }
    static bool isWriteable() { return false; }
    static QString typeStringForType(quint64 type);
    // The same as the kind's static supportedTypes and isWriteable, asked of an instance.
    virtual QStringList instanceSupportedTypes() const { return supportedTypes(); }
    virtual bool instanceIsWriteable() const { return isWriteable(); }
    // What the editing views may do with it: the class's isWriteable and yes in the base.
    virtual bool isMovable() const { return instanceIsWriteable(); }
    virtual bool isResizable() const { return true; }

    // ---- PVModel ----
    QString className() const override { return QStringLiteral("PVAnnotation"); }
    QStringList propertyKeysInFormat(const QString &format) const override;
    quint64 modelVersion() const override { return 3; }
    std::optional<QVariantMap> migrateExternalRepresentation(const QVariantMap &representation, const QString &format,
                                                             quint64 fromVersion) const override;
    // Colours and rectangles are kept in archives as lists of numbers.
    std::shared_ptr<PVValueTransformer> transformerForKey(const QString &key) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;

    // ---- Properties ----
    quint64 type() const override { return m_type; }
    const QString &typeString() const { return m_typeString; }
    void setTypeString(const QString &typeString) { m_typeString = typeString; }
    quint64 page() const { return m_page; }
    void setPage(quint64 page) { m_page = page; }
    quint64 absolutePage() const;
    qint64 indexOnPage() const override { return m_indexOnPage; }
    void setIndexOnPage(qint64 index) override { m_indexOnPage = index; }
    qint64 previousIndexOnPage() const override { return m_previousIndexOnPage; }
    void setPreviousIndexOnPage(qint64 index) { m_previousIndexOnPage = index; }
    qint64 popupIndex() const override { return m_popupIndex; }
    void setPopupIndex(qint64 index) { m_popupIndex = index; }
    // Which objects of the file it stands for.
    PVPDFReference objectReference() const override { return m_objectReference; }
    void setObjectReference(const PVPDFReference &reference) override { m_objectReference = reference; }
    PVPDFReference popupReference() const override { return m_popupReference; }
    void setPopupReference(const PVPDFReference &reference) { m_popupReference = reference; }
    PVPDFReference previousObjectReference() const override { return m_previousObjectReference; }
    void setPreviousObjectReference(const PVPDFReference &reference) { m_previousObjectReference = reference; }
    const QRectF &boundingBox() const { return m_boundingBox; }
    virtual void setBoundingBox(const QRectF &rect);
    const QList<QRectF> &rects() const { return m_rects; }
    void setRects(const QList<QRectF> &rects);
    // Invalid for none.
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QColor fillColor() const { return m_fillColor; }
    void setFillColor(const QColor &color);
    QColor colorWithAlpha() const;
    QColor fillColorWithAlpha() const;
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double lineWidth);
    PVAnnotationBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(PVAnnotationBorderStyle style) { m_borderStyle = style; }
    // Whether the file gave the width (/BS /W): read without it, the width is the default one,
    // and only the appearance shows how wide the mark is drawn.
    bool hasWidthFromFile() const { return m_widthFromFile; }
    const QList<double> &dashArray() const { return m_dashArray; }
    void setDashArray(const QList<double> &dashArray) { m_dashArray = dashArray; }
    quint64 flags() const { return m_flags; }
    void setFlags(quint64 flags) { m_flags = flags; }
    const QString &contents() const { return m_contents; }
    void setContents(const QString &contents);
    const QString &name() const { return m_name; }
    void setName(const QString &name);
    const QString &user() const { return m_user; }
    void setUser(const QString &user) { m_user = user; }
    const QDateTime &lastModified() const { return m_lastModified; }
    void setLastModified(const QDateTime &date) { m_lastModified = date; }
    const QDateTime &creationDate() const { return m_creationDate; }
    void setCreationDate(const QDateTime &date) { m_creationDate = date; }
    quint32 rotation() const { return m_rotation; }
    void setRotation(quint32 rotation) { m_rotation = rotation % 1024; }
    bool isDeleted() const override { return m_deleted; }
    void setDeleted(bool deleted);
    bool isDirty() const override { return m_dirty; }
    void setDirty(bool dirty) override;
    virtual bool isOverlay() const { return m_overlay; }
    void setOverlay(bool overlay) { m_overlay = overlay; }
    // The class's isWriteable until set.
    bool isEditable() const { return m_editable.value_or(instanceIsWriteable()); }
    void setEditable(bool editable) { m_editable = editable; }
    bool hasAppearanceStream() const override { return m_hasAppearanceStream; }
    void setHasAppearanceStream(bool flag) { m_hasAppearanceStream = flag; }
    // The points of the kinds that have them (line ends, polygon vertices); not archived here.
    const QList<QPointF> &points() const { return m_points; }
    void setPoints(const QList<QPointF> &points) { m_points = points; }
    std::shared_ptr<PVDocumentProvider> documentProvider() const { return m_documentProvider.lock(); }
    void setDocumentProvider(const std::shared_ptr<PVDocumentProvider> &provider) { m_documentProvider = provider; }
    PVDocument *document() const;
    const QVariantMap &userInfo() const { return m_userInfo; }
    void setUserInfo(const QVariantMap &userInfo) { m_userInfo = userInfo; }

    // Same page, rectangle, type and provider; colours and texts do not count.
    bool isEqualToAnnotation(const PVAnnotation &other) const;
    // An independent copy with every property (also the provider and the indexes).
    std::shared_ptr<PVAnnotation> copyAnnotation() const;
    // The annotation to edit: itself while it is not in the file; else a copy that will replace
    // it (its previousIndexOnPage the original's index), the original marked deleted, and
    // "PVAnnotationChangedNotification" posted for the copy with the original in the user info.
    std::shared_ptr<PVAnnotation> copyAndDeleteOriginalIfNeeded();
    QString infoDescription() const;
    // "<Class 0x...: type:n(Subtype) DIRTY ... page:n document: UID>", kinds adding their part
    // before the closing bracket (descriptionDetails).
    QString description() const;

    // ---- Clipboard ----
    // Puts a copy on the clipboard: its JSON text, and its keyed archive under
    // "PVAnnotationPasteboardPrivateData" (a copy, not yet in a file; a stamp on a turned page
    // upright). False when archiving failed (the text stays).
    bool copyToClipboard() const;
    // The annotation on the clipboard, null for none, data that is no annotation archive (of a
    // registered class, version 3 at most) or one over kPVPasteboardMaxSize bytes.
    static std::shared_ptr<PVAnnotation> annotationFromClipboard(const PVOverrideClassNames &overrides = {});
    static std::shared_ptr<PVAnnotation> annotationFromPasteboardData(const QByteArray &data, const PVOverrideClassNames &overrides = {});
    static constexpr qsizetype kPVPasteboardMaxSize = 16 * 1024 * 1024;

    // ---- Drawing and page geometry ----
    // Draws into a painter already set up in PDF page space: nothing when deleted, else the border
    // and, for an annotation of a subtype without a kind of its own, its appearance stream
    // (unless the flags make it invisible). Kinds draw their own content.
    virtual void drawInContext(QPainter &painter) const;
    // The base ignores the options.
    virtual void drawInContextWithOptions(QPainter &painter, const QVariantMap &options) const;
    void drawBorderInContext(QPainter &painter) const;
    // Stroke colour (with alpha), dash pattern (dashed style: multiples of the line width, 30 for
    // none) and line width of the border.
    void prepareBorderStyleInContext(QPainter &painter) const;
    // The dash lengths in page space of the dashed border (max(2, dash values) lengths), empty
    // for any other style.
    QList<double> borderDashLengths() const;
    // The annotation fitted into size points (options kPVAnnotationDrawCentered,
    // kPVAnnotationMargin) at the screen's scale; a null image for an empty box or size.
    QImage imageWithSize(const QSizeF &size, const QVariantMap &options = {}) const;
    void setAbsolutePage(quint64 absolutePage);
    // The rotation in degrees of its page, 0 without a provider.
    quint64 pageRotation() const;
    // Its rectangle in a view of the bounds that shows the page; zero for empty bounds or page.
    QRectF rectForPageRect(const QRectF &viewBounds) const;
    // The point (PDF page space) lies in the box, edges included.
    bool hitTest(const QPointF &point) const;
    // Reading order: the higher top edge first, then the greater x.
    std::partial_ordering compareByPositionOnPage(const PVAnnotation &other) const;
    // After a line width change; kinds whose box follows from their points recompute it.
    virtual void recalculateBoundingBox() {}
    // Every coordinate, width and opacity that would be written is a finite number.
    bool hasFiniteGeometry() const override;

    // ---- Writing ----
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;
    QByteArray pdfMutableDataRepresentationHeader() const;
    QString pdfRectString() const;
    static QString pdfColorStringWithKey(const QString &key, const QColor &color);
    QString pdfColorString() const { return pdfColorStringWithKey(QStringLiteral("C"), m_color); }
    QString pdfFillColorString() const { return pdfColorStringWithKey(QStringLiteral("IC"), m_fillColor); }
    QString pdfColorWithAlphaString() const;
    QString pdfQuadPointsString() const;
    QString pdfBorderString() const;
    // The border of a kind that strokes its outline: its width always written (solid when no
    // style is set), so that a reader of the file draws it as wide as its appearance does.
    QString pdfStrokeBorderString() const;
    static QString appearanceStreamDictForObjectNumber(quint64 objectNumber);
    void appendEscapedContents(QByteArray &data, const QVariantMap &options) const;
    // The normal appearance of the annotation's box as this reader draws it (drawAppearance), for
    // readers that draw only appearance streams: the Form XObject (the options' first object
    // number + 1) and its resources, with kPVRepresentationAPStreamNumber put into the options so
    // that appendEscapedContents names it. Nothing for an empty box, for options that name an
    // appearance already, or when the drawing cannot be made into objects (then the dictionary
    // goes out without one).
    QList<QByteArray> normalAppearanceWithOptions(QVariantMap &options) const;
    // What the normal appearance shows: the annotation as drawInContext draws it.
    virtual void drawAppearance(QPainter &painter) const { drawInContext(painter); }

    // ---- Reading ----
    static QRectF rectFromPDFArray(const OVPDFObject &array);
    static QList<QRectF> rectsFromQuadPointsInArray(const OVPDFObject &array);
    // Reads the dictionary of /Annots: the common entries, then the kind's own (kinds override).
    virtual void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document);
    // Once read and placed (page, index, provider): resolves what needs the document.
    virtual void parse() {}
    // False when what the dictionary held makes no annotation (it is then skipped).
    virtual bool isValidAfterReading() const { return true; }

protected:
    explicit PVAnnotation(quint64 type);
    // The common entries of an annotation dictionary (the kind's type already set).
    void readAnnotationDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray);
    // The kind's part of description, each piece starting with a space.
    virtual QString descriptionDetails() const { return {}; }
    // Copies and archives are made through the registry by class name.
    virtual std::shared_ptr<PVAnnotation> makeEmpty() const;
    void setTypeForLoading(quint64 type) { m_type = type; }

    bool m_isInitializing = false;

private:
    QRectF m_boundingBox;
    qint64 m_popupIndex = -1;
    qint64 m_indexOnPage = -1;
    double m_alpha = 1.0;
    PVAnnotationBorderStyle m_borderStyle = PVAnnotationBorderStyleNone;
    bool m_widthFromFile = false;
    bool m_overlay = false;
    std::optional<bool> m_editable;
    bool m_deleted = false;
    bool m_dirty = false;
    bool m_hasAppearanceStream = false;
    quint32 m_rotation = 0;
    QColor m_color;
    QColor m_fillColor;
    QString m_contents;
    quint64 m_type = PVAnnotationTypeUndefined;
    QString m_typeString;
    quint64 m_flags = 4;
    QString m_name;
    QDateTime m_lastModified;
    QDateTime m_creationDate;
    double m_lineWidth = 1.0;
    QList<double> m_dashArray;
    QList<QRectF> m_rects;
    QString m_user;
    quint64 m_page = 0;
    std::weak_ptr<PVDocumentProvider> m_documentProvider;
    QVariantMap m_userInfo;
    qint64 m_previousIndexOnPage = -1;
    PVPDFReference m_objectReference;
    PVPDFReference m_popupReference;
    PVPDFReference m_previousObjectReference;
    QList<QPointF> m_points;
};

using PVAnnotationRef = std::shared_ptr<PVAnnotation>;
Q_DECLARE_METATYPE(PVAnnotationRef)
