// What the writer of incremental updates (PVIncrementalUpdateWriter) reads from an existing PDF
// before it appends: each page's /Annots (also through an indirect array), the annotations to
// drop, the appearance stream of a replaced stamp, the page dictionary rewritten, the trailer
// values carried on; then the grown file read again, as the next save reads it.
#include "support/FuzzSupport.h"

#include "pdf/Model/PVDocumentParser.h"

namespace {

// An annotation whose save touches every reading path: it replaces the stamp at index 0 of its
// page (and so reads that stamp's appearance stream) and drops the annotation at index 1 with its
// pop-up at index 2, named by their objects when the page's /Annots has references there.
class FuzzSavedAnnotation : public PVSavableAnnotation
{
public:
    FuzzSavedAnnotation(bool deleted, const QList<qint64> &annots) : m_deleted(deleted)
    {
        if (deleted && annots.size() > 2) {
            m_reference = {annots.at(1), 0};
            m_popup = {annots.at(2), 0};
        }
    }
    PVPDFReference objectReference() const override { return m_reference; }
    PVPDFReference popupReference() const override { return m_popup; }
    bool isDirty() const override { return m_dirty; }
    void setDirty(bool dirty) override { m_dirty = dirty; }
    bool isDeleted() const override { return m_deleted; }
    qint64 indexOnPage() const override { return m_deleted ? 1 : m_index; }
    void setIndexOnPage(qint64 index) override { m_index = index; }
    qint64 previousIndexOnPage() const override { return 0; }
    qint64 popupIndex() const override { return m_deleted ? 2 : -1; }
    bool hasAppearanceStream() const override { return true; }
    quint64 type() const override { return kTypeStamp; }
    QList<QByteArray> pdfDataRepresentationsWithOptions(const QVariantMap &options) const override
    {
        const qint64 first = options.value(QStringLiteral("kPVRepresentationFirstObjectNumber")).toLongLong();
        const qint64 appearance = options.value(QStringLiteral("kPVRepresentationAPStreamNumber")).toLongLong();
        return {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 10 10] /AP << /N " + QByteArray::number(appearance ? appearance : first + 1)
                    + " 0 R >> >>",
                "<< /Length 0 >>\nstream\n\nendstream"};
    }

private:
    bool m_deleted;
    PVPDFReference m_reference;
    PVPDFReference m_popup;
    bool m_dirty = true;
    qint64 m_index = -1;
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSupport::initialize();
    const QByteArray bytes = FuzzSupport::bytes(data, size);
    {
        auto parser = PVDocumentParser::createWithData(bytes);
        if (!parser->removeWatermarks())
            return 0;
        parser->parseDocument();
    }
    auto parser = PVDocumentParser::createWithData(bytes);
    if (!parser->parseDocument())
        return 0;
    PVAnnotationsByPage annotations;
    const qsizetype pages = std::min<qsizetype>(parser->pageObjectNumbers().size(), 4);
    for (qsizetype page = 0; page < pages; ++page) {
        const QList<qint64> annots = parser->annotationObjectNumbersForPageIndex(quint64(page));
        annotations.append({quint64(page), {std::make_shared<FuzzSavedAnnotation>(false, annots), std::make_shared<FuzzSavedAnnotation>(true, annots)}});
    }
    if (!parser->saveAnnotations(annotations))
        return 0;
    // The next save starts from the grown file.
    parser->parseDocument();
    for (qsizetype page = 0; page < pages; ++page)
        parser->annotationObjectNumbersForPageIndex(quint64(page));
    return 0;
}
