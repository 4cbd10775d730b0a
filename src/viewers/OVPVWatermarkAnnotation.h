#pragma once

#include "pdf/Annotations/PVAnnotation.h"

// The operator's watermark on a page (subtype "Watermark"). Read from a file it carries the
// polygon type with the file's subtype; it writes itself back with its box, colours, border and
// texts (the file's appearance is not copied).
class OVPVWatermarkAnnotation : public PVAnnotation
{
public:
    OVPVWatermarkAnnotation() : PVAnnotation(PVAnnotationTypeWatermark) {}
    // Enters the kind in the annotation registry (once; OVPDFDocument does it when made).
    static void registerAnnotationClass();

    static QStringList supportedTypes() { return {QStringLiteral("Watermark")}; }
    static bool isWriteable() { return true; }
    QStringList instanceSupportedTypes() const override { return supportedTypes(); }
    bool instanceIsWriteable() const override { return isWriteable(); }
    QString className() const override { return QStringLiteral("OVPVWatermarkAnnotation"); }

    void readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *document) override;
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override;

protected:
    std::shared_ptr<PVAnnotation> makeEmpty() const override { return std::make_shared<OVPVWatermarkAnnotation>(); }
};
