/*
 * Opens a PDF file and reads its pages' text through the framework's parser. Opening checks in
 * turn that the file exists, parses and is unlocked, each failure having its own error code, and
 * only then builds a source. The source holds the document and one font cache for all pages.
 */
#include "pdf/PVPageTextSource.h"

#include "pdf/TextParser/PVTextParser.h"
#include "platform/pdf/OVPDFDocumentRef.h"

#include <QFileInfo>

namespace {

// Pages read with the text parser; the fonts of the file are built once and shared by its pages.
class PVParserPageTextSource : public PVPageTextSource
{
public:
    explicit PVParserPageTextSource(std::shared_ptr<OVPDFDocumentRef> document) : m_document(std::move(document)) {}

    int pageCount() const override { return int(m_document->pageCount()); }

    QString textForPage(int pageIndex) override
    {
        if (pageIndex < 0 || pageIndex >= pageCount())
            return {};
        // The parser lives for this one page, while the font cache it is lent belongs to the
        // source and carries over to the next. The range check above must come before the cast,
        // which would turn -1 into a huge index.
        PVTextParser parser(m_document, quint64(pageIndex), &m_fontCache, true, OVPDFBox::Crop);
        return parser.text();
    }

    // No parser outlives textForPage, so none still uses the cache when it is cleared between
    // pages.
    void releaseCachedPages() override { m_fontCache.clear(); }

private:
    std::shared_ptr<OVPDFDocumentRef> m_document;
    PVFontCache m_fontCache;
};

std::unique_ptr<PVPageTextSource> pvPageTextSourceOpenDefault(const QString &path, OVError *error)
{
    if (!QFileInfo(path).isFile()) {
        OVError::fail(error, OVError(OVError::appDomain(), PVPageTextSource::ErrorCannotOpen, QStringLiteral("PDF"),
                                     QStringLiteral("The file does not exist: %1").arg(path)));
        return nullptr;
    }
    OVError openError;
    std::shared_ptr<OVPDFDocumentRef> document = OVPDFDocumentRef::createWithFile(path, &openError);
    if (!document) {
        OVError::fail(error, OVError(OVError::appDomain(), PVPageTextSource::ErrorDamaged, QStringLiteral("PDF"),
                                     QStringLiteral("The file is not a readable PDF: %1").arg(path)));
        return nullptr;
    }
    // A locked document can still be created, so encryption needs its own check after the damage
    // check.
    if (!document->isUnlocked()) {
        OVError::fail(error, OVError(OVError::appDomain(), PVPageTextSource::ErrorEncrypted, QStringLiteral("PDF"),
                                     QStringLiteral("The file is encrypted: %1").arg(path)));
        return nullptr;
    }
    return std::make_unique<PVParserPageTextSource>(std::move(document));
}
} // namespace

std::unique_ptr<PVPageTextSource> PVPageTextSource::open(const QString &path, OVError *error)
{
    return pvPageTextSourceOpenDefault(path, error);
}
