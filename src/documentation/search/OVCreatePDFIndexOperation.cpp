/*
 * Copies a PDF's text into the file it is handed, one page at a time, and reports through the
 * returned value whether the extraction ended, failed on opening or was cancelled between two
 * pages.
 */
#include "documentation/search/OVCreatePDFIndexOperation.h"

#include "model/DocumentVersion.h"
#include "pdf/PVPageTextSource.h"

#include <QFile>

OVCreatePDFIndexOperation::OVCreatePDFIndexOperation(DocumentVersion *version)
    : OVCreateIndexOperation(version), m_version(version)
{
}

OVCreateIndexOperation::Extraction OVCreatePDFIndexOperation::createIndex(QFile &file, OVError *error)
{
    std::unique_ptr<PVPageTextSource> source = PVPageTextSource::open(m_version->filePath(), error);
    if (!source)
        return Extraction::Failed;
    const int pages = source->pageCount();
    for (int page = 0; page < pages; ++page) {
        if (isCancelled())
            return Extraction::Cancelled;
        const QString text = source->textForPage(page);
        if (!text.isEmpty())
            file.write(text.toUtf8());
        // Long documents keep only a few pages' text structures at a time.
        if ((page + 1) % 5 == 0)
            source->releaseCachedPages();
    }
    // With 12 pages the loop releases after pages 5 and 10, so this call covers the last two.
    source->releaseCachedPages();
    return Extraction::Done;
}
