/*
 * Searches a PDF's text layer page by page and stops at the first match. A text that runs across a
 * page break is not found, as each page is tested alone.
 */
#include "documentation/search/OVPDFTextSearchOperation.h"

#include "model/DocumentVersion.h"
#include "pdf/PVPageTextSource.h"

// The path is copied here so that main needs no access to the version. A null version gives an
// empty path, and main then ends with nothing found.
OVPDFTextSearchOperation::OVPDFTextSearchOperation(DocumentVersion *version, const QString &searchText)
    : m_version(version), m_filePath(version ? version->filePath() : QString()), m_searchText(searchText)
{
}

void OVPDFTextSearchOperation::main()
{
    // An empty search text must be stopped here, since contains would report it as found on the
    // first page.
    if (isCancelled() || m_filePath.isEmpty() || m_searchText.isEmpty())
        return;
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(m_filePath);
    if (!source)
        return;
    for (int page = 0; page < source->pageCount(); ++page) {
        if (isCancelled())
            return;
        if (source->textForPage(page).contains(m_searchText, Qt::CaseInsensitive)) {
            m_found = true;
            return;
        }
        // Cached pages are released after pages 5, 10, 15 and so on, which keeps memory bounded in
        // long files.
        if ((page + 1) % 5 == 0)
            source->releaseCachedPages();
    }
}
