// The compiled-in page text backend, over Qt Pdf. Every Qt Pdf include of the page text lives in
// this one file, so the backend can move behind a loader without touching its callers.
#include "pdf/PVPageTextSource.h"

#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfSelection>

namespace {

// Reads page text through a QPdfDocument it owns. Load has to succeed before pages are read;
// PVOpenDefaultPageTextSource hands out a source only after that.
class PVQtPdfPageTextSource : public PVPageTextSource
{
public:
    bool load(const QString &path, OVError *error)
    {
        // Catches a missing path or a directory before Qt is asked, so both report
        // ErrorCannotOpen.
        if (!QFileInfo(path).isFile())
            return OVError::fail(error, OVError(OVError::appDomain(), ErrorCannotOpen, QStringLiteral("PDF"),
                                                QStringLiteral("The file does not exist: %1").arg(path)));
        const QPdfDocument::Error result = m_document.load(path);
        if (result == QPdfDocument::Error::None)
            return true;
        // Damaged is the fallback: apart from a wrong password and a file not found, every Qt
        // error, such as an unsupported security scheme, ends up here.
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
        // Covers negative and too large indexes alike, so a caller gets an empty string for both.
        if (pageIndex < 0 || pageIndex >= m_document.pageCount())
            return {};
        return m_document.getAllText(pageIndex).text();
    }

private:
    QPdfDocument m_document;
};

} // namespace

std::unique_ptr<PVPageTextSource> PVOpenDefaultPageTextSource(const QString &path, OVError *error)
{
    auto source = std::make_unique<PVQtPdfPageTextSource>();
    // On failure the half-made source is destroyed with the unique_ptr, and the caller gets null
    // plus the error load filled in.
    if (!source->load(path, error))
        return nullptr;
    return source;
}
