// The default page text backend, over Qt Pdf, in the on-demand module.
#include "pdf/PVPageTextSource.h"
#include "platform/foundation/OVOnDemandModule.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>

namespace {

// Holds one document for its lifetime. The factory below runs load() before handing the object
// out, so pageCount() and textForPage() work on a document that has opened.
class PVQtPdfPageTextSource : public PVPageTextSource
{
public:
    bool load(const QString &path, OVError *error)
    {
        // Tested before Qt sees the path, so a folder or a missing file gets its own message,
        // reported as ErrorCannotOpen.
        if (!QFileInfo(path).isFile())
            return OVError::fail(error, OVError(OVError::appDomain(), ErrorCannotOpen, QStringLiteral("PDF"),
                                                QStringLiteral("The file does not exist: %1").arg(path)));
        const QPdfDocument::Error result = m_document.load(path);
        if (result == QPdfDocument::Error::None)
            return true;
        // Stands for each load result not singled out below; a password failure becomes
        // ErrorEncrypted instead.
        int code = ErrorDamaged;
        QString reason = QStringLiteral("The file is not a readable PDF");
        if (result == QPdfDocument::Error::IncorrectPassword) {
            code = ErrorEncrypted;
            reason = QStringLiteral("The file is encrypted");
        } else if (result == QPdfDocument::Error::FileNotFound) {
            code = ErrorCannotOpen;
            reason = QStringLiteral("The file could not be opened");
        }
        return OVError::fail(error, OVError(OVError::appDomain(), code, QStringLiteral("PDF"),
                                            QStringLiteral("%1: %2").arg(reason, path)));
    }

    int pageCount() const override { return m_document.pageCount(); }

    QString textForPage(int pageIndex) override
    {
        // Valid indexes are 0 to pageCount() - 1: with 3 pages, 2 is read, while -1 and 3 give an
        // empty string without asking Qt for text.
        if (pageIndex < 0 || pageIndex >= m_document.pageCount())
            return {};
        return m_document.getAllText(pageIndex).text();
    }

private:
    QPdfDocument m_document;
};

class PVQtPdfPageTextSourceFactory : public PVPageTextSourceFactory
{
public:
    std::unique_ptr<PVPageTextSource> open(const QString &path, OVError *error) override
    {
        auto source = std::make_unique<PVQtPdfPageTextSource>();
        // On failure load() has already reported through error, and returning null destroys the
        // source.
        if (!source->load(path, error))
            return nullptr;
        return source;
    }
};

} // namespace

OV_ONDEMAND_PROVIDE(PVPageTextSourceFactory, PVQtPdfPageTextSourceFactory)
