/*
 * Registers the watermark annotation and converts it from and to its PDF dictionary.
 */
#include "viewers/OVPVWatermarkAnnotation.h"

#include "pdf/Annotations/PVAnnotationKinds.h"

#include <mutex>

void OVPVWatermarkAnnotation::registerAnnotationClass()
{
    static std::once_flag once;
    // Each OVPDFDocument made calls this, possibly on different threads: the first call registers,
    // and the others wait for it and do nothing.
    std::call_once(once, [] {
        PVRegisterAnnotationClasses();
        PVRegisterAnnotationClass<OVPVWatermarkAnnotation>(QStringLiteral("OVPVWatermarkAnnotation"));
    });
}

void OVPVWatermarkAnnotation::readDictionary(const OVPDFObject &dictionary, const OVPDFObject &annotsArray, OVPDFDocumentRef *)
{
    // Watermarks are read as polygons of the file's subtype.
    setTypeForLoading(PVAnnotationTypePolygon);
    readAnnotationDictionary(dictionary, annotsArray);
}

QList<QByteArray> OVPVWatermarkAnnotation::pdfDataRepresentationsWithOptions(const QVariantMap &options) const
{
    QByteArray data = pdfMutableDataRepresentationHeader();
    data += (pdfRectString() + pdfColorWithAlphaString() + pdfFillColorString() + pdfBorderString()).toLatin1();
    appendEscapedContents(data, options);
    // Closes the dictionary that the header opened, so entries have to be added before this line.
    data += ">>";
    return {data};
}
