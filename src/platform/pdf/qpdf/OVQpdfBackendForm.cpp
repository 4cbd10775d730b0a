// The one-page PDF that shows a form XObject on its own (appearance streams are drawn that way).
#include "platform/pdf/qpdf/OVPDFDocumentCore_p.h"
#include "platform/pdf/qpdf/OVQpdfBackend.h"

#include <QPolygonF>
#include <QTransform>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFWriter.hh>

#include <cmath>

namespace {

bool ovQpdfFormFail(OVError *error, const QString &text)
{
    return OVError::fail(error, OVError(QStringLiteral("OVPDFBackend"), 1, QStringLiteral("Cannot draw form"), text));
}

// The numbers of an array, or none when it holds anything else.
std::vector<double> ovQpdfFormNumbers(QPDFObjectHandle array)
{
    // A mixed array gives none rather than its leading numbers, so [0 0 /X 10] fails the caller's
    // size check.
    std::vector<double> numbers;
    if (!array.isArray())
        return numbers;
    for (QPDFObjectHandle item : array.aitems()) {
        if (!item.isNumber())
            return {};
        numbers.push_back(item.getNumericValue());
    }
    return numbers;
}

}

// Builds a new one-page PDF in memory whose page is as large as the area the form covers. Empty
// bytes mean failure, with the reason in error; pageBox is written only on success.
QByteArray OVQpdfBackend::formXObjectAsPage(const OVPDFObject &form, QRectF *pageBox, OVError *error)
{
    if (!form.isValid()) {
        ovQpdfFormFail(error, QStringLiteral("no stream"));
        return {};
    }
    // Held to the end, past the write: the copied stream may still fetch its data from the source
    // document then.
    std::lock_guard<std::recursive_mutex> guard(form.core()->mutex);
    QPDFObjectHandle handle = OVPDFObjectAccess::handle(form);
    try {
        if (!handle.isStream()) {
            ovQpdfFormFail(error, QStringLiteral("not a stream"));
            return {};
        }
        QPDFObjectHandle dictionary = handle.getDict();
        const std::vector<double> box = ovQpdfFormNumbers(dictionary.getKey("/BBox"));
        if (box.size() != 4) {
            ovQpdfFormFail(error, QStringLiteral("the form has no bounding box"));
            return {};
        }
        QTransform matrix;
        const std::vector<double> m = ovQpdfFormNumbers(dictionary.getKey("/Matrix"));
        // Without six numbers the matrix stays the identity, the default for a form.
        if (m.size() == 6)
            matrix = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]);
        // Normalized because a /BBox may name any two opposite corners.
        const QRectF bbox = QRectF(QPointF(box[0], box[1]), QPointF(box[2], box[3])).normalized();
        // The bounds of the transformed box, as a matrix may rotate or skew it. A /BBox of [0 0
        // 100 50] with the matrix [2 0 0 2 10 20] covers x 10 to 210 and y 20 to 120.
        const QRectF covered = matrix.map(QPolygonF(bbox)).boundingRect();
        // The finite checks also catch NaN, which slips through both comparisons with zero.
        if (covered.width() <= 0 || covered.height() <= 0 || !std::isfinite(covered.width()) || !std::isfinite(covered.height())) {
            ovQpdfFormFail(error, QStringLiteral("the form covers nothing"));
            return {};
        }

        QPDF page;
        page.emptyPDF();
        QPDFObjectHandle copied = page.copyForeignObject(handle);
        // Set on the copy, so the source document keeps its dictionary as it was.
        copied.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        copied.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        QPDFObjectHandle xobjects = QPDFObjectHandle::newDictionary();
        xobjects.replaceKey("/Fm0", copied);
        QPDFObjectHandle resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/XObject", xobjects);
        // Only the offset is undone here, since Do applies the form's /Matrix itself. In the
        // example above the page is 200 by 100 and the contents move by -10 -20.
        const std::string contents = "q 1 0 0 1 " + std::to_string(-covered.x()) + " " + std::to_string(-covered.y())
                                     + " cm /Fm0 Do Q";
        QPDFObjectHandle pageDictionary = QPDFObjectHandle::newDictionary();
        pageDictionary.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        pageDictionary.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, covered.width(),
                                                                                                       covered.height())));
        pageDictionary.replaceKey("/Resources", resources);
        pageDictionary.replaceKey("/Contents", QPDFObjectHandle::newStream(&page, contents));
        page.addPage(page.makeIndirectObject(pageDictionary), false);

        QPDFWriter writer(page);
        writer.setOutputMemory();
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        if (pageBox)
            *pageBox = covered;
        // A deep copy, as the buffer goes with this scope.
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &e) {
        ovQpdfFormFail(error, QString::fromUtf8(e.what()));
        return {};
    }
}
