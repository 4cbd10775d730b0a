#pragma once

#include "pdf/Annotations/PVAnnotation.h"

#include <QImage>
#include <QTransform>

#include <mutex>

// A rubber stamp: a text stamp (subject and an optional second line, the subtext), the picture
// stamps "Accepted" and "Rejected", or a picture placed with a transform. Read from a file it
// draws from its appearance stream; made here it draws itself and is saved with an appearance
// stream of that drawing.
class PVStampAnnotation : public PVAnnotation
{
public:
    PVStampAnnotation() : PVAnnotation(PVAnnotationTypeStamp) {}
    // With the subject's standard colour.
    explicit PVStampAnnotation(const QString &subject);
    static QStringList supportedTypes() { return {QStringLiteral("Stamp")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("PVStampAnnotation"); }

    // Letters and digits only, lower case: "Sign Here", "SignHere" and "sign-here" are alike.
    static QString normalizedSubject(const QString &subject);
    // Never invalid: the default dark blue for no subject or one without a colour of its own.
    static QColor stampColorForSubject(const QString &subject);
    // "SB" or "SH" for a standard subject, else empty.
    static QString PDFNamePrefixForSubject(const QString &subject);
    static bool isSignatureSubject(const QString &subject);
    // Prefix → its subjects.
    static const QList<QPair<QString, QStringList>> &prefixDictionary();

    const QString &subject() const { return m_subject; }
    void setSubject(const QString &subject);
    // Null for none (an empty subtext is a subtext).
    const QString &subtext() const { return m_subtext; }
    void setSubtext(const QString &subtext) { m_subtext = subtext; }
    QImage image() const;
    void setImage(const QImage &image);
    // All zeros means none.
    const QTransform &imageTransform() const { return m_imageTransform; }
    void setImageTransform(const QTransform &transform) { m_imageTransform = transform; }
    // A standard subject without a subtext: drawn in its own colour, upper case and oblique.
    bool isStandardStamp() const;

    // The picture inside its appearance stream in the file (the first image found, forms followed
    // to a bounded depth, each at most once), else the current image.
    QImage loadImageWithError(OVError *error = nullptr);
    static constexpr int kMaxAppearanceSearchDepth = 16;

    QStringList propertyKeysInFormat(const QString &format) const override;
    QVariant valueForKey(const QString &key) const override;
    void setValueForKey(const QVariant &value, const QString &key) override;
    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    void drawInContext(QPainter &painter) const override;
    // The dictionary (always /C[0 0 1]/CA 1: the look travels in the appearance), then the
    // appearance stream's objects when one was made.
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;
    QString infoDescriptionText() const;

    // Steps of the drawing, in a W × H box from the origin with y upward.
    void drawAcceptedStampAtRect(const QRectF &rect, QPainter &painter) const;
    void drawRejectedStampAtRect(const QRectF &rect, QPainter &painter) const;
    void drawGenericStampAtRect(const QRectF &rect, QPainter &painter) const;
    // The text stretched to fill the rectangle's width and its height plus 2 above and below.
    static void drawStampText(const QString &text, const QRectF &rect, const QFont &font, const QColor &color, QPainter &painter);

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<PVStampAnnotation>(); }
    QString descriptionDetails() const override;

private:
    // The drawing made here, whatever the file holds for it.
    void drawInCode(QPainter &painter) const;

    QString m_subject;
    QString m_subtext;
    QImage m_image;
    QTransform m_imageTransform{0, 0, 0, 0, 0, 0};
    mutable std::mutex m_imageLock;
};
